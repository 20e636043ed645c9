#pragma once

// The service envelope every route of the development service answers in, and who sent a
// request.

#include "support/fake_service.h"

#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <optional>

namespace devservice {

// {"code", "msg", "content"}; content left out when undefined.
inline zorvu::test::FakeReply envelope(const QJsonValue& content, int code = 200, const QString& msg = QStringLiteral("ok"))
{
    QJsonObject o{{"code", code}, {"msg", msg}};
    if (!content.isUndefined())
        o.insert("content", content);
    return zorvu::test::FakeReply::json(o);
}

inline zorvu::test::FakeReply done()
{
    return envelope(QJsonValue(QJsonValue::Undefined));
}

// What the service says when it will not do what was asked: only code and msg.
inline zorvu::test::FakeReply refusal(int code, const QString& msg)
{
    return envelope(QJsonValue(QJsonValue::Undefined), code, msg);
}

inline zorvu::test::FakeReply notSignedIn()
{
    return refusal(1001, QStringLiteral("请先登录"));
}

// The demo user every sign-in gives ("dev-token-10001"); level 1 may edit and delete every
// share, as the launcher's buttons assume. Any other "dev-token-<id>" is an ordinary member
// of that id (level 0), so a test can be someone else.
constexpr qint64 kDemoMemberId = 10001;
inline const QString kDemoMemberName = QStringLiteral("演示用户");

struct Member {
    qint64 id = 0;
    int level = 0;
    QString name;
};

inline std::optional<Member> memberOf(const zorvu::test::FakeRequest& request)
{
    const QByteArray token = request.header("authorization").trimmed();
    if (!token.startsWith("dev-token-"))
        return std::nullopt;
    bool ok = false;
    const qint64 id = token.mid(10).toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    if (id == kDemoMemberId)
        return Member{id, 1, kDemoMemberName};
    return Member{id, 0, QStringLiteral("玩家%1").arg(id)};
}

using MemberResponder = std::function<zorvu::test::FakeReply(const Member&, const zorvu::test::FakeRequest&)>;

// Runs `responder` for a signed-in caller; refuses anyone else.
inline zorvu::test::FakeService::Responder signedIn(MemberResponder responder)
{
    return [responder = std::move(responder)](const zorvu::test::FakeRequest& request) {
        const std::optional<Member> member = memberOf(request);
        return member ? responder(*member, request) : notSignedIn();
    };
}

} // namespace devservice
