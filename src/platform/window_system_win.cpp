/*
 * Adapts the win32 hotkey window to the WindowSystem interface, mapping key-table ids to virtual
 * keys, HotKeyModifier flags to win32 modifier bits, and wide window titles to QString.
 */
#include "platform/window_system_native.h"

#ifdef Q_OS_WIN

#include "platform/key_table.h"
#include "platform/win32/hotkey_window.h"

#include <QCoreApplication>

namespace zorvu {

namespace {

// Qt's side of the Win32 backend: key-table ids to virtual keys, wide texts to QString.
class Win32WindowSystem final : public WindowSystem {
public:
    bool registerHotKey(qint64 keyId, HotKeyModifiers modifiers, std::function<void()> handler) override
    {
        const KeyRow* key = keyById(keyId);
        if (!key)
            return false;
        unsigned virtualKey = key->virtualKey;
        // A row without a virtual key falls back to the layout key that types its id as a
        // character, if the id is a Unicode code point; if neither gives a key, virtualKey stays 0
        // and registration fails.
        if (virtualKey == 0 && key->id < 0x110000)
            virtualKey = win32::virtualKeyForCharacter(char32_t(key->id));
        unsigned flags = 0;
        if (modifiers & HotKeyModifier::Alt)
            flags |= win32::Alt;
        if (modifiers & HotKeyModifier::Control)
            flags |= win32::Control;
        if (modifiers & HotKeyModifier::Shift)
            flags |= win32::Shift;
        return m_window.registerHotKey(virtualKey, flags, [handler = std::move(handler)] {
            // Out of the window procedure before the handler touches other windows.
            QMetaObject::invokeMethod(qApp, handler, Qt::QueuedConnection);
        });
    }

    void unregisterAll() override { m_window.unregisterAll(); }

    Win frontWindow() override
    {
        const win32::TopWindow top = win32::foregroundWindow();
        return {quintptr(top.handle), QString::fromStdWString(top.title)};
    }

    void hideWindow(quintptr hwnd) override { win32::hideWindow(hwnd); }
    void showWindow(quintptr hwnd) override { win32::showWindow(hwnd); }

private:
    // The hotkey window lives exactly as long as this backend; its destructor unregisters every
    // hotkey and destroys the window.
    win32::HotKeyWindow m_window;
};

} // namespace

std::unique_ptr<WindowSystem> makeNativeWindowSystem()
{
    return std::make_unique<Win32WindowSystem>();
}

} // namespace zorvu

#endif
