/*
 * Starts programs through QProcess in three ways: watched runners that report their start, decoded
 * output and end by signal; detached starts that nobody watches; and a blocking run that collects
 * output. All three use setUp, which sends every unread channel to the null device. A runner is
 * parented to a registry object that is never freed and deletes itself after its final signal.
 * m_done makes startFailed and finished exclusive: whichever handler runs first emits its signal
 * and schedules the deletion, and the other returns at once.
 */
#include "core/process/process_runner.h"

#include "core/l10n/l10n.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

namespace zorvu {

namespace {

// Owner of every runner. Deliberately never destroyed: destroying it at exit would kill
// the programs we handed over to.
QObject* registry()
{
    // Allocated once and never deleted, so runners parented to it are never destroyed along with
    // their callers.
    static QObject* const instance = new QObject;
    return instance;
}

// Channels nobody reads go to the null device, so a program that outlives us never writes
// into a pipe nobody reads.
void setUp(QProcess& process, const QString& program, const QStringList& arguments,
           const QString& workingDirectory, bool readStdout)
{
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    // Standard input always reads from the null device, so a program that waits for input sees end
    // of file instead of hanging.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!readStdout)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

} // namespace

QString processStartFailureText(const QString& systemMessage)
{
    return S::current().processStartFailed().arg(systemMessage);
}

ProcessRunner* ProcessRunner::create(const QString& program, const QStringList& arguments,
                                     const ProcessOptions& options)
{
    // Asserts the interface thread, or no application yet: the runner's signals and its
    // deleteLater depend on that thread's event loop.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    return new ProcessRunner(program, arguments, options, registry());
}

ProcessRunner::ProcessRunner(const QString& program, const QStringList& arguments,
                             const ProcessOptions& options, QObject* parent)
    : QObject(parent)
    , m_process(new QProcess(this))
    , m_decoder(options.output.value_or(OutputEncoding::Utf8))
    , m_readsOutput(options.output.has_value())
{
    setUp(*m_process, program, arguments, options.workingDirectory, m_readsOutput);

    connect(m_process, &QProcess::started, this, [this] {
        emit started(m_process->processId());
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start ends the run here. After other errors such as a crash, QProcess
        // still emits finished, which onFinished handles.
        if (error == QProcess::FailedToStart)
            onStartFailed();
    });
    if (m_readsOutput)
        connect(m_process, &QProcess::readyReadStandardOutput, this, &ProcessRunner::readOutput);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        onFinished(exitCode, status == QProcess::CrashExit);
    });
}

void ProcessRunner::start()
{
    m_process->start();
}

qint64 ProcessRunner::processId() const
{
    return m_process->processId();
}

void ProcessRunner::readOutput()
{
    const QByteArray bytes = m_process->readAllStandardOutput();
    // Reads can come back empty, for example the final drain in onFinished after the buffer was
    // already read; no empty chunk is emitted.
    if (bytes.isEmpty())
        return;
    const QString text = m_decoder.decode(bytes);
    emit outputChunk(text, bytes);
}

void ProcessRunner::onStartFailed()
{
    // Only the first end counts, so startFailed and finished are never both emitted and
    // deleteLater runs once.
    if (m_done)
        return;
    m_done = true;
    emit startFailed(processStartFailureText(m_process->errorString()));
    deleteLater();
}

void ProcessRunner::onFinished(int exitCode, bool crashed)
{
    if (m_done)
        return;
    m_done = true;
    if (m_readsOutput) {
        // Still-buffered output is read before the decoder is flushed, so the bytes of a split
        // character are completed or released last. The flushed text goes out with empty raw bytes
        // because those bytes were already sent.
        readOutput();
        const QString rest = m_decoder.flush();
        if (!rest.isEmpty())
            emit outputChunk(rest, {});
    }
    emit finished(exitCode, crashed);
    deleteLater();
}

bool startDetachedProgram(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory, qint64* pid, QString* error)
{
    QProcess process;
    setUp(process, program, arguments, workingDirectory, false);
    // startDetached uses the program, arguments, folder and null-device redirections set on this
    // object; the local QProcess then goes out of scope without touching the child.
    if (process.startDetached(pid))
        return true;
    if (error)
        *error = processStartFailureText(process.errorString());
    return false;
}

ProcessResult runProgramToEnd(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    setUp(process, program, arguments, {}, true);
    process.start();
    // The same timeout is spent twice, once for the start and once for the end, so the whole call
    // can wait almost twice timeoutMs.
    if (!process.waitForStarted(timeoutMs)) {
        result.error = processStartFailureText(process.errorString());
        return result;
    }
    result.started = true;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        // A program still running at the timeout is killed and given up to one second to exit. Its
        // output so far is still collected below.
        result.error = process.errorString();
        process.kill();
        process.waitForFinished(1000);
    } else {
        // A crash gives -1, the same value as a run that never finished, so callers tell the two
        // apart by `finished`.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    result.standardOutput = process.readAllStandardOutput();
    return result;
}

} // namespace zorvu
