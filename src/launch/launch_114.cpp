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

void startArctiumLauncher(const LaunchSessionPtr& session, const QString& clientPath)
{
    const QString launcher = arctiumLauncherPath();
    if (!QFileInfo::exists(launcher)) {
        errAlert().add(toolFileMissingNotice(launcher));
        session->busyOff();
        return;
    }

    ProcessOptions options;
    // Without debug output nothing reads the launcher's output: it goes nowhere.
    const bool debug = Store::getInstance().integer(StoreKeys::velmoPrintDebugLog) == 1;
    if (debug)
        options.output = OutputEncoding::Gbk;
    ProcessRunner* runner = ProcessRunner::create(launcher, arctiumLauncherArguments(clientPath), options);
    if (debug) {
        QObject::connect(runner, &ProcessRunner::outputChunk, &velmoProxyConsole(),
                         [](const QString& text, const QByteArray&) { velmoProxyConsole().add(text); });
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

QStringList arctiumLauncherArguments(const QString& clientPath)
{
    return {QStringLiteral("--path"), clientFolder(clientPath), QStringLiteral("--version=ClassicEra")};
}

void start114Button(std::function<void()> busyOn, std::function<void()> busyOff)
{
    const Store store = Store::getInstance();
    const int port = int(store.integer(StoreKeys::velmoProxyPort));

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
    Velmo::runVelmo114Proxy().then(launchContext(), [session, port, clientPath](bool running) {
        if (!running)
            return;
        if (!checkConfigWtf(clientPath, port))
            return;
        if (!checkModernWowClientBuildInfo(clientPath))
            return;
        setConfigAccountName(clientPath, Store::getInstance().string(StoreKeys::accountName));

        dd(QStringLiteral("启动游戏"));
        session->busyOn();
        startArctiumLauncher(session, clientPath);
    });
}

} // namespace zorvu
