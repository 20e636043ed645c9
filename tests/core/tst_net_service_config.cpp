/*
 * Checks loadServiceConfig against the fake hosts. The checks cover when it reports true or false,
 * what it leaves in serverConfig and server177Slide, when it asks for slides, when the load
 * notifier fires and which notices it raises. Each test builds its own TwoHosts and runs one or
 * more Load helpers, reading the global config state between them, so each later load in a test
 * starts from what the earlier ones left. The slides request is made only when the config switches
 * slide 177 on, and its failure does not fail the load.
 */
#include "net_fixture.h"

#include "core/net/service_config.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

const QString kConfig = QStringLiteral("/api/index/get_config");
const QString kSlides = QStringLiteral("/api/slide/data");

// Gives an empty object for JSON that is not an object, so each expected value is written as an
// object.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Holds one call of loadServiceConfig: its verdict, how long the verdict took to arrive and a
// slides snapshot taken at each notifier signal.
struct Load {
    std::optional<bool> loaded;
    qint64 elapsedMs = 0;
    // What the slides held when the listeners heard of the load.
    QList<QJsonObject> slidesSeen;

    bool run(int ms = 5000)
    {
        // Both the listener connection and the load callback are tied to this object, which is
        // destroyed when run returns, so the listening ends with the run.
        QObject context;
        auto connection = QObject::connect(&serverLoadConfigNotifier(), &Counter::notified, &context,
                                           [this] { slidesSeen << server177Slide(); });
        QElapsedTimer timer;
        timer.start();
        loadServiceConfig(&context, [this, &timer](bool ok) {
            loaded = ok;
            elapsedMs = timer.elapsed();
        });
        // True only when the callback came within ms; the verdict itself stays in loaded.
        return QTest::qWaitFor([this] { return loaded.has_value(); }, ms);
    }
};

} // namespace

class TestNetServiceConfig : public QObject {
    Q_OBJECT

private slots:
    void loadsWithAndWithoutSlides();
    void codeIsNotLookedAt();
    void failedSlidesKeepTheEarlierOnes();
    void failuresReturnFalse();
    void loadRebuildsTheClientsOnTheCurrentIndex();
};

void TestNetServiceConfig::loadsWithAndWithoutSlides()
{
    TwoHosts hosts;
    hosts.primary.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"open_slide_177":"off","home_page_url":"h"}})")));
    Load first;
    QVERIFY(first.run());
    QCOMPARE(*first.loaded, true);
    // serverConfig holds the content object as it came, not the whole envelope.
    QCOMPARE(serverConfig(), parse(R"({"open_slide_177":"off","home_page_url":"h"})"));
    // With slide 177 switched off the notifier still fires once, and no slides request goes out.
    QCOMPARE(first.slidesSeen.size(), 1);
    QCOMPARE(hosts.primary.requestCountTo(kSlides), 0);

    hosts.primary.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"open_slide_177":"on"}})")));
    hosts.primary.on("POST", kSlides, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"banner_1":{"image":"b1.png","url":"off"}}})")));
    Load second;
    QVERIFY(second.run());
    QCOMPARE(*second.loaded, true);
    // A new load replaces the config whole, so home_page_url from the first load is gone.
    QCOMPARE(serverConfig(), parse(R"({"open_slide_177":"on"})"));
    const QJsonObject slides = parse(R"({"banner_1":{"image":"b1.png","url":"off"}})");
    QCOMPARE(server177Slide(), slides);
    // Listeners hear of the load once, after the slides are in.
    QCOMPARE(second.slidesSeen, QList<QJsonObject>{slides});
    const FakeRequest request = hosts.primary.requestsTo(kSlides).value(0);
    // The slides request names slide 177 in its c0_id field.
    QCOMPARE(request.field("c0_id"), QString("177"));
}

void TestNetServiceConfig::codeIsNotLookedAt()
{
    TwoHosts hosts;
    hosts.primary.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"a":"1"}})")));
    Load warmUp;
    QVERIFY(warmUp.run() && *warmUp.loaded);

    // Code 500 with no content still loads true, leaves an empty config and raises no notice,
    // while code 1000 below does raise one.
    hosts.primary.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":500,"msg":"down"})")));
    NoticeWatch quiet;
    Load empty;
    QVERIFY(empty.run());
    QCOMPARE(*empty.loaded, true);
    QCOMPARE(serverConfig(), QJsonObject());
    QCOMPARE(quiet.spy.count(), 0);

    hosts.primary.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":1000,"msg":"维护中","content":{"b":"2"}})")));
    NoticeWatch told;
    Load withNotice;
    QVERIFY(withNotice.run());
    QCOMPARE(*withNotice.loaded, true);
    QCOMPARE(serverConfig(), parse(R"({"b":"2"})"));
    // The server's msg goes into the notice after a fixed prefix, and content is still taken as
    // the new config.
    QCOMPARE(told.texts(), QStringList{QStringLiteral("操作失败:维护中")});
}

void TestNetServiceConfig::failedSlidesKeepTheEarlierOnes()
{
    TwoHosts hosts;
    hosts.primary.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"open_slide_177":"on"}})")));
    hosts.primary.on("POST", kSlides, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"banner_2":{"image":"x","url":"y"}}})")));
    Load first;
    QVERIFY(first.run() && *first.loaded);
    const QJsonObject earlier = server177Slide();
    QVERIFY(!earlier.isEmpty());

    // Two kinds of broken slides reply: an HTTP error, and an envelope whose content is an array
    // rather than an object. Both must leave the earlier slides in place.
    for (const FakeReply& broken : {FakeReply::withStatus(500), FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":[]})"))}) {
        hosts.primary.on("POST", kSlides, broken);
        Load again;
        QVERIFY(again.run());
        QCOMPARE(*again.loaded, true);
        QCOMPARE(server177Slide(), earlier);
        // The notifier still fires exactly once per load.
        QCOMPARE(again.slidesSeen.size(), 1);
    }
}

void TestNetServiceConfig::failuresReturnFalse()
{
    TwoHosts hosts;
    hosts.primary.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"kept":"yes"}})")));
    Load good;
    QVERIFY(good.run() && *good.loaded);
    const QJsonObject kept = serverConfig();

    int notified = 0;
    QObject listener;
    connect(&serverLoadConfigNotifier(), &Counter::notified, &listener, [&] { ++notified; });

    // A failed request: noticed by the client, answered after the pause.
    hosts.primary.on("GET", kConfig, FakeReply::withStatus(503));
    NoticeWatch notices;
    Load failed;
    QVERIFY(failed.run());
    QCOMPARE(*failed.loaded, false);
    // The false verdict is held back by the failure pause, 200 ms here, which is the value the
    // last test restores.
    QVERIFY2(failed.elapsedMs >= 200, qPrintable(QString::number(failed.elapsedMs)));
    QCOMPARE(notices.spy.count(), 1);
    QVERIFY(notices.texts().value(0).startsWith(QStringLiteral("API网络错误:")));

    // Replies that are no envelope: false at once.
    for (const QByteArray& body : {QByteArray("[1,2]"), QByteArray(R"({"code":200,"msg":"","content":"text"})"),
                                   QByteArray(R"({"code":200})")}) {
        hosts.primary.on("GET", kConfig, FakeReply::json(body));
        Load bad;
        QVERIFY(bad.run());
        QCOMPARE(*bad.loaded, false);
    }
    // Failed loads keep the config from the last good load and never fire the notifier.
    QCOMPARE(serverConfig(), kept);
    QCOMPARE(notified, 0);
}

void TestNetServiceConfig::loadRebuildsTheClientsOnTheCurrentIndex()
{
    TwoHosts hosts;
    hosts.primary.on("GET", kConfig, FakeReply::withStatus(503));
    hosts.fallback.on("GET", kConfig, FakeReply::json(QByteArray(R"({"code":200,"msg":"","content":{"from":"fallback"}})")));
    hosts.fallback.on("/static/p.png", FakeReply::bytes("P"));
    // With no pause after a failure, the primary's 503 is answered at once.
    setServiceConfigFailurePauseMs(0);
    Load onPrimary;
    QVERIFY(onPrimary.run());
    QCOMPARE(*onPrimary.loaded, false);

    // The home frame moves the index on and tries again: the built clients must follow.
    setEndpointIndex(2);
    Load onFallback;
    QVERIFY(onFallback.run());
    QCOMPARE(*onFallback.loaded, true);
    QCOMPARE(serverConfig().value("from").toString(), QString("fallback"));
    Outcome picture;
    // The download client built for the new index resolves the bare name under /static/ on the
    // fallback host, the only host that serves p.png.
    getDownloadDio().get("p.png", nullptr, picture.callback());
    QVERIFY(picture.wait());
    QCOMPARE(picture.result->body, QByteArray("P"));
    // Puts back the 200 ms pause for the tests that run after this one.
    setServiceConfigFailurePauseMs(200);
}

QTEST_GUILESS_MAIN(TestNetServiceConfig)
#include "tst_net_service_config.moc"
