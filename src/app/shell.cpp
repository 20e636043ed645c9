#include "app/shell.h"

#include "app/connection_sequence.h"
#include "app/feature_pages.h"
#include "app/home_frame.h"
#include "app/login/login_dialog.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/tray.h"
#include "app/version_update.h"
#include "app/zv_keyboard.h"
#include "core/download/fastest_address.h"
#include "core/download/native_download.h"
#include "core/settings/init_config.h"
#include "ui/login_prompt.h"

namespace zorvu::app {

void installConnectionHooks()
{
    ConnectionHooks& hooks = connectionHooks();
    hooks.checkVersionUpdate = [](QObject* context) { checkVersionUpdate(context); };
    hooks.findAwsFastestIP = [] { findAwsFastestIP(); };
    hooks.startPolling = [] { startPolling(); };
}

void installShell()
{
    registerFeaturePages();
    installBossKey();
    installConnectionHooks();
    setLoginPrompt([](QWidget* owner, std::function<void(bool)> done) {
        LoginDialog::showModal(owner, std::move(done));
    });
    StartupHooks& hooks = startupHooks();
    hooks.makeFrame = [](MainWindow& window) -> QWidget* {
        auto* frame = new MyHomePage;
        // Closing hides the window into the tray. Without a tray host nothing would be
        // left to reach the program by, so closing ends it the same way the tray's exit does.
        QObject::connect(&window, &MainWindow::closeRequested, frame, [] {
            if (!tray() || !Tray::isAvailable())
                closeApp(true);
        });
        // Probes, port checks and their notices wait until the window stands on screen.
        window.afterFirstPaint(frame, [frame] { frame->connection()->start(); });
        return frame;
    };
    hooks.initTray = [](MainWindow& window) { initTray(window); };
    hooks.loadInitConfig = [] { loadInitConfig(); };
}

} // namespace zorvu::app
