#pragma once

// One restore, install or repair at a time per game folder, across processes: a second
// launcher (another session with the same home, or one that single instance let through)
// sees the folder taken. The hold is an flock on the game folder itself, so every spelling
// of the folder (a link, another client type's path) reaches the one lock, and creating or
// removing the working folder inside it never splits it. Where the folder gives no lock (a
// file system that keeps none, a folder that cannot be opened), the lock is taken on a file
// in the launcher's data folder named by the folder's device and inode, which every process
// of the user reaches alike. It goes with its process: a killed run leaves its folder free
// for the next repair. Internal to the restore engine.
//
// A hold also pins down which folder it has: the real path that led to it once taken. A run
// or repair works by that path alone, and checks that it still leads to the held folder
// before each move, since a link may be re-pointed or the folder renamed meanwhile.

#include "core/files/native_files.h"

#include <QString>

#include <optional>

namespace zorvu::restore {

class FolderHold {
public:
    enum class State {
        Held,         // this hold has the folder
        Busy,         // a run or repair (here or in another process) has it
        Unavailable,  // neither the folder nor the data folder's lock file could be locked
    };

    FolderHold() = default;
    // Tries once, never waits (a folder that moved while being taken is tried again).
    explicit FolderHold(const QString& gameFolder);
    FolderHold(FolderHold&& other) noexcept;
    FolderHold& operator=(FolderHold&& other) noexcept;
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    ~FolderHold();

    State state() const { return m_state; }
    bool isBusy() const { return m_state == State::Busy; }
    // Unavailable: the system's reasons.
    QString error() const { return m_error; }
    // The real path (no link in it) that led to the folder when it was taken, also when
    // Unavailable; empty when the folder could not be looked at.
    QString path() const { return m_path; }
    // That folder's device and inode.
    std::optional<nativefs::FileId> folderId() const { return m_id; }
    void release();

private:
    void take(const QString& gameFolder);
    // Held (keeping `fd`) or Busy for a lock answer that decides; otherwise closes `fd`.
    bool settle(int fd, int lockError);
    void close();

    int m_fd = -1;   // the folder's, or the lock file's
    State m_state = State::Unavailable;
    QString m_error;
    QString m_path;
    std::optional<nativefs::FileId> m_id;
};

// The folder itself (device and inode), whatever path names it; a folder that cannot be
// looked at is known by its cleaned path.
QString folderIdentity(const QString& gameFolder);

// Whether `path` still leads to the folder `id` names; never for a folder known by no id.
bool leadsTo(const QString& path, const std::optional<nativefs::FileId>& id);

} // namespace zorvu::restore
