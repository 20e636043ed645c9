#include "share_routes.h"

#include "backup_routes.h"
#include "family_calls.h"

#include <algorithm>

using zorvu::test::FakeReply;
using zorvu::test::FakeRequest;
using zorvu::test::FakeService;
using namespace devservice;

namespace {

const FamilyCalls kCalls{ShareStore::Configuration, QStringLiteral("/api/share/"), QStringLiteral("share_id")};

// The character's settings a publish or contents edit names by "wtf_char_id": a kind-3
// item of the chosen backup, or nothing. The launcher may send an id left from a backup
// chosen before, and a hostile caller anything: such an id adds nothing and refuses nothing.
std::optional<QJsonObject> characterItem(const ShareStore& store, const Member& member, const QJsonObject& body)
{
    const qint64 id = body.value("wtf_char_id").toInteger();
    if (id <= 0)
        return std::nullopt;
    const auto found = store.backups().items(member.id, body.value("backup_id").toInteger(), {id});
    if (!found || found->items.size() != 1)
        return std::nullopt;
    const QJsonObject item = found->items.first().toObject();
    if (item.value("type").toInt() != 3)
        return std::nullopt;
    return item;
}

// What a publish or a contents edit sets from the picked backup items and the character's
// settings, which join them (once) and count among the settings.
void takeContents(QJsonObject& record, PickedItems picked, const QJsonObject& body, const std::optional<QJsonObject>& character)
{
    qint64 characterId = 0;
    if (character) {
        characterId = character->value("id").toInteger();
        const bool alreadyPicked = std::any_of(picked.items.cbegin(), picked.items.cend(), [characterId](const QJsonValue& v) {
            return v.toObject().value("id").toInteger() == characterId;
        });
        if (!alreadyPicked)
            picked.items.append(*character);
    }
    record.insert("infos", picked.items);
    record.insert("client_version_id", picked.clientVersionId);
    record.insert("backup_id", body.value("backup_id").toInteger());
    record.insert("wtf_char_id", characterId);
    const QJsonObject counts = contentCounts(picked.items);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        record.insert(it.key(), it.value());
}

// What a publish or a details edit sets: showcase, title, description and visibility.
void takeDetails(QJsonObject& record, const QJsonObject& body)
{
    const QJsonArray images = body.value("images").toArray();
    record.insert("image", images.isEmpty() ? QString() : images.first().toString());
    record.insert("images", compactText(images));
    record.insert("title", body.value("title").toString());
    record.insert("delta_json", body.value("delta_json").toString());
    record.insert("delta_images", compactText(body.value("delta_images").toArray()));
    record.insert("share_type", body.value("share_type").toInt() == 2 ? 2 : 1);
}

// A configuration share shows at least one picture.
std::optional<FakeReply> showcaseRefusal(const QJsonObject& body)
{
    if (body.value("images").toArray().isEmpty())
        return refusal(400, QStringLiteral("请上传展示图片，最少上传一张"));
    return std::nullopt;
}

} // namespace

void registerShareRoutes(FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress)
{
    // Everyone's and the user's own come by path; each also sends "my" (2 and 1).
    for (const QString& page : {QStringLiteral("page"), QStringLiteral("page_my")}) {
        service.onRequest("POST", kCalls.prefix + page, [store](const FakeRequest& r) {
            return listPage(*store, kCalls, r, {}, "download_num");
        });
    }
    registerRecordCalls(service, store, kCalls, true);

    registerSave(service, store, kCalls, avatarAddress, [store](const Member& m, const QJsonObject& body) -> std::variant<FakeReply, QJsonObject> {
        if (const auto refused = showcaseRefusal(body))
            return *refused;
        const PickedItems picked = pickedItems(*store, m, body);
        if (picked.refused)
            return *picked.refused;
        QJsonObject record{{"download_num", 0}};
        takeDetails(record, body);
        takeContents(record, picked, body, characterItem(*store, m, body));
        return record;
    });

    registerEdit(service, store, kCalls, QStringLiteral("update1"), true,
                 [](const Member&, const QJsonObject& body) -> std::variant<FakeReply, Change> {
                     if (const auto refused = showcaseRefusal(body))
                         return *refused;
                     return [body](QJsonObject& record) { takeDetails(record, body); };
                 });

    registerEdit(service, store, kCalls, QStringLiteral("update2"), false,
                 [store](const Member& m, const QJsonObject& body) -> std::variant<FakeReply, Change> {
                     const PickedItems picked = pickedItems(*store, m, body);
                     if (picked.refused)
                         return *picked.refused;
                     const std::optional<QJsonObject> character = characterItem(*store, m, body);
                     return [picked, body, character](QJsonObject& record) { takeContents(record, picked, body, character); };
                 });
}
