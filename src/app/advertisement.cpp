#include "app/advertisement.h"

#include "core/log/log.h"
#include "core/net/http.h"
#include "ui/web_link.h"

#include <QImage>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>

namespace zorvu::app {

AdvertisementImage::AdvertisementImage(QWidget* parent)
    : QLabel(parent), m_network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("advertisement"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    setScaledContents(true);
}

void AdvertisementImage::setAdvertisement(const QString& imageAddress, const QString& linkAddress)
{
    m_link = linkAddress;
    if (imageAddress == m_image && (m_loaded || m_reply))
        return;
    m_image = imageAddress;
    m_loaded = false;
    clear();
    if (m_reply)
        m_reply->abort();
    const QUrl url(imageAddress);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        ddErr(QStringLiteral("广告图片地址无效"), redactedAddress(url));
        emit loadFinished(false);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    m_reply = m_network->get(request);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxBytes)
            reply->abort();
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
        ddErr(QStringLiteral("广告图片加载失败"), redactedAddress(reply->url()) + u' ' + reply->errorString());
        emit loadFinished(false);
        return;
    }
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
