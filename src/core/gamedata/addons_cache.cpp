#include "core/gamedata/addons_cache.h"

#include "core/settings/store.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace zorvu {

namespace {

struct Waiter {
    QPointer<QObject> context;
    bool hadContext = false;
    AddonsCallback done;
};

struct Fill {
    QString clientPath;   // what it scans
    bool stale = false;   // marked for refresh while it ran: its list is not kept
    QList<Waiter> waiters;
};

// A list belongs to the client path it was scanned for: a list of another path (or of
// none) is no answer once the path has changed.
struct CachedList {
    QString clientPath;
    AddonsListRef list;
};

QHash<int, CachedList>& cacheLists()
{
    static QHash<int, CachedList> lists;
    return lists;
}

QHash<int, std::shared_ptr<Fill>>& runningFills()
{
    static QHash<int, std::shared_ptr<Fill>> fills;
    return fills;
}

void finishFill(int type, const std::shared_ptr<Fill>& fill, const AddonsListRef& list, const QString& error)
{
    if (runningFills().value(type) == fill)
        runningFills().remove(type);
    // A failed scan is not kept, so the next call tries again.
    if (!fill->stale && error.isEmpty())
        cacheLists().insert(type, {fill->clientPath, list});
    for (const Waiter& waiter : std::as_const(fill->waiters)) {
        if (!waiter.hadContext || waiter.context)
            waiter.done(list, error);
    }
}

} // namespace

void AddonsCache::addonsCacheList(QObject* context, AddonsCallback done)
{
    const int type = currentClientVersionType();
    const QString clientPath = Store::getInstance().getClientPath();
    Waiter waiter{context, context != nullptr, std::move(done)};
    const auto cached = cacheLists().constFind(type);
    if (cached != cacheLists().cend() && cached->list && cached->clientPath == clientPath) {
        const AddonsListRef list = cached->list;
        QTimer::singleShot(0, QCoreApplication::instance(), [waiter, list] {
            if (!waiter.hadContext || waiter.context)
                waiter.done(list, QString());
        });
        return;
    }
    if (const auto fill = runningFills().value(type)) {
        if (fill->clientPath == clientPath) {
            fill->waiters << waiter;
            return;
        }
        // Scanning a folder that is no longer the client's: its waiters still hear from
        // it, but its list is not kept.
        fill->stale = true;
        runningFills().remove(type);
    }
    auto fill = std::make_shared<Fill>();
    fill->clientPath = clientPath;
    fill->waiters << waiter;
    runningFills().insert(type, fill);
    AddonsClass::loadAddons(true, nullptr, [type, fill](const AddonsListRef& scanned, const QString& error) {
        if (!error.isEmpty()) {
            finishFill(type, fill, scanned, error);
            return;
        }
        AddonsClass::checkAddonsState2(nullptr, [type, fill](const AddonsListRef& list, const QString& error) {
            finishFill(type, fill, list ? list : std::make_shared<AddonsList>(), error);
        });
    });
}

void AddonsCache::setAddonsCacheListRefreshTrue()
{
    setAddonsCacheListRefreshTrue(currentClientVersionType());
}

void AddonsCache::setAddonsCacheListRefreshTrue(int type)
{
    cacheLists().remove(type);
    if (const auto fill = runningFills().take(type))
        fill->stale = true;
}

} // namespace zorvu
