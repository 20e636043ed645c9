/*
 * Tests how the 1.12.1 start button chooses between starting the client directly, starting a
 * patched copy, or handing the patch launcher the client plus fifteen setting arguments, and what
 * it writes around the launch. init gives each test function a fresh LaunchFixture with a client
 * folder beside the program folder, the 1.12 client type current, the realm, client path and
 * account stored, and a modifier port where nobody listens; cleanup tears it all down. Launches
 * are observed through fake_tool's recorded calls, files in the client folder, the error and
 * success notices, and the busy callbacks. busyContract checks that each refused launch raises one
 * error notice and either no busy callbacks or one on/off pair.
 */
#include "launch_fixture.h"

#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/client_112_plus.h"
#include "launch/launch_112.h"
#include "launch/launch_common.h"
#include "platform/ports.h"
#include "support/free_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// Every setting a test here may write, removed in init so each test function starts from defaults;
// the 2.4.3 path and realmlist70 serve the test that switches client type.
const QList<StoreKeys> kLaunchKeys{
    StoreKeys::client112PlusQuickLoot, StoreKeys::client112PlusNameplateRange,
    StoreKeys::client112PlusMaxCameraDistance, StoreKeys::client112PlusFov,
    StoreKeys::client112PlusSoundChannel, StoreKeys::client112PlusSoundBackground,
    StoreKeys::client112PlusLargeAddressAware2, StoreKeys::client112PlusFarClip,
    StoreKeys::client112PlusGrassDistance, StoreKeys::client112PlusNamPower, StoreKeys::client112PPatcher,
    StoreKeys::client112CameraSkipFix, StoreKeys::client112PlusSuperWoW,
    StoreKeys::client112PlusVanillaMultiMonitorFix, StoreKeys::client112PlusUnitXP_SP3,
    StoreKeys::accountName, StoreKeys::realmlist, StoreKeys::clientPath_112, StoreKeys::cm112ProxyPort,
    StoreKeys::clientPath_243, StoreKeys::realmlist70,
};

} // namespace

class TestLaunch112 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsClientOrLauncher_data();
    void startsClientOrLauncher();
    void vanillafixesMovesDllsListAside();
    void launcherAlertErrorsBecomeNotices_data();
    void launcherAlertErrorsBecomeNotices();
    void modelModifierModeRestoresTheLaunchedClient();
    void plainStartRestoresAfterTheGameExits();
    void foreignProgramOnTheModifierPortIsNoModifier();
    void busyContract_data();
    void busyContract();

private:
    QString clientExe(const QString& name = QStringLiteral("Wow.exe")) const;
    // Padded to the default minimum size, so the field-of-view patch offset lies inside the file.
    QString installClient(const QString& name, int exitAfterMs = 0)
    {
        return installPatchableClient(m_client, name, exitAfterMs);
    }
    QString installLauncher(const QList<FakeToolChunk>& output = {}) { return m_fx.installPatchLauncher(output); }
    // A running fake model modifier proxy on a free port, set as the 1.12.1 modifier port.
    qint64 startModelModifier(const QString& folder);

    LaunchFixture m_fx;
    // Both paths are set in init from the fixture of the running test function.
    QString m_program;
    QString m_client;
};

void TestLaunch112::initTestCase()
{
    // The tests shorten the restore; the launcher's own is ten minutes.
    QCOMPARE(realmListRestoreDelay(), std::chrono::milliseconds(600s));
    installPortCheck();
    setCurrentClientVersionType(ClientType::V112);
}

void TestLaunch112::init()
{
    // A failed setup fails the test function before any launch.
    QVERIFY(m_fx.setUp());
    m_program = m_fx.program();
    m_client = m_fx.path("client");
    QVERIFY(QDir().mkpath(m_client));

    setCurrentClientVersionType(ClientType::V112);
    // Restores of launches that are not about restoring never fire while the tests run.
    setRealmListRestoreDelay(1h);
    removeSettings(kLaunchKeys);
    Store store = Store::getInstance();
    store.setString(StoreKeys::realmlist, kRealm);
    store.setString(StoreKeys::clientPath_112, clientExe());
    store.setString(StoreKeys::accountName, "player");
    // Nobody listens here: no model-modifier mode unless a test starts one.
    store.setInt(StoreKeys::cm112ProxyPort, freePort());
    // Written up front so tests can check that refused launches leave it unchanged and that the
    // modifier mode adds the account name.
    QVERIFY(writeFile(m_client + "/WTF/Config.wtf", "SET gxResolution \"1024x768\"\n"));
}

void TestLaunch112::cleanup()
{
    m_fx.tearDown();
}

QString TestLaunch112::clientExe(const QString& name) const
{
    return m_client + '/' + name;
}

qint64 TestLaunch112::startModelModifier(const QString& folder)
{
    // A free port is picked, then the fake listener is started on it; only once it listens is the
    // port stored as the modifier port.
    const int port = freePort();
    if (m_fx.startListener(folder, port) == 0)
        return 0;
    Store::getInstance().setInt(StoreKeys::cm112ProxyPort, port);
    // The port is returned, not the listener's pid.
    return port;
}

void TestLaunch112::startsClientOrLauncher_data()
{
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("started");   // "launcher", or the executable started directly
    QTest::addColumn<QString>("launchName"); // the launcher's first argument, in the client folder
    QTest::addColumn<QStringList>("restOfArgs");

    // Fifteen zeros, one per argument after the launcher's first.
    const QStringList off(15, "0");
    // A copy of `off` with the single argument at `index` replaced.
    auto with = [&off](int index, const QString& value) {
        QStringList args = off;
        args[index] = value;
        return args;
    };
    // Argument 3 (index 1 here) is the nameplate range, whose default is 20.
    const QStringList defaults = with(1, "20");

    // With no settings every option is at its default, so no launcher and no arguments.
    QTest::newRow("nothing set: the client directly") << "Wow.exe" << QVariantMap{} << "Wow.exe" << "" << QStringList{};
    // 41 is above the limit, so the launcher receives 40 as the nameplate argument.
    QTest::newRow("nameplate 41 is capped at 40")
        << "Wow.exe" << QVariantMap{{"client112PlusNameplateRange", 41}} << "launcher" << "Wow.exe" << with(1, "40");
    // 0 differs from the default 20, so the launcher is needed and gets "0".
    QTest::newRow("nameplate 0 needs the launcher")
        << "Wow.exe" << QVariantMap{{"client112PlusNameplateRange", 0}} << "launcher" << "Wow.exe" << off;
    // A stored 20 equals the default, so nothing differs and the client starts directly.
    QTest::newRow("nameplate 20 stored: the client directly")
        << "Wow.exe" << QVariantMap{{"client112PlusNameplateRange", 20}} << "Wow.exe" << "" << QStringList{};
    // Values other than 1 pass through as they are, which shows each argument's place.
    QTest::newRow("every argument in its place")
        << "Wow.exe"
        << QVariantMap{{"client112PlusQuickLoot", 1}, {"client112PlusNameplateRange", 33},
                       {"client112PlusMaxCameraDistance", 3}, {"client112PlusSoundChannel", 4},
                       {"client112PlusSoundBackground", 5}, {"client112PlusFarClip", 6},
                       {"client112PlusGrassDistance", 7}, {"client112PlusNamPower", 8},
                       {"client112PPatcher", 9}, {"client112CameraSkipFix", 10}, {"client112PlusSuperWoW", 11},
                       {"client112PlusVanillaMultiMonitorFix", 12}, {"client112PlusUnitXP_SP3", 13}}
        << "launcher" << "Wow.exe"
        << QStringList{"1", "33", "3", "0", "4", "5", "0", "6", "7", "8", "9", "10", "11", "12", "13"};
    // The setting behind each argument after the first ("" for the fixed zeros).
    const QStringList order{"client112PlusQuickLoot", "client112PlusNameplateRange",
                            "client112PlusMaxCameraDistance", "", "client112PlusSoundChannel",
                            "client112PlusSoundBackground", "", "client112PlusFarClip",
                            "client112PlusGrassDistance", "client112PlusNamPower", "client112PPatcher",
                            "client112CameraSkipFix", "client112PlusSuperWoW",
                            "client112PlusVanillaMultiMonitorFix", "client112PlusUnitXP_SP3"};
    // Each option alone: the defaults with the option's slot set to "1". client112PlusSoundChannel
    // sits at index 4 of `order`, so args[4] becomes "1" while args[1] keeps "20".
    for (const char* key : {"client112PlusMaxCameraDistance", "client112PlusSoundChannel",
                            "client112PlusSoundBackground", "client112PlusFarClip", "client112PlusGrassDistance",
                            "client112PlusNamPower", "client112CameraSkipFix", "client112PlusSuperWoW",
                            "client112PlusVanillaMultiMonitorFix", "client112PlusUnitXP_SP3"}) {
        QStringList args = defaults;
        args[order.indexOf(key)] = "1";
        QTest::addRow("%s alone needs the launcher", key)
            << "Wow.exe" << QVariantMap{{key, 1}} << "launcher" << "Wow.exe" << args;
    }
    // Field of view needs no launcher: only a patched copy named WowClassic.exe is written and
    // started.
    QTest::newRow("field of view alone: the patched copy directly")
        << "Wow.exe" << QVariantMap{{"client112PlusFov", 1}} << "WowClassic.exe" << "" << QStringList{};
    QStringList autoLoot = defaults;
    autoLoot[0] = "1";
    // With a launcher option as well, the launcher is started and gets the patched copy as its
    // first argument.
    QTest::newRow("field of view with auto loot: the launcher gets the copy")
        << "Wow.exe" << QVariantMap{{"client112PlusFov", 1}, {"client112PlusQuickLoot", 1}} << "launcher"
        << "WowClassic.exe" << autoLoot;
    QTest::newRow("capitalised executable name: the copy is still started")
        << "WOW.EXE" << QVariantMap{{"client112PlusFov", 1}} << "WowClassic.exe" << "" << QStringList{};
    // No copy is written over the configured executable itself; it starts as it is.
    QTest::newRow("executable named like the copy: started unpatched")
        << "WowClassic.exe" << QVariantMap{{"client112PlusFov", 1}} << "WowClassic.exe" << "" << QStringList{};
}

void TestLaunch112::startsClientOrLauncher()
{
    QFETCH(QString, exeName);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, started);
    QFETCH(QString, launchName);
    QFETCH(QStringList, restOfArgs);

    const QString exe = installClient(exeName);
    QVERIFY(!exe.isEmpty());
    // Kept to prove the configured executable is never modified.
    const QByteArray original = readFile(exe);
    const QString launcher = installLauncher();
    QVERIFY(!launcher.isEmpty());
    // The row's executable name may differ from the default path stored in init.
    Store::getInstance().setString(StoreKeys::clientPath_112, exe);
    applyStoreSettings(settings);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    QVERIFY(launchedOnce(start112Button, busy));

    if (started == "launcher") {
        QVERIFY(waitForRecordedCalls(launcher, 1));
        const QStringList args = readRecordedArgs(launcher).value(0);
        // One launch name plus the fifteen setting arguments.
        QCOMPARE(args.size(), 16);
        QCOMPARE(args.first(), clientExe(launchName));
        QCOMPARE(args.mid(1), restOfArgs);
        // Gives a stray direct start of the client time to be recorded before checking there was
        // none.
        QTest::qWait(200);
        QVERIFY(readRecordedCalls(exe).isEmpty());
    } else {
        const QString startedExe = clientExe(started);
        QVERIFY(waitForRecordedCalls(startedExe, 1));
        const FakeToolCall call = readRecordedCalls(startedExe).value(0);
        QCOMPARE(call.args, QStringList());
        // Canonical paths are compared, since the client folder may be reached through a symlink
        // in the temporary root.
        QCOMPARE(call.cwd, QFileInfo(m_client).canonicalFilePath());
        QVERIFY(readRecordedCalls(launcher).isEmpty());
        if (startedExe != exe)
            QVERIFY(readRecordedCalls(exe).isEmpty());
    }

    // The configured executable is never written; a copy is written only for a patch.
    QCOMPARE(readFile(exe), original);
    const QString copy = clientExe("WowClassic.exe");
    // A copy is made when field of view is 1 and the client is not already named like the copy.
    // For "WOW.EXE" with field of view 1, patched is true and the copy must exist.
    const bool patched = settings.value("client112PlusFov").toInt() == 1 && exeName != "WowClassic.exe";
    QCOMPARE(QFileInfo::exists(copy), patched || exeName == "WowClassic.exe");
    if (patched) {
        const QByteArray bytes = readFile(copy);
        // Four bytes at the patch offset must hold the expected patch value.
        QCOMPARE(bytes.mid(Client112Plus::kFovOffset, 4), QByteArray::fromHex("6666f63f"));
        // The patch overwrites bytes in place, so the copy keeps the original length.
        QCOMPARE(bytes.size(), original.size());
    }
    QCOMPARE(texts(errors), QStringList());
}

void TestLaunch112::vanillafixesMovesDllsListAside()
{
    installClient("Wow.exe");
    const QString launcher = installLauncher();
    QVERIFY(writeFile(m_client + "/dlls.txt", "vanilla dlls"));
    QVERIFY(writeFile(m_client + "/dlls-备份.txt", "older backup"));
    applyStoreSettings({{"client112PPatcher", 1}});

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    QVERIFY(launchedOnce(start112Button, busy));
    QVERIFY(waitForRecordedCalls(launcher, 1));
    // client112PPatcher is at index 10 of the setting order; the launch name shifts it by one, so
    // it is argument 11.
    QCOMPARE(readRecordedArgs(launcher).value(0).value(11), "1");

    // dlls.txt is moved aside over the older backup, whose content is replaced by the vanilla
    // list.
    QVERIFY(!QFileInfo::exists(m_client + "/dlls.txt"));
    QCOMPARE(readFile(m_client + "/dlls-备份.txt"), QByteArray("vanilla dlls"));
    QCOMPARE(texts(errors), QStringList());
}

void TestLaunch112::launcherAlertErrorsBecomeNotices_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("notices");

    // The launcher's output is given in GBK, which the code must decode before the notices are
    // compared.
    QStringEncoder gbk("GBK");
    const QString first = QString::fromUtf8("未找到客户端");
    const QString second = QString::fromUtf8("补丁失败");
    // Tags match regardless of case, and several pairs on one line become notices in order.
    QTest::newRow("two tag pairs in one GBK chunk, in order")
        << QList<QByteArray>{gbk.encode(QString::fromUtf8("启动中 ")) + "<alert-error>" + gbk.encode(first)
                             + "</alert-error> <ALERT-ERROR>" + gbk.encode(second) + "</Alert-Error>\r\n"}
        << QStringList{first, second};
    QTest::newRow("an invalid byte still lets the tags through")
        << QList<QByteArray>{QByteArray("<alert-error>one</alert-error>\xff<alert-error>two</alert-error>\n")}
        << QStringList{"one", "two"};
    QTest::newRow("an empty tag pair is an empty notice")
        << QList<QByteArray>{QByteArray("<alert-error></alert-error>\n")} << QStringList{""};
    QTest::newRow("a pair across a line end is not found")
        << QList<QByteArray>{QByteArray("<alert-error>one\ntwo</alert-error>\n")} << QStringList();
    // The first pair spans a CR, which splits it like an LF, so only the pair after it is found.
    QTest::newRow("a lone carriage return ends the line too")
        << QList<QByteArray>{QByteArray("<alert-error>one\rtwo</alert-error><alert-error>three</alert-error>\n")}
        << QStringList{"three"};
    QTest::newRow("chunk after chunk")
        << QList<QByteArray>{"<alert-error>" + gbk.encode(first) + "</alert-error>\n",
                             QByteArray("<alert-error>b</alert-error>\n")}
        << QStringList{first, "b"};
}

void TestLaunch112::launcherAlertErrorsBecomeNotices()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, notices);

    installClient("Wow.exe");
    QList<FakeToolChunk> output;
    for (const QByteArray& chunk : chunks)
        output.append({chunk, 100, false});
    const QString launcher = installLauncher(output);
    // Quick loot forces the launcher, whose output is read for tags.
    applyStoreSettings({{"client112PlusQuickLoot", 1}});

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    QVERIFY(launchedOnce(start112Button, busy));
    QVERIFY(waitForRecordedCalls(launcher, 1));
    const qint64 pid = readRecordedCalls(launcher).value(0).pid;
    // Waits for the launcher to exit so all of its output has been read, then a moment for the
    // last notices.
    QVERIFY(QTest::qWaitFor([pid] { return !processAlive(pid); }, 10000));
    QTest::qWait(200);
    QCOMPARE(texts(errors), notices);
}

void TestLaunch112::modelModifierModeRestoresTheLaunchedClient()
{
    installClient("Wow.exe");
    installLauncher();
    // Listening inside the program's tools/velmo-proxy folder makes it count as our modifier.
    const int port = int(startModelModifier(m_program + "/tools/velmo-proxy"));
    QVERIFY(port > 0);
    // Add-on files the modifier mode must copy into the client's Interface/AddOns.
    QVERIFY(writeFile(m_program + "/tools/Addons/1.12.1/ZorvuHelper/ZorvuHelper.toc", "## Title: helper\n"));
    QVERIFY(writeFile(m_program + "/tools/Addons/1.12.1/ZorvuHelper/media/icon.tga", "icon"));
    // A client of another release, which becomes current while the restore is pending.
    const QString otherClient = m_fx.path("client243");
    QVERIFY(QDir().mkpath(otherClient));
    Store::getInstance().setString(StoreKeys::clientPath_243, otherClient + "/Wow.exe");
    Store::getInstance().setString(StoreKeys::realmlist70, "other.example.test");
    // Short enough for the restore to be seen inside this test.
    setRealmListRestoreDelay(1500ms);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    BusyLog busy;
    QByteArray realmListAtHandOver;
    // Records the realm list at busy-off and switches the current type, so the restore must still
    // target the client that was launched.
    busy.onBusyOff = [&] {
        realmListAtHandOver = readFile(m_client + "/realmlist.wtf");
        setCurrentClientVersionType(ClientType::V243);
    };
    QVERIFY(launchedOnce(start112Button, busy));

    // At hand-over the client points at the local modifier port instead of the real realm.
    QCOMPARE(realmListAtHandOver, "SET realmlist 127.0.0.1:" + QByteArray::number(port));
    // The modifier's realm.txt receives the real realm.
    QCOMPARE(readFile(m_program + "/tools/velmo-proxy/realm.txt"), kRealm.toUtf8());
    QCOMPARE(readFile(m_client + "/Interface/AddOns/ZorvuHelper/ZorvuHelper.toc"), QByteArray("## Title: helper\n"));
    QCOMPARE(readFile(m_client + "/Interface/AddOns/ZorvuHelper/media/icon.tga"), QByteArray("icon"));
    QVERIFY(readFile(m_client + "/WTF/Config.wtf").contains("SET accountName \"player\""));
    QVERIFY(waitForRecordedCalls(clientExe(), 1));
    // The success notice naming the modifier mode may come after busy-off, so it is retried.
    QTRY_COMPARE(texts(successes), QStringList{QString::fromUtf8("正在以修改模型的方式启动")});

    // The plain realm list goes back into the client that was launched, though the modifier
    // still listens and another type is current by now.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_client + "/realmlist.wtf"), "SET realmlist " + kRealm.toUtf8(), 10000);
    QTest::qWait(2500); // the second restore, counted from the game's exit
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), "SET realmlist " + kRealm.toUtf8());
    // The client that became current must get no realm list.
    QVERIFY(!QFileInfo::exists(otherClient + "/realmlist.wtf"));
    QCOMPARE(texts(errors), QStringList());
    // Restored for the tests after this one.
    setCurrentClientVersionType(ClientType::V112);
}

void TestLaunch112::plainStartRestoresAfterTheGameExits()
{
    // The fake client exits after 1500 ms; the restore waits 200 ms after that.
    installClient("Wow.exe", 1500);
    setRealmListRestoreDelay(200ms);

    BusyLog busy;
    start112Button(busy.on(), busy.off());
    QVERIFY(waitForBusyOff(busy));
    // The real realm is in place by busy-off.
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), "SET realmlist " + kRealm.toUtf8());
    // Overwritten so that any later restore is visible as a change.
    QVERIFY(writeFile(m_client + "/realmlist.wtf", "edited while playing"));
    QVERIFY(waitForRecordedCalls(clientExe(), 1));
    const qint64 pid = readRecordedCalls(clientExe()).value(0).pid;

    // Nothing is written back while the game runs; soon after it has exited, it is.
    bool sawGameRunning = false;
    // Stops waiting as soon as the file changes while the game runs, or once it holds the real
    // realm again.
    QVERIFY(QTest::qWaitFor([&] {
        const QByteArray now = readFile(m_client + "/realmlist.wtf");
        if (processAlive(pid)) {
            sawGameRunning = true;
            if (now != "edited while playing")
                return true; // fails below
        }
        return now == "SET realmlist " + kRealm.toUtf8();
    }, 10000));
    // Without seeing the game alive the check says nothing about when the restore happened.
    QVERIFY(sawGameRunning);
    QTRY_VERIFY(!processAlive(pid));
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), "SET realmlist " + kRealm.toUtf8());
}

void TestLaunch112::foreignProgramOnTheModifierPortIsNoModifier()
{
    // Someone else's program on the modifier's port: the player never asked for the modifier,
    // so the game starts as usual, with the real realm, and nothing is pointed at that program.
    const QString exe = installClient("Wow.exe");
    const QString launcher = installLauncher();
    // Listening outside the program's tools folder, so it must not be taken for our modifier.
    const int port = int(startModelModifier(m_fx.path("elsewhere")));
    QVERIFY(port > 0);
    // A marker that must survive, showing nothing was written for that program.
    QVERIFY(writeFile(m_program + "/tools/velmo-proxy/realm.txt", "untouched"));

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    BusyLog busy;
    QVERIFY(launchedOnce(start112Button, busy));
    QVERIFY(waitForRecordedCalls(exe, 1));

    QCOMPARE(readFile(m_client + "/realmlist.wtf"), "SET realmlist " + kRealm.toUtf8());
    QCOMPARE(readFile(m_program + "/tools/velmo-proxy/realm.txt"), QByteArray("untouched"));
    QVERIFY(!QFileInfo::exists(m_client + "/Interface/AddOns"));
    QVERIFY(readRecordedCalls(launcher).isEmpty());
    QCOMPARE(texts(errors), QStringList());
    QCOMPARE(texts(successes), QStringList());
}

namespace {

// One refused-launch case each, prepared in busyContract's switch.
enum class Setup {
    NoRealm,
    NoClientPath,
    RealmWithQuote,
    RealmWithCr,
    RealmWithLf,
    ClientFolderMissing,
    RealmTxtUnwritable,
    AddonsMissing,
    ExecutableTooShort,
    DllsBackupBlocked,
    LauncherMissing,
    GameCannotStart,
};

} // namespace

// Registered so the enum can be a test table column.
Q_DECLARE_METATYPE(Setup)

void TestLaunch112::busyContract_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("notice"); // the start of the one error notice
    QTest::addColumn<QStringList>("events");

    // The realm notices begin with this text.
    const QString address = S::current().ServerAddress();
    // `none`: refused before busy goes on; `onOff`: refused after it went on, with busy ended
    // once.
    const QStringList none;
    const QStringList onOff{"on", "off"};
    QTest::newRow("no realm address") << Setup::NoRealm << address + QString::fromUtf8("未设置") << none;
    QTest::newRow("no client path") << Setup::NoClientPath << QString::fromUtf8("客户端路径未设置") << none;
    const QString unsafe = address + QString::fromUtf8("不能包含引号或换行");
    QTest::newRow("realm address with a quote") << Setup::RealmWithQuote << unsafe << none;
    QTest::newRow("realm address with CR") << Setup::RealmWithCr << unsafe << none;
    QTest::newRow("realm address with LF") << Setup::RealmWithLf << unsafe << none;
    QTest::newRow("realmlist.wtf cannot be written")
        << Setup::ClientFolderMissing << QString::fromUtf8("realmlist.wft文件写入失败") << onOff;
    QTest::newRow("realm.txt cannot be written")
        << Setup::RealmTxtUnwritable << QString::fromUtf8("realm.txt") << onOff;
    QTest::newRow("add-on folder missing") << Setup::AddonsMissing << QString::fromUtf8("插件复制失败：") << onOff;
    QTest::newRow("executable too short for the patch")
        << Setup::ExecutableTooShort << QString::fromUtf8("开启改文件版增强失败：") << onOff;
    QTest::newRow("dlls.txt cannot be moved aside")
        << Setup::DllsBackupBlocked << QString::fromUtf8("dlls.txt 备份失败") << onOff;
    QTest::newRow("patch launcher cannot start")
        << Setup::LauncherMissing << QString::fromUtf8("游戏启动失败，尝试关闭增强启动!") << onOff;
    QTest::newRow("game cannot start") << Setup::GameCannotStart << QString::fromUtf8("游戏启动失败，请检查配置")
                                       << onOff;
}

void TestLaunch112::busyContract()
{
    QFETCH(Setup, setup);
    QFETCH(QString, notice);
    QFETCH(QStringList, events);

    Store store = Store::getInstance();
    QString exe = installClient("Wow.exe");
    QString launcher = installLauncher();
    switch (setup) {
    case Setup::NoRealm:
        store.remove(StoreKeys::realmlist);
        break;
    case Setup::NoClientPath:
        store.remove(StoreKeys::clientPath_112);
        break;
    case Setup::RealmWithQuote:
        store.setString(StoreKeys::realmlist, "logon.example.test\"");
        break;
    case Setup::RealmWithCr:
        store.setString(StoreKeys::realmlist, "logon.example.test\rSET x");
        break;
    case Setup::RealmWithLf:
        store.setString(StoreKeys::realmlist, "logon.example.test\nSET x");
        break;
    // A client path in a folder that does not exist, so realmlist.wtf cannot be written.
    case Setup::ClientFolderMissing:
        store.setString(StoreKeys::clientPath_112, m_fx.path("gone/Wow.exe"));
        break;
    case Setup::RealmTxtUnwritable:
        // Our modifier listens, but the program has no velmo-proxy folder for its realm.txt.
        QVERIFY(startModelModifier(m_program + "/tools/modifier") > 0);
        break;
    case Setup::AddonsMissing:
        // Our modifier listens, but the tools folder has no Addons to copy.
        QVERIFY(startModelModifier(m_program + "/tools/velmo-proxy") > 0);
        break;
    case Setup::ExecutableTooShort:
        // Three bytes past the offset leave the last patch byte, at offset + 3, outside the file.
        QVERIFY(QFile::resize(exe, Client112Plus::kFovOffset + 3));
        applyStoreSettings({{"client112PlusFov", 1}});
        break;
    case Setup::DllsBackupBlocked:
        QVERIFY(writeFile(m_client + "/dlls.txt", "vanilla dlls"));
        // Writing a file inside makes dlls-备份.txt a folder, so dlls.txt cannot be moved onto that
        // name.
        QVERIFY(writeFile(m_client + "/dlls-备份.txt/not a file", "x"));
        applyStoreSettings({{"client112PPatcher", 1}});
        break;
    case Setup::LauncherMissing:
        // Quick loot requires the launcher, which is now gone.
        QVERIFY(QFile::remove(launcher));
        applyStoreSettings({{"client112PlusQuickLoot", 1}});
        break;
    case Setup::GameCannotStart:
        // Owner read and write only, with no execute bit, so the client cannot be started.
        QVERIFY(QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        break;
    }
    // Taken after the setup, to prove an early refusal writes nothing to it.
    const QByteArray config = readFile(m_client + "/WTF/Config.wtf");

    BusyLog busy;
    checkRefusedLaunch(start112Button, busy, events, notice);
    // checkRefusedLaunch's own failures only return from that function, so this test stops here
    // too.
    if (QTest::currentTestFailed())
        return;
    // In every case but GameCannotStart the client must never have started.
    if (setup != Setup::GameCannotStart)
        QVERIFY(readRecordedCalls(exe).isEmpty());
    if (setup != Setup::LauncherMissing)
        QVERIFY(readRecordedCalls(launcher).isEmpty());
    // Refusals before busy-on must leave the client folder untouched.
    if (events.isEmpty()) {
        QCOMPARE(readFile(m_client + "/WTF/Config.wtf"), config);
        QVERIFY(!QFileInfo::exists(m_client + "/realmlist.wtf"));
    }
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestLaunch112)
#include "tst_launch112.moc"
