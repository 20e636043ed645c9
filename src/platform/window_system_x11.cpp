/*
 * Implements WindowSystem on X11 over Qt's own xcb connection. registerHotKey turns a key-table
 * keysym into keycodes and grabs each one on the root window under every Caps Lock and Num Lock
 * combination. The native event filter matches root key presses against those grabs, holds back
 * auto-repeat, and queues the handler. unregisterAll releases the grabs and bumps a generation
 * counter, so handlers queued before it are dropped. Reading, hiding and showing windows use EWMH
 * where the window manager supports it, and core X requests otherwise, dropping errors for windows
 * that have vanished.
 */
#include "platform/window_system_native.h"

#ifdef ZORVU_HAVE_XCB

#include "core/log/log.h"
#include "platform/key_table.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>

namespace zorvu {

namespace {

// xcb replies and errors are malloc'd buffers that the caller must free; Reply owns one and frees
// it with std::free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr xcb_keysym_t kNumLockSym = 0xff7f;
constexpr xcb_keysym_t kAltLeftSym = 0xffe9;
constexpr xcb_keysym_t kAltRightSym = 0xffea;
constexpr quint32 kTitlePropertyWords = 16384; // 64 KiB, far more than a title keeps

// Scoped owner of a key-symbol table; symbols is null when allocation fails, which callers check.
struct KeySymbols {
    explicit KeySymbols(xcb_connection_t* c) : symbols(xcb_key_symbols_alloc(c)) {}
    ~KeySymbols() { xcb_key_symbols_free(symbols); }
    KeySymbols(const KeySymbols&) = delete;
    KeySymbols& operator=(const KeySymbols&) = delete;
    xcb_key_symbols_t* symbols;
};

// One registered hotkey: every keycode that gives the key, each grabbed with modifiers OR'd with
// each lock variant, so ungrab can release exactly the same combinations.
struct HotKeyGrab {
    QList<xcb_keycode_t> keycodes;
    quint16 modifiers = 0;       // without the lock bits
    QList<quint16> lockVariants; // the lock bits each keycode is grabbed with besides
    std::function<void()> handler;
};

// Global hotkeys and window control over the application's own X connection: key grabs on
// the root window, read back through a native event filter, and the window calls a window
// manager understands (ICCCM withdraw, EWMH activation) with plain X fallbacks for when none
// runs.
class XcbWindowSystem final : public WindowSystem, public QAbstractNativeEventFilter {
public:
    XcbWindowSystem(xcb_connection_t* connection, int screenNumber, xcb_window_t root)
        : m_c(connection), m_screen(screenNumber), m_root(root)
    {
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(m_c, &m_ewmh);
        // Without the EWMH atoms, only core X requests are used: input focus, WM_NAME, and a raise
        // plus set-focus.
        m_ewmhReady = cookies && xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr);
        const char wmState[] = "WM_STATE";
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof wmState - 1, wmState), nullptr));
        // If WM_STATE cannot be interned, m_wmState stays none and hasWmState always answers
        // false, so activeWindow climbs to the top-level window.
        if (atom)
            m_wmState = atom->atom;
        // The filter sees every xcb event Qt reads; this is how grabbed key events on the root
        // reach keyPressed.
        qApp->installNativeEventFilter(this);
    }

    ~XcbWindowSystem() override
    {
        // At exit the application (and its connection) may be gone already: talk to neither.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_ewmhReady)
            xcb_ewmh_connection_wipe(&m_ewmh);
    }

    bool registerHotKey(qint64 keyId, HotKeyModifiers modifiers, std::function<void()> handler) override
    {
        const KeyRow* key = keyById(keyId);
        if (!key || key->keysym == 0)
            return false;
        HotKeyGrab grab;
        {
            KeySymbols symbols(m_c);
            if (!symbols.symbols)
                return false;
            // The modifier masks are read again on each registration, so a remapped keyboard is
            // picked up.
            readModifierMasks(symbols.symbols);
            grab.keycodes = keycodesFor(symbols.symbols, key->keysym);
        }
        if (grab.keycodes.isEmpty())
            return false;
        if (modifiers & HotKeyModifier::Shift)
            grab.modifiers |= XCB_MOD_MASK_SHIFT;
        if (modifiers & HotKeyModifier::Control)
            grab.modifiers |= XCB_MOD_MASK_CONTROL;
        if (modifiers & HotKeyModifier::Alt)
            grab.modifiers |= m_altMask;
        // The hotkey must work whatever Caps Lock and Num Lock are set to.
        const QSet<quint16> variants{0, XCB_MOD_MASK_LOCK, m_numLockMask, quint16(XCB_MOD_MASK_LOCK | m_numLockMask)};
        // The set removes duplicate variants before they are stored, so no combination is grabbed
        // twice.
        grab.lockVariants = variants.values();
        grab.handler = std::move(handler);

        QList<xcb_void_cookie_t> cookies;
        // Each keycode times each variant is one grab: two keycodes and four variants send eight
        // checked requests. All of them are sent before the first check waits on the server.
        for (xcb_keycode_t keycode : std::as_const(grab.keycodes)) {
            for (quint16 lock : std::as_const(grab.lockVariants))
                cookies.append(xcb_grab_key_checked(m_c, 0, m_root, grab.modifiers | lock, keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        bool refused = false;
        for (xcb_void_cookie_t cookie : std::as_const(cookies)) {
            // BadAccess: another client holds the combination.
            if (Reply<xcb_generic_error_t> error{xcb_request_check(m_c, cookie)})
                refused = true;
        }
        // If any grab is refused, every grab is released, including those that succeeded, so a
        // hotkey is either fully held or not held at all.
        if (refused) {
            ungrab(grab);
            return false;
        }
        m_grabs.append(std::move(grab));
        return true;
    }

    void unregisterAll() override
    {
        for (const HotKeyGrab& grab : std::as_const(m_grabs))
            ungrab(grab);
        m_grabs.clear();
        m_down.clear();
        m_releasedAt.clear();
        // Handlers already queued compare their saved generation with this counter, and do nothing
        // after an unregisterAll.
        ++m_generation;
    }

    Win frontWindow() override
    {
        const xcb_window_t window = activeWindow();
        // The root as the active window means no application window has focus.
        if (window == XCB_WINDOW_NONE || window == m_root)
            return {};
        return {window, titleOf(window)};
    }

    void hideWindow(quintptr hwnd) override
    {
        const auto window = xcb_window_t(hwnd);
        // Unmapping hides the window; errors, for example for a window already destroyed, are
        // dropped by swallow.
        swallow(xcb_unmap_window_checked(m_c, window));
        // ICCCM withdrawal: the synthetic UnmapNotify tells a window manager the window is
        // gone for good, not just iconified.
        char event[32] = {};
        // The event is built in a 32-byte buffer, the fixed size of an X event as xcb_send_event
        // sends it.
        auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        unmap->response_type = XCB_UNMAP_NOTIFY;
        unmap->event = m_root;
        unmap->window = window;
        swallow(xcb_send_event_checked(m_c, 0, m_root,
                                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                       event));
    }

    void showWindow(quintptr hwnd) override
    {
        const auto window = xcb_window_t(hwnd);
        swallow(xcb_map_window_checked(m_c, window));
        if (activationSupported()) {
            // A window manager may refuse a plain focus change; asked like a pager it obeys.
            xcb_ewmh_request_change_active_window(&m_ewmh, m_screen, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                                  XCB_CURRENT_TIME, XCB_WINDOW_NONE);
            xcb_flush(m_c);
            return;
        }
        // Without EWMH activation, the window is raised and given focus directly; if it goes away,
        // focus reverts to its parent.
        const quint32 above = XCB_STACK_MODE_ABOVE;
        swallow(xcb_configure_window_checked(m_c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
        swallow(xcb_set_input_focus_checked(m_c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events that another client sent; masking it off lets synthetic key
        // events match too.
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: return keyPressed(reinterpret_cast<const xcb_key_press_event_t*>(event));
        case XCB_KEY_RELEASE: return keyReleased(reinterpret_cast<const xcb_key_release_event_t*>(event));
        default: return false;
        }
    }

private:
    bool keyPressed(const xcb_key_press_event_t* event)
    {
        // Grabs are made on the root window only, so presses reported for other windows are left
        // to Qt.
        if (event->event != m_root)
            return false;
        const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2
                                 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
        // Lock, Num Lock and pointer-button bits are cleared so the state compares with the grab's
        // base modifiers: Ctrl+Alt with Num Lock on Mod2 gives Control|Mod1|Mod2, which becomes
        // Control|Mod1.
        const quint16 state = event->state & relevant & ~m_numLockMask;
        for (const HotKeyGrab& grab : std::as_const(m_grabs)) {
            if (grab.modifiers != state || !grab.keycodes.contains(event->detail))
                continue;
            // Auto-repeat comes as more presses (detectable repeat) or as a release and a
            // press with the same time stamp; either way the press fired already.
            const auto released = m_releasedAt.constFind(event->detail);
            const bool repeat = m_down.contains(event->detail)
                                || (released != m_releasedAt.cend() && *released == event->time);
            m_down.insert(event->detail);
            if (!repeat) {
                const quint64 generation = m_generation;
                QMetaObject::invokeMethod(
                    qApp,
                    [this, generation, handler = grab.handler] {
                        // The handler was copied into this lambda, so it outlives unregisterAll
                        // clearing m_grabs.
                        if (generation == m_generation)
                            handler();
                    },
                    Qt::QueuedConnection);
            }
            // A matching press is consumed even when it is a repeat, so the application never sees
            // the hotkey as an ordinary key.
            return true;
        }
        return false;
    }

    bool keyReleased(const xcb_key_release_event_t* event)
    {
        // Only releases of keys whose press a grab took are handled; every other release passes on
        // to Qt.
        if (event->event != m_root || !m_down.remove(event->detail))
            return false;
        // The release time is kept so that a press carrying the same time stamp, as auto-repeat
        // sends it, counts as a repeat.
        m_releasedAt.insert(event->detail, event->time);
        return true;
    }

    // Alt and Num Lock sit on whichever of Mod1..Mod5 the keyboard mapping puts them.
    void readModifierMasks(xcb_key_symbols_t* symbols)
    {
        Reply<xcb_get_modifier_mapping_reply_t> mapping(
            xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr));
        if (!mapping)
            return;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        quint16 alt = 0;
        quint16 numLock = 0;
        for (int modifier = 3; modifier < 8; ++modifier) { // Mod1 .. Mod5
            for (int i = 0; i < perModifier; ++i) {
                // The mapping lists keycodes_per_modifier keycodes for each of the eight modifiers
                // in the order Shift, Lock, Control, Mod1 to Mod5; index 3 is Mod1, so 1 <<
                // modifier is that modifier's mask.
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                if (keycode == 0)
                    continue;
                for (int column = 0; column < 4; ++column) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, keycode, column);
                    // The first modifier found wins; the same keysym seen on a later modifier does
                    // not replace it.
                    if (sym == kNumLockSym && !numLock)
                        numLock = quint16(1u << modifier);
                    if ((sym == kAltLeftSym || sym == kAltRightSym) && !alt)
                        alt = quint16(1u << modifier);
                }
            }
        }
        // With no match, the masks default to Mod1 for Alt and Mod2 for Num Lock.
        m_altMask = alt ? alt : quint16(XCB_MOD_MASK_1);
        m_numLockMask = numLock ? numLock : quint16(XCB_MOD_MASK_2);
    }

    // Keycodes whose unshifted symbol is the keysym; failing that, those that give it on
    // another level (the keypad digits sit behind Num Lock).
    QList<xcb_keycode_t> keycodesFor(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        QList<xcb_keycode_t> unshifted;
        QList<xcb_keycode_t> anyLevel;
        for (int keycode = setup->min_keycode; keycode <= setup->max_keycode; ++keycode) {
            for (int column = 0; column < 4; ++column) {
                // The break stops at the first matching column, so each keycode is listed at most
                // once.
                if (xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(keycode), column) != keysym)
                    continue;
                (column == 0 ? unshifted : anyLevel).append(xcb_keycode_t(keycode));
                break;
            }
        }
        // For example, a keypad digit keysym found only in column 1 of the keypad keycodes gives
        // those keycodes, because no keycode has it unshifted.
        return unshifted.isEmpty() ? anyLevel : unshifted;
    }

    void ungrab(const HotKeyGrab& grab)
    {
        for (xcb_keycode_t keycode : grab.keycodes) {
            for (quint16 lock : grab.lockVariants)
                xcb_ungrab_key(m_c, keycode, m_root, grab.modifiers | lock);
        }
        // xcb_ungrab_key is unchecked; the flush sends the requests at once rather than with Qt's
        // next write.
        xcb_flush(m_c);
    }

    xcb_window_t activeWindow()
    {
        if (m_ewmhReady) {
            // When the root lacks the property, the reply call returns false and the core input
            // focus is used instead.
            xcb_window_t active = XCB_WINDOW_NONE;
            // Present only where a window manager publishes it.
            if (xcb_ewmh_get_active_window_reply(&m_ewmh, xcb_ewmh_get_active_window(&m_ewmh, m_screen), &active,
                                                 nullptr))
                return active;
        }
        Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        // PointerRoot and None mean focus follows the pointer or sits nowhere; both count as no
        // front window.
        if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT
            || focus->focus == m_root)
            return XCB_WINDOW_NONE;
        // The focus may sit in a child of the application's window, and a window manager
        // puts a frame around it: the window of interest is the nearest one carrying WM_STATE,
        // or without a window manager the top-level one.
        xcb_window_t window = focus->focus;
        for (;;) {
            if (hasWmState(window))
                return window;
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr));
            if (!tree)
                return XCB_WINDOW_NONE;
            // A window directly below the root is top-level, and it is returned even without
            // WM_STATE.
            if (tree->parent == m_root || tree->parent == XCB_WINDOW_NONE)
                return window;
            window = tree->parent;
        }
    }

    bool hasWmState(xcb_window_t window)
    {
        if (m_wmState == XCB_ATOM_NONE)
            return false;
        Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, m_wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        // Asking for zero bytes is enough, because the reply type is XCB_ATOM_NONE exactly when
        // the property is absent.
        return property && property->type != XCB_ATOM_NONE;
    }

    QString titleOf(xcb_window_t window)
    {
        if (m_ewmhReady) {
            xcb_ewmh_get_utf8_strings_reply_t name;
            // _NET_WM_NAME in UTF-8 is tried first; a window without it falls back to WM_NAME.
            if (xcb_ewmh_get_wm_name_reply(&m_ewmh, xcb_ewmh_get_wm_name(&m_ewmh, window), &name, nullptr)) {
                QString title = QString::fromUtf8(name.strings, qsizetype(name.strings_len));
                xcb_ewmh_get_utf8_strings_reply_wipe(&name);
                return stripNul(title);
            }
        }
        Reply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(m_c,
                                   xcb_get_property(m_c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                    kTitlePropertyWords),
                                   nullptr));
        // Only 8-bit-format properties are read as text; anything else gives an empty title.
        if (!property || property->format != 8)
            return {};
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(property.get()));
        const int length = xcb_get_property_value_length(property.get());
        // WM_NAME may itself be typed UTF8_STRING; otherwise its bytes are decoded as Latin-1.
        const bool utf8 = m_ewmhReady && property->type == m_ewmh.UTF8_STRING;
        return stripNul(utf8 ? QString::fromUtf8(bytes, length) : QString::fromLatin1(bytes, length));
    }

    static QString stripNul(QString text)
    {
        // A property can hold several strings separated by NUL; only the first is kept.
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        return text;
    }

    bool activationSupported()
    {
        if (!m_ewmhReady)
            return false;
        xcb_ewmh_get_atoms_reply_t supported;
        if (!xcb_ewmh_get_supported_reply(&m_ewmh, xcb_ewmh_get_supported(&m_ewmh, m_screen), &supported, nullptr))
            return false;
        bool found = false;
        // _NET_SUPPORTED is fetched on every showWindow, so a window manager that starts later is
        // noticed.
        for (quint32 i = 0; i < supported.atoms_len; ++i)
            found = found || supported.atoms[i] == m_ewmh._NET_ACTIVE_WINDOW;
        xcb_ewmh_get_atoms_reply_wipe(&supported);
        return found;
    }

    // Errors for windows that went away in the meantime are expected: drop them here, so
    // they never reach Qt's error handler.
    void swallow(xcb_void_cookie_t cookie)
    {
        // The reply's destructor frees the error; xcb_request_check also flushes and waits, so the
        // request has been processed when it returns.
        Reply<xcb_generic_error_t> error(xcb_request_check(m_c, cookie));
    }

    xcb_connection_t* m_c;
    int m_screen;
    xcb_window_t m_root;
    xcb_ewmh_connection_t m_ewmh{};
    bool m_ewmhReady = false;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    quint16 m_altMask = XCB_MOD_MASK_1;
    quint16 m_numLockMask = XCB_MOD_MASK_2;
    QList<HotKeyGrab> m_grabs;
    // m_down holds the grabbed keycodes currently held down, and m_releasedAt their last release
    // times, both keyed by keycode.
    QSet<xcb_keycode_t> m_down;
    QHash<xcb_keycode_t, xcb_timestamp_t> m_releasedAt;
    quint64 m_generation = 0;
};

} // namespace

std::unique_ptr<WindowSystem> makeNativeWindowSystem()
{
    // Only a Qt X11 application yields a connection; without one the caller falls back to the
    // no-op backend.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    // A null display name makes xcb_parse_display read DISPLAY; host is allocated only on success,
    // so it is freed only then.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
        std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // rem > 1 keeps the iterator on the last screen when the screen number runs past the end.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    if (!screens.data) {
        ddErr(QStringLiteral("X服务器没有屏幕"));
        return nullptr;
    }
    return std::make_unique<XcbWindowSystem>(connection, screenNumber, screens.data->root);
}

} // namespace zorvu

#endif
