/*
 * Draws a checkable button as a rounded track with a sliding knob and optional text beside it. A
 * check-state change reaches checkStateSet(), which calls slideTo(). slideTo() either sets
 * m_position at once or runs a QVariantAnimation whose every value is stored in m_position and
 * repainted. paintEvent derives the fill opacity, the knob position and the colours from
 * m_position, which runs from 0 (off) to 1 (on). The text for the current state feeds the
 * accessible name and the painting, while the size hint reserves room for the wider of the two
 * texts.
 */
#include "ui/toggle_switch.h"

#include "ui/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zorvu {

namespace {

// Track size, gap between track and text, and the room kept around the track for the focus ring,
// all in pixels.
constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 20;
constexpr int kSwitchSpacing = 12;
constexpr int kFocusPad = 3;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : ToggleSwitch(QString(), QString(), parent) {}

ToggleSwitch::ToggleSwitch(const QString& onContent, const QString& offContent, QWidget* parent)
    : QAbstractButton(parent), m_animation(new QVariantAnimation(this)), m_onContent(onContent), m_offContent(offContent)
{
    setCheckable(true);
    // Keyboard users see a focus ring; a mouse click does not leave one behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the knob position and repaints, so the slide is drawn frame by
    // frame.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toDouble();
        update();
    });
    // Sets the accessible name and size for the initial texts; the switch starts unchecked, so
    // this is the off text.
    contentChanged();
}

void ToggleSwitch::setOnContent(const QString& text)
{
    m_onContent = text;
    contentChanged();
}

void ToggleSwitch::setOffContent(const QString& text)
{
    m_offContent = text;
    contentChanged();
}

void ToggleSwitch::setContent(const QString& text)
{
    m_onContent = m_offContent = text;
    contentChanged();
}

QString ToggleSwitch::content() const
{
    return isChecked() ? m_onContent : m_offContent;
}

bool ToggleSwitch::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void ToggleSwitch::contentChanged()
{
    // The accessible name follows the state-specific text; updateGeometry() lets layouts pick up a
    // new size hint after a text change.
    setAccessibleName(content());
    updateGeometry();
    update();
}

void ToggleSwitch::checkStateSet()
{
    // QAbstractButton calls this whenever the check state is set, by a click or by setChecked();
    // the text is refreshed because it depends on the state.
    slideTo(isChecked() ? 1.0 : 0.0);
    contentChanged();
}

void ToggleSwitch::slideTo(double position)
{
    // Stopping first means a reversal mid-slide starts from where the knob currently is, not from
    // an end.
    m_animation->stop();
    // With a zero duration, or while hidden, the knob jumps straight to its end position.
    if (m_duration <= 0 || !isVisible()) {
        m_position = position;
        update();
        return;
    }
    m_animation->setDuration(m_duration);
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(position);
    m_animation->start();
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Using the wider text keeps the width steady when the state flips. With texts 20 and 50
    // pixels wide, width = 3*2 + 40 + 12 + 50 = 108; with no text it is 46.
    const int textWidth = std::max(fm.horizontalAdvance(m_onContent), fm.horizontalAdvance(m_offContent));
    const int width = kFocusPad * 2 + kTrackWidth + (textWidth > 0 ? kSwitchSpacing + textWidth : 0);
    return {width, std::max(kTrackHeight + kFocusPad * 2, fm.height())};
}

void ToggleSwitch::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToggleSwitch::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // The half-pixel offsets put the 1-pixel pen on the pixel grid; the track is 39 x 19 and
    // vertically centred.
    const QRectF track(kFocusPad + 0.5, (height() - kTrackHeight) / 2.0 + 0.5, kTrackWidth - 1, kTrackHeight - 1);
    const double radius = track.height() / 2;

    if (hasFocus()) {
        p.setPen(QPen(AppTheme::textColor(), 1.5));
        p.setBrush(Qt::NoBrush);
        // The focus ring is drawn 2.5 pixels outside the track, within the kFocusPad room.
        p.drawRoundedRect(track.adjusted(-2.5, -2.5, 2.5, 2.5), radius + 2.5, radius + 2.5);
    }

    // The fill fades in with the knob's travel, so the slide and the colour change agree.
    const QColor accent = enabled ? AppTheme::instance().accent().light : AppTheme::strokeColor();
    const QColor outline = enabled ? AppTheme::secondaryTextColor() : AppTheme::disabledTextColor();
    QColor fill = accent;
    // The fill's opacity equals the knob position, so it is half transparent at mid-slide.
    fill.setAlphaF(float(m_position));
    // The outline stays the secondary colour until the knob has fully arrived at on.
    p.setPen(QPen(m_position >= 1 ? accent : outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);

    // The knob grows from 12 to 14 pixels while hovered and enabled, or while pressed.
    const double knob = (m_hovered && enabled) || isDown() ? 14 : 12;
    const double margin = (track.height() - knob) / 2;
    // Travel = track width - knob - 2 * margin. For a 12-pixel knob, margin = (19 - 12) / 2 = 3.5
    // and travel = 39 - 12 - 7 = 20, so at position 0.5 the knob sits 13.5 pixels from the track's
    // left.
    const double x = track.left() + margin + m_position * (track.width() - knob - 2 * margin);
    // The knob turns black once it passes halfway; when disabled it uses the disabled text colour
    // instead.
    QColor knobColor = m_position >= 0.5 ? QColor(Qt::black) : outline;
    if (!enabled && m_position >= 0.5)
        knobColor = AppTheme::disabledTextColor();
    p.setPen(Qt::NoPen);
    p.setBrush(knobColor);
    p.drawEllipse(QRectF(x, track.top() + margin, knob, knob));

    const QString text = content();
    if (!text.isEmpty()) {
        p.setPen(enabled ? AppTheme::textColor() : AppTheme::disabledTextColor());
        // The text starts after the track and the gap, at x = 3 + 40 + 12 = 55, and takes the rest
        // of the width.
        const QRect textRect(kFocusPad + kTrackWidth + kSwitchSpacing, 0, width() - kFocusPad - kTrackWidth - kSwitchSpacing, height());
        // Plain text: no mnemonic, no markup.
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}

} // namespace zorvu
