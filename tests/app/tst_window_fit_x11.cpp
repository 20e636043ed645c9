// The launcher's window on a real X server whose screen is smaller than the window it
// remembers, with the development service answering: it opens whole within the screen with
// its title bar, paints, and leaves a picture of the screen in the build folder. Meant for a
// 1200 x 800 screen (ZORVU_XVFB_SCREEN); the checks hold on any screen.

#include "app/home_frame.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/connection_sequence.h"
#include "child_process.h"
#include "core/account/token_store.h"
#include "core/net/endpoints.h"
#include "core/settings/store.h"
#include "screenshots.h"
#include "support/free_port.h"
#include "support/memory_token_store.h"
#include "ui/app_theme.h"
#include "ui/drop_down_button.h"
#include "ui/window_chrome.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// The window's place as the X server has it (no window manager adds a frame on Xvfb).
QRect serverGeometry(WId window)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                              QString::number(window)});
    if (!xdotool.waitForFinished(10000))
        return {};
    const QString out = QString::fromUtf8(xdotool.readAllStandardOutput());
    auto value = [&out](const char* key) {
        return QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)), QRegularExpression::MultilineOption)
            .match(out).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

} // namespace

class TestWindowFitX11 : public QObject {
    Q_OBJECT

    QProcess m_service;

private slots:
    void initTestCase()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY2(x11 && x11->connection(), "needs an X server: run the x11 tests under xvfb-run");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
        const QString wanted = qEnvironmentVariable("ZORVU_XVFB_SCREEN");
        const QSize screen = QGuiApplication::primaryScreen()->size();
        if (!wanted.isEmpty() && !wanted.startsWith(QStringLiteral("%1x%2x").arg(screen.width()).arg(screen.height())))
            qWarning("the screen is %dx%d, not the %s this test is meant for", screen.width(), screen.height(),
                     qPrintable(wanted));

        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        const int primary = freePort();
        const int fallback = freePort();
        m_service.start(QStringLiteral(ZORVU_DEVSERVICE),
                        {"--primary-port", QString::number(primary), "--fallback-port", QString::number(fallback)});
        QVERIFY(m_service.waitForStarted(5000));
        QByteArray out;
        while (!out.contains("ready")) {
            QVERIFY2(m_service.waitForReadyRead(15000), m_service.readAllStandardError().constData());
            out += m_service.readAllStandardOutput();
        }
        NetSettings net = builtInNetSettings();
        net.primaryApiBase = QStringLiteral("http://127.0.0.1:%1/").arg(primary);
        net.fallbackApiBase = QStringLiteral("http://127.0.0.1:%1/").arg(fallback);
        net.primaryStaticBase = net.primaryApiBase + QStringLiteral("static/");
        net.fallbackStaticBase = net.fallbackApiBase + QStringLiteral("static/");
        setNetSettings(net);

        installShell();
        AppTheme::instance().apply(*qApp);
        Store::getInstance().setInt(StoreKeys::showCase, 5); // no first-run bubbles in the pictures
    }

    void cleanupTestCase() { endChild(m_service); }

    void opensWholeWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QString>("name");
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        // The default 1440 x 930 is this much larger than a 1200 x 800 screen.
        QTest::newRow("a little larger than the screen") << screen + QSize(240, 130) << QStringLiteral("larger");
        QTest::newRow("huge") << QSize(100000, 100000) << QStringLiteral("huge");
    }
    void opensWholeWithinTheScreen()
    {
        QFETCH(QSize, stored);
        QFETCH(QString, name);
        Store store = Store::getInstance();
        store.setInt(StoreKeys::appWidth, stored.width());
        store.setInt(StoreKeys::appHeight, stored.height());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

        MainWindow window;
        QWidget* content = startupHooks().makeFrame(window);
        auto* frame = qobject_cast<MyHomePage*>(content);
        QVERIFY(frame);
        window.setContent(content);
        QSignalSpy painted(&window, &MainWindow::firstPainted);
        QSignalSpy connected(frame->connection(), &ConnectionSequence::connected);
        window.setUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(painted.count() > 0, 10000);
        // The service's configuration arrived and the frame rebuilt with it.
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() > 0, 20000);

        // Larger than the screen both ways: the window takes the whole available area.
        QTRY_COMPARE_WITH_TIMEOUT(serverGeometry(window.winId()), area, 10000);

        // The title bar's buttons, close included, are on the screen and show there as in the window.
        QWidget* close = frame->windowButtons()->closeButton();
        for (QWidget* part : {close, frame->userButton(), static_cast<QWidget*>(frame->familyPicker())}) {
            const QRect global(part->mapToGlobal(QPoint(0, 0)), part->size());
            QVERIFY2(area.contains(global), part->metaObject()->className());
            QVERIFY(global.top() < area.top() + 80); // in the title bar, at the top of the screen
        }
        const QPoint closeCentre = close->mapTo(&window, close->rect().center());
        const QPoint onScreen = window.mapToGlobal(closeCentre);
        // The rebuilt frame reaches the screen a while after it is painted in the window.
        QImage screenPicture;
        const auto sameOnScreen = [&] {
            screenPicture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const QImage windowPicture = window.grab().toImage();
            return screenPicture.pixelColor(onScreen) == windowPicture.pixelColor(closeCentre * windowPicture.devicePixelRatio());
        };
        QTRY_VERIFY_WITH_TIMEOUT(sameOnScreen(), 10000);

        const QSize screen = QGuiApplication::primaryScreen()->size();
        const QString file = QStringLiteral("window_fit_%1_%2x%3.png").arg(name).arg(screen.width()).arg(screen.height());
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
        QVERIFY(screenPicture.save(QStringLiteral(ZORVU_BUILD_DIR "/screenshots/") + file));

        // What the window stores for the next start fits the screen too.
        QTRY_VERIFY(store.getAppWidth() <= area.width() && store.getAppHeight() <= area.height());
    }
};

QTEST_MAIN(TestWindowFitX11)
#include "tst_window_fit_x11.moc"
