/*
 * Filesystem helpers built on the nativefs layer and raw POSIX folder reads. They cover system
 * error text, folder listing, copying, deleting and creating trees, file and folder sizes, and
 * Base64 MD5 digests. Paths and addresses are opened through a replaceable opener that is held
 * under a mutex, and the work is queued onto the application's event loop when one exists. A
 * folder digest is built in two steps: collect() walks the tree, skipping dot-named folders and
 * ".txt" files and guarding against link cycles. The files are then sorted by a backslash-joined
 * key and hashed in that order.
 */
#include "core/files/files.h"

#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/log/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace zorvu {

namespace {

// Each failed delete attempt is logged with its attempt number before the next one.
constexpr int kDeleteAttempts = 3;

} // namespace

QString systemErrorText(int error)
{
    // Decoded with the local 8-bit codec, as strerror gives locale text.
    return QString::fromLocal8Bit(std::strerror(error));
}

// Names come in readdir order, without "." and "..". An open or read failure gives nullopt, with
// errno in *error when that is given.
std::optional<QStringList> folderEntries(const QString& path, int* error)
{
    DIR* dir = ::opendir(nativeName(path).constData());
    if (!dir) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    QStringList names;
    // readdir returns null both at the end and on error; errno cleared before each call is the
    // only way to tell the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << nameFromNative(QByteArray(entry->d_name));
        errno = 0;
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error)
            *error = readError;
        return std::nullopt;
    }
    return names;
}

bool copyDirectory(const QString& source, const QString& target, QString* error)
{
    // Copying follows links inside the source.
    if (!nativefs::isFolder(source)) {
        if (error)
            *error = QStringLiteral("源目录不存在: %1").arg(shownName(source));
        return false;
    }
    return nativefs::copyTree(source, target, {}, nativefs::Links::Followed, error);
}

bool deleteDirectoryPath(const QString& path)
{
    // The kind is read again on each attempt; a missing path or a plain file counts as deleted and
    // returns true. Three failed removals give false.
    for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
        const nativefs::Kind kind = nativefs::entryAt(path).kind;
        // A file standing there is no folder to delete; a link goes, never followed.
        if (kind != nativefs::Kind::Folder && kind != nativefs::Kind::Link)
            return true;
        QStringList failures;
        if (nativefs::removeTree(path, &failures))
            return true;
        QStringList shown;
        for (const QString& failed : std::as_const(failures))
            shown << shownName(failed);
        ddErr(QStringLiteral("deleteDirectoryPath删除文件夹失败%1").arg(attempt),
              QStringLiteral("无法删除文件夹: %1 (%2)").arg(shownName(path), shown.join(QStringLiteral(", "))));
    }
    return false;
}

void deleteFilePath(const QString& path)
{
    for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
        const nativefs::Kind kind = nativefs::entryAt(path).kind;
        // A missing path or a folder is left alone without any log entry.
        if (kind != nativefs::Kind::File && kind != nativefs::Kind::Link)
            return;
        QString error;
        if (nativefs::removeFile(path, &error))
            return;
        ddErr(QStringLiteral("deleteFilePath删除文件失败%1").arg(attempt), QStringLiteral("无法删除文件: %1").arg(error));
    }
}

bool createDirectoryPath(const QString& path)
{
    return nativefs::makePath(path);
}

namespace {

// The opener is copied under the lock and called outside it, so a slow opener never blocks
// setUrlOpener().
QMutex openerMutex;
UrlOpener& opener()
{
    static UrlOpener instance;
    return instance;
}

QUrl toUrl(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl, QUrl::StrictMode);
    // A one-letter scheme is a Windows drive ("C:\..."), not an address.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(pathOrUrl);
}

void openNow(const QString& pathOrUrl)
{
    const QUrl url = toUrl(pathOrUrl);
    // Addresses from the service or from users may carry signatures in their query.
    const QString shown = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    const QString scheme = url.scheme().toLower();
    // Any scheme other than file, http or https is only logged, and in its stripped form.
    if (scheme != QLatin1String("file") && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        ddErr(QString(), QStringLiteral("不支持打开的地址: %1").arg(shown));
        return;
    }
    UrlOpener open;
    {
        QMutexLocker lock(&openerMutex);
        open = opener();
    }
    if (!open) {
        ddErr(QString(), QStringLiteral("没有可用的打开方式: %1").arg(shown));
        return;
    }
    if (!open(url))
        ddErr(QString(), QStringLiteral("无法打开: %1").arg(shown));
}

} // namespace

void setUrlOpener(UrlOpener newOpener)
{
    QMutexLocker lock(&openerMutex);
    opener() = std::move(newOpener);
}

void tryOpenDir(const QString& pathOrUrl)
{
    // With an application the open is queued and runs later on the application's thread, so this
    // returns before anything opens. Without one it runs at once.
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [pathOrUrl] { openNow(pathOrUrl); }, Qt::QueuedConnection);
        return;
    }
    openNow(pathOrUrl);
}

qint64 getFileSize(const QString& path)
{
    const nativefs::Entry entry = nativefs::targetAt(path);
    // A missing path and anything not a file both log and return 0, as an empty file would.
    if (entry.kind != nativefs::Kind::File) {
        dd(QStringLiteral("文件不存在:") + shownName(path));
        return 0;
    }
    return entry.size;
}

namespace {

// Adds file sizes through all nested folders; an unreadable folder adds 0 instead of failing.
qint64 sizeBelow(const QString& folder)
{
    qint64 total = 0;
    const std::optional<QStringList> names = folderEntries(folder);
    if (!names)
        return 0;
    for (const QString& name : *names) {
        const QString path = folder + QLatin1Char('/') + name;
        const nativefs::Entry entry = nativefs::entryAt(path);
        if (entry.kind == nativefs::Kind::File)
            total += entry.size;
        else if (entry.kind == nativefs::Kind::Folder)
            total += sizeBelow(path);
    }
    return total;
}

} // namespace

qint64 getDirectorySize(const QString& path)
{
    if (!nativefs::isFolder(path)) {
        dd(QStringLiteral("文件夹不存在:") + shownName(path));
        return 0;
    }
    return sizeBelow(path);
}

namespace {

QString toBase64(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toBase64());
}

bool addFile(QCryptographicHash& hash, const QString& path)
{
    QFile file;
    QString error;
    if (!nativefs::openForReading(file, path, &error) || !hash.addData(&file)) {
        // The error from openForReading is preferred; otherwise the message shows the path and the
        // file's own error string.
        ddErr(QStringLiteral("读取文件失败"), error.isEmpty() ? shownName(path) + QStringLiteral(" (") + file.errorString() + QLatin1Char(')') : error);
        return false;
    }
    return true;
}

struct Collected {
    QString sortKey;   // the path as the digest's order sees it, "\" between the parts
    QString path;
};

void collect(const QString& dirPath, const QString& sortKey, QSet<nativefs::FileId>& ancestors,
             std::vector<Collected>& files)
{
    // The root is tested too, so a root named ".cache" yields the digest of no data at all.
    const QString name = QString(dirPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')).last();
    if (name.startsWith(QLatin1Char('.'))) {
        dd(QStringLiteral("跳过.开头的文件:") + shownName(name));
        return;
    }
    // Links are followed; a link back to a folder being visited would never end.
    const std::optional<nativefs::FileId> key = nativefs::fileIdAt(dirPath);
    // ancestors holds only the folders on the current path and is emptied on the way back, so one
    // folder reached by two separate links is hashed twice.
    if (!key || ancestors.contains(*key))
        return;
    ancestors.insert(*key);

    const std::optional<QStringList> names = folderEntries(dirPath);
    for (const QString& entry : names.value_or(QStringList())) {
        const QString path = dirPath + QLatin1Char('/') + entry;
        // Root "/data" with entry "b/c.bin" gives the key "/data\b\c.bin"; only the order of these
        // keys matters, as names are never hashed.
        const QString entryKey = sortKey + QLatin1Char('\\') + entry;
        const nativefs::Kind kind = nativefs::targetAt(path).kind;
        if (kind == nativefs::Kind::File) {
            // Tested on the full path; a folder ending in ".txt" is still descended into.
            if (path.endsWith(QLatin1String(".txt"))) {
                dd(QStringLiteral("跳过.txt"));
                continue;
            }
            files.push_back({entryKey, path});
        } else if (kind == nativefs::Kind::Folder) {
            collect(path, entryKey, ancestors, files);
        }
    }
    ancestors.remove(*key);
}

} // namespace

QString calculateMD5(const QString& filePath)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!addFile(hash, filePath))
        return {};
    // The raw 16-byte digest in Base64 (24 characters), not hex.
    return toBase64(hash.result());
}

QString calculateMD5ByBytes(const QByteArray& bytes)
{
    return toBase64(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

QString calculateDirMD5(const QString& dirPath)
{
    if (!nativefs::isFolder(dirPath)) {
        ddErr(QStringLiteral("读取文件夹失败"), QStringLiteral("文件夹不存在: %1").arg(shownName(dirPath)));
        return {};
    }
    std::vector<Collected> files;
    QSet<nativefs::FileId> ancestors;
    // The root's own path seeds the sort key, so keys differ between roots but the order inside a
    // tree does not.
    collect(dirPath, dirPath, ancestors, files);
    // QString's operator< compares UTF-16 code units, the order the digest is defined by.
    std::sort(files.begin(), files.end(),
              [](const Collected& a, const Collected& b) { return a.sortKey < b.sortKey; });
    QCryptographicHash hash(QCryptographicHash::Md5);
    // One unreadable file makes the whole result empty. Only contents are hashed, so a renaming
    // that keeps the order leaves the digest unchanged.
    for (const Collected& file : files) {
        if (!addFile(hash, file.path))
            return {};
    }
    return toBase64(hash.result());
}

} // namespace zorvu
