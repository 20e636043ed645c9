/*
 * A line edit that pops a filtered list of items below or above itself. The box owns a separate
 * frameless tool-tip list window; typing refills it through filterSuggestions, and m_shown maps
 * each visible row back to an index in m_items, so every row lookup goes through m_shown. The
 * arrow keys and the pointer move the current row, Return or a click chooses it, and losing focus,
 * being hidden or being disabled closes the list.
 */
#include "ui/auto_suggest_box.h"

#include "ui/app_theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>

namespace zorvu {

QList<int> filterSuggestions(const QList<SuggestItem>& items, const QString& typed)
{
    const QString wanted = typed.trimmed().toLower();
    QList<int> out;
    // Typing " Ab " against the labels "cab", "Xyz" and "ABC" gives the indexes 0 and 2.
    for (int i = 0; i < items.size(); ++i)
        if (wanted.isEmpty() || items[i].label.toLower().contains(wanted))
            out << i;
    return out;
}

// The list has no parent because it is a window of its own, so the destructor deletes it.
AutoSuggestBox::AutoSuggestBox(QWidget* parent) : TextBox({}, parent), m_list(new QListWidget)
{
    // A tool-tip window never takes the keyboard, so the box keeps it while the list shows.
    m_list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_list->setAttribute(Qt::WA_ShowWithoutActivating);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: 1px solid %2; border-radius: 4px; }"
                                         "QListWidget::item { padding: 6px 10px; color: %3; }"
                                         "QListWidget::item:selected, QListWidget::item:hover { background: rgba(255,255,255,20); }")
                              .arg(AppTheme::surfaceColor().name(), AppTheme::strokeColor().name(),
                                   AppTheme::textColor().name()));
    // Only user edits open the list; a setText() from code, as in chooseSuggestion(), does not.
    connect(this, &QLineEdit::textEdited, this, [this] { showSuggestions(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseSuggestion(m_list->row(item)); });
    // Row changes during refill are blocked by the signal blocker, so itemFocused reports only
    // moves made by key or pointer.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_shown.size())
            emit itemFocused(m_items[m_shown[row]].value);
    });
    // Hovering moves the current row, so the keys and the pointer share one selection.
    connect(m_list, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { m_list->setCurrentItem(item); });
}

AutoSuggestBox::~AutoSuggestBox()
{
    delete m_list;
}

void AutoSuggestBox::setItems(const QList<SuggestItem>& items)
{
    m_items = items;
    // An open list is refilled so that m_shown matches the new items; a closed one is refilled
    // when it is next shown.
    if (suggestionsVisible())
        refill();
}

QList<SuggestItem> AutoSuggestBox::suggestions() const
{
    QList<SuggestItem> out;
    for (int i : filterSuggestions(m_items, text()))
        out << m_items[i];
    return out;
}

void AutoSuggestBox::refill()
{
    m_shown = filterSuggestions(m_items, text());
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int i : m_shown)
        m_list->addItem(m_items[i].label);
    // No row is current after a refill, so Return goes to the text box until the user moves into
    // the list.
    m_list->setCurrentRow(-1);
}

void AutoSuggestBox::showSuggestions()
{
    if (!isEnabled() || !isVisible())
        return;
    refill();
    if (m_shown.isEmpty()) {
        m_list->hide();
        return;
    }
    // The first row's height stands for every row (sizes are uniform), 32 if unknown, and at most
    // 8 rows show. Twelve matches at 30 pixels give 8*30+4 = 244.
    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : 32;
    const int rows = std::min<int>(int(m_shown.size()), 8);
    QPoint below = mapToGlobal(QPoint(0, height() + 2));
    QSize size(width(), rows * rowHeight + 4);
    // Above the box when the screen has no room below.
    if (const QScreen* s = screen(); s && below.y() + size.height() > s->availableGeometry().bottom())
        below.setY(mapToGlobal(QPoint(0, 0)).y() - size.height() - 2);
    m_list->setGeometry(QRect(below, size));
    m_list->show();
    m_list->raise();
}

void AutoSuggestBox::hideSuggestions()
{
    m_list->hide();
}

bool AutoSuggestBox::suggestionsVisible() const
{
    return m_list->isVisible();
}

void AutoSuggestBox::chooseSuggestion(int row)
{
    if (!isEnabled() || row < 0 || row >= m_shown.size())
        return;
    const SuggestItem item = m_items[m_shown[row]];
    hideSuggestions();
    setText(item.label);
    emit chosen(item.value);
}

void AutoSuggestBox::keyPressEvent(QKeyEvent* event)
{
    if (suggestionsVisible()) {
        const int rows = m_list->count();
        switch (event->key()) {
        case Qt::Key_Down:
            // Down wraps from the last row to the first; from no current row (-1) it goes to row
            // 0.
            m_list->setCurrentRow((m_list->currentRow() + 1) % rows);
            return;
        case Qt::Key_Up:
            // Up from the first row, or from no current row, jumps to the last row.
            m_list->setCurrentRow(m_list->currentRow() <= 0 ? rows - 1 : m_list->currentRow() - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_list->currentRow() >= 0) {
                chooseSuggestion(m_list->currentRow());
                return;
            }
            // With no current row, Return falls through to the text box's own handling.
            break;
        case Qt::Key_Escape:
            hideSuggestions();
            return;
        default:
            break;
        }
    } else if (event->key() == Qt::Key_Down) {
        // With the list closed, Down opens it for the current text.
        showSuggestions();
        return;
    }
    TextBox::keyPressEvent(event);
}

void AutoSuggestBox::focusOutEvent(QFocusEvent* event)
{
    hideSuggestions();
    TextBox::focusOutEvent(event);
}

void AutoSuggestBox::changeEvent(QEvent* event)
{
    // Disabling closes the list; showSuggestions() and chooseSuggestion() also do nothing while
    // the box is disabled.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        hideSuggestions();
    TextBox::changeEvent(event);
}

void AutoSuggestBox::hideEvent(QHideEvent* event)
{
    hideSuggestions();
    TextBox::hideEvent(event);
}

} // namespace zorvu
