#include "app/startup.h"

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/tray.h"
#include "core/account/login_state.h"
#include "core/account/token_store.h"
#include "core/background_work.h"
#include "core/files/files.h"
#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "core/when_finished.h"
#include "platform/ports.h"
#include "platform/single_instance.h"
#include "platform/termination.h"
#include "ui/app_theme.h"
#include "ui/first_paint.h"
#include "ui/qt_translations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>

namespace zorvu::app {

namespace {

constexpr auto kInstanceName = "custom_identifier";

// Nothing thrown by an event handler may end the program: it is logged and forgotten.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ddErr(QStringLiteral("全局错误"), QString::fromUtf8(e.what()));
        } catch (...) {
            ddErr(QStringLiteral("全局错误"), QStringLiteral("unknown exception"));
        }
        return false;
    }
};

QtMessageHandler g_previousHandler = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        ddErr(QStringLiteral("全局错误"), message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

StartupHooks& startupHooks()
{
    static StartupHooks hooks;
    return hooks;
}

bool handleClearArgument(const QStringList& arguments, std::function<void()> cleared)
{
    if (!arguments.contains(QStringLiteral("clear")))
        return false;
    // The settings go first, loaded values included: clearing the token afterwards finds an
    // empty store and cannot write the old values back.
    QString error;
    if (!Store::erase(&error))
        ddErr(QStringLiteral("设置文件删除失败"), error);
    // The keyring copy of the token goes too.
    clearStoredToken(std::move(cleared));
    if (startupHooks().onClear)
        startupHooks().onClear();
    return true;
}

void handleHandedOverArguments(const QStringList& arguments, MainWindow& window)
{
    if (handleClearArgument(arguments)) {
        // A sign-in still held here would be stored again at its next renewal.
        TokenUserNotifier& login = tokenUserNotifier();
        if (login.user() || !currentToken().isEmpty())
            login.logout();
    }
    dd(QStringLiteral("一个应用只可以被打开一次"));
    window.bringToFront();
}

namespace {

// Core cannot reach the platform layer; the pieces it needs from it are handed in here.
void connectCoreToPlatform()
{
    installPortCheck();
    setLogoutPortStopper([](int port, QObject* context, std::function<void()> done) {
        whenFinished(killProcessByPort(port), context, [done = std::move(done)](PortKillResult) { done(); });
    });
}

} // namespace

int runMain(int argc, char** argv)
{
    GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zorvu"));
    QApplication::setApplicationVersion(QStringLiteral(ZORVU_VERSION));
    // Hiding the window must not end the program; only the tray's exit does.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments().mid(1);
    installShell();

    // The keyring answers from a thread of its own: a start that hands over ends only once
    // the removal has answered, or that thread would still be on the bus as the process exits.
    QEventLoop clearing;
    bool cleared = false;
    const bool clearAsked = handleClearArgument(arguments, [&clearing, &cleared] {
        cleared = true;
        clearing.quit();
    });
    g_previousHandler = qInstallMessageHandler(messageHandler);
    setUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    connectCoreToPlatform();

    Store::getInstance();
    AppState& app = state();
    app.appVersion = QApplication::applicationVersion();
    app.longTitle = makeLongTitle(app.appVersion);

    SingleInstance instance(QString::fromLatin1(kInstanceName));
    switch (instance.start(arguments)) {
    case SingleInstance::Role::HandedOver:
        if (clearAsked && !cleared) {
            QTimer::singleShot(std::chrono::seconds(5), &clearing, &QEventLoop::quit);
            clearing.exec();
        }
        return 0;
    case SingleInstance::Role::Failed:
        // Better a second window than no launcher at all.
        ddErr(QStringLiteral("单实例检查失败"));
        break;
    case SingleInstance::Role::Primary:
        break;
    }

    // Logout and shutdown ask with SIGTERM: the settings are written and the workers end as
    // when the user exits from the tray, rather than the process dying mid-write.
    onTerminationRequest(&application, [] { closeApp(true); });

    AppTheme::captureSystemAccent();

    if (startupHooks().loadInitConfig)
        startupHooks().loadInitConfig();
    // A restore killed mid-way gets the old content back before anything reads the folders.
    RestoreEngine::repairConfiguredClientsAsync();

    const Store store = Store::getInstance();
    app.defaultFont = store.getDefaultFont();
    app.storedLanguage = store.string(StoreKeys::language);

    // Before the first widget: until the event loop runs, Qt hands a new application font to
    // no widget that already exists, and the whole window would resolve its text against Qt's
    // default family, loading a second set of CJK faces through the fallback.
    AppTheme theme(app.defaultFont, app.storedLanguage);
    theme.apply(application);

    MainWindow window;
    QObject::connect(&instance, &SingleInstance::messageReceived, &window, [&window](const QStringList& handed) {
        handleHandedOverArguments(handed, window);
    });
    if (qEnvironmentVariableIsSet("ZORVU_STARTUP_PROBE")) {
        // The start-up benchmark waits for this line.
        QObject::connect(&window, &MainWindow::shown, &window, [] {
            std::fputs("zorvu-window-shown\n", stdout);
            std::fflush(stdout);
        }, Qt::SingleShotConnection);
        QObject::connect(&window, &MainWindow::firstPainted, &window, [] {
            std::fputs("zorvu-first-paint\n", stdout);
            std::fflush(stdout);
        }, Qt::SingleShotConnection);
    }

    // Requests, checks and files that the first picture does not need wait for it.
    holdUntilFirstPaint();
    window.afterFirstPaint(&window, [] { firstPaintDone(); });

    // Qt's own dialogs (the file picker) open later, never in the first picture.
    window.afterFirstPaint(&window, [&theme] { loadQtTranslations(theme.effectiveLocale()); });
    window.setTitleText(app.longTitle);
    if (startupHooks().makeFrame)
        window.setContent(startupHooks().makeFrame(window));

    window.setUp();
    // The window draws its own title bar: the icon only reaches the task bar, and drawing it
    // first loads the icon plugin and renders the picture at every size X11 asks for.
    window.afterFirstPaint(&window, [&window] { window.setWindowIcon(QIcon(QStringLiteral(":/assets/app_icon.svg"))); });
    window.show();
    // The tray (and the bus it talks over) is no part of the first picture: it follows it.
    if (startupHooks().initTray)
        window.afterFirstPaint(&window, [&window] { startupHooks().initTray(window); });

    const int code = QApplication::exec();
    // Work still under way ends while the window and the application stand, as Qt's own pool
    // does, and before the settings are written the last time.
    backgroundPool().waitForDone();
    Store::flush();
    logging::flushPending();
    return code;
}

} // namespace zorvu::app
