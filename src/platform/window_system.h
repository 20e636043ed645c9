#pragma once

#include <QFlags>
#include <QString>
#include <functional>

namespace zorvu {

// One window the boss key hid: its native handle and its title at that moment.
struct Win {
    quintptr hwnd = 0;
    QString title;
    bool operator==(const Win&) const = default;
};

// Titles are kept to what a 1024-unit buffer with its terminating zero holds.
constexpr int kWinTitleMax = 1023;
// Cuts a title to kWinTitleMax UTF-16 units without leaving half a surrogate pair.
QString cutWinTitle(QString title);

enum class HotKeyModifier : unsigned { Alt = 1, Control = 2, Shift = 4 };
Q_DECLARE_FLAGS(HotKeyModifiers, HotKeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(HotKeyModifiers)

// The operating system's windows and global hotkeys, behind one interface so the boss key
// runs the same on every platform and in tests.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // A system-wide hotkey of a key-table key (by its logical id). The handler runs on the
    // interface thread, once per press however long the combination is held. False when
    // the combination cannot be had: no such key here, another program holds it, no window
    // system to ask.
    virtual bool registerHotKey(qint64 keyId, HotKeyModifiers modifiers, std::function<void()> handler) = 0;
    // Removes every hotkey registered through this interface.
    virtual void unregisterAll() = 0;
    // The window in front; {0, ""} when there is none.
    virtual Win frontWindow() = 0;
    // Windows that no longer exist are skipped silently.
    virtual void hideWindow(quintptr hwnd) = 0;
    // Shows the window normally and brings it to the front.
    virtual void showWindow(quintptr hwnd) = 0;
};

// The backend in use: the one set by setWindowSystem, else the platform's own, made on
// first use (which needs the application object). Interface thread only.
WindowSystem& windowSystem();
// Puts a backend in place of the platform's own (tests); nullptr goes back to it. The
// caller keeps ownership.
void setWindowSystem(WindowSystem* system);

// The window in front, as a Win.
Win getTopWinClassName();
// Hides the window in front and returns what it was.
Win hideTopWin();
// Shows a hidden window again and brings it to the front; handle 0 does nothing.
void showWinByHWnd(quintptr hwnd);

} // namespace zorvu
