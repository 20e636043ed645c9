// Where the main window opens on screens of every size: the stored size clamped to the
// screen's available area (never below the floor where the screen allows it), centred there,
// and what is stored for the next start.

#include "app/main_window.h"
#include "core/settings/store.h"

#include <QScreen>
#include <QTest>

using namespace zorvu;
using namespace zorvu::app;

namespace {

const QSize kFloor(MainWindow::kMinWidth, MainWindow::kMinHeight);

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void fitWindow_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("placed");
        // The size a 1440 x 930 default screen asks for, on screens of several sizes.
        QTest::newRow("default on a large screen") << QSize(1440, 930) << QRect(0, 0, 1920, 1040)
                                                   << QRect(240, 55, 1440, 930);
        QTest::newRow("default on a 1200x800 screen") << QSize(1440, 930) << QRect(0, 0, 1200, 800)
                                                      << QRect(0, 0, 1200, 800);
        QTest::newRow("default above a top panel") << QSize(1440, 930) << QRect(0, 28, 1280, 772)
                                                   << QRect(0, 28, 1280, 772);
        QTest::newRow("only too tall") << QSize(1300, 930) << QRect(0, 0, 1600, 900) << QRect(150, 0, 1300, 900);
        QTest::newRow("huge stored size") << QSize(100000, 100000) << QRect(0, 0, 1200, 800) << QRect(0, 0, 1200, 800);
        // A second screen to the left of and above the primary one: centred in its own area.
        QTest::newRow("second screen at negative origin") << QSize(1440, 930) << QRect(-1920, -200, 1920, 1080)
                                                          << QRect(-1680, -125, 1440, 930);
        // Below the floor only where the screen itself is smaller than the floor.
        QTest::newRow("smaller than the floor") << QSize(1000, 700) << QRect(0, 0, 1920, 1080) << QRect(360, 140, 1200, 800);
        QTest::newRow("screen smaller than the floor") << QSize(1440, 930) << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
        QTest::newRow("nonsense size on a small screen") << QSize(-5, 0) << QRect(10, 10, 1000, 700) << QRect(10, 10, 1000, 700);
        QTest::newRow("no screen known") << QSize(100000, 100000) << QRect() << QRect(0, 0, 1200, 800);
    }
    void fitWindow()
    {
        QFETCH(QSize, wanted);
        QFETCH(QRect, area);
        QFETCH(QRect, placed);
        const QRect got = app::fitWindow(wanted, kFloor, area);
        QCOMPARE(got, placed);
        if (!area.isEmpty()) {
            QVERIFY(area.contains(got));
            QCOMPARE(floorWithin(kFloor, area), kFloor.boundedTo(area.size()));
        }
    }

    // The whole path at start-up on the test's 1920 x 1080 screen, from the stored values.
    void windowOpensWithinItsScreen_data()
    {
        QTest::addColumn<int>("storedWidth");
        QTest::addColumn<int>("storedHeight");
        QTest::addColumn<QSize>("size");
        QTest::newRow("unset") << 0 << 0 << QSize(1440, 930);
        QTest::newRow("larger than the screen") << 2560 << 1440 << QSize(1920, 1080);
        QTest::newRow("huge") << 100000 << 100000 << QSize(1920, 1080);
        QTest::newRow("only wide") << 100000 << 900 << QSize(1920, 900);
    }
    void windowOpensWithinItsScreen()
    {
        QFETCH(int, storedWidth);
        QFETCH(int, storedHeight);
        QFETCH(QSize, size);
        Store store = Store::getInstance();
        if (storedWidth) {
            store.setInt(StoreKeys::appWidth, storedWidth);
            store.setInt(StoreKeys::appHeight, storedHeight);
        } else {
            store.remove(StoreKeys::appWidth);
            store.remove(StoreKeys::appHeight);
        }
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area.size(), QSize(1920, 1080)); // the screen CMake gives these tests

        MainWindow window;
        window.setUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), size);
        QVERIFY2(area.contains(window.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(window.x()).arg(window.y())
                                                                    .arg(window.width()).arg(window.height())));
        QCOMPARE(window.geometry().center(), area.center());
        QCOMPARE(window.minimumSize(), kFloor);
        // A size the screen cannot hold does not stay in the settings.
        QCOMPARE(QSize(store.getAppWidth(), store.getAppHeight()), size);
    }

    // What is stored is what the screen can hold, whatever size the window was given.
    void storedSizeFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("fits") << QSize(1500, 900) << QSize(1500, 900);
        QTest::newRow("wider than the screen") << QSize(2400, 900) << QSize(1920, 900);
        QTest::newRow("far too large") << QSize(100000, 100000) << QSize(1920, 1080);
    }
    void storedSizeFitsTheScreen()
    {
        QFETCH(QSize, resized);
        QFETCH(QSize, stored);
        QWidget window;
        window.resize(resized);
        QCOMPARE(storableSize(&window), stored);
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_window_fit.moc"
