// Built only by the cross-compile check: links the Win32 hotkey and window code against
// user32, so a Windows build cannot break unnoticed on Linux.

#include "platform/win32/hotkey_window.h"

#include <windows.h>

int main()
{
    zorvu::win32::HotKeyWindow window;
    if (!window.isValid())
        return 1;
    const unsigned virtualKey = zorvu::win32::virtualKeyForCharacter(U'a');
    int fired = 0;
    window.registerHotKey(virtualKey, zorvu::win32::Alt | zorvu::win32::Shift, [&fired] { ++fired; });
    window.registerHotKey(VK_ESCAPE, zorvu::win32::Control, [&fired] { ++fired; });
    const zorvu::win32::TopWindow top = zorvu::win32::foregroundWindow();
    zorvu::win32::hideWindow(top.handle);
    zorvu::win32::showWindow(top.handle);
    window.dispatch(1);
    window.unregisterAll();
    return fired == 1 ? 0 : 2;
}
