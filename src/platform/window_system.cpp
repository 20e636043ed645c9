/*
 * Chooses the WindowSystem backend and builds the boss-key helpers on top of it. windowSystem
 * returns the test override if one is set, else the native backend, else a no-op backend whose
 * hotkeys always fail. The helpers read the front window and cut its title, hide that window, and
 * show a window again.
 */
#include "platform/window_system.h"

#include "core/log/log.h"
#include "platform/window_system_native.h"

#include <QCoreApplication>

#include <memory>

namespace zorvu {

namespace {

// Where no window system can be reached (offscreen, Wayland): no hotkey can be had and
// there is no window to hide.
class NoWindowSystem final : public WindowSystem {
public:
    bool registerHotKey(qint64, HotKeyModifiers, std::function<void()>) override { return false; }
    void unregisterAll() override {}
    Win frontWindow() override { return {}; }
    void hideWindow(quintptr) override {}
    void showWindow(quintptr) override {}
};

WindowSystem* g_override = nullptr;

WindowSystem& platformWindowSystem()
{
    static NoWindowSystem none;
    // Made once the application exists: the backends need its connection to the display.
    static std::unique_ptr<WindowSystem> native;
    // chosen keeps the native backend from being built twice, even when makeNativeWindowSystem
    // returned nullptr; before the application exists, each call returns the no-op backend and
    // tries again on the next call.
    static bool chosen = false;
    if (!chosen && QCoreApplication::instance()) {
        chosen = true;
        native = makeNativeWindowSystem();
        if (!native)
            ddErr(QStringLiteral("没有可用的窗口系统，全局热键和窗口隐藏不可用"));
    }
    return native ? *native : none;
}

} // namespace

#if !defined(Q_OS_WIN) && !defined(ZORVU_HAVE_XCB)
std::unique_ptr<WindowSystem> makeNativeWindowSystem()
{
    return nullptr;
}
#endif

QString cutWinTitle(QString title)
{
    if (title.size() <= kWinTitleMax)
        return title;
    title.truncate(kWinTitleMax);
    // Truncating can split a surrogate pair; dropping a trailing high surrogate leaves 1022 units,
    // for example when unit 1023 starts an emoji.
    if (title.back().isHighSurrogate())
        title.chop(1);
    return title;
}

WindowSystem& windowSystem()
{
    return g_override ? *g_override : platformWindowSystem();
}

void setWindowSystem(WindowSystem* system)
{
    g_override = system;
}

Win getTopWinClassName()
{
    Win win = windowSystem().frontWindow();
    if (win.hwnd == 0)
        return {};
    win.title = cutWinTitle(std::move(win.title));
    return win;
}

Win hideTopWin()
{
    const Win win = getTopWinClassName();
    if (win.hwnd != 0)
        windowSystem().hideWindow(win.hwnd);
    return win;
}

void showWinByHWnd(quintptr hwnd)
{
    if (hwnd != 0)
        windowSystem().showWindow(hwnd);
}

} // namespace zorvu
