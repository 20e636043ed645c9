#include "ui/aws_image.h"

#include "core/download/fastest_address.h"
#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/files/storage_path.h"
#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/net/download_caps.h"
#include "core/net/endpoints.h"
#include "core/net/storage_calls.h"
#include "ui/progress_ring.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QVector>

namespace zorvu {

namespace {

// Callers waiting for a key whose fetch is under way: one fetch per key, every waiter hears
// of its end ("" on failure), a waiter whose context went meanwhile is skipped.
struct FetchWaiter {
    QPointer<QObject> context;
    std::function<void(const QString&)> done;
};

QHash<QString, QVector<FetchWaiter>>& waiters()
{
    static QHash<QString, QVector<FetchWaiter>> map;
    return map;
}

void finishFetch(const QString& path, bool ok)
{
    const auto list = waiters().take(path);
    for (const FetchWaiter& waiter : list) {
        if (waiter.context)
            waiter.done(ok ? path : QString());
    }
}

// Where the download library writes a picture before it moves to its cache path: the
// library renames a finished file over its target before its size can be checked, and a
// file at the cache path is taken as the picture for good. Same folder, so the move is a
// rename; a random name, so no key names it.
QString stagingPathFor(const QString& path)
{
    return QFileInfo(path).absolutePath() + QStringLiteral("/.zorvu-fetch-")
           + QString::number(QRandomGenerator::global()->generate64(), 16);
}

QString tooLargeText()
{
    return QStringLiteral("the picture is larger than %1 bytes").arg(DownloadCap::StoragePicture);
}

// A progress text "<done>/<total>" (total 0 while unknown) beyond the cap.
bool beyondCap(const QString& progress, qint64 cap)
{
    const QStringList figures = progress.split(QLatin1Char('/'));
    for (const QString& figure : figures) {
        if (figure.toLongLong() > cap)
            return true;
    }
    return false;
}

// Moves a finished download into place when it is within the cap; false (and nothing
// left behind) otherwise.
bool settleStaged(const QString& staging, const QString& path, QString* why)
{
    const qint64 size = QFileInfo(staging).size();
    if (size > DownloadCap::StoragePicture) {
        *why = tooLargeText();
    } else if (!QFileInfo::exists(path) && !QFile::rename(staging, path)) {
        *why = QStringLiteral("cannot move the picture to ") + path;
    } else {
        QFile::remove(staging);
        return true;
    }
    QFile::remove(staging);
    return false;
}

} // namespace

AwsImage::AwsImage(const QString& awsKey, Fit fit, QWidget* parent)
    : QWidget(parent), m_fit(fit), m_ring(new ProgressRing(this))
{
    setObjectName(QStringLiteral("awsImage"));
    m_ring->setIndeterminate(true);
    m_ring->setFixedSize(32, 32);
    setAwsKey(awsKey);
}

QString AwsImage::cachePath(const QString& awsKey)
{
    const QString dir = getCacheImageDir();
    return dir.isEmpty() ? QString() : storageKeyPath(dir, awsKey);
}

void AwsImage::setAwsKey(const QString& awsKey)
{
    if (awsKey == m_awsKey && !m_awsKey.isEmpty())
        return;
    m_awsKey = awsKey;
    load();
}

void AwsImage::load()
{
    const QString key = m_awsKey;
    const QString path = cachePath(key);
    if (path.isEmpty()) {
        ddErr(QStringLiteral("AwsImage"), QStringLiteral("storage key refused: ") + key);
        return;
    }
    if (QFileInfo::exists(path)) {
        show(path);
        return;
    }
    QPointer<AwsImage> self(this);
    fetch(key, this, [self](const QString& file) {
        if (self && !file.isEmpty() && self->m_localPath != file && AwsImage::cachePath(self->m_awsKey) == file)
            self->show(file);
    });
}

void AwsImage::fetch(const QString& awsKey, QObject* context, std::function<void(const QString& localPath)> done)
{
    const QString path = cachePath(awsKey);
    if (path.isEmpty()) {
        ddErr(QStringLiteral("AwsImage"), QStringLiteral("storage key refused: ") + awsKey);
        QTimer::singleShot(0, context, [done] { done(QString()); });
        return;
    }
    if (QFileInfo::exists(path)) {
        QTimer::singleShot(0, context, [done, path] { done(path); });
        return;
    }
    auto& map = waiters();
    const bool underWay = map.contains(path);
    map[path].append(FetchWaiter{QPointer<QObject>(context), std::move(done)});
    if (underWay)
        return;

    // The fetch belongs to the program, not to a view: a view gone mid-way still leaves
    // the file for the next one.
    QObject* owner = QCoreApplication::instance();
    httpGetAwsDownloadUrlSingle(awsKey, owner, [path, owner](std::optional<QString> address) {
        if (!address || address->isEmpty()) {
            finishFetch(path, false);
            return;
        }
        startPolling();
        QString why;
        const QString staging = stagingPathFor(path);
        // Events come from the poll, after startDownload has returned the id.
        auto id = std::make_shared<int>(0);
        auto tooLarge = std::make_shared<bool>(false);
        *id = startDownload(*address, getWithCustomIP(*address), staging, DownloadLimit::StorageImage, owner,
                            [path, staging, id, tooLarge](int type, int, const QString& message) {
                                if (type == DownloadEvent::Progress) {
                                    // Announced or streamed, a picture beyond the cap stops here.
                                    if (!*tooLarge && beyondCap(message, DownloadCap::StoragePicture)) {
                                        *tooLarge = true;
                                        goStopDownload(*id);
                                    }
                                    return;
                                }
                                QString reason = message;
                                bool ok = false;
                                if (*tooLarge) {
                                    // It may have finished before the stop arrived.
                                    QFile::remove(staging);
                                    reason = tooLargeText();
                                } else if (isDownloadSuccess(type, message)) {
                                    ok = settleStaged(staging, path, &reason);
                                }
                                if (!ok)
                                    ddErr(QStringLiteral("AwsImage download"), reason);
                                finishFetch(path, ok);
                            },
                            &why);
        if (*id == 0) {
            ddErr(QStringLiteral("AwsImage download"), why);
            finishFetch(path, false);
        }
    });
}

void AwsImage::fetch(const QList<Download>& downloads, QObject* context,
                     std::function<void(const QString& awsKey, const QString& localPath)> done)
{
    QObject* owner = QCoreApplication::instance();
    for (const Download& download : downloads) {
        const QString key = download.awsKey;
        const QString path = cachePath(key);
        if (path.isEmpty()) {
            ddErr(QStringLiteral("AwsImage"), QStringLiteral("storage key refused: ") + key);
            QTimer::singleShot(0, context, [done, key] { done(key, QString()); });
            continue;
        }
        if (QFileInfo(path).isFile()) {
            QTimer::singleShot(0, context, [done, key, path] { done(key, path); });
            continue;
        }
        auto& map = waiters();
        const bool underWay = map.contains(path);
        map[path].append(FetchWaiter{QPointer<QObject>(context), [done, key](const QString& file) { done(key, file); }});
        if (underWay)
            continue;
        // The static client writes beside the target and renames on success, so a failed
        // transfer leaves no file for the next asker to take as the picture.
        getDownloadDio().download(download.address, path, DownloadCap::StoragePicture, owner, {},
                                  [path](const HttpResult& result) {
            finishFetch(path, result.ok() && QFileInfo(path).isFile());
        });
    }
}

bool AwsImage::isFetching(const QString& awsKey)
{
    const QString path = cachePath(awsKey);
    return !path.isEmpty() && waiters().contains(path);
}

void AwsImage::show(const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        ddErr(QStringLiteral("AwsImage"), QStringLiteral("cannot decode ") + QFileInfo(path).fileName());
        return;
    }
    m_localPath = path;
    m_image = image;
    m_ring->hide();
    update();
    emit shown(path);
}

void AwsImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_ring->move(rect().center() - QPoint(m_ring->width() / 2, m_ring->height() / 2));
}

void AwsImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize scaled = m_image.size().scaled(
        size(), m_fit == Fit::Contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, m_image);
}

} // namespace zorvu
