#pragma once

#include "launch/velmo_proxy.h"
#include "ui/page.h"

#include <QTimer>
#include <chrono>

class QLabel;
class QLineEdit;

namespace zorvu {

class CardHighlight;
class DefaultAccountCard;
class SetRealmlistPage;
class ToggleSwitch;

// The launch section of a client that logs in through the local login proxy (1.14.2,
// 2.5.3, 3.4.3) and the control panel of that family's proxy: realm address, client
// executable, the proxy's account-data folder and options, default account and proxy port,
// and the proxy's console with a switch that follows whether the port listens. Option
// changes are stored first and then restart the proxy; debug and port changes stop it. The
// proxy outlives the page.
class ProxyClientPage : public Page {
    Q_OBJECT
public:
    VelmoFamily family() const { return m_family; }

    // One port check (the 3 s timer runs it); skipped once right after the console switch.
    void velmoProxyTimerFunc();

    bool isRunning() const { return m_running; }
    int port() const { return m_port; }
    QString account() const;
    CardHighlight* console() const { return m_console; }

    // The proxy's folder, which holds its account data unless the user chose another.
    static QString defaultAccountDataDir();

    // Period of the port check; tests shorten it. Pages made later use it.
    static void setPortPollInterval(std::chrono::milliseconds interval);

signals:
    // A port check has set the running flag (tests wait for it).
    void portChecked(bool running);

protected:
    explicit ProxyClientPage(VelmoFamily family, QWidget* parent = nullptr);

private:
    struct Texts;

    void load();
    void set();
    void refresh();
    void restartProxy();
    void fillDefaultAccountDataDir();

    void consoleSwitched(bool on);
    void optionSwitched(qint64* value, bool on);
    void debugSwitched(bool on);
    void portEdited(const QString& text);
    void pickExecutable();
    void pickAccountDataDir();

    QWidget* buildDescription();
    QWidget* buildClientPathCard();
    QWidget* buildAccountDataDirCard();
    QWidget* buildConsoleCard();
    QWidget* buildOptionRows();
    void buildLowerRows();

    const VelmoFamily m_family;
    const Texts& m_texts;

    bool m_running = false;
    int m_skip = 0;
    bool m_checking = false;
    QString m_clientPath;
    QString m_account;
    QString m_accountDataDir;
    qint64 m_cloudSync = 0;
    qint64 m_accelerator = 0;
    int m_port = 0;
    qint64 m_special3 = 0;
    qint64 m_special4 = 0;
    qint64 m_special5 = 0;
    qint64 m_debug = 0;

    QTimer m_timer;

    SetRealmlistPage* m_realm = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLabel* m_dirLabel = nullptr;
    CardHighlight* m_console = nullptr;
    QWidget* m_lowerRows = nullptr;
    ToggleSwitch* m_consoleSwitch = nullptr;
    ToggleSwitch* m_preCastSwitch = nullptr; // none on the 2.5.3 page
    ToggleSwitch* m_cloudSwitch = nullptr;
    ToggleSwitch* m_acceleratorSwitch = nullptr;
    ToggleSwitch* m_debugSwitch = nullptr;
    DefaultAccountCard* m_accountCard = nullptr;
    QLineEdit* m_portField = nullptr;
};

class Start114Page : public ProxyClientPage {
    Q_OBJECT
public:
    explicit Start114Page(QWidget* parent = nullptr) : ProxyClientPage(VelmoFamily::V114, parent) {}
};

// Holds the pre-cast option at 0: every store from this page turns it off for all three
// families.
class Start253Page : public ProxyClientPage {
    Q_OBJECT
public:
    explicit Start253Page(QWidget* parent = nullptr) : ProxyClientPage(VelmoFamily::V253, parent) {}
};

class Start343Page : public ProxyClientPage {
    Q_OBJECT
public:
    explicit Start343Page(QWidget* parent = nullptr) : ProxyClientPage(VelmoFamily::V343, parent) {}
};

} // namespace zorvu
