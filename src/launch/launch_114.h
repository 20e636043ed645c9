#pragma once

#include "launch/velmo_proxy.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zorvu {

// The outside launcher's command line for a client executable of `family`: the client
// folder and the family's "--version=" ("ClassicEra" for 1.14.2, "Classic" otherwise).
QStringList arctiumLauncherArguments(VelmoFamily family, const QString& clientPath);

// The launch action of the clients that log in through the login proxy: the proxy's realm
// file, the login proxy (reused when ours already listens), the portal line, the build
// check and the family's default account, then the outside launcher. Keeps the busy
// contract of launch_common.h: the checks and preparations come before busy-on; busy stays
// on until the launcher has exited or failed to start. Every failure is shown as a notice.
void startVelmoLaunch(VelmoFamily family, std::function<void()> busyOn, std::function<void()> busyOff);

void start114Button(std::function<void()> busyOn, std::function<void()> busyOff);
void start253Button(std::function<void()> busyOn, std::function<void()> busyOff);
void start343Button(std::function<void()> busyOn, std::function<void()> busyOff);

} // namespace zorvu
