// The boss key on a real X server (run under Xvfb): windows of another client, keys pressed
// through xdotool.

#include "app/zv_keyboard.h"
#include "core/log/log.h"
#include "core/settings/store.h"
#include "support/fake_window_system.h"
#include "boss_keys.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace zorvu;
using namespace zorvu::app;
using zorvu::test::press;

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeReply>;

// X keysym of Escape; grabShiftEscape looks up the keycodes it is mapped to on this display
// instead of assuming a fixed keycode.
constexpr xcb_keysym_t kEscapeSym = 0xff1b;

// Another program on the same display: its own connection, its own windows.
class OtherClient {
public:
    // The null display name makes xcb use the DISPLAY environment variable, so this joins the same
    // server as the application. On a connection error m_root stays 0 and isValid() reports false,
    // but the connection is still disconnected in the destructor. Only the first screen's root is
    // used.
    OtherClient()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    // Windows already passed to destroy() are no longer in m_windows, so none is destroyed twice
    // here.
    ~OtherClient()
    {
        for (xcb_window_t window : m_windows)
            xcb_destroy_window(m_c, window);
        xcb_disconnect(m_c);
    }
    bool isValid() const { return m_root != 0; }
    xcb_window_t root() const { return m_root; }

    // only_if_exists is 0, so an unknown name is created rather than returned as none;
    // XCB_ATOM_NONE comes back only when the round trip yields no reply.
    xcb_atom_t atom(const char* name)
    {
        XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A mapped top-level window named through _NET_WM_NAME, or only WM_NAME (Latin-1).
    xcb_window_t makeWindow(const QString& title, bool ewmhName = true)
    {
        // 200x100 at (10,10) on the root, no border, depth and visual inherited. With ewmhName
        // false only WM_NAME of type STRING is set, so characters outside Latin-1 do not survive
        // toLatin1().
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (ewmhName) {
            const QByteArray utf8 = title.toUtf8();
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                                uint32_t(utf8.size()), utf8.constData());
        } else {
            const QByteArray latin1 = title.toLatin1();
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                uint32_t(latin1.size()), latin1.constData());
        }
        xcb_map_window(m_c, window);
        m_windows.append(window);
        // Requests are buffered on this connection; the round trip guarantees the window is mapped
        // and named before the test focuses it or presses a key.
        sync();
        return window;
    }

    // Taking the window out of m_windows keeps the destructor from sending a second destroy for an
    // id that no longer exists.
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_c, window);
        m_windows.removeAll(window);
        sync();
    }

    void focus(xcb_window_t window)
    {
        // Focus reverts to PointerRoot if the window goes away; XCB_CURRENT_TIME lets the server
        // stamp the change.
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }

    xcb_window_t focused()
    {
        XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Viewable means mapped with every ancestor mapped; a destroyed window gives no reply and
    // therefore false.
    bool isViewable(xcb_window_t window)
    {
        XcbReply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Writes one 32-bit WINDOW value on the root, the form an EWMH window manager publishes for
    // the active window.
    void setActiveWindow(xcb_window_t window)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        sync();
    }
    void removeActiveWindow()
    {
        xcb_delete_property(m_c, m_root, atom("_NET_ACTIVE_WINDOW"));
        sync();
    }

    // Grabs Escape with Shift on the root, as another program's hotkey would.
    bool grabShiftEscape(bool grab)
    {
        // The keycode list ends with XCB_NO_SYMBOL; ok starts false when Escape has no keycode.
        // Grabbing is checked request by request, so the first refused keycode stops the loop and
        // makes the call return false. Ungrabbing ignores errors and visits every keycode. Only
        // the exact Shift mask is grabbed, not Shift with Lock or NumLock.
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_c);
        xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, kEscapeSym);
        bool ok = keycodes && keycodes[0] != XCB_NO_SYMBOL;
        for (xcb_keycode_t* k = keycodes; ok && *k != XCB_NO_SYMBOL; ++k) {
            if (grab) {
                XcbReply<xcb_generic_error_t> error(xcb_request_check(
                    m_c, xcb_grab_key_checked(m_c, 0, m_root, XCB_MOD_MASK_SHIFT, *k, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC)));
                ok = !error;
            } else {
                xcb_ungrab_key(m_c, *k, m_root, XCB_MOD_MASK_SHIFT);
            }
        }
        // The keycode array is heap memory from xcb-keysyms and is released separately from the
        // symbol table.
        std::free(keycodes);
        xcb_key_symbols_free(symbols);
        sync();
        return ok;
    }

    // GetInputFocus is only a round trip: waiting for its reply forces every earlier request on
    // this connection through the server. The reply is freed at once.
    void sync() { XcbReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    QList<xcb_window_t> m_windows;
};

// Titles of the hidden-window list in the order the console keeps them.
QStringList titles()
{
    QStringList out;
    for (const Win& win : keyboardConsole().list())
        out << win.title;
    return out;
}

} // namespace

// Each test gets a fresh OtherClient and cleared boss-key settings, so the defaults apply:
// alt+Escape hides, shift+Escape restores. ZvKeyboard::init runs inside each test rather than in
// init(), so aCombinationHeldByAnotherProgramFailsAlone can grab shift+Escape before registration
// happens.
class TestBossKeyX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<OtherClient> m_other;

private slots:
    void initTestCase()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Fails the whole run when Qt is not on its xcb platform, since every test talks to X
        // directly.
        QVERIFY2(x11 && x11->connection(), "needs an X server");
    }

    void init()
    {
        // Vanished windows must not reach Qt's X error handler.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("XCB error")));
        m_other = std::make_unique<OtherClient>();
        QVERIFY(m_other->isValid());
        Store store = Store::getInstance();
        for (StoreKeys key : {StoreKeys::bossComeKeyModifierName, StoreKeys::bossComeKeyCodeId,
                              StoreKeys::bossGoKeyModifierName, StoreKeys::bossGoKeyCodeId})
            store.remove(key);
        // Hotkeys and the hidden list are global, so both are reset before each test.
        ZvKeyboard::resetHotKeys();
        keyboardConsole().clear();
    }

    void cleanup()
    {
        // Hotkeys are unregistered before the other client disconnects and takes its windows with
        // it.
        ZvKeyboard::unregisterAll();
        m_other.reset();
    }

    void hidesThreeWindowsAndRestoresThemAll()
    {
        // Each window is focused, then hidden. After every press the list grows by exactly one and
        // its last handle equals the X window id. One shift+Escape must restore all three, leave
        // the list empty and end with focus on the window hidden last.
        ZvKeyboard::init();
        const QStringList names{"老板窗口一", "老板窗口二", "老板窗口三"};
        QList<xcb_window_t> windows;
        for (const QString& name : names) {
            const xcb_window_t window = m_other->makeWindow(name);
            windows << window;
            m_other->focus(window);
            QVERIFY(press(QStringLiteral("alt+Escape")));
            // Hiding goes through the X server and the event loop asynchronously, hence the polled
            // wait.
            QTRY_VERIFY_WITH_TIMEOUT(!m_other->isViewable(window), 10000);
            QTRY_COMPARE(keyboardConsole().list().size(), windows.size());
            QCOMPARE(keyboardConsole().list().last().hwnd, quintptr(window));
        }
        QCOMPARE(titles(), names);

        QVERIFY(press(QStringLiteral("shift+Escape")));
        for (xcb_window_t window : windows)
            QTRY_VERIFY_WITH_TIMEOUT(m_other->isViewable(window), 10000);
        QVERIFY(keyboardConsole().list().isEmpty());
        QCOMPARE(m_other->focused(), windows.last());
    }

    // The window destroyed while hidden must be passed over during restore without any XCB error
    // warning, which init() turns into a failure; the surviving window still comes back and the
    // list is emptied.
    void aClosedWindowIsSkippedSilently()
    {
        ZvKeyboard::init();
        const xcb_window_t gone = m_other->makeWindow(QStringLiteral("gone"));
        const xcb_window_t kept = m_other->makeWindow(QStringLiteral("kept"));
        for (xcb_window_t window : {gone, kept}) {
            m_other->focus(window);
            QVERIFY(press(QStringLiteral("alt+Escape")));
            QTRY_VERIFY_WITH_TIMEOUT(!m_other->isViewable(window), 10000);
        }
        m_other->destroy(gone);
        QVERIFY(press(QStringLiteral("shift+Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(m_other->isViewable(kept), 10000);
        QVERIFY(keyboardConsole().list().isEmpty());
    }

    void aCombinationHeldByAnotherProgramFailsAlone()
    {
        // With shift+Escape already grabbed by the other client, registering the restore key must
        // fail. The log is flushed before its size is taken and again after init, so only the
        // lines init appended are read from that offset. The lines must include the failure
        // message and the combination's name.
        QVERIFY(m_other->grabShiftEscape(true));
        logging::flushPending();
        const qint64 logBefore = QFile(logging::logFilePath()).size();
        ZvKeyboard::init();
        logging::flushPending();
        QFile log(logging::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(logBefore);
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(QStringLiteral("老板键注册失败")) && logged.contains(QStringLiteral("shift+escape")),
                 qPrintable(logged));

        // The hide key still works although the restore key failed. showWinByHWnd then restores
        // directly, and the check is made at once without polling.
        const xcb_window_t window = m_other->makeWindow(QStringLiteral("still hidden"));
        m_other->focus(window);
        QVERIFY(press(QStringLiteral("alt+Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_other->isViewable(window), 10000);
        QCOMPARE(keyboardConsole().list().size(), 1);
        m_other->grabShiftEscape(false);
        showWinByHWnd(window);
        QVERIFY(m_other->isViewable(window));
    }

    // ZvKeyboard::init is not needed here: getTopWinClassName is queried straight after each focus
    // change. The WM_NAME-only window shows the Latin-1 fallback, and a 2000-character title comes
    // back cut to 1023 characters.
    void theWindowInFront()
    {
        const xcb_window_t focused = m_other->makeWindow(QStringLiteral("focused"));
        const xcb_window_t latin = m_other->makeWindow(QStringLiteral("Caf\u00e9 only WM_NAME"), false);
        const xcb_window_t longTitle = m_other->makeWindow(QString(2000, QLatin1Char('t')));

        m_other->focus(focused);
        QCOMPARE(getTopWinClassName(), (Win{focused, "focused"}));
        m_other->focus(latin);
        QCOMPARE(getTopWinClassName().title, QStringLiteral("Caf\u00e9 only WM_NAME"));
        m_other->focus(longTitle);
        QCOMPARE(getTopWinClassName().title, QString(1023, QLatin1Char('t')));

        // What a window manager publishes wins over the focus.
        m_other->setActiveWindow(focused);
        const Win active = getTopWinClassName();
        // The property is removed before the comparison, so a failing QCOMPARE cannot leave it set
        // for later tests.
        m_other->removeActiveWindow();
        QCOMPARE(active.hwnd, quintptr(focused));

        // With the root focused and no active-window property, the result is an empty Win.
        m_other->focus(m_other->root());
        QCOMPARE(getTopWinClassName(), Win{});
    }
};

QTEST_MAIN(TestBossKeyX11)
#include "tst_boss_key_x11.moc"
