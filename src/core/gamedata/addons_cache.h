#pragma once

#include "core/gamedata/addons.h"

namespace zorvu {

// Installed add-ons with the service's share marks, per client version type, so pages that
// show add-ons neither rescan the folder nor ask the service each time they are built.
// Interface thread only.
class AddonsCache {
public:
    // The current type's list; a miss scans afresh, asks the service and keeps the result
    // (an empty list too). A miss while a fill of that type runs joins that fill.
    static void addonsCacheList(QObject* context, AddonsCallback done);
    // Drops the current type's list (and keeps a fill under way out of the cache).
    static void setAddonsCacheListRefreshTrue();
    // The same for the given client version type (a restore into another type's folder).
    static void setAddonsCacheListRefreshTrue(int type);
};

} // namespace zorvu
