/*
 * Holds the state the ring and the bar share: a value clamped into [minimum, maximum], an
 * indeterminate flag, and a looping 0-to-1 animation where each step repaints the widget.
 * setIndeterminate, showEvent and hideEvent all go through updateAnimation, so the animation runs
 * only while the widget is both indeterminate and visible. ProgressRing paints either a track
 * circle with an arc clockwise from twelve o'clock for the fraction, or a turning arc whose length
 * grows and shrinks with the phase.
 */
#include "ui/progress_ring.h"

#include "ui/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace zorvu {

ProgressIndicator::ProgressIndicator(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(2000);
    // A loop count of -1 repeats forever; one cycle lasts 2000 ms until setAnimationPeriod changes
    // it.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressIndicator::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum collapses the range to a single point. The current value is then
    // re-clamped into the new range.
    m_maximum = std::max(minimum, maximum);
    setValue(m_value);
}

void ProgressIndicator::setValue(double value)
{
    // NaN becomes the minimum, and an unchanged value skips the repaint.
    const double clamped = std::isnan(value) ? m_minimum : std::clamp(value, m_minimum, m_maximum);
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
}

double ProgressIndicator::fraction() const
{
    const double span = m_maximum - m_minimum;
    // An empty span yields 0 rather than dividing by zero. For example, range 0..100 with value 25
    // gives 0.25.
    return span > 0 ? (m_value - m_minimum) / span : 0.0;
}

void ProgressIndicator::setIndeterminate(bool on)
{
    m_indeterminate = on;
    updateAnimation(isVisible());
    update();
}

void ProgressIndicator::setAnimationPeriod(int msecs)
{
    // Clamped to at least 1 ms.
    m_animation->setDuration(std::max(1, msecs));
}

bool ProgressIndicator::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

double ProgressIndicator::phase() const
{
    return m_animation->currentValue().toDouble();
}

QColor ProgressIndicator::fillColor()
{
    return AppTheme::instance().accent().light;
}

void ProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateAnimation(true);
}

void ProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateAnimation(false);
}

void ProgressIndicator::updateAnimation(bool visible)
{
    // Hidden spinners cost nothing: the animation runs only while someone can see it.
    const bool run = m_indeterminate && visible;
    if (run && m_animation->state() != QAbstractAnimation::Running)
        m_animation->start();
    else if (!run && m_animation->state() != QAbstractAnimation::Stopped)
        m_animation->stop();
}

ProgressRing::ProgressRing(QWidget* parent) : ProgressIndicator(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ProgressRing::sizeHint() const
{
    return {32, 32};
}

void ProgressIndicator::setStrokeWidth(double width)
{
    m_strokeWidth = std::max(0.0, width);
    updateGeometry();
    update();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    const int side = std::min(width(), height());
    if (side <= 0)
        return;
    // The default stroke is 12% of the side but at least 2 px; for a 32 px side that is 3.84.
    const double stroke = strokeWidth() > 0 ? strokeWidth() : std::max(2.0, side * 0.12);
    // The box is shrunk by one stroke so that half a stroke on each side still fits inside the
    // widget.
    QRectF box(0, 0, side - stroke, side - stroke);
    box.moveCenter(QRectF(rect()).center());

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Qt angles: sixteenths of a degree, counter-clockwise from three o'clock.
    constexpr int kTop = 90 * 16;
    if (isIndeterminate()) {
        const double t = phase();
        // The sweep runs from 30 degrees at phase 0 up to 270 at phase 0.5 and back to 30 at phase
        // 1. Meanwhile the start turns two full circles clockwise per cycle.
        const double sweep = 30 + 240 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * t));
        const double start = -t * 720;
        p.setPen(QPen(fillColor(), stroke, Qt::SolidLine, Qt::RoundCap));
        // A negative span draws clockwise.
        p.drawArc(box, kTop + int(start * 16), -int(sweep * 16));
        return;
    }
    p.setPen(QPen(AppTheme::strokeColor(), stroke));
    p.drawEllipse(box);
    const double f = fraction();
    if (f > 0) {
        // A full circle uses flat caps, so round caps do not bulge past the point where the arc
        // meets itself.
        p.setPen(QPen(fillColor(), stroke, Qt::SolidLine, f < 1 ? Qt::RoundCap : Qt::FlatCap));
        p.drawArc(box, kTop, -int(f * 360 * 16));
    }
}

} // namespace zorvu
