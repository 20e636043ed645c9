#pragma once

#include "core/settings/store_keys.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>

namespace zorvu {

class VelmoProxyConsole;

// The client families that log in through the local login proxy.
enum class VelmoFamily { V114, V253, V343 };

// What sets one family's proxy apart.
struct VelmoFamilyTraits {
    int wowVersion = 1;      // "-wowversion="
    StoreKeys portKey;       // base port; the proxy also binds the three ports after it
    StoreKeys accountDataDirKey;
};

VelmoFamilyTraits velmoFamilyTraits(VelmoFamily family);
VelmoProxyConsole& velmoFamilyConsole(VelmoFamily family);

// The proxy's options as the settings hold them at the moment of a start (missing
// integers read as 0, a missing folder as ""; the port as its family default).
struct VelmoProxyOptions {
    int port = 0;
    QString accountDataDir;
    qint64 cloudSaveAccountData = 0;
    qint64 accelerator = 0; // run the copy WoW.exe instead of VelmoProxy.exe
    qint64 specialSetting3 = 0;
    qint64 specialSetting4 = 0;
    qint64 specialSetting5 = 0;
    qint64 printDebugLog = 0;

    static VelmoProxyOptions read(VelmoFamily family);
};

// The proxy's command line, in its fixed order. It carries the login token and the
// signature: never log or show it.
QStringList velmoProxyArguments(VelmoFamily family, const VelmoProxyOptions& options, const QString& sign,
                                const QString& token, const QString& apiAddress);

// Notices shared by the proxy runners and the pages that stop the proxy.
QString toolFileMissingNotice(const QString& path);

// Starts, reuses and prepares the local login proxy. Keeps no state: a running proxy is
// known only by the port it listens on, and every option is read from the settings.
// The futures complete on the interface thread. Qt 6.4's QFuture::then(context, ...)
// asserts that the context is still alive then: continue with a QFutureWatcher owned by a
// page, or with a context that never goes (launchContext()).
class Velmo {
public:
    // Starts the family's proxy, or reuses ours when it already listens and `kill` is not
    // set (`kill` replaces it). True when a proxy was reused or a start was issued; the
    // start's own failure is reported later as a notice. False, with a notice, when the
    // realm address or client path is unset, the program file is missing, the copy could
    // not be made, or a program that is not ours holds the port (then nothing is touched).
    static QFuture<bool> runVelmo114Proxy(bool kill = false);
    static QFuture<bool> runVelmo253Proxy(bool kill = false);
    static QFuture<bool> runVelmo343Proxy(bool kill = false);
    static QFuture<bool> runProxy(VelmoFamily family, bool kill = false);

    // Brings the accelerator copy WoW.exe up to date with VelmoProxy.exe (copied again when
    // its size or modification time differs; the copy keeps the source's time). False with
    // a notice when the source is missing or the copy fails.
    static QFuture<bool> velmoProxyCopy();

    // Writes realm.txt from the current realm address. False, logged and with a notice,
    // when the address cannot be written safely or the file cannot be written.
    static bool writeRealmTxt();

    // tools/velmo-proxy/VelmoProxy.exe, or the accelerator copy.
    static QString programPath(bool accelerator);

    // How long a fresh start waits for the replaced proxy to let go of its port.
    static void setPortReleaseTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds portReleaseTimeout();
};

} // namespace zorvu
