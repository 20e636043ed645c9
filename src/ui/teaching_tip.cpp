/*
 * Shows a bubble that points at a target widget. It floats as a child of the target's top-level
 * window and is placed by placeFlyout against the target's rectangle in window coordinates. open()
 * reparents the tip, installs filters on the window and the target, and positions it; dismiss()
 * removes the filters and hides it. While open, resizes and moves queue a reposition, and the
 * target's hide and show are mirrored. TeachingTipTour holds at most one tip, with m_index as the
 * current step (-1 when idle), and skips steps whose target is gone or hidden.
 */
#include "ui/teaching_tip.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "ui/app_theme.h"
#include "ui/content_dialog.h"
#include "ui/icons.h"
#include "ui/plain_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// kTail is both the tail's length and the band kept free around the bubble on every side to hold
// it.
constexpr int kTail = 8;
constexpr int kTipRadius = 8;
constexpr int kTipPadding = 16;
constexpr int kTextWidth = 280;

enum class TailSide { Top, Bottom, Left, Right };

// The bubble's tail faces the target, on the side opposite to where the bubble went.
TailSide tailSide(FlyoutPlacement shown)
{
    switch (shown) {
    case FlyoutPlacement::TopCenter:
    case FlyoutPlacement::TopLeft:
    case FlyoutPlacement::TopRight:
        return TailSide::Bottom;
    case FlyoutPlacement::Left:
        return TailSide::Right;
    case FlyoutPlacement::Right:
        return TailSide::Left;
    default:
        // Every other placement, bottom ones included, puts the tail on top.
        return TailSide::Top;
    }
}

} // namespace

// The tip starts hidden as a child of its target, so it is destroyed with the target. The
// destroyed handler also hides it and deletes it once the target is gone.
TeachingTip::TeachingTip(QWidget* target)
    : QWidget(target),
      m_target(target),
      m_title(new QLabel),
      m_text(new QLabel),
      m_next(new QPushButton),
      m_close(new QToolButton)
{
    hide();
    auto* layout = new QVBoxLayout(this);
    // Each margin adds the kTail band: left and bottom are 8 + 16 = 24 px, top and right 8 + 12 =
    // 20 px.
    layout->setContentsMargins(kTail + kTipPadding, kTail + 12, kTail + 12, kTail + kTipPadding);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setWeight(AppTheme::strongWeight());
    m_title->setFont(titleFont);
    m_title->hide();
    top->addWidget(m_title, 1);
    top->addStretch();
    m_close->setIcon(icons::icon(QString::fromLatin1(icons::Cancel), AppTheme::secondaryTextColor()));
    m_close->setIconSize(QSize(16, 16));
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(S::current().Cancel());
    top->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(top);

    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // The fixed text width keeps the bubble's width steady; long text wraps and only makes it
    // taller.
    m_text->setFixedWidth(kTextWidth);
    layout->addWidget(m_text);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    styleDialogButton(m_next, true);
    setNextText(S::current().OK());
    bottom->addWidget(m_next);
    layout->addLayout(bottom);

    connect(m_next, &QPushButton::clicked, this, &TeachingTip::nextClicked);
    connect(m_close, &QToolButton::clicked, this, &TeachingTip::closeClicked);
    if (target) {
        connect(target, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
    }
}

void TeachingTip::setTitle(const QString& title)
{
    m_title->setText(title);
    // An empty title hides its label. An open tip is placed again because its size may change.
    m_title->setVisible(!title.isEmpty());
    if (m_open)
        reposition();
}

QString TeachingTip::title() const
{
    return m_title->text();
}

void TeachingTip::setText(const QString& text)
{
    m_text->setText(text);
    if (m_open)
        reposition();
}

QString TeachingTip::text() const
{
    return m_text->text();
}

void TeachingTip::setNextText(const QString& text)
{
    m_next->setText(escapeMnemonic(text));
}

void TeachingTip::open()
{
    // With the target gone the tip cannot be placed, so it logs and stays closed.
    if (!m_target) {
        ddErr(QStringLiteral("TeachingTip: the target is gone"));
        return;
    }
    QWidget* window = m_target->window();
    // Parented to the window, the tip can lie outside the target's bounds and over its siblings.
    if (parentWidget() != window)
        setParent(window);
    m_window = window;
    window->installEventFilter(this);
    m_target->installEventFilter(this);
    m_open = true;
    // Placed before show() so it first appears at its final geometry; raise() lifts it above the
    // window's other children.
    reposition();
    show();
    raise();
}

void TeachingTip::dismiss()
{
    m_open = false;
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_target)
        m_target->removeEventFilter(this);
    hide();
}

void TeachingTip::reposition()
{
    if (!m_target || !m_window)
        return;
    // Activating the layout makes sizeHint reflect the current title and text. heightForWidth then
    // covers the extra height the wrapped labels need at that width.
    if (QLayout* l = layout())
        l->activate();
    QSize size = sizeHint();
    if (hasHeightForWidth())
        size.setHeight(std::max(size.height(), heightForWidth(size.width())));
    const QRect target(m_target->mapTo(m_window, QPoint(0, 0)), m_target->size());
    // The tail fills the gap between bubble and target, so the box itself may touch it.
    const FlyoutPosition position = placeFlyout(target, size, m_placement, m_window->rect(), QRect(), 0);
    // The placement actually used, which may differ from the one asked for; paintEvent takes the
    // tail's side from it.
    m_shown = position.placement;
    setGeometry(position.geometry);
    raise();
    update();
}

bool TeachingTip::eventFilter(QObject* watched, QEvent* event)
{
    // Returns false on every path, so the window and the target still get all their events.
    if (!m_open)
        return false;
    const QEvent::Type type = event->type();
    if ((watched == m_window && type == QEvent::Resize) ||
        (watched == m_target && (type == QEvent::Move || type == QEvent::Resize))) {
        // After the layouts have settled on the new geometry.
        QMetaObject::invokeMethod(this, &TeachingTip::reposition, Qt::QueuedConnection);
    } else if (watched == m_target && type == QEvent::Hide) {
        // Hiding with the target leaves m_open set, so the Show branch brings the tip back at a
        // fresh position.
        hide();
    } else if (watched == m_target && type == QEvent::Show) {
        reposition();
        show();
    }
    return false;
}

void TeachingTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bubble is inset by the tail band plus half a pixel, so the 1-px pen falls on pixel
    // centres.
    const QRectF bubble = QRectF(rect()).adjusted(kTail + 0.5, kTail + 0.5, -kTail - 0.5, -kTail - 0.5);
    QPainterPath path;
    path.addRoundedRect(bubble, kTipRadius, kTipRadius);

    if (m_target && m_window) {
        // The target is no descendant of the tip: go through the window both share.
        const QPoint origin = m_target->mapTo(m_window, QPoint(0, 0)) - pos();
        const QPointF aim = QRectF(QRect(origin, m_target->size())).center();
        // Clamping keeps the tail's base at least 16 px from each end of the bubble's side, clear
        // of the rounded corners. With bubble.left 8.5 and right 320, x stays within 24.5 to 304.
        const double lo = kTipRadius + kTail;
        QPolygonF tail;
        switch (tailSide(m_shown)) {
        case TailSide::Top: {
            const double x = std::clamp(aim.x(), bubble.left() + lo, bubble.right() - lo);
            // The base sits 1 px inside the bubble's edge, so the union leaves no stroked seam
            // between bubble and tail.
            tail << QPointF(x - kTail, bubble.top() + 1) << QPointF(x, bubble.top() - kTail + 1) << QPointF(x + kTail, bubble.top() + 1);
            break;
        }
        case TailSide::Bottom: {
            const double x = std::clamp(aim.x(), bubble.left() + lo, bubble.right() - lo);
            tail << QPointF(x - kTail, bubble.bottom() - 1) << QPointF(x, bubble.bottom() + kTail - 1) << QPointF(x + kTail, bubble.bottom() - 1);
            break;
        }
        case TailSide::Left: {
            const double y = std::clamp(aim.y(), bubble.top() + lo, bubble.bottom() - lo);
            tail << QPointF(bubble.left() + 1, y - kTail) << QPointF(bubble.left() - kTail + 1, y) << QPointF(bubble.left() + 1, y + kTail);
            break;
        }
        case TailSide::Right: {
            const double y = std::clamp(aim.y(), bubble.top() + lo, bubble.bottom() - lo);
            tail << QPointF(bubble.right() - 1, y - kTail) << QPointF(bubble.right() + kTail - 1, y) << QPointF(bubble.right() - 1, y + kTail);
            break;
        }
        }
        QPainterPath tailPath;
        tailPath.addPolygon(tail);
        tailPath.closeSubpath();
        // Uniting the paths lets the pen outline bubble and tail as one shape.
        path = path.united(tailPath);
    }
    p.setPen(QPen(AppTheme::strokeColor(), 1));
    p.setBrush(AppTheme::cardColor());
    p.drawPath(path);
}

// ---- TeachingTipTour

TeachingTipTour::TeachingTipTour(QObject* parent) : QObject(parent) {}

TeachingTipTour::~TeachingTipTour()
{
    // Closes the current tip so it does not outlive the tour.
    closeTip();
}

void TeachingTipTour::addStep(QWidget* target, const QString& key, const QString& text, const QString& title)
{
    m_steps.append({target, key, text, title});
}

void TeachingTipTour::start()
{
    if (isRunning())
        return;
    showFrom(0);
}

void TeachingTipTour::next()
{
    if (!isRunning())
        return;
    const int index = m_index;
    // A handler of stepCompleted may stop or restart the tour. The tour advances only if it is
    // still on the same step, so a handler that calls stop() leaves m_index at -1 and no step
    // follows.
    emit stepCompleted(index, m_steps.at(index).key);
    if (m_index == index)
        showFrom(index + 1);
}

void TeachingTipTour::stop()
{
    if (!isRunning())
        return;
    closeTip();
    m_index = -1;
    emit finished();
}

void TeachingTipTour::closeTip()
{
    if (!m_tip)
        return;
    // m_tip is cleared and the tip's connections are cut first, so its destroyed handler cannot
    // start another step. deleteLater is used because this can run from inside the tip's own close
    // click.
    TeachingTip* tip = m_tip;
    m_tip = nullptr;
    disconnect(tip, nullptr, this, nullptr);
    tip->dismiss();
    tip->deleteLater();
}

void TeachingTipTour::showFrom(int index)
{
    closeTip();
    // Steps with a target that is gone or not visible are skipped and logged. With steps 0 to 2
    // and step 1 hidden, finishing step 0 shows step 2.
    while (index < m_steps.size() && !(m_steps.at(index).target && m_steps.at(index).target->isVisible())) {
        dd(QStringLiteral("showcase step left out, its target is not on screen: ") + m_steps.at(index).key);
        ++index;
    }
    // Running past the last step ends the tour as stop() does.
    if (index >= m_steps.size()) {
        m_index = -1;
        emit finished();
        return;
    }
    const Step& step = m_steps.at(index);
    m_index = index;
    auto* tip = new TeachingTip(step.target);
    tip->setTitle(step.title);
    tip->setText(step.text);
    connect(tip, &TeachingTip::nextClicked, this, &TeachingTipTour::next);
    connect(tip, &TeachingTip::closeClicked, this, &TeachingTipTour::stop);
    // A tip that vanishes with its target does not end the tour: the next step follows.
    connect(tip, &QObject::destroyed, this, [this, index] {
        // The tip is being destroyed: the guard still points at it, and nothing may call
        // into it any more.
        m_tip.clear();
        // Advances only if the tour is still on this step; a deliberate closeTip has already cut
        // this connection.
        if (m_index == index)
            showFrom(index + 1);
    });
    m_tip = tip;
    tip->open();
    emit stepStarted(index, step.key);
}

} // namespace zorvu
