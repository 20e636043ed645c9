/*
 * Stores a focus-border style as a widget property, looks it up from a widget through its parents,
 * and draws that border with optional glow rings. FocusBorderButton ties them together: it fills a
 * rounded box inset by the border's room and outlines it while it has focus.
 */
#include "ui/focus_border.h"

#include <QLayout>
#include <QPainter>
#include <QVariant>

namespace zorvu {

namespace {
constexpr const char* kProperty = "zorvuFocusBorderStyle";
} // namespace

void setFocusBorderStyle(QWidget* scope, const FocusBorderStyle& style)
{
    // Stored as a four-item list in this order; focusBorderStyleFor reads indices 0 to 3 in the
    // same order.
    scope->setProperty(kProperty, QVariant::fromValue(QList<QVariant>{style.width, style.color, style.radius, style.glowFactor}));
}

FocusBorderStyle focusBorderStyleFor(const QWidget* widget)
{
    // The widget itself counts as a scope, and the nearest one outward wins; missing entries read
    // as 0 or an invalid colour.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kProperty);
        if (!v.isValid())
            continue;
        const QList<QVariant> l = v.toList();
        return {l.value(0).toDouble(), l.value(1).value<QColor>(), l.value(2).toDouble(), l.value(3).toDouble()};
    }
    return {};
}

void paintFocusBorder(QPainter& painter, const QRectF& rect, const FocusBorderStyle& style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so growing the rectangle by half the width puts the whole
    // stroke just outside rect.
    const double half = style.width / 2;
    if (style.glowFactor > 0) {
        // Rings of fading colour, wider with the glow factor.
        const int rings = int(style.glowFactor * 2);
        for (int i = rings; i >= 1; --i) {
            QColor c = style.color;
            c.setAlphaF(0.35 * (1.0 - double(i) / (rings + 1)) * style.color.alphaF());
            const double grow = style.width + i;
            painter.setPen(QPen(c, 2));
            // The corner radius grows with the offset so each ring follows the box's corners.
            painter.drawRoundedRect(rect.adjusted(-grow, -grow, grow, grow), style.radius + grow, style.radius + grow);
        }
    }
    painter.setPen(QPen(style.color, style.width));
    painter.drawRoundedRect(rect.adjusted(-half, -half, half, half), style.radius, style.radius);
    painter.restore();
}

FocusBorderButton::FocusBorderButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

QSize FocusBorderButton::sizeHint() const
{
    // With no layout, a fixed 50x50.
    return layout() ? layout()->sizeHint() : QSize(50, 50);
}

void FocusBorderButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FocusBorderButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FocusBorderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_fill;
    // Pressed beats hovered; invalid colours fall back to the plain fill.
    if (isDown() && m_pressed.isValid())
        fill = m_pressed;
    else if (m_hovered && m_hover.isValid())
        fill = m_hover;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Room for the focus border and glow inside our own rectangle.
    const FocusBorderStyle style = focusBorderStyleFor(this);
    // Width 1.5 and glow factor 1 give an inset of 3.5 on each side.
    const double inset = style.width + style.glowFactor * 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.drawRoundedRect(box, m_radius, m_radius);
    if (hasFocus())
        paintFocusBorder(p, box, style);
}

} // namespace zorvu
