/*
 * Tracks the position in a paged list and sends each page request through the API client with the
 * paging fields appended. takeTurn clears the ready flag and read sets it again, so the two
 * bracket one request. A generation number, raised by restart, tags each request so that older
 * replies are dropped.
 */
#include "core/net/paged_list.h"

#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"

namespace zorvu {

void PagedListReader::restart()
{
    ++m_generation;
    m_pageNumber = 0;
    m_end = false;
    m_ready = true;
}

bool PagedListReader::takeTurn()
{
    if (!m_ready)
        return false;
    m_ready = false;
    // Once the list has ended, the flag stays cleared, so the reader is not ready until a restart.
    return !m_end;
}

void PagedListReader::post(const QString& path, QList<QPair<QString, QString>> fields, QObject* context,
                           HttpCallback reply)
{
    fields.append({QStringLiteral("page_num"), QString::number(m_pageNumber)});
    fields.append({QStringLiteral("page_size"), QString::number(m_pageSize)});
    const int generation = m_generation;
    getApiDio().post(path, RequestBody::form(fields), context,
                     [this, generation, reply = std::move(reply)](const HttpResult& result) {
                         if (generation == m_generation)
                             reply(result);
                     });
}

std::optional<QJsonArray> PagedListReader::read(const HttpResult& result)
{
    m_ready = true;
    if (!result.ok())
        return std::nullopt;
    const std::optional<HttpMapModel> envelope = readMapReply(result);
    if (!envelope)
        return QJsonArray();
    const QJsonArray list = envelope->content.value(QStringLiteral("list")).toArray();
    // Only a page with rows advances the number; an empty page ends the list.
    if (list.isEmpty())
        m_end = true;
    else
        ++m_pageNumber;
    return list;
}

} // namespace zorvu
