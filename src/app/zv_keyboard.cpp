/*
 * Keeps the two boss hotkeys, loads and saves them through the settings store, and registers them
 * with the window system. init reads both keys and defers registering until after the first paint,
 * while reInit and the two change methods write both keys back and register again at once.
 * bossCome hides the front window and appends it to the shared keyboardConsole list, and bossGo
 * shows every listed window again and empties the list. Both hotkeys are function-local statics,
 * so every caller reads and edits the same pair.
 */
#include "app/zv_keyboard.h"

#include "app/tray.h"
#include "core/log/log.h"
#include "core/settings/store.h"
#include "ui/first_paint.h"

#include <QStringList>

namespace zorvu::app {

namespace {

// Serves as both the stored settings value and the shown name for a hotkey without modifiers;
// readHotKey, writeHotKey and getHotKeyModifiersName all use this one string.
const QString kNoModifier = QStringLiteral("无");

HotKey defaultComeKey()
{
    return {&escapeKey(), {KeyModifier::alt}};
}

HotKey defaultGoKey()
{
    return {&escapeKey(), {KeyModifier::shift}};
}

// What the window system can register; nullopt for modifiers it has no hotkeys with.
std::optional<HotKeyModifiers> systemModifiers(const HotKey& hotKey)
{
    // Returns nullopt at the first modifier other than alt, control or shift, so one unsupported
    // modifier rejects the whole hotkey. An empty modifier list gives empty flags, not nullopt.
    HotKeyModifiers flags;
    for (KeyModifier modifier : hotKey.modifiers) {
        switch (modifier) {
        case KeyModifier::alt: flags |= HotKeyModifier::Alt; break;
        case KeyModifier::control: flags |= HotKeyModifier::Control; break;
        case KeyModifier::shift: flags |= HotKeyModifier::Shift; break;
        default: return std::nullopt;
        }
    }
    return flags;
}

QString describe(const HotKey& hotKey)
{
    return ZvKeyboard::getHotKeyModifiersName(hotKey) + QLatin1Char('+') + QLatin1StringView(hotKey.key->name);
}

bool registerOne(const HotKey& hotKey, void (*handler)())
{
    // A modifier that cannot be mapped and a refusal by the window system both end in the same log
    // line, and the caller goes on with the other hotkey either way.
    const std::optional<HotKeyModifiers> modifiers = systemModifiers(hotKey);
    if (modifiers && windowSystem().registerHotKey(hotKey.key->id, *modifiers, handler))
        return true;
    ddErr(QStringLiteral("老板键注册失败"), describe(hotKey));
    return false;
}

void readHotKey(const Store& store, HotKey& hotKey, StoreKeys modifierKey, StoreKeys codeKey)
{
    // A missing or unrecognised modifier name leaves the hotkey's modifiers as they were, so the
    // defaults survive.
    const QString modifier = store.getString(modifierKey).value_or(QString());
    if (modifier == QLatin1String("alt"))
        hotKey.modifiers = {KeyModifier::alt};
    else if (modifier == QLatin1String("control"))
        hotKey.modifiers = {KeyModifier::control};
    else if (modifier == QLatin1String("shift"))
        hotKey.modifiers = {KeyModifier::shift};
    else if (modifier == kNoModifier)
        hotKey.modifiers.clear();

    // Zero, or an id missing from the key table, keeps the current key, so hotKey.key is never set
    // to null here.
    const qint64 id = store.integer(codeKey);
    if (id != 0) {
        if (const KeyRow* key = keyById(id))
            hotKey.key = key;
    }
}

void writeHotKey(Store& store, const HotKey& hotKey, StoreKeys modifierKey, StoreKeys codeKey)
{
    // Only the first modifier is stored, which fits the one-modifier rule; an empty list is saved
    // as kNoModifier, and readHotKey turns that back into an empty list.
    store.setString(modifierKey, hotKey.modifiers.isEmpty() ? kNoModifier : modifierName(hotKey.modifiers.first()));
    store.setInt(codeKey, hotKey.key->id);
}

} // namespace

void KeyboardConsole::add(const Win& win)
{
    m_list.append(win);
    notify();
}

void KeyboardConsole::remove(const Win& win)
{
    // Stops at the first matching handle, so a window hidden twice keeps its second entry.
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i).hwnd == win.hwnd) {
            m_list.removeAt(i);
            break;
        }
    }
    notify();
}

void KeyboardConsole::clear()
{
    m_list.clear();
    notify();
}

KeyboardConsole& keyboardConsole()
{
    static KeyboardConsole console;
    return console;
}

HotKey& ZvKeyboard::bossComeKey()
{
    // Starts as Alt+Escape and is then edited in place through the returned reference by
    // readHotKey and the change methods.
    static HotKey hotKey = defaultComeKey();
    return hotKey;
}

HotKey& ZvKeyboard::bossGoKey()
{
    static HotKey hotKey = defaultGoKey();
    return hotKey;
}

void ZvKeyboard::resetHotKeys()
{
    // Only resets the stored pair; nothing is written to the settings or registered here.
    bossComeKey() = defaultComeKey();
    bossGoKey() = defaultGoKey();
}

void ZvKeyboard::init()
{
    const Store store = Store::getInstance();
    readHotKey(store, bossComeKey(), StoreKeys::bossComeKeyModifierName, StoreKeys::bossComeKeyCodeId);
    readHotKey(store, bossGoKey(), StoreKeys::bossGoKeyModifierName, StoreKeys::bossGoKeyCodeId);
    // Each grab waits on the window system for its answer, and no key is pressed before the
    // window stands on screen: the keys are known at once, grabbed after the first picture.
    afterFirstPaint(&keyboardConsole(), [] { registerHotKeys(); });
}

void ZvKeyboard::reInit()
{
    // Writes before registering, so the settings hold the new combination even when the window
    // system refuses it.
    Store store = Store::getInstance();
    writeHotKey(store, bossComeKey(), StoreKeys::bossComeKeyModifierName, StoreKeys::bossComeKeyCodeId);
    writeHotKey(store, bossGoKey(), StoreKeys::bossGoKeyModifierName, StoreKeys::bossGoKeyCodeId);
    registerHotKeys();
}

void ZvKeyboard::changeHotKeyCode(HotKey& hotKey, const KeyRow& key)
{
    // The key table row is kept by address, as every HotKey does.
    hotKey.key = &key;
    reInit();
}

void ZvKeyboard::changeHotKeyModifier(HotKey& hotKey, std::optional<KeyModifier> modifier)
{
    // Replaces any modifiers with at most one, which keeps the single-modifier rule.
    hotKey.modifiers.clear();
    if (modifier)
        hotKey.modifiers.append(*modifier);
    reInit();
}

QString ZvKeyboard::getHotKeyModifiersName(const HotKey& hotKey)
{
    if (hotKey.modifiers.isEmpty())
        return kNoModifier;
    QStringList names;
    for (KeyModifier modifier : hotKey.modifiers)
        names << modifierName(modifier);
    // For example, the modifiers control and shift give "control+shift".
    return names.join(QLatin1Char('+'));
}

void ZvKeyboard::unregisterAll()
{
    windowSystem().unregisterAll();
}

void ZvKeyboard::registerHotKeys()
{
    // Drops the earlier grabs first, so a changed combination leaves no old grab active.
    windowSystem().unregisterAll();
    // Each hotkey on its own: a refused hide hotkey must not cost the user the way back.
    const HotKey& come = bossComeKey();
    const HotKey& go = bossGoKey();
    registerOne(come, &ZvKeyboard::bossCome);
    // Compares the mapped flags, so two nullopt results also count as equal. When both hotkeys
    // are, for example, Alt+Escape, only bossCome is grabbed.
    if (come.key == go.key && systemModifiers(come) == systemModifiers(go))
        ddErr(QStringLiteral("老板键的隐藏和还原是同一组合键，只注册隐藏"), describe(go));
    else
        registerOne(go, &ZvKeyboard::bossGo);
    // Listeners hear of the new registration through the same signal as list changes.
    keyboardConsole().notify();
}

void ZvKeyboard::bossCome()
{
    keyboardConsole().add(hideTopWin());
}

void ZvKeyboard::bossGo()
{
    // Loops over a copy, so changes to the console while windows are shown do not affect the loop;
    // the list is cleared once, at the end.
    const QList<Win> hidden = keyboardConsole().list();
    for (const Win& win : hidden)
        showWinByHWnd(win.hwnd);
    keyboardConsole().clear();
}

void installBossKey()
{
    // The tray's restore runs the same bossGo as the hotkey does.
    bossGoHook() = [] { ZvKeyboard::bossGo(); };
}

} // namespace zorvu::app
