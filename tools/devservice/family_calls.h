#pragma once

// What the routes of the three share families have in common: the list with its filters,
// order and pages, the detail, likes, delete and download count, and the checks a
// publish or edit goes through. Each family's routes (share_routes, share2_routes,
// macro_routes) register their own paths with these.

#include "replies.h"
#include "share_store.h"
#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace devservice {

using Store = std::shared_ptr<ShareStore>;
using RecordFilter = std::function<bool(const QJsonObject& record, const zorvu::test::FakeRequest&)>;

// One family's paths and id field ("share_id", or "share2_id" for add-on shares).
struct FamilyCalls {
    ShareStore::Family family;
    QString prefix;   // "/api/share/"
    QString idField;
};

// A page of the family's list: `my` 1 the caller's own, else everyone's public ones and the
// caller's own; the release asked for (demo records without one show in every release);
// `ss` in the title; `keep` for the family's own filters; newest first with orderBy 3,
// else the largest `otherOrder` first; `page_size` to a page.
zorvu::test::FakeReply listPage(const ShareStore& store, const FamilyCalls& calls, const zorvu::test::FakeRequest& request,
                                const RecordFilter& keep, const char* otherOrder);

// "info", "love_check", "love" and "delete" below the family's prefix; with `downloads`
// also "add_download_num".
void registerRecordCalls(zorvu::test::FakeService& service, const Store& store, const FamilyCalls& calls, bool downloads);

// The record a save makes from its body, or the refusal.
using MakeRecord = std::function<std::variant<zorvu::test::FakeReply, QJsonObject>(const Member&, const QJsonObject& body)>;
// "save" below the family's prefix, for a signed-in caller: a JSON body whose title the
// service takes, then the record `make` makes from it joins the store with the caller as
// its author and the time of the save.
void registerSave(zorvu::test::FakeService& service, const Store& store, const FamilyCalls& calls,
                  const QString& avatarAddress, MakeRecord make);

// The change an edit makes to its record, or the refusal.
using Change = std::function<void(QJsonObject& record)>;
using MakeChange = std::function<std::variant<zorvu::test::FakeReply, Change>(const Member&, const QJsonObject& body)>;
// `name` ("update1", "update2") below the family's prefix, for a signed-in caller: a JSON
// body naming by the family's id field a record the caller may change, its title taken
// when `title`, then the change `make` makes is applied with the time of the edit.
void registerEdit(zorvu::test::FakeService& service, const Store& store, const FamilyCalls& calls, const QString& name,
                  bool title, MakeChange make);

// Why the caller may not change or delete record `id`, or nullopt when they may: the
// author and a level-1 member may (no such record: 404; someone else's: 403).
std::optional<zorvu::test::FakeReply> changeRefused(const ShareStore& store, const FamilyCalls& calls, qint64 id,
                                                    const Member& member);

// The service's own check of a title: 5 to 70 characters as the reader sees them, not
// blank, and no other record of the family with the same title. The refusal, if any.
std::optional<zorvu::test::FakeReply> titleRefusal(const ShareStore& store, ShareStore::Family family,
                                                   const QString& title, qint64 exceptId = 0);

// The caller as a share's "member" shows them.
QJsonObject memberRecord(const Member& member, const QString& avatarAddress);

// A JSON array as the text the service stores it as ("images", "delta_images").
QString compactText(const QJsonArray& array);
QList<qint64> idList(const QJsonValue& array);

// The items of the caller's backup that a save or edit picked, with the backup's client
// version; the refusal when the backup is not the caller's or an id is not one of its
// items, or nothing was picked, or an item is not of `kinds` (empty: any kind).
struct PickedItems {
    int clientVersionId = 0;
    QJsonArray items;
    std::optional<zorvu::test::FakeReply> refused;
};
PickedItems pickedItems(const ShareStore& store, const Member& member, const QJsonObject& body, const QList<int>& kinds = {});

} // namespace devservice
