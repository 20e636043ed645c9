/*
 * Keeps one process-wide table from folder path to a held flag and a queue of waiters. A hold is a
 * shared_ptr whose deleter clears the flag and posts grantNext, which hands a fresh hold to the
 * first waiter whose context still lives and drops the dead ones.
 */
#include "backup/folder_lease.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace zorvu {

namespace {

struct Waiter {
    QPointer<QObject> context;
    // Tells a null context given at acquire apart from one destroyed since then, so only the
    // latter is skipped.
    bool hadContext = false;
    std::function<void(FolderLease::Hold)> granted;
};

struct Folder {
    bool held = false;
    QList<Waiter> waiters;
};

QHash<QString, Folder>& folders()
{
    static QHash<QString, Folder> map;
    return map;
}

void grantNext(const QString& key);

FolderLease::Hold makeHold(const QString& key)
{
    folders()[key].held = true;
    return FolderLease::Hold(nullptr, [key](void*) {
        folders()[key].held = false;
        // Later, so a holder that lets go inside its own callback finishes first.
        QTimer::singleShot(0, [key] { grantNext(key); });
    });
}

void grantNext(const QString& key)
{
    Folder& folder = folders()[key];
    while (!folder.held && !folder.waiters.isEmpty()) {
        Waiter waiter = folder.waiters.takeFirst();
        if (waiter.hadContext && !waiter.context)
            continue;
        waiter.granted(makeHold(key));
        return;
    }
}

} // namespace

void FolderLease::acquire(const QString& folder, QObject* context, std::function<void(Hold)> granted)
{
    Folder& entry = folders()[folder];
    // A free folder with waiters still queues the newcomer, so arrival order holds between a
    // release and its posted grant.
    if (!entry.held && entry.waiters.isEmpty()) {
        granted(makeHold(folder));
        return;
    }
    entry.waiters.append({context, context != nullptr, std::move(granted)});
}

bool FolderLease::isHeld(const QString& folder)
{
    // value() reads without inserting an entry for a folder never asked for.
    return folders().value(folder).held;
}

} // namespace zorvu
