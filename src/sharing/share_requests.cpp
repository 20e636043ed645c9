/*
 * Turns each publish and edit record into an ordered JSON object and POSTs it to its path, with
 * postRecord as the one route every call takes. A transport failure or an unreadable reply becomes
 * a failure result carrying the reason. Any readable reply yields its code and msg, whatever its
 * content held. The helpers ids() and texts() turn a record's lists into JSON arrays.
 */
#include "sharing/share_requests.h"

#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"

#include <QJsonArray>

namespace zorvu {

namespace {

// Numbers stay in the list's order; an empty list gives an empty array, which is still inserted
// under its key.
QJsonArray ids(const QList<qint64>& list)
{
    QJsonArray array;
    for (qint64 id : list)
        array.append(id);
    return array;
}

QJsonArray texts(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

// path and done are captured by value, so the reply handler owns its own copies once the caller
// has returned.
void postRecord(const QString& path, const OrderedJsonObject& record, QObject* context, ShareCallDone done)
{
    getApiDio().post(path, RequestBody::raw(record.toJson(), "application/json"), context,
                     [path, done](const HttpResult& result) {
                         // A transport failure: its description goes to done, and nothing is
                         // logged here.
                         if (!result.ok()) {
                             done(ShareCallResult::failure(result.description()));
                             return;
                         }
                         QString why;
                         // why collects the reason when the body is not a JSON object.
                         const auto json = parseJsonObject(result.body, &why);
                         // Any content, null or absent included: only the code counts.
                         const auto reply = json ? ApiResponse<std::monostate>::fromJson(
                                                       *json, [](const QJsonValue&, std::optional<std::monostate>&) {
                                                           // This content reader accepts any value, so only the
                                                           // rest of the envelope can make fromJson fail.
                                                           return true;
                                                       },
                                                       &why)
                                                 : std::nullopt;
                         // Either parse step failed: the path and reason are logged, then reported
                         // as a failure.
                         if (!reply) {
                             ddErr(path, why);
                             done(ShareCallResult::failure(why));
                             return;
                         }
                         // A readable reply: its code is passed on unchanged, so the caller
                         // decides what 200 or any other code means; msg comes from the raw object
                         // and is empty when absent.
                         ShareCallResult r;
                         r.code = reply->code;
                         r.msg = json->value(QLatin1String("msg")).toString();
                         done(r);
                     });
}

} // namespace

namespace share {

// Keys go out in this insert order; share_type and wtf_char_id are written even at their defaults
// (1 and 0).
OrderedJsonObject SaveReq::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("client_version_id"), clientVersionId)
        .insert(QStringLiteral("backup_infos"), ids(backupInfos))
        .insert(QStringLiteral("images"), texts(images))
        .insert(QStringLiteral("title"), title)
        .insert(QStringLiteral("delta_json"), deltaJson)
        .insert(QStringLiteral("delta_images"), texts(deltaImages))
        .insert(QStringLiteral("share_type"), shareType)
        .insert(QStringLiteral("backup_id"), backupId)
        .insert(QStringLiteral("wtf_char_id"), wtfCharId);
    return o;
}

// Keyed by share_id in place of client_version_id; no backup keys are written.
OrderedJsonObject Update1Req::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("share_id"), shareId)
        .insert(QStringLiteral("images"), texts(images))
        .insert(QStringLiteral("title"), title)
        .insert(QStringLiteral("delta_json"), deltaJson)
        .insert(QStringLiteral("delta_images"), texts(deltaImages))
        .insert(QStringLiteral("share_type"), shareType);
    return o;
}

// Writes only the id and the backup fields, with no title, description or image keys.
OrderedJsonObject Update2Req::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("share_id"), shareId)
        .insert(QStringLiteral("backup_infos"), ids(backupInfos))
        .insert(QStringLiteral("backup_id"), backupId)
        .insert(QStringLiteral("wtf_char_id"), wtfCharId);
    return o;
}

} // namespace share

namespace share2 {

// Unlike share::SaveReq, it writes no images or share_type keys, and the categories go as a number
// array under category_ids.
OrderedJsonObject SaveReq::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("client_version_id"), clientVersionId)
        .insert(QStringLiteral("backup_infos"), ids(backupInfos))
        .insert(QStringLiteral("title"), title)
        .insert(QStringLiteral("delta_json"), deltaJson)
        .insert(QStringLiteral("delta_images"), texts(deltaImages))
        .insert(QStringLiteral("backup_id"), backupId)
        .insert(QStringLiteral("category_ids"), ids(categoryIds));
    return o;
}

// Keyed by share2_id; ids() writes categoryIds as an array even when it is empty.
OrderedJsonObject Update1Req::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("share2_id"), share2Id)
        .insert(QStringLiteral("title"), title)
        .insert(QStringLiteral("delta_json"), deltaJson)
        .insert(QStringLiteral("delta_images"), texts(deltaImages))
        .insert(QStringLiteral("category_ids"), ids(categoryIds));
    return o;
}

// Only the id and two backup fields; this kind has no character id key.
OrderedJsonObject Update2Req::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("share2_id"), share2Id)
        .insert(QStringLiteral("backup_infos"), ids(backupInfos))
        .insert(QStringLiteral("backup_id"), backupId);
    return o;
}

} // namespace share2

namespace macro {

// Writes a single category_id number rather than an array, and no backup keys.
OrderedJsonObject SaveReq::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("client_version_id"), clientVersionId)
        .insert(QStringLiteral("title"), title)
        .insert(QStringLiteral("delta_json"), deltaJson)
        .insert(QStringLiteral("delta_images"), texts(deltaImages))
        .insert(QStringLiteral("category_id"), categoryId);
    return o;
}

// Same keys as macro::SaveReq, except that share_id takes the first place where client_version_id
// was.
OrderedJsonObject Update1Req::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("share_id"), shareId)
        .insert(QStringLiteral("title"), title)
        .insert(QStringLiteral("delta_json"), deltaJson)
        .insert(QStringLiteral("delta_images"), texts(deltaImages))
        .insert(QStringLiteral("category_id"), categoryId);
    return o;
}

} // namespace macro

// Each call wraps one path; done receives the ShareCallResult that postRecord builds.
void httpShareSave(const share::SaveReq& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/share/save"), record.toJson(), context, std::move(done));
}

void httpShareUpdate1(const share::Update1Req& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/share/update1"), record.toJson(), context, std::move(done));
}

void httpShareUpdate2(const share::Update2Req& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/share/update2"), record.toJson(), context, std::move(done));
}

void httpShare2Save(const share2::SaveReq& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/share2/save"), record.toJson(), context, std::move(done));
}

void httpShare2Update1(const share2::Update1Req& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/share2/update1"), record.toJson(), context, std::move(done));
}

void httpShare2Update2(const share2::Update2Req& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/share2/update2"), record.toJson(), context, std::move(done));
}

void httpMacroSave(const macro::SaveReq& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/macro/save"), record.toJson(), context, std::move(done));
}

void httpMacroUpdate1(const macro::Update1Req& record, QObject* context, ShareCallDone done)
{
    postRecord(QStringLiteral("api/macro/update1"), record.toJson(), context, std::move(done));
}

} // namespace zorvu
