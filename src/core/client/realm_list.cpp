/*
 * Writes the client's realmlist.wtf for three client releases, using a target of client path and
 * realm address read from the store. writeRealmListFile can ask whether the release's model
 * modifier proxy is listening, then passes the answer to writeRealmListFileVia. That function
 * checks the path and address, writes the proxy's realm.txt when a modifier is used, builds the
 * one- or two-line content and replaces the file. For 3.3.5 it also writes the copies in the Data
 * folders that exist. Each failure after the empty-target check goes through realmListWriteFailed,
 * which logs, raises a notice and returns false.
 */
#include "core/client/realm_list.h"

#include "core/client/client_io.h"
#include "core/net/built_in.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/process/port_check.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"

#include <QDir>
#include <QFileInfo>

namespace zorvu {

namespace {

// Maps a release to the store key that holds the port of its model modifier proxy.
StoreKeys modelModifierPortKey(RealmListRelease release)
{
    switch (release) {
    case RealmListRelease::V112: return StoreKeys::cm112ProxyPort;
    case RealmListRelease::V243: return StoreKeys::cm243ProxyPort;
    case RealmListRelease::V335: return StoreKeys::cm335ProxyPort;
    }
    // Reached only for a value outside the three named cases, which falls back to the 1.12.1 key.
    return StoreKeys::cm112ProxyPort;
}

// Returns false so a caller can report and fail in one statement: "return
// realmListWriteFailed(...)".
bool realmListWriteFailed(const QString& error)
{
    ddErr(QStringLiteral("realmlist.wft文件写入失败3"), error);
    errAlert().add(QStringLiteral("realmlist.wft文件写入失败"));
    return false;
}

} // namespace

RealmListTarget currentRealmListTarget()
{
    // Both values are read when this is called, so a target taken now does not follow later
    // changes to the store.
    const Store store = Store::getInstance();
    return {store.getClientPath(), store.getRealmList()};
}

bool isWritableRealmAddress(const QString& address)
{
    return !address.contains(u'"') && !address.contains(u'\r') && !address.contains(u'\n');
}

QString realmTxtContent(const QString& realmAddress)
{
    // Example: "host:8085" gives "host:8085", "host" gives "host:3724", and "host:1:2" gives
    // "host:1".
    const QStringList pieces = realmAddress.split(u':');
    return pieces.value(0) + u':' + (pieces.size() > 1 ? pieces[1] : QStringLiteral("3724"));
}

bool writeRealmTxt(const QString& realmAddress, QString* error)
{
    return replaceFileContent(velmoProxyRealmFilePath(), realmTxtContent(realmAddress).toUtf8(), error);
}

bool writeRealmListFile(RealmListRelease release, const RealmListTarget& target, bool checkChangeModel)
{
    std::optional<int> modifier;
    // The stored port is looked up and probed only when the write can go ahead; with an empty path
    // or address the Via call fails anyway.
    if (checkChangeModel && !target.clientPath.isEmpty() && !target.realmAddress.isEmpty()) {
        const int port = int(Store::getInstance().integer(modelModifierPortKey(release)));
        // A modifier is used only when something listens on the stored port; otherwise the
        // modifier is left unset and the plain list is written.
        if (checkToolListening(port))
            modifier = port;
    }
    return writeRealmListFileVia(release, target, modifier);
}

bool writeRealmListFileVia(RealmListRelease release, const RealmListTarget& target, std::optional<int> ourModifierPort)
{
    dd(QStringLiteral("写入正常realmlist"));
    // An empty target returns false with no log and no notice, unlike the checks that follow.
    if (target.clientPath.isEmpty() || target.realmAddress.isEmpty())
        return false;
    if (!isUsableClientPath(target.clientPath))
        return realmListWriteFailed(QStringLiteral("client path is not absolute: %1").arg(target.clientPath));
    if (!isWritableRealmAddress(target.realmAddress))
        return realmListWriteFailed(QStringLiteral("realm address holds a quote or a line break"));

    QString address = target.realmAddress;
    // realm.txt is written before realmlist.wtf, so the proxy holds the real realm by the time the
    // client is pointed at it. A failed realm.txt write returns before realmlist.wtf is touched.
    if (ourModifierPort) {
        QString error;
        if (!writeRealmTxt(address, &error)) {
            ddErr(QStringLiteral("realm.txt文件写入失败"), error);
            errAlert().add(QStringLiteral("realm.txt文件写入失败"));
            return false;
        }
        address = QStringLiteral("127.0.0.1:") + QString::number(*ourModifierPort);
        dd(QStringLiteral("写入改模型realmlist"));
    }

    QString line = QStringLiteral("SET realmlist ") + address;
    if (release == RealmListRelease::V112 && address == builtIn::turtleAsiaLogonHost())
        line += QStringLiteral("\nSET patchlist ") + address;
    // The content has no trailing newline. With a patchlist it is two lines joined by a single
    // "\n".
    const QByteArray content = line.toUtf8();

    const QString folder = clientFolder(target.clientPath);
    QString error;
    if (!replaceFileContent(folder + QStringLiteral("/realmlist.wtf"), content, &error))
        return realmListWriteFailed(error);

    // For 3.3.5, each listed Data folder that exists gets the same content. Missing folders are
    // skipped, and the first failed write stops the loop, leaving the copies written before it in
    // place.
    if (release == RealmListRelease::V335) {
        static const char* const dataFolders[] = {
            "Data/zhTW", "Data/enTW", "Data/zhCN", "Data/enCN", "Data/esES", "Data/esUS", "Data/esGB", "Data",
        };
        for (const char* sub : dataFolders) {
            const QString dir = folder + u'/' + QLatin1String(sub);
            if (!QFileInfo(dir).isDir())
                continue;
            if (!replaceFileContent(dir + QStringLiteral("/realmlist.wtf"), content, &error))
                return realmListWriteFailed(error);
        }
    }
    return true;
}

// These wrappers read the target at the moment of the call and differ only in the release they
// pass.
bool writeRealmListFile112(bool checkChangeModel)
{
    return writeRealmListFile(RealmListRelease::V112, currentRealmListTarget(), checkChangeModel);
}

bool writeRealmListFile243(bool checkChangeModel)
{
    return writeRealmListFile(RealmListRelease::V243, currentRealmListTarget(), checkChangeModel);
}

bool writeRealmListFile335(bool checkChangeModel)
{
    return writeRealmListFile(RealmListRelease::V335, currentRealmListTarget(), checkChangeModel);
}

} // namespace zorvu
