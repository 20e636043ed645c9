#include "launch/launch_turtle.h"

#include "core/log/log.h"
#include "core/process/output_decoder.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"
#include "launch/launch_common.h"

#include <memory>

namespace zorvu {

namespace {

void runPatchLauncherToEnd(const LaunchSessionPtr& session, const QString& launchPath,
                           const PlusTurtleSettings& settings)
{
    const QString launcher = plus112LauncherPath();
    dd(QStringLiteral("增强方式启动..\"%1\"").arg(launcher));

    // The whole output is decoded once at the end, so raw bytes are collected as they come.
    ProcessOptions options;
    options.output = OutputEncoding::Gbk;
    ProcessRunner* runner = ProcessRunner::create(launcher, plusTurtleLauncherArguments(launchPath, settings), options);
    auto output = std::make_shared<QByteArray>();
    QObject::connect(runner, &ProcessRunner::outputChunk, launchContext(),
                     [output](const QString&, const QByteArray& bytes) { output->append(bytes); });
    QObject::connect(runner, &ProcessRunner::finished, launchContext(), [session, output](int, bool) {
        dd(QStringLiteral("启动结束"));
        const QString text = decodeGbkOrBytes(*output);
        dd(text + QStringLiteral("\n--------------"));
        raiseAlertErrors(text);
        session->busyOff();
    });
    QObject::connect(runner, &ProcessRunner::startFailed, launchContext(), [session](const QString& error) {
        patchLauncherStartFailed(session, error);
    });
    runner->start();
}

} // namespace

PlusTurtleSettings readPlusTurtleSettings()
{
    const Store store = Store::getInstance();
    PlusTurtleSettings s;
    s.quickLoot = store.integer(StoreKeys::clientTurtlePlusQuickLoot);
    s.maxCameraDistance = store.integer(StoreKeys::clientTurtlePlusMaxCameraDistance);
    s.fov = store.integer(StoreKeys::clientTurtlePlusFov);
    s.soundChannel = store.integer(StoreKeys::clientTurtlePlusSoundChannel);
    s.soundBackground = store.integer(StoreKeys::clientTurtlePlusSoundBackground);
    s.largeAddressAware = store.integer(StoreKeys::clientTurtlePlusLargeAddressAware2);
    s.farClip = store.integer(StoreKeys::clientTurtlePlusFarClip);
    s.grassDistance = store.integer(StoreKeys::clientTurtlePlusGrassDistance);
    s.namPower = store.integer(StoreKeys::clientTurtlePlusNamPower);
    s.pPatcher = store.integer(StoreKeys::clientTurtlePPatcher);
    s.cameraSkipFix = store.integer(StoreKeys::clientTurtleCameraSkipFix);
    return s;
}

bool needRunWithPlusTurtle(const PlusTurtleSettings& s)
{
    for (qint64 value : {s.quickLoot, s.maxCameraDistance, s.fov, s.soundChannel, s.soundBackground,
                         s.largeAddressAware, s.farClip, s.grassDistance, s.namPower, s.pPatcher, s.cameraSkipFix}) {
        if (value == 1)
            return true;
    }
    return false;
}

QStringList plusTurtleLauncherArguments(const QString& launchPath, const PlusTurtleSettings& s)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    return {launchPath,          n(s.quickLoot),       QStringLiteral("40"), n(s.maxCameraDistance),
            QStringLiteral("0"), n(s.soundChannel),    n(s.soundBackground), QStringLiteral("0"),
            n(s.farClip),        n(s.grassDistance),   n(s.namPower),        n(s.pPatcher),
            n(s.cameraSkipFix)};
}

void start112TurtleButton(std::function<void()> busyOn, std::function<void()> busyOff)
{
    // Release V112: the community realm's client is a 1.12.1 client, and its realm list gets
    // the patch-list line for the Asia host.
    const LaunchTarget target = captureLaunchTarget(RealmListRelease::V112);
    if (!checkLaunchTarget(target))
        return;

    dd(QStringLiteral("启动游戏"));
    const LaunchSessionPtr session = makeLaunchSession(std::move(busyOn), std::move(busyOff));
    session->busyOn();
    if (!writeLaunchRealmList(session, target))
        return;

    // No add-ons of our own go into this client.
    runModelModifierDetour(session, target, QString(), [session, target] {
        const PlusTurtleSettings settings = readPlusTurtleSettings();
        runPatchStep(session, target, settings.fov, settings.largeAddressAware,
                     [session, target, settings](const QString& launchPath) {
            if (needRunWithPlusTurtle(settings))
                runPatchLauncherToEnd(session, launchPath, settings);
            else
                startClientAndRestore(session, launchPath, target);
        });
    });
}

} // namespace zorvu
