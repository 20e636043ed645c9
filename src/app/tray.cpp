#include "app/tray.h"

#include "app/app_state.h"
#include "app/launch_dispatch.h"
#include "app/main_window.h"
#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "core/when_finished.h"
#include "platform/ports.h"
#include "ui/icons.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

namespace zorvu::app {

namespace {

QPointer<Tray> g_tray;
bool g_exiting = false;

QIcon trayIcon()
{
    // The program's own asset lives in the executable; the libraries used alone (tests)
    // fall back to the kit's glyph so the tray never shows an empty icon.
    const QString asset = QStringLiteral(":/assets/app_icon.svg");
    return QFile::exists(asset) ? QIcon(asset) : icons::icon(QStringLiteral("game"));
}

void stopPortsFrom(const QList<int>& ports, qsizetype index, std::function<void()> finished)
{
    if (index >= ports.size()) {
        finished();
        return;
    }
    whenFinished(killProcessByPort(ports.at(index)), QCoreApplication::instance(),
                 [ports, index, finished = std::move(finished)](PortKillResult) mutable {
                     stopPortsFrom(ports, index + 1, std::move(finished));
                 });
}

// Test hook for driving the exit through the tray from outside: with ZORVU_TEST_TRAY_EXIT
// naming a file, the launcher chooses the tray's exit item once that file exists and a
// tray host shows the icon, and prints "zorvu-tray-exit" when it does.
void installTrayExitTestHook(Tray* tray)
{
    const QString trigger = qEnvironmentVariable("ZORVU_TEST_TRAY_EXIT");
    if (trigger.isEmpty())
        return;
    auto* poll = new QTimer(tray);
    QObject::connect(poll, &QTimer::timeout, tray, [tray, poll, trigger] {
        if (!QFile::exists(trigger) || !Tray::isAvailable() || !tray->icon()->isVisible())
            return;
        poll->stop();
        std::fputs("zorvu-tray-exit\n", stdout);
        std::fflush(stdout);
        tray->exitAction()->trigger();
    });
    poll->start(100);
}

} // namespace

Tray::Tray(MainWindow* window, QObject* parent) : QObject(parent), m_window(window)
{
    m_menu = new QMenu;
    m_launch = m_menu->addAction(S::current().launchGame());
    m_bossGo = m_menu->addAction(QStringLiteral("老板走了"));
    m_show = m_menu->addAction(QStringLiteral("显示Zorvu"));
    m_exit = m_menu->addAction(QStringLiteral("退出Zorvu"));
    connect(m_launch, &QAction::triggered, this, [] { trayLaunch(); });
    connect(m_bossGo, &QAction::triggered, this, [] {
        if (const auto& bossGo = bossGoHook())
            bossGo();
    });
    connect(m_show, &QAction::triggered, this, [this] {
        if (m_window)
            m_window->bringToFront();
    });
    connect(m_exit, &QAction::triggered, this, [] { closeApp(true); });

    m_icon = new QSystemTrayIcon(this);
    m_icon->setIcon(trayIcon());
    m_icon->setToolTip(state().longTitle);
    // A right click opens this menu; a left click does nothing.
    m_icon->setContextMenu(m_menu);
    m_icon->show();
}

Tray::~Tray()
{
    delete m_menu;
}

MainWindow* Tray::window() const
{
    return m_window;
}

bool Tray::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

Tray* initTray(MainWindow& window)
{
    if (!g_tray) {
        g_tray = new Tray(&window, QCoreApplication::instance());
        installTrayExitTestHook(g_tray);
    }
    return g_tray;
}

Tray* tray()
{
    return g_tray;
}

std::function<void()>& bossGoHook()
{
    static std::function<void()> hook;
    return hook;
}

const QList<StoreKeys>& exitPortKeys()
{
    static const QList<StoreKeys> keys{StoreKeys::velmoProxyPort80, StoreKeys::velmoProxyPort70,
                                       StoreKeys::velmoProxyPort,   StoreKeys::cm112ProxyPort,
                                       StoreKeys::cm243ProxyPort,   StoreKeys::cm335ProxyPort};
    return keys;
}

void closeApp(bool close, std::function<void()> done)
{
    if (close) {
        if (g_exiting)
            return;
        g_exiting = true;
        // Nothing would be left to bring back what the boss key hid.
        if (const auto& bossGo = bossGoHook())
            bossGo();
    }
    const Store store = Store::getInstance();
    QList<int> ports;
    for (StoreKeys key : exitPortKeys())
        ports.append(int(store.integer(key)));
    stopPortsFrom(ports, 0, [close, done = std::move(done)] {
        if (!close) {
            if (done)
                done();
            return;
        }
        if (g_tray) {
            g_tray->icon()->hide();
            if (MainWindow* window = g_tray->window())
                window->hide();
        }
        if (done)
            done();
        // Start-up writes the settings and the log once the event loop has ended.
        QCoreApplication::exit(0);
    });
}

} // namespace zorvu::app
