/*
 * Tests the static download client from getDownloadDio: which failures it retries and how often,
 * how get and download report through Outcome, and what download leaves on disk. Fake hosts from
 * TwoHosts script whole replies, and SocketServer is used where a reply must break off after its
 * headers or carry a chosen framing. The checks cover the finished file, the absence of the target
 * and its .part copy after a failure, the progress callback, the request count after a short extra
 * wait, and what reaches the log. Relative names resolve under /static/ on the primary host, while
 * absolute addresses are used as given.
 */
#include "net_fixture.h"
#include "socket_server.h"

#include "core/net/api_client.h"
#include "core/net/endpoints.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the SocketServer enums serve as data columns.
Q_DECLARE_METATYPE(zorvu::test::SocketServer::Ending)
Q_DECLARE_METATYPE(zorvu::test::SocketServer::Framing)

using namespace zorvu;
using namespace zorvu::test;

namespace {

// 0 stands for a dropped connection, -1 for a reply that never comes.
FakeReply replyFor(int code, const QByteArray& body)
{
    if (code == 0)
        return FakeReply::drop();
    if (code == -1)
        return FakeReply::noAnswer(5000);
    if (code == 200)
        return FakeReply::bytes(body);
    // Any other code is answered with that status and a short body, which must not be taken as
    // content.
    return FakeReply::withStatus(code, "error page");
}

QByteArray payload(int size)
{
    // The loop below fills every byte, so Uninitialized only skips a needless zero fill.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// Downloads whose size does not matter to the test.
constexpr qint64 kAnySize = 64 * 1024 * 1024;

// Reads the whole file into out, and returns false without touching out when the file cannot be
// opened.
bool readFile(const QString& path, QByteArray* out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *out = file.readAll();
    return true;
}

} // namespace

class TestNetStaticClient : public QObject {
    Q_OBJECT

private slots:
    void retriesByTheRule_data();
    void retriesByTheRule();
    void downloadWritesTheFileWithProgress();
    void downloadRestartsFromScratchOnRetry();
    void failedDownloadLeavesNothingBehind_data();
    void failedDownloadLeavesNothingBehind();
    void downloadLongerThanItsCapFails_data();
    void downloadLongerThanItsCapFails();
    void cancelledDownloadIsNotRetried();
    void replyBrokenOffAfterItsHeadersIsRetried_data();
    void replyBrokenOffAfterItsHeadersIsRetried();
};

void TestNetStaticClient::retriesByTheRule_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("minElapsedMs");

    // 503 is retried: three requests and at least 600 ms of pauses, against at least 100 ms for
    // the single pause after 429.
    QTest::newRow("503 twice, then 200") << QList<int>{503, 503, 200} << true << 200 << 3 << 600;
    QTest::newRow("429, then 200") << QList<int>{429, 200} << true << 200 << 2 << 100;
    QTest::newRow("503 three times") << QList<int>{503, 503, 503} << false << 503 << 3 << 600;
    // A 404 ends the call at once, and the 200 queued behind it is never asked for.
    QTest::newRow("404 is not retried") << QList<int>{404, 200} << false << 404 << 1 << 0;
    // A retryable status followed by one that is not: the verdict after the second request is
    // final.
    QTest::newRow("500, then 404") << QList<int>{500, 404, 200} << false << 404 << 2 << 100;
    // Qt itself sends a dropped request once more before it reports the failure.
    QTest::newRow("dropped, then 200") << QList<int>{0, 0, 200} << true << 200 << 3 << 100;
    // A silent host fails the first attempt once the client's own time-out fires, and the second
    // request then succeeds.
    QTest::newRow("silent, then 200") << QList<int>{-1, 200} << true << 200 << 2 << 100;
}

void TestNetStaticClient::retriesByTheRule()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(int, requests);
    QFETCH(int, minElapsedMs);

    TwoHosts hosts;
    QList<FakeReply> replies;
    for (int code : answers)
        replies << replyFor(code, "PNG");
    hosts.primary.onSequence("/static/img/a.png", replies);
    NoticeWatch notices;
    const QString before = logText();

    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    getDownloadDio().get("img/a.png", nullptr, outcome.callback());
    QVERIFY(outcome.wait());
    const qint64 elapsed = timer.elapsed();

    QCOMPARE(outcome.result->ok(), ok);
    QCOMPARE(outcome.result->status, status);
    if (ok)
        QCOMPARE(outcome.result->body, QByteArray("PNG"));
    // Waits so that any retry the client scheduled would still reach the host before the count is
    // taken.
    QTest::qWait(150);
    QCOMPARE(hosts.primary.requestCountTo("/static/img/a.png"), requests);
    // The request count shows that no retry ran; an upper time bound would only measure the machine's load.
    QVERIFY2(elapsed >= minElapsedMs, qPrintable(QString::number(elapsed)));
    // The static client raises no user notices, whether the call succeeds or fails.
    QCOMPARE(notices.spy.count(), 0);
    const QString logged = logText().mid(before.size());
    // The URL reaches the log only when the call fails; a success, even after retries, logs
    // nothing of it.
    QCOMPARE(logged.contains(hosts.primary.baseUrl() + "/static/img/a.png"), !ok);
}

void TestNetStaticClient::downloadWritesTheFileWithProgress()
{
    TwoHosts hosts;
    const QByteArray body = payload(300 * 1024);
    hosts.primary.on("/bucket/a.bin", FakeReply::bytes(body));
    QTemporaryDir dir;
    // The directories in the target path do not exist yet, so download must create them.
    const QString target = dir.filePath("deep/er/a.bin");

    QList<QPair<qint64, qint64>> progress;
    Outcome outcome;
    // A signed address on another host: taken as it is.
    getDownloadDio().download(hosts.primary.url("/bucket/a.bin?X-Sig=abc").toString(), target, kAnySize, nullptr,
                              [&](qint64 received, qint64 total) { progress.append({received, total}); },
                              outcome.callback());
    QVERIFY(outcome.wait());
    QVERIFY(outcome.result->ok());
    // The query of the absolute address reaches the host unchanged.
    QCOMPARE(hosts.primary.lastRequest()->queryValue("X-Sig"), QString("abc"));

    QByteArray written;
    QVERIFY(readFile(target, &written));
    QCOMPARE(written, body);
    // No .part copy of the target remains after a successful download.
    QVERIFY(!QFile::exists(target + ".part"));
    QVERIFY(!progress.isEmpty());
    // The last progress report gives the full size as both received and total, here 307200 of
    // 307200.
    QCOMPARE(progress.last(), qMakePair(qint64(body.size()), qint64(body.size())));
    // The received count never goes down between reports.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i].first >= progress[i - 1].first);

    // A second download replaces the file.
    hosts.primary.on("/bucket/a.bin", FakeReply::bytes("short"));
    Outcome again;
    getDownloadDio().download(hosts.primary.url("/bucket/a.bin").toString(), target, kAnySize, nullptr, {}, again.callback());
    QVERIFY(again.wait());
    QVERIFY(readFile(target, &written));
    QCOMPARE(written, QByteArray("short"));
}

void TestNetStaticClient::downloadRestartsFromScratchOnRetry()
{
    TwoHosts hosts;
    const QByteArray body = payload(64 * 1024);
    // The 503 carries a 1000-byte body, which must reach neither the file nor the progress count.
    hosts.primary.onSequence("/static/pack.zip", {FakeReply::withStatus(503, payload(1000)), FakeReply::bytes(body)});
    QTemporaryDir dir;
    const QString target = dir.filePath("pack.zip");

    qint64 largest = 0;
    Outcome outcome;
    getDownloadDio().download("/pack.zip", target, kAnySize, nullptr,
                              [&](qint64 received, qint64) { largest = qMax(largest, received); },
                              outcome.callback());
    QVERIFY(outcome.wait());
    QVERIFY(outcome.result->ok());
    QByteArray written;
    QVERIFY(readFile(target, &written));
    QCOMPARE(written, body);
    // Progress never passed the final body size, so the 503's bytes were not counted on top of it.
    QCOMPARE(largest, qint64(body.size()));
}

void TestNetStaticClient::failedDownloadLeavesNothingBehind_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("404") << 404;
    QTest::newRow("503 every time") << 503;
    QTest::newRow("never answers") << -1;
    // -2 is no replyFor code: it stops the primary host so the connection is refused.
    QTest::newRow("host down") << -2;
}

void TestNetStaticClient::failedDownloadLeavesNothingBehind()
{
    QFETCH(int, answer);
    TwoHosts hosts;
    if (answer == -2)
        hosts.primary.stop();
    else
        hosts.primary.on("/bucket/b.bin", replyFor(answer, {}));
    QTemporaryDir dir;
    const QString target = dir.filePath("new/b.bin");
    const QString before = logText();
    NoticeWatch notices;

    int progressCalls = 0;
    Outcome outcome;
    // The query carries a marker that must stay out of both the log and the result description,
    // while the path must still appear in the log.
    getDownloadDio().download(hosts.primary.url("/bucket/b.bin?X-Sig=SIGNED-SECRET").toString(), target, kAnySize, nullptr,
                              [&](qint64, qint64) { ++progressCalls; }, outcome.callback());
    // Uses a longer wait than the default because the silent and 503 rows go through every retry.
    QVERIFY(outcome.wait(10000));
    QVERIFY(!outcome.result->ok());
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + ".part"));
    // No progress is reported for error bodies or for failures that come before any data.
    QCOMPARE(progressCalls, 0);
    QCOMPARE(notices.spy.count(), 0);
    const QString logged = logText().mid(before.size());
    QVERIFY(logged.contains("/bucket/b.bin"));
    QVERIFY(!logged.contains("SIGNED-SECRET"));
    QVERIFY(!outcome.result->description().contains("SIGNED-SECRET"));
}

void TestNetStaticClient::cancelledDownloadIsNotRetried()
{
    TwoHosts hosts;
    // The reply is held for 1000 ms, so the abort lands while the request is still open.
    hosts.primary.on("/bucket/c.bin", FakeReply::bytes("late").delayed(1000));
    QTemporaryDir dir;
    const QString target = dir.filePath("c.bin");

    Outcome outcome;
    // QPointer, so the check below sees null if the call object is gone before the abort.
    QPointer<HttpCall> call = getDownloadDio().download(hosts.primary.url("/bucket/c.bin").toString(), target,
                                                        kAnySize, nullptr, {}, outcome.callback());
    QVERIFY(hosts.primary.waitForRequestsTo("/bucket/c.bin", 1));
    QVERIFY(call);
    call->abort();
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.result->failure, HttpFailureKind::Cancelled);
    // Gives any retry after the cancel time to reach the host before the callback and request
    // counts are checked.
    QTest::qWait(700);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(hosts.primary.requestCountTo("/bucket/c.bin"), 1);
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + ".part"));
}

void TestNetStaticClient::replyBrokenOffAfterItsHeadersIsRetried_data()
{
    QTest::addColumn<SocketServer::Ending>("ending");
    QTest::addColumn<bool>("toFile");
    QTest::newRow("connection closed, in memory") << SocketServer::Ending::CloseMidBody << false;
    QTest::newRow("connection closed, to a file") << SocketServer::Ending::CloseMidBody << true;
    QTest::newRow("no more data, in memory") << SocketServer::Ending::StallMidBody << false;
    QTest::newRow("no more data, to a file") << SocketServer::Ending::StallMidBody << true;
}

// The status line said 200 before the transfer failed: that is a dropped connection or a
// time-out, not a reply refused for its status.
void TestNetStaticClient::replyBrokenOffAfterItsHeadersIsRetried()
{
    QFETCH(SocketServer::Ending, ending);
    QFETCH(bool, toFile);
    TwoHosts hosts;
    SocketServer server;
    server.body = payload(64 * 1024);
    server.contentType = "application/octet-stream";
    // The first reply breaks off mid-body as the row says and the second is complete, so success
    // proves a retry after a 200 status line.
    server.endings = {ending, SocketServer::Ending::Complete};
    QTemporaryDir dir;
    const QString target = dir.filePath("a.bin");

    Outcome outcome;
    if (toFile)
        getDownloadDio().download(server.url("/a.bin"), target, kAnySize, nullptr, {}, outcome.callback());
    else
        getDownloadDio().get(server.url("/a.bin"), nullptr, outcome.callback());
    QVERIFY(outcome.wait());
    QVERIFY2(outcome.result->ok(), qPrintable(outcome.result->description()));
    // Exactly two requests: the broken reply was retried once and the whole body was fetched
    // again.
    QCOMPARE(server.requests(), 2);
    QByteArray received = outcome.result->body;
    // For a download the bytes are read from the file, not from the result body.
    if (toFile)
        QVERIFY(readFile(target, &received));
    QCOMPARE(received, server.body);
}

void TestNetStaticClient::downloadLongerThanItsCapFails_data()
{
    QTest::addColumn<SocketServer::Framing>("framing");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ok");
    // The cap passed to download below is 256 KiB, or 262144 bytes, and the failure message must
    // quote that number.
    const int cap = 256 * 1024;
    QTest::newRow("announced, one byte over") << SocketServer::Framing::Length << cap + 1 << false;
    QTest::newRow("no length, one byte over") << SocketServer::Framing::Close << cap + 1 << false;
    QTest::newRow("chunked, far over") << SocketServer::Framing::Chunked << 8 * cap << false;
    // -1 makes the server send without end, so only the cap can stop the transfer.
    QTest::newRow("chunked, without end") << SocketServer::Framing::Chunked << -1 << false;
    QTest::newRow("announced, exactly the cap") << SocketServer::Framing::Length << cap << true;
    QTest::newRow("no length, exactly the cap") << SocketServer::Framing::Close << cap << true;
    QTest::newRow("chunked, exactly the cap") << SocketServer::Framing::Chunked << cap << true;
}

// Whether the reply announced its length or not, no more than the cap reaches the disk,
// and a longer reply leaves neither the file nor its partial copy.
void TestNetStaticClient::downloadLongerThanItsCapFails()
{
    QFETCH(SocketServer::Framing, framing);
    QFETCH(int, size);
    QFETCH(bool, ok);
    SocketServer server;
    server.body = payload(size < 0 ? 64 * 1024 : size);
    // For the endless row, -1 is no length: a 64 KiB body is used and endless is set instead.
    server.endless = size < 0;
    server.contentType = "image/png";
    server.framing = framing;
    QTemporaryDir dir;
    const QString target = dir.filePath("pictures/a.png");

    Outcome outcome;
    getDownloadDio().download(server.url("/a.png"), target, 256 * 1024, nullptr, {}, outcome.callback());
    QVERIFY(outcome.wait());
    QCOMPARE(outcome.result->ok(), ok);
    if (ok) {
        QByteArray written;
        QVERIFY(readFile(target, &written));
        QCOMPARE(written, server.body);
        return;
    }
    // A reply over the cap is a BadResponse rather than a transport failure, and it is not
    // retried, as the single request counted below shows.
    QCOMPARE(outcome.result->failure, HttpFailureKind::BadResponse);
    QVERIFY2(outcome.result->message.contains("larger than 262144 bytes"), qPrintable(outcome.result->message));
    // The pictures directory may exist, but it must hold nothing, not even hidden partial files.
    QCOMPARE(QDir(dir.filePath("pictures")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // Asking again would bring the same bytes.
    QTest::qWait(700);
    QCOMPARE(server.requests(), 1);
}

QTEST_GUILESS_MAIN(TestNetStaticClient)
#include "tst_net_static_client.moc"
