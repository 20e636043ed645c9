/*
 * Runs whole-file downloads under a program-wide limit on how many run at once. downloadFile
 * checks the address, waits in the semaphore's queue for a permit, creates the target folder, and
 * starts downloadAttempt, which retries through the native library up to the attempt limit. Every
 * outcome goes through settleDownload, which returns the permit exactly once and calls done only
 * while its context lives. Results are sent on through a zero-delay timer, so a new attempt or a
 * waiting caller never starts inside the library's event delivery or inside acquire().
 */
#include "core/download/download_file.h"

#include "core/download/fastest_address.h"
#include "core/download/native_download.h"
#include "core/log/log.h"
#include "core/net/http.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace zorvu {

namespace {

// First come, first served. Used on the interface thread only, as are the library's events.
class DownloadSemaphore {
public:
    void acquire(std::function<void()> go)
    {
        // When a permit is free, go runs at once inside acquire(); otherwise it waits behind
        // earlier callers in call order.
        if (m_inUse < download::kPermits) {
            ++m_inUse;
            go();
            return;
        }
        m_waiters.enqueue(std::move(go));
    }

    void release()
    {
        // When a waiter exists, m_inUse stays unchanged, because the permit moves to that waiter
        // rather than being freed.
        if (m_waiters.isEmpty()) {
            --m_inUse;
            return;
        }
        // The permit passes straight to the first waiter.
        m_waiters.dequeue()();
    }

    int inUse() const { return m_inUse; }
    int waiting() const { return int(m_waiters.size()); }

private:
    int m_inUse = 0;
    QQueue<std::function<void()>> m_waiters;
};

DownloadSemaphore& semaphore()
{
    static DownloadSemaphore s;
    return s;
}

// Shared between the retry loop and the library callbacks, and it stays alive as long as any of
// them holds it.
struct Download {
    QString url;
    QString savePath;
    QPointer<QObject> context;
    // Tells apart "no context given" and "context destroyed"; only the second case suppresses
    // done.
    bool hadContext = false;
    std::function<void(bool)> done;
    int attempts = 0;
    bool settled = false;
};

void settleDownload(const std::shared_ptr<Download>& d, bool ok)
{
    // A second settle would release a permit twice, so this guard turns it into a no-op.
    if (d->settled)
        return;
    d->settled = true;
    semaphore().release();
    // done is skipped once a given context is gone, but the permit has already been returned
    // above.
    if (!d->hadContext || d->context)
        d->done(ok);
}

void downloadAttempt(const std::shared_ptr<Download>& d)
{
    // A chain of failing starts never recurses: each failed start comes back through here.
    while (true) {
        // Example with kAttempts 3: three starts that fail at once give attempts 1, 2 and 3, and
        // the download then settles false without waiting for any event.
        if (d->attempts >= download::kAttempts) {
            settleDownload(d, false);
            return;
        }
        // Recomputed on every attempt, so a retry uses a fastest address that was stored in the
        // meantime.
        const QString connectAddress = getWithCustomIP(d->url);
        const QString shownUrl = redactedAddress(QUrl(d->url));
        QString error;
        const int id = startDownload(
            d->url, connectAddress, d->savePath, DownloadLimit::Archive, nullptr,
            [d, shownUrl](int type, int progress, const QString& message) {
                if (type == DownloadEvent::Progress) {
                    printConsoleLine(QStringLiteral("下载进度: %1 %2 %3").arg(progress).arg(message, shownUrl));
                    return;
                }
                if (type != DownloadEvent::Finished && type != DownloadEvent::Failed)
                    return;   // outside the library's contract; only a final event ends the attempt
                // Out of the library's event delivery before anything starts again (the next
                // attempt, or a waiter handed this permit).
                const bool ok = isDownloadSuccess(type, message);
                QTimer::singleShot(0, QCoreApplication::instance(), [d, ok] {
                    if (ok) {
                        settleDownload(d, true);
                        return;
                    }
                    ++d->attempts;
                    downloadAttempt(d);
                });
            },
            &error);
        // A nonzero id means the library accepted the download. The loop ends here, and the
        // download's final event decides what happens next.
        if (id != 0)
            return;
        // A failed start counts as an attempt and loops back at once, with no timer in between.
        ++d->attempts;
        ddErr(QStringLiteral("url 下载失败 ,次数%1").arg(d->attempts), error);
    }
}

} // namespace

void downloadFile(const QString& url, const QString& savePath, QObject* context, std::function<void(bool)> done)
{
    auto d = std::make_shared<Download>();
    d->url = url;
    d->savePath = savePath;
    d->context = context;
    d->hadContext = context != nullptr;
    d->done = std::move(done);

    const QUrl parsed(url);
    // Anything that is not an http or https address with a host is rejected before a permit is
    // taken, so it never holds a place in the queue.
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))
        || parsed.host().isEmpty()) {
        ddErr(QStringLiteral("url 下载失败 ,不是网址"), redactedAddress(parsed));
        // done runs later, never inside downloadFile. The timer is tied to the context, so
        // destroying the context also drops the call.
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(), [d] {
            if (!d->hadContext || d->context)
                d->done(false);
        });
        return;
    }
    semaphore().acquire([d] {
        // The folder is created only after the permit is held, and it is created for both absolute
        // and relative save paths.
        const QString folder = QFileInfo(d->savePath).absolutePath();
        if (!QDir().mkpath(folder)) {
            ddErr(QStringLiteral("url 下载失败 ,无法创建文件夹"), folder);
            // Settled later, so a waiter handed this permit never runs inside acquire().
            QTimer::singleShot(0, QCoreApplication::instance(), [d] { settleDownload(d, false); });
            return;
        }
        downloadAttempt(d);
    });
}

int downloadPermitsInUse()
{
    return semaphore().inUse();
}

int downloadPermitWaiters()
{
    return semaphore().waiting();
}

} // namespace zorvu
