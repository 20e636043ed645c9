/*
 * Slider is a custom-painted slider over a double range with a linear mapping between values and
 * points on the track, which is inset by half a thumb at each end. setValue() clamps into the
 * range and emits valueChanged() only on a real change, and every input path goes through it. A
 * mouse press jumps to the point and starts a drag that shows the value in a tooltip until
 * release. Arrow keys, and the wheel while focused, step by 1% of the range, while Home and End
 * jump to the ends.
 */
#include "ui/slider.h"

#include "ui/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace zorvu {

namespace {
// The thumb diameter; the track ends half a thumb in from each edge so the thumb is never cut off.
constexpr int kThumb = 20;
constexpr int kTrack = 4;
} // namespace

Slider::Slider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    setFocusPolicy(Qt::StrongFocus);
    // The slider stretches along its axis and keeps a fixed thickness across it.
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed)
                                                : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding));
}

void Slider::setRange(double minimum, double maximum)
{
    m_min = minimum;
    // The maximum never falls below the minimum: setRange(10, 5) gives the range [10, 10].
    m_max = std::max(minimum, maximum);
    // The current value is clamped into the new range, which emits valueChanged() if the value
    // moves.
    setValue(m_value);
    update();
}

void Slider::setValue(double value)
{
    value = std::clamp(value, m_min, m_max);
    // The exact comparison means that setting the same value again emits nothing.
    if (value == m_value)
        return;
    m_value = value;
    update();
    emit valueChanged(value);
}

QString Slider::valueLabel() const
{
    // Without a formatter 0.5 shows as "0.50".
    return m_format ? m_format(m_value) : QString::number(m_value, 'f', 2);
}

QSize Slider::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(200, kThumb + 4) : QSize(kThumb + 4, 200);
}

QRectF Slider::track() const
{
    if (m_orientation == Qt::Horizontal)
        return QRectF(kThumb / 2.0, height() / 2.0, std::max(1, width() - kThumb), 0);
    return QRectF(width() / 2.0, kThumb / 2.0, 0, std::max(1, height() - kThumb));
}

QPoint Slider::positionOf(double value) const
{
    // An empty range puts every value at the start of the track.
    const double f = m_max > m_min ? (std::clamp(value, m_min, m_max) - m_min) / (m_max - m_min) : 0;
    const QRectF t = track();
    if (m_orientation == Qt::Horizontal)
        return QPointF(t.left() + f * t.width(), t.top()).toPoint();
    // Vertical sliders grow upwards.
    return QPointF(t.left(), t.bottom() - f * t.height()).toPoint();
}

double Slider::valueAt(const QPoint& point) const
{
    const QRectF t = track();
    const double f = m_orientation == Qt::Horizontal ? (point.x() - t.left()) / t.width()
                                                     : (t.bottom() - point.y()) / t.height();
    // On that 200-long track from x 10 with range 0..100, x 60 gives a fraction of 0.25 and the
    // value 25; points past either end are clamped to the ends.
    return m_min + std::clamp(f, 0.0, 1.0) * (m_max - m_min);
}

void Slider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = track();
    const QPointF thumb = positionOf(m_value);
    const QColor accent = isEnabled() ? AppTheme::currentAccent().light : AppTheme::disabledTextColor();
    // The whole track is drawn in translucent white, then the part from the start (left, or
    // bottom) to the thumb is drawn again in the accent colour.
    p.setPen(QPen(QColor(255, 255, 255, 140), kTrack, Qt::SolidLine, Qt::RoundCap));
    if (m_orientation == Qt::Horizontal) {
        p.drawLine(t.topLeft(), t.topRight());
        p.setPen(QPen(accent, kTrack, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(t.topLeft(), thumb);
    } else {
        p.drawLine(t.topLeft(), t.bottomLeft());
        p.setPen(QPen(accent, kTrack, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(t.bottomLeft(), thumb);
    }
    p.setPen(QPen(AppTheme::strokeColor(), 1));
    p.setBrush(QColor(0x45, 0x45, 0x45));
    p.drawEllipse(thumb, kThumb / 2.0, kThumb / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    // The inner dot grows while the thumb is dragged or hovered.
    const double inner = (m_dragging || underMouse()) ? 7 : 5;
    p.drawEllipse(thumb, inner, inner);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        // The focus ring sits 2 pixels outside the thumb.
        p.drawEllipse(thumb, kThumb / 2.0 + 2, kThumb / 2.0 + 2);
    }
}

void Slider::showValueLabel()
{
    // A floating label, so the slider needs no room of its own for it.
    const QPoint thumb = positionOf(m_value);
    // A negative y puts the label above a horizontal slider; for a vertical slider it goes to the
    // right of the thumb.
    const QPoint at = m_orientation == Qt::Horizontal ? QPoint(thumb.x() - 12, -34) : QPoint(kThumb + 6, thumb.y() - 28);
    QToolTip::showText(mapToGlobal(at), valueLabel(), this);
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // A press anywhere on the widget moves the value there instead of only grabbing the thumb.
    setValue(valueAt(event->position().toPoint()));
    showValueLabel();
    // This repaint is needed even when the value is unchanged, so the larger inner dot for
    // dragging is shown.
    update();
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        setValue(valueAt(event->position().toPoint()));
        showValueLabel();
    }
}

void Slider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        QToolTip::hideText();
        update();
    }
}

void Slider::keyPressEvent(QKeyEvent* event)
{
    // The step is 1% of the range (1 for 0..100); setValue() clamps the result at the ends.
    const double step = (m_max - m_min) / 100;
    switch (event->key()) {
    case Qt::Key_Right: case Qt::Key_Up: setValue(m_value + step); break;
    case Qt::Key_Left: case Qt::Key_Down: setValue(m_value - step); break;
    case Qt::Key_Home: setValue(m_min); break;
    case Qt::Key_End: setValue(m_max); break;
    // Other keys go to the base class so that they can reach the parent.
    default: QWidget::keyPressEvent(event);
    }
}

void Slider::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 in angleDelta(), so two notches on 0..100 add 2; smaller touchpad
    // deltas give 0 and are passed on.
    const int steps = event->angleDelta().y() / 120;
    // Without focus the wheel scrolls the page the slider sits in.
    if (steps == 0 || !hasFocus())
        return event->ignore();
    setValue(m_value + steps * (m_max - m_min) / 100);
}

} // namespace zorvu
