#pragma once

#include "core/log/log.h"

#include <exception>
#include <utility>

namespace zorvu {

// Runs a slot body so that nothing it throws crosses the event loop: the failure is
// logged as a program-wide error and the program goes on.
template <typename Fn>
void guarded(Fn&& fn)
{
    try {
        std::forward<Fn>(fn)();
    } catch (const std::exception& e) {
        ddErr(QStringLiteral("全局错误"), QString::fromUtf8(e.what()));
    } catch (...) {
        ddErr(QStringLiteral("全局错误"), QStringLiteral("unknown exception"));
    }
}

} // namespace zorvu
