#pragma once

#include <QString>

namespace zorvu {

// The program's own folders. Each creates its folder when missing and returns its path
// without a trailing separator, or "" when the folder cannot be made or is not safe to use
// (the temporary tree must belong to the current user and is kept private to them).
QString getTemDir();                // <system temp>/zorvu
QString getCacheImageDir();         // <system temp>/zorvu/image_cache
QString getTemImageDir();           // <system temp>/zorvu/image
QString getAccountTempDir();        // <system temp>/zorvu/account
QString getBackupTempDir();         // <system temp>/zorvu/<current client type>/backup
QString getBackupRecoverTempDir();  // <system temp>/zorvu/<current client type>/backup_recover
QString getAppSupportDir(QString* error = nullptr); // the per-user application-data folder
// Where that folder belongs, whether or not it exists or may be used; nothing is made.
QString appSupportDirPath();

// What becomes of an existing folder of the user's that others may write into: made private
// and used, or refused where whatever another user put in it meanwhile must not be trusted.
enum class OpenFolder { MakePrivate, Refuse };

// Creates `path` (last level only, the parent must exist; or every level when `parents`)
// private to the user, or checks that an existing one belongs to the user and makes it
// private (or refuses it, see OpenFolder). Writes the reason to `error` on failure. Never
// logs: the logger relies on it.
bool ensurePrivateDir(const QString& path, bool parents, QString* error = nullptr,
                      OpenFolder open = OpenFolder::MakePrivate);

// The working folder the program's relative files (tools/..., zorvu_init.yaml) hang off.
QString workingDir();
// `relative` resolved against the working folder.
QString programPath(const QString& relative);

} // namespace zorvu
