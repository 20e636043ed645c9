/*
 * Exercises Start114Page against a fake proxy that the fixture installs; the fake records each
 * call and prints a ready line. The page polls its port on a timer, shortened here to 100 ms, and
 * emits portChecked after each check. It treats any listener on the port as running, and its
 * console switch, option switches and port field start, stop or restart the proxy. The tests watch
 * the recorded calls and their arguments, whether processes are alive, the port's listening state,
 * the error notices and the shared console buffer. Pages are top-level widgets owned by a
 * unique_ptr in each test, so dropping one shows what outlives the page.
 */
#include "launch_fixture.h"

#include "core/console/proxy_console.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/launch_common.h"
#include "launch/page_114.h"
#include "launch/set_realmlist_page.h"
#include "launch/velmo_proxy.h"
#include "platform/ports.h"
#include "support/free_port.h"
#include "ui/card_highlight.h"
#include "ui/file_pickers.h"
#include "ui/info_bar.h"
#include "ui/toggle_switch.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// The keys passed to setUpVelmo114 in init, which gives back the port the page uses.
const QList<StoreKeys> kKeys{
    StoreKeys::realmlist,            StoreKeys::realmlistStandbyList,  StoreKeys::clientPath_114,
    StoreKeys::accountName,          StoreKeys::hermesProxyAccountDataDir_114, StoreKeys::velmoProxyRename_114,
    StoreKeys::velmoProxyPort,       StoreKeys::velmoSpecialSetting3,  StoreKeys::velmoSpecialSetting4,
    StoreKeys::velmoSpecialSetting5, StoreKeys::cloudSaveAccountData_114, StoreKeys::velmoPrintDebugLog,
};

// Collects the titles of bars of every severity, unlike a filter on errors only.
QStringList infoBarTitles(QWidget* page)
{
    QStringList out;
    for (InfoBar* bar : page->findChildren<InfoBar*>())
        out << bar->title();
    return out;
}

// The page takes ports up to 20000 only, below the system's own picks.
int freeLowPort()
{
    // Up to 100 random tries; it returns 0 if none fits, and callers require a positive port.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The range is 15000 to 19989, so even port+3 ends at most at 19992 and stays within the
        // page's upper bound of 20000.
        const int port = 15000 + int(QRandomGenerator::global()->bounded(4990));
        // Four consecutive ports have to be free, port and the three above it.
        if (!isPortListening(port) && !isPortListening(port + 1) && !isPortListening(port + 2)
            && !isPortListening(port + 3))
            return port;
    }
    return 0;
}

} // namespace

class TestPage114 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshSettings();
    void consoleSwitchStartsAndStops();
    void consoleSwitchReusesOurListener();
    void failedStartShowsRunningUntilTheSecondCheck();
    void portTypedWhileRunningStopsTheProxy();
    void portFieldRefusesBadPorts_data();
    void portFieldRefusesBadPorts();
    void preCastRestartsWithTheNewOption();
    void preCastWithoutRealmOnlyNotifies();
    void debugSwitchStopsWithoutRestart();
    void foreignListenerKeepsTheSwitch();
    void executablePicker_data();
    void executablePicker();
    void folderPickerStoresAndRestarts();
    void realmChangeRewritesRealmTxt();
    void accountRow();
    void leavingThePageLeavesTheProxy();

private:
    std::unique_ptr<Start114Page> makePage();
    ToggleSwitch* toggle(Start114Page* page, const char* name) const;
    // Waits for the nth recorded proxy call on m_port and returns its process id; the tests
    // require it to be positive.
    qint64 waitForListeningCall(int n) { return zorvu::test::waitForListeningCall(m_proxy, n, m_port); }
    bool waitForRunning(Start114Page* page, bool running);
    // Starts a listener on the page's port from another folder, so the port is held by something
    // other than the fake proxy.
    qint64 startForeignListener() { return m_fx.startListener(m_fx.path("elsewhere"), m_port); }

    LaunchFixture m_fx;
    QString m_program;
    QString m_clientExe;
    QString m_proxy;
    // The port set up in init that the page starts from.
    int m_port = 0;
    FakePickers m_pickers;
};

void TestPage114::initTestCase()
{
    // The interval is static, so it is set before any page exists; one test changes it briefly and
    // puts it back.
    Start114Page::setPortPollInterval(100ms);
    setFilePickers(&m_pickers);
}

void TestPage114::init()
{
    QVERIFY(m_fx.setUp({"tools/velmo-proxy"}));
    m_program = m_fx.program();
    m_clientExe = m_fx.path("client/_classic_era_/WowClassic.exe");
    m_pickers.reset();

    m_port = setUpVelmo114(kKeys, m_clientExe);
    QVERIFY(m_port > 0);
    // The fake proxy prints this ready line, which later tests look for in the console.
    m_proxy = m_fx.installVelmoProxy({{"velmo ready\n", 0, false}});
    QVERIFY(!m_proxy.isEmpty());
}

void TestPage114::cleanup()
{
    // Pages are local to each test and are already gone by now, so only the fixture has to be torn
    // down.
    m_fx.tearDown();
}

std::unique_ptr<Start114Page> TestPage114::makePage()
{
    // The page has no parent; the unique_ptr is its only owner.
    auto page = std::make_unique<Start114Page>();
    page->resize(900, 1400);
    page->show();
    return page;
}

ToggleSwitch* TestPage114::toggle(Start114Page* page, const char* name) const
{
    // Looks the switch up by its object name; a name that does not match gives nullptr.
    return page->findChild<ToggleSwitch*>(QString::fromLatin1(name));
}

bool TestPage114::waitForRunning(Start114Page* page, bool running)
{
    ToggleSwitch* console = toggle(page, "consoleSwitch");
    // Requires the page's state and the console switch to agree, within 5 seconds.
    return QTest::qWaitFor([&] { return page->isRunning() == running && console->isChecked() == running; }, 5000);
}

void TestPage114::freshSettings()
{
    Store store = Store::getInstance();
    store.remove(StoreKeys::clientPath_114);
    store.remove(StoreKeys::velmoProxyPort);
    auto page = makePage();
    const S& s = S::current();

    QCOMPARE(page->findChild<QLabel*>("clientPathLabel")->text(), QString("- 路径未设置 -"));
    QCOMPARE(page->findChild<QLabel*>("accountDataDirLabel")->text(), QString("- 读取异常 -"));
    // With no stored port, the field shows 9000.
    QCOMPARE(page->findChild<QLineEdit*>("portField")->text(), QString("9000"));
    QCOMPARE(page->findChild<QLabel*>("accountLabel")->text(), "- " + s.optional() + " -");
    for (const char* name : {"preCastSwitch", "cloudSyncSwitch", "acceleratorSwitch", "debugSwitch"}) {
        QVERIFY2(!toggle(page.get(), name)->isChecked(), name);
        QCOMPARE(toggle(page.get(), name)->content(), s.Close());
    }
    QCOMPARE(toggle(page.get(), "consoleSwitch")->content(), s.NotStarted());
    // Nothing was stored by opening the page.
    QVERIFY(!store.getInt(StoreKeys::velmoProxyPort));
    QVERIFY(!store.getString(StoreKeys::hermesProxyAccountDataDir_114));
}

void TestPage114::consoleSwitchStartsAndStops()
{
    auto page = makePage();
    ToggleSwitch* console = toggle(page.get(), "consoleSwitch");
    QVERIFY(waitForRunning(page.get(), false));
    // Old text in the buffer proves that a fresh start clears it before writing its header.
    velmoProxyConsole().add("old output\n");

    console->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    QVERIFY(waitForRunning(page.get(), true));
    QCOMPARE(console->content(), S::current().Started());
    // The console card follows the buffer: header of the fresh start and the proxy's output.
    QTRY_VERIFY(page->console()->text().endsWith("velmo ready\n"));
    QVERIFY(page->console()->text().startsWith("Zorvu v"));
    // Later checks keep it on while the proxy runs.
    QSignalSpy checks(page.get(), &Start114Page::portChecked);
    // Two checks after the start both keep the switch on, because the proxy is listening.
    QTRY_VERIFY(checks.count() >= 2);
    QVERIFY(console->isChecked());

    console->click();
    QTRY_VERIFY(!isPortListening(m_port));
    QTRY_VERIFY(!processAlive(pid));
    QVERIFY(waitForRunning(page.get(), false));
    QCOMPARE(console->content(), S::current().NotStarted());
    // Stopping the proxy also empties the console.
    QCOMPARE(page->console()->text(), QString());
}

void TestPage114::consoleSwitchReusesOurListener()
{
    // The proxy is started without the page, so the page finds it already running when it loads.
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);

    auto page = makePage();
    QVERIFY(waitForRunning(page.get(), true));
    velmoProxyConsole().add("output\n");
    // The switch shows off (as before a check has seen the proxy) and is turned on.
    ToggleSwitch* console = toggle(page.get(), "consoleSwitch");
    // The switch is forced off, so the click below is an attempt to start the proxy again.
    console->setChecked(false);
    console->click();
    QTRY_COMPARE(velmoProxyConsole().text(), QString());
    QVERIFY(console->isChecked());
    QTest::qWait(300);
    // The listener is reused: there is still only one recorded call, the first process is alive,
    // and the console was cleared.
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
    QVERIFY(processAlive(pid));
    QVERIFY(waitForRunning(page.get(), true));
}

void TestPage114::failedStartShowsRunningUntilTheSecondCheck()
{
    // An empty realm list makes a start fail with a notice.
    Store::getInstance().setString(StoreKeys::realmlist, QString());
    // Checks only when the test asks for them.
    Start114Page::setPortPollInterval(1h);
    auto page = makePage();
    Start114Page::setPortPollInterval(100ms);
    QSignalSpy checks(page.get(), &Start114Page::portChecked);
    QTRY_COMPARE(checks.count(), 1); // the check of the first load

    QSignalSpy errors(&errAlert(), &Notice::notified);
    ToggleSwitch* console = toggle(page.get(), "consoleSwitch");
    console->click();
    QTRY_COMPARE(texts(errors), QStringList{S::current().ServerAddress() + "未设置"});
    QVERIFY(console->isChecked());
    // The first check after the switch is skipped: the proxy gets time to bind.
    page->velmoProxyTimerFunc();
    QTest::qWait(200);
    QCOMPARE(checks.count(), 1);
    QVERIFY(console->isChecked());
    // The second call performs a real check; nothing is listening, so the switch turns off.
    page->velmoProxyTimerFunc();
    QTRY_COMPARE(checks.count(), 2);
    QVERIFY(!console->isChecked());
    QCOMPARE(console->content(), S::current().NotStarted());
}

void TestPage114::portTypedWhileRunningStopsTheProxy()
{
    auto page = makePage();
    toggle(page.get(), "consoleSwitch")->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    QVERIFY(waitForRunning(page.get(), true));

    const int newPort = freeLowPort();
    QVERIFY(newPort > 0);
    QLineEdit* field = page->findChild<QLineEdit*>("portField");
    field->selectAll();
    // Typing one digit at a time; each keystroke is its own change, and each one stops the proxy
    // if it is running.
    QTest::keyClicks(field, QString::number(newPort));
    QTRY_VERIFY(!processAlive(pid));
    QVERIFY(!isPortListening(m_port));
    QVERIFY(waitForRunning(page.get(), false));
    QCOMPARE(page->port(), newPort);
    QCOMPARE(field->text(), QString::number(newPort));
    // The new port is stored, and the proxy stays stopped.
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoProxyPort), std::optional<qint64>(newPort));
    // Not started again.
    QTest::qWait(300);
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
}

void TestPage114::portFieldRefusesBadPorts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("port"); // 0: the previous port stays

    QTest::newRow("9100") << "9100" << 9100;
    QTest::newRow("upper bound") << "20000" << 20000;
    QTest::newRow("lower bound") << "1" << 1;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("above the bound") << "20001" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("emptied") << "" << 0;
}

void TestPage114::portFieldRefusesBadPorts()
{
    QFETCH(QString, typed);
    QFETCH(int, port);

    // A stored 9200 is the value that a refused entry falls back to.
    Store::getInstance().setInt(StoreKeys::velmoProxyPort, 9200);
    auto page = makePage();
    QLineEdit* field = page->findChild<QLineEdit*>("portField");
    field->selectAll();
    // Pasted: one change of the whole text (typing checks every keystroke on its own).
    if (typed.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Delete);
    } else {
        QGuiApplication::clipboard()->setText(typed);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    // For example, "20001" is refused, so the field shows "9200" again with the cursor at the end
    // (position 4), and 9200 is stored.
    const int expected = port ? port : 9200;
    QCOMPARE(page->port(), expected);
    QCOMPARE(field->text(), QString::number(expected));
    QCOMPARE(field->cursorPosition(), field->text().size());
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoProxyPort), std::optional<qint64>(expected));
    const QStringList bars = infoBarTitles(page.get());
    if (port)
        QVERIFY(bars.isEmpty());
    else
        QVERIFY(!bars.isEmpty() && QSet<QString>(bars.begin(), bars.end()) == QSet<QString>{"请输入数字,长度在1-20000之间"});
}

void TestPage114::preCastRestartsWithTheNewOption()
{
    auto page = makePage();
    QVERIFY(waitForRunning(page.get(), false));
    // The switch stores the option and starts the proxy even though it was stopped, passing the
    // new value as an argument.
    toggle(page.get(), "preCastSwitch")->click();
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoSpecialSetting3), std::optional<qint64>(1));
    QVERIFY(waitForListeningCall(1) > 0);
    QVERIFY(readRecordedArgs(m_proxy).value(0).contains("-velmoSpecialSetting3=1"));
    QVERIFY(waitForRunning(page.get(), true));

    // Off again: stored, and the running proxy replaced by one with the option off.
    const qint64 first = readRecordedCalls(m_proxy).value(0).pid;
    // Turning the switch off starts a second proxy with =0 and ends the first one.
    toggle(page.get(), "preCastSwitch")->click();
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoSpecialSetting3), std::optional<qint64>(0));
    QVERIFY(waitForListeningCall(2) > 0);
    QVERIFY(readRecordedArgs(m_proxy).value(1).contains("-velmoSpecialSetting3=0"));
    QTRY_VERIFY(!processAlive(first));
}

void TestPage114::preCastWithoutRealmOnlyNotifies()
{
    Store::getInstance().setString(StoreKeys::realmlist, QString());
    auto page = makePage();
    QSignalSpy errors(&errAlert(), &Notice::notified);
    toggle(page.get(), "preCastSwitch")->click();
    QTRY_COMPARE(texts(errors), QStringList{S::current().ServerAddress() + "未设置"});
    // The option is stored and stays on, but without a realm no proxy is started.
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoSpecialSetting3), std::optional<qint64>(1));
    QVERIFY(toggle(page.get(), "preCastSwitch")->isChecked());
    QTest::qWait(300);
    QVERIFY(readRecordedCalls(m_proxy).isEmpty());
}

void TestPage114::debugSwitchStopsWithoutRestart()
{
    auto page = makePage();
    toggle(page.get(), "consoleSwitch")->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    QVERIFY(waitForRunning(page.get(), true));

    // The debug switch stores its value and stops the running proxy without starting a new one.
    toggle(page.get(), "debugSwitch")->click();
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoPrintDebugLog), std::optional<qint64>(1));
    QTRY_VERIFY(!processAlive(pid));
    QVERIFY(waitForRunning(page.get(), false));
    QTest::qWait(400);
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
    QVERIFY(!page->isRunning());
}

void TestPage114::foreignListenerKeepsTheSwitch()
{
    const qint64 foreign = startForeignListener();
    QVERIFY(foreign > 0);
    auto page = makePage();
    // The check sees only that something listens.
    QVERIFY(waitForRunning(page.get(), true));
    velmoProxyConsole().add("kept\n");

    QSignalSpy errors(&errAlert(), &Notice::notified);
    toggle(page.get(), "consoleSwitch")->click();
    // Starting the proxy is refused with the port-held notice; the switch stays on and the console
    // is not cleared.
    QTRY_COMPARE(texts(errors), QStringList{portHeldNotice(m_port)});
    QVERIFY(toggle(page.get(), "consoleSwitch")->isChecked());
    QCOMPARE(velmoProxyConsole().text(), QString("kept\n"));

    toggle(page.get(), "debugSwitch")->click();
    // The debug switch hits the same held port, so a second notice follows and the foreign process
    // survives.
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(texts(errors).value(1), portHeldNotice(m_port));
    QTest::qWait(300);
    QVERIFY(page->isRunning());
    QVERIFY(processAlive(foreign));
    QVERIFY(readRecordedCalls(m_proxy).isEmpty());
}

void TestPage114::executablePicker_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("accepted");

    // The name is matched without regard to case; an empty answer stands for a cancelled dialog.
    QTest::newRow("upper case name") << "WOWCLASSIC.EXE" << true;
    QTest::newRow("exact name") << "WowClassic.exe" << true;
    QTest::newRow("another client") << "Wow.exe" << false;
    QTest::newRow("cancelled") << "" << false;
}

void TestPage114::executablePicker()
{
    QFETCH(QString, picked);
    QFETCH(bool, accepted);

    Store::getInstance().remove(StoreKeys::clientPath_114);
    auto page = makePage();
    const QString path = picked.isEmpty() ? QString() : m_fx.path("game/_classic_era_/" + picked);
    m_pickers.answers = {path};
    page->findChild<QPushButton*>("clientPathButton")->click();
    QCOMPARE(m_pickers.fileCalls, 1);

    QLabel* label = page->findChild<QLabel*>("clientPathLabel");
    QLabel* folder = page->findChild<QLabel*>("accountDataDirLabel");
    if (accepted) {
        QCOMPARE(label->text(), path);
        QCOMPARE(Store::getInstance().getString(StoreKeys::clientPath_114), std::optional<QString>(path));
        // The proxy's own folder is shown and made, but stored only with the next change.
        const QString proxyDir = QDir::toNativeSeparators(m_program + "/tools/velmo-proxy");
        QCOMPARE(folder->text(), proxyDir);
        QVERIFY(QFileInfo(proxyDir).isDir());
        // An empty string is stored, which is different from no value at all.
        QCOMPARE(Store::getInstance().getString(StoreKeys::hermesProxyAccountDataDir_114), std::optional<QString>(QString()));
        QVERIFY(infoBarTitles(page.get()).isEmpty());
    } else {
        QCOMPARE(label->text(), QString("- 路径未设置 -"));
        QCOMPARE(folder->text(), QString("- 读取异常 -"));
        QVERIFY(!Store::getInstance().getString(StoreKeys::clientPath_114));
        // A cancel adds no bar; a wrong file adds exactly one error bar.
        const QStringList expected = picked.isEmpty()
            ? QStringList()
            : QStringList{"路径设置错误，请选择: 游戏目录\\_classic_era_\\WoWClassic.exe"};
        QCOMPARE(infoBarTitles(page.get()), expected);
    }
}

void TestPage114::folderPickerStoresAndRestarts()
{
    auto page = makePage();
    const QString chosen = m_fx.path("account-data");
    m_pickers.answers = {chosen};
    page->findChild<QPushButton*>("accountDataDirButton")->click();
    QCOMPARE(page->findChild<QLabel*>("accountDataDirLabel")->text(), chosen);
    QCOMPARE(Store::getInstance().getString(StoreKeys::hermesProxyAccountDataDir_114), std::optional<QString>(chosen));
    QVERIFY(waitForListeningCall(1) > 0);
    // A new folder is stored and passed to the restarted proxy as -AccountDataDir.
    QVERIFY(readRecordedArgs(m_proxy).value(0).contains("-AccountDataDir=" + chosen));

    // The same folder again changes nothing.
    m_pickers.answers = {chosen};
    page->findChild<QPushButton*>("accountDataDirButton")->click();
    // The wait gives any restart time to appear; picking the same folder again must not add a
    // call.
    QTest::qWait(400);
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
}

void TestPage114::realmChangeRewritesRealmTxt()
{
    auto page = makePage();
    auto* realm = page->findChild<SetRealmlistPage*>();
    QVERIFY(realm);
    realm->pressActionButton();
    QLineEdit* edit = page->findChild<QLineEdit*>("realmAddressEdit");
    QVERIFY(edit && edit->isVisible());
    edit->selectAll();
    QTest::keyClicks(edit, "new.example.test:4000:x");
    realm->pressActionButton();
    // Only the first two colon-separated parts are written: "new.example.test:4000:x" becomes
    // "new.example.test:4000".
    QCOMPARE(readFile(m_program + "/tools/velmo-proxy/realm.txt"), QByteArray("new.example.test:4000"));
    // No restart for a realm change: the proxy reads the file.
    QTest::qWait(300);
    QVERIFY(readRecordedCalls(m_proxy).isEmpty());
}

void TestPage114::accountRow()
{
    auto page = makePage();
    QPushButton* button = page->findChild<QPushButton*>("accountButton");
    QLineEdit* edit = page->findChild<QLineEdit*>("accountEdit");
    QLabel* label = page->findChild<QLabel*>("accountLabel");
    QVERIFY(!edit->isVisible());
    button->click();
    QVERIFY(edit->isVisible());
    QCOMPARE(button->text(), S::current().Save());
    QTest::keyClicks(edit, "hero");
    // account() follows the text while it is being typed, before anything is stored.
    QCOMPARE(page->account(), QString("hero"));
    // Typing alone stores nothing.
    QVERIFY(!Store::getInstance().getString(StoreKeys::accountName));
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!edit->isVisible());
    QCOMPARE(label->text(), QString("hero"));
    QCOMPARE(Store::getInstance().getString(StoreKeys::accountName), std::optional<QString>("hero"));
}

void TestPage114::leavingThePageLeavesTheProxy()
{
    auto page = makePage();
    toggle(page.get(), "consoleSwitch")->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    // Destroying the page does not stop the proxy; the process and its port are both still alive
    // after 400 ms.
    page.reset();
    QTest::qWait(400);
    QVERIFY(processAlive(pid));
    QVERIFY(isPortListening(m_port));
    // The console still collects for the next page.
    QVERIFY(velmoProxyConsole().text().contains("velmo ready"));
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_MAIN(TestPage114)
#include "tst_page114.moc"
