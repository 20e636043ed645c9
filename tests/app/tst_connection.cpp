/*
 * Drives ConnectionSequence against the primary and fallback hosts of FakeHosts and checks how it
 * probes them, retries the configuration call, renews the stored token and sends live reports.
 * Each test registers replies per path, starts a sequence, and then reads its signals, the notices
 * sent through errAlert, and the requests each host logged. init clears the hooks, puts the retry
 * delay and live interval back to their defaults and installs an empty token, so a test that
 * shortens the timings does not affect the next. The hooks in connectionHooks record the later
 * steps so that their order can be compared.
 */
#include "app/connection_sequence.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/service_config.h"
#include "fake_hosts.h"
#include "support/memory_token_store.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <mutex>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// A fresh in-memory token store holding `token`.
void useStoredToken(const QString& token)
{
    // The shared block is what the MemoryTokenStore reads, so filling it before handing it over
    // makes the token visible from the sequence's first read; an empty QString stores no token.
    auto stored = std::make_shared<MemoryTokenStore::Shared>();
    stored->token = token;
    setTokenStore(std::make_unique<MemoryTokenStore>(stored));
}

// Counts the emissions whose first argument equals text exactly; a notice with extra words around
// it does not count.
int countOf(const QSignalSpy& spy, const QString& text)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.value(0).toString() == text;
    return n;
}

// Measures the longest stretch in which the event loop did not run.
class Heartbeat {
public:
    // Each 10 ms timeout records how long it has been since the previous one; a tick that comes
    // 600 ms late leaves m_worst at 600. It measures only while the event loop runs, which the
    // QTRY macros keep doing.
    Heartbeat()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = qMax(m_worst, m_clock.restart());
        });
        m_timer.start(10);
    }
    qint64 worstGapMs() const { return m_worst; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tests set these lengths themselves; the program's own are one second between
        // attempts and an hour between live reports.
        QCOMPARE(ConnectionSequence::retryDelay(), std::chrono::milliseconds(1000));
        QCOMPARE(ConnectionSequence::liveInterval(), std::chrono::milliseconds(3600 * 1000));
    }

    void init()
    {
        // Resets every hook, so no lambda that captured a finished test's locals stays installed.
        connectionHooks() = {};
        ConnectionSequence::setRetryDelay(std::chrono::milliseconds(1000));
        ConnectionSequence::setLiveInterval(std::chrono::hours(1));
        useStoredToken(QString());
    }

    void retriesUntilTheConfigurationLoadsThenRunsTheStepsInOrder()
    {
        FakeHosts hosts;
        hosts.primary.on("/", probeOk());
        hosts.fallback.on("/", probeOk());
        // The primary fails the configuration with 500 and then 502, and only the third call
        // returns the envelope, so exactly three attempts are needed.
        hosts.primary.onSequence("/api/index/get_config",
                                 {FakeReply::withStatus(500), FakeReply::withStatus(502),
                                  envelope({{"left_adv_image", "http://127.0.0.1:1/adv.png"}, {"left_adv_url", "https://a.example/"}})});
        hosts.primary.on("/api/index/live", envelope({}));
        hosts.primary.on("/api/afdian/refresh_token",
                         envelope({{"member_id", 7}, {"token", "renewed"}, {"name", "n"}, {"expire", 1}, {"refreshExpire", 2}}));
        // The renewal request must carry this value as its authorization header, which is checked
        // below.
        useStoredToken(QStringLiteral("stored-token"));

        QStringList steps;
        // The version step records whether it received a context object; the expected list
        // requires a non-null one.
        connectionHooks().checkVersionUpdate = [&steps](QObject* context) { steps << (context ? "version" : "version without context"); };
        connectionHooks().findAwsFastestIP = [&steps] { steps << "fastest"; };
        connectionHooks().startPolling = [&steps] { steps << "poll"; };

        QSignalSpy notices(&errAlert(), &Notice::notified);
        ConnectionSequence sequence;
        connect(&sequence, &ConnectionSequence::advertisementChanged, this, [&steps] { steps << "advertisement"; });
        connect(&sequence, &ConnectionSequence::connected, this, [&steps] { steps << "rebuild"; });

        Heartbeat heartbeat;
        QElapsedTimer elapsed;
        elapsed.start();
        sequence.start();
        sequence.start(); // a second call starts nothing
        QTRY_VERIFY_WITH_TIMEOUT(sequence.isConnected(), 15000);

        // 3 attempts are two failures plus the success; each failure raises one kFailureNotice,
        // and with the 1000 ms retry delay the run takes at least 2 × 1000 ms.
        QCOMPARE(sequence.attempts(), 3);
        QCOMPARE(countOf(notices, QString::fromUtf8(ConnectionSequence::kFailureNotice)), 2);
        QVERIFY2(elapsed.elapsed() >= 2000, "each failed attempt waits 1 s before the next");
        // A blocking retry wait would stall it for the whole second; a loaded machine stalls it less.
        QVERIFY2(heartbeat.worstGapMs() < 1000,
                 qPrintable(QStringLiteral("the event loop stalled for %1 ms").arg(heartbeat.worstGapMs())));
        // Pins the order: version check, advertisement from left_adv_image, connected, then the
        // fastest-IP search and polling.
        QCOMPARE(steps, (QStringList{"version", "advertisement", "rebuild", "fastest", "poll"}));
        QCOMPARE(sequence.advertisementLink(), QStringLiteral("https://a.example/"));

        // Both probes answered, so the primary host served every attempt.
        QCOMPARE(hosts.primary.requestCountTo("/api/index/get_config"), 3);
        QCOMPARE(hosts.fallback.requestCountTo("/api/index/get_config"), 0);
        // The renewal may reach the host after connected, so the test waits for it rather than
        // reading the log at once.
        QVERIFY(hosts.primary.waitForRequestsTo("/api/afdian/refresh_token", 1));
        const auto renewal = hosts.primary.requestsTo("/api/afdian/refresh_token");
        QCOMPARE(renewal.size(), 1);
        QCOMPARE(renewal[0].header("authorization"), QByteArray("stored-token"));

        QVERIFY(hosts.primary.waitForRequestsTo("/api/index/live", 1));
        // With the default one-hour interval, 300 ms more shows that no second live report follows
        // the first.
        QTest::qWait(300);
        const auto live = hosts.primary.requestsTo("/api/index/live");
        QCOMPARE(live.size(), 1);
        QCOMPARE(live[0].method, QByteArray("POST"));
        QCOMPARE(live[0].field("init"), QStringLiteral("true"));
        QCOMPARE(live[0].field("version"), appVersionText());
        // Keeps the version comparison above from passing with both sides empty.
        QVERIFY(!appVersionText().isEmpty());
    }

    void withNeitherHostAnsweringTheProbeRetriesAlternateHosts()
    {
        // 50 ms between attempts keeps four alternations well inside the 20 s limit.
        ConnectionSequence::setRetryDelay(std::chrono::milliseconds(50));
        FakeHosts hosts;
        // The order is taken on the services' threads: counts read while the test waits can
        // miss a whole attempt on a loaded machine.
        auto order = std::make_shared<std::pair<std::mutex, QStringList>>();
        // Both hosts fail the probe with 503 and the configuration with 500, so no attempt can
        // succeed.
        for (auto [host, name] : {std::pair{&hosts.primary, "primary"}, std::pair{&hosts.fallback, "fallback"}}) {
            host->on("/", FakeReply::withStatus(503));
            host->onRequest("GET", "/api/index/get_config", [order, name = QString::fromLatin1(name)](const FakeRequest&) {
                std::lock_guard lock(order->first);
                order->second << name;
                return FakeReply::withStatus(500);
            });
        }
        // Copies the list under the lock, because the handlers append to it from the services'
        // threads.
        const auto configOrder = [order] {
            std::lock_guard lock(order->first);
            return order->second;
        };
        QSignalSpy notices(&errAlert(), &Notice::notified);
        auto sequence = std::make_unique<ConnectionSequence>();
        sequence->start();

        const QString config = QStringLiteral("/api/index/get_config");
        QTRY_VERIFY_WITH_TIMEOUT(configOrder().size() >= 4, 20000);
        // With neither probe answered, the attempts alternate between hosts, starting with the
        // primary.
        QCOMPARE(configOrder().mid(0, 4), (QStringList{"primary", "fallback", "primary", "fallback"}));
        QVERIFY(!sequence->isConnected());
        // Both the literal notice text and kFailureNotice must each have appeared at least three
        // times.
        QTRY_VERIFY(countOf(notices, QStringLiteral("所有API均不可用")) >= 3);
        QTRY_VERIFY(countOf(notices, QString::fromUtf8(ConnectionSequence::kFailureNotice)) >= 3);

        // Once the frame is gone the attempts stop.
        sequence.reset();
        // The first 300 ms lets a request already in flight arrive; the count taken after that
        // must not grow during the next 500 ms.
        QTest::qWait(300);
        const int before = hosts.primary.requestCountTo(config) + hosts.fallback.requestCountTo(config);
        QTest::qWait(500);
        QCOMPARE(hosts.primary.requestCountTo(config) + hosts.fallback.requestCountTo(config), before);
    }

    void hostsRedirectingInALoopAreAskedAFewTimesPerAttempt()
    {
        // 300 ms between attempts gives a floor on the elapsed time: n attempts span at least (n −
        // 1) × 300 ms.
        ConnectionSequence::setRetryDelay(std::chrono::milliseconds(300));
        FakeHosts hosts;
        // Every path on both hosts redirects to itself, so a request ends only when ApiClient's
        // redirect limit runs out.
        for (FakeService* host : {&hosts.primary, &hosts.fallback}) {
            for (const char* path : {"/", "/api/index/get_config"})
                host->on(path, FakeReply::withStatus(302).withHeader("Location", host->url(path).toString().toUtf8()));
        }
        auto sequence = std::make_unique<ConnectionSequence>();
        QElapsedTimer elapsed;
        elapsed.start();
        sequence->start();
        QTRY_VERIFY_WITH_TIMEOUT(sequence->attempts() >= 4, 20000);
        const int attempts = sequence->attempts();
        const qint64 ms = elapsed.elapsed();
        sequence.reset();
        QTest::qWait(300);

        // Every attempt before the last one has finished; the last may be part way.
        // On a loaded machine Qt may resend a request once when the service closes a kept-alive
        // connection under it: one more per attempt is still "a few times".
        const int perRequest = ApiClient::kMaxRedirects + 1;
        for (FakeService* host : {&hosts.primary, &hosts.fallback}) {
            const int probes = host->requestCountTo("/");
            QVERIFY2(probes >= (attempts - 1) * perRequest && probes <= attempts * (perRequest + 1),
                     qPrintable(QStringLiteral("%1 probe requests in %2 attempts").arg(probes).arg(attempts)));
        }
        const int configs = hosts.primary.requestCountTo("/api/index/get_config")
                            + hosts.fallback.requestCountTo("/api/index/get_config");
        // Summed over both hosts and bounded only from above, at attempts × (perRequest + 1).
        QVERIFY2(configs <= attempts * (perRequest + 1), qPrintable(QString::number(configs)));
        QVERIFY2(ms >= (attempts - 1) * 300, "a failed attempt waits before the next");
    }

    void advertisementComesFromTheConfiguration_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<bool>("shown");
        // Absent, empty and "close" all give no advertisement; only an address gives one
        // advertisementChanged.
        QTest::newRow("absent") << QJsonObject{} << false;
        QTest::newRow("empty") << QJsonObject{{"left_adv_image", ""}} << false;
        QTest::newRow("close") << QJsonObject{{"left_adv_image", "close"}} << false;
        QTest::newRow("address") << QJsonObject{{"left_adv_image", "https://img.example/a.png"}} << true;
    }
    void advertisementComesFromTheConfiguration()
    {
        QFETCH(QJsonObject, config);
        QFETCH(bool, shown);
        FakeHosts hosts;
        hosts.primary.on("/", probeOk());
        hosts.primary.on("/api/index/get_config", envelope(config));
        hosts.primary.on("/api/index/live", envelope({}));
        ConnectionSequence sequence;
        QSignalSpy advertisement(&sequence, &ConnectionSequence::advertisementChanged);
        QSignalSpy connected(&sequence, &ConnectionSequence::connected);
        sequence.start();
        // advertisementChanged comes before connected, as the order test shows, so once connected
        // arrives the spy count is final.
        QVERIFY(connected.wait(8000));
        QCOMPARE(advertisement.size(), shown ? 1 : 0);
        QCOMPARE(sequence.hasAdvertisement(), shown);
    }

    void liveReportRepeatsWithInitFalse()
    {
        // With a 100 ms interval, three reports arrive well within the 8 s wait.
        ConnectionSequence::setLiveInterval(std::chrono::milliseconds(100));
        FakeHosts hosts;
        hosts.primary.on("/", probeOk());
        hosts.primary.on("/api/index/get_config", envelope({}));
        hosts.primary.on("/api/index/live", envelope({}));
        ConnectionSequence sequence;
        sequence.start();
        QVERIFY(hosts.primary.waitForRequestsTo("/api/index/live", 3, 8000));
        const auto live = hosts.primary.requestsTo("/api/index/live");
        // Only the first report has init true; every later one, however many arrived, must have
        // false.
        QCOMPARE(live[0].field("init"), QStringLiteral("true"));
        for (qsizetype i = 1; i < live.size(); ++i)
            QCOMPARE(live[i].field("init"), QStringLiteral("false"));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
