#pragma once

#include "platform/key_table.h"
#include "platform/window_system.h"

#include <QList>
#include <QObject>
#include <optional>

namespace zorvu::app {

// A system-wide hotkey: one key of the key table and its modifiers (the program sets at
// most one).
struct HotKey {
    const KeyRow* key = &escapeKey();
    QList<KeyModifier> modifiers;
};

// The windows the boss key hid, oldest first; the same window may be listed twice.
class KeyboardConsole : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<Win>& list() const { return m_list; }
    void add(const Win& win);
    // Removes the first entry with the same handle, if any; notifies either way.
    void remove(const Win& win);
    void clear();
    void notify() { emit notified(); }

signals:
    // The list changed or the hotkeys were registered anew.
    void notified();

private:
    QList<Win> m_list;
};

KeyboardConsole& keyboardConsole();

// The boss key: one hotkey hides the window in front, the other brings back every window
// hidden that way. Both are stored in the settings and registered with the window system.
class ZvKeyboard {
public:
    static HotKey& bossComeKey();
    static HotKey& bossGoKey();

    // Reads both hotkeys from the settings (writing nothing) and registers them.
    static void init();
    // Writes both hotkeys to the settings and registers them.
    static void reInit();
    static void changeHotKeyCode(HotKey& hotKey, const KeyRow& key);
    // nullopt: no modifier.
    static void changeHotKeyModifier(HotKey& hotKey, std::optional<KeyModifier> modifier);
    // "control+shift"; "无" without modifiers.
    static QString getHotKeyModifiersName(const HotKey& hotKey);
    static void unregisterAll();

    static void bossCome();
    static void bossGo();

    // Back to Alt+Escape and Shift+Escape, as at start (tests).
    static void resetHotKeys();

private:
    static void registerHotKeys();
};

// Lets the tray's "老板走了" run the boss key's restore.
void installBossKey();

} // namespace zorvu::app
