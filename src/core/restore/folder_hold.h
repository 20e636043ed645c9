#pragma once

// One restore, install or repair at a time per game folder, across processes: a second
// launcher (another session with the same home, or one that single instance let through)
// sees the folder taken. The hold is an flock on the game folder itself, so every spelling
// of the folder (a link, another client type's path) reaches the one lock, and creating or
// removing the working folder inside it never splits it. It goes with its process: a
// killed run leaves its folder free for the next repair. Internal to the restore engine.

#include <QString>

namespace zorvu::restore {

class FolderHold {
public:
    enum class State {
        Held,         // this hold has the folder
        Busy,         // a run or repair (here or in another process) has it
        Unavailable,  // the folder cannot be opened or its file system keeps no locks
    };

    FolderHold() = default;
    // Tries once, never waits.
    explicit FolderHold(const QString& gameFolder);
    FolderHold(FolderHold&& other) noexcept;
    FolderHold& operator=(FolderHold&& other) noexcept;
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    ~FolderHold();

    State state() const { return m_state; }
    bool isBusy() const { return m_state == State::Busy; }
    // Unavailable: the system's reason.
    QString error() const { return m_error; }
    void release();

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
    QString m_error;
};

// The folder itself (device and inode), whatever path names it; a folder that cannot be
// looked at is known by its cleaned path.
QString folderIdentity(const QString& gameFolder);

} // namespace zorvu::restore
