#pragma once

#include <QString>

namespace zorvu {

// Outside text (names from the service, user input) in places where Qt would read markup:
// "&" marks a shortcut in buttons and menus, and tooltips guess rich text.
QString escapeMnemonic(const QString& text);
QString plainToolTip(const QString& text);

} // namespace zorvu
