// The edit machinery the share edit dialogs share, against a fake service: the record loaded
// once (and a failed load that still ends), the editor loaded once with late pictures read
// again in place, showcase downloads landing in the picture that asked, and saves that keep
// stored pictures, placeholders included, under their keys.

#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "sharing/description_images.h"
#include "sharing/share_calls.h"
#include "sharing/share_edit.h"
#include "sharing/share_image_upload.h"
#include "support/share_record.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/image_helpers.h"
#include "ui/image_picker.h"
#include "ui/progress_dialog.h"
#include "ui/quill_document.h"
#include "ui/quill_edit.h"
#include "ui/quill_text.h"

#include <QDir>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

QJsonObject record(const QStringList& pictures, const QStringList& descriptionKeys)
{
    QJsonObject stored = shareRecord(pictures, descriptionKeys);
    stored.insert("title", "旧的标题五个字");
    stored.insert("share_type", 2);
    return stored;
}

// Collects the aws_key of each entry in a download-address request body, in the order sent. An
// entry without that field gives an empty string, and a body that is not a JSON array gives an
// empty list.
QStringList editRequestedKeys(const FakeRequest& request)
{
    QStringList keys;
    for (const QJsonValue& v : QJsonDocument::fromJson(request.body).array())
        keys << v.toObject().value("aws_key").toString();
    return keys;
}

// Lists the picker keys in order. Placeholder entries show as "tmpN" and downloaded or cached ones
// as their cache paths, so comparing these lists shows which pictures have landed.
QStringList keysOf(const QList<PickerImage>& pictures)
{
    QStringList keys;
    for (const PickerImage& p : pictures)
        keys << p.key;
    return keys;
}

// Wraps share::info for a fixed id in the InfoRequest that ShareEdit::load takes, so each call
// asks about that id with the caller's context and callback.
ShareEdit::InfoRequest infoOf(qint64 id)
{
    return [id](QObject* context, HttpCallback done) { share::info(id, context, std::move(done)); };
}

} // namespace

// Each slot starts from init with fresh fake hosts, an emptied picture cache and a new notice spy.
// Cleanup waits for downloads to stop before it destroys them.
class TestShareEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void allCachedAsksNothing();
    void failedLoadsStillEnd_data();
    void failedLoadsStillEnd();
    void typedTextSurvivesALateDescriptionPicture();
    void aShowcaseDownloadLandsInItsOwnPicture();
    void aRemovedPictureDropsItsDownload();
    void placeholdersAreSavedUnderTheirStoredKeys();
    void newImagesAreNumberedAndStoredOnesKept();
    void hostilePictureKeysAreNeverRead();

private:
    // Points at the primary fake host, which answers every request these tests make.
    FakeService& service() { return m_hosts->primary; }
    void answerInfo(const QJsonObject& content);
    // Every asked key but the withheld gets its storage address.
    void answerAddresses(const QSet<QString>& withheld = {});
    // A request sent now arrives after anything asked before it.
    void settle();
    // Loads a record and waits for the end of the load.
    void load(ShareEdit& edit, bool withShowcase = true);

    // Recreated for every test by init and destroyed in cleanup, so no reply rule carries over
    // between tests.
    std::unique_ptr<TwoHosts> m_hosts;
    // Records each errAlert notice, so a test can check which failure text was shown last, or that
    // none was.
    std::unique_ptr<QSignalSpy> m_notices;
};

void TestShareEdit::initTestCase()
{
    // Pins the upload clock for the whole run, so anything ShareImageUpload derives from the
    // current time is the same on every run.
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(7, 8, 9)); });
}

void TestShareEdit::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // kStorePath serves the files that download addresses point at, and kBucketPath receives
    // uploads. Both must exist before a test puts or uploads objects.
    service().enableStorage(kStorePath);
    service().enableStorage(kBucketPath);
    // Empties the picture cache, so only pictures a test writes with writeCached count as already
    // present.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    // Created after the hosts and reset before them in cleanup.
    m_notices = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
}

void TestShareEdit::cleanup()
{
    // Waits until no download is still running, so none can land on hosts that are about to be
    // destroyed.
    QTRY_COMPARE(getDownloadDio().activeCalls(), 0);
    m_notices.reset();
    m_hosts.reset();
    QDir(getTemImageDir()).removeRecursively();
}

void TestShareEdit::answerInfo(const QJsonObject& content)
{
    // Every later share-info request gets the same enveloped content until a test replaces the
    // rule.
    service().on("POST", kShareInfo, FakeReply::json(envelope(content)));
}

void TestShareEdit::answerAddresses(const QSet<QString>& withheld)
{
    // Addresses are built under kStorePath, where putObject stores the test pictures, so each
    // returned URL downloads the object stored for that key.
    const QString base = service().baseUrl() + kStorePath;
    service().onRequest("POST", kDownloadAddress, [base, withheld](const FakeRequest& r) {
        QJsonArray content;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body).array()) {
            const QString k = v.toObject().value("aws_key").toString();
            // For example, a request for [a, b] with b withheld is answered with an address for a
            // only, so b never arrives.
            if (!withheld.contains(k))
                content.append(QJsonObject{{"aws_key", k}, {"download_url", base + k}});
        }
        return FakeReply::json(envelope(content));
    });
}

void TestShareEdit::settle()
{
    // A throwaway endpoint whose only use is to time the round trip.
    service().on("POST", "/api/settle", FakeReply::json(envelope(QJsonValue())));
    bool settled = false;
    QObject context;
    // The context lives on this frame; QTRY_VERIFY keeps the frame alive until the reply has run
    // the callback.
    getApiDio().post("api/settle", RequestBody(), &context, [&](const HttpResult&) { settled = true; });
    QTRY_VERIFY(settled);
}

void TestShareEdit::load(ShareEdit& edit, bool withShowcase)
{
    QSignalSpy finished(&edit, &ShareEdit::finished);
    edit.load(infoOf(42), withShowcase);
    // Waits up to ten seconds. A load that fails must still emit finished, which the failure tests
    // depend on.
    QVERIFY(finished.wait(10000));
    // Exactly one finished per load, even when the load fails.
    QCOMPARE(finished.size(), 1);
    QVERIFY(edit.isLoaded());
    // The id travels as a string field of the info request.
    QCOMPARE(service().requestsTo(kShareInfo).constLast().field("share_id"), QStringLiteral("42"));
}

void TestShareEdit::allCachedAsksNothing()
{
    // All three pictures are in the cache before the load, so nothing should need downloading.
    writeCached(storedKey("a.jpg"), Qt::red);
    writeCached(storedKey("b.jpg"), Qt::blue);
    writeCached(storedKey("d.jpg"), Qt::green);
    answerInfo(record({storedKey("a.jpg"), storedKey("b.jpg")}, {storedKey("d.jpg")}));
    ShareEdit edit;
    load(edit);
    QVERIFY(edit.hasRecord());
    // Cached showcase pictures are listed by their cache paths, not by their stored keys.
    QCOMPARE(keysOf(edit.showcase()), (QStringList{AwsImage::cachePath(storedKey("a.jpg")), AwsImage::cachePath(storedKey("b.jpg"))}));
    QCOMPARE(edit.record().value("images").toArray().size(), 2);
    QVERIFY(edit.editorLoadingValues().isEmpty());
    const auto delta = parseDelta(edit.editorText());
    QVERIFY(delta);
    // The cached description picture is embedded under its stored key's embed value and is not
    // marked as loading.
    QCOMPARE(deltaImages(*delta), QStringList{DescriptionImages::embedValue(storedKey("d.jpg"))});
    edit.fetchMissing();
    // Any request fetchMissing sent would arrive before this one, so a zero count below means none
    // was sent.
    settle();
    QCOMPARE(service().requestCountTo(kDownloadAddress), 0);
    QCOMPARE(getDownloadDio().activeCalls(), 0);
    QVERIFY(m_notices->isEmpty());
}

void TestShareEdit::failedLoadsStillEnd_data()
{
    QTest::addColumn<int>("kind");
    // "kind" picks the broken reply the switch below installs.
    QTest::addColumn<QString>("notice");   // "" for the API client's own notice only
    QTest::newRow("dropped") << 0 << QString();
    QTest::newRow("refused") << 1 << QStringLiteral("获取分享信息失败");
    QTest::newRow("no id") << 2 << QStringLiteral("获取分享信息失败");
    QTest::newRow("not a reply") << 3 << QStringLiteral("获取分享信息失败");
    // The showcase list cannot be read: a save from an empty grid would drop the pictures.
    QTest::newRow("images not JSON") << 4 << QStringLiteral("获取分享信息失败");
    QTest::newRow("images a list, not a text") << 5 << QStringLiteral("获取分享信息失败");
    QTest::newRow("images missing") << 6 << QStringLiteral("获取分享信息失败");
    QTest::newRow("images holding a number") << 7 << QStringLiteral("获取分享信息失败");
}

// Every row must end with no record, an empty editor, an empty grid, at least one notice and no
// second info request.
void TestShareEdit::failedLoadsStillEnd()
{
    QFETCH(int, kind);
    QFETCH(QString, notice);
    switch (kind) {
    // The connection is dropped, so only the transport error is reported.
    case 0: service().on("POST", kShareInfo, FakeReply::drop()); break;
    // The envelope carries code 500.
    case 1: service().on("POST", kShareInfo, FakeReply::json(envelope(QJsonObject{}, 500))); break;
    // The content has no share id.
    case 2: service().on("POST", kShareInfo, FakeReply::json(envelope(QJsonObject{{"title", "x"}}))); break;
    // The body lacks the envelope's content.
    case 3: service().on("POST", kShareInfo, FakeReply::json(QByteArray(R"({"code":"200"})"))); break;
    default: {
        QJsonObject stored = record({storedKey("p.jpg")}, {});
        // Rows 4 to 7 break only the images text of an otherwise valid record. The texts are
        // respectively cut off, a real array instead of text, absent, and a list holding a number.
        if (kind == 4)
            stored.insert("images", "[\"static0407/p.jpg\"");
        else if (kind == 5)
            stored.insert("images", QJsonArray{storedKey("p.jpg")});
        else if (kind == 6)
            stored.remove("images");
        else
            stored.insert("images", R"(["static0407/p.jpg", 7])");
        answerInfo(stored);
        break;
    }
    }
    ShareEdit edit;
    load(edit);
    QVERIFY(!edit.hasRecord());
    // An empty delta, so the editor opens blank rather than with stale text.
    QCOMPARE(edit.editorText(), QStringLiteral("[]"));
    QVERIFY(edit.showcase().isEmpty());
    QVERIFY(!m_notices->isEmpty());
    const QString last = m_notices->constLast().value(0).toString();
    // Only the dropped row counts as a transport failure.
    QCOMPARE(edit.failedInTransport(), notice.isEmpty());
    if (notice.isEmpty()) {
        QVERIFY2(last.startsWith(QStringLiteral("API网络错误")), qPrintable(last));
    } else {
        QCOMPARE(last, notice);
        // Server-side failures raise just the load's own notice, with nothing from the API client.
        QCOMPARE(m_notices->size(), 1);
    }
    // Loading is over for this opening: no second request.
    const int asked = service().requestCountTo(kShareInfo);
    // A second load on the same object after a failure sends nothing.
    edit.load(infoOf(42), true);
    settle();
    QCOMPARE(service().requestCountTo(kShareInfo), asked);
}

void TestShareEdit::typedTextSurvivesALateDescriptionPicture()
{
    writeCached(storedKey("here.jpg"), Qt::blue);
    service().putObject(kStorePath + storedKey("late.jpg"), pngBytes(30, 20, Qt::red), "image/png");
    answerAddresses();
    // late.jpg is listed twice and exists only in storage, while here.jpg is cached.
    answerInfo(record({}, {storedKey("late.jpg"), storedKey("here.jpg"), storedKey("late.jpg")}));
    ShareEdit edit;
    load(edit);
    const QString lateValue = DescriptionImages::embedValue(storedKey("late.jpg"));
    const QString hereValue = DescriptionImages::embedValue(storedKey("here.jpg"));
    // The key listed twice is still reported as a single loading value.
    QCOMPARE(edit.editorLoadingValues(), QStringList{lateValue});

    QuillEdit editor(edit.editorText());
    for (const QString& value : edit.editorLoadingValues())
        editor.setPicturesLoading(value);
    // Each settled picture makes the editor read its pictures again in place.
    connect(&edit, &ShareEdit::descriptionPictureSettled, &editor, &QuillEdit::reloadPictures);
    editor.resize(700, 400);
    editor.show();
    QCOMPARE(pictureState(editor, lateValue), QuillDocument::PictureState::Loading);
    QCOMPARE(pictureState(editor, hereValue), QuillDocument::PictureState::Shown);

    QTextCursor cursor = editor.textArea()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // Puts the cursor at the end of the first block, so the typing lands after its existing text.
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.textArea()->setTextCursor(cursor);
    QTest::keyClicks(editor.textArea(), QStringLiteral(" typed meanwhile"));
    const QString typed = deltaToJson(editor.getContents());
    QVERIFY(typed.contains(QStringLiteral("intro typed meanwhile")));

    // The pictures are fetched only now, so they arrive after the typing.
    edit.fetchMissing();
    QVERIFY(service().waitForRequestsTo(kDownloadAddress, 1));
    // The address request names the key once for each time it occurs.
    QCOMPARE(editRequestedKeys(service().requestsTo(kDownloadAddress).at(0)), (QStringList{storedKey("late.jpg"), storedKey("late.jpg")}));
    QTRY_COMPARE(pictureState(editor, lateValue), QuillDocument::PictureState::Shown);
    // Reloading the picture leaves the typed text untouched.
    QCOMPARE(deltaToJson(editor.getContents()), typed);
    QVERIFY(QFileInfo(AwsImage::cachePath(storedKey("late.jpg"))).isFile());
    // One download for the key listed twice.
    QCOMPARE(service().requestCountTo(kStorePath + storedKey("late.jpg")), 1);
}

void TestShareEdit::aShowcaseDownloadLandsInItsOwnPicture()
{
    writeCached(storedKey("p0.jpg"), Qt::blue);
    service().putObject(kStorePath + storedKey("p1.jpg"), pngBytes(8, 8, Qt::red), "image/png");
    service().putObject(kStorePath + storedKey("p2.jpg"), pngBytes(8, 8, Qt::green), "image/png");
    answerInfo(record({storedKey("p0.jpg"), storedKey("p1.jpg"), storedKey("p2.jpg")}, {}));
    answerAddresses();
    ShareEdit edit;
    load(edit);
    const QString placeholder = saveTmpImage();
    // Missing pictures get placeholder entries keyed "tmp" plus their index in the record. Each
    // one points at the shared placeholder file.
    QCOMPARE(keysOf(edit.showcase()), (QStringList{AwsImage::cachePath(storedKey("p0.jpg")), "tmp1", "tmp2"}));
    QCOMPARE(edit.showcase().at(1).path, placeholder);
    ImagePickerController controller(QStringList{"png", "jpg", "jpeg"}, 5);
    controller.reset(edit.showcase());
    // Replaces whichever entry carries the given key, wherever it now sits.
    connect(&edit, &ShareEdit::showcasePictureArrived, &controller,
            [&controller](const QString& entry, const PickerImage& picture) {
                ShareEdit::swapPicture(&controller, entry, picture);
            });
    // The user moves the last picture to the front before the downloads come.
    QList<PickerImage> reordered = controller.images();
    // The order becomes [tmp2, p0, tmp1].
    reordered.move(2, 0);
    controller.reset(reordered);
    edit.fetchMissing();
    QVERIFY(service().waitForRequestsTo(kDownloadAddress, 1));
    QCOMPARE(editRequestedKeys(service().requestsTo(kDownloadAddress).at(0)), (QStringList{storedKey("p1.jpg"), storedKey("p2.jpg")}));
    // Each download replaces the entry with its own key despite the reordering. Traced: tmp2
    // becomes p2 at the front, and tmp1 becomes p1 at the end.
    QTRY_COMPARE(keysOf(controller.images()),
                 (QStringList{AwsImage::cachePath(storedKey("p2.jpg")), AwsImage::cachePath(storedKey("p0.jpg")),
                              AwsImage::cachePath(storedKey("p1.jpg"))}));
    QCOMPARE(controller.images().at(0).path, AwsImage::cachePath(storedKey("p2.jpg")));
    // The extension comes from the stored key.
    QCOMPARE(controller.images().at(0).extension, QStringLiteral("jpg"));
    // Saved in the order shown, under the stored keys.
    QCOMPARE(edit.uploadPictures(controller.images()),
             (QStringList{AwsImage::cachePath(storedKey("p2.jpg")), AwsImage::cachePath(storedKey("p0.jpg")),
                          AwsImage::cachePath(storedKey("p1.jpg"))}));
}

void TestShareEdit::aRemovedPictureDropsItsDownload()
{
    service().putObject(kStorePath + storedKey("p0.jpg"), pngBytes(8, 8, Qt::red), "image/png");
    service().putObject(kStorePath + storedKey("p1.jpg"), pngBytes(8, 8, Qt::green), "image/png");
    answerInfo(record({storedKey("p0.jpg"), storedKey("p1.jpg")}, {}));
    answerAddresses();
    ShareEdit edit;
    load(edit);
    ImagePickerController controller(QStringList{"png", "jpg", "jpeg"}, 5);
    controller.reset(edit.showcase());
    // tmp0 is gone before its download is asked for.
    controller.remove(QStringLiteral("tmp0"));
    QSignalSpy arrived(&edit, &ShareEdit::showcasePictureArrived);
    int swapped = 0;
    connect(&edit, &ShareEdit::showcasePictureArrived, &controller,
            [&](const QString& entry, const PickerImage& picture) {
                swapped += ShareEdit::swapPicture(&controller, entry, picture) ? 1 : 0;
            });
    edit.fetchMissing();
    // Both downloads still arrive.
    QTRY_COMPARE(arrived.size(), 2);
    // swapPicture returns true only when the entry still exists, so just p1 is swapped in.
    QCOMPARE(swapped, 1);
    QCOMPARE(keysOf(controller.images()), QStringList{AwsImage::cachePath(storedKey("p1.jpg"))});
}

void TestShareEdit::placeholdersAreSavedUnderTheirStoredKeys()
{
    // Nothing arrives: every picture of the record still shows its placeholder.
    service().on("POST", kDownloadAddress, FakeReply::json(envelope(QJsonArray{})));
    answerInfo(record({storedKey("p0.jpg"), storedKey("p1.jpg")}, {storedKey("d0.jpg")}));
    ShareEdit edit;
    load(edit);
    QSignalSpy settled(&edit, &ShareEdit::descriptionPictureSettled);
    edit.fetchMissing();
    // The missing description picture still settles once, so the editor can stop showing it as
    // loading.
    QTRY_COMPARE(settled.size(), 1);   // the description picture will not come
    QCOMPARE(settled.at(0).at(0).toString(), DescriptionImages::embedValue(storedKey("d0.jpg")));
    QCOMPARE(keysOf(edit.showcase()), (QStringList{"tmp0", "tmp1"}));

    QuillEdit editor(edit.editorText());
    QList<PickerImage> shown = edit.showcase();
    // The order becomes [tmp1, tmp0].
    shown.move(1, 0);
    QWidget window;
    window.resize(800, 600);
    ProgressDialog progress(&window);
    progress.open();
    std::optional<ShareImageResult> saved;
    std::unique_ptr<ShareImageUpload> upload(ShareEdit::makeUpload(editor.getContents(), nullptr));
    upload->start(edit.uploadPictures(shown), &progress, [&saved](const ShareImageResult& r) { saved = r; });
    QTRY_VERIFY(saved.has_value());
    // Nothing new is uploaded, so no upload signing is needed.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    // Placeholders are saved as their stored keys in the order shown: tmp1 becomes p1 and tmp0
    // becomes p0.
    QCOMPARE(saved->images, (QStringList{storedKey("p1.jpg"), storedKey("p0.jpg")}));
    QCOMPARE(saved->deltaImages, QStringList{storedKey("d0.jpg")});
    QCOMPARE(deltaImages(saved->delta), QStringList{storedKey("d0.jpg")});
    // The saved delta contains neither the placeholder's image data nor any cache path.
    QVERIFY(!saved->deltaJson.contains(placeholderImageBase64().left(40)));
    QVERIFY(!saved->deltaJson.contains(getCacheImageDir()));
}

void TestShareEdit::newImagesAreNumberedAndStoredOnesKept()
{
    writeCached(storedKey("p0.jpg"), Qt::blue);
    writeCached(storedKey("d0.jpg"), Qt::blue);
    answerInfo(record({storedKey("p0.jpg")}, {storedKey("d0.jpg")}));
    // Signs every upload, so the new files can reach the bucket.
    service().onRequest("POST", kUploadSign, signEveryUpload(service().baseUrl()));
    ShareEdit edit;
    load(edit);

    // Two pasted description pictures around the stored one, and one new showcase picture.
    const auto pasted = [](const QColor& colour) { return QuillEdit::_onImagePaste(pngBytes(20, 10, colour)); };
    const std::optional<QString> first = pasted(Qt::red);
    QTest::qWait(2);   // the shrunk files are named by the millisecond
    const std::optional<QString> second = pasted(Qt::green);
    QVERIFY(first && second && *first != *second);
    auto description = parseDelta(edit.editorText());
    QVERIFY(description);
    // The description becomes first, d0, second, and then a closing newline.
    description->prepend(DeltaOp{QJsonObject{{"image", *first}}, {}});
    description->append(DeltaOp{QJsonObject{{"image", *second}}, {}});
    description->append(DeltaOp{QJsonValue(QStringLiteral("\n")), {}});
    QTemporaryDir picked;
    const QString picture = picked.filePath("mine.png");
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(40, 30, Qt::yellow));
    }
    QList<PickerImage> shown = edit.showcase();
    // The picked picture follows the cached p0 in the grid.
    shown.append(PickerImage::fromFile(picture));

    QWidget window;
    window.resize(800, 600);
    ProgressDialog progress(&window);
    progress.open();
    std::optional<ShareImageResult> saved;
    std::unique_ptr<ShareImageUpload> upload(ShareEdit::makeUpload(*description, nullptr));
    upload->start(edit.uploadPictures(shown), &progress, [&saved](const ShareImageResult& r) { saved = r; });
    QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 20000);
    // One signing request covers all three new files.
    QCOMPARE(service().requestCountTo(kUploadSign), 1);
    QStringList names;
    for (const QJsonValue& v : QJsonDocument::fromJson(service().requestsTo(kUploadSign).at(0).body).array())
        names << v.toObject().value("key").toString();
    // New files are numbered in order, description pictures first and then the showcase.
    QCOMPARE(names, (QStringList{"1.jpg", "2.jpg", "3.jpg"}));
    // The stored d0 keeps its key between the two new pictures.
    QCOMPARE(saved->deltaImages, (QStringList{"static0407/new/1.jpg", storedKey("d0.jpg"), "static0407/new/2.jpg"}));
    QCOMPARE(saved->images, (QStringList{storedKey("p0.jpg"), "static0407/new/3.jpg"}));
    // Only the new files went to storage.
    QStringList stored = service().objectPaths().filter(kBucketPath);
    stored.sort();
    QCOMPARE(stored, (QStringList{kBucketPath + "static0407/new/1.jpg", kBucketPath + "static0407/new/2.jpg",
                                  kBucketPath + "static0407/new/3.jpg"}));
}

void TestShareEdit::hostilePictureKeysAreNeverRead()
{
    // A picture of the user's that a crafted record names by its absolute path.
    QTemporaryDir home;
    const QString privatePicture = home.filePath("private.png");
    {
        QFile f(privatePicture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(30, 30, Qt::magenta));
    }
    writeCached(storedKey("ok.jpg"), Qt::blue);
    // The list is an absolute path, a key climbing out with "..", a cached key, and four missing
    // keys.
    const QStringList pictures{privatePicture, "static0407/../up.jpg", storedKey("ok.jpg"), storedKey("4.jpg"), storedKey("5.jpg"),
                               storedKey("6.jpg"), storedKey("7.jpg")};
    answerInfo(record(pictures, {}));
    service().on("POST", kDownloadAddress, FakeReply::json(envelope(QJsonArray())));
    ShareEdit edit;
    load(edit);
    // The grid holds five.
    QCOMPARE(edit.showcase().size(), 5);
    // The absolute path becomes a placeholder and is never read.
    QCOMPARE(edit.showcase().at(0).path, saveTmpImage());
    edit.fetchMissing();
    QVERIFY(service().waitForRequestsTo(kDownloadAddress, 1));
    // Only keys the cache takes are asked for.
    QCOMPARE(editRequestedKeys(service().requestsTo(kDownloadAddress).at(0)), (QStringList{storedKey("4.jpg"), storedKey("5.jpg")}));

    const QStringList sent = edit.uploadPictures(edit.showcase());
    // The private file is never handed to the upload.
    QVERIFY(!sent.contains(privatePicture));
    QWidget window;
    window.resize(800, 600);
    ProgressDialog progress(&window);
    progress.open();
    std::optional<ShareImageResult> saved;
    std::unique_ptr<ShareImageUpload> upload(ShareEdit::makeUpload(Delta{}, nullptr));
    upload->start(sent, &progress, [&saved](const ShareImageResult& r) { saved = r; });
    QTRY_VERIFY(saved.has_value());
    // Zero signing requests means no file left the machine.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    // The absolute path is dropped, while the ".." key is saved back unchanged as a stored key.
    QCOMPARE(saved->images, (QStringList{"static0407/../up.jpg", storedKey("ok.jpg"), storedKey("4.jpg"), storedKey("5.jpg")}));
}

// Creates the application the widgets and event loop need, then runs every slot.
QTEST_MAIN(TestShareEdit)
#include "tst_share_edit.moc"
