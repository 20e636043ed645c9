/*
 * Launch actions for the 2.4.3 and 3.3.5 clients. Both go through startRealmListClient, which
 * checks the target, writes the account name, begins the realm-list launch and runs the
 * model-modifier detour. It then calls the release's own next step. That step reads the
 * enhancement values, builds a patched client copy through runPatchStep and starts it. For 2.4.3
 * this always goes through startClientAndRestore. For 3.3.5 it goes through the patch launcher
 * when any switch but large-address is on, and otherwise starts the client directly.
 */
#include "launch/launch_243_335.h"

#include "core/client/config_wtf.h"
#include "core/log/log.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"
#include "launch/client_243_plus.h"
#include "launch/launch_common.h"
#include "launch/patch_launcher.h"

namespace zorvu {

namespace {

// Points at client335PlusLargeAddressAware in plus335Keys(). Reordering that list means moving
// this index too, or the wrong value is skipped in the launcher arguments.
constexpr qsizetype kLargeAddressIndex = 1; // of plus335Keys()

// What the two launches share up to the patch step.
void startRealmListClient(RealmListRelease release, StoreKeys accountKey, const QString& addonRelease,
                          std::function<void()> busyOn, std::function<void()> busyOff,
                          std::function<void(const LaunchSessionPtr&, const LaunchTarget&)> next)
{
    // The target and account name are captured before the check. A failed check returns before the
    // busy callbacks are handed on.
    const LaunchTarget target = captureLaunchTarget(release);
    const QString accountName = Store::getInstance().string(accountKey);
    if (!checkLaunchTarget(target))
        return;

    setConfigAccountName(target.realm.clientPath, accountName);

    beginRealmListLaunch(target, std::move(busyOn), std::move(busyOff),
                         [target, addonRelease, next](const LaunchSessionPtr& session, bool viaModifier) {
        // addonRelease is "2.4.3" or "3.3.5" and is passed on to the detour.
        runModelModifierDetour(session, target, viaModifier, addonRelease, [session, target, next] {
            next(session, target);
        });
    });
}

void startPatchLauncher335(const LaunchSessionPtr& session, const QString& launchPath,
                           const Plus335Settings& settings)
{
    const QString launcher = plus335LauncherPath();
    dd(QStringLiteral("增强方式启动..\"%1\"").arg(launcher));
    // Its output is not shown: it goes nowhere.
    ProcessRunner* runner = ProcessRunner::create(launcher, settings.launcherArguments(launchPath));
    QObject::connect(runner, &ProcessRunner::startFailed, launchContext(), [session](const QString& error) {
        patchLauncherStartFailed(session, error);
    });
    // Busy stays on until the patch launcher exits. A start failure goes to
    // patchLauncherStartFailed instead.
    QObject::connect(runner, &ProcessRunner::finished, launchContext(), [session](int, bool) {
        dd(QStringLiteral("启动结束"));
        session->busyOff();
    });
    runner->start();
}

} // namespace

const QList<StoreKeys>& plus243Keys()
{
    // The order matters: start243Button passes these values as plus[0], plus[1], plus[2] to
    // createPlusClient.
    static const QList<StoreKeys> keys{
        StoreKeys::client243PlusCameraPatch,
        StoreKeys::client243PlusCameraPatchFov,
        StoreKeys::client243PlusLargeAddressAware,
    };
    return keys;
}

const QList<StoreKeys>& plus335Keys()
{
    static const QList<StoreKeys> keys{
        StoreKeys::client335PlusCameraPatch,       StoreKeys::client335PlusLargeAddressAware,
        StoreKeys::client335PlusNoAfk,             StoreKeys::client335PlusWinModeToFullScreen,
        StoreKeys::client335PlusAttackAnim,        StoreKeys::client335PlusSpellAnim,
        StoreKeys::client335PlusCameraPatch2,      StoreKeys::client335PlusNakedCharacter,
        StoreKeys::client335PlusMailPatch,         StoreKeys::client335PlusAreaTriggerTimer,
        StoreKeys::client335PlusBlueMoon,          StoreKeys::client335PlusDeadChat,
    };
    return keys;
}

QList<qint64> readPlusValues(const QList<StoreKeys>& keys)
{
    const Store store = Store::getInstance();
    // One value per key, in key order, so the list is as long as the key list.
    QList<qint64> values;
    for (StoreKeys key : keys)
        values.append(store.integer(key));
    return values;
}

qint64 Plus335Settings::largeAddress() const
{
    // value() yields 0 when the list has fewer than two entries, instead of reading past its end.
    return values.value(kLargeAddressIndex);
}

bool Plus335Settings::needRunWithPlus() const
{
    // Only a value of exactly 1 counts. The large-address value is skipped because the patched
    // copy handles it alone.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i != kLargeAddressIndex && values[i] == 1)
            return true;
    }
    return false;
}

QStringList Plus335Settings::launcherArguments(const QString& launchPath) const
{
    // The storage order is the argument order with the large-address flag in second place.
    QStringList args{launchPath};
    // With twelve stored values the result has twelve entries. For values 1, 1, 0, … it begins
    // with the path, then "1", then "0", and the second value is left out.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i != kLargeAddressIndex)
            args.append(QString::number(values[i]));
    }
    return args;
}

Plus335Settings Plus335Settings::read()
{
    return {readPlusValues(plus335Keys())};
}

void start243Button(std::function<void()> busyOn, std::function<void()> busyOff)
{
    startRealmListClient(RealmListRelease::V243, StoreKeys::accountName70, QStringLiteral("2.4.3"),
                         std::move(busyOn), std::move(busyOff),
                         [](const LaunchSessionPtr& session, const LaunchTarget& target) {
        // Indexing 0 to 2 relies on plus243Keys() holding three keys.
        const QList<qint64> plus = readPlusValues(plus243Keys());
        const QString clientPath = target.realm.clientPath;
        runPatchStep(session, [clientPath, plus] {
            return Client243Plus::createPlusClient(clientPath, plus[0], plus[1], plus[2]);
        }, [session, target](const QString& launchPath) {
            startClientAndRestore(session, launchPath, target);
        });
    });
}

void start335Button(std::function<void()> busyOn, std::function<void()> busyOff)
{
    startRealmListClient(RealmListRelease::V335, StoreKeys::accountName80, QStringLiteral("3.3.5"),
                         std::move(busyOn), std::move(busyOff),
                         [](const LaunchSessionPtr& session, const LaunchTarget& target) {
        const Plus335Settings settings = Plus335Settings::read();
        const QString clientPath = target.realm.clientPath;
        // Only the large-address value goes into the patch step; the full settings are captured by
        // the launch callback below.
        const qint64 largeAddress = settings.largeAddress();
        runPatchStep(session, [clientPath, largeAddress] {
            return Client335Plus::createPlusClient(clientPath, largeAddress);
        }, [session, settings](const QString& launchPath) {
            // When the launcher runs, busy stays on until it exits.
            if (settings.needRunWithPlus()) {
                startPatchLauncher335(session, launchPath, settings);
                return;
            }
            // Nothing is written back after this client exits: the realm list stays as launched.
            session->busyOff();
            // Busy was cleared on the line above, so the shell drops the ring before the client
            // process is started.
            createClientProcess(launchPath)->start();
        });
    });
}

} // namespace zorvu
