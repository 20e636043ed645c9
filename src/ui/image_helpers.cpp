/*
 * Handles the pictures pages fetch or attach. It names and downloads web images into the image
 * cache folder, supplies a drawn placeholder for pictures that are missing or still loading, and
 * re-encodes picked images as size-limited JPEGs in the temporary image folder. Downloads go
 * through one network manager owned by the application object and a PictureFetch capped at
 * DownloadCap::WebPicture, and every failure path lands on the placeholder file. File writes go
 * through writeNew(), which reuses an existing file rather than writing it again.
 */
#include "ui/image_helpers.h"

#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/download_caps.h"
#include "core/net/http.h"
#include "ui/picture_fetch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QtMath>

namespace zorvu {

namespace {

// Usual per-segment limit on file-name length; tmpImageFileName measures it in UTF-8 bytes.
constexpr int kMaxFileNameBytes = 255;

// Created on first use and parented to the application object, which destroys it at exit; it also
// parents every PictureFetch.
QNetworkAccessManager& plainNetwork()
{
    static auto* network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

// Returns true when the file already exists, so a cached image or the placeholder is reused.
// QSaveFile writes a temporary file and renames it into place only on commit(), so the target is
// either absent or complete.
bool writeNew(const QString& path, const QByteArray& bytes)
{
    if (QFileInfo::exists(path))
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Another writer may have got there first; the first copy stays.
    if (QFileInfo::exists(path)) {
        file.cancelWriting();
        return true;
    }
    return file.commit();
}

// Twelve grey spokes 30 degrees apart, each running from radius 30 to 50 around the centre, with
// alpha rising from 60 to 236 so the ring reads as a spinner.
QByteArray spinnerJpeg()
{
    QImage image(354, 339, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.setPen(QPen(QColor(128, 128, 128, 60 + i * 16), 8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -30), QPointF(0, -50));
        painter.restore();
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Milliseconds name the files; a second call within the same one gets a suffix.
QString nextCompressPath(const QString& dir)
{
    // Process-wide state: the previous timestamp and how many calls shared it. Two calls in the
    // same millisecond give "<ms>.jpg" and then "<ms>_1.jpg".
    static qint64 lastMs = -1;
    static int sameMs = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    sameMs = now == lastMs ? sameMs + 1 : 0;
    lastMs = now;
    QString path = dir + QLatin1Char('/') + QString::number(now)
                   + (sameMs ? QStringLiteral("_%1").arg(sameMs) : QString()) + QStringLiteral(".jpg");
    return path;
}

} // namespace

QString tmpImageFileName(const QString& address)
{
    QString name = address;
    name.remove(QStringLiteral("http:"));
    name.remove(QStringLiteral("://"));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    name += QStringLiteral(".jpg");
    // The digest fallback is 64 hex characters plus ".jpg", short enough for any address and free
    // of separators.
    if (name.toUtf8().size() > kMaxFileNameBytes || name.contains(QChar(0)) || name.contains(QLatin1Char('\\')))
        name = QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex())
               + QStringLiteral(".jpg");
    return name;
}

// Gives "" when the cache folder is unknown or the write fails.
QString saveTmpImage()
{
    const QString dir = getCacheImageDir();
    if (dir.isEmpty())
        return {};
    const QString path = dir + QStringLiteral("/tmp.jpg");
    if (QFileInfo::exists(path))
        return path;
    return writeNew(path, placeholderImageBytes()) ? path : QString();
}

QByteArray placeholderImageBytes()
{
    // Drawn once: every description embeds the same text, so it must not vary in a run.
    static const QByteArray bytes = spinnerJpeg();
    return bytes;
}

QString placeholderImageBase64()
{
    // Derived once from the cached bytes, so every call returns identical text.
    static const QString text = QString::fromLatin1(placeholderImageBytes().toBase64());
    return text;
}

// The QPointer follows context so that done is skipped once context is destroyed; the placeholder
// is still written in that case.
void saveTmpImageByUrl(const QString& address, QObject* context, std::function<void(const QString&)> done)
{
    const QUrl url(address);
    const QPointer<QObject> caller(context);
    // Shared by every failure: raises the alert with the address redacted, writes the placeholder
    // if missing and hands its path, possibly "", to done.
    auto fail = [address, url, caller, done] {
        errAlert().add(QStringLiteral("图片下载失败:") + redactedAddress(url));
        const QString placeholder = saveTmpImage();
        if (caller)
            done(placeholder);
    };
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail();
        return;
    }
    QNetworkRequest request(url);
    // The transfer is aborted after 60 seconds without data.
    request.setTransferTimeout(60000);
    auto* fetch = new PictureFetch(&plainNetwork(), request, DownloadCap::WebPicture, &plainNetwork());
    // fetch is the connection context, so the slot is dropped if the fetch is destroyed first;
    // deleteLater lets it finish emitting before it goes.
    QObject::connect(fetch, &PictureFetch::finished, fetch, [fetch, address, caller, done, fail] {
        fetch->deleteLater();
        // A fetch that yields no body takes the failure path.
        const std::optional<QByteArray> picture = fetch->takeBody();
        if (!picture) {
            fail();
            return;
        }
        const QByteArray& body = *picture;
        const QString dir = getCacheImageDir();
        const QString path = dir.isEmpty() ? QString() : dir + QLatin1Char('/') + tmpImageFileName(address);
        // An existing file of that name counts as success and is kept.
        if (path.isEmpty() || !writeNew(path, body)) {
            fail();
            return;
        }
        if (caller)
            done(path);
    });
}

// Each pass re-encodes the same scaled image and replaces the file at one path; a later pass runs
// only while the file is still larger than limit.
std::optional<QString> jpgImageCompress(const QByteArray& bytes, qint64 limit, double width, int* writes)
{
    if (writes)
        *writes = 0;
    // A width of 0 or below means 1920.
    if (width <= 0)
        width = 1920;
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return std::nullopt;
    const QString dir = getTemImageDir();
    if (dir.isEmpty())
        return std::nullopt;
    const QString path = nextCompressPath(dir);

    // Only shrinks: a 3840 x 2160 photo at width 1920 becomes 1920 x 1080, and one 1280 wide is
    // left as it is.
    if (image.width() > width) {
        const int newWidth = qRound(width);
        const int newHeight = qRound(double(image.height()) * width / image.width());
        printConsoleLine(QStringLiteral("原始宽度：%1").arg(image.width()));
        printConsoleLine(QStringLiteral("原始高度：%1").arg(image.height()));
        printConsoleLine(QStringLiteral("调整后宽度：%1").arg(newWidth));
        printConsoleLine(QStringLiteral("调整后高度：%1").arg(newHeight));
        image = image.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    const int qualities[] = {100, 80, 60};
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2)
            printConsoleLine(QStringLiteral("60清晰度压缩"));
        const QByteArray encoded = encodeJpeg(image, qualities[pass]);
        // A failed encode or write returns nullopt even when an earlier pass left a file.
        QSaveFile file(path);
        if (encoded.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size()
            || !file.commit())
            return std::nullopt;
        if (writes)
            ++*writes;
        // The size read back from disk decides; after the quality-60 pass the loop ends whatever
        // the size.
        if (QFileInfo(path).size() <= limit)
            break;
    }
    return path;
}

} // namespace zorvu
