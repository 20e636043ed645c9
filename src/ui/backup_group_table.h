#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zorvu {

class CheckBox;
class ContentDialog;
class Flyout;

// The content-group table of the backup dialogs: a header row, then one row per group with
// its tick, its title followed by a count and a small button that opens a bubble with the
// group's list, a caption under the title, an optional size column and a status. The
// upload dialog shows sizes; the restore dialog leaves the size column out. Texts are
// plain text; the table keeps no state of its own beyond what its owner sets.
class BackupGroupTable : public QWidget {
    Q_OBJECT
public:
    // A bubble list is at most this high; longer lists scroll.
    static constexpr int kListMaxHeight = 500;

    // `sizeHeader` null: no size column.
    BackupGroupTable(const QString& contentHeader, const QString& sizeHeader, const QString& statusHeader,
                     QWidget* parent = nullptr);

    // Adds a row and returns its number (0, 1, ...).
    int addRow(const QString& title, const QString& caption);
    int rowCount() const { return m_rows.size(); }
    bool hasSizeColumn() const { return m_hasSize; }

    // Setters change what is shown without emitting anything.
    void setTicked(int row, bool on);
    void setTickEnabled(int row, bool on);
    void setCount(int row, const QString& count);
    void setSize(int row, const QString& size);
    void setStatus(int row, const QString& status);
    // The bubble's list: names, or names each with a tick of its own (entryToggled).
    void setNames(int row, const QStringList& names);
    void setTickedNames(int row, const QList<QPair<QString, bool>>& entries);

    // Opens the row's bubble beside its list button.
    void openList(int row);
    // The open bubble, if any, and its entries' ticks (empty for a plain list).
    Flyout* listFlyout() const;
    QList<CheckBox*> listTicks() const;
    QStringList listTexts() const;

    CheckBox* tick(int row) const;
    QLabel* titleLabel(int row) const;
    QLabel* countLabel(int row) const;
    QLabel* captionLabel(int row) const;
    QLabel* sizeLabel(int row) const;   // null without a size column
    QLabel* statusLabel(int row) const;
    QToolButton* listButton(int row) const;

    // Bytes as megabytes with two decimals: "12.34 MB".
    static QString megabytes(qint64 bytes);

signals:
    void tickToggled(int row, bool on);
    void entryToggled(int row, int entry, bool on);

private:
    struct Row {
        CheckBox* tick = nullptr;
        QLabel* title = nullptr;
        QLabel* count = nullptr;
        QToolButton* list = nullptr;
        QLabel* caption = nullptr;
        QLabel* size = nullptr;
        QLabel* status = nullptr;
        QList<QPair<QString, bool>> entries;
        bool ticked = false;   // entries carry ticks
    };
    void fillList();

    QGridLayout* m_grid;
    QList<Row> m_rows;
    bool m_hasSize;
    int m_statusColumn;
    QPointer<Flyout> m_flyout;
    QPointer<QVBoxLayout> m_listLayout;
    int m_listRow = -1;
};

// The body of a backup dialog: an icon and a title line above the table, which it takes.
QWidget* backupDialogBody(const QString& iconName, const QString& title, BackupGroupTable* table, qreal dpr);

// The buttons of a dialog around the table: `closeText` first, then the primary action, the
// default. A click only reports: the dialog ends when its run allows. Set a footer widget
// before, so that it stays in front.
void setBackupDialogButtons(ContentDialog* dialog, const QString& closeText, const QString& primaryText);

// Passes the table's ticks on while `context` lives: a group's to `groupTicked`, an entry's
// of `accountsRow` to `accountTicked`.
void connectBackupTicks(BackupGroupTable* table, QObject* context, int accountsRow,
                        std::function<void(int row, bool on)> groupTicked,
                        std::function<void(int entry, bool on)> accountTicked);

} // namespace zorvu
