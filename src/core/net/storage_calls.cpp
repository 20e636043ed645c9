#include "core/net/storage_calls.h"

#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"

#include <QPointer>

namespace zorvu {

void httpGetAwsDownloadUrlSingle(const QString& awsKey, QObject* context,
                                 std::function<void(std::optional<QString>)> done)
{
    getApiDio().post(
        QStringLiteral("api/backup/get_aws_download_url_single?open_zorvu_aws_proxy=0"),
        RequestBody::form({{QStringLiteral("aws_key"), awsKey}}), context,
        [done](const HttpResult& result) {
            if (!result.ok()) {
                done(std::nullopt);
                return;
            }
            // The reply holds a signed address: it stays out of the console and the log.
            QString why;
            const auto json = parseJsonObject(result.body, &why);
            using Reply = ApiResponse<QString>;
            const auto reply = json ? Reply::fromJson(*json,
                                                      [](const QJsonValue& content, std::optional<QString>& data) {
                                                          const QJsonObject o = content.toObject();
                                                          const QJsonValue url = o.value(QLatin1String("download_url"));
                                                          if (!content.isObject() || !url.isString()
                                                              || !o.value(QLatin1String("aws_key")).isString())
                                                              return false;
                                                          data = url.toString();
                                                          return true;
                                                      },
                                                      &why)
                                    : std::nullopt;
            if (!reply) {
                ddErr(QStringLiteral("get_aws_download_url_single"), why);
                done(std::nullopt);
                return;
            }
            done(reply->data);
        });
}

} // namespace zorvu
