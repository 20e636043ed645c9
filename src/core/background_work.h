#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace zorvu {

// The program's own work off the UI thread (copies, scans, waits on a port) runs in this pool,
// never in Qt's global one: Qt 6.4 splits some translucent fills of the UI thread among the
// global pool's threads and waits for them, so long work there would freeze painting.
QThreadPool& backgroundPool();

template <typename Fn, typename... Args>
auto runInBackground(Fn&& fn, Args&&... args)
{
    return QtConcurrent::run(&backgroundPool(), std::forward<Fn>(fn), std::forward<Args>(args)...);
}

} // namespace zorvu
