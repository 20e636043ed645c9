/*
 * Loads network pictures through one process-wide manager and shows them in a widget. dcm() builds
 * the manager once. Its QNetworkAccessManager gets a disk cache under getTemDir() only when that
 * path is non-empty, so a repeated address can be answered from disk. load() checks the address,
 * sends a cache-preferring request through a PictureFetch, and hands progress and a decoded QImage
 * (null on failure) to the caller only while the caller's context object still exists. CachedImage
 * starts such a load in its constructor, drives its ring from the progress callback, and then
 * either stores and paints the picture or shows the error mark.
 */
#include "ui/cached_image.h"

#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/net/download_caps.h"
#include "core/net/http.h"
#include "ui/icons.h"
#include "ui/picture_fetch.h"
#include "ui/progress_ring.h"

#include <QCoreApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QPainterPath>

namespace zorvu {

// Parented to the application instance, so the manager goes away with it; the access manager is
// the manager's own child.
DefaultCacheManager2::DefaultCacheManager2()
    : QObject(QCoreApplication::instance()), m_network(new QNetworkAccessManager(this))
{
    const QString temp = getTemDir();
    // With no temporary directory the access manager gets no cache, m_dir stays empty and every
    // load goes to the network.
    if (!temp.isEmpty()) {
        m_dir = temp + QStringLiteral("/libCachedImageData2");
        // The disk cache is owned by the access manager and capped at kMaxCacheBytes, 200 * 1024 *
        // 1024 = 209715200 bytes.
        auto* cache = new QNetworkDiskCache(m_network);
        cache->setCacheDirectory(m_dir);
        cache->setMaximumCacheSize(kMaxCacheBytes);
        m_network->setCache(cache);
    }
}

DefaultCacheManager2& dcm()
{
    // Built on the first call; every later call returns the same object.
    static DefaultCacheManager2* instance = new DefaultCacheManager2;
    return *instance;
}

void DefaultCacheManager2::load(const QUrl& url, QObject* context, Progress progress, Done done)
{
    // A guarded pointer that turns null when context is destroyed; each callback below checks it
    // and stays silent once the caller is gone.
    const QPointer<QObject> caller(context);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        ddErr(QStringLiteral("cacheImage"), QStringLiteral("not an http or https address: ") + redactedAddress(url));
        // The failure goes through the event loop rather than being reported before load()
        // returns, so callers receive done() only after their own setup, as they would after a
        // real fetch.
        QMetaObject::invokeMethod(this, [caller, done] { if (caller) done(QImage()); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // PreferCache answers from the disk cache whenever a copy is there and goes to the network
    // otherwise; the save attribute keeps the reply for next time.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    request.setTransferTimeout(60000);
    // DownloadCap::WebPicture is the size above which the fetch reports tooLarge(). The fetch is a
    // child of the manager.
    auto* fetch = new PictureFetch(m_network, request, DownloadCap::WebPicture, this);
    if (progress) {
        // The fetch is the connection's context, so the connection dies with it; the guard drops
        // progress after the caller is gone.
        connect(fetch, &PictureFetch::downloadProgress, fetch, [caller, progress](qint64 received, qint64 total) {
            if (caller)
                progress(received, total);
        });
    }
    connect(fetch, &PictureFetch::finished, this, [this, fetch, caller, done] {
        // deleteLater, because the fetch is still emitting finished; its accessors stay usable for
        // the rest of this slot.
        fetch->deleteLater();
        // Counts only replies not served from disk, so networkRequests() tells how often the cache
        // missed.
        if (!fetch->fromCache())
            ++m_networkRequests;
        QImage image;
        // A missing body leaves the image null, as does data QImage cannot decode.
        if (const std::optional<QByteArray> body = fetch->takeBody())
            image.loadFromData(*body);
        // A reply that was complete before its abort took effect went into the disk cache.
        if (fetch->tooLarge() && m_network->cache())
            m_network->cache()->remove(fetch->url());
        // A null image is the one failure signal to the caller; the log names the cause: the size
        // cap, a network error, or a status or undecodable body.
        if (image.isNull())
            // Qt's error text repeats the whole address, signed query and all: log only the kind.
            ddErr(QStringLiteral("cacheImage ") + redactedAddress(fetch->url()),
                  fetch->tooLarge() ? QStringLiteral("larger than %1 bytes").arg(DownloadCap::WebPicture)
                  : fetch->error() != QNetworkReply::NoError
                      ? QStringLiteral("error %1, status %2").arg(int(fetch->error())).arg(fetch->status())
                      : QStringLiteral("status %1 or undecodable").arg(fetch->status()));
        if (caller)
            done(image);
    });
}

CachedImage::CachedImage(const QString& address, QWidget* parent)
    : QWidget(parent), m_address(address), m_ring(new ProgressRing(this)), m_errorMark(new QLabel(this))
{
    setObjectName(QStringLiteral("cacheImage"));
    m_ring->setFixedSize(32, 32);
    m_ring->setIndeterminate(true);
    m_errorMark->setPixmap(icons::icon(QStringLiteral("error_badge")).pixmap(32, 32));
    m_errorMark->setFixedSize(32, 32);
    m_errorMark->hide();
    // The load starts at construction. load() skips both lambdas once this widget, passed as
    // context, is destroyed.
    dcm().load(
        QUrl(address), this,
        [this](qint64 received, qint64 total) {
            // Turns determinate only for a positive total that is not exceeded: 300 of 1200 bytes
            // sets 0.25, while a total of -1 (length unknown) keeps the ring spinning.
            const bool known = total > 0 && received <= total;
            m_ring->setIndeterminate(!known);
            if (known) {
                m_ring->setRange(0, 1);
                m_ring->setValue(double(received) / double(total));
            }
        },
        [this](const QImage& image) {
            // The ring goes in either case; a null image sets m_failed and shows the error mark in
            // its place.
            m_ring->hide();
            if (image.isNull()) {
                m_failed = true;
                m_errorMark->show();
                emit loadFinished(false);
                return;
            }
            m_image = image;
            update();
            emit loadFinished(true);
        });
    // Centres ring and mark for the starting size; resizeEvent repeats this.
    placeChildren();
}

void CachedImage::setRounding(double radius, const QColor& ground)
{
    m_radius = radius;
    m_ground = ground;
    update();
}

void CachedImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void CachedImage::placeChildren()
{
    const QPoint centre = rect().center();
    // For a 200x100 widget the centre is (99, 49), so a 32x32 child sits at (83, 33).
    m_ring->move(centre - QPoint(m_ring->width() / 2, m_ring->height() / 2));
    m_errorMark->move(centre - QPoint(m_errorMark->width() / 2, m_errorMark->height() / 2));
}

void CachedImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // One rounded path both fills the ground, when a valid colour is set, and clips the picture,
    // so the corners show the ground colour.
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    if (m_ground.isValid())
        painter.fillPath(clip, m_ground);
    if (m_image.isNull())
        return;
    painter.setClipPath(clip);
    // KeepAspectRatioByExpanding covers the whole widget and crops the overflow evenly: a 400x200
    // image in a 100x100 widget scales to 200x100 and is drawn at x = -50.
    const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, m_image);
}

CachedImage* cacheImage(const QString& address)
{
    // The widget has no parent; the caller must give it one or delete it.
    return new CachedImage(address);
}

} // namespace zorvu
