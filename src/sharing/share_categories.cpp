/*
 * Serves each category list from a CategoryListCache tied to one path. get answers from the cached
 * list when it is filled, and otherwise queues the caller and sends at most one request. settle
 * then hands a single result to every queued caller whose context still exists. Two process-wide
 * caches, made on first use, back the two public functions.
 */
#include "sharing/share_categories.h"

#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"

#include <QTimer>

namespace zorvu {

void CategoryListCache::get(QObject* context, CategoryListDone done)
{
    if (m_filled) {
        CategoryListResult r;
        r.list = m_list;
        // Even a cached list is delivered through a zero-delay timer, so done always runs after
        // get returns, and it is skipped if context is destroyed first.
        QTimer::singleShot(0, context, [done, r] { done(r); });
        return;
    }
    m_waiters.append({QPointer<QObject>(context), std::move(done)});
    // A request is already out, and its settle will answer this waiter too.
    if (m_asking)
        return;
    m_asking = true;
    // The reply is bound to the cache itself, not to any caller's context, so callers going away
    // never cancel it.
    getApiDio().post(m_path, RequestBody(), this, [this](const HttpResult& result) { settle(result); });
}

void CategoryListCache::settle(const HttpResult& result)
{
    m_asking = false;
    CategoryListResult r;
    if (!result.ok()) {
        r.failed = true;
        r.error = result.description();
    } else {
        QString why;
        const auto reply = readListReply(result, &why);
        if (!reply) {
            errAlert().add(why);
        } else if (reply->code == 200) {
            m_list = reply->content;
            m_filled = true;
        }
        // A refusal (any other code) is not the list: asked again next time.
    }
    // m_list is only ever set together with m_filled, so on any failure this list is empty.
    r.list = m_list;
    // The queue is emptied before callbacks run, so a done that calls get again queues for a fresh
    // request instead of being answered twice.
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.done(r);
    }
}

namespace {

// Process-wide, kept until exit.
CategoryListCache& shareCategories()
{
    static auto* cache = new CategoryListCache(QStringLiteral("api/share_category/list"));
    return *cache;
}

CategoryListCache& macroCategories()
{
    static auto* cache = new CategoryListCache(QStringLiteral("api/macro/category_list"));
    return *cache;
}

} // namespace

void shareCategoryList(QObject* context, CategoryListDone done)
{
    shareCategories().get(context, std::move(done));
}

void macroCategoryList(QObject* context, CategoryListDone done)
{
    macroCategories().get(context, std::move(done));
}

} // namespace zorvu
