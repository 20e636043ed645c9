/*
 * Draws a rounded panel around a vertical layout, with separate top and bottom corner radii, an
 * optional fill colour and a faint outline; rowCard wraps two widgets in a horizontal row inside
 * one.
 */
#include "ui/card.h"

#include "ui/app_theme.h"
#include "ui/paint_helpers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zorvu {

Card::Card(QWidget* child, QWidget* parent) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(8);
    if (child)
        m_layout->addWidget(child);
}

void Card::setBackgroundColor(const std::optional<QColor>& color)
{
    m_color = color;
    update();
}

QColor Card::backgroundColor() const
{
    // With no colour set, the theme colour is read at paint time, so the next repaint picks up a
    // theme change.
    return m_color.value_or(AppTheme::cardColor());
}

void Card::setCornerRadii(qreal top, qreal bottom)
{
    m_top = top;
    m_bottom = bottom;
    update();
}

void Card::setBorderVisible(bool visible)
{
    m_border = visible;
    update();
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-px outline lies on whole pixels inside the widget.
    const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_top, m_bottom);
    p.fillPath(path, backgroundColor());
    if (m_border) {
        // White at alpha 18 of 255: a barely visible edge.
        p.setPen(QColor(255, 255, 255, 18));
        p.drawPath(path);
    }
}

Card* rowCard(QWidget* leading, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Stretch 1 gives the leading widget all spare width; trailing keeps its size hint.
    layout->addWidget(leading, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return new Card(row);
}

} // namespace zorvu
