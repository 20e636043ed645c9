#pragma once

#include "ui/cached_image.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace zorvu {
class ProgressRing;
}

namespace zorvu::app {

// The small picture over the lower left of the navigation pane that the service
// configuration names; a click opens its link in the browser (http and https only).
// The picture comes through the shared network image cache, with its ring and error mark.
class AdvertisementImage : public QWidget {
    Q_OBJECT
public:
    explicit AdvertisementImage(QWidget* parent = nullptr);

    // Shows the picture of this address; a new address replaces the view, the same one keeps it.
    void setAdvertisement(const QString& imageAddress, const QString& linkAddress);
    QString imageAddress() const { return m_image; }
    QString linkAddress() const { return m_link; }
    bool isLoaded() const;
    CachedImage* picture() const { return m_picture; }
    ProgressRing* loadingIndicator() const;
    QLabel* errorMark() const;

    static constexpr int kWidth = 126;
    static constexpr int kHeight = 91;
    static constexpr int kLeft = 12;
    static constexpr int kBottom = 200;

signals:
    void loadFinished(bool ok);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<CachedImage> m_picture;
    QString m_image;
    QString m_link;
};

} // namespace zorvu::app
