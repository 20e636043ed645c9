/*
 * Answers the add-on share family from the shared ShareStore: the category list, a listing
 * filterable by category, the record calls, a version check for installed add-ons, publishing, and
 * two edits. Publishing needs both a valid category list and an accepted pick from a backup; it
 * then fills the record with takeDetails and takeContents. update1 checks only the categories and
 * returns a change that rewrites the details. update2 checks only the pick and returns a change
 * that rewrites the contents.
 */
#include "share_routes.h"

#include "backup_routes.h"
#include "family_calls.h"

#include <algorithm>

using zorvu::test::FakeReply;
using zorvu::test::FakeRequest;
using zorvu::test::FakeService;
using namespace devservice;

namespace {

const FamilyCalls kCalls{ShareStore::Addon, QStringLiteral("/api/share2/"), QStringLiteral("share2_id")};
// The upper bound that categoryList enforces; the refusal text names the same range of one to
// five.
constexpr int kMaxCategories = 5;

// The chosen categories as a share's "category_list", in the order chosen; nullopt when
// none, too many or one the service does not know.
std::optional<QJsonArray> categoryList(const QJsonValue& ids)
{
    const QList<qint64> chosen = idList(ids);
    // No ids, or more than five, refuse the whole list before any id is looked up.
    if (chosen.isEmpty() || chosen.size() > kMaxCategories)
        return std::nullopt;
    const QJsonArray known = addonCategories();
    QJsonArray list;
    for (const qint64 id : chosen) {
        const auto it = std::find_if(known.begin(), known.end(), [id](const QJsonValue& c) {
            return c.toObject().value("id").toInteger() == id;
        });
        // One unknown id refuses the whole list even when the others are known; for example, [1,
        // 9] gives nullopt.
        if (it == known.end())
            return std::nullopt;
        // Names come from addonCategories(), and the chosen order is kept: [2, 1] becomes id 2
        // first, then id 1.
        list.append(QJsonObject{{"id", id}, {"name", it->toObject().value("name")}});
    }
    return list;
}

FakeReply categoriesRefused()
{
    return refusal(400, QStringLiteral("请选择1到5个插件分类"));
}

// Title and description; the description's first picture is the cover.
void takeDetails(QJsonObject& record, const QJsonObject& body, const QJsonArray& categories)
{
    const QJsonArray pictures = body.value("delta_images").toArray();
    record.insert("title", body.value("title").toString());
    // With no pictures the cover is an empty string.
    record.insert("image", pictures.isEmpty() ? QString() : pictures.first().toString());
    record.insert("delta_json", body.value("delta_json").toString());
    record.insert("delta_images", compactText(pictures));
    record.insert("category_list", categories);
}

void takeContents(QJsonObject& record, const PickedItems& picked, const QJsonObject& body)
{
    record.insert("infos", picked.items);
    record.insert("client_version_id", picked.clientVersionId);
    record.insert("backup_id", body.value("backup_id").toInteger());
    // Only addons_num and textures_num are copied from the counts.
    const QJsonObject counts = contentCounts(picked.items);
    record.insert("addons_num", counts.value("addons_num"));
    record.insert("textures_num", counts.value("textures_num"));
}

} // namespace

QJsonArray addonCategories()
{
    return {QJsonObject{{"id", 1}, {"name", QStringLiteral("界面")}, {"icon", "addons_icon/1.png"}},
            QJsonObject{{"id", 2}, {"name", QStringLiteral("团队副本")}, {"icon", "addons_icon/2.png"}},
            QJsonObject{{"id", 3}, {"name", QStringLiteral("PVP")}, {"icon", "addons_icon/3.png"}}};
}

void registerShare2Routes(FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress)
{
    service.on("POST", QStringLiteral("/api/share_category/list"), envelope(addonCategories()));

    service.onRequest("POST", kCalls.prefix + QStringLiteral("page"), [store](const FakeRequest& r) {
        const qint64 category = r.field(QStringLiteral("category_id")).toLongLong();
        const auto inCategory = [category](const QJsonObject& record, const FakeRequest&) {
            const QJsonArray categories = record.value("category_list").toArray();
            // A category of 0 keeps every share. Otherwise a share matches when any entry in its
            // category_list has that id.
            return category == 0 || std::any_of(categories.begin(), categories.end(), [category](const QJsonValue& c) {
                       return c.toObject().value("id").toInteger() == category;
                   });
        };
        return listPage(*store, kCalls, r, inCategory, "download_num");
    });
    // An id this service never gave (a version2.txt from elsewhere) names no share.
    registerRecordCalls(service, store, kCalls, true);

    // The installed add-ons that came from shares ask for their shares, to show them and
    // offer what was updated since.
    service.onRequest("POST", QStringLiteral("/api/share2/check_version"), [store](const FakeRequest& r) {
        QJsonArray shares;
        // Every "share2_ids" field of the request counts, so several ids arrive as repeated
        // fields. The reply keeps the order in which they were asked.
        for (const auto& [name, value] : r.fields) {
            if (name != u"share2_ids")
                continue;
            // An id the store does not hold adds nothing, so the reply can be shorter than the
            // request, or empty.
            if (const std::optional<QJsonObject> record = store->find(kCalls.family, value.toLongLong()))
                shares.append(*record);
        }
        return envelope(shares);
    });

    registerSave(service, store, kCalls, avatarAddress, [store](const Member& m, const QJsonObject& body) -> std::variant<FakeReply, QJsonObject> {
        // Categories are checked before the backup pick, so a body wrong in both is refused for
        // its categories.
        const std::optional<QJsonArray> categories = categoryList(body.value("category_ids"));
        if (!categories)
            return categoriesRefused();
        const PickedItems picked = pickedItems(*store, m, body, {1, 4});
        // A refusal from pickedItems is returned unchanged.
        if (picked.refused)
            return *picked.refused;
        // download_num starts at 0; ShareStore::add then sets the id, love_num and comment_num.
        QJsonObject record{{"download_num", 0}, {"share_type", 2}};
        takeDetails(record, body, *categories);
        takeContents(record, picked, body);
        return record;
    });

    registerEdit(service, store, kCalls, QStringLiteral("update1"), true,
                 [](const Member&, const QJsonObject& body) -> std::variant<FakeReply, Change> {
                     const std::optional<QJsonArray> categories = categoryList(body.value("category_ids"));
                     if (!categories)
                         return categoriesRefused();
                     // The checked categories are copied into the change, so applying it needs no
                     // second lookup.
                     return [body, categories = *categories](QJsonObject& record) { takeDetails(record, body, categories); };
                 });

    registerEdit(service, store, kCalls, QStringLiteral("update2"), false,
                 [store](const Member& m, const QJsonObject& body) -> std::variant<FakeReply, Change> {
                     const PickedItems picked = pickedItems(*store, m, body, {1, 4});
                     if (picked.refused)
                         return *picked.refused;
                     // Rewrites infos, counts, backup_id and client_version_id; the title, cover
                     // and categories stay as they were.
                     return [picked, body](QJsonObject& record) { takeContents(record, picked, body); };
                 });
}
