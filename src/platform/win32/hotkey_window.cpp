/*
 * Wraps Win32 global hotkeys in a message-only window. The constructor creates the window with a
 * pointer to its HotKeyWindow. The window procedure keeps that pointer from WM_NCCREATE and passes
 * WM_HOTKEY ids to dispatch, which runs the handler that registerHotKey stored under that id. Ids
 * count up from 1 and restart only in unregisterAll. The free functions read, hide and show
 * top-level windows given as integer handles.
 */
#ifdef _WIN32

#include "platform/win32/hotkey_window.h"

#include <windows.h>

namespace zorvu::win32 {

namespace {

constexpr wchar_t kClassName[] = L"ZorvuHotKeyWindow";
constexpr int kTitleUnits = 1024;
// RegisterHotKey reserves ids from 0xC000 for shared libraries.
constexpr int kLastId = 0xBFFF;

LRESULT CALLBACK hotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Storing the creation parameter here lets later messages find the owning object; messages
        // before WM_NCCREATE find no pointer and go to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_HOTKEY) {
        if (const auto* owner = reinterpret_cast<const HotKeyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            owner->dispatch(static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = hotKeyWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    // A class that is already registered, for example by an earlier HotKeyWindow in the same
    // process, counts as success.
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND asWindow(std::uintptr_t handle)
{
    return reinterpret_cast<HWND>(handle);
}

} // namespace

HotKeyWindow::HotKeyWindow()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // If the class cannot be registered, m_window stays null, isValid reports false and
    // registerHotKey refuses every key.
    if (!registerWindowClass(instance))
        return;
    m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

HotKeyWindow::~HotKeyWindow()
{
    unregisterAll();
    if (m_window)
        DestroyWindow(static_cast<HWND>(m_window));
}

bool HotKeyWindow::registerHotKey(unsigned virtualKey, unsigned modifiers, std::function<void()> handler)
{
    // Once ids pass kLastId, no more keys can be registered until unregisterAll resets the
    // counter.
    if (!m_window || virtualKey == 0 || m_nextId > kLastId)
        return false;
    UINT flags = MOD_NOREPEAT;
    if (modifiers & Alt)
        flags |= MOD_ALT;
    if (modifiers & Control)
        flags |= MOD_CONTROL;
    if (modifiers & Shift)
        flags |= MOD_SHIFT;
    const int id = m_nextId;
    if (!RegisterHotKey(static_cast<HWND>(m_window), id, flags, virtualKey))
        return false;
    // The id advances only after Windows accepts the key, so a refused combination uses up no id.
    ++m_nextId;
    m_handlers.emplace(id, std::move(handler));
    return true;
}

void HotKeyWindow::unregisterAll()
{
    for (const auto& entry : m_handlers)
        UnregisterHotKey(static_cast<HWND>(m_window), entry.first);
    m_handlers.clear();
    m_nextId = 1;
}

void HotKeyWindow::dispatch(int id) const
{
    const auto found = m_handlers.find(id);
    if (found != m_handlers.end() && found->second)
        found->second();
}

unsigned virtualKeyForCharacter(char32_t character)
{
    if (character > 0xFFFF)
        return 0;
    const SHORT scan = VkKeyScanW(static_cast<WCHAR>(character));
    // Both bytes -1: no key of the layout types it.
    if (scan == -1)
        return 0;
    // Only the low byte, the virtual key, is kept; the shift state in the high byte is dropped, so
    // a character that needs Shift still maps to its base key.
    return static_cast<unsigned>(scan) & 0xFFu;
}

TopWindow foregroundWindow()
{
    TopWindow top;
    const HWND window = GetForegroundWindow();
    if (!window)
        return top;
    top.handle = reinterpret_cast<std::uintptr_t>(window);
    wchar_t buffer[kTitleUnits] = {};
    const int length = GetWindowTextW(window, buffer, kTitleUnits);
    if (length > 0)
        top.title.assign(buffer, static_cast<std::size_t>(length));
    return top;
}

void hideWindow(std::uintptr_t handle)
{
    if (handle)
        ShowWindow(asWindow(handle), SW_HIDE);
}

void showWindow(std::uintptr_t handle)
{
    if (!handle)
        return;
    ShowWindow(asWindow(handle), SW_SHOWNORMAL);
    SetForegroundWindow(asWindow(handle));
}

} // namespace zorvu::win32

#endif
