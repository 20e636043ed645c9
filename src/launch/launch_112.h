#pragma once

#include "launch/patch_launcher.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zorvu {

// The client enhancements of the 1.12.1 page, as read at launch (1 means on).
struct Plus112Settings : PatchLauncherSwitches {
    qint64 nameplateRange = 20; // capped at 40 when read
    qint64 superWoW = 0;
    qint64 vanillaMultiMonitorFix = 0;
    qint64 unitXP = 0;
};

Plus112Settings readPlus112Settings();

// Whether the patch launcher is needed. The field-of-view and large-address switches do not
// count: the patched copy serves them alone.
bool needRunWithPlus(const Plus112Settings& settings);

// The patch launcher's sixteen arguments, the launch path first.
QStringList plus112LauncherArguments(const QString& launchPath, const Plus112Settings& settings);

// The launch action of the 1.12.1 client: prepares the client folder and starts the game
// directly or through the patch launcher. Keeps the busy contract of launch_common.h; every
// failure is shown as a notice.
void start112Button(std::function<void()> busyOn, std::function<void()> busyOff);

} // namespace zorvu
