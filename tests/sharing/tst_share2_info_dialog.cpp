// The add-on share detail dialog against a fake service with storage, a game folder and the
// real download library: what it shows, who may edit and delete, the comment tab, the
// delete, the edit handed on, the install with its conflict check, and the dialog as the
// local add-ons page opens it once the feature pages are registered.

#include "../core/restore_fixture.h"
#include "share2_fixture.h"
#include "share_detail_checks.h"

#include "app/feature_pages.h"
#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/gamedata/addons_cache.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "customize/know_addons.h"
#include "customize/know_addons_data.h"
#include "customize/local_addons.h"
#include "core/account/backup_list_mark.h"
#include "core/l10n/l10n.h"
#include "sharing/info_dialog_comment.h"
#include "sharing/share2_info_dialog.h"
#include "sharing/share2_install.h"
#include "sharing/share2_update_dialog.h"
#include "sharing/share_detail_frame.h"
#include "support/download_fixture.h"
#include "support/game_folder.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/content_dialog.h"
#include "ui/elided_label.h"
#include "ui/flyout.h"
#include "ui/like_button.h"
#include "ui/member_name.h"
#include "ui/progress_ring.h"
#include "ui/quill_view.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Paths the fake service answers on, and from which the tests count or read requests.
const QString kDetail2Info = QStringLiteral("/api/share2/info");
const QString kDetail2LoveCheck = QStringLiteral("/api/share2/love_check");
const QString kDetail2Delete = QStringLiteral("/api/share2/delete");
const QString kDetail2Count = QStringLiteral("/api/share2/add_download_num");
const QString kDetail2Check = QStringLiteral("/api/share2/check_version");
const QString kDetail2Update1 = QStringLiteral("/api/share2/update1");
const QString kDetail2Comments = QStringLiteral("/api/comment/page");

// Add-on share 42 by member 5: two add-on folders and no texture, two categories, a
// description with one cached picture.
QJsonObject detail2Record(int comments = 0)
{
    // The stored key a0.jpg is the one init() writes into the image cache, so the description can
    // point at its cache path.
    QJsonObject record = shareRecord({}, {storedKey("a0.jpg")});
    record.remove("images");
    // The title carries markup and an ampersand to show that they appear as plain text.
    record.insert("title", QStringLiteral("团队副本插件合集 <b>第二版</b> & 材质"));
    record.insert("member", QJsonObject{{"id", 5}, {"name", "作者"}, {"homepage_url", "https://example.org/"}});
    record.insert("member_id", 5);
    // 180 seconds back reads as "3分钟前" in the header.
    record.insert("time", QDateTime::currentSecsSinceEpoch() - 180);
    record.insert("love_num", 7);
    record.insert("comment_num", comments);
    // Category order 32 then 31 is the order the bubble lists them in.
    record.insert("category_list", QJsonArray{QJsonObject{{"id", 32}, {"name", "团队副本"}},
                                              QJsonObject{{"id", 31}, {"name", "界面"}}});
    record.insert("addons_num", 2);
    record.insert("textures_num", 0);
    // Each aws_key matches an object that init() puts into storage.
    record.insert("infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "Fresh"}, {"aws_key", "k/fresh.tbz"}},
                                      QJsonObject{{"type", 1}, {"name", "Second"}, {"aws_key", "k/second.tbz"}}});
    return record;
}

// Texts of every label named countBubbleEntry inside the open bubble, in the order findChildren
// returns them.
QStringList detail2BubbleEntries(const share2::InfoDialog* dialog)
{
    QStringList list;
    for (QLabel* label : dialog->bubble()->findChildren<QLabel*>("countBubbleEntry"))
        list << label->text();
    return list;
}

// An absent or unreadable file yields the "<missing>" marker, so a failed compare prints something
// readable.
QByteArray detail2ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// init() builds fresh hosts, storage and a game folder for every test, and cleanup() waits for
// restore runs before tearing them down; the program folder and the two packed add-ons are made
// once per run.
class TestShare2InfoDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheShare();
    void categoryCell_data();
    void categoryCell();
    void editAndDeleteForThoseWhoMay_data();
    void editAndDeleteForThoseWhoMay();
    void theCommentTabCountsComments_data();
    void theCommentTabCountsComments();
    void deleteAccepted();
    void deleteCancelledOrRefused_data();
    void deleteCancelledOrRefused();
    void aSavedEditClosesTheDetailAndCallsBackOnce();
    void installRaisesItsNoticeWithTheDetailOpen();
    void installChecksForInstalledFolders();
    void anUnusableInfoShowsOnlyTheTitleRow_data();
    void anUnusableInfoShowsOnlyTheTitleRow();
    void theLocalAddonsPageOpensTheDetail();

private:
    // Every reply and request in these tests goes through the primary host.
    FakeService& service() { return m_hosts->primary; }
    share2::InfoDialog* open();

    // Built once from the download library path and kept for the whole run.
    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<GameFolder> m_game;
    // Gives the host window, the error and success notice lists, and the callbacks its recorder
    // collected.
    DialogHarness m_ui;
    // Packed archives of the Fresh and Second add-ons, put into storage by init().
    QByteArray m_fresh;
    QByteArray m_second;
};

void TestShare2InfoDialog::initTestCase()
{
    S::load(QLocale(QLocale::Chinese, QLocale::China));
    // RestorePhase has to be a registered metatype to travel through queued signals and spies.
    qRegisterMetaType<RestorePhase>();
    m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_program->isValid());
    startPolling();
    // Fresh holds a .toc and fresh.lua with the content "fresh", which the install test reads
    // back.
    m_fresh = packItem({1, "Fresh", {}, {}, {}, {}, {{"Fresh.toc", "## Title: Fresh\n"}, {"fresh.lua", "fresh"}}});
    m_second = packItem({1, "Second", {}, {}, {}, {}, {{"Second.toc", "## Title: Second\n"}}});
    // A failed pack leaves an empty array and stops the run here.
    QVERIFY(!m_fresh.isEmpty());
    QVERIFY(!m_second.isEmpty());
}

void TestShare2InfoDialog::init()
{
    // Both hooks are reset to empty so none set by an earlier test reaches this one.
    setShareInfoHook({});
    setAddonInstallHook({});
    // New hosts for each test, so replies registered by an earlier test are gone.
    m_hosts = std::make_unique<TwoHosts>();
    service().enableStorage(kStorePath);
    service().putObject(kStorePath + "k/fresh.tbz", m_fresh);
    service().putObject(kStorePath + "k/second.tbz", m_second);
    // Download addresses are answered with this service's base URL, which holds the stored
    // archives.
    service().onRequest("POST", kDownloadAddress, answerDownloadAddresses(service().baseUrl()));
    service().on("POST", kDetail2Info, FakeReply::json(envelope(detail2Record())));
    // A num of 1 makes the like button show as liked.
    service().on("POST", kDetail2LoveCheck, FakeReply::json(envelope(QJsonObject{{"num", 1}})));
    service().on("POST", kDetail2Comments, FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
    service().on("POST", kDetail2Count, FakeReply::json(envelope(QJsonValue())));
    // The image cache is emptied and only a0.jpg written back, so the description's picture comes
    // from the cache.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    writeCached(storedKey("a0.jpg"), Qt::darkCyan);

    setCurrentClientVersionType(ClientType::V112);
    m_game = std::make_unique<GameFolder>();
    // "Local" is a plain installed add-on with no share marker; the local add-ons page test relies
    // on it.
    m_game->addon("Local");
    Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
    // Set so the add-ons list is read again from the new game folder.
    AddonsCache::setAddonsCacheListRefreshTrue();

    QVERIFY(m_ui.start());
}

void TestShare2InfoDialog::cleanup()
{
    // Signs out, then waits up to 60 seconds for restore runs to end before the harness, hosts and
    // game folder go, so no run outlives them.
    signOut(this);
    QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 60000);
    m_ui.stop();
    m_hosts.reset();
    m_game.reset();
}

// Opens share 42 with the harness recorder as its callback; callers check the result for null
// before use.
share2::InfoDialog* TestShare2InfoDialog::open()
{
    return openLoaded(new share2::InfoDialog(m_ui.window.get(), m_ui.recorder(), 42));
}

void TestShare2InfoDialog::showsTheShare()
{
    // Delayed by 300 ms so the loading ring and close cross can be checked before the reply lands.
    service().on("POST", kDetail2Info, FakeReply::json(envelope(detail2Record())).delayed(300));
    // Built with no callback, unlike open().
    auto* dialog = new share2::InfoDialog(m_ui.window.get(), {}, 42);
    dialog->openOnce();
    ShareDetailFrame* frame = dialog->frame();
    QVERIFY(frame->loadingRing()->isVisible());
    QVERIFY(frame->closeCross()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    QCOMPARE(service().requestsTo(kDetail2Info).at(0).field("share2_id"), QStringLiteral("42"));
    QCOMPARE(service().requestsTo(kDetail2LoveCheck).at(0).field("share2_id"), QStringLiteral("42"));

    QCOMPARE(frame->titleLabel()->fullText(), detail2Record().value("title").toString());
    // The tooltip holds the markup escaped, so "<b>" is shown as text.
    QVERIFY(frame->titleLabel()->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    QStringList labels;
    for (QLabel* label : frame->findChildren<QLabel*>())
        labels << label->text();
    // The author line is labelled "By: " and not "作者: ".
    QVERIFY(labels.contains(QStringLiteral("By: ")));
    QVERIFY(!labels.contains(QStringLiteral("作者: ")));
    QCOMPARE(frame->memberName()->text(), QStringLiteral("作者"));
    QCOMPARE(frame->updatedLine()->text(), QStringLiteral("更新于: 3分钟前"));

    // Two add-ons and no texture: the add-on bubble names both, the texture cell has no icon.
    QCOMPARE(dialog->countLabel(0)->text(), QStringLiteral("分类: 2"));
    QCOMPARE(dialog->countLabel(1)->text(), QStringLiteral("插件: 2"));
    QCOMPARE(dialog->countLabel(2)->text(), QStringLiteral("材质: 0"));
    // Only the non-zero cells get a button: categories and add-ons have one, the texture cell at 0
    // has none.
    QVERIFY(dialog->countButton(0) && dialog->countButton(1));
    QVERIFY(!dialog->countButton(2));
    // Each click opens the bubble with that cell's entries, in reply order.
    dialog->countButton(0)->click();
    QTRY_VERIFY(dialog->bubble() && dialog->bubble()->isOpen());
    QCOMPARE(detail2BubbleEntries(dialog), (QStringList{"团队副本", "界面"}));
    dialog->countButton(1)->click();
    QTRY_VERIFY(dialog->bubble() && dialog->bubble()->isOpen());
    QCOMPARE(detail2BubbleEntries(dialog), (QStringList{"Fresh", "Second"}));

    QCOMPARE(frame->tabs()->tabText(0), QStringLiteral("描述"));
    QCOMPARE(frame->tabs()->currentIndex(), 0);
    // The tab body fills the window height less the frame's fixed chrome.
    QCOMPARE(frame->tabBody()->height(), m_ui.window->height() - ShareDetailFrame::kChromeHeight);
    QVERIFY(frame->likeButton()->isLiked());
    QCOMPARE(frame->likeButton()->count(), std::optional<qint64>(7));
    QVERIFY(dialog->descriptionView()->deltaJson().contains(AwsImage::cachePath(storedKey("a0.jpg"))));
    // The description box starts at a fixed height and changes once its content is laid out.
    QTRY_VERIFY(dialog->descriptionBox()->height() != share2::InfoDialog::kDescriptionStartHeight);
    QCOMPARE(dialog->installButton()->text(), QStringLiteral("安装插件"));
    QVERIFY(noticeTexts(*m_ui.errors).isEmpty());

    // The comments of an add-on share, its author's id along.
    frame->tabs()->setCurrentIndex(1);
    QTRY_VERIFY(frame->commentPage()->isVisible());
    // The bottom bar is hidden while the comment tab shows.
    QVERIFY(!frame->bottomBar()->isVisible());
    QVERIFY(service().waitForRequestsTo(kDetail2Comments, 1, 20000));
    // Comments are requested with type 2 and the share id as p_id.
    QCOMPARE(service().requestsTo(kDetail2Comments).at(0).field("type"), QStringLiteral("2"));
    QCOMPARE(service().requestsTo(kDetail2Comments).at(0).field("p_id"), QStringLiteral("42"));
}

void TestShare2InfoDialog::categoryCell_data()
{
    QTest::addColumn<QJsonValue>("categories");
    // Three unusable shapes: an empty array, no key at all, and a string.
    QTest::newRow("empty list") << QJsonValue(QJsonArray());
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("not a list") << QJsonValue(QStringLiteral("团队副本"));
}

void TestShare2InfoDialog::categoryCell()
{
    QFETCH(QJsonValue, categories);
    QJsonObject record = detail2Record();
    // Undefined stands for the key being absent, so the key is removed rather than inserted.
    if (categories.isUndefined())
        record.remove("category_list");
    else
        record.insert("category_list", categories);
    service().on("POST", kDetail2Info, FakeReply::json(envelope(record)));
    share2::InfoDialog* dialog = open();
    QVERIFY(dialog);
    // Each shape counts as zero categories, with no bubble button and an empty list.
    QCOMPARE(dialog->countLabel(0)->text(), QStringLiteral("分类: 0"));
    QVERIFY(!dialog->countButton(0));
    QVERIFY(dialog->categories().isEmpty());
    // The rest of the share shows as usual.
    QCOMPARE(dialog->countLabel(1)->text(), QStringLiteral("插件: 2"));
    QVERIFY(dialog->installButton());
    QVERIFY(noticeTexts(*m_ui.errors).isEmpty());
}

void TestShare2InfoDialog::editAndDeleteForThoseWhoMay_data()
{
    addDetailPermissionRows();
}

void TestShare2InfoDialog::editAndDeleteForThoseWhoMay()
{
    // Rows come from addDetailPermissionRows; a member of 0 means nobody signs in.
    QFETCH(qint64, member);
    QFETCH(qint64, level);
    QFETCH(bool, may);
    if (member)
        signIn(this, member, level);
    share2::InfoDialog* dialog = open();
    QVERIFY(dialog);
    checkDetailEditAndDelete(dialog->frame(), may);
    // A failed check inside the helper returns only from the helper, so the test has to return
    // here itself.
    if (QTest::currentTestFailed())
        return;
    // Whether or not the user may edit, the install button shows.
    QVERIFY(dialog->installButton()->isVisible());
}

void TestShare2InfoDialog::theCommentTabCountsComments_data()
{
    addDetailCommentTabRows();
}

void TestShare2InfoDialog::theCommentTabCountsComments()
{
    QFETCH(int, comments);
    QFETCH(QString, label);
    // comment_num is what the second tab's label is built from.
    service().on("POST", kDetail2Info, FakeReply::json(envelope(detail2Record(comments))));
    share2::InfoDialog* dialog = open();
    QVERIFY(dialog);
    QCOMPARE(dialog->frame()->tabs()->tabText(1), label);
}

void TestShare2InfoDialog::deleteAccepted()
{
    service().on("POST", kDetail2Delete, FakeReply::json(envelope(QJsonValue())));
    // Member 5 is the share's author.
    signIn(this, 5);
    QPointer<share2::InfoDialog> dialog = open();
    QVERIFY(dialog);
    // The helper checks the request with share2_id, the confirm dialog texts and the outcome after
    // confirming.
    checkDetailDeleteDone(service(), kDetail2Delete, QStringLiteral("share2_id"), m_ui, dialog->frame(), dialog.data(),
                          QStringLiteral("确认删除该插件分享? "),
                          QStringLiteral("注意：插件分享删除后，分享相关的安装量不可恢复"));
}

void TestShare2InfoDialog::deleteCancelledOrRefused_data()
{
    addDetailDeleteOutcomeRows();
}

void TestShare2InfoDialog::deleteCancelledOrRefused()
{
    QFETCH(bool, confirm);
    // A 400 reply with a message; the row's confirm flag decides whether the dialog is cancelled
    // or confirmed into this refusal.
    service().on("POST", kDetail2Delete, FakeReply::json(envelope(QJsonValue(), 400, QStringLiteral("已被下载"))));
    signIn(this, 5);
    QPointer<share2::InfoDialog> dialog = open();
    QVERIFY(dialog);
    checkDetailDeleteNotDone(service(), kDetail2Delete, m_ui, QStringLiteral("已被下载"), dialog->frame(), dialog.data(),
                             confirm);
}

void TestShare2InfoDialog::aSavedEditClosesTheDetailAndCallsBackOnce()
{
    // The edit dialog needs the backup and category lists, and its save posts to update1.
    service().on("POST", kBackupListPath, FakeReply::json(envelope(addonBackups())));
    service().on("POST", kCategoryPath, FakeReply::json(envelope(addonCategories())));
    service().on("POST", kDetail2Update1, FakeReply::json(envelope(QJsonValue())));
    // Marked dirty so the edit dialog fetches the backup list afresh.
    setBackupListDirty(true);
    signIn(this, 5);
    QPointer<share2::InfoDialog> dialog = open();
    QVERIFY(dialog);
    // The author's edit button closes the detail and opens the edit dialog as a child of the same
    // window.
    dialog->frame()->editButton()->click();
    // The detail closes first; the edit dialog opens over the same window.
    QTRY_VERIFY(!dialog);
    QPointer<share2::UpdateDialog> edit = m_ui.window->findChild<share2::UpdateDialog*>();
    QVERIFY(edit);
    QVERIFY(edit->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(edit->isLoaded(), 20000);
    // The edit dialog reads share 42 again.
    QCOMPARE(service().requestsTo(kDetail2Info).last().field("share2_id"), QStringLiteral("42"));
    // No callback runs before the save; after it, update1 is called once and the callback runs
    // once with true.
    QVERIFY(m_ui.callbacks.isEmpty());
    edit->detailsButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!edit, 20000);
    QCOMPARE(service().requestCountTo(kDetail2Update1), 1);
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
}

void TestShare2InfoDialog::installRaisesItsNoticeWithTheDetailOpen()
{
    share2::InfoDialog* dialog = open();
    QVERIFY(dialog);
    // Installing downloads both archives from storage and unpacks them into the game folder.
    dialog->installButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(noticeTexts(*m_ui.successes).contains(QStringLiteral("插件安装成功")), 60000);
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"插件安装成功"});
    QCOMPARE(detail2ReadAll(m_game->path("Interface/AddOns/Fresh/fresh.lua")), QByteArray("fresh"));
    // Second gets a version2.txt built from the record's time and the share id.
    QCOMPARE(detail2ReadAll(m_game->path("Interface/AddOns/Second/version2.txt")),
             share2::version2Text(dialog->frame()->record().value("time").toInteger(), 42));
    // The download count is reported for share 42.
    QCOMPARE(service().requestsTo(kDetail2Count).at(0).field("share2_id"), QStringLiteral("42"));
    // The install dialog closes by itself, while the detail stays open and no callback runs.
    QTRY_VERIFY(!m_ui.window->findChild<share2::InstallDialog*>());
    QVERIFY(dialog->isOpen());
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestShare2InfoDialog::installChecksForInstalledFolders()
{
    // Second is already installed, so installing the share meets a conflict.
    m_game->addon("Second");
    share2::InfoDialog* dialog = open();
    QVERIFY(dialog);
    dialog->installButton()->click();
    auto* install = m_ui.window->findChild<share2::InstallDialog*>();
    QVERIFY(install);
    QTRY_VERIFY(install->showsConflicts());
    // The conflict view names the clashing folder, and no download count is sent before or after
    // closing.
    QCOMPARE(install->conflictViewText(), QStringLiteral("冲突插件: Second"));
    QCOMPARE(service().requestCountTo(kDetail2Count), 0);
    install->button(ContentDialog::Result::Close)->click();
    QTRY_VERIFY(!m_ui.window->findChild<share2::InstallDialog*>());
    QVERIFY(noticeTexts(*m_ui.successes).isEmpty());
    QVERIFY(dialog->isOpen());
    QCOMPARE(service().requestCountTo(kDetail2Count), 0);
}

void TestShare2InfoDialog::anUnusableInfoShowsOnlyTheTitleRow_data()
{
    QTest::addColumn<QByteArray>("reply");
    // without builds the reply from detail2Record with one key taken out; with puts a given value
    // under a key.
    const auto without = [](const char* key) {
        QJsonObject record = detail2Record();
        record.remove(QLatin1String(key));
        return envelope(record);
    };
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject record = detail2Record();
        record.insert(QLatin1String(key), value);
        return envelope(record);
    };
    // A 404 refusal from the service.
    QTest::newRow("refused") << envelope(QJsonValue(), 404, "分享不存在");
    // A count cell would read "插件: " with nothing after it.
    QTest::newRow("no addons_num") << without("addons_num");
    QTest::newRow("no textures_num") << without("textures_num");
    QTest::newRow("addons_num null") << with("addons_num", QJsonValue::Null);
    QTest::newRow("textures_num not a number") << with("textures_num", "很多");
    // A negative count is unusable too.
    QTest::newRow("addons_num below 0") << with("addons_num", -1);
}

void TestShare2InfoDialog::anUnusableInfoShowsOnlyTheTitleRow()
{
    QFETCH(QByteArray, reply);
    service().on("POST", kDetail2Info, FakeReply::json(reply));
    QPointer<share2::InfoDialog> dialog = open();
    QVERIFY(dialog);
    // Each row gives one error notice and leaves only the title row: no tabs, no install button,
    // no count cells, and no like check is sent.
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"获取分享信息失败"});
    QVERIFY(!dialog->frame()->tabs());
    QVERIFY(!dialog->installButton());
    QVERIFY(!dialog->countLabel(0));
    QCOMPARE(service().requestCountTo(kDetail2LoveCheck), 0);
    // The close cross still closes the dialog, and no callback runs.
    dialog->frame()->closeCross()->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestShare2InfoDialog::theLocalAddonsPageOpensTheDetail()
{
    // Registers the pages so the local add-ons page can open the share detail.
    app::registerFeaturePages();
    service().on("POST", kDetail2Delete, FakeReply::json(envelope(QJsonValue())));
    // check_version reports share 42 at time 100, matching the marker written on Pack below.
    service().on("POST", kDetail2Check,
                 FakeReply::json(envelope(QJsonArray{QJsonObject{{"id", 42}, {"title", "Pack"}, {"time", 100}, {"image", ""},
                                                                 {"member", QJsonObject{{"name", "Ann"}}},
                                                                 {"download_num", 3}}})));
    // Pack carries a share marker for share 42 at time 100; Local has none.
    m_game->addon("Pack").shareMarker("Pack", 42, 100);
    signIn(this, 5);

    m_ui.window->hide();
    auto* layout = new QVBoxLayout(m_ui.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new LocalAddonsPage;
    layout->addWidget(page);
    // The spy is attached before the window shows, so the page's first load is caught.
    QSignalSpy loaded(page->table(), &KnowAddonsPage::loaded);
    m_ui.window->show();
    QVERIFY(loaded.wait(20000));
    DataDataSource* source = page->table()->source();
    QTableView* view = page->table()->view();
    // Row indices start at -1 and are set when a folder name matches.
    int online = -1;
    int local = -1;
    for (int row = 0; row < source->rowCount(); ++row) {
        if (source->record(row)->dirname == QStringLiteral("Pack"))
            online = row;
        else if (source->record(row)->dirname == QStringLiteral("Local"))
            local = row;
    }
    QVERIFY(online >= 0 && local >= 0);
    QVERIFY(source->record(online)->online);

    // A local row opens nothing; the shared one its detail.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(source->index(local, 0)).center());
    QVERIFY(!m_ui.window->findChild<share2::InfoDialog*>());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(source->index(online, 0)).center());
    QPointer<share2::InfoDialog> dialog = m_ui.window->findChild<share2::InfoDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    QCOMPARE(service().requestsTo(kDetail2Info).last().field("share2_id"), QStringLiteral("42"));
    QCOMPARE(dialog->installButton()->text(), QStringLiteral("安装插件"));

    // The page hands a callback that does nothing: a delete reloads nothing.
    const int checks = service().requestCountTo(kDetail2Check);
    loaded.clear();
    dialog->frame()->deleteButton()->click();
    QPointer<ContentDialog> alert = dialog->frame()->deleteDialog();
    QVERIFY(alert);
    // Confirms the delete; both the detail and the alert close.
    alert->button(ContentDialog::Result::Primary)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog && !alert, 20000);
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"删除成功"});
    // Same check count, no load signal, and both rows still there with Pack at its index.
    QCOMPARE(service().requestCountTo(kDetail2Check), checks);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(source->rowCount(), 2);
    QCOMPARE(source->record(online)->dirname, QStringLiteral("Pack"));
}

QTEST_MAIN(TestShare2InfoDialog)
#include "tst_share2_info_dialog.moc"
