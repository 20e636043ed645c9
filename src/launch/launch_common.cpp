/*
 * Implements the launch steps that the client launch actions share. A session guards the busy
 * callbacks; the captured target is checked; the realm list is written according to who holds the
 * model-modifier port; add-ons are copied and the executable is patched; then the client starts,
 * and the realm list is restored after a delay. Each asynchronous step goes through whenSettled,
 * which calls back with either a value or an error text, so every step ends in its `next`
 * continuation, in fail() or in busyOff(). Timers and watchers that must outlive a page are
 * parented to launchContext(), the one object that is never destroyed.
 */
#include "launch/launch_common.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/files/files.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"
#include "platform/ports.h"

#include <QFutureWatcher>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <optional>
#include <utility>

namespace zorvu {

namespace {

// Restore delay in milliseconds, 600000 (600 s) by default. Each scheduling reads it, so a change
// affects only restores scheduled afterwards.
std::atomic<qint64> g_restoreDelayMs{600 * 1000};

// Continues on the interface thread once `future` is done, with its value, or with no value
// and the reason when the work failed or was cancelled: a launch step must always settle,
// so its session can end with a notice.
template <typename T, typename Fn>
void whenSettled(const QFuture<T>& future, Fn fn)
{
    // Parented to the undestroyed launch context so the watcher survives the page that started the
    // launch; deleteLater in the handler frees it after its one finished signal.
    auto* watcher = new QFutureWatcher<T>(launchContext());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, fn = std::move(fn)]() mutable {
        watcher->deleteLater();
        QFuture<T> done = watcher->future();
        std::optional<T> value;
        QString error;
        try {
            done.waitForFinished(); // rethrows what the worker threw
            // A cancelled future, or one with no result, becomes the "cancelled" error. So fn gets
            // either a value with an empty error, or no value with a reason.
            if (!done.isCanceled() && done.resultCount() > 0)
                value = done.result();
            else
                error = QStringLiteral("cancelled");
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        // fn runs exactly once per watcher, with the value moved in.
        fn(std::move(value), error);
    });
    watcher->setFuture(future);
}

// The initial key covers any enumerator not listed, so an unexpected release reads the 1.12 port.
int modelModifierPort(RealmListRelease release)
{
    StoreKeys key = StoreKeys::cm112ProxyPort;
    switch (release) {
    case RealmListRelease::V112: key = StoreKeys::cm112ProxyPort; break;
    case RealmListRelease::V243: key = StoreKeys::cm243ProxyPort; break;
    case RealmListRelease::V335: key = StoreKeys::cm335ProxyPort; break;
    }
    // Narrowed to int as stored; no range check is made here.
    return int(Store::getInstance().integer(key));
}

// The copy reports failure through an out-parameter rather than by throwing, so the flag and text
// travel back in this value.
struct CopyResult {
    bool ok = false;
    QString error;
};

} // namespace

LaunchSession::LaunchSession(std::function<void()> busyOn, std::function<void()> busyOff)
    : m_busyOn(std::move(busyOn))
    , m_busyOff(std::move(busyOff))
{
}

void LaunchSession::busyOn()
{
    // A second busyOn is a no-op, so the callback runs at most once.
    if (m_on)
        return;
    m_on = true;
    if (m_busyOn)
        m_busyOn();
}

void LaunchSession::busyOff()
{
    // Ignored before busyOn or after an earlier busyOff, so a failure path and a normal path may
    // both call it and the callback still runs once.
    if (!m_on || m_off)
        return;
    m_off = true;
    if (m_busyOff)
        m_busyOff();
}

void LaunchSession::fail(const QString& notice, const QString& error, bool appendError)
{
    ddErr(notice, error);
    // Both texts are logged, but the error is shown only with appendError: notice "插件复制失败：" and
    // error "disk full" show as "插件复制失败：disk full".
    errAlert().add(appendError ? notice + error : notice);
    busyOff();
}

LaunchSessionPtr makeLaunchSession(std::function<void()> busyOn, std::function<void()> busyOff)
{
    return std::make_shared<LaunchSession>(std::move(busyOn), std::move(busyOff));
}

LaunchTarget captureLaunchTarget(RealmListRelease release)
{
    return {release, currentRealmListTarget()};
}

bool checkLaunchTarget(const LaunchTarget& target)
{
    // Checks run in this order and the first failure raises one notice and returns; the session is
    // never touched, so no busy callback runs.
    if (target.realm.realmAddress.isEmpty()) {
        errAlert().add(S::current().ServerAddress() + QStringLiteral("未设置"));
        return false;
    }
    if (target.realm.clientPath.isEmpty()) {
        errAlert().add(QStringLiteral("客户端路径未设置"));
        return false;
    }
    if (!isUsableClientPath(target.realm.clientPath)) {
        errAlert().add(S::current().clientPathInvalid());
        return false;
    }
    // It would break out of the realmlist line (or the proxy's realm.txt).
    if (!isWritableRealmAddress(target.realm.realmAddress)) {
        errAlert().add(S::current().ServerAddress() + QStringLiteral("不能包含引号或换行"));
        return false;
    }
    return true;
}

QObject* launchContext()
{
    // Leaked on purpose: destroying it at exit would take pending restores with it.
    static QObject* const context = new QObject;
    // A function-local static: created on first call, with thread-safe initialization.
    return context;
}

std::chrono::milliseconds realmListRestoreDelay()
{
    return std::chrono::milliseconds(g_restoreDelayMs.load());
}

void setRealmListRestoreDelay(std::chrono::milliseconds delay)
{
    g_restoreDelayMs.store(delay.count());
}

void scheduleRealmListRestore(const LaunchTarget& target)
{
    // The target is captured by value, so the write goes to the client of this launch even if the
    // settings have changed since.
    QTimer::singleShot(realmListRestoreDelay(), launchContext(), [target] {
        writeRealmListFile(target.release, target.realm, false);
    });
}

void writeLaunchRealmList(const LaunchSessionPtr& session, const LaunchTarget& target,
                          std::function<void(bool viaModifier)> next)
{
    // The port is read from the store now, on the calling thread; only the owner check runs in the
    // background.
    const int port = modelModifierPort(target.release);
    whenSettled(checkPortOwner(port),
                 [session, target, next, port](std::optional<PortOwner> owner, const QString& error) {
        // No owner means the check threw or was cancelled; the launch ends with the error notice.
        if (!owner) {
            session->fail(QStringLiteral("检测修改模型端口失败"), error);
            return;
        }
        // A program of someone else's on the modifier's port is no modifier: the client must
        // never log in through it, but a player who does not use the modifier still plays.
        if (*owner == PortOwner::Foreign)
            dd(QStringLiteral("端口%1被其他程序占用，不是我们的修改模型程序，写入正常realmlist").arg(port));
        // Only our own tool selects the modifier port; every other owner gets the plain list,
        // passed as nullopt.
        const bool viaModifier = *owner == PortOwner::OurTool;
        if (!writeRealmListFileVia(target.release, target.realm, viaModifier ? std::optional<int>(port) : std::nullopt)) {
            // On a failed write the session only goes busy-off here and `next` is not called.
            session->busyOff();
            return;
        }
        next(viaModifier);
    });
}

void runModelModifierDetour(const LaunchSessionPtr& session, const LaunchTarget& target, bool viaModifier,
                            const QString& addonRelease, std::function<void()> next)
{
    if (!viaModifier) {
        next();
        return;
    }
    successAlert().add(QStringLiteral("正在以修改模型的方式启动"));
    // Scheduled before the client even starts, so the plain list comes back after the delay
    // however the rest of the launch ends.
    scheduleRealmListRestore(target);
    if (addonRelease.isEmpty()) {
        next();
        return;
    }
    // The folder is checked on the interface thread before any background work; the client path
    // goes to the log only, since appendError is false.
    if (const QString problem = clientFolderProblem(target.realm.clientPath); !problem.isEmpty()) {
        session->fail(QStringLiteral("插件复制失败：") + problem, target.realm.clientPath);
        return;
    }
    const QString source = addonSourceDir(addonRelease);
    const QString addOns = clientFolder(target.realm.clientPath) + QStringLiteral("/Interface/AddOns");
    auto copy = runInBackground([source, addOns] {
        CopyResult result;
        result.ok = copyDirectory(source, addOns, &result.error);
        return result;
    });
    whenSettled(copy, [session, next](std::optional<CopyResult> copied, const QString& failure) {
        // A copy that ran but failed shows its own error text; a worker that threw or was
        // cancelled shows whenSettled's reason.
        if (!copied || !copied->ok) {
            session->fail(QStringLiteral("插件复制失败："), copied ? copied->error : failure, true);
            return;
        }
        next();
    });
}

void runPatchStep(const LaunchSessionPtr& session, std::function<QFuture<PatchResult>()> patcher,
                  std::function<void(const QString& launchPath)> next)
{
    // The patcher is called immediately and its future is awaited.
    whenSettled(patcher(), [session, next](std::optional<PatchResult> result, const QString& error) {
        if (!result || result->kind == PatchResult::Failed) {
            session->fail(QStringLiteral("开启改文件版增强失败："), result ? result->error : error, true);
            return;
        }
        // Any result kind other than Failed continues with the path the patcher chose.
        next(result->launchPath);
    });
}

ProcessRunner* createClientProcess(const QString& launchPath)
{
    ProcessOptions options;
    // The game looks for its data beside itself.
    options.workingDirectory = clientFolder(launchPath);
    ProcessRunner* game = ProcessRunner::create(launchPath, {}, options);
    // Connected to the launch context, not to a session: the failure is logged and shown, and the
    // busy state is not touched.
    QObject::connect(game, &ProcessRunner::startFailed, launchContext(), [](const QString& error) {
        dd(QStringLiteral("启动游戏异常"));
        ddErr(QStringLiteral("游戏启动失败"), error);
        errAlert().add(QStringLiteral("游戏启动失败，请检查配置") + error);
    });
    return game;
}

void startClientAndRestore(const LaunchSessionPtr& session, const QString& launchPath,
                           const LaunchTarget& target)
{
    // Busy-off comes before the start, so a start failure is reported only through
    // createClientProcess's notice.
    session->busyOff();
    ProcessRunner* game = createClientProcess(launchPath);
    // The restore timer is armed only when the game exits, whatever its exit code, so the delay
    // counts from exit.
    QObject::connect(game, &ProcessRunner::finished, launchContext(), [target](int, bool) {
        scheduleRealmListRestore(target);
    });
    game->start();
}

void patchLauncherStartFailed(const LaunchSessionPtr& session, const QString& error)
{
    ddErr(QString(), error);
    dd(QStringLiteral("启动游戏异常"));
    session->busyOff();
    errAlert().add(QStringLiteral("游戏启动失败，尝试关闭增强启动!") + error);
}

// Example: "a<alert-error>X</alert-error>b<ALERT-ERROR>Y</alert-error>" gives ["X", "Y"]. The lazy
// match keeps adjacent pairs apart, and an open tag closed on a later line yields nothing.
QStringList alertErrorTexts(const QString& output)
{
    // A tag pair never spans a line end: CR and the Unicode line and paragraph separators
    // end a line as much as LF does, and PCRE's "." would cross them.
    static const QRegularExpression tag(
        QStringLiteral("<alert-error>([^\\r\\n\\x{2028}\\x{2029}]*?)</alert-error>"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList texts;
    for (auto it = tag.globalMatch(output); it.hasNext();)
        texts.append(it.next().captured(1));
    return texts;
}

void raiseAlertErrors(const QString& output)
{
    // Each captured text, empty ones included, is passed to add in match order.
    for (const QString& text : alertErrorTexts(output))
        errAlert().add(text);
}

} // namespace zorvu
