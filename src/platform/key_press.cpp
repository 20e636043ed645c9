#include "platform/key_press.h"

#ifdef ZORVU_HAVE_XCB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#endif

#ifdef Q_OS_WIN
#include "platform/win32/hotkey_window.h"
#endif

namespace zorvu {

namespace {

// The first row that `matches`, preferring the keypad's rows for a keypad press (the keypad's
// Enter shares its virtual key with the main Enter).
template <typename Match>
const KeyRow* firstRow(bool keypad, Match matches)
{
    const KeyRow* other = nullptr;
    for (const KeyRow& row : keyTable()) {
        if (!matches(row))
            continue;
        if (row.keypad == keypad)
            return &row;
        if (!other)
            other = &row;
    }
    return other;
}

#ifdef ZORVU_HAVE_XCB
xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

const KeyRow* rowForKeycode(xcb_connection_t* connection, quint32 keycode)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return nullptr;
    const KeyRow* found = nullptr;
    // The keypad's digits give their digit only on the Num Lock level; their unshifted symbol
    // (KP_End and the like) is in no row.
    for (int column = 0; column < 2 && !found; ++column) {
        const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(keycode), column);
        if (sym != 0)
            found = firstRow(false, [sym](const KeyRow& row) { return row.keysym == sym; });
    }
    xcb_key_symbols_free(symbols);
    return found;
}
#endif

} // namespace

const KeyRow* keyForQtKey(int qtKey, bool keypad)
{
    if (qtKey == 0)
        return nullptr;
    return firstRow(keypad, [qtKey](const KeyRow& row) { return row.qtKey == qtKey; });
}

const KeyRow* keyForPress(quint32 nativeScanCode, quint32 nativeVirtualKey, int qtKey, bool keypad)
{
#ifdef ZORVU_HAVE_XCB
    if (nativeScanCode != 0) {
        if (xcb_connection_t* connection = xConnection())
            return rowForKeycode(connection, nativeScanCode);
    }
#endif
#ifdef Q_OS_WIN
    if (nativeVirtualKey != 0) {
        return firstRow(keypad, [nativeVirtualKey](const KeyRow& row) {
            unsigned virtualKey = row.virtualKey;
            if (virtualKey == 0 && row.id < 0x110000)
                virtualKey = win32::virtualKeyForCharacter(char32_t(row.id));
            return virtualKey != 0 && virtualKey == nativeVirtualKey;
        });
    }
#endif
    Q_UNUSED(nativeScanCode)
    Q_UNUSED(nativeVirtualKey)
    return keyForQtKey(qtKey, keypad);
}

} // namespace zorvu
