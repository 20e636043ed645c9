// The add-on share edit dialog against a fake service: the share's categories chosen on
// opening, what each button sends (and only that), the title bounds without a category
// count, a description picture arriving while the user types, and the failures that must
// neither call back nor trap the user.

#include "dialog_harness.h"
#include "save_checks.h"
#include "late_picture.h"

#include "core/account/backup_list_mark.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/settings/store.h"
#include "share2_fixture.h"
#include "sharing/description_images.h"
#include "sharing/share2_add_dialog_tab_bar.h"
#include "sharing/share2_update_dialog.h"
#include "sharing/share_image_upload.h"
#include "support/share_record.h"
#include "support/two_hosts.h"
#include "ui/buttons.h"
#include "ui/multi_select_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"
#include "ui/quill_text.h"
#include "ui/toggle_button_group.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// The details tab saves through update1 and the content tab through update2. The tests below check
// that each button reaches only its own path.
const QString kShare2Info = QStringLiteral("/api/share2/info");
const QString kUpdate1 = QStringLiteral("/api/share2/update1");
const QString kUpdate2 = QStringLiteral("/api/share2/update2");

// Add-on share 42 in the categories `categoryIds`, its description holding `descriptionKeys`.
QJsonObject addonRecord(const QList<int>& categoryIds, const QStringList& descriptionKeys = {},
                        const QString& title = QStringLiteral("五个字标题"))
{
    // Like the shot record, the images list is removed, so the only pictures are the keys embedded
    // in the description.
    QJsonObject stored = shareRecord({}, descriptionKeys);
    stored.remove("images");
    stored.insert("title", title);
    stored.insert("member", QJsonObject{{"id", 5}, {"name", "作者"}, {"homepage_url", ""}});
    stored.insert("member_id", 5);
    // Two minutes old.
    stored.insert("time", QDateTime::currentSecsSinceEpoch() - 120);
    QJsonArray categories;
    // Only ids matter for matching against the category list. The names are built from the id, so
    // 99 yields a name even though 99 has no category to match.
    for (int id : categoryIds)
        categories.append(QJsonObject{{"id", id}, {"name", QStringLiteral("分类%1").arg(id)}});
    stored.insert("category_list", categories);
    return stored;
}

// Reads the checked state of each button in group order. The tests compare position by position
// against the seven category buttons, which stand for ids 31 to 37 in that order.
QList<bool> checked(const ToggleButtonGroup* group)
{
    QList<bool> list;
    for (int i = 0; i < group->count(); ++i)
        list << group->button(i)->isChecked();
    return list;
}

} // namespace

class TestShare2UpdateDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First: a category list that came with code 200 is kept for the whole run.
    void anEmptyCategoryListReadsZeroOfZero();
    void opensWithTheSharesCategoriesChosen();
    void detailsSave_data();
    void detailsSave();
    void contentSaveSendsOnlyTheContent();
    void lateDescriptionPictureKeepsWhatWasTyped();
    void closingAndFailedSavesNeverCallBack_data();
    void closingAndFailedSavesNeverCallBack();
    void aShareThatFailsLeavesADialogThatCloses();

private:
    // All replies and recorded requests in these tests live on the primary host of TwoHosts.
    FakeService& service() { return m_hosts->primary; }
    share2::UpdateDialog* open();
    QJsonObject body(const QString& path) const;

    std::unique_ptr<TwoHosts> m_hosts;
    DialogHarness m_ui;
};

void TestShare2UpdateDialog::initTestCase()
{
    S::load(QLocale(QLocale::Chinese, QLocale::China));
    // Fixes the clock that ShareImageUpload reads, so anything it derives from the time comes out
    // the same on every run.
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(7, 8, 9)); });
}

void TestShare2UpdateDialog::init()
{
    // Fresh hosts for every test, so replies registered and requests recorded by one test never
    // reach the next.
    m_hosts = std::make_unique<TwoHosts>();
    service().enableStorage(kStorePath);
    service().enableStorage(kBucketPath);
    service().on("POST", kBackupListPath, FakeReply::json(envelope(addonBackups())));
    service().on("POST", kCategoryPath, FakeReply::json(envelope(addonCategories())));
    // The stored categories are unsorted and include 99, which the category list lacks;
    // opensWithTheSharesCategoriesChosen depends on both.
    service().on("POST", kShare2Info, FakeReply::json(envelope(addonRecord({33, 31, 99, 36}))));
    service().on("POST", kUpdate1, FakeReply::json(envelope(QJsonValue())));
    service().on("POST", kUpdate2, FakeReply::json(envelope(QJsonValue())));
    // The backup list is marked dirty, so opening the dialog asks the service for it. Its position
    // in the request order is checked on opening.
    setBackupListDirty(true);
    setCurrentClientVersionType(9);
    // The cached pictures are cleared and the cache folder is made again, so a picture cached by
    // one test never spares another test its download.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    QVERIFY(m_ui.start());
}

void TestShare2UpdateDialog::cleanup()
{
    // The harness stops before the fake hosts are reset.
    m_ui.stop();
    m_hosts.reset();
}

share2::UpdateDialog* TestShare2UpdateDialog::open()
{
    // Share id 42 is the share2_id the tests expect in every request. m_ui.recorder() is the
    // callback whose results fill m_ui.callbacks.
    return openLoaded(new share2::UpdateDialog(m_ui.window.get(), m_ui.recorder(), 42));
}

QJsonObject TestShare2UpdateDialog::body(const QString& path) const
{
    const QList<FakeRequest> requests = m_hosts->primary.requestsTo(path);
    // Parses the first request to the path. An empty object comes back when there was none, so
    // field checks see absent values and fail by comparison.
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.first().body).object();
}

// The category refusal must reach the dialog before any successful list is kept for the run, as
// the slot comment says. The details save still goes through here, sending an empty category_ids,
// and calls back once with true.
void TestShare2UpdateDialog::anEmptyCategoryListReadsZeroOfZero()
{
    // A refusal without content: no categories (and the next opening asks again).
    service().on("POST", kCategoryPath, FakeReply::json(envelope(QJsonValue(), 500)));
    QPointer<share2::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (0/0)");
    QCOMPARE(dialog->categoryGroup()->count(), 0);
    dialog->detailsButton()->click();
    // A successful save closes and deletes the dialog, so the QPointer turning null marks the end
    // of the save.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    QCOMPARE(idList(body(kUpdate1).value("category_ids")), QList<qint64>());
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
}

void TestShare2UpdateDialog::opensWithTheSharesCategoriesChosen()
{
    QPointer<share2::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // The id travels as the form field share2_id and reads back as the string "42".
    QCOMPARE(service().requestsTo(kShare2Info).at(0).field("share2_id"), "42");
    // The share, then the backups, then the categories.
    QStringList paths;
    for (const FakeRequest& r : service().requests())
        paths << r.path;
    QVERIFY(paths.indexOf(kShare2Info) < paths.indexOf(kBackupListPath));
    QVERIFY(paths.indexOf(kBackupListPath) < paths.indexOf(kCategoryPath));

    QCOMPARE(dialog->tabs()->tabText(0), "修改图片与详情");
    QCOMPARE(dialog->tabs()->tabText(1), "修改分享插件");
    QCOMPARE(dialog->memberName()->text(), "作者");
    QCOMPARE(dialog->titleEdit()->text(), "五个字标题");
    QCOMPARE(dialog->titleEdit()->placeholderText(), "请输入分享标题");
    // 99 is not among the categories: neither shown nor chosen.
    QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (3/7)");
    // Checked positions 0, 2 and 5 are ids 31, 33 and 36 in the group's order 31..37.
    QCOMPARE(checked(dialog->categoryGroup()), (QList<bool>{true, false, true, false, false, true, false}));
    // Ids that were chosen on opening come in group order (31, 33, 36), not in the stored order
    // (33, 31, 36).
    QCOMPARE(dialog->chosenCategoryIds(), (QList<qint64>{31, 33, 36}));
    QVERIFY(dialog->detailsButton()->isEnabled());

    // The content tab: nothing chosen.
    dialog->tabs()->setCurrentIndex(1);
    QTRY_VERIFY(dialog->contentButton()->isVisible());
    // No backup is preselected and no content picker exists until one is chosen. Saving then only
    // raises the notice: no progress dialog opens and no update2 is sent.
    QCOMPARE(dialog->backupBox()->currentIndex(), -1);
    QVERIFY(!dialog->contentPicker());
    dialog->contentButton()->click();
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"请选择云端备份"});
    QVERIFY(!dialog->progress()->isOpen());
    QCOMPARE(service().requestCountTo(kUpdate2), 0);
}

void TestShare2UpdateDialog::detailsSave_data()
{
    // The title bounds are checked at 4/5 and 70/71 characters. Each Chinese character counts as
    // one.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("presses");   // category buttons pressed after opening
    QTest::addColumn<QString>("notice");       // "" saves
    QTest::addColumn<QList<qint64>>("sent");
    const QList<qint64> kept{31, 33, 36};
    QTest::newRow("4 characters") << "四个字符" << QList<int>{} << "标题最少为5个字符" << QList<qint64>{};
    QTest::newRow("5 characters") << "五个字符了" << QList<int>{} << "" << kept;
    QTest::newRow("70 characters") << QString(70, QChar(u'插')) << QList<int>{} << "" << kept;
    QTest::newRow("71 characters") << QString(71, QChar(u'插')) << QList<int>{} << "标题最大的长度是70" << QList<qint64>{};
    // Pressing 0, 2 and 5 unchecks all three kept categories. The save still goes through with an
    // empty list, so no minimum count applies.
    QTest::newRow("none chosen") << "五个字符了" << QList<int>{0, 2, 5} << "" << QList<qint64>{};
    // Presses 1, 3, 4 and 6 add ids 32, 34, 35 and 37 after the kept ones, in press order.
    QTest::newRow("seven chosen") << "五个字符了" << QList<int>{1, 3, 4, 6} << ""
                                  << QList<qint64>{31, 33, 36, 32, 34, 35, 37};
    // Pressing button 0 twice drops 31 and then adds it back, so it goes after 33 and 36.
    QTest::newRow("off and on again goes last") << "五个字符了" << QList<int>{0, 0} << "" << QList<qint64>{33, 36, 31};
}

void TestShare2UpdateDialog::detailsSave()
{
    QFETCH(QString, title);
    QFETCH(QList<int>, presses);
    QFETCH(QString, notice);
    QFETCH(QList<qint64>, sent);
    QPointer<share2::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    dialog->titleEdit()->setText(title);
    for (int i : presses)
        dialog->categoryGroup()->button(i)->click();
    dialog->detailsButton()->click();
    // A refused row must stop before anything is sent: one notice, no progress dialog, no update1
    // and no callback.
    if (!notice.isEmpty()) {
        QCOMPARE(noticeTexts(*m_ui.errors), QStringList{notice});
        QVERIFY(!dialog->progress()->isOpen());
        QCOMPARE(service().requestCountTo(kUpdate1), 0);
        QVERIFY(m_ui.callbacks.isEmpty());
        return;
    }
    QVERIFY(dialog->progress()->isOpen());
    QCOMPARE(dialog->progress()->text(), "正在修改中..");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    // No image: no signing request; only the first tab's request.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    QCOMPARE(service().requestCountTo(kUpdate2), 0);
    const QJsonObject saved = body(kUpdate1);
    // QJsonObject lists its keys sorted, so this checks the exact set of five fields.
    QCOMPARE(saved.keys(), (QStringList{"category_ids", "delta_images", "delta_json", "share2_id", "title"}));
    QCOMPARE(saved.value("share2_id").toInteger(), 42);
    QCOMPARE(saved.value("title").toString(), title);
    QCOMPARE(idList(saved.value("category_ids")), sent);
    // No picture in the description, so delta_images is empty and no upload signing was asked for.
    QCOMPARE(saved.value("delta_images").toArray(), QJsonArray());
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"修改资料成功"});
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList());
}

void TestShare2UpdateDialog::contentSaveSendsOnlyTheContent()
{
    QPointer<share2::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // Changes on the first tab are not sent by the second.
    dialog->titleEdit()->setText(QStringLiteral("changed title"));
    dialog->categoryGroup()->button(1)->click();
    dialog->tabs()->setCurrentIndex(1);
    QVERIFY(chooseEntry(dialog->backupBox(), "只有设置"));
    // The chosen backup holds no add-ons (0/0), so saving with it raises the notice that asks for
    // a backup with something ticked.
    QCOMPARE(dialog->contentPicker()->tabText(share2::AddDialogTabBar::Addons), "选择插件 0/0");
    dialog->contentButton()->click();
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"请选择云端备份,并且勾选其中任意内容进行分享"});
    QVERIFY(chooseEntry(dialog->backupBox(), "团队副本"));
    // Readied with the two flags of add-on contents only.
    const BackupRow row = dialog->contentPicker()->row();
    QCOMPARE(row->value("addons_checkbox_all"), QJsonValue(false));
    QCOMPARE(row->value("textures_checkbox_all"), QJsonValue(false));
    QVERIFY(!row->contains("fonts_checkbox_all"));
    // One texture entry and one add-on entry are picked. The ids that result come from the
    // addonBackups fixture.
    dialog->contentPicker()->selector(share2::AddDialogTabBar::Textures)->pick(0);
    dialog->contentPicker()->selector(share2::AddDialogTabBar::Addons)->pick(1);
    dialog->contentButton()->click();
    QVERIFY(dialog->progress()->isOpen());
    QCOMPARE(dialog->progress()->text(), "正在修改中..");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    // Compared as raw bytes, so the field order share2_id, backup_infos, backup_id is fixed too.
    QCOMPARE(service().requestsTo(kUpdate2).first().body, QByteArray("{\"share2_id\":42,\"backup_infos\":[102,105],\"backup_id\":11}"));
    QCOMPARE(service().requestCountTo(kUpdate1), 0);
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"修改成功"});
}

void TestShare2UpdateDialog::lateDescriptionPictureKeepsWhatWasTyped()
{
    // Download addresses point back at the fake service. holdLatePictures keeps picture replies
    // back until the release it returns is called.
    service().onRequest("POST", kDownloadAddress, answerDownloadAddresses(service().baseUrl()));
    const auto release = holdLatePictures(*m_hosts);
    service().on("POST", kShare2Info, FakeReply::json(envelope(addonRecord({31}, {storedKey("late.jpg")}))));
    QPointer<share2::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // Types into the editor while the description picture is held, then releases it. If a check
    // inside failed, the test stops here.
    typeWhileThePictureLoads(service(), dialog->editor(), *release);
    if (QTest::currentTestFailed())
        return;

    // Saved with its stored key, never signed again.
    dialog->detailsButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
    // The picture already has a stored key, so saving reuses that key and asks for no upload
    // signing.
    QCOMPARE(service().requestCountTo(kUploadSign), 0);
    const QJsonObject saved = body(kUpdate1);
    QCOMPARE(saved.value("delta_images").toArray(), QJsonArray{storedKey("late.jpg")});
    QVERIFY(saved.value("delta_json").toString().contains("typed first"));
}

void TestShare2UpdateDialog::closingAndFailedSavesNeverCallBack_data()
{
    QTest::addColumn<QString>("how");
    // Each row names the path the user takes: closing with the cross, details refused with code
    // 500, details with the connection dropped, or content refused with code 1001.
    QTest::newRow("close cross") << "cross";
    QTest::newRow("details refused") << "details 500";
    QTest::newRow("details dropped") << "details drop";
    QTest::newRow("content refused") << "content 1001";
}

void TestShare2UpdateDialog::closingAndFailedSavesNeverCallBack()
{
    QFETCH(QString, how);
    // update1 drops or answers 500 depending on the row, and update2 always answers 1001. Each row
    // reaches only one of the two paths.
    service().on("POST", kUpdate1, how.endsWith("drop") ? FakeReply::drop() : FakeReply::json(envelope(QJsonValue(), 500)));
    service().on("POST", kUpdate2, FakeReply::json(envelope(QJsonValue(), 1001)));
    QPointer<share2::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    if (how == "cross") {
        checkCrossClosesUnsaved(dialog, service(), {kUpdate1, kUpdate2}, m_ui);
        return;
    }
    // Edits that must still be in the dialog after the failed save.
    dialog->titleEdit()->setText(QStringLiteral("kept title"));
    // Button 6 is id 37, which is appended to the kept 31, 33 and 36.
    dialog->categoryGroup()->button(6)->click();
    if (how.startsWith("content")) {
        dialog->tabs()->setCurrentIndex(1);
        QVERIFY(chooseEntry(dialog->backupBox(), "团队副本"));
        dialog->contentPicker()->selector(share2::AddDialogTabBar::Addons)->pick(0);
        dialog->contentButton()->click();
        // Waits until the request has reached the service, so the checks that follow see the
        // dialog after the failure.
        QVERIFY(service().waitForRequestsTo(kUpdate2, 1, 20000));
    } else {
        dialog->detailsButton()->click();
        QVERIFY(service().waitForRequestsTo(kUpdate1, 1, 20000));
    }
    checkFailedSaveKept(dialog.data(), m_ui);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dialog->titleEdit()->text(), "kept title");
    QCOMPARE(dialog->chosenCategoryIds(), (QList<qint64>{31, 33, 36, 37}));
}

// When the share itself fails, both notices appear and both buttons are disabled. Calling
// saveContent and saveDetails directly also sends nothing, so the guard is not only on the
// buttons. The cross still closes the dialog, with no callback.
void TestShare2UpdateDialog::aShareThatFailsLeavesADialogThatCloses()
{
    service().on("POST", kShare2Info, FakeReply::json(envelope(QJsonValue(), 500)));
    QPointer<share2::UpdateDialog> dialog = open();
    QVERIFY(dialog);
    // Without the share its categories cannot be matched either.
    QCOMPARE(noticeTexts(*m_ui.errors), (QStringList{"获取分享信息失败", "获取分类列表失败"}));
    QVERIFY(!dialog->hasRecord());
    QVERIFY(!dialog->detailsButton()->isEnabled());
    QVERIFY(!dialog->contentButton()->isEnabled());
    dialog->detailsButton()->click();
    dialog->saveContent();
    dialog->saveDetails();
    QCOMPARE(service().requestCountTo(kUpdate1) + service().requestCountTo(kUpdate2), 0);
    dialog->closeCross()->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(m_ui.callbacks.isEmpty());
}

QTEST_MAIN(TestShare2UpdateDialog)
#include "tst_share2_update_dialog.moc"
