// The share image procedure against a fake service: naming, one signing call, uploads into
// the service's storage, the rewritten description, stored images of edit dialogs, the
// runs that must end without saving, and embeds that name files we must neither send nor
// save.

#include "core/files/paths.h"
#include "core/log/notices.h"
#include "sharing/share_image_upload.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/progress_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

// Runs the share image procedure against a fake service with a fixed clock, and checks what it
// signs, what it uploads into storage and what it hands to its save callback. Each test builds a
// description Delta from files in the temporary image folder, plus pictures from a per-test
// folder, then calls start(). start() opens the progress and records upload counts and saves in a
// Run. A run ends either by saving once with the progress left open, or by closing the progress
// with nothing saved; ended() waits for either. Registering Mode here lets it serve as a test data
// column.
Q_DECLARE_METATYPE(zorvu::ShareImageUpload::Mode)

namespace {

const QString kImageUploadSign = QStringLiteral("/api/backup/upload_sign");
// The time key every signing entry must carry: the fixed clock from initTestCase written as
// year_month_day_hour_minute_second, so each storage key can be predicted.
const QString kUploadTimeKey = QStringLiteral("2026_12_15_03_04_05");
// The notice the procedure raises itself when a run fails; failures the request layer reports do
// not carry it, and the failure rows tell the two apart by it.
const QString kUploadFailed = QStringLiteral("图片上传失败，请重试");

// Wraps content in the service's reply shape; callers pass a code other than 200 to get a refusal
// inside the envelope rather than at HTTP level.
QByteArray uploadEnvelope(const QJsonValue& content, int code = 200)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "m"}, {"content", content}}).toJson(QJsonDocument::Compact);
}

// Where the fake service stores an image the run names `name`.
QString uploadKeyOf(const QString& name)
{
    // For example, uploadKeyOf("4.jpg") is "static0407/" + kUploadTimeKey + "/4.jpg", the key the
    // saved result must name.
    return QStringLiteral("static0407/%1/%2").arg(kUploadTimeKey, name);
}

QString storagePath(const QString& name)
{
    // Prefixed with the "/bucket/" storage that init enables, to read back what an upload stored.
    return QStringLiteral("/bucket/") + uploadKeyOf(name);
}

// How the service signs: every asked name under uploadKeyOf(name), some names left out. The reply
// says md5_root 0 for all: images are sent all the same.
struct Signer {
    // Every presigned URL points back into this host's /bucket/ storage, so the PUTs land where
    // storagePath() reads.
    QString base;
    // Names that get no entry, so the reply lacks a name the run asked for.
    QStringList withheld;
    // Parses the request body as a JSON array of entries. Each entry not withheld gets a URL, its
    // key and an awsKey built from the timeKey it sent, so a wrong timeKey yields keys that no
    // test expects.
    FakeReply operator()(const FakeRequest& request) const
    {
        QJsonArray reply;
        for (const QJsonValue& v : QJsonDocument::fromJson(request.body).array()) {
            const QString key = v.toObject().value("key").toString();
            if (withheld.contains(key))
                continue;
            const QString awsKey = QStringLiteral("static0407/%1/%2").arg(v.toObject().value("timeKey").toString(), key);
            reply.append(QJsonObject{{"preSignURL", base + "/bucket/" + awsKey + "?X-Amz-Signature=ab12"},
                                     {"key", key},
                                     {"awsKey", awsKey},
                                     {"md5_root", 0}});
        }
        // An item no entry asked for is ignored.
        reply.append(QJsonObject{{"preSignURL", base + "/bucket/stray"}, {"key", "99.jpg"}, {"awsKey", "stray"}, {"md5_root", 1}});
        return FakeReply::json(uploadEnvelope(reply));
    }
};

// One numbered text paragraph and one image embed per path, in order, closed by a newline insert;
// {x, y} gives text, x, text, y, "\n", and an empty list gives only the newline.
Delta document(const QStringList& images)
{
    Delta delta;
    int n = 0;
    for (const QString& image : images) {
        delta.append({QJsonValue(QStringLiteral("段落%1").arg(++n)), {}});
        delta.append({QJsonObject{{"image", image}}, {}});
    }
    delta.append({QJsonValue(QStringLiteral("\n")), {}});
    return delta;
}

// Keys in request order; an entry carrying a non-empty md5 adds a "md5!" marker after its name, so
// comparing with plain names also checks that no md5 was sent.
QStringList signedNames(const FakeRequest& request, QStringList* timeKeys = nullptr)
{
    QStringList names;
    for (const QJsonValue& v : QJsonDocument::fromJson(request.body).array()) {
        names << v.toObject().value("key").toString();
        if (timeKeys)
            *timeKeys << v.toObject().value("timeKey").toString();
        if (!v.toObject().value("md5").toString().isEmpty())
            names << QStringLiteral("md5!");
    }
    return names;
}

// True only if the file opened and every byte was written, so tests can both create a file and
// verify it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestShareImageUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void descriptionAndPicturesInOneSigningCall();
    void anImageEmbeddedTwiceIsSentOnce();
    void noImageSavesAtOnce_data();
    void noImageSavesAtOnce();
    void storedImagesKeepTheirKeysAndPlaces();
    void uploadsEndingOutOfOrderSaveOnce();
    void failedRunsSaveNothing_data();
    void failedRunsSaveNothing();
    void aPictureThatCannotBeShrunkEndsTheRun_data();
    void aPictureThatCannotBeShrunkEndsTheRun();
    void embedsOutsideTheImageFolderEndTheRun_data();
    void embedsOutsideTheImageFolderEndTheRun();

private:
    // One press of a dialog's button.
    struct Run {
        // The lambdas in start() capture the Run by reference; keeping the procedure inside the
        // Run means it cannot outlive them.
        std::unique_ptr<ShareImageUpload> upload;
        // One entry per call of the save callback; more than one would be a double save.
        QList<ShareImageResult> saves;
        QStringList events;   // "n/m" per finished upload, "save"
    };
    // Replaces run.upload with a new procedure, opens the progress, then starts it on the
    // pictures; with nothing to upload the save may happen before this returns.
    void start(Run& run, const std::optional<Delta>& description, const QStringList& pictures = {},
               ShareImageUpload::Mode mode = ShareImageUpload::Mode::Publish);
    // Waits until the run saved or closed the progress.
    bool ended(const Run& run) const
    {
        // Polls for at most 20 seconds; false means neither happened.
        return QTest::qWaitFor([&] { return !run.saves.isEmpty() || !m_progress->isOpen(); }, 20000);
    }
    // Writes a 4x4 PNG into the temporary image folder under the given name, keeping a .jpg name
    // over PNG bytes; returns the path, or an empty string if writing failed.
    QString pasted(const QString& name, const QColor& colour);
    // Writes a PNG of the given size into m_picked, standing for pictures the user chose; returns
    // the path or an empty string.
    QString picture(const QString& name, int width, int height, const QColor& colour);
    // Only the PUT requests the primary host recorded, in arrival order: the uploads into storage.
    QList<FakeRequest> puts() const;

    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QWidget> m_window;
    // Made anew in each init with m_window as its parent widget; the checks read whether it is
    // still open.
    ProgressDialog* m_progress = nullptr;
    std::unique_ptr<QTemporaryDir> m_picked;   // where the user's pictures are
    // Created per test, so each test sees only its own notices.
    std::unique_ptr<QSignalSpy> m_notices;
};

void TestShareImageUpload::initTestCase()
{
    // Every run then computes kUploadTimeKey as its time key.
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(3, 4, 5)); });
}

void TestShareImageUpload::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // PUTs under /bucket/ are kept as objects that storagePath() can read back.
    m_hosts->primary.enableStorage(QStringLiteral("/bucket/"));
    // By default every asked name is signed; failure rows replace this handler.
    m_hosts->primary.onRequest("POST", kImageUploadSign, Signer{m_hosts->primary.baseUrl(), {}});
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
    m_progress = new ProgressDialog(m_window.get());
    m_picked = std::make_unique<QTemporaryDir>();
    // The tests write into this folder and delete it recursively, so it must be a real path.
    QVERIFY(!getTemImageDir().isEmpty());
    m_notices = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
}

void TestShareImageUpload::cleanup()
{
    // Deleting the image folder last removes every pasted file, so no test sees another's embeds.
    m_notices.reset();
    m_window.reset();
    m_hosts.reset();
    m_picked.reset();
    QDir(getTemImageDir()).removeRecursively();
}

void TestShareImageUpload::start(Run& run, const std::optional<Delta>& description, const QStringList& pictures,
                                 ShareImageUpload::Mode mode)
{
    run.upload = std::make_unique<ShareImageUpload>(description, mode);
    connect(run.upload.get(), &ShareImageUpload::uploadFinished, this,
            [&run](int done, int total) { run.events << QStringLiteral("%1/%2").arg(done).arg(total); });
    // Opened before start(), since a failing run reports its end by closing the progress.
    m_progress->open();
    // The "save" event follows whatever upload events came before it.
    run.upload->start(pictures, m_progress, [&run](const ShareImageResult& r) {
        run.saves << r;
        run.events << QStringLiteral("save");
    });
}

QString TestShareImageUpload::pasted(const QString& name, const QColor& colour)
{
    const QString path = getTemImageDir() + QLatin1Char('/') + name;
    return writeFile(path, pngBytes(4, 4, colour)) ? path : QString();
}

QString TestShareImageUpload::picture(const QString& name, int width, int height, const QColor& colour)
{
    const QString path = m_picked->filePath(name);
    return writeFile(path, pngBytes(width, height, colour)) ? path : QString();
}

QList<FakeRequest> TestShareImageUpload::puts() const
{
    QList<FakeRequest> list;
    for (const FakeRequest& r : m_hosts->primary.requests())
        if (r.method == "PUT")
            list << r;
    return list;
}

void TestShareImageUpload::descriptionAndPicturesInOneSigningCall()
{
    // Description images are numbered first, in document order (1 to 3), then the pictures (4 and
    // 5).
    const QStringList images{pasted("a.jpg", Qt::red), pasted("b.jpg", Qt::green), pasted("c.jpg", Qt::blue)};
    // The first picture is wider than the default width: shrinking scales it down.
    const QStringList pictures{picture("wide.png", 2400, 1200, Qt::yellow), picture("tall.png", 300, 600, Qt::cyan)};
    Run run;
    start(run, document(images), pictures);
    QVERIFY(ended(run));
    QCOMPARE(run.saves.size(), 1);
    QVERIFY2(m_progress->isOpen(), "closing the progress is the save step's");

    QCOMPARE(m_hosts->primary.requestCountTo(kImageUploadSign), 1);
    QStringList timeKeys;
    QCOMPARE(signedNames(m_hosts->primary.requestsTo(kImageUploadSign)[0], &timeKeys),
             (QStringList{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}));
    // All five entries carry the same time key, taken from the clock once per run.
    QCOMPARE(timeKeys, QStringList(5, kUploadTimeKey));

    const ShareImageResult& r = run.saves[0];
    QCOMPARE(r.deltaImages, (QStringList{uploadKeyOf("1.jpg"), uploadKeyOf("2.jpg"), uploadKeyOf("3.jpg")}));
    QCOMPARE(r.images, (QStringList{uploadKeyOf("4.jpg"), uploadKeyOf("5.jpg")}));
    QCOMPARE(deltaImages(r.delta), r.deltaImages);
    QCOMPARE(parseDelta(r.deltaJson), std::optional<Delta>(r.delta));
    // The saved description names storage keys only, never the local image folder.
    QVERIFY(!r.deltaJson.contains(getTemImageDir()));

    // Every image in storage, once: the description images as they were pasted, the
    // pictures shrunk to JPEG in their grid order.
    QCOMPARE(puts().size(), 5);
    for (int i = 0; i < 3; ++i) {
        QFile f(images[i]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(m_hosts->primary.object(storagePath(QStringLiteral("%1.jpg").arg(i + 1))), std::optional<QByteArray>(f.readAll()));
    }
    const QImage wide = QImage::fromData(*m_hosts->primary.object(storagePath("4.jpg")), "JPEG");
    const QImage tall = QImage::fromData(*m_hosts->primary.object(storagePath("5.jpg")), "JPEG");
    // 2400x1200 scaled to 1920 wide keeps the 2:1 ratio, so 960 high; 300 wide is under the width
    // and keeps its size.
    QCOMPARE(wide.size(), QSize(1920, 960));
    QCOMPARE(tall.size(), QSize(300, 600));
    // Even the largest picture, after shrinking, fits kPictureLimit.
    QVERIFY(m_hosts->primary.object(storagePath("4.jpg"))->size() <= ShareImageUpload::kPictureLimit);
    QVERIFY(m_notices->isEmpty());
}

void TestShareImageUpload::anImageEmbeddedTwiceIsSentOnce()
{
    const QString a = pasted("a.jpg", Qt::red);
    const QString b = pasted("b.jpg", Qt::green);
    Run run;
    // a sits at places 1 and 3, b at place 2.
    start(run, document({a, b, a}));
    QVERIFY(ended(run));
    QCOMPARE(run.saves.size(), 1);
    // The first entry keeps its place and takes the name of its second occurrence; "1.jpg"
    // is signed for no file.
    QCOMPARE(signedNames(m_hosts->primary.requestsTo(kImageUploadSign)[0]), (QStringList{"3.jpg", "2.jpg"}));
    QCOMPARE(puts().size(), 2);
    // Both embeds of a point at the one uploaded key.
    QCOMPARE(run.saves[0].deltaImages, (QStringList{uploadKeyOf("3.jpg"), uploadKeyOf("2.jpg"), uploadKeyOf("3.jpg")}));
    QCOMPARE(deltaImages(run.saves[0].delta), run.saves[0].deltaImages);
}

void TestShareImageUpload::noImageSavesAtOnce_data()
{
    QTest::addColumn<bool>("hasDescription");
    QTest::newRow("text only") << true;
    QTest::newRow("no description") << false;
}

void TestShareImageUpload::noImageSavesAtOnce()
{
    QFETCH(bool, hasDescription);
    // "text only" is a Delta holding just the newline; "no description" is std::nullopt.
    const std::optional<Delta> description = hasDescription ? std::optional<Delta>(document({})) : std::nullopt;
    Run run;
    start(run, description);
    // Nothing to wait for: the save step has run inside start().
    QCOMPARE(run.saves.size(), 1);
    QVERIFY(run.saves[0].deltaImages.isEmpty());
    QVERIFY(run.saves[0].images.isEmpty());
    // Without a description, the saved JSON is that of an empty Delta.
    QCOMPARE(run.saves[0].deltaJson, deltaToJson(description.value_or(Delta{})));
    // Neither a signing call nor an upload.
    QCOMPARE(m_hosts->primary.requestCount(), 0);
}

void TestShareImageUpload::storedImagesKeepTheirKeysAndPlaces()
{
    // Stored images as the edit dialogs show them: cache paths of their keys.
    const QString storedA = getCacheImageDir() + QStringLiteral("\\static0407/old/a.jpg");
    const QString storedB = getCacheImageDir() + QStringLiteral("\\static0407/old/b.jpg");
    const QString storedPicture = getCacheImageDir() + QStringLiteral("\\static0407/old/p.jpg");
    const QString fresh = pasted("new.jpg", Qt::red);
    Run run;
    start(run, document({storedA, fresh, storedB}),
          {storedPicture, picture("p.png", 50, 50, Qt::blue)}, ShareImageUpload::Mode::Edit);
    QVERIFY(ended(run));
    QCOMPARE(run.saves.size(), 1);
    // Only the new images are numbered, signed and sent.
    QCOMPARE(signedNames(m_hosts->primary.requestsTo(kImageUploadSign)[0]), (QStringList{"1.jpg", "2.jpg"}));
    QCOMPARE(puts().size(), 2);
    QCOMPARE(run.saves[0].deltaImages, (QStringList{"static0407/old/a.jpg", uploadKeyOf("1.jpg"), "static0407/old/b.jpg"}));
    // Stored keys keep their places between the new keys.
    QCOMPARE(run.saves[0].images, (QStringList{"static0407/old/p.jpg", uploadKeyOf("2.jpg")}));

    // Nothing new: no signing call at all.
    m_hosts->primary.clearRequests();
    Run kept;
    // Not waited on: with nothing to upload the save has already happened inside start().
    start(kept, document({storedA}), {storedPicture}, ShareImageUpload::Mode::Edit);
    QCOMPARE(kept.saves.size(), 1);
    QCOMPARE(kept.saves[0].deltaImages, QStringList{"static0407/old/a.jpg"});
    QCOMPARE(kept.saves[0].images, QStringList{"static0407/old/p.jpg"});
    QCOMPARE(m_hosts->primary.requestCount(), 0);
}

void TestShareImageUpload::uploadsEndingOutOfOrderSaveOnce()
{
    const QStringList images{pasted("a.jpg", Qt::red), pasted("b.jpg", Qt::green), pasted("c.jpg", Qt::blue)};
    // The first upload started is the last to end.
    m_hosts->primary.on("PUT", storagePath("1.jpg"), FakeReply::withStatus(200).delayed(1500));
    Run run;
    start(run, document(images));
    QVERIFY(ended(run));
    // Counts rise with finished uploads whichever one ends, and the single save comes after the
    // last.
    QCOMPARE(run.events, (QStringList{"1/3", "2/3", "3/3", "save"}));
    QCOMPARE(run.saves.size(), 1);
    QCOMPARE(puts().size(), 3);
}

void TestShareImageUpload::failedRunsSaveNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("expectedPuts");
    QTest::addColumn<bool>("ourNotice");
    // Every upload of 2.jpg answered 500 (4 attempts); the others are stored.
    QTest::newRow("upload fails") << "put 500" << 2 + 4 << true;
    // A missing name stops the run before any upload starts.
    QTest::newRow("reply lacks a name") << "withheld" << 0 << true;
    // The request layer shows these itself.
    QTest::newRow("signing answered 500") << "sign 500" << 0 << false;
    // A refusal inside an otherwise good reply is reported with the procedure's own notice.
    QTest::newRow("signing refused in the envelope") << "sign code 500" << 0 << true;
    QTest::newRow("signing over 998") << "sign code 999" << 0 << false;
}

void TestShareImageUpload::failedRunsSaveNothing()
{
    QFETCH(QString, fault);
    QFETCH(int, expectedPuts);
    QFETCH(bool, ourNotice);
    const QStringList images{pasted("a.jpg", Qt::red), pasted("b.jpg", Qt::green), pasted("c.jpg", Qt::blue)};
    // Each fault replaces one handler from init's default setup.
    if (fault == "put 500")
        m_hosts->primary.on("PUT", storagePath("2.jpg"), FakeReply::withStatus(500));
    else if (fault == "withheld")
        m_hosts->primary.onRequest("POST", kImageUploadSign, Signer{m_hosts->primary.baseUrl(), {"2.jpg"}});
    else if (fault == "sign 500")
        m_hosts->primary.onRequest("POST", kImageUploadSign, [](const FakeRequest&) { return FakeReply::withStatus(500); });
    else if (fault.startsWith("sign code"))
        m_hosts->primary.onRequest("POST", kImageUploadSign, [code = fault.section(' ', 2).toInt()](const FakeRequest&) {
            return FakeReply::json(uploadEnvelope(QJsonValue(), code));
        });

    const Delta description = document(images);
    Run run;
    start(run, description);
    QVERIFY(ended(run));
    QVERIFY(run.saves.isEmpty());
    // A failed run closes the progress itself.
    QVERIFY(!m_progress->isOpen());
    QCOMPARE(puts().size(), expectedPuts);
    QStringList notices;
    for (const auto& args : *m_notices)
        notices << args.at(0).toString();
    QCOMPARE(notices.contains(kUploadFailed), ourNotice);
    QVERIFY2(!notices.isEmpty(), "the user hears of it");

    // The dialog still holds the user's document: pressing again starts afresh.
    m_hosts->primary.clearScripts();
    // clearScripts dropped the fault and everything init set, so storage and the signer are put
    // back; clearing requests makes the retry's signing request the first recorded.
    m_hosts->primary.enableStorage(QStringLiteral("/bucket/"));
    m_hosts->primary.onRequest("POST", kImageUploadSign, Signer{m_hosts->primary.baseUrl(), {}});
    m_hosts->primary.clearRequests();
    Run again;
    start(again, description);
    QVERIFY(ended(again));
    QCOMPARE(again.saves.size(), 1);
    // The retry numbers from 1 again: the failed run left no numbering behind.
    QCOMPARE(signedNames(m_hosts->primary.requestsTo(kImageUploadSign)[0]), (QStringList{"1.jpg", "2.jpg", "3.jpg"}));
    // 2.jpg, whose upload failed in one row, is now stored.
    QVERIFY(m_hosts->primary.object(storagePath("2.jpg")));
}

void TestShareImageUpload::aPictureThatCannotBeShrunkEndsTheRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("inNotice");
    QTest::newRow("missing file") << "missing" << "gone.png";
    QTest::newRow("not a picture") << "text" << "notes.png";
}

void TestShareImageUpload::aPictureThatCannotBeShrunkEndsTheRun()
{
    QFETCH(QString, kind);
    QFETCH(QString, inNotice);
    QString bad = m_picked->filePath(inNotice);
    // Bytes that are no image under a .png name; for "missing" the path under m_picked is never
    // written.
    if (kind == "text")
        QVERIFY(writeFile(bad, "just some words"));
    Run run;
    start(run, document({pasted("a.jpg", Qt::red)}), {picture("ok.png", 40, 40, Qt::red), bad});
    QVERIFY(ended(run));
    QVERIFY(run.saves.isEmpty());
    QVERIFY(!m_progress->isOpen());
    // Not a single request: pictures are shrunk before the signing call, so one bad picture stops
    // the run before the service is reached.
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QCOMPARE(m_notices->size(), 1);
    // The one notice names the bad file; the failure message shows what it said.
    QVERIFY2(m_notices->at(0).at(0).toString().contains(inNotice), qPrintable(m_notices->at(0).at(0).toString()));
}

void TestShareImageUpload::embedsOutsideTheImageFolderEndTheRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ShareImageUpload::Mode>("mode");
    // Each kind runs in both modes, plus one publish-only row: 7 × 2 + 1 = 15 rows.
    const QList<std::pair<const char*, ShareImageUpload::Mode>> modes{{"publish", ShareImageUpload::Mode::Publish},
                                                                       {"edit", ShareImageUpload::Mode::Edit}};
    for (const auto& [modeName, mode] : modes) {
        const QByteArray m(modeName);
        QTest::newRow(m + ": a user's file") << "outside" << mode;
        QTest::newRow(m + ": a pasted picture since deleted") << "gone" << mode;
        QTest::newRow(m + ": a link out of the folder") << "link" << mode;
        QTest::newRow(m + ": dot-dot out of the folder") << "dotdot" << mode;
        QTest::newRow(m + ": the image cache") << "cache" << mode;
        QTest::newRow(m + ": a relative path") << "relative" << mode;
        QTest::newRow(m + ": the folder itself") << "folder" << mode;
    }
    // Publish only: a file under m_picked whose name begins with static0407_.
    QTest::newRow("publish: stored mark outside an edit") << "mark" << ShareImageUpload::Mode::Publish;
}

void TestShareImageUpload::embedsOutsideTheImageFolderEndTheRun()
{
    QFETCH(QString, kind);
    QFETCH(ShareImageUpload::Mode, mode);
    const QByteArray secret = "the user's private bytes";
    QString value;
    if (kind == "outside") {
        value = m_picked->filePath("secret.jpg");
        QVERIFY(writeFile(value, secret));
    } else if (kind == "gone") {
        // A path inside the image folder whose file no longer exists.
        value = pasted("gone.jpg", Qt::green);
        QVERIFY(QFile::remove(value));
    } else if (kind == "link") {
        // A symlink inside the image folder whose target lies under m_picked.
        QVERIFY(writeFile(m_picked->filePath("secret.jpg"), secret));
        value = getTemImageDir() + "/link.jpg";
        QVERIFY(QFile::link(m_picked->filePath("secret.jpg"), value));
    } else if (kind == "dotdot") {
        // Lexically inside the image folder, but "/.." climbs to getTemDir(), where the file was
        // written.
        QVERIFY(writeFile(getTemDir() + "/secret.jpg", secret));
        value = getTemImageDir() + "/../secret.jpg";
    } else if (kind == "cache") {
        // A file written directly in the cache folder, with no stored key in its path.
        value = getCacheImageDir() + "/someone_else.jpg";
        QVERIFY(writeFile(value, secret));
    } else if (kind == "relative") {
        // A bare name with no folder.
        value = QStringLiteral("secret.jpg");
    } else if (kind == "folder") {
        // The image folder itself rather than a file in it.
        value = getTemImageDir();
    } else if (kind == "mark") {
        // Written under m_picked, not the cache folder, with a name that begins with static0407_.
        value = m_picked->filePath("static0407_secret.jpg");
        QVERIFY(writeFile(value, secret));
    }
    // A good picture beside it, and a showcase picture: neither goes either.
    const Delta description = document({pasted("a.jpg", Qt::red), value});
    Run run;
    start(run, description, {picture("show.png", 40, 40, Qt::blue)}, mode);
    QVERIFY(ended(run));
    QVERIFY(run.saves.isEmpty());
    QVERIFY(!m_progress->isOpen());
    // Not even a signing request: the embed is rejected before anything is sent.
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QStringList notices;
    for (const auto& args : *m_notices)
        notices << args.at(0).toString();
    // Exactly one notice, the procedure's own.
    QCOMPARE(notices, QStringList{kUploadFailed});
    // Removes what the link, dot-dot and cache rows wrote; for other rows these calls find
    // nothing.
    QFile::remove(getTemImageDir() + "/link.jpg");
    QFile::remove(getTemDir() + "/secret.jpg");
    QFile::remove(getCacheImageDir() + "/someone_else.jpg");

    // Without the embed the same press goes through.
    Delta kept;
    // Copies every op except the bad embed, so the text paragraphs and a.jpg remain.
    for (const DeltaOp& op : description) {
        if (!(op.insert.isObject() && op.insert.toObject().value("image").toString() == value))
            kept.append(op);
    }
    Run again;
    start(again, kept, {picture("show.png", 40, 40, Qt::blue)}, mode);
    QVERIFY(ended(again));
    QCOMPARE(again.saves.size(), 1);
    // a.jpg becomes 1.jpg and the showcase picture 2.jpg, in either mode.
    QCOMPARE(again.saves[0].deltaImages, QStringList{uploadKeyOf("1.jpg")});
    QCOMPARE(again.saves[0].images, QStringList{uploadKeyOf("2.jpg")});
}

QTEST_MAIN(TestShareImageUpload)
#include "tst_share_image_upload.moc"
