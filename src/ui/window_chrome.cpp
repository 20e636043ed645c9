/*
 * Supplies pieces for a window drawn without the system frame. DragArea moves the window on a left
 * press, preferring the platform's system move and otherwise tracking the grab offset itself.
 * WindowResizer watches both the widget and its native QWindow: on the native window it finds the
 * border edges under the pointer, sets an override cursor, and starts a system resize or a manual
 * geometry resize. HeaderCaptionButton fills its background from a three-colour scheme by hover
 * and press state, and its child widget draws the glyph. WindowButtons puts minimize, maximize and
 * close buttons side by side and swaps the maximize glyph when the window's state changes.
 */
#include "ui/window_chrome.h"

#include "ui/app_theme.h"
#include "ui/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace zorvu {

// ---------------------------------------------------------------------------------------
// DragArea

DragArea::DragArea(QWidget* parent) : QWidget(parent)
{
    // No style-sheet background is painted for this widget.
    setAttribute(Qt::WA_StyledBackground, false);
}

void DragArea::mousePressEvent(QMouseEvent* event)
{
    // Non-left buttons go to the default handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget* win = window();
    QWindow* handle = win->windowHandle();
    // When the platform accepts a system move it drives the move itself, so no manual tracking
    // starts.
    if (handle && handle->startSystemMove()) {
        event->accept();
        return;
    }
    // A maximized or full-screen window is not moved, but the press is still accepted.
    if (win->isMaximized() || win->isFullScreen()) {
        event->accept();
        return;
    }
    m_manualDrag = true;
    // The offset is measured against the frame's top-left. With the frame at (100, 50) and a press
    // at (130, 60), the offset is (30, 10); the pointer at (200, 100) then puts the window at
    // (170, 90).
    m_grabOffset = event->globalPosition().toPoint() - win->frameGeometry().topLeft();
    event->accept();
}

void DragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_manualDrag && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - m_grabOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void DragArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the left button ends a manual drag.
    if (event->button() == Qt::LeftButton)
        m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------
// WindowResizer

WindowResizer::WindowResizer(QWidget* window, int border) : QObject(window), m_window(window), m_border(border)
{
    // The widget filter catches Show and WinIdChange; attach() runs now too, in case the native
    // window already exists.
    window->installEventFilter(this);
    attach();
}

WindowResizer::~WindowResizer()
{
    // An override cursor pushed by this object is popped, so the application's cursor stack stays
    // balanced.
    if (m_overrideCursor)
        QGuiApplication::restoreOverrideCursor();
}

void WindowResizer::attach()
{
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    // Moves the filter from the old native window to the new one; nothing happens when the handle
    // is unchanged.
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (handle)
        handle->installEventFilter(this);
}

Qt::Edges WindowResizer::edgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    // Maximized or full-screen windows offer no edges.
    if (!m_window || m_window->isMaximized() || m_window->isFullScreen())
        return edges;
    const QRect r = m_window->rect();
    if (!r.contains(pos))
        return edges;
    // Left is tested before right, so when the window is narrow enough for both zones to match,
    // only the left edge is chosen. With a border of 4 and width 300, x < 4 is left and x >= 296
    // is right.
    if (pos.x() < m_border)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= r.width() - m_border)
        edges |= Qt::RightEdge;
    if (pos.y() < m_border)
        edges |= Qt::TopEdge;
    else if (pos.y() >= r.height() - m_border)
        edges |= Qt::BottomEdge;
    return edges;
}

void WindowResizer::updateCursor(Qt::Edges edges)
{
    // Unchanged edges leave the cursor stack alone.
    if (edges == m_cursorEdges)
        return;
    m_cursorEdges = edges;
    // The previous override is popped before a new one is pushed, so at most one is outstanding.
    if (m_overrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_overrideCursor = false;
    }
    if (!edges)
        return;
    Qt::CursorShape shape = Qt::SizeAllCursor;
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    // Top-left and bottom-right corners take the falling diagonal cursor; the other two corners
    // take the rising one.
    if (horizontal && vertical)
        shape = (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) ? Qt::SizeFDiagCursor
                                                                                                  : Qt::SizeBDiagCursor;
    else
        shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    QGuiApplication::setOverrideCursor(shape);
    m_overrideCursor = true;
}

void WindowResizer::resizeManually(const QPoint& globalPos)
{
    const QPoint delta = globalPos - m_pressGlobal;
    QRect g = m_pressGeometry;
    // The window never shrinks below both border zones: with a border of 4, at least 9 x 9.
    const QSize minimum = m_window->minimumSize().expandedTo(QSize(2 * m_border + 1, 2 * m_border + 1));
    // Each moved edge is clamped to keep the minimum size. With press geometry left 100 and right
    // 499 and a minimum width of 200, dragging left by +350 gives left = min(450, 300) = 300, a
    // width of 200.
    if (m_dragEdges & Qt::LeftEdge)
        g.setLeft(qMin(g.left() + delta.x(), g.right() - minimum.width() + 1));
    if (m_dragEdges & Qt::RightEdge)
        g.setRight(qMax(g.right() + delta.x(), g.left() + minimum.width() - 1));
    if (m_dragEdges & Qt::TopEdge)
        g.setTop(qMin(g.top() + delta.y(), g.bottom() - minimum.height() + 1));
    if (m_dragEdges & Qt::BottomEdge)
        g.setBottom(qMax(g.bottom() + delta.y(), g.top() + minimum.height() - 1));
    m_window->setGeometry(g);
}

bool WindowResizer::eventFilter(QObject* watched, QEvent* event)
{
    // Events on the widget only trigger reattaching and are never consumed.
    if (watched == m_window) {
        // The native window exists only once the widget is shown.
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            attach();
        return false;
    }
    // Pointer handling runs on the native window's events.
    if (watched == m_handle)
        return handlePointer(event);
    return false;
}

bool WindowResizer::handlePointer(QEvent* event)
{
    const QEvent::Type type = event->type();
    // Leaving clears the cursor unless a manual resize is running.
    if (type == QEvent::Leave) {
        if (!m_dragEdges)
            updateCursor({});
        return false;
    }
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();

    // While a manual resize runs, every mouse event is consumed; each move resizes from the press
    // geometry by the total delta since the press.
    if (m_dragEdges) {
        if (type == QEvent::MouseMove)
            resizeManually(global);
        else if (type == QEvent::MouseButtonRelease)
            m_dragEdges = {};
        return true;
    }

    // Edges are found from the pointer's window-local position.
    const Qt::Edges edges = edgesAt(mouse->position().toPoint());
    if (type == QEvent::MouseMove) {
        // The cursor follows hovering only while the left button is up.
        if (!(mouse->buttons() & Qt::LeftButton))
            updateCursor(edges);
        return false;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
        // A system resize is tried first; otherwise the press point and geometry are kept for
        // resizeManually().
        if (m_handle->startSystemResize(edges))
            return true;
        m_dragEdges = edges;
        m_pressGlobal = global;
        m_pressGeometry = m_window->geometry();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// HeaderCaptionButton

HeaderCaptionButton::Scheme HeaderCaptionButton::scheme(Brightness brightness)
{
    // Each scheme is normal, hovered and pressed: transparent at rest, then translucent black on
    // light or translucent white on dark, with a fainter shade when pressed.
    if (brightness == Brightness::Light)
        return {Qt::transparent, QColor::fromRgbF(0, 0, 0, 0.0373f), QColor::fromRgbF(0, 0, 0, 0.0241f)};
    return {Qt::transparent, QColor::fromRgbF(1, 1, 1, 0.0605f), QColor::fromRgbF(1, 1, 1, 0.0419f)};
}

HeaderCaptionButton* HeaderCaptionButton::create(Brightness brightness, QWidget* child, std::function<void()> action,
                                                 QWidget* parent)
{
    auto* button = new HeaderCaptionButton(brightness, child, parent);
    // Without an action no click connection is made.
    if (action)
        connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

HeaderCaptionButton::HeaderCaptionButton(Brightness brightness, QWidget* child, QWidget* parent)
    : QAbstractButton(parent), m_scheme(scheme(brightness)), m_child(child)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(46, 32);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        // The child lets mouse events through, so presses land on the button.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child, 0, Qt::AlignCenter);
    }
    // pressed and released drive the pressed shade.
    connect(this, &QAbstractButton::pressed, this, [this] { onActive(true); });
    connect(this, &QAbstractButton::released, this, [this] { onActive(false); });
}

void HeaderCaptionButton::setScheme(const Scheme& scheme)
{
    m_scheme = scheme;
    update();
}

QColor HeaderCaptionButton::backgroundColor() const
{
    // The pressed shade wins over hover.
    if (m_pressed)
        return m_scheme.pressed;
    if (m_hovering)
        return m_scheme.hovered;
    return m_scheme.normal;
}

QSize HeaderCaptionButton::sizeHint() const
{
    const QSize content = layout() ? layout()->sizeHint() : QSize();
    // The hint grows with the content but is never below 46 x 32.
    return content.expandedTo(QSize(46, 32));
}

QSize HeaderCaptionButton::minimumSizeHint() const
{
    return QSize(46, 32);
}

void HeaderCaptionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the background is painted here; the glyph comes from the child widget.
    p.fillRect(rect(), backgroundColor());
}

void HeaderCaptionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    onEntered(true);
}

void HeaderCaptionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    onEntered(false);
}

void HeaderCaptionButton::changeEvent(QEvent* event)
{
    // A button disabled under the pointer gets no release or leave: drop both shades.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_hovering = false;
        m_pressed = false;
        update();
    }
    QAbstractButton::changeEvent(event);
}

void HeaderCaptionButton::onEntered(bool hovering)
{
    m_hovering = hovering;
    update();
}

void HeaderCaptionButton::onActive(bool pressed)
{
    m_pressed = pressed;
    update();
}

// ---------------------------------------------------------------------------------------
// WindowButtons

namespace {

QLabel* glyphLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The glyph is rendered at 10 pixels in the theme's text colour and at the parent's device
    // pixel ratio.
    label->setPixmap(icons::pixmap(name, 10, AppTheme::textColor(), parent->devicePixelRatioF()));
    label->setFixedSize(10, 10);
    return label;
}

} // namespace

WindowButtons::WindowButtons(QWidget* parent) : QWidget(parent)
{
    // Three 46-pixel buttons give the 138-pixel width.
    setFixedSize(138, 50);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_minimize = HeaderCaptionButton::create(Brightness::Dark, glyphLabel(QString::fromLatin1(icons::ChromeMinimize), this),
                                             [this] { window()->showMinimized(); }, this);
    m_maximize = HeaderCaptionButton::create(Brightness::Dark, glyphLabel(QString::fromLatin1(icons::ChromeMaximize), this),
                                             [this] {
                                                 QWidget* win = window();
                                                 if (win->isMaximized())
                                                     win->showNormal();
                                                 else
                                                     win->showMaximized();
                                             },
                                             this);
    // The close button goes through the window's close handling, which may hide instead.
    m_close = HeaderCaptionButton::create(Brightness::Dark, glyphLabel(QString::fromLatin1(icons::ChromeClose), this),
                                          [this] { window()->close(); }, this);
    // The close button gets its own hover and press colours instead of the dark scheme.
    m_close->setScheme({Qt::transparent, QColor(0xC4, 0x2B, 0x1C), QColor(0xC4, 0x2B, 0x1C, 0xE6)});

    // Object names let the buttons be found by name.
    m_minimize->setObjectName(QStringLiteral("minimizeButton"));
    m_maximize->setObjectName(QStringLiteral("maximizeButton"));
    m_close->setObjectName(QStringLiteral("closeButton"));
    for (HeaderCaptionButton* b : {m_minimize, m_maximize, m_close}) {
        b->setFixedSize(46, 50);
        layout->addWidget(b);
    }
}

void WindowButtons::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The top-level window may differ after reparenting, so each show rechecks which window is
    // watched and syncs the glyph with its state.
    watchWindow();
    updateMaximizeGlyph();
}

void WindowButtons::watchWindow()
{
    QWidget* win = window();
    // Moves the filter from the previously watched window to the current one.
    if (win == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = win;
    win->installEventFilter(this);
}

bool WindowButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::WindowStateChange)
        updateMaximizeGlyph();
    // The filter only observes window state changes and never consumes an event.
    return false;
}

void WindowButtons::updateMaximizeGlyph()
{
    const bool maximized = window()->isMaximized();
    // The glyph label is the button's child; its object name is set to the shown icon's name, so
    // the current glyph can be read back.
    if (auto* label = qobject_cast<QLabel*>(m_maximize->child())) {
        const QString name = QString::fromLatin1(maximized ? icons::ChromeRestore : icons::ChromeMaximize);
        label->setPixmap(icons::pixmap(name, 10, AppTheme::textColor(), devicePixelRatioF()));
        label->setObjectName(name);
    }
}

} // namespace zorvu
