#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QUrl;

namespace zorvu {

// Paths below may carry names that are not UTF-8 (native_names.h): the folder, file and
// digest functions reach the system through the names' bytes (native_files.h).

// The system's text for an errno value.
QString systemErrorText(int error);

// Names of a folder's entries in the order the file system lists them ("." and ".." left
// out), each as nameFromNative() gives its bytes; nullopt, with the errno value in `error`,
// when the folder cannot be listed.
std::optional<QStringList> folderEntries(const QString& path, int* error = nullptr);

// Copies the tree below `source` into `target` (created when missing; links followed,
// existing files replaced). Stops at the first failure and returns false with the reason in
// `error`; what was copied before stays. A missing source gives "源目录不存在: <source>" and
// creates nothing. Callers report the failure themselves.
bool copyDirectory(const QString& source, const QString& target, QString* error = nullptr);

// True when the folder is gone afterwards (also when it never existed). Three attempts in a
// row; each failed one is logged with its number. A link is removed, never followed.
bool deleteDirectoryPath(const QString& path);

// Removes the file when it exists; three attempts, each failure logged with its number.
void deleteFilePath(const QString& path);

// Creates the folder with every missing level; false when it cannot be made.
bool createDirectoryPath(const QString& path);

// Hands a folder or an http(s) address to the system's default handler, later, from the
// interface thread; failures are only logged. The opener is set by the application layer
// (core knows no desktop services); without one the attempt is logged as a failure.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
void tryOpenDir(const QString& pathOrUrl);

// Length in bytes; 0 when the file does not exist.
qint64 getFileSize(const QString& path);
// Sum of the lengths of all files below the folder, links not followed; 0 when missing.
qint64 getDirectorySize(const QString& path);

// MD5 digests in standard base64 (24 characters). These read whole files synchronously:
// run them in a worker for anything large. An unreadable file gives "" (logged).
QString calculateMD5(const QString& filePath);
QString calculateMD5ByBytes(const QByteArray& bytes);
// Digest of the contents of the folder's files, end to end in a fixed order: sorted by
// their paths written with "\" as the separator, compared by UTF-16 code units. Files
// ending in ".txt" and folders whose name begins with "." (the folder itself too) are left
// out. Backups send this value with every upload, so the order must not change.
// A missing folder or an unreadable file gives "" (logged).
QString calculateDirMD5(const QString& dirPath);

} // namespace zorvu
