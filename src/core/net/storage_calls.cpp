/*
 * Wraps the backup service endpoints. Each call builds a JSON or form body, posts it through the
 * shared API client, and passes the reply through readStorageReply, where a per-call converter
 * checks the content's shape before the typed result reaches the caller. Replies that carry signed
 * addresses are logged with the signature stripped. The backup list adds a process-wide cache:
 * backupList answers from it while the dirty mark is clear. Otherwise it queues the caller as a
 * waiter behind one shared fetch, and settleList resolves that fetch by replacing the rows and
 * answering every waiter whose context still lives.
 */
#include "core/net/storage_calls.h"

#include "core/account/backup_list_mark.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/text/text_helpers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <limits>

namespace zorvu {

namespace {

// Sends already-serialised JSON bytes with a JSON content type; the array and object bodies below
// go through it.
RequestBody jsonBody(const QByteArray& json)
{
    return RequestBody::raw(json, "application/json");
}

// Accepts only a value jsonInteger reads as an integer that also fits in int; on false *out is
// left untouched. Example: 3000000000 fits qint64 but exceeds int, so the field counts as
// unreadable.
bool readIntField(const QJsonObject& o, const char* key, int* out)
{
    const std::optional<qint64> n = jsonInteger(o.value(QLatin1String(key)));
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return false;
    *out = int(*n);
    return true;
}

// Only a JSON string passes; a number or null under the key fails rather than being converted, and
// *out keeps its previous value.
bool readText(const QJsonObject& o, const char* key, QString* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    *out = v.toString();
    return true;
}

// Reads a reply through the envelope; convert runs for code 200 and answers false when
// the content has the wrong shape.
template <typename T>
ServiceResult<T> readStorageReply(const HttpResult& result, const QString& step,
                           const std::function<bool(const QJsonValue&, std::optional<T>&)>& convert)
{
    // A transport or status failure becomes a failure carrying the client's description and is not
    // logged a second time here.
    if (!result.ok())
        return ServiceResult<T>::failure(result.description());
    QString why;
    // A body that is not a JSON object, or an envelope the converter rejects, is logged under the
    // step name and turned into a failure carrying the reason.
    const auto json = parseJsonObject(result.body, &why);
    const auto reply = json ? ApiResponse<T>::fromJson(*json, convert, &why) : std::nullopt;
    if (!reply) {
        ddErr(step, why);
        return ServiceResult<T>::failure(why);
    }
    ServiceResult<T> r;
    r.code = reply->code;
    // msg is read from the raw object rather than the parsed envelope, so it is empty when the key
    // is absent or not a string.
    r.msg = json->value(QLatin1String("msg")).toString();
    r.data = reply->data;
    return r;
}

// Signed addresses carry their signature in the query: only the address without it is
// ever written out.
QString redactedText(const QString& address)
{
    return redactedAddress(QUrl(address));
}

} // namespace

OrderedJsonObject PostUploadSignReq::toJson() const
{
    OrderedJsonObject o;
    // OrderedJsonObject keeps insertion order, so the body always lists timeKey, key and md5 in
    // this sequence.
    o.insert(QStringLiteral("timeKey"), timeKey).insert(QStringLiteral("key"), key).insert(QStringLiteral("md5"), md5);
    return o;
}

OrderedJsonObject SaveReqInfo::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("type"), type)
        .insert(QStringLiteral("aws_key"), awsKey)
        .insert(QStringLiteral("name"), name)
        .insert(QStringLiteral("server_name"), serverName)
        .insert(QStringLiteral("username"), username)
        .insert(QStringLiteral("char_name"), charName)
        .insert(QStringLiteral("version"), version);
    return o;
}

OrderedJsonObject SaveReq::toJson() const
{
    // Each info is serialised in list order into the "infos" array that sits next to
    // client_version_id.
    OrderedJsonArray list;
    for (const SaveReqInfo& info : infos)
        list.append(info.toJson());
    OrderedJsonObject o;
    o.insert(QStringLiteral("client_version_id"), clientVersionId).insert(QStringLiteral("infos"), list);
    return o;
}

OrderedJsonObject HttpGetAwsDownloadUrlReq::toJson() const
{
    OrderedJsonObject o;
    o.insert(QStringLiteral("aws_key"), awsKey);
    return o;
}

void httpBackupCheckSlotCount(QObject* context,
                              std::function<void(const ServiceResult<PostCheckSlotCountResp>&)> done)
{
    // The request has an empty body. The converter accepts only an object whose "count" is an
    // int-sized integer, so a missing or oversized count turns the whole reply into a failure.
    getApiDio().post(QStringLiteral("api/backup/check_slot_count"), RequestBody(), context,
                     [done](const HttpResult& result) {
                         done(readStorageReply<PostCheckSlotCountResp>(
                             result, QStringLiteral("check_slot_count"),
                             [](const QJsonValue& content, std::optional<PostCheckSlotCountResp>& data) {
                                 PostCheckSlotCountResp r;
                                 if (!content.isObject() || !readIntField(content.toObject(), "count", &r.count))
                                     return false;
                                 data = r;
                                 return true;
                             }));
                     });
}

void httpBackupUploadSign(const QList<PostUploadSignReq>& items, QObject* context,
                          std::function<void(const ServiceResult<PostUploadSignResp>&)> done)
{
    // With nothing to sign no request is made; the caller gets a successful empty list instead.
    if (items.isEmpty()) {
        ServiceResult<PostUploadSignResp> empty;
        empty.code = 200;
        empty.data = PostUploadSignResp{};
        // Asynchronous like every other answer, so callers see one order of events.
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                           [done, empty] { done(empty); });
        return;
    }
    OrderedJsonArray list;
    for (const PostUploadSignReq& item : items)
        list.append(item.toJson());
    getApiDio().post(
        QStringLiteral("api/backup/upload_sign"), jsonBody(list.toJson()), context, [done](const HttpResult& result) {
            auto reply = readStorageReply<PostUploadSignResp>(
                result, QStringLiteral("upload_sign"),
                [](const QJsonValue& content, std::optional<PostUploadSignResp>& data) {
                    if (!content.isArray())
                        return false;
                    PostUploadSignResp list;
                    for (const QJsonValue& v : content.toArray()) {
                        const QJsonObject o = v.toObject();
                        PostUploadSignRespBody b;
                        // One item that is not an object, or that lacks any of the four fields,
                        // rejects the whole array, so callers never see a partial list.
                        if (!v.isObject() || !readText(o, "preSignURL", &b.preSignURL) || !readText(o, "key", &b.key)
                            || !readText(o, "awsKey", &b.awsKey) || !readIntField(o, "md5_root", &b.md5Root))
                            return false;
                        list.append(b);
                    }
                    data = list;
                    return true;
                });
            // The log line lists each item's key, storage key, address without its signature and
            // md5_root, joined by semicolons. It is written only when the content was read.
            if (reply.data) {
                QStringList lines;
                for (const auto& b : *reply.data)
                    lines << b.key + QLatin1Char(' ') + b.awsKey + QLatin1Char(' ') + redactedText(b.preSignURL)
                                 + QStringLiteral(" md5_root=") + QString::number(b.md5Root);
                dd(QStringLiteral("upload_sign: ") + lines.join(QStringLiteral("; ")));
            }
            // done receives the result whether or not it was logged, failures included.
            done(reply);
        });
}

void httpBackupSave(const SaveReq& record, QObject* context, std::function<void(const SaveOutcome&)> done)
{
    getApiDio().post(QStringLiteral("api/backup/save"), jsonBody(record.toJson().toJson()), context,
                     [done](const HttpResult& result) {
                         // The save reply's content is ignored: any readable envelope yields data
                         // true, so only the failed flag and the code decide the outcome below.
                         const auto reply = readStorageReply<bool>(result, QStringLiteral("backup save"),
                                                            [](const QJsonValue&, std::optional<bool>& data) {
                                                                data = true;
                                                                return true;
                                                            });
                         SaveOutcome outcome;
                         if (reply.failed) {
                             outcome.error = reply.error;
                             // The API client showed transport and status failures; an
                             // unreadable body was only logged.
                             outcome.shown = !result.ok();
                         } else if (reply.code != 200) {
                             // Example: code 403 with an empty msg gives the error "code 403" and
                             // shown false, so the caller raises it. Code 999 gives shown true
                             // because that notice was already raised.
                             outcome.error = reply.msg.isEmpty() ? QStringLiteral("code %1").arg(reply.code) : reply.msg;
                             outcome.shown = reply.code > 998;
                         } else {
                             outcome.saved = true;
                         }
                         done(outcome);
                     });
}

void httpGetAwsDownloadUrl(const QList<HttpGetAwsDownloadUrlReq>& items, QObject* context,
                           std::function<void(const ServiceResult<HttpGetAwsDownloadUrlResp>&)> done)
{
    // Unlike the upload-sign call there is no shortcut for an empty list; an empty array is still
    // posted.
    OrderedJsonArray list;
    for (const HttpGetAwsDownloadUrlReq& item : items)
        list.append(item.toJson());
    getApiDio().post(
        QStringLiteral("api/backup/get_aws_download_url?open_zorvu_aws_proxy=0"), jsonBody(list.toJson()), context,
        [done](const HttpResult& result) {
            auto reply = readStorageReply<HttpGetAwsDownloadUrlResp>(
                result, QStringLiteral("get_aws_download_url"),
                [](const QJsonValue& content, std::optional<HttpGetAwsDownloadUrlResp>& data) {
                    if (!content.isArray())
                        return false;
                    HttpGetAwsDownloadUrlResp list;
                    for (const QJsonValue& v : content.toArray()) {
                        const QJsonObject o = v.toObject();
                        HttpGetAwsDownloadUrlRespBody b;
                        // Each item must carry both aws_key and download_url as strings; one bad
                        // item rejects the whole list.
                        if (!v.isObject() || !readText(o, "aws_key", &b.awsKey)
                            || !readText(o, "download_url", &b.downloadUrl))
                            return false;
                        list.append(b);
                    }
                    data = list;
                    return true;
                });
            if (reply.data) {
                QStringList lines;
                for (const auto& b : *reply.data)
                    lines << b.awsKey + QLatin1Char(' ') + redactedText(b.downloadUrl);
                // The same redacted line goes both to the console and to the log.
                printConsoleLine(QStringLiteral("get_aws_download_url: ") + lines.join(QStringLiteral("; ")));
                dd(QStringLiteral("get_aws_download_url: ") + lines.join(QStringLiteral("; ")));
            }
            done(reply);
        });
}

void httpGetAwsDownloadUrlSingle(const QString& awsKey, QObject* context,
                                 std::function<void(std::optional<QString>)> done)
{
    getApiDio().post(
        QStringLiteral("api/backup/get_aws_download_url_single?open_zorvu_aws_proxy=0"),
        RequestBody::form({{QStringLiteral("aws_key"), awsKey}}), context, [done, awsKey](const HttpResult& result) {
            const auto reply = readStorageReply<QString>(
                result, QStringLiteral("get_aws_download_url_single"),
                [](const QJsonValue& content, std::optional<QString>& data) {
                    const QJsonObject o = content.toObject();
                    QString url, key;
                    // Both fields must be strings, though only download_url is passed on; the
                    // returned aws_key is not compared with the requested one.
                    if (!content.isObject() || !readText(o, "download_url", &url) || !readText(o, "aws_key", &key))
                        return false;
                    data = url;
                    return true;
                });
            if (reply.data)
                printConsoleLine(QStringLiteral("get_aws_download_url_single: ") + awsKey + QLatin1Char(' ')
                                 + redactedText(*reply.data));
            // A failed read gives nullopt. So does any code other than 200, because data is filled
            // only for code 200.
            done(reply.failed ? std::nullopt : reply.data);
        });
}

// ---------------------------------------------------------------------------------------

namespace {

// Process-wide state of the backup list: the last readable rows, whether a fetch is in flight, and
// the callers waiting for that fetch.
struct ListCache {
    BackupRows rows;
    bool fetching = false;
    struct Waiter {
        QPointer<QObject> context;
        // Separates a caller that passed no context, which is always answered, from one whose
        // context was destroyed while waiting, which is skipped.
        bool hadContext = false;
        // The filter applied to the rows when this waiter is answered.
        int clientVersionId = 0;
        std::function<void(const BackupListResult&)> done;
    };
    QList<Waiter> waiters;
};

ListCache& listCache()
{
    // Function-local static, created on first use and kept for the life of the process.
    static ListCache cache;
    return cache;
}

// Id 0 returns the cached list itself, sharing the same row objects. Otherwise rows are kept in
// cache order when their client_version_id reads as an integer equal to the id. Example: rows with
// ids 5, 7, 5 and id 5 give the first and third rows; a row without that field never matches a
// non-zero id.
BackupRows rowsFor(int clientVersionId)
{
    const BackupRows& all = listCache().rows;
    if (clientVersionId == 0)
        return all;
    BackupRows some;
    for (const BackupRow& row : all) {
        const std::optional<qint64> id = jsonInteger(row->value(QLatin1String("client_version_id")));
        if (id && *id == clientVersionId)
            some.append(row);
    }
    return some;
}

void settleList(const HttpResult& result)
{
    ListCache& cache = listCache();
    // Cleared before any waiter runs, so a callback that calls backupList again either reads the
    // cache or starts a fresh fetch instead of joining this finished one.
    cache.fetching = false;
    QString failure;
    if (!result.ok()) {
        failure = result.description();
    } else {
        QString why;
        const auto json = parseJsonObject(result.body, &why);
        const auto reply = json ? HttpListModel::fromJson(*json, &why) : std::nullopt;
        // The reply is readable only if the envelope parsed and every content entry is an object;
        // one non-object entry discards the whole new list.
        bool rowsReadable = reply.has_value();
        BackupRows rows;
        if (reply) {
            for (const QJsonValue& v : reply->content) {
                if (!v.isObject()) {
                    rowsReadable = false;
                    why = QStringLiteral("a backup row is not an object");
                    break;
                }
                rows.append(std::make_shared<QJsonObject>(v.toObject()));
            }
        }
        if (rowsReadable) {
            // Only a fully readable reply replaces the rows and clears the dirty mark.
            cache.rows = rows;
            setBackupListDirty(false);
        } else {
            // The old rows stay usable; the next call asks again.
            ddErr(QStringLiteral("backup list"), why);
            errAlert().add(why);
        }
    }
    // The waiter list is taken out before anyone is called, so callbacks that queue new waiters
    // add to a fresh list rather than the one being walked.
    const QList<ListCache::Waiter> waiters = std::exchange(cache.waiters, {});
    for (const ListCache::Waiter& w : waiters) {
        if (w.hadContext && !w.context)
            continue;
        BackupListResult r;
        // Only a transport or status failure marks waiters as failed. After an unreadable reply
        // they get the old cached rows, filtered, with failed false.
        if (!failure.isEmpty()) {
            r.failed = true;
            r.error = failure;
        } else {
            r.rows = rowsFor(w.clientVersionId);
        }
        w.done(r);
    }
}

} // namespace

void backupList(QObject* context, std::function<void(const BackupListResult&)> done, int clientVersionId)
{
    ListCache& cache = listCache();
    // Fast path: a clean cache with no fetch in flight is answered on a later event-loop turn, so
    // the callback never runs inside this call. It is dropped if context is destroyed first.
    if (!backupListDirty() && !cache.fetching) {
        BackupListResult r;
        r.rows = rowsFor(clientVersionId);
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(), [done, r] { done(r); });
        return;
    }
    // Every other call queues. A fetch already in flight is shared, so only the first queued
    // caller starts a request.
    cache.waiters.append({context, context != nullptr, clientVersionId, std::move(done)});
    if (cache.fetching)
        return;
    cache.fetching = true;
    // The fetch belongs to the cache, not to the page that asked first.
    getApiDio().post(QStringLiteral("api/backup/list"), RequestBody(), QCoreApplication::instance(), settleList);
}

BackupRows cachedBackupList()
{
    // Copies the list but not the rows, so edits to a returned row show up in the cache.
    return listCache().rows;
}

} // namespace zorvu
