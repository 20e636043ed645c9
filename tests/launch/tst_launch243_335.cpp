/*
 * Tests the 2.4.3 and 3.3.5 launch buttons against a patchable fake client and a fake patch
 * launcher. setUpRelease stores the realm, client path, account and an unused modifier port for
 * one release, and switches the current client type. The tests then check several things: which
 * executable starts, and with what arguments; that the configured executable stays byte for byte
 * the same; and which patches the copy carries. They also check the realmlist.wtf contents and
 * when they are restored, model-modifier mode with its add-on copy and realm.txt, and, for each
 * fault, the notice and busy events. cleanup resets the client type to V112.
 */
#include "launch_fixture.h"

#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/client_243_plus.h"
#include "launch/launch_243_335.h"
#include "launch/launch_common.h"
#include "platform/ports.h"
#include "support/free_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

enum class Release { V243, V335 };

// Everything that differs between the two releases: client type, settings keys, add-on folder
// name, and button.
struct ReleaseSetup {
    int type;
    StoreKeys clientPathKey;
    StoreKeys realmKey;
    StoreKeys accountKey;
    StoreKeys modifierPortKey;
    // The subfolder of tools/Addons that model-modifier mode copies into the client.
    QString addons;
    void (*action)(std::function<void()>, std::function<void()>);
};

ReleaseSetup releaseSetup(Release release)
{
    // 2.4.3 uses the 70 keys; 3.3.5 uses the 80 keys and the 3.3.5 modifier port.
    if (release == Release::V243) {
        return {ClientType::V243, StoreKeys::clientPath_243, StoreKeys::realmlist70, StoreKeys::accountName70,
                StoreKeys::cm243ProxyPort, "2.4.3", &start243Button};
    }
    return {ClientType::V335, StoreKeys::clientPath_335, StoreKeys::realmlist80, StoreKeys::accountName80,
            StoreKeys::cm335ProxyPort, "3.3.5", &start335Button};
}

// The 3.3.5 options the patch launcher receives, in its argument order.
const QStringList kLauncherOptions{
    "client335PlusCameraPatch",     "client335PlusNoAfk",           "client335PlusWinModeToFullScreen",
    "client335PlusAttackAnim",      "client335PlusSpellAnim",       "client335PlusCameraPatch2",
    "client335PlusNakedCharacter",  "client335PlusMailPatch",       "client335PlusAreaTriggerTimer",
    "client335PlusBlueMoon",        "client335PlusDeadChat",
};

// What realmlist.wtf holds for a direct launch: the configured realm with no trailing newline.
QByteArray plainList()
{
    return "SET realmlist " + kRealm.toUtf8();
}

} // namespace

// Lets Release serve as a QTest data column.
Q_DECLARE_METATYPE(Release)

class TestLaunch243335 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsClientOrLauncher_data();
    void startsClientOrLauncher();
    void restoresAfterTheClientExits_data();
    void restoresAfterTheClientExits();
    void modelModifierMode_data();
    void modelModifierMode();
    void foreignListenerOnTheModifierPort();
    void busyContract_data();
    void busyContract();

private:
    void setUpRelease(Release release);
    // A file in the client folder; by default the configured executable.
    QString clientExe(const QString& name = QStringLiteral("Wow.exe")) const { return m_client + '/' + name; }
    QString installClient(int exitAfterMs = 0)
    {
        // The fake client has kPatchable243Size bytes; busyContract truncates it to show that a
        // file too short for a patch is refused.
        return installPatchableClient(m_client, "Wow.exe", exitAfterMs, kPatchable243Size);
    }
    QString installLauncher(int exitAfterMs = 0);
    int startModelModifier(const QString& folder);

    LaunchFixture m_fx;
    QString m_program;
    QString m_client;
    // Filled by setUpRelease, which each test calls before it uses m_setup.
    ReleaseSetup m_setup{};
};

void TestLaunch243335::initTestCase()
{
    installPortCheck();
}

void TestLaunch243335::init()
{
    QVERIFY(m_fx.setUp());
    m_program = m_fx.program();
    m_client = m_fx.path("client");
    QVERIFY(QDir().mkpath(m_client));
    // Restores of launches that are not about restoring never fire while the tests run.
    setRealmListRestoreDelay(1h);
    // One existing line, so tests can look for the accountName line appended to it.
    QVERIFY(writeFile(m_client + "/WTF/Config.wtf", "SET gxResolution \"1024x768\"\n"));
}

void TestLaunch243335::cleanup()
{
    m_fx.tearDown();
    // setUpRelease changes the global client type, so each test hands it back in a known state.
    setCurrentClientVersionType(ClientType::V112);
}

void TestLaunch243335::setUpRelease(Release release)
{
    m_setup = releaseSetup(release);
    setCurrentClientVersionType(m_setup.type);
    // Removes every 2.4.3 and 3.3.5 patch setting as well, so options from an earlier row cannot
    // carry over.
    QList<StoreKeys> keys = plus243Keys() + plus335Keys();
    keys << m_setup.clientPathKey << m_setup.realmKey << m_setup.accountKey << m_setup.modifierPortKey;
    removeSettings(keys);
    Store store = Store::getInstance();
    store.setString(m_setup.realmKey, kRealm);
    store.setString(m_setup.clientPathKey, clientExe());
    store.setString(m_setup.accountKey, "player");
    // Nobody listens here: no model-modifier mode unless a test starts one.
    store.setInt(m_setup.modifierPortKey, freePort());
}

QString TestLaunch243335::installLauncher(int exitAfterMs)
{
    FakeToolScript script;
    script.exitAfterMs = exitAfterMs;
    // The patch launcher sits directly in the program folder rather than under tools.
    const QString exe = installFakeTool(m_program, "plus_wow_launcher_335.exe", script);
    m_fx.endStartsAtTearDown(exe);
    return exe;
}

int TestLaunch243335::startModelModifier(const QString& folder)
{
    const int port = freePort();
    // Returns 0 when the listener fails to start; the folder decides whether the launch treats the
    // listener as its own modifier (the proxy folder) or as a foreign one.
    if (m_fx.startListener(folder, port) == 0)
        return 0;
    Store::getInstance().setInt(m_setup.modifierPortKey, port);
    return port;
}

void TestLaunch243335::startsClientOrLauncher_data()
{
    QTest::addColumn<Release>("release");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("started");   // "launcher", or the executable started directly
    QTest::addColumn<QString>("launchName"); // the launcher's first argument, in the client folder
    QTest::addColumn<QStringList>("options"); // the launcher's other arguments

    const auto v243 = Release::V243;
    const auto v335 = Release::V335;
    QTest::newRow("2.4.3, nothing on: the client") << v243 << QVariantMap{} << "Wow.exe" << "" << QStringList{};
    QTest::newRow("2.4.3, large address: the copy")
        << v243 << QVariantMap{{"client243PlusLargeAddressAware", 1}} << "WowClassic.exe" << "" << QStringList{};
    QTest::newRow("2.4.3, drift fix 2: the copy")
        << v243 << QVariantMap{{"client243PlusCameraPatchFov", 1}} << "WowClassic.exe" << "" << QStringList{};
    QTest::newRow("3.3.5, nothing on: the client") << v335 << QVariantMap{} << "Wow.exe" << "" << QStringList{};
    QTest::newRow("3.3.5, large address alone: the copy directly")
        << v335 << QVariantMap{{"client335PlusLargeAddressAware", 1}} << "WowClassic.exe" << "" << QStringList{};
    // One row per launcher option: that option is "1" and the others are passed as "0", e.g. the
    // third option alone gives 0,0,1,0,…; the launched file comes first, so the launcher gets 12
    // arguments.
    for (qsizetype i = 0; i < kLauncherOptions.size(); ++i) {
        QStringList options(kLauncherOptions.size(), "0");
        options[i] = "1";
        QTest::addRow("3.3.5, %s alone: the launcher", qPrintable(kLauncherOptions[i]))
            << v335 << QVariantMap{{kLauncherOptions[i], 1}} << "launcher" << "Wow.exe" << options;
    }
    // Values other than 1 pass through as they are, which shows each argument's place; the
    // large-address flag is never passed.
    QVariantMap every{{"client335PlusLargeAddressAware", 1}};
    QStringList options;
    for (qsizetype i = 0; i < kLauncherOptions.size(); ++i) {
        // Option 0 gets 1 and option i gets i+2, giving 1,3,4,…,12; each value is distinct, so
        // each option's position in the arguments can be read off.
        every.insert(kLauncherOptions[i], i == 0 ? 1 : i + 2);
        options << QString::number(i == 0 ? 1 : i + 2);
    }
    // With large-address on as well, the launcher is pointed at the copy instead of the configured
    // executable.
    QTest::newRow("3.3.5, every argument in its place, with the copy")
        << v335 << every << "launcher" << "WowClassic.exe" << options;
}

void TestLaunch243335::startsClientOrLauncher()
{
    QFETCH(Release, release);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, started);
    QFETCH(QString, launchName);
    QFETCH(QStringList, options);

    setUpRelease(release);
    const QString exe = installClient();
    QVERIFY(!exe.isEmpty());
    // Read before the launch, to show below that the configured executable is not modified.
    const QByteArray original = readFile(exe);
    // Runs a while: busy must last until it ends.
    const QString launcher = installLauncher(600);
    // Only the row's options are set; setUpRelease has already removed all the others.
    applyStoreSettings(settings);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    BusyLog busy;
    bool launcherGoneAtBusyOff = true;
    // Runs when busy goes off: it records whether each launcher process seen so far has already
    // exited, since busy must outlast the launcher.
    busy.onBusyOff = [&] {
        for (const FakeToolCall& call : readRecordedCalls(launcher))
            launcherGoneAtBusyOff = launcherGoneAtBusyOff && !processAlive(call.pid);
    };
    m_setup.action(busy.on(), busy.off());

    if (started == "launcher") {
        QVERIFY(waitForRecordedCalls(launcher, 1));
        QCOMPARE(busy.events, QStringList{"on"});
        const QStringList args = readRecordedArgs(launcher).value(0);
        // The launched file name plus the 11 option values.
        QCOMPARE(args.size(), 12);
        QCOMPARE(args.first(), clientExe(launchName));
        QCOMPARE(args.mid(1), options);
        QVERIFY(waitForBusyOff(busy));
        QVERIFY(launcherGoneAtBusyOff);
        // When the launcher is used, the launch itself starts neither the configured executable
        // nor anything else directly.
        QVERIFY(readRecordedCalls(exe).isEmpty());
    } else {
        const QString startedExe = clientExe(started);
        QVERIFY(waitForRecordedCalls(startedExe, 1));
        const FakeToolCall call = readRecordedCalls(startedExe).value(0);
        // A direct start passes no arguments and runs in the client folder, compared by its
        // canonical path.
        QCOMPARE(call.args, QStringList());
        QCOMPARE(call.cwd, QFileInfo(m_client).canonicalFilePath());
        QVERIFY(waitForBusyOff(busy));
        QVERIFY(readRecordedCalls(launcher).isEmpty());
        if (startedExe != exe)
            QVERIFY(readRecordedCalls(exe).isEmpty());
    }
    QCOMPARE(busy.events, QStringList({"on", "off"}));

    // The configured executable is never written; the copy only where a patch is on.
    QCOMPARE(readFile(exe), original);
    const QString copy = clientExe("WowClassic.exe");
    // The copy exists exactly when it is the file being launched or started.
    QCOMPARE(QFileInfo::exists(copy), launchName == "WowClassic.exe" || started == "WowClassic.exe");
    if (QFileInfo::exists(copy)) {
        const QByteArray bytes = readFile(copy);
        QCOMPARE(bytes.size(), original.size());
        if (release == Release::V335) {
            // Whatever else is on, the 3.3.5 copy differs in the large-address flag alone.
            QByteArray expected = original;
            // The large-address bit, 0x20, is set in one byte; e.g. 0x0F there becomes 0x2F, and
            // every other byte matches the original.
            expected[kLargeAddressByte] = char(expected[kLargeAddressByte] | 0x20);
            QVERIFY(bytes == expected);
        } else {
            // 2.4.3: the bytes of the second camera patch run are present in the copy exactly when
            // the FOV setting is on, so the large-address row leaves them out.
            const Client243Plus::Run& run = Client243Plus::cameraPatchRuns().at(1);
            QCOMPARE(bytes.mid(run.offset, run.bytes.size()) == run.bytes,
                     settings.contains("client243PlusCameraPatchFov"));
        }
    }
    QVERIFY(readFile(m_client + "/WTF/Config.wtf").contains("SET accountName \"player\""));
    // The realmlist file holds the plain list written before the start.
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), plainList());
    QCOMPARE(texts(errors), QStringList());
}

void TestLaunch243335::restoresAfterTheClientExits_data()
{
    QTest::addColumn<Release>("release");
    QTest::addColumn<bool>("restored");
    QTest::newRow("2.4.3: written back") << Release::V243 << true;
    QTest::newRow("3.3.5 started directly: left as it is") << Release::V335 << false;
}

void TestLaunch243335::restoresAfterTheClientExits()
{
    QFETCH(Release, release);
    QFETCH(bool, restored);

    setUpRelease(release);
    // The client runs for about a second, so the exit comes after the edit below.
    installClient(1000);
    // A short restore delay, so any restore lands well within the test's timeouts.
    setRealmListRestoreDelay(200ms);

    BusyLog busy;
    QVERIFY(launchedOnce(m_setup.action, busy));
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), plainList());
    // The file is edited while the client runs, so a restore shows up as the plain list coming
    // back.
    QVERIFY(writeFile(m_client + "/realmlist.wtf", "edited while playing"));
    QVERIFY(waitForRecordedCalls(clientExe(), 1));
    const qint64 pid = readRecordedCalls(clientExe()).value(0).pid;

    // Waits up to ten seconds for the fake client to exit before judging the restore.
    QVERIFY(QTest::qWaitFor([pid] { return !processAlive(pid); }, 10000));
    if (restored) {
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_client + "/realmlist.wtf"), plainList(), 10000);
    } else {
        QTest::qWait(1500); // well past the restore delay
        QCOMPARE(readFile(m_client + "/realmlist.wtf"), QByteArray("edited while playing"));
    }
}

void TestLaunch243335::modelModifierMode_data()
{
    QTest::addColumn<Release>("release");
    QTest::newRow("2.4.3") << Release::V243;
    QTest::newRow("3.3.5") << Release::V335;
}

void TestLaunch243335::modelModifierMode()
{
    QFETCH(Release, release);

    setUpRelease(release);
    installClient();
    // Started from the proxy folder, so the launch treats the listener as its own modifier.
    const int port = startModelModifier(m_program + "/tools/velmo-proxy");
    QVERIFY(port > 0);
    const QString addons = m_program + "/tools/Addons/" + m_setup.addons;
    // These files must show up under the client's Interface/AddOns, with the same relative paths.
    QVERIFY(writeFile(addons + "/ZorvuHelper/ZorvuHelper.toc", "## Title: helper\n"));
    QVERIFY(writeFile(addons + "/ZorvuHelper/media/icon.tga", "icon"));
    QStringList lists{m_client + "/realmlist.wtf"};
    // 3.3.5 also writes the realm list in the Data and Data/zhCN folders, so all three files are
    // checked.
    if (release == Release::V335) {
        QVERIFY(QDir().mkpath(m_client + "/Data/zhCN"));
        lists << m_client + "/Data/zhCN/realmlist.wtf" << m_client + "/Data/realmlist.wtf";
    }
    // Long enough that busy-off still sees the modifier lists, and short enough for the restore to
    // be awaited below.
    setRealmListRestoreDelay(1500ms);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    BusyLog busy;
    QList<QByteArray> atHandOver;
    // Captures each list as it was when busy went off.
    busy.onBusyOff = [&] {
        for (const QString& list : lists)
            atHandOver << readFile(list);
    };
    QVERIFY(launchedOnce(m_setup.action, busy));

    const QByteArray viaModifier = "SET realmlist 127.0.0.1:" + QByteArray::number(port);
    QCOMPARE(atHandOver, QList<QByteArray>(lists.size(), viaModifier));
    // The modifier gets the real realm through realm.txt.
    QCOMPARE(readFile(m_program + "/tools/velmo-proxy/realm.txt"), kRealm.toUtf8());
    QCOMPARE(readFile(m_client + "/Interface/AddOns/ZorvuHelper/ZorvuHelper.toc"), QByteArray("## Title: helper\n"));
    QCOMPARE(readFile(m_client + "/Interface/AddOns/ZorvuHelper/media/icon.tga"), QByteArray("icon"));
    QVERIFY(waitForRecordedCalls(clientExe(), 1));
    // The modifier launch reports one success notice.
    QTRY_COMPARE(texts(successes), QStringList{QString::fromUtf8("正在以修改模型的方式启动")});

    // The plain list comes back though the modifier still listens and the client still runs.
    for (const QString& list : std::as_const(lists))
        QTRY_COMPARE_WITH_TIMEOUT(readFile(list), plainList(), 10000);
    // 2.4.3 writes it once more after the client's exit: let that land while the folder
    // still exists, or it would fail into a later test.
    if (release == Release::V243)
        QTest::qWait(3000);
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), plainList());
    QCOMPARE(texts(errors), QStringList());
}

void TestLaunch243335::foreignListenerOnTheModifierPort()
{
    setUpRelease(Release::V335);
    installClient();
    // Not our modifier: the client is never pointed at it, and the launch goes on as usual.
    const int port = startModelModifier(m_fx.path("elsewhere"));
    QVERIFY(port > 0);

    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    BusyLog busy;
    QVERIFY(launchedOnce(m_setup.action, busy));
    QVERIFY(waitForRecordedCalls(clientExe(), 1));
    QCOMPARE(readFile(m_client + "/realmlist.wtf"), plainList());
    // No realm.txt is written for a listener the launch does not recognize.
    QVERIFY(!QFileInfo::exists(m_program + "/tools/velmo-proxy/realm.txt"));
    QCOMPARE(texts(errors), QStringList());
    // No success notice either, since the launch is not in modifier mode.
    QCOMPARE(texts(successes), QStringList());
}

namespace {

// One broken condition per busyContract row.
enum class Fault {
    NoRealm,
    NoClientPath,
    RealmWithQuote,
    AddonsMissing,
    ExecutableTooShort,
    LauncherMissing,
    GameCannotStart,
};

} // namespace

// Lets Fault serve as a QTest data column.
Q_DECLARE_METATYPE(Fault)

void TestLaunch243335::busyContract_data()
{
    QTest::addColumn<Release>("release");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("notice"); // the start of the one error notice
    // Empty for checks that refuse before busy-on; "on" then "off" for failures after busy
    // started.
    QTest::addColumn<QStringList>("events");

    const QString address = S::current().ServerAddress();
    const QStringList none;
    const QStringList onOff{"on", "off"};
    // Each fault is tested on both releases, and the patch launcher row is added for 3.3.5 alone.
    for (Release release : {Release::V243, Release::V335}) {
        const char* name = release == Release::V243 ? "2.4.3" : "3.3.5";
        QTest::addRow("%s, no realm address", name) << release << Fault::NoRealm << address + "未设置" << none;
        QTest::addRow("%s, no client path", name) << release << Fault::NoClientPath << "客户端路径未设置" << none;
        QTest::addRow("%s, realm address with a quote", name)
            << release << Fault::RealmWithQuote << address + "不能包含引号或换行" << none;
        QTest::addRow("%s, add-on folder missing", name)
            << release << Fault::AddonsMissing << "插件复制失败：" << onOff;
        QTest::addRow("%s, executable too short for the patch", name)
            << release << Fault::ExecutableTooShort << "开启改文件版增强失败：" << onOff;
        QTest::addRow("%s, game cannot start", name)
            << release << Fault::GameCannotStart << "游戏启动失败，请检查配置" << onOff;
    }
    QTest::newRow("3.3.5, patch launcher cannot start")
        << Release::V335 << Fault::LauncherMissing << "游戏启动失败，尝试关闭增强启动!" << onOff;
}

void TestLaunch243335::busyContract()
{
    QFETCH(Release, release);
    QFETCH(Fault, fault);
    QFETCH(QString, notice);
    QFETCH(QStringList, events);

    setUpRelease(release);
    Store store = Store::getInstance();
    const QString exe = installClient();
    const QString launcher = installLauncher();
    const QString laa = release == Release::V243 ? "client243PlusLargeAddressAware" : "client335PlusLargeAddressAware";
    switch (fault) {
    case Fault::NoRealm:
        store.remove(m_setup.realmKey);
        break;
    case Fault::NoClientPath:
        store.remove(m_setup.clientPathKey);
        break;
    case Fault::RealmWithQuote:
        store.setString(m_setup.realmKey, "logon.example.test\"");
        break;
    case Fault::AddonsMissing:
        // The modifier is ours, but no tools/Addons folder was written, so the add-on copy fails
        // after busy-on.
        QVERIFY(startModelModifier(m_program + "/tools/velmo-proxy") > 0);
        break;
    case Fault::ExecutableTooShort:
        // The executable is truncated to end just past kLargeAddressByte, and the release's
        // large-address option is on; the row expects the patch to fail and no copy to be left
        // behind.
        QVERIFY(QFile::resize(exe, kLargeAddressByte + 1));
        applyStoreSettings({{laa, 1}});
        break;
    case Fault::LauncherMissing:
        QVERIFY(QFile::remove(launcher));
        // NoAfk is a launcher option, so the launch turns to the launcher that was just removed.
        applyStoreSettings({{"client335PlusNoAfk", 1}});
        break;
    case Fault::GameCannotStart:
        // Owner read and write without execute, so the game cannot be started.
        QVERIFY(QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        break;
    }
    // Snapshots taken after the fault is set up and before the launch, for the comparisons below.
    const QByteArray config = readFile(m_client + "/WTF/Config.wtf");
    const QByteArray original = readFile(exe);

    BusyLog busy;
    checkRefusedLaunch(m_setup.action, busy, events, notice);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(readFile(exe), original);
    // Apart from the game-start row, no attempt to run the client may be recorded.
    if (fault != Fault::GameCannotStart)
        QVERIFY(readRecordedCalls(exe).isEmpty());
    if (fault != Fault::LauncherMissing)
        QVERIFY(readRecordedCalls(launcher).isEmpty());
    if (fault == Fault::ExecutableTooShort)
        QVERIFY(!QFileInfo::exists(clientExe("WowClassic.exe")));
    // A refusal before busy-on leaves Config.wtf as it was and writes no realmlist.wtf.
    if (events.isEmpty()) {
        QCOMPARE(readFile(m_client + "/WTF/Config.wtf"), config);
        QVERIFY(!QFileInfo::exists(m_client + "/realmlist.wtf"));
    }
}

QTEST_GUILESS_MAIN(TestLaunch243335)
#include "tst_launch243_335.moc"
