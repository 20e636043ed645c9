#pragma once

#include "platform/key_table.h"

namespace zorvu {

// Which key of the key table a key press (or release) is. Keys go by where they sit on the
// keyboard, not by what they type, so Shift+1 is digit1: the unshifted keysym of the X key
// code, the Windows virtual key, and only where the event carries neither (offscreen) Qt's
// key, with `keypad` telling the numeric keypad's twins apart. nullptr for a key outside
// the table.
const KeyRow* keyForPress(quint32 nativeScanCode, quint32 nativeVirtualKey, int qtKey, bool keypad);

// The same from Qt's key alone.
const KeyRow* keyForQtKey(int qtKey, bool keypad);

} // namespace zorvu
