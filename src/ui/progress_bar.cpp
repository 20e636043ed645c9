/*
 * Paints the thin bar for the shared ProgressIndicator state. While determinate it draws a
 * one-pixel track line across the full width, then a rounded fill from the left edge up to
 * fraction() of the width. While indeterminate there is no track, only a rounded segment whose
 * position follows the animation phase.
 */
#include "ui/progress_bar.h"

#include "ui/app_theme.h"

#include <QPainter>

namespace zorvu {

namespace {

constexpr double kBarHeight = 3;
constexpr double kSegmentShare = 0.4;

} // namespace

ProgressBar::ProgressBar(QWidget* parent) : ProgressIndicator(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProgressBar::sizeHint() const
{
    return {120, 4};
}

QSize ProgressBar::minimumSizeHint() const
{
    return {16, 4};
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double cy = height() / 2.0;
    // A stroke width of 0 falls back to kBarHeight (3 px), and the radius of half the thickness
    // gives the fill pill-shaped ends.
    const double thickness = strokeWidth() > 0 ? strokeWidth() : double(kBarHeight);
    const QRectF bar(0, cy - thickness / 2, w, thickness);
    const double radius = thickness / 2;

    if (!isIndeterminate()) {
        p.setPen(QPen(AppTheme::strokeColor(), 1));
        p.drawLine(QPointF(0, cy), QPointF(w, cy));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    if (isIndeterminate()) {
        // The segment enters from the left and leaves on the right once per cycle.
        const double segment = w * kSegmentShare;
        // With w = 100 the segment is 40 wide: phase 0 puts it at x = -40, just off the left edge,
        // and phase 1 at x = 100, just off the right. The clip keeps the parts outside the widget
        // from being drawn.
        const double x = -segment + phase() * (w + segment);
        p.setClipRect(rect());
        p.drawRoundedRect(QRectF(x, bar.top(), segment, bar.height()), radius, radius);
        return;
    }
    // At fraction 0 nothing is filled and only the track line shows.
    const double filled = w * fraction();
    if (filled > 0)
        p.drawRoundedRect(QRectF(0, bar.top(), filled, bar.height()), radius, radius);
}

} // namespace zorvu
