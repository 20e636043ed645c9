/*
 * Creates and checks the program's folders: a private tree under the system temporary folder,
 * per-client-type folders inside it, the per-user application-data folder, and paths resolved
 * against the working folder. Every folder getter goes through ensurePrivateDir. On Unix,
 * ensurePrivateDir creates a missing folder with mode 0700 and then uses lstat to check that the
 * path is a real directory owned by the effective user, removing or refusing access for others. On
 * other systems it only creates the folder. Getters below the temporary tree first call getTemDir,
 * so if that root is unusable they all return "".
 */
#include "core/files/paths.h"

#include "core/files/files.h"
#include "core/settings/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorvu {

namespace {

// Sets `error` only when one is given, and returns false so the caller can return the result
// directly.
bool failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString ensured(const QString& path, bool parents, QString* error = nullptr)
{
    // Failure becomes an empty string, which is how every getter here signals an unusable folder.
    return ensurePrivateDir(path, parents, error) ? path : QString();
}

// A folder below the temporary tree, "" when the tree itself is not usable.
QString underTemDir(const QString& relative, bool parents = false)
{
    const QString base = getTemDir();
    return base.isEmpty() ? QString() : ensured(base + '/' + relative, parents);
}

QString perTypeDir(const char* leaf)
{
    // For example, client type 3 and leaf "backup" give "<temp tree>/3/backup". `parents` is true
    // because the numbered level may not exist yet.
    return underTemDir(QString::number(currentClientVersionType()) + '/' + QLatin1String(leaf), true);
}

} // namespace

bool ensurePrivateDir(const QString& path, bool parents, QString* error, OpenFolder open)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat inspects a symbolic link itself rather than following it, so the S_ISDIR check below
    // rejects links.
    if (::lstat(native.constData(), &st) != 0) {
        if (parents) {
            const QString parent = QFileInfo(path).absolutePath();
            if (parent != path && !QFileInfo::exists(parent) && !QDir().mkpath(parent))
                return failed(error, QStringLiteral("cannot create %1").arg(parent));
        }
        // EEXIST is accepted because the folder may appear between the lstat and the mkdir. The
        // second lstat then checks whatever is actually there.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return failed(error, QStringLiteral("cannot create %1: %2").arg(path, systemErrorText(errno)));
        if (::lstat(native.constData(), &st) != 0)
            return failed(error, QStringLiteral("cannot inspect %1").arg(path));
    }
    // A shared temporary folder lets another user plant the folder (or a link) first:
    // only a real folder of ours is used.
    if (!S_ISDIR(st.st_mode))
        return failed(error, QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != ::geteuid())
        return failed(error, QStringLiteral("%1 belongs to another user").arg(path));
    // With MakePrivate, write access for group or others is not refused here; the chmod below
    // removes it instead.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && open == OpenFolder::Refuse)
        return failed(error, QStringLiteral("%1 is open to others (mode 0%2)").arg(path, QString::number(st.st_mode & 07777, 8)));
    // For example, mode 0755 has bits inside 0077, so it becomes 0700. A folder that is already
    // 0700 skips the chmod.
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return failed(error, QStringLiteral("cannot make %1 private").arg(path));
    return true;
#else
    Q_UNUSED(open);
    // Without `parents`, an existing folder counts as success, since mkdir would fail on it.
    const bool ok = parents ? QDir().mkpath(path) : (QDir(path).exists() || QDir().mkdir(path));
    if (!ok)
        failed(error, QStringLiteral("cannot create %1").arg(path));
    return ok;
#endif
}

QString getTemDir()
{
    // The root is made without parents, so the system temporary folder itself must already exist.
    return ensured(QDir::tempPath() + QStringLiteral("/zorvu"), false);
}

QString getCacheImageDir()
{
    return underTemDir(QStringLiteral("image_cache"));
}

QString getTemImageDir()
{
    return underTemDir(QStringLiteral("image"));
}

QString getAccountTempDir()
{
    return underTemDir(QStringLiteral("account"));
}

QString getBackupTempDir()
{
    return perTypeDir("backup");
}

QString getBackupRecoverTempDir()
{
    return perTypeDir("backup_recover");
}

QString getAppSupportDir(QString* error)
{
    return ensured(appSupportDirPath(), true, error);
}

QString appSupportDirPath()
{
    // A fixed folder name, not the application name, so that every program of ours
    // (and the tests) finds the same settings.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zorvu");
}

QString workingDir()
{
    return QDir::currentPath();
}

QString programPath(const QString& relative)
{
    // For example, working folder "/opt/app" and "tools/../zorvu_init.yaml" give
    // "/opt/app/zorvu_init.yaml".
    return QDir::cleanPath(workingDir() + '/' + relative);
}

} // namespace zorvu
