#pragma once

#include "core/net/http.h"

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QObject;

namespace zorvu {

// Where a list stands that the service hands out a page at a time: "page_num" counts from
// 0, "page_size" is fixed, a page's rows are the content's "list". One request is out at a
// time; an empty page ends the list; a restart drops the replies to what was asked before.
// The owner keeps the rows.
class PagedListReader {
public:
    explicit PagedListReader(int pageSize) : m_pageSize(pageSize) {}

    int pageNumber() const { return m_pageNumber; }
    bool isEnd() const { return m_end; }
    bool isReady() const { return m_ready; }

    // Back to page 0 of a list not ended, ready to ask.
    void restart();
    // Takes the turn to ask for the next page: false while a request is out or once the list
    // has ended. Once ended it stays not ready until a restart: nothing more to ask for.
    bool takeTurn();
    // Asks `path` for the current page with `fields`, then the page's number and size.
    // `reply` hears only replies of the current run, while `context` (which keeps this
    // reader) lives.
    void post(const QString& path, QList<QPair<QString, QString>> fields, QObject* context, HttpCallback reply);
    // Reads a reply and gives the turn back. nullopt when the request failed (the API client
    // has shown it): nothing changed. Otherwise the page's rows: none for a reply that
    // cannot be read (logged) and for the end of the list.
    std::optional<QJsonArray> read(const HttpResult& result);

private:
    int m_pageSize;
    int m_pageNumber = 0;
    bool m_end = false;
    bool m_ready = true;
    int m_generation = 0;
};

} // namespace zorvu
