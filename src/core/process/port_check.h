#pragma once

#include <functional>

namespace zorvu {

// Whether one of our tools (a program under the tools folder) listens on a TCP port; a
// foreign listener counts as none, so the client is never pointed at it. The answer comes
// from the platform layer, which core cannot link: it hands its check over at start-up
// (installPortCheck() in platform/ports.h). Client-file code asks through here.
using PortCheck = std::function<bool(int port)>;

void setPortCheck(PortCheck check);

// False, and logged, while no check has been installed.
bool checkToolListening(int port);

} // namespace zorvu
