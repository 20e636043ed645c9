#pragma once

// Restores backup archives (and installs shared ones) into a game folder so that no
// failure, cancel or kill loses data: checks, optional safety copy, download addresses,
// downloads into the restore cache, staging of every target inside
// "<game folder>/.zorvu-restore/new", then a journalled swap made of renames only.
// A journal left behind by a killed run is replayed before the next run and at start-up.
//
// Runs belong to the process-wide RestoreEngine, never to a dialog: closing a dialog does
// not stop a run (cancel() does). Runs of one game folder wait for each other, also when
// two client types name it differently and when the other run is in another process.

#include "core/archive/archive_jobs.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace zorvu {

// What a run restores. The items are the backup's (or share's) content items: kind `type`,
// `name`, `serverName` (realm), `username` (account), `charName`, `awsKey`; the other
// fields are ignored and the engine fills `preSignURL` and `archivePath` itself.
struct RestoreRequest {
    // The game folder is the folder of this type's client path.
    int clientVersionType = 0;
    QList<CompressClass> items;

    // The selection, as the restore dialog's ticks give it. Kinds 2, 3 and 6 need
    // `accountSettings` and their account in `accounts`.
    bool addons = true;            // kind 1
    bool accountSettings = true;   // kinds 2, 3, 6
    QStringList accounts;          // ticked accounts
    bool textures = true;          // kind 4
    bool fonts = true;             // kind 5
    bool backupFirst = true;       // pack Interface / Fonts / WTF into the game folder first
                                   // (through links; an earlier copy's name is never reused)

    // Install: kinds 1 and 4 are laid over Interface/AddOns/<name> and Interface/<name>
    // one folder each (the existing folder is copied into staging first, so files the
    // archive lacks stay) instead of replacing AddOns and every texture folder.
    bool overlay = false;
    // Files (plain names, bytes) written into every staged kind-1 and kind-4 folder before
    // the swap, such as an install's "version2.txt".
    QList<QPair<QString, QByteArray>> stagedFiles;

    // Install of a shared configuration: kinds 2 and 3 go to these local accounts (realms
    // and characters as scanned, and those the folder holds for them once the run's repair
    // is done) instead of each item's own account, and `accounts` is not read; none given,
    // they take none. With `accountSettings`, each account's
    // SavedVariables is rebuilt from the kind-2 archives in item order, and each of its
    // characters keeps its files and takes its SavedVariables from the kind-3 archives'
    // entries holding "SavedVariables": emptied where the share holds no such archive.
    // Every kind-3 item's ElvUI profile is copied to each local character in the staged
    // account settings, so the swap commits it with the rest. The safety copy of WTF is
    // made whenever accounts are given. Kind 6 is left out.
    std::optional<QList<WtfAccount>> localAccounts;
    // Notices say "安装" where a restore says "恢复".
    bool install = false;
    // An address request that fails with an error (no reply, or one that cannot be read;
    // not a reply that lacks addresses) ends the run without a notice of its own: the
    // result's `requestError` holds the error for a caller that words it itself.
    bool requestErrorsToCaller = false;
};

enum class RestorePhase {
    Waiting,      // another run (or repair) of the same game folder is under way
    Checking,
    BackingUp,    // safety copy: n/N packing jobs
    Preparing,    // download addresses
    Downloading,  // n/N archives in the cache (cached ones count at once)
    Staging,      // n/N archives unpacked into staging
    Swapping,     // n/N moves
    Done,
};

struct RestoreResult {
    enum class Outcome { Success, Failed, Cancelled };
    Outcome outcome = Outcome::Failed;
    // The notice raised (error notice through errAlert, already shown): empty for success
    // and cancel.
    QString notice;
    // Items named in the notice: failed downloads, archives that did not unpack.
    QStringList failedItems;
    // Set only with RestoreRequest::requestErrorsToCaller: the failed request's error.
    QString requestError;
    bool ok() const { return outcome == Outcome::Success; }
};

// One run. Lives until it has finished, then deletes itself later: connect with a
// context object of your own.
class RestoreRun : public QObject {
    Q_OBJECT
public:
    // No later step starts; a safety copy, downloads or staging under way finish, then the
    // staging is removed; a swap once begun completes or rolls back.
    void cancel();
    bool isCancelled() const;
    RestorePhase phase() const;
    QString gameFolder() const;

signals:
    void phaseChanged(zorvu::RestorePhase phase);
    // Counts of the current phase (BackingUp, Downloading, Staging, Swapping); the swap's
    // moves come too fast to show each, so it may skip to its latest count.
    void progress(zorvu::RestorePhase phase, int done, int total);
    void finished(const zorvu::RestoreResult& result);

private:
    friend class RestoreEngine;
    friend class RestoreRunPrivate;
    explicit RestoreRun(QObject* parent);
    ~RestoreRun() override;
    std::unique_ptr<class RestoreRunPrivate> d;
};

class RestoreEngine : public QObject {
    Q_OBJECT
public:
    static RestoreEngine& instance();

    // Starts (or queues behind a run of the same game folder) a run. Interface thread.
    RestoreRun* start(const RestoreRequest& request);

    // Runs under way or waiting.
    int activeRuns() const;

    // Repairs every configured client folder holding ".zorvu-restore", off the interface
    // thread (start-up); a folder a run works on, here or in another process, is left to
    // that run's own repair. The future ends once every folder was seen to.
    static QFuture<void> repairConfiguredClientsAsync();

private:
    RestoreEngine();
    void launchNext();
    friend class RestoreRunPrivate;
    QList<QPointer<RestoreRun>> m_runs;
};

namespace restore {

// The items a request selects, in order (`log`: note the ones left out for their kind).
QList<CompressClass> selectedItems(const RestoreRequest& request, bool log = false);

// The working folder below the game folder.
inline constexpr char kWorkDirName[] = ".zorvu-restore";

// Leaves `gameFolder` as it was before an interrupted run: in phase "swapping" every
// recorded move that happened is undone in reverse and the notice "上次恢复未完成，已还原原有
// 数据" raised; after "done" or "undone" the working folder is cleared. Safe to run again
// after a kill at any point. False, with the notice "上次恢复未完成，原有数据未能还原", when
// something could not be put back or the journal cannot be read beside moved-aside
// content: then nothing is deleted and the working folder stays for the next attempt.
// Leftovers that an earlier run could not remove are tried again. A folder that a run or
// repair holds, in this process or another, is left to it (true). Blocking: not on the
// interface thread for anything large.
bool repairGameFolder(const QString& gameFolder);

// The clock naming the safety copies; tests fix it.
void setClock(std::function<QDateTime()> clock);

// Test seams: called on the worker thread after each staged archive ("staged", index), once
// the journal reads back ("journal", 0), after each swap move ("moved", index), once the
// swap is recorded as done ("committed", 0), after each undo step ("undone", move index),
// once an undo is recorded ("reverted", 0), after each removal while clearing the
// working folder ("cleaned", index) and once a repair has its folder ("repair", 0), so a
// test program can stop there; and a rename function that may refuse a move (returns false
// with the reason).
using StepHook = std::function<void(const char* step, int index)>;
void setStepHook(StepHook hook);
using RenameFunction = std::function<bool(const QString& from, const QString& to, QString* error)>;
void setRenameFunction(RenameFunction rename);
// Free bytes on the volume of a path (-1: unknown); empty restores the real check.
using FreeSpaceFunction = std::function<qint64(const QString& path)>;
void setFreeSpaceFunction(FreeSpaceFunction freeSpace);
// Lists folders that are cleared in reverse name order instead of name order.
void setReverseListing(bool reversed);
// The game folder's own lock answers this error (0: the system's answer), as on a file
// system that keeps no folder locks (ENOLCK).
void setFolderLockError(int error);

} // namespace restore

} // namespace zorvu
