#pragma once

#include <QObject>
#include <QPointer>
#include <utility>

namespace zorvu {

// Wraps a callback (a std::function) so that it runs only while `context` lives: a page that
// went away hears nothing. Without a context it always runs; an empty callback never does.
template <typename Fn>
auto guardedBy(QObject* context, Fn fn)
{
    return [context = QPointer<QObject>(context), had = context != nullptr, fn = std::move(fn)](auto&&... args) {
        if (fn && (!had || context))
            fn(std::forward<decltype(args)>(args)...);
    };
}

} // namespace zorvu
