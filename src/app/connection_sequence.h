#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class QTimer;

namespace zorvu::app {

// Steps of the connection sequence that belong to features built elsewhere. Unset hooks
// are skipped; each runs in its place in the order and is not waited for.
struct ConnectionHooks {
    std::function<void(QObject* context)> checkVersionUpdate;
    std::function<void()> findAwsFastestIP;
    std::function<void()> startPolling;
};

ConnectionHooks& connectionHooks();

// The program's version as reported to the service and shown in the title.
QString appVersionText();

// Reports that the program runs: POST api/index/live with `version` and `init`. Nobody
// waits for it and its reply is not read; a failure shows the API client's notice.
void liveFn(bool init = false);

// The start-up conversation with the service: endpoint choice and configuration, retried
// without end until a configuration load succeeds; then, in this order, the version
// check, the left advertisement, the login renewal, the frame's rebuild, the fastest
// address with the download poll, and the hourly live report.
class ConnectionSequence : public QObject {
    Q_OBJECT
public:
    explicit ConnectionSequence(QObject* parent = nullptr);

    // The first attempt; later ones follow by themselves. Only the first call counts.
    void start();

    bool isConnected() const { return m_connected; }
    int attempts() const { return m_attempts; }

    // From the configuration: "" or "close" means no advertisement.
    QString advertisementImage() const { return m_advertisementImage; }
    QString advertisementLink() const { return m_advertisementLink; }
    bool hasAdvertisement() const;

    // The pause before the next attempt (1 s); it never blocks the interface thread.
    static std::chrono::milliseconds retryDelay();
    static void setRetryDelay(std::chrono::milliseconds delay);
    // The period of the live report (3600 s).
    static std::chrono::milliseconds liveInterval();
    static void setLiveInterval(std::chrono::milliseconds interval);

    static constexpr auto kFailureNotice = "无法与Zorvu服务器连接，正在启用备用方案";

signals:
    // The advertisement was read and is to be shown.
    void advertisementChanged();
    // The configuration is loaded: the frame rebuilds.
    void connected();

private:
    void attempt();
    void onConfigLoaded(bool loaded);
    void runAfterConnect();

    QTimer* m_liveTimer = nullptr;
    QString m_advertisementImage;
    QString m_advertisementLink;
    int m_attempts = 0;
    bool m_started = false;
    bool m_connected = false;
};

} // namespace zorvu::app
