#include "core/files/files.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QSet>
#include <QUrl>

#include "core/files/native_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace zorvu {

namespace {

constexpr int kDeleteAttempts = 3;

QString relativeTarget(const QDir& source, const QString& entry, const QString& target)
{
    return target + QLatin1Char('/') + source.relativeFilePath(entry);
}

// A name in bytes that are not UTF-8 is listed with U+FFFD in their place, and that spelling
// leads nowhere: whether the entry it was listed for still stands shows only in a listing
// of the deepest folder on the way that does exist.
bool standsUnderUndecodableName(const QString& path)
{
    QFileInfo entry(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!entry.fileName().isEmpty()) {
        const QString parent = entry.path();
        struct stat st;
        if (::lstat(QFile::encodeName(parent).constData(), &st) != 0) {
            entry = QFileInfo(parent);
            continue;
        }
        const QString name = entry.fileName();
        if (!name.contains(QChar::ReplacementCharacter))
            return false;
        const std::optional<QStringList> names = folderEntries(parent);
        // Unlisted, it may still stand.
        return !names || names->contains(name);
    }
    return false;
}

} // namespace

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QStringList> folderEntries(const QString& path, int* error)
{
    DIR* dir = ::opendir(nativeName(path).constData());
    if (!dir) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    QStringList names;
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
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QFileInfo(source).isDir())
        return fail(QStringLiteral("源目录不存在: %1").arg(source));
    if (!QDir().mkpath(target))
        return fail(QStringLiteral("无法创建目录: %1").arg(target));

    const QDir sourceDir(source);
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info = it.fileInfo();
        const QString to = relativeTarget(sourceDir, entry, target);
        if (info.isDir()) {
            if (!QDir().mkpath(to))
                return fail(QStringLiteral("无法创建目录: %1").arg(to));
        } else if (info.isFile()) {
            if (!QDir().mkpath(QFileInfo(to).absolutePath()))
                return fail(QStringLiteral("无法创建目录: %1").arg(QFileInfo(to).absolutePath()));
            QFileInfo existing(to);
            if ((existing.exists() || existing.isSymLink()) && !QFile::remove(to))
                return fail(QStringLiteral("无法覆盖文件: %1").arg(to));
            QFile file(entry);
            if (!file.copy(to))
                return fail(QStringLiteral("无法复制文件: %1 -> %2 (%3)").arg(entry, to, file.errorString()));
        }
    }
    return true;
}

bool deleteDirectoryPath(const QString& path)
{
    for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
        const QFileInfo info(path);
        bool gone;
        bool undecodable = false;
        if (info.isSymLink()) {
            // Removing through a link would empty the folder it points to.
            gone = QFile::remove(path) || !QFileInfo(path).isSymLink();
        } else if (!info.isDir()) {
            undecodable = !info.exists() && standsUnderUndecodableName(path);
            gone = !undecodable;
        } else {
            gone = QDir(path).removeRecursively() || !QFileInfo::exists(path);
        }
        if (gone)
            return true;
        ddErr(QStringLiteral("deleteDirectoryPath删除文件夹失败%1").arg(attempt),
              QStringLiteral("无法删除文件夹: %1").arg(path)
                  + (undecodable ? QStringLiteral(" (its name is not valid UTF-8)") : QString()));
    }
    return false;
}

void deleteFilePath(const QString& path)
{
    for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
        const QFileInfo info(path);
        if (!info.isSymLink() && !info.isFile())
            return;
        QFile file(path);
        if (file.remove())
            return;
        ddErr(QStringLiteral("deleteFilePath删除文件失败%1").arg(attempt),
              QStringLiteral("无法删除文件: %1 (%2)").arg(path, file.errorString()));
    }
}

bool createDirectoryPath(const QString& path)
{
    return QDir().mkpath(path);
}

namespace {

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
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [pathOrUrl] { openNow(pathOrUrl); }, Qt::QueuedConnection);
        return;
    }
    openNow(pathOrUrl);
}

qint64 getFileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        dd(QStringLiteral("文件不存在:") + path);
        return 0;
    }
    return info.size();
}

qint64 getDirectorySize(const QString& path)
{
    if (!QFileInfo(path).isDir()) {
        dd(QStringLiteral("文件夹不存在:") + path);
        return 0;
    }
    qint64 total = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && !info.isSymLink())
            total += info.size();
    }
    return total;
}

namespace {

QString toBase64(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toBase64());
}

bool addFile(QCryptographicHash& hash, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        ddErr(QStringLiteral("读取文件失败"), QStringLiteral("%1 (%2)").arg(path, file.errorString()));
        return false;
    }
    return true;
}

struct Collected {
    QString sortKey;   // the path as the digest's order sees it, "\" between the parts
    QString path;
};

void collect(const QString& dirPath, const QString& sortKey, QSet<QString>& ancestors,
             std::vector<Collected>& files)
{
    const QString name = QString(dirPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')).last();
    if (name.startsWith(QLatin1Char('.'))) {
        dd(QStringLiteral("跳过.开头的文件:") + name);
        return;
    }
    // Links are followed; a link back to a folder being visited would never end.
    const QString canonical = QFileInfo(dirPath).canonicalFilePath();
    if (ancestors.contains(canonical))
        return;
    ancestors.insert(canonical);

    const QFileInfoList entries = QDir(dirPath).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString path = dirPath + QLatin1Char('/') + entry.fileName();
        const QString key = sortKey + QLatin1Char('\\') + entry.fileName();
        if (entry.isFile()) {
            if (path.endsWith(QLatin1String(".txt"))) {
                dd(QStringLiteral("跳过.txt"));
                continue;
            }
            files.push_back({key, path});
        } else if (entry.isDir()) {
            collect(path, key, ancestors, files);
        }
    }
    ancestors.remove(canonical);
}

} // namespace

QString calculateMD5(const QString& filePath)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!addFile(hash, filePath))
        return {};
    return toBase64(hash.result());
}

QString calculateMD5ByBytes(const QByteArray& bytes)
{
    return toBase64(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

QString calculateDirMD5(const QString& dirPath)
{
    if (!QFileInfo(dirPath).isDir()) {
        ddErr(QStringLiteral("读取文件夹失败"), QStringLiteral("文件夹不存在: %1").arg(dirPath));
        return {};
    }
    std::vector<Collected> files;
    QSet<QString> ancestors;
    collect(dirPath, dirPath, ancestors, files);
    // QString's operator< compares UTF-16 code units, the order the digest is defined by.
    std::sort(files.begin(), files.end(),
              [](const Collected& a, const Collected& b) { return a.sortKey < b.sortKey; });
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const Collected& file : files) {
        if (!addFile(hash, file.path))
            return {};
    }
    return toBase64(hash.result());
}

} // namespace zorvu
