/*
 * Seeds the development service with demo content: one cloud backup of the demo member and sets of
 * configuration, add-on and macro shares. The backup is built the way the launcher builds one: a
 * fake game folder is scanned with the launcher's scanners, turned into upload jobs and packed
 * into the backup storage. The shares are plain JSON records whose pictures and archives are named
 * by storage keys from pictureKey and archiveKey. storeDemoFiles writes files under those same
 * keys, so a fetch of a key a record names finds a file. Failures to write or pack are only
 * printed to stderr and never stop the seeding.
 */
#include "demo_content.h"

#include "backup_routes.h"
#include "demo_routes.h"
#include "family_calls.h"
#include "share_routes.h"
#include "share_store.h"
#include "support/game_folder.h"

#include "core/archive/archive_jobs.h"
#include "core/archive/tar_bz2.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"
#include "core/settings/store.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

using zorvu::test::GameFolder;
using namespace devservice;

namespace {

constexpr auto kDemoSite = "https://www.zorvu.example/";
constexpr int kDemoShares = 5;
// demoAddonShare picks its title with titles.at(n - 1) from a four-entry list, so this count must
// stay at most 4.
constexpr int kDemoAddonShares = 4;
constexpr int kDemoMacros = 5;
// The demo backup's character; every demo configuration share carries its settings too.
const QString kDemoAccount = QStringLiteral("DEMO");
const QString kDemoRealm = QStringLiteral("演示服务器");
const QString kDemoCharacter = QStringLiteral("演示角色");

// For example, pictureKey("share", 2, 3) gives "static0407/demo/share/2_3.png"; storeDemoFiles and
// the share records must build keys through the same helpers to agree.
QString pictureKey(const QString& family, int n, int picture)
{
    return QStringLiteral("static0407/demo/%1/%2_%3.png").arg(family).arg(n).arg(picture);
}

QString archiveKey(const QString& family, int n, const QString& name)
{
    return QStringLiteral("static0407/demo/%1/%2_%3.tbz").arg(family).arg(n).arg(name);
}

void storeBytes(CloudBackups& backups, const QString& key, const QByteArray& bytes)
{
    // archivePath maps the key to a flat file name in the storage folder. A failed write is only
    // reported, and the record naming the key keeps it.
    QFile file(backups.archivePath(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "zorvu-devservice: cannot store %s\n", qPrintable(key));
}

// Packs `source` (a folder, or one file) with the launcher's packer as the archive of `key`.
void storeArchive(CloudBackups& backups, const QString& key, const QString& source)
{
    const zorvu::PackResult packed = zorvu::packTarBz2(source, backups.archivePath(key), 0);
    if (!packed.ok)
        std::fprintf(stderr, "zorvu-devservice: cannot pack %s: %s\n", qPrintable(key), qPrintable(packed.error));
}

QString compact(const QJsonArray& array)
{
    // Several record fields ("images", "delta_json", "delta_images") hold arrays as compact JSON
    // text rather than as JSON arrays.
    return compactText(array);
}

QJsonObject otherMember(qint64 id, const QString& name, const QString& homepage)
{
    return {{"id", id}, {"name", name}, {"homepage_url", homepage}, {"avatar", QJsonValue::Null}};
}

// Configuration share n: three showcase pictures and one in its description, two add-ons,
// a font and a character's settings; the first and the last are the demo user's own.
QJsonObject demoShare(int n, const QJsonObject& demoUser)
{
    const bool own = n == 1 || n == kDemoShares;
    // The other authors get ids 20000 + n, so share 3 is by member 20003 named "玩家3". demoMacro
    // uses the same ids, so the two families share authors with those ids.
    const QJsonObject member = own ? demoUser : otherMember(20000 + n, QStringLiteral("玩家%1").arg(n), QString::fromLatin1(kDemoSite));
    const QString family = QStringLiteral("share");
    // The description is a list of insert operations: a line of text, an embedded picture (picture
    // 3, which "delta_images" also lists), then a closing newline.
    const QJsonArray description{
        QJsonObject{{"insert", QStringLiteral("演示配置 %1 的说明：团队副本用的界面、插件和字体。\n").arg(n)}},
        QJsonObject{{"insert", QJsonObject{{"image", pictureKey(family, n, 3)}}}},
        QJsonObject{{"insert", "\n"}}};
    // The character entry's account, realm and character match the WTF folder that storeDemoFiles
    // packs under the "wtf" key.
    const QJsonArray infos{QJsonObject{{"type", 1}, {"name", "DBM-Core"}, {"aws_key", archiveKey(family, n, "dbm")}},
                           QJsonObject{{"type", 1}, {"name", "Bagnon"}, {"aws_key", archiveKey(family, n, "bagnon")}},
                           QJsonObject{{"type", 5}, {"name", "fzxh.ttf"}, {"aws_key", archiveKey(family, n, "font")}},
                           QJsonObject{{"type", 3}, {"name", kDemoCharacter}, {"username", kDemoAccount},
                                       {"server_name", kDemoRealm}, {"char_name", kDemoCharacter},
                                       {"aws_key", archiveKey(family, n, "wtf")}}};
    QJsonObject record{
        {"title", QStringLiteral("演示配置分享 %1 - 团队副本界面").arg(n)},
        {"image", pictureKey(family, n, 0)},
        {"images", compact({pictureKey(family, n, 0), pictureKey(family, n, 1), pictureKey(family, n, 2)})},
        {"delta_json", compact(description)},
        {"delta_images", compact({pictureKey(family, n, 3)})},
        {"member", member},
        {"member_id", member.value("id")},
        {"time", QDateTime::currentSecsSinceEpoch() - n * 5400},
        {"download_num", 120 / n},
        {"share_type", 2},
        {"infos", infos},
    };
    // The count fields are derived from the infos themselves, so they always agree with what the
    // share lists.
    const QJsonObject counts = contentCounts(infos);
    for (auto it = counts.begin(); it != counts.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Add-on share n: in one or two of the demo categories, two add-on folders; the second
// shows the program's logo for want of a picture, the last is the demo user's own.
QJsonObject demoAddonShare(int n, const QJsonObject& demoUser)
{
    const bool own = n == kDemoAddonShares;
    const QJsonObject member = own ? demoUser
                                   : otherMember(30000 + n, QStringLiteral("插件作者%1").arg(n),
                                                 n % 2 ? QString::fromLatin1(kDemoSite) : QString());
    static const QStringList titles{QStringLiteral("DBM 团队副本计时条 + 语音包"), QStringLiteral("极简单体框架与施法条"),
                                    QStringLiteral("竞技场敌方框体与打断提示"), QStringLiteral("背包整合与物品等级显示")};
    const QJsonArray all = addonCategories();
    const auto category = [&all](int index) {
        const QJsonObject c = all.at(index).toObject();
        return QJsonObject{{"id", c.value("id")}, {"name", c.value("name")}};
    };
    // Odd shares sit in categories 1 and 0, share 2 in category 0 and share 4 in category 2, so
    // addonCategories must list at least three entries.
    const QJsonArray categories = n % 2 ? QJsonArray{category(1), category(0)} : QJsonArray{category(n == 2 ? 0 : 2)};
    const QString family = QStringLiteral("addon");
    // Share 2 has no picture: its "image" is an empty string, its "delta_images" is empty and its
    // description has no image insert.
    const QJsonArray pictures = n == 2 ? QJsonArray() : QJsonArray{pictureKey(family, n, 1)};
    QJsonArray description{QJsonObject{{"insert", QStringLiteral("%1：安装后重新载入界面即可使用。\n").arg(titles.at(n - 1))}}};
    if (n != 2) {
        description.append(QJsonObject{{"insert", QJsonObject{{"image", pictureKey(family, n, 1)}}}});
        description.append(QJsonObject{{"insert", "\n"}});
    }
    return QJsonObject{
        {"title", titles.at(n - 1)},
        {"image", n == 2 ? QString() : pictureKey(family, n, 1)},
        {"delta_json", compact(description)},
        {"delta_images", compact(pictures)},
        {"member", member},
        {"member_id", member.value("id")},
        {"time", QDateTime::currentSecsSinceEpoch() - n * 86000},
        {"download_num", 900 / n},
        {"share_type", 2},
        {"category_list", categories},
        {"addons_num", 2},
        {"textures_num", 0},
        {"infos", QJsonArray{QJsonObject{{"type", 1}, {"name", QStringLiteral("DemoAddon%1").arg(n)}, {"version", "1.0." + QString::number(n)},
                                         {"aws_key", archiveKey(family, n, "a")}},
                             QJsonObject{{"type", 1}, {"name", QStringLiteral("DemoAddon%1_Options").arg(n)}, {"version", QJsonValue::Null},
                                         {"aws_key", archiveKey(family, n, "b")}}}},
    };
}

// Macro n: one of the demo categories in turn, its code in a code block, no cover picture;
// the second is the demo user's own.
QJsonObject demoMacro(int n, const QJsonObject& demoUser)
{
    static const QList<QStringList> codes{{QStringLiteral("#showtooltip"), QStringLiteral("/cast [@focus,exists] 拳击; 英勇打击")},
                                          {QStringLiteral("#showtooltip"), QStringLiteral("/cast [mod:shift] 冰霜新星; 寒冰箭")},
                                          {QStringLiteral("/target 暴风城守卫"), QStringLiteral("/wave")}};
    const QJsonArray categories = macroCategories();
    // Categories cycle in list order, so with three categories macro 4 takes the first again; an
    // empty category list would make this a modulo by zero.
    const QJsonObject category = categories.at((n - 1) % categories.size()).toObject();
    QJsonArray description{QJsonObject{{"insert", QStringLiteral("演示宏 %1 的用法：放在动作条上按下即可。\n").arg(n)}}};
    // A code block is a run of lines whose each line end carries the attribute, so the
    // whole macro sits in one block, as a player pastes it.
    for (const QString& line : codes.at((n - 1) % codes.size())) {
        description.append(QJsonObject{{"insert", line}});
        description.append(QJsonObject{{"insert", "\n"}, {"attributes", QJsonObject{{"code-block", true}}}});
    }
    // Only macro 2 belongs to the demo user. The others get ids 20000 + n with no homepage.
    const QJsonObject member = n == 2 ? demoUser : otherMember(20000 + n, QStringLiteral("玩家%1").arg(n), QString());
    return QJsonObject{{"title", QStringLiteral("演示宏分享 %1 - %2一键输出").arg(n).arg(category.value("name").toString())},
                       {"image", QJsonValue::Null},
                       {"delta_json", compact(description)},
                       {"delta_images", compact(QJsonArray())},
                       {"category_id", category.value("id")},
                       {"member", member},
                       {"member_id", member.value("id")},
                       {"time", QDateTime::currentSecsSinceEpoch() - n * 4000},
                       {"share_type", 2},
                       {"love_num", 40 / n}};
}

// The pictures and archives the demo records name, made into the storage.
void storeDemoFiles(CloudBackups& backups)
{
    const QList<QColor> colours{QColor("#0ea5e9"), QColor("#7c3aed"), QColor("#f59e0b"), QColor("#10b981"), QColor("#ef4444")};
    for (int n = 1; n <= kDemoShares; ++n) {
        // Pictures 0 to 2 are the showcase pictures and 3 is the one in the description. The two
        // colours step through the list, so share 1's picture 0 uses colours[1] over colours[3].
        for (int picture = 0; picture < 4; ++picture)
            storeBytes(backups, pictureKey(QStringLiteral("share"), n, picture),
                       demoPicture({906, 600}, colours[(n + picture) % colours.size()], colours[(n + picture + 2) % colours.size()],
                                       QStringLiteral("Zorvu %1-%2").arg(n).arg(picture + 1)));
    }
    for (int n = 1; n <= kDemoAddonShares; ++n)
        storeBytes(backups, pictureKey(QStringLiteral("addon"), n, 1),
                   demoPicture({906, 600}, colours[n % colours.size()], colours[(n + 3) % colours.size()], QStringLiteral("Add-on %1").arg(n)));

    // One fake game folder serves every configuration share, so each share gets archives of the
    // same content under its own keys.
    GameFolder game;
    game.addon(QStringLiteral("DBM-Core"), GameFolder::toc({{"Interface", "11402"}, {"Title", "Deadly Boss Mods"}, {"Version", "1.14.35"}}))
        .addon(QStringLiteral("Bagnon"), GameFolder::toc({{"Interface", "11402"}, {"Title", "Bagnon"}, {"Version", "10.2.1"}}))
        .font(QStringLiteral("fzxh.ttf"), QByteArray("demo font ").repeated(64))
        .character(kDemoAccount, kDemoRealm, kDemoCharacter)
        .file(QStringLiteral("WTF/Account/%1/%2/%3/SavedVariables/Bagnon.lua").arg(kDemoAccount, kDemoRealm, kDemoCharacter),
              "BagnonCharacter = {}\n");
    const QString character = QStringLiteral("WTF/Account/%1/%2/%3").arg(kDemoAccount, kDemoRealm, kDemoCharacter);
    for (int n = 1; n <= kDemoShares; ++n) {
        storeArchive(backups, archiveKey(QStringLiteral("share"), n, QStringLiteral("dbm")), game.path(QStringLiteral("Interface/AddOns/DBM-Core")));
        storeArchive(backups, archiveKey(QStringLiteral("share"), n, QStringLiteral("bagnon")), game.path(QStringLiteral("Interface/AddOns/Bagnon")));
        storeArchive(backups, archiveKey(QStringLiteral("share"), n, QStringLiteral("font")), game.path(QStringLiteral("Fonts/fzxh.ttf")));
        storeArchive(backups, archiveKey(QStringLiteral("share"), n, QStringLiteral("wtf")), game.path(character));
    }
    for (int n = 1; n <= kDemoAddonShares; ++n) {
        for (const auto& [suffix, name] : {std::pair{"a", QStringLiteral("DemoAddon%1").arg(n)},
                                           std::pair{"b", QStringLiteral("DemoAddon%1_Options").arg(n)}}) {
            // Each add-on folder is added to the game folder just before it is packed, so
            // game.path names an existing folder. The names differ for each n, so the folders pile
            // up in the same game.
            game.addon(name, GameFolder::toc({{"Interface", "11402"}, {"Title", name}}));
            storeArchive(backups, archiveKey(QStringLiteral("addon"), n, QString::fromLatin1(suffix)),
                         game.path(QStringLiteral("Interface/AddOns/") + name));
        }
    }
}

} // namespace

// Builds a game folder with three add-ons, account-wide saved variables and macros, one character,
// a texture and a font, then packs and records it as the demo member's backup. Because it packs
// the folder the launcher's scanners found, the backup's items match what the launcher itself
// would upload.
void addDemoBackup(CloudBackups& backups)
{
    // The same release drives the add-on scan and is stored as the backup's client version.
    const int release = zorvu::ClientType::V114;
    GameFolder game;
    game.addon(QStringLiteral("DBM-Core"), GameFolder::toc({{"Interface", "11402"}, {"Title", "Deadly Boss Mods"}, {"Version", "1.14.35"}}))
        .addon(QStringLiteral("Bagnon"), GameFolder::toc({{"Interface", "11402"}, {"Title", "Bagnon"}, {"Version", "10.2.1"}}))
        .addon(QStringLiteral("WeakAuras"), GameFolder::toc({{"Interface", "11402"}, {"Title", "WeakAuras"}, {"Version", "5.12.0"}}))
        .account(kDemoAccount)
        .savedVariables(kDemoAccount, QStringLiteral("Bagnon.lua"), "BagnonSets = {}\n")
        .file(QStringLiteral("WTF/Account/%1/macros-cache.txt").arg(kDemoAccount), "MACRO 1 \"演示\" INV_Misc_QuestionMark\n/wave\nEND\n")
        .character(kDemoAccount, kDemoRealm, kDemoCharacter)
        .file(QStringLiteral("WTF/Account/%1/%2/%3/SavedVariables/Bagnon.lua").arg(kDemoAccount, kDemoRealm, kDemoCharacter),
              "BagnonCharacter = {}\n")
        .texture(QStringLiteral("DemoTexture"), QByteArray("blp ").repeated(256))
        .font(QStringLiteral("fzxh.ttf"), QByteArray("demo font ").repeated(64));

    zorvu::UploadSources sources;
    sources.clientFolder = game.root();
    for (const zorvu::AddonsRef& addon : zorvu::AddonsClass::scanAddonsFolder(game.path(QStringLiteral("Interface/AddOns")), release).value)
        sources.addons << *addon;
    sources.accounts = zorvu::WtfClass::scanWtf(game.root()).value.accounts;
    sources.textures = zorvu::TextureClass::scanTextures(game.root()).value;
    sources.fonts = zorvu::FontsClass::scanFonts(game.root()).value;
    // The temporary folder for packing lives until this function returns, which covers every
    // packTarBz2 call below.
    QTemporaryDir packing;
    sources.tempDir = packing.path();

    // The time stamp has one-second resolution and goes into every key of this backup.
    const QString timeKey = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    QJsonArray infos;
    for (const zorvu::CompressClass& job : zorvu::buildUploadJobs(sources)) {
        // Keys take the form "static0407/u" followed by the member id, then the time stamp, then
        // the job's archive name.
        const QString awsKey = QStringLiteral("static0407/u%1/%2/%3").arg(kDemoMemberId).arg(timeKey, job.archiveName);
        const zorvu::PackResult packed = zorvu::packTarBz2(job.sourcePath, backups.archivePath(awsKey), job.maxFileSize);
        if (!packed.ok) {
            std::fprintf(stderr, "zorvu-devservice: cannot pack the demo backup: %s\n", qPrintable(packed.error));
            // On the first failure the function stops: archives already packed stay in storage,
            // but no backup record is added.
            return;
        }
        infos.append(QJsonObject{{"type", int(job.type)}, {"aws_key", awsKey}, {"name", job.name}, {"server_name", job.serverName},
                                 {"username", job.username}, {"char_name", job.charName}, {"version", job.version}});
    }
    // add's result is ignored, so when the member's kSlots slots are already full the archives
    // stay stored with no record naming them.
    backups.add(kDemoMemberId, release, QStringLiteral("演示备份"), infos);
}

void addDemoShares(ShareStore& store, const QString& avatarAddress)
{
    // The files go into storage before any record exists, so every key a demo share names already
    // has a file.
    storeDemoFiles(store.backups());
    const QJsonObject demoUser = memberRecord(Member{kDemoMemberId, 1, kDemoMemberName}, avatarAddress);
    for (int n = 1; n <= kDemoShares; ++n)
        store.add(ShareStore::Configuration, demoShare(n, demoUser));
    for (int n = 1; n <= kDemoAddonShares; ++n)
        store.add(ShareStore::Addon, demoAddonShare(n, demoUser));
    for (int n = 1; n <= kDemoMacros; ++n)
        store.add(ShareStore::Macro, demoMacro(n, demoUser));
}
