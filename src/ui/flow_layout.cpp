/*
 * Places items left to right and starts a new line whenever the next item's size hint would pass
 * the available width, also reporting the height this takes so a parent can size it for a given
 * width. arrange() does both jobs: heightForWidth calls it with apply false to measure only,
 * setGeometry with apply true to move the items. Empty items are skipped everywhere, and the
 * layout owns its items, deleting them when it is destroyed.
 */
#include "ui/flow_layout.h"

#include <QWidget>

namespace zorvu {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
    // Margins start at zero; any set later are honoured by arrange, minimumSize and sizeHint.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) returns nullptr once the list is empty, which ends the loop; each item is deleted
    // because addItem took ownership.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // Out-of-range indices answer nullptr, which is how the destructor's loop knows to stop.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Any item may end up alone on a line, so the minimum is the largest single minimum: items of
    // 40x20 and 80x10 give 80x20 before margins.
    for (QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything: the width a parent needs to show the row unwrapped.
    int width = 0, height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing goes only between visible items: widths 30 and 50 with spacing 10 give 90.
        width += (width ? m_hSpacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QMargins m = contentsMargins();
    struct Line { QList<QLayoutItem*> items; int width = 0; int height = 0; };
    QList<Line> lines(1);
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        Line& line = lines.last();
        const int needed = line.items.isEmpty() ? hint.width() : line.width + m_hSpacing + hint.width();
        // A line's first item is always kept even when wider than the area, so no line stays
        // empty; its width is later cut to the area.
        if (!line.items.isEmpty() && needed > area.width()) {
            lines.append(Line{});
            lines.last().items << item;
            lines.last().width = hint.width();
            lines.last().height = hint.height();
            continue;
        }
        line.items << item;
        line.width = needed;
        line.height = std::max(line.height, hint.height());
    }
    int y = area.y();
    bool first = true;
    for (const Line& line : lines) {
        // Only the first line can be empty, when no item is visible; the result is then the
        // margins alone.
        if (line.items.isEmpty())
            continue;
        // The vertical gap goes between lines, not before the first.
        if (!first)
            y += m_vSpacing;
        first = false;
        if (apply) {
            int x = area.x();
            // Centring and right alignment use the line's total width; std::max keeps an
            // overflowing line from starting left of the area.
            if (m_lineAlignment & Qt::AlignHCenter)
                x += std::max(0, (area.width() - line.width) / 2);
            else if (m_lineAlignment & Qt::AlignRight)
                x += std::max(0, area.width() - line.width);
            for (QLayoutItem* item : line.items) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
                x += hint.width() + m_hSpacing;
            }
        }
        y += line.height;
    }
    return y - area.y() + m.top() + m.bottom();
}

} // namespace zorvu
