/*
 * Maps a client version type to its launch function and lets the tray launch the current type
 * without any busy display.
 */
#include "app/launch_dispatch.h"

#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/launch_112.h"
#include "launch/launch_114.h"
#include "launch/launch_243_335.h"
#include "launch/launch_turtle.h"

namespace zorvu::app {

LaunchAction launchActionFor(int type)
{
    // V114 and V114b share one action; any other unlisted type gives an empty function, which
    // callers test before calling.
    switch (type) {
    case ClientType::V112: return &start112Button;
    case ClientType::V114:
    case ClientType::V114b: return &start114Button;
    case ClientType::V243: return &start243Button;
    case ClientType::V253: return &start253Button;
    case ClientType::Turtle: return &start112TurtleButton;
    case ClientType::V335: return &start335Button;
    case ClientType::V343: return &start343Button;
    default: return {};
    }
}

void trayLaunch()
{
    const LaunchAction action = launchActionFor(currentClientVersionType());
    // The empty action is reported as an error notice, and nothing is launched.
    if (!action) {
        errAlert().add(QStringLiteral("无法启动游戏，游戏类型无匹配"));
        return;
    }
    // The tray has no busy state to show.
    action([] {}, [] {});
}

} // namespace zorvu::app
