#pragma once

#include "core/archive/tar_bz2.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zorvu {

class IntNotifier;

// One archive job: packed from `sourcePath` into `archivePath`, uploaded under
// `archiveName`, or (restore, install) downloaded from `preSignURL` to `archivePath`.
struct CompressClass {
    QString sourcePath;
    QString archivePath;
    QString archiveName;
    QString md5;
    QString version;
    qint64 maxFileSize = 0;
    qint64 type = 0;
    QString name;
    QString serverName;
    QString username;
    QString charName;
    QString awsKey;
    QString preSignURL;
    qint64 md5Root = 1;   // 0: the service already holds this content
    PackOptions packOptions;   // the safety copies' own ways of packing
};

// One content item as a backup record or a share lists it ("type", "name", "server_name",
// "username", "char_name", "aws_key"): the names read back from the spelling they travel in,
// the storage key exactly as the service gave it.
CompressClass recordItemOf(const QVariantMap& info);

// The install items of a share detail's content ("api/share/info", "api/share2/info"): one
// per "infos" entry, in order, with its kind, name, realm, account, character and storage
// key. nullopt when "infos" is not a list (the caller reports it).
std::optional<QList<CompressClass>> installItemsOf(const QVariantMap& share);

// One extraction job.
struct UnCompressClass {
    QString filePath;
    QString outputDirPath;
    QString filePathMatchStr;
    QString fileName;

    QJsonObject toJson() const;
};

// Packs every job at once in the work pool that the block compressors share. `progress` gains 1 per
// finished job, success or not; `done` then gets each job's result in list order. An empty
// list starts nothing and changes nothing. A destroyed notifier or context is left alone.
void compressFolderToTarBz2(const QList<CompressClass>& jobs, IntNotifier* progress, QObject* context = nullptr,
                            std::function<void(const QList<PackResult>&)> done = {});

// Unpacks at most 8 jobs at a time (fewer on a machine with fewer cores, in the same pool),
// started in list order; otherwise as above.
void unCompressFiles(const QList<UnCompressClass>& jobs, IntNotifier* progress, QObject* context = nullptr,
                     std::function<void(const QList<ExtractResult>&)> done = {});

// What the upload packs from a scanned game folder, in order: add-ons; for each ticked
// account its saved variables (kind 2), macro cache (kind 6), then each character (kind 3);
// textures; fonts. A job only for a source that exists; digests are computed here, so run it
// in a worker (uploadJobsAsync). Archive paths are distinct: a name taken already packs into
// a numbered sub-folder of `tempDir` (created by the packing job).
struct UploadSources {
    QString clientFolder;
    QList<Addons> addons;            // copies: records change on the interface thread
    QList<WtfAccount> accounts;
    QFileInfoList textures;
    QFileInfoList fonts;
    QString tempDir;                 // the backup temporary folder
};
QList<CompressClass> buildUploadJobs(const UploadSources& sources);
QFuture<QList<CompressClass>> uploadJobsAsync(const UploadSources& sources);

} // namespace zorvu
