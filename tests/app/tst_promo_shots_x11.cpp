// The promotion views as a player meets them, on a real X server (run under Xvfb): the launch
// page with its banner and a strip of two slides, and the picture pager opened over the
// window, at the largest and the smallest window. Pictures of each go to the build folder.

#include "app/home_frame.h"
#include "app/router.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "fake_hosts.h"
#include "screenshots.h"
#include "support/memory_token_store.h"
#include "core/account/token_store.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/cached_image.h"
#include "ui/carousel.h"
#include "ui/promo_views.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QtGui/qguiapplication_platform.h>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// A picture that shows where its edges and its middle land once scaled.
QImage picture(QSize size, QColor from, QColor to, const QString& text)
{
    // Paints a corner-to-corner gradient, a white frame and centred text one third of the height
    // tall, so the screenshots show how each picture was cropped or scaled.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(Qt::white, 4));
    // adjusted(2, 2, -3, -3) keeps the 4-px pen inside the image, so all four edges stay visible
    // after scaling.
    p.drawRect(image.rect().adjusted(2, 2, -3, -3));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(size.height() / 3);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// Encodes the image in memory in the given format; the bytes stay empty if saving fails.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds one slide-list entry; each entry uses c0_id 178.
QJsonObject slide(const QString& image, const QString& url)
{
    return {{"c0_id", 178}, {"image", image}, {"url", url}};
}

// The geometry of `w` in `root`'s coordinates.
QRect placedInRoot(const QWidget* w, const QWidget* root)
{
    // mapTo walks up through the parents to root, and the size is unchanged, so the result can be
    // compared with root's rect().
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

} // namespace

class TestPromoShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHosts> m_hosts;
    // Storage keys of the three pager pictures; initTestCase writes a JPEG for each at
    // AwsImage::cachePath, so the pager finds them in its cache.
    const QStringList m_keys{QStringLiteral("shots/p1.jpg"), QStringLiteral("shots/p2.jpg"), QStringLiteral("shots/p3.jpg")};

private slots:
    void initTestCase()
    {
        // nativeInterface returns null off X11, so without an X connection the run stops here with
        // the message.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY2(x11 && x11->connection(), "needs an X server");
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        AppTheme::instance().apply(*qApp);
        // The case and client type are stored before any frame is built, so the launch page is
        // built with them.
        Store store = Store::getInstance();
        store.setInt(StoreKeys::showCase, 5);
        store.setClientVersionTypeQuiet(ClientType::V114);

        m_hosts = std::make_unique<FakeHosts>();
        FakeService& host = m_hosts->primary;
        // Pictures of the shapes the service hands out: a wide banner and wide slides.
        host.on(QStringLiteral("/static/banner.png"),
                FakeReply::bytes(encoded(picture({1600, 200}, QColor(30, 90, 160), QColor(120, 30, 90), QStringLiteral("横幅 banner_2")), "PNG"), "image/png"));
        host.on(QStringLiteral("/static/s1.png"),
                FakeReply::bytes(encoded(picture({1800, 180}, QColor(200, 120, 40), QColor(90, 40, 10), QStringLiteral("第一张 slide 1")), "PNG"), "image/png"));
        host.on(QStringLiteral("/static/s2.png"),
                FakeReply::bytes(encoded(picture({1800, 180}, QColor(40, 150, 90), QColor(10, 60, 40), QStringLiteral("第二张 slide 2")), "PNG"), "image/png"));
        // The slide list and slide data routes answer POST only; the banner route serves
        // banner.png under the key banner_2.
        host.on("POST", QStringLiteral("/api/slide/list"),
                FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""},
                                            {"content", QJsonArray{slide("s1.png", "https://a.example/1"),
                                                                   slide("s2.png", "https://a.example/2")}}}));
        host.on(QStringLiteral("/api/index/get_config"),
                envelope({{QStringLiteral("open_slide_177"), QStringLiteral("on")}}));
        host.on("POST", QStringLiteral("/api/slide/data"),
                envelope({{QStringLiteral("banner_2"),
                           QJsonObject{{"image", "banner.png"}, {"url", "https://promo.example/banner"}}}}));
        // Loading is asynchronous: the optional stays empty until the callback, which separates
        // "not answered yet" from "answered false".
        std::optional<bool> loaded;
        loadServiceConfig(this, [&loaded](bool ok) { loaded = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 10000);
        QVERIFY(*loaded);

        // The pager's pictures are already in the storage cache: portrait, landscape, and a light
        // square one under the counter.
        const QList<QImage> pages{picture({600, 900}, QColor(70, 70, 160), QColor(20, 20, 60), QStringLiteral("一")),
                                  picture({1600, 900}, QColor(160, 70, 70), QColor(60, 20, 20), QStringLiteral("二")),
                                  picture({800, 800}, QColor(250, 250, 245), QColor(200, 220, 240), QStringLiteral("三"))};
        // Pairs m_keys with pages by index, three of each; every cache folder is created before
        // its JPEG is written.
        for (int i = 0; i < m_keys.size(); ++i) {
            const QString path = AwsImage::cachePath(m_keys[i]);
            QVERIFY(!path.isEmpty());
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QVERIFY(pages[i].save(path, "JPG"));
        }
    }

    void launchPageAndPager_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1200x800") << QSize(1200, 800);
    }
    void launchPageAndPager()
    {
        QFETCH(QSize, size);
        // The tag, such as "1200x800", goes into each screenshot's file name.
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // The router is sent back to "/" before the frame is built, so the frame opens on the
        // launch page.
        router().go(QStringLiteral("/"));
        MyHomePage frame;
        frame.resize(size);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        auto* banner = frame.findChild<SetBannerPage*>(QStringLiteral("bannerSlot_banner_2"));
        QVERIFY(banner);
        QTRY_VERIFY(banner->isBannerVisible());
        QTRY_VERIFY_WITH_TIMEOUT(banner->picture()->isLoaded(), 10000);
        auto* strip = frame.findChild<SlidePage*>();
        QVERIFY(strip);
        QTRY_VERIFY_WITH_TIMEOUT(strip->isLoaded(), 10000);
        QCOMPARE(strip->carousel()->count(), 2);
        for (int i = 0; i < 2; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CachedImage*>(strip->carousel()->page(i))->isLoaded(), 10000);
        // Lets the repaints queued by the loads land before the next checks and the grab.
        QCoreApplication::processEvents();

        // The strip, its close icon and the banner lie inside the window, side by side with
        // the pages' content rather than over it.
        const QRect stripArea = placedInRoot(strip, &frame);
        QVERIFY(frame.rect().contains(stripArea));
        QVERIFY(stripArea.contains(placedInRoot(strip->closeButton(), &frame)));
        const QRect bannerArea = placedInRoot(banner->picture(), &frame);
        QVERIFY2(frame.rect().contains(bannerArea), qPrintable(tag));
        // The banner picture and the slide strip must not overlap at either window size.
        QVERIFY(!bannerArea.intersects(stripArea));
        saveScreenshot(&frame, QStringLiteral("launch_banner_slides_") + tag + QStringLiteral(".png"));

        // Hovering the strip shows its arrows.
        QTest::mouseMove(strip, strip->rect().center());
        QTRY_VERIFY(!strip->carousel()->nextButton()->isHidden());
        QCoreApplication::processEvents();
        saveScreenshot(&frame, QStringLiteral("launch_slides_hover_") + tag + QStringLiteral(".png"));

        // Opened at index 2 of three keys, so the counter reads "3 / 3", because it counts from 1.
        SwiperDialog pager(m_keys, 2, &frame);
        pager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pager));
        QCOMPARE(pager.counterText(), QStringLiteral("3 / 3"));
        // The pager grows to the size of the frame it opens over.
        QTRY_COMPARE(pager.size(), frame.size());
        auto* shown = qobject_cast<AwsImage*>(pager.carousel()->page(2));
        QVERIFY(shown);
        // The shown page has found its cached file once its local path is set.
        QTRY_VERIFY(!shown->localPath().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(pager.rect().contains(QRect(pager.closeButton()->pos(), pager.closeButton()->size())));
        saveScreenshot(&pager, QStringLiteral("picture_pager_") + tag + QStringLiteral(".png"));
    }
};

QTEST_MAIN(TestPromoShotsX11)
#include "tst_promo_shots_x11.moc"
