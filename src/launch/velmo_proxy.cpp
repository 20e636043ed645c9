/*
 * Starts the local login proxy for one client family and reports through a QFuture<bool> once a
 * start has been issued or refused. runProxy asks who holds the family's port, checks the realm
 * address and client path, reads the options, refreshes the accelerator copy in the background
 * when that option is 1, and then hands over to startFresh. startFresh resets the family console,
 * ends our own process on the port, waits for the port to be free, and launches the program with
 * its output streamed into that console. Every continuation runs on launchContext() and either
 * settles the shared promise once or passes it on.
 */
#include "launch/velmo_proxy.h"

#include "core/account/login_state.h"
#include "core/background_work.h"
#include "core/client/realm_list.h"
#include "core/console/proxy_console.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/endpoints.h"
#include "core/process/process_runner.h"
#include "core/process/tool_paths.h"
#include "core/process/tool_sign.h"
#include "core/settings/store.h"
#include "launch/launch_common.h"
#include "platform/ports.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <memory>

namespace zorvu {

namespace {

using Promise = std::shared_ptr<QPromise<bool>>;

// Shared so that every continuation lambda can hold the same promise by value; QPromise itself is
// move-only.
Promise makePromise()
{
    auto promise = std::make_shared<QPromise<bool>>();
    // Started before the future is handed out, so a caller sees a running future until settle adds
    // the single result and finishes it.
    promise->start();
    return promise;
}

void settle(const Promise& promise, bool value)
{
    promise->addResult(value);
    promise->finish();
}

// Builds the command line with a fresh signature and the signed-in user's token, which is empty
// when nobody is signed in. Both handlers are connected before start(), so output or a start
// failure raised during the start is not lost. The raw bytes of each chunk are ignored and its
// UTF-8 text is appended to the family console.
void startProxyProgram(VelmoFamily family, const VelmoProxyOptions& options, const QString& program)
{
    const QString token = tokenUserNotifier().user() ? tokenUserNotifier().user()->token : QString();
    const QStringList arguments = velmoProxyArguments(family, options, createSign(), token, apiBase());

    ProcessOptions processOptions;
    processOptions.output = OutputEncoding::Utf8;
    ProcessRunner* runner = ProcessRunner::create(program, arguments, processOptions);
    VelmoProxyConsole* console = &velmoFamilyConsole(family);
    QObject::connect(runner, &ProcessRunner::outputChunk, console, [console](const QString& text, const QByteArray&) {
        console->add(text);
    });
    QObject::connect(runner, &ProcessRunner::startFailed, launchContext(), [](const QString& error) {
        ddErr(QStringLiteral("velmo启动失败"), error);
        errAlert().add(QStringLiteral("VelmoProxy启动失败") + error);
    });
    // Only the program is named here: its command line holds the token and the signature.
    dd(QStringLiteral("启动VelmoProxy: ") + program);
    runner->start();
}

void startFresh(VelmoFamily family, const Promise& promise, const QString& clientPath, const VelmoProxyOptions& options)
{
    // Only an accelerator value of exactly 1 runs the copy; 0, 2 or any other value runs
    // VelmoProxy.exe.
    const QString program = Velmo::programPath(options.accelerator == 1);

    // The console is cleared and headed before the port is freed, so it shows this attempt's
    // version, client path and data folder even when the start then fails.
    VelmoProxyConsole& console = velmoFamilyConsole(family);
    console.clear();
    console.add(QStringLiteral("Zorvu v") + QStringLiteral(ZORVU_VERSION) + u'\n');
    console.add(QStringLiteral("ClientPath=") + clientPath + u'\n');
    console.add(QStringLiteral("AccountDataDir=") + options.accountDataDir + u'\n');

    // A result other than Foreign, Failed or Ended goes straight to start. After Ended the old
    // process may still hold the port, so the start waits for its release, up to
    // portReleaseTimeout().
    killProcessByPort(options.port).then(launchContext(), [family, promise, options, program](PortKillResult killed) {
        // Someone else took the port since the check, or our proxy there would not end.
        if (killed == PortKillResult::Foreign || killed == PortKillResult::Failed) {
            errAlert().add(portKillNotice(options.port, killed));
            settle(promise, false);
            return;
        }
        auto start = [family, promise, options, program] {
            // The check runs at the last moment, after any wait. A file that is missing by then
            // settles false with the missing-file notice, and no launch is attempted.
            if (!QFileInfo::exists(program)) {
                errAlert().add(toolFileMissingNotice(program));
                settle(promise, false);
                return;
            }
            startProxyProgram(family, options, program);
            settle(promise, true);
        };
        if (killed == PortKillResult::Ended)
            waitForPortRelease(options.port).then(launchContext(), start);
        else
            start();
    });
}

// There are three outcomes: ok; not ok with a message; and not ok with no message, which callers
// read as a missing source.
struct CopyOutcome {
    bool ok = false;
    QString error; // empty with ok false: the source is missing
};

// The copy counts as current when its size and modification time both equal the source's; for
// example, both 2 MB and stamped the same, and then nothing is touched. Otherwise the old copy is
// deleted first, because QFile::copy does not overwrite an existing file.
CopyOutcome refreshAcceleratorCopy(const QString& source, const QString& copy)
{
    const QFileInfo from(source);
    if (!from.exists())
        return {};
    const QFileInfo to(copy);
    if (to.exists() && to.size() == from.size() && to.lastModified() == from.lastModified())
        return {true, {}};
    if (to.exists() && !QFile::remove(copy))
        return {false, QStringLiteral("cannot delete %1").arg(copy)};
    QFile file(source);
    if (!file.copy(copy))
        return {false, QStringLiteral("cannot copy to %1: %2").arg(copy, file.errorString())};
    // The same time as the source marks the copy as current next time.
    QFile copied(copy);
    // setFileTime needs an open file. Without the stamp, the next check would see a differing time
    // and copy again.
    if (!copied.open(QIODevice::ReadWrite) || !copied.setFileTime(from.lastModified(), QFileDevice::FileModificationTime))
        return {false, QStringLiteral("cannot set the time of %1: %2").arg(copy, copied.errorString())};
    return {true, {}};
}

} // namespace

// The switch covers every enumerator. The fallback returns the V114 traits for a value cast from
// outside the enum. The wowVersion 1, 2 or 3 becomes the -wowversion= argument.
VelmoFamilyTraits velmoFamilyTraits(VelmoFamily family)
{
    switch (family) {
    case VelmoFamily::V114: return {1, StoreKeys::velmoProxyPort, StoreKeys::hermesProxyAccountDataDir_114};
    case VelmoFamily::V253: return {2, StoreKeys::velmoProxyPort70, StoreKeys::hermesProxyAccountDataDir_253};
    case VelmoFamily::V343: return {3, StoreKeys::velmoProxyPort80, StoreKeys::hermesProxyAccountDataDir_343};
    }
    return {1, StoreKeys::velmoProxyPort, StoreKeys::hermesProxyAccountDataDir_114};
}

// Each family writes to its own console, so the output of three proxies stays apart. An
// out-of-range value falls back to the V114 console.
VelmoProxyConsole& velmoFamilyConsole(VelmoFamily family)
{
    switch (family) {
    case VelmoFamily::V114: return velmoProxyConsole();
    case VelmoFamily::V253: return velmoProxyConsole70();
    case VelmoFamily::V343: return velmoProxyConsole80();
    }
    return velmoProxyConsole();
}

// The port and the account-data folder come from the family's own keys. Cloud save and accelerator
// come from the _114 keys for every family, so all three families share those two settings.
VelmoProxyOptions VelmoProxyOptions::read(VelmoFamily family)
{
    const VelmoFamilyTraits traits = velmoFamilyTraits(family);
    const Store store = Store::getInstance();
    VelmoProxyOptions o;
    o.port = int(store.integer(traits.portKey));
    o.accountDataDir = store.string(traits.accountDataDirKey);
    o.cloudSaveAccountData = store.integer(StoreKeys::cloudSaveAccountData_114);
    o.accelerator = store.integer(StoreKeys::velmoProxyRename_114);
    o.specialSetting3 = store.integer(StoreKeys::velmoSpecialSetting3);
    o.specialSetting4 = store.integer(StoreKeys::velmoSpecialSetting4);
    o.specialSetting5 = store.integer(StoreKeys::velmoSpecialSetting5);
    o.printDebugLog = store.integer(StoreKeys::velmoPrintDebugLog);
    return o;
}

// Each option is one "-name=value" element, with numbers in decimal. For V343 with port 1119, the
// list holds -wowversion=3 and -BNetPort=1119.
QStringList velmoProxyArguments(VelmoFamily family, const VelmoProxyOptions& o, const QString& sign,
                                const QString& token, const QString& apiAddress)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    return {
        QStringLiteral("-isModern=1"),
        QStringLiteral("-wowversion=") + n(velmoFamilyTraits(family).wowVersion),
        QStringLiteral("-mode=1"),
        QStringLiteral("-sign=") + sign,
        QStringLiteral("-token=") + token,
        QStringLiteral("-AccountDataDir=") + o.accountDataDir,
        QStringLiteral("-CloudSaveAccountData=") + n(o.cloudSaveAccountData),
        QStringLiteral("-BNetPort=") + n(o.port),
        QStringLiteral("-velmoSpecialSetting3=") + n(o.specialSetting3),
        QStringLiteral("-velmoSpecialSetting4=") + n(o.specialSetting4),
        QStringLiteral("-velmoSpecialSetting5=") + n(o.specialSetting5),
        QStringLiteral("-PrintDebugLog=") + n(o.printDebugLog),
        QStringLiteral("-ApiAddress=") + apiAddress,
    };
}

QString toolFileMissingNotice(const QString& path)
{
    return QStringLiteral("Zorvu文件缺失，可能被杀毒误杀，请重装Zorvu。文件路径:") + path;
}

QFuture<bool> Velmo::runVelmo114Proxy(bool kill)
{
    return runProxy(VelmoFamily::V114, kill);
}

QFuture<bool> Velmo::runVelmo253Proxy(bool kill)
{
    return runProxy(VelmoFamily::V253, kill);
}

QFuture<bool> Velmo::runVelmo343Proxy(bool kill)
{
    return runProxy(VelmoFamily::V343, kill);
}

QFuture<bool> Velmo::runProxy(VelmoFamily family, bool kill)
{
    Promise promise = makePromise();
    QFuture<bool> result = promise->future();
    const int port = int(Store::getInstance().integer(velmoFamilyTraits(family).portKey));

    checkPortOwner(port).then(launchContext(), [family, kill, port, promise](PortOwner owner) {
        if (owner == PortOwner::Foreign) {
            errAlert().add(portHeldNotice(port));
            settle(promise, false);
            return;
        }
        // Our proxy is already listening and no kill was requested, so it is reused without
        // reading the options. Changed settings take effect only on a start with kill.
        if (owner == PortOwner::OurTool && !kill) {
            settle(promise, true);
            return;
        }

        // These values are read inside the continuation, after the port check, so they are the
        // ones current when the start proceeds. The realm address is checked first, so with both
        // unset only its notice appears.
        const Store store = Store::getInstance();
        const QString clientPath = store.getClientPath();
        if (store.getRealmList().isEmpty()) {
            errAlert().add(S::current().ServerAddress() + QStringLiteral("未设置"));
            settle(promise, false);
            return;
        }
        if (clientPath.isEmpty()) {
            errAlert().add(QStringLiteral("客户端路径未设置"));
            settle(promise, false);
            return;
        }

        VelmoProxyOptions options = VelmoProxyOptions::read(family);
        // The port of the check, even if the setting moved meanwhile: that is the one freed.
        options.port = port;
        if (options.accelerator != 1) {
            startFresh(family, promise, clientPath, options);
            return;
        }
        // The copy runs in the background. Its failure has already raised a notice, so only the
        // promise is settled here.
        velmoProxyCopy().then(launchContext(), [family, promise, clientPath, options](bool copied) {
            if (!copied) {
                settle(promise, false);
                return;
            }
            startFresh(family, promise, clientPath, options);
        });
    });
    return result;
}

// The paths are resolved on the calling thread, while the comparison and copy run in the
// background and a failure raises its notice from there. An empty error means the source is
// missing; it is reported with the missing-file notice naming the source path.
QFuture<bool> Velmo::velmoProxyCopy()
{
    const QString source = programPath(false);
    const QString copy = programPath(true);
    return runInBackground([source, copy] {
        const CopyOutcome outcome = refreshAcceleratorCopy(source, copy);
        if (outcome.ok)
            return true;
        if (outcome.error.isEmpty()) {
            errAlert().add(toolFileMissingNotice(source));
        } else {
            ddErr(QStringLiteral("velmo复制失败"), outcome.error);
            errAlert().add(QStringLiteral("VelmoProxy启动失败") + outcome.error);
        }
        return false;
    });
}

// An unwritable address skips the write and logs a fixed reason, while a failed write logs the
// reason that zorvu::writeRealmTxt filled in. The call is qualified to reach the free function,
// because inside this member the unqualified name would find the member itself.
bool Velmo::writeRealmTxt()
{
    const QString address = Store::getInstance().getRealmList();
    QString error;
    if (!isWritableRealmAddress(address))
        error = QStringLiteral("realm address holds a quote or a line break");
    else if (zorvu::writeRealmTxt(address, &error))
        return true;
    ddErr(QStringLiteral("realm.txt文件写入失败"), error);
    errAlert().add(QStringLiteral("realm.txt文件写入失败"));
    return false;
}

QString Velmo::programPath(bool accelerator)
{
    // The accelerator copy is always spelled WoW.exe, so a case-sensitive file system
    // finds the file that was copied.
    return accelerator ? velmoProxyDir() + QStringLiteral("/WoW.exe") : velmoProxyProgramPath();
}

// The call is qualified for the same reason as in writeRealmTxt: otherwise the member of the same
// name would be found.
void Velmo::setPortReleaseTimeout(std::chrono::milliseconds timeout)
{
    zorvu::setPortReleaseTimeout(timeout);
}

std::chrono::milliseconds Velmo::portReleaseTimeout()
{
    return zorvu::portReleaseTimeout();
}

} // namespace zorvu
