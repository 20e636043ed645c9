/*
 * Holds the fixed table of keys the program knows, one KeyRow per key with its name, id, X keysym,
 * Windows virtual key and Qt key, and looks rows up by id or by name. The table is a constexpr
 * array in static storage, so every pointer or span handed out stays valid for the whole run. Rows
 * that leave out the trailing fields take KeyRow's defaults for keypad, modifier flag and
 * modifier. The lookups here and in key_press scan in table order and return the first match, so
 * where rows share a value, the earlier row wins.
 */
#include "platform/key_table.h"

#include <QtCore/qnamespace.h>

#include <iterator>

namespace zorvu {

namespace {

// name, id, X keysym, Windows virtual key, Qt key, keypad, modifier key.
// The first rows keep the boss key's published order; the modifier keys and further keys
// follow. At most 240 rows.
constexpr KeyRow kKeys[] = {
    {"hyper", 0x100000106LL, 0xFFED, 0x0, Qt::Key_Hyper_L},
    {"superKey", 0x100000107LL, 0x0, 0x0, Qt::Key_Super_L},
    {"fnLock", 0x100000105LL, 0x0, 0x0, 0},
    {"suspend", 0x100000502LL, 0x1008FFA7, 0x0, Qt::Key_Suspend},
    {"resume", 0x100000503LL, 0x0, 0x0, 0},
    {"sleep", 0x100000504LL, 0x1008FF2F, 0x5F, Qt::Key_Sleep},
    {"wakeUp", 0x100000505LL, 0x1008FF2B, 0x0, Qt::Key_WakeUp},
    {"keyA", 0x61LL, 0x61, 0x41, Qt::Key_A},
    {"keyB", 0x62LL, 0x62, 0x42, Qt::Key_B},
    {"keyC", 0x63LL, 0x63, 0x43, Qt::Key_C},
    {"keyD", 0x64LL, 0x64, 0x44, Qt::Key_D},
    {"keyE", 0x65LL, 0x65, 0x45, Qt::Key_E},
    {"keyF", 0x66LL, 0x66, 0x46, Qt::Key_F},
    {"keyG", 0x67LL, 0x67, 0x47, Qt::Key_G},
    {"keyH", 0x68LL, 0x68, 0x48, Qt::Key_H},
    {"keyI", 0x69LL, 0x69, 0x49, Qt::Key_I},
    {"keyJ", 0x6ALL, 0x6A, 0x4A, Qt::Key_J},
    {"keyK", 0x6BLL, 0x6B, 0x4B, Qt::Key_K},
    {"keyL", 0x6CLL, 0x6C, 0x4C, Qt::Key_L},
    {"keyM", 0x6DLL, 0x6D, 0x4D, Qt::Key_M},
    {"keyN", 0x6ELL, 0x6E, 0x4E, Qt::Key_N},
    {"keyO", 0x6FLL, 0x6F, 0x4F, Qt::Key_O},
    {"keyP", 0x70LL, 0x70, 0x50, Qt::Key_P},
    {"keyQ", 0x71LL, 0x71, 0x51, Qt::Key_Q},
    {"keyR", 0x72LL, 0x72, 0x52, Qt::Key_R},
    {"keyS", 0x73LL, 0x73, 0x53, Qt::Key_S},
    {"keyT", 0x74LL, 0x74, 0x54, Qt::Key_T},
    {"keyU", 0x75LL, 0x75, 0x55, Qt::Key_U},
    {"keyV", 0x76LL, 0x76, 0x56, Qt::Key_V},
    {"keyW", 0x77LL, 0x77, 0x57, Qt::Key_W},
    {"keyX", 0x78LL, 0x78, 0x58, Qt::Key_X},
    {"keyY", 0x79LL, 0x79, 0x59, Qt::Key_Y},
    {"keyZ", 0x7ALL, 0x7A, 0x5A, Qt::Key_Z},
    {"digit1", 0x31LL, 0x31, 0x31, Qt::Key_1},
    {"digit2", 0x32LL, 0x32, 0x32, Qt::Key_2},
    {"digit3", 0x33LL, 0x33, 0x33, Qt::Key_3},
    {"digit4", 0x34LL, 0x34, 0x34, Qt::Key_4},
    {"digit5", 0x35LL, 0x35, 0x35, Qt::Key_5},
    {"digit6", 0x36LL, 0x36, 0x36, Qt::Key_6},
    {"digit7", 0x37LL, 0x37, 0x37, Qt::Key_7},
    {"digit8", 0x38LL, 0x38, 0x38, Qt::Key_8},
    {"digit9", 0x39LL, 0x39, 0x39, Qt::Key_9},
    {"digit0", 0x30LL, 0x30, 0x30, Qt::Key_0},
    {"enter", 0x10000000DLL, 0xFF0D, 0xD, Qt::Key_Return},
    {"escape", 0x10000001BLL, 0xFF1B, 0x1B, Qt::Key_Escape},
    {"backspace", 0x100000008LL, 0xFF08, 0x8, Qt::Key_Backspace},
    {"tab", 0x100000009LL, 0xFF09, 0x9, Qt::Key_Tab},
    {"space", 0x20LL, 0x20, 0x20, Qt::Key_Space},
    {"add", 0x2BLL, 0x2B, 0x0, Qt::Key_Plus},
    {"minus", 0x2DLL, 0x2D, 0x0, Qt::Key_Minus},
    {"numberSign", 0x23LL, 0x23, 0x0, Qt::Key_NumberSign},
    {"multiply", 0x2ALL, 0x2A, 0x0, Qt::Key_Asterisk},
    {"equal", 0x3DLL, 0x3D, 0x0, Qt::Key_Equal},
    {"bracketLeft", 0x5BLL, 0x5B, 0x0, Qt::Key_BracketLeft},
    {"bracketRight", 0x5DLL, 0x5D, 0x0, Qt::Key_BracketRight},
    {"backslash", 0x5CLL, 0x5C, 0x0, Qt::Key_Backslash},
    {"semicolon", 0x3BLL, 0x3B, 0x0, Qt::Key_Semicolon},
    {"quote", 0x27LL, 0x27, 0x0, Qt::Key_Apostrophe},
    {"backquote", 0x60LL, 0x60, 0x0, Qt::Key_QuoteLeft},
    {"comma", 0x2CLL, 0x2C, 0x0, Qt::Key_Comma},
    {"period", 0x2ELL, 0x2E, 0x0, Qt::Key_Period},
    {"slash", 0x2FLL, 0x2F, 0x0, Qt::Key_Slash},
    {"capsLock", 0x100000101LL, 0xFFE5, 0x14, Qt::Key_CapsLock, false, true, KeyModifier::capsLock},
    {"f1", 0x100000801LL, 0xFFBE, 0x70, Qt::Key_F1},
    {"f2", 0x100000802LL, 0xFFBF, 0x71, Qt::Key_F2},
    {"f3", 0x100000803LL, 0xFFC0, 0x72, Qt::Key_F3},
    {"f4", 0x100000804LL, 0xFFC1, 0x73, Qt::Key_F4},
    {"f5", 0x100000805LL, 0xFFC2, 0x74, Qt::Key_F5},
    {"f6", 0x100000806LL, 0xFFC3, 0x75, Qt::Key_F6},
    {"f7", 0x100000807LL, 0xFFC4, 0x76, Qt::Key_F7},
    {"f8", 0x100000808LL, 0xFFC5, 0x77, Qt::Key_F8},
    {"f9", 0x100000809LL, 0xFFC6, 0x78, Qt::Key_F9},
    {"f10", 0x10000080ALL, 0xFFC7, 0x79, Qt::Key_F10},
    {"f11", 0x10000080BLL, 0xFFC8, 0x7A, Qt::Key_F11},
    {"f12", 0x10000080CLL, 0xFFC9, 0x7B, Qt::Key_F12},
    {"printScreen", 0x100000506LL, 0xFF61, 0x2C, Qt::Key_Print},
    {"scrollLock", 0x100000103LL, 0xFF14, 0x91, Qt::Key_ScrollLock},
    {"pause", 0x100000507LL, 0xFF13, 0x13, Qt::Key_Pause},
    {"insert", 0x100000309LL, 0xFF63, 0x2D, Qt::Key_Insert},
    {"home", 0x100000305LL, 0xFF50, 0x24, Qt::Key_Home},
    {"pageUp", 0x100000307LL, 0xFF55, 0x21, Qt::Key_PageUp},
    {"delete", 0x10000007FLL, 0xFFFF, 0x2E, Qt::Key_Delete},
    {"end", 0x100000306LL, 0xFF57, 0x23, Qt::Key_End},
    {"pageDown", 0x100000308LL, 0xFF56, 0x22, Qt::Key_PageDown},
    {"arrowRight", 0x100000303LL, 0xFF53, 0x27, Qt::Key_Right},
    {"arrowLeft", 0x100000302LL, 0xFF51, 0x25, Qt::Key_Left},
    {"arrowDown", 0x100000301LL, 0xFF54, 0x28, Qt::Key_Down},
    {"arrowUp", 0x100000304LL, 0xFF52, 0x26, Qt::Key_Up},
    {"numLock", 0x100000102LL, 0xFF7F, 0x90, Qt::Key_NumLock},
    {"numpadDivide", 0x20000022FLL, 0xFFAF, 0x6F, Qt::Key_Slash, true},
    {"numpadMultiply", 0x20000022ALL, 0xFFAA, 0x6A, Qt::Key_Asterisk, true},
    {"numpadSubtract", 0x20000022DLL, 0xFFAD, 0x6D, Qt::Key_Minus, true},
    {"numpadAdd", 0x20000022BLL, 0xFFAB, 0x6B, Qt::Key_Plus, true},
    {"numpadEnter", 0x20000020DLL, 0xFF8D, 0xD, Qt::Key_Enter, true},
    {"numpad1", 0x200000231LL, 0xFFB1, 0x61, Qt::Key_1, true},
    {"numpad2", 0x200000232LL, 0xFFB2, 0x62, Qt::Key_2, true},
    {"numpad3", 0x200000233LL, 0xFFB3, 0x63, Qt::Key_3, true},
    {"numpad4", 0x200000234LL, 0xFFB4, 0x64, Qt::Key_4, true},
    {"numpad5", 0x200000235LL, 0xFFB5, 0x65, Qt::Key_5, true},
    {"numpad6", 0x200000236LL, 0xFFB6, 0x66, Qt::Key_6, true},
    {"numpad7", 0x200000237LL, 0xFFB7, 0x67, Qt::Key_7, true},
    {"numpad8", 0x200000238LL, 0xFFB8, 0x68, Qt::Key_8, true},
    {"numpad9", 0x200000239LL, 0xFFB9, 0x69, Qt::Key_9, true},
    {"numpad0", 0x200000230LL, 0xFFB0, 0x60, Qt::Key_0, true},
    {"numpadDecimal", 0x20000022ELL, 0xFFAE, 0x6E, Qt::Key_Period, true},
    {"intlBackslash", 0x100000A01LL, 0x3C, 0xE2, Qt::Key_Less},
    {"contextMenu", 0x10000040ALL, 0xFF67, 0x5D, Qt::Key_Menu},
    {"power", 0x100000501LL, 0x1008FF2A, 0x0, Qt::Key_PowerOff},
    {"numpadEqual", 0x20000023DLL, 0xFFBD, 0x92, Qt::Key_Equal, true},
    {"f13", 0x10000080DLL, 0xFFCA, 0x7C, Qt::Key_F13},
    {"f14", 0x10000080ELL, 0xFFCB, 0x7D, Qt::Key_F14},
    {"f15", 0x10000080FLL, 0xFFCC, 0x7E, Qt::Key_F15},
    {"f16", 0x100000810LL, 0xFFCD, 0x7F, Qt::Key_F16},
    {"f17", 0x100000811LL, 0xFFCE, 0x80, Qt::Key_F17},
    {"f18", 0x100000812LL, 0xFFCF, 0x81, Qt::Key_F18},
    {"f19", 0x100000813LL, 0xFFD0, 0x82, Qt::Key_F19},
    {"f20", 0x100000814LL, 0xFFD1, 0x83, Qt::Key_F20},
    {"f21", 0x100000815LL, 0xFFD2, 0x84, Qt::Key_F21},
    {"f22", 0x100000816LL, 0xFFD3, 0x85, Qt::Key_F22},
    {"f23", 0x100000817LL, 0xFFD4, 0x86, Qt::Key_F23},
    {"f24", 0x100000818LL, 0xFFD5, 0x87, Qt::Key_F24},
    {"open", 0x100000407LL, 0x1008FF6B, 0x0, Qt::Key_Open},
    {"help", 0x100000408LL, 0xFF6A, 0x2F, Qt::Key_Help},
    {"select", 0x100000409LL, 0xFF60, 0x29, Qt::Key_Select},
    {"again", 0x100000402LL, 0xFF66, 0x0, Qt::Key_Redo},
    {"undo", 0x100000401LL, 0xFF65, 0x0, Qt::Key_Undo},
    {"cut", 0x100000403LL, 0x1008FF58, 0x0, Qt::Key_Cut},
    {"copy", 0x100000404LL, 0x1008FF57, 0x0, Qt::Key_Copy},
    {"paste", 0x100000405LL, 0x1008FF6D, 0x0, Qt::Key_Paste},
    {"find", 0x100000406LL, 0xFF68, 0x0, Qt::Key_Find},
    {"audioVolumeMute", 0x100000601LL, 0x1008FF12, 0xAD, Qt::Key_VolumeMute},
    {"fn", 0x100000104LL, 0x0, 0x0, 0, false, true, KeyModifier::fn},
    {"meta", 0x2000001F6LL, 0xFFEB, 0x5B, Qt::Key_Meta, false, true, KeyModifier::meta},
    {"metaLeft", 0x200000106LL, 0xFFEB, 0x5B, Qt::Key_Meta, false, true, KeyModifier::meta},
    {"metaRight", 0x200000107LL, 0xFFEC, 0x5C, Qt::Key_Meta, false, true, KeyModifier::meta},
    {"alt", 0x2000001F4LL, 0xFFE9, 0x12, Qt::Key_Alt, false, true, KeyModifier::alt},
    {"altLeft", 0x200000104LL, 0xFFE9, 0xA4, Qt::Key_Alt, false, true, KeyModifier::alt},
    {"altRight", 0x200000105LL, 0xFFEA, 0xA5, Qt::Key_AltGr, false, true, KeyModifier::alt},
    {"control", 0x2000001F0LL, 0xFFE3, 0x11, Qt::Key_Control, false, true, KeyModifier::control},
    {"controlLeft", 0x200000100LL, 0xFFE3, 0xA2, Qt::Key_Control, false, true, KeyModifier::control},
    {"controlRight", 0x200000101LL, 0xFFE4, 0xA3, Qt::Key_Control, false, true, KeyModifier::control},
    {"shift", 0x2000001F2LL, 0xFFE1, 0x10, Qt::Key_Shift, false, true, KeyModifier::shift},
    {"shiftLeft", 0x200000102LL, 0xFFE1, 0xA0, Qt::Key_Shift, false, true, KeyModifier::shift},
    {"shiftRight", 0x200000103LL, 0xFFE2, 0xA1, Qt::Key_Shift, false, true, KeyModifier::shift},
    {"audioVolumeDown", 0x100000602LL, 0x1008FF11, 0xAE, Qt::Key_VolumeDown},
    {"audioVolumeUp", 0x100000603LL, 0x1008FF13, 0xAF, Qt::Key_VolumeUp},
    {"mediaPlayPause", 0x100000604LL, 0x1008FF14, 0xB3, Qt::Key_MediaTogglePlayPause},
    {"mediaStop", 0x100000605LL, 0x1008FF15, 0xB2, Qt::Key_MediaStop},
    {"mediaTrackNext", 0x100000606LL, 0x1008FF17, 0xB0, Qt::Key_MediaNext},
    {"mediaTrackPrevious", 0x100000607LL, 0x1008FF16, 0xB1, Qt::Key_MediaPrevious},
    {"browserBack", 0x100000701LL, 0x1008FF26, 0xA6, Qt::Key_Back},
    {"browserForward", 0x100000702LL, 0x1008FF27, 0xA7, Qt::Key_Forward},
    {"browserRefresh", 0x100000703LL, 0x1008FF29, 0xA8, Qt::Key_Refresh},
    {"browserStop", 0x100000704LL, 0x1008FF28, 0xA9, Qt::Key_Stop},
    {"browserSearch", 0x100000705LL, 0x1008FF1B, 0xAA, Qt::Key_Search},
    {"browserFavorites", 0x100000706LL, 0x1008FF30, 0xAB, Qt::Key_Favorites},
    {"browserHome", 0x100000707LL, 0x1008FF18, 0xAC, Qt::Key_HomePage},
    {"launchMail", 0x100000708LL, 0x1008FF19, 0xB4, Qt::Key_LaunchMail},
    {"launchCalculator", 0x100000709LL, 0x1008FF1D, 0xB7, Qt::Key_Calculator},
    {"eject", 0x100000508LL, 0x1008FF2C, 0x0, Qt::Key_Eject},
    {"clear", 0x10000040BLL, 0xFF0B, 0xC, Qt::Key_Clear},
    {"cancel", 0x10000040CLL, 0xFF69, 0x0, Qt::Key_Cancel},
    {"execute", 0x10000040DLL, 0xFF62, 0x2B, Qt::Key_Execute},
    {"convert", 0x100000901LL, 0xFF23, 0x1C, Qt::Key_Henkan},
    {"nonConvert", 0x100000902LL, 0xFF22, 0x1D, Qt::Key_Muhenkan},
    {"numpadComma", 0x20000022CLL, 0xFFAC, 0x6C, Qt::Key_Comma, true},
};

// The build fails once the table grows past 240 rows. Row order decides shared values. meta and
// metaLeft both carry keysym 0xFFEB and virtual key 0x5B, so a press found by either resolves to
// meta. alt, control and shift likewise come before their left rows for the X keysym, and
// keyForQtKey(Qt::Key_Meta) returns meta. enter and numpadEnter share virtual key 0xD, and slash
// and numpadDivide share Qt::Key_Slash; there the keypad flag of the press decides. A later row
// that repeats an earlier value with the same keypad flag is never found by that value.
static_assert(std::size(kKeys) <= 240);

} // namespace

// Gives each modifier the name of its generic row in the table, so
// keyByName(modifierName(KeyModifier::shift)) finds the shift row rather than shiftLeft or
// shiftRight.
QString modifierName(KeyModifier modifier)
{
    switch (modifier) {
    case KeyModifier::capsLock: return QStringLiteral("capsLock");
    case KeyModifier::shift: return QStringLiteral("shift");
    case KeyModifier::control: return QStringLiteral("control");
    case KeyModifier::alt: return QStringLiteral("alt");
    case KeyModifier::meta: return QStringLiteral("meta");
    case KeyModifier::fn: return QStringLiteral("fn");
    }
    // Reached only for a value outside the enumerators, such as one cast from a stored integer.
    // The empty name then matches no row in keyByName, since every row has a non-empty name.
    return {};
}

// Returns a view over the whole array in table order. keyForPress and keyForQtKey walk it through
// firstRow, so the order here is their order of preference. On Windows, rows whose virtual key is
// 0 and whose id is below 0x110000, such as add or comma, get a virtual key from
// virtualKeyForCharacter with the id as the character.
std::span<const KeyRow> keyTable()
{
    return kKeys;
}

// A linear scan of at most 240 rows that returns the first row whose id equals `id`, or nullptr
// when none does.
const KeyRow* keyById(qint64 id)
{
    // Ids are compared as full 64-bit values, so the ids beyond the 32-bit range are matched
    // exactly.
    for (const KeyRow& row : kKeys) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// An exact, case-sensitive match on the row name: "Shift" finds nothing while "shift" finds the
// generic shift row. Returns nullptr when no row matches.
const KeyRow* keyByName(const QString& name)
{
    for (const KeyRow& row : kKeys) {
        if (name == QLatin1StringView(row.name))
            return &row;
    }
    return nullptr;
}

// The pointer is dereferenced without a check, so keyid::escape must equal the id of a row in the
// table. The reference then points into the static array and stays valid for the whole run.
const KeyRow& escapeKey()
{
    return *keyById(keyid::escape);
}

} // namespace zorvu
