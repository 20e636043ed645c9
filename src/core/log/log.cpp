#include "core/log/log.h"

#include "core/files/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#if __has_include(<execinfo.h>)
#include <cxxabi.h>
#include <execinfo.h>
#define ZORVU_HAVE_BACKTRACE 1
#endif

namespace zorvu {
namespace logging {
namespace internal {

// Ascending; an entry passes when its level is at least the logger's level.
enum class Level { Verbose, Debug, Info, Warning, Error, Wtf, Nothing };

// Fixed when the logger is built and never changed, so dd() can drop its entries
// before they are even queued.
constexpr Level kProcessLevel = Level::Error;

bool passes(Level level)
{
    return static_cast<int>(level) >= static_cast<int>(kProcessLevel);
}

struct Pending {
    Level level;
    QString message;
    QString error;
    QStringList trace;
    bool traceCaptured;
};

const QString kColour = QStringLiteral("\x1b[38;5;196m");
const QString kReset = QStringLiteral("\x1b[0m");
constexpr int kLineLength = 120;
constexpr int kFramesGiven = 8;
constexpr int kFramesCaptured = 2;

// Frames that say nothing about the caller: the logger itself and the C/C++ runtime.
// Qt's frames stay, they show which event delivered the failing call.
const QStringList& skippedFrameMarkers()
{
    static const QStringList markers = {
        QStringLiteral("zorvu::ddErr("),
        QStringLiteral("zorvu::dd("),
        QStringLiteral("zorvu::logging::"),
        QStringLiteral("libc.so"),
        QStringLiteral("libstdc++.so"),
        QStringLiteral("libgcc_s.so"),
        QStringLiteral("ld-linux"),
        QStringLiteral("__libc_start"),
        QStringLiteral("ucrtbase"),
        QStringLiteral("msvcrt"),
    };
    return markers;
}

// Keeps the time source in one place; guarded because tests swap it while
// workers may be queueing entries.
struct ClockHolder {
    std::mutex mutex;
    Clock clock;
    QDateTime installedAt;   // elapsed times count from here once a clock is installed
    QDateTime now()
    {
        std::lock_guard lock(mutex);
        return clock ? clock() : QDateTime::currentDateTime();
    }
    QDateTime start()
    {
        const QDateTime current = now();
        std::lock_guard lock(mutex);
        return installedAt.isValid() ? installedAt : current;
    }
};

ClockHolder& clockHolder()
{
    static ClockHolder holder;
    return holder;
}

QString demangleFrame(const char* raw)
{
    QString text = QString::fromLocal8Bit(raw);
#ifdef ZORVU_HAVE_BACKTRACE
    // glibc writes "module(symbol+0xoff) [0xaddr]".
    static const QRegularExpression symbol(QStringLiteral("\\(([^()+]+)\\+"));
    const auto match = symbol.match(text);
    if (match.hasMatch()) {
        int status = 0;
        char* plain = abi::__cxa_demangle(match.captured(1).toLocal8Bit().constData(), nullptr, nullptr, &status);
        if (status == 0 && plain) {
            text.replace(match.capturedStart(1), match.capturedLength(1), QString::fromLocal8Bit(plain));
        }
        std::free(plain);
    }
#endif
    return text;
}

// Called directly from ddErr: the first two frames are this function and ddErr.
[[gnu::noinline]] QStringList captureTrace()
{
    QStringList frames;
#ifdef ZORVU_HAVE_BACKTRACE
    constexpr int kMaxFrames = 64;
    void* addresses[kMaxFrames];
    const int count = ::backtrace(addresses, kMaxFrames);
    char** symbols = ::backtrace_symbols(addresses, count);
    if (!symbols)
        return frames;
    for (int i = 2; i < count; ++i)
        frames << demangleFrame(symbols[i]);
    std::free(symbols);
#endif
    return frames;
}

QString repeat(const QString& first, const QString& fill)
{
    return first + fill.repeated(kLineLength - 1);
}

class Printer {
public:
    explicit Printer(QDateTime start) : m_start(std::move(start)) {}
    void restart(QDateTime start) { m_start = std::move(start); }

    QStringList format(const Pending& entry, const QDateTime& time) const
    {
        static const QString top = repeat(QStringLiteral("┌"), QStringLiteral("─"));
        static const QString divider = repeat(QStringLiteral("├"), QStringLiteral("┄"));
        static const QString bottom = repeat(QStringLiteral("└"), QStringLiteral("─"));
        const QString prefix = QStringLiteral("│ ");

        QStringList lines;
        lines << top;
        if (!entry.error.isEmpty()) {
            for (const QString& line : entry.error.split(QLatin1Char('\n')))
                lines << prefix + line;
            lines << divider;
        }
        const QStringList frames = selectFrames(entry.trace, entry.traceCaptured ? kFramesCaptured : kFramesGiven);
        if (!frames.isEmpty()) {
            for (int i = 0; i < frames.size(); ++i)
                lines << prefix + QStringLiteral("#%1   %2").arg(i).arg(frames[i]);
            lines << divider;
        }
        lines << prefix + time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" (+")
                + elapsed(time) + QLatin1Char(')');
        lines << divider;
        for (const QString& line : entry.message.split(QLatin1Char('\n')))
            lines << prefix + QStringLiteral("⛔ ") + line;
        lines << bottom;

        for (QString& line : lines)
            line = kColour + line + kReset;
        return lines;
    }

private:
    static QStringList selectFrames(const QStringList& trace, int limit)
    {
        static const QRegularExpression frameNumber(QStringLiteral("^#?\\d+\\s+"));
        QStringList kept;
        const QStringList lines = trace.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
        for (const QString& raw : lines) {
            if (kept.size() >= limit)
                break;
            const QString line = raw.trimmed();
            if (line.isEmpty())
                continue;
            bool skip = false;
            for (const QString& marker : skippedFrameMarkers()) {
                if (line.contains(marker)) {
                    skip = true;
                    break;
                }
            }
            if (!skip)
                kept << QString(line).remove(frameNumber);
        }
        return kept;
    }

    QString elapsed(const QDateTime& time) const
    {
        qint64 micros = m_start.msecsTo(time) * 1000;
        const QString sign = micros < 0 ? QStringLiteral("-") : QString();
        micros = std::abs(micros);
        const qint64 seconds = micros / 1000000;
        return sign + QStringLiteral("%1:%2:%3.%4")
                          .arg(seconds / 3600)
                          .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                          .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                          .arg(micros % 1000000, 6, 10, QLatin1Char('0'));
    }

    QDateTime m_start;
};

void printToConsole(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    }
    std::fflush(stderr);
}

// Problems of the log file itself go straight to the console: logging them through the
// logger would only feed the same broken file again.
void reportOnConsole(const QString& text)
{
    const QByteArray bytes = QStringLiteral("zorvu log: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

std::atomic<qint64>& fileSizeLimit()
{
    static std::atomic<qint64> limit{kDefaultFileSizeLimit};
    return limit;
}

class FileOutput {
public:
    void open()
    {
        const QString path = logFilePath();
        if (path.isEmpty()) {
            reportOnConsole(QStringLiteral("no temporary folder for the log file; logging to the console only"));
            return;
        }
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            reportOnConsole(QStringLiteral("cannot open %1 (%2); logging to the console only")
                                .arg(path, m_file.errorString()));
        }
    }

    void output(const QStringList& lines)
    {
        if (!m_file.isOpen())
            return;
        const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        const qint64 limit = fileSizeLimit().load();
        if (m_file.size() > 0 && m_file.size() + bytes.size() > limit)
            moveAside();
        if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
            if (!m_writeFailureReported) {
                m_writeFailureReported = true;
                reportOnConsole(QStringLiteral("cannot write %1 (%2)").arg(m_file.fileName(), m_file.errorString()));
            }
        }
    }

private:
    // A service that stays unreachable logs megabytes an hour, across runs: the full file
    // becomes "zorvu.log.1" (replacing the one before) and a new one starts.
    void moveAside()
    {
        const QString path = m_file.fileName();
        const QString previous = path + QStringLiteral(".1");
        m_file.close();
        QFile::remove(previous);
        if (!QFile::rename(path, previous)) {
            reportOnConsole(QStringLiteral("cannot move %1 aside; starting it anew").arg(path));
            QFile::remove(path);
        }
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            reportOnConsole(QStringLiteral("cannot open %1 (%2); logging to the console only").arg(path, m_file.errorString()));
    }

    QFile m_file;
    bool m_writeFailureReported = false;
};

class Logger {
public:
    Logger() : m_printer(clockHolder().start()) { m_file.open(); }

    void write(const Pending& entry)
    {
        if (!passes(entry.level))
            return;
        try {
            const QStringList lines = m_printer.format(entry, clockHolder().now());
            m_file.output(lines);
            printToConsole(lines);
        } catch (const std::exception& e) {
            reportOnConsole(QStringLiteral("entry dropped: %1\n%2")
                                .arg(QString::fromLocal8Bit(e.what()), captureTrace().join(QLatin1Char('\n'))));
        } catch (...) {
            reportOnConsole(QStringLiteral("entry dropped: unknown error"));
        }
    }

    Printer& printer() { return m_printer; }

private:
    Printer m_printer;
    FileOutput m_file;
};

// Entries wait here until the interface thread writes them. One queue and one scheduled
// flush keep call order across threads; several timers would not guarantee it.
struct Queue {
    std::mutex mutex;          // guards entries and flushScheduled
    std::deque<Pending> entries;
    bool flushScheduled = false;
    std::mutex writeMutex;     // one writer at a time, batches in queue order
    std::unique_ptr<Logger> logger;
    QCoreApplication* postRoutineFor = nullptr;
};

Queue& queue()
{
    static Queue q;
    return q;
}

Logger& logger()
{
    auto& q = queue();
    if (!q.logger)
        q.logger = std::make_unique<Logger>();
    return *q.logger;
}

void flush()
{
    auto& q = queue();
    std::lock_guard writeLock(q.writeMutex);
    std::deque<Pending> batch;
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.entries);
        q.flushScheduled = false;
    }
    for (const Pending& entry : batch)
        logger().write(entry);
}

void flushAtExit()
{
    queue().postRoutineFor = nullptr;
    flush();
}

void scheduleOnMainThread(QCoreApplication* app)
{
    auto& q = queue();
    if (q.postRoutineFor != app) {
        // Entries still waiting when the application object goes away are written then.
        q.postRoutineFor = app;
        qAddPostRoutine(&flushAtExit);
    }
    QTimer::singleShot(1, app, &flush);
}

void enqueue(Pending entry)
{
    auto& q = queue();
    QCoreApplication* app = QCoreApplication::instance();
    bool schedule = false;
    {
        std::lock_guard lock(q.mutex);
        q.entries.push_back(std::move(entry));
        if (app && !q.flushScheduled) {
            q.flushScheduled = true;
            schedule = true;
        }
    }
    if (!app) {
        // No event loop to hand over to (before start-up or after shutdown).
        flush();
        return;
    }
    if (!schedule)
        return;
    if (QThread::currentThread() == app->thread()) {
        scheduleOnMainThread(app);
    } else {
        QMetaObject::invokeMethod(app, [app] { scheduleOnMainThread(app); }, Qt::QueuedConnection);
    }
}

} // namespace internal

void setClock(Clock clock)
{
    auto& holder = internal::clockHolder();
    {
        std::lock_guard lock(holder.mutex);
        holder.clock = std::move(clock);
        holder.installedAt = QDateTime();
    }
    const QDateTime installedAt = holder.now();
    {
        std::lock_guard lock(holder.mutex);
        holder.installedAt = installedAt;
    }
    // Elapsed times in tests count from the moment their clock is installed.
    auto& q = internal::queue();
    std::lock_guard writeLock(q.writeMutex);
    if (q.logger)
        q.logger->printer().restart(installedAt);
}

void setFileSizeLimit(qint64 bytes)
{
    internal::fileSizeLimit() = bytes > 0 ? bytes : kDefaultFileSizeLimit;
}

void flushPending()
{
    internal::flush();
}

QString logFilePath()
{
    const QString dir = getTemDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/zorvu.log");
}

} // namespace logging

namespace {
// One entry never grows past this: the size cap of the log file cannot bound a single
// entry, and names out of a hostile archive can be megabytes long.
constexpr qsizetype kMaxEntryChars = 8192;

QString bounded(const QString& text)
{
    if (text.size() <= kMaxEntryChars)
        return text;
    return text.left(kMaxEntryChars) + QStringLiteral("… (%1 more characters)").arg(text.size() - kMaxEntryChars);
}
} // namespace

void printConsoleLine(const QString& line)
{
    const QByteArray bytes = bounded(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void dd(const QString& message)
{
    if (!logging::internal::passes(logging::internal::Level::Info))
        return;
    logging::internal::enqueue({logging::internal::Level::Info, bounded(message), {}, {}, false});
}

[[gnu::noinline]] void ddErr(const QString& message, const QString& error, const QStringList& stackTrace)
{
    using namespace logging::internal;
    const bool captured = stackTrace.isEmpty();
    enqueue({Level::Error, bounded(message), bounded(error), captured ? captureTrace() : stackTrace, captured});
}

} // namespace zorvu
