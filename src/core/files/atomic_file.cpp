#include "core/files/atomic_file.h"

#include "core/files/files.h"
#include "core/files/native_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvu {

namespace {

QMutex& writeMutex()
{
    static QMutex m;
    return m;
}
files::WriteFunction& writeRef()
{
    static files::WriteFunction w;
    return w;
}

ssize_t writeSome(int fd, const char* data, size_t size)
{
    files::WriteFunction custom;
    {
        QMutexLocker lock(&writeMutex());
        custom = writeRef();
    }
    return custom ? custom(fd, data, size) : ::write(fd, data, size);
}

mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

mode_t currentUmask()
{
    // umask can only be read by setting it; set it straight back.
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

// The rename needs only the folder's write permission; a plain write would have needed the
// file's own. A file the player made read-only (or, for the superuser, immutable) stays.
// A link whose target is missing is no such file: it is replaced as any link is.
int refusedReplacement(const QString& path)
{
    if (::faccessat(AT_FDCWD, nativeName(path).constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

// 0, or the reason the file did not take the name (EEXIST: taken).
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without it (a network one): a hard link never replaces either.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // Neither: the name is claimed by an exclusive create, then the file renamed over the
    // claim; no other writer of ours takes a claimed name.
    const int claim = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    const int error = errno;
    ::unlink(to.constData());
    return error;
}

// The lock tells a sweep of stale temporary files that this one is still being written; it
// ends with the process, so a killed writer's file is free to go. Another start's sweep may
// have taken the new file between its creation and its lock: then the lock is the sweep's
// (which removes the file) or the name leads elsewhere, and the writer makes a new one.
bool lockedUnderName(int fd, const QByteArray& name)
{
    // Where the file system keeps no locks, no sweep can take one either.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    struct stat own;
    struct stat named;
    return ::fstat(fd, &own) == 0 && ::lstat(name.constData(), &named) == 0 && own.st_dev == named.st_dev
        && own.st_ino == named.st_ino;
}

} // namespace

QString atomicTempTarget(const QString& entryName)
{
    static const QLatin1String suffix(".tmp");
    if (!entryName.startsWith(QLatin1Char('.')) || !entryName.endsWith(suffix))
        return {};
    const QStringView inner = QStringView(entryName).mid(1, entryName.size() - 1 - suffix.size());
    const qsizetype dot = inner.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == inner.size() - 1)
        return {};
    // The random part is a 64-bit number in base 36: at most 13 digits, lower case.
    const QStringView number = inner.mid(dot + 1);
    if (number.size() > 13)
        return {};
    for (const QChar c : number) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return {};
    }
    return inner.left(dot).toString();
}

int removeStaleAtomicTemps(const QString& folder, const std::function<bool(const QString& target)>& isTarget)
{
    int removed = 0;
    // Only regular files are taken below; names as their bytes, whatever they are.
    const QStringList names = folderEntries(folder).value_or(QStringList());
    for (const QString& name : names) {
        const QString target = atomicTempTarget(name);
        if (target.isEmpty() || !isTarget(target))
            continue;
        const QByteArray path = nativeName(folder + QLatin1Char('/') + name);
        struct stat st;
        // lstat: a link of that shape is somebody else's, never what the writer made.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // A writer still at work (another start of the program) holds its file locked.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

void files::setWriteFunction(WriteFunction write)
{
    QMutexLocker lock(&writeMutex());
    writeRef() = std::move(write);
}

bool syncFolder(const QString& path)
{
    const int fd = ::open(nativeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

AtomicFile::AtomicFile(const QString& path, std::optional<QFileDevice::Permissions> permissions)
    : m_path(path), m_permissions(permissions)
{
}

AtomicFile::~AtomicFile()
{
    cancelWriting();
}

bool AtomicFile::failWith(const QString& what, int error)
{
    m_failed = true;
    setErrorString(shownName(what) + QStringLiteral(": ") + systemErrorText(error));
    return false;
}

bool AtomicFile::open(OpenMode mode)
{
    if (m_fd >= 0 || !(mode & WriteOnly) || (mode & ReadOnly))
        return false;
    const QFileInfo info(m_path);
    mode_t fileMode = 0666 & ~currentUmask();
    struct stat st;
    if (m_permissions)
        fileMode = modeOf(*m_permissions);
    else if (::lstat(nativeName(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        fileMode = st.st_mode & 07777;
    if (const int refused = refusedReplacement(m_path))
        return failWith(m_path, refused);
    const QString folder = info.absolutePath();
    int createError = EAGAIN;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QString temp = folder + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
        const QByteArray name = nativeName(temp);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            createError = errno;
            break;
        }
        if (!lockedUnderName(fd, name)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_temp = temp;
    }
    if (m_fd < 0)
        return failWith(m_path, createError);
    // Set after creation: the umask must not narrow a mode asked for or kept.
    if (::fchmod(m_fd, fileMode) != 0) {
        const int error = errno;
        cancelWriting();
        return failWith(m_path, error);
    }
    m_written = 0;
    m_failed = false;
    return QIODevice::open(mode | Unbuffered);
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (m_fd < 0 || m_failed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = writeSome(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(m_path, errno);
            return -1;
        }
        if (n == 0) {
            failWith(m_path, ENOSPC);
            return -1;
        }
        done += n;
    }
    m_written += done;
    return done;
}

bool AtomicFile::commitWith(const std::function<int()>& takeName)
{
    if (m_fd < 0)
        return false;
    const auto fail = [this](int error) {
        const QString reason = m_path + QStringLiteral(": ") + systemErrorText(error);
        cancelWriting();
        m_failed = true;
        setErrorString(reason);
        return false;
    };
    if (m_failed) {
        const QString reason = errorString();
        cancelWriting();
        setErrorString(reason);
        return false;
    }
    if (::fsync(m_fd) != 0)
        return fail(errno);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return fail(errno);
    // Bytes accepted and not kept, as a full disk can do.
    if (st.st_size != m_written)
        return fail(ENOSPC);
    // The lock lives on in a second descriptor until the rename, so no sweep takes the file
    // between its close and its rename.
    const int lockHolder = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    const auto releaseLock = qScopeGuard([lockHolder] {
        if (lockHolder >= 0)
            ::close(lockHolder);
    });
    if (::close(m_fd) != 0) {
        m_fd = -1;
        return fail(errno);
    }
    m_fd = -1;
    if (const int error = takeName())
        return fail(error);
    m_temp.clear();
    QIODevice::close();
    // The rename is durable once the folder's entry is: a kill or power cut after this
    // keeps the new file.
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

bool AtomicFile::commit()
{
    return commitWith([this] {
        if (const int refused = refusedReplacement(m_path))
            return refused;
        return ::rename(nativeName(m_temp).constData(), nativeName(m_path).constData()) == 0 ? 0 : errno;
    });
}

bool AtomicFile::commitWithoutReplacing(const QStringList& names)
{
    return commitWith([this, &names] {
        int error = EEXIST;
        for (const QString& name : names) {
            error = renameWithoutReplacing(nativeName(m_temp), nativeName(name));
            if (error == 0)
                m_path = name;
            if (error != EEXIST)
                break;
        }
        return error;
    });
}

bool AtomicFile::verifyContent(const QByteArray& expected)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (::fsync(m_fd) != 0)
        return failWith(m_path, errno);
    QByteArray back(expected.size() + 1, '\0');
    qint64 got = 0;
    while (got < back.size()) {
        const ssize_t n = ::pread(m_fd, back.data() + got, size_t(back.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(m_path, errno);
        if (n == 0)
            break;
        got += n;
    }
    back.truncate(got);
    if (back != expected)
        return failWith(m_path, ENOSPC);
    return true;
}

void AtomicFile::cancelWriting()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(nativeName(m_temp).constData());
        m_temp.clear();
    }
    if (isOpen())
        QIODevice::close();
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         std::optional<QFileDevice::Permissions> permissions)
{
    AtomicFile file(path, permissions);
    const auto fail = [&] {
        if (error)
            *error = file.errorString().isEmpty() ? path : file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return fail();
    if (!file.verifyContent(bytes))
        return fail();
    return file.commit() || fail();
}

} // namespace zorvu
