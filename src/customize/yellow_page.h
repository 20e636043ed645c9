#pragma once

#include "core/net/paged_list.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace zorvu {

// The service's category number of a client release's resources; 0 for a type without.
int yellowCategory(int clientVersionType);

// The paging behind the resource page: pages of 30 items of one category, asked for one at
// a time until an empty page ends the list.
class YellowPageLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;
    static const QString kPath; // "api/yellow/page"

    explicit YellowPageLoader(int resourceCategory, QObject* parent = nullptr);

    int resourceCategory() const { return m_category; }
    // Asks for the next page, unless a request is under way or the list is complete.
    void loadMore();
    // A new configuration: starts again from page 0 with no items, for `resourceCategory`.
    // A reply still under way for the earlier one is dropped.
    void reconfigure(int resourceCategory);

    const QList<QJsonObject>& items() const { return m_items; }
    int pageNumber() const { return m_pages.pageNumber(); }
    bool isEnd() const { return m_pages.isEnd(); }
    bool isReady() const { return m_pages.isReady(); }

signals:
    void changed();

private:
    void received(const HttpResult& result);

    int m_category;
    QList<QJsonObject> m_items;
    PagedListReader m_pages;
};

// The resource downloads of the chosen client release: a card per resource, opening it in
// the browser or in the built-in download dialog. Scrolling to the very end loads more.
class YellowPage : public QWidget {
    Q_OBJECT
public:
    explicit YellowPage(int resourceCategory, QWidget* parent = nullptr);

    int resourceCategory() const { return m_loader->resourceCategory(); }
    // The shell shows the page again, maybe for another release.
    void setResourceCategory(int resourceCategory);

    YellowPageLoader* loader() const { return m_loader; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The resource cards, in item order.
    QList<QWidget*> cards() const { return m_cards; }

    // What a card's button does for `item`.
    void openItem(const QJsonObject& item);

private:
    void syncCards();
    QWidget* buildCard(const QJsonObject& item);

    YellowPageLoader* m_loader;
    QScrollArea* m_scroll;
    QVBoxLayout* m_cardList;
    QList<QWidget*> m_cards;
};

// The section-4 page for a client version type; nullptr for a type without resources.
QWidget* createYellowPage(int clientVersionType, QWidget* parent = nullptr);

} // namespace zorvu
