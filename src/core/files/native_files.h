#pragma once

// File work on a name's bytes. Paths are strings as nameFromNative() makes them (a name that
// is not UTF-8 carries its bytes); every call here hands the system nativeName() of the path,
// so such a name is listed, tested, read, moved, copied and removed as it is. Qt's file
// classes would turn the carried bytes into other ones and miss the file. Errors name the
// path as shownName() spells it.

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QFile;

namespace zorvu::nativefs {

enum class Kind { Missing, File, Folder, Link, Other };

struct Entry {
    Kind kind = Kind::Missing;
    qint64 size = 0;
    uint mode = 0;    // permission bits
    int error = 0;    // errno when the test failed; 0 for a plain absence (ENOENT, ENOTDIR)
};

// The entry itself; a link is a link.
Entry entryAt(const QString& path);
// What the path leads to, links followed (a dangling link is Missing).
Entry targetAt(const QString& path);

bool exists(const QString& path);        // any entry, a dangling link too
bool isFolder(const QString& path);      // a folder or a link to one
bool isFile(const QString& path);        // a file or a link to one
bool isRealFolder(const QString& path);  // a folder, not a link

// What the path leads to (links followed) as device and inode: one file or folder however it
// is spelled. nullopt, with errno set, when it cannot be looked at.
using FileId = QPair<quint64, quint64>;
std::optional<FileId> fileIdAt(const QString& path);

// The system's reason with the shown path: "<reason>: <path>".
QString failure(int error, const QString& path);

// Opens `file` (unopened, no name needed) on the path for reading; false with the reason.
bool openForReading(QFile& file, const QString& path, QString* error = nullptr);
// The whole file; nullopt with the reason. `limit` >= 0 reads at most that many bytes.
std::optional<QByteArray> readFile(const QString& path, QString* error = nullptr, qint64 limit = -1);

bool rename(const QString& from, const QString& to, QString* error = nullptr);
// A file or a link; absent already counts as removed.
bool removeFile(const QString& path, QString* error = nullptr);
// An empty folder.
bool removeFolder(const QString& path, QString* error = nullptr);
// One level; false when it cannot be made (also when the name is taken).
bool makeFolder(const QString& path, QString* error = nullptr);
// Every missing level; true when the path is (or leads to) a folder afterwards.
bool makePath(const QString& path, QString* error = nullptr);

// What a link holds, as written; empty when `path` is no link or cannot be read.
QByteArray linkText(const QString& path);

enum class Links { AsLinks, Followed };

// Copies the tree below `source` into `target` (created when missing; files already there
// replaced, never written through a link). Top-level names in `except` are left out. With
// Links::AsLinks a link is copied as the link it is; with Links::Followed what it leads to
// is copied, a folder reached again on its own path being passed over. Stops at the first
// failure with the reason.
bool copyTree(const QString& source, const QString& target, const QStringList& except, Links links,
              QString* error = nullptr);

// Removes a file, a link (never followed) or a folder with everything below it. Absent
// counts as removed. `failures` collects up to 16 paths that stayed. With `ours` (a tree
// the program made) a folder without write or search permission for its owner is made
// writable first; the player's own read-only folders are left as they are.
bool removeTree(const QString& path, QStringList* failures = nullptr, bool ours = false);

} // namespace zorvu::nativefs
