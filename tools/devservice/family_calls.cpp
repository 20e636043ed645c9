/*
 * Holds the route logic the share families share, each family described by a FamilyCalls value
 * (store family, path prefix, id field). listPage filters, sorts and pages one family's records.
 * registerRecordCalls adds the per-record routes, which read the id from form fields. registerSave
 * and registerEdit parse a JSON body, run the ownership and title checks, and then let the
 * family's callback build the record or the change. Each handler holds its own copy of the Store
 * shared_ptr, so the ShareStore lives as long as the routes.
 */
#include "family_calls.h"

#include "backup_routes.h"
#include "core/text/text_helpers.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

using zorvu::test::FakeReply;
using zorvu::test::FakeRequest;
using zorvu::test::FakeService;

namespace devservice {

namespace {

// Absent records and other people's private ones both get this same 404.
FakeReply missing()
{
    return refusal(404, QStringLiteral("分享不存在"));
}

// A level-1 member may change any record; anyone else only a record whose member_id equals their
// id. A record without member_id reads as 0.
bool mayChange(const Member& member, const QJsonObject& record)
{
    return member.level == 1 || record.value("member_id").toInteger() == member.id;
}

} // namespace

FakeReply listPage(const ShareStore& store, const FamilyCalls& calls, const FakeRequest& request, const RecordFilter& keep,
                   const char* otherOrder)
{
    const std::optional<Member> caller = memberOf(request);
    // When signed out, callerId is 0 and no record counts as the caller's. So with my=1 the list
    // is empty, and otherwise every record of share_type 1 is dropped.
    const qint64 callerId = caller ? caller->id : 0;
    const bool own = request.field(QStringLiteral("my")) == u"1";
    const qint64 release = request.field(QStringLiteral("client_version_id")).toLongLong();
    const QString ss = request.field(QStringLiteral("ss"));
    QList<QJsonObject> rows;
    for (const QJsonObject& record : store.all(calls.family)) {
        const bool mine = callerId != 0 && record.value("member_id").toInteger() == callerId;
        if (own && !mine)
            continue;
        if (!mine && record.value("share_type").toInt() == 1)
            continue;
        // A client_version_id of 0 or absent asks for every release. For example, 7 keeps records
        // with 7 and records without the field, and drops those with 6.
        if (release != 0 && record.contains("client_version_id") && record.value("client_version_id").toInteger() != release)
            continue;
        if (!ss.isEmpty() && !record.value("title").toString().contains(ss, Qt::CaseInsensitive))
            continue;
        if (!keep || keep(record, request))
            rows << record;
    }
    // orderBy "3" sorts by time and any other value by otherOrder, both descending. A missing key
    // reads as 0, so such records sort last. stable_sort keeps the store's order among equal
    // values.
    const char* key = request.field(QStringLiteral("orderBy")) == u"3" ? "time" : otherOrder;
    std::stable_sort(rows.begin(), rows.end(), [key](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String(key)).toInteger() > b.value(QLatin1String(key)).toInteger();
    });
    // page_size is at least 1 and page_num at least 0. For example, page_size 10 and page_num 2
    // give rows 20 to 29; with 25 rows that is rows 20 to 24, and a page past the end gives an
    // empty list.
    const qsizetype size = std::max(1, request.field(QStringLiteral("page_size")).toInt());
    const qsizetype first = std::max(0, request.field(QStringLiteral("page_num")).toInt()) * size;
    QJsonArray list;
    for (qsizetype i = first; i < rows.size() && i < first + size; ++i)
        list.append(rows.at(i));
    return envelope(QJsonObject{{"list", list}});
}

void registerRecordCalls(FakeService& service, const Store& store, const FamilyCalls& calls, bool downloads)
{
    // The id comes from the form field the family names; a missing or non-numeric value gives 0.
    const auto idOf = [field = calls.idField](const FakeRequest& r) { return r.field(field).toLongLong(); };
    const ShareStore::Family family = calls.family;

    service.onRequest("POST", calls.prefix + QStringLiteral("info"), [store, family, idOf](const FakeRequest& r) {
        const std::optional<QJsonObject> record = store->find(family, idOf(r));
        if (!record)
            return missing();
        // Someone else's private share is not theirs to see.
        const std::optional<Member> caller = memberOf(r);
        if (record->value("share_type").toInt() == 1 && !(caller && mayChange(*caller, *record)))
            return missing();
        return envelope(*record);
    });

    // Nobody signed in likes nothing: every detail dialog asks once per opening, so a
    // refusal here would greet a signed-out reader with a failure notice.
    service.onRequest("POST", calls.prefix + QStringLiteral("love_check"), [store, family, idOf](const FakeRequest& r) {
        const std::optional<Member> caller = memberOf(r);
        return envelope(QJsonObject{{"num", caller && store->likes(family, idOf(r), caller->id) ? 1 : 0}});
    });

    // Type "1" passes true to setLike and "2" passes false. Any other type is refused before the
    // store is touched, and a failed setLike answers 404.
    service.onRequest("POST", calls.prefix + QStringLiteral("love"), signedIn([store, family, idOf](const Member& m, const FakeRequest& r) {
        const QString type = r.field(QStringLiteral("type"));
        if (type != u"1" && type != u"2")
            return refusal(400, QStringLiteral("参数错误"));
        return store->setLike(family, idOf(r), m.id, type == u"1") ? done() : missing();
    }));

    service.onRequest("POST", calls.prefix + QStringLiteral("delete"), signedIn([store, calls, idOf](const Member& m, const FakeRequest& r) {
        // Ownership is checked first, so a missing record gets 404 and someone else's record gets
        // 403 before anything is removed.
        if (const auto refused = changeRefused(*store, calls, idOf(r), m))
            return *refused;
        return store->remove(calls.family, idOf(r)) ? done() : missing();
    }));

    if (downloads) {
        // Counting needs no sign-in. A record without download_num reads as 0 and becomes 1.
        service.onRequest("POST", calls.prefix + QStringLiteral("add_download_num"), [store, family, idOf](const FakeRequest& r) {
            const bool counted = store->change(family, idOf(r), [](QJsonObject& record) {
                record.insert("download_num", record.value("download_num").toInteger() + 1);
            });
            return counted ? done() : missing();
        });
    }
}

namespace {

// Save and edit take a JSON body, unlike the calls above, which read form fields. Invalid JSON and
// a top-level array both give nullopt, which the callers answer with 400.
std::optional<QJsonObject> jsonBody(const FakeRequest& request)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

FakeReply malformed()
{
    return refusal(400, QStringLiteral("请求格式错误"));
}

} // namespace

void registerSave(FakeService& service, const Store& store, const FamilyCalls& calls, const QString& avatarAddress,
                  MakeRecord make)
{
    // Checks run in order: body, then title, then make. Only after make succeeds are member,
    // member_id and time inserted, overwriting any such fields make returned, so the caller is
    // always recorded as the author.
    service.onRequest("POST", calls.prefix + QStringLiteral("save"),
                      signedIn([store, calls, avatarAddress, make](const Member& m, const FakeRequest& r) {
                          const std::optional<QJsonObject> body = jsonBody(r);
                          if (!body)
                              return malformed();
                          if (auto refused = titleRefusal(*store, calls.family, body->value("title").toString()))
                              return *refused;
                          auto made = make(m, *body);
                          if (const FakeReply* refused = std::get_if<FakeReply>(&made))
                              return *refused;
                          QJsonObject record = std::get<QJsonObject>(made);
                          record.insert("member", memberRecord(m, avatarAddress));
                          record.insert("member_id", m.id);
                          record.insert("time", QDateTime::currentSecsSinceEpoch());
                          store->add(calls.family, record);
                          return done();
                      }));
}

void registerEdit(FakeService& service, const Store& store, const FamilyCalls& calls, const QString& name, bool title,
                  MakeChange make)
{
    service.onRequest("POST", calls.prefix + name, signedIn([store, calls, title, make](const Member& m, const FakeRequest& r) {
        const std::optional<QJsonObject> body = jsonBody(r);
        if (!body)
            return malformed();
        // Here the id comes from the JSON body under the family's id field, not from a form field
        // as in registerRecordCalls.
        const qint64 id = body->value(calls.idField).toInteger();
        // A missing or foreign record is refused with 404 or 403 before its title is judged.
        if (auto refused = changeRefused(*store, calls, id, m))
            return *refused;
        if (title) {
            // The record's own id is passed as exceptId, so an edit that keeps its current title
            // is not counted as a duplicate.
            if (auto refused = titleRefusal(*store, calls.family, body->value("title").toString(), id))
                return *refused;
        }
        auto made = make(m, *body);
        if (const FakeReply* refused = std::get_if<FakeReply>(&made))
            return *refused;
        const Change change = std::get<Change>(made);
        // The family's change runs first and the time is set after it, so the change cannot keep
        // an old time. If store->change returns false, the reply is 404.
        const bool changed = store->change(calls.family, id, [&change](QJsonObject& record) {
            change(record);
            record.insert("time", QDateTime::currentSecsSinceEpoch());
        });
        return changed ? done() : missing();
    }));
}

std::optional<FakeReply> changeRefused(const ShareStore& store, const FamilyCalls& calls, qint64 id, const Member& member)
{
    const std::optional<QJsonObject> record = store.find(calls.family, id);
    if (!record)
        return missing();
    if (!mayChange(member, *record))
        return refusal(403, QStringLiteral("只能修改或删除自己发布的分享"));
    return std::nullopt;
}

std::optional<FakeReply> titleRefusal(const ShareStore& store, ShareStore::Family family, const QString& title, qint64 exceptId)
{
    // Every title refusal uses code 1002, whichever rule failed.
    constexpr int kRefused = 1002;
    // Blankness is checked first, so a title of only spaces gets the empty-title refusal rather
    // than the length refusal.
    if (title.trimmed().isEmpty())
        return refusal(kRefused, QStringLiteral("标题不能为空"));
    const int length = zorvu::graphemeCount(title);
    // The limits are inclusive: 5 and 70 characters pass, while 4 and 71 are refused.
    if (length < 5)
        return refusal(kRefused, QStringLiteral("标题最少为5个字符"));
    if (length > 70)
        return refusal(kRefused, QStringLiteral("标题最大的长度是70"));
    // Only exact, case-sensitive matches count as duplicates, and the record whose id equals
    // exceptId is skipped.
    for (const QJsonObject& record : store.all(family)) {
        if (record.value("id").toInteger() != exceptId && record.value("title").toString() == title)
            return refusal(kRefused, QStringLiteral("标题重复，请换一个标题"));
    }
    return std::nullopt;
}

QJsonObject memberRecord(const Member& member, const QString& avatarAddress)
{
    // Only the demo member gets the avatar address; any other member's avatar is null, and the
    // homepage is always empty.
    return {{"id", member.id},
            {"name", member.name},
            {"homepage_url", QString()},
            {"avatar", member.id == kDemoMemberId ? QJsonValue(avatarAddress) : QJsonValue(QJsonValue::Null)}};
}

QString compactText(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<qint64> idList(const QJsonValue& array)
{
    // A value that is not an array gives an empty list, and entries that are not integers read as
    // 0.
    QList<qint64> ids;
    for (const QJsonValue& v : array.toArray())
        ids << v.toInteger();
    return ids;
}

PickedItems pickedItems(const ShareStore& store, const Member& member, const QJsonObject& body, const QList<int>& kinds)
{
    const QList<qint64> ids = idList(body.value("backup_infos"));
    // An empty pick is refused with 400 before the backup is looked up.
    if (ids.isEmpty())
        return {0, {}, refusal(400, QStringLiteral("请选择要分享的内容"))};
    // A nullopt from items() is answered with 404.
    const auto picked = store.backups().items(member.id, body.value("backup_id").toInteger(), ids);
    if (!picked)
        return {0, {}, refusal(404, QStringLiteral("云端备份不存在"))};
    for (const QJsonValue& item : picked->items) {
        // Each picked item's type must be in kinds, and an empty kinds accepts every type. The
        // first mismatch refuses the whole pick.
        if (!kinds.isEmpty() && !kinds.contains(item.toObject().value("type").toInt()))
            return {0, {}, refusal(400, QStringLiteral("只能分享插件和材质"))};
    }
    // On success there is no refusal; the result carries the backup's client version and the
    // picked items.
    return {picked->clientVersionId, picked->items, std::nullopt};
}

} // namespace devservice
