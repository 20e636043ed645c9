/*
 * Registers the development service's fixed demo answers on a FakeService. Pictures are painted
 * here as gradient PNGs and put as objects below /static/, and the JSON answers hand out their
 * paths. Each JSON reply is wrapped by envelope with code 200. The resource list and the realm log
 * are computed per request from the posted form fields; every other route answers with a reply
 * built once here.
 */
#include "demo_routes.h"

#include "support/fake_service.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>


using zorvu::test::FakeReply;
using zorvu::test::FakeService;

namespace {

// Every url, document and download address below is this text with a suffix appended, so it keeps
// its trailing slash.
constexpr auto kDemoSite = "https://www.zorvu.example/";

// Encodes the image as PNG into an in-memory byte array, through a QBuffer opened for writing.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QByteArray demoPicture(const QSize& size, const QColor& from, const QColor& to, const QString& caption)
{
    // The ARGB32 image starts with undefined pixels; the gradient fill below covers the whole
    // rectangle, so every pixel is set before the caption is drawn.
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    QFont font = painter.font();
    // The caption scales with the height and never drops below 12 pixels: a 120-pixel banner gets
    // 30, a 108-pixel slide 27, and the 182-pixel advertisement 45.
    font.setPixelSize(qMax(12, size.height() / 4));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    // The painter is ended before encoding, so it no longer works on the image when the image is
    // saved.
    painter.end();
    return png(image);
}

namespace {

// The reply shape every JSON route here uses: code 200, the message (empty unless given), and any
// JSON value as content, null included.
QJsonObject envelope(const QJsonValue& content, const QString& msg = {})
{
    return {{"code", 200}, {"msg", msg}, {"content", content}};
}

} // namespace

void registerDemoRoutes(FakeService& service, const QString& publicBase)
{
    const QString site = QString::fromLatin1(kDemoSite);

    // Static pictures: banners and slides are paths below the static base, the left
    // advertisement a full address.
    service.enableStorage(QStringLiteral("/static/"));
    // Seven colours serve seven slots. Banner i runs from colour i to colour (i + 3) mod 7, so
    // banner_5 (i = 4) goes from colour 4 to colour 0. Slides use colours i and i + 2, which
    // reaches at most index 5.
    const QList<QColor> colours{QColor("#7c3aed"), QColor("#0ea5e9"), QColor("#f59e0b"), QColor("#10b981"),
                                QColor("#ef4444"), QColor("#6366f1"), QColor("#ec4899")};
    const QStringList slotNames{"banner_1", "banner_2", "banner_3", "banner_4", "banner_5", "banner_6", "banner_super_macro"};
    QJsonObject banners;
    for (int i = 0; i < slotNames.size(); ++i) {
        const QString path = QStringLiteral("demo/%1.png").arg(slotNames[i]);
        service.putObject(QStringLiteral("/static/") + path,
                          demoPicture({960, 120}, colours[i], colours[(i + 3) % colours.size()],
                                      QStringLiteral("Zorvu demo ") + slotNames[i]),
                          "image/png");
        // Keyed by slot name; each slot's image is the path its picture was put under, without the
        // /static/ prefix.
        banners.insert(slotNames[i], QJsonObject{{"image", path}, {"url", site}});
    }
    QJsonArray slides;
    for (int i = 1; i <= 3; ++i) {
        const QString path = QStringLiteral("demo/slide_%1.png").arg(i);
        service.putObject(QStringLiteral("/static/") + path,
                          demoPicture({1400, 108}, colours[i], colours[i + 2], QStringLiteral("Zorvu demo slide %1").arg(i)),
                          "image/png");
        slides.append(QJsonObject{{"c0_id", 178}, {"image", path}, {"url", site}});
    }
    service.putObject(QStringLiteral("/static/demo/left_adv.png"),
                      demoPicture({252, 182}, QColor("#0f766e"), QColor("#1e3a8a"), QStringLiteral("Zorvu")), "image/png");

    // The endpoint probe asks each host's base address.
    service.on(QStringLiteral("/"), FakeReply::bytes("ok", "text/plain"));

    // Built once at registration: the advertisement picture's full address comes from publicBase,
    // and the other links come from the demo site.
    service.on(QStringLiteral("/api/index/get_config"), FakeReply::json(envelope(QJsonObject{
        {"open_slide_177", "on"},
        {"left_adv_image", publicBase + QStringLiteral("/static/demo/left_adv.png")},
        {"left_adv_url", site},
        {"home_page_url", site},
        {"service_book", site + QStringLiteral("doc/")},
        {"change_model_book_1", site + QStringLiteral("doc/")},
        {"change_model_book_2", site + QStringLiteral("doc/")},
        {"zorvu_download_url", site + QStringLiteral("download/")},
        {"backup_bottom_msg", QStringLiteral("演示服务：备份页底部的提示文字。")},
        {"share_bottom_msg", QStringLiteral("演示服务：分享列表底部的提示文字。")},
        {"start_343_explain_1", QStringLiteral("演示服务的说明文字。")},
    })));
    service.on(QStringLiteral("/api/slide/data"), FakeReply::json(envelope(banners)));
    service.on(QStringLiteral("/api/slide/list"), FakeReply::json(envelope(slides)));
    // The live report answers with null content and the message "ok".
    service.on(QStringLiteral("/api/index/live"), FakeReply::json(envelope(QJsonValue::Null, QStringLiteral("ok"))));
    // The running version: the launcher finds nothing newer and shows no update panel.
    service.on(QStringLiteral("/api/index/get_new_version_info"), FakeReply::json(envelope(QJsonObject{
        {"version", QStringLiteral(ZORVU_VERSION)}, {"des", QString()}, {"auto_download", 0}, {"type", 3}})));
    service.on(QStringLiteral("/api/index/get_new_version_download_info"), FakeReply::json(envelope(QJsonObject{
        {"version", QStringLiteral(ZORVU_VERSION)}, {"object_url", QString()}})));

    // Resources of every release: one of each kind; the built-in download fetches a small
    // file from this service.
    service.putObject(QStringLiteral("/static/demo/demo_resource.zip"), QByteArray(256 * 1024, 'z'));
    // The resource file is 256 KiB of the byte 'z', served from storage at this full address.
    const QString resourceFile = publicBase + QStringLiteral("/static/demo/demo_resource.zip");
    // The handler keeps its own copies of site and resourceFile, because it runs after this
    // function has returned. A missing or non-numeric page_num reads as 0 and gets the three
    // entries; any other page gets an empty list.
    service.onRequest("POST", QStringLiteral("/api/yellow/page"), [site, resourceFile](const zorvu::test::FakeRequest& r) {
        QJsonArray list;
        if (r.field(QStringLiteral("page_num")).toInt() == 0) {
            list.append(QJsonObject{{"name", QStringLiteral("演示资料 - 内置下载")}, {"download_type", 4}, {"address", resourceFile}});
            list.append(QJsonObject{{"name", QStringLiteral("演示资料 - 网页地址")}, {"download_type", 1},
                                    {"address", site + QStringLiteral("download/demo.zip")}});
            list.append(QJsonObject{{"name", QStringLiteral("演示资料 - 浏览器下载")}, {"download_type", 2},
                                    {"address", site + QStringLiteral("download/")}});
        }
        return FakeReply::json(envelope(QJsonObject{{"list", list}}));
    });

    // The level-80 practice realm's registration code.
    service.on("POST", QStringLiteral("/api/member/authorization_code"),
               FakeReply::json(envelope(QJsonObject{{"authorization_code", QStringLiteral("DEMO-8K2Q-7XWA")}})));

    // The realm login log: a few demo realms; a name matches when it is part of the realm's.
    service.onRequest("POST", QStringLiteral("/api/velmo/realm_login_log_page"), [](const zorvu::test::FakeRequest& r) {
        // Built once, on the first request.
        static const QList<QPair<QString, QString>> realms{
            {QStringLiteral("演示服务器"), QStringLiteral("logon.demo-realm.example")},
            {QStringLiteral("演示服务器 - 怀旧"), QStringLiteral("classic.demo-realm.example:3725")},
            {QStringLiteral("Demo Realm"), QStringLiteral("logon.demo.example")},
        };
        // A missing realm field gives an empty name, which matches no realm, so the reply is an
        // empty list. A missing or non-numeric page_num reads as page 0.
        const QString name = r.field(QStringLiteral("realm"));
        const int page = r.field(QStringLiteral("page_num")).toInt();
        QJsonArray list;
        if (page == 0) {
            for (const auto& [realm, address] : realms) {
                // The test is a case-insensitive substring match: "realm" and "REALM" both find
                // only "Demo Realm". Each match is listed with its logon address.
                if (!name.isEmpty() && realm.contains(name, Qt::CaseInsensitive))
                    list.append(QJsonObject{{"realm", realm}, {"auth_addr", address}});
            }
        }
        return FakeReply::json(envelope(QJsonObject{{"list", list}}));
    });
}
