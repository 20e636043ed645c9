#pragma once

#include "core/net/http.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>

namespace zorvu {

// The paging behind the share lists: rows of one filter a page at a time, from page 0,
// one request at a time, until an empty page ends the list. Which path and fields a page
// is asked with is the list's business: it hands a request that reads its filter when
// called. Widget-free.
class SharePageLoader : public QObject {
    Q_OBJECT
public:
    // Sends the request for page `pageNum`; done runs while context lives.
    using PageRequest = std::function<void(int pageNum, QObject* context, HttpCallback done)>;

    // Runs on each row as its page arrives, before it joins the rows (texts a card shows
    // that the row only implies).
    using RowPreparer = std::function<void(QJsonObject& row)>;

    explicit SharePageLoader(PageRequest request, QObject* parent = nullptr);

    void setRowPreparer(RowPreparer preparer) { m_prepare = std::move(preparer); }

    // Starts over at page 0 with no rows and asks at once. A reply to an earlier request
    // (a filter, order or search text left behind) is dropped when it comes, so it neither
    // joins the new rows nor holds back the new first page.
    void reload();
    // Asks for the next page, unless a request is under way or the list is complete.
    void loadMore();

    const QList<QJsonObject>& rows() const { return m_rows; }
    // A row changed here (a count raised after an install); no signal.
    void replaceRow(qsizetype index, const QJsonObject& row);
    int pageNumber() const { return m_pageNumber; }
    bool isEnd() const { return m_end; }
    bool isBusy() const { return m_busy; }
    // A reply of the current load has come, whatever it said.
    bool hasAnswered() const { return m_answered; }

signals:
    // Rows or state changed.
    void changed();

private:
    void received(int generation, const HttpResult& result);

    PageRequest m_request;
    RowPreparer m_prepare;
    QList<QJsonObject> m_rows;
    int m_pageNumber = 0;
    int m_generation = 0;
    bool m_end = false;
    bool m_busy = false;
    bool m_answered = false;
};

} // namespace zorvu
