#pragma once

#include <QColor>

namespace zorvu {

struct AccentColor;

// Text must stand out from its button by this contrast ratio (the WCAG 2 level for normal
// text). Disabled buttons are exempt, as WCAG exempts inactive controls: their dimmed text
// is what tells the player they cannot be used.
inline constexpr double kMinTextContrast = 4.5;

// WCAG 2 relative luminance of an opaque colour, 0 (black) to 1 (white).
double relativeLuminance(const QColor& color);
// WCAG 2 contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// `over` (possibly translucent) painted on the opaque `under`.
QColor composite(const QColor& over, const QColor& under);
// Black or white, whichever reads better on `background`.
QColor readableTextOn(const QColor& background);
// `fill` with its lightness moved away from `text` until `text` reaches `ratio` on it; the
// hue stays. A fill that already reaches it is returned as it is.
QColor fillForText(const QColor& fill, const QColor& text, double ratio = kMinTextContrast);

struct ButtonLook {
    QColor background;   // opaque: what the text is read against
    QColor text;
};

// The colours of one button style in each state.
struct ButtonColors {
    ButtonLook normal, hover, pressed, disabled;
};

// Buttons filled with the accent: the main action of a dialog or card, checked toggles.
ButtonColors accentButtonColors(const AccentColor& accent);
// The plain dialog button.
ButtonColors plainButtonColors();
// A button filled with one colour of the palette and white text; the fill is darkened where
// white would not read on it.
ButtonColors filledButtonColors(const QColor& fill);

// The style sheet of a push button in these colours (radius, padding and height of the kit's
// dialog buttons; `border` outlines the normal state, none when invalid).
QString pushButtonStyleSheet(const ButtonColors& colors, const QColor& border = {});

} // namespace zorvu
