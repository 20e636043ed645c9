#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace zorvu {

// Information entry. The process-wide level is error, so these never reach an output;
// they stay in the code as a record of what each step reports.
void dd(const QString& message);

// Error entry: a short text naming the step, the error's text form and, optionally, a
// stack trace (one frame per line). Without a trace the current one is taken.
// Safe from any thread; entries are written on the interface thread in call order.
void ddErr(const QString& message, const QString& error = {}, const QStringList& stackTrace = {});

// One line on standard output (the console, not the log file), written at once.
void printConsoleLine(const QString& line);

namespace logging {
// Tests control the clock that stamps entries; elapsed times then count from the moment
// the clock is installed. An empty clock restores the system time.
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
// Past this size the log file is moved aside to "zorvu.log.1" (replacing the previous
// one) and a new file starts. Tests set a smaller size; 0 restores the default.
constexpr qint64 kDefaultFileSizeLimit = 4 * 1024 * 1024;
void setFileSizeLimit(qint64 bytes);
// Writes every entry still waiting for its timer (used at exit and by tests).
void flushPending();
// Full path of the log file ("<temporary folder>/zorvu.log"), "" without a usable
// temporary folder.
QString logFilePath();
} // namespace logging

} // namespace zorvu
