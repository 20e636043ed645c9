/*
 * Gives widgets tooltips placed by rule rather than at the pointer. setPlacedTooltip() installs a
 * PlacedTooltip filter that the widget owns. On each ToolTip event the filter estimates the label
 * size, asks tooltipPosition() for the top-left corner and shows the text through QToolTip,
 * consuming the event. tooltipPosition() is a pure function of the placement, the control's global
 * rectangle, the pointer, the size and the screen.
 */
#include "ui/tooltip_placement.h"

#include <QEvent>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace zorvu {

namespace {
constexpr int kTipGap = 8;

// Parented to the widget, so the filter is deleted along with it.
class PlacedTooltip : public QObject {
public:
    PlacedTooltip(QWidget* widget, QString text, TooltipPlacement placement, bool preferLeft)
        : QObject(widget), m_text(std::move(text)), m_placement(placement), m_preferLeft(preferLeft) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every other event passes through untouched.
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        // The text is escaped so that anything looking like markup is shown literally.
        const QString escaped = m_text.toHtmlEscaped();
        // The label's size is only known once shown; measure with the tooltip font.
        const QFontMetrics fm(QToolTip::font());
        // The 12 x 8 padding is added to the text size to approximate the label's frame.
        const QSize size = fm.size(0, m_text) + QSize(12, 8);
        const QRect target(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        // Without a screen the rectangle is invalid, which disables the fit tests and the clamping
        // in tooltipPosition().
        const QRect screen = widget->screen() ? widget->screen()->availableGeometry() : QRect();
        const QPoint at = tooltipPosition(m_placement, target, help->globalPos(), size, screen, m_preferLeft);
        // QToolTip offsets the label from the point it gets; hand it the corner we want.
        QToolTip::showText(at - QPoint(2, 16), escaped, widget);
        // Consuming the event stops the widget's own tooltip handling from showing a second tip.
        return true;
    }

private:
    QString m_text;
    TooltipPlacement m_placement;
    bool m_preferLeft;
};
} // namespace

QPoint tooltipPosition(TooltipPlacement placement, const QRect& target, const QPoint& pointer, const QSize& size,
                       const QRect& screen, bool preferLeft)
{
    QPoint at;
    if (placement == TooltipPlacement::AtPointer) {
        // The tip sits 20 pixels below the pointer, with its left edge at the pointer.
        at = pointer + QPoint(0, 20);
    } else if (placement == TooltipPlacement::Above) {
        at = QPoint(target.center().x() - size.width() / 2, target.top() - kTipGap - size.height());
    } else {
        const int y = target.center().y() - size.height() / 2;
        const QPoint left(target.left() - kTipGap - size.width(), y);
        const QPoint right(target.right() + 1 + kTipGap, y);
        const bool leftFits = !screen.isValid() || left.x() >= screen.left();
        const bool rightFits = !screen.isValid() || right.x() + size.width() - 1 <= screen.right();
        // preferLeft takes the left side when it fits or when the right does not fit either;
        // otherwise the right side is used unless only the left fits. Example: target left at 100,
        // tip width 200, screen left at 0: left x = 100 - 8 - 200 = -108, so left does not fit and
        // the right side is used.
        at = (preferLeft ? (leftFits || !rightFits) : !rightFits && leftFits) ? left : right;
    }
    if (screen.isValid()) {
        // std::max keeps the clamp range valid when the tip is wider or taller than the screen,
        // pinning it to the left or top edge.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - size.width() + 1)));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height() + 1)));
    }
    return at;
}

void setPlacedTooltip(QWidget* widget, const QString& text, TooltipPlacement placement, bool preferLeft)
{
    widget->installEventFilter(new PlacedTooltip(widget, text, placement, preferLeft));
}

} // namespace zorvu
