/*
 * Shows one page at a time and slides between pages with a QVariantAnimation whose value is the
 * offset passed to place(). m_current is the page at rest and m_target the page being moved to;
 * when the animation finishes, the target becomes current. A mouse drag moves the pages directly
 * and, on release, either turns the page (past 0.2 of the width) or snaps back. Automatic turning
 * uses one-shot timers tagged with a generation number, so re-arming or starting a drag makes any
 * pending timer do nothing.
 */
#include "ui/carousel.h"

#include "ui/icons.h"
#include "ui/timer_source.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QVariantAnimation>

namespace zorvu {

namespace {

// A borderless, transparent tool button with a white icon; the constructor makes both arrows with
// it.
QToolButton* arrowButton(QWidget* parent, const QString& icon, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, Qt::white));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

} // namespace

Carousel::Carousel(QWidget* parent)
    : QWidget(parent),
      m_animation(new QVariantAnimation(this)),
      m_previous(arrowButton(this, QStringLiteral("chevron_left"), QStringLiteral("previousArrow"))),
      m_next(arrowButton(this, QStringLiteral("chevron_right"), QStringLiteral("nextArrow")))
{
    m_animation->setDuration(kTransitionMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step lays the pages out again for the current offset.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // At the end of a slide the target becomes the page at rest, is laid out at offset 0, and
        // only then is reported by pageShown.
        m_current = m_target;
        place(0);
        emit pageShown(m_current);
    });
    connect(m_previous, &QToolButton::clicked, this, &Carousel::previous);
    connect(m_next, &QToolButton::clicked, this, &Carousel::next);
    // Arrows start with 30-px icons in 38-px buttons, hidden until setArrowsVisible(true).
    setArrowSize(30);
    setArrowsVisible(false);
}

int Carousel::wrap(int index) const
{
    const int n = count();
    // A modulo that also folds negative indices: with 5 pages, -1 gives ((-1 % 5) + 5) % 5 = 4 and
    // 7 gives 2; with no pages the result is 0.
    return n == 0 ? 0 : ((index % n) + n) % n;
}

void Carousel::setPages(const QList<QWidget*>& pages, int index)
{
    // Old pages are deleted; from here the carousel owns the new ones through setParent.
    qDeleteAll(m_pages);
    m_pages = pages;
    for (QWidget* page : m_pages) {
        page->setParent(this);
        // Clicks and drags belong to the strip, which tells a click from a drag.
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        page->hide();
    }
    m_current = m_target = wrap(index);
    place(0);
    // Arrows are raised above the newly parented pages, which would otherwise stack on top of
    // them.
    m_previous->raise();
    m_next->raise();
    if (!m_pages.isEmpty())
        emit pageShown(m_current);
    // Re-arming voids any timer still pending for the old pages.
    armTimer();
}

void Carousel::setAutoPlayInterval(std::chrono::milliseconds interval)
{
    m_interval = interval;
    armTimer();
}

void Carousel::armTimer()
{
    // The counter moves first, so every pending timer is voided even when no new one starts below.
    const quint64 generation = ++m_timerGeneration;
    if (m_interval.count() <= 0 || count() < 2)
        return;
    TimerSource::current().singleShot(m_interval, this, [this, generation] {
        // A stale generation or an ongoing drag ends the chain; the mouse release arms a new one.
        if (generation != m_timerGeneration || m_dragging)
            return;
        next();
        armTimer();
    });
}

void Carousel::setArrowSize(int size)
{
    m_previous->setIconSize(QSize(size, size));
    m_next->setIconSize(QSize(size, size));
    // Buttons are 8 px larger than the icon, so size 30 gives 38x38.
    m_previous->setFixedSize(size + 8, size + 8);
    m_next->setFixedSize(size + 8, size + 8);
    place(0);
}

void Carousel::setArrowsVisible(bool visible)
{
    m_previous->setVisible(visible);
    m_next->setVisible(visible);
}

void Carousel::next()
{
    turnTo(1);
}

void Carousel::previous()
{
    turnTo(-1);
}

void Carousel::turnTo(int step)
{
    if (count() < 2)
        return;
    // A turn during a slide completes the old one at once, so steps count from the page being
    // moved to: two quick next() calls from page 0 of 4 end on page 2.
    if (m_animation->state() == QAbstractAnimation::Running) {
        m_animation->stop();
        m_current = m_target;
    }
    m_target = wrap(m_current + step);
    // Starts from the drag offset so a released drag carries on from where the pointer left it;
    // button and timer turns start from 0.
    m_animation->setStartValue(m_dragOffset);
    m_animation->setEndValue(double(step));
    // Cleared so a later turn does not start from an old drag.
    m_dragOffset = 0;
    m_animation->start();
}

// offset: how far the view has moved from the current page towards the next one (1) or
// the previous one (-1).
void Carousel::place(double offset)
{
    // All pages are hidden, then at most two are shown: the current one moved left by offset times
    // width and its neighbour on the side being moved to. At width 400 and offset 0.25 the current
    // page sits at x = -100 and the next at (1 - 0.25) * 400 = 300.
    const int w = width();
    for (QWidget* page : m_pages)
        page->hide();
    if (!m_pages.isEmpty()) {
        QWidget* current = m_pages[m_current];
        current->setGeometry(int(-offset * w), 0, w, height());
        current->show();
        if (offset != 0 && count() > 1) {
            const int side = offset > 0 ? 1 : -1;
            // During a drag m_target equals m_current, so the neighbour is taken from the
            // direction; during a turn it is the target. With two pages both directions give the
            // same neighbour.
            QWidget* other = m_pages[offset > 0 ? m_target == m_current ? wrap(m_current + 1) : m_target
                                                : m_target == m_current ? wrap(m_current - 1) : m_target];
            if (other != current) {
                other->setGeometry(int((side - offset) * w), 0, w, height());
                other->show();
            }
        }
    }
    // Arrows sit 4 px in from each edge, vertically centred.
    m_previous->move(4, (height() - m_previous->height()) / 2);
    m_next->move(w - m_next->width() - 4, (height() - m_next->height()) / 2);
}

void Carousel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(0);
}

void Carousel::mousePressEvent(QMouseEvent* event)
{
    // Only a left press can start a drag or a click; the x position is where the drag distance is
    // measured from.
    m_pressed = event->button() == Qt::LeftButton;
    m_pressX = event->position().toPoint().x();
    QWidget::mousePressEvent(event);
}

void Carousel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || count() < 2 || width() == 0)
        return;
    const int dx = event->position().toPoint().x() - m_pressX;
    // Moves under 8 px still count as a possible click; past that the gesture is a drag until
    // release.
    if (!m_dragging && qAbs(dx) < 8)
        return;
    if (!m_dragging) {
        m_dragging = true;
        ++m_timerGeneration;   // a drag stops the automatic turning
    }
    // Dragging left moves towards the next page: dx = -100 on a 400-px widget gives offset 0.25,
    // and the bound keeps it within one page either way.
    m_dragOffset = qBound(-1.0, -double(dx) / width(), 1.0);
    // Equal indices tell place() to pick the neighbour from the drag direction.
    m_target = m_current;
    place(m_dragOffset);
}

void Carousel::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    if (!m_dragging) {
        // A click counts only without a drag and with the release inside the widget; it reports
        // the page at rest.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && count() > 0)
            emit pageClicked(m_current);
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // More than a fifth of the width turns the page and less snaps back: offset 0.3 turns forward,
    // -0.1 returns to 0.
    if (m_dragOffset > 0.2) {
        turnTo(1);
    } else if (m_dragOffset < -0.2) {
        turnTo(-1);
    } else {
        m_dragOffset = 0;
        place(0);
    }
    // Every drag ends with a fresh full wait before the next automatic turn.
    armTimer();
}

} // namespace zorvu
