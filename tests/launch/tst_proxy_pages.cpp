/*
 * Qt Test cases that drive the three proxy client pages (1.14.2, 2.5.3 and 3.4.3) against a fake
 * proxy program and check what each page stores, starts, stops and shows. initTestCase installs
 * fake file pickers and fake hosts once. init builds a fresh fixture with a fake proxy that prints
 * one ready line, then prepares 1.14.2. Tests with a family column call setUpFamily again, which
 * clears every page setting, picks a free port range and stores the port, the test realm and the
 * client path. Each test then builds a page with makePage, finds widgets by object name, and
 * checks the settings store, the fake proxy's recorded calls and arguments, the family's console
 * buffer and the error notices.
 */
#include "launch_fixture.h"

#include "core/console/proxy_console.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "launch/launch_114.h"
#include "launch/launch_common.h"
#include "launch/proxy_client_page.h"
#include "launch/set_realmlist_page.h"
#include "launch/velmo_proxy.h"
#include "platform/ports.h"
#include "support/free_port.h"
#include "support/two_hosts.h"
#include "ui/card_highlight.h"
#include "ui/file_pickers.h"
#include "ui/first_paint.h"
#include "ui/app_theme.h"
#include "ui/info_bar.h"
#include "ui/toggle_switch.h"

#include <QClipboard>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// The per-family constants a test needs, so one test body can run unchanged against each family;
// only familyOf fills it.
struct Family {
    VelmoFamily id;
    // Passed to setCurrentClientVersionType so the page code sees this family as current.
    int type;
    StoreKeys clientPathKey;
    StoreKeys realmKey;
    StoreKeys realmListKey;
    StoreKeys portKey;
    StoreKeys accountKey;
    StoreKeys dataDirKey;
    // What the port field and port() show when portKey holds no value, as freshSettings checks.
    int defaultPort;
    QString classicFolder; // where the executable lies in the client
};

// Maps a family id to its keys: 1.14.2 uses the unsuffixed realm and account keys, 2.5.3 the ones
// ending in 70 and 3.4.3 the ones ending in 80, each with its own proxy port key and default port.
Family familyOf(VelmoFamily id)
{
    switch (id) {
    case VelmoFamily::V114:
        return {id, ClientType::V114, StoreKeys::clientPath_114, StoreKeys::realmlist, StoreKeys::realmlistStandbyList,
                StoreKeys::velmoProxyPort, StoreKeys::accountName, StoreKeys::hermesProxyAccountDataDir_114, 9000,
                "_classic_era_"};
    // 2.5.3 and 3.4.3 share the "_classic_" folder, so their executable paths differ only by the
    // fixture folder, not by this field.
    case VelmoFamily::V253:
        return {id, ClientType::V253, StoreKeys::clientPath_253, StoreKeys::realmlist70, StoreKeys::realmlistStandbyList70,
                StoreKeys::velmoProxyPort70, StoreKeys::accountName70, StoreKeys::hermesProxyAccountDataDir_253, 8000,
                "_classic_"};
    case VelmoFamily::V343:
        return {id, ClientType::V343, StoreKeys::clientPath_343, StoreKeys::realmlist80, StoreKeys::realmlistStandbyList80,
                StoreKeys::velmoProxyPort80, StoreKeys::accountName80, StoreKeys::hermesProxyAccountDataDir_343, 7000,
                "_classic_"};
    }
    // Reached only for a value outside the three cases; it recurses once onto V114, whose case
    // returns directly.
    return familyOf(VelmoFamily::V114);
}

// The row tag and id of each family; every data function walks this list, so its order is the
// order the rows run.
const QList<std::pair<const char*, VelmoFamily>> kFamilies{
    {"1.14.2", VelmoFamily::V114},
    {"2.5.3", VelmoFamily::V253},
    {"3.4.3", VelmoFamily::V343},
};

// Every setting the three pages read, the shared ones included.
QList<StoreKeys> allKeys()
{
    // Settings with no per-family key, read by all three pages; the loop then adds six keys per
    // family, 6 + 3 × 6 = 24 keys in all.
    QList<StoreKeys> keys{StoreKeys::velmoProxyRename_114, StoreKeys::velmoSpecialSetting3, StoreKeys::velmoSpecialSetting4,
                          StoreKeys::velmoSpecialSetting5, StoreKeys::cloudSaveAccountData_114, StoreKeys::velmoPrintDebugLog};
    for (const auto& [name, id] : kFamilies) {
        const Family f = familyOf(id);
        keys << f.clientPathKey << f.realmKey << f.realmListKey << f.portKey << f.accountKey << f.dataDirKey;
    }
    return keys;
}

// One row per family, for the tests with no other column.
void addFamilyRows()
{
    // The column name must match the QFETCH(VelmoFamily, family) at the head of each test that
    // uses these rows.
    QTest::addColumn<VelmoFamily>("family");
    for (const auto& [name, id] : kFamilies)
        QTest::newRow(name) << id;
}

// Builds the family's page without sizing or showing it; returns nullptr only for an id outside
// the three cases.
std::unique_ptr<ProxyClientPage> newPage(VelmoFamily id)
{
    switch (id) {
    case VelmoFamily::V114: return std::make_unique<Start114Page>();
    case VelmoFamily::V253: return std::make_unique<Start253Page>();
    case VelmoFamily::V343: return std::make_unique<Start343Page>();
    }
    return nullptr;
}

// The page takes ports up to 20000 only, below the system's own picks.
int freeLowPort()
{
    // Up to 100 random bases; bounded(4990) yields 0 to 4989, so the base lies in 15000 to 19989
    // and base + 3 is at most 19992, inside the page's limit. A base is taken only when all four
    // ports from it are free.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = 15000 + int(QRandomGenerator::global()->bounded(4990));
        if (!isPortListening(port) && !isPortListening(port + 1) && !isPortListening(port + 2)
            && !isPortListening(port + 3))
            return port;
    }
    // Every try hit a listening port; callers check the result is above 0.
    return 0;
}

} // namespace

// The suite's state lives in the fixture members below; tests declared through LAUNCH_ROWS_TEST
// name addFamilyRows as their rows, while the others pair with their own _data slot.
class TestProxyPages : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the whole case.
    void initTestCase();
    // Runs before every test function and every data row.
    void init();
    void cleanup();

    LAUNCH_ROWS_TEST(freshSettings, addFamilyRows)
    LAUNCH_ROWS_TEST(description, addFamilyRows)
    LAUNCH_ROWS_TEST(consoleSwitchStartsAndStops, addFamilyRows)
    LAUNCH_ROWS_TEST(consoleSwitchReusesOurListener, addFamilyRows)
    LAUNCH_ROWS_TEST(failedStartShowsRunningUntilTheSecondCheck, addFamilyRows)
    LAUNCH_ROWS_TEST(portTypedWhileRunningStopsTheProxy, addFamilyRows)
    void portFieldRefusesBadPorts_data();
    void portFieldRefusesBadPorts();
    void optionRestartsWithTheNewValue_data();
    void optionRestartsWithTheNewValue();
    LAUNCH_ROWS_TEST(acceleratorStartsTheCopy, addFamilyRows)
    LAUNCH_ROWS_TEST(optionWithoutRealmOnlyNotifies, addFamilyRows)
    LAUNCH_ROWS_TEST(preCastAndSpecialSettings, addFamilyRows)
    LAUNCH_ROWS_TEST(debugSwitchStopsWithoutRestart, addFamilyRows)
    LAUNCH_ROWS_TEST(foreignListenerKeepsTheSwitch, addFamilyRows)
    void executablePicker_data();
    void executablePicker();
    void defaultFolderThatCannotBeMade();
    LAUNCH_ROWS_TEST(folderPickerStoresAndRestarts, addFamilyRows)
    LAUNCH_ROWS_TEST(realmChangeRewritesRealmTxt, addFamilyRows)
    LAUNCH_ROWS_TEST(accountRow, addFamilyRows)
    LAUNCH_ROWS_TEST(rowsBelowTheFirstPictureFollowIt, addFamilyRows)
    LAUNCH_ROWS_TEST(leavingThePageLeavesTheProxy, addFamilyRows)
    void launchReadsWhatThePageStored_data();
    void launchReadsWhatThePageStored();
    void screenshots();

private:
    // The family's settings: every page setting removed, then a free range of four ports,
    // the test realm and the client executable stored; the family made current.
    void setUpFamily(VelmoFamily id);
    // Builds, sizes and shows the current family's page.
    std::unique_ptr<ProxyClientPage> makePage();
    // Returns null when the page has no switch of that name, as with preCastSwitch on 2.5.3.
    ToggleSwitch* toggle(QWidget* page, const char* name) const;
    // The family's console buffer, which lives outside any page, so output survives a page being
    // destroyed.
    ProxyConsole& console() const { return velmoFamilyConsole(m_family.id); }
    // Waits for the n-th recorded call of the fake proxy to listen on m_port and returns its
    // process id; tests treat a value of 0 or less as failure.
    qint64 waitForListeningCall(int n) { return zorvu::test::waitForListeningCall(m_proxy, n, m_port); }
    // True once both the page's running state and the console switch equal the wanted state.
    bool waitForRunning(ProxyClientPage* page, bool running);
    // Starts a listener from a path other than the proxy's on m_port, so the port is held by a
    // process the page did not start.
    qint64 startForeignListener() { return m_fx.startListener(m_fx.path("elsewhere"), m_port); }
    // Serves the config through the fake primary host and reports whether loading it succeeded.
    bool loadConfig(const QJsonObject& config);

    // Fake service hosts; loadConfig routes the config request to primary.
    std::unique_ptr<TwoHosts> m_hosts;
    LaunchFixture m_fx;
    // The fixture's program folder; the proxy folder tools/velmo-proxy and its realm.txt sit below
    // it.
    QString m_program;
    // Path of the client executable stored for the family; the picker and launch tests rely on its
    // folder.
    QString m_clientExe;
    // The installed fake proxy; its recorded calls and arguments are what the tests read to see
    // whether and how a page started it.
    QString m_proxy;
    // Starts as 1.14.2 so the member is valid before init; setUpFamily replaces it.
    Family m_family = familyOf(VelmoFamily::V114);
    // First port of the range found free for this test; the page and the fake proxy listen on it.
    int m_port = 0;
    // Answers file dialogs from answers and counts calls, so picker tests need no real dialog.
    FakePickers m_pickers;
};

void TestProxyPages::initTestCase()
{
    // A 100 ms poll lets tests see several port checks within the QTRY timeouts;
    // failedStartShowsRunningUntilTheSecondCheck changes it for one page and puts it back.
    ProxyClientPage::setPortPollInterval(100ms);
    // Installed once, globally; init resets its answers and counters per test.
    setFilePickers(&m_pickers);
    m_hosts = std::make_unique<TwoHosts>();
}

void TestProxyPages::init()
{
    // A failed setup ends this test before any page is built.
    QVERIFY(m_fx.setUp({"tools/velmo-proxy"}));
    m_program = m_fx.program();
    m_pickers.reset();
    // The fake proxy prints this line; consoleSwitchStartsAndStops and
    // leavingThePageLeavesTheProxy wait for it in the console.
    m_proxy = m_fx.installVelmoProxy({{"velmo ready\n", 0, false}});
    QVERIFY(!m_proxy.isEmpty());
    // The tests without a family column run as 1.14.2.
    setUpFamily(VelmoFamily::V114);
}

void TestProxyPages::cleanup()
{
    // Called after every test, so each one starts from a fresh fixture.
    m_fx.tearDown();
}

void TestProxyPages::setUpFamily(VelmoFamily id)
{
    // Overwrites everything the previous family set, so a test can call this after init has
    // already prepared 1.14.2.
    m_family = familyOf(id);
    m_clientExe = m_fx.path("client/" + m_family.classicFolder + "/WowClassic.exe");
    setCurrentClientVersionType(m_family.type);
    // Removes all 24 keys first, so no value from another family or test reaches the page.
    removeSettings(allKeys());
    // Four ports are taken, the same count freeLowPort checks.
    m_port = freePortRange(4);
    QVERIFY(m_port > 0);
    Store store = Store::getInstance();
    store.setInt(m_family.portKey, m_port);
    store.setString(m_family.realmKey, kRealm);
    store.setString(m_family.clientPathKey, m_clientExe);
    // Empties the shared buffer so text checks see only this test's output.
    console().clear();
}

std::unique_ptr<ProxyClientPage> TestProxyPages::makePage()
{
    auto page = newPage(m_family.id);
    // Showing with this height lays out the rows and lets isVisible checks on child widgets hold.
    page->resize(900, 1400);
    page->show();
    return page;
}

ToggleSwitch* TestProxyPages::toggle(QWidget* page, const char* name) const
{
    return page->findChild<ToggleSwitch*>(QString::fromLatin1(name));
}

bool TestProxyPages::waitForRunning(ProxyClientPage* page, bool running)
{
    // Looked up each time because the switch may be created later than the page.
    ToggleSwitch* console = toggle(page, "consoleSwitch");
    // Both must match: isRunning alone can change before the switch follows a check. Gives up
    // after 5000 ms.
    return QTest::qWaitFor([&] { return page->isRunning() == running && console->isChecked() == running; }, 5000);
}

bool TestProxyPages::loadConfig(const QJsonObject& config)
{
    // serviceEnvelope wraps the object as the service reply; later calls replace the route, as
    // description does for its second load.
    m_hosts->primary.on(QStringLiteral("/api/index/get_config"), FakeReply::json(serviceEnvelope(config)));
    std::optional<bool> loaded;
    QObject context;
    // The callback writes the local optional; the wait returns true only when it arrived within
    // 10000 ms and reported success.
    loadServiceConfig(&context, [&](bool ok) { loaded = ok; });
    return QTest::qWaitFor([&] { return loaded.has_value(); }, 10000) && *loaded;
}

void TestProxyPages::freshSettings()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    Store store = Store::getInstance();
    // Path and port are removed while the realm stays, so the page shows its placeholders and
    // default port.
    store.remove(m_family.clientPathKey);
    store.remove(m_family.portKey);
    auto page = makePage();
    const S& s = S::current();

    QCOMPARE(page->findChild<QLabel*>("clientPathLabel")->text(), QString("- 路径未设置 -"));
    QCOMPARE(page->findChild<QLabel*>("accountDataDirLabel")->text(), QString("- 读取异常 -"));
    // For 1.14.2 this is 9000, from defaultPort.
    QCOMPARE(page->findChild<QLineEdit*>("portField")->text(), QString::number(m_family.defaultPort));
    QCOMPARE(page->port(), m_family.defaultPort);
    QCOMPARE(page->findChild<QLabel*>("accountLabel")->text(), "- " + s.optional() + " -");
    // All four option switches start unchecked with the closed text, except that 2.5.3 has no
    // pre-cast row.
    for (const char* name : {"preCastSwitch", "cloudSyncSwitch", "acceleratorSwitch", "debugSwitch"}) {
        // 2.5.3 has no pre-cast row.
        if (family == VelmoFamily::V253 && QByteArray(name) == "preCastSwitch") {
            QVERIFY(!toggle(page.get(), name));
            continue;
        }
        QVERIFY2(!toggle(page.get(), name)->isChecked(), name);
        QCOMPARE(toggle(page.get(), name)->content(), s.Close());
    }
    QCOMPARE(toggle(page.get(), "consoleSwitch")->content(), s.NotStarted());
    // Nothing was stored by opening the page.
    QVERIFY(!store.getInt(m_family.portKey));
    QVERIFY(!store.getString(m_family.dataDirKey));
    QVERIFY(!store.getInt(StoreKeys::velmoSpecialSetting3));

    // Item data before the super macro on the newer clients, after it on 1.14.2.
    QWidget* macro = page->findChild<QWidget*>("superMacroRow");
    QWidget* itemData = page->findChild<QWidget*>("itemDataRow");
    QVERIFY(macro && itemData);
    // For 1.14.2 the expectation is false, so itemData must sit below the macro row there.
    QCOMPARE(itemData->y() < macro->y(), family != VelmoFamily::V114);
}

void TestProxyPages::description()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    // The config has no start_343_explain_1 key, so 3.4.3 shows its fixed fallback text.
    QVERIFY(loadConfig(QJsonObject{{"open_slide_177", "off"}}));
    auto page = makePage();
    QLabel* label = page->findChild<QLabel*>("pageDescription");
    if (family == VelmoFamily::V114) {
        // 1.14.2 builds no description label.
        QVERIFY(!label);
        return;
    }
    QVERIFY(label);
    // Plain text, so the markup in note below shows as written and is not rendered.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    if (family == VelmoFamily::V253) {
        QCOMPARE(label->text(), QString("注意：目前此版本仍在测试阶段，可以通过问答社区，反馈遇到的问题"));
        return;
    }
    QCOMPARE(label->text(), QString("获取提示消息失败，如果影响游戏可以重启Zorvu"));
    // A later configuration shows at once, as the service wrote it.
    const QString note = QStringLiteral("<b>3.4.3 客户端</b> 已更新");
    QVERIFY(loadConfig(QJsonObject{{"open_slide_177", "off"}, {"start_343_explain_1", note}}));
    // QTRY because the open page picks up the new config asynchronously.
    QTRY_COMPARE(label->text(), note);
    // The next page reads it at once.
    auto next = makePage();
    QCOMPARE(next->findChild<QLabel*>("pageDescription")->text(), note);
}

void TestProxyPages::consoleSwitchStartsAndStops()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    auto page = makePage();
    ToggleSwitch* consoleSwitch = toggle(page.get(), "consoleSwitch");
    QVERIFY(waitForRunning(page.get(), false));
    // Old output put in before the start; the text checked after starting begins with the fresh
    // header, so the start replaced it.
    console().add("old output\n");

    consoleSwitch->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    // The first recorded call carries the test's port as -BNetPort.
    QVERIFY(readRecordedArgs(m_proxy).value(0).contains("-BNetPort=" + QString::number(m_port)));
    QVERIFY(waitForRunning(page.get(), true));
    QCOMPARE(consoleSwitch->content(), S::current().Started());
    // The console card follows the family's buffer: header of the fresh start and the output.
    QTRY_VERIFY(page->console()->text().endsWith("velmo ready\n"));
    QVERIFY(page->console()->text().startsWith("Zorvu v"));
    // Later checks keep it on while the proxy runs.
    QSignalSpy checks(page.get(), &ProxyClientPage::portChecked);
    QTRY_VERIFY(checks.count() >= 2);
    QVERIFY(consoleSwitch->isChecked());

    consoleSwitch->click();
    // Stopping ends both the listener and the process, then empties the console card.
    QTRY_VERIFY(!isPortListening(m_port));
    QTRY_VERIFY(!processAlive(pid));
    QVERIFY(waitForRunning(page.get(), false));
    QCOMPARE(consoleSwitch->content(), S::current().NotStarted());
    QCOMPARE(page->console()->text(), QString());
}

void TestProxyPages::consoleSwitchReusesOurListener()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    // Starts the proxy without any page, as if started elsewhere in the program.
    QCOMPARE(await(Velmo::runProxy(family)), std::optional<bool>(true));
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);

    // All the proxy prints has come in, so nothing arrives after the switch clears the console.
    QTRY_VERIFY(console().text().endsWith("velmo ready\n"));

    auto page = makePage();
    // The new page's first check finds our listener and shows it running.
    QVERIFY(waitForRunning(page.get(), true));
    console().add("output\n");
    // The switch shows off (as before a check has seen the proxy) and is turned on.
    ToggleSwitch* consoleSwitch = toggle(page.get(), "consoleSwitch");
    // Forced off so the click turns it on, as when a check has not yet seen the proxy.
    consoleSwitch->setChecked(false);
    consoleSwitch->click();
    // Turning it on while our proxy already listens clears the console but starts nothing.
    QTRY_COMPARE(console().text(), QString());
    QVERIFY(consoleSwitch->isChecked());
    // Time for a second start to show up if one were made; the call count must stay at one and the
    // first process alive.
    QTest::qWait(300);
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
    QVERIFY(processAlive(pid));
    QVERIFY(waitForRunning(page.get(), true));
}

void TestProxyPages::failedStartShowsRunningUntilTheSecondCheck()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    // An empty realm makes the start fail with a notice.
    Store::getInstance().setString(m_family.realmKey, QString());
    // Checks only when the test asks for them.
    ProxyClientPage::setPortPollInterval(1h);
    auto page = makePage();
    // Restored at once so later pages poll at 100 ms; this page's checks come only from the timer
    // calls below.
    ProxyClientPage::setPortPollInterval(100ms);
    QSignalSpy checks(page.get(), &ProxyClientPage::portChecked);
    // The single check made when the page loaded.
    QTRY_COMPARE(checks.count(), 1); // the check of the first load

    QSignalSpy errors(&errAlert(), &Notice::notified);
    ToggleSwitch* consoleSwitch = toggle(page.get(), "consoleSwitch");
    consoleSwitch->click();
    QTRY_COMPARE(texts(errors), QStringList{S::current().ServerAddress() + "未设置"});
    // The switch stays on after the failed start, until a check says otherwise.
    QVERIFY(consoleSwitch->isChecked());
    // The first check after the switch is skipped: the proxy gets time to bind.
    page->velmoProxyTimerFunc();
    QTest::qWait(200);
    QCOMPARE(checks.count(), 1);
    QVERIFY(consoleSwitch->isChecked());
    // The second tick checks, finds nothing listening and turns the switch off.
    page->velmoProxyTimerFunc();
    QTRY_COMPARE(checks.count(), 2);
    QVERIFY(!consoleSwitch->isChecked());
    QCOMPARE(consoleSwitch->content(), S::current().NotStarted());
}

void TestProxyPages::portTypedWhileRunningStopsTheProxy()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    auto page = makePage();
    toggle(page.get(), "consoleSwitch")->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    QVERIFY(waitForRunning(page.get(), true));

    // A port the field accepts, at most 20000.
    const int newPort = freeLowPort();
    QVERIFY(newPort > 0);
    QLineEdit* field = page->findChild<QLineEdit*>("portField");
    field->selectAll();
    // Typed one digit at a time, so the field changes at every keystroke; for 15123 it passes 1,
    // 15, 151 and 1512, each inside 1 to 20000 and so taken.
    QTest::keyClicks(field, QString::number(newPort));
    // A port change while running ends the proxy and does not start it again.
    QTRY_VERIFY(!processAlive(pid));
    QVERIFY(!isPortListening(m_port));
    QVERIFY(waitForRunning(page.get(), false));
    QCOMPARE(page->port(), newPort);
    QCOMPARE(field->text(), QString::number(newPort));
    // The last typed value is also stored under the family's port key.
    QCOMPARE(Store::getInstance().getInt(m_family.portKey), std::optional<qint64>(newPort));
    // Not started again.
    QTest::qWait(300);
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
}

void TestProxyPages::portFieldRefusesBadPorts_data()
{
    QTest::addColumn<VelmoFamily>("family");
    QTest::addColumn<QString>("typed");
    // Valid ports between 1 and 20000 are kept; 0, 20001, letters and an empty field are refused.
    QTest::addColumn<int>("port"); // 0: the previous port stays

    const QList<std::pair<const char*, std::pair<QString, int>>> cases{
        {"9100", {"9100", 9100}},    {"upper bound", {"20000", 20000}}, {"lower bound", {"1", 1}},
        {"zero", {"0", 0}},          {"above the bound", {"20001", 0}}, {"letters", {"abc", 0}},
        {"emptied", {"", 0}},
    };
    for (const auto& [familyName, id] : kFamilies) {
        for (const auto& [caseName, typed] : cases)
            QTest::addRow("%s, %s", familyName, caseName) << id << typed.first << typed.second;
    }
}

void TestProxyPages::portFieldRefusesBadPorts()
{
    QFETCH(VelmoFamily, family);
    QFETCH(QString, typed);
    QFETCH(int, port);
    setUpFamily(family);

    // A known previous port, so a refusal shows as 9200 staying.
    Store::getInstance().setInt(m_family.portKey, 9200);
    auto page = makePage();
    QLineEdit* field = page->findChild<QLineEdit*>("portField");
    field->selectAll();
    // Pasted: one change of the whole text (typing checks every keystroke on its own).
    if (typed.isEmpty()) {
        // With everything selected, Delete empties the field in one change.
        QTest::keyClick(field, Qt::Key_Delete);
    } else {
        QGuiApplication::clipboard()->setText(typed);
        // Pasting replaces the selected text in a single edit.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }

    // For "20001" the row's port is 0, so 9200 is expected in the page, the field and the store.
    const int expected = port ? port : 9200;
    QCOMPARE(page->port(), expected);
    QCOMPARE(field->text(), QString::number(expected));
    // After a refusal the field rewrites its text and leaves the cursor at the end.
    QCOMPARE(field->cursorPosition(), field->text().size());
    QCOMPARE(Store::getInstance().getInt(m_family.portKey), std::optional<qint64>(expected));
    const QStringList bars = infoBarTitles(page.get());
    // A refused entry may raise the info bar more than once; the set comparison allows repeats of
    // the one title.
    if (port)
        QVERIFY(bars.isEmpty());
    else
        QVERIFY(!bars.isEmpty() && QSet<QString>(bars.begin(), bars.end()) == QSet<QString>{"请输入数字,长度在1-20000之间"});
}

void TestProxyPages::optionRestartsWithTheNewValue_data()
{
    QTest::addColumn<VelmoFamily>("family");
    QTest::addColumn<QString>("switchName");
    QTest::addColumn<StoreKeys>("key");
    QTest::addColumn<QString>("argument"); // the proxy's argument, without its value

    // 2.5.3 has no pre-cast row, so it gets no pre-cast row here.
    QTest::newRow("1.14.2 pre-cast") << VelmoFamily::V114 << "preCastSwitch" << StoreKeys::velmoSpecialSetting3
                                     << "-velmoSpecialSetting3=";
    QTest::newRow("3.4.3 pre-cast") << VelmoFamily::V343 << "preCastSwitch" << StoreKeys::velmoSpecialSetting3
                                    << "-velmoSpecialSetting3=";
    QTest::newRow("2.5.3 cloud sync") << VelmoFamily::V253 << "cloudSyncSwitch" << StoreKeys::cloudSaveAccountData_114
                                      << "-CloudSaveAccountData=";
    QTest::newRow("3.4.3 cloud sync") << VelmoFamily::V343 << "cloudSyncSwitch" << StoreKeys::cloudSaveAccountData_114
                                      << "-CloudSaveAccountData=";
}

void TestProxyPages::optionRestartsWithTheNewValue()
{
    QFETCH(VelmoFamily, family);
    QFETCH(QString, switchName);
    QFETCH(StoreKeys, key);
    QFETCH(QString, argument);
    setUpFamily(family);

    auto page = makePage();
    QVERIFY(waitForRunning(page.get(), false));
    ToggleSwitch* option = toggle(page.get(), qPrintable(switchName));
    // The proxy is off; clicking the option stores 1 and also starts the proxy with the value.
    option->click();
    QCOMPARE(Store::getInstance().getInt(key), std::optional<qint64>(1));
    QVERIFY(waitForListeningCall(1) > 0);
    QVERIFY(readRecordedArgs(m_proxy).value(0).contains(argument + "1"));
    QVERIFY(waitForRunning(page.get(), true));

    // Off again: stored, and the running proxy replaced by one with the option off.
    const qint64 first = readRecordedCalls(m_proxy).value(0).pid;
    option->click();
    QCOMPARE(Store::getInstance().getInt(key), std::optional<qint64>(0));
    QVERIFY(waitForListeningCall(2) > 0);
    // The second recorded call carries the option's value 0.
    QVERIFY(readRecordedArgs(m_proxy).value(1).contains(argument + "0"));
    QTRY_VERIFY(!processAlive(first));
}

void TestProxyPages::acceleratorStartsTheCopy()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    // The accelerator option runs a copy with this name in the proxy folder in place of the
    // installed proxy.
    const QString copy = m_program + "/tools/velmo-proxy/WoW.exe";
    // The script lies beside the copy's name, so the copy, once made, listens too.
    FakeToolScript script;
    // The copy gets the fake script so its own calls are recorded and it can listen like the
    // proxy.
    script.listenArgPrefix = "-BNetPort=";
    script.listenCount = 4;
    QVERIFY(writeFakeToolScript(copy, script));
    // Registers the copy with the fixture's teardown, since it is not the installed proxy.
    m_fx.endStartsAtTearDown(copy);

    auto page = makePage();
    QVERIFY(waitForRunning(page.get(), false));
    toggle(page.get(), "acceleratorSwitch")->click();
    // Switching the accelerator on stores 1 under the shared rename key.
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoProxyRename_114), std::optional<qint64>(1));
    QVERIFY(zorvu::test::waitForListeningCall(copy, 1, m_port) > 0);
    QVERIFY(readRecordedArgs(copy).value(0).contains("-BNetPort=" + QString::number(m_port)));
    // Only the copy ran; the installed proxy has no calls.
    QVERIFY(readRecordedCalls(m_proxy).isEmpty());
    QVERIFY(waitForRunning(page.get(), true));
}

void TestProxyPages::optionWithoutRealmOnlyNotifies()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    // With no realm the option is stored and stays on, but the start only raises the notice.
    Store::getInstance().setString(m_family.realmKey, QString());
    auto page = makePage();
    QSignalSpy errors(&errAlert(), &Notice::notified);
    toggle(page.get(), "cloudSyncSwitch")->click();
    QTRY_COMPARE(texts(errors), QStringList{S::current().ServerAddress() + "未设置"});
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cloudSaveAccountData_114), std::optional<qint64>(1));
    QVERIFY(toggle(page.get(), "cloudSyncSwitch")->isChecked());
    // Time for a start to show up if one were made.
    QTest::qWait(300);
    QVERIFY(readRecordedCalls(m_proxy).isEmpty());
}

void TestProxyPages::preCastAndSpecialSettings()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    Store store = Store::getInstance();
    // All three special settings stored as 1 before the page opens.
    store.setInt(StoreKeys::velmoSpecialSetting3, 1);
    store.setInt(StoreKeys::velmoSpecialSetting4, 1);
    store.setInt(StoreKeys::velmoSpecialSetting5, 1);

    {
        auto page = makePage();
        // 2.5.3 has no such switch; on the others it shows the stored value.
        if (ToggleSwitch* preCast = toggle(page.get(), "preCastSwitch"))
            QVERIFY(preCast->isChecked());
        // Opening stores nothing.
        QCOMPARE(store.getInt(StoreKeys::velmoSpecialSetting3), std::optional<qint64>(1));
        // Any save: the debug switch.
        toggle(page.get(), "debugSwitch")->click();
    }
    // Clicking the debug switch saves every setting the page holds.
    QCOMPARE(store.getInt(StoreKeys::velmoPrintDebugLog), std::optional<qint64>(1));
    // 2.5.3 has no pre-cast control and holds it off; the others keep it.
    const qint64 preCast = family == VelmoFamily::V253 ? 0 : 1;
    // 2.5.3 writes 0 for the pre-cast setting on save; 1.14.2 and 3.4.3 keep 1, and settings 4 and
    // 5 stay 1 everywhere.
    QCOMPARE(store.getInt(StoreKeys::velmoSpecialSetting3), std::optional<qint64>(preCast));
    QCOMPARE(store.getInt(StoreKeys::velmoSpecialSetting4), std::optional<qint64>(1));
    QCOMPARE(store.getInt(StoreKeys::velmoSpecialSetting5), std::optional<qint64>(1));

    // The shared option as the other proxy pages then show it.
    for (VelmoFamily other : {VelmoFamily::V114, VelmoFamily::V343}) {
        // Pages built without showing, only to read the shared pre-cast value back.
        auto page = newPage(other);
        QCOMPARE(toggle(page.get(), "preCastSwitch")->isChecked(), preCast == 1);
    }
}

void TestProxyPages::debugSwitchStopsWithoutRestart()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    auto page = makePage();
    toggle(page.get(), "consoleSwitch")->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    QVERIFY(waitForRunning(page.get(), true));

    toggle(page.get(), "debugSwitch")->click();
    // The debug option is stored like the others, but here it only stops the running proxy.
    QCOMPARE(Store::getInstance().getInt(StoreKeys::velmoPrintDebugLog), std::optional<qint64>(1));
    QTRY_VERIFY(!processAlive(pid));
    QVERIFY(waitForRunning(page.get(), false));
    // Long enough for a restart to show up; the call count stays at one and the page stays
    // stopped.
    QTest::qWait(400);
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
    QVERIFY(!page->isRunning());
}

void TestProxyPages::foreignListenerKeepsTheSwitch()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    const qint64 foreign = startForeignListener();
    QVERIFY(foreign > 0);
    auto page = makePage();
    // The check sees only that something listens.
    QVERIFY(waitForRunning(page.get(), true));
    console().add("kept\n");

    QSignalSpy errors(&errAlert(), &Notice::notified);
    // The click ends with only the port-held notice, the switch still checked and the console
    // untouched.
    toggle(page.get(), "consoleSwitch")->click();
    QTRY_COMPARE(texts(errors), QStringList{portHeldNotice(m_port)});
    QVERIFY(toggle(page.get(), "consoleSwitch")->isChecked());
    QCOMPARE(console().text(), QString("kept\n"));

    // Changing an option raises the same notice again in place of a restart.
    toggle(page.get(), "debugSwitch")->click();
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(texts(errors).value(1), portHeldNotice(m_port));
    QTest::qWait(300);
    QVERIFY(page->isRunning());
    // The foreign process is never ended and the installed proxy never started.
    QVERIFY(processAlive(foreign));
    QVERIFY(readRecordedCalls(m_proxy).isEmpty());
}

void TestProxyPages::executablePicker_data()
{
    QTest::addColumn<VelmoFamily>("family");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("accepted");

    for (const auto& [name, id] : kFamilies) {
        // The executable name matches case-insensitively; another name is refused, and an empty
        // answer stands for a cancelled dialog.
        QTest::addRow("%s, upper case name", name) << id << "WOWCLASSIC.EXE" << true;
        QTest::addRow("%s, exact name", name) << id << "WowClassic.exe" << true;
        QTest::addRow("%s, another client", name) << id << "Wow.exe" << false;
        QTest::addRow("%s, cancelled", name) << id << "" << false;
    }
}

void TestProxyPages::executablePicker()
{
    QFETCH(VelmoFamily, family);
    QFETCH(QString, picked);
    QFETCH(bool, accepted);
    setUpFamily(family);

    Store::getInstance().remove(m_family.clientPathKey);
    auto page = makePage();
    // The picked file lies under a game folder with the family's classic folder, not under the
    // stored client path.
    const QString path = picked.isEmpty() ? QString() : m_fx.path("game/" + m_family.classicFolder + "/" + picked);
    m_pickers.answers = {path};
    page->findChild<QPushButton*>("clientPathButton")->click();
    // One file dialog per click, opened with this group label.
    QCOMPARE(m_pickers.fileCalls, 1);
    QCOMPARE(m_pickers.lastGroup.label, QString("客户端"));

    QLabel* label = page->findChild<QLabel*>("clientPathLabel");
    QLabel* folder = page->findChild<QLabel*>("accountDataDirLabel");
    if (accepted) {
        QCOMPARE(label->text(), path);
        QCOMPARE(Store::getInstance().getString(m_family.clientPathKey), std::optional<QString>(path));
        // The proxy's own folder is shown and made, but stored only with the next change.
        const QString proxyDir = QDir::toNativeSeparators(m_program + "/tools/velmo-proxy");
        QCOMPARE(folder->text(), proxyDir);
        QVERIFY(QFileInfo(proxyDir).isDir());
        // At this point the data folder key holds an empty string, not the folder.
        QCOMPARE(Store::getInstance().getString(m_family.dataDirKey), std::optional<QString>(QString()));
        QVERIFY(infoBarTitles(page.get()).isEmpty());
        // The next save takes it along.
        toggle(page.get(), "debugSwitch")->click();
        // The next save, here the debug switch, writes the shown folder.
        QCOMPARE(Store::getInstance().getString(m_family.dataDirKey), std::optional<QString>(proxyDir));
    } else {
        QCOMPARE(label->text(), QString("- 路径未设置 -"));
        QCOMPARE(folder->text(), QString("- 读取异常 -"));
        QVERIFY(!Store::getInstance().getString(m_family.clientPathKey));
        // A cancelled dialog shows no info bar; a wrong name shows one title with the expected
        // path in backslashes and the family's classic folder.
        const QStringList expected = picked.isEmpty()
            ? QStringList()
            : QStringList{"路径设置错误，请选择: 游戏目录\\" + m_family.classicFolder + "\\WoWClassic.exe"};
        QCOMPARE(infoBarTitles(page.get()), expected);
    }
}

void TestProxyPages::defaultFolderThatCannotBeMade()
{
    // Runs once, as 2.5.3, with no family column.
    setUpFamily(VelmoFamily::V253);
    // A file where the proxy's folder would be.
    const QString proxyDir = m_program + "/tools/velmo-proxy";
    QVERIFY(QDir(proxyDir).removeRecursively());
    // A file written at the folder's path, so creating the folder fails.
    QVERIFY(writeFile(proxyDir, "not a folder"));
    Store::getInstance().setInt(StoreKeys::velmoSpecialSetting4, 1);

    auto page = makePage();
    // Opening the page reports the failed folder with native separators and shows the data folder
    // placeholder.
    QCOMPARE(infoBarTitles(page.get()),
             QStringList{"玩家账号数据文件夹创建失败: " + QDir::toNativeSeparators(proxyDir)});
    QCOMPARE(page->findChild<QLabel*>("accountDataDirLabel")->text(), QString("- 读取异常 -"));
    // The rest was loaded: a save writes it back as it was, with no folder.
    QCOMPARE(page->port(), m_port);
    // The save writes an empty data folder and keeps the port, special setting 4 and the client
    // path as they were.
    toggle(page.get(), "debugSwitch")->click();
    const Store store = Store::getInstance();
    QCOMPARE(store.getString(m_family.dataDirKey), std::optional<QString>(QString()));
    QCOMPARE(store.getInt(m_family.portKey), std::optional<qint64>(m_port));
    QCOMPARE(store.getInt(StoreKeys::velmoSpecialSetting4), std::optional<qint64>(1));
    QCOMPARE(store.getString(m_family.clientPathKey), std::optional<QString>(m_clientExe));
}

void TestProxyPages::folderPickerStoresAndRestarts()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    auto page = makePage();
    // A folder under the fixture, not the proxy's default folder.
    const QString chosen = m_fx.path("account-data");
    m_pickers.answers = {chosen};
    page->findChild<QPushButton*>("accountDataDirButton")->click();
    QCOMPARE(page->findChild<QLabel*>("accountDataDirLabel")->text(), chosen);
    QCOMPARE(Store::getInstance().getString(m_family.dataDirKey), std::optional<QString>(chosen));
    // Picking a new folder stores it and starts the proxy, with the folder in -AccountDataDir.
    QVERIFY(waitForListeningCall(1) > 0);
    QVERIFY(readRecordedArgs(m_proxy).value(0).contains("-AccountDataDir=" + chosen));

    // The same folder again changes nothing.
    m_pickers.answers = {chosen};
    page->findChild<QPushButton*>("accountDataDirButton")->click();
    // The same answer again gives no new call within 400 ms.
    QTest::qWait(400);
    QCOMPARE(readRecordedCalls(m_proxy).size(), 1);
}

void TestProxyPages::realmChangeRewritesRealmTxt()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    auto page = makePage();
    auto* realm = page->findChild<SetRealmlistPage*>();
    QVERIFY(realm);
    // The first press opens the address editor, the second saves it.
    realm->pressActionButton();
    QLineEdit* edit = page->findChild<QLineEdit*>("realmAddressEdit");
    QVERIFY(edit && edit->isVisible());
    edit->selectAll();
    // Three colon-separated parts typed; the store keeps all three.
    QTest::keyClicks(edit, "new.example.test:4000:x");
    realm->pressActionButton();
    // The family's own address setting, and the proxy's file with it.
    QCOMPARE(Store::getInstance().getString(m_family.realmKey), std::optional<QString>("new.example.test:4000:x"));
    // realm.txt gets only host and port, new.example.test:4000, without the third part.
    QCOMPARE(readFile(m_program + "/tools/velmo-proxy/realm.txt"), QByteArray("new.example.test:4000"));
    // No restart for a realm change: the proxy reads the file.
    QTest::qWait(300);
    // The proxy is never started for a realm change.
    QVERIFY(readRecordedCalls(m_proxy).isEmpty());
}

void TestProxyPages::accountRow()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    auto page = makePage();
    QPushButton* button = page->findChild<QPushButton*>("accountButton");
    QLineEdit* edit = page->findChild<QLineEdit*>("accountEdit");
    QLabel* label = page->findChild<QLabel*>("accountLabel");
    // The edit stays hidden until the button is clicked; the button then shows the save text.
    QVERIFY(!edit->isVisible());
    button->click();
    QVERIFY(edit->isVisible());
    QCOMPARE(button->text(), S::current().Save());
    QTest::keyClicks(edit, "hero");
    // The page's account follows the typed text before anything is stored.
    QCOMPARE(page->account(), QString("hero"));
    // Typing alone stores nothing.
    QVERIFY(!Store::getInstance().getString(m_family.accountKey));
    // Return saves, hides the edit and shows the name in the label.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!edit->isVisible());
    QCOMPARE(label->text(), QString("hero"));
    QCOMPARE(Store::getInstance().getString(m_family.accountKey), std::optional<QString>("hero"));
    // Only the family's own account.
    for (StoreKeys key : {StoreKeys::accountName, StoreKeys::accountName70, StoreKeys::accountName80}) {
        // The other two families' account keys stay empty.
        if (key != m_family.accountKey)
            QVERIFY(!Store::getInstance().getString(key));
    }
}

void TestProxyPages::rowsBelowTheFirstPictureFollowIt()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    Store store = Store::getInstance();
    store.setString(m_family.accountKey, QStringLiteral("stored-hero"));
    store.setInt(StoreKeys::velmoPrintDebugLog, 1);
    // Stored values for rows that do not yet exist, to check they are loaded before being built.
    store.setInt(StoreKeys::velmoProxyRename_114, 1);

    // Held as at start-up; the gate is opened again whatever happens below.
    holdUntilFirstPaint();
    // Its destructor opens the gate when the test leaves this scope, also when a failed check
    // returns early.
    struct Opener {
        ~Opener() { firstPaintDone(); }
    } opener;
    auto page = makePage();
    QVERIFY(page->findChild<QLabel*>("clientPathLabel"));
    QVERIFY(page->findChild<QWidget*>("itemDataRow"));
    // While the first paint is held, only the rows down to item data exist.
    for (const char* below : {"accountLabel", "portField", "acceleratorSwitch", "debugSwitch"})
        QVERIFY2(!page->findChild<QWidget*>(QString::fromLatin1(below)), below);
    // What the missing rows show is loaded already.
    QCOMPARE(page->account(), QString("stored-hero"));
    QCOMPARE(page->port(), m_port);

    firstPaintDone();
    // Checked right after firstPaintDone with no wait, so the rows are built by that call, with
    // the stored values.
    QCOMPARE(page->findChild<QLabel*>("accountLabel")->text(), QString("stored-hero"));
    QCOMPARE(page->findChild<QLineEdit*>("portField")->text(), QString::number(m_port));
    QVERIFY(toggle(page.get(), "debugSwitch")->isChecked());
    QVERIFY(toggle(page.get(), "acceleratorSwitch")->isChecked());
    QVERIFY(!toggle(page.get(), "cloudSyncSwitch")->isChecked());
    QWidget* lower = page->findChild<QWidget*>("lowerRows");
    // QTRY because the lower block may become visible after the call returns.
    QTRY_VERIFY(lower->isVisible());
    // Below the option rows, in the order the page always had.
    QWidget* itemData = page->findChild<QWidget*>("itemDataRow");
    // Positions compared in the page's coordinates, since the two widgets have different parents.
    QVERIFY(lower->mapTo(page.get(), QPoint()).y() > itemData->mapTo(page.get(), QPoint()).y());
    // Nothing was stored by building them.
    QCOMPARE(store.getString(m_family.accountKey), std::optional<QString>("stored-hero"));
}

void TestProxyPages::leavingThePageLeavesTheProxy()
{
    QFETCH(VelmoFamily, family);
    setUpFamily(family);
    auto page = makePage();
    toggle(page.get(), "consoleSwitch")->click();
    const qint64 pid = waitForListeningCall(1);
    QVERIFY(pid > 0);
    // Destroying the page leaves the process running and the port listening.
    page.reset();
    QTest::qWait(400);
    QVERIFY(processAlive(pid));
    QVERIFY(isPortListening(m_port));
    // The console still collects for the next page, which shows the proxy running at once.
    QVERIFY(console().text().contains("velmo ready"));
    auto again = makePage();
    QSignalSpy checks(again.get(), &ProxyClientPage::portChecked);
    // The new page's first check shows the proxy running and the console card shows the kept
    // output.
    QVERIFY(waitForRunning(again.get(), true));
    QVERIFY(again->console()->text().contains("velmo ready"));
}

void TestProxyPages::launchReadsWhatThePageStored_data()
{
    QTest::addColumn<VelmoFamily>("family");
    QTest::addColumn<QByteArray>("build");
    // The version strings are written into .build.info; 1.14.2 has no row here.
    QTest::newRow("2.5.3") << VelmoFamily::V253 << QByteArray("2.5.3.42328");
    QTest::newRow("3.4.3") << VelmoFamily::V343 << QByteArray("3.4.3.54261");
}

void TestProxyPages::launchReadsWhatThePageStored()
{
    QFETCH(VelmoFamily, family);
    QFETCH(QByteArray, build);
    setUpFamily(family);
    // A header line and one row with the given version.
    QVERIFY(writeFile(m_fx.path("client/.build.info"), "Branch!STRING:0|Version!STRING:0\neu|" + build + "\n"));
    const QString config = QFileInfo(m_clientExe).absolutePath() + "/WTF/Config.wtf";
    // An existing line, to check the launch appends after it and keeps it.
    QVERIFY(writeFile(config, "SET gxWindow \"1\"\n"));
    FakeToolScript script;
    // The fake launcher exits after 200 ms.
    script.exitAfterMs = 200;
    const QString launcher =
        installFakeTool(m_program + "/tools/arctium-launcher", "Arctium WoW Launcher.exe", script);
    // Registers the launcher with the fixture's teardown.
    m_fx.endStartsAtTearDown(launcher);

    const int port = freeLowPort();
    QVERIFY(port > 0);
    {
        // The page lives only in this block, so the launch below reads settings from the store,
        // not from a page.
        auto page = makePage();
        QLineEdit* field = page->findChild<QLineEdit*>("portField");
        field->selectAll();
        QGuiApplication::clipboard()->setText(QString::number(port));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        // Button, typing, button: the second click saves the account.
        page->findChild<QPushButton*>("accountButton")->click();
        QTest::keyClicks(page->findChild<QLineEdit*>("accountEdit"), "hero");
        page->findChild<QPushButton*>("accountButton")->click();
    }

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    (family == VelmoFamily::V253 ? start253Button : start343Button)(busy.on(), busy.off());
    // The launcher runs once, the busy state ends, and the proxy starts once with the pasted port.
    QVERIFY(waitForRecordedCalls(launcher, 1));
    QVERIFY(waitForBusyOff(busy));
    QVERIFY(waitForRecordedCalls(m_proxy, 1));
    QVERIFY(readRecordedArgs(m_proxy).value(0).contains("-BNetPort=" + QString::number(port)));
    // The portal with the pasted port and the account are appended after the existing line, each
    // as a SET line.
    QCOMPARE(readFile(config), "SET gxWindow \"1\"\nSET portal \"127.0.0.1:" + QByteArray::number(port)
                                   + "\"\nSET accountName \"hero\"\n");
    QCOMPARE(texts(errors), QStringList());
}

void TestProxyPages::screenshots()
{
    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the pages at the content sizes of
    // the largest and the smallest window.
    const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
    // Skipped unless the variable names a folder.
    if (dir.isEmpty())
        QSKIP("set ZORVU_SHOT_DIR to save screenshots");
    // As the player sees them: in the program's theme.
    AppTheme::instance().apply(*qApp);
    for (const auto& [name, id] : kFamilies) {
        setUpFamily(id);
        Store::getInstance().setString(m_family.accountKey, "player");
        // Console text added so the console card is not empty in the picture.
        console().add("Zorvu v1.0\nClientPath=" + m_clientExe + "\nvelmo ready\nlistening on " + QString::number(m_port) + "\n");
        // The two content sizes, the larger first.
        for (const QSize size : {QSize(1660, 980), QSize(940, 700)}) {
            auto page = newPage(id);
            page->resize(size);
            page->show();
            QTest::qWait(400); // let the layout and the first scroll settle before the grab
            auto* scroll = page->findChild<QScrollArea*>();
            // The arg calls fill %1 and %2 with the folder and family, then %3 and %4 with the
            // size, e.g. proxy_1.14.2_940x700.png.
            QVERIFY(page->grab().save(QStringLiteral("%1/proxy_%2_%3x%4.png").arg(dir, QString::fromLatin1(name)).arg(size.width()).arg(size.height())));
            // The scroll area's content widget grabbed on its own, to show the whole column beyond
            // the visible part.
            QVERIFY(scroll->widget()->grab().save(QStringLiteral("%1/proxy_%2_%3x%4_column.png").arg(dir, QString::fromLatin1(name)).arg(size.width()).arg(size.height())));
        }
    }
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestProxyPages)
#include "tst_proxy_pages.moc"
