/*
 * File work done through POSIX calls on the bytes nativeName() gives, so that a name carrying
 * non-UTF-8 bytes reaches the entry it was listed from. Each stat result becomes an Entry through
 * entryOf(); the kind tests build on entryAt() (lstat, links not followed) or targetAt() (stat,
 * links followed). copyTree() seeds a list of source folder ids and recurses through copyBelow(),
 * which makes each target folder, records its id and copies files with copyFile(). removeTree()
 * removes children depth first before their folder. Most failures become text through failure(),
 * naming the path as shownName() spells it.
 */
#include "core/files/native_files.h"

#include "core/files/files.h"
#include "core/files/native_names.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvu::nativefs {

namespace {

// `result` is the stat call's return, and errno is read here, so this must run straight after that
// call with nothing in between. On failure `st` is never read. ENOENT and ENOTDIR give Missing
// with error 0; any other errno is kept, so a caller can tell "absent" from "could not look". The
// mask keeps the permission, setuid, setgid and sticky bits and drops the type bits.
Entry entryOf(int result, const struct stat& st)
{
    Entry entry;
    if (result != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            entry.error = errno;
        return entry;
    }
    if (S_ISREG(st.st_mode))
        entry.kind = Kind::File;
    else if (S_ISDIR(st.st_mode))
        entry.kind = Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        entry.kind = Kind::Link;
    else
        entry.kind = Kind::Other;
    entry.size = qint64(st.st_size);
    entry.mode = uint(st.st_mode & 07777);
    return entry;
}

// Always false, so callers can write `return failWith(...)`; a null `error` just drops the text.
bool failWith(QString* error, int code, const QString& path)
{
    if (error)
        *error = failure(code, path);
    return false;
}

// Plain concatenation, nothing normalised: a folder already ending in "/" gives "//".
QString joined(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

// The whole buffer, through short writes and interruptions.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        // write() may take fewer bytes than asked; the loop advances past what was written and
        // tries the rest.
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// One file's bytes and permissions into a new file at `to`; whatever stood there (a file, a
// link) is removed first, so nothing is written through a link.
bool copyFile(int fromFd, mode_t mode, const QString& from, const QString& to, QString* error)
{
    const QByteArray target = nativeName(to);
    struct stat st;
    // Removing a file or link first lets the O_EXCL open create a fresh entry. A folder standing
    // at `to` is left, so the open then fails with EEXIST, reported for `to`.
    if (::lstat(target.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(target.constData()) != 0)
        return failWith(error, errno, to);
    // O_EXCL fails rather than following a link made between the unlink and this open. 0600 keeps
    // the file private until fchmod sets the source's bits.
    const int toFd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (toFd < 0)
        return failWith(error, errno, to);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    bool ok = true;
    int code = 0;
    // The path named in the reason: `to`, except when reading the source fails.
    QString failed = to;
    for (;;) {
        const ssize_t n = ::read(fromFd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            code = errno;
            failed = from;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(toFd, buffer.constData(), n)) {
            ok = false;
            code = errno;
            break;
        }
    }
    // The source's permissions, as a copy keeps them; set after creation, past the umask.
    if (ok && ::fchmod(toFd, mode & 07777) != 0) {
        ok = false;
        code = errno;
    }
    // A close error counts only when nothing failed earlier, so the first cause is the one
    // reported.
    if (::close(toFd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    // A partly written copy is removed, so no truncated file stays under the target name.
    if (!ok) {
        ::unlink(target.constData());
        return failWith(error, code, failed);
    }
    return true;
}

FileId idOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// `ancestors`: the source folders on the way; `made`: the folders of the copy, which a
// followed link inside the source may lead into as well.
bool copyBelow(const QString& source, const QString& target, const QStringList& except, Links links,
               QList<FileId>& ancestors, QList<FileId>& made, QString* error)
{
    // The folder is made before listing, so an empty source folder is still copied.
    if (!makePath(target, error))
        return false;
    // Its id lets a followed link inside the source that leads into the copy (a target placed
    // below the source) be skipped at the check below.
    if (const std::optional<FileId> own = fileIdAt(target))
        made.append(*own);
    int code = 0;
    const std::optional<QStringList> names = folderEntries(source, &code);
    if (!names)
        return failWith(error, code, source);
    for (const QString& name : *names) {
        // Only the top call gets names in `except`; recursive calls pass an empty list.
        if (except.contains(name))
            continue;
        const QString from = joined(source, name);
        const QString to = joined(target, name);
        const QByteArray fromBytes = nativeName(from);
        struct stat st;
        if (::lstat(fromBytes.constData(), &st) != 0)
            return failWith(error, errno, from);
        if (S_ISLNK(st.st_mode)) {
            if (links == Links::AsLinks) {
                // The link's own text: a relative link stays relative.
                const QByteArray text = linkText(from);
                const QByteArray toBytes = nativeName(to);
                struct stat old;
                // A non-folder at `to` is removed; an unlink failure is not checked here and
                // surfaces as symlink's EEXIST.
                if (::lstat(toBytes.constData(), &old) == 0 && !S_ISDIR(old.st_mode))
                    ::unlink(toBytes.constData());
                // An empty text means readlink failed; EINVAL is reported since there is no errno
                // to give.
                if (text.isEmpty() || ::symlink(text.constData(), toBytes.constData()) != 0)
                    return failWith(error, text.isEmpty() ? EINVAL : errno, to);
                continue;
            }
            // Followed: what it leads to; a dangling link is passed over.
            if (::stat(fromBytes.constData(), &st) != 0)
                continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const FileId id = idOf(st);
            // A link back to a folder on the way, or into the copy, would never end.
            if (ancestors.contains(id) || made.contains(id))
                continue;
            // `ancestors` holds only the current chain and is popped after the recursion, so a
            // folder reached through two sibling links is copied under each name.
            ancestors.append(id);
            const bool ok = copyBelow(from, to, {}, links, ancestors, made, error);
            ancestors.removeLast();
            if (!ok)
                return false;
        } else if (S_ISREG(st.st_mode)) {
            const int fd = ::open(fromBytes.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return failWith(error, errno, from);
            // copyFile does not own `fd`; it is closed here whether the copy succeeded or not.
            const bool ok = copyFile(fd, st.st_mode, from, to, error);
            ::close(fd);
            if (!ok)
                return false;
        }
    }
    return true;
}

} // namespace

Entry entryAt(const QString& path)
{
    struct stat st;
    const int result = ::lstat(nativeName(path).constData(), &st);
    return entryOf(result, st);
}

Entry targetAt(const QString& path)
{
    struct stat st;
    const int result = ::stat(nativeName(path).constData(), &st);
    return entryOf(result, st);
}

// stat follows links, so a link and its target give the same id. On failure errno is left as stat
// set it, which copyTree reports.
std::optional<FileId> fileIdAt(const QString& path)
{
    struct stat st;
    if (::stat(nativeName(path).constData(), &st) != 0)
        return std::nullopt;
    return idOf(st);
}

bool exists(const QString& path)
{
    return entryAt(path).kind != Kind::Missing;
}

bool isFolder(const QString& path)
{
    return targetAt(path).kind == Kind::Folder;
}

bool isFile(const QString& path)
{
    return targetAt(path).kind == Kind::File;
}

bool isRealFolder(const QString& path)
{
    return entryAt(path).kind == Kind::Folder;
}

QString failure(int error, const QString& path)
{
    return systemErrorText(error) + QStringLiteral(": ") + shownName(path);
}

// The descriptor is opened from the native bytes and handed to QFile with AutoCloseHandle, so
// QFile closes it from then on; only when QFile refuses it is it closed here.
bool openForReading(QFile& file, const QString& path, QString* error)
{
    const int fd = ::open(nativeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failWith(error, errno, path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = shownName(path) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

std::optional<QByteArray> readFile(const QString& path, QString* error, qint64 limit)
{
    QFile file;
    if (!openForReading(file, path, error))
        return std::nullopt;
    const QByteArray bytes = limit >= 0 ? file.read(limit) : file.readAll();
    // read() and readAll() hand back what they got before an error, so the device's error state
    // decides whether the bytes are complete.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = shownName(path) + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// A failure names the destination, not `from`.
bool rename(const QString& from, const QString& to, QString* error)
{
    if (::rename(nativeName(from).constData(), nativeName(to).constData()) == 0)
        return true;
    return failWith(error, errno, to);
}

// ENOENT counts as success. unlink does not remove folders, so a folder here is reported as a
// failure.
bool removeFile(const QString& path, QString* error)
{
    if (::unlink(nativeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    return failWith(error, errno, path);
}

bool removeFolder(const QString& path, QString* error)
{
    if (::rmdir(nativeName(path).constData()) == 0)
        return true;
    return failWith(error, errno, path);
}

// Mode 0777 is narrowed by the process umask.
bool makeFolder(const QString& path, QString* error)
{
    if (::mkdir(nativeName(path).constData(), 0777) == 0)
        return true;
    return failWith(error, errno, path);
}

bool makePath(const QString& path, QString* error)
{
    if (isFolder(path))
        return true;
    const QByteArray bytes = nativeName(path);
    // Every level from the top, so that a level that exists is passed.
    for (qsizetype slash = bytes.indexOf('/', 1);; slash = bytes.indexOf('/', slash + 1)) {
        const QByteArray level = slash < 0 ? bytes : bytes.left(slash);
        // Empty levels and ones ending in "/" (from "//" in the path) are not made.
        if (!level.isEmpty() && !level.endsWith('/') && ::mkdir(level.constData(), 0777) != 0) {
            const int code = errno;
            struct stat st;
            // EEXIST is accepted only when the existing entry is, or leads to, a folder; otherwise
            // it is reported as ENOTDIR, naming the level that failed rather than the whole path.
            if (code != EEXIST || ::stat(level.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return failWith(error, code == EEXIST ? ENOTDIR : code, nameFromNative(level));
        }
        if (slash < 0)
            return true;
    }
}

// readlink neither adds a terminator nor reports truncation, so a result that fills the buffer may
// be cut: the buffer doubles (4096, 8192, ...) until the text comes back shorter than it. A
// failure, including a path that is no link, gives an empty array.
QByteArray linkText(const QString& path)
{
    const QByteArray bytes = nativeName(path);
    QByteArray text(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink(bytes.constData(), text.data(), size_t(text.size()));
        if (n < 0)
            return {};
        if (n < text.size())
            return text.left(n);
        text.resize(text.size() * 2);
    }
}

// The source's own id opens `ancestors`, so a link back to the top folder is passed over. fileIdAt
// follows links, so a source given as a link to a folder is copied from that folder; when it
// fails, errno still holds stat's reason.
bool copyTree(const QString& source, const QString& target, const QStringList& except, Links links, QString* error)
{
    const std::optional<FileId> top = fileIdAt(source);
    if (!top)
        return failWith(error, errno, source);
    QList<FileId> ancestors{*top};
    QList<FileId> made;
    return copyBelow(source, target, except, links, ancestors, made, error);
}

bool removeTree(const QString& path, QStringList* failures, bool ours)
{
    const QByteArray bytes = nativeName(path);
    struct stat st;
    // lstat, so a link is removed itself and never followed; an absent path counts as removed.
    if (::lstat(bytes.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    bool ok = true;
    if (S_ISDIR(st.st_mode)) {
        // Adding owner read, write and search lets the entries be listed and removed; the chmod
        // result is not checked, and a failure shows up in the steps below.
        if (ours && (st.st_mode & S_IRWXU) != S_IRWXU)
            ::chmod(bytes.constData(), (st.st_mode & 07777) | S_IRWXU);
        const std::optional<QStringList> names = folderEntries(path);
        if (!names) {
            ok = false;
        } else {
            for (const QString& name : *names)
                ok = removeTree(joined(path, name), failures, ours) && ok;
        }
        // rmdir is tried even when children stayed; it then fails and the folder is reported too.
        if (::rmdir(bytes.constData()) != 0 && errno != ENOENT)
            ok = false;
    } else if (::unlink(bytes.constData()) != 0 && errno != ENOENT) {
        ok = false;
    }
    // Children are recorded before their folders, so a failed entry's folders also appear, up to
    // 16 paths, each once.
    if (!ok && failures && failures->size() < 16 && !failures->contains(path))
        failures->append(path);
    return ok;
}

} // namespace zorvu::nativefs
