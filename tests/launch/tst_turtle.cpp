/*
 * Exercises the community-realm launch action start112TurtleButton and its settings page against
 * fake clients and a fake patch launcher that record how they were started. The action reads the
 * Store and writes realmlist.wtf in the client folder. It then starts the client directly, or,
 * once any enhancement is on, starts the launcher with a client path and twelve setting arguments;
 * the two executable patches go into a WowClassic.exe copy rather than the client. init gives
 * every test the same stored client path, Europe server and a one-hour restore delay, and the page
 * tests build Start112TurtlePage and check what its server menu, switches and buttons store.
 */
#include "launch_fixture.h"

#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/built_in.h"
#include "core/settings/store.h"
#include "launch/client_112_plus.h"
#include "launch/launch_common.h"
#include "launch/launch_turtle.h"
#include "launch/start112_turtle_page.h"
#include "support/free_port.h"
#include "ui/drop_down_button.h"
#include "ui/file_pickers.h"
#include "ui/menu_flyout.h"
#include "ui/toggle_switch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// The eleven settings in launcher-argument order (argument index after the path, or -1
// for the two executable patches).
struct TurtleKey {
    // Setting name as spelled in the data rows; turtleKey matches it exactly.
    const char* name;
    StoreKeys key;
    // Position in the launcher's arguments with the client path at 0, so between 1 and 12; -1
    // marks the two executable patches, which add no argument and only change which executable the
    // launcher receives.
    int argument;
};
// launcherOrClient_data skips the -1 entries, while the page tests loop over all eleven.
const QList<TurtleKey> kTurtleKeys{
    {"clientTurtlePlusQuickLoot", StoreKeys::clientTurtlePlusQuickLoot, 1},
    {"clientTurtlePlusMaxCameraDistance", StoreKeys::clientTurtlePlusMaxCameraDistance, 3},
    {"clientTurtlePlusSoundChannel", StoreKeys::clientTurtlePlusSoundChannel, 5},
    {"clientTurtlePlusSoundBackground", StoreKeys::clientTurtlePlusSoundBackground, 6},
    {"clientTurtlePlusFarClip", StoreKeys::clientTurtlePlusFarClip, 8},
    {"clientTurtlePlusGrassDistance", StoreKeys::clientTurtlePlusGrassDistance, 9},
    {"clientTurtlePlusNamPower", StoreKeys::clientTurtlePlusNamPower, 10},
    {"clientTurtlePPatcher", StoreKeys::clientTurtlePPatcher, 11},
    {"clientTurtleCameraSkipFix", StoreKeys::clientTurtleCameraSkipFix, 12},
    {"clientTurtlePlusFov", StoreKeys::clientTurtlePlusFov, -1},
    {"clientTurtlePlusLargeAddressAware2", StoreKeys::clientTurtlePlusLargeAddressAware2, -1},
};

// Linear search over the eleven entries; an unknown name stops the whole run through qFatal rather
// than failing one row, so every name in the data tables must match an entry exactly.
StoreKeys turtleKey(const QString& name)
{
    for (const TurtleKey& k : kTurtleKeys) {
        if (name == QLatin1String(k.name))
            return k.key;
    }
    qFatal("no such setting");
}

} // namespace

class TestTurtle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Launch action.
    void launcherOrClient_data();
    void launcherOrClient();
    void asiaServerWritesThePatchList_data();
    void asiaServerWritesThePatchList();
    void launcherRunsToTheEndAndReportsFirst();
    void restoreWritesTheLaunchedClientsList();
    void failures_data();
    void failures();

    // Community-realm page.
    void freshPageShowsAsiaAndStoresNothing();
    void serverChoiceIsStored();
    void unknownStoredServerShowsEurope();
    void pickingTheExecutableStoresTheShownServer();
    void switchesAndRemoval();

private:
    // Puts a fake patchable client of that name into the client folder and returns its path;
    // restoreWritesTheLaunchedClientsList passes 300 as exitAfterMs so its client ends on its own.
    QString installClient(const QString& name, int exitAfterMs = 0)
    {
        return installPatchableClient(m_client, name, exitAfterMs);
    }
    // WoW.exe by default, the same path that init stores as the client path.
    QString clientExe(const QString& name = QStringLiteral("WoW.exe")) const { return m_client + '/' + name; }

    LaunchFixture m_fx;
    // Client folder inside the fixture, recreated by init for each test.
    QString m_client;
    // Installed once in initTestCase; tests set answer to the path a picker returns, and init
    // resets it.
    FakePickers m_pickers;
    // Parent for the page test that needs a shown window; cleanup destroys it before the fixture
    // is torn down.
    std::unique_ptr<QWidget> m_window;
};

// Runs before init ever calls setRealmListRestoreDelay, so the comparison sees the launcher's
// default.
void TestTurtle::initTestCase()
{
    // The tests shorten the restore; the launcher's own is ten minutes.
    QCOMPARE(realmListRestoreDelay(), std::chrono::milliseconds(600s));
    setFilePickers(&m_pickers);
}

void TestTurtle::init()
{
    // Each test starts from a fresh fixture that has a tools/plus_112 folder.
    QVERIFY(m_fx.setUp({"tools/plus_112"}));
    m_client = m_fx.path("turtle");
    QVERIFY(QDir().mkpath(m_client));

    // restoreWritesTheLaunchedClientsList switches the type to V112, so it is set back here as
    // well as in cleanup.
    setCurrentClientVersionType(ClientType::Turtle);
    // One hour keeps a pending restore from rewriting realmlist.wtf during any test; only
    // restoreWritesTheLaunchedClientsList shortens it, to 300 ms.
    setRealmListRestoreDelay(1h);
    // Everything stored is cleared first, so the values set below are the only ones a test
    // inherits.
    removeSettings(allStoreKeys());
    Store store = Store::getInstance();
    // Points at WoW.exe before any test installs it; tests that install another name store that
    // path themselves.
    store.setString(StoreKeys::clientPath_turtle, clientExe());
    // Europe is stored, so page tests that expect Asia remove this key first.
    store.setString(StoreKeys::turtleServerAddress, builtIn::turtleEuropeLogonHost());
    // A 1.12.1 nameplate range that must not reach the community-realm launcher.
    store.setInt(StoreKeys::client112PlusNameplateRange, 33);
    store.setInt(StoreKeys::cm112ProxyPort, freePort());
    m_pickers.reset();
}

void TestTurtle::cleanup()
{
    // Resetting an empty pointer does nothing, so this holds for tests that never made a window.
    m_window.reset();
    setCurrentClientVersionType(ClientType::Turtle);
    m_fx.tearDown();
}

void TestTurtle::launcherOrClient_data()
{
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QStringList>("on");       // settings set to 1
    QTest::addColumn<QString>("started");      // "launcher", or the executable started directly
    QTest::addColumn<QString>("launchName");   // the launcher's first argument
    QTest::addColumn<QStringList>("restOfArgs");

    // The twelve arguments after the client path with every setting off; each row below sets one
    // element to 1, and the second element stays 40 in every row.
    const QStringList none{"0", "40", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
    // With no setting on, the client itself starts with no arguments and the launcher is not run.
    QTest::newRow("nothing on: the client directly") << "WoW.exe" << QStringList() << "WoW.exe" << "" << QStringList();
    // A patch alone still needs the launcher, which then gets the patched copy WowClassic.exe and
    // all-off arguments.
    QTest::newRow("field of view alone: the launcher gets the copy")
        << "WoW.exe" << QStringList{"clientTurtlePlusFov"} << "launcher" << "WowClassic.exe" << none;
    QTest::newRow("large address alone: the launcher gets the copy")
        << "WoW.exe" << QStringList{"clientTurtlePlusLargeAddressAware2"} << "launcher" << "WowClassic.exe" << none;
    // One row per argument-carrying setting: argument k lands at index k - 1 because the list
    // omits the client path, so quick loot, argument 1, sets element 0 and camera skip fix,
    // argument 12, sets element 11; no patch is on, so the launcher gets WoW.exe itself.
    for (const TurtleKey& k : kTurtleKeys) {
        if (k.argument < 0)
            continue;
        QStringList args = none;
        args[k.argument - 1] = "1";
        QTest::addRow("%s alone", k.name) << "WoW.exe" << QStringList{k.name} << "launcher" << "WoW.exe" << args;
    }
    // The executable is itself named like the copy: never deleted nor overwritten.
    QTest::newRow("executable named like the copy")
        << "WowClassic.exe" << QStringList{"clientTurtlePlusFov"} << "launcher" << "WowClassic.exe" << none;
}

void TestTurtle::launcherOrClient()
{
    QFETCH(QString, exeName);
    QFETCH(QStringList, on);
    QFETCH(QString, started);
    QFETCH(QString, launchName);
    QFETCH(QStringList, restOfArgs);

    const QString exe = installClient(exeName);
    QVERIFY(!exe.isEmpty());
    // Kept to prove that no row writes the client executable.
    const QByteArray original = readFile(exe);
    const QString launcher = m_fx.installPatchLauncher();
    // A copy left by an earlier launch.
    if (exeName != "WowClassic.exe")
        QVERIFY(writeFile(clientExe("WowClassic.exe"), "stale copy"));
    // Differs from init's stored path in the last row, where the client is named WowClassic.exe.
    Store::getInstance().setString(StoreKeys::clientPath_turtle, exe);
    for (const QString& name : on)
        Store::getInstance().setInt(turtleKey(name), 1);

    // Any notice raised during the launch fails the row.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    QVERIFY(launchedOnce(start112TurtleButton, busy));
    QCOMPARE(texts(errors), QStringList());

    if (started == "launcher") {
        QVERIFY(waitForRecordedCalls(launcher, 1));
        const QStringList args = readRecordedArgs(launcher).value(0);
        // Client path plus the twelve setting arguments.
        QCOMPARE(args.size(), 13);
        // WowClassic.exe when a patch is on, otherwise the client itself.
        QCOMPARE(args.first(), clientExe(launchName));
        QCOMPARE(args.mid(1), restOfArgs);
        // When the launcher is used, the action never starts the client itself.
        QVERIFY(readRecordedCalls(exe).isEmpty());
    } else {
        QVERIFY(waitForRecordedCalls(clientExe(started), 1));
        // A direct start passes no arguments at all.
        QCOMPARE(readRecordedCalls(clientExe(started)).value(0).args, QStringList());
        QVERIFY(readRecordedCalls(launcher).isEmpty());
    }
    QCOMPARE(readFile(exe), original);
    // The copy is made only for a patch, and never when the client is itself named WowClassic.exe;
    // in that last row patched is false, so the checks below are skipped and the unchanged-bytes
    // check above shows the client was not overwritten.
    const bool patched = exeName != "WowClassic.exe" && (on.contains("clientTurtlePlusFov")
                                                         || on.contains("clientTurtlePlusLargeAddressAware2"));
    if (exeName != "WowClassic.exe") {
        // Written when a patch is on, else the stale copy is gone.
        QCOMPARE(QFileInfo::exists(clientExe("WowClassic.exe")), patched);
    }
    // The field-of-view patch writes four bytes at kFovOffset of the copy, compared here as given.
    if (on.contains("clientTurtlePlusFov") && patched)
        QCOMPARE(readFile(clientExe("WowClassic.exe")).mid(Client112Plus::kFovOffset, 4), QByteArray::fromHex("6666f63f"));
}

void TestTurtle::asiaServerWritesThePatchList_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QByteArray>("realmList");

    // Both hosts come from builtIn, so the rows follow whatever addresses it holds.
    const QByteArray asia = builtIn::turtleAsiaLogonHost().toUtf8();
    const QByteArray europe = builtIn::turtleEuropeLogonHost().toUtf8();
    // Asia gets a second patchlist line with the same host; neither form ends with a newline.
    QTest::newRow("Asia") << QString::fromUtf8(asia) << "SET realmlist " + asia + "\nSET patchlist " + asia;
    QTest::newRow("Europe") << QString::fromUtf8(europe) << "SET realmlist " + europe;
}

void TestTurtle::asiaServerWritesThePatchList()
{
    QFETCH(QString, server);
    QFETCH(QByteArray, realmList);

    installClient("WoW.exe");
    Store::getInstance().setString(StoreKeys::turtleServerAddress, server);
    BusyLog busy;
    // No enhancement is on, so the client starts directly; the byte-exact comparison below fails
    // on any extra line or trailing newline.
    start112TurtleButton(busy.on(), busy.off());
    QVERIFY(waitForBusyOff(busy));
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), realmList);
    // No account is written for this client.
    QVERIFY(!QFileInfo::exists(m_client + "/WTF/Config.wtf"));
}

void TestTurtle::launcherRunsToTheEndAndReportsFirst()
{
    installClient("WoW.exe");
    // The fake launcher prints one line at once and, after 300, a line holding two tagged errors
    // whose first opening tag is upper case.
    const QString launcher = m_fx.installPatchLauncher(
        {{"starting\n", 0, false},
         {"<alert-error>first</alert-error> and <ALERT-ERROR>second</alert-error>\n", 300, false}},
        700);
    // Quick loot on routes the launch through the launcher.
    Store::getInstance().setInt(StoreKeys::clientTurtlePlusQuickLoot, 1);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    int noticesAtBusyOff = -1;
    // Records how many notices exist at the moment busy goes off, to show both came before it.
    busy.onBusyOff = [&] { noticesAtBusyOff = int(errors.count()); };
    start112TurtleButton(busy.on(), busy.off());
    QVERIFY(waitForRecordedCalls(launcher, 1));
    const qint64 pid = readRecordedCalls(launcher).value(0).pid;
    // Busy stays on while the launcher runs.
    QVERIFY(processAlive(pid));
    // Only on so far: the action is not finished while the launcher process lives.
    QCOMPARE(busy.events, QStringList{"on"});
    QVERIFY(waitForBusyOff(busy));
    QTRY_VERIFY(!processAlive(pid));
    QCOMPARE(busy.events, QStringList({"on", "off"}));
    // Tags match whatever their case, and the texts keep their order of appearance.
    QCOMPARE(texts(errors), QStringList({"first", "second"}));
    QCOMPARE(noticesAtBusyOff, 2);
}

void TestTurtle::restoreWritesTheLaunchedClientsList()
{
    // No enhancement is on, so this client is started directly.
    installClient("WoW.exe", 300);
    const QString asia = builtIn::turtleAsiaLogonHost();
    Store::getInstance().setString(StoreKeys::turtleServerAddress, asia);
    // Another client becomes current while the restore is pending.
    const QString other = m_fx.path("client112");
    QVERIFY(QDir().mkpath(other));
    Store::getInstance().setString(StoreKeys::clientPath_112, other + "/WoW.exe");
    // A different realm for the 1.12.1 client, which a restore aimed at the current client would
    // write into the other folder.
    Store::getInstance().setString(StoreKeys::realmlist, "other.example.test");
    // Short enough to fire within the 10000 ms wait below.
    setRealmListRestoreDelay(300ms);

    BusyLog busy;
    start112TurtleButton(busy.on(), busy.off());
    QVERIFY(waitForBusyOff(busy));
    // Switched only after the launch, so the pending restore must still target the launched
    // client's folder and server.
    setCurrentClientVersionType(ClientType::V112);
    // Overwritten to show the restore writes the file again instead of keeping the edit.
    QVERIFY(writeFile(m_client + "/realmlist.wtf", "edited while playing"));
    QVERIFY(waitForRecordedCalls(clientExe(), 1));

    // The Asia form with its patchlist line, as in asiaServerWritesThePatchList.
    const QByteArray expected = ("SET realmlist " + asia + "\nSET patchlist " + asia).toUtf8();
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_client + "/realmlist.wtf"), expected, 10000);
    // Nothing is written to the client that is current when the restore fires.
    QVERIFY(!QFileInfo::exists(other + "/realmlist.wtf"));
}

namespace {

// Each value names the single condition a failures row adds to init's otherwise launchable
// settings.
enum class Failure { NoRealm, NoClientPath, RealmWithQuote, ShortExecutable, LauncherMissing };

} // namespace

// Lets the enum serve as a QTest data column.
Q_DECLARE_METATYPE(Failure)

void TestTurtle::failures_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("events");

    // The server-address label of the current language heads both address notices.
    const QString address = S::current().ServerAddress();
    // Rows with no busy events are refused before anything is written; the last two turn busy on
    // and then off.
    QTest::newRow("no server") << Failure::NoRealm << address + QStringLiteral("未设置") << QStringList();
    QTest::newRow("no client path") << Failure::NoClientPath << QStringLiteral("客户端路径未设置") << QStringList();
    QTest::newRow("address with a quote")
        << Failure::RealmWithQuote << address + QStringLiteral("不能包含引号或换行") << QStringList();
    QTest::newRow("executable too short for the patch")
        << Failure::ShortExecutable << QStringLiteral("开启改文件版增强失败：") << QStringList({"on", "off"});
    QTest::newRow("launcher missing")
        << Failure::LauncherMissing << QStringLiteral("游戏启动失败，尝试关闭增强启动!") << QStringList({"on", "off"});
}

void TestTurtle::failures()
{
    QFETCH(Failure, failure);
    QFETCH(QString, notice);
    QFETCH(QStringList, events);

    const QString exe = installClient("WoW.exe");
    const QString launcher = m_fx.installPatchLauncher();
    Store store = Store::getInstance();
    switch (failure) {
    case Failure::NoRealm: store.remove(StoreKeys::turtleServerAddress); break;
    case Failure::NoClientPath: store.remove(StoreKeys::clientPath_turtle); break;
    case Failure::RealmWithQuote: store.setString(StoreKeys::turtleServerAddress, "x\""); break;
    case Failure::ShortExecutable:
        // Three bytes short of the four-byte patch at kFovOffset, so the copy cannot be patched.
        QVERIFY(QFile::resize(exe, Client112Plus::kFovOffset + 3));
        store.setInt(StoreKeys::clientTurtlePlusFov, 1);
        break;
    case Failure::LauncherMissing:
        // Quick loot makes the launcher necessary, so its absence matters.
        QVERIFY(QFile::remove(launcher));
        store.setInt(StoreKeys::clientTurtlePlusQuickLoot, 1);
        break;
    }

    BusyLog busy;
    // Failures inside checkRefusedLaunch do not return from this function, hence the check after
    // it.
    checkRefusedLaunch(start112TurtleButton, busy, events, notice);
    if (QTest::currentTestFailed())
        return;
    // No row starts the client.
    QVERIFY(readRecordedCalls(exe).isEmpty());
    // Refusals without busy events come before realmlist.wtf is written.
    if (events.isEmpty())
        QVERIFY(!QFileInfo::exists(m_client + "/realmlist.wtf"));
}

void TestTurtle::freshPageShowsAsiaAndStoresNothing()
{
    // Both keys are removed so the page starts with nothing stored.
    Store::getInstance().remove(StoreKeys::turtleServerAddress);
    Store::getInstance().remove(StoreKeys::clientPath_turtle);
    Start112TurtlePage page;
    // With no stored server the page shows Asia and reports the Asia host, yet writes nothing
    // back.
    QCOMPARE(page.serverButton()->title(), Start112TurtlePage::asiaLabel());
    QCOMPARE(page.serverAddress(), builtIn::turtleAsiaLogonHost());
    QCOMPARE(page.findChild<QLabel*>("clientPathLabel")->text(), QStringLiteral("- 路径未设置 -"));
    QCOMPARE(page.findChild<QLabel*>("dxvkStatus")->text(), QStringLiteral("- 客户端未设置 -"));
    // All eleven settings have a switch, each off when nothing is stored.
    for (const TurtleKey& k : kTurtleKeys) {
        QVERIFY(page.enhancementSwitch(k.key));
        QVERIFY(!page.enhancementSwitch(k.key)->isChecked());
    }
    QVERIFY(!Store::getInstance().getString(StoreKeys::turtleServerAddress));
    QVERIFY(!Store::getInstance().getString(StoreKeys::clientPath_turtle));

    // So the launch still reports the server as unset.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    start112TurtleButton({}, {});
    QCOMPARE(texts(errors), QStringList{S::current().ServerAddress() + QStringLiteral("未设置")});
}

void TestTurtle::serverChoiceIsStored()
{
    Store::getInstance().remove(StoreKeys::clientPath_turtle);
    Start112TurtlePage page;
    // init stored the Europe host, so Europe is shown.
    QCOMPARE(page.serverButton()->title(), Start112TurtlePage::europeLabel());
    const QList<QAction*> items = page.serverButton()->menuFlyout()->items();
    // Asia first, then Europe.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), Start112TurtlePage::asiaLabel());
    QCOMPARE(items[1]->text(), Start112TurtlePage::europeLabel());

    // Triggering an item stores its host and retitles the button at once.
    items[0]->trigger();
    QCOMPARE(Store::getInstance().string(StoreKeys::turtleServerAddress), builtIn::turtleAsiaLogonHost());
    QCOMPARE(page.serverButton()->title(), Start112TurtlePage::asiaLabel());
    // The client path goes along, empty as it is.
    QCOMPARE(Store::getInstance().getString(StoreKeys::clientPath_turtle), std::optional<QString>(QString()));

    items[1]->trigger();
    QCOMPARE(Store::getInstance().string(StoreKeys::turtleServerAddress), builtIn::turtleEuropeLogonHost());
    QCOMPARE(page.serverButton()->title(), Start112TurtlePage::europeLabel());
}

void TestTurtle::unknownStoredServerShowsEurope()
{
    // An address matching neither built-in host.
    Store::getInstance().setString(StoreKeys::turtleServerAddress, "private.example.test");
    Start112TurtlePage page;
    // Europe is the fallback label, and the stored address is left as it is.
    QCOMPARE(page.serverButton()->title(), Start112TurtlePage::europeLabel());
    QCOMPARE(Store::getInstance().string(StoreKeys::turtleServerAddress), "private.example.test");
}

void TestTurtle::pickingTheExecutableStoresTheShownServer()
{
    Store::getInstance().remove(StoreKeys::turtleServerAddress);
    Store::getInstance().remove(StoreKeys::clientPath_turtle);
    // Only this page test puts the page in a shown top-level window.
    m_window = std::make_unique<QWidget>();
    auto* page = new Start112TurtlePage(m_window.get());
    m_window->show();

    // A picked file named like the launcher's patched copy is refused and nothing is stored.
    m_pickers.answer = m_client + "/WowClassic.exe";
    page->findChild<QPushButton*>("clientPathButton")->click();
    QVERIFY(!Store::getInstance().getString(StoreKeys::clientPath_turtle));

    // Any other name is stored together with the server the page shows, Asia here because none was
    // stored.
    m_pickers.answer = m_client + "/Wow.exe";
    page->findChild<QPushButton*>("clientPathButton")->click();
    QCOMPARE(Store::getInstance().string(StoreKeys::clientPath_turtle), m_client + "/Wow.exe");
    QCOMPARE(Store::getInstance().string(StoreKeys::turtleServerAddress), builtIn::turtleAsiaLogonHost());
}

void TestTurtle::switchesAndRemoval()
{
    // With both files present the DXVK status reads as installed.
    QVERIFY(writeFile(m_client + "/d3d9.dll", "d3d9"));
    QVERIFY(writeFile(m_client + "/dxvk.conf", "conf"));
    Start112TurtlePage page;
    QCOMPARE(page.findChild<QLabel*>("dxvkStatus")->text(), QStringLiteral("已安装"));
    Store store = Store::getInstance();
    // Clicking each switch once stores 1 under its own turtle key.
    for (const TurtleKey& k : kTurtleKeys) {
        page.enhancementSwitch(k.key)->click();
        QCOMPARE(store.getInt(k.key), std::optional<qint64>(1));
    }
    // The 1.12.1 settings are not the page's.
    QVERIFY(!store.getInt(StoreKeys::client112PlusQuickLoot));

    // Removal sets all eleven to 0 rather than deleting them and unchecks the switches, while the
    // server, client path and d3d9.dll stay.
    page.findChild<QPushButton*>("removeEnhancementButton")->click();
    for (const TurtleKey& k : kTurtleKeys) {
        QCOMPARE(store.getInt(k.key), std::optional<qint64>(0));
        QVERIFY(!page.enhancementSwitch(k.key)->isChecked());
    }
    QCOMPARE(store.string(StoreKeys::turtleServerAddress), builtIn::turtleEuropeLogonHost());
    QCOMPARE(store.string(StoreKeys::clientPath_turtle), clientExe());
    QVERIFY(QFileInfo::exists(m_client + "/d3d9.dll"));
}

QTEST_MAIN(TestTurtle)
#include "tst_turtle.moc"
