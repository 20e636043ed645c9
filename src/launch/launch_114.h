#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace zorvu {

// The outside launcher's command line for a 1.14.2 client executable.
QStringList arctiumLauncherArguments(const QString& clientPath);

// The launch action of the 1.14.2 client: the proxy's realm file, the login proxy (reused
// when ours already listens), the portal line, the build check and the default account,
// then the outside launcher. Keeps the busy contract of launch_common.h: the checks and
// preparations come before busy-on; busy stays on until the launcher has exited or failed
// to start. Every failure is shown as a notice.
void start114Button(std::function<void()> busyOn, std::function<void()> busyOff);

} // namespace zorvu
