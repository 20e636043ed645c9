#pragma once

#include <optional>

#include <QString>

namespace zorvu {

// Which client's realm list: they differ in the model modifier port, the patch-list line
// (1.12.1 and the community realm) and the copies under Data (3.3.5).
enum class RealmListRelease { V112, V243, V335 };

// The client and realm a realm list is written for.
struct RealmListTarget {
    QString clientPath;   // the client executable
    QString realmAddress;
};

// Client path and realm address of the current client version type.
RealmListTarget currentRealmListTarget();

// Writes realmlist.wtf for `target` (and for 3.3.5 the copies in the Data folders that
// exist). With `checkChangeModel` and the release's model modifier proxy listening, the
// real realm goes to the proxy's realm.txt and the client is pointed at the proxy.
// False without a notice when the path or the address is empty; false with a logged error
// and a notice when a file cannot be written (or the address cannot be written safely, or
// the client path is relative).
// The model-modifier question walks every process (runs netstat on Windows): with
// `checkChangeModel` call this from a worker, or ask asynchronously and use writeRealmListFileVia.
bool writeRealmListFile(RealmListRelease release, const RealmListTarget& target, bool checkChangeModel = false);

// The same with the model-modifier question already answered: with `ourModifierPort` the
// list points at our modifier on that port (and realm.txt is written); without, the plain list.
bool writeRealmListFileVia(RealmListRelease release, const RealmListTarget& target, std::optional<int> ourModifierPort);

// The same for the current client version type. Restores that fire later should capture
// the target at launch and call writeRealmListFile instead.
bool writeRealmListFile112(bool checkChangeModel = false);
bool writeRealmListFile243(bool checkChangeModel = false);
bool writeRealmListFile335(bool checkChangeModel = false);

// An address holding a quote, CR or LF would break out of the line it is written into.
bool isWritableRealmAddress(const QString& address);

// What realm.txt holds for an address: host ":" port, "3724" when the address has no port,
// pieces after the second dropped.
QString realmTxtContent(const QString& realmAddress);

// Writes tools/velmo-proxy/realm.txt below the working folder (the folder is not created).
// False with the reason in `error`; the caller reports it.
bool writeRealmTxt(const QString& realmAddress, QString* error = nullptr);

} // namespace zorvu
