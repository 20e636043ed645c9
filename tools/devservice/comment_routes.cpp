/*
 * Answers the comment calls on shared items from a ShareStore: a page of comments, adding one,
 * liking or unliking one, and deleting one. Every call except the page listing goes through
 * signedIn, so it has a member; the listing passes the viewer's id when someone is signed in and 0
 * otherwise. The calls that take a "type" turn it into a family with familyOf first. Refusals use
 * the service's own codes: 400 for a bad type, 1002 for a bad content length, 403 for a delete the
 * member may not make, and 404 for a missing share or comment.
 */
#include "share_routes.h"

#include "family_calls.h"

#include "core/text/text_helpers.h"

using zorvu::test::FakeRequest;
using zorvu::test::FakeService;
using namespace devservice;

namespace {

// The shared item a comment call names by "type" (1 configuration, 2 add-on, 3 macro).
std::optional<ShareStore::Family> familyOf(const FakeRequest& r)
{
    const int type = r.field(QStringLiteral("type")).toInt();
    // A missing or non-numeric "type" reads as 0, so it falls outside the range like any other
    // unknown value, and the caller answers 400.
    if (type < ShareStore::Configuration || type > ShareStore::Macro)
        return std::nullopt;
    return ShareStore::Family(type);
}

} // namespace

void registerCommentRoutes(FakeService& service, const std::shared_ptr<ShareStore>& store, const QString& avatarAddress)
{
    service.onRequest("POST", QStringLiteral("/api/comment/page"), [store](const FakeRequest& r) {
        const std::optional<ShareStore::Family> family = familyOf(r);
        if (!family)
            return refusal(400, QStringLiteral("参数错误"));
        const std::optional<Member> viewer = memberOf(r);
        // The page size is forced into 1..100, so a missing or zero "page_size" gives 1 and a
        // request for 500 gives 100.
        const int size = std::clamp(r.field(QStringLiteral("page_size")).toInt(), 1, 100);
        QJsonArray list;
        // "less_than_id" and "p_id" are passed through unchecked, and an anonymous viewer is
        // passed as id 0.
        for (const QJsonObject& comment : store->comments(*family, r.field(QStringLiteral("p_id")).toLongLong(),
                                                           r.field(QStringLiteral("less_than_id")).toLongLong(), size,
                                                           viewer ? viewer->id : 0))
            list.append(comment);
        return envelope(QJsonObject{{"list", list}});
    });

    service.onRequest("POST", QStringLiteral("/api/comment/add"), signedIn([store, avatarAddress](const Member& m, const FakeRequest& r) {
        const std::optional<ShareStore::Family> family = familyOf(r);
        if (!family)
            return refusal(400, QStringLiteral("参数错误"));
        const QString content = r.field(QStringLiteral("content"));
        // Length counts graphemes, not UTF-16 units, so an emoji made of several code units counts
        // once; both bounds are inclusive, allowing 2 to 500.
        const int length = zorvu::graphemeCount(content);
        if (length < 2)
            return refusal(1002, QStringLiteral("内容长度不可以小于2"));
        if (length > 500)
            return refusal(1002, QStringLiteral("内容长度不可以大于500"));
        const std::optional<QJsonObject> comment =
            store->addComment(*family, r.field(QStringLiteral("p_id")).toLongLong(), memberRecord(m, avatarAddress), content);
        // addComment gives nullopt when "p_id" names no share of that family, which is answered as
        // 404.
        return comment ? envelope(*comment) : refusal(404, QStringLiteral("分享不存在"));
    }));

    service.onRequest("POST", QStringLiteral("/api/comment/love"), signedIn([store](const Member& m, const FakeRequest& r) {
        const QString type = r.field(QStringLiteral("type"));
        // Only the exact strings "1" and "2" are accepted: "1" passes true to setCommentLike and
        // "2" passes false.
        if (type != u"1" && type != u"2")
            return refusal(400, QStringLiteral("参数错误"));
        return store->setCommentLike(r.field(QStringLiteral("comment_id")).toLongLong(), m.id, type == u"1")
                   ? done()
                   : refusal(404, QStringLiteral("评论不存在"));
    }));

    // The comment's writer, the shared item's author and a level-1 member may delete it.
    service.onRequest("POST", QStringLiteral("/api/comment/delete"), signedIn([store](const Member& m, const FakeRequest& r) {
        const qint64 id = r.field(QStringLiteral("id")).toLongLong();
        const std::optional<ShareStore::CommentOwners> owners = store->commentOwners(id);
        if (!owners)
            return refusal(404, QStringLiteral("评论不存在"));
        const std::optional<QJsonObject> item = store->find(owners->family, owners->itemId);
        // If the shared item is gone, nobody counts as its author, so only the writer or a level-1
        // member can still delete the comment.
        const bool itemAuthor = item && item->value("member_id").toInteger() == m.id;
        if (m.level != 1 && owners->authorId != m.id && !itemAuthor)
            return refusal(403, QStringLiteral("只能删除自己的评论"));
        // The comment is looked up again here, so one removed since commentOwners answers 404
        // rather than done.
        return store->removeComment(id) ? done() : refusal(404, QStringLiteral("评论不存在"));
    }));
}
