/*
 * Binds the native download library at run time and routes its events to registered callbacks.
 * library() loads it once and resolves three exports. startDownload registers a callback in
 * DownloadCallbackManager, then goHttpDownloadAsync passes the id and the UTF-8 texts to the
 * library's start export. startPolling's timer calls the watch export every 50 ms with
 * onNativeEvent, which forwards each event to invokeCallback on the interface thread; a final
 * event removes the registration. A download must be registered before it is started.
 */
#include "core/download/native_download.h"

#include "core/files/native_names.h"
#include "core/log/log.h"
#include "core/process/tool_paths.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTimer>

#include <cstdint>
#include <exception>

namespace zorvu {

namespace {

using EventCallback = void (*)(int32_t id, int32_t type, int32_t progress, const char* message);
using StartFn = void (*)(int32_t, const char*, const char*, const char*, int32_t);
using WatchFn = void (*)(EventCallback);
using StopFn = void (*)(int32_t);

struct Library {
    bool tried = false;
    QLibrary* handle = nullptr;
    QString error;
    StartFn start = nullptr;
    WatchFn watch = nullptr;
    StopFn stop = nullptr;
};

// Opened once and kept for the process: a download thread may still run inside it. Never
// destroyed, so the handle stays reachable to the very end.
Library& library()
{
    static Library& lib = *new Library;
    // Loading is tried only once. A failed load is remembered, and every later call returns it
    // with its error.
    if (lib.tried)
        return lib;
    lib.tried = true;
    lib.handle = new QLibrary(nativeDownloadLibraryPath());
    QLibrary* handle = lib.handle;
    if (!handle->load()) {
        lib.error = handle->errorString();
    } else {
        lib.start = reinterpret_cast<StartFn>(handle->resolve("go_http_download_async"));
        lib.watch = reinterpret_cast<WatchFn>(handle->resolve("watch_go_http_download_async"));
        lib.stop = reinterpret_cast<StopFn>(handle->resolve("stop_download"));
        // All three exports or none: a partial set is cleared, so loaded() reports false.
        if (!lib.start || !lib.watch || !lib.stop) {
            lib.error = QStringLiteral("%1 lacks an export").arg(handle->fileName());
            lib.start = nullptr;
            lib.watch = nullptr;
            lib.stop = nullptr;
        }
    }
    // Logged only once, since every later call returns early above.
    if (!lib.error.isEmpty())
        ddErr(QStringLiteral("下载库加载失败"), lib.error, QStringList{});
    return lib;
}

bool loaded()
{
    // start stands for all three exports, because they are set and cleared together.
    return library().start != nullptr;
}

void onNativeEvent(int32_t id, int32_t type, int32_t progress, const char* message)
{
    // Copied before returning: the library owns the text only during this call.
    const QString text = QString::fromUtf8(message ? message : "");
    try {
        DownloadCallbackManager::instance().invokeCallback(id, type, progress, text);
    } catch (const std::exception& e) {
        // Never let it unwind through the library; the batch's other events still count.
        ddErr(QStringLiteral("下载回调异常"), QString::fromUtf8(e.what()));
    } catch (...) {
        ddErr(QStringLiteral("下载回调异常"));
    }
}

QPointer<QTimer> g_poll;

} // namespace

DownloadCallbackManager& DownloadCallbackManager::instance()
{
    static DownloadCallbackManager manager;
    return manager;
}

int DownloadCallbackManager::registerCallback(DownloadCallback callback, QObject* context)
{
    // Ids count up from 1 and are never handed out again, even after their registration ends.
    const int id = m_nextId++;
    Registration& r = m_registrations[id];
    r.callback = std::move(callback);
    r.context = context;
    r.hasContext = context != nullptr;
    return id;
}

void DownloadCallbackManager::invokeCallback(int id, int type, int progress, const QString& message)
{
    const auto it = m_registrations.constFind(id);
    // Events for ids that have ended or were never registered are dropped here.
    if (it == m_registrations.cend())
        return;
    const bool last = type == DownloadEvent::Finished || type == DownloadEvent::Failed;
    // Copies: the callback may start downloads and so change the table.
    const DownloadCallback callback = it->callback;
    // Worked out before the call, along with the callback copy, so nothing reads the entry after
    // the callback may have changed the table.
    const bool contextGone = it->hasContext && !it->context;
    // The guard's destructor removes the registration on a normal return and on an exception
    // alike. message is held by reference and stays valid because it outlives the guard.
    struct EndRegistration {
        DownloadCallbackManager* manager;
        int id;
        int type;
        const QString& message;
        bool last;
        // Also when the callback throws: a final event always ends the registration.
        ~EndRegistration()
        {
            if (!last)
                return;
            printConsoleLine(QStringLiteral("下载任务 id:%1 type:%2 result:%3 清理完成").arg(id).arg(type).arg(message));
            manager->m_registrations.remove(id);
        }
    } end{this, id, type, message, last};
    // An empty callback or a destroyed context skips the call, but a final event still removes the
    // registration through the guard.
    if (callback && !contextGone)
        callback(type, progress, message);
}

bool goHttpDownloadAsync(int id, const QString& url, const QString& connectAddress,
                         const QString& targetPath, int limitMs, QString* error)
{
    auto& manager = DownloadCallbackManager::instance();
    const auto it = manager.m_registrations.find(id);
    QString failure;
    // The id is checked before the library is loaded, so an unregistered id fails even when the
    // library is missing.
    if (it == manager.m_registrations.end())
        failure = QStringLiteral("download %1 has no callback").arg(id);
    else if (!loaded())
        failure = library().error;
    if (!failure.isEmpty()) {
        // The registration is removed on failure, so its callback can never run afterwards.
        manager.m_registrations.remove(id);
        if (error)
            *error = failure;
        return false;
    }
    // The bytes are stored in the registration so that the pointers handed to start stay valid
    // until the final event removes it.
    it->url = url.toUtf8();
    it->connectAddress = connectAddress.toUtf8();
    // The file is named by its bytes: a key from a name that is not UTF-8 carries them.
    it->targetPath = nativeName(targetPath);
    library().start(id, it->url.constData(), it->connectAddress.constData(),
                    it->targetPath.constData(), limitMs);
    return true;
}

void goStopDownload(int id)
{
    // Does nothing when the library is not loaded.
    if (loaded())
        library().stop(id);
}

int startDownload(const QString& url, const QString& connectAddress, const QString& targetPath,
                  int limitMs, QObject* context, DownloadCallback callback, QString* error)
{
    const int id = DownloadCallbackManager::instance().registerCallback(std::move(callback), context);
    // 0 never collides with a real id, because ids start at 1.
    return goHttpDownloadAsync(id, url, connectAddress, targetPath, limitMs, error) ? id : 0;
}

void startPolling()
{
    // The QPointer becomes null if the timer is destroyed, and a later call then creates a new
    // one.
    if (g_poll)
        return;
    g_poll = new QTimer(QCoreApplication::instance());
    g_poll->setInterval(50);
    QObject::connect(g_poll, &QTimer::timeout, [] {
        // When the library cannot be loaded, the timer stops and isPolling() turns false. The
        // timer object itself is kept.
        if (!loaded()) {
            g_poll->stop();
            return;
        }
        // The library calls onNativeEvent for each pending event during this call, on this thread.
        library().watch(&onNativeEvent);
    });
    g_poll->start();
}

bool isPolling()
{
    return g_poll && g_poll->isActive();
}

QString nativeDownloadLibraryPath()
{
    // QLibrary adds the system's library suffix to this name when it loads it.
    return toolsDir() + QStringLiteral("/go_util_lib");
}

} // namespace zorvu
