#include "platform/ports.h"

#ifdef Q_OS_LINUX

#include "core/log/log.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>

namespace zorvu {

namespace {

// /proc files report a size of 0, so they are read to their end rather than by size.
QByteArray readProcFile(const char* path)
{
    QByteArray out;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    ::close(fd);
    return out;
}

// The socket listening on the port (IPv4 or IPv6); nullopt when nothing listens there.
std::optional<quint64> listeningInode(int port)
{
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        for (const ports::SocketListener& socket : ports::parseProcNetTcp(readProcFile(table))) {
            if (socket.port == port)
                return socket.inode;
        }
    }
    return std::nullopt;
}

QString readLink(const QByteArray& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    if (n < 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, n));
}

// Processes holding the socket. Processes of other users cannot be looked into; they are
// simply not found.
QList<pid_t> socketOwners(quint64 inode)
{
    QList<pid_t> owners;
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return owners;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const QByteArray fdDir = "/proc/" + QByteArray(entry->d_name) + "/fd";
        DIR* fds = ::opendir(fdDir.constData());
        if (!fds)
            continue;
        while (dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            char target[64];
            const QByteArray link = fdDir + '/' + fd->d_name;
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            if (n > 0 && QByteArray(target, n) == wanted) {
                owners.append(pid_t(pid));
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return owners;
}

bool terminate(qint64 pid, QString* error)
{
    if (::kill(pid_t(pid), SIGTERM) == 0 || errno == ESRCH)   // ESRCH: it has ended already
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

std::mutex& enderMutex()
{
    static std::mutex mutex;
    return mutex;
}

ports::ProcessEnder& enderSlot()
{
    static ports::ProcessEnder end;
    return end;
}

ports::ProcessEnder processEnder()
{
    std::lock_guard lock(enderMutex());
    return enderSlot() ? enderSlot() : ports::ProcessEnder(terminate);
}

} // namespace

bool isPortListening(int port)
{
    return listeningInode(port).has_value();
}

namespace {

struct Listener {
    PortOwner owner = PortOwner::Nobody;
    QList<pid_t> processes;
};

// Processes of other users cannot be looked into and are not found, which makes their
// socket foreign. A socket shared with someone else's program is not ours either.
Listener listenerOf(int port, const QString& toolsFolder)
{
    const std::optional<quint64> inode = listeningInode(port);
    if (!inode)
        return {};
    Listener listener{PortOwner::Foreign, socketOwners(*inode)};
    if (listener.processes.isEmpty())
        return listener;
    for (pid_t pid : listener.processes) {
        const QString exe = readLink("/proc/" + QByteArray::number(pid) + "/exe");
        if (!ports::isExecutableUnder(exe, toolsFolder))
            return listener;
    }
    listener.owner = PortOwner::OurTool;
    return listener;
}

} // namespace

PortOwner portOwner(int port, const QString& toolsFolder)
{
    return listenerOf(port, toolsFolder).owner;
}

PortKillResult endPortListener(int port, const QString& toolsFolder)
{
    const Listener listener = listenerOf(port, toolsFolder);
    if (listener.owner == PortOwner::Nobody)
        return PortKillResult::NothingListened;
    if (listener.owner == PortOwner::Foreign)
        return PortKillResult::Foreign;
    QList<qint64> pids;
    for (pid_t pid : listener.processes)
        pids << pid;
    return ports::endListenerProcesses(port, pids, processEnder());
}

void ports::setProcessEnder(ProcessEnder end)
{
    std::lock_guard lock(enderMutex());
    enderSlot() = std::move(end);
}

} // namespace zorvu

#endif // Q_OS_LINUX
