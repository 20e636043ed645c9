/*
 * Shows one picture from the shared image cache in a fixed-size tile, and opens the stored link
 * when a left click is released inside the tile. setAdvertisement always replaces the link but
 * swaps the cached picture only when the image address changes. The loaded state, ring and error
 * mark are read through the current picture, so before the first picture is set they come back as
 * false or null.
 */
#include "app/advertisement.h"

#include "ui/cached_image.h"
#include "ui/progress_ring.h"
#include "ui/web_link.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zorvu::app {

AdvertisementImage::AdvertisementImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("advertisement"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool AdvertisementImage::isLoaded() const
{
    return m_picture && m_picture->isLoaded();
}

ProgressRing* AdvertisementImage::loadingIndicator() const
{
    return m_picture ? m_picture->loadingIndicator() : nullptr;
}

QLabel* AdvertisementImage::errorMark() const
{
    return m_picture ? m_picture->errorMark() : nullptr;
}

void AdvertisementImage::setAdvertisement(const QString& imageAddress, const QString& linkAddress)
{
    m_link = linkAddress;
    // A live picture with the same address is kept, so a new link alone does not reload the image.
    if (m_picture && imageAddress == m_image)
        return;
    m_image = imageAddress;
    // If the old picture was already destroyed, the QPointer reads null and the delete does
    // nothing.
    delete m_picture;
    m_picture = cacheImage(imageAddress);
    // The whole tile is the link: the picture and its marks leave the click to it.
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->loadingIndicator()->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->errorMark()->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_picture, &CachedImage::loadFinished, this, &AdvertisementImage::loadFinished);
    layout()->addWidget(m_picture);
}

void AdvertisementImage::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The release must land inside the tile, so a press that is dragged off the tile opens
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openWebAddress(m_link);
}

} // namespace zorvu::app
