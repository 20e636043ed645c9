#pragma once

#include "core/net/paged_list.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zorvu {

// One line of the service's realm login log.
struct RealmLoginRecord {
    QString realm;
    QString authAddr;
};

// The search behind the page: pages of 30 matches, asked for one at a time.
class RealmLoginLogSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    explicit RealmLoginLogSearch(QObject* parent = nullptr);

    // Typing sets the name without searching.
    void setRealm(const QString& realm) { m_realm = realm; }
    QString realm() const { return m_realm; }

    // Starts over with the current name and asks for its first page.
    void search();
    // Asks for the next page, unless a request is under way, the list is complete or the
    // name is empty.
    void loadMore();

    const QList<RealmLoginRecord>& records() const { return m_records; }
    QString emptyText() const { return m_emptyText; }
    int pageNumber() const { return m_pages.pageNumber(); }
    bool isEnd() const { return m_pages.isEnd(); }
    bool isReady() const { return m_pages.isReady(); }

    // The release family the service files a client version type under: 60, 70, 80 or 0.
    static int familyNumber(int clientVersionType);

signals:
    // The records, flags or empty-list text changed in a way the screen shows.
    void changed();

private:
    void received(const HttpResult& result);

    QString m_realm;
    QList<RealmLoginRecord> m_records;
    QString m_emptyText;
    // Each search starts over; replies of an older one are dropped.
    PagedListReader m_pages;
};

// Looks up a realm's logon address by the name the game shows.
class RealmLoginLogPage : public QWidget {
    Q_OBJECT
public:
    explicit RealmLoginLogPage(QWidget* parent = nullptr);

    RealmLoginLogSearch* search() const { return m_search; }
    QLineEdit* nameBox() const { return m_nameBox; }
    QPushButton* searchButton() const { return m_searchButton; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The record cards, in order.
    QList<QWidget*> cards() const { return m_cards; }

private:
    void rebuildList();

    RealmLoginLogSearch* m_search;
    QLineEdit* m_nameBox;
    QPushButton* m_searchButton;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QWidget* m_empty;
    QLabel* m_emptyText;
    QList<QWidget*> m_cards;
};

} // namespace zorvu
