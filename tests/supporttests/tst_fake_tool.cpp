/*
 * Checks the fake command-line tool that installFakeTool builds from a FakeToolScript. The tool
 * records each call (arguments, resolved executable, working directory, pid) where
 * readRecordedCalls and readRecordedArgs find it. It listens on ports named by its arguments,
 * writes scripted bytes to stdout or stderr, and then exits with a scripted code or stays up until
 * signalled. Each case installs the tool in a QTemporaryDir, runs it through QProcess, and checks
 * the record, output, ports and the way it ended.
 */
#include "support/fake_tool_helper.h"
#include "support/free_port.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu::test;

namespace {

bool canConnect(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // The wait also ends on any socket error, so a refused port fails at once instead of using up
    // the whole 3000 ms. The state check after it tells success from error, and a timeout also
    // gives false.
    return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState
                                        || socket.error() != QAbstractSocket::UnknownSocketError; },
                           3000)
           && socket.state() == QAbstractSocket::ConnectedState;
}

} // namespace

class TestFakeTool : public QObject {
    Q_OBJECT

private slots:
    void recordsListensPrintsAndEndsOnSigterm();
    void exitsAsScripted_data();
    void exitsAsScripted();
    void ignoringSigtermNeedsKill();
};

void TestFakeTool::recordsListensPrintsAndEndsOnSigterm()
{
    QTemporaryDir program;
    TempHome home;
    QVERIFY(home.isValid());
    // The tool listens on base and base + 1, so two ports are needed; a non-positive base counts
    // as failure.
    const int base = freePortRange(2);
    QVERIFY(base > 0);

    // "你好" in GBK, split in the middle of a character across two chunks.
    const QByteArray gbk = QByteArray::fromHex("c4e3bac30a");
    FakeToolScript script;
    script.listenArgPrefix = "-BNetPort=";
    script.listenCount = 2;
    // The bytes are split after three, so the second chunk starts inside a character. The
    // byte-exact comparison below then shows the tool passes raw bytes on without decoding them.
    script.output = {{"started\n", 0, false}, {gbk.left(3), 50, false}, {gbk.mid(3), 50, false}};
    const QString exe = installFakeTool(program.filePath("tools/velmo-proxy"), "VelmoProxy.exe", script);
    QVERIFY(!exe.isEmpty());

    // A path with non-ASCII characters and a space, plus an empty final argument, must come back
    // unchanged in the record.
    const QStringList args{"-mode=1", "-BNetPort=" + QString::number(base),
                           QString::fromUtf8("-AccountDataDir=/家 目录/x"), ""};
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.setWorkingDirectory(program.path());
    QByteArray out;
    connect(&process, &QProcess::readyReadStandardOutput, this,
            [&] { out += process.readAllStandardOutput(); });
    process.start(exe, args);
    QVERIFY(process.waitForStarted(5000));

    // The child writes its record on its own schedule, so the call is read only after the wait
    // confirms one exists.
    QVERIFY(waitForRecordedCalls(exe, 1));
    const FakeToolCall call = readRecordedCalls(exe).value(0);
    QCOMPARE(call.args, args);
    QCOMPARE(call.exe, QFileInfo(exe).canonicalFilePath());
    QCOMPARE(call.cwd, QFileInfo(program.path()).canonicalFilePath());
    QCOMPARE(call.pid, process.processId());
    QCOMPARE(readRecordedArgs(exe), QList<QStringList>{args});

    QTRY_COMPARE(out, "started\n" + gbk);
    QVERIFY(canConnect(base));
    QVERIFY(canConnect(base + 1));

    // terminate() sends SIGTERM and the tool dies from it, so QProcess reports CrashExit rather
    // than a normal exit. The port it held then stops accepting connections.
    process.terminate();
    QTRY_COMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QVERIFY(!canConnect(base));
}

void TestFakeTool::exitsAsScripted_data()
{
    QTest::addColumn<bool>("withScript");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("stdoutBytes");
    QTest::addColumn<QByteArray>("stderrBytes");
    QTest::addColumn<bool>("portTaken");

    QTest::newRow("no script: record and exit 0") << false << 0 << QByteArray() << QByteArray() << false;
    QTest::newRow("output then code") << true << 7 << QByteArray("<alert-error>x</alert-error>")
                                      << QByteArray("warn\n") << false;
    // A local server takes the port first, and the run must then end normally with code 98 and no
    // output.
    QTest::newRow("port taken") << true << 98 << QByteArray() << QByteArray() << true;
}

void TestFakeTool::exitsAsScripted()
{
    QFETCH(bool, withScript);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, stdoutBytes);
    QFETCH(QByteArray, stderrBytes);
    QFETCH(bool, portTaken);

    QTemporaryDir program;
    QTcpServer blocker;
    const int port = freePort();
    if (portTaken)
        QVERIFY(blocker.listen(QHostAddress::LocalHost, quint16(port)));

    FakeToolScript script;
    script.exitAfterMs = 100;
    script.exitCode = exitCode;
    if (!stdoutBytes.isEmpty())
        script.output.append({stdoutBytes, 0, false});
    if (!stderrBytes.isEmpty())
        script.output.append({stderrBytes, 0, true});
    if (portTaken)
        script.listenArgIndex = 2;
    // recordFile names a second record that appears only when the script is read, so its presence
    // after the run mirrors withScript.
    script.recordFile = program.filePath("calls.jsonl");
    const QString exe = installFakeTool(program.path(), "Zorvu112Plus.exe", script);
    QVERIFY(!exe.isEmpty());
    // The script lives beside the executable as exe + ".fake.json". Deleting it gives the
    // no-script run, which must still produce the one default record checked below.
    if (!withScript)
        QVERIFY(QFile::remove(exe + ".fake.json"));

    QProcess process;
    process.start(exe, {"C:/game/WoW.exe", QString::number(port)});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardOutput(), stdoutBytes);
    if (!stderrBytes.isEmpty())
        QCOMPARE(process.readAllStandardError(), stderrBytes);
    QCOMPARE(readRecordedArgs(exe).size(), 1);
    QCOMPARE(readRecordedArgs(exe).value(0), (QStringList{"C:/game/WoW.exe", QString::number(port)}));
    QCOMPARE(QFile::exists(program.filePath("calls.jsonl")), withScript);
}

void TestFakeTool::ignoringSigtermNeedsKill()
{
    QTemporaryDir program;
    FakeToolScript script;
    script.ignoreSigterm = true;
    script.output = {{"up\n", 0, false}};
    const QString exe = installFakeTool(program.path(), "Wow.exe", script);
    QVERIFY(!exe.isEmpty());

    QProcess process;
    process.start(exe, {});
    QByteArray out;
    // += inside the retrying macro keeps appending, so output split over several reads still
    // matches. Seeing it also means the tool is running its script before the signal is sent.
    QTRY_COMPARE((out += process.readAllStandardOutput()), QByteArray("up\n"));
    process.terminate();
    // 300 ms gives an unignored SIGTERM time to act, so a tool still running afterwards has
    // ignored it; only kill() ends it.
    QTest::qWait(300);
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();
    QTRY_COMPARE(process.state(), QProcess::NotRunning);
}

QTEST_GUILESS_MAIN(TestFakeTool)
#include "tst_fake_tool.moc"
