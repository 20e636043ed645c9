#pragma once

// Replacing a file so that it is either the old file or the whole new one, also on a disk
// that fills up or a process that is killed: the bytes go to a temporary file beside the
// target, which is flushed, synced and checked on disk (its size, and for whole-buffer
// writes its content) before it is renamed over the target; the folder is synced after.
// QSaveFile is not enough: with little space left its commit() can succeed and leave a
// shorter file, as its last flush fails while closing.

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace zorvu {

class AtomicFile : public QIODevice {
public:
    // `permissions`: the new file's mode; without it an existing file's mode is kept, and a
    // new file gets 0666 less the umask. A link standing at `path` is replaced by the file,
    // never written through. An existing file the process may not write (read-only, or
    // immutable) is refused as a plain write would refuse it: open() or commit() fails.
    explicit AtomicFile(const QString& path, std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    ~AtomicFile() override;   // an uncommitted file is discarded

    // Opens the temporary file (write only).
    bool open(OpenMode mode = WriteOnly) override;
    // Flush, sync, size check, rename, folder sync. False, with the system's reason in
    // errorString(), when any step or an earlier write failed; the target is then untouched.
    bool commit();
    // As commit(), but never replaces a file, also against another process committing at
    // the same moment: the file takes the first of `names` (paths in the target's folder)
    // that is free, and fileName() gives it from then on. False with the reason, the
    // temporary file dropped, when every name is taken or the rename fails.
    bool commitWithoutReplacing(const QStringList& names);
    // Syncs the temporary file and reads it back: false (and the write failed) unless it
    // holds exactly `expected`. For small files written whole.
    bool verifyContent(const QByteArray& expected);
    // Drops the temporary file; the target stays as it was.
    void cancelWriting();

    QString fileName() const { return m_path; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool failWith(const QString& what, int error);
    // Flush, sync, size check and close, then `takeName` (0 or the system's reason), then
    // the folder sync.
    bool commitWith(const std::function<int()>& takeName);

    QString m_path;
    QString m_temp;
    std::optional<QFileDevice::Permissions> m_permissions;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_failed = false;
};

// Writes `bytes` as the whole content of `path` through AtomicFile, then reads the file back
// and compares it before the rename. False with the reason in `error` (path included).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The temporary files a killed AtomicFile leaves behind: ".<target>.<base-36 number>.tmp".
// Gives the target's name when `entryName` has exactly that shape, an empty string otherwise.
QString atomicTempTarget(const QString& entryName);
// Removes the temporary files of interrupted writes in `folder` whose target name `isTarget`
// accepts. Only regular files are removed; a link or a folder of that shape is left, and
// nothing is followed. A file whose writer still runs (it holds the file locked) stays.
// Returns how many were removed.
int removeStaleAtomicTemps(const QString& folder, const std::function<bool(const QString& target)>& isTarget);

// Syncs a folder, so that a rename or a new entry in it survives a crash.
bool syncFolder(const QString& path);

namespace files {
// Test seam: the call that writes bytes to the temporary file (as ::write). A disk that
// accepts bytes and keeps none is one that returns `size` and does nothing. Empty restores
// ::write.
using WriteFunction = std::function<ssize_t(int fd, const void* data, size_t size)>;
void setWriteFunction(WriteFunction write);
} // namespace files

} // namespace zorvu
