/*
 * Tests ModelModifierController: how it builds the proxy command line from per-family settings,
 * starts the proxy copy, and mirrors its output into the shared console. They also cover its
 * reactions to the compatibility and simulate toggles, port edits, the switch, closing completely,
 * a foreign listener on the port, a missing user, a failed start and loading. init gives every
 * test a fresh fixture with a fake script installed as VelmoProxy.exe and as its copy WoW.exe. It
 * also stores a free port under cm112ProxyPort, clears the console and logs a user in. Tests then
 * read the copy's recorded calls and arguments to see what was started.
 */
#include "../launch/launch_fixture.h"

#include "core/account/login_state.h"
#include "core/console/proxy_console.h"
#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "customize/model_modifier.h"
#include "launch/velmo_proxy.h"
#include "platform/ports.h"
#include "support/free_port.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// Every setting the tests touch across the three families, plus the realm list and client path;
// init and some tests remove them all so stored values from an earlier test cannot stand in for
// defaults.
const QList<StoreKeys> kKeys{
    StoreKeys::cm112ProxyPort, StoreKeys::cm112Mode, StoreKeys::cm112SimulateEnglishClient, StoreKeys::cm112DropCall,
    StoreKeys::cm243ProxyPort, StoreKeys::cm243Mode, StoreKeys::cm243SimulateEnglishClient, StoreKeys::cm243DropCall,
    StoreKeys::cm335ProxyPort, StoreKeys::cm335Mode, StoreKeys::cm335SimulateEnglishClient, StoreKeys::cm335DropCall,
    StoreKeys::realmlist,      StoreKeys::clientPath_112,
};

// Fixed identity for the user logged in by init; the start test expects these values back as
// -uuid= and -token=.
const QString kModifierUuid = QStringLiteral("uuid-7e1f");
const QString kToken = QStringLiteral("token-5a9c");

// A port the page accepts (1-20000) that nothing listens on, away from the tools' defaults.
int freeLowPort()
{
    // Tries up to 100 random ports in 14000-19899 (bounded(5900) yields 0-5899) and returns the
    // first that nothing listens on; 0 means every try was taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = 14000 + int(QRandomGenerator::global()->bounded(5900));
        if (!isPortListening(port))
            return port;
    }
    return 0;
}

bool processGone(qint64 pid)
{
    // Negated so it reads naturally inside QTRY_VERIFY waits for a process to end.
    return !processAlive(pid);
}

} // namespace

class TestModelModifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void argumentsFromSettings_data();
    void argumentsFromSettings();
    void startPassesTheCommandLineAndShowsOutput();
    void compatibilityWhileStoppedStartsWithMode2();
    void simulateWhileRunningWaitsForTheNextStart();
    void portEditWhileRunningStopsForGood();
    void portField_data();
    void portField();
    void closeCompletelyWritesThePlainList();
    void foreignListenerIsNeverTouched();
    void noUserStartsNothing();
    void failedStartReportsAfterTrue();
    void loadReadsSettingsAndDropsDropCall();

private:
    std::unique_ptr<ModelModifierController> makeController();
    // Returns the pid of the n-th recorded call of the copy once it listens on m_port; tests treat
    // a value above 0 as success.
    qint64 waitForStart(int n) { return waitForListeningCall(m_wow, n, m_port); }
    // Lets a few port checks pass, so what should not happen has had its chance.
    bool letChecksPass(ModelModifierController* c, int count = 3);

    // m_fx owns the temporary program tree, m_wow is the copy whose recorded calls are inspected,
    // and m_port is the free port stored as the 1.12.1 proxy port.
    LaunchFixture m_fx;
    QString m_wow;
    int m_port = 0;
};

void TestModelModifier::initTestCase()
{
    // Short timers keep the tests quick: at 100ms per port check, letChecksPass with its default
    // of 3 waits roughly 300ms.
    ModelModifierController::setPortCheckInterval(100ms);
    ModelModifierController::setStartingWindow(300ms);
    setPortReleaseTimeout(3s);
    // The copy step goes through Velmo::velmoProxyCopy, which the failed-start test relies on when
    // the source program is removed.
    setProxyCopyHook([] { return Velmo::velmoProxyCopy(); });
}

void TestModelModifier::init()
{
    // Creates the tools/velmo-proxy and client folders that later paths under m_fx.program() point
    // into.
    QVERIFY(m_fx.setUp({"tools/velmo-proxy", "client"}));
    // Matches the V112 controller built by makeController and the cm112 keys checked throughout.
    setCurrentClientVersionType(ClientType::V112);
    removeSettings(kKeys);
    // The free port is stored after the settings are removed, so only tests that remove it again
    // see the family default.
    m_port = freePort();
    QVERIFY(m_port > 0);
    Store::getInstance().setInt(StoreKeys::cm112ProxyPort, m_port);
    // The console is shared across controllers and tests, so leftover text would break exact text
    // comparisons.
    cm112ProxyConsole().clear();

    // The login proxy ships as VelmoProxy.exe; the modifier runs its copy WoW.exe.
    FakeToolScript script;
    // The script listens on the port given after this prefix, which is how the controller's port
    // check sees the proxy as running.
    script.listenArgPrefix = "-ListenPort=";
    // Three output chunks: the first ends partway through a multi-byte character, the second
    // completes it, and the third holds a byte that is not valid UTF-8.
    script.output = {{"ready \xE5\x90", 0, false}, {"\xAF\n", 80, false}, {"bad \xFF\n", 80, false}};
    const QString dir = m_fx.program() + "/tools/velmo-proxy";
    // The same script goes in as VelmoProxy.exe (the program that is copied) and as WoW.exe (the
    // copy that is run).
    QVERIFY(!installFakeTool(dir, "VelmoProxy.exe", script).isEmpty());
    m_wow = dir + "/WoW.exe";
    QVERIFY(writeFakeToolScript(m_wow, script));
    m_fx.endStartsAtTearDown(m_wow);

    TokenMapModel user;
    user.uuid = kModifierUuid;
    user.token = kToken;
    // The logged-in user supplies the token and uuid passed on the command line;
    // noUserStartsNothing logs out to test the refusal.
    tokenUserNotifier().loginSuccess(user);
}

void TestModelModifier::cleanup()
{
    // Logging out before teardown means the next init's loginSuccess starts from no user.
    tokenUserNotifier().logout();
    m_fx.tearDown();
}

std::unique_ptr<ModelModifierController> TestModelModifier::makeController()
{
    auto c = std::make_unique<ModelModifierController>(ModelModifierFamily::V112);
    // Loading finishes asynchronously, so this waits up to 10s; a null result makes each test's
    // QVERIFY(c) fail rather than use a half-loaded controller.
    c->load();
    if (!QTest::qWaitFor([&] { return c->isLoaded(); }, 10000))
        return nullptr;
    return c;
}

bool TestModelModifier::letChecksPass(ModelModifierController* c, int count)
{
    // The spy starts counting at the call, so only checks that happen after it count toward count.
    QSignalSpy checks(c, &ModelModifierController::portChecked);
    return QTest::qWaitFor([&] { return checks.count() >= count; }, 10000);
}

void TestModelModifier::argumentsFromSettings_data()
{
    // The family travels as an int 0-2 and is cast to ModelModifierFamily in the test.
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("expected");
    const QStringList tail{"-sign=S", "-token=T", "-uuid=U", "-Arp=" + QDir::toNativeSeparators("/tmp/z/account")};
    // Expected order is version, mode, sign, token, uuid, -Arp, -ListenPort,
    // -SimulateEnglishClient: eight entries in all.
    auto args = [&](int version, int mode, int port, int simulate) {
        return QStringList{"-wowversion=" + QString::number(version), "-mode=" + QString::number(mode)}
            + QStringList{tail[0], tail[1], tail[2], tail[3]}
            + QStringList{"-ListenPort=" + QString::number(port), "-SimulateEnglishClient=" + QString::number(simulate)};
    };
    // Unstored defaults: mode 1, simulate 0, and port 13146, 12146 or 11146 for 1.12.1, 2.4.3 and
    // 3.3.5.
    QTest::newRow("1.12.1 defaults") << 0 << false << args(1, 1, 13146, 0);
    QTest::newRow("2.4.3 defaults") << 1 << false << args(2, 1, 12146, 0);
    QTest::newRow("3.3.5 defaults") << 2 << false << args(3, 1, 11146, 0);
    // A stored mode other than 1 or 2 goes through unchanged.
    QTest::newRow("1.12.1 stored") << 0 << true << args(1, 7, 4101, 1);
    QTest::newRow("2.4.3 stored") << 1 << true << args(2, 7, 4102, 1);
    QTest::newRow("3.3.5 stored") << 2 << true << args(3, 7, 4103, 1);
}

void TestModelModifier::argumentsFromSettings()
{
    QFETCH(int, family);
    QFETCH(bool, stored);
    QFETCH(QStringList, expected);
    // Earlier rows store values, so each row starts again from an empty store.
    removeSettings(kKeys);
    const auto f = ModelModifierFamily(family);
    const ModelModifierTraits traits = modelModifierTraits(f);
    if (stored) {
        Store store = Store::getInstance();
        store.setInt(traits.portKey, 4101 + family);
        store.setInt(traits.modeKey, 7);
        store.setInt(traits.simulateKey, 1);
        // Another family's settings must not leak in.
        const ModelModifierTraits other = modelModifierTraits(ModelModifierFamily((family + 1) % 3));
        store.setInt(other.portKey, 999);
        store.setInt(other.modeKey, 2);
    }
    QCOMPARE(modelModifierArguments(f, ModelModifierSettings::read(f), "S", "T", "U", "/tmp/z/account"), expected);
}

void TestModelModifier::startPassesTheCommandLineAndShowsOutput()
{
    auto c = makeController();
    QVERIFY(c);
    QVERIFY(!c->isRunning());
    // This text is absent from the expected console text below, so a start clears the console
    // before writing its banner.
    cm112ProxyConsole().add("old output\n");

    // The switch gives way to the ring while the proxy comes up.
    bool sawStarting = false;
    // isStarting can already be over when runProxy resolves, so the transient state is caught from
    // the changed signal.
    connect(c.get(), &ModelModifierController::changed, this, [&] { sawStarting = sawStarting || c->isStarting(); });
    // true here means the start was accepted; the process itself is awaited separately by
    // waitForStart.
    QCOMPARE(await(c->runProxy()), std::optional<bool>(true));
    QVERIFY(sawStarting);
    QVERIFY(waitForStart(1) > 0);

    const QStringList args = readRecordedArgs(m_wow).value(0);
    QCOMPARE(args.size(), 8);
    // The sign value is generated, so only its length is checked before it is removed and the
    // other seven are compared exactly.
    QVERIFY(args[2].startsWith("-sign=") && args[2].size() > 20);
    QStringList rest = args;
    rest.removeAt(2);
    QCOMPARE(rest, QStringList({"-wowversion=1", "-mode=1", "-token=" + kToken, "-uuid=" + kModifierUuid,
                                "-Arp=" + QDir::toNativeSeparators(getAccountTempDir()),
                                "-ListenPort=" + QString::number(m_port), "-SimulateEnglishClient=0"}));
    QCOMPARE(readRecordedCalls(m_wow).value(0).cwd, QDir::currentPath());
    // A character split between chunks arrives whole; a bad byte shows as a replacement.
    QTRY_COMPARE_WITH_TIMEOUT(cm112ProxyConsole().text(),
                              QString("Zorvu修改模型器启动中...\nready 启\nbad ") + QChar(0xFFFD) + "\n", 10000);
    QTRY_VERIFY(c->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!c->isStarting(), 5000);

    // A second start replaces the first.
    const qint64 first = readRecordedCalls(m_wow).value(0).pid;
    QCOMPARE(await(c->runProxy()), std::optional<bool>(true));
    QVERIFY(waitForStart(2) > 0);
    QTRY_VERIFY(processGone(first));
}

void TestModelModifier::compatibilityWhileStoppedStartsWithMode2()
{
    auto c = makeController();
    QVERIFY(c);
    // Toggling while stopped stores mode 2 and starts at once; argument index 1 is the -mode=
    // entry.
    c->compatibilityToggled(true);
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cm112Mode), std::optional<qint64>(2));
    QVERIFY(c->isCompatibilityMode());
    QVERIFY(waitForStart(1) > 0);
    QCOMPARE(readRecordedArgs(m_wow).value(0).value(1), QString("-mode=2"));

    c->compatibilityToggled(false);
    QVERIFY(waitForStart(2) > 0);
    QCOMPARE(readRecordedArgs(m_wow).value(1).value(1), QString("-mode=1"));
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cm112Mode), std::optional<qint64>(1));
}

void TestModelModifier::simulateWhileRunningWaitsForTheNextStart()
{
    auto c = makeController();
    QVERIFY(c);
    QCOMPARE(await(c->runProxy()), std::optional<bool>(true));
    const qint64 pid = waitForStart(1);
    QVERIFY(pid > 0);

    // The new simulate value is stored at once, but after several port checks there is still one
    // recorded call and the same process, so it applies only on the next start.
    c->simulateToggled(true);
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cm112SimulateEnglishClient), std::optional<qint64>(1));
    QVERIFY(letChecksPass(c.get()));
    QCOMPARE(readRecordedCalls(m_wow).size(), 1);
    QVERIFY(processAlive(pid));
    QVERIFY(c->isRunning());

    QCOMPARE(await(c->runProxy()), std::optional<bool>(true));
    QVERIFY(waitForStart(2) > 0);
    // Index 7 is the last argument, -SimulateEnglishClient=.
    QCOMPARE(readRecordedArgs(m_wow).value(1).value(7), QString("-SimulateEnglishClient=1"));
}

void TestModelModifier::portEditWhileRunningStopsForGood()
{
    auto c = makeController();
    QVERIFY(c);
    QCOMPARE(await(c->runProxy()), std::optional<bool>(true));
    const qint64 pid = waitForStart(1);
    QVERIFY(pid > 0);
    QTRY_VERIFY(c->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!c->isStarting(), 5000);

    // The new port must lie in the page's accepted range of 1-20000, which freeLowPort keeps to.
    const int newPort = freeLowPort();
    QVERIFY(newPort > 0);
    c->portEdited(QString::number(newPort));
    // The controller reports stopped at once; the process may take up to 10s to exit, and later
    // checks must not start it again.
    QVERIFY(!c->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);
    QVERIFY(letChecksPass(c.get()));
    QVERIFY(!c->isRunning());
    QCOMPARE(readRecordedCalls(m_wow).size(), 1);
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cm112ProxyPort), std::optional<qint64>(newPort));
}

void TestModelModifier::portField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lowest") << "1" << true;
    QTest::newRow("highest") << "20000" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("too high") << "20001" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("emptied") << "" << false;
    QTest::newRow("negative") << "-5" << false;
}

void TestModelModifier::portField()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    auto c = makeController();
    QVERIFY(c);
    // 4321 becomes the fallback that refused edits return to.
    c->portEdited("4321"); // a known last accepted port
    // Saved again even when refused, with the drop-call value 0.
    Store::getInstance().remove(StoreKeys::cm112ProxyPort);
    Store::getInstance().setInt(StoreKeys::cm112DropCall, 5);

    QSignalSpy refused(c.get(), &ModelModifierController::refused);
    QSignalSpy reset(c.get(), &ModelModifierController::portTextReset);
    c->portEdited(text);
    // Refused text falls back to 4321, e.g. "20001" leaves port() at 4321 and resets the field to
    // "4321".
    const int expected = accepted ? text.toInt() : 4321;
    QCOMPARE(c->port(), expected);
    // The field text is reset exactly once whether the edit is accepted or refused.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(reset.at(0).at(0).toString(), QString::number(expected));
    QCOMPARE(refused.count(), accepted ? 0 : 1);
    if (!accepted)
        QCOMPARE(refused.at(0).at(0).toString(), QString("请输入数字,长度在1-20000之间"));
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cm112ProxyPort), std::optional<qint64>(expected));
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cm112DropCall), std::optional<qint64>(0));
}

void TestModelModifier::closeCompletelyWritesThePlainList()
{
    const QString client = m_fx.program() + "/client/WoW.exe";
    Store store = Store::getInstance();
    store.setString(StoreKeys::clientPath_112, client);
    store.setString(StoreKeys::realmlist, kRealm);
    // The list file starts with a different address, so the comparison below proves
    // closeCompletely rewrote it from the stored realmlist.
    QVERIFY(writeFile(m_fx.program() + "/client/realmlist.wtf", "SET realmlist 127.0.0.1:1"));

    auto c = makeController();
    QVERIFY(c);
    cm112ProxyConsole().add("left over\n");
    c->closeCompletely();
    QTRY_COMPARE(readFile(m_fx.program() + "/client/realmlist.wtf"), QByteArray("SET realmlist ") + kRealm.toUtf8());
    // Closing also empties the console and starts no process.
    QCOMPARE(cm112ProxyConsole().text(), QString());
    QVERIFY(!c->isRunning());
    QCOMPARE(readRecordedCalls(m_wow).size(), 0);
}

void TestModelModifier::foreignListenerIsNeverTouched()
{
    const QString client = m_fx.program() + "/client/WoW.exe";
    Store store = Store::getInstance();
    store.setString(StoreKeys::clientPath_112, client);
    store.setString(StoreKeys::realmlist, kRealm);
    // Another program listens on m_port from a different folder.
    const qint64 foreign = m_fx.startListener(m_fx.path("elsewhere"), m_port);
    QVERIFY(foreign > 0);

    auto c = makeController();
    QVERIFY(c);
    QVERIFY(c->isRunning()); // the port check does not ask who listens
    QSignalSpy notices(&errAlert(), &Notice::notified);

    // A start, the switch and a port edit start nothing beside it and leave it alone.
    QCOMPARE(await(c->runProxy()), std::optional<bool>(false));
    c->switchToggled(false);
    QTRY_VERIFY(notices.count() >= 2);
    c->switchToggled(true);
    QTRY_VERIFY(notices.count() >= 3);

    // "彻底关闭" still writes the plain list.
    c->closeCompletely();
    QTRY_VERIFY(notices.count() >= 4);
    QTRY_COMPARE(readFile(m_fx.program() + "/client/realmlist.wtf"), QByteArray("SET realmlist ") + kRealm.toUtf8());

    // The port check sees the listener again; a port edit then leaves it alone too.
    QTRY_VERIFY(c->isRunning());
    // Even an accepted port edit leaves the foreign listener running and starts nothing.
    c->portEdited(QString::number(freeLowPort()));
    QTRY_COMPARE(notices.count(), 5);
    for (int i = 0; i < notices.count(); ++i)
        QCOMPARE(notices.at(i).at(0).toString(), portHeldNotice(m_port));
    QVERIFY(letChecksPass(c.get()));
    QVERIFY(processAlive(foreign));
    QCOMPARE(readRecordedCalls(m_wow).size(), 0);
}

void TestModelModifier::noUserStartsNothing()
{
    tokenUserNotifier().logout();
    QTRY_VERIFY(!tokenUserNotifier().user());
    auto c = makeController();
    QVERIFY(c);
    // Removing the mode makes the write-back of 1 during the refusal visible.
    Store::getInstance().remove(StoreKeys::cm112Mode);
    QSignalSpy refused(c.get(), &ModelModifierController::refused);

    QCOMPARE(await(c->runProxy()), std::optional<bool>(false));
    QCOMPARE(refused.count(), 1);
    QVERIFY(!c->isRunning());
    // The refusal still stores the settings.
    QCOMPARE(Store::getInstance().getInt(StoreKeys::cm112Mode), std::optional<qint64>(1));

    // The switch is refused the same way, with a second refused signal and no recorded call.
    c->switchToggled(true);
    QTRY_COMPARE(refused.count(), 2);
    QVERIFY(!c->isRunning());
    QVERIFY(letChecksPass(c.get()));
    QCOMPARE(readRecordedCalls(m_wow).size(), 0);
}

void TestModelModifier::failedStartReportsAfterTrue()
{
    // Without the source program the copy fails, yet runProxy still resolves true; the failure
    // arrives later through refused.
    QVERIFY(QFile::remove(m_fx.program() + "/tools/velmo-proxy/VelmoProxy.exe"));
    auto c = makeController();
    QVERIFY(c);
    QSignalSpy refused(c.get(), &ModelModifierController::refused);
    QSignalSpy notices(&errAlert(), &Notice::notified);

    QCOMPARE(await(c->runProxy()), std::optional<bool>(true));
    QTRY_COMPARE(refused.count(), 1);
    QVERIFY(refused.at(0).at(0).toString().startsWith("Cm112Proxy启动失败"));
    // The refusal text carries detail after the fixed prefix.
    QVERIFY(refused.at(0).at(0).toString().size() > QString("Cm112Proxy启动失败").size());
    QVERIFY(!c->isRunning());
    // The copy's own notice names the missing program file.
    QTRY_VERIFY(!notices.isEmpty());
    // Only the banner reaches the console, since no process produced output.
    QCOMPARE(cm112ProxyConsole().text(), QString("Zorvu修改模型器启动中...\n"));
}

void TestModelModifier::loadReadsSettingsAndDropsDropCall()
{
    Store store = Store::getInstance();
    // Stored mode 2 shows as compatibility mode, simulate 1 as simulate English, and drop call 3
    // is stored beforehand to see set() overwrite it.
    store.setInt(StoreKeys::cm112Mode, 2);
    store.setInt(StoreKeys::cm112SimulateEnglishClient, 1);
    store.setInt(StoreKeys::cm112DropCall, 3);
    auto c = makeController();
    QVERIFY(c);
    QCOMPARE(c->port(), m_port);
    QVERIFY(c->isCompatibilityMode());
    QVERIFY(c->isSimulateEnglish());
    QVERIFY(!c->temDir().isEmpty());
    // set() writes the settings back with the drop-call value 0.
    c->set();
    QCOMPARE(store.getInt(StoreKeys::cm112DropCall), std::optional<qint64>(0));

    // Nothing stored: the family's defaults, without starting anything on them.
    removeSettings(kKeys);
    // Built without load(), so it shows the 3.3.5 defaults read at construction.
    ModelModifierController fresh(ModelModifierFamily::V335);
    QCOMPARE(fresh.port(), 11146);
    QCOMPARE(fresh.mode(), 1);
    QCOMPARE(fresh.simulate(), 0);
}

QTEST_MAIN(TestModelModifier)
#include "tst_model_modifier.moc"
