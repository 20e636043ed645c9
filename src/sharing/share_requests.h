#pragma once

// The records that publish and edit shares, and the calls that send them. Each record's
// toJson() writes exactly the service's keys in the service's order; the calls POST it as
// "application/json" through the API client.

#include "core/net/ordered_json.h"
#include "core/net/storage_calls.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <variant>

class QObject;

namespace zorvu {

// How a publish or edit call ended: failed (with the reason) when the request failed in
// transport (the API client showed it) or the reply could not be read (logged); otherwise
// the reply's code, 200 for success; the content is not read. A code above 998 has
// already raised "操作失败:" with the reply's msg.
using ShareCallResult = ServiceResult<std::monostate>;
using ShareCallDone = std::function<void(const ShareCallResult&)>;

namespace share {

// Publishes a configuration share from a cloud backup.
struct SaveReq {
    int clientVersionId = 0;      // of the chosen backup
    QList<qint64> backupInfos;    // ids of the ticked backup items
    QStringList images;           // showcase storage keys, in the order shown
    QString title;
    QString deltaJson;            // the description with storage keys in its image embeds
    QStringList deltaImages;      // those keys in document order
    int shareType = 1;            // 1 private, 2 public
    qint64 backupId = 0;
    qint64 wtfCharId = 0;         // the character-settings item picked, 0 for none
    OrderedJsonObject toJson() const;
};

// Edits the showcase, title, description and visibility.
struct Update1Req {
    qint64 shareId = 0;
    QStringList images;
    QString title;
    QString deltaJson;
    QStringList deltaImages;
    int shareType = 1;
    OrderedJsonObject toJson() const;
};

// Replaces the contents with items of a newly chosen backup.
struct Update2Req {
    qint64 shareId = 0;
    QList<qint64> backupInfos;
    qint64 backupId = 0;
    qint64 wtfCharId = 0;
    OrderedJsonObject toJson() const;
};

} // namespace share

namespace share2 {

struct SaveReq {
    int clientVersionId = 0;
    QList<qint64> backupInfos;
    QString title;
    QString deltaJson;
    QStringList deltaImages;
    qint64 backupId = 0;
    QList<qint64> categoryIds;
    OrderedJsonObject toJson() const;
};

struct Update1Req {
    qint64 share2Id = 0;
    QString title;
    QString deltaJson;
    QStringList deltaImages;
    QList<qint64> categoryIds;
    OrderedJsonObject toJson() const;
};

struct Update2Req {
    qint64 share2Id = 0;
    QList<qint64> backupInfos;
    qint64 backupId = 0;
    OrderedJsonObject toJson() const;
};

} // namespace share2

namespace macro {

struct SaveReq {
    int clientVersionId = 0;      // the current client version type
    QString title;
    QString deltaJson;
    QStringList deltaImages;
    qint64 categoryId = 0;
    OrderedJsonObject toJson() const;
};

// The macro's id travels as "share_id".
struct Update1Req {
    qint64 shareId = 0;
    QString title;
    QString deltaJson;
    QStringList deltaImages;
    qint64 categoryId = 0;
    OrderedJsonObject toJson() const;
};

} // namespace macro

// "api/share/save", "api/share/update1", "api/share/update2".
void httpShareSave(const share::SaveReq& record, QObject* context, ShareCallDone done);
void httpShareUpdate1(const share::Update1Req& record, QObject* context, ShareCallDone done);
void httpShareUpdate2(const share::Update2Req& record, QObject* context, ShareCallDone done);
// "api/share2/save", "api/share2/update1", "api/share2/update2".
void httpShare2Save(const share2::SaveReq& record, QObject* context, ShareCallDone done);
void httpShare2Update1(const share2::Update1Req& record, QObject* context, ShareCallDone done);
void httpShare2Update2(const share2::Update2Req& record, QObject* context, ShareCallDone done);
// "api/macro/save", "api/macro/update1".
void httpMacroSave(const macro::SaveReq& record, QObject* context, ShareCallDone done);
void httpMacroUpdate1(const macro::Update1Req& record, QObject* context, ShareCallDone done);

} // namespace zorvu
