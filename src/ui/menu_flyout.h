#pragma once

#include "ui/flyout.h"

#include <QHash>
#include <QIcon>

class QAction;

namespace zorvu {

class MenuFlyoutList;

// A flyout holding a list of commands: items with icons, toggle items, separators and
// sub-menus. Choosing an item of the top level closes the whole menu; choosing an item in a
// sub-menu closes only that sub-menu. Items are QActions owned by the menu, so callers
// connect to QAction::triggered (or to triggered() here). Item texts are painted as plain
// text: "&" is shown as it stands and never becomes a shortcut, so callers pass texts unescaped.
class MenuFlyout : public Flyout {
    Q_OBJECT
public:
    explicit MenuFlyout(QWidget* parent = nullptr);

    QAction* addItem(const QString& text, const QIcon& icon = {});
    QAction* addToggleItem(const QString& text, bool checked = false, const QIcon& icon = {});
    void addSeparator();
    MenuFlyout* addSubMenu(const QString& text, const QIcon& icon = {});
    void clear();

    // Every entry in order, separators included (QAction::isSeparator).
    QList<QAction*> items() const { return m_items; }
    MenuFlyout* subMenu(QAction* item) const { return m_subMenus.value(item); }
    // Where `item` is drawn, in the menu's coordinates (empty for other menus' items).
    QRect itemGeometry(QAction* item) const;
    // The sub-menu open right now, if any.
    MenuFlyout* openSubMenu() const;

    // Chooses `item` as a click would: opens its sub-menu, or closes as the rules say and
    // triggers it. Ignored for separators, disabled items and items of other menus.
    void activate(QAction* item);

signals:
    void triggered(QAction* item);

private:
    friend class MenuFlyoutList;
    void openSubMenuOf(QAction* item, bool focusFirst);
    QAction* addEntry(QAction* action);

    MenuFlyoutList* m_list;
    QList<QAction*> m_items;
    QHash<QAction*, MenuFlyout*> m_subMenus;
};

} // namespace zorvu
