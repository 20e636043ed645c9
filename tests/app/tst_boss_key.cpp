/*
 * Tests the two boss keys: the come key (escape with Alt unless the settings say otherwise) hides
 * the window in front and lists it on the keyboard console, and the go key (escape with Shift)
 * shows every listed window again, oldest first, and empties the list. A fake window system
 * records registration attempts, registrations, and hidden and shown handles, and lets a test
 * press a combination. Each test gets a fresh fake from init() and loses it in cleanup(). Other
 * tests cover how settings are read and written, modifier names, refused or repeated combinations,
 * and how the home frame, main window and tray use the keys.
 */
#include "app/app_state.h"
#include "app/home_frame.h"
#include "app/main_window.h"
#include "app/tray.h"
#include "app/zv_keyboard.h"
#include "core/account/token_store.h"
#include "core/log/log.h"
#include "core/settings/store.h"
#include "support/fake_window_system.h"
#include "support/memory_token_store.h"
#include "ui/app_theme.h"
#include "boss_keys.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// An empty modifier set, for the rows that expect a key with no modifier.
constexpr HotKeyModifiers kNone;
// The id of a key row looked up by name, or -1 when no row has that name, so a wrong name fails
// the comparison instead of dereferencing null.
qint64 idOf(const char* name)
{
    const KeyRow* row = keyByName(QString::fromLatin1(name));
    return row ? row->id : -1;
}

// What the log file gained since `from`.
QString logSince(qint64 from)
{
    // Pending lines are flushed first, so text logged just before the call is in the file; with
    // logSize() taken before an action, only what that action logged is read. Returns an empty
    // string when the file cannot be opened.
    logging::flushPending();
    QFile log(logging::logFilePath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(from);
    return QString::fromUtf8(log.readAll());
}

// The log file's size after a flush: the offset a later logSince() starts reading from.
qint64 logSize()
{
    logging::flushPending();
    return QFile(logging::logFilePath()).size();
}

} // namespace

class TestBossKey : public QObject {
    Q_OBJECT

    FakeWindowSystem* m_fake = nullptr;

private slots:
    void initTestCase() { AppTheme::instance().setLocale(QLocale(QLocale::Chinese)); }

    void init()
    {
        // A fresh fake for each test; cleanup() deletes it, so no registration or recorded handle
        // carries over to the next test.
        m_fake = new FakeWindowSystem;
        ZvKeyboard::resetHotKeys();
        keyboardConsole().clear();
        Store store = Store::getInstance();
        // Removing the four settings makes every test start from the defaults unless it writes its
        // own.
        for (StoreKeys key : kBossKeys)
            store.remove(key);
    }

    void cleanup()
    {
        delete m_fake;
        m_fake = nullptr;
    }

    void initReadsTheSettings_data()
    {
        // An invalid QVariant stands for a setting left unstored; the last four columns are the
        // keys and modifiers init() should register.
        QTest::addColumn<QVariant>("comeModifier");
        QTest::addColumn<QVariant>("comeCode");
        QTest::addColumn<QVariant>("goModifier");
        QTest::addColumn<QVariant>("goCode");
        QTest::addColumn<qint64>("comeKey");
        QTest::addColumn<HotKeyModifiers>("comeModifiers");
        QTest::addColumn<qint64>("goKey");
        QTest::addColumn<HotKeyModifiers>("goModifiers");

        const qint64 escape = keyid::escape;
        const QVariant none;
        // With nothing stored, the come key is escape with Alt and the go key escape with Shift;
        // most rows expect these defaults for whatever they leave out.
        QTest::newRow("nothing stored") << none << none << none << none << escape << kAlt << escape << kShift;
        QTest::newRow("无 is no modifier")
            << QVariant("无") << none << none << none << escape << kNone << escape << kShift;
        // The row's name says the stored number is escape's id; the expected come key is escape
        // with Control.
        QTest::newRow("control with the id of escape")
            << QVariant("control") << QVariant(qint64(4294967323)) << none << none << escape << kControl << escape
            << kShift;
        QTest::newRow("both changed") << QVariant("shift") << QVariant(idOf("f5")) << QVariant("alt")
                                      << QVariant(idOf("keyA")) << idOf("f5") << kShift << idOf("keyA") << kAlt;
        // "meta" is not accepted as a modifier, so the come key keeps Alt.
        QTest::newRow("meta is not offered: unchanged")
            << QVariant("meta") << none << QVariant("Shift") << none << escape << kAlt << escape << kShift;
        QTest::newRow("unknown and zero ids: unchanged")
            << none << QVariant(qint64(0x7777777777)) << none << QVariant(qint64(0)) << escape << kAlt << escape
            << kShift;
        // A number where a name is expected and a string where an id is expected are both ignored,
        // leaving the defaults.
        QTest::newRow("values of the wrong kind read as absent")
            << QVariant(qint64(3)) << QVariant("97") << none << none << escape << kAlt << escape << kShift;
        // Ids stored as numbers resolve to numpad enter and space; the go key takes space with its
        // default Shift.
        QTest::newRow("a numpad key") << none << QVariant(qint64(0x20000020D)) << none << QVariant(qint64(32))
                                      << keyid::numpadEnter << kAlt << keyid::space << kShift;
    }
    void initReadsTheSettings()
    {
        QFETCH(QVariant, comeModifier);
        QFETCH(QVariant, comeCode);
        QFETCH(QVariant, goModifier);
        QFETCH(QVariant, goCode);
        QFETCH(qint64, comeKey);
        QFETCH(HotKeyModifiers, comeModifiers);
        QFETCH(qint64, goKey);
        QFETCH(HotKeyModifiers, goModifiers);

        Store store = Store::getInstance();
        const QList<QVariant> stored{comeModifier, comeCode, goModifier, goCode};
        // Strings go in through setString and other valid values through setInt as 64-bit numbers;
        // invalid entries stay absent because init() removed them.
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (stored[i].typeId() == QMetaType::QString)
                store.setString(kBossKeys[i], stored[i].toString());
            else if (stored[i].isValid())
                store.setInt(kBossKeys[i], stored[i].toLongLong());
        }
        QSignalSpy notified(&keyboardConsole(), &KeyboardConsole::notified);

        // Reads the settings, registers both combinations and notifies the console once.
        ZvKeyboard::init();

        QCOMPARE(ZvKeyboard::bossComeKey().key->id, comeKey);
        QCOMPARE(ZvKeyboard::bossGoKey().key->id, goKey);
        QCOMPARE(m_fake->registrations.size(), 2);
        QVERIFY(m_fake->isRegistered(comeKey, comeModifiers));
        QVERIFY(m_fake->isRegistered(goKey, goModifiers));
        QCOMPARE(notified.size(), 1);
        // Reading writes nothing.
        for (qsizetype i = 0; i < stored.size(); ++i) {
            // Only absent settings are checked: after init() neither a string nor a number may
            // appear under them.
            if (!stored[i].isValid()) {
                QVERIFY(!store.getString(kBossKeys[i]));
                QVERIFY(!store.getInt(kBossKeys[i]));
            }
        }
    }

    void aChangeWritesAllFourSettingsAndRegistersBoth()
    {
        ZvKeyboard::init();
        QSignalSpy notified(&keyboardConsole(), &KeyboardConsole::notified);
        // Taken after init(), so only the unregister calls caused by the change are counted.
        const int unregistered = m_fake->unregisterCalls;

        // Changing one key writes all four settings, the untouched go key's defaults included, and
        // replaces the registrations: one more unregister call and again exactly two keys
        // registered.
        ZvKeyboard::changeHotKeyModifier(ZvKeyboard::bossComeKey(), KeyModifier::control);
        Store store = Store::getInstance();
        QCOMPARE(store.getString(StoreKeys::bossComeKeyModifierName), QString("control"));
        QCOMPARE(store.getInt(StoreKeys::bossComeKeyCodeId), keyid::escape);
        QCOMPARE(store.getString(StoreKeys::bossGoKeyModifierName), QString("shift"));
        QCOMPARE(store.getInt(StoreKeys::bossGoKeyCodeId), keyid::escape);
        QCOMPARE(m_fake->unregisterCalls, unregistered + 1);
        QCOMPARE(m_fake->registrations.size(), 2);
        QVERIFY(m_fake->isRegistered(keyid::escape, kControl));
        QVERIFY(m_fake->isRegistered(keyid::escape, kShift));
        QCOMPARE(notified.size(), 1);

        // Two changes to the go key, f5 as its code and then no modifier, stored as "无"; each
        // change notifies once, three in all counting the first change.
        ZvKeyboard::changeHotKeyCode(ZvKeyboard::bossGoKey(), *keyByName("f5"));
        ZvKeyboard::changeHotKeyModifier(ZvKeyboard::bossGoKey(), std::nullopt);
        QCOMPARE(store.getString(StoreKeys::bossGoKeyModifierName), QString("无"));
        QCOMPARE(store.getInt(StoreKeys::bossGoKeyCodeId), idOf("f5"));
        QCOMPARE(store.getString(StoreKeys::bossComeKeyModifierName), QString("control"));
        QVERIFY(m_fake->isRegistered(idOf("f5"), kNone));
        QVERIFY(m_fake->isRegistered(keyid::escape, kControl));
        QCOMPARE(m_fake->registrations.size(), 2);
        QCOMPARE(notified.size(), 3);

        // What was written is what the next start reads.
        ZvKeyboard::resetHotKeys();
        // After resetHotKeys(), init() reads back control for the come key and f5 without
        // modifiers for the go key.
        ZvKeyboard::init();
        QCOMPARE(ZvKeyboard::getHotKeyModifiersName(ZvKeyboard::bossComeKey()), QString("control"));
        QCOMPARE(ZvKeyboard::bossGoKey().key->id, idOf("f5"));
        QVERIFY(ZvKeyboard::bossGoKey().modifiers.isEmpty());
    }

    void modifierNames_data()
    {
        QTest::addColumn<QList<KeyModifier>>("modifiers");
        QTest::addColumn<QString>("name");
        // Names are joined with + in the given order; an empty list reads "无".
        QTest::newRow("two") << QList<KeyModifier>{KeyModifier::control, KeyModifier::shift} << "control+shift";
        QTest::newRow("none") << QList<KeyModifier>{} << "无";
        QTest::newRow("alt") << QList<KeyModifier>{KeyModifier::alt} << "alt";
    }
    void modifierNames()
    {
        QFETCH(QList<KeyModifier>, modifiers);
        QFETCH(QString, name);
        HotKey hotKey;
        hotKey.modifiers = modifiers;
        QCOMPARE(ZvKeyboard::getHotKeyModifiersName(hotKey), name);
    }

    void hidesInTurnAndRestoresOldestFirst()
    {
        ZvKeyboard::init();
        // Three windows come to the front in turn, and the come key hides each one.
        const QList<Win> windows{{101, "一号窗口"}, {102, "二号窗口"}, {103, "三号窗口"}};
        for (const Win& win : windows) {
            m_fake->front = win;
            QVERIFY(m_fake->press(keyid::escape, kAlt));
        }
        // The console lists them in hiding order, and the go key shows them in that same order:
        // oldest first.
        QCOMPARE(keyboardConsole().list(), windows);
        QCOMPARE(m_fake->hidden, (QList<quintptr>{101, 102, 103}));
        QVERIFY(m_fake->shown.isEmpty());

        QSignalSpy notified(&keyboardConsole(), &KeyboardConsole::notified);
        QVERIFY(m_fake->press(keyid::escape, kShift));
        QCOMPARE(m_fake->shown, (QList<quintptr>{101, 102, 103}));
        QVERIFY(keyboardConsole().list().isEmpty());
        // One notification for the whole restore, not one per window.
        QCOMPARE(notified.size(), 1);
    }

    void nothingInFrontListsAnEmptyEntryAndTouchesNothing()
    {
        ZvKeyboard::init();
        // With no window in front, the come key still lists an empty entry but hides nothing; the
        // go key then shows nothing and clears the list.
        m_fake->front = {};
        QVERIFY(m_fake->press(keyid::escape, kAlt));
        QCOMPARE(keyboardConsole().list(), (QList<Win>{Win{}}));
        QVERIFY(m_fake->hidden.isEmpty());
        QVERIFY(m_fake->press(keyid::escape, kShift));
        QVERIFY(m_fake->shown.isEmpty());
        QVERIFY(keyboardConsole().list().isEmpty());
    }


    void removeDropsTheFirstEntryOfAHandle()
    {
        KeyboardConsole& console = keyboardConsole();
        console.add({5, "first"});
        console.add({6, "other"});
        console.add({5, "second"});
        QSignalSpy notified(&console, &KeyboardConsole::notified);
        // remove() matches on the handle alone and drops only the first matching entry: of the two
        // entries with handle 5, "first" goes. A handle that is not listed changes nothing but
        // still notifies, hence two notifications.
        console.remove({5, {}});
        QCOMPARE(console.list(), (QList<Win>{{6, "other"}, {5, "second"}}));
        console.remove({9, {}});
        QCOMPARE(console.list().size(), 2);
        QCOMPARE(notified.size(), 2);
    }

    void aRefusedHideHotKeyLeavesTheRestoreHotKeyWorking()
    {
        // The fake refuses escape with Alt, so registering the come key fails.
        m_fake->refuse(keyid::escape, kAlt);
        const qint64 before = logSize();
        QSignalSpy notified(&keyboardConsole(), &KeyboardConsole::notified);
        ZvKeyboard::init();
        QVERIFY(!m_fake->isRegistered(keyid::escape, kAlt));
        QVERIFY(m_fake->isRegistered(keyid::escape, kShift));
        // The go key still registers, the console is notified once, and the failure is written to
        // the log.
        QCOMPARE(notified.size(), 1);
        QVERIFY(logSince(before).contains(QStringLiteral("老板键注册失败")));

        // A window listed by hand is restored by the go key even though the come key failed to
        // register.
        keyboardConsole().add({42, "hidden earlier"});
        QVERIFY(m_fake->press(keyid::escape, kShift));
        QCOMPARE(m_fake->shown, QList<quintptr>{42});
    }

    void theSameCombinationTwiceRegistersTheHideHotKeyOnly()
    {
        Store store = Store::getInstance();
        // With the come modifier set to shift, both keys are escape with Shift; only one
        // registration is attempted, and it is for the come key.
        store.setString(StoreKeys::bossComeKeyModifierName, "shift");
        const qint64 before = logSize();
        ZvKeyboard::init();
        QCOMPARE(m_fake->attempts.size(), 1);
        QCOMPARE(m_fake->registrations.size(), 1);
        m_fake->front = {77, "front"};
        // Pressing that combination hides and lists the front window, nothing is shown, and the
        // log holds the message about the repeated combination.
        QVERIFY(m_fake->press(keyid::escape, kShift));
        QCOMPARE(keyboardConsole().list(), (QList<Win>{{77, "front"}}));
        QVERIFY(m_fake->shown.isEmpty());
        QVERIFY(logSince(before).contains(QStringLiteral("同一组合键")));
    }

    void theHomeFrameRegistersWhileItLives()
    {
        // The frame needs a token store; a memory one keeps the test off stored tokens.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        auto* frame = new MyHomePage;
        // Building the frame registers both keys; deleting it leaves no registration.
        QVERIFY(m_fake->isRegistered(keyid::escape, kAlt));
        QVERIFY(m_fake->isRegistered(keyid::escape, kShift));
        delete frame;
        QVERIFY(m_fake->registrations.isEmpty());
    }

    void trayShowBringsBackTheMainWindowTheBossKeyHid()
    {
        MainWindow window;
        window.setUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZvKeyboard::init();
        // The main window is put in front, and the come key hides it through the fake.
        m_fake->front = {window.winId(), "Zorvu"};
        QVERIFY(m_fake->press(keyid::escape, kAlt));
        QCOMPARE(m_fake->hidden, QList<quintptr>{window.winId()});
        // Qt does not know the window was hidden.
        QVERIFY(window.isVisible());
        // bringToFront() shows the window through the backend because the console lists it.
        window.bringToFront();
        QCOMPARE(m_fake->shown, QList<quintptr>{window.winId()});

        // Not hidden by the boss key: the backend is left alone.
        keyboardConsole().clear();
        // With the console cleared, bringToFront() makes no further backend show, so the count
        // stays at 1.
        window.bringToFront();
        QCOMPARE(m_fake->shown.size(), 1);
    }

    // Last: exiting ends the test's event loops for good.
    void trayRestoreAndExitShowTheHiddenWindows()
    {
        // Sets up the boss key and a tray for the window; the window itself is never shown, and
        // only handles 11 to 13 are hidden through the fake.
        installBossKey();
        state().longTitle = QStringLiteral("Zorvu");
        MainWindow window;
        Tray* t = initTray(window);
        ZvKeyboard::init();
        for (quintptr handle : {11, 12}) {
            m_fake->front = {handle, "w"};
            QVERIFY(m_fake->press(keyid::escape, kAlt));
        }
        // The tray's go action restores 11 and 12 in hiding order and empties the list, as the go
        // key does.
        t->bossGoAction()->trigger();
        QCOMPARE(m_fake->shown, (QList<quintptr>{11, 12}));
        QVERIFY(keyboardConsole().list().isEmpty());

        m_fake->front = {13, "w"};
        QVERIFY(m_fake->press(keyid::escape, kAlt));
        // The tool ports: free ones, so clearing them touches nothing.
        Store store = Store::getInstance();
        for (StoreKeys key : exitPortKeys())
            store.setInt(key, 1);
        // Exiting shows every window that is still hidden, 13 here after the earlier two, and
        // clears the list.
        closeApp(true);
        QCOMPARE(m_fake->shown, (QList<quintptr>{11, 12, 13}));
        QVERIFY(keyboardConsole().list().isEmpty());
    }
};

// Supplies main: creates the application and runs each private slot in declaration order.
QTEST_MAIN(TestBossKey)
#include "tst_boss_key.moc"
