#pragma once

#include "core/process/output_decoder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QProcess;

namespace zorvu {

struct ProcessOptions {
    // Empty: our own working folder.
    QString workingDirectory;
    // Standard output is read and decoded only when set. Otherwise it (like standard
    // error, which is never read) goes to the null device, so a program that outlives
    // us never writes into a pipe nobody reads.
    std::optional<OutputEncoding> output;
};

// Runs one program from an argument list (never through a shell) and reports its start,
// its standard output chunk by chunk, and its end.
//
// A destroyed QProcess kills its child, and the game client or a launcher must outlive the
// page that started it and the launcher itself. So runners are not owned by their caller:
// they belong to a process-wide registry that is never destroyed, and each deletes itself
// once `finished` or `startFailed` has been delivered. Listen with a context object (the
// page): when the page goes, only its connections go.
class ProcessRunner : public QObject {
    Q_OBJECT
public:
    // Create on the interface thread, connect, then start().
    static ProcessRunner* create(const QString& program, const QStringList& arguments,
                                 const ProcessOptions& options = {});

    void start();

    // 0 before the start and after the end.
    qint64 processId() const;

signals:
    void started(qint64 pid);
    // `error`: processStartFailureText of the system's message.
    void startFailed(const QString& error);
    // Raw bytes as read, and their text (a character split between reads is completed in
    // the next chunk's text).
    void outputChunk(const QString& text, const QByteArray& bytes);
    void finished(int exitCode, bool crashed);

private:
    ProcessRunner(const QString& program, const QStringList& arguments, const ProcessOptions& options,
                  QObject* parent);
    void readOutput();
    void onFinished(int exitCode, bool crashed);
    void onStartFailed();

    QProcess* m_process = nullptr;
    OutputDecoder m_decoder;
    bool m_readsOutput;
    bool m_done = false;
};

// What a player is told when a program could not be started, in the interface language,
// with the system's own message (such as "execvp: No such file or directory") kept.
QString processStartFailureText(const QString& systemMessage);

// Starts a program that is not watched at all (an installer, a hand-over); it keeps
// running whatever happens to us. Its output goes to the null device.
// False with the reason in `error` when it could not be started.
bool startDetachedProgram(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory = {}, qint64* pid = nullptr,
                          QString* error = nullptr);

struct ProcessResult {
    bool started = false;
    bool finished = false; // false: still running at the time-out (it is then killed)
    int exitCode = -1;
    QByteArray standardOutput;
    QString error;
};

// Runs a program to its end and collects its standard output. Blocks the calling thread:
// for worker threads only.
ProcessResult runProgramToEnd(const QString& program, const QStringList& arguments, int timeoutMs);

} // namespace zorvu
