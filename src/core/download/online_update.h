#pragma once

// The online update without its panel: asks the service for the installer, downloads it into
// the temporary folder and starts it with the working folder as its target. The program's
// exit after that is left to whoever listens to exitRequested().

#include <QObject>
#include <QString>

#include <chrono>

namespace zorvu {

class OnlineUpdate : public QObject {
    Q_OBJECT
public:
    explicit OnlineUpdate(QObject* parent = nullptr);

    // Runs once; later calls do nothing.
    void start();
    // Nothing happens after this: later events are ignored, the installer is not started and
    // a running download is stopped (a second update would otherwise race it for the file).
    void cancel();

    int progress() const { return m_progress; }
    QString statusText() const { return m_statusText; }
    bool addressFound() const { return m_addressFound; }
    QString version() const { return m_version; }
    bool isFinished() const { return m_finished; }
    int downloadId() const { return m_downloadId; }

    // "<temporary folder>/update.exe"; "" when the temporary folder is not usable.
    static QString installerPath();

    // From the download's success to the installer's start (5 s), and from there to the exit
    // request (200 ms). Tests shorten them.
    static std::chrono::milliseconds installerDelay();
    static void setInstallerDelay(std::chrono::milliseconds delay);
    static std::chrono::milliseconds exitDelay();
    static void setExitDelay(std::chrono::milliseconds delay);

signals:
    void changed();
    void installerStarted(qint64 pid);
    void exitRequested();

private:
    void onInfo(const QString& version, const QString& objectUrl);
    void onEvent(int type, int progress, const QString& message);
    void startInstaller();

    int m_progress = 0;
    QString m_objectUrl;
    bool m_addressFound = true;
    QString m_version = QStringLiteral("0.0.0");
    QString m_statusText = QStringLiteral("准备更新文件...");
    bool m_finished = false;
    bool m_started = false;
    int m_downloadId = 0;
    QString m_target;
};

} // namespace zorvu
