#pragma once

#include "core/client/realm_list.h"
#include "launch/client_112_plus.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace zorvu {

class ProcessRunner;

// The busy contract every launch action keeps: busy-on once, after the checks; after that
// busy-off exactly once, when the game or launcher has been handed over or a handled step
// failed. A check that fails first calls neither.
class LaunchSession {
public:
    LaunchSession(std::function<void()> busyOn, std::function<void()> busyOff);

    void busyOn();
    // Only after busyOn(), and only the first time.
    void busyOff();
    // A handled failure after busy-on: logged, shown as an error notice ("<notice>" or
    // "<notice><error>" when `appendError`), busy off. The launch ends here.
    void fail(const QString& notice, const QString& error, bool appendError = false);

private:
    std::function<void()> m_busyOn;
    std::function<void()> m_busyOff;
    bool m_on = false;
    bool m_off = false;
};

using LaunchSessionPtr = std::shared_ptr<LaunchSession>;

LaunchSessionPtr makeLaunchSession(std::function<void()> busyOn, std::function<void()> busyOff);

// The client a launch is for, taken once when it starts: a realm-list restore that fires
// minutes later must write into this client, whatever type is current by then.
struct LaunchTarget {
    RealmListRelease release = RealmListRelease::V112;
    RealmListTarget realm;
};

LaunchTarget captureLaunchTarget(RealmListRelease release);

// The checks before busy-on: a realm address, an absolute client path, and an address that
// can be written into realmlist.wtf. Each failure raises its notice; false ends the launch.
bool checkLaunchTarget(const LaunchTarget& target);


// Owner of what a launch leaves running (restore timers, watchers of started programs).
// Never destroyed: launches outlive the page that started them.
QObject* launchContext();

// How long after a launch the plain realm list is written back (600 s). Tests shorten it.
std::chrono::milliseconds realmListRestoreDelay();
void setRealmListRestoreDelay(std::chrono::milliseconds delay);

// One-shot timer that writes the plain realm list of `target` back; nothing cancels it.
void scheduleRealmListRestore(const LaunchTarget& target);

// Asks (off the interface thread) who listens on the release's model-modifier port, then
// writes the realm list: through our modifier when it listens, the plain list otherwise
// (also when another program holds the port: logged, never pointed at). A write that fails
// ends the session with a notice; else `next` learns whether our modifier takes the login.
void writeLaunchRealmList(const LaunchSessionPtr& session, const LaunchTarget& target,
                          std::function<void(bool viaModifier)> next);

// The model-modifier detour, when our modifier takes the login: announces it, schedules the
// restore of the plain realm list and copies the add-ons of tools/Addons/<addonRelease> into
// the client (none when `addonRelease` is empty). Calls `next` to go on, or ends the session
// with a notice. Without the modifier it just calls `next`.
void runModelModifierDetour(const LaunchSessionPtr& session, const LaunchTarget& target, bool viaModifier,
                            const QString& addonRelease, std::function<void()> next);

// Runs an executable patcher (it writes the patched copy when a patch is on), then calls
// `next` with the path to start: the copy, or the configured executable. A patch that cannot
// be made ends the session with a notice.
void runPatchStep(const LaunchSessionPtr& session, std::function<QFuture<PatchResult>()> patcher,
                  std::function<void(const QString& launchPath)> next);

// The game client, started in its own folder; a start that fails is logged and shown. The
// caller connects what it wants and starts it.
ProcessRunner* createClientProcess(const QString& launchPath);

// The plain start: busy off, then the game runs on its own; when it has exited, the plain
// realm list is written back after the restore delay.
void startClientAndRestore(const LaunchSessionPtr& session, const QString& launchPath,
                           const LaunchTarget& target);

// What a patch launcher that could not be started leaves behind: logged, busy off, notice.
void patchLauncherStartFailed(const LaunchSessionPtr& session, const QString& error);

// The texts between "<alert-error>" tag pairs, in order (case-insensitive, within a line).
QStringList alertErrorTexts(const QString& output);
// Raises one error notice per tag pair, in order.
void raiseAlertErrors(const QString& output);

} // namespace zorvu
