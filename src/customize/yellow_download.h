#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace zorvu {

// The file name a resource is saved under: the last "/" piece of the address without its query,
// reduced to one plain name (separators, drive colons, wildcard and control characters
// replaced, trailing dots and blanks dropped), so an address cannot point the download
// outside the chosen folder. "download" when nothing usable is left.
QString yellowFileName(const QString& address);

// The progress line of a running download: "总大小:<MB>M 进度:<percent>% 用时:<h>时<m>分<s>秒
// 下载速度:<m>m<k>k", each time part only when above 0, " 计算中" while no speed was sampled.
QString yellowStatusLine(qint64 totalBytes, int progress, double elapsedSeconds, double speedKb);

// One resource download into a folder through the native library: the state the download
// dialog shows. It lives on its own while the library runs the download, so closing the
// dialog loses neither the result nor its notice.
class YellowDownload : public QObject {
    Q_OBJECT
public:
    // Milliseconds since the epoch; tests replace it (nullptr restores the system clock).
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);

    static const QString kWaiting;       // "等待下载"
    static const QString kDone;          // "下载完毕"
    static const QString kFailedRetry;   // "下载失败，请重新下载"

    explicit YellowDownload(const QString& address, QObject* parent = nullptr);

    QString address() const { return m_address; }
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    QString statusText() const { return m_status; }
    double progress() const { return m_progress; }
    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    // -1 until the library took the download.
    int downloadId() const { return m_downloadId; }
    // Where the file goes; "" before the start.
    QString targetPath() const { return m_target; }
    double speedKb() const { return m_speedKb; }

    // The working folder's "downloads", created when missing (a failure shows later, as a
    // failed download).
    static QString defaultFolder();

    // Starts once; later calls do nothing. keepAlive is held until the download's last
    // event, so the owner may let go of this object meanwhile.
    void start(std::function<void()> keepAlive = {});
    // Gives up: finished, and the library is asked to end the download (-1 when none).
    void stop();

    // A library event for this download (the registered callback lands here).
    void handleEvent(int type, int progress, const QString& message);

signals:
    void changed();
    // Once per started download: true when the file is complete at the target.
    void completed(bool ok);

private:
    void settle(bool ok);

    QString m_address;
    QString m_folder;
    QString m_status;
    QString m_target;
    double m_progress = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_settled = false;
    qint64 m_startMs = 0;
    qint64 m_lastSampleMs;
    qint64 m_bytesAtLastSample = 0;
    double m_speedKb = 0;
    int m_downloadId = -1;
};

} // namespace zorvu
