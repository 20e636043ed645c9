// Uploads to signed storage addresses against a fake storage host: attempts, pauses,
// verdicts, and the request exactly as signed.

#include "net_fixture.h"
#include "support/console_capture.h"
#include "support/free_port.h"

#include "core/net/presigned_upload.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Drives uploadFileToPreSignedUrl against the fake primary host of TwoHosts and checks what comes
// back through its callback: the verdict, how many PUTs reached the host, how long the pauses
// between attempts took, and what the console and log show. Each test starts from init, which
// gives it fresh hosts, a token and a 300000-byte file with a non-ASCII name. The run helper wraps
// one upload and reduces it to a single optional verdict. Scripted rows feed the host a sequence
// of statuses, while other rows point at a closed port or a host that never answers. The last
// three tests check the exact wire request and the two paths that send nothing.
const QByteArray kSignedQuery = "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKID%2F20261214%2Fus-east-1%2Fs3%2Faws4_request"
                          "&X-Amz-Date=20261214T200000Z&X-Amz-SignedHeaders=content-type%3Bhost%3Bx-amz-acl"
                          "&X-Amz-Signature=5ec2e7%2B9f%3D&note=a+b";
const QByteArray kStorageError = "<?xml version=\"1.0\"?><Error><Code>SignatureDoesNotMatch</Code>"
                                 "<StringToSign>AWS4-HMAC-SHA256 5ec2e7</StringToSign></Error>";

// Picks how the upload target behaves: scripted replies from the primary host, a port nobody
// listens on, or a host that holds the request without answering.
enum class Server { Scripted, Refused, Stalled };

} // namespace

Q_DECLARE_METATYPE(Server)

class TestNetPresignedUpload : public QObject {
    Q_OBJECT

private slots:
    void init();
    void attemptsAndVerdicts_data();
    void attemptsAndVerdicts();
    void theRequestGoesOutExactlyAsSigned();
    void noUploadNeededReadsAndSendsNothing();
    void aMissingFileFailsEveryAttemptWithoutARequest();

private:
    // Returns the single verdict of one upload, or nullopt when the callback never came within
    // waitMs or came more than once.
    std::optional<bool> run(const QString& path, const QString& url, int md5Root = 1, int waitMs = 20000);

    std::unique_ptr<TwoHosts> m_hosts;
    QTemporaryDir m_dir;
    QString m_file;
    QByteArray m_bytes;
};

void TestNetPresignedUpload::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    setCurrentToken(QStringLiteral("secret-token"));
    // A non-ASCII name with a space, so the upload must open the file by its full Unicode path.
    m_file = m_dir.filePath(QStringLiteral("插件 a.tbz"));
    m_bytes.clear();
    // The bytes cycle through 23 letters, and the Content-Length check later reads back their
    // count.
    for (int i = 0; i < 300000; ++i)
        m_bytes += char('a' + i % 23);
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(m_bytes);
}

std::optional<bool> TestNetPresignedUpload::run(const QString& path, const QString& url, int md5Root, int waitMs)
{
    std::optional<bool> stored;
    int calls = 0;
    QObject context;
    uploadFileToPreSignedUrl(path, url, &context, [&](bool ok) {
        stored = ok;
        ++calls;
    }, md5Root);
    (void)QTest::qWaitFor([&] { return stored.has_value(); }, waitMs);
    // The extra 50 ms lets a second callback land before calls is read, so a double verdict
    // becomes nullopt instead of passing unseen.
    QTest::qWait(50);
    if (calls > 1)
        return std::nullopt;
    return stored;
}

void TestNetPresignedUpload::attemptsAndVerdicts_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("minMs");

    QTest::newRow("200 at once") << Server::Scripted << QList<int>{200} << true << 1 << 0;
    QTest::newRow("200 at the third") << Server::Scripted << QList<int>{500, 403, 200} << true << 3 << 1000;
    // A 2xx status other than 200 counts as a failure: all four attempts run, with at least 2000
    // ms of pauses between them.
    QTest::newRow("201 is no success") << Server::Scripted << QList<int>{201} << false << 4 << 2000;
    // Zero attempts are counted because the URL points at a free port, not at the primary host;
    // the verdict and the four failure lines still come.
    QTest::newRow("refused connection") << Server::Refused << QList<int>{} << false << 0 << 2000;
    QTest::newRow("stalled server") << Server::Stalled << QList<int>{} << false << 4 << 2000;
}

void TestNetPresignedUpload::attemptsAndVerdicts()
{
    QFETCH(Server, server);
    QFETCH(QList<int>, statuses);
    QFETCH(bool, stored);
    QFETCH(int, attempts);
    QFETCH(int, minMs);

    const QString path = QStringLiteral("/bucket/u/a.tbz");
    QString url = m_hosts->primary.baseUrl() + path + QLatin1Char('?') + QString::fromLatin1(kSignedQuery);
    if (server == Server::Scripted) {
        QList<FakeReply> replies;
        for (int status : statuses)
            replies << FakeReply::bytes(status == 200 ? QByteArray() : kStorageError, "application/xml", status);
        m_hosts->primary.onSequence("PUT", path, replies);
    } else if (server == Server::Refused) {
        url = QStringLiteral("http://127.0.0.1:%1/bucket/a.tbz?").arg(freePort()) + QString::fromLatin1(kSignedQuery);
    } else {
        NetSettings s = netSettings();
        // Short upload time-outs make each attempt against the silent host give up before its 5000
        // ms hold ends, so four attempts fit inside run's 20 s wait.
        s.uploadTimeouts = {1000, 400, 400};
        setNetSettings(s);
        m_hosts->primary.on("PUT", path, FakeReply::noAnswer(5000));
    }

    ConsoleCapture console;
    QElapsedTimer clock;
    clock.start();
    const std::optional<bool> result = run(m_file, url);
    const qint64 elapsed = clock.elapsed();
    const QByteArray out = console.text();
    console.restore();

    QVERIFY2(result.has_value(), "no answer, or more than one");
    QCOMPARE(*result, stored);
    QCOMPARE(m_hosts->primary.requestCountTo(path), attempts);
    QVERIFY2(elapsed >= minMs, qPrintable(QString::number(elapsed)));
    // A success after n attempts logs n - 1 retry lines, so 500, 403, 200 gives 2. A failure
    // always logs 4, even when no request reached the host.
    const int failures = stored ? attempts - 1 : 4;
    QCOMPARE(out.count("Error uploading file: 尝试重连 "), failures);
    // The retry line carries the running count, so the last one must end in the same number as
    // failures.
    if (failures > 0)
        QVERIFY(out.contains(QStringLiteral("Error uploading file: 尝试重连 %1").arg(failures).toUtf8()));
    if (server == Server::Scripted && statuses.first() == 500)
        QVERIFY(out.contains("上传错误: 500 SignatureDoesNotMatch"));
    // Neither the signature nor the error body's copy of it reaches the console or the log.
    QVERIFY(!out.contains("5ec2e7"));
    QVERIFY(!logText().contains("5ec2e7"));
}

void TestNetPresignedUpload::theRequestGoesOutExactlyAsSigned()
{
    m_hosts->primary.enableStorage(QStringLiteral("/bucket/"));
    // Escapes in the path and query, such as %2F, %2B, %3D and the + in note, must reach the host
    // byte for byte; any re-encoding by the client shows up as a different r.target.
    const QByteArray target = "/bucket/u/%E6%8F%92.tbz?" + kSignedQuery;
    QCOMPARE(run(m_file, m_hosts->primary.baseUrl() + QString::fromLatin1(target)), std::optional<bool>(true));

    const auto requests = m_hosts->primary.requests();
    QCOMPARE(requests.size(), 1);
    const FakeRequest& r = requests[0];
    QCOMPARE(r.method, QByteArray("PUT"));
    QCOMPARE(r.target, target);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-bzip2"));
    QCOMPARE(r.header("x-amz-acl"), QByteArray("private"));
    QCOMPARE(r.header("Content-Length"), QByteArray::number(m_bytes.size()));
    // No authorization header is sent although init set a token: the signed query is the only
    // credential that goes to storage.
    QVERIFY(!r.hasHeader("authorization"));
    // With Transfer-Encoding absent and the exact Content-Length present, the body goes out as one
    // known-length piece, not chunked.
    QVERIFY(!r.hasHeader("Transfer-Encoding"));
    // Headers are counted case-insensitively, so a second Content-Type under another spelling is
    // caught where header() alone could hide it.
    int contentTypes = 0;
    for (const auto& [name, value] : r.headers)
        contentTypes += name.compare("content-type", Qt::CaseInsensitive) == 0;
    QCOMPARE(contentTypes, 1);
    // The fake storage keeps the object under the decoded path, and its bytes must equal the file
    // written by init.
    QCOMPARE(m_hosts->primary.object(QStringLiteral("/bucket/u/插.tbz")), std::optional<QByteArray>(m_bytes));
}

void TestNetPresignedUpload::noUploadNeededReadsAndSendsNothing()
{
    ConsoleCapture console;
    const QString missing = m_dir.filePath(QStringLiteral("gone.tbz"));
    // With md5Root 0 the upload reports success for a file that does not even exist, so the flag
    // decides before any read is tried.
    QCOMPARE(run(missing, m_hosts->primary.baseUrl() + "/bucket/x?" + QString::fromLatin1(kSignedQuery), 0),
             std::optional<bool>(true));
    // Waits past run's own 50 ms, so a late request would still be counted.
    QTest::qWait(100);
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(console.text().contains(("叶子节点不用上传 " + missing).toUtf8()));
}

void TestNetPresignedUpload::aMissingFileFailsEveryAttemptWithoutARequest()
{
    // The log file outlives a run: count only what this one adds.
    const qsizetype logged = logText().size();
    QElapsedTimer clock;
    clock.start();
    // The default md5Root of 1 is used with a missing file, so each of the four attempts fails on
    // the read and none reaches the host. The pauses between the attempts still add up to at least
    // 2000 ms.
    QCOMPARE(run(m_dir.filePath(QStringLiteral("gone.tbz")), m_hosts->primary.baseUrl() + "/bucket/x"),
             std::optional<bool>(false));
    QVERIFY(clock.elapsed() >= 2000);
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QCOMPARE(logText().mid(logged).count(QStringLiteral("cannot read")), 4);
}

QTEST_GUILESS_MAIN(TestNetPresignedUpload)
#include "tst_net_presigned_upload.moc"
