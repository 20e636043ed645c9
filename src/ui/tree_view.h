#pragma once

#include <QTreeWidget>
#include <functional>
#include <optional>

namespace zorvu {

class ProgressRing;

// A tree of items with a visible text and a value. With multiple selection each item has a
// tick box: ticking an item ticks or unticks its descendants, and an ancestor shows ticked
// when all its children are, unticked when none are, indeterminate otherwise.
//
// A lazy item shows as expandable with no children yet. Each expand or collapse of it calls
// its handler with a `done` callback; a 12 x 12 loading ring shows and the item toggles only
// once `done` runs. A toggle while a load is running starts no second one.
class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    using ExpandHandler = std::function<void(QTreeWidgetItem* item, std::function<void()> done)>;

    explicit TreeView(QWidget* parent = nullptr);

    void setMultipleSelection(bool on);
    bool multipleSelection() const { return m_multiple; }

    // Items with children start expanded (the tree expands them when shown).
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, const QString& value,
                             bool ticked = false);
    QTreeWidgetItem* addLazyItem(QTreeWidgetItem* parent, const QString& text, const QString& value,
                                 ExpandHandler handler);
    static QString valueOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* itemByValue(const QString& value) const;
    // None: indeterminate.
    static std::optional<bool> tickOf(const QTreeWidgetItem* item);
    void setTicked(QTreeWidgetItem* item, bool ticked);
    // Values of the ticked items (multiple selection) or of the selected ones, in tree order.
    QStringList selectedValues() const;

    // Expands or collapses as a click on its arrow would (lazy items wait for their handler).
    void toggle(QTreeWidgetItem* item);
    bool isLoading(const QTreeWidgetItem* item) const;
    ProgressRing* loadingRing(const QTreeWidgetItem* item) const;

signals:
    void selectionValuesChanged(const QStringList& values);
    void itemInvoked(QTreeWidgetItem* item, const QString& reason);
    void secondaryTapped(QTreeWidgetItem* item, const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void finishLoad(QTreeWidgetItem* item, bool expand);
    bool m_multiple = false;
    bool m_reverting = false;
    QHash<QTreeWidgetItem*, ExpandHandler> m_handlers;
    QHash<QTreeWidgetItem*, ProgressRing*> m_loading;
};

} // namespace zorvu
