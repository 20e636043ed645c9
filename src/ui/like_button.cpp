/*
 * Shows a heart toggle with a like count beside it, where the owner's handler decides every
 * change. A tap locks the button, hands the current state to the handler and waits for its answer.
 * A changed answer flips m_liked, moves m_count by one, redraws through refresh and, when
 * animated, starts a beat. A beat runs a value animation on the heart's icon size and ends on a
 * separate timer, which a later beat's number can override. What is drawn comes from m_liked and
 * m_count, so refresh must follow every change to them.
 */
#include "ui/like_button.h"

#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/timer_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace zorvu {

namespace {
const QColor kLikedColor(0xff, 0x4d, 0x8d);
} // namespace

QString likeCountText(std::optional<qint64> count)
{
    // No count and a zero count both show the fixed word instead of a number.
    if (!count || *count == 0)
        return QStringLiteral("喜欢");
    if (*count <= 999)
        return QString::number(*count);
    // Whole tenths, so 1050 rounds up as written and not down through binary fractions.
    const qint64 tenths = (*count + 50) / 100;
    // Tracing the rounding: 1049 gives tenths 10 and shows "1.0k", 1050 gives 11 and "1.1k", and
    // 12345 gives 123 and "12.3k".
    return QStringLiteral("%1.%2k").arg(tenths / 10).arg(tenths % 10);
}

LikeButton::LikeButton(int iconSize, bool liked, std::optional<qint64> count, QWidget* parent)
    : QWidget(parent)
    , m_heart(new QToolButton(this))
    , m_label(new QLabel(this))
    , m_iconSize(iconSize)
    , m_liked(liked)
    , m_count(count)
{
    m_heart->setObjectName(QStringLiteral("likeHeart"));
    m_heart->setAutoRaise(true);
    m_heart->setCursor(Qt::PointingHandCursor);
    m_heart->setIconSize(QSize(iconSize, iconSize));
    m_heart->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; background: transparent; }"));
    m_label->setObjectName(QStringLiteral("likeCount"));
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setWeight(AppTheme::strongWeight());
    // The count's pixel size is three quarters of the icon but never below 12: an icon of 20 gives
    // 15, and one of 12 gives 12 rather than 9.
    font.setPixelSize(qMax(12, iconSize * 3 / 4));
    m_label->setFont(font);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_heart);
    row->addWidget(m_label);
    connect(m_heart, &QToolButton::clicked, this, &LikeButton::tap);
    refresh();
}

void LikeButton::tap()
{
    // Without a handler no answer can ever come, so the tap is dropped instead of locking the
    // button for good.
    if (m_waiting || m_animating || !m_handler)
        return;
    m_waiting = true;
    const bool before = m_liked;
    // The answer may arrive after the button is deleted; the guard makes the callback return
    // without touching it.
    QPointer<LikeButton> self(this);
    m_handler(before, [self, before](bool after) {
        if (!self)
            return;
        self->m_waiting = false;
        if (after != before) {
            self->m_liked = after;
            // The step is taken from whatever count is shown now, with no count counted as 0: an
            // unliked heart with no count that is answered true shows 1.
            self->m_count = self->m_count.value_or(0) + (after ? 1 : -1);
            self->refresh();
            if (self->m_animated)
                self->animate();
        }
        emit self->answered(before, after);
    });
}

void LikeButton::setState(bool liked, std::optional<qint64> count)
{
    m_liked = liked;
    m_count = count;
    refresh();
}

void LikeButton::setAnimated(bool on)
{
    m_animated = on;
    // The animation is built only once; turning it off later keeps it but stops new beats.
    if (!on || m_pulse)
        return;
    // The heart grows by a third at the height of the beat: its box is made for that size,
    // so the count beside it stays put.
    const int peak = m_iconSize * 4 / 3;
    m_heart->setFixedSize(peak + 4, peak + 4);
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(kAnimationMs);
    // With an icon of 24 the heart starts at 14.4, swells to 32 halfway and settles at 24, inside
    // a fixed 36 by 36 box.
    m_pulse->setStartValue(m_iconSize * 0.6);
    m_pulse->setKeyValueAt(0.5, double(peak));
    m_pulse->setEndValue(double(m_iconSize));
    m_pulse->setEasingCurve(QEasingCurve::OutBack);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const int side = qRound(value.toDouble());
        m_heart->setIconSize(QSize(side, side));
    });
}

void LikeButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_animated || m_shownOnce)
        return;
    m_shownOnce = true;
    // After the first frame has been painted.
    QTimer::singleShot(0, this, &LikeButton::animate);
}

void LikeButton::animate()
{
    m_animating = true;
    // Each beat takes a new number, so only the timer of the latest beat ends the animation and
    // unlocks taps.
    const int beat = ++m_beat;
    if (m_pulse) {
        m_pulse->stop();
        m_pulse->start();
    }
    // The end resets the icon to its normal size, so a pulse stopped early never leaves the heart
    // at a size from mid-beat.
    TimerSource::current().singleShot(std::chrono::milliseconds(kAnimationMs), this, [this, beat] {
        if (beat != m_beat)
            return;   // a later beat owns the end
        m_animating = false;
        if (m_pulse)
            m_pulse->stop();
        m_heart->setIconSize(QSize(m_iconSize, m_iconSize));
    });
}

void LikeButton::refresh()
{
    // The label takes the heart's colour: pink when liked, translucent white otherwise.
    const QColor color = m_liked ? kLikedColor : QColor(255, 255, 255, 170);
    m_heart->setIcon(icons::icon(QLatin1String(m_liked ? "heart_fill" : "heart"), color));
    m_label->setText(likeCountText(m_count));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label->setPalette(palette);
    m_heart->setProperty("liked", m_liked);
}

} // namespace zorvu
