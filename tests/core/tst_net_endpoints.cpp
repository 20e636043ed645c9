/*
 * Checks how getOptimalApi chooses a host. It probes GET / on the primary and fallback fakes and
 * stores index 1 for the primary or 2 for the fallback, or keeps the old index and raises
 * "所有API均不可用" when neither answers 200. Other tests cover how many redirects a probe follows and
 * that it stays on its own host. They also check that the api and download clients move to a new
 * index only after markClientsForRebuild, and that a base and a path are joined into one address.
 */
#include "net_fixture.h"

#include "core/net/api_client.h"
#include "core/net/endpoints.h"

#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// How a host answers the probe: a status, 0 for no answer at all, -1 for a host that is down.
void script(FakeService& host, int answer)
{
    if (answer == -1)
        host.stop();
    else if (answer == 0)
        host.on("GET", "/", FakeReply::noAnswer(5000));
    else
        host.on("GET", "/", FakeReply::withStatus(answer, "ok"));
}

// The three redirect cases: back to the same address, to a third host, or once to another path on
// the same host.
enum class Redirect { LoopOnItself, ToAnotherHost, OnceToAnAnswer };

} // namespace

Q_DECLARE_METATYPE(Redirect)

class TestNetEndpoints : public QObject {
    Q_OBJECT

private slots:
    void probeChoosesTheHost_data();
    void probeChoosesTheHost();
    void primaryWinsWhenItAnswersLast();
    void probeFollowsFewRedirectsOnItsOwnHost_data();
    void probeFollowsFewRedirectsOnItsOwnHost();
    void clientsFollowTheIndexOnlyAfterRebuild();
    void requestAddressJoinsBaseAndPath_data();
    void requestAddressJoinsBaseAndPath();
    void basePathPrefixReachesTheWire();
};

// Rows give the primary's and fallback's answers as script() reads them, the index set before
// probing, the expected index, and whether the all-down notice appears. Only 200 counts as an
// answer, so a primary that sends 204 or 500, stays silent or is down gives index 2. When neither
// answers, the index stays where it was, 2 or 1, and the notice is raised.
void TestNetEndpoints::probeChoosesTheHost_data()
{
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<bool>("notice");

    QTest::newRow("both answer") << 200 << 200 << 2 << 1 << false;
    QTest::newRow("primary 204") << 204 << 200 << 1 << 2 << false;
    QTest::newRow("primary 500") << 500 << 200 << 1 << 2 << false;
    QTest::newRow("primary times out") << 0 << 200 << 1 << 2 << false;
    QTest::newRow("primary down") << -1 << 200 << 1 << 2 << false;
    QTest::newRow("only primary, fallback 503") << 200 << 503 << 2 << 1 << false;
    QTest::newRow("only primary, fallback down") << 200 << -1 << 2 << 1 << false;
    QTest::newRow("neither, statuses") << 503 << 404 << 2 << 2 << true;
    QTest::newRow("neither, silent and down") << 0 << -1 << 1 << 1 << true;
}

void TestNetEndpoints::probeChoosesTheHost()
{
    QFETCH(int, primary);
    QFETCH(int, fallback);
    QFETCH(int, startIndex);
    QFETCH(int, expectedIndex);
    QFETCH(bool, notice);

    TwoHosts hosts;
    script(hosts.primary, primary);
    script(hosts.fallback, fallback);
    setEndpointIndex(startIndex);
    NoticeWatch notices;

    bool done = false;
    QObject context;
    getOptimalApi(&context, [&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));

    QCOMPARE(endpointIndex(), expectedIndex);
    QCOMPARE(notices.texts(), notice ? QStringList{QStringLiteral("所有API均不可用")} : QStringList{});
    // Each running host receives exactly one probe; a stopped host is not checked.
    if (primary != -1)
        QCOMPARE(hosts.primary.requestCountTo("/"), 1);
    if (fallback != -1)
        QCOMPARE(hosts.fallback.requestCountTo("/"), 1);
}

// The primary answers 300 ms after the fallback yet still wins, taking the index from 2 to 1. The
// probe waits for the primary instead of taking the first answer.
void TestNetEndpoints::primaryWinsWhenItAnswersLast()
{
    TwoHosts hosts;
    // Time-outs far beyond the delay: on a loaded machine the late answer must still count.
    NetSettings settings = netSettings();
    settings.probeTimeouts = {5000, 5000};
    setNetSettings(settings);
    hosts.primary.on("GET", "/", FakeReply::withStatus(200).delayed(300));
    hosts.fallback.on("GET", "/", FakeReply::withStatus(200));
    setEndpointIndex(2);

    bool done = false;
    getOptimalApi(nullptr, [&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
    QCOMPARE(endpointIndex(), 1);
}

// A redirect loop makes kMaxRedirects + 1 primary requests, fails, and falls back to 2. A redirect
// to another host is not followed: one primary request, nothing to that host, index 2. One
// redirect to /ok on the same host is followed: two requests, and the primary is kept.
void TestNetEndpoints::probeFollowsFewRedirectsOnItsOwnHost_data()
{
    QTest::addColumn<Redirect>("redirect");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<int>("primaryRequests");

    QTest::newRow("loop on itself") << Redirect::LoopOnItself << 2 << ApiClient::kMaxRedirects + 1;
    QTest::newRow("to another host that answers") << Redirect::ToAnotherHost << 2 << 1;
    QTest::newRow("once to an answer") << Redirect::OnceToAnAnswer << 1 << 2;
}

void TestNetEndpoints::probeFollowsFewRedirectsOnItsOwnHost()
{
    QFETCH(Redirect, redirect);
    QFETCH(int, expectedIndex);
    QFETCH(int, primaryRequests);

    TwoHosts hosts;
    // Time-outs far beyond a loaded machine's delays: only the redirects may fail a probe.
    NetSettings settings = netSettings();
    settings.probeTimeouts = {5000, 5000};
    setNetSettings(settings);
    FakeService elsewhere;
    // This host would answer 200, so any request reaching it would show up in its count, which
    // must stay at 0.
    elsewhere.on("/", FakeReply::withStatus(200, "ok"));
    hosts.fallback.on("GET", "/", FakeReply::withStatus(200, "ok"));
    QString location;
    switch (redirect) {
    case Redirect::LoopOnItself: location = hosts.primary.url("/").toString(); break;
    case Redirect::ToAnotherHost: location = elsewhere.url("/").toString(); break;
    case Redirect::OnceToAnAnswer: location = hosts.primary.url("/ok").toString(); break;
    }
    hosts.primary.on("GET", "/", FakeReply::withStatus(302).withHeader("Location", location.toUtf8()));
    hosts.primary.on("GET", "/ok", FakeReply::withStatus(200, "ok"));
    setEndpointIndex(1);

    bool done = false;
    getOptimalApi(nullptr, [&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
    QCOMPARE(endpointIndex(), expectedIndex);
    // Anything still under way would show up a moment later.
    QTest::qWait(200);
    QCOMPARE(hosts.primary.requestCount(), primaryRequests);
    QCOMPARE(elsewhere.requestCount(), 0);
}

// Clients take the index when they are rebuilt. Setting the index alone changes nothing, and after
// a rebuild, new requests go to the new host.
void TestNetEndpoints::clientsFollowTheIndexOnlyAfterRebuild()
{
    TwoHosts hosts;
    for (FakeService* host : {&hosts.primary, &hosts.fallback}) {
        host->on("/api/ping", FakeReply::json(QByteArray(R"({"code":200,"msg":""})")));
        host->on("/static/img/a.png", FakeReply::bytes("PNG"));
    }
    // This route exists only on the fallback and is delayed 300 ms, so the request is still under
    // way when the rebuild happens.
    hosts.fallback.on("/api/slow", FakeReply::json(QByteArray(R"({"code":200,"msg":"slow"})")).delayed(300));
    setEndpointIndex(2);
    markClientsForRebuild();

    Outcome api, file, slow;
    getApiDio().get(QStringLiteral("api/ping"), nullptr, api.callback());
    getDownloadDio().get(QStringLiteral("img/a.png"), nullptr, file.callback());
    QVERIFY(api.wait() && file.wait());
    QVERIFY(api.result->ok());
    QCOMPARE(file.result->body, QByteArray("PNG"));
    QCOMPARE(hosts.fallback.requestCountTo("/api/ping"), 1);
    QCOMPARE(hosts.fallback.requestCountTo("/static/img/a.png"), 1);

    // The index alone does not move a built client.
    setEndpointIndex(1);
    Outcome kept;
    getApiDio().get(QStringLiteral("api/ping"), nullptr, kept.callback());
    QVERIFY(kept.wait());
    QCOMPARE(hosts.fallback.requestCountTo("/api/ping"), 2);
    QCOMPARE(hosts.primary.requestCountTo("/api/ping"), 0);

    // A request under way finishes on the old client after the rebuild.
    getApiDio().get(QStringLiteral("api/slow"), nullptr, slow.callback());
    markClientsForRebuild();
    Outcome moved, movedFile;
    getApiDio().get(QStringLiteral("api/ping"), nullptr, moved.callback());
    getDownloadDio().get(QStringLiteral("img/a.png"), nullptr, movedFile.callback());
    QVERIFY(moved.wait() && movedFile.wait() && slow.wait());
    QVERIFY(slow.result->ok());
    QCOMPARE(slow.result->body, QByteArray(R"({"code":200,"msg":"slow"})"));
    QCOMPARE(hosts.primary.requestCountTo("/api/ping"), 1);
    QCOMPARE(hosts.primary.requestCountTo("/static/img/a.png"), 1);
    // apiBase and staticAddress follow the rebuilt index too, with static files served under
    // /static/ on the same host.
    QCOMPARE(apiBase(), hosts.primary.baseUrl() + "/");
    QCOMPARE(staticAddress("/img/a.png"), hosts.primary.baseUrl() + "/static/img/a.png");
}

void TestNetEndpoints::requestAddressJoinsBaseAndPath_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "http://h:1/" << "api/index/get_config" << "http://h:1/api/index/get_config";
    QTest::newRow("leading slash") << "http://h:1/" << "/api/afdian/token" << "http://h:1/api/afdian/token";
    QTest::newRow("prefix") << "http://h/svc/" << "/api//x" << "http://h/svc/api/x";
    QTest::newRow("triple slash") << "http://h/" << "///a" << "http://h/a";
    QTest::newRow("query kept") << "http://h/" << "/a?u=http://x//y" << "http://h/a?u=http://x//y";
}

void TestNetEndpoints::requestAddressJoinsBaseAndPath()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(joinBaseAndPath(base, path), expected);
}

// A base that carries its own prefix, /svc/v1/, must prefix a path written with a leading slash as
// well as one written without.
void TestNetEndpoints::basePathPrefixReachesTheWire()
{
    TwoHosts hosts;
    NetSettings s = fakeNetSettings(hosts.primary, hosts.fallback);
    s.primaryApiBase = hosts.primary.baseUrl() + "/svc/v1/";
    setNetSettings(s);
    setEndpointIndex(1);
    hosts.primary.on("/svc/v1/api/afdian/token", FakeReply::json(QByteArray(R"({"code":200,"msg":""})")));
    hosts.primary.on("/svc/v1/api/index/get_config", FakeReply::json(QByteArray(R"({"code":200,"msg":""})")));

    Outcome withSlash, without;
    getApiDio().post("/api/afdian/token", RequestBody(), nullptr, withSlash.callback());
    getApiDio().get("api/index/get_config", nullptr, without.callback());
    QVERIFY(withSlash.wait() && without.wait());
    QVERIFY(withSlash.result->ok());
    QVERIFY(without.result->ok());
    QCOMPARE(hosts.primary.requestCountTo("/svc/v1/api/afdian/token"), 1);
    QCOMPARE(hosts.primary.requestCountTo("/svc/v1/api/index/get_config"), 1);
}

QTEST_GUILESS_MAIN(TestNetEndpoints)
#include "tst_net_endpoints.moc"
