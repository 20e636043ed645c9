#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

namespace zorvu {

// Our own icon set: single-colour SVG glyphs on a 24 x 24 grid in the ":/icons" resources,
// drawn in whatever colour the caller asks for. Names are snake_case file names.
namespace icons {

// Named glyphs the kit and pages use; any name of names() works the same.
inline constexpr const char* Accept = "accept";
inline constexpr const char* Add = "add";
inline constexpr const char* Cancel = "cancel";
inline constexpr const char* ChevronDown = "chevron_down";
inline constexpr const char* ChevronUp = "chevron_up";
inline constexpr const char* ChevronRight = "chevron_right";
inline constexpr const char* ChromeMinimize = "chrome_minimize";
inline constexpr const char* ChromeMaximize = "chrome_maximize";
inline constexpr const char* ChromeRestore = "chrome_restore";
inline constexpr const char* ChromeClose = "chrome_close";
inline constexpr const char* Completed = "completed";
inline constexpr const char* Contact = "contact";
inline constexpr const char* Copy = "copy";
inline constexpr const char* ErrorBadge = "error_badge";
inline constexpr const char* Info = "info";
inline constexpr const char* Warning = "warning";

// The glyph of ours that stands for a code point of the classic symbol font the sample
// texts name (U+E710 is "add"); empty for a code point we do not draw.
QString glyphFor(char32_t codePoint);

// Every glyph name, in alphabetical order.
QStringList names();
bool exists(const QString& name);

// An icon that draws the glyph sharply at any size, in `color` (disabled: the theme's
// disabled text colour). An unknown name gives an empty icon and is logged.
QIcon icon(const QString& name, const QColor& color = QColor(Qt::white));
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);

} // namespace icons
} // namespace zorvu
