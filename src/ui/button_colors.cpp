/*
 * Computes button colours that keep text readable, using the WCAG 2 luminance and contrast
 * formulas. relativeLuminance feeds contrastRatio. readableTextOn uses the ratio to pick black or
 * white, and fillForText uses it to step a fill's HSL lightness until the text reaches the
 * required ratio. The palette builders pair a fill with a text colour for each button state, and
 * pushButtonStyleSheet turns such a set into a QPushButton style sheet.
 */
#include "ui/button_colors.h"

#include "ui/app_theme.h"

#include <algorithm>
#include <cmath>

namespace zorvu {

namespace {

// Converts one sRGB channel in 0..1 to linear light: a straight segment up to 0.04045, the
// 2.4-power curve above it. For example, 0.5 gives about 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& color)
{
    // Alpha is ignored; white gives 1 and black 0, and green weighs most.
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Adding 0.05 to both sides keeps black on black at 1 instead of dividing by zero; white on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const QColor& over, const QColor& under)
{
    const QColor top = over.toRgb();
    const QColor base = under.toRgb();
    const double alpha = top.alphaF();
    // Blends each channel by `over`'s alpha, and the result is opaque. For example, white at alpha
    // 0.5 over black gives grey with channels at 0.5.
    auto mix = [alpha](double a, double b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(mix(top.redF(), base.redF())), float(mix(top.greenF(), base.greenF())),
                            float(mix(top.blueF(), base.blueF())));
}

QColor readableTextOn(const QColor& background)
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // On a tie, white is chosen.
    return contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
}

QColor fillForText(const QColor& fill, const QColor& text, double ratio)
{
    QColor adjusted = fill.toRgb();
    // Alpha is forced opaque first, because contrast is only measured between opaque colours.
    adjusted.setAlpha(255);
    if (contrastRatio(adjusted, text) >= ratio)
        return adjusted;
    // Away from the text, on the side the fill lies on unless only the other side can reach
    // the ratio: black text never reads on a fill darkened further.
    const double lt = relativeLuminance(text);
    const double lf = relativeLuminance(adjusted);
    // These are the best ratios the text can reach on pure black and on pure white. For white text
    // (lt = 1), darkest is 21 and lightest is 1, so the default is to darken.
    const double darkest = (lt + 0.05) / 0.05;    // on black
    const double lightest = 1.05 / (lt + 0.05);   // on white
    bool darken = darkest >= lightest;
    if (lf < lt && darkest >= ratio)
        darken = true;
    else if (lf > lt && lightest >= ratio)
        darken = false;
    float h = 0, s = 0, l = 0;
    adjusted.toHsl().getHslF(&h, &s, &l);
    // Lightness moves 0.01 per step, clamped to 0..1, for at most 100 steps, which is enough to
    // cross the whole range. If the ratio is still not reached, the last colour is returned
    // anyway.
    for (int step = 0; step < 100 && contrastRatio(adjusted, text) < ratio; ++step) {
        l = std::clamp(l + (darken ? -0.01f : 0.01f), 0.0f, 1.0f);
        adjusted = QColor::fromHslF(h, s, l).toRgb();
    }
    return adjusted;
}

ButtonColors accentButtonColors(const AccentColor& accent)
{
    // One text colour for every state, so the label does not flip while pressed.
    const QColor text = readableTextOn(accent.light);
    // Each state's fill is adjusted against the one text colour chosen on accent.light.
    const QColor normal = fillForText(accent.light, text);
    ButtonColors colors;
    colors.normal = {normal, text};
    colors.hover = {fillForText(accent.lighter, text), text};
    colors.pressed = {fillForText(accent.normal, text), text};
    colors.disabled = {AppTheme::strokeColor(), AppTheme::disabledTextColor()};
    return colors;
}

ButtonColors plainButtonColors()
{
    ButtonColors colors;
    colors.normal = {AppTheme::cardColor(), AppTheme::textColor()};
    // Hover lightens the card colour by 15 percent, keeping the normal text colour.
    colors.hover = {AppTheme::cardColor().lighter(115), AppTheme::textColor()};
    colors.pressed = {AppTheme::surfaceColor(), AppTheme::secondaryTextColor()};
    colors.disabled = {AppTheme::cardColor(), AppTheme::disabledTextColor()};
    return colors;
}

ButtonColors filledButtonColors(const QColor& fill)
{
    const QColor text(Qt::white);
    const QColor normal = fillForText(fill, text);
    // Hover and press shade away from the white text, so they read at least as well.
    ButtonColors colors;
    colors.normal = {normal, text};
    // Darkening by 12 and 25 percent only raises the contrast with white text that fillForText has
    // already secured.
    colors.hover = {normal.darker(112), text};
    colors.pressed = {normal.darker(125), text};
    colors.disabled = {AppTheme::strokeColor(), AppTheme::disabledTextColor()};
    return colors;
}

QString pushButtonStyleSheet(const ButtonColors& c, const QColor& border)
{
    // An invalid border gives "none". The disabled rule reuses its background as the border colour
    // (%8 appears twice), so the outline blends into the fill.
    const QString outline = border.isValid() ? QStringLiteral("1px solid ") + border.name() : QStringLiteral("none");
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: %3; border-radius: 4px;"
                          " padding: 5px 12px; min-height: 20px; }"
                          "QPushButton:hover { background-color: %4; color: %5; }"
                          "QPushButton:pressed { background-color: %6; color: %7; }"
                          "QPushButton:disabled { background-color: %8; color: %9; border-color: %8; }")
        .arg(c.normal.background.name(), c.normal.text.name(), outline, c.hover.background.name(),
             c.hover.text.name(), c.pressed.background.name(), c.pressed.text.name(),
             c.disabled.background.name(), c.disabled.text.name());
}

} // namespace zorvu
