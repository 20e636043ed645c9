#pragma once

#include "platform/window_system.h"

#include <memory>

namespace zorvu {

// The platform's own backend, or nullptr when no window system can be reached. Called once,
// on the interface thread, after the application object exists.
std::unique_ptr<WindowSystem> makeNativeWindowSystem();

} // namespace zorvu
