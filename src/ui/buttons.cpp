/*
 * Implements the kit's small button types on top of Qt's buttons. IconButton rebuilds its glyph
 * icon whenever its enabled state changes. ToggleButton styles only its checked states, using the
 * accent button colours. RadioButton paints its own circle and label instead of the style's, and
 * ChoiceRadioButton turns a click into the chosen signal without changing its state. withHeader
 * and headerOf link a control to its header label through a dynamic property.
 */
#include "ui/buttons.h"

#include "ui/app_theme.h"
#include "ui/button_colors.h"
#include "ui/content_dialog.h"
#include "ui/icons.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zorvu {

FilledButton::FilledButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    styleDialogButton(this, true);
    setCursor(Qt::PointingHandCursor);
}

IconButton::IconButton(const QString& glyph, int iconSize, QWidget* parent) : QToolButton(parent), m_glyph(glyph)
{
    setAutoRaise(true);
    setIconSize(QSize(iconSize, iconSize));
    setCursor(Qt::PointingHandCursor);
    refreshIcon();
}

void IconButton::changeEvent(QEvent* event)
{
    // The icon is drawn in a fixed colour, so an enabled change has to rebuild it in the text or
    // disabled colour; the base handler still runs afterwards.
    if (event->type() == QEvent::EnabledChange)
        refreshIcon();
    QToolButton::changeEvent(event);
}

void IconButton::refreshIcon()
{
    setIcon(icons::icon(m_glyph, isEnabled() ? AppTheme::textColor() : AppTheme::disabledTextColor()));
}

ToggleButton::ToggleButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Only checked states are styled, so an unchecked toggle keeps its default look. The disabled
    // checked text is black at alpha 160, written in ARGB hex form so the alpha is kept.
    const ButtonColors on = accentButtonColors(AppTheme::currentAccent());
    setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; border: 1px solid %1; }"
                                 "QPushButton:checked:hover { background: %3; border-color: %3; }"
                                 "QPushButton:checked:pressed { background: %4; border-color: %4; }"
                                 "QPushButton:checked:disabled { background: %5; color: %6; }")
                      .arg(on.normal.background.name(), on.normal.text.name(), on.hover.background.name(),
                           on.pressed.background.name(), AppTheme::disabledTextColor().name(),
                           QColor(0, 0, 0, 160).name(QColor::HexArgb)));
}

RadioButton::RadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    // Hover enter and leave trigger repaints, which paintEvent needs for its underMouse() changes.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

ChoiceRadioButton::ChoiceRadioButton(const QString& text, QWidget* parent) : RadioButton(text, parent)
{
    // The group's owner keeps the buttons exclusive.
    setAutoExclusive(false);
}

namespace {
// The circle's diameter, and the space between the circle and the label.
constexpr int kRadioSide = 20;
constexpr int kRadioGap = 8;
} // namespace

QSize RadioButton::sizeHint() const
{
    // The width is a 1-pixel left inset, the circle, the gap plus text width when there is text,
    // and 2 spare pixels. The height is the larger of circle + 4 and font height + 4, so with no
    // text the button is 23 by 24 for fonts up to 20 pixels tall.
    const int label = text().isEmpty() ? 0 : kRadioGap + fontMetrics().horizontalAdvance(text());
    return {1 + kRadioSide + label + 2, std::max(kRadioSide + 4, fontMetrics().height() + 4)};
}

void RadioButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle sits 1 pixel from the left edge and is centred vertically.
    const QRectF circle(1, (height() - kRadioSide) / 2.0, kRadioSide, kRadioSide);
    const QColor accent = isEnabled() ? AppTheme::currentAccent().light : AppTheme::disabledTextColor();
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(circle);
        // The inner dot grows a little under the pointer, as the check box lightens.
        const qreal dot = underMouse() ? 5.5 : 4.5;
        p.setBrush(Qt::black);
        p.drawEllipse(circle.center(), dot, dot);
    } else {
        p.setPen(QPen(AppTheme::secondaryTextColor(), 1));
        p.setBrush(QColor(255, 255, 255, underMouse() ? 20 : 8));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // The focus ring is drawn 2 pixels outside the circle, in both checked and unchecked states.
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }
    p.setPen(isEnabled() ? AppTheme::textColor() : AppTheme::disabledTextColor());
    // The text starts one gap after the circle's right edge and is centred vertically over the
    // full height.
    p.drawText(QRect(int(circle.right()) + kRadioGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Qt calls this on a click to advance the check state. Because the base is not called, the state
// never changes here: an off button only emits chosen, and an on button does nothing.
void ChoiceRadioButton::nextCheckState()
{
    if (!isChecked())
        emit chosen();
}

QWidget* withHeader(const QString& header, QWidget* control)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new QLabel(header);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("controlHeader"));
    layout->addWidget(label);
    layout->addWidget(control);
    // The label is stored on the control as a QObject pointer property, so headerOf can find it
    // from the control alone.
    control->setProperty("zorvuHeader", QVariant::fromValue(static_cast<QObject*>(label)));
    return box;
}

QLabel* headerOf(QWidget* control)
{
    // A control without the property gives a null QObject, which qobject_cast turns into nullptr.
    return qobject_cast<QLabel*>(control->property("zorvuHeader").value<QObject*>());
}

} // namespace zorvu
