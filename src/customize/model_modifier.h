#pragma once

#include "core/settings/store_keys.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>

namespace zorvu {

class Cm112ProxyConsole;

// The legacy releases with a model modifier of their own: the login proxy's copy WoW.exe,
// started in its model-modifier role on a port of its own.
enum class ModelModifierFamily { V112, V243, V335 };

// What sets one release's model modifier apart.
struct ModelModifierTraits {
    int wowVersion = 1; // "-wowversion="
    StoreKeys portKey;
    StoreKeys modeKey;
    StoreKeys simulateKey;
    StoreKeys dropCallKey;
    QString pageTitle;
    QString startFailedLog;    // logged with the error
    QString startFailedNotice; // shown with the error after it
    bool (*writeRealmList)(bool checkChangeModel) = nullptr;
};

ModelModifierTraits modelModifierTraits(ModelModifierFamily family);
Cm112ProxyConsole& modelModifierConsole(ModelModifierFamily family);

// The values a start hands the proxy.
struct ModelModifierSettings {
    int port = 0;
    qint64 mode = 1;     // 1 normal, 2 compatibility; any other stored value goes through as is
    qint64 simulate = 0; // 1: present the client as an English one

    // As stored, with the family's defaults where nothing is.
    static ModelModifierSettings read(ModelModifierFamily family);
};

// The proxy's command line in its fixed order. It carries the login token, the signature
// and the user's uuid, because the proxy takes them there: never log or show it.
QStringList modelModifierArguments(ModelModifierFamily family, const ModelModifierSettings& settings,
                                   const QString& sign, const QString& token, const QString& uuid,
                                   const QString& accountDir);

// <working folder>/tools/velmo-proxy/WoW.exe
QString modelModifierProgramPath();

// The login proxy's runner brings WoW.exe up to date with VelmoProxy.exe; it lives in the
// launch feature, so app hands it over at start-up. Without it a start goes on with the copy
// that is there.
using ProxyCopyHook = std::function<QFuture<bool>()>;
void setProxyCopyHook(ProxyCopyHook hook);

// One model-modifier page's state and what its controls do, without widgets. The proxy
// belongs to no page: it runs on after the controller goes, and only a kill by port ends it.
class ModelModifierController : public QObject {
    Q_OBJECT
public:
    explicit ModelModifierController(ModelModifierFamily family, QObject* parent = nullptr);

    ModelModifierFamily family() const { return m_family; }
    const ModelModifierTraits& traits() const { return m_traits; }
    Cm112ProxyConsole& console() const;

    bool isRunning() const { return m_running; }
    bool isStarting() const { return m_starting; }
    int port() const { return m_port; }
    qint64 mode() const { return m_mode; }
    qint64 simulate() const { return m_simulate; }
    QString temDir() const { return m_temDir; }
    bool isLoaded() const { return m_loaded; }
    bool isCompatibilityMode() const { return m_mode == 2; }
    bool isSimulateEnglish() const { return m_simulate == 1; }

    // Reads the settings, checks the port once, then keeps checking it.
    void load();
    // Stores port, drop-call (always 0), simulate and mode, in that order.
    void set();
    // One port check: the running flag follows whether anything listens.
    void portCheck();
    // Starts the proxy anew (whatever of ours listens on the port is ended first). True once
    // the start is handed to the system; false when it was refused (no user signed in, the
    // port held by another program). A start that fails later reports through startFailed.
    QFuture<bool> runProxy();

    // The controls.
    void switchToggled(bool on);
    void closeCompletely();
    void portEdited(const QString& text);
    void compatibilityToggled(bool on);
    void simulateToggled(bool on);

    // Timer lengths; tests shorten them.
    static void setPortCheckInterval(std::chrono::milliseconds interval);
    static void setStartingWindow(std::chrono::milliseconds window);

signals:
    // Something the page shows: a redraw, or a refusal as an error info bar.
    void changed();
    void refused(const QString& text);
    // The port field's text after an edit: the accepted port, or the old one again.
    void portTextReset(const QString& text);
    void portChecked(bool listening);

private:
    void setRunning(bool running);
    void startProgram(const ModelModifierSettings& settings, const std::function<void(bool)>& settle);

    ModelModifierFamily m_family;
    ModelModifierTraits m_traits;
    bool m_running = false;
    bool m_starting = false;
    bool m_loaded = false;
    bool m_checking = false; // a check is under way: on Windows one runs netstat
    int m_port;
    QString m_temDir;
    qint64 m_dropCall = 0;
    qint64 m_mode = 1;
    qint64 m_simulate = 0;
    QTimer m_timer;
    QTimer m_startingTimer;
};

} // namespace zorvu
