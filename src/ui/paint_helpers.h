#pragma once

#include <QPainterPath>

namespace zorvu {

// A rectangle with one radius for the two top corners and another for the two bottom ones
// (0 gives a square corner).
QPainterPath roundedPath(const QRectF& rect, qreal top, qreal bottom);

} // namespace zorvu
