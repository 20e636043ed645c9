#pragma once

#include <QString>
#include <QtGlobal>
#include <span>

namespace zorvu {

// Logical key ids, the numbers the settings store for a hotkey's key. A key that types a
// character has the code point of its unshifted character; other keys live above
// 0x100000000 (0x200000000 for the numeric keypad and the modifier keys). Stored ids must
// keep naming the same key: never renumber.
namespace keyid {
constexpr qint64 kPlane = 0x100000000LL;
constexpr qint64 kPadPlane = 0x200000000LL;
constexpr qint64 escape = kPlane + 0x1B;
constexpr qint64 tab = kPlane + 0x09;
constexpr qint64 enter = kPlane + 0x0D;
constexpr qint64 backspace = kPlane + 0x08;
constexpr qint64 arrowDown = kPlane + 0x301;
constexpr qint64 arrowLeft = kPlane + 0x302;
constexpr qint64 arrowRight = kPlane + 0x303;
constexpr qint64 arrowUp = kPlane + 0x304;
constexpr qint64 f1 = kPlane + 0x801;
constexpr qint64 numpadEnter = kPadPlane + 0x20D;
constexpr qint64 keyA = 0x61;
constexpr qint64 space = 0x20;
} // namespace keyid

// The modifier keys by the names the settings and the boss key page use.
enum class KeyModifier { capsLock, shift, control, alt, meta, fn };
QString modifierName(KeyModifier modifier);

// One key that a hotkey can be made of. keysym and virtualKey are 0 where the platform has
// no such key; a virtual key of 0 on a character key is looked up for the keyboard layout
// at run time. qtKey (with keypad) is how the key reaches a widget.
struct KeyRow {
    const char* name;
    qint64 id;
    quint32 keysym;
    quint16 virtualKey;
    int qtKey;
    bool keypad = false;
    // Held together with another key, this key acts as this modifier.
    bool isModifier = false;
    KeyModifier modifier = KeyModifier::shift;
};

// Every key, in its fixed order (the recorder and the settings reader take the first row
// that fits).
std::span<const KeyRow> keyTable();
// The first row with this id, nullptr when none has it.
const KeyRow* keyById(qint64 id);
const KeyRow* keyByName(const QString& name);
// Escape: what both hotkeys start with.
const KeyRow& escapeKey();

} // namespace zorvu
