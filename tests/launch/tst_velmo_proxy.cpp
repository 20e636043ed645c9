/*
 * Tests the 1.14-family Velmo proxy launch: how velmoProxyArguments turns settings into thirteen
 * arguments, how writeRealmTxt writes realm.txt in the proxy folder, and how runVelmo114Proxy
 * starts, reuses or replaces a proxy listening on the stored port. Fake proxies from the fixture
 * record each call and listen on m_port, so tests can tell which executable ran, with what
 * arguments, and whether it still lives. runVelmo114Proxy yields an optional bool through await
 * while its notices reach errAlert later, hence the QTRY checks. init stores a client path and
 * port through setUpVelmo114, and the last two tests cover the accelerator mode that runs a
 * WoW.exe copy of the proxy.
 */
#include "launch_fixture.h"

#include "core/account/login_state.h"
#include "core/console/proxy_console.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/endpoints.h"
#include "core/process/tool_sign.h"
#include "core/settings/store.h"
#include "launch/launch_common.h"
#include "launch/velmo_proxy.h"
#include "platform/ports.h"
#include "support/free_port.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <optional>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// Every setting these tests read or change; handed to setUpVelmo114 and cleared by
// argumentsFromSettings.
const QList<StoreKeys> kProxyKeys{
    StoreKeys::realmlist,            StoreKeys::realmlist70,          StoreKeys::realmlist80,
    StoreKeys::clientPath_114,       StoreKeys::clientPath_253,       StoreKeys::clientPath_343,
    StoreKeys::velmoProxyPort,       StoreKeys::velmoProxyPort70,     StoreKeys::velmoProxyPort80,
    StoreKeys::velmoPrintDebugLog,   StoreKeys::velmoProxyRename_114, StoreKeys::velmoSpecialSetting3,
    StoreKeys::velmoSpecialSetting4, StoreKeys::velmoSpecialSetting5, StoreKeys::cloudSaveAccountData_114,
    StoreKeys::hermesProxyAccountDataDir_114, StoreKeys::hermesProxyAccountDataDir_253,
    StoreKeys::hermesProxyAccountDataDir_343,
};

// A signature that the proxy can check: random part, separator, digest of random part,
// fixed text and today's date.
bool isValidSign(const QString& sign)
{
    // The first ten characters are the random part, so a sign made of ten characters, the
    // separator and a digest is checked against the signature of those ten characters, the fixed
    // text and a date.
    const QString random = sign.left(10);
    const QString rest = sign.mid(10);
    if (!rest.startsWith(toolSignSeparator()))
        return false;
    const QString digest = rest.mid(toolSignSeparator().size());
    // Yesterday is accepted too, so a signature made just before midnight still checks after the
    // date changes.
    for (const QDate& day : {QDate::currentDate(), QDate::currentDate().addDays(-1)}) {
        if (digest == generateSignature(random + toolSignFixedText() + day.toString("yyyy-MM-dd")))
            return true;
    }
    return false;
}

} // namespace

class TestVelmoProxy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void argumentsFromSettings_data();
    void argumentsFromSettings();
    void startPassesTheCommandLineAndShowsOutput();
    void realmTxt_data();
    void realmTxt();
    void realmTxtFailures_data();
    void realmTxtFailures();
    void reusesOurListeningProxy();
    void killReplacesOurProxy();
    void refusedKillStartsNothing();
    void foreignListenerIsLeftAlone_data();
    void foreignListenerIsLeftAlone();
    void checksBeforeAnything_data();
    void checksBeforeAnything();
    void missingProgramAfterTheHeader();
    void startFailureIsReportedAfterTrue();
    void acceleratorCopyMadeOnceAndRefreshed();
    void acceleratorModeWithoutSource();

private:
    // realm.txt and the fake proxy executables live here, under the fixture's program folder.
    QString proxyDir() const { return m_program + "/tools/velmo-proxy"; }
    // The fixture writes a fake proxy under the given name with scripted output and returns its
    // path.
    QString installProxy(const QString& name = "VelmoProxy.exe", const QList<FakeToolChunk>& output = {})
    {
        return m_fx.installVelmoProxy(output, name);
    }
    // Outside the tools folder: not one of ours, whatever its name.
    qint64 startForeignListener(int port) { return m_fx.startListener(m_fx.path("elsewhere"), port); }

    LaunchFixture m_fx;
    QString m_program;
    QString m_clientExe;
    // Port from setUpVelmo114 that our fake proxies are expected to listen on.
    int m_port = 0;
};

void TestVelmoProxy::initTestCase()
{
    // Set once for the whole run, before any test starts a proxy.
    Velmo::setPortReleaseTimeout(3s);
}

void TestVelmoProxy::init()
{
    QVERIFY(m_fx.setUp({"tools/velmo-proxy"}));
    m_program = m_fx.program();
    // The client path lies in a _classic_era_ folder, which the console header later echoes.
    QVERIFY(QDir().mkpath(m_fx.path("client/_classic_era_")));
    m_clientExe = m_fx.path("client/_classic_era_/WowClassic.exe");

    // A positive port means the settings were set up.
    m_port = setUpVelmo114(kProxyKeys, m_clientExe);
    QVERIFY(m_port > 0);
}

void TestVelmoProxy::cleanup()
{
    m_fx.tearDown();
}

void TestVelmoProxy::argumentsFromSettings_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("expected");

    // Fixed order: the version at index 1 and the port at index 7 are the only elements that
    // differ by family, and sign, token and API address come from the call rather than the store.
    const QStringList empty114{"-isModern=1", "-wowversion=1", "-mode=1", "-sign=S", "-token=T",
                               "-AccountDataDir=", "-CloudSaveAccountData=0", "-BNetPort=9000",
                               "-velmoSpecialSetting3=0", "-velmoSpecialSetting4=0", "-velmoSpecialSetting5=0",
                               "-PrintDebugLog=0", "-ApiAddress=http://api.example.test/"};
    // With nothing stored, the ports default to 9000, 8000 and 7000 for the three families, the
    // account folder is empty and every flag is 0.
    QTest::newRow("1.14.2, nothing set") << int(VelmoFamily::V114) << false << empty114;
    QStringList empty253 = empty114;
    empty253[1] = "-wowversion=2";
    empty253[7] = "-BNetPort=8000";
    QTest::newRow("2.5.3, nothing set") << int(VelmoFamily::V253) << false << empty253;
    QStringList empty343 = empty114;
    empty343[1] = "-wowversion=3";
    empty343[7] = "-BNetPort=7000";
    QTest::newRow("3.4.3, nothing set") << int(VelmoFamily::V343) << false << empty343;

    // Distinct values show that each argument reads its own setting.
    const auto filled = [](const QString& version, const QString& port, const QString& folder) {
        return QStringList{"-isModern=1", "-wowversion=" + version, "-mode=1", "-sign=S", "-token=T",
                           "-AccountDataDir=" + folder, "-CloudSaveAccountData=1", "-BNetPort=" + port,
                           "-velmoSpecialSetting3=3", "-velmoSpecialSetting4=4", "-velmoSpecialSetting5=5",
                           "-PrintDebugLog=6", "-ApiAddress=http://api.example.test/"};
    };
    // 2.5.3 reads the 70 port and 3.4.3 the 80 port, giving 9100, 8100 and 7100, while the
    // cloud-save, special and debug settings are shared by all three families.
    QTest::newRow("1.14.2, filled") << int(VelmoFamily::V114) << true << filled("1", "9100", "D:/data/114");
    QTest::newRow("2.5.3, filled") << int(VelmoFamily::V253) << true << filled("2", "8100", "D:/data/253");
    QTest::newRow("3.4.3, filled") << int(VelmoFamily::V343) << true << filled("3", "7100", "D:/data/343");
}

void TestVelmoProxy::argumentsFromSettings()
{
    QFETCH(int, family);
    QFETCH(bool, filled);
    QFETCH(QStringList, expected);

    // Cleared so only the values below are stored.
    removeSettings(kProxyKeys);
    Store store = Store::getInstance();
    if (filled) {
        store.setInt(StoreKeys::velmoProxyPort, 9100);
        store.setInt(StoreKeys::velmoProxyPort70, 8100);
        store.setInt(StoreKeys::velmoProxyPort80, 7100);
        store.setString(StoreKeys::hermesProxyAccountDataDir_114, "D:/data/114");
        store.setString(StoreKeys::hermesProxyAccountDataDir_253, "D:/data/253");
        store.setString(StoreKeys::hermesProxyAccountDataDir_343, "D:/data/343");
        store.setInt(StoreKeys::cloudSaveAccountData_114, 1);
        store.setInt(StoreKeys::velmoSpecialSetting3, 3);
        store.setInt(StoreKeys::velmoSpecialSetting4, 4);
        store.setInt(StoreKeys::velmoSpecialSetting5, 5);
        store.setInt(StoreKeys::velmoPrintDebugLog, 6);
    }
    const auto f = VelmoFamily(family);
    // No process is started; sign, token and API address pass straight into the result.
    QCOMPARE(velmoProxyArguments(f, VelmoProxyOptions::read(f), "S", "T", "http://api.example.test/"), expected);
}

void TestVelmoProxy::startPassesTheCommandLineAndShowsOutput()
{
    // Two lines, the second 50 later, show the console keeps the proxy's output in order.
    const QString exe = installProxy("VelmoProxy.exe", {{"代理已启动\n", 0, false}, {"ready\n", 50, false}});
    QVERIFY(!exe.isEmpty());
    Store store = Store::getInstance();
    store.setString(StoreKeys::hermesProxyAccountDataDir_114, m_fx.path("data"));
    store.setInt(StoreKeys::velmoSpecialSetting3, 1);
    store.setInt(StoreKeys::velmoPrintDebugLog, 1);
    // A logged-in user supplies the -token argument.
    TokenMapModel user;
    user.token = "token-abc";
    tokenUserNotifier().loginSuccess(user);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    // true means the start was issued; the listening call is awaited separately.
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    QVERIFY(waitForListeningCall(exe, 1, m_port) > 0);

    const FakeToolCall call = readRecordedCalls(exe).value(0);
    QCOMPARE(call.exe, exe);
    // The proxy runs in the test's own working directory.
    QCOMPARE(call.cwd, QDir::currentPath());
    QCOMPARE(call.args.size(), 13);
    // The signature changes on each run, so it is checked by isValidSign and then dropped from the
    // comparison.
    QVERIFY(call.args[3].startsWith("-sign="));
    QVERIFY2(isValidSign(call.args[3].mid(6)), qPrintable(call.args[3]));
    QStringList rest = call.args;
    rest.removeAt(3);
    QCOMPARE(rest, QStringList({"-isModern=1", "-wowversion=1", "-mode=1", "-token=token-abc",
                                "-AccountDataDir=" + m_fx.path("data"), "-CloudSaveAccountData=0",
                                "-BNetPort=" + QString::number(m_port), "-velmoSpecialSetting3=1",
                                "-velmoSpecialSetting4=0", "-velmoSpecialSetting5=0", "-PrintDebugLog=1",
                                "-ApiAddress=" + apiBase()}));

    // The console first shows a header with version, client path and account data folder, each
    // line ending in a newline, then the proxy's output.
    const QString header = "Zorvu v" + QStringLiteral(ZORVU_VERSION) + "\nClientPath=" + m_clientExe
        + "\nAccountDataDir=" + m_fx.path("data") + "\n";
    QTRY_COMPARE(velmoProxyConsole().text(), header + "代理已启动\nready\n");
    QVERIFY(errors.isEmpty());

    // Logged out so later tests start without a token.
    tokenUserNotifier().logout();
}

void TestVelmoProxy::realmTxt_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("content");

    // A bare host gets :3724; only the host and the first port piece survive, so h:1:x becomes
    // h:1; an empty address still gets the default port; h: keeps its empty port; a UTF-8 host is
    // written as UTF-8 bytes.
    QTest::newRow("host alone gets the default port") << "h" << QByteArray("h:3724");
    QTest::newRow("pieces after the port are dropped") << "h:1:x" << QByteArray("h:1");
    QTest::newRow("empty address") << "" << QByteArray(":3724");
    QTest::newRow("trailing colon keeps an empty port") << "h:" << QByteArray("h:");
    QTest::newRow("UTF-8 host") << "服务器.example:3725" << QByteArray("服务器.example:3725");
}

void TestVelmoProxy::realmTxt()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, content);

    const QString file = proxyDir() + "/realm.txt";
    // Old content longer than every expected result shows the file is replaced rather than partly
    // overwritten.
    QVERIFY(writeFile(file, "a much longer old content:12345\n"));
    Store::getInstance().setString(StoreKeys::realmlist, address);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QVERIFY(Velmo::writeRealmTxt());
    QCOMPARE(readFile(file), content);
    // Lets queued notices arrive before checking there are none.
    QTest::qWait(0);
    QVERIFY(errors.isEmpty());
}

void TestVelmoProxy::realmTxtFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("removeFolder");

    // kRealm is a valid address, so only the missing folder makes this row fail.
    QTest::newRow("no proxy folder") << kRealm << true;
    // Line breaks and quotes are refused before anything is written.
    QTest::newRow("line break in the address") << "h:1\nSET x" << false;
    QTest::newRow("quote in the address") << "h\":1" << false;
}

void TestVelmoProxy::realmTxtFailures()
{
    QFETCH(QString, address);
    QFETCH(bool, removeFolder);

    const QString file = proxyDir() + "/realm.txt";
    if (removeFolder) {
        QVERIFY(QDir(proxyDir()).removeRecursively());
    } else {
        QVERIFY(writeFile(file, "old:1"));
    }
    Store::getInstance().setString(StoreKeys::realmlist, address);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    // false comes back at once; the notice follows later.
    QVERIFY(!Velmo::writeRealmTxt());
    QTRY_COMPARE(texts(errors), QStringList{"realm.txt文件写入失败"});
    // With the folder gone it is not recreated to write the file; a refused address leaves the old
    // content as it was.
    if (removeFolder)
        QVERIFY(!QFileInfo::exists(proxyDir()));
    else
        QCOMPARE(readFile(file), QByteArray("old:1"));
}

void TestVelmoProxy::reusesOurListeningProxy()
{
    const QString exe = installProxy();
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    const qint64 first = waitForListeningCall(exe, 1, m_port);
    QVERIFY(first > 0);
    // Waits for the header, so its arrival cannot disturb the console comparison below.
    QTRY_VERIFY(velmoProxyConsole().text().contains("AccountDataDir="));
    velmoProxyConsole().add("proxy output\n");
    const QString console = velmoProxyConsole().text();

    // Even the checks are skipped while ours listens.
    Store::getInstance().setString(StoreKeys::realmlist, "");
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy consoleChanges(&velmoProxyConsole(), &ProxyConsole::changed);
    // Reuse returns true without a second call, without touching the console, and without the
    // realm check that would fail on the empty address.
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    // Time for any late start or notice to show.
    QTest::qWait(300);
    QCOMPARE(readRecordedCalls(exe).size(), 1);
    QVERIFY(processAlive(first));
    QCOMPARE(velmoProxyConsole().text(), console);
    QCOMPARE(consoleChanges.count(), 0);
    QVERIFY(errors.isEmpty());
}

void TestVelmoProxy::killReplacesOurProxy()
{
    const QString exe = installProxy();
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    const qint64 first = waitForListeningCall(exe, 1, m_port);
    QVERIFY(first > 0);
    velmoProxyConsole().add("old output\n");

    // A changed setting shows the restart reads settings afresh.
    Store::getInstance().setInt(StoreKeys::velmoSpecialSetting3, 1);
    // true ends our running proxy and starts a new one on the same port.
    QCOMPARE(await(Velmo::runVelmo114Proxy(true)), std::optional<bool>(true));
    const qint64 second = waitForListeningCall(exe, 2, m_port);
    QVERIFY(second > 0);
    QVERIFY(second != first);
    QTRY_VERIFY(!processAlive(first));
    QVERIFY(processAlive(second));
    QVERIFY(readRecordedArgs(exe).value(1).contains("-velmoSpecialSetting3=1"));
    // The console is cleared and starts again with the header.
    QVERIFY(velmoProxyConsole().text().startsWith("Zorvu v"));
    QVERIFY(!velmoProxyConsole().text().contains("old output"));
}

void TestVelmoProxy::refusedKillStartsNothing()
{
    const QString exe = installProxy();
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    const qint64 first = waitForListeningCall(exe, 1, m_port);
    QVERIFY(first > 0);

    // The system refuses to end our proxy: a restart must not report success nor start a
    // second proxy beside it.
    ports::setProcessEnder([](qint64, QString* error) {
        *error = QStringLiteral("Operation not permitted");
        return false;
    });
    // Puts the default ender back even when a check below fails and returns early.
    auto restore = qScopeGuard([] { ports::setProcessEnder({}); });
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // false because the port stays held; the notice names the port.
    QCOMPARE(await(Velmo::runVelmo114Proxy(true)), std::optional<bool>(false));
    QTRY_COMPARE(texts(errors), QStringList{portNotFreedNotice(m_port)});
    QCOMPARE(readRecordedCalls(exe).size(), 1);
    QVERIFY(processAlive(first));
}

void TestVelmoProxy::foreignListenerIsLeftAlone_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("reuse") << false;
    QTest::newRow("restart") << true;
}

void TestVelmoProxy::foreignListenerIsLeftAlone()
{
    QFETCH(bool, kill);

    const QString exe = installProxy();
    // Started outside the tools folder, so checkPortOwner reports it as Foreign.
    const qint64 foreign = startForeignListener(m_port);
    QVERIFY(foreign > 0);
    QCOMPARE(await(checkPortOwner(m_port)), std::optional<PortOwner>(PortOwner::Foreign));
    velmoProxyConsole().add("earlier output\n");

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy consoleChanges(&velmoProxyConsole(), &ProxyConsole::changed);
    // Neither reuse nor restart touches a foreign listener: both return false with the port-held
    // notice and start nothing.
    QCOMPARE(await(Velmo::runVelmo114Proxy(kill)), std::optional<bool>(false));
    QTRY_COMPARE(texts(errors), QStringList{portHeldNotice(m_port)});
    QTest::qWait(300);
    QVERIFY(processAlive(foreign));
    QVERIFY(readRecordedCalls(exe).isEmpty());
    QCOMPARE(consoleChanges.count(), 0);
    // The console keeps exactly what was there, so no header was written.
    QCOMPARE(velmoProxyConsole().text(), QString("earlier output\n"));
}

void TestVelmoProxy::checksBeforeAnything_data()
{
    QTest::addColumn<QString>("realm");
    QTest::addColumn<QString>("clientPath");
    QTest::addColumn<QString>("notice");

    const QString unset = S::current().ServerAddress() + "未设置";
    QTest::newRow("no realm address") << "" << "C:/wow/WowClassic.exe" << unset;
    // The address is checked before the client path, so with both empty only the address notice
    // appears.
    QTest::newRow("no realm address and no path: the address first") << "" << "" << unset;
    QTest::newRow("no client path") << kRealm << "" << "客户端路径未设置";
}

void TestVelmoProxy::checksBeforeAnything()
{
    QFETCH(QString, realm);
    QFETCH(QString, clientPath);
    QFETCH(QString, notice);

    const QString exe = installProxy();
    Store store = Store::getInstance();
    store.setString(StoreKeys::realmlist, realm);
    store.setString(StoreKeys::clientPath_114, clientPath);
    velmoProxyConsole().add("earlier output\n");

    QSignalSpy errors(&errAlert(), &Notice::notified);
    // Even with restart requested, a failed check starts nothing and writes no header.
    QCOMPARE(await(Velmo::runVelmo114Proxy(true)), std::optional<bool>(false));
    QTRY_COMPARE(texts(errors), QStringList{notice});
    QTest::qWait(200);
    QVERIFY(readRecordedCalls(exe).isEmpty());
    QCOMPARE(velmoProxyConsole().text(), QString("earlier output\n"));
}

void TestVelmoProxy::missingProgramAfterTheHeader()
{
    // No fake proxy is installed, so the program file is missing.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(false));
    // The notice carries the cleaned path of the expected program.
    const QString program = QDir::cleanPath(m_program + "/tools/velmo-proxy/VelmoProxy.exe");
    QTRY_COMPARE(texts(errors), QStringList{"Zorvu文件缺失，可能被杀毒误杀，请重装Zorvu。文件路径:" + program});
    // Unlike a failed check, this failure comes after the header is written to the console.
    QVERIFY(velmoProxyConsole().text().startsWith("Zorvu v"));
    QVERIFY(velmoProxyConsole().text().contains("ClientPath=" + m_clientExe + "\n"));
}

void TestVelmoProxy::startFailureIsReportedAfterTrue()
{
    const QString exe = installProxy();
    // Without execute permission the start fails only after runVelmo114Proxy has returned true, so
    // the failure shows as a later notice.
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner));

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    QTRY_COMPARE(errors.count(), 1);
    QVERIFY(texts(errors).value(0).startsWith("VelmoProxy启动失败"));
    // The notice never carries the command line.
    QVERIFY(!texts(errors).value(0).contains("-sign="));
}

void TestVelmoProxy::acceleratorCopyMadeOnceAndRefreshed()
{
    const QString source = installProxy();
    // In accelerator mode the proxy runs as WoW.exe in the same folder.
    const QString copy = proxyDir() + "/WoW.exe";
    // The script lies beside the copy's name, so the copy, once made, listens too.
    FakeToolScript script;
    script.listenArgPrefix = "-BNetPort=";
    script.listenCount = 4;
    QVERIFY(writeFakeToolScript(copy, script));
    // Processes started from the copy's path are ended when the fixture is torn down.
    m_fx.endStartsAtTearDown(copy);
    // Turns accelerator mode on.
    Store::getInstance().setInt(StoreKeys::velmoProxyRename_114, 1);

    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(true));
    QVERIFY(waitForListeningCall(copy, 1, m_port) > 0);
    // The source itself is never run in this mode.
    QVERIFY(readRecordedCalls(source).isEmpty());
    QCOMPARE(readRecordedCalls(copy).value(0).exe, copy);
    // After copying, size and modification time match the source.
    QCOMPARE(QFileInfo(copy).size(), QFileInfo(source).size());
    QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(source).lastModified());

    // A refresh would bring the source's permissions back with the copy.
    const QFile::Permissions marked = QFileInfo(copy).permissions() ^ QFile::ReadOther;
    QVERIFY(QFile::setPermissions(copy, marked));
    // Same size and time as the source: velmoProxyCopy succeeds without copying, so the mark
    // stays.
    QCOMPARE(await(Velmo::velmoProxyCopy()), std::optional<bool>(true));
    QCOMPARE(QFileInfo(copy).permissions(), marked);

    // Another length: copied again, before the next start.
    {
        QFile grow(source);
        QVERIFY(grow.open(QIODevice::Append));
        // One hundred bytes appended change the length.
        grow.write(QByteArray(100, '\0'));
    }
    // The restart copies again before starting the copy.
    QCOMPARE(await(Velmo::runVelmo114Proxy(true)), std::optional<bool>(true));
    QVERIFY(waitForListeningCall(copy, 2, m_port) > 0);
    QCOMPARE(QFileInfo(copy).size(), QFileInfo(source).size());
    QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(source).lastModified());

    // The same length but another time: copied again too.
    QVERIFY(QFile::setPermissions(copy, marked));
    {
        QFile touch(source);
        QVERIFY(touch.open(QIODevice::ReadWrite));
        // Moving the source's time back an hour keeps its length but changes its time.
        QVERIFY(touch.setFileTime(QFileInfo(source).lastModified().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QCOMPARE(await(Velmo::velmoProxyCopy()), std::optional<bool>(true));
    QCOMPARE(QFileInfo(copy).lastModified(), QFileInfo(source).lastModified());
    // The copy again carries the source's permissions, so the mark is gone.
    QCOMPARE(QFileInfo(copy).permissions(), QFileInfo(source).permissions());
}

void TestVelmoProxy::acceleratorModeWithoutSource()
{
    // Only the copy exists, installed under the WoW.exe name; VelmoProxy.exe is absent.
    const QString copy = installProxy("WoW.exe");
    Store::getInstance().setInt(StoreKeys::velmoProxyRename_114, 1);
    velmoProxyConsole().add("earlier output\n");

    QSignalSpy errors(&errAlert(), &Notice::notified);
    // The missing source is reported and the existing copy is not run.
    QCOMPARE(await(Velmo::runVelmo114Proxy()), std::optional<bool>(false));
    const QString source = QDir::cleanPath(m_program + "/tools/velmo-proxy/VelmoProxy.exe");
    QTRY_COMPARE(texts(errors), QStringList{"Zorvu文件缺失，可能被杀毒误杀，请重装Zorvu。文件路径:" + source});
    QTest::qWait(200);
    QVERIFY(readRecordedCalls(copy).isEmpty());
    // Unlike missingProgramAfterTheHeader, the console gets no header here.
    QCOMPARE(velmoProxyConsole().text(), QString("earlier output\n"));
}

QTEST_GUILESS_MAIN(TestVelmoProxy)
#include "tst_velmo_proxy.moc"
