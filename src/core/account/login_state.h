#pragma once

#include "core/account/token_map_model.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace zorvu {

// Stops whatever of ours listens on a port, then calls done (while context lives). The
// platform layer provides it at start-up; core cannot reach the process table itself.
using PortStopper = std::function<void(int port, QObject* context, std::function<void()> done)>;
void setLogoutPortStopper(PortStopper stopper);

// The login state: the signed-in user (none while signed out), the token that travels
// with every service request, its renewal at start and every hour. changed() tells the
// listeners of every sign-in, sign-out and renewal. Everything runs on the interface
// thread; done callbacks run only while their context lives.
class TokenUserNotifier final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;

    explicit TokenUserNotifier(QObject* parent = nullptr);

    const std::optional<TokenMapModel>& user() const { return m_user; }

    // Once, after the first configuration load: takes the stored token, renews it and,
    // unless that renewal failed in transport, renews every hour from then on.
    void initToken(QObject* context = nullptr, Done done = {});
    void loginSuccess(const TokenMapModel& model, QObject* context = nullptr, Done done = {});
    void logout(QObject* context = nullptr, Done done = {});
    // Renews, then tells the listeners even when nothing changed.
    void notify(QObject* context = nullptr, Done done = {});

    bool renewalScheduled() const { return m_hourly.isActive(); }
    void setRenewalIntervalMs(int ms);
    int renewalIntervalMs() const { return m_hourly.interval(); }

signals:
    void changed();

private:
    // done(false) when the request failed in transport.
    void refreshToken(bool allowRepeat, std::function<void(bool)> done);

    std::optional<TokenMapModel> m_user;
    QTimer m_hourly;
};

TokenUserNotifier& tokenUserNotifier();

} // namespace zorvu
