#pragma once

// Global hotkeys and window calls of Windows, written against windows.h and the standard
// library only, so the code can be compile-checked with a cross compiler where no Qt for
// Windows exists. The Qt side (window_system_win.cpp) stays a thin adapter.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zorvu::win32 {

enum Modifier : unsigned { Alt = 1, Control = 2, Shift = 4 };

struct TopWindow {
    std::uintptr_t handle = 0;
    std::wstring title;
};

// A message-only window that receives WM_HOTKEY on the thread that made it; the thread's
// message loop (Qt's event loop) delivers them, and each handler runs there.
class HotKeyWindow {
public:
    HotKeyWindow();
    ~HotKeyWindow();
    HotKeyWindow(const HotKeyWindow&) = delete;
    HotKeyWindow& operator=(const HotKeyWindow&) = delete;

    bool isValid() const { return m_window != nullptr; }
    // False when Windows refuses the combination (another program holds it). A held
    // combination fires once.
    bool registerHotKey(unsigned virtualKey, unsigned modifiers, std::function<void()> handler);
    void unregisterAll();
    // Runs the handler of a hotkey id (from WM_HOTKEY).
    void dispatch(int id) const;

private:
    void* m_window = nullptr;
    int m_nextId = 1;
    std::map<int, std::function<void()>> m_handlers;
};

// The virtual key that types the character on the current keyboard layout, 0 when none does.
unsigned virtualKeyForCharacter(char32_t character);

// The foreground window and its text (at most 1023 units); handle 0 when there is none.
TopWindow foregroundWindow();
void hideWindow(std::uintptr_t handle);
// Shows the window normally, then brings it to the foreground.
void showWindow(std::uintptr_t handle);

} // namespace zorvu::win32
