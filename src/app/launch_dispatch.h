#pragma once

#include <QString>
#include <functional>

namespace zorvu::app {

// A launch action with the busy contract of the launch pages: busy-on, busy-off.
using LaunchAction = std::function<void(std::function<void()> busyOn, std::function<void()> busyOff)>;

// The launch action of a client version type, or none for a type outside 1..8.
LaunchAction launchActionFor(int type);

// The tray's launch: the action of the current type with callbacks that do nothing, not
// waited for; an unknown type raises "无法启动游戏，游戏类型无匹配".
void trayLaunch();

} // namespace zorvu::app
