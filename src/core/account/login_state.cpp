/*
 * Keeps the login state in one long-lived notifier. The stored token is read, made current and
 * renewed through the refresh call; its reply either signs the user in, retries once, or signs
 * out. Sign-in and sign-out both mark the backup list stale, write the token store and only then
 * emit changed(). Sign-out also stops the port proxy through the stopper set at start-up. Every
 * done callback is wrapped by guardedBy with its context.
 */
#include "core/account/login_state.h"

#include "core/account/backup_list_mark.h"
#include "core/account/token_store.h"
#include "core/guarded_by.h"
#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"

namespace zorvu {

namespace {

// A function-local static, so the stopper exists before the first setLogoutPortStopper call; it
// stays empty until one is set.
PortStopper& portStopper()
{
    static PortStopper stopper;
    return stopper;
}

} // namespace

void setLogoutPortStopper(PortStopper stopper)
{
    portStopper() = std::move(stopper);
}

TokenUserNotifier::TokenUserNotifier(QObject* parent) : QObject(parent)
{
    // One hour: 3600 × 1000 = 3,600,000 ms.
    m_hourly.setInterval(3600 * 1000);
    connect(&m_hourly, &QTimer::timeout, this, [this] { refreshToken(true, {}); });
}

void TokenUserNotifier::setRenewalIntervalMs(int ms)
{
    m_hourly.setInterval(ms);
}

void TokenUserNotifier::initToken(QObject* context, Done done)
{
    Done finish = guardedBy(context, std::move(done));
    tokenStore().read(this, [this, finish](const QString& stored) {
        // Requests made while the first renewal runs already carry the stored token.
        setCurrentToken(stored);
        refreshToken(true, [this, finish](bool transportOk) {
            // The hourly timer starts only when the first renewal got through in transport; after
            // a transport failure no hourly renewals run.
            if (transportOk)
                m_hourly.start();
            finish();
        });
    });
}

void TokenUserNotifier::refreshToken(bool allowRepeat, std::function<void(bool)> done)
{
    auto finish = [done](bool transportOk) {
        if (done)
            done(transportOk);
    };
    // With no token there is nothing to renew, and this counts as a transport success, so
    // initToken still starts the timer.
    if (currentToken().isEmpty())
        return finish(true);
    getApiDio().post(QStringLiteral("/api/afdian/refresh_token"), RequestBody(), this,
                     [this, allowRepeat, finish](const HttpResult& result) {
        if (!result.ok()) {
            // The client has shown and logged the failure; nothing changes.
            ddErr(QStringLiteral("全局错误"), result.details());
            return finish(false);
        }
        QString error;
        const auto json = parseJsonObject(result.body, &error);
        const auto model = json ? HttpMapModel::fromJson(*json, &error) : std::nullopt;
        // An unreadable body is logged and reported as a transport success; the login stays as it
        // was.
        if (!model) {
            ddErr(QString(), error);
            return finish(true);
        }
        // Any service code other than 200 signs the user out.
        if (model->code != 200) {
            logout();
            return finish(true);
        }
        const QJsonValue token = model->content.value(QStringLiteral("token"));
        if (!isNull(token)) {
            const auto user = TokenMapModel::fromJson(model->content, &error);
            if (!user) {
                ddErr(QString(), error);
                return finish(true);
            }
            // finish runs only after the token store write completes, so callers see the new user
            // already saved.
            loginSuccess(*user, this, [finish] { finish(true); });
            return;
        }
        // No usable token: one more try, then give up on the login.
        if (allowRepeat)
            refreshToken(false, {});
        else
            logout();
        finish(true);
    });
}

void TokenUserNotifier::loginSuccess(const TokenMapModel& model, QObject* context, Done done)
{
    Done finish = guardedBy(context, std::move(done));
    setBackupListDirty(true);
    m_user = model;
    setCurrentToken(model.token);
    tokenStore().write(model.token, this, [this, finish] {
        emit changed();
        finish();
    });
}

void TokenUserNotifier::logout(QObject* context, Done done)
{
    Done finish = guardedBy(context, std::move(done));
    setBackupListDirty(true);
    m_user.reset();
    tokenStore().write(QString(), this, [this, finish] {
        // The current token is cleared only after the store write has finished.
        setCurrentToken(QString());
        // The level-80 login proxy runs with the old token: it must not outlive the login.
        const int port = int(Store::getInstance().integer(StoreKeys::velmoProxyPort80));
        auto notifyAll = [this, finish] {
            emit changed();
            finish();
        };
        // Without a stopper, listeners are told at once.
        if (portStopper())
            portStopper()(port, this, notifyAll);
        else
            notifyAll();
    });
}

void TokenUserNotifier::notify(QObject* context, Done done)
{
    Done finish = guardedBy(context, std::move(done));
    refreshToken(true, [this, finish](bool transportOk) {
        // A failed request ends here, as it ends initToken: the listeners hear nothing.
        if (transportOk)
            emit changed();
        finish();
    });
}

TokenUserNotifier& tokenUserNotifier()
{
    // Allocated with new and never deleted here, so it is not destroyed during static teardown.
    static auto* notifier = new TokenUserNotifier;
    return *notifier;
}

} // namespace zorvu
