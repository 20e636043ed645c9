/*
 * Opens pop-up panels beside a widget, a point or another flyout and decides when they close.
 * placeFlyout is a pure calculation that picks a side and shifts the box into the bounds; openAt
 * feeds it the global target rectangle, the target's window and its screen, then shows the panel
 * and, when asked, a dimming barrier. Sub-menus link through m_parentFlyout and m_childFlyout, one
 * child per flyout, and the root's settings decide whether outside clicks, Escape or pointer
 * travel close the chain. Mouse handlers find which chain member lies under the pointer and
 * forward events to it. Hiding closes children, removes the barrier, unlinks from the parent and
 * emits closed.
 */
#include "ui/flyout.h"

#include "core/log/log.h"
#include "ui/app_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zorvu {

namespace {

enum class Side { Top, Bottom, Left, Right };
enum class Align { Start, Center, End };

// Space between target and flyout; openAt uses 0 instead when the target has no extent.
constexpr int kTargetGap = 4;
// Stroke width of the outline; also added to the content margins so content stays inside it.
constexpr int kBorder = 1;
constexpr int kFlyoutRadius = 8;
// How far the pointer may stray from the flyout before "pointer moved away" counts; wider
// than the gap so that travelling from the target into the flyout does not close it.
constexpr int kPointerSlack = 16;

// Auto falls into the default branch, so it means below the target.
Side sideOf(FlyoutPlacement p)
{
    switch (p) {
    case FlyoutPlacement::TopCenter:
    case FlyoutPlacement::TopLeft:
    case FlyoutPlacement::TopRight:
        return Side::Top;
    case FlyoutPlacement::Left:
        return Side::Left;
    case FlyoutPlacement::Right:
        return Side::Right;
    default:
        return Side::Bottom;
    }
}

// Auto, BottomCenter, TopCenter, Left and Right all centre; the side placements have no other
// alignment.
Align alignOf(FlyoutPlacement p)
{
    switch (p) {
    case FlyoutPlacement::BottomLeft:
    case FlyoutPlacement::TopLeft:
        return Align::Start;
    case FlyoutPlacement::BottomRight:
    case FlyoutPlacement::TopRight:
        return Align::End;
    default:
        return Align::Center;
    }
}

bool isVertical(Side s) { return s == Side::Top || s == Side::Bottom; }

// The final return is reached only for values outside the enum.
Side opposite(Side s)
{
    switch (s) {
    case Side::Top: return Side::Bottom;
    case Side::Bottom: return Side::Top;
    case Side::Left: return Side::Right;
    case Side::Right: return Side::Left;
    }
    return Side::Bottom;
}

// Inverse of sideOf and alignOf; Left and Right drop the alignment because those placements carry
// none.
FlyoutPlacement placementOf(Side side, Align align)
{
    switch (side) {
    case Side::Left: return FlyoutPlacement::Left;
    case Side::Right: return FlyoutPlacement::Right;
    case Side::Top:
        return align == Align::Start ? FlyoutPlacement::TopLeft
             : align == Align::End   ? FlyoutPlacement::TopRight
                                     : FlyoutPlacement::TopCenter;
    case Side::Bottom:
        break;
    }
    return align == Align::Start ? FlyoutPlacement::BottomLeft
         : align == Align::End   ? FlyoutPlacement::BottomRight
                                 : FlyoutPlacement::BottomCenter;
}

// Target at (100,200) sized 80x30, box 120x60, gap 4, Bottom centred: y = 200+30+4 = 234 and x =
// 100+(80-120)/2 = 80.
QRect rectFor(Side side, Align align, const QRect& t, const QSize& s, int gap)
{
    int x = 0;
    int y = 0;
    if (isVertical(side)) {
        y = side == Side::Bottom ? t.y() + t.height() + gap : t.y() - gap - s.height();
        x = align == Align::Start ? t.x()
          : align == Align::End   ? t.x() + t.width() - s.width()
                                  : t.x() + (t.width() - s.width()) / 2;
    } else {
        x = side == Side::Right ? t.x() + t.width() + gap : t.x() - gap - s.width();
        y = t.y() + (t.height() - s.height()) / 2;
    }
    return {QPoint(x, y), s};
}

// Only the axis leading away from the target must fit by position; across it only the size is
// checked, because shiftInto then slides the box along the edge.
bool fitsAcross(Side side, const QRect& r, const QRect& bounds)
{
    if (isVertical(side))
        return r.top() >= bounds.top() && r.bottom() <= bounds.bottom() && r.width() <= bounds.width();
    return r.left() >= bounds.left() && r.right() <= bounds.right() && r.height() <= bounds.height();
}

// An invalid bounds leaves the box where it is; when the box is wider or taller than the bounds,
// the left and top checks run last and win.
QRect shiftInto(QRect r, const QRect& bounds)
{
    if (!bounds.isValid())
        return r;
    if (r.right() > bounds.right())
        r.moveRight(bounds.right());
    if (r.left() < bounds.left())
        r.moveLeft(bounds.left());
    if (r.bottom() > bounds.bottom())
        r.moveBottom(bounds.bottom());
    if (r.top() < bounds.top())
        r.moveTop(bounds.top());
    return r;
}

// Room between the target's edge and the bounds' edge on that side; it is negative when the target
// pokes past the bounds.
int roomOn(Side side, const QRect& t, const QRect& bounds)
{
    switch (side) {
    case Side::Bottom: return bounds.bottom() - t.bottom();
    case Side::Top: return t.top() - bounds.top();
    case Side::Right: return bounds.right() - t.right();
    case Side::Left: return t.left() - bounds.left();
    }
    return 0;
}

// Paints the dimming over the target's window; clicks go through to the flyout's own
// barrier handling, which runs first because the flyout is the active pop-up.
class FlyoutBarrier : public QWidget {
public:
    // Mouse events pass straight through it; it is a child of the window and covers all of it.
    FlyoutBarrier(QWidget* window, const QColor& color) : QWidget(window), m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

} // namespace

FlyoutPosition placeFlyout(const QRect& target, const QSize& size, FlyoutPlacement preferred, const QRect& window,
                           const QRect& screen, int gap)
{
    const Side first = sideOf(preferred);
    const Align align = alignOf(preferred);
    // Order tried: preferred side, its opposite, then the two perpendicular ones, so BottomLeft
    // tries Bottom, Top, Right, Left.
    QList<Side> sides{first, opposite(first)};
    if (isVertical(first))
        sides << Side::Right << Side::Left;
    else
        sides << Side::Bottom << Side::Top;

    QList<QRect> boundsList;
    if (window.isValid())
        boundsList << (screen.isValid() ? window.intersected(screen) : window);
    if (screen.isValid())
        boundsList << screen;

    // Every side is tried against the window before any against the screen, so an opposite side
    // inside the window beats the preferred side that only fits on screen.
    for (const QRect& bounds : boundsList) {
        for (Side side : sides) {
            // Perpendicular sides are centred on the target, since the preferred alignment names
            // the other axis.
            const Align a = isVertical(side) == isVertical(first) ? align : Align::Center;
            const QRect r = rectFor(side, a, target, size, gap);
            if (fitsAcross(side, r, bounds))
                return {shiftInto(r, bounds), placementOf(side, a)};
        }
    }

    // Fallback against the screen when valid, else the window; with neither, bounds is invalid and
    // shiftInto leaves the box alone.
    const QRect bounds = boundsList.isEmpty() ? QRect() : boundsList.last();
    Side best = first;
    for (Side side : sides) {
        // Strict comparison lets ties keep the preferred side, or the earlier one in the order.
        if (roomOn(side, target, bounds) > roomOn(best, target, bounds))
            best = side;
    }
    const Align a = isVertical(best) == isVertical(first) ? align : Align::Center;
    return {shiftInto(rectFor(best, a, target, size, gap), bounds), placementOf(best, a)};
}

Flyout::Flyout(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // The translucent background lets the rounded corners show what is behind; mouse tracking
    // brings moves without a button held, which pointer-away closing needs.
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    m_layout = new QVBoxLayout(this);
    setContentMargin(8);
}

Flyout::~Flyout()
{
    // Listeners may be half-destroyed owners by now: close without telling anyone.
    const QSignalBlocker blocker(this);
    // The child is a separate pop-up, so it is dismissed here; the barrier is parented to the
    // target's window, not this flyout, so it is deleted by hand.
    if (m_childFlyout)
        m_childFlyout->dismiss();
    delete m_barrier;
}

void Flyout::setContent(QWidget* content)
{
    // Deleting a null QPointer does nothing, so a first call or content already deleted elsewhere
    // is harmless; passing nullptr clears the content.
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void Flyout::setContentMargin(int margin)
{
    // A margin of 8 gives 9 on each side with the 1-pixel border.
    m_layout->setContentsMargins(margin + kBorder, margin + kBorder, margin + kBorder, margin + kBorder);
}

void Flyout::showAt(QWidget* target)
{
    if (!target) {
        ddErr(QStringLiteral("Flyout::showAt: no target"));
        return;
    }
    // Only one destroyed connection is kept: switching targets drops the old one, and
    // UniqueConnection stops a reopening on the same target from adding another.
    if (m_target && m_target != target)
        disconnect(m_target, &QObject::destroyed, this, &Flyout::dismiss);
    m_target = target;
    connect(target, &QObject::destroyed, this, &Flyout::dismiss, Qt::UniqueConnection);
    openAt(QRect(target->mapToGlobal(QPoint(0, 0)), target->size()), m_placement, target->window());
}

void Flyout::showAtPoint(const QPoint& globalPos)
{
    if (m_target)
        disconnect(m_target, &QObject::destroyed, this, &Flyout::dismiss);
    m_target = nullptr;
    // A point has no widget, so the active window bounds the flyout, else the parent's window;
    // with neither, only the screen bounds it.
    QWidget* window = QApplication::activeWindow();
    if (!window && parentWidget())
        window = parentWidget()->window();
    // BottomLeft with the zero gap of an empty target puts the flyout's top-left corner exactly on
    // the point.
    const FlyoutPlacement placement = m_placement == FlyoutPlacement::Auto ? FlyoutPlacement::BottomLeft : m_placement;
    // A point has no extent: the flyout's corner sits on it.
    openAt(QRect(globalPos, QSize(0, 0)), placement, window);
}

void Flyout::showAsChild(Flyout* parent, const QRect& targetRect, FlyoutPlacement placement)
{
    if (!parent)
        return;
    // A parent holds one child at a time; a different sub-menu already open closes first.
    if (parent->m_childFlyout && parent->m_childFlyout != this)
        parent->m_childFlyout->dismiss();
    m_parentFlyout = parent;
    parent->m_childFlyout = this;
    Flyout* root = rootFlyout();
    // Sub-menus are bounded by the root's target window; a root opened at a point has none, so the
    // screen alone bounds them.
    openAt(targetRect, placement, root->m_target ? root->m_target->window() : nullptr);
}

void Flyout::openAt(const QRect& targetRect, FlyoutPlacement placement, QWidget* boundsWindow)
{
    // Recorded before show(), so reopening an open flyout only moves it and does not emit opened
    // again.
    const bool wasOpen = isVisible();
    ensurePolished();
    if (m_content)
        m_content->ensurePolished();
    m_layout->activate();
    // Polishing and activating the layout first makes sizeHint reflect current styles and content.
    const QSize size = sizeHint().expandedTo(minimumSizeHint());

    // Screen of the bounding window, else the one under the target's centre, else the primary;
    // with none, the screen rectangle stays invalid and is ignored.
    QScreen* screen = boundsWindow ? boundsWindow->screen() : QGuiApplication::screenAt(targetRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->availableGeometry() : QRect();
    const QRect windowRect = boundsWindow ? QRect(boundsWindow->mapToGlobal(QPoint(0, 0)), boundsWindow->size()) : QRect();
    const int gap = targetRect.isEmpty() ? 0 : kTargetGap;
    const FlyoutPosition position = placeFlyout(targetRect, size, placement, windowRect, screenRect, gap);

    m_targetRect = targetRect;
    m_shownPlacement = position.placement;
    setGeometry(position.geometry);
    // The barrier belongs to the root only, is made once, and only for a visible colour and a
    // known window.
    if (!m_parentFlyout && boundsWindow && m_barrierColor.alpha() > 0 && !m_barrier)
        showBarrier(boundsWindow);
    show();
    // Content that takes no focus is left alone, so the flyout's own key handling sees Escape.
    if (m_content && m_content->focusPolicy() != Qt::NoFocus)
        m_content->setFocus(Qt::PopupFocusReason);
    if (!wasOpen)
        emit opened();
}

void Flyout::showBarrier(QWidget* window)
{
    auto* barrier = new FlyoutBarrier(window, m_barrierColor);
    barrier->show();
    // Raised so it covers the window's other children.
    barrier->raise();
    m_barrier = barrier;
}

void Flyout::dismiss()
{
    // Children close first, depth first; hide() then runs hideEvent, which does the rest of the
    // cleanup, while an already hidden flyout emits nothing.
    if (m_childFlyout)
        m_childFlyout->dismiss();
    if (isVisible())
        hide();
}

Flyout* Flyout::rootFlyout()
{
    Flyout* f = this;
    while (f->m_parentFlyout)
        f = f->m_parentFlyout;
    return f;
}

Flyout* Flyout::chainFlyoutAt(const QPoint& globalPos)
{
    // Starts at the parent: the flyout handling the event checks its own rectangle first.
    for (Flyout* f = m_parentFlyout; f; f = f->m_parentFlyout) {
        if (f->isVisible() && f->geometry().contains(globalPos))
            return f;
    }
    return nullptr;
}

bool Flyout::pointerNearChain(const QPoint& globalPos)
{
    Flyout* root = rootFlyout();
    // The root's target counts as near, so the pointer resting on the button that opened it keeps
    // the chain open.
    if (root->m_target && root->m_targetRect.contains(globalPos))
        return true;
    for (Flyout* f = root; f; f = f->m_childFlyout) {
        // A flyout spanning x 100 to 299 still holds the pointer at x 315 but not at 316.
        if (f->isVisible() && f->geometry().adjusted(-kPointerSlack, -kPointerSlack, kPointerSlack, kPointerSlack).contains(globalPos))
            return true;
    }
    return false;
}

void Flyout::forwardMouseEvent(Flyout* to, QMouseEvent* event)
{
    const QPointF global = event->globalPosition();
    // The event goes to the deepest child under the pointer, since sending it to the flyout would
    // not reach its child widgets; the copy carries positions local to that receiver.
    QWidget* receiver = to->childAt(to->mapFromGlobal(global).toPoint());
    if (!receiver)
        receiver = to;
    QMouseEvent copy(event->type(), receiver->mapFromGlobal(global), global, event->button(), event->buttons(),
                     event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(receiver, &copy);
}

QColor Flyout::backgroundColor() const
{
    return m_backgroundColor.isValid() ? m_backgroundColor : AppTheme::surfaceColor();
}

void Flyout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::strokeColor(), kBorder));
    p.setBrush(backgroundColor());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kFlyoutRadius, kFlyoutRadius);
}

void Flyout::mousePressEvent(QMouseEvent* event)
{
    // Always accepted, so a press is never passed on, even when swallowed below.
    event->accept();
    // A press inside the flyout's own rectangle that reaches it needs nothing more.
    if (rect().contains(event->position().toPoint()))
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (Flyout* owner = chainFlyoutAt(global)) {
        // A press on a flyout further up the chain belongs to it; the ones above it close.
        QPointer<Flyout> guard(owner);
        if (owner->m_childFlyout)
            owner->m_childFlyout->dismiss();
        if (guard)
            forwardMouseEvent(guard, event);
        return;
    }
    // Outside the chain: the barrier takes the click, closing the chain only when allowed.
    Flyout* root = rootFlyout();
    // With a non-dismissible root, the accepted press is simply swallowed.
    if (root->m_barrierDismissible)
        root->dismiss();
}

void Flyout::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    Flyout* root = rootFlyout();
    // The root's setting covers every flyout in the chain; any move far from all of them closes
    // the whole chain.
    if (root->m_dismissOnPointerMoveAway && !pointerNearChain(global)) {
        root->dismiss();
        return;
    }
    if (!rect().contains(event->position().toPoint())) {
        // While a sub-menu holds the pointer, its parents still follow hovering.
        if (Flyout* owner = chainFlyoutAt(global))
            forwardMouseEvent(owner, event);
    }
}

void Flyout::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted so it reaches nothing else; other keys are ignored and propagate.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // A sub-menu always steps back on Escape; the flyout itself only when allowed.
        if (m_parentFlyout || m_dismissWithEsc)
            dismiss();
        return;
    }
    event->ignore();
}

void Flyout::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Spontaneous hides come from outside the application; cleanup and closed wait for a hide the
    // program itself makes.
    if (event->spontaneous())
        return;
    if (m_childFlyout)
        m_childFlyout->dismiss();
    // Deleting clears the QPointer, so the next opening builds a new barrier.
    delete m_barrier;
    // The check keeps a parent that already links a newer child from losing that link.
    if (m_parentFlyout && m_parentFlyout->m_childFlyout == this) {
        m_parentFlyout->m_childFlyout = nullptr;
        // Back to the parent: it takes the keyboard again.
        if (QWidget* content = m_parentFlyout->m_content)
            content->setFocus(Qt::PopupFocusReason);
    }
    // Emitted for every non-spontaneous hide, whether through dismiss() or the pop-up closing
    // itself.
    emit closed();
}

} // namespace zorvu
