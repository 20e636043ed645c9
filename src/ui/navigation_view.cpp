/*
 * A navigation pane with entries beside, or above, a stack of content pages. Selectable entries
 * are numbered in depth-first order, the item list first and then the footer. Children of
 * collapsed expanders are numbered too, and that number is the selection index, the slot in
 * m_buttons and part of each button's object name. Any change to structure, mode, open state,
 * header or expansion goes through rebuildPane, which deletes the old pane and builds a new one. A
 * selection change only updates buttons, the visible page and the indicator. The indicator is a
 * child of the pane and is placed by an animation or by eventFilter. Entry bodies become pages of
 * m_stack.
 */
#include "ui/navigation_view.h"

#include "ui/app_theme.h"
#include "ui/button_colors.h"
#include "ui/buttons.h"
#include "ui/icons.h"
#include "ui/paint_helpers.h"
#include "ui/plain_text.h"
#include "ui/web_link.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPainter>
#include <QtMath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <algorithm>

namespace zorvu {

namespace {

// The duration for every view that has no timing of its own from setIndicatorTiming. It is read
// each time an indicator animation starts.
std::chrono::milliseconds g_indicatorDuration{300};

constexpr int kItemHeight = 36;
// The pane's width in compact mode; compact buttons are 8 pixels narrower.
constexpr int kCompactWidth = 48;
constexpr int kIconSize = 16;
// Pixels of indent for each level of expander nesting.
constexpr int kIndent = 16;
constexpr int kBodyTransitionMs = 250;

int countSelectable(const QList<PaneItem>& entries)
{
    int n = 0;
    for (const PaneItem& entry : entries)
        n += (entry.isSelectable() ? 1 : 0) + countSelectable(entry.children);
    return n;
}

// The selectable entry `index` places further on, counting children after their expander.
const PaneItem* findSelectable(const QList<PaneItem>& entries, int& index)
{
    for (const PaneItem& entry : entries) {
        // `index` counts down once per selectable entry and is shared across the recursion. For
        // [A, expander{B, C}] with all selectable, index 2 passes A and the expander and lands on
        // B. itemAt reuses the remainder for the footer.
        if (entry.isSelectable() && index-- == 0)
            return &entry;
        if (const PaneItem* found = findSelectable(entry.children, index))
            return found;
    }
    return nullptr;
}

void collectBodies(const QList<PaneItem>& entries, QList<QWidget*>& out)
{
    for (const PaneItem& entry : entries) {
        if (entry.body)
            out << entry.body;
        // Bodies at every depth are collected, including those under collapsed expanders.
        collectBodies(entry.children, out);
    }
}

// Catches a click beside the opened pane and closes it.
class Scrim final : public QWidget {
public:
    Scrim(QWidget* parent, std::function<void()> onClick) : QWidget(parent), m_onClick(std::move(onClick)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted, so the press does not reach the content under the scrim.
        event->accept();
        m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

class PaneItemButton final : public QAbstractButton {
public:
    PaneItemButton(const PaneItem& item, PaneDisplayMode mode, int depth, QWidget* parent)
        : QAbstractButton(parent), m_title(item.title), m_icon(item.icon),
          m_picture(item.picture.isEmpty() ? QImage() : QImage(item.picture)),
          m_iconSpace(item.iconSpace || !item.picture.isEmpty()), m_badge(item.infoBadge),
          m_trailing(item.trailingIcon), m_trailingSize(item.trailingIconSize),
          m_flipTrailing(item.kind == PaneItem::Kind::Expander && item.expanded), m_indent(depth * kIndent), m_mode(mode)
    {
        // Painted by hand and kept out of setText(): a "&" in a title must not become a
        // keyboard shortcut.
        setEnabled(item.enabled);
        setFont(AppTheme::textFont(TextStyle::Body));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(item.title);
        // Compact buttons show only the icon, so the title becomes the tooltip.
        if (mode == PaneDisplayMode::Compact)
            setToolTip(plainToolTip(item.title));
        // In the top bar each button keeps its own width; in a side pane it stretches to the pane.
        if (mode == PaneDisplayMode::Top)
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        else
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override
    {
        if (m_mode == PaneDisplayMode::Compact)
            return QSize(kCompactWidth - 8, kItemHeight);
        // Rounded up: a rounded-down advance is a fraction short, and the title paints elided.
        const int textWidth = qCeil(QFontMetricsF(font()).horizontalAdvance(m_title));
        // For example, open mode, depth 1, an icon and an 80.2-pixel title rounded to 81, with no
        // badge or trailing glyph: 12 + 16 + 32 + 81 + 12 = 153.
        const int iconPart = !hasIconPart() ? 0 : kIconSize + (m_mode == PaneDisplayMode::Top ? 8 : 16);
        const int badgePart = m_badge.isEmpty() ? 0 : badgeWidth() + 8;
        const int trailingPart = m_trailing.isEmpty() ? 0 : m_trailingSize + 8;
        return QSize(12 + m_indent + iconPart + textWidth + badgePart + trailingPart + 12, kItemHeight);
    }
    QSize minimumSizeHint() const override
    {
        // A side-pane button may shrink to compact width, and its title is then elided.
        return m_mode == PaneDisplayMode::Top ? sizeHint() : QSize(kCompactWidth - 8, kItemHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = Qt::transparent;
        // Pressed gives alpha 10, selected or hovered 15, both 20. A disabled button has no fill.
        if (isEnabled()) {
            if (isDown())
                fill = QColor(255, 255, 255, 10);
            else if (m_selected || underMouse())
                fill = QColor(255, 255, 255, m_selected && underMouse() ? 20 : 15);
        }
        if (fill.alpha())
            p.fillPath(roundedPath(r, 4, 4), fill);

        const QColor textColor = isEnabled() ? AppTheme::textColor() : AppTheme::disabledTextColor();
        const int x = 12 + (m_mode == PaneDisplayMode::Compact ? 0 : m_indent);
        if (hasIconPart()) {
            QRect iconRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize);
            if (m_mode == PaneDisplayMode::Compact)
                iconRect.moveLeft((width() - kIconSize) / 2);
            // An icon name wins over a picture.
            if (!m_icon.isEmpty()) {
                p.drawPixmap(iconRect, icons::pixmap(m_icon, kIconSize, textColor, devicePixelRatioF()));
            } else if (!m_picture.isNull()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                // The picture is scaled to fit 16 x 16 with its aspect ratio kept and is centred
                // there.
                const QSize fitted = m_picture.size().scaled(iconRect.size(), Qt::KeepAspectRatio);
                QRect target(QPoint(0, 0), fitted);
                target.moveCenter(iconRect.center());
                p.drawImage(target, m_picture);
            }
        }
        if (m_mode == PaneDisplayMode::Compact)
            return;
        // Space is taken from the right, first by the trailing glyph and then by the badge.
        // titleRect repeats this arithmetic, so the two must stay in step.
        int right = width() - 12;
        if (!m_trailing.isEmpty()) {
            QPixmap glyph = icons::pixmap(m_trailing, m_trailingSize, textColor, devicePixelRatioF());
            if (m_flipTrailing)
                glyph = glyph.transformed(QTransform().rotate(180));
            p.drawPixmap(right - m_trailingSize, (height() - m_trailingSize) / 2, m_trailingSize, m_trailingSize, glyph);
            right -= m_trailingSize + 8;
        }
        if (!m_badge.isEmpty()) {
            const int w = badgeWidth();
            // A pill 16 pixels tall with radius 8, vertically centred.
            const QRectF badge(right - w, (height() - 16) / 2.0, w, 16);
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::currentAccent().lighter);
            p.drawRoundedRect(badge, 8, 8);
            QFont small = font();
            small.setPixelSize(11);
            p.setFont(small);
            p.setPen(Qt::black);
            p.drawText(badge, Qt::AlignCenter, m_badge);
            p.setFont(font());
            right -= w + 8;
        }
        p.setPen(textColor);
        const QRect textRect = titleRect();
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(m_title, Qt::ElideRight, textRect.width()));
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractButton::resizeEvent(e);
        // The tooltip depends on the title's width, so it is recomputed on resize and on font
        // change.
        updateTitleTip();
    }
    void changeEvent(QEvent* e) override
    {
        QAbstractButton::changeEvent(e);
        if (e->type() == QEvent::FontChange)
            updateTitleTip();
    }
    void enterEvent(QEnterEvent* e) override
    {
        QAbstractButton::enterEvent(e);
        // paintEvent reads underMouse(), so entering and leaving need a repaint for the hover
        // fill.
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    // Text advance plus 8, at least 16: an advance of 7 gives 16, one of 20 gives 28.
    int badgeWidth() const { return qMax(16, QFontMetrics(font()).horizontalAdvance(m_badge) + 8); }
    // Where the title goes in the open and top modes: after the icon, before the trailing
    // glyph and the badge.
    QRect titleRect() const
    {
        int x = 12 + m_indent;
        if (hasIconPart())
            x += kIconSize + (m_mode == PaneDisplayMode::Top ? 8 : 16);
        int right = width() - 12;
        if (!m_trailing.isEmpty())
            right -= m_trailingSize + 8;
        if (!m_badge.isEmpty())
            right -= badgeWidth() + 8;
        // The width never goes below 0 when the badge and glyph leave no room.
        return QRect(x, 0, qMax(0, right - x), height());
    }
    // A title cut short (a narrow open pane) can still be read whole. The compact mode keeps
    // the title as its tip.
    void updateTitleTip()
    {
        if (m_mode == PaneDisplayMode::Compact)
            return;
        const bool cut = fontMetrics().elidedText(m_title, Qt::ElideRight, titleRect().width()) != m_title;
        setToolTip(cut ? plainToolTip(m_title) : QString());
    }
    bool hasIconPart() const { return !m_icon.isEmpty() || m_iconSpace; }

    QString m_title;
    QString m_icon;
    QImage m_picture;
    bool m_iconSpace;
    QString m_badge;
    QString m_trailing;
    int m_trailingSize;
    bool m_flipTrailing;
    int m_indent;
    PaneDisplayMode m_mode;
    bool m_selected = false;
};

class Indicator final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::currentAccent().lighter);
        // A radius of half the shorter side rounds the bar into a pill.
        const qreal radius = qMin(width(), height()) / 2.0;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

class ContentFrame final : public QWidget {
public:
    using QWidget::QWidget;
    void setRounded(bool rounded)
    {
        m_rounded = rounded;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The content's ground colour, used by both the plain and the rounded paths.
        const QColor ground(0x27, 0x27, 0x27);
        if (!m_rounded) {
            p.fillRect(rect(), ground);
            return;
        }
        // Only the top-left corner is rounded: the frame runs into the window's edges. The
        // straight parts are plain rectangles; one antialiased path over the whole frame
        // would rasterise a window-sized area (on several threads) at every repaint.
        const QColor edge(255, 255, 255, 18);
        // The straight edges lie on the ground, so they take the blend's result as an opaque
        // colour: Qt splits a translucent fill of more than about a hundred rows among its
        // painting threads, and handing out and waiting for a one-pixel line costs far more
        // than filling it.
        const QColor edgeOnGround = composite(edge, ground);
        const int w = width();
        const int h = height();
        // These two rectangles cover everything except the kCorner square at the top left.
        p.fillRect(QRect(kCorner, 0, w - kCorner, h), ground);
        p.fillRect(QRect(0, kCorner, kCorner, h - kCorner), ground);
        // One-pixel edges along the top and the left, starting where the corner curve ends.
        p.fillRect(QRect(kCorner, 0, w - kCorner, 1), edgeOnGround);
        p.fillRect(QRect(0, kCorner, 1, h - kCorner), edgeOnGround);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath curve;
        curve.moveTo(0.5, kCorner + 0.5);
        curve.quadTo(0.5, 0.5, kCorner + 0.5, 0.5);
        QPainterPath inside = curve;
        // Closing the curve through (kCorner, kCorner) fills the corner square's inside the curve.
        // The part outside it is left unpainted.
        inside.lineTo(kCorner + 0.5, kCorner + 0.5);
        inside.closeSubpath();
        p.fillPath(inside, ground);
        p.setPen(edge);
        p.drawPath(curve);
    }

private:
    static constexpr int kCorner = 8;
    bool m_rounded = true;
};

QWidget* separatorLine(bool vertical)
{
    auto* line = new QFrame;
    // A vertical line separates entries in the top bar. The margins are 4 across the line and 8
    // along it.
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, AppTheme::strokeColor());
    line->setPalette(p);
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(vertical ? 4 : 8, vertical ? 8 : 4, vertical ? 4 : 8, vertical ? 8 : 4);
    layout->addWidget(line);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------------------

PaneItem PaneItem::item(const QString& title, const QString& icon, const QString& key, std::function<void()> onTap)
{
    PaneItem entry;
    entry.title = title;
    entry.icon = icon;
    entry.key = key;
    entry.onTap = std::move(onTap);
    return entry;
}

PaneItem PaneItem::link(const QString& title, const QString& icon, const QString& key, const QString& url)
{
    // A link has no tap handler; tap opens its url instead.
    PaneItem entry = item(title, icon, key);
    entry.kind = Kind::Link;
    entry.url = url;
    return entry;
}

PaneItem PaneItem::separator()
{
    PaneItem entry;
    entry.kind = Kind::Separator;
    return entry;
}

PaneItem PaneItem::header(const QString& title)
{
    PaneItem entry;
    entry.kind = Kind::Header;
    entry.title = title;
    return entry;
}

PaneItem PaneItem::expander(const QString& title, const QString& icon, const QString& key, const QList<PaneItem>& children)
{
    PaneItem entry = item(title, icon, key);
    entry.kind = Kind::Expander;
    entry.children = children;
    // An expander gets a down chevron as its trailing glyph; PaneItemButton turns it over while
    // expanded.
    entry.trailingIcon = QString::fromLatin1(icons::ChevronDown);
    return entry;
}

// ---------------------------------------------------------------------------------------

void NavigationView::setIndicatorDuration(std::chrono::milliseconds duration)
{
    // This changes the shared default for every view that has no timing of its own.
    g_indicatorDuration = duration;
}

void NavigationView::setIndicatorTiming(std::chrono::milliseconds duration, const QEasingCurve& curve)
{
    // From here on this view's own duration wins over the shared one.
    m_ownDuration = duration;
    m_curve = curve;
}

std::chrono::milliseconds NavigationView::indicatorDuration() const
{
    return m_ownDuration.value_or(g_indicatorDuration);
}

QEasingCurve NavigationView::indicatorCurve() const
{
    return m_curve;
}

NavigationView::NavigationView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigationView"));
    auto* rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("navigationAppBar"));
    // The app bar stays hidden until setAppBar or minimal mode gives it something to show.
    m_appBar->setFixedHeight(kAppBarHeight);
    m_appBarLayout = new QHBoxLayout(m_appBar);
    m_appBarLayout->setContentsMargins(0, 0, 0, 0);
    m_appBarLayout->setSpacing(0);
    m_appBar->hide();
    rootLayout->addWidget(m_appBar);

    // rebuildPane switches this between left-to-right and top-to-bottom for the top mode.
    m_bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    m_bodyLayout->setSpacing(0);
    rootLayout->addLayout(m_bodyLayout, 1);

    auto* frame = new ContentFrame(this);
    m_contentFrame = frame;
    auto* frameLayout = new QVBoxLayout(frame);
    // The stack sits one pixel in from the top and left, where ContentFrame paints its edge.
    frameLayout->setContentsMargins(1, 1, 0, 0);
    m_stack = new QStackedWidget(frame);
    m_stack->setObjectName(QStringLiteral("navigationContent"));
    frameLayout->addWidget(m_stack);
    m_bodyLayout->addWidget(frame, 1);

    m_indicatorAnimation = new QVariantAnimation(this);
    m_indicatorAnimation->setStartValue(0.0);
    m_indicatorAnimation->setEndValue(1.0);
    // Each frame recomputes the live target, so the indicator follows scrolling or relayout during
    // the move. With no target it is hidden.
    connect(m_indicatorAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!m_indicator)
            return;
        const QRect target = indicatorTarget();
        if (target.isNull()) {
            m_indicator->hide();
            return;
        }
        const double t = value.toDouble();
        const bool vertical = effectiveDisplayMode() != PaneDisplayMode::Top;
        const QRect& from = m_indicatorFrom;
        auto lerp = [](int a, int b, double f) { return int(std::lround(a + (b - a) * std::clamp(f, 0.0, 1.0))); };
        // Sticky: the leading edge runs ahead in the first half, the trailing edge follows.
        const bool forward = vertical ? target.center().y() >= from.center().y() : target.center().x() >= from.center().x();
        // lead = 2t and trail = 2t - 1, both clamped to 0..1. Moving down from top 0, bottom 16 to
        // top 100, bottom 116, at t = 0.5 the bottom has reached 116 while the top is still at 0.
        // At t = 0.75 the top is at 50. The cross axis follows t evenly.
        const double lead = 2 * t, trail = 2 * t - 1;
        QRect r;
        if (vertical) {
            const int top = lerp(from.top(), target.top(), forward ? trail : lead);
            const int bottom = lerp(from.bottom(), target.bottom(), forward ? lead : trail);
            r = QRect(QPoint(lerp(from.left(), target.left(), t), top), QPoint(lerp(from.right(), target.right(), t), bottom));
        } else {
            const int left = lerp(from.left(), target.left(), forward ? trail : lead);
            const int right = lerp(from.right(), target.right(), forward ? lead : trail);
            r = QRect(QPoint(left, lerp(from.top(), target.top(), t)), QPoint(right, lerp(from.bottom(), target.bottom(), t)));
        }
        m_indicator->setGeometry(r);
        m_indicator->show();
        m_indicator->raise();
    });
    // At the end the indicator is snapped to the exact target.
    connect(m_indicatorAnimation, &QVariantAnimation::finished, this, [this] { moveIndicator(false); });

    rebuildPane();
}

NavigationView::~NavigationView()
{
    // The animation is stopped before the view's children are destroyed.
    m_indicatorAnimation->stop();
}

void NavigationView::setAppBar(QWidget* title, QWidget* actions)
{
    // Old widgets that are not passed in again are deleted; a widget passed again is kept.
    for (QWidget* old : {m_appBarTitle.data(), m_appBarActions.data()})
        if (old && old != title && old != actions)
            old->deleteLater();
    m_appBarTitle = title;
    m_appBarActions = actions;
    // The layout is emptied; the widgets keep their parent.
    while (QLayoutItem* item = m_appBarLayout->takeAt(0))
        delete item;   // the widgets stay; only their places go
    if (title)
        m_appBarLayout->addWidget(title, 1);
    else
        m_appBarLayout->addStretch(1);
    if (actions)
        m_appBarLayout->addWidget(actions, 0, Qt::AlignRight | Qt::AlignTop);
    // In minimal mode the menu button lives in the app bar and goes back to the front.
    if (m_menuButton && m_menuButton->parentWidget() == m_appBar)
        m_appBarLayout->insertWidget(0, m_menuButton, 0, Qt::AlignVCenter);
    m_appBar->setVisible(title || actions || (m_menuButton && m_menuButton->parentWidget() == m_appBar));
}

void NavigationView::setPaneHeader(QWidget* header)
{
    // Setting the same header again does nothing; a different one deletes the old.
    if (m_paneHeader == header)
        return;
    if (m_paneHeader)
        m_paneHeader->deleteLater();
    m_paneHeader = header;
    rebuildPane();
}

void NavigationView::setItems(const QList<PaneItem>& items)
{
    // Bodies are adopted before the old ones are dropped, so a body moved between items and footer
    // is kept. m_selected stays the same number.
    const QList<PaneItem> old = m_items;
    m_items = items;
    adoptBodies(m_items);
    dropBodiesNotIn(old);
    rebuildPane();
    showSelectedContent();
}

void NavigationView::setFooterItems(const QList<PaneItem>& items)
{
    const QList<PaneItem> old = m_footer;
    m_footer = items;
    adoptBodies(m_footer);
    dropBodiesNotIn(old);
    rebuildPane();
    showSelectedContent();
}

void NavigationView::adoptBodies(const QList<PaneItem>& entries)
{
    QList<QWidget*> bodies;
    collectBodies(entries, bodies);
    for (QWidget* body : bodies)
        if (body->parent() != m_stack)
            m_stack->addWidget(body);
}

void NavigationView::dropBodiesNotIn(const QList<PaneItem>& previous)
{
    QList<QWidget*> used, old;
    collectBodies(m_items, used);
    collectBodies(m_footer, used);
    collectBodies(previous, old);
    // A body is deleted only when neither list uses it any more and it is not the fallback
    // content.
    for (QWidget* body : old)
        if (!used.contains(body) && body != m_content) {
            m_stack->removeWidget(body);
            body->deleteLater();
        }
}

int NavigationView::selectableCount() const
{
    return countSelectable(m_items) + countSelectable(m_footer);
}

const PaneItem* NavigationView::itemAt(int index) const
{
    if (index < 0)
        return nullptr;
    int i = index;
    // `i` carries the remainder into the footer. With 3 selectable items, index 4 is the footer's
    // second selectable entry.
    if (const PaneItem* found = findSelectable(m_items, i))
        return found;
    return findSelectable(m_footer, i);
}

PaneItem* NavigationView::entryAt(int index)
{
    // itemAt only returns entries of m_items or m_footer, which the view owns.
    return const_cast<PaneItem*>(itemAt(index));
}

void NavigationView::setExpanded(int index, bool expanded)
{
    PaneItem* entry = entryAt(index);
    if (!entry || entry->kind != PaneItem::Kind::Expander || entry->expanded == expanded)
        return;
    entry->expanded = expanded;
    // Children are shown or hidden by rebuilding; their indexes stay the same.
    rebuildPane();
}

bool NavigationView::isExpanded(int index) const
{
    const PaneItem* entry = itemAt(index);
    return entry && entry->kind == PaneItem::Kind::Expander && entry->expanded;
}

void NavigationView::setCompactPaneToggle(bool on)
{
    if (m_compactToggle == on)
        return;
    m_compactToggle = on;
    rebuildPane();
}

void NavigationView::setPaneOpen(bool open)
{
    const PaneDisplayMode mode = effectiveDisplayMode();
    // Only compact mode with the toggle, or minimal mode, can open the pane; any other mode forces
    // it closed.
    if (!((mode == PaneDisplayMode::Compact && m_compactToggle) || mode == PaneDisplayMode::Minimal))
        open = false;
    if (open == m_paneOpen)
        return;
    m_paneOpen = open;
    rebuildPane();
}

void NavigationView::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    // m_buttons has null slots for children that were not built, hence the check. Every other slot
    // holds a PaneItemButton made by addEntriesAt.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (auto* button = static_cast<PaneItemButton*>(m_buttons[i]))
            button->setSelected(i == index);
    showSelectedContent();
    moveIndicator(true);
    emit selectedIndexChanged(index);
}

void NavigationView::setDisplayMode(PaneDisplayMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    rebuildPane();
}

PaneDisplayMode NavigationView::effectiveDisplayMode() const
{
    if (m_mode != PaneDisplayMode::Auto)
        return m_mode;
    // Auto only picks Open or Compact, by the view's current width.
    return width() >= kAutoOpenWidth ? PaneDisplayMode::Open : PaneDisplayMode::Compact;
}

void NavigationView::setOpenPaneWidth(int width)
{
    m_openWidth = width;
    // Applied at once only to a pane built open; otherwise the next build and placeOverlay use it.
    if (m_builtMode == PaneDisplayMode::Open)
        m_pane->setFixedWidth(width);
}

void NavigationView::setTopPaneHeight(int height)
{
    m_topHeight = height;
    if (m_builtMode == PaneDisplayMode::Top)
        m_pane->setFixedHeight(height);
}

void NavigationView::setIndicatorStyle(IndicatorStyle style)
{
    m_indicatorStyle = style;
    moveIndicator(false);
}

// The fallback page, shown while the selected entry has no body of its own.
void NavigationView::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_stack->addWidget(content);
    showSelectedContent();
}

QWidget* NavigationView::currentContent() const
{
    return m_stack->currentWidget();
}

QWidget* NavigationView::itemWidget(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

QList<QRect> NavigationView::entryAreas(QWidget* reference) const
{
    // The scrolling list gives one rectangle and each footer button its own, all mapped into
    // `reference`. With no item scroll area, as in the top mode, the result is empty.
    QList<QRect> areas;
    if (!m_itemScroll || !reference)
        return areas;
    const auto inReference = [reference](const QWidget* w, const QRect& r) {
        return QRect(w->mapTo(reference, r.topLeft()), r.size());
    };
    QWidget* viewport = m_itemScroll->viewport();
    const QWidget* list = m_itemScroll->widget();
    QRect listed;
    for (QWidget* button : m_buttons)
        if (button && list->isAncestorOf(button) && button->isVisibleTo(list))
            listed |= QRect(button->mapTo(viewport, QPoint(0, 0)), button->size());
    // When the list is taller than its viewport, the whole viewport counts.
    if (list->sizeHint().height() > viewport->height())
        listed = viewport->rect();
    listed &= viewport->rect();
    if (!listed.isEmpty())
        areas.append(inReference(viewport, listed));
    for (QWidget* button : m_buttons)
        if (button && !list->isAncestorOf(button) && button->isVisibleTo(m_pane))
            areas.append(inReference(button, button->rect()));
    return areas;
}

void NavigationView::showSelectedContent()
{
    QWidget* before = m_stack->currentWidget();
    const PaneItem* item = itemAt(m_selected);
    // The selected entry's body wins; otherwise the fallback content is shown.
    if (item && item->body)
        m_stack->setCurrentWidget(item->body);
    else if (m_content)
        m_stack->setCurrentWidget(m_content);
    // It is animated only when the page really changed.
    if (m_stack->currentWidget() != before && m_stack->currentWidget())
        animateBody(m_stack->currentWidget());
}

void NavigationView::animateBody(QWidget* body)
{
    // Default, or a view not on screen, swaps pages without motion.
    if (m_transition == BodyTransition::Default || !isVisible())
        return;
    const QRect end = m_stack->rect();
    QRect start = end;
    switch (m_transition) {
    case BodyTransition::Default:
        return;
    case BodyTransition::Entrance:
        start.translate(0, 40);
        break;
    case BodyTransition::DrillIn:
        // The page grows from an 80% rectangle: for 800 x 600 it starts inset 80 by 60.
        start = end.adjusted(end.width() / 10, end.height() / 10, -end.width() / 10, -end.height() / 10);
        break;
    case BodyTransition::HorizontalFromLeft:
        start.translate(-end.width(), 0);
        break;
    }
    // The group is a child of the body and deletes itself when stopped, so it goes with either.
    auto* group = new QParallelAnimationGroup(body);
    auto* move = new QPropertyAnimation(body, "geometry", group);
    move->setDuration(kBodyTransitionMs);
    move->setStartValue(start);
    move->setEndValue(end);
    move->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(move);
    // Every transition but the sideways slide also fades in.
    if (m_transition != BodyTransition::HorizontalFromLeft) {
        auto* effect = new QGraphicsOpacityEffect(body);
        effect->setOpacity(0);
        body->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setDuration(kBodyTransitionMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        group->addAnimation(fade);
    }
    QPointer<QWidget> target(body);
    QPointer<QStackedWidget> stack(m_stack);
    // When finished, the effect is removed and the page is put back to the stack's current size,
    // in case the stack resized meanwhile.
    connect(group, &QAbstractAnimation::finished, body, [target, stack] {
        if (!target)
            return;
        target->setGraphicsEffect(nullptr);
        if (stack)
            target->setGeometry(stack->rect());
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationView::tap(int index)
{
    const PaneItem* item = itemAt(index);
    // Unknown indexes and disabled entries do nothing.
    if (!item || !item->enabled)
        return;
    QPointer<NavigationView> self(this);
    // A link opens its address and emits itemTapped if the view survived, but never becomes the
    // selection.
    if (item->kind == PaneItem::Kind::Link) {
        const QString url = item->url;
        openWebAddress(url);
        if (self)
            emit itemTapped(index);
        return;
    }
    // Copied: the handler may replace the items (and this entry) while it runs.
    const std::function<void()> onTap = item->onTap;
    const bool expander = item->kind == PaneItem::Kind::Expander;
    // Selection comes first: handlers of selectedIndexChanged may delete the view, which the
    // QPointer catches.
    setSelectedIndex(index);
    if (!self)
        return;
    // An expander toggles and leaves an open pane open; any other entry closes it.
    if (expander)
        setExpanded(index, !isExpanded(index));
    else if (m_paneOpen)
        setPaneOpen(false);
    emit itemTapped(index);
    // The tap handler runs last, after the signal.
    if (self && onTap)
        onTap();
}

void NavigationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // In Auto mode the pane is rebuilt only when the width crosses the threshold that changes the
    // mode.
    if (m_mode == PaneDisplayMode::Auto && effectiveDisplayMode() != m_builtMode)
        rebuildPane();
    placeOverlay();
}

void NavigationView::placeOverlay()
{
    if (!m_paneOpen || !m_pane)
        return;
    // The overlay covers the body below the app bar, if the bar is shown.
    const int top = m_appBar->isHidden() ? 0 : kAppBarHeight;
    const QRect body(0, top, width(), height() - top);
    if (m_scrim) {
        m_scrim->setGeometry(body);
        m_scrim->raise();
    }
    // The pane's width is capped at the view's width. It is raised above the scrim, which covers
    // the rest of the body.
    m_pane->setGeometry(QRect(body.topLeft(), QSize(std::min(m_openWidth, body.width()), body.height())));
    m_pane->raise();
}

void NavigationView::rebuildPane()
{
    // The old pane's indicator goes with it, so a running move is stopped first.
    m_indicatorAnimation->stop();
    const PaneDisplayMode viewMode = effectiveDisplayMode();
    // Only these modes can open as an overlay; any other mode closes the pane.
    const bool overlayCapable = (viewMode == PaneDisplayMode::Compact && m_compactToggle) || viewMode == PaneDisplayMode::Minimal;
    if (!overlayCapable)
        m_paneOpen = false;
    // An opened pane lists its items as the open mode does.
    const PaneDisplayMode mode = m_paneOpen ? PaneDisplayMode::Open : viewMode;
    // Kept so resizeEvent, the setters and indicatorTarget know what was built.
    m_builtMode = mode;
    const bool top = mode == PaneDisplayMode::Top;

    // The menu button, scrim and spacer all belong to one build and are made again below when
    // needed.
    if (m_menuButton) {
        m_menuButton->hide();
        m_menuButton->deleteLater();
        m_menuButton = nullptr;
    }
    if (m_scrim) {
        m_scrim->deleteLater();
        m_scrim = nullptr;
    }
    if (m_compactSpacer) {
        m_bodyLayout->removeWidget(m_compactSpacer);
        m_compactSpacer->deleteLater();
        m_compactSpacer = nullptr;
    }

    if (m_paneHeader)
        m_paneHeader->setParent(this);   // keep it while the old pane goes
    if (m_pane) {
        m_bodyLayout->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
    }
    // The old buttons are going away; addEntriesAt fills the list again by index.
    m_buttons.clear();
    m_itemScroll = nullptr;

    m_pane = new QWidget(this);
    m_pane->setObjectName(QStringLiteral("navigationPane"));
    // The indicator is a child of the pane, so pane coordinates place it.
    m_indicator = new Indicator(m_pane);
    m_indicator->setObjectName(QStringLiteral("navigationIndicator"));
    m_indicator->hide();
    // The pane's moves and resizes re-place the indicator through eventFilter.
    m_pane->installEventFilter(this);

    // Footer entries are numbered after the selectable entries of the items.
    const int footerStart = countSelectable(m_items);
    if (top) {
        m_pane->setFixedHeight(m_topHeight);
        auto* row = new QHBoxLayout(m_pane);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(4);
        if (m_paneHeader) {
            row->addWidget(m_paneHeader);
            m_paneHeader->show();
        }
        addEntries(row, m_items, 0, mode);
        row->addStretch(1);
        addEntries(row, m_footer, footerStart, mode);
    } else {
        m_pane->setFixedWidth(mode == PaneDisplayMode::Compact ? kCompactWidth : m_openWidth);
        auto* column = new QVBoxLayout(m_pane);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
        // Compact mode with the toggle puts the menu button at the top of the pane.
        if (viewMode == PaneDisplayMode::Compact && m_compactToggle) {
            auto* menu = new IconButton(QStringLiteral("global_nav"), 16);
            menu->setFixedSize(kCompactWidth - 8, kItemHeight);
            m_menuButton = menu;
            auto* holder = new QHBoxLayout;
            holder->setContentsMargins(4, 0, 4, 4);
            holder->addWidget(menu);
            holder->addStretch(1);
            column->addLayout(holder);
        }
        if (m_paneHeader) {
            column->addWidget(m_paneHeader, 0, Qt::AlignHCenter);
            // The header shows only in a pane built open.
            m_paneHeader->setVisible(mode == PaneDisplayMode::Open);
            column->addSpacing(8);
        }
        m_itemScroll = new QScrollArea(m_pane);
        m_itemScroll->setFrameShape(QFrame::NoFrame);
        m_itemScroll->setWidgetResizable(true);
        m_itemScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_itemScroll->viewport()->setAutoFillBackground(false);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(4, 0, 4, 0);
        listLayout->setSpacing(4);
        addEntries(listLayout, m_items, 0, mode);
        listLayout->addStretch(1);
        m_itemScroll->setWidget(list);
        m_itemScroll->viewport()->installEventFilter(this);
        // Scrolling the list moves the indicator with its button or hides it.
        connect(m_itemScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { moveIndicator(false); });
        column->addWidget(m_itemScroll, 1);

        // Footer entries sit outside the scroll area, so they stay in view.
        auto* footerLayout = new QVBoxLayout;
        footerLayout->setContentsMargins(4, 4, 4, 0);
        footerLayout->setSpacing(4);
        addEntries(footerLayout, m_footer, footerStart, mode);
        column->addLayout(footerLayout);
    }

    // In minimal mode the menu button goes into the app bar, which is then shown.
    if (viewMode == PaneDisplayMode::Minimal) {
        auto* menu = new IconButton(QStringLiteral("global_nav"), 16, m_appBar);
        menu->setFixedSize(kCompactWidth - 8, kItemHeight);
        m_menuButton = menu;
        m_appBarLayout->insertWidget(0, menu, 0, Qt::AlignVCenter);
        m_appBar->show();
    } else {
        m_appBar->setVisible(m_appBarTitle || m_appBarActions);
    }
    if (m_menuButton) {
        m_menuButton->setAccessibleName(QStringLiteral("Menu"));
        // The button toggles the pane open or closed, and that rebuilds the pane.
        connect(m_menuButton, &QAbstractButton::clicked, this, [this] { setPaneOpen(!m_paneOpen); });
    }

    m_bodyLayout->setDirection(top ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // An open pane floats over the content, a minimal pane stays hidden until opened, and any
    // other pane takes its place in the layout.
    if (m_paneOpen) {
        // Over the content: the compact strip keeps its room, the content does not move.
        if (viewMode == PaneDisplayMode::Compact) {
            m_compactSpacer = new QWidget(this);
            m_compactSpacer->setFixedWidth(kCompactWidth);
            m_bodyLayout->insertWidget(0, m_compactSpacer);
        }
        m_scrim = new Scrim(this, [this] { setPaneOpen(false); });
        m_scrim->show();
        m_pane->setAutoFillBackground(true);
        QPalette palette = m_pane->palette();
        palette.setColor(QPalette::Window, AppTheme::surfaceColor());
        m_pane->setPalette(palette);
        m_pane->show();
        placeOverlay();
    } else if (viewMode == PaneDisplayMode::Minimal) {
        m_pane->hide();
    } else {
        m_bodyLayout->insertWidget(0, m_pane);
    }
    // The content's top-left corner is rounded only beside a side pane that is not minimal.
    static_cast<ContentFrame*>(m_contentFrame)->setRounded(!top && viewMode != PaneDisplayMode::Minimal);
    m_indicator->raise();
    moveIndicator(false);
}

void NavigationView::addEntries(QBoxLayout* layout, const QList<PaneItem>& entries, int firstIndex, PaneDisplayMode mode)
{
    addEntriesAt(layout, entries, firstIndex, mode, 0);
}

int NavigationView::addEntriesAt(QBoxLayout* layout, const QList<PaneItem>& entries, int firstIndex,
                                 PaneDisplayMode mode, int depth)
{
    const bool top = mode == PaneDisplayMode::Top;
    int index = firstIndex;
    for (const PaneItem& entry : entries) {
        switch (entry.kind) {
        case PaneItem::Kind::Separator:
            // A separator is a vertical line in the top bar and a horizontal one in side panes.
            layout->addWidget(separatorLine(top));
            break;
        case PaneItem::Kind::Header:
            // Headers appear only in a pane shown open.
            if (mode == PaneDisplayMode::Open) {
                auto* label = new QLabel(entry.title);
                label->setTextFormat(Qt::PlainText);
                label->setFont(AppTheme::textFont(TextStyle::BodyStrong));
                label->setContentsMargins(12 + depth * kIndent, 8, 8, 4);
                layout->addWidget(label);
            }
            break;
        case PaneItem::Kind::Item:
        case PaneItem::Kind::Link:
        case PaneItem::Kind::Expander: {
            // The button has no parent until the layout adds it to the pane.
            auto* button = new PaneItemButton(entry, mode, depth, nullptr);
            button->setObjectName(QStringLiteral("paneItem_%1").arg(index));
            button->setSelected(index == m_selected);
            if (top)
                button->setFixedHeight(m_topHeight - 8);
            const int at = index;
            connect(button, &QAbstractButton::clicked, this, [this, at] { tap(at); });
            button->installEventFilter(this);
            // Slots of unbuilt children stay null, so m_buttons[index] always matches the entry's
            // number.
            while (m_buttons.size() <= index)
                m_buttons.append(nullptr);
            m_buttons[index] = button;
            layout->addWidget(button);
            ++index;
            if (entry.kind == PaneItem::Kind::Expander) {
                // Children keep their indexes while hidden.
                if (entry.expanded)
                    addEntriesAt(layout, entry.children, index, mode, depth + 1);
                // The children's count is skipped whether or not they were built, so later entries
                // keep their numbers. The recursive call's result is not needed.
                index += countSelectable(entry.children);
            }
            break;
        }
        }
    }
    return index;
}

QRect NavigationView::indicatorTarget() const
{
    QWidget* button = itemWidget(m_selected);
    // No indicator for a missing or hidden button, which moveIndicator reads as a reason to hide
    // it.
    if (!button || !m_pane || !button->isVisible())
        return {};
    if (m_itemScroll && m_itemScroll->widget()->isAncestorOf(button)) {
        // An item scrolled out of sight takes its indicator with it.
        const QRect inViewport(button->mapTo(m_itemScroll->viewport(), QPoint(0, 0)), button->size());
        if (!m_itemScroll->viewport()->rect().intersects(inViewport))
            return {};
    }
    const QRect r(button->mapTo(m_pane, QPoint(0, 0)), button->size());
    const bool top = m_builtMode == PaneDisplayMode::Top;
    const bool end = m_indicatorStyle == IndicatorStyle::End;
    if (top) {
        const int width = end ? r.width() - 16 : 16;
        // In the top bar the indicator is a 3-pixel bar along the button's bottom: 16 pixels wide
        // and centred, or the button's width less 16 for the End style.
        return QRect(r.center().x() - width / 2 + 1, r.bottom() - 2, width, 3);
    }
    const int x = end ? r.right() - 2 : r.left();
    // In a side pane the bar is 3 x 16 at the button's left edge, or its right edge for End. A
    // button at y 40 and 36 tall has centre 57, so the bar spans 50 to 65.
    return QRect(x, r.center().y() - 7, 3, 16);
}

void NavigationView::moveIndicator(bool animate)
{
    if (!m_indicator)
        return;
    const QRect target = indicatorTarget();
    if (target.isNull()) {
        m_indicatorAnimation->stop();
        m_indicator->hide();
        return;
    }
    const auto duration = indicatorDuration();
    // The move is animated only when asked for, with a positive duration, and when the indicator
    // and the view are on screen.
    const bool canAnimate = animate && duration.count() > 0 && m_indicator->isVisible() && isVisible();
    if (canAnimate) {
        m_indicatorFrom = m_indicator->geometry();
        m_indicatorAnimation->stop();
        m_indicatorAnimation->setDuration(int(duration.count()));
        m_indicatorAnimation->setEasingCurve(m_curve);
        m_indicatorAnimation->start();
        return;
    }
    // The running animation aims at the live target anyway, so the jump is skipped.
    if (m_indicatorAnimation->state() == QAbstractAnimation::Running)
        return;   // the running animation aims at the live target anyway
    m_indicator->setGeometry(target);
    m_indicator->show();
    m_indicator->raise();
}

bool NavigationView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // Any move, resize, show, hide or relayout of the pane, a button or the list viewport
        // re-places the indicator. The event is never consumed.
        if (watched == m_pane || m_buttons.contains(qobject_cast<QWidget*>(watched))
            || (m_itemScroll && watched == m_itemScroll->viewport()))
            moveIndicator(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zorvu
