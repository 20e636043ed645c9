// The add-on publish dialog against a fake service: what it shows, the order of its checks,
// the categories in the order chosen, the save body byte for byte, and the failures that
// must neither call back nor lose the entries.

#include "dialog_harness.h"
#include "save_checks.h"

#include "core/account/backup_list_mark.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "share2_fixture.h"
#include "sharing/share2_add_dialog.h"
#include "sharing/share2_add_dialog_tab_bar.h"
#include "sharing/share_image_upload.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/buttons.h"
#include "ui/multi_select_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"
#include "ui/toggle_button_group.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Opens the add-on publish dialog against two fake hosts, a primary and a fallback, and drives it
// as a user would: choosing a backup, picking an add-on or texture, typing a title, ticking
// categories and pressing publish. init gives the primary host a backup list, a category list, an
// empty save reply and storage for uploads. Tests that want a failure override a route before
// open(). Results are read from three places: the notices DialogHarness collects, the requests the
// fake hosts recorded, and the callbacks the dialog reports through m_ui. Qt Test runs the slots
// in declaration order, and the first test depends on that.
const QString kShare2Save = QStringLiteral("/api/share2/save");
const QString kShare2Sign = QStringLiteral("/api/backup/upload_sign");
// Passes every title check, so tests that fill with it fail only where they mean to.
const QString kTitle = QStringLiteral("DBM 团队副本计时条");

// findChildren searches the whole tree, so labels nested in sub-widgets are included.
QStringList labelTexts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestShare2AddDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First: the category list is kept for the whole run once it has come.
    void categoriesThatFailStopThePublish();
    void showsWhatItOffers();
    void checksInOrder_data();
    void checksInOrder();
    void sendsTheCategoriesInTheOrderChosen();
    void aDescriptionImageIsUploadedFirst();
    void aFailedSaveKeepsTheDialog_data();
    void aFailedSaveKeepsTheDialog();
    void theCrossClosesWithoutAWord();

private:
    share2::AddDialog* open();
    // A backup with its first add-on picked, a good title and these categories.
    void fill(share2::AddDialog* dialog, const QList<int>& categories);
    QByteArray saveBody() const;

    std::unique_ptr<TwoHosts> m_hosts;
    DialogHarness m_ui;
};

void TestShare2AddDialog::initTestCase()
{
    // The expected texts throughout are in this locale.
    S::load(QLocale(QLocale::Chinese, QLocale::China));
    // A fixed clock makes the time part of an uploaded image's storage key known in advance, so
    // aDescriptionImageIsUploadedFirst can name the exact key.
    ShareImageUpload::setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(3, 4, 5)); });
}

void TestShare2AddDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // The fake storage under /bucket/ receives the uploads that the sign handler's presigned URLs
    // point at.
    m_hosts->primary.enableStorage(QStringLiteral("/bucket/"));
    m_hosts->primary.on("POST", kBackupListPath, FakeReply::json(envelope(addonBackups())));
    m_hosts->primary.on("POST", kCategoryPath, FakeReply::json(envelope(addonCategories())));
    // An empty payload in a success envelope is all a save needs to count as published.
    m_hosts->primary.on("POST", kShare2Save, FakeReply::json(envelope(QJsonValue())));
    setBackupListDirty(true);
    // 9 reappears as client_version_id in the expected save body.
    setCurrentClientVersionType(9);
    QVERIFY(m_ui.start(QSize(1280, 960)));
}

void TestShare2AddDialog::cleanup()
{
    m_ui.stop();
    m_hosts.reset();
    // Removes images written by aDescriptionImageIsUploadedFirst so none outlive that test.
    QDir(getTemImageDir()).removeRecursively();
}

share2::AddDialog* TestShare2AddDialog::open()
{
    return openLoaded(new share2::AddDialog(m_ui.window.get(), m_ui.recorder()));
}

void TestShare2AddDialog::fill(share2::AddDialog* dialog, const QList<int>& categories)
{
    // This backup offers two add-ons (the tab reads 0/2). fill picks the first, whose entry id is
    // 101 in the save body.
    QVERIFY(chooseEntry(dialog->backupBox(), "团队副本"));
    dialog->contentPicker()->selector(share2::AddDialogTabBar::Addons)->pick(0);
    dialog->titleEdit()->setText(kTitle);
    for (int i : categories)
        dialog->categoryGroup()->button(i)->click();
}

QByteArray TestShare2AddDialog::saveBody() const
{
    const QList<FakeRequest> saves = m_hosts->primary.requestsTo(kShare2Save);
    // Reads the first save recorded. When none was sent, the empty array parses to an empty object
    // in the callers.
    return saves.isEmpty() ? QByteArray() : saves.first().body;
}

// Declared first so it runs before any dialog has loaded categories successfully. If it ran later,
// the kept list would fill the group and the 502s would go unnoticed.
void TestShare2AddDialog::categoriesThatFailStopThePublish()
{
    m_hosts->primary.on("POST", kCategoryPath, FakeReply::withStatus(502));
    // Failing both hosts means the fallback cannot supply the list either.
    m_hosts->fallback.on("POST", kCategoryPath, FakeReply::withStatus(502));
    share2::AddDialog* dialog = open();
    QVERIFY(dialog);
    // After the backups.
    QStringList paths;
    for (const FakeRequest& r : m_hosts->primary.requests())
        paths << r.path;
    QVERIFY(paths.indexOf(kBackupListPath) >= 0);
    QVERIFY(paths.indexOf(kBackupListPath) < paths.indexOf(kCategoryPath));
    QVERIFY(noticeTexts(*m_ui.errors).contains("获取分类列表失败"));
    QCOMPARE(dialog->categoryGroup()->count(), 0);
    QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (0/0)");
    m_ui.errors->clear();
    // An empty category list is passed to fill, so only the category check can stop the publish,
    // even with a valid backup, pick and title.
    fill(dialog, {});
    dialog->publishButton()->click();
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"请至少选择一个分类"});
    QCOMPARE(m_hosts->primary.requestCountTo(kShare2Save), 0);
}

void TestShare2AddDialog::showsWhatItOffers()
{
    share2::AddDialog* dialog = open();
    QVERIFY(dialog);
    QVERIFY(dialog->closeCross()->isVisible());
    QCOMPARE(dialog->publishButton()->text(), "发布插件");
    QCOMPARE(dialog->titleEdit()->placeholderText(), "请输入插件名称");
    // No category is ticked yet, and the fixture offers seven.
    QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (0/7)");
    QStringList names;
    for (int i = 0; i < dialog->categoryGroup()->count(); ++i)
        names << dialog->categoryGroup()->button(i)->text();
    QCOMPARE(names, (QStringList{"界面", "团队副本", "PVP", "任务", "专业", "宏", "材质 && 皮肤"}));
    const QStringList shown = labelTexts(dialog);
    for (const QString& text : QStringList{"发布插件分享", "云端备份", "插件分类", "发布规范", "插件介绍",
                                "1: 正文部分的第一张图片，会被当做插件封面图", "2: 上传的插件是从云端备份中选择的",
                                "3: 请尽量介绍插件的使用方法。允许宣传个人联系方式"})
        QVERIFY2(shown.contains(text), qPrintable(text));
    // The content picker is built only once a backup is chosen.
    QVERIFY(!dialog->contentPicker());
    QVERIFY(!dialog->findChild<QWidget*>("contentPicker"));
    QVERIFY(dialog->publishButton()->isVisible());
    // No pictures, visibility or character in this dialog.
    QVERIFY(dialog->findChildren<QRadioButton*>().isEmpty());

    QVERIFY(chooseEntry(dialog->backupBox(), "团队副本"));
    QVERIFY(dialog->contentPicker());
    QVERIFY(dialog->contentPicker()->isVisible());
    QVERIFY(labelTexts(dialog).contains("分享内容"));
    QCOMPARE(dialog->contentPicker()->tabText(share2::AddDialogTabBar::Addons), "选择插件 0/2");
    // The count line follows the choice and counts every category after the slash.
    dialog->categoryGroup()->button(6)->click();
    dialog->categoryGroup()->button(0)->click();
    QCOMPARE(dialog->categoryCountLine()->text(), "请选择您的插件所属的分类  (2/7)");
    // Ids follow click order, not list order: button 6 then button 0 gives 37, 31.
    QCOMPARE(dialog->chosenCategoryIds(), (QList<qint64>{37, 31}));
    QCOMPARE(m_hosts->primary.requestCountTo(kBackupListPath), 1);
    // Choosing a backup does not fetch either list again.
    QCOMPARE(m_hosts->primary.requestCountTo(kCategoryPath), 1);
}

void TestShare2AddDialog::checksInOrder_data()
{
    QTest::addColumn<QString>("backup");   // "" none
    QTest::addColumn<bool>("pick");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("categories");   // the first n
    QTest::addColumn<QString>("notice");   // "" publishes

    const QString good = kTitle;
    const QString nothingTicked = QStringLiteral("请选择云端备份,并且勾选其中任意内容进行分享");
    // Each row gets one step further than the one before. The notice that appears shows the order
    // of the checks: backup, then a picked item, then title length, then the category count.
    QTest::newRow("nothing entered") << "" << false << "" << 0 << "请选择云端备份";
    QTest::newRow("all but a backup") << "" << false << good << 2 << "请选择云端备份";
    QTest::newRow("a backup, nothing picked") << "团队副本" << false << good << 2 << nothingTicked;
    QTest::newRow("fonts and settings only") << "只有设置" << false << good << 2 << nothingTicked;
    // Four characters and no category still give the title notice, so the title is checked before
    // the categories.
    QTest::newRow("4 characters, no category") << "团队副本" << true << "四个字符" << 0 << "标题最少为5个字符";
    QTest::newRow("71 characters") << "团队副本" << true << QString(71, QChar(u'插')) << 1 << "标题最大的长度是70";
    QTest::newRow("no category") << "团队副本" << true << good << 0 << "请至少选择一个分类";
    QTest::newRow("six categories") << "团队副本" << true << good << 6 << "最多勾选5个分类";
    // With the rows above, 4 and 71 characters fail while 5 and 70 pass, and 6 categories fail
    // while 5 pass.
    QTest::newRow("five categories, 70 characters") << "团队副本" << true << QString(70, QChar(u'插')) << 5 << "";
    QTest::newRow("one category, 5 characters") << "团队副本" << true << "五个字标题" << 1 << "";
}

void TestShare2AddDialog::checksInOrder()
{
    QFETCH(QString, backup);
    QFETCH(bool, pick);
    QFETCH(QString, title);
    QFETCH(int, categories);
    QFETCH(QString, notice);

    share2::AddDialog* dialog = open();
    QVERIFY(dialog);
    if (!backup.isEmpty()) {
        QVERIFY(chooseEntry(dialog->backupBox(), backup));
        if (pick)
            dialog->contentPicker()->selector(share2::AddDialogTabBar::Textures)->pick(0);
    }
    dialog->titleEdit()->setText(title);
    for (int i = 0; i < categories; ++i)
        dialog->categoryGroup()->button(i)->click();

    dialog->publishButton()->click();
    if (notice.isEmpty()) {
        // The publish completes through the fake network, hence the long QTRY timeout; the single
        // true is the dialog's success callback.
        QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
        const QJsonObject body = QJsonDocument::fromJson(saveBody()).object();
        QCOMPARE(body.value("title").toString(), title);
        // The ids are parsed from the body, so this shows every ticked category reached the
        // service.
        QCOMPARE(idList(body.value("category_ids")).size(), categories);
        QCOMPARE(noticeTexts(*m_ui.errors), QStringList());
        return;
    }
    // Only the first failed check speaks; nothing is sent and nothing changes.
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{notice});
    QVERIFY(dialog->isOpen());
    // A check that fails never opens the progress dialog.
    QVERIFY(!dialog->progress()->isOpen());
    QCOMPARE(dialog->titleEdit()->text(), title);
    QCOMPARE(dialog->chosenCategoryIds().size(), categories);
    QCOMPARE(m_hosts->primary.requestCountTo(kShare2Save), 0);
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestShare2AddDialog::sendsTheCategoriesInTheOrderChosen()
{
    share2::AddDialog* dialog = open();
    QVERIFY(dialog);
    fill(dialog, {0, 1, 2});
    // A off and on again: B, C, A.
    dialog->categoryGroup()->button(0)->click();
    dialog->categoryGroup()->button(0)->click();
    // Picked out of list order: the ids go in list order.
    dialog->contentPicker()->selector(share2::AddDialogTabBar::Textures)->pick(0);
    // Leading spaces, quotes, an ampersand and tags are all kept; the expected body shows them
    // only JSON-escaped.
    dialog->titleEdit()->setText(QStringLiteral("  \"引号\" & <b>DBM</b>"));
    // The description is text only, so delta_images stays empty and no signing request is made.
    dialog->editor()->setDeltaJson(QStringLiteral(R"([{"insert":"用法\n"}])"));

    // The helper fails through QTest, so the test stops here rather than comparing against a
    // half-finished publish.
    publishPressedTwice(dialog, m_ui);
    if (QTest::currentTestFailed())
        return;
    // No image: no signing request.
    QCOMPARE(m_hosts->primary.requestCountTo(kShare2Sign), 0);
    QCOMPARE(m_hosts->primary.requestCountTo(kShare2Save), 1);
    QCOMPARE(m_hosts->primary.requestsTo(kShare2Save).first().header("content-type"), "application/json");
    // client_version_id 9 comes from init. backup_infos 101 and 105 are the add-on and texture
    // picked, backup_id 11 is the chosen backup, and category_ids 32, 33, 31 are B, C, A.
    QCOMPARE(saveBody(),
             QByteArray("{\"client_version_id\":9,\"backup_infos\":[101,105],\"title\":\"  \\\"引号\\\" & <b>DBM</b>\","
                        "\"delta_json\":\"[{\\\"insert\\\":\\\"用法\\\\n\\\"}]\",\"delta_images\":[],\"backup_id\":11,"
                        "\"category_ids\":[32,33,31]}"));
}

void TestShare2AddDialog::aDescriptionImageIsUploadedFirst()
{
    // The fake sign service answers each requested key with a presigned URL into the primary
    // host's /bucket/ storage. It builds the storage key from a fixed prefix, the request's
    // timeKey and the key.
    m_hosts->primary.onRequest("POST", kShare2Sign, [base = m_hosts->primary.baseUrl()](const FakeRequest& r) {
        QJsonArray reply;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body).array()) {
            const QString key = v.toObject().value("key").toString();
            const QString awsKey = "static0407/" + v.toObject().value("timeKey").toString() + "/" + key;
            reply.append(QJsonObject{{"preSignURL", base + "/bucket/" + awsKey}, {"key", key}, {"awsKey", awsKey}, {"md5_root", 0}});
        }
        return FakeReply::json(envelope(reply));
    });
    share2::AddDialog* dialog = open();
    QVERIFY(dialog);
    fill(dialog, {3});
    // The pasted image goes into the dialog's temporary image directory, which cleanup removes.
    QDir().mkpath(getTemImageDir());
    const QString image = getTemImageDir() + "/pasted.jpg";
    QFile f(image);
    // PNG bytes under a .jpg name; the storage key keeps the .jpg extension.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pngBytes(8, 8, Qt::blue)) > 0);
    f.close();
    dialog->editor()->setDeltaJson(QStringLiteral(R"([{"insert":{"image":"%1"}},{"insert":"\n"}])").arg(image));
    dialog->publishButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
    QCOMPARE(m_hosts->primary.requestCountTo(kShare2Sign), 1);
    // The fixed prefix, the time from the fixed clock, and 1.jpg for the only image.
    const QString key = QStringLiteral("static0407/2026_12_15_03_04_05/1.jpg");
    // The object in fake storage shows the upload happened, and the save body below refers to the
    // same key.
    QVERIFY(m_hosts->primary.object("/bucket/" + key));
    const QJsonObject body = QJsonDocument::fromJson(saveBody()).object();
    QCOMPARE(body.value("delta_images").toArray(), QJsonArray{key});
    QVERIFY(body.value("delta_json").toString().contains(key));
    // fill ticked index 3, which is id 34.
    QCOMPARE(idList(body.value("category_ids")), QList<qint64>{34});
}

void TestShare2AddDialog::aFailedSaveKeepsTheDialog_data()
{
    addPublishFaultRows();
}

void TestShare2AddDialog::aFailedSaveKeepsTheDialog()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, notices);
    // The same fault is set on both hosts, so falling back cannot turn it into a success.
    answerOnBoth(*m_hosts, kShare2Save, publishFaultReply(fault));

    share2::AddDialog* dialog = open();
    QVERIFY(dialog);
    fill(dialog, {4, 2});
    dialog->publishButton()->click();
    // Waits for the save attempt itself before checking that the dialog survived it.
    QVERIFY(m_hosts->primary.waitForRequestsTo(kShare2Save, 1, 20000));
    checkFailedSaveKept(dialog, m_ui, notices);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dialog->titleEdit()->text(), kTitle);
    QCOMPARE(dialog->chosenCategoryIds(), (QList<qint64>{35, 33}));
    // One of the two add-ons is still picked.
    QCOMPARE(dialog->contentPicker()->tabText(share2::AddDialogTabBar::Addons), "选择插件 1/2");

    // Pressing again with the service willing publishes the same entries, once.
    answerOnBoth(*m_hosts, kShare2Save, FakeReply::json(envelope(QJsonValue())));
    // saveBody reads the first save recorded. Without clearing, the failed request's body would be
    // read instead of the retry's.
    m_hosts->primary.clearRequests();
    dialog->publishButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.callbacks, QList<bool>{true}, 20000);
    const QJsonObject body = QJsonDocument::fromJson(saveBody()).object();
    // The same add-on and categories as before the failure, still in the order chosen: index 4
    // then 2 gives 35, 33.
    QCOMPARE(idList(body.value("backup_infos")), QList<qint64>{101});
    QCOMPARE(idList(body.value("category_ids")), (QList<qint64>{35, 33}));
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"发布成功"});
}

void TestShare2AddDialog::theCrossClosesWithoutAWord()
{
    share2::AddDialog* dialog = open();
    QVERIFY(dialog);
    // QPointer turns null once the dialog is deleted, and QTRY_VERIFY waits for that.
    QPointer<share2::AddDialog> alive(dialog);
    fill(dialog, {0});
    dialog->closeCross()->click();
    QTRY_VERIFY(alive.isNull());
    QVERIFY(m_ui.callbacks.isEmpty());
    QCOMPARE(m_hosts->primary.requestCountTo(kShare2Save), 0);
    // Closing sends nothing and shows no notice of either kind.
    QVERIFY(m_ui.errors->isEmpty());
    QVERIFY(m_ui.successes->isEmpty());
}

QTEST_MAIN(TestShare2AddDialog)
#include "tst_share2_add_dialog.moc"
