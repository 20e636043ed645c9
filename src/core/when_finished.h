#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <type_traits>
#include <utility>

namespace zorvu {

// Runs `fn` with the result on `context`'s thread once the future finishes; nothing runs
// when `context` is gone by then (no context: the application object).
// QFuture::then(context, ...) asserts in Qt 6.4 when the context dies first.
template <typename T, typename Fn>
void whenFinished(const QFuture<T>& future, QObject* context, Fn&& fn)
{
    if (!context)
        context = QCoreApplication::instance();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, fn = std::forward<Fn>(fn)]() mutable {
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>)
                             fn();
                         else if (watcher->future().resultCount() > 0) // a cancelled run has none
                             fn(watcher->result());
                     });
    watcher->setFuture(future);
}

} // namespace zorvu
