/*
 * Tests the logger's entry layout, ordering across threads, behaviour when the log file cannot be
 * opened, size-based moving of the file, and the Notice signals. initTestCase installs a fixed
 * clock and cleanup resets it, so the time line in each entry is predictable. Most tests note the
 * log file's size, log something, then use logSince to wait for a marker and compare what was
 * appended. Two tests rerun this binary as a child selected by ZORVU_TST_LOG_CHILD, with TMPDIR
 * pointing at a temporary folder, so the logger starts fresh against a log path that is a
 * directory or a file already over a 16 KiB limit. Every written line is expected wrapped in red.
 */
#include "core/log/log.h"
#include "core/log/notices.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace zorvu;

namespace {

// Environment variable that turns this binary into a child: the value rotate runs the rotation
// writer, any other value runs the unopenable-file case.
const char* const kChildVariable = "ZORVU_TST_LOG_CHILD";
// The size limit the rotation child sets; the parent sizes its pre-filled file from it.
constexpr qint64 kTestSizeLimit = 16 * 1024;

// Returns an empty array when the file cannot be opened, so a missing .1 file adds nothing.
QByteArray readLog(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The numbers of the "entry-N." messages in a log file, in file order.
QList<int> entryNumbers(const QByteArray& log)
{
    // Example: text holding entry-7. and then entry-8. gives [7, 8].
    static const QRegularExpression number(QStringLiteral("entry-(\\d+)\\."));
    QList<int> out;
    for (auto it = number.globalMatch(QString::fromUtf8(log)); it.hasNext();)
        out << it.next().captured(1).toInt();
    return out;
}

// The check macros return from this helper only, so a failure here is recorded while the calling
// test keeps running.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString red(const QString& line)
{
    // The ANSI 256-colour foreground escape 38;5;196 and the reset sequence, which every log line
    // is expected to carry.
    return QStringLiteral("\x1b[38;5;196m") + line + QStringLiteral("\x1b[0m");
}

// Each rule is one corner glyph plus 119 repeats, 120 UTF-16 units, which block() asserts before
// comparing.
QString top() { return QStringLiteral("┌") + QStringLiteral("─").repeated(119); }
QString divider() { return QStringLiteral("├") + QStringLiteral("┄").repeated(119); }
QString bottom() { return QStringLiteral("└") + QStringLiteral("─").repeated(119); }

QByteArray readLog()
{
    // A missing or unreadable file reads as empty, so an offset taken then is 0.
    QFile file(logging::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// What the log file gained since `offset`, once it holds `marker`.
QString logSince(qint64 offset, const QString& marker)
{
    // Polls for up to 30 s until the text past offset contains marker, and returns that text
    // whether or not it arrived.
    QString text;
    // On time-out the caller's comparison shows what did arrive. A busy machine may take
    // its time over a hundred entries.
    const bool arrived = QTest::qWaitFor([&] {
        QByteArray bytes = readLog();
        // The file grew full on the way (runs of the tests in one build folder add up to
        // that) and was moved aside: what came before the move is in the moved file.
        if (bytes.size() < offset)
            bytes = readLog(logging::logFilePath() + QStringLiteral(".1")) + bytes;
        text = QString::fromUtf8(bytes.mid(offset));
        return text.contains(marker);
    }, 30000);
    Q_UNUSED(arrived);
    return text;
}

// A process of its own, so the logger is built while the log file cannot be opened.
int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("rotate")) {
        // The limit is set before any entry is written, so even the single-entry case runs under
        // it.
        logging::setFileSizeLimit(kTestSizeLimit);
        const int entries = qEnvironmentVariableIntValue("ZORVU_TST_LOG_ENTRIES");
        for (int i = 0; i < entries; ++i)
            ddErr(QStringLiteral("entry-%1.").arg(i), {}, {QStringLiteral("frame")});
        // flushPending is called before returning, because the parent reads both files as soon as
        // the child exits.
        logging::flushPending();
        return 0;
    }
    // QDir::tempPath() follows TMPDIR, which the parent points at a fresh temporary folder.
    const QString folder = QDir::tempPath() + QStringLiteral("/zorvu");
    // A directory made at the log file's own path, so opening that path as a file fails.
    QDir().mkpath(folder + QStringLiteral("/zorvu.log"));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ddErr(QStringLiteral("child one"), QStringLiteral("boom"), {QStringLiteral("frame")});
    dd(QStringLiteral("child dd"));
    ddErr(QStringLiteral("child two"), {}, {QStringLiteral("frame")});
    QTimer::singleShot(100, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

class TstLog : public QObject {
    Q_OBJECT

    QDateTime m_start;
    // What the installed clock returns; tests move it to set the time an entry shows.
    QDateTime m_now;

private slots:
    void initTestCase()
    {
        // A fixed start of 14:07:09.123; the lambda reads m_now through this, so assigning m_now
        // changes what the logger sees.
        m_start = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
        m_now = m_start;
        logging::setClock([this] { return m_now; });
    }

    void cleanup()
    {
        // Keep the golden blocks independent of what earlier tests did to the clock.
        m_now = m_start;
        logging::setClock([this] { return m_now; });
    }

    void block_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<QStringList>("expected");

        // Twenty frames in the usual "#n   text" form, with lines the printer must leave out.
        QStringList trace;
        for (int i = 0; i < 20; ++i)
            trace << QStringLiteral("#%1      Page::step%1 (src/app/page.cpp:%2)").arg(i).arg(100 + i);
        // The inserts put a blank line, a libc frame and a logging-internal frame among the first
        // frames. None of them is expected in the output; only Page::step0 to step7 appear, as #0
        // to #7 with the spacing narrowed to three spaces.
        trace.insert(1, QString());
        trace.insert(3, QStringLiteral("#2      libc.so.6(__libc_start_main+0x8a) [0x7f00]"));
        trace.insert(5, QStringLiteral("#4      zorvu::logging::internal::flush() (src/core/log/log.cpp:1)"));
        // Expected layout: top rule, each error line after "│ " with its indentation kept,
        // divider, frames, divider, time line, divider, each message line after "│ ⛔ ", bottom
        // rule.
        QStringList framed = {
            top(),
            QStringLiteral("│ Exception: disk full"),
            QStringLiteral("│   while writing"),
            QStringLiteral("│ zorvu.cfg"),
            divider(),
        };
        for (int i = 0; i < 8; ++i)
            framed << QStringLiteral("│ #%1   Page::step%1 (src/app/page.cpp:%2)").arg(i).arg(100 + i);
        // 15:09:12.373 is the start 14:07:09.123 plus the 1:02:03.250 that block() adds to m_now;
        // the elapsed part carries six fractional digits.
        framed << divider()
               << QStringLiteral("│ 15:09:12.373 (+1:02:03.250000)")
               << divider()
               << QStringLiteral("│ ⛔ 保存设置失败")
               << QStringLiteral("│ ⛔ second line")
               << bottom();
        QTest::newRow("three-line error, twenty frames")
            << QStringLiteral("保存设置失败\nsecond line")
            << QStringLiteral("Exception: disk full\n  while writing\nzorvu.cfg") << trace << framed;

        // With no error the error section and its divider are absent, but the message line is
        // still written as "│ ⛔ " with nothing after it.
        QTest::newRow("empty message, no error")
            << QString() << QString() << QStringList{QStringLiteral("only frame")}
            << QStringList{top(), QStringLiteral("│ #0   only frame"), divider(),
                           QStringLiteral("│ 15:09:12.373 (+1:02:03.250000)"), divider(),
                           QStringLiteral("│ ⛔ "), bottom()};
    }

    void block()
    {
        QFETCH(QString, message);
        QFETCH(QString, error);
        QFETCH(QStringList, trace);
        QFETCH(QStringList, expected);

        QCOMPARE(top().size(), 120);
        const qint64 offset = readLog().size();
        // ((1 * 60 + 2) * 60 + 3) * 1000 + 250 = 3723250 ms: one hour, two minutes and 3.25 s past
        // the start.
        m_now = m_start.addMSecs(((1 * 60 + 2) * 60 + 3) * 1000 + 250);
        ddErr(message, error, trace);
        for (QString& line : expected)
            line = red(line);
        // The red bottom rule marks this entry's end. The comparison needs the appended text to be
        // exactly the expected lines, each in red, joined by newlines with one final newline, so
        // any other entry after offset fails it.
        const QString written = logSince(offset, red(bottom()));
        QCOMPARE(written, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    void capturedTraceShowsTheCaller()
    {
        const qint64 offset = readLog().size();
        // With no trace given, the test expects exactly frames 0 and 1, neither naming ddErr and
        // neither blank.
        ddErr(QStringLiteral("captured"));
        const QString written = logSince(offset, QStringLiteral("⛔ captured"));
        // Each frame's text ends at the ESC that starts the colour reset.
        static const QRegularExpression frameLine(QStringLiteral("│ #(\\d+)   (.*)\x1b"));
        QStringList numbers;
        for (auto it = frameLine.globalMatch(written); it.hasNext();) {
            const auto match = it.next();
            numbers << match.captured(1);
            QVERIFY2(!match.captured(2).contains(QLatin1String("ddErr")), qPrintable(match.captured(2)));
            QVERIFY(!match.captured(2).trimmed().isEmpty());
        }
        QCOMPARE(numbers, (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    }

    void ddWritesNothing()
    {
        const qint64 offset = readLog().size();
        // The dd text must never appear in the file, and the ddErr that follows must be the only
        // block after offset.
        dd(QStringLiteral("information only"));
        ddErr(QStringLiteral("after dd"), {}, {QStringLiteral("frame")});
        const QString written = logSince(offset, QStringLiteral("after dd"));
        QVERIFY(!written.contains(QLatin1String("information only")));
        QCOMPARE(written.count(red(top())), 1);
    }

    void entriesKeepCallOrderAcrossThreads()
    {
        const qint64 offset = readLog().size();
        const QStringList frame{QStringLiteral("frame")};

        // A worker alone: its entries must reach the file without help from this thread.
        std::thread alone([&] {
            for (int i = 0; i < 5; ++i)
                ddErr(QStringLiteral("alone %1").arg(i), {}, frame);
        });
        alone.join();
        // Waits for the worker's last entry, so the interleaved part below starts after all five.
        logSince(offset, QStringLiteral("⛔ alone 4"));

        // Interleaved: this thread, a worker, this thread again, all in one step.
        ddErr(QStringLiteral("first"), {}, frame);
        ddErr(QStringLiteral("second"), {}, frame);
        std::thread worker([&] {
            for (int i = 0; i < 10; ++i)
                ddErr(QStringLiteral("worker %1").arg(i), {}, frame);
        });
        // Joining before last fixes the order the file must keep: first, second, the ten worker
        // entries, then last.
        worker.join();
        ddErr(QStringLiteral("last"), {}, frame);

        // Several workers at once: each one's entries stay in its own order, none lost.
        std::vector<std::thread> crowd;
        for (int t = 0; t < 4; ++t) {
            crowd.emplace_back([t, &frame] {
                for (int i = 0; i < 25; ++i)
                    ddErr(QStringLiteral("crowd %1-%2").arg(t).arg(i), {}, frame);
            });
        }
        for (auto& thread : crowd)
            thread.join();
        ddErr(QStringLiteral("end"), {}, frame);

        // end is logged only after every crowd thread has joined, so waiting for it covers all of
        // them.
        const QString written = logSince(offset, QStringLiteral("⛔ end"));
        QStringList messages;
        static const QRegularExpression messageLine(QStringLiteral("│ ⛔ (.*)\x1b"));
        for (auto it = messageLine.globalMatch(written); it.hasNext();)
            messages << it.next().captured(1);

        QStringList expected;
        for (int i = 0; i < 5; ++i)
            expected << QStringLiteral("alone %1").arg(i);
        expected << QStringLiteral("first") << QStringLiteral("second");
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("worker %1").arg(i);
        expected << QStringLiteral("last");
        QCOMPARE(messages.mid(0, expected.size()), expected);
        // 5 + 2 + 10 + 1 = 18 ordered entries, then 4 × 25 = 100 crowd entries and end, 119 in
        // all: nothing lost or duplicated.
        QCOMPARE(messages.size(), expected.size() + 100 + 1);
        QCOMPARE(messages.last(), QStringLiteral("end"));

        // Crowd threads may interleave with each other, so only each thread's own subsequence is
        // checked for order.
        const QStringList crowdMessages = messages.mid(expected.size(), 100);
        for (int t = 0; t < 4; ++t) {
            QStringList own;
            for (const QString& message : crowdMessages) {
                if (message.startsWith(QStringLiteral("crowd %1-").arg(t)))
                    own << message;
            }
            QStringList inOrder;
            for (int i = 0; i < 25; ++i)
                inOrder << QStringLiteral("crowd %1-%2").arg(t).arg(i);
            QCOMPARE(own, inOrder);
        }

        // Every entry is one contiguous block ending in exactly one line break.
        QCOMPARE(written.count(red(top())), messages.size());
        QVERIFY(written.endsWith(red(bottom()) + QLatin1Char('\n')));
        QVERIFY(!written.contains(QLatin1String("\n\n")));
        // Neighbouring blocks meet as bottom rule, newline, top rule; messages − 1 such joins mean
        // no other text sits between any two blocks.
        QCOMPARE(written.count(red(bottom()) + QLatin1Char('\n') + red(top())), messages.size() - 1);
    }

    void unopenableLogFileKeepsTheConsole()
    {
        // The child runs with TMPDIR inside this temporary folder and puts a directory at the log
        // path before logging.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QString console = QString::fromUtf8(child.readAllStandardError());
        // Exactly one cannot-open notice however many entries follow; the entries and their error
        // text still reach stderr in red and in call order, and dd's text does not.
        QCOMPARE(console.count(QLatin1String("zorvu log: cannot open")), 1);
        QVERIFY2(console.contains(red(QStringLiteral("│ ⛔ child one"))), qPrintable(console));
        QVERIFY(console.contains(red(QStringLiteral("│ boom"))));
        QVERIFY(console.indexOf(QLatin1String("child one")) < console.indexOf(QLatin1String("child two")));
        QVERIFY(!console.contains(QLatin1String("child dd")));
        QVERIFY(QFileInfo(tmp.path() + QStringLiteral("/zorvu/zorvu.log")).isDir());
    }

    // Names out of a hostile archive can be megabytes long: one entry never is.
    void oneEntryStaysShort()
    {
        const qint64 offset = readLog().size();
        // A name of 1 MiB after "../" goes into both the message and the error.
        const QString name = QStringLiteral("../") + QString(1024 * 1024, QLatin1Char('a'));
        ddErr(QStringLiteral("long-entry-marker ") + name, name, {QStringLiteral("frame")});
        // The wait marker is text the test expects in the shortened entry; everything appended
        // must stay under 64 KiB.
        const QString text = logSince(offset, QStringLiteral("more characters"));
        QVERIFY(text.contains(QStringLiteral("long-entry-marker")));
        QVERIFY2(text.size() < 64 * 1024, qPrintable(QString::number(text.size())));
    }

    void logFileIsMovedAsideWhenFull_data()
    {
        QTest::addColumn<int>("entries");
        // One entry checks the move on the first write; 200 entries force further moves within the
        // same run.
        QTest::newRow("one entry after a full file") << 1;
        QTest::newRow("many entries") << 200;
    }

    // Appended across runs, the file would grow without end while the service is down.
    void logFileIsMovedAsideWhenFull()
    {
        QFETCH(int, entries);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString folder = tmp.path() + QStringLiteral("/zorvu");
        QVERIFY(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        // 16384 / 12 + 1 = 1366 copies of the 12-byte line, 16392 bytes, 8 over the limit, so the
        // file is already full before the child writes.
        const QByteArray earlierRun = QByteArray("earlier run\n").repeated(int(kTestSizeLimit / 12 + 1));
        writeAll(folder + QStringLiteral("/zorvu.log"), earlierRun);
        // A stale .1 file that must be replaced, not kept beside the new one.
        writeAll(folder + QStringLiteral("/zorvu.log.1"), "the run before\n");

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("rotate"));
        env.insert(QStringLiteral("ZORVU_TST_LOG_ENTRIES"), QString::number(entries));
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);

        // Exactly two files remain: only a single .1 is kept, with no further numbered copies.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"zorvu.log", "zorvu.log.1"}));
        const QByteArray current = readLog(folder + QStringLiteral("/zorvu.log"));
        const QByteArray previous = readLog(folder + QStringLiteral("/zorvu.log.1"));
        // The current file stays within the limit and holds the last entry, entries − 1.
        QVERIFY(current.size() <= kTestSizeLimit);
        QVERIFY(current.contains(QStringLiteral("entry-%1.").arg(entries - 1).toUtf8()));
        QVERIFY(!previous.contains("the run before"));
        if (entries == 1) {
            // The full file is kept once, whole; the new one holds only what came after.
            QCOMPARE(previous, earlierRun);
            QVERIFY(!current.contains("earlier run"));
        } else {
            // With 200 entries the file moves more than once, so the earlier-run text has left .1
            // as well.
            QVERIFY(previous.size() <= kTestSizeLimit);
            QVERIFY(!previous.contains("earlier run"));
            // Nothing between the two files is lost: the last entry of the previous file is
            // the one before the first entry of the current file.
            const QList<int> before = entryNumbers(previous);
            const QList<int> now = entryNumbers(current);
            QVERIFY(!before.isEmpty() && !now.isEmpty());
            // Example: if .1 ends at entry-150. the current file must start at entry-151. and end
            // at entry-199.
            QCOMPARE(now.first(), before.last() + 1);
            QCOMPARE(now.last(), entries - 1);
        }
    }

    void noticeNotifiesEveryAdd()
    {
        // Spying on both notices checks that each add emits on its own notice only.
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QSignalSpy successes(&successAlert(), &Notice::notified);
        errAlert().add(QStringLiteral("网络错误"));
        // The same text added twice still emits twice: duplicates are not folded.
        errAlert().add(QStringLiteral("网络错误"));
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("网络错误"));
        QCOMPARE(errAlert().message(), QStringLiteral("网络错误"));
        QCOMPARE(successes.count(), 0);

        successAlert().add(QStringLiteral("已保存"));
        QCOMPARE(successes.count(), 1);
        QCOMPARE(errors.count(), 2);
    }

    void noticesFromWorkersKeepCallOrder()
    {
        QSignalSpy spy(&errAlert(), &Notice::notified);

        // An add on another thread is expected to reach the spy later, on this thread;
        // QTRY_COMPARE runs the event loop until it does.
        std::thread alone([] { errAlert().add(QStringLiteral("from worker")); });
        alone.join();
        QCOMPARE(spy.count(), 0); // delivered on this thread, not inside the worker's call
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("from worker"));
        spy.clear();

        std::thread worker([] {
            for (int i = 0; i < 20; ++i)
                errAlert().add(QStringLiteral("n%1").arg(i));
        });
        worker.join();
        // Added after the worker's texts, so heard after them, even though it is delivered
        // at once on this thread.
        errAlert().add(QStringLiteral("main"));
        QStringList heard;
        // No events are processed between the main-thread add and this read, so that add must
        // already have delivered the 20 queued worker texts ahead of its own.
        for (const auto& args : spy)
            heard << args.at(0).toString();
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected << QStringLiteral("n%1").arg(i);
        expected << QStringLiteral("main");
        QCOMPARE(heard, expected);
        QCOMPARE(errAlert().message(), QStringLiteral("main"));
        // After the event loop runs, the queued texts must not arrive a second time: the count
        // stays 21.
        QTest::qWait(20);
        QCOMPARE(spy.count(), 21);
    }
};

ZORVU_TEST_MAIN(argc, argv)
{
    // The binary serves as its own child: with the child variable set, childMain runs instead of
    // the tests.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TstLog test;
    // Records this source file's folder for Qt Test's test-data lookup.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_log.moc"
