#pragma once

// The file work of a restore, run on worker threads: the plan of targets, staging, the
// journalled swap and its undo. Internal to the restore engine.

#include "core/archive/archive_jobs.h"
#include "core/files/native_files.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace zorvu::restore {

// One place below the game folder that the swap replaces.
struct Target {
    QString relPath;         // below the game folder, "/" separated
    QString staged;          // absolute staging folder; empty: only moved aside
    bool filesOnly = false;  // the staged folder's top-level files go in one by one
    QString asideFile;       // filesOnly: a file moved aside as well (macros-cache.txt)
    QString copyFrom;        // copied into `staged` before unpacking (absolute; may not exist)
    QStringList copyExcept;  // top-level names left out of that copy
};

// One archive to unpack into staging. Jobs with the same `serial` run one after another
// in list order.
struct StageJob {
    int item = -1;           // index into the selected items
    QString archive;
    QString dest;
    QString fileName;        // kind 5: every entry written under this name
    QString match;           // only entries whose stored name contains this (empty: all)
    QString serial;
};

// The shared character's ElvUI profile lines copied for one local character, in the staged
// account settings, so that the swap brings them in with everything else.
struct ProfileCopy {
    QString folder;   // the staged SavedVariables
    QString newName, newRealm, oldName, oldRealm;
};

struct Plan {
    QString gameFolder;      // the held folder's real path
    // The held folder: the swap and its undo move nothing once `gameFolder` leads elsewhere.
    std::optional<nativefs::FileId> folderId;
    QString workDir;
    QString newDir;
    QList<Target> targets;
    QList<StageJob> jobs;
    // Staged folders that receive the request's staged files.
    QStringList markedFolders;
    QList<QPair<QString, QByteArray>> stagedFiles;
    // Kind 4 replaces every folder directly in Interface but the add-on folder.
    bool replaceTextures = false;
    // Made once every archive has unpacked, in this order.
    QList<ProfileCopy> profileCopies;
};

struct StageOutcome {
    bool ok = false;
    QList<int> failedItems;   // items whose archive did not unpack (or copy failed)
    QStringList failedArchives;   // damaged or hostile: to be downloaded again
    QString writeError;           // the system's reason when the game folder took no more
    QString error;
};

// Builds every staged target (copies, then the archives, at most 8 at once, then the
// staged files and the profile copies). Removes the working folder on failure. `progress`
// gets each finished archive, from any thread.
StageOutcome stage(const Plan& plan, const std::function<void(int done, int total)>& progress);

struct SwapOutcome {
    bool ok = false;
    bool restored = true;    // on failure: the old content is back in place
    bool untouched = false;  // on failure: no move was made
    bool diskFull = false;   // stopped before the first move for want of free space
    QString error;
};

// Checks the free space, writes the journal (read back before the first move) and swaps
// the staged targets in; on a refused move undoes the moves made so far. The journal's
// name then records "done" or "undone" before the working folder is cleared, the journal
// last; what cannot be removed is set aside for a later repair, never left in the way.
// Once the game folder's path leads to another folder than the held one, it stops where it
// is and keeps the journal (not restored).
SwapOutcome swap(const Plan& plan, const std::function<void(int done, int total)>& progress);

// Removes a folder tree, links as links.
bool removeTree(const QString& path);

// One plain path segment: not empty, not "." or "..", no "/", "\", ":" or control character,
// and short enough for a file system.
bool isPlainSegment(const QString& name);

// A safety copy's name: "Zorvu备份 " + Interface, Fonts or WTF + " yyyy-MM-dd HH-mm-ss.tbz",
// or with " (n)" before ".tbz" where an earlier copy took that name.
bool isSafetyCopyName(const QString& name);

// Removes what a killed write left in the places a run writes: the temporary files of the
// safety copies in the game folder and those of an ElvUI rewrite in the accounts'
// SavedVariables, matched by the writer's exact name pattern.
void removeInterruptedWrites(const QString& gameFolder);

// The chosen local accounts with every realm and character the game folder holds for them
// now added to those given, which stay whether found or not: a list read while a killed
// run held a character folder aside lacks it. nullopt with the reason when the account
// folders cannot be read.
std::optional<QList<WtfAccount>> withCharactersOnDisk(const QString& gameFolder, QList<WtfAccount> accounts,
                                                      QString* error);

// Game folders a run works on, from before its own repair until it has finished; a folder
// may be claimed more than once. Never blocks on a repair.
void claimFolder(const QString& gameFolder);
void releaseFolder(const QString& gameFolder);

// repairGameFolder, unless a run has claimed the folder (it repairs the folder itself before
// staging): the start-up repair must not clear a run's staging or undo its swap. A folder
// held in another process (FolderHold) is left alone too.
bool repairUnlessClaimed(const QString& gameFolder);

// repairGameFolder for the run that holds the folder already: `gameFolder` is the real path
// the hold resolved, `folderId` the held folder.
bool repairHeldFolder(const QString& gameFolder, const std::optional<nativefs::FileId>& folderId);

// Hooks for tests (see restore_engine.h).
void callStepHook(const char* step, int index);

} // namespace zorvu::restore
