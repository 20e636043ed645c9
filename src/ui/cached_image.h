#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QNetworkAccessManager;
class QLabel;

namespace zorvu {

class ProgressRing;

// The one disk cache of network pictures ("libCachedImageData2" in the temporary tree),
// shared by every cacheImage view. http and https only; a picture larger than
// DownloadCap::WebPicture fails, announced or streamed, and is not kept.
class DefaultCacheManager2 : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxCacheBytes = 200 * 1024 * 1024;

    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Done = std::function<void(const QImage& image)>;   // null image on failure

    // Callbacks run while context lives.
    void load(const QUrl& url, QObject* context, Progress progress, Done done);

    QString cacheDirectory() const { return m_dir; }
    // Requests sent to the network (tests see the cache at work).
    int networkRequests() const { return m_networkRequests; }

private:
    friend DefaultCacheManager2& dcm();
    DefaultCacheManager2();
    QNetworkAccessManager* m_network;
    QString m_dir;
    int m_networkRequests = 0;
};

// The process-wide instance, made on first use.
DefaultCacheManager2& dcm();

// A network picture through dcm(), filling its box (cropped to cover): a ring while it
// loads (determinate once the size is known), an error mark when it fails.
class CachedImage : public QWidget {
    Q_OBJECT
public:
    explicit CachedImage(const QString& address, QWidget* parent = nullptr);

    QString address() const { return m_address; }
    bool isLoaded() const { return !m_image.isNull(); }
    bool hasFailed() const { return m_failed; }
    ProgressRing* loadingIndicator() const { return m_ring; }
    QLabel* errorMark() const { return m_errorMark; }
    // Corner radius of the drawn picture, on the given ground colour.
    void setRounding(double radius, const QColor& ground);

signals:
    void loadFinished(bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    QString m_address;
    QImage m_image;
    ProgressRing* m_ring;
    QLabel* m_errorMark;
    double m_radius = 0;
    QColor m_ground;
    bool m_failed = false;
};

// The network image view of the program.
CachedImage* cacheImage(const QString& address);

} // namespace zorvu
