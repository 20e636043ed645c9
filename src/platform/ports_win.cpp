/*
 * Answers the port questions on Windows by running netstat -ano, decoding its output and taking
 * the first listener's process id for the port. portOwner and endPortListener then open that
 * process and compare its image path with the tools folder; a process that cannot be opened counts
 * as foreign. Each call runs netstat afresh, so a check and a later kill see separate snapshots.
 * Ending is TerminateProcess through the shared endListenerProcesses, and setProcessEnder does
 * nothing.
 */
#include "platform/ports.h"

#ifdef Q_OS_WIN

#include "core/log/log.h"
#include "core/process/process_runner.h"

#include <QStringDecoder>

#include <iterator>

#include <windows.h>

namespace zorvu {

namespace {

// A netstat that takes longer than this counts as not run, and its empty output then reads as
// nothing listening.
constexpr int kNetstatTimeoutMs = 15000;

// The listener table as netstat prints it, in the system's code page; "" when netstat
// could not be run.
QString netstatOutput()
{
    const ProcessResult result = runProgramToEnd(QStringLiteral("netstat"), {QStringLiteral("-ano")}, kNetstatTimeoutMs);
    if (!result.started || !result.finished) {
        ddErr(QStringLiteral("netstat运行失败"), result.error);
        return {};
    }
    QStringDecoder decoder(QStringDecoder::System);
    return decoder(result.standardOutput);
}

QString executableOf(HANDLE process)
{
    // size goes in as the buffer's capacity and comes back as the characters written, so the
    // string holds exactly the path.
    wchar_t buffer[32768];
    DWORD size = DWORD(std::size(buffer));
    if (!::QueryFullProcessImageNameW(process, 0, buffer, &size))
        return {};
    return QString::fromWCharArray(buffer, int(size));
}

} // namespace

bool isPortListening(int port)
{
    return ports::findNetstatListener(netstatOutput(), port).has_value();
}

PortOwner portOwner(int port, const QString& toolsFolder)
{
    const std::optional<qint64> pid = ports::findNetstatListener(netstatOutput(), port);
    if (!pid)
        return PortOwner::Nobody;
    // Limited-information access is enough to read the image name; failing to open the process for
    // any reason counts as foreign, not free.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(*pid));
    if (!process)
        return PortOwner::Foreign;
    const bool ours = ports::isExecutableUnder(executableOf(process), toolsFolder);
    ::CloseHandle(process);
    return ours ? PortOwner::OurTool : PortOwner::Foreign;
}

PortKillResult endPortListener(int port, const QString& toolsFolder)
{
    const std::optional<qint64> pid = ports::findNetstatListener(netstatOutput(), port);
    if (!pid)
        return PortKillResult::NothingListened;
    // PROCESS_TERMINATE is asked for up front, so a process that may be looked at but not ended
    // yields Foreign here, not Failed.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, DWORD(*pid));
    if (!process)
        return PortKillResult::Foreign;
    PortKillResult result = PortKillResult::Foreign;
    if (ports::isExecutableUnder(executableOf(process), toolsFolder)) {
        // The ender ignores the pid it is handed and ends the handle already opened, so the
        // process checked is the one ended.
        result = ports::endListenerProcesses(port, {*pid}, [process](qint64, QString* error) {
            if (::TerminateProcess(process, 15))
                return true;
            *error = QStringLiteral("error %1").arg(::GetLastError());
            return false;
        });
    }
    ::CloseHandle(process);
    return result;
}

void ports::setProcessEnder(ProcessEnder) {}

} // namespace zorvu

#endif // Q_OS_WIN
