// The macro share edit dialog against a fake service: the share's category chosen on
// opening, stored pictures kept without signing, a pasted picture signed alone, the title
// bounds, a picture arriving while the user types, and the closings and failures that must
// neither call back nor trap the user.

#include "dialog_harness.h"
#include "save_checks.h"
#include "late_picture.h"

#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "macro_fixture.h"
#include "share2_fixture.h"
#include "sharing/description_images.h"
#include "sharing/macro_update_dialog.h"
#include "sharing/share_image_upload.h"
#include "support/share_record.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/buttons.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"
#include "ui/quill_document.h"
#include "ui/quill_edit.h"
#include "ui/quill_text.h"
#include "ui/toggle_button_group.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Drives the macro share edit dialog for share 42 against a fake two-host service with storage
// enabled. init caches pictures a.jpg and b.jpg on disk; answers info, categories, update and
// upload signing; and starts a DialogHarness whose window, recorder, notice spies and callback
// list the slots check. open builds the dialog with the harness recorder and returns it once
// loaded. savedBody parses the first update request. Each slot changes one reply or acts through
// the dialog's widgets, then compares the saved body, the notices, the callbacks and the per-path
// request counts. initTestCase pins the upload clock so signed keys carry a fixed time.
const QString kMacroInfoPath = QStringLiteral("/api/macro/info");
const QString kMacroUpdatePath = QStringLiteral("/api/macro/update1");

// Macro share 42 in category 62, its description a line and these pictures.
QJsonObject macroEditRecord(const QStringList& descriptionKeys, const QString& title = QStringLiteral("一键输出宏"))
{
    QJsonObject stored = shareRecord({}, descriptionKeys);
    stored.remove("images");
    stored.insert("title", title);
    stored.insert("category_id", 62);
    stored.insert("member", QJsonObject{{"id", 5}, {"name", "<i>宏作者</i>"}, {"homepage_url", ""}});
    stored.insert("member_id", 5);
    stored.insert("time", QDateTime::currentSecsSinceEpoch() - 120);
    return stored;
}

// Reads a JSON array into strings; an element that is not a string becomes an empty string.
QStringList macroEditKeys(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& v : array.toArray())
        list << v.toString();
    return list;
}

// True if any QLabel in the dialog has exactly this text; it does not match parts of a label.
bool macroEditShowsText(const QWidget* dialog, const QString& text)
{
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

} // namespace

// Each slot gets fresh hosts and a restarted harness, but the upload clock set in initTestCase
// holds for the whole run.
class TestMacroUpdateDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First: the category list, once taken, is kept for the whole run.
    void withoutCategoriesTheSharesCategoryIsSaved();
    void opensCachedAndSavesWithoutSigning_data();
    void opensCachedAndSavesWithoutSigning();
    void titleBounds_data();
    void titleBounds();
    void aPastedPictureIsSignedAlone();
    void lateDescriptionPictureKeepsWhatWasTyped();
    void aSaveWhileAPictureLoadsKeepsItsKey();
    void closingAndFailedSavesNeverCallBack_data();
    void closingAndFailedSavesNeverCallBack();
    void aShareThatFailsLeavesADialogThatCloses_data();
    void aShareThatFailsLeavesADialogThatCloses();

private:
    FakeService& service() { return m_hosts->primary; }
    macro::UpdateDialog* open();
    QJsonObject savedBody() const;

    std::unique_ptr<TwoHosts> m_hosts;
    DialogHarness m_ui;
};

void TestMacroUpdateDialog::initTestCase()
{
    // Every signed upload in this run sees this same time; it shows up as the timeKey checked in
    // aPastedPictureIsSignedAlone.
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(7, 8, 9)); });
}

void TestMacroUpdateDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    service().enableStorage(kStorePath);
    service().enableStorage(kBucketPath);
    // Clearing the cache each time leaves only a.jpg and b.jpg cached. Any other stored picture
    // has to be fetched through the download address path.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    writeCached(storedKey("a.jpg"), Qt::red);
    writeCached(storedKey("b.jpg"), Qt::green);
    service().on("POST", kMacroInfoPath, FakeReply::json(envelope(macroEditRecord({storedKey("a.jpg"), storedKey("b.jpg")}))));
    service().on("POST", kMacroCategoryPath, FakeReply::json(envelope(macroCategories())));
    service().on("POST", kMacroUpdatePath, FakeReply::json(envelope(QJsonValue())));
    // Every upload is signed against the primary host, so a new picture can go on to the bucket
    // path.
    service().onRequest("POST", kUploadSign, signEveryUpload(service().baseUrl()));
    // A harness that fails to start fails init, which skips the slot.
    QVERIFY(m_ui.start());
}

void TestMacroUpdateDialog::cleanup()
{
    m_ui.stop();
    m_hosts.reset();
}

macro::UpdateDialog* TestMacroUpdateDialog::open()
{
    // Passing the harness recorder is what fills m_ui.callbacks when the dialog reports back.
    return openLoaded(new macro::UpdateDialog(m_ui.window.get(), m_ui.recorder(), 42));
}

QJsonObject TestMacroUpdateDialog::savedBody() const
{
    const QList<FakeRequest> requests = m_hosts->primary.requestsTo(kMacroUpdatePath);
    // Returns an empty object when no update was sent, so the field checks fail instead of
    // crashing.
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.first().body).object();
}

void TestMacroUpdateDialog::withoutCategoriesTheSharesCategoryIsSaved()
{
    // The categories fail on both hosts, so the dialog has no category buttons. The save must
    // still send the share's own category, 62.
    service().on("POST", kMacroCategoryPath, FakeReply::drop());
    m_hosts->fallback.on("POST", kMacroCategoryPath, FakeReply::drop());
    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    QVERIFY(noticeTexts(*m_ui.errors).contains("获取分类列表失败"));
    QCOMPARE(dialog->categoryGroup()->count(), 0);
    m_ui.errors->clear();
    dialog->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QCOMPARE(savedBody().value("category_id").toInteger(), 62);
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
}

void TestMacroUpdateDialog::opensCachedAndSavesWithoutSigning_data()
{
    // The data rows map buttons to ids: button 1 is 62 (already chosen) and button 3 is 64.
    QTest::addColumn<int>("press");   // a category button pressed, -1 for none
    QTest::addColumn<qint64>("sent");
    QTest::newRow("unchanged") << -1 << qint64(62);
    QTest::newRow("category only") << 3 << qint64(64);
    QTest::newRow("the chosen one again") << 1 << qint64(62);
}

void TestMacroUpdateDialog::opensCachedAndSavesWithoutSigning()
{
    QFETCH(int, press);
    QFETCH(qint64, sent);
    // A first dialog, opened without a recorder, shows its loading ring and close cross and is
    // closed by the cross before use.
    auto* first = new macro::UpdateDialog(m_ui.window.get(), {}, 42);
    first->openOnce();
    QVERIFY(first->loadingRing()->isVisible());
    QVERIFY(first->closeCross()->isVisible());
    first->closeCross()->click();

    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    QCOMPARE(service().requestsTo(kMacroInfoPath).last().field("share_id"), "42");
    QVERIFY(macroEditShowsText(dialog, "一键输出宏"));
    QVERIFY(macroEditShowsText(dialog, "BY: "));
    QCOMPARE(dialog->memberName()->text(), "<i>宏作者</i>");
    // Plain text format shows the markup in the member name literally instead of rendering it.
    QCOMPARE(dialog->memberName()->textFormat(), Qt::PlainText);
    // The record's time is 120 s before now, which reads as two minutes ago.
    QCOMPARE(dialog->updatedLine()->text(), "更新于: 2分钟前");
    for (const char* text : {"宏分类", "发布规范", "1: 正文部分的第一张图片，会被当做宏封面图", "2: 宏代码的部分请用代码块包含",
                             "3: 请尽量介绍宏的使用方法。允许宣传个人联系方式", "宏介绍"})
        QVERIFY2(macroEditShowsText(dialog, QString::fromUtf8(text)), text);
    QCOMPARE(dialog->titleEdit()->text(), "一键输出宏");
    QCOMPARE(dialog->titleEdit()->placeholderText(), "请输入分享名称");
    QCOMPARE(dialog->editor()->size(), QSize(800, 600));
    // The editing area is capped at the window height minus kChromeHeight, which keeps the save
    // button inside the window, as the next check confirms.
    QCOMPARE(dialog->editingArea()->maximumHeight(), m_ui.window->height() - macro::UpdateDialog::kChromeHeight);
    QVERIFY(dialog->editingArea()->height() <= dialog->editingArea()->maximumHeight());
    const QRect button(dialog->saveButton()->mapTo(m_ui.window.get(), QPoint(0, 0)), dialog->saveButton()->size());
    QVERIFY(m_ui.window->rect().contains(button));
    QCOMPARE(dialog->categoryGroup()->names(), (QStringList{"战士", "法师", "猎人", "通用"}));
    // Index 1 is chosen because the share is in category 62.
    QCOMPARE(dialog->categoryGroup()->chosen(), QList<int>{1});
    QCOMPARE(dialog->saveButton()->text(), "修改资料");
    // Everything cached: shown at once, nothing asked for.
    for (const char* name : {"a.jpg", "b.jpg"})
        QCOMPARE(pictureState(*dialog->editor(), DescriptionImages::embedValue(storedKey(name))), QuillDocument::PictureState::Shown);
    QCOMPARE(service().requestCountTo(kDownloadAddress), 0);
    QCOMPARE(getDownloadDio().activeCalls(), 0);

    if (press >= 0)
        dialog->categoryGroup()->button(press)->click();
    // A single choice that cannot be cleared.
    QCOMPARE(dialog->categoryGroup()->chosen().size(), 1);
    dialog->saveButton()->click();
    QVERIFY(dialog->progress()->isOpen());
    QCOMPARE(dialog->progress()->text(), "正在修改中..");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    // Cached stored pictures keep their keys, so no signing request is made.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    const QByteArray raw = service().requestsTo(kMacroUpdatePath).at(0).body;
    // The raw body must begin with share_id and then title, which checks key order on the wire as
    // well as content.
    QVERIFY(raw.startsWith("{\"share_id\":42,\"title\":"));
    const QJsonObject saved = savedBody();
    // The update sends exactly these five keys and nothing else.
    QCOMPARE(saved.keys(), (QStringList{"category_id", "delta_images", "delta_json", "share_id", "title"}));
    QCOMPARE(saved.value("title").toString(), "一键输出宏");
    QCOMPARE(saved.value("category_id").toInteger(), sent);
    QCOMPARE(macroEditKeys(saved.value("delta_images")), (QStringList{storedKey("a.jpg"), storedKey("b.jpg")}));
    const auto delta = parseDelta(saved.value("delta_json").toString());
    QVERIFY(delta);
    QCOMPARE(deltaImages(*delta), (QStringList{storedKey("a.jpg"), storedKey("b.jpg")}));
    QVERIFY(saved.value("delta_json").toString().contains("intro"));
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"修改资料成功"});
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList());
}

void TestMacroUpdateDialog::titleBounds_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notice");   // "" saves
    // Each flag is two code points and four UTF-16 units, yet the bounds count it as one
    // character. Four flags fail the minimum of 5 even though they are 16 units, 70 flags pass,
    // and 71 fail.
    const QString flag = QStringLiteral("🇨🇳");
    QTest::newRow("4") << flag.repeated(4) << "标题最少为5个字符";
    QTest::newRow("5") << flag.repeated(5) << "";
    QTest::newRow("70") << flag.repeated(70) << "";
    QTest::newRow("71") << flag.repeated(71) << "标题最大的长度是70";
}

void TestMacroUpdateDialog::titleBounds()
{
    QFETCH(QString, title);
    QFETCH(QString, notice);
    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    dialog->titleEdit()->setText(title);
    dialog->saveButton()->click();
    if (!notice.isEmpty()) {
        QCOMPARE(noticeTexts(*m_ui.errors), QStringList{notice});
        QVERIFY(!dialog->progress()->isOpen());
        // A rejected title stays in the edit box unchanged, so the user can correct it.
        QCOMPARE(dialog->titleEdit()->text(), title);
        // The title row keeps the title as fetched.
        QVERIFY(macroEditShowsText(dialog, "一键输出宏"));
        QCOMPARE(service().requestCountTo(kMacroUpdatePath), 0);
        QVERIFY(m_ui.callbacks.isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QCOMPARE(savedBody().value("title").toString(), title);
}

void TestMacroUpdateDialog::aPastedPictureIsSignedAlone()
{
    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    QuillText* text = dialog->editor()->textArea();
    // Moves the cursor to the end so the pasted picture lands after the two stored ones as the
    // third.
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::End);
    text->setTextCursor(cursor);
    auto* mime = new QMimeData;
    mime->setImageData(QImage::fromData(pngBytes(20, 10, Qt::yellow)));
    QApplication::clipboard()->setMimeData(mime);
    text->paste();
    QCOMPARE(deltaImages(dialog->editor()->getContents()).size(), 3);

    dialog->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    // Only the pasted picture is signed: a single request holding a single entry keyed 1.jpg. The
    // timeKey comes from the clock pinned in initTestCase.
    QCOMPARE(service().requestCountTo(kUploadSign), 1);
    const QJsonArray signing = QJsonDocument::fromJson(service().requestsTo(kUploadSign).at(0).body).array();
    QCOMPARE(signing.size(), 1);
    QCOMPARE(signing.at(0).toObject().value("key").toString(), "1.jpg");
    QCOMPARE(signing.at(0).toObject().value("timeKey").toString(), "2026_12_15_07_08_09");
    QCOMPARE(service().requestCountTo(kBucketPath + "static0407/new/1.jpg"), 1);
    const QJsonObject saved = savedBody();
    // The new picture's stored key is appended after the two existing keys, in both delta_images
    // and the delta.
    const QStringList keys{storedKey("a.jpg"), storedKey("b.jpg"), "static0407/new/1.jpg"};
    QCOMPARE(macroEditKeys(saved.value("delta_images")), keys);
    const auto delta = parseDelta(saved.value("delta_json").toString());
    QVERIFY(delta);
    QCOMPARE(deltaImages(*delta), keys);
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
}

void TestMacroUpdateDialog::lateDescriptionPictureKeepsWhatWasTyped()
{
    // Download addresses are answered here, and holdLatePictures controls when the late picture
    // arrives, so typing can happen while it is still loading.
    service().onRequest("POST", kDownloadAddress, answerDownloadAddresses(service().baseUrl()));
    const auto release = holdLatePictures(*m_hosts);
    service().on("POST", kMacroInfoPath, FakeReply::json(envelope(macroEditRecord({storedKey("a.jpg"), storedKey("late.jpg")}))));
    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    typeWhileThePictureLoads(service(), dialog->editor(), *release);
    if (QTest::currentTestFailed())
        return;

    dialog->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    // Both pictures are existing stored keys, so nothing is signed, and text typed before the
    // picture arrived is still saved.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    const QJsonObject saved = savedBody();
    QCOMPARE(macroEditKeys(saved.value("delta_images")), (QStringList{storedKey("a.jpg"), storedKey("late.jpg")}));
    QVERIFY(saved.value("delta_json").toString().contains("typed first"));
}

void TestMacroUpdateDialog::aSaveWhileAPictureLoadsKeepsItsKey()
{
    // The address is never given: the picture stays a loading one.
    service().on("POST", kDownloadAddress, FakeReply::json(envelope(QJsonValue(), 500)));
    service().on("POST", kMacroInfoPath, FakeReply::json(envelope(macroEditRecord({storedKey("gone.jpg"), storedKey("a.jpg")}))));
    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // Waiting for the address request makes sure gone.jpg is in its loading state when save is
    // pressed.
    QVERIFY(service().waitForRequestsTo(kDownloadAddress, 1, 20000));
    QVERIFY(pictureState(*dialog->editor(), DescriptionImages::embedValue(storedKey("gone.jpg")))
            != QuillDocument::PictureState::Shown);
    dialog->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    const QJsonObject saved = savedBody();
    // The picture that never loaded keeps its stored key and its place, first in the list.
    QCOMPARE(macroEditKeys(saved.value("delta_images")), (QStringList{storedKey("gone.jpg"), storedKey("a.jpg")}));
    const auto delta = parseDelta(saved.value("delta_json").toString());
    QVERIFY(delta);
    QCOMPARE(deltaImages(*delta), (QStringList{storedKey("gone.jpg"), storedKey("a.jpg")}));
}

void TestMacroUpdateDialog::closingAndFailedSavesNeverCallBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close cross") << "cross";
    // The codes 500 and 1001 are refusals from the update path; drop is a connection that gets no
    // answer.
    QTest::newRow("refused") << "500";
    QTest::newRow("refused with a notice") << "1001";
    QTest::newRow("dropped") << "drop";
}

void TestMacroUpdateDialog::closingAndFailedSavesNeverCallBack()
{
    QFETCH(QString, how);
    if (how == "drop") {
        // The drop is set on both hosts so a retry on the fallback fails too.
        answerOnBoth(*m_hosts, kMacroUpdatePath, FakeReply::drop());
    } else {
        service().on("POST", kMacroUpdatePath, FakeReply::json(envelope(QJsonValue(), how.toInt())));
    }
    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    if (how == "cross") {
        dialog->titleEdit()->setText(QStringLiteral("changed but not saved"));
        // Closing by the cross after editing must send no update and call back nothing.
        checkCrossClosesUnsaved(dialog, service(), {kMacroUpdatePath}, m_ui);
        return;
    }
    dialog->titleEdit()->setText(QStringLiteral("kept title"));
    // Button 0 chooses category 61, which must survive the failed save.
    dialog->categoryGroup()->button(0)->click();
    dialog->saveButton()->click();
    QVERIFY(service().waitForRequestsTo(kMacroUpdatePath, 1, 20000));
    // After a failed save the dialog stays open with the user's edits and no callback.
    checkFailedSaveKept(dialog.data(), m_ui);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dialog->titleEdit()->text(), "kept title");
    QCOMPARE(dialog->categoryId(), 61);
    // Another press starts a new run.
    answerOnBoth(*m_hosts, kMacroUpdatePath, FakeReply::json(envelope(QJsonValue())));
    dialog->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
}

void TestMacroUpdateDialog::aShareThatFailsLeavesADialogThatCloses_data()
{
    QTest::addColumn<QString>("fault");
    // For 502 and dropped replies, the API client posts its own network notice before the dialog's
    // failure notice.
    QTest::addColumn<QString>("firstNotice");   // the API client's, before ours; "" for none
    QTest::newRow("refused") << "refused" << "";
    QTest::newRow("not a reply") << "unreadable" << "";
    QTest::newRow("no share in it") << "no id" << "";
    QTest::newRow("answered 502") << "502" << "API网络错误:";
    QTest::newRow("no answer") << "dropped" << "API网络错误:";
}

void TestMacroUpdateDialog::aShareThatFailsLeavesADialogThatCloses()
{
    QFETCH(QString, fault);
    QFETCH(QString, firstNotice);
    if (fault == "refused") {
        service().on("POST", kMacroInfoPath, FakeReply::json(envelope(QJsonValue(), 500)));
    } else if (fault == "unreadable") {
        // The reply has a code but no record in it.
        service().on("POST", kMacroInfoPath, FakeReply::json(QByteArray(R"({"code":"200"})")));
    } else if (fault == "no id") {
        QJsonObject record = macroEditRecord({});
        record.remove("id");
        service().on("POST", kMacroInfoPath, FakeReply::json(envelope(record)));
    } else if (fault == "502") {
        service().on("POST", kMacroInfoPath, FakeReply::withStatus(502));
    } else {
        service().on("POST", kMacroInfoPath, FakeReply::drop());
        m_hosts->fallback.on("POST", kMacroInfoPath, FakeReply::drop());
    }
    QPointer<macro::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    const QStringList notices = noticeTexts(*m_ui.errors);
    // The dialog's failure notice appears exactly once and is always the last notice.
    QCOMPARE(notices.count("获取分享信息失败"), 1);
    QCOMPARE(notices.last(), "获取分享信息失败");
    if (!firstNotice.isEmpty())
        QVERIFY2(notices.first().startsWith(firstNotice), qPrintable(notices.join('|')));
    else
        QVERIFY2(notices.size() == 1, qPrintable(notices.join('|')));
    QVERIFY(!dialog->hasRecord());
    QVERIFY(!dialog->loadingRing()->isVisible());
    // The categories are there all the same, none chosen.
    QCOMPARE(dialog->categoryGroup()->count(), int(macroCategories().size()));
    QCOMPARE(dialog->categoryGroup()->chosen(), QList<int>());
    QVERIFY(!dialog->saveButton()->isEnabled());
    QVERIFY(!dialog->titleEdit()->isEnabled());
    QVERIFY(!dialog->editor()->isEnabled());
    // Calling save directly on a dialog without a record must send no update request.
    dialog->save();
    QCOMPARE(service().requestCountTo(kMacroUpdatePath), 0);
    // The cross stays at the top right, where a loaded dialog has it.
    QWidget* cross = dialog->closeCross();
    QVERIFY(cross->isVisible());
    const QRect crossInPanel(cross->mapTo(dialog->panel(), QPoint(0, 0)), cross->size());
    // The cross must lie within 48 px of the panel's top right corner, the same spot it has in a
    // loaded dialog.
    QVERIFY2(crossInPanel.right() > dialog->panel()->width() - 48 && crossInPanel.top() < 48,
             qPrintable(QStringLiteral("cross at %1,%2 in a panel %3 wide")
                            .arg(crossInPanel.x()).arg(crossInPanel.y()).arg(dialog->panel()->width())));
    dialog->closeCross()->click();
    QTRY_VERIFY(!dialog);
    // Closing a dialog whose share failed to load calls back nothing.
    QVERIFY(m_ui.callbacks.isEmpty());
}

QTEST_MAIN(TestMacroUpdateDialog)
#include "tst_macro_update_dialog.moc"
