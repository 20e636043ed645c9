/*
 * Sends a share's like check and its like or withdraw requests to the API calls of its family
 * (configuration, addon or macro), and turns the replies into a liked state. getLoveInfo and
 * onLikeButtonTapped reach the service only through the two local switches. onLikeButtonTapped
 * hands each reply to likeReplyHandler, which alone decides whether the state flips.
 * makeShareLikeButton routes a LikeButton's taps to onLikeButtonTapped and passes the button
 * itself as the request context.
 */
#include "sharing/share_likes.h"

#include "core/account/login_state.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/envelopes.h"
#include "core/text/text_helpers.h"
#include "sharing/share_calls.h"
#include "ui/like_button.h"

namespace zorvu {

namespace {

// The switch only chooses the family's namespace; id, context and done pass through to its call
// unchanged.
void askLoveCheck(ShareFamily family, qint64 id, QObject* context, HttpCallback done)
{
    switch (family) {
    case ShareFamily::Configuration:
        return share::loveCheck(id, context, std::move(done));
    case ShareFamily::Addon:
        return share2::loveCheck(id, context, std::move(done));
    case ShareFamily::Macro:
        return macro::loveCheck(id, context, std::move(done));
    }
}

// The type comes from onLikeButtonTapped: 1 asks for a like, 2 withdraws one.
void askLove(ShareFamily family, qint64 id, int type, QObject* context, HttpCallback done)
{
    switch (family) {
    case ShareFamily::Configuration:
        return share::love(id, type, context, std::move(done));
    case ShareFamily::Addon:
        return share2::love(id, type, context, std::move(done));
    case ShareFamily::Macro:
        return macro::love(id, type, context, std::move(done));
    }
}

} // namespace

void getLoveInfo(ShareFamily family, qint64 shareId, QObject* context, std::function<void(const LoveInfo&)> done)
{
    // A transport failure sets failed and the error, then returns at once, so liked stays false
    // for it.
    askLoveCheck(family, shareId, context, [done](const HttpResult& result) {
        LoveInfo info;
        if (!result.ok()) {
            info.failed = true;
            info.error = result.description();
            done(info);
            return;
        }
        // liked becomes true only when "num" reads as a number above 0. For example, "num": 1
        // gives true, while "num": 0 or a missing key reads as 0 and gives false.
        const auto reply = readMapReply(result);   // logs what it cannot read
        if (!reply)
            errAlert().add(QStringLiteral("获取点赞信息失败"));
        else if (reply->code == 200)
            info.liked = reply->content.value(QStringLiteral("num")).toDouble() > 0;
        // Every path but the transport failure ends here, including an unreadable reply or a code
        // other than 200, and each of those leaves liked false.
        done(info);
    });
}

void onLikeButtonTapped(ShareFamily family, qint64 shareId, bool liked, QObject* context,
                        std::function<void(bool)> answer)
{
    // The sign-in check comes before any request, so a signed-out tap costs no network call.
    if (!tokenUserNotifier().user()) {
        errAlert().add(QStringLiteral("请先登录"));
        // Nothing was sent, so nothing changed: a like the button shows stays shown.
        answer(liked);
        return;
    }
    // Example: a button that shows a like (liked true) sends type 2. If the reply carries code
    // 200, the handler answers false.
    askLove(family, shareId, liked ? 2 : 1, context, likeReplyHandler(liked, std::move(answer)));
}

std::function<void(const HttpResult&)> likeReplyHandler(bool liked, std::function<void(bool)> answer)
{
    // liked is captured as the state before the tap, so each failure path can hand it back
    // unchanged. Only a readable reply with code 200 answers its negation.
    return [liked, answer = std::move(answer)](const HttpResult& result) {
        if (!result.ok()) {
            answer(liked);   // the API client has said why
            return;
        }
        QString error;
        const auto reply = readStringReply(result, &error);   // logs what it cannot read
        if (!reply) {
            errAlert().add(QStringLiteral("点赞操作失败") + error);
            answer(liked);
            return;
        }
        if (reply->code != 200) {
            errAlert().add(QStringLiteral("操作失败:") + reply->msg);
            answer(liked);
            return;
        }
        answer(!liked);
    };
}

LikeButton* makeShareLikeButton(ShareFamily family, qint64 shareId, bool liked, const QJsonObject& record,
                                QWidget* parent)
{
    // A "love_num" that is missing or not an integer gives nullopt, and the button then starts at
    // 0.
    const std::optional<qint64> count = jsonInteger(record.value(QStringLiteral("love_num")));
    auto* button = new LikeButton(28, liked, count.value_or(0), parent);
    button->setObjectName(QStringLiteral("shareLike"));
    button->setAnimated(true);
    // The button is passed as the request context, so answers stop once it is destroyed. family
    // and shareId are captured by value for every later tap.
    button->setTapHandler([button, family, shareId](bool before, LikeButton::Answer answer) {
        onLikeButtonTapped(family, shareId, before, button, std::move(answer));
    });
    return button;
}

} // namespace zorvu
