/*
 * Tests the port helpers: parsing netstat and /proc/net/tcp listings, deciding whether an
 * executable lies under the tools folder, and the check and kill calls that end a listener only
 * when its executable is under tools. init gives each test, and each data row, a fresh temporary
 * program folder and makes it current; cleanup kills every fake tool that startListener started
 * and removes the folder. The asynchronous calls return a QFuture, and await runs the event loop
 * until it finishes. setProcessEnder and setPortCheck replace shared hooks, so the tests that set
 * them put the default back before they end.
 */
#include "platform/ports.h"

#include "core/process/port_check.h"
#include "core/settings/store.h"

#include "support/fake_tool_helper.h"
#include "support/free_port.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

// Needed so PortKillResult can be a QTest data column in endingSeveralListeners_data.
Q_DECLARE_METATYPE(zorvu::PortKillResult)

namespace {

// A Windows listing as "netstat -ano" prints it (CRLF, header, IPv4 and IPv6, UDP).
const char* const kNetstat =
    "\r\n"
    "Active Connections\r\n"
    "\r\n"
    "  Proto  Local Address          Foreign Address        State           PID\r\n"
    "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       1048\r\n"
    "  TCP    127.0.0.1:900          10.0.0.5:9000          ESTABLISHED     31\r\n"
    "  TCP    127.0.0.1:9000         0.0.0.0:0              LISTENING       4711\r\n"
    "  TCP    127.0.0.1:9001         127.0.0.1:50123        ESTABLISHED     4712\r\n"
    "  TCP    127.0.0.1:9002         127.0.0.1:50124        TIME_WAIT       0\r\n"
    "  TCP    192.168.1.4:9003       0.0.0.0:0              LISTENING       60\r\n"
    "  TCP    [::]:9003              [::]:0                 LISTENING       61\r\n"
    "  TCP    [::]:9004              [::]:0                 LISTENING       62\r\n"
    "  TCP    [fe80::1%4]:9005       [::]:0                 LISTENING       63\r\n"
    "  UDP    0.0.0.0:9006           *:*                                    64\r\n"
    "  UDP    [::]:9007              *:*                                    65\r\n"
    "  tcp    127.0.0.1:9008         0.0.0.0:0              listening       66\r\n"
    "  TCP    127.0.0.1:9009         0.0.0.0:0              LISTENING\r\n"
    "67\r\n";

// A /proc/net/tcp6 table: a listener on ::1 port 0x2329 (9001), one established row.
const char* const kProcTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:2329 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 424242 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000000000000000000001000000:2328 00000000000000000000000001000000:C350 01 00000000:00000000 00:00000000 00000000  1000        0 424243 1 0000000000000000 20 4 30 10 -1\n";
const char* const kProcTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:0384 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1001 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000:2328 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1002 1 0000000000000000 100 0 0 10 0\n"
    "   2: 0100007F:2710 0100007F:0384 06 00000000:00000000 03:00000E9C 00000000     0        0 0 3 0000000000000000\n";

// Opens a new connection on each poll, each waiting at most 200 ms, for up to 5 s in all; it
// returns true on the first connect that succeeds.
bool waitUntilAccepting(int port)
{
    return QTest::qWaitFor([port] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        return socket.waitForConnected(200);
    }, 5000);
}

// The executable as the kernel names it, " (deleted)" included.
QByteArray procExe(qint64 pid)
{
    // readlink does not null-terminate, so the length it returns builds the array; a target of
    // 4096 bytes or more comes back cut short.
    char buffer[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    // A failed readlink (-1, for example when the pid is gone) gives an empty array.
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

template <typename T>
T await(QFuture<T> future)
{
    // On timeout it only warns: result() then still blocks until the future has a value.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        qWarning("port call did not finish");
    return future.result();
}

} // namespace

class TstPorts : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program; // working folder; its "tools" holds our tools
    // Every listener started here, killed by cleanup so its port is free for the next test.
    QList<std::shared_ptr<QProcess>> m_started;

    // Starts a fake_tool copy at dir/name listening on `port` and waits until it accepts.
    std::shared_ptr<QProcess> startListener(const QString& dir, const QString& name, int port)
    {
        FakeToolScript script;
        script.listenPort = port;
        const QString exe = installFakeTool(dir, name, script);
        // An empty path means the install failed; the null return makes the caller's QVERIFY(tool)
        // fail.
        if (exe.isEmpty())
            return {};
        auto process = std::make_shared<QProcess>();
        process->setWorkingDirectory(m_program);
        process->start(exe, {});
        // Returns only once the port accepts, so later port lookups already see the listener.
        if (!process->waitForStarted(5000) || !waitUntilAccepting(port))
            return {};
        m_started << process;
        return process;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_program = m_dir->filePath("program");
        QVERIFY(QDir().mkpath(m_program + "/tools"));
        // Relative paths in the tests resolve under the program folder from here on.
        QVERIFY(QDir::setCurrent(m_program));
    }

    void cleanup()
    {
        for (const auto& process : m_started) {
            process->kill();
            // Waits so the killed tools have released their ports before the next test picks one.
            process->waitForFinished(2000);
        }
        m_started.clear();
        // Leaves the program folder before it is deleted, so the current directory does not point
        // into a removed folder.
        QDir::setCurrent(QDir::tempPath());
        m_dir.reset();
    }

    void netstat_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("pid"); // -1: no listener
        QTest::newRow("listener") << 9000 << qint64(4711);
        // Port 900 appears only on a connected row; matching is on the whole local port number.
        QTest::newRow("port 900 does not match the listener on 9000") << 900 << qint64(-1);
        // 0 occurs only as a foreign port, which never counts.
        QTest::newRow("foreign address port is not a listener") << 0 << qint64(-1);
        QTest::newRow("established") << 9001 << qint64(-1);
        QTest::newRow("time wait") << 9002 << qint64(-1);
        // 9003 is listed for IPv4 (pid 60) and IPv6 (pid 61); the lookup returns the earlier line.
        QTest::newRow("IPv4 and IPv6 listeners: the first line") << 9003 << qint64(60);
        QTest::newRow("IPv6 any") << 9004 << qint64(62);
        QTest::newRow("IPv6 with zone") << 9005 << qint64(63);
        QTest::newRow("UDP IPv4 ignored") << 9006 << qint64(-1);
        QTest::newRow("UDP IPv6 ignored") << 9007 << qint64(-1);
        // Protocol and state words match regardless of case.
        QTest::newRow("lower-case words") << 9008 << qint64(66);
        // The listing wraps this row, so its pid 67 is read from the following line.
        QTest::newRow("process id on the next line") << 9009 << qint64(67);
        QTest::newRow("port 135") << 135 << qint64(1048);
        // 13 is the start of 135 but is not matched, so port numbers are compared whole.
        QTest::newRow("port 13 of 135") << 13 << qint64(-1);
    }

    void netstat()
    {
        QFETCH(int, port);
        QFETCH(qint64, pid);
        // nullopt when nothing listens; value_or(-1) maps that onto the data column's -1.
        const std::optional<qint64> found = ports::findNetstatListener(QString::fromLatin1(kNetstat), port);
        QCOMPARE(found.value_or(-1), pid);
    }

    void netstatListenerOrder()
    {
        // Only TCP rows in LISTENING state are kept, in listing order: both 9003 rows stay, and
        // the UDP, established and time-wait rows are dropped, leaving eight.
        const QList<ports::NetstatListener> all = ports::parseNetstatListeners(QString::fromLatin1(kNetstat));
        QList<int> ports;
        for (const auto& l : all)
            ports << l.port;
        QCOMPARE(ports, (QList<int>{135, 9000, 9003, 9003, 9004, 9005, 9008, 9009}));
    }

    void procTables()
    {
        const QList<ports::SocketListener> v4 = ports::parseProcNetTcp(kProcTcp);
        QCOMPARE(v4.size(), 2);
        QCOMPARE(v4[0].port, 900);
        QCOMPARE(v4[0].inode, quint64(1001));
        QCOMPARE(v4[1].port, 9000);
        QCOMPARE(v4[1].inode, quint64(1002));
        // In the IPv6 table the second row is in state 01, not 0A, so only the 0x2329 listener
        // remains.
        const QList<ports::SocketListener> v6 = ports::parseProcNetTcp(kProcTcp6);
        QCOMPARE(v6.size(), 1);
        QCOMPARE(v6[0].port, 9001);
        QCOMPARE(v6[0].inode, quint64(424242));
    }

    void executableUnderTools_data()
    {
        QTest::addColumn<QString>("exe");  // relative to the program folder unless absolute
        QTest::addColumn<bool>("under");
        QTest::newRow("in tools") << "tools/VelmoProxy.exe" << true;
        QTest::newRow("below tools") << "tools/velmo-proxy/WoW.exe" << true;
        // The kernel appends " (deleted)" to the link of an executable whose file was replaced;
        // such a copy still counts as under tools.
        QTest::newRow("replaced copy") << "tools/velmo-proxy/WoW.exe (deleted)" << true;
        QTest::newRow("beside tools") << "VelmoProxy.exe" << false;
        // Shares the text prefix "tools" but is another folder, so the test is on whole path
        // parts.
        QTest::newRow("name sharing the prefix") << "tools-old/VelmoProxy.exe" << false;
        // The ".." is resolved first, which takes the path out of tools.
        QTest::newRow("dot-dot out of tools") << "tools/../elsewhere/WoW.exe" << false;
        QTest::newRow("outside") << "/usr/bin/env" << false;
        QTest::newRow("empty") << "" << false;
    }

    void executableUnderTools()
    {
        QFETCH(QString, exe);
        QFETCH(bool, under);
        QVERIFY(QDir().mkpath(m_program + "/tools/velmo-proxy"));
        QVERIFY(QDir().mkpath(m_program + "/tools-old"));
        QVERIFY(QDir().mkpath(m_program + "/elsewhere"));
        // Relative rows are joined to the program folder; empty and absolute rows are used as they
        // are.
        const QString path = exe.isEmpty() || exe.startsWith('/') ? exe : m_program + '/' + exe;
        QCOMPARE(ports::isExecutableUnder(path, m_program + "/tools"), under);
        // Through a link to the program folder the same folder is meant.
        const QString link = m_dir->filePath("link");
        // init runs before every data row, so the link does not exist yet and QFile::link can
        // create it.
        QVERIFY(QFile::link(m_program, link));
        if (!exe.isEmpty() && !exe.startsWith('/'))
            QCOMPARE(ports::isExecutableUnder(link + '/' + exe, m_program + "/tools"), under);
        // A folder that does not exist has nothing under it.
        QCOMPARE(ports::isExecutableUnder(path, m_program + "/no-tools-here"), false);
    }

    void checkAndKillOurTool()
    {
        const int port = freePort();
        QVERIFY(port > 0);
        QVERIFY(!await(CheckProcessByPort(port)));
        // With nothing on the port, the check is false and the kill reports NothingListened rather
        // than a failure.
        QCOMPARE(await(killProcessByPort(port)), PortKillResult::NothingListened);

        auto tool = startListener(m_program + "/tools/velmo-proxy", "WoW.exe", port);
        QVERIFY(tool);
        QVERIFY(await(CheckProcessByPort(port)));
        // A port whose digits begin the listener's is another port.
        QTcpServer probe;
        // Binding port / 10 shows nothing listens there (for example 4567 for a listener on
        // 45678); after closing, the lookup must not match the longer port. When the bind fails,
        // the check is skipped.
        if (probe.listen(QHostAddress::Any, quint16(port / 10))) {
            probe.close();
            QVERIFY(!isPortListening(port / 10));
        }

        QCOMPARE(await(killProcessByPort(port)), PortKillResult::Ended);
        QTRY_COMPARE_WITH_TIMEOUT(tool->state(), QProcess::NotRunning, 5000);
        // QTRY retries, because the port is released only once the tool has exited.
        QTRY_VERIFY(!isPortListening(port));
    }

    // A kill the system refuses is no success: the tool keeps the port.
    void refusedKillIsAFailure()
    {
        const int port = freePort();
        auto tool = startListener(m_program + "/tools", "WoW.exe", port);
        QVERIFY(tool);
        QList<qint64> asked;
        // Records each pid it is asked to end and refuses every one with an error text.
        ports::setProcessEnder([&asked](qint64 pid, QString* error) {
            asked << pid;
            *error = QStringLiteral("Operation not permitted");
            return false;
        });
        // Restores the default ender even when a check below returns early.
        auto restore = qScopeGuard([] { ports::setProcessEnder({}); });
        QCOMPARE(await(killProcessByPort(port)), PortKillResult::Failed);
        // Exactly one request, for the tool's own pid.
        QCOMPARE(asked, QList<qint64>{tool->processId()});
        QCOMPARE(tool->state(), QProcess::Running);
        QVERIFY(isPortListening(port));

        // An empty function restores the default ender, which then really ends the tool.
        ports::setProcessEnder({});
        QCOMPARE(await(killProcessByPort(port)), PortKillResult::Ended);
        QTRY_COMPARE_WITH_TIMEOUT(tool->state(), QProcess::NotRunning, 5000);
    }

    void endingSeveralListeners_data()
    {
        QTest::addColumn<QList<qint64>>("refused");
        QTest::addColumn<PortKillResult>("result");
        QTest::newRow("all end") << QList<qint64>{} << PortKillResult::Ended;
        // One refusal among two listeners is enough to make the whole result Failed.
        QTest::newRow("the second refuses") << QList<qint64>{12} << PortKillResult::Failed;
        QTest::newRow("all refuse") << QList<qint64>{11, 12} << PortKillResult::Failed;
    }
    // The rule both backends report through, the Windows one included.
    void endingSeveralListeners()
    {
        QFETCH(QList<qint64>, refused);
        QFETCH(PortKillResult, result);
        QList<qint64> asked;
        // Ended only when the ender succeeds for every pid; any refusal gives Failed.
        const PortKillResult got = ports::endListenerProcesses(9100, {11, 12}, [&](qint64 pid, QString* error) {
            asked << pid;
            *error = QStringLiteral("refused");
            return !refused.contains(pid);
        });
        QCOMPARE(got, result);
        // A refusal does not stop the others from being told.
        QCOMPARE(asked, (QList<qint64>{11, 12}));
    }

    void replacedCopyIsStillOurs()
    {
        const int port = freePort();
        auto tool = startListener(m_program + "/tools", "WoW.exe", port);
        QVERIFY(tool);
        // The update case: the file is replaced while the old copy runs.
        QVERIFY(!installFakeTool(m_program + "/tools", "WoW.exe").isEmpty());
        QVERIFY(procExe(tool->processId()).endsWith(" (deleted)"));
        // The synchronous call, given the tools folder, still counts the " (deleted)" executable
        // as under tools.
        QCOMPARE(endPortListener(port, m_program + "/tools"), PortKillResult::Ended);
        QTRY_COMPARE_WITH_TIMEOUT(tool->state(), QProcess::NotRunning, 5000);
    }

    void foreignListenerLeftRunning_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("beside the program") << "elsewhere";
        QTest::newRow("folder sharing the prefix") << "tools-old";
        QTest::newRow("program folder itself") << ".";
    }

    void foreignListenerLeftRunning()
    {
        QFETCH(QString, folder);
        const int port = freePort();
        // cleanPath makes "." the program folder itself, which lies beside tools, not under it.
        auto other = startListener(QDir::cleanPath(m_program + '/' + folder), "WoW.exe", port);
        QVERIFY(other);
        // A listener outside tools is reported as Foreign and left alone.
        QCOMPARE(await(killProcessByPort(port)), PortKillResult::Foreign);
        // Still running 300 ms later: waitForFinished returns false.
        QVERIFY(!other->waitForFinished(300));
        QVERIFY(isPortListening(port));
        QVERIFY(waitUntilAccepting(port));
    }

    void ipv6ListenerOfAnotherProgram()
    {
        QTcpServer server; // held by this test program, which is not under tools
        // Port 0 lets the system choose a free port; hosts without IPv6 loopback skip the test.
        if (!server.listen(QHostAddress::LocalHostIPv6, 0))
            QSKIP("no IPv6 loopback here");
        const int port = server.serverPort();
        // The check is true for any listener, ours or not; only the kill looks at whose it is.
        QVERIFY(await(CheckProcessByPort(port)));
        // Foreign, because the listener is this test binary, which is not under tools.
        QCOMPARE(await(killProcessByPort(port)), PortKillResult::Foreign);
        QVERIFY(server.isListening());
        server.close();
        QVERIFY(!isPortListening(port));
    }

    void modelModifierProbesAndCoreCheck()
    {
        const int port = freePort();
        auto tool = startListener(m_program + "/tools/velmo-proxy", "WoW.exe", port);
        QVERIFY(tool);
        Store store = Store::getInstance();
        store.setInt(StoreKeys::cm112ProxyPort, port);
        // The second port is a neighbour of the first, kept within 65535.
        store.setInt(StoreKeys::cm243ProxyPort, port + 1 > 65535 ? port - 1 : port + 1);
        QVERIFY(await(checkCm112Proxy()));
        // The neighbour port may be in use by something else, so its check is asserted only when
        // it is free.
        if (!isPortListening(int(store.integer(StoreKeys::cm243ProxyPort))))
            QVERIFY(!await(checkCm243Proxy()));

        // With the hook cleared, checkToolListening is false even for a listening tool;
        // installPortCheck sets the hook that looks up the listener.
        setPortCheck({});
        QVERIFY(!checkToolListening(port));
        installPortCheck();
        QVERIFY(checkToolListening(port));

        // A listener outside the tools folder is not ours to point a client at.
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost));
        QVERIFY(isPortListening(foreign.serverPort()));
        // The port listens, but its owner is this test binary outside tools, so it does not count.
        QVERIFY(!checkToolListening(foreign.serverPort()));
        // Clears the hook again so later tests do not see it.
        setPortCheck({});
    }
};

QTEST_GUILESS_MAIN(TstPorts)

#include "tst_ports.moc"
