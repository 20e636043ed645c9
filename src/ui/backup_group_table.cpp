/*
 * Builds the backup dialogs' group table on one grid: grid row 0 holds the headers, and each
 * addRow call fills the next grid row with a tick, a title cell, an optional size label and a
 * status label. It records those widgets in m_rows so the setters and accessors can reach them by
 * row number. A row's names are kept in its entries list. openList keeps one Flyout at a time, and
 * fillList draws the open row's entries into it, again whenever setNames or setTickedNames changes
 * that row. The free functions place the table in a dialog body, set the dialog's buttons and
 * route the table's signals.
 */
#include "ui/backup_group_table.h"

#include "core/files/native_names.h"

#include "ui/app_theme.h"
#include "ui/combo_box.h"
#include "ui/content_dialog.h"
#include "ui/flyout.h"
#include "ui/icons.h"
#include "ui/plain_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Every cell label is made here with plain-text format, so names set later are never read as
// markup. `secondary` dims the label by changing only its palette's WindowText colour.
QLabel* plainCellLabel(const QString& text, TextStyle style, bool secondary = false)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(style));
    if (secondary) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
        label->setPalette(p);
    }
    return label;
}

} // namespace

// A null size header means no size column, but an empty non-null one still makes a column with a
// blank header. The status column follows from that: column 3 after a size column, otherwise
// column 2, so no empty column is left between them.
BackupGroupTable::BackupGroupTable(const QString& contentHeader, const QString& sizeHeader,
                                   const QString& statusHeader, QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_hasSize(!sizeHeader.isNull()), m_statusColumn(m_hasSize ? 3 : 2)
{
    setObjectName(QStringLiteral("backupGroupTable"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(14);
    m_grid->setColumnMinimumWidth(0, 24);
    m_grid->setColumnStretch(1, 1);
    if (m_hasSize)
        m_grid->setColumnMinimumWidth(2, 96);
    m_grid->setColumnMinimumWidth(m_statusColumn, 96);
    // Column 0's header is an empty label above the ticks; column 1 takes all spare width.
    m_grid->addWidget(plainCellLabel(QString(), TextStyle::BodyStrong), 0, 0);
    m_grid->addWidget(plainCellLabel(contentHeader, TextStyle::BodyStrong), 0, 1);
    if (m_hasSize)
        m_grid->addWidget(plainCellLabel(sizeHeader, TextStyle::BodyStrong), 0, 2);
    m_grid->addWidget(plainCellLabel(statusHeader, TextStyle::BodyStrong), 0, m_statusColumn);
}

int BackupGroupTable::addRow(const QString& title, const QString& caption)
{
    // The row number is the row's index in m_rows, and its grid row is one more because grid row 0
    // holds the headers. For example, the third row added gets number 2 on grid row 3.
    const int number = m_rows.size();
    const int gridRow = number + 1;
    Row row;
    row.tick = new CheckBox;
    // Object names carry the row number, so each cell widget can be found by name.
    row.tick->setObjectName(QStringLiteral("groupTick%1").arg(number));
    row.tick->setChecked(true);
    // The lambda captures the row number, so tickToggled reports which row changed.
    connect(row.tick, &CheckBox::toggled, this, [this, number](bool on) { emit tickToggled(number, on); });
    m_grid->addWidget(row.tick, gridRow, 0, Qt::AlignTop);

    auto* cell = new QWidget;
    auto* cellLayout = new QVBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    cellLayout->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    row.title = plainCellLabel(title, TextStyle::BodyStrong);
    row.count = plainCellLabel(QString(), TextStyle::Body);
    row.count->setObjectName(QStringLiteral("groupCount%1").arg(number));
    row.list = new QToolButton;
    row.list->setObjectName(QStringLiteral("groupList%1").arg(number));
    row.list->setAutoRaise(true);
    row.list->setIcon(icons::icon(QStringLiteral("bulleted_list"), AppTheme::textColor()));
    row.list->setIconSize(QSize(14, 14));
    row.list->setCursor(Qt::PointingHandCursor);
    connect(row.list, &QToolButton::clicked, this, [this, number] { openList(number); });
    line->addWidget(row.title);
    line->addWidget(row.count);
    line->addWidget(row.list);
    line->addStretch(1);
    cellLayout->addLayout(line);
    row.caption = plainCellLabel(caption, TextStyle::Caption, true);
    cellLayout->addWidget(row.caption);
    m_grid->addWidget(cell, gridRow, 1);

    // Without a size column, row.size stays null; setSize checks for that, and sizeLabel returns
    // it.
    if (m_hasSize) {
        row.size = plainCellLabel(QString(), TextStyle::Body);
        row.size->setObjectName(QStringLiteral("groupSize%1").arg(number));
        m_grid->addWidget(row.size, gridRow, 2, Qt::AlignTop);
    }
    row.status = plainCellLabel(QString(), TextStyle::Body);
    row.status->setObjectName(QStringLiteral("groupStatus%1").arg(number));
    m_grid->addWidget(row.status, gridRow, m_statusColumn, Qt::AlignTop);
    // The row is appended only after its widgets are placed, so `number` still equals its new
    // index.
    m_rows.append(row);
    return number;
}

void BackupGroupTable::setTicked(int row, bool on)
{
    // The blocker keeps setChecked from emitting toggled, so the owner's own update never comes
    // back to it as tickToggled.
    QSignalBlocker block(m_rows[row].tick);
    m_rows[row].tick->setChecked(on);
}

void BackupGroupTable::setTickEnabled(int row, bool on)
{
    m_rows[row].tick->setEnabled(on);
}

void BackupGroupTable::setCount(int row, const QString& count)
{
    m_rows[row].count->setText(count);
}

void BackupGroupTable::setSize(int row, const QString& size)
{
    if (m_rows[row].size)
        m_rows[row].size->setText(size);
}

void BackupGroupTable::setStatus(int row, const QString& status)
{
    m_rows[row].status->setText(status);
}

void BackupGroupTable::setNames(int row, const QStringList& names)
{
    Row& r = m_rows[row];
    // Plain names are stored with a false tick that is never shown; ticked = false makes fillList
    // draw labels instead of boxes. A bubble already open on this row is redrawn at once.
    r.entries.clear();
    for (const QString& name : names)
        r.entries.append({name, false});
    r.ticked = false;
    if (m_listRow == row)
        fillList();
}

void BackupGroupTable::setTickedNames(int row, const QList<QPair<QString, bool>>& entries)
{
    Row& r = m_rows[row];
    // Redraws an open bubble for this row, and fillList keeps its boxes in place when the names
    // are unchanged.
    r.entries = entries;
    r.ticked = true;
    if (m_listRow == row)
        fillList();
}

void BackupGroupTable::openList(int row)
{
    // Only one bubble exists at a time: the previous one is scheduled for deletion before a new
    // one is built.
    if (m_flyout)
        m_flyout->deleteLater();
    m_flyout = new Flyout(this);
    m_flyout->setObjectName(QStringLiteral("groupListFlyout"));
    m_flyout->setPlacement(FlyoutPlacement::Right);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    // m_listLayout lives inside the scroll area's inner widget; fillList fills it and measures
    // that widget.
    m_listLayout = new QVBoxLayout(inner);
    m_listLayout->setContentsMargins(4, 4, 12, 4);
    m_listLayout->setSpacing(6);
    scroll->setWidget(inner);
    m_flyout->setContent(scroll);
    m_listRow = row;
    fillList();
    // The handler compares against the flyout it was made for. An older bubble that closes after
    // openList has replaced it must not reset m_listRow, which now belongs to the new bubble.
    connect(m_flyout, &Flyout::closed, this, [this, flyout = m_flyout.data()] {
        if (m_flyout == flyout)
            m_listRow = -1;
    });
    m_flyout->showAt(m_rows[row].list);
}

void BackupGroupTable::fillList()
{
    // Does nothing while no bubble layout exists or no row is open.
    if (!m_listLayout || m_listRow < 0)
        return;
    const Row& r = m_rows[m_listRow];
    QList<QWidget*> old;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (QWidget* w = m_listLayout->itemAt(i)->widget())
            old << w;
    // Same entries with ticks: update them in place, so a click keeps its box.
    if (r.ticked && old.size() == r.entries.size()) {
        bool same = true;
        // The boxes match only when each widget is a CheckBox whose text equals its entry's name,
        // escaped the same way as when the box was built. Any other widget, or a differing name,
        // falls through to a full rebuild.
        for (int i = 0; i < old.size() && same; ++i) {
            auto* box = qobject_cast<CheckBox*>(old[i]);
            same = box && box->text() == escapeMnemonic(shownName(r.entries[i].first));
        }
        if (same) {
            for (int i = 0; i < old.size(); ++i) {
                auto* box = static_cast<CheckBox*>(old[i]);
                // Blocked so that putting the stored state back does not emit entryToggled.
                QSignalBlocker block(box);
                box->setChecked(r.entries[i].second);
            }
            return;
        }
    }
    // Deleting the old widgets also removes them from the layout before the new ones are added.
    qDeleteAll(old);
    // The row and the index `i` are captured by value, so each box keeps reporting its own row and
    // entry even after m_listRow moves to another row.
    const int row = m_listRow;
    for (int i = 0; i < r.entries.size(); ++i) {
        if (r.ticked) {
            auto* box = new CheckBox(escapeMnemonic(shownName(r.entries[i].first)));
            box->setChecked(r.entries[i].second);
            connect(box, &CheckBox::toggled, this, [this, row, i](bool on) { emit entryToggled(row, i, on); });
            m_listLayout->addWidget(box);
        } else {
            m_listLayout->addWidget(plainCellLabel(shownName(r.entries[i].first), TextStyle::Body));
        }
    }
    // An empty list shows one dimmed dash instead of an empty bubble.
    if (r.entries.isEmpty())
        m_listLayout->addWidget(plainCellLabel(QStringLiteral("-"), TextStyle::Body, true));
    // As tall as the list up to the cap, and wide enough for the longest name beside the bar.
    if (QWidget* inner = m_listLayout->parentWidget()) {
        inner->adjustSize();
        if (auto* scroll = qobject_cast<QScrollArea*>(m_flyout ? m_flyout->content() : nullptr)) {
            const QSize hint = inner->sizeHint();
            // If the inner widget's hint is 700 high, the scroll area is fixed at 500 and scrolls;
            // if it is 120, the area is fixed at 120.
            scroll->setFixedHeight(std::min(hint.height(), kListMaxHeight));
            // The scroll bar's width is added so long names are not hidden under it, and the total
            // is capped at 480.
            scroll->setMinimumWidth(std::min(hint.width() + scroll->verticalScrollBar()->sizeHint().width(), 480));
        }
        if (m_flyout)
            m_flyout->adjustSize();
    }
}

Flyout* BackupGroupTable::listFlyout() const
{
    return m_flyout;
}

// Only CheckBox widgets are collected, so a plain list, or the dash shown for an empty one, gives
// an empty list.
QList<CheckBox*> BackupGroupTable::listTicks() const
{
    QList<CheckBox*> boxes;
    if (!m_listLayout)
        return boxes;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto* box = qobject_cast<CheckBox*>(m_listLayout->itemAt(i)->widget()))
            boxes << box;
    return boxes;
}

// Reads the open row's stored entries, not the widgets, so the names come back as stored, without
// display escaping.
QStringList BackupGroupTable::listTexts() const
{
    QStringList texts;
    if (!m_listLayout || m_listRow < 0)
        return texts;
    for (const auto& entry : m_rows[m_listRow].entries)
        texts << entry.first;
    return texts;
}

CheckBox* BackupGroupTable::tick(int row) const
{
    return m_rows[row].tick;
}

QLabel* BackupGroupTable::titleLabel(int row) const
{
    return m_rows[row].title;
}

QLabel* BackupGroupTable::countLabel(int row) const
{
    return m_rows[row].count;
}

QLabel* BackupGroupTable::captionLabel(int row) const
{
    return m_rows[row].caption;
}

QLabel* BackupGroupTable::sizeLabel(int row) const
{
    return m_rows[row].size;
}

QLabel* BackupGroupTable::statusLabel(int row) const
{
    return m_rows[row].status;
}

QToolButton* BackupGroupTable::listButton(int row) const
{
    return m_rows[row].list;
}

// Adding the table to the body's layout makes the body its parent. The icon is drawn 24 pixels
// high in the current accent's normal colour at the given device pixel ratio.
QWidget* backupDialogBody(const QString& iconName, const QString& title, BackupGroupTable* table, qreal dpr)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap(iconName, 24, AppTheme::currentAccent().normal, dpr));
    auto* titleLabel = new QLabel(title);
    titleLabel->setFont(AppTheme::textFont(TextStyle::Subtitle));
    heading->addWidget(icon);
    heading->addWidget(titleLabel);
    heading->addStretch(1);
    layout->addLayout(heading);
    layout->addWidget(table);
    return body;
}

void setBackupDialogButtons(ContentDialog* dialog, const QString& closeText, const QString& primaryText)
{
    dialog->setCloseButtonText(closeText);
    dialog->setPrimaryButtonText(primaryText);
    dialog->setDefaultButton(ContentDialog::Result::Primary);
    dialog->setCloseButtonFirst(true);
    // With this off, a button click does not end the dialog by itself.
    dialog->setClosesOnButton(false);
}

void connectBackupTicks(BackupGroupTable* table, QObject* context, int accountsRow,
                        std::function<void(int row, bool on)> groupTicked,
                        std::function<void(int entry, bool on)> accountTicked)
{
    QObject::connect(table, &BackupGroupTable::tickToggled, context, std::move(groupTicked));
    // entryToggled from any row other than accountsRow is dropped; the row number is removed
    // before accountTicked is called.
    QObject::connect(table, &BackupGroupTable::entryToggled, context,
                     [accountsRow, accountTicked = std::move(accountTicked)](int row, int entry, bool on) {
                         if (row == accountsRow)
                             accountTicked(entry, on);
                     });
}

QString BackupGroupTable::megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

} // namespace zorvu
