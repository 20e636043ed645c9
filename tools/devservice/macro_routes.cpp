/*
 * Answers the macro family's calls from the shared ShareStore: the fixed category list, a listing
 * that can be narrowed to one category, the record calls, publishing and the details edit.
 * Publishing and the details edit both check the body's category with knownCategory before
 * takeDetails copies the title, pictures and category into the record. A macro is therefore never
 * stored with a category that macroCategories() lacks.
 */
#include "share_routes.h"

#include "family_calls.h"

#include <algorithm>

using zorvu::test::FakeReply;
using zorvu::test::FakeRequest;
using zorvu::test::FakeService;
using namespace devservice;

namespace {

// The macro's id travels as "share_id", like a configuration share's.
const FamilyCalls kCalls{ShareStore::Macro, QStringLiteral("/api/macro/"), QStringLiteral("share_id")};

bool knownCategory(qint64 id)
{
    const QJsonArray known = macroCategories();
    // Linear search of macroCategories(): 62 is known, but 0 and 64 are not. A body without
    // category_id reads as 0 and is refused.
    return std::any_of(known.begin(), known.end(), [id](const QJsonValue& c) { return c.toObject().value("id").toInteger() == id; });
}

void takeDetails(QJsonObject& record, const QJsonObject& body)
{
    const QJsonArray pictures = body.value("delta_images").toArray();
    record.insert("title", body.value("title").toString());
    // With no pictures the image is JSON null, where add-on shares store an empty string.
    record.insert("image", pictures.isEmpty() ? QJsonValue(QJsonValue::Null) : pictures.first());
    record.insert("delta_json", body.value("delta_json").toString());
    record.insert("delta_images", compactText(pictures));
    record.insert("category_id", body.value("category_id").toInteger());
}

FakeReply categoryRefused()
{
    return refusal(400, QStringLiteral("请选择宏的分类"));
}

} // namespace

QJsonArray macroCategories()
{
    const QStringList names{QStringLiteral("战士"), QStringLiteral("法师"), QStringLiteral("通用")};
    QJsonArray rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append(QJsonObject{{"id", 61 + i}, {"name", names[i]}, {"icon", QStringLiteral("macro_icon/%1.png").arg(i + 1)}});
    return rows;
}

void registerMacroRoutes(FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress)
{
    service.on("POST", QStringLiteral("/api/macro/category_list"), envelope(macroCategories()));

    service.onRequest("POST", kCalls.prefix + QStringLiteral("page"), [store](const FakeRequest& r) {
        const qint64 category = r.field(QStringLiteral("category_id")).toLongLong();
        const auto inCategory = [category](const QJsonObject& macro, const FakeRequest&) {
            // A category of 0 keeps every macro.
            return category == 0 || macro.value("category_id").toInteger() == category;
        };
        // Passes "love_num" where the configuration and add-on listings pass "download_num".
        return listPage(*store, kCalls, r, inCategory, "love_num");
    });
    registerRecordCalls(service, store, kCalls, false);

    registerSave(service, store, kCalls, avatarAddress, [](const Member&, const QJsonObject& body) -> std::variant<FakeReply, QJsonObject> {
        if (!knownCategory(body.value("category_id").toInteger()))
            return categoryRefused();
        QJsonObject record{{"client_version_id", body.value("client_version_id").toInt()}, {"share_type", 2}};
        takeDetails(record, body);
        return record;
    });

    registerEdit(service, store, kCalls, QStringLiteral("update1"), true,
                 [](const Member&, const QJsonObject& body) -> std::variant<FakeReply, Change> {
                     if (!knownCategory(body.value("category_id").toInteger()))
                         return categoryRefused();
                     // The category is refused here, before any record is touched. The returned
                     // change captures the body by value and only copies details.
                     return [body](QJsonObject& record) { takeDetails(record, body); };
                 });
}
