/*
 * Turns the callback-based add-on calls into blocking calls for tests. Each wait helper hands the
 * starter a callback that stores its arguments in a local optional, then spins the Qt event loop
 * with QTest::qWaitFor until the optional is filled or the time runs out. A timeout yields
 * nullopt, so a test can tell an answer that never came from one that carries an error.
 */
#pragma once

// Runs the asynchronous game-folder calls to their end on the test thread.

#include "core/gamedata/addons.h"
#include "core/gamedata/addons_cache.h"

#include <QTest>

#include <optional>

namespace zorvu::test {

struct AddonsOutcome {
    AddonsListRef list;
    QString error;
};

template <typename Start>
std::optional<AddonsOutcome> waitAddons(Start start, int ms = 15000)
{
    std::optional<AddonsOutcome> out;
    start([&out](const AddonsListRef& list, const QString& error) { out = AddonsOutcome{list, error}; });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, ms))
        return std::nullopt;
    return out;
}

// force goes straight to loadAddons: the tests pass false to get the stored list back and true to
// make it scan again.
inline std::optional<AddonsOutcome> loadAddonsNow(bool force)
{
    return waitAddons([force](AddonsCallback cb) { AddonsClass::loadAddons(force, nullptr, std::move(cb)); });
}

inline std::optional<AddonsOutcome> checkNow()
{
    return waitAddons([](AddonsCallback cb) { AddonsClass::checkAddonsState2(nullptr, std::move(cb)); });
}

inline std::optional<AddonsOutcome> cacheNow()
{
    return waitAddons([](AddonsCallback cb) { AddonsCache::addonsCacheList(nullptr, std::move(cb)); });
}

template <typename Start>
std::optional<std::pair<bool, QString>> waitRemoval(Start start, int ms = 15000)
{
    std::optional<std::pair<bool, QString>> out;
    start([&out](bool ok, const QString& error) { out = std::make_pair(ok, error); });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, ms))
        return std::nullopt;
    return out;
}

template <typename T, typename Start>
std::optional<T> waitScan(Start start, int ms = 15000)
{
    std::optional<T> out;
    start([&out](const T& value) { out = value; });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, ms))
        return std::nullopt;
    return out;
}

} // namespace zorvu::test
