// The backup section against a fake service: the start of a new backup (slot check, client
// path, scan sizes, one dialog per press), the list (labels, header, names, bubbles, the
// cache), rename, delete, restore, and the navigation page following the sign-in.

#include "backup/backup_list_page.h"
#include "backup/backup_nav_page.h"
#include "backup/backup_page.h"
#include "backup/recover_dialog.h"
#include "backup/upload_dialog.h"
#include "core/account/backup_list_mark.h"
#include "core/account/login_state.h"
#include "core/files/files.h"
#include "core/gamedata/game_scan.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "support/game_folder.h"
#include "support/rendered_contrast.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/content_dialog.h"
#include "ui/flyout.h"
#include "ui/need_login_page.h"
#include "ui/promo_views.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorvu;
using namespace zorvu::test;

namespace {

const QString kList = QStringLiteral("/api/backup/list");
const QString kSlots = QStringLiteral("/api/backup/check_slot_count");
const QString kRename = QStringLiteral("/api/backup/update_name");
const QString kDelete = QStringLiteral("/api/backup/delete");

// Wraps content in the service's reply object with code, msg and content, as compact JSON. Code
// 200 and "ok" are the defaults. Tests pass 500 or 403 with their own msg to check that the msg
// reaches the user as a notice.
QByteArray envelope(const QJsonValue& content, int code = 200, const QString& msg = QStringLiteral("ok"))
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", msg}, {"content", content}}).toJson(QJsonDocument::Compact);
}

// One entry of a backup's "infos". The test expectations show the bubble columns 0, 1, 2 and 3
// holding types 1, 3, 4 and 5. Type 3 entries carry an account and a character. The aws_key is
// "u1/k/" plus the name, so the restore test can expect "u1/k/ACC1-c2".
QJsonObject info(int type, const QString& name, const QString& user = {}, const QString& character = {})
{
    return QJsonObject{{"type", type}, {"name", name}, {"server_name", "金色平原"}, {"username", user},
                       {"char_name", character}, {"aws_key", "u1/k/" + name}};
}

// One list row. textures_num is a string while the other counts are numbers, and countLabel(0, 2)
// reading "1" checks that such a count still shows. addons_num is 2, so its count differs from the
// other three.
QJsonObject backup(int id, const QString& name, int clientVersion, const QJsonValue& infos = QJsonValue::Undefined)
{
    QJsonObject row{{"id", id}, {"name", name}, {"time", 1765746000}, {"client_version_id", clientVersion},
                    {"addons_num", 2}, {"wtf_num", 1}, {"textures_num", "1"}, {"fonts_num", 1}};
    // "infos" is left out entirely when not given. Row 12 therefore has no such key, while row 13
    // has an empty array. aRowWithoutInfosRestoresNothing depends on the missing key.
    if (!infos.isUndefined())
        row.insert("infos", infos);
    return row;
}

// Three backups: a named one with content, one without "infos", and an unnamed third.
QJsonArray threeBackups()
{
    // Eight entries: two addons, four characters split over ACC1 and ACC2, one texture and one
    // font. Index 3 is ACC1-c2 / 李四, which the restore test reads back field by field.
    const QJsonArray infos{info(1, "Bagnon"), info(1, "大脚插件"),
                           info(3, "ACC1-c1", "ACC1", "张三"), info(3, "ACC1-c2", "ACC1", "李四"),
                           info(3, "ACC1-c3", "ACC1", "王五"), info(3, "ACC2-c1", "ACC2", "赵六"),
                           info(4, "MyTex"), info(5, "fzxh.ttf")};
    // Ids 11, 12 and 13 with client versions 1, 5 and 7. Row 12 (version 5) is the one deleted and
    // the one restored with nothing. Row 13 has an empty name, so it shows the default name for
    // its position.
    return QJsonArray{backup(11, "周末存档", 1, infos), backup(12, "乌龟", 5), backup(13, "", 7, QJsonArray{})};
}

// Polls findChild on the whole subtree for up to 5 s and returns the first match. On timeout it
// logs a warning and returns nullptr, so callers must QVERIFY the result.
template <typename T>
T* waitFor(QWidget* root)
{
    T* found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = root->findChild<T*>()) != nullptr; }, 5000))
        qWarning("waited in vain for %s", T::staticMetaObject.className());
    return found;
}

} // namespace

// init and cleanup run around every slot. Each test therefore starts with fresh fake hosts, a
// fresh game folder and a new 1200 x 800 window that parents all its pages.
class TestBackupPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startButton_data();
    void startButton();
    void aSecondPressWhileCheckingIsIgnored();
    void releaseLabels_data();
    void releaseLabels();
    void headerNamesAndBubbles();
    void aRowWithoutInfosRestoresNothing();
    void rename_data();
    void rename();
    void aRefusedRenameShowsItsMessage();
    void deleteBackup_data();
    void deleteBackup();
    void listCache();
    void navigationFollowsTheSignIn();
    void closingTheStripEnlargesTheList();
    void screenshot();

private:
    // Serves the given rows as the list, builds a list page and returns it once it has redrawn, or
    // nullptr after 5 s.
    BackupListPage* listPage(const QJsonArray& rows);

    // Primary and fallback fake services; requests are counted per path on each.
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<GameFolder> m_game;
    // Every page is created as a child of this window, so resetting it in cleanup deletes the
    // pages too.
    std::unique_ptr<QWidget> m_window;
};

void TestBackupPages::initTestCase()
{
    // All tests run with client type V112; releaseLabels switches the type and sets it back.
    setCurrentClientVersionType(ClientType::V112);
}

void TestBackupPages::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Both methods are answered, so either request method gets the three rows.
    m_hosts->primary.on("POST", kList, FakeReply::json(envelope(threeBackups())));
    m_hosts->primary.on("GET", kList, FakeReply::json(envelope(threeBackups())));
    // Marks the cached list stale, so the first page of each test fetches. Without it, a page
    // could show the rows cached by the previous test.
    setBackupListDirty(true);
    // closingTheStripEnlargesTheList and screenshot close the slide strip; this resets its
    // notifier for each test.
    slideNotifier().resetForTest();
    m_game = std::make_unique<GameFolder>();
    // One addon, one account with one character, one texture and one font. The font's content is
    // the 10 bytes of "font bytes", which is why startButton expects fontsSize 10.
    m_game->addon(QStringLiteral("Bagnon"), GameFolder::toc({{"Version", "9.1"}}))
        .account(QStringLiteral("ACC1"))
        .character(QStringLiteral("ACC1"), QStringLiteral("金色平原"), QStringLiteral("张三"))
        .texture(QStringLiteral("MyTex"))
        .font(QStringLiteral("fzxh.ttf"), "font bytes");
    // Points the V112 client path at the fake game; the "no client path" row clears it again.
    Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
}

void TestBackupPages::cleanup()
{
    // The window goes first, taking every page with it, while the hosts still exist. The logout
    // then undoes any sign-in made by navigationFollowsTheSignIn.
    m_window.reset();
    tokenUserNotifier().logout();
    m_hosts.reset();
    m_game.reset();
}

BackupListPage* TestBackupPages::listPage(const QJsonArray& rows)
{
    // Replaces the list replies for this page only; later calls overwrite them again.
    m_hosts->primary.on("POST", kList, FakeReply::json(envelope(rows)));
    m_hosts->primary.on("GET", kList, FakeReply::json(envelope(rows)));
    auto* page = new BackupListPage(m_window.get());
    page->resize(960, 700);
    page->show();
    // The spy is made after show, so only a redraw from then on counts.
    QSignalSpy redrawn(page, &BackupListPage::redrawn);
    // A page that never redraws within 5 s yields nullptr, and the caller's QVERIFY fails.
    if (!QTest::qWaitFor([&] { return redrawn.count() > 0; }, 5000))
        return nullptr;
    return page;
}

void TestBackupPages::startButton_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("clientPath");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("dialog");
    // A failed check with no count opens no dialog; this row tolerates any notices, see the check
    // on reply below. Five backups still opens the dialog, while six hits the limit of six shown
    // in the header's "/6".
    QTest::newRow("no count") << envelope(QJsonValue(), 500, "busy") << true << QString() << false;
    QTest::newRow("five backups") << envelope(QJsonObject{{"count", 5}}) << true << QString() << true;
    QTest::newRow("six backups") << envelope(QJsonObject{{"count", 6}}) << true << "您已经到达了备份的上限" << false;
    QTest::newRow("no client path") << envelope(QJsonObject{{"count", 1}}) << false << "客户端路径未设置" << false;
}

void TestBackupPages::startButton()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, clientPath);
    QFETCH(QString, notice);
    QFETCH(bool, dialog);
    // Clearing the path makes the press stop before any dialog, with the "path not set" notice.
    if (!clientPath)
        Store::getInstance().setString(StoreKeys::clientPath_112, QString());
    m_hosts->primary.on("POST", kSlots, FakeReply::json(reply));
    auto* page = new BackupPage(m_window.get());
    page->resize(m_window->size());
    page->show();
    // A list fetch left running would be shared by the next test's pages.
    QTRY_COMPARE(page->listPage()->cardCount(), 3);
    // The spy starts after the list has loaded, so only notices from the press are collected.
    QSignalSpy errors(&errAlert(), &Notice::notified);

    page->startButton()->click();
    QVERIFY(m_hosts->primary.waitForRequestsTo(kSlots, 1));
    // isStarting stays true until the slot check has been answered and handled.
    QTRY_VERIFY(!page->isStarting());
    if (dialog) {
        UploadDialog* opened = page->uploadDialog();
        QVERIFY(opened);
        const UploadContent& c = opened->controller()->content();
        const QString root = m_game->root();
        QCOMPARE(c.addons.size(), 1);
        // Each scanned size must equal the size measured directly on the fake game's folder.
        QCOMPARE(c.addonsSize, getDirectorySize(root + "/Interface/AddOns/Bagnon"));
        QCOMPARE(c.fontsSize, qint64(10));
        QCOMPARE(c.texturesSize, getDirectorySize(root + "/Interface/MyTex"));
        QCOMPARE(c.wtf.accounts.size(), 1);
        QCOMPARE(c.wtf.accounts[0].size, getDirectorySize(root + "/WTF/Account/ACC1"));
        QVERIFY(c.wtf.accounts[0].size > 0);
    } else {
        // Gives a late dialog 200 ms to appear before asserting there is none.
        QTest::qWait(200);
        QVERIFY(!page->uploadDialog());
        QVERIFY(!m_window->findChild<UploadDialog*>());
    }
    QStringList texts;
    for (const auto& args : errors)
        texts << args.at(0).toString();
    // reply.contains("500") is true only for the "no count" row, whose envelope carries code 500.
    // That row may raise notices; the others with no expected notice must raise none.
    if (notice.isEmpty())
        QVERIFY2(texts.isEmpty() || reply.contains("500"), qPrintable(texts.join('|')));
    else
        QCOMPARE(texts, QStringList{notice});
}

void TestBackupPages::aSecondPressWhileCheckingIsIgnored()
{
    // The 300 ms delay keeps the slot check pending while both clicks land. One request and one
    // dialog prove the second press was dropped.
    m_hosts->primary.on("POST", kSlots, FakeReply::json(envelope(QJsonObject{{"count", 0}})).delayed(300));
    auto* page = new BackupPage(m_window.get());
    page->show();
    page->startButton()->click();
    page->startButton()->click();
    QTRY_VERIFY(page->uploadDialog());
    // Pressed again while the dialog's overlay is up: still the one dialog.
    page->startBackup();
    QTest::qWait(500);
    // The third call, made while the dialog is open, must not start another check either.
    QCOMPARE(m_hosts->primary.requestCountTo(kSlots), 1);
    QCOMPARE(m_window->findChildren<UploadDialog*>().size(), 1);
}

void TestBackupPages::releaseLabels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("label");
    // Type 5 and 6 have their own labels; 0 and 9 both fall back to the unknown-version text.
    QTest::newRow("5") << 5 << "乌龟服";
    QTest::newRow("6") << 6 << "1.14.2";
    QTest::newRow("0") << 0 << "未知版本";
    QTest::newRow("9") << 9 << "未知版本";
}

void TestBackupPages::releaseLabels()
{
    QFETCH(int, type);
    QFETCH(QString, label);
    BackupListPage* page = listPage(QJsonArray{backup(1, "a", type)});
    QVERIFY(page);
    QCOMPARE(page->releaseLabelOf(0)->text(), "客户端：" + label);
    // The client label must match the store's name for the same id, whatever the release label
    // says.
    QCOMPARE(page->clientLabel(0)->text(), Store::getClientVersionNameById(type));

    // A BackupPage built under this type shows the same label at the end of its title.
    setCurrentClientVersionType(type);
    BackupPage backupPage;
    QVERIFY(backupPage.titleLabel()->text().endsWith(" - 客户端 V" + label));
    setCurrentClientVersionType(ClientType::V112);
}

void TestBackupPages::headerNamesAndBubbles()
{
    // An empty list shows a header of 0/6 and no cards.
    BackupListPage* empty = listPage(QJsonArray{});
    QVERIFY(empty);
    QCOMPARE(empty->headerLabel()->text(), "云端备份 0/6");
    QCOMPARE(empty->cardCount(), 0);
    delete empty;

    // Marked stale again, so the second page fetches three rows instead of reusing the empty list
    // just fetched.
    setBackupListDirty(true);
    BackupListPage* page = listPage(threeBackups());
    QVERIFY(page);
    QCOMPARE(page->headerLabel()->text(), "云端备份 3/6");
    QCOMPARE(page->nameLabel(0)->text(), "周末存档");
    // Row 13 is unnamed and third, so it shows "云端备份3". An empty rename of the first row likewise
    // shows "云端备份1".
    QCOMPARE(page->nameLabel(2)->text(), "云端备份3");
    QCOMPARE(page->timeLabel(0)->text(), dateFormat(1765746000));
    QCOMPARE(page->countLabel(0, 2)->text(), "1");

    // Column 1 lists accounts. Four character entries under two usernames give just ACC1 and ACC2.
    page->bubbleButton(0, 1)->click();
    QTRY_VERIFY(page->bubble() && page->bubble()->isOpen());
    QStringList shown;
    for (QLabel* l : page->bubble()->findChildren<QLabel*>("backupBubbleEntry"))
        shown << l->text();
    QCOMPARE(shown, (QStringList{"ACC1", "ACC2"}));
    const QJsonObject& row = *page->rows()[0];
    // bubbleNames is static and reads a row directly. Here it picks the names of each column's
    // entry type, in the order they appear.
    QCOMPARE(BackupListPage::bubbleNames(row, 0), (QStringList{"Bagnon", "大脚插件"}));
    QCOMPARE(BackupListPage::bubbleNames(row, 2), QStringList{"MyTex"});
    QCOMPARE(BackupListPage::bubbleNames(row, 3), QStringList{"fzxh.ttf"});
}

void TestBackupPages::aRowWithoutInfosRestoresNothing()
{
    BackupListPage* page = listPage(threeBackups());
    QVERIFY(page);
    // Row index 1 is id 12, sent without "infos". The page's row holds an empty "info_list", and
    // every column's bubble is empty.
    const QJsonObject& row = *page->rows()[1];
    QCOMPARE(row.value("info_list").toArray().size(), 0);
    for (int c = 0; c < 4; ++c)
        QVERIFY(BackupListPage::bubbleNames(row, c).isEmpty());
    page->restoreButton(1)->click();
    auto* dialog = waitFor<RecoverDialog>(m_window.get());
    QVERIFY(dialog);
    QVERIFY(dialog->controller()->items().isEmpty());
    // The dialog takes the row's own client version, 5, not the current V112.
    QCOMPARE(dialog->controller()->clientVersionType(), 5);

    // The first row's items carry the entries' fields in order.
    page->restoreButton(0)->click();
    // The first dialog stays open, so the second one is the last child found.
    QTRY_COMPARE(m_window->findChildren<RecoverDialog*>().size(), 2);
    RecoverDialog* full = m_window->findChildren<RecoverDialog*>().last();
    // One item per "infos" entry, eight in all.
    QCOMPARE(full->controller()->items().size(), 8);
    const CompressClass& item = full->controller()->items()[3];
    QCOMPARE(item.type, 3);
    QCOMPARE(item.username, "ACC1");
    QCOMPARE(item.charName, "李四");
    QCOMPARE(item.serverName, "金色平原");
    QCOMPARE(item.awsKey, "u1/k/ACC1-c2");
    QCOMPARE(item.md5Root, 1);
}

void TestBackupPages::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // The limit is eight characters, with each emoji sequence (ZWJ families, flags, keycaps, skin
    // tones) counted as one. Nine Chinese characters are refused. An empty name is accepted and
    // shows the default name.
    QTest::newRow("8 Chinese") << "一二三四五六七八" << true;
    QTest::newRow("8 emoji with ZWJ families")
        << QString::fromUtf8("👨‍👩‍👧‍👦👩‍👩‍👦😀🇨🇳👍🏽1️⃣🎉😺") << true;
    QTest::newRow("9 Chinese") << "一二三四五六七八九" << false;
    QTest::newRow("empty") << "" << true;
}

void TestBackupPages::rename()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    m_hosts->primary.on("POST", kRename, FakeReply::json(envelope(QJsonValue())));
    BackupListPage* page = listPage(threeBackups());
    QVERIFY(page);
    page->editButton(0)->click();
    QTRY_VERIFY(page->cardCount() == 3 && page->nameEdit(0));
    QLineEdit* field = page->nameEdit(0);
    QCOMPARE(field->placeholderText(), "为备份起名");
    QCOMPARE(field->text(), "周末存档");
    QSignalSpy errors(&errAlert(), &Notice::notified);
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
    // A refused name raises exactly one notice and leaves the editor open. No rename request is
    // sent, which the 200 ms wait gives time to show.
    if (!accepted) {
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), "名字最大的长度是8");
        QVERIFY(page->nameEdit(0));
        QTest::qWait(200);
        QCOMPARE(m_hosts->primary.requestCountTo(kRename), 0);
        return;
    }
    QTRY_VERIFY(!page->nameEdit(0));
    QCOMPARE(page->nameLabel(0)->text(), name.isEmpty() ? QStringLiteral("云端备份1") : name);
    QVERIFY(m_hosts->primary.waitForRequestsTo(kRename, 1));
    const FakeRequest sent = m_hosts->primary.requestsTo(kRename).first();
    // The request names the first row's id, 11, as a string field.
    QCOMPARE(sent.field("backup_id"), "11");
    QCOMPARE(sent.field("name"), name);
    // The cached row holds the new name: the next list shows it without a fetch.
    delete page;
    auto* again = new BackupListPage(m_window.get());
    QTRY_COMPARE(again->cardCount(), 3);
    QCOMPARE(again->rows()[0]->value("name").toString(), name);
    // Only the first page's fetch reached the service; the second page used the cached rows.
    QCOMPARE(m_hosts->primary.requestCountTo(kList), 1);
}

void TestBackupPages::aRefusedRenameShowsItsMessage()
{
    // The service refuses with 403 and its own message.
    m_hosts->primary.on("POST", kRename, FakeReply::json(envelope(QJsonValue(), 403, "名字包含敏感词")));
    BackupListPage* page = listPage(threeBackups());
    QVERIFY(page);
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // submitName returns true once the request is sent, not once the service accepts it.
    QVERIFY(page->submitName(1, "新名字"));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), "名字包含敏感词");
    // After the refusal, the label still shows the submitted name.
    QCOMPARE(page->nameLabel(1)->text(), "新名字");
}

void TestBackupPages::deleteBackup_data()
{
    QTest::addColumn<int>("kind"); // 0 success, 1 refused, 2 dropped
    QTest::newRow("success") << 0;
    QTest::newRow("code 500") << 1;
    QTest::newRow("dropped connection") << 2;
}

void TestBackupPages::deleteBackup()
{
    QFETCH(int, kind);
    // Indexed by kind: success, refusal with a message, and a dropped connection.
    const QList<FakeReply> replies{FakeReply::json(envelope(QJsonValue())),
                                   FakeReply::json(envelope(QJsonValue(), 500, "有配置分享使用了这个备份")),
                                   FakeReply::drop()};
    // Both hosts get the same reply, so the outcome is the same whichever host ends up answering.
    m_hosts->primary.on("POST", kDelete, replies[kind]);
    m_hosts->fallback.on("POST", kDelete, replies[kind]);
    BackupListPage* page = listPage(threeBackups());
    QVERIFY(page);
    // Rows 11 and 13 remain. They are served only from now on, so a refetch after a successful
    // delete shows two cards.
    QJsonArray afterDelete = threeBackups();
    afterDelete.removeAt(1);
    m_hosts->primary.on("POST", kList, FakeReply::json(envelope(afterDelete)));
    m_hosts->primary.on("GET", kList, FakeReply::json(envelope(afterDelete)));

    // Row 1 is id 12; its menu has only the delete entry.
    page->moreButton(1)->click();
    QTRY_VERIFY(page->actionMenu() && page->actionMenu()->isOpen());
    QCOMPARE(page->actionMenu()->items().size(), 1);
    QCOMPARE(page->actionMenu()->items().first()->text(), "删除备份");
    page->actionMenu()->items().first()->trigger();
    ContentDialog* dialog = page->deleteDialog();
    QVERIFY(dialog && dialog->isOpen());
    QCOMPARE(dialog->button(ContentDialog::Result::Primary)->text(), "删除");
    QCOMPARE(dialog->button(ContentDialog::Result::Close)->text(), "取消");
    // The red button's label reads in every state (it was white on light pink).
    for (ButtonState state : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed}) {
        const RenderedLook look = renderedLook(dialog->button(ContentDialog::Result::Primary), state);
        QVERIFY2(look.ratio >= kMinTextContrast, stateName(state));
        QVERIFY2(look.background.red() > 2 * look.background.green(), qPrintable(look.background.name())); // still red
    }

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    dialog->button(ContentDialog::Result::Primary)->click();
    // The delete request carries the row's id, 12.
    QVERIFY(m_hosts->primary.waitForRequestsTo(kDelete, 1));
    QCOMPARE(m_hosts->primary.requestsTo(kDelete).first().field("backup_id"), "12");
    // On success the dialog closes, one success notice shows and the list is fetched a second
    // time. A refusal closes the dialog with the service's message and no refetch. A dropped
    // connection leaves the dialog open for another try.
    if (kind == 0) {
        QTRY_VERIFY(!page->deleteDialog());
        QCOMPARE(successes.count(), 1);
        QCOMPARE(successes.at(0).at(0).toString(), "删除成功");
        QTRY_COMPARE(page->cardCount(), 2);
        QCOMPARE(m_hosts->primary.requestCountTo(kList), 2);
    } else if (kind == 1) {
        QTRY_VERIFY(!page->deleteDialog());
        QCOMPARE(errors.at(0).at(0).toString(), "有配置分享使用了这个备份");
        QTest::qWait(200);
        QCOMPARE(page->cardCount(), 3);
        QCOMPARE(m_hosts->primary.requestCountTo(kList), 1);
    } else {
        QTRY_VERIFY(errors.count() > 0);
        QTest::qWait(200);
        QVERIFY(page->deleteDialog() && page->deleteDialog()->isOpen());
        QCOMPARE(page->cardCount(), 3);
        QCOMPARE(successes.count(), 0);
    }
}

void TestBackupPages::listCache()
{
    // rebuildList redraws from the cache with no second request, while refreshList always fetches.
    auto* page = new BackupPage(m_window.get());
    page->show();
    QTRY_COMPARE(page->listPage()->cardCount(), 3);
    page->rebuildList();
    QTRY_COMPARE(page->listPage()->cardCount(), 3);
    QCOMPARE(m_hosts->primary.requestCountTo(kList), 1);
    page->refreshList();
    QTRY_COMPARE(m_hosts->primary.requestCountTo(kList), 2);
    QTRY_COMPARE(page->listPage()->cardCount(), 3);
}

void TestBackupPages::navigationFollowsTheSignIn()
{
    // A count of 0 lets the start button open the upload dialog.
    m_hosts->primary.on("POST", kSlots, FakeReply::json(envelope(QJsonObject{{"count", 0}})));
    TokenMapModel user;
    user.uuid = QStringLiteral("u-1");
    // The user is signed in before the navigation page is built, so it starts on the backup page.
    tokenUserNotifier().loginSuccess(user);
    auto* nav = new BackupNavPage(m_window.get());
    nav->resize(m_window->size());
    nav->show();
    BackupPage* page = nav->backupPage();
    QVERIFY(page);
    page->startButton()->click();
    QTRY_VERIFY(page->uploadDialog());
    QPointer<UploadDialog> dialog = page->uploadDialog();

    // The hourly renewal keeps the page and its dialog.
    emit tokenUserNotifier().changed();
    QCOMPARE(nav->backupPage(), page);
    QVERIFY(dialog && dialog->isOpen());

    // Signing out swaps in the sign-in page and deletes the backup page. The QPointer turning null
    // shows its dialog went with it.
    tokenUserNotifier().logout();
    QTRY_VERIFY(qobject_cast<NeedLoginPage*>(nav->current()));
    QVERIFY(!nav->backupPage());
    QTRY_VERIFY(!dialog);
}

void TestBackupPages::closingTheStripEnlargesTheList()
{
    // As the shells hold it: the slide strip above the page, the page taking the rest.
    auto* shell = new QWidget(m_window.get());
    auto* column = new QVBoxLayout(shell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // slideBox is the strip shared with the shells; the page gets stretch 1 and so all remaining
    // height.
    column->addWidget(slideBox());
    auto* page = new BackupPage;
    column->addWidget(page, 1);
    shell->resize(m_window->size());
    shell->show();
    QTRY_COMPARE(page->listPage()->cardCount(), 3);
    QTRY_VERIFY(page->listBox()->height() > 0);
    const int shown = page->listBox()->height();
    slideNotifier().close();
    // Closing the strip must hand its space to the list box, which the test expects to grow by
    // exactly 108 pixels.
    QTRY_COMPARE(page->listBox()->height(), shown + 108);
    // The box reaches the page's bottom and the list fills it above the bottom line.
    QCOMPARE(page->listBox()->geometry().bottom(), page->height() - 1);
    // The list page and the bottom label together fill the box, and the label is empty here.
    QCOMPARE(page->listPage()->height() + page->bottomLabel()->height(), page->listBox()->height());
    QVERIFY(page->bottomLabel()->text().isEmpty());
}

void TestBackupPages::screenshot()
{
    AppTheme::instance().apply(*qApp);
    // The strip is closed so the pictures show only the page.
    slideNotifier().close();
    for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)}) {
        // Stale before each size, so each page fetches and lays out its three cards.
        setBackupListDirty(true);
        m_window->resize(size);
        auto* page = new BackupPage(m_window.get());
        page->resize(size);
        page->show();
        QTRY_COMPARE(page->listPage()->cardCount(), 3);
        // A short wait before the grab lets the last layout pass finish.
        QTest::qWait(100);
        const QString path = QStringLiteral(ZORVU_SHOT_DIR "/backup_page_%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(page->grab().save(path));
        delete page;
    }
}

QTEST_MAIN(TestBackupPages)
#include "tst_backup_pages.moc"
