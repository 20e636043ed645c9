#include "core/net/service_config.h"

#include "core/guarded_by.h"
#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"

#include <QTimer>

namespace zorvu {

namespace {

struct ServiceConfigState {
    QJsonObject config;
    QJsonObject slides;
    int failurePauseMs = 200;
};

ServiceConfigState& state()
{
    static ServiceConfigState s;
    return s;
}

// A caller that went away hears nothing; the state changes all the same.
using Reply = std::function<void(bool loaded)>;

void finishLoad(const Reply& reply)
{
    serverLoadConfigNotifier().notify();
    reply(true);
}

void fetchSlides(const Reply& reply)
{
    getApiDio().post(QStringLiteral("api/slide/data"), RequestBody::form({{QStringLiteral("c0_id"), QStringLiteral("177")}}),
                     &serverLoadConfigNotifier(), [reply](const HttpResult& result) {
        if (result.ok()) {
            QString error;
            const auto json = parseJsonObject(result.body, &error);
            const auto model = json ? HttpMapModel::fromJson(*json, &error) : std::nullopt;
            if (model)
                state().slides = model->content;
            else
                ddErr(QString(), error);
        } else {
            ddErr(QString(), result.details());
        }
        // A failed slide fetch keeps the earlier slides and still counts as loaded.
        finishLoad(reply);
    });
}

} // namespace

const QJsonObject& serverConfig()
{
    return state().config;
}

const QJsonObject& server177Slide()
{
    return state().slides;
}

ServerLoadConfigNotifier& serverLoadConfigNotifier()
{
    static auto* notifier = new ServerLoadConfigNotifier;
    return *notifier;
}

void setServiceConfigFailurePauseMs(int ms)
{
    state().failurePauseMs = ms;
}

void loadServiceConfig(QObject* context, std::function<void(bool)> done)
{
    markClientsForRebuild();
    const Reply reply = guardedBy(context, std::move(done));
    getApiDio().get(QStringLiteral("api/index/get_config"), &serverLoadConfigNotifier(),
                    [reply](const HttpResult& result) {
        if (!result.ok()) {
            ddErr(QString(), result.details());
            // Paused without blocking the interface: the next attempt must not follow at once.
            QTimer::singleShot(state().failurePauseMs, &serverLoadConfigNotifier(), [reply] { reply(false); });
            return;
        }
        QString error;
        const auto json = parseJsonObject(result.body, &error);
        const auto model = json ? HttpMapModel::fromJson(*json, &error) : std::nullopt;
        if (!model) {
            ddErr(QString(), error);
            reply(false);
            return;
        }
        // The code is not looked at: whatever content came is the configuration.
        state().config = model->content;
        if (model->content.value(QStringLiteral("open_slide_177")).toString() == QLatin1String("on"))
            fetchSlides(reply);
        else
            finishLoad(reply);
    });
}

} // namespace zorvu
