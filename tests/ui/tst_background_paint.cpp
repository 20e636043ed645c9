// Background work must leave painting alone: Qt 6.4 hands the rows of a tall translucent fill
// on the UI thread to the threads of its global pool and waits for them.

#include "core/background_work.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zorvu;

class TestBackgroundPaint : public QObject {
    Q_OBJECT

private slots:
    void translucentFillEndsWhileEveryBackgroundThreadIsBusy()
    {
        const int width = backgroundPool().maxThreadCount();
        QSemaphore started;
        QSemaphore gate;
        QList<QFuture<void>> held;
        for (int i = 0; i < width; ++i)
            held << runInBackground([&started, &gate] {
                started.release();
                gate.acquire();
            });
        QVERIFY(started.tryAcquire(width, 30000));

        // Should the fill wait for the held work after all, the work is let go after a while:
        // the test then fails instead of hanging.
        std::mutex mutex;
        std::condition_variable filled;
        bool done = false;
        std::atomic<bool> rescued{false};
        std::thread rescuer([&] {
            std::unique_lock lock(mutex);
            if (!filled.wait_for(lock, std::chrono::seconds(30), [&done] { return done; })) {
                rescued = true;
                gate.release(width);
            }
        });

        QImage image(64, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), QColor(255, 255, 255, 18));
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        filled.notify_one();
        rescuer.join();
        if (!rescued)
            gate.release(width);
        for (QFuture<void>& work : held)
            work.waitForFinished();

        QVERIFY2(!rescued, "the fill waited for the background work");
        QCOMPARE(image.pixelColor(10, 390), QColor(18, 18, 18));
    }
};

QTEST_GUILESS_MAIN(TestBackgroundPaint)
#include "tst_background_paint.moc"
