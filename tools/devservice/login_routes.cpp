#include "login_routes.h"

#include "replies.h"
#include "support/fake_service.h"

#include <QDateTime>
#include <QJsonObject>

using zorvu::test::FakeReply;
using zorvu::test::FakeService;

namespace {

// A made-up QR pattern (PNG): it only has to look like one.
constexpr char kQrPngBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAXIAAAFyAQAAAADAX2ykAAABsElEQVR42u3aQW6EMAwF0EgcIEfi6hwpB4hEif0dDIOqVprN"
    "R98LykzerHAcJ7Ts/4qtyMvLy8vLy3/JF8SCu7WVMdCPS4uxVZ7X24e9DV/tY4+B47tE5El9syy4jS3uPVHk3+A9H0b4VJd/"
    "m0+xRA2QZ/f2pwXAmCXF7/VfnsLPBPCkyJcYk+f1Z0Q9P7Jgq/tHyFN6a7AL9lOY7+ekPxs1eU7vz36rveTKfoY8u780YPZz"
    "ZMFRz7Fyy9N69Nt+CjJmfrULyjt2zvLEfo8E2Fz1aMOOOxR1eWbfr3czM8rzfJdn8nG2hceOXVSdd/d8kOfy6MJGAsxJH0lx"
    "CXlO70/c2+pQW8XKnb+TZ/T4UT07s481XJ7Yl3mUiTG7s0OvlCjytH6NfMDO2btsvF5MIU/pIwtGb107ds5ez8s8HpHn9Sla"
    "KXmWe799m+/yXL4grq+KIx7rvzyTXz0VsEpHFcfMj4s8r29n2xWl3NszywwblX+FbwaWSw1oz++b5Pn83EXFm4m8h5Zn9ame"
    "Ix98wP8HpHZ5ap/m9lib53ptlR3ttzyt/3PIy8vLy8vLf8H/AC/9opm/Htq5AAAAAElFTkSuQmCC";

// The demo user's avatar (PNG).
constexpr char kAvatarPngBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAGAAAABgBAMAAAAQtmoLAAAAD1BMVEU6e9Wyy+78/f6Ut+hWjtsNTjaWAAAAuElEQVRYw+2U"
    "UQ6CMBBEq/QAhHiAbvUAxBNUuP+dNAtGxY+dBUE+5iX0ayfTmW0IgRBCiJMmT2gNQd6fYPUM8cuhmFdqJIueytneRNGvhE4F"
    "tS14Xk7nxbrRi5sKEjw/9osb9Dp/wQ06aGvTyECnnwY1LvB2evBG9nZabdOp4AbHWZ06Im/UqfsZtfD8zE5PuMEQGTcYO40R"
    "FVyHrYnoD+1xJCTyO8YCe6+gWi5Iqzv8WkAIIeQf3AEgFz1vwVg7YQAAAABJRU5ErkJggg==";

const QString kAvatarPath = QStringLiteral("/static/dev/login/avatar.png");

// Long enough to see the dialog poll, short enough not to bore.
constexpr int kApprovalDelayMs = 3000;

QJsonObject envelope(const QJsonObject& content)
{
    return {{"code", 200}, {"msg", "ok"}, {"content", content}};
}

QJsonObject demoUser(const QString& avatar)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {{"member_id", devservice::kDemoMemberId},
            {"uuid", "6f1c2d3e-0000-4000-8000-00000000d3e0"},
            {"token", QStringLiteral("dev-token-%1").arg(devservice::kDemoMemberId)},
            {"name", devservice::kDemoMemberName},
            {"avatar", avatar},
            {"level", 1},
            {"expire", now + 7 * 24 * 3600},
            {"refreshExpire", now + 30 * 24 * 3600}};
}

} // namespace

QString demoAvatarAddress(const FakeService& service)
{
    return service.baseUrl() + kAvatarPath;
}

void registerLoginRoutes(FakeService& service)
{
    const QString avatar = demoAvatarAddress(service);

    service.on("POST", QStringLiteral("/api/wx/create_wx_ewm"),
               FakeReply::json(envelope({{"ewm", QString::fromLatin1(kQrPngBase64)}})));
    // Every poll is answered with the sign-in, but only after a pause: the dialog keeps
    // polling meanwhile, and the replies after the first one arrive too late to count.
    service.on("POST", QStringLiteral("/api/afdian/token"),
               FakeReply::json(envelope(demoUser(avatar))).delayed(kApprovalDelayMs));
    service.on("POST", QStringLiteral("/api/afdian/refresh_token"), FakeReply::json(envelope(demoUser(avatar))));
    service.on("POST", QStringLiteral("/api/afdian/member/info"),
               FakeReply::json(envelope({{"name", devservice::kDemoMemberName}, {"homepage_url", ""}, {"avatar", avatar}})));
    service.on("POST", QStringLiteral("/api/afdian/member/set_info2"),
               FakeReply::json(QJsonObject{{"code", 200}, {"msg", "ok"}}));
    // Where the sign-in site sends the browser back; the launcher's own poll signs in.
    service.on("GET", QStringLiteral("/api/afdian/redirect"),
               FakeReply::bytes(QStringLiteral("演示服务：登录已完成，请回到启动器。").toUtf8(), "text/plain; charset=utf-8"));
    service.on("GET", kAvatarPath,
               FakeReply::bytes(QByteArray::fromBase64(QByteArray(kAvatarPngBase64)), "image/png"));
}
