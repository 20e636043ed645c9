/*
 * Launch actions for the three client families that log in through the Velmo proxy.
 * startVelmoLaunch checks the realm target and writes the proxy's realm file before anything else.
 * It then waits on launchContext() for runProxy's result. Only when the proxy runs does it check
 * Config.wtf and the build info, write the family's account name, send busy-on and start the
 * Arctium launcher. Busy ends when the launcher exits or fails to start, or at once if the
 * launcher file is missing. The three button functions differ only in the family they pass.
 */
#include "launch/launch_114.h"

#include "core/client/client_checks.h"
#include "core/client/client_io.h"
#include "core/client/config_wtf.h"
#include "core/console/proxy_console.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"
#include "launch/launch_common.h"
#include "launch/velmo_proxy.h"

#include <QFileInfo>

namespace zorvu {

namespace {

// A value outside the three families falls back to the 1.14 account key.
StoreKeys accountKey(VelmoFamily family)
{
    switch (family) {
    case VelmoFamily::V114: return StoreKeys::accountName;
    case VelmoFamily::V253: return StoreKeys::accountName70;
    case VelmoFamily::V343: return StoreKeys::accountName80;
    }
    return StoreKeys::accountName;
}

void startArctiumLauncher(VelmoFamily family, const LaunchSessionPtr& session, const QString& clientPath)
{
    const QString launcher = arctiumLauncherPath();
    // A missing launcher gets a notice and ends busy at once, without starting a process.
    if (!QFileInfo::exists(launcher)) {
        errAlert().add(toolFileMissingNotice(launcher));
        session->busyOff();
        return;
    }

    ProcessOptions options;
    // Without debug output nothing reads the launcher's output: it goes nowhere.
    const bool debug = Store::getInstance().integer(StoreKeys::velmoPrintDebugLog) == 1;
    // Only a stored value of exactly 1 turns on GBK decoding of the output.
    if (debug)
        options.output = OutputEncoding::Gbk;
    ProcessRunner* runner = ProcessRunner::create(launcher, arctiumLauncherArguments(family, clientPath), options);
    if (debug) {
        // Each family has its own console. With the console as the connection's context, its
        // output stops being delivered once that console is destroyed.
        VelmoProxyConsole* console = &velmoFamilyConsole(family);
        QObject::connect(runner, &ProcessRunner::outputChunk, console,
                         [console](const QString& text, const QByteArray&) { console->add(text); });
    }
    QObject::connect(runner, &ProcessRunner::finished, launchContext(), [session](int, bool) {
        dd(QStringLiteral("启动游戏完毕"));
        session->busyOff();
    });
    QObject::connect(runner, &ProcessRunner::startFailed, launchContext(), [session](const QString& error) {
        dd(QStringLiteral("启动游戏异常"));
        session->fail(QStringLiteral("游戏启动失败，请检查配置"), error, true);
    });
    runner->start();
}

} // namespace

QStringList arctiumLauncherArguments(VelmoFamily family, const QString& clientPath)
{
    // V114 gets "ClassicEra"; V253 and V343 both get "Classic".
    const QString version = family == VelmoFamily::V114 ? QStringLiteral("--version=ClassicEra")
                                                        : QStringLiteral("--version=Classic");
    return {QStringLiteral("--path"), clientFolder(clientPath), version};
}

void startVelmoLaunch(VelmoFamily family, std::function<void()> busyOn, std::function<void()> busyOff)
{
    const Store store = Store::getInstance();
    // The port is read at press time and later compared by checkConfigWtf.
    const int port = int(store.integer(velmoFamilyTraits(family).portKey));

    // Address first, then path, before anything is written: an empty path would otherwise
    // put a Config.wtf into the working folder.
    LaunchTarget target;
    target.realm = currentRealmListTarget();
    if (!checkLaunchTarget(target))
        return;
    if (!Velmo::writeRealmTxt())
        return;

    auto session = makeLaunchSession(std::move(busyOn), std::move(busyOff));
    const QString clientPath = target.realm.clientPath;
    // If the proxy does not run, the continuation returns before busyOn, so this action never
    // turns busy on.
    Velmo::runProxy(family).then(launchContext(), [family, session, port, clientPath](bool running) {
        if (!running)
            return;
        if (!checkConfigWtf(clientPath, port))
            return;
        if (!checkModernWowClientBuildInfo(clientPath))
            return;
        setConfigAccountName(clientPath, Store::getInstance().string(accountKey(family)));

        dd(QStringLiteral("启动游戏"));
        // Busy starts only after every check has passed, just before the launcher is started.
        session->busyOn();
        startArctiumLauncher(family, session, clientPath);
    });
}

void start114Button(std::function<void()> busyOn, std::function<void()> busyOff)
{
    startVelmoLaunch(VelmoFamily::V114, std::move(busyOn), std::move(busyOff));
}

void start253Button(std::function<void()> busyOn, std::function<void()> busyOff)
{
    startVelmoLaunch(VelmoFamily::V253, std::move(busyOn), std::move(busyOff));
}

void start343Button(std::function<void()> busyOn, std::function<void()> busyOff)
{
    startVelmoLaunch(VelmoFamily::V343, std::move(busyOn), std::move(busyOff));
}

} // namespace zorvu
