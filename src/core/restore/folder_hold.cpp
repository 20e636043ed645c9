#include "core/restore/folder_hold.h"

#include "core/files/native_names.h"
#include "core/files/paths.h"
#include "core/restore/restore_engine.h"

#include <QDir>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvu::restore {

namespace {

// A path re-pointed this often while being taken is left for later.
constexpr int kAttempts = 8;

std::atomic<int>& folderLockError()
{
    static std::atomic<int> error{0};
    return error;
}

// 0, or the reason the lock was not taken.
int lockNow(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

int openNow(const QString& path, int flags)
{
    int fd;
    do {
        fd = ::open(nativeName(path).constData(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

QString realPathOf(const QString& path)
{
    char* real = ::realpath(nativeName(path).constData(), nullptr);
    if (!real)
        return {};
    const QString result = nameFromNative(QByteArray(real));
    std::free(real);
    return result;
}

QString identityOf(const nativefs::FileId& id)
{
    return QStringLiteral("inode %1:%2").arg(id.first).arg(id.second);
}

} // namespace

void setFolderLockError(int error)
{
    folderLockError() = error;
}

FolderHold::FolderHold(const QString& gameFolder)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        take(gameFolder);
        if (m_state == State::Busy || !m_id)
            return;
        // A link re-pointed (or a folder renamed) between opening and now: the hold counts
        // for the folder the path leads to after it was taken, or not at all.
        const QString real = realPathOf(gameFolder);
        if (leadsTo(real, m_id)) {
            m_path = real;
            return;
        }
        close();
        m_state = State::Unavailable;
        m_error.clear();
        m_id.reset();
    }
    // Moving at every try: not a folder to work on now.
    m_state = State::Busy;
    m_error = QStringLiteral("moved while being locked: ") + shownName(gameFolder);
}

void FolderHold::take(const QString& gameFolder)
{
    // Close-on-exec: a game started while a run works must not keep the folder held after
    // the run, or after its launcher was killed.
    QString folderReason;
    const int fd = openNow(gameFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            m_id = nativefs::FileId{quint64(st.st_dev), quint64(st.st_ino)};
            const int injected = folderLockError().load();
            const int error = injected != 0 ? injected : lockNow(fd);
            if (settle(fd, error))
                return;
            folderReason = nativefs::failure(error, gameFolder);
        } else {
            folderReason = nativefs::failure(errno, gameFolder);
            ::close(fd);
        }
    } else {
        folderReason = nativefs::failure(errno, gameFolder);
    }
    if (!m_id)
        m_id = nativefs::fileIdAt(gameFolder);
    if (!m_id) {
        m_error = folderReason;
        return;
    }
    // Every process of this user names the same file for the folder. It is never removed:
    // a process may hold it or wait to, and a new file by that name would be a second lock.
    QString reason;
    const QString dataDir = getAppSupportDir(&reason);
    if (!dataDir.isEmpty()) {
        const QString lockFile = dataDir + QStringLiteral("/game-folder-%1-%2.lock").arg(m_id->first).arg(m_id->second);
        const int lockFd = openNow(lockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW);
        if (lockFd >= 0) {
            const int error = lockNow(lockFd);
            if (settle(lockFd, error))
                return;
            reason = nativefs::failure(error, lockFile);
        } else {
            reason = nativefs::failure(errno, lockFile);
        }
    }
    m_error = folderReason + QStringLiteral("; ") + reason;
}

bool FolderHold::settle(int fd, int lockError)
{
    if (lockError == 0) {
        m_fd = fd;
        m_state = State::Held;
        return true;
    }
    ::close(fd);
    if (lockError == EWOULDBLOCK) {
        m_state = State::Busy;
        return true;
    }
    return false;
}

FolderHold::FolderHold(FolderHold&& other) noexcept
    : m_fd(other.m_fd), m_state(other.m_state), m_error(std::move(other.m_error)), m_path(std::move(other.m_path)),
      m_id(other.m_id)
{
    other.m_fd = -1;
    other.m_state = State::Unavailable;
    other.m_id.reset();
}

FolderHold& FolderHold::operator=(FolderHold&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_state = other.m_state;
        m_error = std::move(other.m_error);
        m_path = std::move(other.m_path);
        m_id = other.m_id;
        other.m_fd = -1;
        other.m_state = State::Unavailable;
        other.m_id.reset();
    }
    return *this;
}

FolderHold::~FolderHold()
{
    release();
}

void FolderHold::close()
{
    // Closing the only descriptor of the lock ends it.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FolderHold::release()
{
    close();
    if (m_state == State::Held)
        m_state = State::Unavailable;
}

QString folderIdentity(const QString& gameFolder)
{
    if (const auto id = gameFolder.isEmpty() ? std::nullopt : nativefs::fileIdAt(gameFolder))
        return identityOf(*id);
    return QStringLiteral("path ") + QDir::cleanPath(gameFolder);
}

bool leadsTo(const QString& path, const std::optional<nativefs::FileId>& id)
{
    return id && !path.isEmpty() && nativefs::fileIdAt(path) == id;
}

} // namespace zorvu::restore
