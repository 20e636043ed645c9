#pragma once

#include "core/settings/store_keys.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace zorvu::app {

class MainWindow;

// The tray icon and its menu: launch the game of the current type, bring back what the
// boss key hid, show the window, exit. The menu's labels keep the language of the moment
// the tray is made.
class Tray : public QObject {
    Q_OBJECT
public:
    explicit Tray(MainWindow* window, QObject* parent = nullptr);
    ~Tray() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }
    QAction* launchAction() const { return m_launch; }
    QAction* bossGoAction() const { return m_bossGo; }
    QAction* showAction() const { return m_show; }
    QAction* exitAction() const { return m_exit; }
    MainWindow* window() const;

    // A tray host runs, so the icon can be seen and the window may hide into it.
    static bool isAvailable();

private:
    QPointer<MainWindow> m_window;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_launch = nullptr;
    QAction* m_bossGo = nullptr;
    QAction* m_show = nullptr;
    QAction* m_exit = nullptr;
};

// Makes the tray for the window (once; later calls return the same tray).
Tray* initTray(MainWindow& window);
// The tray made by initTray, or nullptr.
Tray* tray();

// Brings back every window the boss key hid; set by the boss key.
std::function<void()>& bossGoHook();

// The tool ports cleared on exit, in order.
const QList<StoreKeys>& exitPortKeys();

// The one way out: stops whatever of ours listens on the six tool ports, one after the
// other, then (with close) removes the tray icon, hides the window and ends the event loop
// with code 0. Without close it only clears the ports and calls done.
void closeApp(bool close = true, std::function<void()> done = {});

} // namespace zorvu::app
