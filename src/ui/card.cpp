#include "ui/card.h"

#include "ui/app_theme.h"
#include "ui/paint_helpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zorvu {

QPainterPath roundedPath(const QRectF& r, qreal top, qreal bottom)
{
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
    path.lineTo(r.left(), r.top() + top);
    path.quadTo(r.left(), r.top(), r.left() + top, r.top());
    path.closeSubpath();
    return path;
}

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
    const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_top, m_bottom);
    p.fillPath(path, backgroundColor());
    if (m_border) {
        p.setPen(QColor(255, 255, 255, 18));
        p.drawPath(path);
    }
}

} // namespace zorvu
