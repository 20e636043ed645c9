/*
 * Builds a row of tool buttons from CommandBarItem lists and, for each overflow mode, decides
 * which buttons appear and where. setPrimaryItems and setOverflow call rebuild, which recreates
 * the buttons (a null slot per separator) or, in Scrolling mode, puts a nested one-line CommandBar
 * inside a scroll area. relayout then places everything after each resize or setting change.
 * Dynamic mode records the primary indexes that do not fit in m_overflowed, and overflowMenu turns
 * those, plus the secondary items, into menu actions. itemWidth computes widths instead of reading
 * button hints, so sizeHint, wrapping and the overflow cut all measure the same way.
 */
#include "ui/command_bar.h"

#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace zorvu {

namespace {
// Height of every button row. A wrapped bar adds kLineGap between its rows.
constexpr int kHeight = 36;
// Horizontal slot a separator takes up; paintEvent draws the separator's line in the middle of
// this slot.
constexpr int kSeparatorWidth = 9;
constexpr int kSpacing = 2;
constexpr int kLineGap = 4;

// Shared by every bar button and the overflow button. Theme colours are read on each call, so
// buttons made by a later rebuild get the theme that is current then.
QString buttonStyle()
{
    return QStringLiteral("QToolButton { color: %1; background: transparent; border: none; border-radius: 4px;"
                          " padding: 0 10px; }"
                          "QToolButton:hover { background: rgba(255,255,255,15); }"
                          "QToolButton:pressed { background: rgba(255,255,255,8); }"
                          "QToolButton:disabled { color: %2; }")
        .arg(AppTheme::textColor().name(), AppTheme::disabledTextColor().name());
}
} // namespace

// Without onPressed, isEnabled is false, so the button is built disabled and gets no click
// connection.
CommandBarItem CommandBarItem::button(const QString& label, const QString& glyph, std::function<void()> onPressed,
                                      const QString& tooltip)
{
    CommandBarItem item;
    item.label = label;
    item.glyph = glyph;
    item.onPressed = std::move(onPressed);
    item.tooltip = tooltip;
    return item;
}

CommandBarItem CommandBarItem::sep()
{
    CommandBarItem item;
    item.separator = true;
    return item;
}

// The overflow button is created once and survives every rebuild. Its fixed 40 px width is what
// moreWidth reports, and it stays hidden until relayout finds a need for it.
CommandBar::CommandBar(QWidget* parent) : QWidget(parent)
{
    m_more = new QToolButton(this);
    m_more->setIcon(icons::icon(QStringLiteral("more")));
    m_more->setIconSize(QSize(16, 16));
    m_more->setFixedSize(40, kHeight);
    m_more->setToolTip(QStringLiteral("See more"));
    m_more->setStyleSheet(buttonStyle());
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->hide();
    connect(m_more, &QToolButton::clicked, this, &CommandBar::showOverflowMenu);
    // Fixed vertically; only setOverflow(Wrap) lets the height grow with the number of lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CommandBar::setPrimaryItems(const QList<CommandBarItem>& items)
{
    m_primary = items;
    rebuild();
}

void CommandBar::setSecondaryItems(const QList<CommandBarItem>& items)
{
    m_secondary = items;
    // Secondary items never get buttons, so no rebuild is needed. relayout only reconsiders
    // whether the overflow button shows.
    relayout();
}

void CommandBar::setOverflow(Overflow overflow)
{
    m_overflow = overflow;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (overflow == Overflow::Wrap)
        policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With this flag, a parent layout asks heightForWidth how many lines a given width needs.
    policy.setHeightForWidth(overflow == Overflow::Wrap);
    setSizePolicy(policy);
    // A mode switch can move between a nested scrolled bar and plain buttons, so the content is
    // rebuilt rather than just laid out again.
    rebuild();
}

void CommandBar::rebuild()
{
    // The scroll area owns the nested bar set as its widget, so deleting the area also removes the
    // previous inner bar.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    delete m_scroll;
    m_scroll = nullptr;
    m_inner = nullptr;
    if (m_overflow == Overflow::Scrolling) {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(false);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        m_scroll->viewport()->setAutoFillBackground(false);
        // The inner bar keeps the default NoWrap mode, so it is as wide as all its items and the
        // scroll area moves it sideways.
        m_inner = new CommandBar;
        m_inner->setPrimaryItems(m_primary);
        // widgetResizable is false, so the inner bar gets its full one-line width once here
        // instead of being squeezed to the viewport.
        m_inner->resize(m_inner->sizeHint());
        m_scroll->setWidget(m_inner);
        m_inner->setAutoFillBackground(false);
        m_scroll->show();
        relayout();
        updateGeometry();
        return;
    }
    for (const CommandBarItem& item : m_primary) {
        if (item.separator) {
            // A null entry keeps m_buttons index-aligned with m_primary. itemWidth and paintEvent
            // recognise separators by the null.
            m_buttons << nullptr;
            continue;
        }
        auto* button = new QToolButton(this);
        button->setText(item.label);
        // A label-only item has no glyph to look up (and nothing to log as missing).
        if (!item.glyph.isEmpty())
            button->setIcon(icons::icon(item.glyph));
        button->setIconSize(QSize(16, 16));
        button->setFixedHeight(kHeight);
        button->setStyleSheet(buttonStyle());
        button->setEnabled(item.isEnabled());
        if (item.isEnabled())
            button->setCursor(Qt::PointingHandCursor);
        if (!item.tooltip.isEmpty())
            button->setToolTip(item.tooltip.toHtmlEscaped());
        if (item.onPressed)
            connect(button, &QToolButton::clicked, this, [fn = item.onPressed] { fn(); });
        button->show();
        m_buttons << button;
    }
    relayout();
    updateGeometry();
}

bool CommandBar::isCompact() const
{
    return compactAt(width(), m_alwaysCompact, m_compactBelow);
}

int CommandBar::itemWidth(int index, bool compact) const
{
    // value() also yields null past the end, so an out-of-range index measures as a separator.
    if (!m_buttons.value(index))
        return kSeparatorWidth;
    if (compact)
        return 40;
    QToolButton* b = m_buttons[index];
    // Padding 10, icon 16, gap 8, text, padding 10. For example, a label 50 px wide gives 94 px.
    return 10 + 16 + 8 + b->fontMetrics().horizontalAdvance(b->text()) + 10;
}

int CommandBar::moreWidth() const
{
    return m_more->width();
}

QSize CommandBar::sizeHint() const
{
    // The nested bar's full width, plus room for the horizontal scroll bar under the row.
    if (m_scroll)
        return {m_inner->sizeHint().width(), kHeight + m_scroll->horizontalScrollBar()->sizeHint().height()};
    // Only the always-compact setting is used, because the threshold depends on the very width
    // being estimated. Example: items 94, separator, 94 give 94+2+9+2+94 = 201; Dynamic with
    // secondary items adds 2+40.
    const bool compact = m_alwaysCompact;
    int width = 0;
    for (int i = 0; i < m_buttons.size(); ++i)
        width += (i ? kSpacing : 0) + itemWidth(i, compact);
    if (m_overflow == Overflow::Dynamic && !m_secondary.isEmpty())
        width += kSpacing + 40;
    return {width, kHeight};
}

QSize CommandBar::minimumSizeHint() const
{
    switch (m_overflow) {
    // NoWrap cannot shrink below its full row. Dynamic can shrink to the overflow button alone.
    // Wrap can shrink to its widest single item. Clip and Scrolling can shrink to nothing.
    case Overflow::NoWrap: return sizeHint();
    case Overflow::Dynamic: return {40, kHeight};
    case Overflow::Wrap: {
        int widest = 40;
        for (int i = 0; i < m_buttons.size(); ++i)
            widest = std::max(widest, itemWidth(i, m_alwaysCompact));
        return {widest, kHeight};
    }
    case Overflow::Clip: return {0, kHeight};
    case Overflow::Scrolling: return {0, sizeHint().height()};
    }
    return sizeHint();
}

int CommandBar::heightForWidth(int width) const
{
    if (m_overflow != Overflow::Wrap)
        return sizeHint().height();
    return arrangeWrapped(width, false);
}

int CommandBar::arrangeWrapped(int width, bool apply) const
{
    // Compactness is decided for the width being measured, so heightForWidth accounts for
    // icon-only buttons at narrow widths.
    const bool compact = compactAt(width, m_alwaysCompact, m_compactBelow);
    int x = 0, y = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int w = itemWidth(i, compact);
        // Greedy line filling. An item too wide for any line still takes a line of its own,
        // because x > 0 is required before breaking. Separators also take width and can start a
        // line.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kHeight + kLineGap;
        }
        if (apply && m_buttons[i]) {
            m_buttons[i]->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
            m_buttons[i]->setGeometry(x, y, w, kHeight);
            m_buttons[i]->show();
        }
        x += w + kSpacing;
    }
    // n lines give n*36 + (n-1)*4; for example, 3 lines give 116.
    return y + kHeight;
}

void CommandBar::relayout()
{
    // Only Dynamic refills this list, so in other modes the menu holds just the secondary items.
    m_overflowed.clear();
    if (m_scroll) {
        m_scroll->setGeometry(rect());
        m_more->hide();
        return;
    }
    const bool compact = isCompact();
    for (QToolButton* b : m_buttons)
        if (b)
            b->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    if (m_overflow == Overflow::Wrap) {
        arrangeWrapped(width(), true);
        m_more->hide();
        update();
        return;
    }

    // Which primary items stay on the bar.
    QList<int> shown;
    bool needMore = false;
    if (m_overflow == Overflow::Dynamic) {
        int total = 0;
        for (int i = 0; i < m_buttons.size(); ++i)
            total += (i ? kSpacing : 0) + itemWidth(i, compact);
        // Space for the overflow button is reserved when secondary items exist or the full row is
        // wider than the bar. Example: width 200, three 94 px items: total 286 > 200, so room =
        // 200-40-2 = 158; item 0 fits (94), item 1 would need 190 and overflows.
        needMore = !m_secondary.isEmpty() || total > width();
        const int room = width() - (needMore ? moreWidth() + kSpacing : 0);
        int used = 0;
        bool full = false;
        for (int i = 0; i < m_buttons.size(); ++i) {
            const int w = itemWidth(i, compact) + (used ? kSpacing : 0);
            if (!full && used + w <= room) {
                shown << i;
                used += w;
            } else {
                // After the first miss, every later item goes to the menu even if it would fit, so
                // the bar and the menu keep the original order. Separators past the cut are
                // dropped.
                full = true;
                if (m_buttons[i])
                    m_overflowed << i;
            }
        }
        // A separator never ends the visible row.
        while (!shown.isEmpty() && !m_buttons[shown.last()])
            shown.removeLast();
        // The button is hidden again when nothing actually reached the menu, for example when only
        // a trailing separator missed the cut.
        needMore = needMore && (!m_overflowed.isEmpty() || !m_secondary.isEmpty());
    } else {
        for (int i = 0; i < m_buttons.size(); ++i)
            shown << i;
    }

    int rowWidth = 0;
    for (int i : shown)
        rowWidth += (rowWidth ? kSpacing : 0) + itemWidth(i, compact);
    if (needMore)
        rowWidth += (rowWidth ? kSpacing : 0) + moreWidth();
    // End alignment pushes a narrower row to the right. A row wider than the bar starts at 0 and
    // is cut at the bar's right edge.
    int x = (m_alignment == Alignment::End && rowWidth < width()) ? width() - rowWidth : 0;
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] && !shown.contains(i))
            m_buttons[i]->hide();
    for (int i : shown) {
        const int w = itemWidth(i, compact);
        if (m_buttons[i]) {
            m_buttons[i]->setGeometry(x, 0, w, kHeight);
            m_buttons[i]->show();
        }
        x += w + kSpacing;
    }
    m_more->setVisible(needMore);
    if (needMore)
        m_more->move(x, 0);
    update();
}

QStringList CommandBar::shownLabels() const
{
    // In Scrolling mode this bar has no buttons of its own; the nested bar holds them.
    if (m_inner)
        return m_inner->shownLabels();
    QStringList labels;
    for (QToolButton* b : m_buttons)
        if (b && !b->isHidden())
            labels << b->text();
    return labels;
}

MenuFlyout* CommandBar::overflowMenu()
{
    // Rebuilt on each call so the menu matches the current m_overflowed. Because m_menu is a
    // QPointer, a menu already destroyed elsewhere leaves a null, and deleting null does nothing.
    delete m_menu;
    m_menu = new MenuFlyout(this);
    auto add = [this](const CommandBarItem& item) {
        QAction* action = m_menu->addItem(item.label, item.glyph.isEmpty() ? QIcon() : icons::icon(item.glyph));
        action->setEnabled(item.isEnabled());
        if (item.onPressed)
            connect(action, &QAction::triggered, this, [fn = item.onPressed] { fn(); });
    };
    for (int i : m_overflowed)
        add(m_primary[i]);
    if (!m_overflowed.isEmpty() && !m_secondary.isEmpty())
        m_menu->addSeparator();
    // Starting as true drops separators at the head of the secondary list, and it collapses runs
    // of separators into one.
    bool lastWasSeparator = true;
    for (const CommandBarItem& item : m_secondary) {
        if (item.separator) {
            if (!lastWasSeparator)
                m_menu->addSeparator();
            lastWasSeparator = true;
            continue;
        }
        add(item);
        lastWasSeparator = false;
    }
    return m_menu;
}

void CommandBar::showOverflowMenu()
{
    MenuFlyout* menu = overflowMenu();
    menu->setPlacement(FlyoutPlacement::BottomRight);
    menu->showAt(m_more);
}

void CommandBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize can change compactness, the Dynamic cut and the wrapping, so layout is redone
    // each time.
    relayout();
}

void CommandBar::paintEvent(QPaintEvent*)
{
    // Separators have no widget, so their lines are drawn here.
    QPainter p(this);
    p.setPen(AppTheme::strokeColor());
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i])
            continue;
        // A separator sits between its visible neighbours.
        QToolButton* before = nullptr;
        for (int j = i - 1; j >= 0 && !before; --j)
            before = m_buttons[j];
        QToolButton* after = nullptr;
        for (int j = i + 1; j < m_buttons.size() && !after; ++j)
            after = m_buttons[j];
        // No line is drawn at a row end or next to a hidden (overflowed) neighbour.
        if (!before || !after || before->isHidden() || after->isHidden())
            continue;
        // Middle of the separator slot. Example: before spans 0..93, so the slot starts at 96 and
        // x = 93+1+2+4 = 100.
        const int x = before->geometry().right() + 1 + kSpacing + kSeparatorWidth / 2;
        // Neighbours on different wrapped lines mean the separator ended a line, so no line is
        // drawn.
        if (after->geometry().top() != before->geometry().top())
            continue;
        p.drawLine(x, before->geometry().top() + 8, x, before->geometry().bottom() - 8);
    }
}

// ---------------------------------------------------------------------------------------

CommandBarCard::CommandBarCard(QWidget* parent) : QFrame(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
}

void CommandBarCard::addWidget(QWidget* widget, int stretch)
{
    // The constructor installed this QHBoxLayout, so the cast holds.
    static_cast<QHBoxLayout*>(layout())->addWidget(widget, stretch);
}

void CommandBarCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::strokeColor(), 1));
    p.setBrush(AppTheme::cardColor());
    // The half-pixel inset puts the 1 px stroke on whole pixels, so it is not blurred across two.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

} // namespace zorvu
