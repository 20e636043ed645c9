// Banners, the slide strip and the picture pager against a fake service, with a manual clock.

#include "manual_timer_source.h"
#include "support/download_fixture.h"
#include "support/fake_service.h"
#include "support/two_hosts.h"

#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/service_config.h"
#include "ui/carousel.h"
#include "ui/cached_image.h"
#include "ui/promo_views.h"
#include "ui/web_link.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// Encodes a 30×10 blue image as PNG in memory, to serve as image bytes.
QByteArray png()
{
    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// c0_id is the slide's category. The tests use 178 for slides the strip keeps, and other values
// for slides it drops.
QJsonObject slide(int category, const QString& image, const QString& url)
{
    return {{"c0_id", category}, {"image", image}, {"url", url}};
}

// Wraps slides in the service envelope with code 200.
FakeReply slidesReply(const QJsonArray& slides)
{
    return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", slides}});
}

} // namespace

class TestPromoViews : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Resets the cached slide list and the notifier's closed state, so one test's strip cannot
        // affect the next.
        resetSlideCacheForTest();
        slideNotifier().resetForTest();
    }
    // Clears any recording opener, whose list is local to the test that installed it.
    void cleanup() { setWebOpener(nullptr); }

    void bannerFollowsConfiguration();

    void oneSlideStaysTwoTurnAndWrap();
    void slidesWithoutCategoryCloseTheStrip();
    void transportFailureLetsTheNextStripAsk();
    void newStripOpensAtTheSlideBuiltLast();
    void closeIconClosesForTheRun();

    void pagerOpensAtInitialIndex();
};

// Loads the configuration with the given banner slots from the fake host.
static bool loadBanners(TwoHosts& hosts, const QJsonObject& bannerSlots)
{
    // The config reply turns on open_slide_177, and slide/data returns the banner slots. The
    // function waits up to 10 s and returns true only if the callback reported success.
    hosts.primary.on("GET", "/api/index/get_config",
                     FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""},
                                                 {"content", QJsonObject{{QStringLiteral("open_slide_177"), QJsonValue("on")}}}}));
    hosts.primary.on("POST", "/api/slide/data",
                     FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", bannerSlots}}));
    std::optional<bool> loaded;
    QObject context;
    loadServiceConfig(&context, [&loaded](bool ok) { loaded = ok; });
    return QTest::qWaitFor([&loaded] { return loaded.has_value(); }, 10000) && *loaded;
}

void TestPromoViews::bannerFollowsConfiguration()
{
    TwoHosts hosts;
    hosts.primary.on("/static/b.png", FakeReply::bytes(png(), "image/png"));
    // The url "off" keeps the slot hidden.
    const QJsonObject off{{"banner_1", QJsonObject{{"image", "b.png"}, {"url", "off"}}}};
    QVERIFY(loadBanners(hosts, off));

    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* banner = new SetBannerPage("banner_1");
    auto* other = new SetBannerPage("banner_2");
    layout->addWidget(banner);
    layout->addWidget(other);
    layout->addStretch();
    page.resize(800, 600);
    page.show();
    QVERIFY(!banner->isBannerVisible());
    // A hidden banner takes no height.
    QCOMPARE(banner->height(), 0);
    QVERIFY(!other->isBannerVisible());

    // A reload that gives the slot a link shows it on the open page.
    QVERIFY(loadBanners(hosts, {{"banner_1", QJsonObject{{"image", "b.png"}, {"url", "https://promo.example/x"}}}}));
    // The reload shows the banner on the already open page, without a new page.
    QTRY_VERIFY(banner->isBannerVisible());
    QVERIFY(!other->isBannerVisible());
    // The height is kHeight plus 10, and the picture sits at y = 10, so the 10 px is space above
    // the picture.
    QTRY_COMPARE(banner->height(), SetBannerPage::kHeight + 10);
    // The address is the host base, then /static/, then the image name from the slot.
    QCOMPARE(banner->picture()->address(), hosts.primary.baseUrl() + "/static/b.png");
    QCOMPARE(banner->picture()->y(), 10);
    QTRY_VERIFY_WITH_TIMEOUT(banner->picture()->isLoaded(), 10000);
    // Saves a screenshot into the build directory.
    QVERIFY(page.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/banner.png")));

    QStringList opened;
    setWebOpener([&](const QUrl& url) { opened << url.toString(); return true; });
    QTest::mouseClick(banner->picture(), Qt::LeftButton);
    QCOMPARE(opened, QStringList{"https://promo.example/x"});

    // Switching back to "off" hides the banner and collapses it to zero height.
    QVERIFY(loadBanners(hosts, off));
    QTRY_VERIFY(!banner->isBannerVisible());
    QTRY_COMPARE(banner->height(), 0);
}

void TestPromoViews::oneSlideStaysTwoTurnAndWrap()
{
    ManualTimerSource clock;
    ScopedTimerSource scoped(clock);
    TwoHosts hosts;
    hosts.primary.on("/static/s1.png", FakeReply::bytes(png(), "image/png"));
    hosts.primary.on("/static/s2.png", FakeReply::bytes(png(), "image/png"));
    // The middle slide has category 9 and is dropped, leaving 2 slides.
    hosts.primary.on("POST", "/api/slide/list",
                     slidesReply({slide(178, "s1.png", "https://a.example/1"), slide(9, "x.png", "https://x"),
                                  slide(178, "s2.png", "https://a.example/2")}));

    SlidePage strip;
    strip.resize(800, 88);
    QTRY_VERIFY_WITH_TIMEOUT(strip.isLoaded(), 10000);
    QCOMPARE(strip.carousel()->count(), 2);
    QVERIFY(strip.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/slide_strip.png")));
    QCOMPARE(strip.carousel()->currentIndex(), 0);
    QCOMPARE(qobject_cast<CachedImage*>(strip.carousel()->page(1))->address(),
             hosts.primary.baseUrl() + "/static/s2.png");
    // The strip turns every 5000 ms: at 4999 it still shows slide 0, at 5000 it moves to 1, and
    // 5000 more wraps back to 0. slideIndex() follows the turns.
    clock.advance(4999ms);
    QCOMPARE(strip.carousel()->currentIndex(), 0);
    clock.advance(1ms);
    QTRY_COMPARE(strip.carousel()->currentIndex(), 1);
    clock.advance(5000ms);
    QTRY_COMPARE(strip.carousel()->currentIndex(), 0);
    QCOMPARE(slideIndex(), 0);

    // A click opens the current slide's link.
    QStringList opened;
    setWebOpener([&](const QUrl& url) { opened << url.toString(); return true; });
    // A click in the middle of the strip opens the link of the current slide, index 0.
    QTest::mouseClick(strip.carousel(), Qt::LeftButton, {}, QPoint(400, 40));
    QCOMPARE(opened, QStringList{"https://a.example/1"});
    // The list was fetched once for the whole strip.
    QCOMPARE(hosts.primary.requestCountTo("/api/slide/list"), 1);

    // One slide: no timer, no turn.
    resetSlideCacheForTest();
    hosts.primary.on("POST", "/api/slide/list", slidesReply({slide(178, "s1.png", "https://a.example/1")}));
    SlidePage single;
    QTRY_VERIFY_WITH_TIMEOUT(single.isLoaded(), 10000);
    // With one slide no turn timer is added, so the pending count does not grow and the index
    // stays 0 after 20 s.
    const auto pending = clock.pendingCount();
    clock.advance(20000ms);
    QCOMPARE(single.carousel()->currentIndex(), 0);
    QVERIFY(clock.pendingCount() <= pending);
}

void TestPromoViews::slidesWithoutCategoryCloseTheStrip()
{
    TwoHosts hosts;
    // The only slide has category 5, so no slide is kept and the strip closes.
    hosts.primary.on("POST", "/api/slide/list", slidesReply({slide(5, "s.png", "https://x")}));
    QWidget shell;
    auto* layout = new QVBoxLayout(&shell);
    QWidget* box = slideBox();
    layout->addWidget(box);
    // Before the reply arrives, the box either already has a height or reserves a 108 px minimum.
    QCOMPARE(box->height() > 0 || box->minimumHeight() == 108, true);
    QTRY_VERIFY_WITH_TIMEOUT(slideNotifier().closed(), 10000);
    // A closed box collapses to a zero maximum height and holds no strip.
    QCOMPARE(box->maximumHeight(), 0);
    QVERIFY(box->findChildren<SlidePage*>().isEmpty());
    // Later shells build no strip and ask nothing.
    QWidget* later = slideBox();
    QCOMPARE(later->maximumHeight(), 0);
    delete later;
    // The closed state lasts for the run: the later box sent no second request.
    QCOMPARE(hosts.primary.requestCountTo("/api/slide/list"), 1);
}

void TestPromoViews::transportFailureLetsTheNextStripAsk()
{
    TwoHosts hosts;
    hosts.primary.on("/static/s1.png", FakeReply::bytes(png(), "image/png"));
    // The first request gets HTTP 500, the second a valid list.
    hosts.primary.onSequence("POST", "/api/slide/list",
                             {FakeReply::withStatus(500), slidesReply({slide(178, "s1.png", "https://a")})});
    {
        SlidePage first;
        QVERIFY(hosts.primary.waitForRequestsTo("/api/slide/list", 1));
        QTest::qWait(200);
        // The first strip waits 200 ms after its request and is still not loaded after the
        // transport failure.
        QVERIFY(!first.isLoaded());
    }
    // A transport failure neither closes the strip nor fills the cache, so the next strip asks
    // again: two requests.
    QVERIFY(!slideNotifier().closed());
    SlidePage second;
    QTRY_VERIFY_WITH_TIMEOUT(second.isLoaded(), 10000);
    QCOMPARE(hosts.primary.requestCountTo("/api/slide/list"), 2);

    // An error code still fills the cache for the run.
    resetSlideCacheForTest();
    // Code 500 inside a normal JSON reply counts as an answer. It closes the strip and is cached,
    // so fourth sends nothing and the total stays 3.
    hosts.primary.on("POST", "/api/slide/list", FakeReply::json(QJsonObject{{"code", 500}, {"msg", "x"}}));
    SlidePage third;
    QTRY_VERIFY_WITH_TIMEOUT(slideNotifier().closed(), 10000);
    SlidePage fourth;
    QCOMPARE(hosts.primary.requestCountTo("/api/slide/list"), 3);
}

void TestPromoViews::newStripOpensAtTheSlideBuiltLast()
{
    ManualTimerSource clock;
    ScopedTimerSource scoped(clock);
    TwoHosts hosts;
    hosts.primary.on("POST", "/api/slide/list",
                     slidesReply({slide(178, "a.png", "https://a"), slide(178, "b.png", "https://b"),
                                  slide(178, "c.png", "https://c")}));
    auto first = std::make_unique<SlidePage>();
    first->resize(600, 88);
    QTRY_VERIFY_WITH_TIMEOUT(first->isLoaded(), 10000);
    // previous() from slide 0 wraps to slide 2, and slideIndex() records 2.
    first->carousel()->previous();   // wraps back to the last slide
    QTRY_COMPARE(first->carousel()->currentIndex(), 2);
    QCOMPARE(slideIndex(), 2);
    first.reset();
    SlidePage second;
    // The second strip loads from the cache at once and opens at the recorded index 2.
    QVERIFY(second.isLoaded());   // the cache answers at once
    QCOMPARE(second.carousel()->currentIndex(), 2);
}

void TestPromoViews::closeIconClosesForTheRun()
{
    TwoHosts hosts;
    hosts.primary.on("POST", "/api/slide/list", slidesReply({slide(178, "a.png", "https://a")}));
    QWidget* box = slideBox();
    box->resize(800, 108);
    box->show();
    SlidePage* strip = box->findChild<SlidePage*>();
    QVERIFY(strip);
    QTRY_VERIFY_WITH_TIMEOUT(strip->isLoaded(), 10000);
    QCOMPARE(strip->closeButton()->size(), QSize(20, 20));
    QSignalSpy closed(&slideNotifier(), &SlideNotifier::closedChanged);
    QTest::mouseClick(strip->closeButton(), Qt::LeftButton);
    // The click emits closedChanged exactly once and collapses the box.
    QCOMPARE(closed.size(), 1);
    QVERIFY(slideNotifier().closed());
    QCOMPARE(box->maximumHeight(), 0);
    // slideBox returns an unparented widget, so the test deletes it.
    delete box;
}

void TestPromoViews::pagerOpensAtInitialIndex()
{
    TwoHosts hosts;
    SwiperDialog pager({"a.png", "b.png", "c.png"}, 2);
    QCOMPARE(pager.carousel()->count(), 3);
    // Initial index 2 shows "3 / 3", because the counter counts from 1; next() wraps to "1 / 3".
    QCOMPARE(pager.counterText(), "3 / 3");
    pager.carousel()->next();
    QTRY_COMPARE(pager.counterText(), "1 / 3");
    QCOMPARE(pager.closeButton()->size(), QSize(50, 50));
    pager.resize(1200, 800);
    QVERIFY(pager.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/picture_pager.png")));
    // With several pictures the next button is not hidden.
    QVERIFY(!pager.carousel()->nextButton()->isHidden());
}

QTEST_MAIN(TestPromoViews)
#include "tst_promo_views.moc"
