/*
 * A searchable multi-select that keeps three lists in step: the option names, the picked positions
 * in pick order, and the shown positions that filterSuggestions returns for the search text.
 * setOptions, pick and remove each rebuild the chips and then call refilter, which rebuilds the
 * option list from scratch, so a list row counts only through m_shown. Clicks and Space or Enter
 * on a row go through toggleRow, which maps the row back to a position and calls pick or remove;
 * those emit their signal only after the view is updated. The chip line is a horizontal scroll
 * area of fixed height, scrolled by the wheel through eventFilter.
 */
#include "ui/multi_select_box.h"

#include "core/l10n/l10n.h"
#include "ui/app_theme.h"
#include "ui/auto_suggest_box.h"
#include "ui/buttons.h"
#include "ui/icons.h"
#include "ui/paint_helpers.h"
#include "ui/plain_text.h"
#include "ui/text_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// OptionList::sizeHint grows the option list to this many rows at most; beyond that the list
// scrolls.
constexpr int kVisibleRows = 6;
// Pixel width a chip's name is elided to; the accessible name and the tooltip keep the full name.
constexpr int kChipNameWidth = 260;

// As tall as its rows, up to kVisibleRows, then scrolling.
class OptionList : public QListWidget {
public:
    QSize sizeHint() const override
    {
        // sizeHintForRow gives no positive height while the list has no rows, so 32 is used
        // instead, the same minimum row height the delegate asks for.
        const int row = sizeHintForRow(0) > 0 ? sizeHintForRow(0) : 32;
        // Room is kept for at least one row: 0 options give 1 row, 3 give 3, 10 give 6. With
        // 32-pixel rows and a 1-pixel frame that is 6 * 32 + 2 = 194 pixels.
        const int rows = std::clamp(count(), 1, kVisibleRows);
        return {QListWidget::sizeHint().width(), rows * row + 2 * frameWidth()};
    }
};

// An option: the kit's tick box and the name, cut to the room it has.
class OptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Hovering or keyboard focus tints the row with a faint white.
        const bool hovered = option.state & QStyle::State_MouseOver;
        if (hovered || (option.state & QStyle::State_HasFocus))
            painter->fillRect(option.rect, QColor(255, 255, 255, 16));
        // An 18-pixel tick box, 8 pixels in from the row's left edge and centred on its middle.
        const QRectF box(option.rect.left() + 8, option.rect.center().y() - 8.5, 18, 18);
        // The tick is drawn from the item's check state, which refilter sets from m_picked;
        // clicking the box does nothing by itself.
        paintTickBox(*painter, box, index.data(Qt::CheckStateRole).toInt() == Qt::Checked, hovered, true);
        // The text starts 10 pixels past the box and ends 8 before the right edge. For a row at x
        // 0 the box ends at 26, so the text starts at 36.
        const QRect text = option.rect.adjusted(int(box.right()) + 10 - option.rect.left(), 0, -8, 0);
        painter->setPen(AppTheme::textColor());
        painter->setFont(option.font);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The 44 is the 8 + 18 + 10 pixels before the text plus 8 after it. The height is never
        // under 32, which matches OptionList's fallback row.
        return {option.fontMetrics.horizontalAdvance(index.data().toString()) + 44, std::max(32, option.fontMetrics.height() + 12)};
    }
};

// A picked option: its name, cut to kChipNameWidth, and the button that removes it.
QWidget* makeChip(const QString& full, QLabel** name, QToolButton** remove)
{
    // The caller owns the returned widget; `name` and `remove` are set to children inside it.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("multiSelectChip"));
    // Without WA_StyledBackground a plain QWidget would not paint the stylesheet's background and
    // border.
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names the object, so the border and background stay on the chip and do not
    // reach its label or button.
    box->setStyleSheet(QStringLiteral("QWidget#multiSelectChip { background: %1; border: 1px solid %2; border-radius: 4px; }")
                           .arg(AppTheme::surfaceColor().name(), AppTheme::strokeColor().name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 2, 2, 2);
    row->setSpacing(2);
    *name = new QLabel;
    (*name)->setTextFormat(Qt::PlainText);
    (*name)->setText((*name)->fontMetrics().elidedText(full, Qt::ElideRight, kChipNameWidth));
    (*name)->setAccessibleName(full);
    (*name)->setToolTip(plainToolTip(full));
    row->addWidget(*name);
    // The remove button also takes the full name as its accessible name, so each one is told apart
    // by the option it removes.
    auto* button = new IconButton(QStringLiteral("cancel"), 12);
    button->setObjectName(QStringLiteral("multiSelectRemove"));
    button->setAccessibleName(full);
    row->addWidget(button);
    *remove = button;
    return box;
}

} // namespace

MultiSelectBox::MultiSelectBox(QWidget* parent)
    : QWidget(parent), m_search(new TextBox), m_chipArea(new QWidget), m_list(new OptionList), m_noMatch(new QLabel)
{
    // Top to bottom: search field, chip line, option list, then the no-match line. refilter
    // decides which of the last two is visible.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_search->setObjectName(QStringLiteral("multiSelectSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(icons::icon(QStringLiteral("search"), AppTheme::secondaryTextColor()), QLineEdit::LeadingPosition);
    layout->addWidget(m_search);

    // The picked options sit on one line whose height is kept from the start, even while
    // nothing is picked: a pick never moves the list under the pointer, nor what follows
    // the box. A line too long for the width scrolls sideways (the wheel turns it), and the
    // newest pick is brought into view.
    m_chipLayout = new QHBoxLayout(m_chipArea);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(6);
    // The stretch stays last; rebuildChips inserts every chip before it, which keeps the chips
    // packed at the start.
    m_chipLayout->addStretch(1);
    m_chipArea->setObjectName(QStringLiteral("multiSelectChips"));
    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(QStringLiteral("multiSelectChipLine"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    // With widgetResizable the chip area fills the viewport and widens past it as chips are added,
    // which gives the hidden horizontal bar its range.
    m_chipScroll->setWidgetResizable(true);
    // Both bars stay hidden; the line moves only through the wheel filter and ensureWidgetVisible.
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chipScroll->setWidget(m_chipArea);
    m_chipArea->setAutoFillBackground(false);
    // The viewport's wheel events go to eventFilter, which turns them into sideways scrolling.
    m_chipScroll->viewport()->installEventFilter(this);
    {
        QLabel* probeName = nullptr;
        QToolButton* probeRemove = nullptr;
        QWidget* probe = makeChip(QStringLiteral("Ag"), &probeName, &probeRemove);
        // A throwaway chip measures the height one chip takes, and the line is fixed to it. The
        // line is then as tall when empty as when full. The probe is deleted right away.
        m_chipScroll->setFixedHeight(probe->sizeHint().height());
        delete probe;
    }
    layout->addWidget(m_chipScroll);

    m_list->setObjectName(QStringLiteral("multiSelectOptions"));
    // Every row has the same height, which is also what sizeHintForRow(0) assumes for the whole
    // list.
    m_list->setUniformItemSizes(true);
    // Selection only marks the current row; the picked state lives in each item's check state.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    // The delegate is parented to the list and goes with it.
    m_list->setItemDelegate(new OptionDelegate(m_list));
    // Mouse tracking keeps State_MouseOver current, so the hover tint follows the pointer.
    m_list->setMouseTracking(true);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: 1px solid %1; border-radius: 4px; }")
                              .arg(AppTheme::strokeColor().name()));
    // Key presses on the list reach eventFilter, where Space, Return and Enter toggle the current
    // row.
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { toggleRow(m_list->row(item)); });
    layout->addWidget(m_list);

    m_noMatch->setObjectName(QStringLiteral("multiSelectNoMatch"));
    m_noMatch->setTextFormat(Qt::PlainText);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->setMinimumHeight(48);
    QPalette palette = m_noMatch->palette();
    palette.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    m_noMatch->setPalette(palette);
    // The localised default; setNoMatchText replaces it.
    m_noMatch->setText(S::current().multiSelectNoMatch());
    layout->addWidget(m_noMatch);

    connect(m_search, &QLineEdit::textChanged, this, &MultiSelectBox::refilter);
    // At this point there are no names yet, so this first pass hides the list and shows the
    // no-match line.
    refilter();
}

void MultiSelectBox::setOptions(const QStringList& names, const QList<int>& picked)
{
    m_names = names;
    m_picked.clear();
    // Out-of-range positions and repeats are dropped and the order is kept. With three names, {2,
    // 5, 2, 0} becomes {2, 0}. No optionPicked or optionRemoved is emitted here.
    for (int i : picked) {
        if (i >= 0 && i < m_names.size() && !m_picked.contains(i))
            m_picked.append(i);
    }
    {
        // Blocked, so clearing the text does not trigger its own refilter. Only the one below
        // runs, after the chips are rebuilt.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    rebuildChips();
    refilter();
}

void MultiSelectBox::setHint(const QString& hint)
{
    m_search->setPlaceholderText(hint);
}

void MultiSelectBox::setNoMatchText(const QString& text)
{
    m_noMatch->setText(text);
}

QString MultiSelectBox::noMatchText() const
{
    return m_noMatch->text();
}

void MultiSelectBox::pick(int index)
{
    // Out-of-range and already picked positions are ignored without a signal.
    if (index < 0 || index >= m_names.size() || m_picked.contains(index))
        return;
    // Appended at the end, so chips and pickedOptions() stay in pick order.
    m_picked.append(index);
    rebuildChips();
    refilter();
    // Emitted last, so handlers already see the new pickedOptions() and chips.
    emit optionPicked(index);
}

void MultiSelectBox::remove(int index)
{
    // removeOne is false when `index` was not picked, so nothing changes and nothing is emitted.
    if (!m_picked.removeOne(index))
        return;
    rebuildChips();
    refilter();
    emit optionRemoved(index);
}

QList<QLabel*> MultiSelectBox::pickedLabels() const
{
    QList<QLabel*> list;
    // m_chips is rebuilt from m_picked in order, so this matches pickedOptions().
    for (const Chip& chip : m_chips)
        list.append(chip.name);
    return list;
}

QList<QToolButton*> MultiSelectBox::removeButtons() const
{
    QList<QToolButton*> list;
    for (const Chip& chip : m_chips)
        list.append(chip.remove);
    return list;
}

bool MultiSelectBox::eventFilter(QObject* watched, QEvent* event)
{
    if (m_chipScroll && watched == m_chipScroll->viewport() && event->type() == QEvent::Wheel) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        QScrollBar* bar = m_chipScroll->horizontalScrollBar();
        // The wheel is taken only while the line overflows. Otherwise false lets it go on to the
        // widgets around the box.
        if (bar->maximum() > 0) {
            // A horizontal delta wins; a plain vertical wheel moves the line too. One notch of 120
            // moves it 60 pixels toward the start.
            const int step = delta.x() != 0 ? delta.x() : delta.y();
            bar->setValue(bar->value() - step / 2);
            return true;
        }
        return false;
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With no current row the key is left to the list.
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentRow() >= 0) {
            toggleRow(m_list->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MultiSelectBox::refilter()
{
    QList<SuggestItem> items;
    items.reserve(m_names.size());
    // Items are built in option order, so the positions filterSuggestions returns are option
    // positions.
    for (const QString& name : std::as_const(m_names))
        items.append(SuggestItem{{}, name});
    m_shown = filterSuggestions(items, m_search->text());

    // The current row is kept by its number if the new list still has that many rows.
    const int current = m_list->currentRow();
    // Blocked while the list is cleared and refilled, so it emits no change signals in between.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int i : std::as_const(m_shown)) {
        auto* item = new QListWidgetItem(m_names[i]);
        item->setToolTip(plainToolTip(m_names[i]));
        // The box decides on a click; Qt's own toggling would do it twice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(m_picked.contains(i) ? Qt::Checked : Qt::Unchecked);
        m_list->addItem(item);
    }
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
    // Exactly one of the list and the no-match line shows.
    m_list->setVisible(!m_shown.isEmpty());
    m_noMatch->setVisible(m_shown.isEmpty());
    // The row count may have changed, so OptionList::sizeHint is read again.
    m_list->updateGeometry();
}

void MultiSelectBox::rebuildChips()
{
    for (const Chip& chip : std::as_const(m_chips)) {
        // A chip's own button may be what removes it.
        m_chipLayout->removeWidget(chip.box);
        // Hidden at once, because deleteLater only runs after this event.
        chip.box->hide();
        chip.box->deleteLater();
    }
    m_chips.clear();
    for (int index : std::as_const(m_picked)) {
        Chip chip;
        chip.index = index;
        chip.box = makeChip(m_names[index], &chip.name, &chip.remove);
        // The lambda captures the position, not the chip, so it still removes the right option
        // after later rebuilds.
        connect(chip.remove, &QToolButton::clicked, this, [this, index] { this->remove(index); });
        // Before the stretch that keeps the line at the start.
        m_chipLayout->insertWidget(m_chipLayout->count() - 1, chip.box);
        m_chips.append(chip);
    }
    if (m_chips.isEmpty())
        return;
    // Once the line has its new width.
    QPointer<QWidget> newest = m_chips.last().box;
    // A zero timer runs after the layout has given the line its new width, so the scroll range
    // already includes the newest chip.
    QTimer::singleShot(0, this, [this, newest] {
        if (newest)
            m_chipScroll->ensureWidgetVisible(newest, 0, 0);
    });
}

void MultiSelectBox::toggleRow(int row)
{
    // A row outside m_shown, such as -1 for no current row, is ignored.
    if (row < 0 || row >= m_shown.size())
        return;
    const int index = m_shown[row];
    if (m_picked.contains(index))
        remove(index);
    else
        pick(index);
}

} // namespace zorvu
