/*
 * Posts the share-detail form through the shared API client and hands the raw reply unchanged to
 * the caller's callback.
 */
#include "core/net/share2_info.h"

#include "core/net/api_client.h"
#include "core/net/endpoints.h"

namespace zorvu::share2 {

void info(qint64 share2Id, QObject* context, HttpCallback done)
{
    getApiDio().post(QStringLiteral("api/share2/info"),
                     RequestBody::form({{QStringLiteral("share2_id"), QString::number(share2Id)}}), context,
                     std::move(done));
}

} // namespace zorvu::share2
