// The real download library through the binding, against local servers.

#include "support/download_fixture.h"

#include "support/fake_service.h"
#include "support/test_main.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zorvu;
using namespace zorvu::test;

namespace {

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes for the same size on every call, so a body made here can
    // be compared with what was downloaded.
    QRandomGenerator gen(42);
    for (char& c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

QByteArray readDownload(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, which never equals a non-empty body.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below dir, relative.
QStringList downloadedFiles(const QString& dir)
{
    QStringList files;
    // Hidden files are included so that a leftover dot file also shows up.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    // Sorting makes the result independent of the directory walk order.
    files.sort();
    return files;
}

// The bytes done of the last progress event before the final one; -1 without one.
qint64 lastProgressDone(const Events& events)
{
    // Walking backward, the first progress event found is the latest. Its message is "done/total",
    // and the part before the slash is returned.
    for (qsizetype i = events.list.size() - 1; i >= 0; --i) {
        if (events.list[i].type == DownloadEvent::Progress)
            return events.list[i].message.section('/', 0, 0).toLongLong();
    }
    return -1;
}

// Answers every request with `head` and `body` as raw bytes, then closes the connection:
// lengths that no well-behaved server library would declare.
class RawServer : public QObject {
public:
    // The head must end with its own CRLF. The added CRLF is the blank line that ends the headers,
    // so the body follows exactly as given.
    RawServer(QByteArray head, QByteArray body) : m_reply(std::move(head) + "\r\n" + body)
    {
        // Port 0 lets the system choose a free port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // m_request and m_answered are shared by all connections. The reply is sent
                    // once the headers are complete, and only once in the server's life.
                    if (!m_request.contains("\r\n\r\n") || m_answered)
                        return;
                    m_answered = true;
                    socket->write(m_reply);
                    // Closing the connection is what ends the reply, since its declared length may
                    // not match the body.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/file.bin").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_reply;
    QByteArray m_request;
    bool m_answered = false;
};

// A local https server whose certificate names `host`, made at test time.
class TlsServer {
public:
    explicit TlsServer(const QString& host)
    {
        const QString cert = m_dir.filePath("cert.pem");
        const QString key = m_dir.filePath("key.pem");
        QProcess openssl;
        // Makes a self-signed certificate naming the host in both CN and subjectAltName, valid for
        // two days. -nodes leaves the key unencrypted so the server can load it without a
        // password.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                  "-keyout", key, "-out", cert, "-subj", "/CN=" + host,
                                  "-addext", "subjectAltName=DNS:" + host});
        // If openssl is missing or fails, m_server stays null and isValid() reports false.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return;
        m_certPath = cert;
        m_server = std::make_unique<httplib::SSLServer>(cert.toLocal8Bit().constData(), key.toLocal8Bit().constData());
        m_server->Get("/file.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("tls bytes", "application/octet-stream");
        });
        // /to-http redirects to whatever redirectTo set, so an https request can be led to a plain
        // http URL.
        m_server->Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(m_redirectTarget);
        });
        // Binding first gives the port before the thread starts listening, so port() is ready when
        // the constructor returns.
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
    }
    ~TlsServer()
    {
        // stop() makes listen_after_bind return, so the join below does not hang.
        if (m_server)
            m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool isValid() const { return m_server && m_server->is_valid() && m_port > 0; }
    int port() const { return m_port; }
    QString certPath() const { return m_certPath; }
    void redirectTo(const QString& url) { m_redirectTarget = url.toStdString(); }

private:
    QTemporaryDir m_dir;
    QString m_certPath;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::string m_redirectTarget;
    int m_port = -1;
    std::thread m_thread;
};

// Serves /file.bin with its full length announced, sends `sent` bytes of it in pieces `gapMs`
// apart, then says nothing more until the test ends.
class StallingServer {
public:
    StallingServer(QByteArray body, int sent, int pieces, int gapMs) : m_body(std::move(body))
    {
        m_server.Get("/file.bin", [this, sent, pieces, gapMs](const httplib::Request&, httplib::Response& res) {
            // The whole body size is announced, but the provider writes only `sent` bytes, so the
            // client sees a response that stops short of its length.
            res.set_content_provider(size_t(m_body.size()), "application/octet-stream",
                                     [this, sent, pieces, gapMs](size_t offset, size_t, httplib::DataSink& sink) {
                // A request at a nonzero offset is refused; the provider serves one pass from the
                // start.
                if (offset != 0)
                    return false;
                // Ceiling division: 65536 bytes in 8 pieces gives 8192 per piece, and in 9 pieces
                // gives 7282, with the last piece cut to what is left.
                const int piece = (sent + pieces - 1) / pieces;
                for (int at = 0; at < sent; at += piece) {
                    // Waits gapMs between pieces; a true result means the test has ended, so the
                    // response is abandoned.
                    if (at > 0 && waitForRelease(gapMs))
                        return false;
                    // A failed write means the client has gone, which ends the provider.
                    if (!sink.write(m_body.constData() + at, size_t(std::min(piece, sent - at))))
                        return false;
                }
                // A full body completes normally. A partial one holds the connection silent until
                // release, or 60 s at most, and then aborts.
                if (sent == m_body.size())
                    return true;
                waitForRelease(60000);
                return false;
            });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~StallingServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        m_server.stop();
        m_thread.join();
    }
    QString url() const { return QString("http://127.0.0.1:%1/file.bin").arg(m_port); }

private:
    // True once the test is over.
    bool waitForRelease(int ms)
    {
        std::unique_lock lock(m_mutex);
        // The predicate ignores spurious wakeups, and it returns true at once if release already
        // happened.
        return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_released; });
    }

    QByteArray m_body;
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

// A listener on 127.0.0.1 that never answers. Taking connections, the kernel completes
// every TCP handshake and nothing more is ever said; not taking them, its queue is full
// from the start and the kernel drops every later handshake.
class SilentListener {
public:
    explicit SilentListener(bool takesConnections)
    {
        // Uses raw sockets because nothing may ever accept: the kernel alone completes handshakes
        // into the backlog.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        // Binding to port 0 picks a free port; getsockname writes it back into addr, which the
        // filler then connects to.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), size) != 0
            || ::listen(m_fd, takesConnections ? 16 : 0) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            return;
        if (!takesConnections) {
            // A backlog of 0 holds one connection: this one.
            m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // If the filler cannot connect, m_port stays 0, which the test's port check rejects.
            if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), size) != 0)
                return;
        }
        // Reached only when every step succeeded, so a nonzero port means the listener is ready.
        m_port = ntohs(addr.sin_port);
    }
    ~SilentListener()
    {
        // The filler is closed before the listener.
        for (int fd : {m_filler, m_fd}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_filler = -1;
    int m_port = 0;
};

} // namespace

class TestDownloadNative : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadsWithProgressThenSuccess();
    void failuresLeaveNothingAtTheTarget_data();
    void failuresLeaveNothingAtTheTarget();
    void stopEndsOneOfTwoDownloads();
    void silenceEndsADownloadWhateverItsLimit_data();
    void silenceEndsADownloadWhateverItsLimit();
    void unansweredConnectionEndsWithinTheWindow_data();
    void unansweredConnectionEndsWithinTheWindow();
    void bodyMustMatchItsDeclaredLength_data();
    void bodyMustMatchItsDeclaredLength();
    void connectAddressReachesAnUnresolvableHost();
    void tlsChecksTheAddressHostThroughTheConnectAddress_data();
    void tlsChecksTheAddressHostThroughTheConnectAddress();
    void processExitsWhileDownloadsRun();

private:
    // Holds the real download library; it is made in initTestCase so it exists before any download
    // starts.
    std::unique_ptr<ProgramFolder> m_folder;
    // Each test writes below its own subfolder here, so downloadedFiles on that subfolder sees
    // only that test's files.
    QTemporaryDir m_targets;
};

void TestDownloadNative::initTestCase()
{
    m_folder = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_folder->isValid());
    // Started once for the whole test case, before any download.
    startPolling();
}

void TestDownloadNative::downloadsWithProgressThenSuccess()
{
    FakeService service;
    // The 3 MiB body is large enough to produce progress events before the final one.
    const QByteArray body = randomBytes(3 * 1024 * 1024);
    service.on("/files/big.bin", FakeReply::bytes(body));
    const QString root = m_targets.filePath("success");
    // The nested folders do not exist yet; the download must create them.
    const QString target = root + "/nested/deeper/big.bin";

    Events events;
    QVERIFY(startDownload(service.baseUrl() + "/files/big.bin", "", target, DownloadLimit::Archive, nullptr,
                          events.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 30000);

    QVERIFY2(events.succeeded(), qPrintable(events.last()));
    QCOMPARE(events.finalCount(), 1);
    // At least one progress event and the final one.
    QVERIFY(events.list.size() >= 2);
    qint64 previous = -1;
    // Each event but the last is progress with the message "done/total". done never decreases, and
    // with a known total the percentage is done*100/total truncated: 1572864 of 3145728 gives 50.
    for (int i = 0; i < events.list.size() - 1; ++i) {
        const auto& e = events.list[i];
        QCOMPARE(e.type, DownloadEvent::Progress);
        const QStringList parts = e.message.split('/');
        QCOMPARE(parts.size(), 2);
        const qint64 done = parts[0].toLongLong();
        QVERIFY(done >= previous);
        previous = done;
        if (parts[1].toLongLong() > 0)
            QCOMPARE(e.progress, int(done * 100 / parts[1].toLongLong()));
    }
    // The event before the final one reports the whole body: "3145728/3145728" at 100.
    const auto& lastProgress = events.list[events.list.size() - 2];
    QCOMPARE(lastProgress.progress, 100);
    QCOMPARE(lastProgress.message, QStringLiteral("%1/%1").arg(body.size()));
    QVERIFY(readDownload(target) == body);
    // Only the target remains, with no temporary file beside it.
    QCOMPARE(downloadedFiles(root), QStringList{"nested/deeper/big.bin"});
}

void TestDownloadNative::failuresLeaveNothingAtTheTarget_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("connect");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("type");

    // A 404 ends with a Finished event that is not a success, while a silent server or a bad
    // connect address ends as Failed.
    QTest::newRow("not found") << FakeReply::withStatus(404, "missing") << "" << 10000 << DownloadEvent::Finished;
    // noAnswer holds the request for 60 s, so only the 1500 ms limit can end it in time.
    QTest::newRow("never answers") << FakeReply::noAnswer(60000) << "" << 1500 << DownloadEvent::Failed;
    // A connect address given as a name, or without a port, must fail before any transfer.
    QTest::newRow("connect address with a name") << FakeReply::bytes("x") << "localhost:80" << 10000 << DownloadEvent::Failed;
    QTest::newRow("connect address without a port") << FakeReply::bytes("x") << "127.0.0.1" << 10000 << DownloadEvent::Failed;
}

void TestDownloadNative::failuresLeaveNothingAtTheTarget()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, connect);
    QFETCH(int, limit);
    QFETCH(int, type);
    FakeService service;
    service.on("/f.bin", reply);
    // The data tag in the folder name keeps each row's files apart.
    const QString root = m_targets.filePath(QString("fail-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(root));
    const QString fresh = root + "/fresh.bin";
    const QString kept = root + "/kept.bin";
    {
        // kept.bin already holds content that a failed download must neither change nor remove.
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }

    // The query value must not appear in any failure message.
    const QString url = service.baseUrl() + "/f.bin?sig=TOPSECRET";
    Events a, b;
    QElapsedTimer clock;
    clock.start();
    // Two downloads of the same URL run at once: one to a new path and one over an existing file.
    QVERIFY(startDownload(url, connect, fresh, limit, nullptr, a.callback()) > 0);
    QVERIFY(startDownload(url, connect, kept, limit, nullptr, b.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(a.ended() && b.ended(), 15000);
    // Allows the limit plus 8 s. Without a working limit, the noAnswer row would take about 60 s.
    QVERIFY2(clock.elapsed() < limit + 8000, "the limit ends a stalled download");

    for (const Events* e : {&a, &b}) {
        QCOMPARE(e->list.last().type, type);
        QVERIFY(!e->succeeded());
        QVERIFY(!e->last().isEmpty());
        QVERIFY2(!e->last().contains("TOPSECRET"), qPrintable(e->last()));
        QCOMPARE(e->finalCount(), 1);
    }
    // fresh.bin was never created and no partial file remains; kept.bin keeps its old bytes.
    QCOMPARE(downloadedFiles(root), QStringList{"kept.bin"});
    QCOMPARE(readDownload(kept), QByteArray("old content"));
}

void TestDownloadNative::stopEndsOneOfTwoDownloads()
{
    FakeService service;
    service.on("/slow", FakeReply::noAnswer(60000));
    const QByteArray body = randomBytes(1024 * 1024);
    // The quick reply comes 300 ms late, so both downloads are in flight when the stop is sent.
    service.on("/quick", FakeReply::bytes(body).delayed(300));
    const QString root = m_targets.filePath("stop");

    Events slow, quick;
    // No overall limit is set, so the stop is what ends the slow download.
    const int slowId = startDownload(service.baseUrl() + "/slow", "", root + "/slow.bin", 0, nullptr, slow.callback());
    const int quickId = startDownload(service.baseUrl() + "/quick", "", root + "/quick.bin", 0, nullptr, quick.callback());
    QVERIFY(slowId > 0 && quickId > 0);
    // The stop is sent only after the server has the slow request, so it hits a running transfer.
    QVERIFY(service.waitForRequestsTo("/slow", 1, 10000));
    goStopDownload(slowId);
    // The wait for both ends below also shows that stopping -1 disturbed neither download.
    goStopDownload(-1); // what the resource dialog sends when nothing runs: nothing happens
    QTRY_VERIFY_WITH_TIMEOUT(slow.ended() && quick.ended(), 15000);

    QCOMPARE(slow.list.last().type, DownloadEvent::Failed);
    QVERIFY(quick.succeeded());
    // Stopping a download that has ended must not produce a second final event; the wait gives a
    // late one time to appear.
    goStopDownload(quickId); // already ended
    QTest::qWait(300);
    QCOMPARE(slow.finalCount(), 1);
    QCOMPARE(quick.finalCount(), 1);
    QCOMPARE(readDownload(root + "/quick.bin"), body);
    // The stopped download leaves no file behind.
    QCOMPARE(downloadedFiles(root), QStringList{"quick.bin"});
}

void TestDownloadNative::silenceEndsADownloadWhateverItsLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("sentPercent");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("windowSec");
    QTest::addColumn<QString>("failure"); // empty: it succeeds

    // Matches the failure text while the window is set to 1 s through the environment.
    const QString silence = QStringLiteral("no data received for 1 s");
    // The update downloads with limit 0: only the stall window can end it.
    QTest::newRow("half the body, no limit") << 0 << 50 << 1 << 0 << 1 << silence;
    QTest::newRow("half the body, long limit") << int(DownloadLimit::Archive) << 50 << 1 << 0 << 1 << silence;
    // The headers announce 64 KiB, and then no body byte ever arrives.
    QTest::newRow("nothing after the headers, no limit") << 0 << 0 << 1 << 0 << 1 << silence;
    // About 20 KiB/s, above the floor: it goes on past the window and completes.
    QTest::newRow("steady trickle, no limit") << 0 << 100 << 8 << 400 << 1 << QString();
    // 50 bytes every 100 ms, never silent and never done: the floor ends it.
    QTest::newRow("trickle under the floor, no limit")
        << 0 << 100 << 64 * 1024 / 50 << 100 << 3 << QStringLiteral("slower than 1024 bytes/s for 3 s");
    // About 7 KiB every 8 s, 910 bytes/s on average: each burst lifts the rate of the last
    // few seconds above the floor, yet every 9 s window holds less than 9 KiB.
    QTest::newRow("bursts under the floor on average, no limit")
        << 0 << 100 << 9 << 8000 << 9 << QStringLiteral("slower than 1024 bytes/s for 9 s");
}

void TestDownloadNative::silenceEndsADownloadWhateverItsLimit()
{
    QFETCH(int, limit);
    QFETCH(int, sentPercent);
    QFETCH(int, pieces);
    QFETCH(int, gapMs);
    QFETCH(int, windowSec);
    QFETCH(QString, failure);
    const bool succeeds = failure.isEmpty();
    // The stall window comes from the environment and is set before the start. The guard unsets it
    // when the row ends, even after a failed check, so later tests get the default.
    qputenv("ZORVU_DOWNLOAD_STALL_SECONDS", QByteArray::number(windowSec));
    auto restore = qScopeGuard([] { qunsetenv("ZORVU_DOWNLOAD_STALL_SECONDS"); });

    const QByteArray body = randomBytes(64 * 1024);
    // sent is 32768 for 50, 0 for 0 and 65536 for 100 percent.
    StallingServer server(body, body.size() * sentPercent / 100, pieces, gapMs);
    const QString root = m_targets.filePath(QString("stall-%1").arg(QTest::currentDataTag()));
    const QString target = root + "/update.bin";

    Events events;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(startDownload(server.url(), "", target, limit, nullptr, events.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 40000);

    QCOMPARE(events.finalCount(), 1);
    QCOMPARE(events.succeeded(), succeeds);
    if (succeeds) {
        // A row that succeeds must also outlast the window, or it shows nothing about the window.
        QVERIFY2(clock.elapsed() > windowSec * 1000, "the trickle must outlast the window to show anything");
        QCOMPARE(readDownload(target), body);
        return;
    }
    QCOMPARE(events.list.last().type, DownloadEvent::Failed);
    QVERIFY2(events.last().contains(failure), qPrintable(events.last()));
    // The last progress event gives the bytes that did arrive, as the failure counts them.
    const qint64 arrived = sentPercent > 0 ? lastProgressDone(events) : 0;
    if (sentPercent > 0) {
        QVERIFY(arrived > 0);
        // A rate failure names the bytes received, which must match the last progress count. A
        // silence failure must have counted exactly what the server sent.
        if (failure.startsWith("slower"))
            QVERIFY2(events.last().contains(QStringLiteral("(%1 bytes received)").arg(arrived)), qPrintable(events.last()));
        else
            QCOMPARE(arrived, qint64(body.size() * sentPercent / 100));
    }
    // The rate is looked at about once a second, so the end comes a little after one window;
    // far sooner than the default window or the long limit would allow.
    QVERIFY2(clock.elapsed() < windowSec * 1000 + 10000, qPrintable(QString::number(clock.elapsed())));
    // A failed download leaves neither the target nor any part file.
    QCOMPARE(downloadedFiles(root), QStringList{});
}

void TestDownloadNative::unansweredConnectionEndsWithinTheWindow_data()
{
    QTest::addColumn<bool>("takesConnections");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("https handshake never answered") << true << "https";
    QTest::newRow("connection never taken, http") << false << "http";
    QTest::newRow("connection never taken, https") << false << "https";
}

// Connecting, TLS included, is bounded by the stall window whatever the limit, and the
// failure says it never got a connection.
void TestDownloadNative::unansweredConnectionEndsWithinTheWindow()
{
    QFETCH(bool, takesConnections);
    QFETCH(QString, scheme);
    // With a 2 s window, the failure must come no earlier than 2 s minus 100 ms and within 10 s
    // after that.
    const int windowSec = 2;
    qputenv("ZORVU_DOWNLOAD_STALL_SECONDS", QByteArray::number(windowSec));
    auto restore = qScopeGuard([] { qunsetenv("ZORVU_DOWNLOAD_STALL_SECONDS"); });
    SilentListener listener(takesConnections);
    QVERIFY(listener.port() > 0);
    const QString root = m_targets.filePath(QString("unanswered-%1").arg(QTest::currentDataTag()));

    Events events;
    QElapsedTimer clock;
    clock.start();
    // In the http row with connections not taken, the handshake is dropped and never completes. In
    // the https row with connections taken, TCP completes but the TLS handshake gets no reply.
    QVERIFY(startDownload(QString("%1://127.0.0.1:%2/update.bin").arg(scheme).arg(listener.port()), "",
                          root + "/update.bin", 0, nullptr, events.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 40000);

    QCOMPARE(events.finalCount(), 1);
    QCOMPARE(events.list.last().type, DownloadEvent::Failed);
    QVERIFY2(events.last().contains(QStringLiteral("no connection within 2 s")), qPrintable(events.last()));
    QVERIFY2(clock.elapsed() >= windowSec * 1000 - 100, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(clock.elapsed() < windowSec * 1000 + 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(downloadedFiles(root), QStringList{});
}

void TestDownloadNative::bodyMustMatchItsDeclaredLength_data()
{
    QTest::addColumn<QByteArray>("lengths");   // the Content-Length header lines
    QTest::addColumn<QString>("failure");
    // libcurl cannot hold it and would read to the end of the connection.
    QTest::newRow("2^63") << QByteArray("Content-Length: 9223372036854775808\r\n")
                          << QStringLiteral("declared a length that cannot be used");
    // Declares 2 MiB but sends 1 MiB and closes, so the download must fail; any message will do.
    QTest::newRow("body shorter than its length") << QByteArray("Content-Length: 2097152\r\n") << QString();
    // libcurl takes the last, which the body matches; the first says otherwise.
    QTest::newRow("two lengths") << QByteArray("Content-Length: 2097152\r\nContent-Length: 1048576\r\n")
                                 << QStringLiteral("declared a length that cannot be used");
}

void TestDownloadNative::bodyMustMatchItsDeclaredLength()
{
    QFETCH(QByteArray, lengths);
    QFETCH(QString, failure);
    const QByteArray body = randomBytes(1024 * 1024);
    // Each header line ends with CRLF, and RawServer adds the blank line.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + lengths, body);
    const QString root = m_targets.filePath(QString("length-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(root));

    Events events;
    QVERIFY(startDownload(server.url(), "", root + "/update.bin", 0, nullptr, events.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 30000);
    QCOMPARE(events.finalCount(), 1);
    QVERIFY2(!events.succeeded(), qPrintable(events.last()));
    QCOMPARE(events.list.last().type, DownloadEvent::Failed);
    if (!failure.isEmpty())
        QVERIFY2(events.last().contains(failure), qPrintable(events.last()));
    QCOMPARE(downloadedFiles(root), QStringList{});
    // The last progress event gives what did arrive.
    QCOMPARE(lastProgressDone(events), qint64(body.size()));
}

void TestDownloadNative::connectAddressReachesAnUnresolvableHost()
{
    FakeService service;
    service.on("/cdn/file.txt", FakeReply::bytes("through the cdn"));
    // .invalid is a reserved top-level name that never resolves, so the direct attempt must fail.
    const QString url = QString("http://files.zorvu.invalid:%1/cdn/file.txt").arg(service.port());
    const QString target = m_targets.filePath("connect/file.txt");

    Events direct;
    QVERIFY(startDownload(url, "", target, 20000, nullptr, direct.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(direct.ended(), 25000);
    QVERIFY(!direct.succeeded());

    Events through;
    QVERIFY(startDownload(url, QString("127.0.0.1:%1").arg(service.port()), target, 20000, nullptr,
                          through.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(through.ended(), 25000);
    QVERIFY2(through.succeeded(), qPrintable(through.last()));
    QCOMPARE(readDownload(target), QByteArray("through the cdn"));
    // The Host header carries the URL's name and port, not the connect address.
    QCOMPARE(service.lastRequest()->header("host"), QString("files.zorvu.invalid:%1").arg(service.port()).toUtf8());
}

void TestDownloadNative::tlsChecksTheAddressHostThroughTheConnectAddress_data()
{
    QTest::addColumn<QString>("certificateHost");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("certificate names the host") << "cdn.zorvu.test" << "/file.bin" << true;
    QTest::newRow("certificate names another host") << "other.zorvu.test" << "/file.bin" << false;
    // The server answers /to-http with a redirect to the plain server set below.
    QTest::newRow("redirect from https to http") << "cdn.zorvu.test" << "/to-http" << false;
}

void TestDownloadNative::tlsChecksTheAddressHostThroughTheConnectAddress()
{
    QFETCH(QString, certificateHost);
    QFETCH(QString, path);
    QFETCH(bool, succeeds);
    TlsServer server(certificateHost);
    QVERIFY2(server.isValid(), "the https server (and openssl to make its certificate) must be available");
    FakeService plain;
    plain.on("/file.bin", FakeReply::bytes("plain bytes"));
    server.redirectTo(plain.baseUrl() + "/file.bin");
    // The self-made certificate is trusted through this variable, which is cleared after the
    // download.
    qputenv("ZORVU_DOWNLOAD_EXTRA_CA", server.certPath().toLocal8Bit());

    const QString target = m_targets.filePath(QString("tls-%1/file.bin").arg(QTest::currentDataTag()));
    Events events;
    // The URL's host is never resolved, because the connect address reaches the local server. The
    // certificate must still name the URL's host.
    QVERIFY(startDownload(QString("https://cdn.zorvu.test:%1%2").arg(server.port()).arg(path),
                          QString("127.0.0.1:%1").arg(server.port()), target, 20000, nullptr, events.callback()) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 25000);
    qunsetenv("ZORVU_DOWNLOAD_EXTRA_CA");

    QCOMPARE(events.succeeded(), succeeds);
    if (QByteArray(QTest::currentDataTag()).startsWith("redirect"))
        QVERIFY2(events.last().contains("redirect"), qPrintable(events.last()));
    QCOMPARE(QFile::exists(target), succeeds);
    if (succeeds)
        QCOMPARE(readDownload(target), QByteArray("tls bytes"));
    // The plain server is never asked, not even in the redirect row.
    QCOMPARE(plain.requestCount(), 0);
}

void TestDownloadNative::processExitsWhileDownloadsRun()
{
    FakeService service;
    service.on("/hang", FakeReply::noAnswer(60000));
    QProcess child;
    // The child looks for the go file by relative path, so its working directory is the program
    // folder.
    child.setWorkingDirectory(m_folder->path());
    child.start(QCoreApplication::applicationFilePath(),
                {"--start-and-exit", service.baseUrl() + "/hang", m_targets.filePath("exit")});
    QVERIFY(child.waitForStarted(10000));
    // Waits for all three requests, so the child is told to exit while its downloads are in
    // flight.
    QVERIFY(service.waitForRequestsTo("/hang", 3, 20000));
    QFile go(m_folder->filePath("go"));
    QVERIFY(go.open(QIODevice::WriteOnly));
    // An empty file is enough, because the child only checks that it exists.
    go.close();
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 20000);
    // The child must exit normally with code 0 while its downloads hang, and write nothing to the
    // targets.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(downloadedFiles(m_targets.filePath("exit")).isEmpty());
}

// The child of processExitsWhileDownloadsRun: starts three downloads that never finish and
// returns from main once the parent, whose server has them, writes "go".
static int startAndExit(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // argv[1] is the flag; the next two arguments are the URL and the target folder.
    const QString url = app.arguments().at(2);
    const QString dir = app.arguments().at(3);
    startPolling();
    for (int i = 0; i < 3; ++i)
        startDownload(url, "", dir + QString("/f%1.bin").arg(i), 0, nullptr, [](int, int, const QString&) {});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [] {
        if (QFile::exists(QStringLiteral("go")))
            QCoreApplication::quit();
    });
    // Checks for the go file every 20 ms until it appears.
    poll.start(20);
    return app.exec();
}

ZORVU_TEST_MAIN(argc, argv)
{
    // The same binary runs as the child when given the flag and exactly three arguments.
    if (argc == 4 && qstrcmp(argv[1], "--start-and-exit") == 0)
        return startAndExit(argc, argv);
    QCoreApplication app(argc, argv);
    TestDownloadNative test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_native.moc"
