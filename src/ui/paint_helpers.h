#pragma once

#include <QPainterPath>

class QPainter;

namespace zorvu {

// A rectangle with one radius for the two top corners and another for the two bottom ones
// (0 gives a square corner).
QPainterPath roundedPath(const QRectF& rect, qreal top, qreal bottom);

// The kit's tick box in `box`: accent-filled with a tick when on, outlined when off.
void paintTickBox(QPainter& painter, const QRectF& box, bool on, bool hovered, bool enabled);

} // namespace zorvu
