#include "app/advertisement.h"

#include "core/log/log.h"
#include "core/net/http.h"
#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/progress_ring.h"
#include "ui/web_link.h"

#include <QImage>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>

namespace zorvu::app {

namespace {

constexpr int kRingSize = 32;
constexpr int kErrorMarkSize = 24;

} // namespace

AdvertisementImage::AdvertisementImage(QWidget* parent)
    : QLabel(parent), m_network(new QNetworkAccessManager(this)), m_ring(new ProgressRing(this)),
      m_errorMark(new QLabel(this))
{
    setObjectName(QStringLiteral("advertisement"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    setScaledContents(true);

    // Both sit in the middle of the slot and leave the click to the picture's link.
    m_ring->setObjectName(QStringLiteral("advertisementLoading"));
    m_ring->setFixedSize(kRingSize, kRingSize);
    m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ring->hide();
    m_errorMark->setObjectName(QStringLiteral("advertisementError"));
    m_errorMark->setFixedSize(kErrorMarkSize, kErrorMarkSize);
    m_errorMark->setPixmap(icons::pixmap(QString::fromLatin1(icons::ErrorBadge), kErrorMarkSize,
                                         AppTheme::severityIconColor(InfoSeverity::Error), devicePixelRatioF()));
    m_errorMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_errorMark->hide();
}

void AdvertisementImage::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The frame shrinks the slot in a low window; both marks stay in its middle.
    m_ring->move((width() - kRingSize) / 2, (height() - kRingSize) / 2);
    m_errorMark->move((width() - kErrorMarkSize) / 2, (height() - kErrorMarkSize) / 2);
}

void AdvertisementImage::showFailure()
{
    m_ring->hide();
    m_errorMark->show();
    emit loadFinished(false);
}

void AdvertisementImage::setAdvertisement(const QString& imageAddress, const QString& linkAddress)
{
    m_link = linkAddress;
    if (imageAddress == m_image && (m_loaded || m_reply))
        return;
    m_image = imageAddress;
    m_loaded = false;
    clear();
    m_errorMark->hide();
    if (m_reply) {
        // Forgotten first: the abort reports the old request's end at once.
        QNetworkReply* old = m_reply;
        m_reply = nullptr;
        old->abort();
    }
    const QUrl url(imageAddress);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        ddErr(QStringLiteral("广告图片地址无效"), redactedAddress(url));
        showFailure();
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    m_reply = m_network->get(request);
    QNetworkReply* reply = m_reply;
    m_ring->setIndeterminate(true);
    m_ring->show();
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (received > kMaxBytes) {
            reply->abort();
            return;
        }
        if (reply != m_reply || total <= 0)
            return;
        // The size is known: the ring shows how much has come.
        m_ring->setIndeterminate(false);
        m_ring->setRange(0, double(total));
        m_ring->setValue(double(received));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void AdvertisementImage::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image.loadFromData(reply->readAll());
    if (image.isNull()) {
        // Qt's error text repeats the whole address, query and all: log only the kind.
        const QString why = reply->error() == QNetworkReply::NoError
                                ? QStringLiteral("not a picture")
                                : QStringLiteral("error %1, status %2")
                                      .arg(int(reply->error()))
                                      .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        ddErr(QStringLiteral("广告图片加载失败"), redactedAddress(reply->url()) + u' ' + why);
        showFailure();
        return;
    }
    m_ring->hide();
    setPixmap(QPixmap::fromImage(image));
    m_loaded = true;
    emit loadFinished(true);
}

void AdvertisementImage::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openWebAddress(m_link);
}

} // namespace zorvu::app
