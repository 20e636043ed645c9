#pragma once

// Downloads through the native download library (tools/go_util_lib beside the program).
//
// Starting a download: register a callback, then call goHttpDownloadAsync with the id, or
// let startDownload do both. The library works on its own threads; its events reach the
// callback on the interface thread, during the 50 ms poll that startPolling runs:
//   DownloadEvent::Progress (1): progress = percent done, message = "<done>/<total>" bytes
//   DownloadEvent::Finished (0): message "success", or an error text (an error status)
//   DownloadEvent::Failed   (2): an error text
// Exactly one Finished or Failed event ends each started download; after it the id is gone
// and later events for it are dropped. The file appears at the target only when complete
// (the library writes a ".part" file beside it and renames it on success).
//
// Error texts never hold an address's query, so they may be logged and shown.

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace zorvu {

namespace DownloadEvent {
constexpr int Finished = 0;
constexpr int Progress = 1;
constexpr int Failed = 2;
} // namespace DownloadEvent

// Time limits in ms by kind of download: the whole download must end within it (0: none).
namespace DownloadLimit {
constexpr int AddressTest = 3000;
constexpr int StorageImage = 60000;
constexpr int Archive = 600000;       // backup and share archives
constexpr int ResourcePack = 259200000;
constexpr int ProgramUpdate = 0;
} // namespace DownloadLimit

// (type, progress, message) as in the table above.
using DownloadCallback = std::function<void(int type, int progress, const QString& message)>;

// True for the one event that means the file is complete at its target.
inline bool isDownloadSuccess(int type, const QString& message)
{
    return type == DownloadEvent::Finished && message == QLatin1String("success");
}

// Routes library events to callbacks by id. One instance per process, used on the
// interface thread only.
class DownloadCallbackManager {
public:
    static DownloadCallbackManager& instance();

    // Stores the callback under the next id (the first is 1; ids are never reused). With a
    // context, the callback is skipped once the context is destroyed; the registration
    // still ends with the download's last event.
    int registerCallback(DownloadCallback callback, QObject* context = nullptr);

    // Calls the callback of id; nothing for an unknown id. Finished and Failed end the
    // registration after the callback ran.
    void invokeCallback(int id, int type, int progress, const QString& message);

    bool isRegistered(int id) const { return m_registrations.contains(id); }
    int registrationCount() const { return int(m_registrations.size()); }

private:
    friend bool goHttpDownloadAsync(int, const QString&, const QString&, const QString&, int, QString*);
    DownloadCallbackManager() = default;

    struct Registration {
        DownloadCallback callback;
        QPointer<QObject> context;
        bool hasContext = false;
        // The native texts of the download, kept until its last event.
        QByteArray url;
        QByteArray connectAddress;
        QByteArray targetPath;
    };

    QHash<int, Registration> m_registrations;
    int m_nextId = 1;
};

// Starts the download registered under id. connectAddress is "" (connect to the address's
// own host) or "<IPv4>:<port>" (see getWithCustomIP); limitMs from DownloadLimit. Returns
// false with *error at once when the library cannot be loaded or id is not registered;
// the registration is then dropped and its callback never runs.
bool goHttpDownloadAsync(int id, const QString& url, const QString& connectAddress,
                         const QString& targetPath, int limitMs, QString* error = nullptr);

// Asks the library to end download id; it then reports one Failed event. An unknown or
// ended id does nothing.
void goStopDownload(int id);

// registerCallback and goHttpDownloadAsync in one: the id (for goStopDownload), or 0 when
// the download could not start (*error says why; the callback never runs).
int startDownload(const QString& url, const QString& connectAddress, const QString& targetPath,
                  int limitMs, QObject* context, DownloadCallback callback, QString* error = nullptr);

// The 50 ms poll that hands the library's events to the callbacks. Idempotent. When the
// library cannot be loaded the failure is logged once and the poll stops.
void startPolling();
bool isPolling();

// The library as loaded: toolsDir() + "/go_util_lib" (the system's suffix added).
QString nativeDownloadLibraryPath();

} // namespace zorvu
