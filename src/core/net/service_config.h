#pragma once

#include "core/notifier.h"

#include <QJsonObject>

#include <functional>

namespace zorvu {

// Notified at the end of every successful configuration load.
class ServerLoadConfigNotifier final : public Counter {
    Q_OBJECT
public:
    using Counter::Counter;
};

// The service configuration: empty until the first successful load, then replaced as a
// whole by each one. Read the values at the moment they are needed.
const QJsonObject& serverConfig();
// Banner slots by name ("banner_1" ...), each {"image", "url"}; empty until fetched.
const QJsonObject& server177Slide();
ServerLoadConfigNotifier& serverLoadConfigNotifier();

// One attempt: marks both service clients for rebuilding, fetches the configuration and,
// when it asks for them, the banner slides. done(true) once loaded; done(false) 200 ms
// after a failed request or at once for an unreadable reply. done runs while context lives.
void loadServiceConfig(QObject* context, std::function<void(bool loaded)> done);

// How long a failed request holds the answer back (tests shorten it).
void setServiceConfigFailurePauseMs(int ms);

} // namespace zorvu
