#pragma once

// The category lists of add-on and macro shares, fetched once per run and kept.

#include "core/net/http.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace zorvu {

struct CategoryListResult {
    bool failed = false;   // the request failed in transport (the API client showed it)
    QString error;
    QJsonArray list;       // the cached categories ("id", "name", "icon"), maybe empty
};
using CategoryListDone = std::function<void(const CategoryListResult&)>;

// One cached list behind a path answered with a list of categories. Only a reply with
// code 200 fills it, and then it is never asked again; another code, a reply that cannot
// be read (its reason raised as a notice) or a transport failure keeps the list, and the
// next call asks again. Calls made while a request is under way share it; the request
// belongs to the cache, so a caller gone meanwhile does not end it.
class CategoryListCache : public QObject {
    Q_OBJECT
public:
    explicit CategoryListCache(QString path, QObject* parent = nullptr)
        : QObject(parent), m_path(std::move(path))
    {
    }

    // done runs later, while context lives.
    void get(QObject* context, CategoryListDone done);
    bool isFilled() const { return m_filled; }

private:
    struct Waiter {
        QPointer<QObject> context;
        CategoryListDone done;
    };
    void settle(const HttpResult& result);

    QString m_path;
    QJsonArray m_list;
    bool m_filled = false;
    bool m_asking = false;
    QList<Waiter> m_waiters;
};

// "api/share_category/list": the add-on categories.
void shareCategoryList(QObject* context, CategoryListDone done);
// "api/macro/category_list": the macro categories.
void macroCategoryList(QObject* context, CategoryListDone done);

} // namespace zorvu
