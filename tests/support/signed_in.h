#pragma once

// Signing a member in and out for a test, waiting until the listeners have heard it.

#include "core/account/login_state.h"
#include "core/account/token_map_model.h"

#include <QJsonObject>
#include <QTest>

namespace zorvu::test {

inline void signIn(QObject* context, qint64 memberId, qint64 level = 0)
{
    const auto user = TokenMapModel::fromJson(QJsonObject{{"member_id", memberId}, {"uuid", "u"}, {"token", "tok"},
                                                          {"name", "n"}, {"level", level}, {"expire", 1}, {"refreshExpire", 2}});
    QVERIFY(user.has_value());
    bool done = false;
    tokenUserNotifier().loginSuccess(*user, context, [&] { done = true; });
    QTRY_VERIFY(done);
}

inline void signOut(QObject* context)
{
    if (!tokenUserNotifier().user())
        return;
    bool done = false;
    tokenUserNotifier().logout(context, [&] { done = true; });
    QTRY_VERIFY(done);
}

} // namespace zorvu::test
