// The configuration share edit dialog against a fake service: loading, the two tabs and
// their checks, what each button sends (and only that), stored pictures kept, new ones
// numbered and uploaded, pictures arriving late, and the failures that must neither call
// back nor trap the user.

#include "dialog_harness.h"
#include "save_checks.h"
#include "late_picture.h"

#include "core/account/backup_list_mark.h"
#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/settings/store.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/description_images.h"
#include "sharing/picture_grid.h"
#include "sharing/share_image_upload.h"
#include "sharing/update_dialog.h"
#include "support/share_record.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/file_pickers.h"
#include "ui/menu_flyout.h"
#include "ui/image_helpers.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"
#include "ui/quill_document.h"
#include "ui/quill_edit.h"
#include "ui/quill_text.h"

#include <QApplication>
#include <QDateTime>
#include <QThread>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Backup list path; init answers it with twoBackups, and single tests replace that reply with an
// empty list or a 502 for their own run only.
const QString kUpdateList = QStringLiteral("/api/backup/list");
// The path the first tab's save posts to; storedImagesSaveWithoutSigning expects its body to hold
// exactly share_id, images, delta_images, title, share_type and delta_json.
const QString kEditUpdate1 = QStringLiteral("/api/share/update1");
// The path the content tab's save posts to; its body holds only backup_id, backup_infos, share_id
// and wtf_char_id, and none of the first tab's edits.
const QString kEditUpdate2 = QStringLiteral("/api/share/update2");

// Builds the share-info reply on top of shareRecord. share_type 1 is what leaves the private
// button checked. The member name carries markup so the test can check it is shown as literal
// text. The time is 120 seconds before now, which the dialog shows as two minutes ago. The default
// title is five characters, so an unedited title passes the title rule.
QJsonObject updateRecord(const QStringList& pictures, const QStringList& descriptionKeys, const QString& title = "五个字标题")
{
    QJsonObject stored = shareRecord(pictures, descriptionKeys);
    stored.insert("title", title);
    stored.insert("share_type", 1);
    stored.insert("member", QJsonObject{{"id", 5}, {"name", "<b>作者</b>"}, {"homepage_url", ""}});
    stored.insert("member_id", 5);
    stored.insert("time", QDateTime::currentSecsSinceEpoch() - 120);
    return stored;
}

// One backup-list row. client_version_id is set to the current client's type, and with that both
// rows of twoBackups appear in the box.
QJsonObject backupRow(int id, const QString& name, const QJsonArray& infos)
{
    return QJsonObject{{"id", id}, {"name", name}, {"client_version_id", currentClientVersionType()}, {"infos", infos}};
}

// Backup 7 has an empty name and is labelled by its position as the first cloud backup. It holds
// type-1 infos 71 and 73, which become its two addon ticks, and type-3 info 72, its only
// character. Backup 8, named second, holds type-4 info 81, a textures tick, and character 82. The
// content tests expect backup_infos 71 and 73, or 81, and wtf_char_id 72 or 0.
QJsonArray twoBackups()
{
    return QJsonArray{
        backupRow(7, "", QJsonArray{QJsonObject{{"id", 71}, {"type", 1}, {"name", "AddonA"}},
                                    QJsonObject{{"id", 72}, {"type", 3}, {"username", "acc"}, {"server_name", "realm"}, {"char_name", "Hero"}},
                                    QJsonObject{{"id", 73}, {"type", 1}, {"name", "AddonB"}}}),
        backupRow(8, "second", QJsonArray{QJsonObject{{"id", 81}, {"type", 4}, {"name", "Textures"}},
                                          QJsonObject{{"id", 82}, {"type", 3}, {"username", "acc"}, {"server_name", "realm"}, {"char_name", "Alt"}}})};
}

// A body that is not a JSON object parses to an empty object, so the key checks fail instead of
// crashing.
QJsonObject bodyOf(const FakeRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Numbers become decimal text, so an id array like [71, 73] compares as {"71", "73"} and key
// arrays pass through unchanged. A value that is not an array gives an empty list.
QStringList texts(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& v : array.toArray())
        list << (v.isString() ? v.toString() : QString::number(v.toInteger()));
    return list;
}

// Stands in for the platform file pickers. Single-file and folder picks answer with nothing;
// multi-file picks answer with `answer`, which a test sets before calling pick() on the grid and
// init clears again.
struct EditPickers : FilePickers {
    QStringList answer;
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done({}); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done({}); }
    void openFiles(QWidget*, const FileTypeGroup&, MultiPickHandler done) override { done(answer); }
};

} // namespace

// Each test opens the edit dialog for share 42 against fresh fake hosts. init rebuilds the hosts
// and their default routes, so a test's own on() calls replace those defaults only for that test.
class TestUpdateDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithEverythingCachedAndNothingChosen();
    void storedImagesSaveWithoutSigning();
    void detailChecks_data();
    void detailChecks();
    void newImagesAreNumberedInOneSigningCall();
    void lateDescriptionPictureKeepsWhatWasTyped();
    void placeholdersSaveTheirStoredKeys();
    void aShowcaseDownloadAfterAReorderLandsInItsPicture();
    void contentSaveSendsOnlyTheContent();
    void anotherBackupClearsTheCharacter();
    void closingAndFailedSavesNeverCallBack_data();
    void closingAndFailedSavesNeverCallBack();
    void aDroppedInfoRequestLeavesADialogThatCloses();
    void aBackupListThatFailedIsAskedAgainOnOpening();

private:
    // Every route is set on the primary host; only the backup-list failure test also sets routes
    // on the fallback.
    FakeService& service() { return m_hosts->primary; }
    // Lets download-address requests succeed with URLs on this host, for pictures that are not
    // cached.
    void answerAddresses();
    // Lets every upload-signing request succeed, for tests that add new pictures.
    void signAll();
    // Opens the dialog for share 42 and waits until it has loaded.
    share::UpdateDialog* open(bool waitLoaded = true);
    // Drives the backup combo as a user would: it clicks, waits for the popup to open and
    // activates item `index`, which must be below the popup's item count.
    void choose(share::UpdateDialog* dialog, int index);
    QStringList notices() const;

    // Recreated by init; cleanup stops the UI before resetting it, so the hosts are still there
    // while the dialog shuts down.
    std::unique_ptr<TwoHosts> m_hosts;
    DialogHarness m_ui;
    EditPickers m_pickers;
};

// A fixed clock for ShareImageUpload, so anything an upload derives from the time is the same on
// every run.
void TestUpdateDialog::initTestCase()
{
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(7, 8, 9)); });
    setFilePickers(&m_pickers);
}

// Both storage paths are enabled, so uploads land as objects that tests can list and pictures can
// be served from the store.
void TestUpdateDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    service().enableStorage(kStorePath);
    service().enableStorage(kBucketPath);
    service().on("POST", kUpdateList, FakeReply::json(envelope(twoBackups())));
    service().on("POST", kEditUpdate1, FakeReply::json(envelope(QJsonValue())));
    service().on("POST", kEditUpdate2, FakeReply::json(envelope(QJsonValue())));
    // Marks the backup list stale so the dialog asks for it when opening.
    // opensWithEverythingCachedAndNothingChosen expects exactly one such request.
    setBackupListDirty(true);
    // Empties the picture cache, so only the pictures a test writes with writeCached count as
    // cached.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    QVERIFY(m_ui.start());
    // A picker answer left over from an earlier test would otherwise add pictures to the grid.
    m_pickers.answer.clear();
}

void TestUpdateDialog::cleanup()
{
    m_ui.stop();
    m_hosts.reset();
    // Removes temporary images, such as pasted screenshots, left behind by the finished test.
    QDir(getTemImageDir()).removeRecursively();
}

void TestUpdateDialog::answerAddresses()
{
    // Every download-address request gets addresses on this host's base URL.
    service().onRequest("POST", kDownloadAddress, answerDownloadAddresses(service().baseUrl()));
}

void TestUpdateDialog::signAll()
{
    service().onRequest("POST", kUploadSign, signEveryUpload(service().baseUrl()));
}

// Constructs the dialog for share 42 in the harness window. With waitLoaded it returns through
// openLoaded; otherwise it calls openOnce and returns at once, so the loading state can still be
// checked.
share::UpdateDialog* TestUpdateDialog::open(bool waitLoaded)
{
    auto* dialog = new share::UpdateDialog(m_ui.window.get(), m_ui.recorder(), 42);
    if (waitLoaded)
        return openLoaded(dialog);
    dialog->openOnce();
    return dialog;
}

void TestUpdateDialog::choose(share::UpdateDialog* dialog, int index)
{
    ComboBox* box = dialog->backupBox();
    box->click();
    // The popup opens asynchronously, so the check is retried until it is open.
    QTRY_VERIFY(box->popup()->isOpen());
    QVERIFY(index < box->popup()->items().size());
    box->popup()->activate(box->popup()->items().at(index));
}

QStringList TestUpdateDialog::notices() const
{
    return noticeTexts(*m_ui.errors);
}

void TestUpdateDialog::opensWithEverythingCachedAndNothingChosen()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    writeCached(storedKey("p1.jpg"), Qt::blue);
    writeCached(storedKey("d0.jpg"), Qt::green);
    // The share reply is held back 300 ms, so the dialog is still loading when the checks right
    // after open run.
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg"), storedKey("p1.jpg")}, {storedKey("d0.jpg")}))).delayed(300));
    auto* dialog = open(false);
    // Only the ring until both the share and the backups are in.
    QVERIFY(dialog->loadingRing()->isVisible());
    QVERIFY(!dialog->detailsButton()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 10000);
    QVERIFY(!dialog->loadingRing()->isVisible());
    // share_id is sent as the string 42, and the backup list is asked for once across both loads.
    QCOMPARE(service().requestsTo(kShareInfo).at(0).field("share_id"), QStringLiteral("42"));
    QCOMPARE(service().requestCountTo(kUpdateList), 1);

    QCOMPARE(dialog->memberName()->text(), QStringLiteral("<b>作者</b>"));
    // Plain text format, so the name's markup is shown literally rather than rendered as bold.
    QCOMPARE(dialog->memberName()->textFormat(), Qt::PlainText);
    QCOMPARE(dialog->memberName()->cursor().shape(), Qt::PointingHandCursor);
    // The record's time was 120 seconds ago, which gives two minutes.
    QCOMPARE(dialog->updatedLine()->text(), QStringLiteral("更新于: 2分钟前"));
    QCOMPARE(dialog->titleEdit()->text(), QStringLiteral("五个字标题"));
    QCOMPARE(dialog->titleEdit()->placeholderText(), QStringLiteral("请输入分享标题"));
    QCOMPARE(dialog->privateButton()->text(), QStringLiteral(" 私密分享"));
    QCOMPARE(dialog->publicButton()->text(), QStringLiteral(" 公开分享"));
    QVERIFY(dialog->privateButton()->isChecked());
    QCOMPARE(dialog->tabs()->tabText(0), QStringLiteral("修改图片与详情"));
    QCOMPARE(dialog->tabs()->tabText(1), QStringLiteral("修改分享配置"));
    QCOMPARE(dialog->pictures()->images().size(), 2);
    // A cached showcase picture is shown from its cache path, with no download.
    QCOMPARE(dialog->pictures()->images().at(0).path, AwsImage::cachePath(storedKey("p0.jpg")));
    QVERIFY(dialog->countLine()->text().startsWith(QStringLiteral("(2/5) 展示图片数量上限为5张")));
    QCOMPARE(pictureState(*dialog->editor(), DescriptionImages::embedValue(storedKey("d0.jpg"))), QuillDocument::PictureState::Shown);
    QVERIFY(dialog->detailsButton()->isEnabled());
    QVERIFY(dialog->contentButton()->isEnabled());

    // The content tab: two entries, nothing chosen, no picker.
    dialog->tabs()->setCurrentIndex(1);
    QTRY_VERIFY(dialog->contentButton()->isVisible());
    QCOMPARE(dialog->backupBox()->count(), 2);
    QCOMPARE(dialog->backupBox()->itemText(0), QStringLiteral("云端备份1"));
    QCOMPARE(dialog->backupBox()->itemText(1), QStringLiteral("second"));
    // An index of -1 means no backup is chosen; no content picker exists until one is.
    QCOMPARE(dialog->backupBox()->currentIndex(), -1);
    QVERIFY(!dialog->contentPicker());
    // Saving without a backup only shows a notice and opens no progress dialog.
    dialog->contentButton()->click();
    QCOMPARE(notices(), QStringList{QStringLiteral("请选择云端备份")});
    QVERIFY(!dialog->progress()->isOpen());

    // Nothing cached was asked for nor fetched.
    QCOMPARE(service().requestCountTo(kDownloadAddress), 0);
    QCOMPARE(getDownloadDio().activeCalls(), 0);
    QCOMPARE(service().requestCountTo(kEditUpdate2), 0);
    QVERIFY(m_ui.callbacks.isEmpty());
}

// Reordering and editing title and type save through the first endpoint only. Pictures that are
// already stored go as their keys, with no signing and no upload.
void TestUpdateDialog::storedImagesSaveWithoutSigning()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    writeCached(storedKey("p1.jpg"), Qt::blue);
    writeCached(storedKey("d0.jpg"), Qt::green);
    writeCached(storedKey("d1.jpg"), Qt::green);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg"), storedKey("p1.jpg")}, {storedKey("d1.jpg"), storedKey("d0.jpg")}))));
    // A user without backups of this client can still save the first tab.
    service().on("POST", kUpdateList, FakeReply::json(envelope(QJsonArray())));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    QCOMPARE(dialog->backupBox()->count(), 0);
    dialog->tabs()->setCurrentIndex(1);
    dialog->contentButton()->click();
    QCOMPARE(notices(), QStringList{QStringLiteral("请选择云端备份")});
    m_ui.errors->clear();
    dialog->tabs()->setCurrentIndex(0);
    dialog->publicButton()->click();
    // Moving picture 1 to position 0 makes the images array go out as p1 then p0.
    dialog->pictures()->move(1, 0);
    dialog->titleEdit()->setText(QStringLiteral("新的标题 edited"));
    dialog->detailsButton()->click();
    QVERIFY(dialog->progress()->isOpen());
    QCOMPARE(dialog->progress()->text(), QStringLiteral("正在修改中.."));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    QCOMPARE(service().requestCountTo(kEditUpdate2), 0);
    const QJsonObject body = bodyOf(service().requestsTo(kEditUpdate1).at(0));
    // Exactly six keys: nothing from the content tab is sent.
    QCOMPARE(body.keys().size(), 6);
    QCOMPARE(body.value("share_id").toInteger(), 42);
    QCOMPARE(texts(body.value("images")), (QStringList{storedKey("p1.jpg"), storedKey("p0.jpg")}));
    QCOMPARE(texts(body.value("delta_images")), (QStringList{storedKey("d1.jpg"), storedKey("d0.jpg")}));
    QCOMPARE(body.value("title").toString(), QStringLiteral("新的标题 edited"));
    // The record had share_type 1; choosing public sends 2.
    QCOMPARE(body.value("share_type").toInt(), 2);
    // The delta must parse, and its pictures appear in the same order as delta_images: d1 then d0.
    const auto delta = parseDelta(body.value("delta_json").toString());
    QVERIFY(delta);
    QCOMPARE(deltaImages(*delta), (QStringList{storedKey("d1.jpg"), storedKey("d0.jpg")}));
    // One callback with true, plus a success notice for the details save.
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
    QCOMPARE(m_ui.successes->size(), 1);
    QCOMPARE(m_ui.successes->at(0).at(0).toString(), QStringLiteral("修改资料成功"));
    QVERIFY(notices().isEmpty());
}

// The picture check comes before the title check: with no picture and the short title abcd, only
// the picture notice is shown. Each flag is two code points, yet counts as one grapheme.
void TestUpdateDialog::detailChecks_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notice");   // "" when the save goes ahead
    const QString flag = QStringLiteral("🇨🇳");
    QTest::newRow("no picture, short title") << false << QStringLiteral("abcd") << QStringLiteral("请上传展示图片，最少上传一张");
    QTest::newRow("4 graphemes") << true << QString(flag + flag + flag + flag) << QStringLiteral("标题最少为5个字符");
    QTest::newRow("5 graphemes") << true << QString(flag + flag + flag + flag + flag) << QString();
    QTest::newRow("70") << true << QString(70, QLatin1Char('x')) << QString();
    QTest::newRow("71") << true << QString(71, QLatin1Char('x')) << QStringLiteral("标题最大的长度是70");
}

// On a refusal nothing is sent, the progress dialog stays closed and the typed title is kept.
// Otherwise the dialog closes and the title is sent exactly as typed.
void TestUpdateDialog::detailChecks()
{
    QFETCH(bool, pictures);
    QFETCH(QString, title);
    QFETCH(QString, notice);
    writeCached(storedKey("p0.jpg"), Qt::red);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg")}, {}))));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    if (!pictures)
        dialog->pictures()->remove(dialog->pictures()->images().at(0).key);
    QVERIFY(dialog->countLine()->text().startsWith(pictures ? QStringLiteral("(1/5)") : QStringLiteral("(0/5)")));
    dialog->titleEdit()->setText(title);
    dialog->detailsButton()->click();
    if (!notice.isEmpty()) {
        QCOMPARE(notices(), QStringList{notice});
        QVERIFY(!dialog->progress()->isOpen());
        QCOMPARE(dialog->titleEdit()->text(), title);
        QCOMPARE(service().requestCountTo(kEditUpdate1), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
    QCOMPARE(bodyOf(service().requestsTo(kEditUpdate1).at(0)).value("title").toString(), title);
    QVERIFY(notices().isEmpty());
}

// Two pasted screenshots and one picked picture are all signed in one request and named 1.jpg to
// 3.jpg. The stored d0 and p0 keep their keys.
void TestUpdateDialog::newImagesAreNumberedInOneSigningCall()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    writeCached(storedKey("d0.jpg"), Qt::green);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg")}, {storedKey("d0.jpg")}))));
    signAll();
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);

    // Two screenshots pasted around the stored description picture...
    QuillText* text = dialog->editor()->textArea();
    // Puts the PNG on the clipboard as image data and pastes it at the editor's cursor.
    const auto pasteImage = [text](const QColor& colour) {
        auto* mime = new QMimeData;
        mime->setImageData(QImage::fromData(pngBytes(20, 10, colour)));
        QApplication::clipboard()->setMimeData(mime);
        text->paste();
    };
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::Start);
    text->setTextCursor(cursor);
    pasteImage(Qt::red);
    QTest::qWait(5);   // pasted files are named by the millisecond
    cursor.movePosition(QTextCursor::End);
    text->setTextCursor(cursor);
    pasteImage(Qt::yellow);
    // Red at the start, stored d0, yellow at the end: three pictures in the delta.
    QCOMPARE(deltaImages(dialog->editor()->getContents()).size(), 3);
    // ... and one picture picked through the grid.
    QTemporaryDir picked;
    // The picked file is a real PNG in a temporary folder; the picker returns its path, and the
    // grid then holds p0 and the new picture.
    const QString picture = picked.filePath("mine.png");
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(40, 30, Qt::yellow));
    }
    m_pickers.answer = {picture};
    dialog->pictureGrid()->pick();
    QCOMPARE(dialog->pictures()->images().size(), 2);

    dialog->detailsButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    // All three new pictures go in a single signing request.
    QCOMPARE(service().requestCountTo(kUploadSign), 1);
    QStringList names;
    for (const QJsonValue& v : QJsonDocument::fromJson(service().requestsTo(kUploadSign).at(0).body).array())
        names << v.toObject().value("key").toString();
    // Description pictures are numbered first, in document order, and the showcase picture after
    // them: 1 and 2 surround d0 in delta_images, and 3 follows p0 in images.
    QCOMPARE(names, (QStringList{"1.jpg", "2.jpg", "3.jpg"}));
    const QJsonObject body = bodyOf(service().requestsTo(kEditUpdate1).at(0));
    QCOMPARE(texts(body.value("delta_images")), (QStringList{"static0407/new/1.jpg", storedKey("d0.jpg"), "static0407/new/2.jpg"}));
    QCOMPARE(texts(body.value("images")), (QStringList{storedKey("p0.jpg"), "static0407/new/3.jpg"}));
    // Only the three new pictures are uploaded to the bucket; stored pictures are not uploaded
    // again.
    QStringList stored = service().objectPaths().filter(kBucketPath);
    stored.sort();
    QCOMPARE(stored, (QStringList{kBucketPath + "static0407/new/1.jpg", kBucketPath + "static0407/new/2.jpg",
                                  kBucketPath + "static0407/new/3.jpg"}));
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
}

void TestUpdateDialog::lateDescriptionPictureKeepsWhatWasTyped()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    answerAddresses();
    // Holds the late picture's download until the helper releases it, so typing happens while it
    // is still loading.
    const auto release = holdLatePictures(*m_hosts);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg")}, {storedKey("late.jpg")}))));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    typeWhileThePictureLoads(service(), dialog->editor(), *release);
    // Stops here if the helper already failed the test.
    if (QTest::currentTestFailed())
        return;
    // Once the picture arrives, the delta holds exactly one picture, with the embed value of the
    // stored key, and the typed text is not lost.
    QCOMPARE(deltaImages(dialog->editor()->getContents()), QStringList{DescriptionImages::embedValue(storedKey("late.jpg"))});
}

void TestUpdateDialog::placeholdersSaveTheirStoredKeys()
{
    // No picture comes: the address reply is empty.
    service().on("POST", kDownloadAddress, FakeReply::json(envelope(QJsonArray())));
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg"), storedKey("p1.jpg")}, {storedKey("d0.jpg")}))));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // A picture with no address shows the placeholder image.
    QCOMPARE(dialog->pictures()->images().at(0).path, saveTmpImage());
    // Waits for two address requests before saving.
    QVERIFY(service().waitForRequestsTo(kDownloadAddress, 2));
    dialog->detailsButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
    // Placeholders are neither signed nor uploaded; their stored keys go out unchanged.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    QVERIFY(service().objectPaths().filter(kBucketPath).isEmpty());
    const QJsonObject body = bodyOf(service().requestsTo(kEditUpdate1).at(0));
    QCOMPARE(texts(body.value("images")), (QStringList{storedKey("p0.jpg"), storedKey("p1.jpg")}));
    QCOMPARE(texts(body.value("delta_images")), QStringList{storedKey("d0.jpg")});
    // The placeholder's temporary path must not leak into delta_json.
    QVERIFY(!body.value("delta_json").toString().contains(getTemDir()));
}

void TestUpdateDialog::aShowcaseDownloadAfterAReorderLandsInItsPicture()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    // p1 is in the store but not cached, so it has to be downloaded.
    service().putObject(kStorePath + storedKey("p1.jpg"), pngBytes(8, 8, Qt::green), "image/png");
    // The address of the missing picture waits until the user has reordered.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The held address request can wait up to 3000 × 5 ms = 15 s, so the API timeouts are raised
    // to 20 s to keep it from timing out.
    NetSettings settings = fakeNetSettings(m_hosts->primary, m_hosts->fallback);
    settings.apiTimeouts = {20000, 20000};
    setNetSettings(settings);
    const QString base = service().baseUrl() + kStorePath;
    // Waits for the release, then answers each requested aws_key with its URL on the store path.
    service().onPrefix("POST", kDownloadAddress, [release, base](const FakeRequest& r) {
        for (int i = 0; i < 3000 && !*release; ++i)
            QThread::msleep(5);
        QJsonArray content;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body).array()) {
            const QString k = v.toObject().value("aws_key").toString();
            content.append(QJsonObject{{"aws_key", k}, {"download_url", base + k}});
        }
        return FakeReply::json(envelope(content));
    });
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg"), storedKey("p1.jpg")}, {}))));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // Until the download arrives, the missing picture sits at index 1 under the placeholder key
    // tmp1.
    QCOMPARE(dialog->pictures()->images().at(1).key, QStringLiteral("tmp1"));
    // The placeholder moves to the front before its download arrives.
    dialog->pictures()->move(1, 0);
    *release = true;
    // The download lands in the picture that moved, now at index 0, while p0 stays at index 1 and
    // no extra tile appears.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->pictures()->images().at(0).path, AwsImage::cachePath(storedKey("p1.jpg")), 10000);
    QCOMPARE(dialog->pictures()->images().at(1).path, AwsImage::cachePath(storedKey("p0.jpg")));
    QCOMPARE(dialog->pictureGrid()->pictureTiles().size(), 2);
}

void TestUpdateDialog::contentSaveSendsOnlyTheContent()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg")}, {}))));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // Edits on the first tab that the second must not send.
    dialog->titleEdit()->setText(QStringLiteral("another title"));
    dialog->publicButton()->click();
    // With no picture left the first tab would refuse to save, but the content save still goes
    // ahead.
    dialog->pictures()->remove(dialog->pictures()->images().at(0).key);

    dialog->tabs()->setCurrentIndex(1);
    // Chooses backup 7, which creates the content picker.
    choose(dialog, 0);
    QVERIFY(dialog->contentPicker());
    // A character alone is no content.
    QVERIFY(!dialog->contentPicker()->characters().isEmpty());
    dialog->contentPicker()->characters().at(0)->click();
    QCOMPARE(dialog->characterId(), 72);
    dialog->contentButton()->click();
    QCOMPARE(notices(), QStringList{QStringLiteral("请选择云端备份,并且勾选其中任意内容进行分享")});

    // Backup 7 has two addon ticks. They are clicked in reverse order, and the body still lists 71
    // then 73.
    const auto ticks = dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons);
    QCOMPARE(ticks.size(), 2);
    ticks.at(1)->click();
    ticks.at(0)->click();
    dialog->contentButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
    const QJsonObject body = bodyOf(service().requestsTo(kEditUpdate2).at(0));
    // QJsonObject keeps its keys sorted, so this compares the exact set of four keys.
    QCOMPARE(body.keys(), (QStringList{"backup_id", "backup_infos", "share_id", "wtf_char_id"}));
    QCOMPARE(body.value("share_id").toInteger(), 42);
    QCOMPARE(texts(body.value("backup_infos")), (QStringList{"71", "73"}));
    QCOMPARE(body.value("backup_id").toInteger(), 7);
    QCOMPARE(body.value("wtf_char_id").toInteger(), 72);
    // The first tab's edits were never sent.
    QCOMPARE(service().requestCountTo(kEditUpdate1), 0);
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
    QCOMPARE(m_ui.successes->at(0).at(0).toString(), QStringLiteral("修改成功"));
}

void TestUpdateDialog::anotherBackupClearsTheCharacter()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg")}, {}))));
    // The content save is refused, so the dialog stays open for switching back.
    service().on("POST", kEditUpdate2, FakeReply::json(envelope(QJsonValue(), 500)));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    dialog->tabs()->setCurrentIndex(1);
    choose(dialog, 0);
    dialog->contentPicker()->characters().at(0)->click();
    dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons).at(0)->click();
    QCOMPARE(dialog->characterId(), 72);
    // Switching to backup 8 clears the chosen character to 0.
    choose(dialog, 1);
    QCOMPARE(dialog->chosenBackupId(), 8);
    QCOMPARE(dialog->characterId(), 0);
    dialog->contentPicker()->ticks(share::AddDialogTabBar::Textures).at(0)->click();
    dialog->contentButton()->click();
    // The refused body holds only backup 8's choices: no character, and info 81.
    QVERIFY(service().waitForRequestsTo(kEditUpdate2, 1));
    QTRY_VERIFY(!dialog->progress()->isOpen());
    const QJsonObject body = bodyOf(service().requestsTo(kEditUpdate2).at(0));
    QCOMPARE(body.value("wtf_char_id").toInteger(), 0);
    QCOMPARE(texts(body.value("backup_infos")), QStringList{"81"});
    // Back to the first backup: its ticks are still there.
    choose(dialog, 0);
    QCOMPARE(dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons).at(0)->isChecked(), true);
    QVERIFY(dialog);
    // A refused save gives no callback.
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestUpdateDialog::closingAndFailedSavesNeverCallBack_data()
{
    QTest::addColumn<int>("how");   // 0 close cross, 1 update1 code 500, 2 update1 dropped, 3 update2 code 1001
    QTest::newRow("close cross") << 0;
    QTest::newRow("details refused") << 1;
    QTest::newRow("details dropped") << 2;
    QTest::newRow("content refused above 998") << 3;
}

void TestUpdateDialog::closingAndFailedSavesNeverCallBack()
{
    QFETCH(int, how);
    writeCached(storedKey("p0.jpg"), Qt::red);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg")}, {}))));
    // Case 2 drops the details request; the other cases get code 500.
    service().on("POST", kEditUpdate1, how == 2 ? FakeReply::drop() : FakeReply::json(envelope(QJsonValue(), 500)));
    // Refused with 1001; only case 3 reaches this endpoint.
    service().on("POST", kEditUpdate2, FakeReply::json(envelope(QJsonValue(), 1001)));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    if (how == 0) {
        QVERIFY(dialog->closeCross()->isVisible());
        // The helper checks that the close cross closes the dialog without sending either save.
        checkCrossClosesUnsaved(dialog, service(), {kEditUpdate1, kEditUpdate2}, m_ui);
        return;
    }
    dialog->titleEdit()->setText(QStringLiteral("kept title"));
    if (how == 3) {
        dialog->tabs()->setCurrentIndex(1);
        choose(dialog, 0);
        dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons).at(0)->click();
        dialog->contentButton()->click();
        QVERIFY(service().waitForRequestsTo(kEditUpdate2, 1));
    } else {
        dialog->detailsButton()->click();
        QVERIFY(service().waitForRequestsTo(kEditUpdate1, 1));
    }
    // The helper checks that the failed save leaves the dialog open and gives no callback.
    checkFailedSaveKept(dialog.data(), m_ui);
    if (QTest::currentTestFailed())
        return;
    // The typed title and the picture survive the failure.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->titleEdit()->text(), QStringLiteral("kept title"));
    QCOMPARE(dialog->pictures()->images().size(), 1);
    // The user may try again.
    QVERIFY(dialog->detailsButton()->isEnabled());
}

void TestUpdateDialog::aDroppedInfoRequestLeavesADialogThatCloses()
{
    service().on("POST", kShareInfo, FakeReply::drop());
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // A dropped request shows a network-error notice.
    QVERIFY(notices().value(0).startsWith(QStringLiteral("API网络错误")));
    // With no record, both save buttons are disabled.
    QVERIFY(!dialog->hasRecord());
    QVERIFY(!dialog->detailsButton()->isEnabled());
    QVERIFY(!dialog->contentButton()->isEnabled());
    // Clicking them anyway, even with a backup chosen, sends nothing.
    dialog->detailsButton()->click();
    dialog->tabs()->setCurrentIndex(1);
    choose(dialog, 0);
    dialog->contentButton()->click();
    QCOMPARE(service().requestCountTo(kEditUpdate1) + service().requestCountTo(kEditUpdate2), 0);
    QVERIFY(dialog->closeCross()->isVisible());
    // Closing still works, and it gives no callback.
    dialog->closeCross()->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestUpdateDialog::aBackupListThatFailedIsAskedAgainOnOpening()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    service().on("POST", kShareInfo, FakeReply::json(envelope(updateRecord({storedKey("p0.jpg")}, {}))));
    // Both hosts answer 502, so the fallback cannot supply the list either.
    service().on("POST", kUpdateList, FakeReply::withStatus(502));
    m_hosts->fallback.on("POST", kUpdateList, FakeReply::withStatus(502));
    QPointer<share::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    QVERIFY(!notices().isEmpty());
    QCOMPARE(dialog->backupBox()->count(), 0);
    // The first tab works all the same.
    QVERIFY(dialog->detailsButton()->isEnabled());
    // Counts backup-list requests on both hosts, since a failed request can be retried on the
    // fallback.
    const auto asked = [this] { return service().requestCountTo(kUpdateList) + m_hosts->fallback.requestCountTo(kUpdateList); };
    const int before = asked();
    dialog->tabs()->setCurrentIndex(1);
    // Saving the content with no list shows a notice but does not ask for the list again.
    dialog->contentButton()->click();
    QCOMPARE(notices().constLast(), QStringLiteral("请选择云端备份"));
    QCOMPARE(asked(), before);

    // The list is now available; clicking the box asks for it again.
    service().on("POST", kUpdateList, FakeReply::json(envelope(twoBackups())));
    dialog->backupBox()->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->backupBox()->count(), 2, 20000);
    // The click that asked again sees the list.
    QTRY_VERIFY(dialog->backupBox()->popup()->isOpen());
    dialog->backupBox()->popup()->activate(dialog->backupBox()->popup()->items().at(1));
    QCOMPARE(dialog->chosenBackupId(), 8);
    const int loaded = asked();
    // Once the list is loaded, clicking the box does not ask again.
    dialog->backupBox()->click();
    QCOMPARE(asked(), loaded);
}

QTEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
