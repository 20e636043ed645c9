#include "app/shell.h"

#include "app/connection_sequence.h"
#include "app/feature_pages.h"
#include "app/home_frame.h"
#include "app/login/login_dialog.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/tray.h"
#include "ui/login_prompt.h"

namespace zorvu::app {

void installShell()
{
    registerFeaturePages();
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
        frame->connection()->start();
        return frame;
    };
    hooks.initTray = [](MainWindow& window) { initTray(window); };
}

} // namespace zorvu::app
