/*
 * Shared steps for launching a 1.12.1 client through the patch launcher. They read the switch
 * settings and turn them into the launcher's positional arguments. They create the launcher
 * process, write the patched client copy, and begin a launch by writing the realm list. The
 * session is passed along and captured by every callback, so each later step acts on the launch
 * that started it.
 */
#include "launch/patch_launcher.h"

#include "core/log/log.h"
#include "launch/client_112_plus.h"
#include "core/process/process_runner.h"
#include "core/settings/store.h"

namespace zorvu {

PatchLauncherSwitches readPatchLauncherSwitches(const PatchLauncherSwitchKeys& keys)
{
    // One store instance serves every key; each field is the stored integer under that client's
    // own key.
    const Store store = Store::getInstance();
    PatchLauncherSwitches s;
    s.quickLoot = store.integer(keys.quickLoot);
    s.maxCameraDistance = store.integer(keys.maxCameraDistance);
    s.fov = store.integer(keys.fov);
    s.soundChannel = store.integer(keys.soundChannel);
    s.soundBackground = store.integer(keys.soundBackground);
    s.largeAddressAware = store.integer(keys.largeAddressAware);
    s.farClip = store.integer(keys.farClip);
    s.grassDistance = store.integer(keys.grassDistance);
    s.namPower = store.integer(keys.namPower);
    s.pPatcher = store.integer(keys.pPatcher);
    s.cameraSkipFix = store.integer(keys.cameraSkipFix);
    return s;
}

QStringList patchLauncherArguments(const QString& launchPath, const PatchLauncherSwitches& s,
                                   const QString& nameplateRange)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    // Fixed positions: 0 path, 1 quickLoot, 2 nameplateRange, 3 maxCameraDistance, 4 "0", 5
    // soundChannel, 6 soundBackground, 7 "0", 8 farClip, 9 grassDistance, 10 namPower, 11
    // pPatcher, 12 cameraSkipFix; fov and largeAddressAware are not passed.
    return {launchPath,          n(s.quickLoot),     nameplateRange,       n(s.maxCameraDistance),
            QStringLiteral("0"), n(s.soundChannel),  n(s.soundBackground), QStringLiteral("0"),
            n(s.farClip),        n(s.grassDistance), n(s.namPower),        n(s.pPatcher),
            n(s.cameraSkipFix)};
}

ProcessRunner* createPatchLauncher(const LaunchSessionPtr& session, const QString& launcher,
                                   const QStringList& arguments)
{
    ProcessOptions options;
    options.output = OutputEncoding::Gbk;
    ProcessRunner* runner = ProcessRunner::create(launcher, arguments, options);
    // The handler holds its own copy of the session pointer, so a failed start ends that session
    // whatever the caller did after returning.
    QObject::connect(runner, &ProcessRunner::startFailed, launchContext(), [session](const QString& error) {
        patchLauncherStartFailed(session, error);
    });
    return runner;
}

void startPatchedClient(const LaunchSessionPtr& session, const LaunchTarget& target,
                        const PatchLauncherSwitches& switches, bool useLauncher,
                        std::function<void(const QString& launchPath)> startLauncher)
{
    // Only the client path and the two values the patch step uses are copied into its closure, not
    // the whole target and switches.
    const QString clientPath = target.realm.clientPath;
    const qint64 fov = switches.fov;
    const qint64 largeAddress = switches.largeAddressAware;
    runPatchStep(session, [clientPath, fov, largeAddress] {
        return Client112Plus::createPlusClient(clientPath, fov, largeAddress);
    }, [session, target, useLauncher, startLauncher](const QString& launchPath) {
        if (useLauncher)
            startLauncher(launchPath);
        else
            startClientAndRestore(session, launchPath, target);
    });
}

void beginRealmListLaunch(const LaunchTarget& target, std::function<void()> busyOn, std::function<void()> busyOff,
                          std::function<void(const LaunchSessionPtr& session, bool viaModifier)> next)
{
    dd(QStringLiteral("启动游戏"));
    const LaunchSessionPtr session = makeLaunchSession(std::move(busyOn), std::move(busyOff));
    // Busy goes on before the realm list is written, so it covers that step too.
    session->busyOn();
    // next is moved into the callback, which calls it with this same session and the viaModifier
    // answer.
    writeLaunchRealmList(session, target, [session, next = std::move(next)](bool viaModifier) { next(session, viaModifier); });
}

} // namespace zorvu
