#pragma once

#include <functional>

namespace zorvu {

// Whether something listens on a TCP port. The answer comes from the platform layer,
// which core cannot link: it hands its check over at start-up (installPortCheck() in
// platform/ports.h). Client-file code asks through here.
using PortCheck = std::function<bool(int port)>;

void setPortCheck(PortCheck check);

// False, and logged, while no check has been installed.
bool checkPortListening(int port);

} // namespace zorvu
