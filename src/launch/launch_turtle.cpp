/*
 * Builds the launch action of the 1.12.1 community-realm client from the shared launch steps. Its
 * switches are read from the store at launch, and any switch equal to 1 asks for the patch
 * launcher. start112TurtleButton checks the captured target, then chains beginRealmListLaunch,
 * runModelModifierDetour (without add-ons) and startPatchedClient through continuations, each
 * capturing the session and target. The launcher callback given to startPatchedClient collects the
 * launcher's whole output, shows its alert-error texts and only then turns busy off.
 */
#include "launch/launch_turtle.h"

#include "core/log/log.h"
#include "core/process/output_decoder.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "launch/launch_common.h"

#include <memory>

namespace zorvu {

namespace {

// Busy-off is left to the finished handler, so the page stays busy for the whole launcher run.
void runPatchLauncherToEnd(const LaunchSessionPtr& session, const QString& launchPath,
                           const PlusTurtleSettings& settings)
{
    const QString launcher = plus112LauncherPath();
    dd(QStringLiteral("增强方式启动..\"%1\"").arg(launcher));

    // The whole output is decoded once at the end, so raw bytes are collected as they come.
    ProcessRunner* runner = createPatchLauncher(session, launcher, plusTurtleLauncherArguments(launchPath, settings));
    // Shared by the chunk and finished handlers; each lambda holds a reference, so the buffer
    // outlives this function.
    auto output = std::make_shared<QByteArray>();
    QObject::connect(runner, &ProcessRunner::outputChunk, launchContext(),
                     [output](const QString&, const QByteArray& bytes) { output->append(bytes); });
    QObject::connect(runner, &ProcessRunner::finished, launchContext(), [session, output](int, bool) {
        dd(QStringLiteral("启动结束"));
        // Decoded once after exit, so a multi-byte character split across two chunks is not
        // broken.
        const QString text = decodeGbkOrBytes(*output);
        dd(text + QStringLiteral("\n--------------"));
        raiseAlertErrors(text);
        // After the notices, so the alerts appear before the page leaves its busy state.
        session->busyOff();
    });
    runner->start();
}

} // namespace

PlusTurtleSettings readPlusTurtleSettings()
{
    // Eleven keys, read at launch time, so a switch toggled on the page counts from the next
    // launch.
    return readPatchLauncherSwitches({
        StoreKeys::clientTurtlePlusQuickLoot,
        StoreKeys::clientTurtlePlusMaxCameraDistance,
        StoreKeys::clientTurtlePlusFov,
        StoreKeys::clientTurtlePlusSoundChannel,
        StoreKeys::clientTurtlePlusSoundBackground,
        StoreKeys::clientTurtlePlusLargeAddressAware2,
        StoreKeys::clientTurtlePlusFarClip,
        StoreKeys::clientTurtlePlusGrassDistance,
        StoreKeys::clientTurtlePlusNamPower,
        StoreKeys::clientTurtlePPatcher,
        StoreKeys::clientTurtleCameraSkipFix,
    });
}

bool needRunWithPlusTurtle(const PlusTurtleSettings& s)
{
    for (qint64 value : {s.quickLoot, s.maxCameraDistance, s.fov, s.soundChannel, s.soundBackground,
                         s.largeAddressAware, s.farClip, s.grassDistance, s.namPower, s.pPatcher, s.cameraSkipFix}) {
        // Only the exact value 1 counts as on; 0, 2 or a missing value do not.
        if (value == 1)
            return true;
    }
    return false;
}

QStringList plusTurtleLauncherArguments(const QString& launchPath, const PlusTurtleSettings& s)
{
    return patchLauncherArguments(launchPath, s, QStringLiteral("40"));
}

void start112TurtleButton(std::function<void()> busyOn, std::function<void()> busyOff)
{
    // Release V112: the community realm's client is a 1.12.1 client, and its realm list gets
    // the patch-list line for the Asia host.
    const LaunchTarget target = captureLaunchTarget(RealmListRelease::V112);
    // A failed check returns before the session exists, so neither busy callback runs.
    if (!checkLaunchTarget(target))
        return;

    beginRealmListLaunch(target, std::move(busyOn), std::move(busyOff),
                         [target](const LaunchSessionPtr& session, bool viaModifier) {
        // No add-ons of our own go into this client.
        runModelModifierDetour(session, target, viaModifier, QString(), [session, target] {
            // Read inside the continuation, after the realm-list and add-on steps, not when the
            // button was pressed.
            const PlusTurtleSettings settings = readPlusTurtleSettings();
            startPatchedClient(session, target, settings, needRunWithPlusTurtle(settings),
                               [session, settings](const QString& launchPath) {
                runPatchLauncherToEnd(session, launchPath, settings);
            });
        });
    });
}

} // namespace zorvu
