#pragma once

// The backup service calls (slot count, list, upload signing, save, download addresses),
// used by the backup pages, the storage image and the sharing dialogs. Every call goes
// through the API client, whose failures (transport, status, a body that is not JSON) were
// already shown and logged before a callback hears of them. Callbacks run only while
// their context lives.

#include "core/net/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace zorvu {

// What a service call gave: failed (with the reason) when the request failed or the reply
// could not be read; otherwise the envelope's code, and data for code 200 only. A code
// above 998 has already raised "操作失败:" with the reply's msg.
template <typename T>
struct ServiceResult {
    bool failed = false;
    QString error;
    int code = 0;
    QString msg;
    std::optional<T> data;

    static ServiceResult failure(const QString& why)
    {
        ServiceResult r;
        r.failed = true;
        r.error = why;
        return r;
    }
};

struct PostCheckSlotCountResp {
    int count = 0;   // backups the user already has
};

// One archive to sign.
struct PostUploadSignReq {
    QString timeKey;
    QString key;
    QString md5;
    OrderedJsonObject toJson() const;
};

// One signed archive. md5Root 0: the archive is stored already and needs no upload.
struct PostUploadSignRespBody {
    QString preSignURL;
    QString key;
    QString awsKey;
    int md5Root = 1;
};
using PostUploadSignResp = QList<PostUploadSignRespBody>;

struct SaveReqInfo {
    int type = 0;
    QString awsKey;
    QString name;
    QString serverName;
    QString username;
    QString charName;
    QString version;
    OrderedJsonObject toJson() const;
};

struct SaveReq {
    int clientVersionId = 0;
    QList<SaveReqInfo> infos;
    OrderedJsonObject toJson() const;
};

struct HttpGetAwsDownloadUrlReq {
    QString awsKey;
    OrderedJsonObject toJson() const;
};

struct HttpGetAwsDownloadUrlRespBody {
    QString awsKey;
    QString downloadUrl;
};
using HttpGetAwsDownloadUrlResp = QList<HttpGetAwsDownloadUrlRespBody>;

// "api/backup/check_slot_count".
void httpBackupCheckSlotCount(QObject* context,
                              std::function<void(const ServiceResult<PostCheckSlotCountResp>&)> done);

// "api/backup/upload_sign" with the items as a JSON array. An empty list sends nothing and
// gives code 200 with an empty list. Every reply item needs all four fields.
void httpBackupUploadSign(const QList<PostUploadSignReq>& items, QObject* context,
                          std::function<void(const ServiceResult<PostUploadSignResp>&)> done);

// How a save ended: saved only when the envelope says code 200. Otherwise `error` holds the
// reason (the reply's msg for a refusal) and `shown` tells whether a notice already carried
// it (a transport failure, a code above 998), so the caller raises it only when not.
struct SaveOutcome {
    bool saved = false;
    QString error;
    bool shown = false;
};

// "api/backup/save".
void httpBackupSave(const SaveReq& record, QObject* context, std::function<void(const SaveOutcome&)> done);

// "api/backup/get_aws_download_url?open_zorvu_aws_proxy=0": one signed address per key.
void httpGetAwsDownloadUrl(const QList<HttpGetAwsDownloadUrlReq>& items, QObject* context,
                           std::function<void(const ServiceResult<HttpGetAwsDownloadUrlResp>&)> done);

// A signed download address for one stored file. done gets the address, or nullopt when
// the service gave none (a transport failure and a code above 998 were already shown by
// the API client and the envelope reader). done runs while context lives.
void httpGetAwsDownloadUrlSingle(const QString& awsKey, QObject* context,
                                 std::function<void(std::optional<QString> downloadUrl)> done);

// ---------------------------------------------------------------------------------------
// The backup list: one row per backup, as the service sent it ("id", "name", "time",
// "client_version_id", the content counts, "infos"). Rows are shared: what a page writes
// into a row (a new "name", its own keys) stays in the cache until the next fetch.
using BackupRow = std::shared_ptr<QJsonObject>;
using BackupRows = QList<BackupRow>;

struct BackupListResult {
    bool failed = false;   // the request failed: the mark stays set, rows are empty
    QString error;
    BackupRows rows;
};

// Fetches "api/backup/list" only while backupListDirty() is set; any readable reply
// replaces the cache (the content, empty for a code other than 200) and clears the mark.
// A reply of the wrong shape raises its error as a notice and keeps the old rows and the
// mark. clientVersionId 0 gives every cached row, another value the rows whose
// "client_version_id" equals it, in cache order. Calls made while a fetch is under way
// share it.
void backupList(QObject* context, std::function<void(const BackupListResult&)> done, int clientVersionId = 0);

// The cached rows as they stand, without fetching.
BackupRows cachedBackupList();

} // namespace zorvu
