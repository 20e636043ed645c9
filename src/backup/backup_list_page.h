#pragma once

#include "core/net/storage_calls.h"
#include "ui/content_dialog.h"
#include "ui/menu_flyout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zorvu {

class ContentDialog;
class Flyout;
class MenuFlyout;

// The user's cloud backups, of every client release: one card per backup with its release,
// name, time and content counts; renames in place, deletes after a confirmation and opens
// the restore dialog. Rows are the cached rows of backupList, so what the page writes into
// them (a new name, its own keys) shows in later lists until the next fetch.
class BackupListPage : public QWidget {
    Q_OBJECT
public:
    // The header stays at the top and the cards fill the rest of the page's height.
    explicit BackupListPage(QWidget* parent = nullptr);

    // Asks backupList for every row, prepares them and redraws; a failed fetch keeps the rows.
    void loadPageData();
    const BackupRows& rows() const { return m_rows; }

    static QString releaseLabel(int clientVersionType);
    // The names a count column's bubble lists: column 0 add-ons (kind 1), 1 accounts (the
    // distinct usernames of kind 3, first seen first), 2 textures (kind 4), 3 fonts (kind 5).
    static QStringList bubbleNames(const QJsonObject& row, int column);

    QLabel* headerLabel() const { return m_header; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* card(int row) const { return m_cards[row].card; }
    int cardCount() const { return m_cards.size(); }
    QLabel* clientLabel(int row) const { return m_cards[row].client; }
    QLabel* releaseLabelOf(int row) const { return m_cards[row].release; }
    QLabel* nameLabel(int row) const { return m_cards[row].name; }
    QToolButton* editButton(int row) const { return m_cards[row].edit; }
    QLineEdit* nameEdit(int row) const { return m_cards[row].field; }
    QLabel* timeLabel(int row) const { return m_cards[row].time; }
    QLabel* countLabel(int row, int column) const { return m_cards[row].counts[column]; }
    QToolButton* bubbleButton(int row, int column) const { return m_cards[row].bubbles[column]; }
    QPushButton* restoreButton(int row) const { return m_cards[row].restore; }
    QToolButton* moreButton(int row) const { return m_cards[row].more; }
    MenuFlyout* actionMenu() const { return m_menu; }
    Flyout* bubble() const { return m_bubble; }
    ContentDialog* deleteDialog() const { return m_deleteDialog; }

    // What the card's controls do.
    void startEdit(int row);
    // false when refused (too long).
    bool submitName(int row, const QString& text);
    void openBubble(int row, int column);
    void openActions(int row);
    void askDelete(int row);
    void restore(int row);

    static constexpr int kMaxBackups = 6;

signals:
    void redrawn();

private:
    struct CardWidgets {
        QWidget* card = nullptr;
        QLabel* client = nullptr;
        QLabel* release = nullptr;
        QLabel* name = nullptr;
        QToolButton* edit = nullptr;
        QLineEdit* field = nullptr;
        QLabel* time = nullptr;
        QList<QLabel*> counts;
        QList<QToolButton*> bubbles;
        QPushButton* restore = nullptr;
        QToolButton* more = nullptr;
    };

    void redraw();
    QWidget* buildCard(int index);
    void deleteBackup(qint64 id);

    BackupRows m_rows;
    QLabel* m_header;
    QScrollArea* m_scroll;
    QWidget* m_cardsHost = nullptr;
    QList<CardWidgets> m_cards;
    QPointer<Flyout> m_bubble;
    QPointer<MenuFlyout> m_menu;
    QPointer<ContentDialog> m_deleteDialog;
};

} // namespace zorvu
