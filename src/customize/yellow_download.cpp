/*
 * Tracks one file download run by the native download library and turns its events into the state
 * and status text the dialog shows. start builds the target path from the chosen folder and a
 * cleaned file name, hands the download to startDownload with a callback that sends each event to
 * handleEvent, and records the id it gets back. handleEvent updates the progress and samples the
 * speed about once a second. On a failure or finish it calls settle, which raises the success or
 * failure notice and emits completed only once. A replaceable clock feeds every time reading, so
 * elapsed time and speed can be driven from outside.
 */
#include "customize/yellow_download.h"

#include "core/download/fastest_address.h"
#include "core/download/native_download.h"
#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>

#include <cmath>

namespace zorvu {

namespace {

YellowDownload::Clock& downloadClock()
{
    static YellowDownload::Clock current;
    return current;
}

qint64 nowMs()
{
    // A clock that has been set replaces the system time for every reading, including the first
    // speed sample taken in the constructor.
    return downloadClock() ? downloadClock()() : QDateTime::currentMSecsSinceEpoch();
}

// Text that is not a whole number counts as 0, so a malformed progress message yields 0 bytes
// rather than an error.
qint64 readCount(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

const QString YellowDownload::kWaiting = QStringLiteral("等待下载");
const QString YellowDownload::kDone = QStringLiteral("下载完毕");
const QString YellowDownload::kFailedRetry = QStringLiteral("下载失败，请重新下载");

QString yellowFileName(const QString& address)
{
    // The query goes first: a "/" inside it must not pick the name.
    QString name = address.left(address.indexOf(u'?')).section(u'/', -1);
    // Windows would also read "\" and a drive colon as path syntax; the name must stay one
    // entry inside the chosen folder on every system.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = u'_';
    }
    while (!name.isEmpty() && (name.endsWith(u'.') || name.endsWith(u' ')))
        name.chop(1);
    if (name.isEmpty())
        return QStringLiteral("download");
    return name;
}

QString yellowStatusLine(qint64 totalBytes, int progress, double elapsedSeconds, double speedKb)
{
    // Example: 3725 seconds splits into 1 hour, 2 minutes and 5 seconds, shown as 1时2分5秒; exactly
    // 60 seconds shows only 1分. The size is whole megabytes by integer division, so 5,767,168
    // bytes shows 5M.
    const qint64 hours = qint64(elapsedSeconds / 3600);
    const qint64 minutes = qint64(std::fmod(elapsedSeconds, 3600) / 60);
    const qint64 seconds = qint64(std::fmod(elapsedSeconds, 60));
    QString line = QStringLiteral("总大小:") + QString::number(totalBytes / 1024 / 1024) + QStringLiteral("M 进度:")
                   + QString::number(progress) + QStringLiteral("%") + QStringLiteral(" 用时:");
    if (hours > 0)
        line += QString::number(hours) + QStringLiteral("时");
    if (minutes > 0)
        line += QString::number(minutes) + QStringLiteral("分");
    if (seconds > 0)
        line += QString::number(seconds) + QStringLiteral("秒");
    line += QStringLiteral(" 下载速度:");
    if (speedKb > 0) {
        // Example: 1536 kB/s becomes 1m512k; below 1024 only the k part is shown.
        const qint64 mb = qint64(speedKb / 1024);
        if (mb > 0)
            line += QString::number(mb) + QStringLiteral("m");
        line += QString::number(qint64(std::fmod(speedKb, 1024))) + QStringLiteral("k");
    } else {
        line += QStringLiteral(" 计算中");
    }
    return line;
}

void YellowDownload::setClock(Clock c)
{
    downloadClock() = std::move(c);
}

YellowDownload::YellowDownload(const QString& address, QObject* parent)
    : QObject(parent), m_address(address), m_folder(defaultFolder()), m_status(kWaiting), m_lastSampleMs(nowMs())
{
}

QString YellowDownload::defaultFolder()
{
    const QString folder = QDir::toNativeSeparators(workingDir() + QStringLiteral("/downloads"));
    if (!QDir(folder).exists())
        createDirectoryPath(folder);
    return folder;
}

void YellowDownload::setFolder(const QString& folder)
{
    if (folder.isEmpty() || folder == m_folder)
        return;
    m_folder = QDir::toNativeSeparators(folder);
    emit changed();
}

void YellowDownload::start(std::function<void()> keepAlive)
{
    if (m_started)
        return;
    // m_started is set and announced before the library call, so a second start returns at once
    // and the dialog has already locked the folder and the start button.
    m_started = true;
    m_startMs = nowMs();
    emit changed();

    const QString name = yellowFileName(m_address);
    const QString connectAddress = getWithCustomIP(m_address);
    // The target is fixed from the folder chosen at this moment.
    m_target = QDir::toNativeSeparators(m_folder + u'/' + name);
    QString error;
    QPointer<YellowDownload> self(this);
    const int id = startDownload(
        m_address, connectAddress, m_target, DownloadLimit::ResourcePack, nullptr,
        [self, keepAlive](int type, int progress, const QString& message) {
            // The QPointer drops events that arrive after this object is deleted. keepAlive is
            // captured only so that the callback holds it.
            if (self)
                self->handleEvent(type, progress, message);
        },
        &error);
    // An id of 0 means the library refused the download. The download then settles as failed right
    // away and keeps the id -1.
    if (id == 0) {
        // The library could not take it: a failed download, as the user would see one.
        ddErr(QStringLiteral("资料下载无法开始"), error);
        m_status = kFailedRetry;
        settle(false);
        return;
    }
    m_downloadId = id;
}

void YellowDownload::stop()
{
    // stop marks the download finished but does not call settle itself.
    m_finished = true;
    goStopDownload(m_downloadId);
    emit changed();
}

void YellowDownload::handleEvent(int type, int progress, const QString& message)
{
    m_progress = progress;
    switch (type) {
    case DownloadEvent::Failed:
        m_finished = true;
        m_status = kFailedRetry;
        settle(false);
        break;
    case DownloadEvent::Finished:
        settle(message == QLatin1String("success"));
        break;
    case DownloadEvent::Progress: {
        const qint64 done = readCount(message.section(u'/', 0, 0));
        const qint64 total = readCount(message.section(u'/', 1, 1));
        const qint64 now = nowMs();
        const double elapsed = double(now - m_startMs) / 1000.0;
        // The speed is resampled only when more than a second has passed since the last sample.
        // For example, 2,048,000 more bytes over 2000 ms gives 1000 kB/s; between samples, the
        // last speed is reused.
        if (now - m_lastSampleMs > 1000) {
            m_speedKb = double(done - m_bytesAtLastSample) * 1000.0 / double(now - m_lastSampleMs) / 1024.0;
            m_bytesAtLastSample = done;
            m_lastSampleMs = now;
        }
        m_status = yellowStatusLine(total, progress, elapsed, m_speedKb);
        emit changed();
        break;
    }
    default:
        emit changed();
        break;
    }
}

// The m_settled guard makes the notice and completed happen only once, even if both a failure and
// a finish event arrive.
void YellowDownload::settle(bool ok)
{
    if (m_settled)
        return;
    m_settled = true;
    if (ok) {
        successAlert().add(QStringLiteral("下载成功"));
        m_status = kDone;
    } else {
        errAlert().add(QStringLiteral("下载失败"));
    }
    m_finished = true;
    emit completed(ok);
    emit changed();
}

} // namespace zorvu
