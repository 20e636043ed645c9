/*
 * The 1.12.1 launch action. start112Button checks the captured realm-list target and writes the
 * account name into the client's config. It then hands off to beginRealmListLaunch. That
 * function's continuation runs the model-modifier detour for "1.12.1". Only after the detour are
 * the enhancement switches read from the store. They go to startPatchedClient with
 * needRunWithPlus's answer and a callback that runs startPatchLauncher. startPatchLauncher may
 * move dlls.txt aside, starts the launcher and ends busy as soon as the launcher process has
 * started.
 */
#include "launch/launch_112.h"

#include "core/client/client_io.h"
#include "core/client/config_wtf.h"
#include "core/log/log.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"
#include "launch/launch_common.h"

#include <QFile>
#include <QFileInfo>

namespace zorvu {

namespace {

// needRunWithPlus compares against this: with every switch off, a stored range of 25 still asks
// for the launcher, while exactly 20 does not.
constexpr qint64 kDefaultNameplateRange = 20;
// readPlus112Settings applies only this upper bound: a stored 55 becomes 40, while 0 or a negative
// value passes through unchanged.
constexpr qint64 kMaxNameplateRange = 40;

// vanillafixes brings its own dll list; the client's one is kept aside as the backup.
bool moveDllsListAside(const QString& clientPath, QString* error)
{
    // A folder problem stops here, before any file is touched, and its text becomes the caller's
    // error.
    if (const QString problem = clientFolderProblem(clientPath); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    const QString folder = clientFolder(clientPath);
    const QString list = folder + QStringLiteral("/dlls.txt");
    const QString backup = folder + QStringLiteral("/dlls-备份.txt");
    // A client without a dlls.txt has nothing to move, which counts as success.
    if (!QFileInfo::exists(list))
        return true;
    // An older backup is removed first so the rename below has a free name; if that removal fails,
    // the list stays where it was.
    if (QFileInfo::exists(backup) && !QFile::remove(backup)) {
        *error = QStringLiteral("%1: cannot delete").arg(backup);
        return false;
    }
    // On failure the list is still in place, and the error names both paths.
    if (!QFile::rename(list, backup)) {
        *error = QStringLiteral("%1: cannot rename to %2").arg(list, backup);
        return false;
    }
    return true;
}

void startPatchLauncher(const LaunchSessionPtr& session, const LaunchTarget& target,
                        const QString& launchPath, const Plus112Settings& settings)
{
    const QString launcher = plus112LauncherPath();
    dd(QStringLiteral("增强方式启动..\"%1\"").arg(launcher));
    dd(QStringLiteral("当前客户端路径位") + launchPath);

    // Only a value of exactly 1 moves the list; when the move fails the session fails and no
    // launcher is started.
    if (settings.pPatcher == 1) {
        QString error;
        if (!moveDllsListAside(target.realm.clientPath, &error)) {
            session->fail(QStringLiteral("dlls.txt 备份失败"), error);
            return;
        }
    }

    ProcessRunner* runner = createPatchLauncher(session, launcher, plus112LauncherArguments(launchPath, settings));
    // Busy ends once the launcher runs; its reports keep arriving for as long as it writes.
    QObject::connect(runner, &ProcessRunner::started, launchContext(), [session](qint64) { session->busyOff(); });
    // Each chunk of launcher output is logged and passed to raiseAlertErrors.
    QObject::connect(runner, &ProcessRunner::outputChunk, launchContext(), [](const QString& text, const QByteArray&) {
        dd(text);
        raiseAlertErrors(text);
    });
    runner->start();
}

} // namespace

Plus112Settings readPlus112Settings()
{
    // The shared switches come from readPatchLauncherSwitches; the four values that only 1.12.1
    // has are read separately below.
    Plus112Settings s{readPatchLauncherSwitches({
        StoreKeys::client112PlusQuickLoot,
        StoreKeys::client112PlusMaxCameraDistance,
        StoreKeys::client112PlusFov,
        StoreKeys::client112PlusSoundChannel,
        StoreKeys::client112PlusSoundBackground,
        StoreKeys::client112PlusLargeAddressAware2,
        StoreKeys::client112PlusFarClip,
        StoreKeys::client112PlusGrassDistance,
        StoreKeys::client112PlusNamPower,
        StoreKeys::client112PPatcher,
        StoreKeys::client112CameraSkipFix,
    })};
    const Store store = Store::getInstance();
    s.nameplateRange = qMin(store.integer(StoreKeys::client112PlusNameplateRange), kMaxNameplateRange);
    s.superWoW = store.integer(StoreKeys::client112PlusSuperWoW);
    s.vanillaMultiMonitorFix = store.integer(StoreKeys::client112PlusVanillaMultiMonitorFix);
    s.unitXP = store.integer(StoreKeys::client112PlusUnitXP_SP3);
    return s;
}

bool needRunWithPlus(const Plus112Settings& s)
{
    // Only a value of exactly 1 counts, so a stored 2 is treated as off; the field-of-view and
    // large-address values are not in this list.
    for (qint64 value : {s.quickLoot, s.maxCameraDistance, s.farClip, s.grassDistance, s.soundBackground,
                         s.soundChannel, s.namPower, s.pPatcher, s.cameraSkipFix, s.superWoW,
                         s.vanillaMultiMonitorFix, s.unitXP}) {
        if (value == 1)
            return true;
    }
    return s.nameplateRange != kDefaultNameplateRange;
}

QStringList plus112LauncherArguments(const QString& launchPath, const Plus112Settings& s)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    // The three 1.12.1-only values follow the shared arguments in the order superWoW,
    // multi-monitor fix, UnitXP; for example 1, 0, 1 appends "1", "0", "1".
    return patchLauncherArguments(launchPath, s, n(s.nameplateRange))
        << n(s.superWoW) << n(s.vanillaMultiMonitorFix) << n(s.unitXP);
}

void start112Button(std::function<void()> busyOn, std::function<void()> busyOff)
{
    // The target and account name are taken before the check; a failed check returns before busyOn
    // is ever passed on.
    const LaunchTarget target = captureLaunchTarget(RealmListRelease::V112);
    const QString accountName = Store::getInstance().string(StoreKeys::accountName);
    if (!checkLaunchTarget(target))
        return;

    // The account name is written before the launch begins, whichever way the client is later
    // started.
    setConfigAccountName(target.realm.clientPath, accountName);

    beginRealmListLaunch(target, std::move(busyOn), std::move(busyOff),
                         [target](const LaunchSessionPtr& session, bool viaModifier) {
        runModelModifierDetour(session, target, viaModifier, QStringLiteral("1.12.1"), [session, target] {
            const Plus112Settings settings = readPlus112Settings();
            startPatchedClient(session, target, settings, needRunWithPlus(settings),
                               [session, target, settings](const QString& launchPath) {
                startPatchLauncher(session, target, launchPath, settings);
            });
        });
    });
}

} // namespace zorvu
