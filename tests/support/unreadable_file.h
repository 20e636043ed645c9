#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvu::test {

// Puts at `path` a file that opening for reading refuses, also for root (which reads a file
// of mode 0 all the same): an ordinary user gets such a file, root a link to a kernel
// setting that may only be written. False where neither is to be had.
inline bool makeUnreadableFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    if (::geteuid() != 0) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("secret") != 6)
            return false;
        file.close();
        return ::chmod(native.constData(), 0) == 0;
    }
    for (const char* writeOnly : {"/proc/sys/vm/compact_memory", "/proc/sys/net/ipv4/route/flush"}) {
        const int fd = ::open(writeOnly, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        if (errno == EACCES && ::symlink(writeOnly, native.constData()) == 0)
            return true;
    }
    return false;
}

} // namespace zorvu::test
