#pragma once

// For the tests that start the launcher, the development service or a tool as a child.

#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>

#include <csignal>

namespace zorvu::test {

// Ends a child the test started: SIGTERM first, so it shuts down as it would for a user,
// and SIGKILL when it does not. The launcher's way out stops its tools first, which takes
// its time on a busy machine.
inline void endChild(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Something accepts connections on the local port right now.
inline bool accepting(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(300);
}

} // namespace zorvu::test
