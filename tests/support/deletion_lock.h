#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvu::test {

// Sets or clears the file system's immutable flag of a file or folder, which stops even the
// superuser from changing it. False where the file system has no such flag.
inline bool setImmutableFlag(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Makes one file impossible to delete, also for root (which ignores folder permissions):
// an ordinary user gets a read-only folder, root the file system's immutable flag.
// locked() says whether it worked here (some file systems have no such flag).
class DeletionLock {
public:
    explicit DeletionLock(const QString& file) : m_file(file), m_folder(QFileInfo(file).absolutePath())
    {
        if (::geteuid() != 0) {
            m_locked = ::chmod(QFile::encodeName(m_folder).constData(), 0500) == 0;
            m_byFolder = true;
            return;
        }
        m_locked = setImmutable(true);
    }
    ~DeletionLock()
    {
        if (m_byFolder)
            ::chmod(QFile::encodeName(m_folder).constData(), 0700);
        else if (m_locked)
            setImmutable(false);
    }
    DeletionLock(const DeletionLock&) = delete;
    DeletionLock& operator=(const DeletionLock&) = delete;

    bool locked() const { return m_locked; }

private:
    bool setImmutable(bool on) { return setImmutableFlag(m_file, on); }

    QString m_file;
    QString m_folder;
    bool m_locked = false;
    bool m_byFolder = false;
};

} // namespace zorvu::test
