/*
 * Tests the 1.14 launch button, plus the buttons of two other client families in
 * level70And80Launches. Each button is run against a fake proxy and a fake launcher installed in
 * the fixture's program folder. init builds a valid client folder with .build.info and Config.wtf,
 * and prepares the kKeys settings with setUpVelmo114. Each test then breaks at most one part of
 * that setup. Fake tools record each call (arguments, pid, working folder), and the tests read
 * those records back. Together with the busy on/off log, these records show which checks refuse a
 * launch before busy starts and which steps run only once busy is on.
 */
#include "launch_fixture.h"

#include "core/console/proxy_console.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/launch_common.h"
#include "launch/launch_114.h"
#include "launch/velmo_proxy.h"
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

// The file name the fake launcher gets; launcherFailuresEndBusy builds the same path without
// installing it, to expect it in the missing-file notice.
const QString kLauncherName = QStringLiteral("Arctium WoW Launcher.exe");

// Settings setUpVelmo114 prepares before each test; the port it returns becomes m_port, which the
// proxy's -BNetPort argument and the portal line are compared against.
const QList<StoreKeys> kKeys{
    StoreKeys::realmlist,          StoreKeys::clientPath_114,       StoreKeys::velmoProxyPort,
    StoreKeys::velmoPrintDebugLog, StoreKeys::velmoProxyRename_114, StoreKeys::accountName,
};

} // namespace

class TestLaunch114 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void launchesThroughProxyAndLauncher();
    void launcherOutputOnlyWithDebug_data();
    void launcherOutputOnlyWithDebug();
    void reusesOurRunningProxy();
    void checksComeBeforeAnyWrite_data();
    void checksComeBeforeAnyWrite();
    void stopsBeforeBusy_data();
    void stopsBeforeBusy();
    void launcherFailuresEndBusy_data();
    void launcherFailuresEndBusy();
    void level70And80Launches_data();
    void level70And80Launches();

private:
    // Returns the fake proxy's path, which tests hand to waitForRecordedCalls and
    // readRecordedCalls.
    QString installProxy() { return m_fx.installVelmoProxy(); }
    QString installLauncher(const QList<FakeToolChunk>& output = {}, int exitAfterMs = 0);
    // The launcher was started on `folder` with `versionArg` and busy lasted until it ended;
    // the proxy then got the realm and `port`.
    void checkLauncherThenProxy(const QString& launcher, const QString& proxy, const BusyLog& busy,
                                const QString& folder, const QString& versionArg, int port);
    // The parent of this folder holds the .build.info that init writes, so the build check reads
    // the version from there.
    QString clientFolder() const { return m_fx.path("client/_classic_era_"); }
    QString configWtf() const { return clientFolder() + "/WTF/Config.wtf"; }
    // realm.txt lives in the program's proxy folder, not in the client; reusesOurRunningProxy
    // shows a running proxy picks a new realm up from it.
    QString realmTxt() const { return m_program + "/tools/velmo-proxy/realm.txt"; }

    LaunchFixture m_fx;
    QString m_program;
    QString m_clientExe;
    // Set by init and checked there to be positive before any test uses it.
    int m_port = 0;
};

void TestLaunch114::init()
{
    // The fixture is asked for the proxy tool folder, under which realmTxt() is later written.
    QVERIFY(m_fx.setUp({"tools/velmo-proxy"}));
    m_program = m_fx.program();
    m_clientExe = clientFolder() + "/WowClassic.exe";
    // A header row and one data row whose version is the build the 1.14 launch accepts;
    // stopsBeforeBusy overwrites it with another build to get the refusal.
    QVERIFY(writeFile(m_fx.path("client/.build.info"), "Branch!STRING:0|Version!STRING:0\neu|1.14.2.42597\n"));
    // One existing line, so launchesThroughProxyAndLauncher can check that the portal and account
    // lines are appended after it.
    QVERIFY(writeFile(configWtf(), "SET gxWindow \"1\"\n"));

    m_port = setUpVelmo114(kKeys, m_clientExe);
    QVERIFY(m_port > 0);
    // The account that must appear as the accountName line of Config.wtf.
    Store::getInstance().setString(StoreKeys::accountName, "player");
}

void TestLaunch114::cleanup()
{
    m_fx.tearDown();
}

QString TestLaunch114::installLauncher(const QList<FakeToolChunk>& output, int exitAfterMs)
{
    FakeToolScript script;
    script.output = output;
    script.exitAfterMs = exitAfterMs;
    // The fake launcher prints the given chunks and exits after exitAfterMs, which lets tests
    // check that busy lasts until the launcher ends.
    const QString exe = installFakeTool(m_program + "/tools/arctium-launcher", kLauncherName, script);
    // Registered so tearDown ends a launcher that is still running and does not leak it into the
    // next test.
    m_fx.endStartsAtTearDown(exe);
    return exe;
}

void TestLaunch114::checkLauncherThenProxy(const QString& launcher, const QString& proxy, const BusyLog& busy,
                                           const QString& folder, const QString& versionArg, int port)
{
    QVERIFY(waitForRecordedCalls(launcher, 1));
    QCOMPARE(readRecordedArgs(launcher).value(0), QStringList({"--path", folder, versionArg}));
    // At the launcher's first recorded call busy is on but not yet off, so busy does not end when
    // the launcher merely starts.
    QCOMPARE(busy.events, QStringList{"on"});
    QVERIFY(waitForBusyOff(busy));
    QCOMPARE(busy.events, QStringList({"on", "off"}));

    QCOMPARE(readFile(realmTxt()), kRealm.toUtf8());
    QVERIFY(waitForRecordedCalls(proxy, 1));
    // Only containment is checked, so the proxy's other arguments may differ.
    QVERIFY(readRecordedArgs(proxy).value(0).contains("-BNetPort=" + QString::number(port)));
}

void TestLaunch114::launchesThroughProxyAndLauncher()
{
    const QString proxy = installProxy();
    // Runs a while: busy must wait for its end, not for its start.
    const QString launcher = installLauncher({}, 400);
    QVERIFY(!proxy.isEmpty() && !launcher.isEmpty());

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    start114Button(busy.on(), busy.off());

    checkLauncherThenProxy(launcher, proxy, busy, clientFolder(), "--version=ClassicEra", m_port);
    // The helper's QVERIFY and QCOMPARE only return from the helper, so the caller checks
    // currentTestFailed and stops after a failure there.
    if (QTest::currentTestFailed())
        return;
    // Polled, because the fake proxy may open its port after its call is recorded.
    QTRY_VERIFY(isPortListening(m_port));
    // The configured port, not the default, reaches the portal line.
    QCOMPARE(readFile(configWtf()), "SET gxWindow \"1\"\nSET portal \"127.0.0.1:" + QByteArray::number(m_port)
                                        + "\"\nSET accountName \"player\"\n");
    // No error notice at any point of a successful launch.
    QVERIFY(errors.isEmpty());
}

void TestLaunch114::launcherOutputOnlyWithDebug_data()
{
    // debug is stored as velmoPrintDebugLog; shown is the console text expected after the header
    // line.
    QTest::addColumn<int>("debug");
    QTest::addColumn<QString>("shown");

    const QString gbkText = QStringLiteral("正在启动\n");
    // With debug off, nothing follows the header line, even though the launcher printed two
    // chunks.
    QTest::newRow("debug off: nothing") << 0 << QString();
    // Valid GBK is decoded; a chunk that is not becomes one character per byte.
    QTest::newRow("debug on: every chunk") << 1 << gbkText + QString::fromLatin1("\xff\xfe\n", 3);
}

void TestLaunch114::launcherOutputOnlyWithDebug()
{
    QFETCH(int, debug);
    QFETCH(QString, shown);

    installProxy();
    // The launcher's text is sent as GBK bytes, so the row checks that the console decodes it back
    // to the original characters.
    QStringEncoder gbk("GBK");
    const QByteArray gbkBytes = gbk.encode(QStringLiteral("正在启动\n"));
    // Two chunks: valid GBK text, then three bytes that are not valid GBK, which the data row
    // expects as one Latin-1 character each.
    installLauncher({{gbkBytes, 0, false}, {QByteArray("\xff\xfe\n", 3), 100, false}}, 50);
    Store::getInstance().setInt(StoreKeys::velmoPrintDebugLog, debug);

    BusyLog busy;
    start114Button(busy.on(), busy.off());
    QVERIFY(waitForBusyOff(busy));
    const QString console = velmoProxyConsole().text();
    // The console starts with lines up to one containing AccountDataDir=; whatever follows that
    // line's newline is the launcher's output, e.g. "…AccountDataDir=x\n正在启动\n" leaves "正在启动\n".
    const qsizetype header = console.indexOf("AccountDataDir=");
    QVERIFY(header >= 0);
    QCOMPARE(console.mid(console.indexOf('\n', header) + 1), shown);
}

void TestLaunch114::reusesOurRunningProxy()
{
    const QString proxy = installProxy();
    const QString launcher = installLauncher();
    // The proxy is started and awaited before the button, so the launch finds it already
    // listening.
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    QVERIFY(waitForRecordedCalls(proxy, 1));
    QTRY_VERIFY(isPortListening(m_port));
    // The pid of that first run, checked at the end to show the launch left the running proxy
    // alive.
    const qint64 pid = readRecordedCalls(proxy).value(0).pid;

    // Changed after the proxy started, so only realm.txt can carry it to the proxy.
    Store::getInstance().setString(StoreKeys::realmlist, "other.example.test");
    BusyLog busy;
    QVERIFY(launchedOnce(start114Button, busy));
    QVERIFY(waitForRecordedCalls(launcher, 1));
    // The running proxy picks the new realm up from its file.
    QCOMPARE(readFile(realmTxt()), QByteArray("other.example.test:3724"));
    // Still one recorded proxy call: the launch reused the running proxy and started no second
    // one.
    QCOMPARE(readRecordedCalls(proxy).size(), 1);
    QVERIFY(processAlive(pid));
}

void TestLaunch114::checksComeBeforeAnyWrite_data()
{
    QTest::addColumn<QString>("realm");
    QTest::addColumn<QString>("clientPath");
    QTest::addColumn<QString>("notice");

    // The notice is the localized server-address label plus a fixed suffix; the row with neither
    // setting shows the address is checked before the client path.
    const QString unset = S::current().ServerAddress() + "未设置";
    QTest::newRow("no realm address") << "" << "client" << unset;
    QTest::newRow("neither: the address first") << "" << "" << unset;
    QTest::newRow("no client path") << kRealm << "" << "客户端路径未设置";
    // A newline in the address is refused with its own notice, like a quote in the 2.4.3/3.3.5
    // tests.
    QTest::newRow("line break in the address") << "h:1\nx" << "client" << S::current().ServerAddress() + "不能包含引号或换行";
}

void TestLaunch114::checksComeBeforeAnyWrite()
{
    QFETCH(QString, realm);
    QFETCH(QString, clientPath);
    QFETCH(QString, notice);

    const QString proxy = installProxy();
    const QString launcher = installLauncher();
    // Even with our proxy listening, nothing may be written.
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    QTRY_VERIFY(isPortListening(m_port));
    // Both files are removed, so any write by the refused launch would show up as an existing file
    // below.
    QVERIFY(QFile::remove(realmTxt()) || !QFileInfo::exists(realmTxt()));
    QVERIFY(QFile::remove(configWtf()));

    Store store = Store::getInstance();
    store.setString(StoreKeys::realmlist, realm);
    // The "client" rows store the valid executable; all others store an empty path.
    store.setString(StoreKeys::clientPath_114, clientPath == "client" ? m_clientExe : QString());

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    start114Button(busy.on(), busy.off());
    QTRY_COMPARE(texts(errors), QStringList{notice});
    // After the notice, a short wait gives a late busy event or write time to appear before the
    // negative checks.
    QTest::qWait(300);
    QVERIFY(busy.events.isEmpty());
    QVERIFY(!QFileInfo::exists(realmTxt()));
    QVERIFY(!QFileInfo::exists(configWtf()));
    // No WTF folder may be created under the program folder either.
    QVERIFY(!QFileInfo::exists(m_program + "/WTF"));
    QVERIFY(readRecordedCalls(launcher).isEmpty());
    // The single call is the proxy run started above by runVelmo114Proxy.
    QCOMPARE(readRecordedCalls(proxy).size(), 1);
}

void TestLaunch114::stopsBeforeBusy_data()
{
    // fault names the one condition broken for the row; an empty notice is filled in by the test
    // body, because it depends on the port or the program path.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");

    QTest::newRow("another build")
        << "build" << "检查到客户端不是 1.14.2.42597 版本，请把鼠标放在WowClassic.exe文件上悬停查看当前客户端版本";
    QTest::newRow("realm.txt cannot be written") << "realm.txt" << "realm.txt文件写入失败";
    QTest::newRow("a foreign program on the proxy port") << "foreign" << "";
    QTest::newRow("no proxy program") << "proxy" << "";
}

void TestLaunch114::stopsBeforeBusy()
{
    QFETCH(QString, fault);
    QFETCH(QString, notice);

    const QString launcher = installLauncher();
    // The "proxy" row leaves the proxy uninstalled, which gives the missing-file notice.
    if (fault != "proxy")
        installProxy();
    if (fault == "build")
        QVERIFY(writeFile(m_fx.path("client/.build.info"), "eu|1.14.3.44403\n"));
    if (fault == "realm.txt")
        QVERIFY(QDir().mkpath(realmTxt())); // a folder in its place
    if (fault == "foreign") {
        // A listener started from another folder holds the proxy port, so the launch finds the
        // port taken by something other than its proxy; portHeldNotice gives the expected text.
        QVERIFY(m_fx.startListener(m_fx.path("elsewhere"), m_port) > 0);
        notice = portHeldNotice(m_port);
    }
    if (fault == "proxy")
        notice = "Zorvu文件缺失，可能被杀毒误杀，请重装Zorvu。文件路径:" + m_program + "/tools/velmo-proxy/VelmoProxy.exe";

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    start114Button(busy.on(), busy.off());
    // Exactly one notice, with that text, and no busy event or launcher call follows.
    QTRY_COMPARE(texts(errors), QStringList{notice});
    QTest::qWait(300);
    QVERIFY(busy.events.isEmpty());
    QVERIFY(readRecordedCalls(launcher).isEmpty());
}

void TestLaunch114::launcherFailuresEndBusy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("launcher missing") << "missing";
    QTest::newRow("launcher cannot start") << "not executable";
}

void TestLaunch114::launcherFailuresEndBusy()
{
    QFETCH(QString, fault);

    installProxy();
    // The path is built but nothing is installed, so the "missing" row finds no file there.
    const QString launcher = m_program + "/tools/arctium-launcher/" + kLauncherName;
    if (fault == "not executable") {
        QVERIFY(writeFile(launcher, "not a program"));
        // Owner read and write without execute, so the file exists but cannot be started.
        QVERIFY(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner));
    }

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    QVERIFY(launchedOnce(start114Button, busy));
    // One notice in each row, after busy has gone on and off.
    QTRY_COMPARE(errors.count(), 1);
    const QString text = texts(errors).value(0);
    if (fault == "missing")
        QCOMPARE(text, "Zorvu文件缺失，可能被杀毒误杀，请重装Zorvu。文件路径:" + launcher);
    else
        QVERIFY2(text.startsWith("游戏启动失败，请检查配置") && text.size() > 12, qPrintable(text));
}

namespace {

// What differs between the two other families: the client type, four settings keys, and the button
// to press.
struct FamilySetup {
    int type;
    StoreKeys clientPathKey;
    StoreKeys realmKey;
    StoreKeys portKey;
    StoreKeys accountKey;
    // Same shape as start114Button: a busy-on callback and a busy-off callback.
    void (*action)(std::function<void()>, std::function<void()>);
};

FamilySetup familySetup(VelmoFamily family)
{
    // V253 uses the 70 keys; every other family gets the V343 setup with the 80 keys.
    if (family == VelmoFamily::V253) {
        return {ClientType::V253, StoreKeys::clientPath_253, StoreKeys::realmlist70, StoreKeys::velmoProxyPort70,
                StoreKeys::accountName70, &start253Button};
    }
    return {ClientType::V343, StoreKeys::clientPath_343, StoreKeys::realmlist80, StoreKeys::velmoProxyPort80,
            StoreKeys::accountName80, &start343Button};
}

} // namespace

void TestLaunch114::level70And80Launches_data()
{
    QTest::addColumn<VelmoFamily>("family");
    QTest::addColumn<QByteArray>("build");
    QTest::addColumn<int>("debug");
    // %PORT% in the expected text is replaced by the chosen port in the test body.
    QTest::addColumn<QByteArray>("configAfter"); // "" = refused before busy-on

    const QByteArray config = "SET overrideArchive \"0\"\nSET gxWindow \"1\"\n";
    const QByteArray portal = "SET portal \"127.0.0.1:%PORT%\"\n";
    const QByteArray account = "SET accountName \"player\"\n";
    const QByteArray kept253 = config + portal + account;
    // The 2.5.3 rows keep the overrideArchive line from configBefore, while the 3.4.3 rows expect
    // it gone; both append the portal and account lines.
    const QByteArray kept343 = "SET gxWindow \"1\"\n" + portal + account;

    QTest::newRow("2.5.3, debug off") << VelmoFamily::V253 << QByteArray("2.5.3.42328") << 0 << kept253;
    QTest::newRow("2.5.3, debug on") << VelmoFamily::V253 << QByteArray("2.5.3.42328") << 1 << kept253;
    QTest::newRow("3.4.3 52237, debug off") << VelmoFamily::V343 << QByteArray("3.4.3.52237") << 0 << kept343;
    QTest::newRow("3.4.3 54261, debug on") << VelmoFamily::V343 << QByteArray("3.4.3.54261") << 1 << kept343;
    // The last two rows pair a family with a build it rejects, so the launch is refused before
    // busy starts.
    QTest::newRow("3.4.3 refuses a 2.5.3 build") << VelmoFamily::V343 << QByteArray("2.5.3.42328") << 1 << QByteArray();
    QTest::newRow("2.5.3 refuses a 1.14.2 build") << VelmoFamily::V253 << QByteArray("1.14.2.42597") << 0 << QByteArray();
}

void TestLaunch114::level70And80Launches()
{
    QFETCH(VelmoFamily, family);
    QFETCH(QByteArray, build);
    QFETCH(int, debug);
    QFETCH(QByteArray, configAfter);

    const FamilySetup setup = familySetup(family);
    // A separate client folder, whose parent gets its own .build.info with the row's build.
    const QString folder = m_fx.path("client70_80/_classic_");
    const QString exe = folder + "/WowClassic.exe";
    const QString config = folder + "/WTF/Config.wtf";
    const QByteArray configBefore = "SET overrideArchive \"0\"\nSET gxWindow \"1\"\n";
    QVERIFY(writeFile(m_fx.path("client70_80/.build.info"), "Branch!STRING:0|Version!STRING:0\neu|" + build + "\n"));
    QVERIFY(writeFile(config, configBefore));

    // Switches the current client type to the family's; both exit paths below set it back to V114.
    setCurrentClientVersionType(setup.type);
    // Clears the family's settings left by earlier rows before writing new ones.
    removeSettings({setup.clientPathKey, setup.realmKey, setup.portKey, setup.accountKey});
    const int port = freePortRange(4);
    QVERIFY(port > 0);
    Store store = Store::getInstance();
    // The port from freePortRange must appear in the proxy's -BNetPort argument and in the portal
    // line.
    store.setInt(setup.portKey, port);
    store.setString(setup.realmKey, kRealm);
    store.setString(setup.clientPathKey, exe);
    store.setString(setup.accountKey, "player");
    // Another family's account, which must not be written.
    store.setString(StoreKeys::accountName, "player114");
    store.setInt(StoreKeys::velmoPrintDebugLog, debug);
    VelmoProxyConsole& console = velmoFamilyConsole(family);
    // Cleared so that text from earlier rows cannot move the header search below.
    console.clear();

    const QString proxy = installProxy();
    QStringEncoder gbk("GBK");
    const QByteArray launcherText = gbk.encode(QStringLiteral("正在启动\n"));
    // Runs a while: busy must wait for its end, not for its start.
    const QString launcher = installLauncher({{launcherText, 0, false}}, 400);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    setup.action(busy.on(), busy.off());

    if (configAfter.isEmpty()) {
        QTRY_COMPARE(errors.count(), 1);
        // The refusal starts with the same build-mismatch prefix as the 1.14 refusal in
        // stopsBeforeBusy.
        QVERIFY(texts(errors).value(0).startsWith("检查到客户端不是 "));
        QTest::qWait(300);
        QVERIFY(busy.events.isEmpty());
        QVERIFY(readRecordedCalls(launcher).isEmpty());
        setCurrentClientVersionType(ClientType::V114);
        return;
    }

    // These families pass --version=Classic, where 1.14 passes --version=ClassicEra.
    checkLauncherThenProxy(launcher, proxy, busy, folder, "--version=Classic", port);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(readFile(config), configAfter.replace("%PORT%", QByteArray::number(port)));

    // The launcher's output reaches the family's console only with the debug output on.
    const QString text = console.text();
    const qsizetype header = text.indexOf("AccountDataDir=");
    QVERIFY(header >= 0);
    QCOMPARE(text.mid(text.indexOf('\n', header) + 1), debug == 1 ? QStringLiteral("正在启动\n") : QString());
    // None of this output reaches the 1.14 console.
    QVERIFY(!velmoProxyConsole().text().contains(QStringLiteral("正在启动")));
    // The accepted rows end with no error notice at all.
    QCOMPARE(texts(errors), QStringList());
    setCurrentClientVersionType(ClientType::V114);
}

QTEST_GUILESS_MAIN(TestLaunch114)
#include "tst_launch114.moc"
