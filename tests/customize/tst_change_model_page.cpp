/*
 * Drives the model-modifier pages for each client type: their command lists, the page class and
 * header chosen per type, guide links, the switches and port field bound to the controller, the
 * console view, and the account-encryption dialog that writes an account file and restarts the
 * proxy. A launch fixture installs a fake proxy tool and a fake game executable whose script
 * records its calls and arguments. The web and URL openers are replaced, so opened links are
 * collected in m_opened instead of launched. init gives each test a free port and cleared mode,
 * simulate and console state; cleanup logs out and tears the fixture down.
 */
#include "../launch/launch_fixture.h"

#include "core/account/login_state.h"
#include "core/console/proxy_console.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/settings/store.h"
#include "customize/change_model_page.h"
#include "customize/model_modifier.h"
#include "launch/velmo_proxy.h"
#include "platform/ports.h"
#include "support/free_port.h"
#include "ui/card_highlight.h"
#include "ui/content_dialog.h"
#include "ui/info_bar.h"
#include "ui/toggle_switch.h"
#include "ui/web_link.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// The uuid the dialog tests log in with; the restarted proxy's fifth recorded argument carries it
// as -uuid=.
const QString kPageUuid = QStringLiteral("uuid-page-3c1d");

// The 28 commands, written out once more so a slip in the constant shows.
const QString kCommands = QStringLiteral(
    ".zorvu npcquery <npc_id>  (通过NPC_ID查询DisplayId)\n.zorvu itemquery <item_id>  (通过ITEM_ID查询DisplayId)\n"
    ".zorvu gameobjectquery <物件_id>  (通过物件ID查询DisplayId)\n.zorvu info  (查看当前玩家与目标的模型)\n"
    ".zorvu reset  (重置所有修改)\n.zorvu gender <性别编号>  (修改性别)\n.zorvu race <种族编号> <safe>  (修改种族)\n"
    ".zorvu skin <皮肤编号> (修改皮肤)\n.zorvu face <脸型编号> (修改脸型)\n.zorvu hair <头发编号> (修改头发)\n"
    ".zorvu haircolor <头发颜色编号> (修改发色)\n.zorvu features <特征/面纹编号> (修改面纹)\n"
    ".zorvu morph <DisplayId> (修改模型)\n.zorvu morphentry <entryId> (修改模型)\n.zorvu mount <坐骑DisplayId> (修改坐骑)\n"
    ".zorvu enablesm/disablesm  (智能变形开/关)\n.zorvu item <slotId> <itemId>   (修改装备模型)\n"
    ".zorvu scale <0.5-3.0>  (修改模型大小)\n.zorvu morphother <旧DisplayId> <新DisplayId>   (万物模型替换)\n"
    ".zorvu scaleother <DisplayId> <0.5-3.0>  (万物模型大小)\n.zorvu enchant <武器编号1/2> <附魔效果ID> (修改武器附魔)\n"
    ".zorvu morphpet <displayId> (宠物模型替换)\n.zorvu morphpetentry <entryId> (宠物模型替换)\n"
    ".zorvu scalepet  <0.5 - 3> (宠物模型大小)\n"
    ".zorvu shapeshift <自身某个形态的displayId> <想要修改的displayId> (姿态模型替换，德鲁伊狂喜)\n"
    ".zorvu weather <0 - 3> <0.00 - 1.00> (修改天气)\n.zorvu ammo <DisplayId>  (修改子弹/箭模型)\n"
    ".zorvu morphtarget  (修改成当前目标)\n");

// Bars may sit on the window rather than the page.
QStringList windowInfoBarTitles(QWidget* root)
{
    QStringList out;
    // Searches from the top-level window, so bars parented to the window are found as well as
    // those on the page.
    for (InfoBar* bar : root->window()->findChildren<InfoBar*>())
        out << bar->title();
    return out;
}

QString commandText(QWidget* page)
{
    auto* label = page->findChild<QLabel*>("commandText");
    // A marker text instead of an empty string, so a missing label never matches an expected list.
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class TestChangeModelPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLists_data();
    void commandLists();
    void sectionPageForEachType_data();
    void sectionPageForEachType();
    void linksFallBackToTheHomeAddress();
    void switchesFollowTheController();
    void consoleShowsEarlierOutput();
    void encryptWithoutUserOpensNoDialog();
    void dialogRefusesAndKeepsItsTexts();
    void dialogSavesAndRestartsTheProxy();
    void openFolderCreatesIt();
    void screenshots();

private:
    // Builds the program folder with tools/velmo-proxy in init and removes it in tearDown.
    LaunchFixture m_fx;
    // Path of the fake game script inside the proxy folder; its recorded calls and arguments show
    // whether, and with which port and uuid, it was started.
    QString m_wow;
    // A free port found in init and stored as the 1.12 proxy port setting.
    int m_port = 0;
    // URLs the replaced openers were asked to open, in call order; cleared in init.
    QList<QUrl> m_opened;
};

void TestChangeModelPage::initTestCase()
{
    // A short polling interval and starting window keep port checks and start-up waits within a
    // test's timeouts.
    ModelModifierController::setPortCheckInterval(100ms);
    ModelModifierController::setStartingWindow(300ms);
    setProxyCopyHook([] { return Velmo::velmoProxyCopy(); });
    // Both openers record the URL and report success, so link and folder clicks open nothing
    // outside the test.
    setWebOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    setUrlOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
}

void TestChangeModelPage::init()
{
    QVERIFY(m_fx.setUp({"tools/velmo-proxy"}));
    // The settings keys set below are the cm112 ones, matching this client type.
    setCurrentClientVersionType(ClientType::V112);
    m_port = freePort();
    Store store = Store::getInstance();
    store.setInt(StoreKeys::cm112ProxyPort, m_port);
    // Removing the mode and simulate keys leaves their defaults for tests that do not set them.
    store.remove(StoreKeys::cm112Mode);
    store.remove(StoreKeys::cm112SimulateEnglishClient);
    cm112ProxyConsole().clear();
    m_opened.clear();

    FakeToolScript script;
    // The fake reads the port to listen on from the argument starting with this prefix, which
    // waitForListeningCall later checks.
    script.listenArgPrefix = "-ListenPort=";
    const QString dir = m_fx.program() + "/tools/velmo-proxy";
    // Installs a fake VelmoProxy.exe in the proxy folder; an empty result means the install
    // failed.
    QVERIFY(!installFakeTool(dir, "VelmoProxy.exe", script).isEmpty());
    m_wow = dir + "/WoW.exe";
    QVERIFY(writeFakeToolScript(m_wow, script));
    // Registers m_wow with the fixture so what was started from it is ended at tear-down.
    m_fx.endStartsAtTearDown(m_wow);
}

void TestChangeModelPage::cleanup()
{
    // Logging out here leaves no user for the next test, since init does not touch the login.
    tokenUserNotifier().logout();
    m_fx.tearDown();
}

void TestChangeModelPage::commandLists_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // A leading line that only the 1.12.1 and 3.3.5 lists begin with.
    const QString lead = QStringLiteral("开启改模型和1.14客户端一样，可以看懂敌对阵营说话\n");
    QTest::newRow("1.12.1") << ClientType::V112 << lead + kCommands;
    QTest::newRow("3.3.5") << ClientType::V335 << lead + kCommands;
    QTest::newRow("1.14.2") << ClientType::V114 << kCommands;
    QTest::newRow("2.5.3") << ClientType::V253 << kCommands;
}

void TestChangeModelPage::commandLists()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    std::unique_ptr<QWidget> page(createChangeModelPage(type));
    QVERIFY(page);
    // Each command ends in a newline, so after taking away the leading line's newline for 1.12.1
    // and 3.3.5, every list counts 28.
    QCOMPARE(expected.count('\n') - (type == ClientType::V112 || type == ClientType::V335 ? 1 : 0), 28);
    QCOMPARE(commandText(page.get()), expected);
    // The shared command constant itself never carries the leading line.
    QCOMPARE(modelModifierCommands(), kCommands);
}

void TestChangeModelPage::sectionPageForEachType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("header");
    QTest::newRow("1.12.1") << ClientType::V112 << "zorvu::ChangeModel112Page" << "Zorvu模型修改器 - 经典旧世";
    // The community-realm type gets the same page class and header as 1.12.1.
    QTest::newRow("community realm") << ClientType::Turtle << "zorvu::ChangeModel112Page" << "Zorvu模型修改器 - 经典旧世";
    QTest::newRow("2.4.3") << ClientType::V243 << "zorvu::ChangeModel243Page" << "Zorvu模型修改器 - 特别迟(TBC)";
    QTest::newRow("3.3.5") << ClientType::V335 << "zorvu::ChangeModel335Page" << "Zorvu模型修改器 - 忘了开(WLK)";
    // The 1.14.2, 2.5.3 and 3.4.3 pages have no PageHeader, so their title compares as an empty
    // string.
    QTest::newRow("1.14.2") << ClientType::V114 << "zorvu::ChangeModel114Page" << "";
    QTest::newRow("2.5.3") << ClientType::V253 << "zorvu::ChangeModel253Page" << "";
    QTest::newRow("3.4.3") << ClientType::V343 << "zorvu::ChangeModel343Page" << "";
}

void TestChangeModelPage::sectionPageForEachType()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    QFETCH(QString, header);
    std::unique_ptr<QWidget> page(createChangeModelPage(type));
    QVERIFY(page);
    QCOMPARE(QString(page->metaObject()->className()), className);
    auto* title = page->findChild<PageHeader*>();
    QCOMPARE(title ? title->title() : QString(), header);
    if (type == ClientType::Turtle) {
        // The same settings and proxy as type 1.
        auto* p = static_cast<ChangeModelPage*>(page.get());
        QCOMPARE(p->controller()->family(), ModelModifierFamily::V112);
        // Loading finishes later, so it is polled before the port is read.
        QTRY_VERIFY(p->controller()->isLoaded());
        // The port stored under the 1.12 key in init, proving this type shares those settings.
        QCOMPARE(p->controller()->port(), m_port);
    }
}

void TestChangeModelPage::linksFallBackToTheHomeAddress()
{
    // The test service configuration has neither guide.
    ChangeModel112Page page;
    // Without guide addresses in the configuration, each of the three buttons falls back to the
    // same address.
    page.findChild<QPushButton*>("usageGuideLink")->click();
    page.findChild<QPushButton*>("commandReferenceLink")->click();
    ChangeModel114Page info;
    info.findChild<QPushButton*>("commandReferenceLink")->click();
    const QUrl home(changeModelBookAddress("change_model_book_1"));
    QCOMPARE(m_opened, QList<QUrl>({home, home, home}));
    // The fallback must be a web address, not an empty or local URL.
    QVERIFY(home.scheme().startsWith("http"));
}

void TestChangeModelPage::switchesFollowTheController()
{
    // Mode 7 and simulate 1 are stored before the page exists, so the switches can only get them
    // from the controller's load.
    Store::getInstance().setInt(StoreKeys::cm112Mode, 7);
    Store::getInstance().setInt(StoreKeys::cm112SimulateEnglishClient, 1);
    ChangeModel112Page page;
    page.resize(1000, 900);
    page.show();
    QTRY_VERIFY(page.controller()->isLoaded());
    // A mode other than 2 shows the compatibility switch off.
    QVERIFY(!page.findChild<ToggleSwitch*>("compatibilitySwitch")->isChecked());
    QVERIFY(page.findChild<ToggleSwitch*>("simulateSwitch")->isChecked());
    QVERIFY(!page.findChild<ToggleSwitch*>("runSwitch")->isChecked());
    QCOMPARE(page.findChild<QLineEdit*>("portField")->text(), QString::number(m_port));

    // The port field refuses with an info bar and shows the old port again.
    auto* field = page.findChild<QLineEdit*>("portField");
    field->selectAll();
    QTest::keyClicks(field, "x");
    // The refused letter leaves the field showing the stored port again.
    QCOMPARE(field->text(), QString::number(m_port));
    QVERIFY(windowInfoBarTitles(&page).contains("请输入数字,长度在1-20000之间"));

    // No user: the run switch falls back to off with a refusal.
    page.findChild<ToggleSwitch*>("runSwitch")->click();
    QTRY_VERIFY(windowInfoBarTitles(&page).contains("请先登录Zorvu账号"));
    QTRY_VERIFY(!page.findChild<ToggleSwitch*>("runSwitch")->isChecked());
    // The fake executable recorded no start, so the refusal came before any launch.
    QCOMPARE(readRecordedCalls(m_wow).size(), 0);
}

void TestChangeModelPage::consoleShowsEarlierOutput()
{
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("line %1\n").arg(i);
    cm112ProxyConsole().add(longText);
    ChangeModel112Page page;
    page.resize(1000, 900);
    page.show();
    auto* console = page.findChild<CardHighlight*>("modelModifierConsole");
    QCOMPARE(console->text(), longText);
    // The text area keeps a fixed 134-pixel height, far less than 200 lines, so its scroll bar
    // gets a range.
    QCOMPARE(console->textArea()->height(), 134);
    QScrollBar* bar = console->textArea()->verticalScrollBar();
    // The console opens scrolled to its end, showing the latest output.
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    cm112ProxyConsole().add("more\n");
    // Text added while the page is open is appended to what it already shows.
    QCOMPARE(console->text(), longText + "more\n");
}

void TestChangeModelPage::encryptWithoutUserOpensNoDialog()
{
    ChangeModel112Page page;
    page.resize(1000, 900);
    page.show();
    page.findChild<QPushButton*>("encryptButton")->click();
    // No dialog is made at all, and the only bar shown is the login request.
    QVERIFY(!page.accountDialog());
    QCOMPARE(windowInfoBarTitles(&page), QStringList{"请先登录Zorvu账号，再进行账号数据加密"});
}

void TestChangeModelPage::dialogRefusesAndKeepsItsTexts()
{
    TokenMapModel user;
    user.uuid = kPageUuid;
    // A user with a uuid but no token is enough to open the dialog.
    tokenUserNotifier().loginSuccess(user);
    ChangeModel243Page page;
    page.resize(1000, 900);
    page.show();
    const QString folder = getAccountTempDir();
    // Removed first, so any file found in it later was written by this test.
    QDir(folder).removeRecursively();

    page.findChild<QPushButton*>("encryptButton")->click();
    ContentDialog* dialog = page.accountDialog();
    QVERIFY(dialog);
    auto* account = dialog->findChild<QLineEdit*>("accountField");
    auto* password = dialog->findChild<QLineEdit*>("passwordField");
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    QTest::keyClicks(account, "someone");
    // Secondary is the save button: with an empty password it refuses and keeps the dialog open.
    dialog->button(ContentDialog::Result::Secondary)->click();
    QVERIFY(windowInfoBarTitles(&page).contains("账号或者密码不可以为空"));
    QVERIFY(page.accountDialog());

    // A name that would leave the folder is refused; nothing is written.
    account->setText("../evil");
    QTest::keyClicks(password, "pw");
    dialog->button(ContentDialog::Result::Secondary)->click();
    QVERIFY(windowInfoBarTitles(&page).contains(QStringLiteral("账号不能包含 / \\ : * ? \" < > | 等字符")));
    QVERIFY(page.accountDialog());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    // ../evil would resolve to evil.avi in the account folder's parent; no such file may exist.
    QVERIFY(!QFile::exists(QFileInfo(folder).path() + "/evil.avi"));

    // Closed without a button, the texts show again; Cancel empties them.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!page.accountDialog());
    page.findChild<QPushButton*>("encryptButton")->click();
    QTRY_VERIFY(page.accountDialog());
    dialog = page.accountDialog();
    // Escape only hid the dialog: both fields come back as typed, including the refused name.
    QCOMPARE(dialog->findChild<QLineEdit*>("accountField")->text(), QString("../evil"));
    QCOMPARE(dialog->findChild<QLineEdit*>("passwordField")->text(), QString("pw"));
    // Primary is the cancel button; after it the fields reopen empty.
    dialog->button(ContentDialog::Result::Primary)->click();
    QTRY_VERIFY(!page.accountDialog());
    page.findChild<QPushButton*>("encryptButton")->click();
    QTRY_VERIFY(page.accountDialog());
    QCOMPARE(page.accountDialog()->findChild<QLineEdit*>("accountField")->text(), QString());
    // None of these refusals started the game executable.
    QCOMPARE(readRecordedCalls(m_wow).size(), 0);
}

void TestChangeModelPage::dialogSavesAndRestartsTheProxy()
{
    TokenMapModel user;
    user.uuid = kPageUuid;
    user.token = "tok";
    tokenUserNotifier().loginSuccess(user);
    ChangeModel112Page page;
    page.resize(1000, 900);
    page.show();
    // The controller must be loaded before the save, so it can start its proxy afterwards.
    QTRY_VERIFY(page.controller()->isLoaded());

    page.findChild<QPushButton*>("encryptButton")->click();
    ContentDialog* dialog = page.accountDialog();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("accountField"), "Player");
    QTest::keyClicks(dialog->findChild<QLineEdit*>("passwordField"), "secret");
    dialog->button(ContentDialog::Result::Secondary)->click();
    QTRY_VERIFY(!page.accountDialog());

    const QString file = getAccountTempDir() + "/Player.avi";
    const QByteArray token = readFile(file);
    // Two dots mean the three parts a token has.
    QCOMPARE(token.count('.'), 2);
    QVERIFY(token.startsWith("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."));
    // Only owner read and write; ReadUser and WriteUser appear too because the current user owns
    // the file.
    QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // The stopped proxy starts so that it reads the new file.
    QVERIFY(waitForListeningCall(m_wow, 1, m_port) > 0);
    // The fifth argument carries the logged-in uuid.
    QCOMPARE(readRecordedArgs(m_wow).value(0).value(4), QString("-uuid=") + kPageUuid);
    // The run switch follows the now-running proxy.
    QTRY_VERIFY(page.findChild<ToggleSwitch*>("runSwitch")->isChecked());

    page.findChild<QPushButton*>("encryptButton")->click();
    QTRY_VERIFY(page.accountDialog());
    // After a save the dialog reopens with both fields empty.
    QCOMPARE(page.accountDialog()->findChild<QLineEdit*>("accountField")->text(), QString());
    QCOMPARE(page.accountDialog()->findChild<QLineEdit*>("passwordField")->text(), QString());
}

void TestChangeModelPage::openFolderCreatesIt()
{
    const QString folder = getAccountTempDir();
    // removeRecursively also returns true when the folder was already absent, so this holds on a
    // first run.
    QVERIFY(QDir(folder).removeRecursively());
    ChangeModel335Page page;
    page.findChild<QPushButton*>("openAccountFolderButton")->click();
    // The click creates the folder and then hands it to the replaced opener.
    QTRY_COMPARE(m_opened.size(), 1);
    QVERIFY(QFileInfo(folder).isDir());
    // Neither group nor others may read the new folder.
    QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void TestChangeModelPage::screenshots()
{
    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the pages at both window sizes.
    const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set ZORVU_SHOT_DIR to save screenshots");
    cm112ProxyConsole().add("Zorvu修改模型器启动中...\nlistening on 13146\n");
    // Two window sizes, a wide one and a small one, for each of the two page kinds: four shots in
    // all.
    for (const QSize size : {QSize(1600, 1000), QSize(950, 700)}) {
        for (int type : {ClientType::V112, ClientType::V114}) {
            std::unique_ptr<QWidget> page(createChangeModelPage(type));
            page->resize(size);
            page->show();
            QTest::qWait(400); // let the layout and the first scroll settle before the grab
            // Each file is named by type number and window size, so the four shots never overwrite
            // each other.
            QVERIFY(page->grab().save(QStringLiteral("%1/change_model_%2_%3x%4.png")
                                          .arg(dir).arg(type).arg(size.width()).arg(size.height())));
        }
    }
}

QTEST_MAIN(TestChangeModelPage)
#include "tst_change_model_page.moc"
