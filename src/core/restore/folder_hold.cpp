#include "core/restore/folder_hold.h"

#include "core/files/files.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zorvu::restore {

FolderHold::FolderHold(const QString& gameFolder)
{
    // Close-on-exec: a game started while a run works must not keep the folder held after
    // the run, or after its launcher was killed.
    int fd;
    do {
        fd = ::open(nativeName(gameFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = systemErrorText(errno) + QStringLiteral(": ") + shownName(gameFolder);
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_fd = fd;
        m_state = State::Held;
        return;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        m_state = State::Busy;
    } else {
        m_error = systemErrorText(error) + QStringLiteral(": ") + shownName(gameFolder);
    }
}

FolderHold::FolderHold(FolderHold&& other) noexcept
    : m_fd(other.m_fd), m_state(other.m_state), m_error(std::move(other.m_error))
{
    other.m_fd = -1;
    other.m_state = State::Unavailable;
}

FolderHold& FolderHold::operator=(FolderHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_state = other.m_state;
        m_error = std::move(other.m_error);
        other.m_fd = -1;
        other.m_state = State::Unavailable;
    }
    return *this;
}

FolderHold::~FolderHold()
{
    release();
}

void FolderHold::release()
{
    // Closing the only descriptor of the lock ends it.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_state == State::Held)
        m_state = State::Unavailable;
}

QString folderIdentity(const QString& gameFolder)
{
    if (const auto id = gameFolder.isEmpty() ? std::nullopt : nativefs::fileIdAt(gameFolder))
        return QStringLiteral("inode %1:%2").arg(id->first).arg(id->second);
    return QStringLiteral("path ") + QDir::cleanPath(gameFolder);
}

} // namespace zorvu::restore
