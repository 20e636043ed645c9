#pragma once

// Likes of a share in its detail dialog: whether the signed-in member likes it, and liking
// or withdrawing the like, for the three share families.

#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace zorvu {

class LikeButton;
struct HttpResult;

enum class ShareFamily {
    Configuration,   // api/share, "share_id"
    Addon,           // api/share2, "share2_id"
    Macro,           // api/macro, "share_id"
};

struct LoveInfo {
    bool failed = false;   // the request failed in transport (the API client showed it)
    QString error;
    bool liked = false;    // true only for code 200 with "num" above 0
};

// The like check. A reply that cannot be read is logged and raises "获取点赞信息失败";
// it and any code but 200 leave the share not liked. done runs while context lives.
void getLoveInfo(ShareFamily family, qint64 shareId, QObject* context, std::function<void(const LoveInfo&)> done);

// The like button's tap handler: `liked` is the state before the tap, `answer` gets the
// state after it. Nobody signed in: "请先登录", no request, `liked` kept. Otherwise type 1 likes
// and 2 withdraws; code 200 flips the state; another code raises "操作失败:" and the msg,
// an unreadable reply is logged and raises "点赞操作失败" with the reason, a transport
// failure was shown by the API client: all three keep the state. answer runs while context
// lives.
void onLikeButtonTapped(ShareFamily family, qint64 shareId, bool liked, QObject* context,
                        std::function<void(bool likedAfter)> answer);

// The reply of a like or withdraw request (shares and comments alike): code 200 flips
// `liked`, anything else keeps it with the notices described above.
std::function<void(const HttpResult&)> likeReplyHandler(bool liked, std::function<void(bool likedAfter)> answer);

// The detail dialogs' like button: heart of 28 with the record's "love_num" (none counts
// as 0), animated once after it is first shown and at each change, taps going to
// onLikeButtonTapped while the button lives.
LikeButton* makeShareLikeButton(ShareFamily family, qint64 shareId, bool liked, const QJsonObject& record,
                                QWidget* parent);

} // namespace zorvu
