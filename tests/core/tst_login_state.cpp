/*
 * Checks TokenUserNotifier's token renewal against a fake service host. Each test seeds an
 * in-memory token store through Fixture. It then drives initToken, notify or loginSuccess and
 * checks four things: the requests sent to the refresh path, the resulting user, the current and
 * stored token, and how many times changed fired. renewal() builds each reply by splicing a code
 * and a token fragment into a fixed user record. The rejected-renewal test also starts a fake
 * proxy process and checks that it has stopped before listeners hear of the sign-out.
 */
#include "net_fixture.h"

#include "core/account/backup_list_mark.h"
#include "core/account/login_state.h"
#include "core/account/token_store.h"
#include "core/settings/store.h"
#include "platform/ports.h"
#include "support/fake_tool_helper.h"
#include "support/free_port.h"
#include "support/memory_token_store.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Path the notifier posts its renewal to; tests script replies and count requests by this path
// alone.
const QString kRefresh = QStringLiteral("/api/afdian/refresh_token");

// Builds a renewal reply body: code fills %1 and tokenPart is spliced verbatim before "name", so
// it must be empty or end in a comma to keep the JSON valid. For example
// renewal(R"("token":"x",)", 401) gives code 401 with token x, while renewal("") gives a record
// with no token key at all.
QByteArray renewal(const char* tokenPart, int code = 200)
{
    return QStringLiteral(R"({"code":%1,"msg":"m","content":{"member_id":7,"uuid":"u-1",%2"name":"Ann","avatar":"a.png","level":3,"expire":100,"refreshExpire":200}})")
        .arg(code)
        .arg(QString::fromLatin1(tokenPart))
        .toUtf8();
}

// One notifier with its own fake hosts and an in-memory token store. setTokenStore installs the
// store for the whole process, and the destructor clears it again so the next test starts without
// one.
struct Fixture {
    TwoHosts hosts;
    // Shared with the MemoryTokenStore handed to setTokenStore, so assertions can read its token
    // and writes after the store itself has been given away.
    std::shared_ptr<MemoryTokenStore::Shared> stored = std::make_shared<MemoryTokenStore::Shared>();
    TokenUserNotifier login;
    // Counts emissions of changed; tests compare it to the number of user changes they expect.
    int changes = 0;
    // Context object for the changed connection and for the callbacks passed to the notifier.
    QObject listener;

    explicit Fixture(const QString& storedToken)
    {
        stored->token = storedToken;
        setTokenStore(std::make_unique<MemoryTokenStore>(stored));
        // Installs an empty port stopper; the proxy test replaces it with one that kills by port.
        setLogoutPortStopper({});
        QObject::connect(&login, &TokenUserNotifier::changed, &listener, [this] { ++changes; });
    }
    ~Fixture() { setTokenStore(nullptr); }

    // Runs initToken and pumps the event loop until its callback runs; returns false if that takes
    // more than five seconds.
    bool initToken()
    {
        bool done = false;
        login.initToken(&listener, [&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 5000);
    }
};

} // namespace

class TestLoginState : public QObject {
    Q_OBJECT

private slots:
    void noStoredTokenSendsNothing();
    void renewalSignsIn();
    void replyWithoutTokenIsRepeatedOnce_data();
    void replyWithoutTokenIsRepeatedOnce();
    void rejectedRenewalSignsOutAndStopsTheProxy_data();
    void rejectedRenewalSignsOutAndStopsTheProxy();
    void transportFailureEndsInitToken();
    void malformedReplyChangesNothing();
    void hourlyTicksRenew();
    void loginSuccessWithoutToken();
    void notifyTellsListenersEvenWithoutChange();
};

void TestLoginState::noStoredTokenSendsNothing()
{
    // With no stored token, initToken must finish without a request. Even with a 30 ms interval,
    // the 200 ms wait sees no renewal tick send one.
    Fixture f{QString()};
    f.login.setRenewalIntervalMs(30);
    QVERIFY(f.initToken());
    QTest::qWait(200);
    QCOMPARE(f.hosts.primary.requestCountTo(kRefresh), 0);
    QCOMPARE(f.login.user(), std::nullopt);
    QCOMPARE(currentToken(), QString());
    QCOMPARE(f.changes, 0);
}

void TestLoginState::renewalSignsIn()
{
    Fixture f(QStringLiteral("old-token"));
    f.hosts.primary.on("POST", kRefresh, FakeReply::json(renewal(R"("token":"new-token",)")));
    // Cleared first so the check below proves the renewal itself marked the backup list dirty.
    setBackupListDirty(false);

    QVERIFY(f.initToken());
    QCOMPARE(f.hosts.primary.requestCountTo(kRefresh), 1);
    const FakeRequest request = *f.hosts.primary.lastRequest();
    // The stored token goes as the raw authorization value with nothing prefixed, and the renewal
    // POST carries no body.
    QCOMPARE(request.header("authorization"), QByteArray("old-token"));
    QVERIFY(request.body.isEmpty());
    QVERIFY(f.login.user().has_value());
    QCOMPARE(f.login.user()->memberId, 7);
    QCOMPARE(f.login.user()->uuid, QString("u-1"));
    QCOMPARE(f.login.user()->level, 3);
    QCOMPARE(currentToken(), QString("new-token"));
    QCOMPARE(f.stored->token, QString("new-token"));
    QCOMPARE(f.changes, 1);
    QVERIFY(backupListDirty());
    // A successful renewal arms the next tick.
    QVERIFY(f.login.renewalScheduled());
}

void TestLoginState::replyWithoutTokenIsRepeatedOnce_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("signedIn");

    QTest::newRow("empty twice") << renewal(R"("token":"",)") << renewal(R"("token":"",)") << false;
    QTest::newRow("absent twice") << renewal("") << renewal("") << false;
    QTest::newRow("null, then empty") << renewal(R"("token":null,)") << renewal(R"("token":"",)") << false;
    // signedIn is true only when the repeated reply carries a non-empty token; null, empty and
    // absent tokens all count as missing.
    QTest::newRow("empty, then a token") << renewal(R"("token":"",)") << renewal(R"("token":"second",)") << true;
}

void TestLoginState::replyWithoutTokenIsRepeatedOnce()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, signedIn);

    Fixture f(QStringLiteral("old-token"));
    f.hosts.primary.onSequence("POST", kRefresh, {FakeReply::json(first), FakeReply::json(second)});
    QVERIFY(f.initToken());
    // The outcome of the repeat is announced once. The 200 ms wait then shows no third request and
    // no second change.
    QVERIFY(QTest::qWaitFor([&] { return f.changes == 1; }, 5000));
    QTest::qWait(200);
    QCOMPARE(f.hosts.primary.requestCountTo(kRefresh), 2);
    QCOMPARE(f.changes, 1);
    QCOMPARE(f.login.user().has_value(), signedIn);
    QCOMPARE(currentToken(), signedIn ? QString("second") : QString());
    // The store ends holding exactly the current token, which is empty when both replies lacked
    // one.
    QCOMPARE(f.stored->token, currentToken());
}

void TestLoginState::rejectedRenewalSignsOutAndStopsTheProxy_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("401") << 401 << QStringList{};
    // Code 1001 also raises a notice ending in the reply's msg field "m"; a 401 signs out without
    // a notice.
    QTest::newRow("1001") << 1001 << QStringList{QStringLiteral("操作失败:m")};
}

void TestLoginState::rejectedRenewalSignsOutAndStopsTheProxy()
{
    QFETCH(int, code);
    QFETCH(QStringList, notices);

    // The login proxy runs from the tools folder below the working folder.
    QTemporaryDir program;
    const QString previous = QDir::currentPath();
    // Setting the working folder puts the fake tool where the proxy is looked up. The scope guard
    // restores it even if a QVERIFY returns early.
    QVERIFY(QDir::setCurrent(program.path()));
    auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    const int port = freePort();
    QVERIFY(port > 0);
    FakeToolScript script;
    script.listenPort = port;
    const QString exe = installFakeTool(program.filePath("tools/velmo-proxy"), "VelmoProxy.exe", script);
    QVERIFY(!exe.isEmpty());
    QProcess proxy;
    proxy.start(exe, {});
    QVERIFY(proxy.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return isPortListening(port); }, 5000));
    // Records the proxy's port in settings so the sign-out path knows which port to stop; removed
    // below so later tests see no port.
    Store::getInstance().setInt(StoreKeys::velmoProxyPort80, port);

    Fixture f(QStringLiteral("old-token"));
    bool proxyEndedBeforeListeners = false;
    // Kills whatever listens on the port and calls done once the kill has finished, so the
    // notifier can hold back changed until then.
    setLogoutPortStopper([&](int p, QObject* context, std::function<void()> done) {
        killProcessByPort(p).then(context, [&, done](PortKillResult) { done(); });
    });
    QObject::connect(&f.login, &TokenUserNotifier::changed, &f.listener, [&] {
        // Asked to end before the listeners hear of the logout: it has ended, or ends soon
        // (waitForFinished is false for a process already seen to end).
        proxyEndedBeforeListeners = proxy.state() == QProcess::NotRunning || proxy.waitForFinished(30000);
    });
    f.hosts.primary.on("POST", kRefresh, FakeReply::json(renewal(R"("token":"still-here",)", code)));
    NoticeWatch watch;
    setBackupListDirty(false);

    QVERIFY(f.initToken());
    QVERIFY(QTest::qWaitFor([&] { return f.changes == 1; }, 5000));
    QVERIFY(proxyEndedBeforeListeners);
    QCOMPARE(proxy.state(), QProcess::NotRunning);
    QVERIFY(!isPortListening(port));
    QCOMPARE(f.login.user(), std::nullopt);
    QCOMPARE(currentToken(), QString());
    QCOMPARE(f.stored->token, QString());
    // Exactly one write, of an empty token: signing out clears the store once rather than keeping
    // the token the rejected reply carried.
    QCOMPARE(f.stored->writes, QStringList{QString()});
    QVERIFY(backupListDirty());
    QCOMPARE(watch.texts(), notices);
    Store::getInstance().remove(StoreKeys::velmoProxyPort80);

    // Signed out, the next request goes without a token.
    Outcome next;
    f.hosts.primary.on("/api/ping", FakeReply::json(QByteArray(R"({"code":200,"msg":""})")));
    // Sent through the shared API client to confirm the cleared token is what its headers now
    // carry.
    getApiDio().post("api/ping", RequestBody(), nullptr, next.callback());
    QVERIFY(next.wait());
    QCOMPARE(f.hosts.primary.lastRequest()->header("authorization"), QByteArray());
}

void TestLoginState::transportFailureEndsInitToken()
{
    Fixture f(QStringLiteral("old-token"));
    // A 500 status ends renewal without a sign-out. The token is kept, nothing is written, no
    // change is announced and one notice appears. With a 30 ms interval the 200 ms wait also shows
    // no tick was scheduled.
    f.hosts.primary.on("POST", kRefresh, FakeReply::withStatus(500));
    f.login.setRenewalIntervalMs(30);
    NoticeWatch watch;

    QVERIFY(f.initToken());
    QTest::qWait(200);
    QVERIFY(!f.login.renewalScheduled());
    QCOMPARE(f.hosts.primary.requestCountTo(kRefresh), 1);
    QCOMPARE(currentToken(), QString("old-token"));
    QCOMPARE(f.stored->writes, QStringList{});
    QCOMPARE(f.changes, 0);
    QCOMPARE(watch.spy.count(), 1);
}

void TestLoginState::malformedReplyChangesNothing()
{
    Fixture f(QStringLiteral("old-token"));
    // A token, but "expire" is missing: not a usable user record.
    f.hosts.primary.on("POST", kRefresh, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"token":"t","refreshExpire":1}})")));
    QVERIFY(f.initToken());
    // The second reply gives code as a string; like the first reply, it must leave the token, the
    // store and the user untouched.
    f.hosts.primary.on("POST", kRefresh, FakeReply::json(QByteArray(R"({"code":"200","msg":""})")));
    bool done = false;
    f.login.notify(&f.listener, [&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));

    QCOMPARE(f.hosts.primary.requestCountTo(kRefresh), 2);
    QCOMPARE(currentToken(), QString("old-token"));
    QCOMPARE(f.stored->writes, QStringList{});
    QCOMPARE(f.login.user(), std::nullopt);
    // Though neither reply was usable, the renewal timer stays armed after initToken, unlike the
    // transport failure case.
    QVERIFY(f.login.renewalScheduled());
    QCOMPARE(f.changes, 1);   // notify's own
}

void TestLoginState::hourlyTicksRenew()
{
    Fixture f(QStringLiteral("old-token"));
    f.hosts.primary.on("POST", kRefresh, FakeReply::json(renewal(R"("token":"same",)")));
    // Every hour in the program; the test shortens it.
    QCOMPARE(f.login.renewalIntervalMs(), 3600 * 1000);
    f.login.setRenewalIntervalMs(100);
    QVERIFY(f.initToken());
    // Four requests at a 100 ms interval show repeated ticks, not just the first renewal made by
    // initToken.
    QVERIFY(f.hosts.primary.waitForRequestsTo(kRefresh, 4, 20000));
    // A renewal is heard once its token is stored, which can trail the next tick's request.
    QTRY_VERIFY_WITH_TIMEOUT(f.changes >= 3, 20000);
}

void TestLoginState::loginSuccessWithoutToken()
{
    Fixture f(QStringLiteral("whatever"));
    // The current token is set to match the stored one so the test can see loginSuccess clear
    // both.
    setCurrentToken("whatever");
    // A null token still parses into a model; loginSuccess then writes an empty token once while
    // the user stays signed in.
    const auto model = TokenMapModel::fromJson(QJsonDocument::fromJson(R"({"member_id":1,"token":null,"expire":1,"refreshExpire":2})").object());
    QVERIFY(model.has_value());
    bool done = false;
    f.login.loginSuccess(*model, &f.listener, [&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 3000));
    QCOMPARE(f.stored->writes, QStringList{QString()});
    QCOMPARE(currentToken(), QString());
    QCOMPARE(f.changes, 1);
    QVERIFY(f.login.user().has_value());
}

void TestLoginState::notifyTellsListenersEvenWithoutChange()
{
    Fixture f{QString()};
    bool done = false;
    // notify emits changed even though there is no token to renew, and no request goes out.
    f.login.notify(&f.listener, [&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 3000));
    QCOMPARE(f.changes, 1);
    QCOMPARE(f.hosts.primary.requestCountTo(kRefresh), 0);
}

QTEST_GUILESS_MAIN(TestLoginState)
#include "tst_login_state.moc"
