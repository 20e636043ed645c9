/*
 * Tests FakeService from the client side through a real QNetworkAccessManager: what it records of
 * each request (method, path, query, headers, form fields, multipart parts), how it answers
 * scripted, sequenced, delayed, silent and dropped replies, and how its object storage stores and
 * serves data. Every test builds its own service, scripts it, sends through send() or m_nam
 * directly, and then compares the reply or the recorded request.
 */
#include "support/fake_service.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace zorvu::test;

namespace {

// status stays 0 where no HTTP answer arrived, which the drop and time-out tests check.
struct Result {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray header;
    qint64 elapsedMs = 0;
};

} // namespace

class TestFakeService : public QObject {
    Q_OBJECT

private slots:
    void recordsFormFieldsHeadersAndQuery();
    void recordsMultipartParts();
    void answersAsScripted_data();
    void answersAsScripted();
    void sequenceRepeatsItsLastAnswer();
    void delayHoldsTheAnswerBack();
    void noAnswerRunsIntoClientTimeoutAndStopsPromptly();
    void dropGivesNetworkError();
    void storageRoundTrip();
    void bodylessDeleteDoesNotStall();

private:
    // Sends and waits for the reply; extra header "X-Probe" is read back from the answer.
    Result send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                const QByteArray& contentType = {}, int transferTimeoutMs = 0);

    // Shared by all tests; each reply is held in a unique_ptr, so it is deleted when its test
    // returns.
    QNetworkAccessManager m_nam;
};

Result TestFakeService::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                             const QByteArray& contentType, int transferTimeoutMs)
{
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (transferTimeoutMs > 0)
        request.setTransferTimeout(transferTimeoutMs);
    QElapsedTimer timer;
    timer.start();
    // A bodyless request other than POST or PUT goes out with no body at all; POST and PUT always
    // carry one, empty if body is null.
    std::unique_ptr<QNetworkReply> reply(
        body.isNull() && method != "POST" && method != "PUT"
            ? m_nam.sendCustomRequest(request, method)
            : m_nam.sendCustomRequest(request, method, body));
    Result r;
    // A ten-second cap, so a reply that never finishes fails the test with UnknownNetworkError
    // instead of blocking; the other fields keep their defaults.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
        r.error = QNetworkReply::UnknownNetworkError;
        return r;
    }
    r.elapsedMs = timer.elapsed();
    r.error = reply->error();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A failed reply may already be closed, so reading is attempted only while it is open.
    if (reply->isOpen())
        r.body = reply->readAll();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    r.header = reply->rawHeader("X-Probe");
    return r;
}

void TestFakeService::recordsFormFieldsHeadersAndQuery()
{
    FakeService service;
    QVERIFY(service.isListening());
    service.on("POST", "/api/login", FakeReply::json(R"({"code":200})"));

    QUrlQuery form;
    // '+' and '&' inside values must survive, and so must non-Latin text.
    form.addQueryItem("name", QString::fromUtf8("玩家 one"));
    // Percent-encoded first so '+', '&' and '=' arrive escaped and the service's form decoding has
    // to undo them to match below.
    form.addQueryItem("pass", QUrl::toPercentEncoding("a+b&c=d"));
    QUrl url = service.url("/api/login");
    // tag carries %20, so queryValue is checked to decode it into a space.
    url.setQuery("page=2&tag=x%20y");
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setRawHeader("Authorization", "Bearer t0k");
    std::unique_ptr<QNetworkReply> reply(
        m_nam.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray(R"({"code":200})"));

    // Waits up to 100 ms for the record instead of assuming it exists as soon as the reply is in.
    QVERIFY(service.waitForRequests(1, 100));
    const FakeRequest r = *service.lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QString("/api/login"));
    QCOMPARE(r.queryValue("page"), QString("2"));
    QCOMPARE(r.queryValue("tag"), QString("x y"));
    // Sent as "Authorization" and asked in lower case: header lookup is checked to ignore case.
    QCOMPARE(r.header("authorization"), QByteArray("Bearer t0k"));
    QVERIFY(!r.hasHeader("X-Absent"));
    QCOMPARE(r.field("name"), QString::fromUtf8("玩家 one"));
    QCOMPARE(r.field("pass"), QString("a+b&c=d"));
    QCOMPARE(r.body, form.toString(QUrl::FullyEncoded).toUtf8());
    QCOMPARE(service.requestsTo("/api/login").size(), 1);
}

void TestFakeService::recordsMultipartParts()
{
    FakeService service;
    QHttpMultiPart multi(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="title")");
    field.setBody(QString::fromUtf8("标题").toUtf8());
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   R"(form-data; name="file"; filename="a.tar.bz2")");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-bzip2");
    // The explicit length keeps the NUL and the bytes after it; the CR LF and dashes resemble
    // multipart framing that the parser must not split on.
    const QByteArray binary("BZh9\x00\xff\r\n--not-a-boundary", 23);
    file.setBody(binary);
    multi.append(field);
    multi.append(file);

    std::unique_ptr<QNetworkReply> reply(m_nam.post(QNetworkRequest(service.url("/upload")), &multi));
    QTRY_VERIFY(reply->isFinished());
    // Nothing is scripted for /upload, so the answer is 404, yet the request is still recorded and
    // read below.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

    const FakeRequest r = service.requests().value(0);
    QCOMPARE(r.field("title"), QString::fromUtf8("标题"));
    // A part with a file name is reached through part() and does not also show up as a form field.
    QVERIFY(!r.hasField("file"));
    const auto part = r.part("file");
    QVERIFY(part.has_value());
    QCOMPARE(part->fileName, QString("a.tar.bz2"));
    QCOMPARE(part->contentType, QByteArray("application/x-bzip2"));
    QCOMPARE(part->content, binary);
}

void TestFakeService::answersAsScripted_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("probe");

    // The first on() below names no method and answers every method; the PUT row shows a
    // method-specific script taking precedence over it.
    QTest::newRow("any method, GET") << QByteArray("GET") << "/any" << 201
                                     << QByteArray("[1]") << QByteArray("application/json")
                                     << QByteArray("yes");
    QTest::newRow("any method, POST") << QByteArray("POST") << "/any" << 201
                                      << QByteArray("[1]") << QByteArray("application/json")
                                      << QByteArray("yes");
    QTest::newRow("method script wins") << QByteArray("PUT") << "/any" << 500
                                        << QByteArray("boom") << QByteArray("text/plain")
                                        << QByteArray();
    QTest::newRow("binary body") << QByteArray("GET") << "/bin" << 200
                                 << QByteArray("\x00\x01\xfe\xff", 4)
                                 << QByteArray("application/octet-stream") << QByteArray();
    QTest::newRow("unscripted is 404") << QByteArray("GET") << "/nothing" << 404
                                       << QByteArray("not found") << QByteArray("text/plain")
                                       << QByteArray();
    // "?x=1" becomes the URL's query, so the /bin script still matches on the path alone.
    QTest::newRow("query is not part of the path") << QByteArray("GET") << "/bin?x=1" << 200
                                                   << QByteArray("\x00\x01\xfe\xff", 4)
                                                   << QByteArray("application/octet-stream")
                                                   << QByteArray();
}

void TestFakeService::answersAsScripted()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, probe);

    FakeService service;
    service.on("/any", FakeReply::json("[1]", 201).withHeader("X-Probe", "yes"));
    service.on("PUT", "/any", FakeReply::withStatus(500, "boom"));
    service.on("/bin", FakeReply::bytes(QByteArray("\x00\x01\xfe\xff", 4)));

    // Rows other than GET send the body "x", so POST and PUT go out with content.
    const Result r = send(method, service.url(path), method == "GET" ? QByteArray() : "x");
    QCOMPARE(r.status, status);
    QCOMPARE(r.body, body);
    QCOMPARE(r.contentType, contentType);
    QCOMPARE(r.header, probe);
}

void TestFakeService::sequenceRepeatsItsLastAnswer()
{
    FakeService service;
    service.onSequence("/retry", {FakeReply::withStatus(503), FakeReply::withStatus(503),
                                  FakeReply::json("ok")});
    QList<int> statuses;
    for (int i = 0; i < 4; ++i)
        statuses.append(send("GET", service.url("/retry")).status);
    // Three scripted answers over four calls: the last one, 200, repeats for the fourth.
    QCOMPARE(statuses, (QList<int>{503, 503, 200, 200}));
    QCOMPARE(service.requestCountTo("/retry"), 4);

    // A new script starts over.
    service.onSequence("/retry", {FakeReply::withStatus(502), FakeReply::json("ok")});
    // The earlier script's repeating 200 is gone; the new sequence begins at 502.
    QCOMPARE(send("GET", service.url("/retry")).status, 502);
}

void TestFakeService::delayHoldsTheAnswerBack()
{
    FakeService service;
    service.on("/slow", FakeReply::json("late").delayed(400));
    service.on("/fast", FakeReply::json("soon"));

    const Result slow = send("GET", service.url("/slow"));
    QCOMPARE(slow.body, QByteArray("late"));
    // The bound sits 10 ms under the 400 ms delay, leaving room for timer granularity.
    QVERIFY2(slow.elapsedMs >= 390, QByteArray::number(slow.elapsedMs));
    const Result fast = send("GET", service.url("/fast"));
    // The delay belongs to /slow alone; the next answer comes without it.
    QVERIFY2(fast.elapsedMs < 390, QByteArray::number(fast.elapsedMs));
}

void TestFakeService::noAnswerRunsIntoClientTimeoutAndStopsPromptly()
{
    auto service = std::make_unique<FakeService>();
    service->on("/hang", FakeReply::noAnswer());

    // The 300 ms transfer timeout aborts the reply; either of the two errors is accepted as Qt's
    // report of that abort.
    const Result r = send("GET", service->url("/hang"), {}, {}, 300);
    QVERIFY2(r.error == QNetworkReply::OperationCanceledError
                 || r.error == QNetworkReply::TimeoutError,
             QByteArray::number(r.error));
    QCOMPARE(r.status, 0);
    QVERIFY(r.elapsedMs >= 290);

    // A second request still hangs when the service goes away; stopping must not wait it out.
    QNetworkRequest request(service->url("/hang"));
    std::unique_ptr<QNetworkReply> pending(m_nam.get(request));
    // Waits until the service holds the second request, so reset() runs while that request is
    // really hanging.
    QVERIFY(service->waitForRequestsTo("/hang", 2));
    QElapsedTimer timer;
    timer.start();
    // Destroying the service has to end the hanging connection within 3 s, after which the pending
    // reply finishes with an error.
    service.reset();
    QVERIFY2(timer.elapsed() < 3000, QByteArray::number(timer.elapsed()));
    QTRY_VERIFY(pending->isFinished());
    QVERIFY(pending->error() != QNetworkReply::NoError);
}

void TestFakeService::dropGivesNetworkError()
{
    FakeService service;
    service.on("/drop", FakeReply::drop());
    const Result r = send("GET", service.url("/drop"));
    // drop closes the connection without any answer, which Qt reports as the remote host closing
    // it.
    QCOMPARE(r.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(r.status, 0);
    // Bounded only from below, since the client may send the request again after the drop.
    QVERIFY(service.requestCountTo("/drop") >= 1);
}

void TestFakeService::storageRoundTrip()
{
    FakeService service;
    service.enableStorage("/bucket/");
    // A script on a path under the storage prefix takes precedence over storage: the 403 PUT
    // stores nothing.
    service.on("PUT", "/bucket/denied", FakeReply::withStatus(403));
    const QByteArray data = QByteArray("\x00payload\xff", 9).repeated(1000);

    const Result put = send("PUT", service.url("/bucket/u1/a.tar.bz2?sig=abc"), data,
                            "application/x-bzip2");
    QCOMPARE(put.status, 200);
    // The "?sig=abc" query is not part of the stored path, and the GET below with another
    // signature still finds the object.
    QCOMPARE(service.object("/bucket/u1/a.tar.bz2"), std::optional<QByteArray>(data));

    const Result get = send("GET", service.url("/bucket/u1/a.tar.bz2?sig=other"));
    QCOMPARE(get.status, 200);
    QCOMPARE(get.body, data);
    // The object is served with the content type it was PUT with.
    QCOMPARE(get.contentType, QByteArray("application/x-bzip2"));

    QCOMPARE(send("GET", service.url("/bucket/u1/missing")).status, 404);
    QCOMPARE(send("PUT", service.url("/bucket/denied"), "x").status, 403);
    QVERIFY(!service.object("/bucket/denied").has_value());
    // Outside the prefix nothing is stored.
    QCOMPARE(send("PUT", service.url("/elsewhere"), "x").status, 404);
    QCOMPARE(service.objectPaths(), QStringList{"/bucket/u1/a.tar.bz2"});

    // putObject seeds storage directly, without any request.
    service.putObject("/bucket/seeded", "seed");
    QCOMPARE(send("GET", service.url("/bucket/seeded")).body, QByteArray("seed"));
}

void TestFakeService::bodylessDeleteDoesNotStall()
{
    FakeService service;
    service.on("DELETE", "/item/7", FakeReply::json("{}"));
    // Sent without a body; the 2 s bound catches a service that waits for body bytes that never
    // come.
    const Result r = send("DELETE", service.url("/item/7"));
    QCOMPARE(r.status, 200);
    QVERIFY2(r.elapsedMs < 2000, QByteArray::number(r.elapsedMs));
    QCOMPARE(service.lastRequest()->method, QByteArray("DELETE"));
}

// The redefined macro registers this main under the file's name and creates a QCoreApplication, so
// no display is needed.
QTEST_GUILESS_MAIN(TestFakeService)
#include "tst_fake_service.moc"
