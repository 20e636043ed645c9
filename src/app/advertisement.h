#pragma once

#include <QLabel>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace zorvu {
class ProgressRing;
}

namespace zorvu::app {

// The small picture over the lower left of the navigation pane that the service
// configuration names; a click opens its link in the browser (http and https only).
// While the picture loads a ring shows the progress; a picture that cannot be had leaves
// an error mark in its place.
class AdvertisementImage : public QLabel {
    Q_OBJECT
public:
    explicit AdvertisementImage(QWidget* parent = nullptr);

    // Loads the picture; the previous load, if any, is dropped.
    void setAdvertisement(const QString& imageAddress, const QString& linkAddress);
    QString imageAddress() const { return m_image; }
    QString linkAddress() const { return m_link; }
    bool isLoaded() const { return m_loaded; }
    ProgressRing* loadingIndicator() const { return m_ring; }
    QLabel* errorMark() const { return m_errorMark; }

    static constexpr int kWidth = 126;
    static constexpr int kHeight = 91;
    static constexpr int kLeft = 12;
    static constexpr int kBottom = 200;
    // Larger pictures are not what this slot is for.
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

signals:
    void loadFinished(bool ok);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finished(QNetworkReply* reply);
    void showFailure();

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    ProgressRing* m_ring;
    QLabel* m_errorMark;
    QString m_image;
    QString m_link;
    bool m_loaded = false;
};

} // namespace zorvu::app
