/*
 * Two painting helpers: one draws a rectangle outline with one radius for the top corners and
 * another for the bottom, and the other draws the tick box. The tick box is filled and ticked when
 * on, and faintly filled and outlined when off.
 */
#include "ui/paint_helpers.h"

#include "ui/app_theme.h"

#include <QPainter>

namespace zorvu {

QPainterPath roundedPath(const QRectF& r, qreal top, qreal bottom)
{
    QPainterPath path;
    path.moveTo(r.left() + top, r.top());
    path.lineTo(r.right() - top, r.top());
    // Each corner is a quadratic curve with the rectangle's corner as its control point, so
    // corners are parabolic rather than circular arcs.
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

void paintTickBox(QPainter& p, const QRectF& box, bool on, bool hovered, bool enabled)
{
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? AppTheme::currentAccent().light : AppTheme::disabledTextColor());
        p.drawRoundedRect(box, 4, 4);
        QPainterPath tick;
        // Tick points are fractions of the box. In a 16×16 box at the origin, it runs from (4, 8)
        // down to (6.8, 10.8) and up to (12.4, 4.8).
        tick.moveTo(box.left() + box.width() * 0.25, box.center().y());
        tick.lineTo(box.left() + box.width() * 0.425, box.center().y() + box.height() * 0.175);
        tick.lineTo(box.right() - box.width() * 0.225, box.top() + box.height() * 0.3);
        p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        return;
    }
    p.setPen(QPen(AppTheme::secondaryTextColor(), 1));
    p.setBrush(QColor(255, 255, 255, hovered ? 20 : 8));
    // The half-pixel inset keeps the 1-pixel pen on pixel centres inside the box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

} // namespace zorvu
