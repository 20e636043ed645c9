#include "ui/aws_image.h"

#include "core/download/fastest_address.h"
#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/files/storage_path.h"
#include "core/log/log.h"
#include "core/net/storage_calls.h"
#include "ui/progress_ring.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QVector>

namespace zorvu {

namespace {

// Views waiting for a key whose fetch is under way: one fetch per key, every waiter hears
// of its end, a view gone meanwhile is skipped.
QHash<QString, QVector<QPointer<AwsImage>>>& waiters()
{
    static QHash<QString, QVector<QPointer<AwsImage>>> map;
    return map;
}

void finishFetch(const QString& path, bool ok, const std::function<void(AwsImage*, const QString&)>& show)
{
    const auto views = waiters().take(path);
    if (!ok)
        return;
    for (const QPointer<AwsImage>& view : views) {
        if (view)
            show(view, path);
    }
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
    auto& map = waiters();
    const bool underWay = map.contains(path);
    map[path].append(QPointer<AwsImage>(this));
    if (underWay)
        return;

    // The fetch belongs to the program, not to this view: a view gone mid-way still leaves
    // the file for the next one.
    QObject* owner = QCoreApplication::instance();
    const auto showIn = [](AwsImage* view, const QString& file) {
        if (view->m_localPath != file && AwsImage::cachePath(view->m_awsKey) == file)
            view->show(file);
    };
    httpGetAwsDownloadUrlSingle(key, owner, [path, owner, showIn](std::optional<QString> address) {
        if (!address || address->isEmpty()) {
            finishFetch(path, false, showIn);
            return;
        }
        startPolling();
        QString why;
        const int id = startDownload(*address, getWithCustomIP(*address), path, DownloadLimit::StorageImage, owner,
                                     [path, showIn](int type, int, const QString& message) {
                                         if (type == DownloadEvent::Progress)
                                             return;
                                         const bool ok = isDownloadSuccess(type, message) && QFileInfo::exists(path);
                                         if (!ok)
                                             ddErr(QStringLiteral("AwsImage download"), message);
                                         finishFetch(path, ok, showIn);
                                     },
                                     &why);
        if (id == 0) {
            ddErr(QStringLiteral("AwsImage download"), why);
            finishFetch(path, false, showIn);
        }
    });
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
