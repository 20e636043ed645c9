/*
 * Describes the model-modifier proxy for three legacy releases and drives it.
 * `modelModifierTraits` maps a family to its store keys, texts and realm-list writer, and
 * `modelModifierArguments` builds the proxy's command line. `ModelModifierController` keeps one
 * page's state: `load` reads the settings and checks the port, then a timer keeps checking it.
 * `runProxy` chains asynchronous steps: a user check, a port-owner check, a kill, an optional wait
 * for the port and the optional copy hook, then the start. A starting window after each start
 * suppresses the periodic checks.
 */
#include "customize/model_modifier.h"

#include "core/account/login_state.h"
#include "core/client/realm_list.h"
#include "core/console/proxy_console.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "core/process/tool_sign.h"
#include "core/settings/store.h"
#include "core/when_finished.h"
#include "platform/ports.h"

#include <QDir>
#include <QPromise>

#include <atomic>
#include <memory>

namespace zorvu {

namespace {

// Read only by the controller constructor, so the static setters affect only controllers created
// afterwards.
std::atomic<qint64> g_portCheckIntervalMs{5000};
std::atomic<qint64> g_startingWindowMs{5000};

// The range `portEdited` accepts: 0 and 20001 are refused, 1 and 20000 pass.
constexpr int kMinPort = 1;
constexpr int kMaxPort = 20000;

ProxyCopyHook& proxyCopyHook()
{
    // A function-local static built on first use; it stays empty until `setProxyCopyHook` fills
    // it.
    static ProxyCopyHook hook;
    return hook;
}

QString noUserText()
{
    return QStringLiteral("请先登录Zorvu账号");
}

} // namespace

ModelModifierTraits modelModifierTraits(ModelModifierFamily family)
{
    switch (family) {
    // V112 leaves the switch for the return below, which also serves any value outside the enum.
    case ModelModifierFamily::V112: break;
    case ModelModifierFamily::V243:
        return {2, StoreKeys::cm243ProxyPort, StoreKeys::cm243Mode, StoreKeys::cm243SimulateEnglishClient,
                StoreKeys::cm243DropCall, QStringLiteral("Zorvu模型修改器 - 特别迟(TBC)"),
                QStringLiteral("cm243启动失败"), QStringLiteral("Cm243Proxy启动失败"), &writeRealmListFile243};
    case ModelModifierFamily::V335:
        return {3, StoreKeys::cm335ProxyPort, StoreKeys::cm335Mode, StoreKeys::cm335SimulateEnglishClient,
                StoreKeys::cm335DropCall, QStringLiteral("Zorvu模型修改器 - 忘了开(WLK)"),
                QStringLiteral("cm335启动失败"), QStringLiteral("Cm335Proxy启动失败"), &writeRealmListFile335};
    }
    return {1, StoreKeys::cm112ProxyPort, StoreKeys::cm112Mode, StoreKeys::cm112SimulateEnglishClient,
            StoreKeys::cm112DropCall, QStringLiteral("Zorvu模型修改器 - 经典旧世"),
            QStringLiteral("cm112启动失败"), QStringLiteral("Cm112Proxy启动失败"), &writeRealmListFile112};
}

Cm112ProxyConsole& modelModifierConsole(ModelModifierFamily family)
{
    switch (family) {
    case ModelModifierFamily::V112: return cm112ProxyConsole();
    case ModelModifierFamily::V243: return cm243ProxyConsole();
    case ModelModifierFamily::V335: return cm335ProxyConsole();
    }
    // As in the traits, a value outside the enum falls back to the V112 console.
    return cm112ProxyConsole();
}

ModelModifierSettings ModelModifierSettings::read(ModelModifierFamily family)
{
    const ModelModifierTraits traits = modelModifierTraits(family);
    const Store store = Store::getInstance();
    ModelModifierSettings settings;
    // The port narrows to int; mode and simulate keep the store's qint64 as is.
    settings.port = int(store.integer(traits.portKey));
    settings.mode = store.integer(traits.modeKey);
    settings.simulate = store.integer(traits.simulateKey);
    return settings;
}

QStringList modelModifierArguments(ModelModifierFamily family, const ModelModifierSettings& settings,
                                   const QString& sign, const QString& token, const QString& uuid,
                                   const QString& accountDir)
{
    // Example: V243 with mode 2, port 8085 and simulate 0 yields "-wowversion=2", "-mode=2", the
    // sign, token, uuid and Arp entries, then "-ListenPort=8085" and "-SimulateEnglishClient=0".
    const auto n = [](qint64 value) { return QString::number(value); };
    return {
        QStringLiteral("-wowversion=") + n(modelModifierTraits(family).wowVersion),
        QStringLiteral("-mode=") + n(settings.mode),
        QStringLiteral("-sign=") + sign,
        QStringLiteral("-token=") + token,
        QStringLiteral("-uuid=") + uuid,
        QStringLiteral("-Arp=") + QDir::toNativeSeparators(accountDir),
        QStringLiteral("-ListenPort=") + n(settings.port),
        QStringLiteral("-SimulateEnglishClient=") + n(settings.simulate),
    };
}

QString modelModifierProgramPath()
{
    return velmoProxyDir() + QStringLiteral("/WoW.exe");
}

void setProxyCopyHook(ProxyCopyHook hook)
{
    proxyCopyHook() = std::move(hook);
}

// The port starts at the key's default and is replaced by the stored value only when `load` runs.
ModelModifierController::ModelModifierController(ModelModifierFamily family, QObject* parent)
    : QObject(parent)
    , m_family(family)
    , m_traits(modelModifierTraits(family))
    , m_port(int(Store::defaultInt(m_traits.portKey)))
{
    m_timer.setInterval(std::chrono::milliseconds(g_portCheckIntervalMs.load()));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Ticks during the starting window are skipped, so the short gap while an old process is
        // ended does not show as stopped.
        if (!m_starting)
            portCheck();
    });
    m_startingTimer.setSingleShot(true);
    m_startingTimer.setInterval(std::chrono::milliseconds(g_startingWindowMs.load()));
    // The starting window ends: port checks apply again and the page redraws.
    connect(&m_startingTimer, &QTimer::timeout, this, [this] {
        m_starting = false;
        emit changed();
    });
}

Cm112ProxyConsole& ModelModifierController::console() const
{
    return modelModifierConsole(m_family);
}

void ModelModifierController::setPortCheckInterval(std::chrono::milliseconds interval)
{
    g_portCheckIntervalMs.store(interval.count());
}

void ModelModifierController::setStartingWindow(std::chrono::milliseconds window)
{
    g_startingWindowMs.store(window.count());
}

void ModelModifierController::setRunning(bool running)
{
    m_running = running;
    emit changed();
}

void ModelModifierController::load()
{
    const Store store = Store::getInstance();
    m_port = int(store.integer(m_traits.portKey));
    // The stored port reaches the field before the first check answers.
    emit portTextReset(QString::number(m_port));
    emit changed();
    // The periodic timer starts only after the first answer, and `m_loaded` turns true only then.
    whenFinished(CheckProcessByPort(m_port), this, [this](bool listening) {
        m_running = listening;
        m_timer.start();
        m_temDir = getTemDir();
        const Store store = Store::getInstance();
        // Read and dropped: the proxy always runs without it.
        store.getInt(m_traits.dropCallKey);
        m_dropCall = 0;
        m_mode = store.integer(m_traits.modeKey);
        m_simulate = store.integer(m_traits.simulateKey);
        m_loaded = true;
        emit changed();
        emit portChecked(listening);
    });
}

void ModelModifierController::set()
{
    Store store = Store::getInstance();
    store.setInt(m_traits.portKey, m_port);
    store.setInt(m_traits.dropCallKey, m_dropCall);
    store.setInt(m_traits.simulateKey, m_simulate);
    store.setInt(m_traits.modeKey, m_mode);
}

void ModelModifierController::portCheck()
{
    // At most one check runs at a time; an overlapping tick is dropped.
    if (m_checking)
        return;
    m_checking = true;
    const int port = m_port;
    whenFinished(CheckProcessByPort(port), this, [this, port](bool listening) {
        // Cleared before the staleness test, so a dropped answer still frees the next check.
        m_checking = false;
        // An answer about a port the page has left, or one that came during a start, says nothing.
        if (port != m_port || m_starting)
            return;
        m_running = listening;
        emit changed();
        emit portChecked(listening);
    });
}

QFuture<bool> ModelModifierController::runProxy()
{
    // The promise is shared because `settle` is copied through nested callbacks. Each branch below
    // ends in a single `settle` call.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    auto settle = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };

    if (!tokenUserNotifier().user()) {
        emit refused(noUserText());
        setRunning(false);
        set();
        settle(false);
        return future;
    }

    // Captured so a port edited during the asynchronous steps does not redirect this start.
    const int port = m_port;
    whenFinished(checkPortOwner(port), this, [this, port, settle](PortOwner owner) {
        // Decision: a program that is not ours keeps its port; ours is not started beside it.
        if (owner == PortOwner::Foreign) {
            errAlert().add(portHeldNotice(port));
            settle(false);
            return;
        }
        console().clear();
        // The starting flag and window are set before the kill, so periodic checks stay quiet
        // while the old process ends.
        m_starting = true;
        m_startingTimer.start();
        emit changed();
        console().add(QStringLiteral("Zorvu修改模型器启动中...\n"));

        whenFinished(killProcessByPort(port), this, [this, port, settle](PortKillResult killed) {
            // A non-empty notice means the kill failed; the start is abandoned with false.
            if (const QString notice = portKillNotice(port, killed); !notice.isEmpty()) {
                errAlert().add(notice);
                settle(false);
                return;
            }
            auto copyThenStart = [this, port, settle] {
                // The copy hook's result is ignored: a start goes on with whatever copy is there.
                auto start = [this, port, settle](bool) {
                    // Mode and simulate are read when the start actually runs, not when `runProxy`
                    // was called.
                    ModelModifierSettings settings{port, m_mode, m_simulate};
                    startProgram(settings, settle);
                };
                if (const ProxyCopyHook& copy = proxyCopyHook())
                    whenFinished(copy(), this, start); // its own notice covers a failed copy
                else
                    start(true);
            };
            // Only when a process of ours was ended does the start wait for the port to be
            // released.
            if (killed == PortKillResult::Ended)
                whenFinished(waitForPortRelease(port), this, copyThenStart);
            else
                copyThenStart();
        });
    });
    return future;
}

void ModelModifierController::startProgram(const ModelModifierSettings& settings,
                                           const std::function<void(bool)>& settle)
{
    // Checked again because the user may have signed out during the asynchronous steps.
    const std::optional<TokenMapModel>& user = tokenUserNotifier().user();
    if (!user) {
        emit refused(noUserText());
        setRunning(false);
        settle(false);
        return;
    }
    const QStringList arguments = modelModifierArguments(m_family, settings, createSign(), user->token, user->uuid,
                                                         getAccountTempDir());

    ProcessOptions options;
    options.output = OutputEncoding::Utf8;
    ProcessRunner* runner = ProcessRunner::create(modelModifierProgramPath(), arguments, options);
    // Console-context connections keep delivering output after the controller is gone.
    Cm112ProxyConsole* console = &this->console();
    // The console outlives the page: output keeps coming after it closed.
    connect(runner, &ProcessRunner::outputChunk, console, [console](const QString& text, const QByteArray&) {
        console->add(text);
    });
    connect(runner, &ProcessRunner::started, this, [this] { setRunning(true); });
    // The log text is copied so the console-context lambda holds nothing of the controller.
    const QString log = m_traits.startFailedLog;
    connect(runner, &ProcessRunner::startFailed, console, [log](const QString& error) { ddErr(log, error); });
    connect(runner, &ProcessRunner::startFailed, this, [this](const QString& error) {
        emit refused(m_traits.startFailedNotice + error);
        setRunning(false);
    });
    runner->start();
    // Settles true once the start is handed over, before `started` or `startFailed` arrive.
    settle(true);
}

void ModelModifierController::switchToggled(bool on)
{
    const int port = m_port;
    whenFinished(checkPortOwner(port), this, [this, on, port](PortOwner owner) {
        // A port held by another program leaves the state unchanged; `changed` lets the switch
        // redraw its previous position.
        if (owner == PortOwner::Foreign) {
            errAlert().add(portHeldNotice(port));
            emit changed();
            return;
        }
        console().clear();
        // The running flag follows the switch at once, before any start or kill finishes.
        setRunning(on);
        if (on) {
            runProxy();
            return;
        }
        whenFinished(killProcessByPort(port), this, [port](PortKillResult killed) {
            if (const QString notice = portKillNotice(port, killed); !notice.isEmpty())
                errAlert().add(notice);
        });
    });
}

void ModelModifierController::closeCompletely()
{
    const int port = m_port;
    whenFinished(killProcessByPort(port), this, [this, port](PortKillResult killed) {
        if (const QString notice = portKillNotice(port, killed); !notice.isEmpty())
            errAlert().add(notice);
        // The running flag is cleared even when the kill reports a failure, and the realm list is
        // written with false afterwards.
        m_running = false;
        console().clear();
        emit changed();
        m_traits.writeRealmList(false);
    });
}

void ModelModifierController::portEdited(const QString& text)
{
    // Changing the port of a running proxy ends the old process and marks it stopped.
    if (m_running) {
        const int oldPort = m_port;
        whenFinished(killProcessByPort(oldPort), this, [oldPort](PortKillResult killed) {
            if (const QString notice = portKillNotice(oldPort, killed); !notice.isEmpty())
                errAlert().add(notice);
        });
        m_running = false;
    }
    bool ok = false;
    const int port = text.toInt(&ok);
    // Text that is not a number, or is out of range, keeps the old port. For example, "abc" or
    // "30000" put the old port back into the field, while "8085" is accepted.
    if (!ok || port < kMinPort || port > kMaxPort)
        emit refused(QStringLiteral("请输入数字,长度在1-20000之间"));
    else
        m_port = port;
    emit portTextReset(QString::number(m_port));
    emit changed();
    set();
}

void ModelModifierController::compatibilityToggled(bool on)
{
    // Compatibility on stores mode 2, off stores mode 1; the proxy restarts so the new mode takes
    // effect.
    m_mode = on ? 2 : 1;
    runProxy();
    set();
    emit changed();
}

void ModelModifierController::simulateToggled(bool on)
{
    // Only stored: the running proxy is not restarted, so the value applies from the next start.
    m_simulate = on ? 1 : 0;
    set();
    emit changed();
}

} // namespace zorvu
