/*
 * Runs the start-up connection: it picks an API host and loads the service configuration. If the
 * load fails, it posts a notice, advances the host index and tries again after retryDelay, with no
 * limit on attempts. Once the configuration loads, it runs the version-check hook, reads the
 * advertisement fields, initialises the login token and emits connected. It then runs the optional
 * fast-IP and polling hooks and sends a live report at once and after every liveInterval. Both
 * durations are file-wide values shared by every sequence, and they are read when a retry or the
 * live timer is set up.
 */
#include "app/connection_sequence.h"

#include "app/app_state.h"
#include "core/account/login_state.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/service_config.h"
#include "core/net/version_check.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>
#include <exception>

namespace zorvu::app {

namespace {

// The defaults are one second between attempts and one hour between live reports.
std::chrono::milliseconds g_retryDelay{1000};
std::chrono::milliseconds g_liveInterval{3600 * 1000};

// A step that may fail on its own without stopping the ones after it.
template <typename Fn>
void guardedStep(const QString& message, Fn&& fn)
{
    // Any exception is logged with the step's message and then dropped.
    try {
        fn();
    } catch (const std::exception& e) {
        ddErr(message, QString::fromUtf8(e.what()));
    } catch (...) {
        ddErr(message, QStringLiteral("unknown exception"));
    }
}

} // namespace

ConnectionHooks& connectionHooks()
{
    static ConnectionHooks hooks;
    return hooks;
}

QString appVersionText()
{
    // Start-up records the version once; before that (and in tools) the program's own.
    const QString& version = state().appVersion;
    return version.isEmpty() ? getVersion() : version;
}

void liveFn(bool init)
{
    // init is true only for the report sent right after connecting; the timer always sends false.
    const RequestBody body = RequestBody::form({{QStringLiteral("version"), appVersionText()},
                                                {QStringLiteral("init"), init ? QStringLiteral("true") : QStringLiteral("false")}});
    // The reply is not read; the API client has already reported a failure.
    getApiDio().post(QStringLiteral("api/index/live"), body, QCoreApplication::instance(), [](const HttpResult&) {});
}

ConnectionSequence::ConnectionSequence(QObject* parent) : QObject(parent) {}

std::chrono::milliseconds ConnectionSequence::retryDelay()
{
    return g_retryDelay;
}

void ConnectionSequence::setRetryDelay(std::chrono::milliseconds delay)
{
    g_retryDelay = delay;
}

std::chrono::milliseconds ConnectionSequence::liveInterval()
{
    return g_liveInterval;
}

void ConnectionSequence::setLiveInterval(std::chrono::milliseconds interval)
{
    g_liveInterval = interval;
}

bool ConnectionSequence::hasAdvertisement() const
{
    // The value "close" means no advertisement, just as an empty value does.
    return !m_advertisementImage.isEmpty() && m_advertisementImage != QLatin1String("close");
}

void ConnectionSequence::start()
{
    // Later calls do nothing, so each sequence has at most one retry chain and one live timer.
    if (m_started)
        return;
    m_started = true;
    attempt();
}

void ConnectionSequence::attempt()
{
    ++m_attempts;
    getOptimalApi(this, [this] {
        dd(QStringLiteral("当前可用API域名序号为  ") + QString::number(endpointIndex()));
        loadServiceConfig(this, [this](bool loaded) { onConfigLoaded(loaded); });
    });
}

void ConnectionSequence::onConfigLoaded(bool loaded)
{
    if (!loaded) {
        errAlert().add(QString::fromUtf8(kFailureNotice));
        // Only sticks when the next probe finds neither host: the probe prefers the primary.
        const int next = endpointIndex() + 1;
        // Index 0 becomes 1 and 1 becomes 2, while 2 gives 3, which is over 2 and wraps back to 1.
        setEndpointIndex(next > 2 ? 1 : next);
        QTimer::singleShot(g_retryDelay, this, &ConnectionSequence::attempt);
        return;
    }
    m_connected = true;
    runAfterConnect();
}

void ConnectionSequence::runAfterConnect()
{
    dd(QStringLiteral("服务器配置读取成功"));
    // A hook that is not set is skipped.
    if (const auto& check = connectionHooks().checkVersionUpdate)
        check(this);

    const QJsonObject& config = serverConfig();
    m_advertisementImage = config.value(QStringLiteral("left_adv_image")).toString();
    m_advertisementLink = config.value(QStringLiteral("left_adv_url")).toString();
    // The advertisement signal fires only when there is a picture to show.
    if (hasAdvertisement())
        emit advertisementChanged();

    guardedStep(QStringLiteral("tokenUserNotifier.initToken 异常"), [this] { tokenUserNotifier().initToken(this); });

    // connected is emitted after the token step, whether or not that step threw.
    emit connected();

    if (const auto& find = connectionHooks().findAwsFastestIP)
        find();
    if (const auto& poll = connectionHooks().startPolling)
        poll();

    guardedStep(QStringLiteral("liveFn异常"), [this] {
        liveFn(true);
        m_liveTimer = new QTimer(this);
        m_liveTimer->setInterval(g_liveInterval);
        connect(m_liveTimer, &QTimer::timeout, this, [] { liveFn(false); });
        m_liveTimer->start();
    });
}

} // namespace zorvu::app
