/*
 * Tests output decoding and the ways the program starts other programs. Table-driven cases feed
 * byte chunks through OutputDecoder and compare each decoded piece, then fake tools installed in
 * temporary folders are launched through ProcessRunner, startDetachedProgram and runProgramToEnd.
 * Runner cases watch the started, outputChunk, finished and startFailed signals with spies and
 * compare them with what the fake tool recorded about its arguments, working folder and pid. A
 * runner deletes itself once its end has been reported, which the cases see through QPointer. When
 * the variable named in kRunnerChildVariable is set, the same binary acts as a child launcher
 * instead of running tests.
 */
#include "core/process/output_decoder.h"
#include "core/l10n/l10n.h"
#include "core/process/process_runner.h"

#include "support/fake_tool_helper.h"
#include "support/process_state.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Set only in the environment of the child that outlivesTheLauncherItself starts; main checks it
// to choose the child role and also reads the tool path from it.
const char* const kRunnerChildVariable = "ZORVU_TST_PROCESS_RUNNER_CHILD";

// GBK bytes of 你 好 坏.
const QByteArray kNi("\xC4\xE3");
const QByteArray kHao("\xBA\xC3");
const QByteArray kHuai("\xBB\xB5");

// Skips a pid of zero or less: kill with 0 or -1 would signal a whole process group or every
// process the user may signal.
void endProcess(qint64 pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

// The child half of the "outlives the launcher" check: starts a long-running tool with
// its output read, prints the pid and quits without touching the runner.
int runnerChildMain(int argc, char** argv)
{
    // The child never deletes or waits for its runner: app.quit() right after started makes the
    // process exit while the tool is still running.
    QCoreApplication app(argc, argv);
    const QString tool = qEnvironmentVariable(kRunnerChildVariable);
    ProcessOptions options;
    options.output = OutputEncoding::Gbk;
    ProcessRunner* runner = ProcessRunner::create(tool, {}, options);
    QObject::connect(runner, &ProcessRunner::started, &app, [&app](qint64 pid) {
        std::printf("%lld\n", static_cast<long long>(pid));
        std::fflush(stdout);
        app.quit();
    });
    // Exit code 2 marks a failed start; the parent test expects 0 and reads the pid from standard
    // output.
    QObject::connect(runner, &ProcessRunner::startFailed, &app, [&app] { app.exit(2); });
    runner->start();
    return app.exec();
}

} // namespace

class TstProcessRunner : public QObject {
    Q_OBJECT

private slots:
    void decoderChunks_data()
    {
        QTest::addColumn<bool>("gbk");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("texts"); // one per chunk, then what flush() gives

        // A two-byte GBK character split across chunks is held back: the first chunk gives only
        // the ASCII part, and the lead byte is finished by the next chunk.
        QTest::newRow("gbk character split between chunks")
            << true << QList<QByteArray>{"<alert-error>" + kNi.left(1), kNi.mid(1) + kHao + "</alert-error>"}
            << QStringList{QStringLiteral("<alert-error>"), QStringLiteral("你好</alert-error>"), QString()};
        // The trailing lead byte of one chunk and the split of the next chunk are carried over in
        // turn, so the middle chunk yields exactly one character.
        QTest::newRow("gbk split after a split")
            << true << QList<QByteArray>{kNi.left(1), kNi.mid(1) + kHao.left(1), kHao.mid(1)}
            << QStringList{QString(), QStringLiteral("你"), QStringLiteral("好"), QString()};
        // An invalid byte turns that whole chunk into one character per byte (0xFF becomes U+00FF,
        // and the GBK bytes C4 E3 become U+00C4 U+00E3), while the next chunk is decoded as GBK
        // again.
        QTest::newRow("invalid byte: that chunk one character per byte, the next GBK again")
            << true << QList<QByteArray>{"ok\xFF" + kNi, kHuai}
            << QStringList{QStringLiteral("ok\u00FF\u00C4\u00E3"), QStringLiteral("坏"), QString()};
        // A byte pair in lead and trail range that has no character assigned fails the chunk too:
        // A1 40 becomes U+00A1 followed by '@'.
        QTest::newRow("unassigned pair is invalid too")
            << true << QList<QByteArray>{QByteArray("\xA1\x40") + "x"}
            << QStringList{QStringLiteral("\u00A1@x"), QString()};
        // Even in a chunk that falls back to bytes, a lead byte at the very end is held for the
        // next chunk rather than emitted.
        QTest::newRow("invalid chunk still hands on a split lead byte")
            << true << QList<QByteArray>{"\xFFx" + kNi.left(1), kNi.mid(1)}
            << QStringList{QStringLiteral("\u00FFx"), QStringLiteral("你"), QString()};
        // flush() gives out an unfinished trailing lead byte as its byte value rather than
        // dropping it; there is no empty entry after it because flush() supplies the last item.
        QTest::newRow("unfinished character at the end comes out byte by byte")
            << true << QList<QByteArray>{"a" + kNi.left(1)}
            << QStringList{QStringLiteral("a"), QStringLiteral("\u00C4")};
        // The four-byte UTF-8 sequence F0 9F 98 80 spans three chunks, so the middle chunk yields
        // an empty string and the third completes it.
        QTest::newRow("utf-8 split three ways")
            << false << QList<QByteArray>{"a\xF0\x9F", "\x98", "\x80\xE4\xBD\xA0"}
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("\U0001F600你"), QString()};
        // For UTF-8, flush() returns QString::fromUtf8 of the leftover bytes, whatever Qt makes of
        // them.
        QTest::newRow("utf-8 unfinished at the end")
            << false << QList<QByteArray>{"b\xE4\xBD"}
            << QStringList{QStringLiteral("b"), QString::fromUtf8("\xE4\xBD")};
    }

    void decoderChunks()
    {
        QFETCH(bool, gbk);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, texts);
        OutputDecoder decoder(gbk ? OutputEncoding::Gbk : OutputEncoding::Utf8);
        QStringList got;
        // Every decode result is appended, even an empty one, so the list lines up one to one with
        // the expected texts.
        for (const QByteArray& chunk : chunks)
            got << decoder.decode(chunk);
        got << decoder.flush();
        QCOMPARE(got, texts);
    }

    void strictGbkRefusesWhatQtAccepts()
    {
        // A stray 0xFF placed before a valid GBK character.
        const QByteArray bytes = "a\xFF" + kNi;
        // Qt's codec silently maps the stray byte to a private-use character ...
        QStringDecoder qt("GBK");
        QVERIFY(qt.isValid());
        const QString lenient = qt(bytes);
        QVERIFY(!qt.hasError());
        QVERIFY(lenient.contains(QStringLiteral("你")));
        // ... ours refuses the whole text and falls back to one character per byte.
        QVERIFY(!decodeGbkStrict(bytes).has_value());
        // Refusing strict decoding makes the fallback map each byte on its own, the valid GBK pair
        // included.
        QCOMPARE(decodeGbkOrBytes(bytes), QStringLiteral("a\u00FF\u00C4\u00E3"));
        // Valid GBK followed by CR LF decodes whole, and a lone lead byte is not a complete text,
        // so strict decoding refuses it.
        QCOMPARE(decodeGbkStrict(kNi + kHao + "\r\n"), QStringLiteral("你好\r\n"));
        QVERIFY(!decodeGbkStrict(kNi.left(1)).has_value());
    }

    void runsArgumentsWithoutShellAndStreamsOutput()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeToolScript script;
        // The tool writes twice with the GBK character split between the writes, so the runner
        // must carry the lead byte from one read to the next.
        script.output = {{"<alert-error>" + kNi.left(1), 0},
                         {kNi.mid(1) + kHao + "</alert-error>\n", 150}};
        script.exitAfterMs = 50;
        script.exitCode = 3;
        const QString tool = installFakeTool(dir.filePath("plus"), QStringLiteral("Zorvu112Plus.exe"), script);
        QVERIFY(!tool.isEmpty());

        // Non-ASCII path, a space, quotes, a shell variable, a command separator and an empty
        // string: they reach the tool verbatim only if no shell parses them.
        const QStringList args{QStringLiteral("C:\\游戏\\Wow.exe"), QStringLiteral("a b"), QStringLiteral("\"q\""),
                               QStringLiteral("$HOME"), QStringLiteral(";echo x"), QString()};
        ProcessOptions options;
        options.workingDirectory = dir.path();
        options.output = OutputEncoding::Gbk;
        QPointer<ProcessRunner> runner = ProcessRunner::create(tool, args, options);
        QSignalSpy started(runner.data(), &ProcessRunner::started);
        QSignalSpy chunks(runner.data(), &ProcessRunner::outputChunk);
        QSignalSpy finished(runner.data(), &ProcessRunner::finished);
        QSignalSpy failed(runner.data(), &ProcessRunner::startFailed);
        runner->start();

        QVERIFY(finished.wait(5000));
        QCOMPARE(started.count(), 1);
        QVERIFY(started.at(0).at(0).toLongLong() > 0);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(finished.at(0).at(0).toInt(), 3);
        // The tool ends by itself with code 3, and the second finished argument is false for it.
        QCOMPARE(finished.at(0).at(1).toBool(), false);

        QString text;
        QByteArray bytes;
        // Each outputChunk carries decoded text and raw bytes; joining both checks that nothing is
        // lost or doubled at the split.
        for (const auto& chunk : chunks) {
            text += chunk.at(0).toString();
            bytes += chunk.at(1).toByteArray();
        }
        QCOMPARE(bytes, "<alert-error>" + kNi + kHao + "</alert-error>\n");
        QCOMPARE(text, QStringLiteral("<alert-error>你好</alert-error>\n"));

        const QList<FakeToolCall> calls = readRecordedCalls(tool);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].args, args);
        // Compared as canonical paths because a temporary folder may be reached through a symbolic
        // link.
        QCOMPARE(QDir(calls[0].cwd).canonicalPath(), QDir(dir.path()).canonicalPath());
        QCOMPARE(calls[0].pid, started.at(0).at(0).toLongLong());

        // The runner cleans up after itself once the end has been delivered.
        QTRY_VERIFY(runner.isNull());
    }

    void reportsStartFailure()
    {
        QTemporaryDir dir;
        // The program sits in a folder that does not exist, so the start can only fail.
        QPointer<ProcessRunner> runner = ProcessRunner::create(dir.filePath("missing/Wow.exe"), {});
        QSignalSpy started(runner.data(), &ProcessRunner::started);
        QSignalSpy failed(runner.data(), &ProcessRunner::startFailed);
        QSignalSpy finished(runner.data(), &ProcessRunner::finished);
        runner->start();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        // The runner deletes itself after startFailed just as it does after finished, and neither
        // started nor finished fires.
        QTRY_VERIFY(runner.isNull());
        QCOMPARE(started.count(), 0);
        QCOMPARE(finished.count(), 0);
    }

    void startFailuresReadInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("zh") << "zh" << QStringLiteral("程序无法启动: ");
        QTest::newRow("en") << "en" << QStringLiteral("The program could not start: ");
    }
    void startFailuresReadInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, prefix);
        S::load(QLocale(language == "zh" ? QLocale::Chinese : QLocale::English));
        // The guard runs on every exit from the function, including the early return of a failed
        // QCOMPARE, so later cases see English again.
        const auto back = qScopeGuard([] { S::load(QLocale(QLocale::English)); });
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing/Wow.exe");

        QPointer<ProcessRunner> runner = ProcessRunner::create(missing, {});
        QSignalSpy failed(runner.data(), &ProcessRunner::startFailed);
        runner->start();
        QTRY_COMPARE(failed.count(), 1);
        // The system's own words follow, as the system gave them.
        QProcess probe;
        probe.setProgram(missing);
        probe.start();
        probe.waitForStarted();
        QCOMPARE(failed.at(0).at(0).toString(), prefix + probe.errorString());

        QString error;
        // Both helpers put the same translated prefix in front of their error and add the system's
        // text after it.
        QVERIFY(!startDetachedProgram(missing, {}, {}, nullptr, &error));
        QVERIFY2(error.startsWith(prefix) && error.size() > prefix.size(), qPrintable(error));
        const ProcessResult result = runProgramToEnd(missing, {}, 2000);
        QVERIFY(!result.started);
        QVERIFY2(result.error.startsWith(prefix) && result.error.size() > prefix.size(), qPrintable(result.error));
    }

    void outlivesThePageThatStartedIt()
    {
        QTemporaryDir dir;
        // Without an exit time in its script the tool runs until a signal ends it.
        const QString tool = installFakeTool(dir.path(), QStringLiteral("Wow.exe"), FakeToolScript{});
        QVERIFY(!tool.isEmpty());

        // The started connection uses page as its context; deleting page drops that connection but
        // must not end the runner or its tool.
        auto* page = new QObject;
        qint64 pid = 0;
        QPointer<ProcessRunner> runner = ProcessRunner::create(tool, {});
        connect(runner, &ProcessRunner::started, page, [&pid](qint64 p) { pid = p; });
        QSignalSpy finished(runner.data(), &ProcessRunner::finished);
        runner->start();
        QTRY_VERIFY(pid > 0);

        delete page;
        // Gives any teardown that page's deletion might set off time to happen before the process
        // is checked.
        QTest::qWait(100);
        QVERIFY(processAlive(pid));
        QVERIFY(!runner.isNull());

        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(finished.wait(5000));
        QTRY_VERIFY(runner.isNull());
    }

    void outlivesTheLauncherItself()
    {
        QTemporaryDir dir;
        const QString tool = installFakeTool(dir.path(), QStringLiteral("Zorvu112Plus.exe"), FakeToolScript{});
        QVERIFY(!tool.isEmpty());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRunnerChildVariable), tool);
        child.setProcessEnvironment(env);
        // The child is this same test binary, switched to runnerChildMain by the variable; it
        // prints the tool's pid and exits.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        const qint64 pid = child.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Gives the tool a moment to die in case the launcher's exit had taken it along.
        QTest::qWait(100);
        const bool alive = processAlive(pid);
        // Killed before the verdict, so a failing check does not leave the tool running.
        endProcess(pid);
        QVERIFY2(alive, "the launcher's exit ended the program it had started");
    }

    void detachedStartKeepsTheProcessId()
    {
        QTemporaryDir dir;
        const QString tool = installFakeTool(dir.path(), QStringLiteral("update.exe"), FakeToolScript{});
        QVERIFY(!tool.isEmpty());
        qint64 pid = 0;
        QString error;
        // The /DIR= argument with its path must reach the tool as one argument, and the pid is
        // returned through the out parameter.
        QVERIFY(startDetachedProgram(tool, {QStringLiteral("/DIR=") + dir.path()}, dir.path(), &pid, &error));
        // The detached tool records its call on its own time, so the case waits for the record
        // before reading it.
        QVERIFY(waitForRecordedCalls(tool, 1));
        const FakeToolCall call = readRecordedCalls(tool).at(0);
        const bool alive = processAlive(pid);
        endProcess(pid);
        QVERIFY(alive);
        QCOMPARE(call.pid, pid);
        QCOMPARE(call.args, QStringList{QStringLiteral("/DIR=") + dir.path()});

        // A program that does not exist makes the call return false and fill in the error.
        QVERIFY(!startDetachedProgram(dir.filePath("nothing.exe"), {}, {}, &pid, &error));
        QVERIFY(!error.isEmpty());
    }

    void runToEnd()
    {
        QTemporaryDir dir;
        FakeToolScript script;
        // Two pieces of output, the second after the first, kept as raw bytes with the CR LF
        // intact.
        script.output = {{"TCP 0.0.0.0:1 0.0.0.0:0 LISTENING 7\r\n", 0}, {"more", 30}};
        script.exitAfterMs = 0;
        script.exitCode = 4;
        const QString tool = installFakeTool(dir.path(), QStringLiteral("netstat"), script);
        QVERIFY(!tool.isEmpty());
        ProcessResult result = runProgramToEnd(tool, {QStringLiteral("-ano")}, 5000);
        QVERIFY(result.started);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 4);
        QCOMPARE(result.standardOutput, QByteArray("TCP 0.0.0.0:1 0.0.0.0:0 LISTENING 7\r\nmore"));

        // A script without an exit time keeps the tool running, so the 300 ms limit returns
        // unfinished; waiting until the pid is gone then shows the limit ends the process.
        QVERIFY(writeFakeToolScript(tool, FakeToolScript{})); // never ends by itself
        result = runProgramToEnd(tool, {}, 300);
        QVERIFY(result.started);
        QVERIFY(!result.finished);
        const qint64 pid = readRecordedCalls(tool).last().pid;
        QTRY_VERIFY(!processAlive(pid));

        // A missing program reports started as false and leaves an error text.
        result = runProgramToEnd(dir.filePath("missing"), {}, 1000);
        QVERIFY(!result.started);
        QVERIFY(!result.error.isEmpty());
    }
};

// The role is chosen before any QCoreApplication exists, because runnerChildMain builds its own
// and a process may hold only one.
ZORVU_TEST_MAIN(argc, argv)
{
    if (qEnvironmentVariableIsSet(kRunnerChildVariable))
        return runnerChildMain(argc, argv);
    QCoreApplication app(argc, argv);
    TstProcessRunner test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_process_runner.moc"
