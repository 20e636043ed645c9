#include "demo_routes.h"

#include "backup_routes.h"
#include "support/fake_service.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

using zorvu::test::FakeReply;
using zorvu::test::FakeService;

namespace {

constexpr auto kDemoSite = "https://www.zorvu.example/";

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A banner-like picture: a diagonal gradient with a caption.
QByteArray demoPicture(const QSize& size, const QColor& from, const QColor& to, const QString& caption)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    QFont font = painter.font();
    font.setPixelSize(qMax(12, size.height() / 4));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, caption);
    painter.end();
    return png(image);
}

QJsonObject envelope(const QJsonValue& content, const QString& msg = {})
{
    return {{"code", 200}, {"msg", msg}, {"content", content}};
}

constexpr int kDemoMemberId = 10001;   // the demo user of the login routes
constexpr int kDemoShares = 5;
constexpr int kDemoAddonShares = 4;

QString demoShareKey(int share, int picture)
{
    return QStringLiteral("demo/share/%1_%2.png").arg(share).arg(picture);
}

QString compact(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Demo shares of one family for the run, found and deleted by id.
struct DemoShareStore {
    std::mutex mutex;
    QList<QJsonObject> all;

    FakeReply info(int id)
    {
        std::lock_guard lock(mutex);
        for (const QJsonObject& share : all) {
            if (share.value("id").toInt() == id)
                return FakeReply::json(envelope(share));
        }
        return missing();
    }
    FakeReply remove(int id)
    {
        std::lock_guard lock(mutex);
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all.at(i).value("id").toInt() == id) {
                all.removeAt(i);
                return FakeReply::json(envelope(QJsonValue::Null));
            }
        }
        return missing();
    }
    // The shares `keep` lets through, by the request's order (3 newest first, else the
    // largest `otherOrder`: most downloaded unless said), all on page 0 and none after it.
    FakeReply page(const zorvu::test::FakeRequest& r, const std::function<bool(const QJsonObject&)>& keep,
                   const char* otherOrder = "download_num")
    {
        std::lock_guard lock(mutex);
        QList<QJsonObject> rows;
        const bool own = r.field(QStringLiteral("my")) == u"1";
        const QString ss = r.field(QStringLiteral("ss"));
        for (const QJsonObject& share : all) {
            if (own && share.value("member_id").toInt() != kDemoMemberId)
                continue;
            if (!ss.isEmpty() && !share.value("title").toString().contains(ss, Qt::CaseInsensitive))
                continue;
            if (keep(share))
                rows << share;
        }
        const char* key = r.field(QStringLiteral("orderBy")) == u"3" ? "time" : otherOrder;
        std::stable_sort(rows.begin(), rows.end(), [key](const QJsonObject& a, const QJsonObject& b) {
            return a.value(QLatin1String(key)).toInteger() > b.value(QLatin1String(key)).toInteger();
        });
        QJsonArray list;
        if (r.field(QStringLiteral("page_num")).toInt() == 0) {
            for (const QJsonObject& row : rows)
                list.append(row);
        }
        return FakeReply::json(envelope(QJsonObject{{"list", list}}));
    }
    static FakeReply missing() { return FakeReply::json(QJsonObject{{"code", 404}, {"msg", QStringLiteral("分享不存在")}}); }
};

// Share n: three showcase pictures and one in its description; the first and the last
// are the demo user's own.
QJsonObject demoShare(int n)
{
    const bool own = n == 1 || n == kDemoShares;
    const QJsonObject member = own ? QJsonObject{{"id", kDemoMemberId}, {"name", QStringLiteral("演示用户")},
                                                 {"homepage_url", ""}, {"avatar", QJsonValue::Null}}
                                   : QJsonObject{{"id", 20000 + n}, {"name", QStringLiteral("玩家%1").arg(n)},
                                                 {"homepage_url", QString::fromLatin1(kDemoSite)},
                                                 {"avatar", QJsonValue::Null}};
    const QJsonArray description{
        QJsonObject{{"insert", QStringLiteral("演示配置 %1 的说明：团队副本用的界面、插件和字体。\n").arg(n)}},
        QJsonObject{{"insert", QJsonObject{{"image", demoShareKey(n, 3)}}}},
        QJsonObject{{"insert", "\n"}}};
    return QJsonObject{
        {"id", n},
        {"title", QStringLiteral("演示配置分享 %1 - 团队副本界面").arg(n)},
        {"image", demoShareKey(n, 0)},
        {"images", compact(QJsonArray{demoShareKey(n, 0), demoShareKey(n, 1), demoShareKey(n, 2)})},
        {"delta_json", compact(description)},
        {"delta_images", compact(QJsonArray{demoShareKey(n, 3)})},
        {"member", member},
        {"member_id", member.value("id")},
        {"time", QDateTime::currentSecsSinceEpoch() - n * 5400},
        {"download_num", 120 / n},
        {"love_num", 10 + n},
        {"comment_num", 0},
        {"share_type", 2},
        {"addons_num", 2},
        {"wtf_num", 0},
        {"textures_num", 0},
        {"fonts_num", 1},
        {"infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "DBM-Core"}, {"aws_key", QStringLiteral("demo/share/%1_dbm.tbz").arg(n)}},
                             QJsonObject{{"type", 1}, {"name", "Bagnon"}, {"aws_key", QStringLiteral("demo/share/%1_bagnon.tbz").arg(n)}},
                             QJsonObject{{"type", 5}, {"name", "fzxh.ttf"}, {"aws_key", QStringLiteral("demo/share/%1_font.tbz").arg(n)}}}},
    };
}

// The configuration shares: everyone's, the demo user's own, details, likes and deletes.
void registerDemoShares(FakeService& service)
{
    auto shares = std::make_shared<DemoShareStore>();
    for (int n = 1; n <= kDemoShares; ++n)
        shares->all << demoShare(n);
    // Everyone's and the user's own come by path; each also sends "my" (2 and 1).
    const auto everyone = [](const QJsonObject&) { return true; };
    service.onRequest("POST", QStringLiteral("/api/share/page"),
                      [shares, everyone](const zorvu::test::FakeRequest& r) { return shares->page(r, everyone); });
    service.onRequest("POST", QStringLiteral("/api/share/page_my"),
                      [shares, everyone](const zorvu::test::FakeRequest& r) { return shares->page(r, everyone); });
    service.onRequest("POST", QStringLiteral("/api/share/info"), [shares](const zorvu::test::FakeRequest& r) {
        return shares->info(r.field(QStringLiteral("share_id")).toInt());
    });
    service.onRequest("POST", QStringLiteral("/api/share/delete"), [shares](const zorvu::test::FakeRequest& r) {
        return shares->remove(r.field(QStringLiteral("share_id")).toInt());
    });
    service.on("POST", QStringLiteral("/api/share/love_check"), FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service.on("POST", QStringLiteral("/api/share/love"), FakeReply::json(envelope(QJsonValue::Null)));
    service.on("POST", QStringLiteral("/api/comment/page"), FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
}

// Add-on share n (1 to kDemoAddonShares): id 100 + n, in one or two of the demo
// categories; the second shows the program's logo for want of a picture, the last is the
// demo user's own.
QJsonObject demoAddonShare(int n)
{
    const bool own = n == kDemoAddonShares;
    const QJsonObject member = own ? QJsonObject{{"id", kDemoMemberId}, {"name", QStringLiteral("演示用户")}, {"homepage_url", ""}}
                                   : QJsonObject{{"id", 30000 + n}, {"name", QStringLiteral("插件作者%1").arg(n)},
                                                 {"homepage_url", n % 2 ? QString::fromLatin1(kDemoSite) : QString()}};
    static const QStringList titles{QStringLiteral("DBM 团队副本计时条 + 语音包"), QStringLiteral("极简单体框架与施法条"),
                                    QStringLiteral("竞技场敌方框体与打断提示"), QStringLiteral("背包整合与物品等级显示")};
    const QJsonArray categories = n % 2 ? QJsonArray{QJsonObject{{"id", 2}, {"name", QStringLiteral("团队副本")}},
                                                     QJsonObject{{"id", 1}, {"name", QStringLiteral("界面")}}}
                                        : QJsonArray{QJsonObject{{"id", n == 2 ? 1 : 3},
                                                                 {"name", n == 2 ? QStringLiteral("界面") : QStringLiteral("PVP")}}};
    const QJsonArray description{QJsonObject{{"insert", QStringLiteral("%1：安装后重新载入界面即可使用。\n").arg(titles.at(n - 1))}}};
    return QJsonObject{
        {"id", 100 + n},
        {"title", titles.at(n - 1)},
        {"image", n == 2 ? QString() : demoShareKey(n, 1)},
        {"images", compact(n == 2 ? QJsonArray() : QJsonArray{demoShareKey(n, 1)})},
        {"delta_json", compact(description)},
        {"delta_images", compact(QJsonArray())},
        {"member", member},
        {"member_id", member.value("id")},
        {"time", QDateTime::currentSecsSinceEpoch() - n * 86000},
        {"download_num", 900 / n},
        {"love_num", 4 * n},
        {"comment_num", 0},
        {"share_type", 2},
        {"category_list", categories},
        {"infos", QJsonArray{QJsonObject{{"type", 1}, {"name", QStringLiteral("DemoAddon%1").arg(n)}, {"version", "1.0." + QString::number(n)},
                                         {"aws_key", QStringLiteral("demo/addon/%1_a.tbz").arg(n)}},
                             QJsonObject{{"type", 1}, {"name", QStringLiteral("DemoAddon%1_Options").arg(n)}, {"version", QJsonValue::Null},
                                         {"aws_key", QStringLiteral("demo/addon/%1_b.tbz").arg(n)}}}},
    };
}

// The add-on categories and shares: by category, everyone's or the demo user's own, with
// details, likes and deletes. The archives are not stored: an install fails at the download.
void registerDemoAddonShares(FakeService& service)
{
    service.on("POST", QStringLiteral("/api/share_category/list"), FakeReply::json(envelope(QJsonArray{
        QJsonObject{{"id", 1}, {"name", QStringLiteral("界面")}, {"icon", "addons_icon/1.png"}},
        QJsonObject{{"id", 2}, {"name", QStringLiteral("团队副本")}, {"icon", "addons_icon/2.png"}},
        QJsonObject{{"id", 3}, {"name", QStringLiteral("PVP")}, {"icon", "addons_icon/3.png"}}})));

    auto shares = std::make_shared<DemoShareStore>();
    for (int n = 1; n <= kDemoAddonShares; ++n)
        shares->all << demoAddonShare(n);
    service.onRequest("POST", QStringLiteral("/api/share2/page"), [shares](const zorvu::test::FakeRequest& r) {
        const int category = r.field(QStringLiteral("category_id")).toInt();
        return shares->page(r, [category](const QJsonObject& share) {
            const QJsonArray categories = share.value("category_list").toArray();
            return category == 0 || std::any_of(categories.begin(), categories.end(), [category](const QJsonValue& c) {
                       return c.toObject().value("id").toInt() == category;
                   });
        });
    });
    // An id this service never gave (a version2.txt from elsewhere) names no share.
    service.onRequest("POST", QStringLiteral("/api/share2/info"), [shares](const zorvu::test::FakeRequest& r) {
        return shares->info(r.field(QStringLiteral("share2_id")).toInt());
    });
    service.onRequest("POST", QStringLiteral("/api/share2/delete"), [shares](const zorvu::test::FakeRequest& r) {
        return shares->remove(r.field(QStringLiteral("share2_id")).toInt());
    });
    service.on("POST", QStringLiteral("/api/share2/love_check"), FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service.on("POST", QStringLiteral("/api/share2/love"), FakeReply::json(envelope(QJsonValue::Null)));
    service.on("POST", QStringLiteral("/api/share2/add_download_num"), FakeReply::json(envelope(QJsonValue::Null)));
}

// Macro n (1 to 5): one of the demo categories in turn, its code in a code block, no cover
// picture; the second is the demo user's own.
QJsonObject demoMacro(int n, const QStringList& categories)
{
    static const QStringList codes{QStringLiteral("#showtooltip\n/cast [@focus,exists] 拳击; 英勇打击"),
                                   QStringLiteral("#showtooltip\n/cast [mod:shift] 冰霜新星; 寒冰箭"),
                                   QStringLiteral("/target 暴风城守卫\n/wave")};
    const int category = (n - 1) % int(categories.size());
    const QJsonArray description{QJsonObject{{"insert", QStringLiteral("演示宏 %1 的用法：放在动作条上按下即可。\n").arg(n)}},
                                 QJsonObject{{"insert", codes.at(category % codes.size())}},
                                 QJsonObject{{"insert", "\n"}, {"attributes", QJsonObject{{"code-block", true}}}}};
    const int author = n == 2 ? kDemoMemberId : 20000 + n;
    const QString name = n == 2 ? QStringLiteral("演示用户") : QStringLiteral("玩家%1").arg(n);
    return QJsonObject{{"id", 200 + n},
                       {"title", QStringLiteral("演示宏分享 %1 - %2一键输出").arg(n).arg(categories.at(category))},
                       {"image", QJsonValue::Null},
                       {"delta_json", compact(description)},
                       {"delta_images", compact(QJsonArray())},
                       {"category_id", 61 + category},
                       {"member", QJsonObject{{"id", author}, {"name", name}, {"homepage_url", ""}}},
                       {"member_id", author},
                       {"time", QDateTime::currentSecsSinceEpoch() - n * 4000},
                       {"love_num", 40 / n},
                       {"comment_num", 0}};
}

// The macro categories and macros: by category, everyone's or the demo user's own, by
// update time or likes, with likes and deletes; a published macro joins the user's own.
void registerDemoMacros(FakeService& service)
{
    const QStringList categories{QStringLiteral("战士"), QStringLiteral("法师"), QStringLiteral("通用")};
    QJsonArray categoryRows;
    for (int i = 0; i < categories.size(); ++i)
        categoryRows.append(QJsonObject{{"id", 61 + i}, {"name", categories[i]}, {"icon", QStringLiteral("macro_icon/%1.png").arg(i + 1)}});
    service.on("POST", QStringLiteral("/api/macro/category_list"), FakeReply::json(envelope(categoryRows)));

    auto macros = std::make_shared<DemoShareStore>();
    for (int n = 1; n <= 5; ++n)
        macros->all << demoMacro(n, categories);
    service.onRequest("POST", QStringLiteral("/api/macro/page"), [macros](const zorvu::test::FakeRequest& r) {
        const int category = r.field(QStringLiteral("category_id")).toInt();
        const auto inCategory = [category](const QJsonObject& macro) {
            return category == 0 || macro.value("category_id").toInt() == category;
        };
        return macros->page(r, inCategory, "love_num");
    });
    auto nextId = std::make_shared<int>(300);   // under the store's mutex
    service.onRequest("POST", QStringLiteral("/api/macro/save"), [macros, nextId](const zorvu::test::FakeRequest& r) {
        const QJsonObject record = QJsonDocument::fromJson(r.body).object();
        std::lock_guard lock(macros->mutex);
        macros->all.prepend(QJsonObject{{"id", (*nextId)++},
                                        {"title", record.value("title")},
                                        {"image", QJsonValue::Null},
                                        {"delta_json", record.value("delta_json")},
                                        {"delta_images", compact(record.value("delta_images").toArray())},
                                        {"category_id", record.value("category_id")},
                                        {"member", QJsonObject{{"id", kDemoMemberId}, {"name", QStringLiteral("演示用户")}, {"homepage_url", ""}}},
                                        {"member_id", kDemoMemberId},
                                        {"time", QDateTime::currentSecsSinceEpoch()},
                                        {"love_num", 0},
                                        {"comment_num", 0}});
        return FakeReply::json(envelope(QJsonValue::Null));
    });
    service.onRequest("POST", QStringLiteral("/api/macro/delete"), [macros](const zorvu::test::FakeRequest& r) {
        return macros->remove(r.field(QStringLiteral("share_id")).toInt());
    });
    service.on("POST", QStringLiteral("/api/macro/love_check"), FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service.on("POST", QStringLiteral("/api/macro/love"), FakeReply::json(envelope(QJsonValue::Null)));
}

} // namespace

void storeDemoSharePictures(const QString& storageFolder)
{
    QDir().mkpath(storageFolder);
    const QList<QColor> colours{QColor("#0ea5e9"), QColor("#7c3aed"), QColor("#f59e0b"), QColor("#10b981"), QColor("#ef4444")};
    for (int n = 1; n <= kDemoShares; ++n) {
        for (int picture = 0; picture < 4; ++picture) {
            QFile file(storageFolder + QLatin1Char('/') + storedArchiveName(demoShareKey(n, picture)));
            if (file.open(QIODevice::WriteOnly))
                file.write(demoPicture({906, 600}, colours[(n + picture) % colours.size()], colours[(n + picture + 2) % colours.size()],
                                       QStringLiteral("Zorvu %1-%2").arg(n).arg(picture + 1)));
        }
    }
}

void registerDemoRoutes(FakeService& service, const QString& publicBase)
{
    const QString site = QString::fromLatin1(kDemoSite);

    // Static pictures: banners and slides are paths below the static base, the left
    // advertisement a full address.
    service.enableStorage(QStringLiteral("/static/"));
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
    service.on(QStringLiteral("/api/index/live"), FakeReply::json(envelope(QJsonValue::Null, QStringLiteral("ok"))));
    // The running version: the launcher finds nothing newer and shows no update panel.
    service.on(QStringLiteral("/api/index/get_new_version_info"), FakeReply::json(envelope(QJsonObject{
        {"version", QStringLiteral(ZORVU_VERSION)}, {"des", QString()}, {"auto_download", 0}, {"type", 3}})));

    // Resources of every release: one of each kind; the built-in download fetches a small
    // file from this service.
    service.putObject(QStringLiteral("/static/demo/demo_resource.zip"), QByteArray(256 * 1024, 'z'));
    const QString resourceFile = publicBase + QStringLiteral("/static/demo/demo_resource.zip");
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

    // The player's installed add-ons are all local ones to this service.
    service.on("POST", QStringLiteral("/api/share2/check_version"), FakeReply::json(envelope(QJsonArray())));

    registerDemoShares(service);
    registerDemoAddonShares(service);
    registerDemoMacros(service);

    // The level-80 practice realm's registration code.
    service.on("POST", QStringLiteral("/api/member/authorization_code"),
               FakeReply::json(envelope(QJsonObject{{"authorization_code", QStringLiteral("DEMO-8K2Q-7XWA")}})));

    // The realm login log: a few demo realms; a name matches when it is part of the realm's.
    service.onRequest("POST", QStringLiteral("/api/velmo/realm_login_log_page"), [](const zorvu::test::FakeRequest& r) {
        static const QList<QPair<QString, QString>> realms{
            {QStringLiteral("演示服务器"), QStringLiteral("logon.demo-realm.example")},
            {QStringLiteral("演示服务器 - 怀旧"), QStringLiteral("classic.demo-realm.example:3725")},
            {QStringLiteral("Demo Realm"), QStringLiteral("logon.demo.example")},
        };
        const QString name = r.field(QStringLiteral("realm"));
        const int page = r.field(QStringLiteral("page_num")).toInt();
        QJsonArray list;
        if (page == 0) {
            for (const auto& [realm, address] : realms) {
                if (!name.isEmpty() && realm.contains(name, Qt::CaseInsensitive))
                    list.append(QJsonObject{{"realm", realm}, {"auth_addr", address}});
            }
        }
        return FakeReply::json(envelope(QJsonObject{{"list", list}}));
    });
}
