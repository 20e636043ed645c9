/*
 * Builds a pop-up menu on top of Flyout. MenuFlyout owns the actions in m_items and maps each
 * sub-menu entry to a child MenuFlyout in m_subMenus. MenuFlyoutList paints every row in one
 * widget and handles the mouse and the keys, and it sits in a MenuScroll that limits the height to
 * the screen. Row positions are worked out again each time from item order and visibility, so
 * painting, hit testing and size hints agree. Every change to the items re-measures the list and
 * the flyout's content. Activating an entry closes the menu before the action fires.
 */
#include "ui/menu_flyout.h"

#include "ui/app_theme.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace zorvu {

namespace {

// The content margin around the list; separators are drawn out into it.
constexpr int kMenuMargin = 4;
constexpr int kFlyoutBorder = 1;
constexpr int kMenuItemHeight = 32;
// A separator row is 9 high, with its line across the middle.
constexpr int kSeparatorHeight = 9;
constexpr int kMenuPadding = 12;
constexpr int kGlyph = 16;
constexpr int kMinWidth = 120;

// The tick's three points are fractions of the box, so it scales with the glyph size.
void paintCheck(QPainter& p, const QRectF& box, const QColor& color)
{
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.15, box.top() + box.height() * 0.55);
    path.lineTo(box.left() + box.width() * 0.40, box.top() + box.height() * 0.78);
    path.lineTo(box.left() + box.width() * 0.85, box.top() + box.height() * 0.25);
    p.save();
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void paintChevronRight(QPainter& p, const QRectF& box, const QColor& color)
{
    const QPointF c = box.center();
    p.save();
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The chevron is 4 wide and 8 tall around the box centre.
    p.drawPolyline(QPolygonF{QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 2, c.y()), QPointF(c.x() - 2, c.y() + 4)});
    p.restore();
}

} // namespace

// One painted list rather than a widget per row: rows, hover and keyboard focus in one place.
class MenuFlyoutList : public QWidget {
public:
    explicit MenuFlyoutList(MenuFlyout* menu) : QWidget(menu), m_menu(menu)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Any row out of range, including -1, yields nullptr, so callers may pass m_current without
    // testing it.
    QAction* itemAt(int row) const { return row >= 0 && row < m_menu->m_items.size() ? m_menu->m_items.at(row) : nullptr; }

    // Separators, disabled rows and hidden rows can never be current or activated.
    bool selectable(int row) const
    {
        QAction* a = itemAt(row);
        return a && !a->isSeparator() && a->isEnabled() && a->isVisible();
    }

    QRect rowRect(int row) const
    {
        // Hidden items take no height, so a row's top is the sum of the visible rows above it:
        // item, separator, item puts the third row at y 41. A hidden row gets an empty rect.
        int y = 0;
        for (int i = 0; i < m_menu->m_items.size(); ++i) {
            QAction* a = m_menu->m_items.at(i);
            if (!a->isVisible())
                continue;
            const int h = a->isSeparator() ? kSeparatorHeight : kMenuItemHeight;
            if (i == row)
                return {0, y, width(), h};
            y += h;
        }
        return {};
    }

    // Returns -1 below the last row and over hidden items.
    int rowAt(const QPoint& pos) const
    {
        for (int i = 0; i < m_menu->m_items.size(); ++i) {
            if (rowRect(i).contains(pos))
                return i;
        }
        return -1;
    }

    int current() const { return m_current; }

    void setCurrent(int row)
    {
        if (row == m_current)
            return;
        m_current = row;
        update();
        // Keys may move past the part of a long list that shows.
        if (auto* area = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
            area && row >= 0) {
            const QRect r = rowRect(row);
            // The vertical margin of half a row plus one brings the whole row into view, not just
            // its centre.
            area->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 1);
        }
    }

    int nextSelectable(int from, int step) const
    {
        const int n = int(m_menu->m_items.size());
        for (int k = 1; k <= n; ++k) {
            // The search wraps both ways: with 5 rows, from 4 stepping 1 gives 0 first, and from 0
            // stepping -1 gives 4. With no selectable row, or no rows, it returns -1.
            const int row = ((from + step * k) % n + n) % n;
            if (selectable(row))
                return row;
        }
        return -1;
    }

    void itemsChanged()
    {
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        int textWidth = 0;
        int height = 0;
        for (QAction* a : m_menu->m_items) {
            if (!a->isVisible())
                continue;
            height += a->isSeparator() ? kSeparatorHeight : kMenuItemHeight;
            if (!a->isSeparator())
                textWidth = std::max(textWidth, fontMetrics().horizontalAdvance(a->text()));
        }
        // Each column exists only if some item needs it: 24 for ticks, 28 for icons and 24 for
        // chevrons. With ticks only and 60 of text the width is 12+24+60+12 = 108, raised to the
        // minimum of 120.
        const int width = kMenuPadding + checkColumn() + iconColumn() + textWidth + chevronColumn() + kMenuPadding;
        return {std::max(width, kMinWidth), height};
    }
    // The minimum equals the hint, so the scroll area never squeezes rows or elides text below its
    // measured width.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    int checkColumn() const
    {
        for (QAction* a : m_menu->m_items) {
            if (a->isCheckable())
                return kGlyph + 8;
        }
        return 0;
    }
    int iconColumn() const
    {
        for (QAction* a : m_menu->m_items) {
            if (!a->icon().isNull())
                return kGlyph + kMenuPadding;
        }
        return 0;
    }
    int chevronColumn() const { return m_menu->m_subMenus.isEmpty() ? 0 : kGlyph + 8; }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int checkCol = checkColumn();
        const int iconCol = iconColumn();
        const int chevronCol = chevronColumn();
        for (int i = 0; i < m_menu->m_items.size(); ++i) {
            QAction* a = m_menu->m_items.at(i);
            if (!a->isVisible())
                continue;
            const QRect r = rowRect(i);
            if (a->isSeparator()) {
                p.setPen(AppTheme::strokeColor());
                const int y = r.center().y();
                // The line runs out by the menu margin on both sides, so it spans the flyout's
                // content edge to edge.
                p.drawLine(QPoint(r.left() - kMenuMargin, y), QPoint(r.right() + kMenuMargin, y));
                continue;
            }
            const bool enabled = a->isEnabled();
            // A disabled row never shows the hover ground, even when it is current.
            if (i == m_current && enabled) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 15));
                p.drawRoundedRect(QRectF(r).adjusted(0, 1, 0, -1), 4, 4);
            }
            const QColor color = enabled ? AppTheme::textColor() : AppTheme::disabledTextColor();
            const int cy = r.center().y();
            int x = r.left() + kMenuPadding;
            if (checkCol) {
                if (a->isChecked())
                    paintCheck(p, QRectF(x, cy - kGlyph / 2 + 1, kGlyph, kGlyph), color);
                x += checkCol;
            }
            if (iconCol) {
                a->icon().paint(&p, QRect(x, cy - kGlyph / 2 + 1, kGlyph, kGlyph), Qt::AlignCenter,
                                enabled ? QIcon::Normal : QIcon::Disabled);
                x += iconCol;
            }
            // The text stops before the chevron column and the right padding and is elided to that
            // width.
            const QRect textRect(x, r.top(), r.right() - kMenuPadding - chevronCol - x + 1, r.height());
            p.setPen(color);
            // Drawn as is: no mnemonic handling, so "&" shows as typed.
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       fontMetrics().elidedText(a->text(), Qt::ElideRight, textRect.width()));
            if (m_menu->m_subMenus.contains(a))
                paintChevronRight(p, QRectF(r.right() - kMenuPadding - kGlyph + 1, cy - kGlyph / 2 + 1, kGlyph, kGlyph), color);
        }
    }

    // Presses do nothing; rows act only on release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        event->accept();
        const int row = rowAt(event->position().toPoint());
        // Moving within the current row does nothing, so a sub-menu opened by hovering is not
        // opened again on every move.
        if (row == m_current && row >= 0)
            return;
        // Hovering a row that cannot be selected clears the highlight. Hovering a sub-menu entry
        // opens it without focusing its items, and hovering any other row closes the open
        // sub-menu.
        setCurrent(selectable(row) ? row : -1);
        QAction* a = selectable(row) ? itemAt(row) : nullptr;
        if (a && m_menu->m_subMenus.contains(a)) {
            m_menu->openSubMenuOf(a, false);
        } else if (MenuFlyout* open = m_menu->openSubMenu()) {
            open->dismiss();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton)
            return;
        const int row = rowAt(event->position().toPoint());
        if (selectable(row))
            m_menu->activate(itemAt(row));
    }

    void leaveEvent(QEvent*) override
    {
        // While a sub-menu is open, the entry that opened it stays highlighted after the pointer
        // leaves.
        if (!m_menu->openSubMenu())
            setCurrent(-1);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Down:
            // With no current row, Down starts before row 0 and reaches the first selectable row.
            setCurrent(nextSelectable(m_current < 0 ? -1 : m_current, 1));
            break;
        case Qt::Key_Up:
            // With no current row, Up starts at 0 and wraps to the last selectable row.
            setCurrent(nextSelectable(m_current < 0 ? 0 : m_current, -1));
            break;
        case Qt::Key_Right:
            if (QAction* a = itemAt(m_current); a && m_menu->m_subMenus.contains(a))
                m_menu->openSubMenuOf(a, true);
            break;
        case Qt::Key_Left:
            // Left closes only a sub-menu; in a top-level menu it does nothing.
            if (m_menu->parentFlyout())
                m_menu->dismiss();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (QAction* a = itemAt(m_current); a && selectable(m_current)) {
                if (m_menu->m_subMenus.contains(a))
                    m_menu->openSubMenuOf(a, true);
                else
                    m_menu->activate(a);
            }
            break;
        default:
            // Keys not handled here are ignored, so they go on to the parent widgets.
            event->ignore();
            return;
        }
        event->accept();
    }

    // Tab must not walk out of the menu into the window below.
    bool focusNextPrevChild(bool) override { return true; }

private:
    MenuFlyout* m_menu;
    int m_current = -1;
};

namespace {

// Holds the list and shows at most what fits on the screen; a longer list scrolls.
class MenuScroll final : public QScrollArea {
public:
    explicit MenuScroll(QWidget* list)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setWidget(list);
        // Focusing the scroll area hands the focus to the list.
        setFocusProxy(list);
    }
    QSize sizeHint() const override
    {
        QSize size = widget()->sizeHint();
        const QScreen* s = screen();
        // The menu grows to two thirds of the screen's available height at most, or 600 when there
        // is no screen. A taller list adds the scroll bar's width, so the bar does not cover the
        // text.
        const int room = s ? s->availableGeometry().height() * 2 / 3 : 600;
        if (size.height() > room) {
            size.setHeight(room);
            size.rwidth() += verticalScrollBar()->sizeHint().width();
        }
        return size;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

MenuFlyout::MenuFlyout(QWidget* parent) : Flyout(parent), m_list(new MenuFlyoutList(this))
{
    setContentMargin(kMenuMargin);
    setContent(new MenuScroll(m_list));
    // Each time the menu closes the highlight is cleared, so it reopens with no row current.
    connect(this, &Flyout::closed, m_list, [this] { m_list->setCurrent(-1); });
}

QAction* MenuFlyout::addEntry(QAction* action)
{
    m_items.append(action);
    // A change to an action's text, visibility or enabled state re-measures both the list and the
    // flyout around it.
    connect(action, &QAction::changed, m_list, [this] {
        m_list->itemsChanged();
        content()->updateGeometry();
    });
    m_list->itemsChanged();
    content()->updateGeometry();
    return action;
}

QAction* MenuFlyout::addItem(const QString& text, const QIcon& icon)
{
    return addEntry(new QAction(icon, text, this));
}

QAction* MenuFlyout::addToggleItem(const QString& text, bool checked, const QIcon& icon)
{
    auto* action = new QAction(icon, text, this);
    action->setCheckable(true);
    action->setChecked(checked);
    return addEntry(action);
}

void MenuFlyout::addSeparator()
{
    auto* action = new QAction(this);
    action->setSeparator(true);
    addEntry(action);
}

MenuFlyout* MenuFlyout::addSubMenu(const QString& text, const QIcon& icon)
{
    auto* sub = new MenuFlyout(this);
    // The sub-menu is a child of this menu, and its entry is an ordinary action that m_subMenus
    // recognises.
    m_subMenus.insert(addEntry(new QAction(icon, text, this)), sub);
    return sub;
}

void MenuFlyout::clear()
{
    // An open sub-menu is dismissed before the sub-menus and every entry's action are deleted.
    if (MenuFlyout* open = openSubMenu())
        open->dismiss();
    qDeleteAll(m_subMenus);
    m_subMenus.clear();
    qDeleteAll(m_items);
    m_items.clear();
    m_list->setCurrent(-1);
    m_list->itemsChanged();
    content()->updateGeometry();
}

QRect MenuFlyout::itemGeometry(QAction* item) const
{
    const int row = int(m_items.indexOf(item));
    if (row < 0)
        return {};
    const QRect r = m_list->rowRect(row);
    // The row is mapped into this menu's coordinates; an action that is not an entry gives an
    // empty rect.
    return {m_list->mapTo(this, r.topLeft()), r.size()};
}

MenuFlyout* MenuFlyout::openSubMenu() const
{
    return qobject_cast<MenuFlyout*>(childFlyout());
}

void MenuFlyout::openSubMenuOf(QAction* item, bool focusFirst)
{
    MenuFlyout* sub = m_subMenus.value(item);
    if (!sub)
        return;
    const int row = int(m_items.indexOf(item));
    m_list->setCurrent(row);
    if (!sub->isOpen()) {
        sub->ensurePolished();
        const QRect rowRect = m_list->rowRect(row);
        // Beside this whole menu, centred on a box as tall as the sub-menu that starts at
        // the row: the sub-menu's first item lines up with the row.
        const int lift = kMenuMargin + kFlyoutBorder;
        // The target takes this menu's left edge and width, and its top is the row's global top
        // less margin and border: a row at global y 300 gives 295, so the sub-menu's first row
        // lines up with it.
        const QRect target(QPoint(mapToGlobal(QPoint(0, 0)).x(), m_list->mapToGlobal(rowRect.topLeft()).y() - lift),
                           QSize(width(), sub->sizeHint().height()));
        sub->showAsChild(this, target, FlyoutPlacement::Right);
    }
    // Focus moves to the sub-menu even when it is already open. With focusFirst its first
    // selectable row becomes current; otherwise none does.
    sub->m_list->setFocus(Qt::PopupFocusReason);
    sub->m_list->setCurrent(focusFirst ? sub->m_list->nextSelectable(-1, 1) : -1);
}

void MenuFlyout::activate(QAction* item)
{
    // Actions that are not entries, separators and disabled actions are ignored; a sub-menu entry
    // only opens its sub-menu.
    if (!item || !m_items.contains(item) || item->isSeparator() || !item->isEnabled())
        return;
    if (m_subMenus.contains(item)) {
        openSubMenuOf(item, false);
        return;
    }
    // Dismissing the menu or triggering the action may delete either one, so both are guarded
    // before each further use.
    QPointer<MenuFlyout> self(this);
    QPointer<QAction> guard(item);
    // This menu closes with the sub-menus below it: a sub-menu alone, the top level the
    // whole chain.
    dismiss();
    if (!guard)
        return;
    item->trigger();
    if (self && guard)
        emit triggered(item);
}

} // namespace zorvu
