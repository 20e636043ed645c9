#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace zorvu {

// Where a tooltip shows: where the pointer is, beside the control (its side, vertically
// centred), clear of the pointer, or above the control (horizontally centred).
enum class TooltipPlacement { AtPointer, Beside, Above };

// The top-left corner of a tooltip of `size` for a control at `target` (global), kept inside
// `screen`. Beside: left of the control when `preferLeft` and it fits, else right.
QPoint tooltipPosition(TooltipPlacement placement, const QRect& target, const QPoint& pointer, const QSize& size,
                       const QRect& screen, bool preferLeft);

// Gives `widget` the tooltip `text` shown at the placement (plain text).
void setPlacedTooltip(QWidget* widget, const QString& text, TooltipPlacement placement, bool preferLeft = true);

} // namespace zorvu
