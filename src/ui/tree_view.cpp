/*
 * Wraps QTreeWidget so that each item carries a value under its own data role and, in multiple
 * mode, a tri-state tick box. Value changes reach selectionValuesChanged from itemChanged in
 * multiple mode, or from selection changes in single mode. Lazy items keep an ExpandHandler in
 * m_handlers. While such an item has no children, Qt's own expand or collapse is undone and
 * toggle() runs instead. toggle() shows a ProgressRing in the item, records it in m_loading and
 * calls the handler. The handler's done callback reaches finishLoad(), which removes the ring and
 * applies the expansion, with m_reverting keeping the intercept from reacting.
 */
#include "ui/tree_view.h"

#include "ui/progress_ring.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>

namespace zorvu {

namespace {
// The data role under which each item's value is stored in column 0.
constexpr int kValueRole = Qt::UserRole + 1;
}

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideRight);
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(true);
    // itemChanged fires on any data change of an item, not only on ticks, so the values are
    // reported again after a text change too.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
        if (m_multiple)
            emit selectionValuesChanged(selectedValues());
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_multiple)
            emit selectionValuesChanged(selectedValues());
    });
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { emit itemInvoked(item, QStringLiteral("keyboard")); });
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { emit itemInvoked(item, QStringLiteral("tap")); });
    // The arrow is ours to decide for lazy items: undo Qt's toggle and ask the handler.
    auto intercept = [this](QTreeWidgetItem* item, bool expanded) {
        // Skips the view's own setExpanded calls, non-lazy items, and lazy items that already have
        // children, which expand normally.
        if (m_reverting || !m_handlers.contains(item) || item->childCount() > 0)
            return;
        m_reverting = true;
        item->setExpanded(!expanded);
        m_reverting = false;
        toggle(item);
    };
    connect(this, &QTreeWidget::itemExpanded, this, [intercept](QTreeWidgetItem* item) { intercept(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [intercept](QTreeWidgetItem* item) { intercept(item, false); });
}

void TreeView::setMultipleSelection(bool on)
{
    m_multiple = on;
    // In multiple mode the tick boxes carry the selection, so row selection is switched off.
    setSelectionMode(on ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
}

QTreeWidgetItem* TreeView::addItem(QTreeWidgetItem* parent, const QString& text, const QString& value, bool ticked)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setToolTip(0, text);
    item->setData(0, kValueRole, value);
    if (m_multiple) {
        // ItemIsAutoTristate makes Qt propagate ticks between parents and children.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Adding a child expands its parent.
    if (parent)
        parent->setExpanded(true);
    return item;
}

QTreeWidgetItem* TreeView::addLazyItem(QTreeWidgetItem* parent, const QString& text, const QString& value,
                                       ExpandHandler handler)
{
    QTreeWidgetItem* item = addItem(parent, text, value);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_handlers.insert(item, std::move(handler));
    return item;
}

QString TreeView::valueOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kValueRole).toString() : QString();
}

QTreeWidgetItem* TreeView::itemByValue(const QString& value) const
{
    // The iterator needs a non-const tree, hence the const_cast. The walk is in tree order,
    // returns the first match, and gives nullptr when no item has the value.
    for (QTreeWidgetItemIterator it(const_cast<TreeView*>(this)); *it; ++it)
        if (valueOf(*it) == value)
            return *it;
    return nullptr;
}

std::optional<bool> TreeView::tickOf(const QTreeWidgetItem* item)
{
    const Qt::CheckState state = item->checkState(0);
    if (state == Qt::PartiallyChecked)
        return std::nullopt;
    return state == Qt::Checked;
}

void TreeView::setTicked(QTreeWidgetItem* item, bool ticked)
{
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

QStringList TreeView::selectedValues() const
{
    QStringList values;
    for (QTreeWidgetItemIterator it(const_cast<TreeView*>(this)); *it; ++it) {
        // In multiple mode only fully ticked items count, so partly ticked ancestors are left out.
        const bool on = m_multiple ? (*it)->checkState(0) == Qt::Checked : (*it)->isSelected();
        if (on)
            values << valueOf(*it);
    }
    return values;
}

bool TreeView::isLoading(const QTreeWidgetItem* item) const
{
    return m_loading.contains(const_cast<QTreeWidgetItem*>(item));
}

ProgressRing* TreeView::loadingRing(const QTreeWidgetItem* item) const
{
    return m_loading.value(const_cast<QTreeWidgetItem*>(item));
}

void TreeView::toggle(QTreeWidgetItem* item)
{
    // The direction is fixed now and carried to the done callback, so later clicks do not change
    // what this load finishes with.
    const bool expand = !item->isExpanded();
    const auto handler = m_handlers.find(item);
    // Items without a handler, or with children already present, toggle at once.
    if (handler == m_handlers.end() || item->childCount() > 0) {
        item->setExpanded(expand);
        return;
    }
    // A second toggle during a load is dropped along with its direction.
    if (m_loading.contains(item))
        return; // the running load ends this toggle
    auto* ring = new ProgressRing;
    ring->setFixedSize(12, 12);
    ring->setStrokeWidth(2);
    ring->setIndeterminate(true);
    // The holder pushes the 12 x 12 ring to the right end of column 0, 4 pixels from the edge.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addStretch(1);
    layout->addWidget(ring, 0, Qt::AlignVCenter);
    setItemWidget(item, 0, holder);
    m_loading.insert(item, ring);
    // The QPointer makes a done call after the view is destroyed do nothing.
    QPointer<TreeView> self(this);
    handler.value()(item, [self, item, expand] {
        if (self)
            self->finishLoad(item, expand);
    });
}

void TreeView::finishLoad(QTreeWidgetItem* item, bool expand)
{
    // remove() returns false when no load is recorded, so a repeated done call is ignored.
    if (!m_loading.remove(item))
        return;
    // Removing the item widget lets Qt delete the holder and the ring inside it.
    removeItemWidget(item, 0);
    // Raising m_reverting keeps the intercept from undoing this expansion.
    m_reverting = true;
    item->setExpanded(expand);
    m_reverting = false;
}

void TreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a right-click over an item emits the signal; elsewhere nothing happens.
    if (QTreeWidgetItem* item = itemAt(event->pos()))
        emit secondaryTapped(item, event->globalPos());
}

} // namespace zorvu
