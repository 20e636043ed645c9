#pragma once

#include "launch/patch_launcher.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zorvu {

// The client enhancements of the community-realm page, as read at launch (1 means on).
using PlusTurtleSettings = PatchLauncherSwitches;

PlusTurtleSettings readPlusTurtleSettings();

// Whether the patch launcher is needed: any switch on, the two patches of the executable
// copy included (the launcher is then given the copy).
bool needRunWithPlusTurtle(const PlusTurtleSettings& settings);

// The patch launcher's thirteen arguments, the launch path first. The realm has no
// nameplate setting: the third is always "40".
QStringList plusTurtleLauncherArguments(const QString& launchPath, const PlusTurtleSettings& settings);

// The launch action of the 1.12.1 client on the community realm. Keeps the busy contract of
// launch_common.h; the patch launcher runs to its end before busy-off, and what it reported
// is shown first.
void start112TurtleButton(std::function<void()> busyOn, std::function<void()> busyOff);

} // namespace zorvu
