/*
 * Turns each StoreKeys value into its name by indexing a table expanded from the same X-macro list
 * as the enum, so the n-th enumerator always meets the n-th name. allStoreKeys lists every key in
 * that order.
 */
#include "core/settings/store_keys.h"

#include <QList>

namespace zorvu {

namespace {
const char* const kNames[] = {
#define ZORVU_KEY_NAME(name) #name,
    ZORVU_STORE_KEYS(ZORVU_KEY_NAME)
#undef ZORVU_KEY_NAME
};
}

QString storeKeyName(StoreKeys key)
{
    return QString::fromLatin1(kNames[static_cast<int>(key)]);
}

QString storeKeyPath(StoreKeys key)
{
    return QStringLiteral("StoreKeys.") + storeKeyName(key);
}

const QList<StoreKeys>& allStoreKeys()
{
    static const QList<StoreKeys> keys = [] {
        QList<StoreKeys> list;
        for (int i = 0; i < int(std::size(kNames)); ++i)
            list.append(static_cast<StoreKeys>(i));
        return list;
    }();
    return keys;
}

} // namespace zorvu
