#include "sharing/share_page_loader.h"

#include "core/net/envelopes.h"

#include <QJsonArray>

namespace zorvu {

SharePageLoader::SharePageLoader(PageRequest request, QObject* parent) : QObject(parent), m_request(std::move(request))
{
}

void SharePageLoader::reload()
{
    ++m_generation;
    m_rows.clear();
    m_pageNumber = 0;
    m_end = false;
    m_busy = false;
    m_answered = false;
    emit changed();
    loadMore();
}

void SharePageLoader::loadMore()
{
    if (m_end || m_busy)
        return;
    m_busy = true;
    const int generation = m_generation;
    m_request(m_pageNumber, this, [this, generation](const HttpResult& result) { received(generation, result); });
}

void SharePageLoader::replaceRow(qsizetype index, const QJsonObject& row)
{
    if (index >= 0 && index < m_rows.size())
        m_rows[index] = row;
}

void SharePageLoader::received(int generation, const HttpResult& result)
{
    if (generation != m_generation)
        return;
    m_busy = false;
    m_answered = true;
    const std::optional<HttpMapModel> reply = readMapReply(result);
    if (!reply) {
        // Shown by the API client or logged by the reader; the next scroll to the end asks
        // again.
        emit changed();
        return;
    }
    // A reply without a list, whatever its code, ends the list like an empty page.
    const QJsonArray list = reply->content.value(QStringLiteral("list")).toArray();
    if (list.isEmpty()) {
        m_end = true;
    } else {
        ++m_pageNumber;
        for (const QJsonValue& row : list) {
            if (!row.isObject())
                continue;
            QJsonObject object = row.toObject();
            if (m_prepare)
                m_prepare(object);
            m_rows.append(object);
        }
    }
    emit changed();
}

} // namespace zorvu
