/*
 * Drives the shared API client from getApiDio against fake hosts, a raw QTcpServer, a streaming
 * server and a socket server, checking what goes on the wire and what comes back. Each test
 * installs NetSettings that point the primary base at its server and issues a get or post. Outcome
 * captures the completion callback. The test then inspects the HttpResult, the player-facing
 * notices caught by NoticeWatch, and the log text. The tests tie failure scenarios to kinds and
 * statuses, bound reply size and receive time, keep the token off other hosts, keep secrets out of
 * logs and check that texts follow the loaded language.
 */
#include "net_fixture.h"
#include "socket_server.h"
#include "support/streaming_server.h"

#include "core/l10n/l10n.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// One failure setup per value; the switch in failuresAreNoticedLoggedAndPassedOn turns each into a
// fake reply or a stopped host.
enum class Scenario { Status401, Status500, NotJson, Huge, NeverEnds, TooSlowOverall, HostDown, RedirectLoop };

// Smallest envelope the tests treat as success: code 200 with an empty msg.
const QByteArray kOkEnvelope = R"({"code":200,"msg":""})";

} // namespace

// Registered so data-driven tests can carry Scenario and HttpFailureKind in QTest columns.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(HttpFailureKind)

class TestNetApiClient : public QObject {
    Q_OBJECT

private slots:
    void headersCarryTheRawToken_data();
    void headersCarryTheRawToken();
    void bodiesReachTheWire();
    void failuresAreNoticedLoggedAndPassedOn_data();
    void failuresAreNoticedLoggedAndPassedOn();
    void oversizedReplyIsRefusedEarly_data();
    void oversizedReplyIsRefusedEarly();
    void tokenNeverLeavesTheServiceHost();
    void secretsStayOutOfLogsAndNotices();
    void goneContextHearsNothing();
    void idleConnectionIsClosedAfterTheIdleTime();
    void transportFailuresReadInTheInterfaceLanguage_data();
    void transportFailuresReadInTheInterfaceLanguage();
    void everyCauseHasItsText_data();
    void everyCauseHasItsText();
};

void TestNetApiClient::headersCarryTheRawToken_data()
{
    QTest::addColumn<QString>("token");
    // Plus, slash, equals and a space must reach the header as they are, with nothing encoded or
    // prefixed.
    QTest::newRow("signed in") << QStringLiteral("Ab1+/= raw.token");
    // Signed out, exactly one authorization header still goes, with an empty value, which only a
    // raw reader like the one below can see.
    QTest::newRow("signed out") << QString();
}

void TestNetApiClient::headersCarryTheRawToken()
{
    QFETCH(QString, token);
    // The fake service's parser drops headers with empty values: read the raw bytes.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            received += socket->readAll();
            // Waits for the blank line that ends the headers before answering; the empty body is
            // never read.
            if (!received.contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(kOkEnvelope.size()) + "\r\n\r\n" + kOkEnvelope);
        });
    });
    TwoHosts hosts;
    NetSettings s = fakeNetSettings(hosts.primary, hosts.fallback);
    // Only the primary base moves to the raw server; the fake fallback host stays as
    // fakeNetSettings set it.
    s.primaryApiBase = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    setNetSettings(s);
    setCurrentToken(token);

    Outcome outcome;
    getApiDio().post("api/ping", RequestBody(), nullptr, outcome.callback());
    QVERIFY(outcome.wait());
    QVERIFY(outcome.result->ok());
    // Header lines end in \r\n, so splitting on \n leaves a \r on each line. The request-line
    // check includes it, and trimmed() strips it from values.
    const QList<QByteArray> lines = received.left(received.indexOf("\r\n\r\n")).split('\n');
    QCOMPARE(lines.value(0), QByteArray("POST /api/ping HTTP/1.1\r"));
    QByteArrayList authorization, connection;
    for (const QByteArray& line : lines) {
        const QByteArray name = line.left(line.indexOf(':')).toLower();
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
        if (name == "authorization")
            authorization << value;
        else if (name == "connection")
            connection << value.toLower();
    }
    QCOMPARE(authorization, QByteArrayList{token.toUtf8()});
    // Exactly one Connection header, asking for keep-alive.
    QCOMPARE(connection, QByteArrayList{"keep-alive"});
}

void TestNetApiClient::bodiesReachTheWire()
{
    TwoHosts hosts;
    hosts.primary.on("/api/form", FakeReply::json(kOkEnvelope));
    hosts.primary.on("/api/json", FakeReply::json(kOkEnvelope));
    hosts.primary.on("GET", "/api/index/get_config", FakeReply::json(kOkEnvelope));

    Outcome form, json, get;
    // Duplicate keys go as separate parts in the order given, and non-ASCII text with quotes
    // arrives as its UTF-8 bytes.
    getApiDio().post("api/form",
                     RequestBody::form({{"share2_ids", "3"}, {"name", QString::fromUtf8("玩家 \"one\"")}, {"share2_ids", "1"}}),
                     nullptr, form.callback());
    const QJsonArray items{QJsonObject{{"aws_key", "a/b"}}};
    getApiDio().post("api/json", RequestBody::json(items), nullptr, json.callback());
    getApiDio().get("api/index/get_config", nullptr, get.callback());
    QVERIFY(form.wait() && json.wait() && get.wait());

    const FakeRequest f = hosts.primary.requestsTo("/api/form").value(0);
    QCOMPARE(f.method, QByteArray("POST"));
    QCOMPARE(f.parts.size(), 3);
    QCOMPARE(f.parts[0].name, QString("share2_ids"));
    QCOMPARE(f.parts[0].content, QByteArray("3"));
    QCOMPARE(f.parts[1].content, QString::fromUtf8("玩家 \"one\"").toUtf8());
    QCOMPARE(f.parts[2].name, QString("share2_ids"));
    QCOMPARE(f.parts[2].content, QByteArray("1"));

    const FakeRequest j = hosts.primary.requestsTo("/api/json").value(0);
    QVERIFY(j.header("content-type").startsWith("application/json"));
    // The JSON body arrives as the same array that was passed in, with a JSON content type.
    QCOMPARE(QJsonDocument::fromJson(j.body).array(), items);

    QCOMPARE(hosts.primary.requestsTo("/api/index/get_config").value(0).method, QByteArray("GET"));
}

void TestNetApiClient::failuresAreNoticedLoggedAndPassedOn_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<HttpFailureKind>("kind");
    QTest::addColumn<int>("status");

    QTest::newRow("401") << Scenario::Status401 << HttpFailureKind::BadResponse << 401;
    QTest::newRow("500") << Scenario::Status500 << HttpFailureKind::BadResponse << 500;
    QTest::newRow("not JSON") << Scenario::NotJson << HttpFailureKind::BadResponse << 200;
    QTest::newRow("huge") << Scenario::Huge << HttpFailureKind::BadResponse << 200;
    QTest::newRow("never ends") << Scenario::NeverEnds << HttpFailureKind::ReceiveTimeout << 0;
    QTest::newRow("too slow overall") << Scenario::TooSlowOverall << HttpFailureKind::ReceiveTimeout << 0;
    QTest::newRow("host down") << Scenario::HostDown << HttpFailureKind::ConnectionError << 0;
    QTest::newRow("redirect loop") << Scenario::RedirectLoop << HttpFailureKind::BadResponse << 302;
}

void TestNetApiClient::failuresAreNoticedLoggedAndPassedOn()
{
    QFETCH(Scenario, scenario);
    QFETCH(HttpFailureKind, kind);
    QFETCH(int, status);

    TwoHosts hosts;
    NetSettings s = fakeNetSettings(hosts.primary, hosts.fallback);
    // With a 4096-byte cap, the Huge reply of over 100000 bytes fails as BadResponse while its
    // status stays 200.
    s.apiMaxReplyBytes = 4096;
    if (scenario == Scenario::TooSlowOverall) {
        // Each silence is short enough; the reply as a whole is not.
        s.apiTimeouts.receiveMs = 5000;
        // Each silence may last 5000 ms but the whole reply only 300 ms. The reply delayed by 2000
        // ms trips only the overall limit, giving ReceiveTimeout and status 0.
        s.apiMaxReceiveMs = 300;
    }
    setNetSettings(s);
    const QString path = QStringLiteral("/api/fail");
    switch (scenario) {
    case Scenario::Status401: hosts.primary.on(path, FakeReply::json(kOkEnvelope, 401)); break;
    case Scenario::Status500: hosts.primary.on(path, FakeReply::withStatus(500, "boom")); break;
    case Scenario::NotJson: hosts.primary.on(path, FakeReply::bytes("<html>oops</html>", "text/html")); break;
    case Scenario::Huge:
        hosts.primary.on(path, FakeReply::json(R"({"code":200,"msg":")" + QByteArray(100000, 'x') + R"("})"));
        break;
    // The fake answers nothing for 10 s, past the 5 s wait below, so only the client's receive
    // timeout can end the call in time.
    case Scenario::NeverEnds: hosts.primary.on(path, FakeReply::noAnswer(10000)); break;
    case Scenario::TooSlowOverall: hosts.primary.on(path, FakeReply::json(kOkEnvelope).delayed(2000)); break;
    case Scenario::HostDown: hosts.primary.stop(); break;
    case Scenario::RedirectLoop:
        // Redirects to its own path, so following it never ends on its own.
        hosts.primary.on(path, FakeReply::withStatus(302).withHeader("Location", hosts.primary.url(path).toString().toUtf8()));
        break;
    }
    NoticeWatch notices;

    Outcome outcome;
    getApiDio().post("api/fail", RequestBody(), nullptr, outcome.callback());
    QVERIFY(outcome.wait(5000));
    // The short wait gives a second callback time to arrive, so calls can prove there was exactly
    // one.
    QTest::qWait(50);
    QCOMPARE(outcome.calls, 1);
    const HttpResult& r = *outcome.result;
    QVERIFY(!r.ok());
    QCOMPARE(r.failure, kind);
    QCOMPARE(r.status, status);
    // Each failure raises exactly one notice: the fixed prefix followed by the player-facing
    // description.
    QCOMPARE(notices.texts(), QStringList{QStringLiteral("API网络错误:") + r.description()});
    // The log keeps the technical kind beside what the player read.
    QVERIFY(r.details().startsWith(r.description() + " (" + httpFailureKindName(kind) + ": "));
    const QString log = logText();
    QVERIFY(log.contains(hosts.primary.baseUrl() + "/api/fail"));
    // Only the first line of details needs to appear in the log, beside the full request address.
    QVERIFY(log.contains(r.details().section('\n', 0, 0)));
    if (scenario == Scenario::RedirectLoop) {
        // A few redirects are followed, then the call gives up and says why.
        QCOMPARE(r.message, QStringLiteral("too many redirects"));
        // kMaxRedirects + 1 requests: the first one plus each redirect that was followed.
        QCOMPARE(hosts.primary.requestCountTo(path), ApiClient::kMaxRedirects + 1);
    }
}

void TestNetApiClient::oversizedReplyIsRefusedEarly_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<qint64>("size");
    // One MiB cap: a reply of exactly the cap passes, and one byte more fails whether its length
    // is stated or chunked.
    const qint64 cap = 1024 * 1024;
    QTest::newRow("chunked, exactly the cap") << true << cap;
    QTest::newRow("chunked, one byte over") << true << cap + 1;
    QTest::newRow("length, one byte over") << false << cap + 1;
    QTest::newRow("chunked, 256 MiB") << true << qint64(256) * cap;
    QTest::newRow("length, 256 MiB") << false << qint64(256) * cap;
}

// Stated or not, a service call takes no more of a reply than its cap: a longer one fails
// with the notice, and the client hangs up long before the server could send it all,
// instead of reading it whole into memory first. The interface thread is kept busy while
// the reply streams in, as a busy launcher's may be: a reader without a bound goes on
// taking the whole reply meanwhile, a bounded one stops at what the buffers hold.
void TestNetApiClient::oversizedReplyIsRefusedEarly()
{
    QFETCH(bool, chunked);
    QFETCH(qint64, size);
    const qint64 cap = 1024 * 1024;
    // Far above the bounded reader's buffers and the loopback sockets' (a few MiB), far
    // below the largest replies here.
    const qint64 taken = 64 * cap;
    // Streams size bytes to the client, chunked or with a stated length as the row asks.
    StreamingServer server(size, chunked, true);
    TwoHosts hosts;
    NetSettings s = fakeNetSettings(hosts.primary, hosts.fallback);
    s.primaryApiBase = server.url("/");
    s.apiMaxReplyBytes = cap;
    setNetSettings(s);
    NoticeWatch notices;

    Outcome outcome;
    getApiDio().get("api/index/get_config", nullptr, outcome.callback());
    // The reply has begun (or a stated length past the cap was refused from the headers,
    // before the server could send a byte); from here the interface thread takes no event
    // until the server is done, has sent `taken`, or has been held up by the reader for a
    // second.
    QTRY_VERIFY_WITH_TIMEOUT(server.sent() > 0 || outcome.result, 30000);
    const qint64 sent = server.sentWhileBusy(taken);
    // Held up, the bounded reader left the rest with the server.
    QVERIFY2(sent < taken, qPrintable(QString::number(sent)));
    QVERIFY(outcome.wait(30000));
    const HttpResult& r = *outcome.result;
    // At exactly the cap the reply is whole: 1048576 bytes pass with no notice, while 1048577
    // fail.
    if (size <= cap) {
        QVERIFY2(r.ok(), qPrintable(r.details()));
        QCOMPARE(r.body.size(), size);
        QCOMPARE(notices.spy.count(), 0);
        return;
    }
    QCOMPARE(r.failure, HttpFailureKind::BadResponse);
    // The message names the cap in bytes, 1024 * 1024 = 1048576.
    QVERIFY2(r.message.contains("larger than 1048576 bytes"), qPrintable(r.message));
    QCOMPARE(notices.texts(), QStringList{QStringLiteral("API网络错误:") + r.description()});
    // ended() counts the client hanging up, which must happen even for the 256 MiB rows.
    QTRY_VERIFY_WITH_TIMEOUT(server.ended() > 0, 30000);
    // Cut off at the cap: beside it, only what the sockets' buffers and Qt's bounded read
    // buffer hold.
    QVERIFY2(server.sent() < taken, qPrintable(QString::number(server.sent())));
}

void TestNetApiClient::tokenNeverLeavesTheServiceHost()
{
    TwoHosts hosts;
    FakeService elsewhere;
    elsewhere.on("/steal", FakeReply::json(kOkEnvelope));
    hosts.primary.on("/api/redirect",
                     FakeReply::withStatus(302).withHeader("Location", elsewhere.url("/steal").toString().toUtf8()));
    setCurrentToken("SECRET-TOKEN");
    NoticeWatch notices;

    // Three spellings of the other host must all be refused: a full URL, a scheme-relative one,
    // and one with a leading space and an upper-case scheme. None may be resolved against the
    // service base.
    const QStringList refused{elsewhere.url("/steal").toString(), "//127.0.0.1:" + QString::number(elsewhere.port()) + "/steal",
                              " HTTP://127.0.0.1:" + QString::number(elsewhere.port()) + "/steal"};
    for (const QString& address : refused) {
        Outcome outcome;
        getApiDio().post(address, RequestBody(), nullptr, outcome.callback());
        QVERIFY2(outcome.wait(), qPrintable(address));
        QVERIFY2(!outcome.result->ok(), qPrintable(address));
    }
    Outcome redirected;
    getApiDio().post("api/redirect", RequestBody(), nullptr, redirected.callback());
    QVERIFY(redirected.wait());
    QVERIFY(!redirected.result->ok());

    QTest::qWait(100);
    QCOMPARE(elsewhere.requestCount(), 0);
    // One notice per refused address plus one for the refused redirect. elsewhere getting no
    // request at all shows the token never reached it.
    QCOMPARE(notices.spy.count(), refused.size() + 1);
}

void TestNetApiClient::secretsStayOutOfLogsAndNotices()
{
    TwoHosts hosts;
    // The reply body repeats the token, so the check below also covers text taken from replies.
    hosts.primary.on("/api/backup/get_aws_download_url", FakeReply::withStatus(503, "SECRET-TOKEN"));
    setCurrentToken("SECRET-TOKEN");
    NoticeWatch notices;

    Outcome status, refused;
    getApiDio().post("api/backup/get_aws_download_url?X-Sig=QUERY-SECRET", RequestBody(), nullptr, status.callback());
    // An absolute address off the service host, also carrying a query secret, which must stay out
    // of its result as well.
    getApiDio().post("https://127.0.0.1:1/x?X-Sig=QUERY-SECRET", RequestBody(), nullptr, refused.callback());
    QVERIFY(status.wait() && refused.wait());
    QCOMPARE(hosts.primary.requestCountTo("/api/backup/get_aws_download_url"), 1);
    // The query still reaches the service intact; only the logged and shown texts must leave it
    // out.
    QCOMPARE(hosts.primary.lastRequest()->queryValue("X-Sig"), QString("QUERY-SECRET"));

    QCOMPARE(notices.spy.count(), 2);
    const QString everything = notices.texts().join('\n') + logText() + status.result->description()
                               + refused.result->description();
    QVERIFY(everything.contains("get_aws_download_url"));
    // The path stays readable in the texts, but neither the token nor the query value appears
    // anywhere.
    QVERIFY(!everything.contains("SECRET"));
}

void TestNetApiClient::goneContextHearsNothing()
{
    TwoHosts hosts;
    hosts.primary.on("/api/slow", FakeReply::json(kOkEnvelope).delayed(400));
    hosts.primary.on("/api/fails", FakeReply::withStatus(500).delayed(400));
    NoticeWatch notices;

    int calls = 0;
    // Deleted below while both calls are in flight; neither callback nor notice may fire, and the
    // client keeps no active call afterwards.
    auto* page = new QObject;
    getApiDio().post("api/slow", RequestBody(), page, [&](const HttpResult&) { ++calls; });
    getApiDio().post("api/fails", RequestBody(), page, [&](const HttpResult&) { ++calls; });
    // Both requests must have reached the host so the deletion happens mid-call, not before
    // sending.
    QVERIFY(hosts.primary.waitForRequests(2));
    delete page;
    // 800 ms covers the 400 ms reply delay with room to spare.
    QTest::qWait(800);
    QCOMPARE(calls, 0);
    QCOMPARE(notices.spy.count(), 0);
    QCOMPARE(getApiDio().activeCalls(), 0);
}

void TestNetApiClient::idleConnectionIsClosedAfterTheIdleTime()
{
    // The built-in idle time is 60 s; below it is shortened to 1 s.
    QCOMPARE(builtInNetSettings().apiIdleTimeoutSec, 60);
    SocketServer server;
    server.body = kOkEnvelope;
    TwoHosts hosts;
    NetSettings s = fakeNetSettings(hosts.primary, hosts.fallback);
    s.primaryApiBase = server.url("/");
    s.apiIdleTimeoutSec = 1;
    setNetSettings(s);

    auto call = [] {
        Outcome outcome;
        getApiDio().get("api/index/get_config", nullptr, outcome.callback());
        return outcome.wait() && outcome.result->ok();
    };
    QVERIFY(call());
    QVERIFY(call());
    QCOMPARE(server.connections(), 1);   // kept alive while in use
    // 2.5 s of idle time passes the 1 s limit, so the third call opens a second connection, while
    // the server still counts all three requests.
    QTest::qWait(2500);
    QVERIFY(call());
    QCOMPARE(server.connections(), 2);
    QCOMPARE(server.requests(), 3);
}

QTEST_GUILESS_MAIN(TestNetApiClient)
#include "tst_net_api_client.moc"

void TestNetApiClient::transportFailuresReadInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("notice");

    // Only the description follows the loaded language; the prefix before it is the same in both.
    QTest::newRow("zh refused") << "zh" << "refused" << QStringLiteral("API网络错误:连接被拒绝，服务没有在运行");
    QTest::newRow("en refused") << "en" << "refused" << QStringLiteral("API网络错误:Connection refused: the service is not running");
    QTest::newRow("zh 404") << "zh" << "404" << QStringLiteral("API网络错误:服务器返回了错误状态 404");
    QTest::newRow("en 404") << "en" << "404" << QStringLiteral("API网络错误:The server answered with status 404");
    QTest::newRow("zh timeout") << "zh" << "timeout" << QStringLiteral("API网络错误:等待服务器回复超时");
    QTest::newRow("en timeout") << "en" << "timeout" << QStringLiteral("API网络错误:Timed out waiting for the server's reply");
}

void TestNetApiClient::transportFailuresReadInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, cause);
    QFETCH(QString, notice);
    // Loads the row's language; the scope guard restores English so later tests read English
    // texts.
    S::load(QLocale(language == "zh" ? QLocale::Chinese : QLocale::English));
    const auto back = qScopeGuard([] { S::load(QLocale(QLocale::English)); });

    TwoHosts hosts;
    const QString path = QStringLiteral("/api/fail");
    // Three causes: a stopped host, a 404 status, or a reply that never comes.
    if (cause == "refused")
        hosts.primary.stop();
    else if (cause == "404")
        hosts.primary.on(path, FakeReply::withStatus(404, "Not Found"));
    else
        hosts.primary.on(path, FakeReply::noAnswer(10000));
    NoticeWatch notices;
    Outcome outcome;
    getApiDio().post("api/fail", RequestBody(), nullptr, outcome.callback());
    QVERIFY(outcome.wait(5000));
    QCOMPARE(notices.texts(), QStringList{notice});
}

void TestNetApiClient::everyCauseHasItsText_data()
{
    QTest::addColumn<HttpFailureKind>("kind");
    QTest::addColumn<int>("networkError");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");

    // Rows pair a failure kind and, where it matters, a QNetworkReply error with the description
    // in both languages; kinds that need no network error pass 0.
    QTest::newRow("host not found") << HttpFailureKind::ConnectionError << int(QNetworkReply::HostNotFoundError)
                                    << QStringLiteral("找不到服务器地址") << QStringLiteral("Server address not found");
    QTest::newRow("closed") << HttpFailureKind::ConnectionError << int(QNetworkReply::RemoteHostClosedError)
                            << QStringLiteral("连接被服务器中断") << QStringLiteral("The server closed the connection");
    QTest::newRow("other network failure") << HttpFailureKind::ConnectionError << int(QNetworkReply::UnknownNetworkError)
                                           << QStringLiteral("网络连接失败") << QStringLiteral("The network connection failed");
    QTest::newRow("TLS") << HttpFailureKind::BadCertificate << int(QNetworkReply::SslHandshakeFailedError)
                         << QStringLiteral("安全连接(TLS)建立失败")
                         << QStringLiteral("The secure connection (TLS) could not be set up");
    QTest::newRow("connect timeout") << HttpFailureKind::ConnectionTimeout << 0 << QStringLiteral("连接服务器超时")
                                     << QStringLiteral("Timed out connecting to the server");
    QTest::newRow("unreadable reply") << HttpFailureKind::BadResponse << 0 << QStringLiteral("服务器的回复无法读取")
                                      << QStringLiteral("The server's reply could not be read");
    QTest::newRow("cancelled") << HttpFailureKind::Cancelled << int(QNetworkReply::OperationCanceledError)
                               << QStringLiteral("请求已取消") << QStringLiteral("The request was cancelled");
}

void TestNetApiClient::everyCauseHasItsText()
{
    QFETCH(HttpFailureKind, kind);
    QFETCH(int, networkError);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    const auto back = qScopeGuard([] { S::load(QLocale(QLocale::English)); });
    // Built by hand, so description and details are checked without any request.
    HttpResult result;
    result.failure = kind;
    result.networkError = networkError;
    result.message = QStringLiteral("internal words");
    result.underlying = QStringLiteral("Qt's own words");
    // The same result reads in Chinese, then in English, so description follows whichever language
    // is loaded when it is called.
    S::load(QLocale(QLocale::Chinese));
    QCOMPARE(result.description(), zh);
    S::load(QLocale(QLocale::English));
    QCOMPARE(result.description(), en);
    // Neither the internal message nor Qt's text reaches the player; both stay in the log.
    QVERIFY(result.details().contains("internal words") && result.details().contains("Qt's own words"));
}
