#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace zorvu {

// Tool programs are known only by the TCP port they listen on. These answer whether a
// port has a listener and stop the program behind it.
//
// A port matches exactly: 900 never matches a listener on 9000. Only our own tools are
// ever stopped: programs whose executable lies under the tools folder of the working
// folder (compared as canonical paths; a running copy whose file was replaced still counts).

enum class PortKillResult {
    NothingListened, // nothing listens on the port
    Ended,           // the listener was our tool and has been told to end
    Foreign,         // another program holds the port; it was left alone
    Failed,          // our tool listens there but could not be ended
};

// Who listens on a port: nobody, one of our tools, or some other program. A tool is
// reused only when the listener is ours.
enum class PortOwner { Nobody, OurTool, Foreign };

// Synchronous forms. Linux reads the socket tables; Windows runs netstat (slow): keep
// these off the interface thread there.
bool isPortListening(int port);
PortOwner portOwner(int port, const QString& toolsFolder);
PortKillResult endPortListener(int port, const QString& toolsFolder);

// Asynchronous forms for the interface thread: the work runs on a worker thread; continue
// with whenFinished (core/when_finished.h). QFuture::then(context, ...) asserts in Qt 6.4
// when the context dies first: only for contexts that never do.
QFuture<bool> CheckProcessByPort(int port);
QFuture<PortKillResult> killProcessByPort(int port);
QFuture<PortOwner> checkPortOwner(int port);

// An ended tool may hold its port for a moment, and a new one started too early cannot
// bind: done once nothing listens on the port, or after portReleaseTimeout().
QFuture<void> waitForPortRelease(int port);
void setPortReleaseTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds portReleaseTimeout();

// The notice for a tool port that a program other than ours holds.
QString portHeldNotice(int port);
// Our tool on the port could not be ended.
QString portNotFreedNotice(int port);
// The notice for a kill that left the port taken; "" when the port is free.
QString portKillNotice(int port, PortKillResult result);

// Whether the model modifier's proxy of each release listens on its configured port.
QFuture<bool> checkCm112Proxy();
QFuture<bool> checkCm243Proxy();
QFuture<bool> checkCm335Proxy();

// Hands core (setPortCheck) the question whether one of our tools listens on a port, so
// client-file code can ask. Called once at start-up.
void installPortCheck();

// The parsing behind the backends, kept pure so it can be checked on fixture text.
namespace ports {

struct SocketListener {
    int port = 0;
    quint64 inode = 0;
};
// The listening sockets of a /proc/net/tcp or tcp6 table, in table order.
QList<SocketListener> parseProcNetTcp(const QByteArray& table);

struct NetstatListener {
    int port = 0;
    qint64 pid = 0;
};
// The listening TCP sockets in the output of "netstat -ano", in output order. UDP rows and
// sockets in other states are left out; a process id on the line after its row still counts.
QList<NetstatListener> parseNetstatListeners(const QString& text);
// The process of the first listener on the port.
std::optional<qint64> findNetstatListener(const QString& text, int port);

// Tells one process to end; false (with the reason) when the system refused.
using ProcessEnder = std::function<bool(qint64 pid, QString* error)>;
// Ends every listener process of a port: Ended only when each one was told to end, Failed
// (logged) when any could not be. Both backends report through this.
PortKillResult endListenerProcesses(int port, const QList<qint64>& pids, const ProcessEnder& end);
// How the Linux backend ends a process: SIGTERM unless replaced. Tests replace it to see a
// refused kill; an empty function restores the default.
void setProcessEnder(ProcessEnder end);

// Whether an executable path as the system reports it (a trailing " (deleted)" allowed)
// lies below `folder`. Both are made canonical where they exist.
bool isExecutableUnder(const QString& executable, const QString& folder);

} // namespace ports

} // namespace zorvu
