/*
 * Fetches the installer's address and version from the update service, downloads the installer
 * into the temporary folder, and once it has arrived starts it detached and then asks for the
 * program's exit. Control runs start(), then the info callback onInfo(), then download events
 * through onEvent(), then startInstaller() on a timer. cancel() can cut this short at any point.
 * m_finished stops further info and events once the download succeeded or cancel() ran.
 * m_downloadId holds a transfer's id while it runs and goes back to 0 on any terminal event or
 * cancel.
 */
#include "core/download/online_update.h"

#include "core/download/fastest_address.h"
#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/http.h"
#include "core/net/version_check.h"
#include "core/process/process_runner.h"

#include <QDebug>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace zorvu {

namespace {

// Namespace-level values, not members: a setter changes the delays for every OnlineUpdate at once.
std::chrono::milliseconds g_installerDelay{5000};
std::chrono::milliseconds g_exitDelay{200};

const QString kFailurePrefix = QStringLiteral("下载失败:  ");

} // namespace

OnlineUpdate::OnlineUpdate(QObject* parent) : QObject(parent) {}

std::chrono::milliseconds OnlineUpdate::installerDelay() { return g_installerDelay; }
void OnlineUpdate::setInstallerDelay(std::chrono::milliseconds delay) { g_installerDelay = delay; }
std::chrono::milliseconds OnlineUpdate::exitDelay() { return g_exitDelay; }
void OnlineUpdate::setExitDelay(std::chrono::milliseconds delay) { g_exitDelay = delay; }

QString OnlineUpdate::installerPath()
{
    const QString dir = getTemDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/update.exe");
}

void OnlineUpdate::start()
{
    // m_started is set before the request and never reset, so a request that throws leaves the
    // object unable to start again.
    if (m_started)
        return;
    m_started = true;
    try {
        requestVersionDownloadInfo(this, [this](std::optional<VersionDownloadInfo> info) {
            // A transport failure has been shown by the API client; the first status stays.
            if (info)
                onInfo(info->version, info->objectUrl);
        });
    } catch (const std::exception& e) {
        ddErr(QString(), QString::fromUtf8(e.what()));
    }
}

void OnlineUpdate::onInfo(const QString& version, const QString& objectUrl)
{
    // Info arriving after cancel() is ignored.
    if (m_finished)
        return;
    try {
        m_version = version;
        m_objectUrl = objectUrl;
        m_statusText = QStringLiteral("准备更新文件... (v ") + m_version + u')';
        // An empty address only clears addressFound for the panel; m_finished stays false and
        // nothing is downloaded.
        if (m_objectUrl.isEmpty()) {
            m_addressFound = false;
            emit changed();
            return;
        }
        emit changed();

        // The installer runs with our rights: it must come from the host it claims to.
        const QUrl url(m_objectUrl);
        if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            ddErr(QStringLiteral("更新文件地址不是 https"), redactedAddress(url));
            errAlert().add(kFailurePrefix + QStringLiteral("更新文件只能通过 https 下载"));
            return;
        }

        m_target = installerPath();
        if (m_target.isEmpty()) {
            ddErr(QStringLiteral("临时目录不可用"));
            errAlert().add(kFailurePrefix + QStringLiteral("临时目录不可用"));
            return;
        }
        // A leftover installer from an earlier run must go first; if it cannot be removed, nothing
        // is downloaded.
        if (QFile::exists(m_target) && !QFile::remove(m_target)) {
            ddErr(QStringLiteral("无法删除旧的更新文件"), m_target);
            errAlert().add(kFailurePrefix + QStringLiteral("无法删除旧的更新文件 ") + m_target);
            return;
        }

        startPolling();
        QString error;
        m_downloadId = startDownload(m_objectUrl, getWithCustomIP(m_objectUrl), m_target, DownloadLimit::ProgramUpdate,
                                     this, [this](int type, int progress, const QString& message) {
                                         onEvent(type, progress, message);
                                     }, &error);
        // An id of 0 means the transfer never started, and `error` holds the reason.
        if (m_downloadId == 0) {
            ddErr(QStringLiteral("更新文件下载无法开始"), error);
            errAlert().add(kFailurePrefix + error);
        }
    } catch (const std::exception& e) {
        ddErr(QString(), QString::fromUtf8(e.what()));
    }
}

void OnlineUpdate::onEvent(int type, int progress, const QString& message)
{
    // Any non-progress event ends the transfer, so the id is cleared before the m_finished test;
    // cancel() then stops nothing already over.
    if (type != DownloadEvent::Progress)
        m_downloadId = 0;
    if (m_finished)
        return;
    if (type == DownloadEvent::Progress) {
        // Only forward: a restarted transfer must not make the bar jump back.
        if (progress > m_progress) {
            m_progress = progress;
            m_statusText = QStringLiteral("下载中... (v ") + m_version + u')';
            qInfo().noquote() << QStringLiteral("------ 下载进度: ") << progress << message;
            emit changed();
        }
        return;
    }
    if (isDownloadSuccess(type, message)) {
        // Set before the timer, so later events and info are ignored while the installer waits.
        m_finished = true;
        emit changed();
        QTimer::singleShot(g_installerDelay, this, &OnlineUpdate::startInstaller);
        return;
    }
    // A failed transfer only raises an alert; m_finished stays false and no retry is made here.
    errAlert().add(kFailurePrefix + message);
}

void OnlineUpdate::startInstaller()
{
#ifndef Q_OS_WIN
    // Downloaded files carry no execute bit here.
    QFile::setPermissions(m_target, QFile::permissions(m_target) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
#endif
    qint64 pid = 0;
    QString error;
    if (!startDetachedProgram(m_target, {QStringLiteral("/DIR=") + workingDir()}, QString(), &pid, &error)) {
        // Quitting now would leave the player with neither the old program running nor a new one.
        ddErr(QStringLiteral("更新程序无法启动"), error);
        errAlert().add(kFailurePrefix + error);
        return;
    }
    // Exit is requested only after the installer process has started.
    emit installerStarted(pid);
    QTimer::singleShot(g_exitDelay, this, &OnlineUpdate::exitRequested);
}

void OnlineUpdate::cancel()
{
    m_finished = true;
    if (m_downloadId != 0) {
        // The id is cleared before the stop call, so an event raised during the stop finds no
        // transfer to stop.
        const int id = m_downloadId;
        m_downloadId = 0;
        goStopDownload(id);
    }
    emit changed();
}

} // namespace zorvu
