/*
 * Builds a known game folder and a matching backup for the restore tests, and carries a restore
 * request through JSON between the test and the runner process. buildGameFolder writes the state
 * on disk before a restore. backupItems describes what the backup holds, packItem and packItems
 * turn each item into its archive's bytes keyed by the item's key, and toCompressClass gives the
 * record a request lists. localAccounts describes the same accounts, realms and characters that
 * buildGameFolder writes. requestToJson and requestFromJson mirror each other field by field, with
 * names that are not UTF-8 carried as base64 of their bytes.
 */
#pragma once

// The restore tests' fixture, shared by the test and the program it kills: a game folder
// (add-ons, textures, a file in Interface, fonts, two accounts with Chinese realm and
// character names, macro caches) and a backup of every kind, with the archives' contents.

#include "core/archive/archive_jobs.h"
#include "core/files/native_names.h"
#include "core/gamedata/game_scan.h"
#include "core/restore/restore_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

namespace zorvu::test {

// In backupItems, kind 1 holds the add-ons A and C, 2 an account's SavedVariables, 3 a character,
// 4 the texture TexNew, 5 a font and 6 the macro cache; key names the item's archive in the map
// that packItems fills.
struct BackupItem {
    int type = 0;
    QString name;
    QString account;
    QString realm;
    QString character;
    QString key;
    QMap<QString, QByteArray> files;   // archive content (one entry for kinds 5 and 6)
};

// These realm and character names appear both in the WTF paths of the game folder and in the
// backup items, so those paths hold segments that are not ASCII.
inline const QString kRealm1 = QStringLiteral("艾露恩");
inline const QString kChar1 = QStringLiteral("角色甲");
inline const QString kRealm2 = QStringLiteral("死亡之翼");
inline const QString kChar2 = QStringLiteral("法师");

// Parent folders are made first, and an existing file is truncated; when the open fails, nothing
// is written and nothing is reported.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The current content; `addOnsAt` (when set) holds the add-ons and Interface/AddOns links to it.
inline void buildGameFolder(const QString& root, const QString& addOnsAt = {})
{
    // Writes relative to root; the add-on files below use writeBytes with a full path instead,
    // since they may live outside root.
    const auto w = [&](const QString& rel, const QByteArray& bytes) { writeBytes(root + QLatin1Char('/') + rel, bytes); };
    w(QStringLiteral("Wow.exe"), "MZ");
    const QString addOns = addOnsAt.isEmpty() ? root + QStringLiteral("/Interface/AddOns") : addOnsAt;
    writeBytes(addOns + QStringLiteral("/A/A.toc"), "## Title: A old\n");
    writeBytes(addOns + QStringLiteral("/A/A.lua"), "old A");
    // The backup's A has no extra.lua, so whether this file survives a restore shows whether A was
    // replaced whole or merged.
    writeBytes(addOns + QStringLiteral("/A/extra.lua"), "only in old A");
    writeBytes(addOns + QStringLiteral("/B/B.toc"), "## Title: B\n");
    // QFile::link makes only the link itself, so Interface must exist first; Interface/AddOns then
    // points at the folder given.
    if (!addOnsAt.isEmpty()) {
        QDir().mkpath(root + QStringLiteral("/Interface"));
        QFile::link(addOnsAt, root + QStringLiteral("/Interface/AddOns"));
    }
    // The texture folder TexOld and the loose file in Interface exist only here; the backup brings
    // TexNew instead.
    w(QStringLiteral("Interface/TexOld/tex.blp"), "old texture");
    w(QStringLiteral("Interface/readme.txt"), "a file in Interface");
    w(QStringLiteral("Fonts/ARIALN.ttf"), "old font");
    w(QStringLiteral("WTF/Config.wtf"), "SET portal \"x\"\n");
    // ACC1 gets a config cache, a macro cache, account SavedVariables and one character; ACC2 gets
    // a cache, SavedVariables and one character without AddOns.txt or layout.
    w(QStringLiteral("WTF/Account/ACC1/config-cache.wtf"), "acc1 cache");
    w(QStringLiteral("WTF/Account/ACC1/macros-cache.txt"), "old macros");
    w(QStringLiteral("WTF/Account/ACC1/SavedVariables/acc.lua"), "old acc1 sv");
    const QString c1 = QStringLiteral("WTF/Account/ACC1/") + kRealm1 + QLatin1Char('/') + kChar1;
    w(c1 + QStringLiteral("/AddOns.txt"), "A: enabled");
    w(c1 + QStringLiteral("/layout-local.txt"), "old layout");
    w(c1 + QStringLiteral("/SavedVariables/char.lua"), "old char sv");
    w(QStringLiteral("WTF/Account/ACC2/config-cache.wtf"), "acc2 cache");
    w(QStringLiteral("WTF/Account/ACC2/SavedVariables/acc2.lua"), "old acc2 sv");
    w(QStringLiteral("WTF/Account/ACC2/") + kRealm2 + QLatin1Char('/') + kChar2 + QStringLiteral("/SavedVariables/m.lua"),
      "old mage sv");
}

// A backup holding every kind.
inline QList<BackupItem> backupItems()
{
    QList<BackupItem> items;
    // New contents for A, and C, which the game folder lacks; C also has a file in a subfolder.
    items.append({1, "A", {}, {}, {}, "u/a.tbz", {{"A.toc", "## Title: A new\n"}, {"A.lua", "new A"}}});
    items.append({1, "C", {}, {}, {}, "u/c.tbz", {{"C.toc", "## Title: C\n"}, {"sub/c.lua", "new C"}}});
    items.append({4, "TexNew", {}, {}, {}, "u/t.tbz", {{"t.blp", "new texture"}}});
    // The file inside the archive is named packed-name.ttf while the item is named new.ttf, so the
    // two names differ.
    items.append({5, "new.ttf", {}, {}, {}, "u/f.tbz", {{"packed-name.ttf", "new font"}}});
    items.append({2, "SavedVariables", "ACC1", {}, {}, "u/s.tbz", {{"acc.lua", "restored acc1 sv"}}});
    // A character item carries account, realm and character; its files are relative to the
    // character folder and include char2.lua, which the folder on disk lacks.
    items.append({3, kChar1, "ACC1", kRealm1, kChar1, "u/ch.tbz",
                  {{"SavedVariables/char2.lua", "restored char sv"}, {"layout-local.txt", "restored layout"}}});
    items.append({6, "macros-cache.txt", "ACC1", {}, {}, "u/m.tbz", {{"macros-cache.txt", "restored macros"}}});
    // Restores ACC2's character alongside ACC1's, so a restore touches both accounts.
    items.append({3, kChar2, "ACC2", kRealm2, kChar2, "u/ch2.tbz", {{"SavedVariables/m.lua", "restored mage sv"}}});
    return items;
}

// The archive of an item, made by our own packer (kinds 5 and 6 pack a single file).
inline QByteArray packItem(const BackupItem& item)
{
    // The temporary folder is removed when the function returns, so the archive is read back
    // before that.
    QTemporaryDir dir;
    const QString src = dir.path() + QStringLiteral("/src");
    for (auto it = item.files.cbegin(); it != item.files.cend(); ++it)
        writeBytes(src + QLatin1Char('/') + it.key(), it.value());
    const bool single = item.type == 5 || item.type == 6;
    // For kinds 5 and 6 the archive is packed from the one file, not from the folder; these items
    // hold a single entry, so firstKey is that file.
    const QString source = single ? src + QLatin1Char('/') + item.files.firstKey() : src;
    const QString archive = dir.path() + QStringLiteral("/a.tbz");
    // A failed pack gives an empty result, which packItems takes for failure.
    if (!packTarBz2(source, archive, 0).ok)
        return {};
    QFile f(archive);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Every item's archive by its key; false when one could not be packed.
inline bool packItems(const QList<BackupItem>& items, QMap<QString, QByteArray>& archives)
{
    // Stops at the first item that cannot be packed; archives packed before it stay in the map.
    for (const BackupItem& item : items) {
        const QByteArray archive = packItem(item);
        if (archive.isEmpty())
            return false;
        archives.insert(item.key, archive);
    }
    return true;
}

// Maps account to username, realm to serverName, character to charName and key to awsKey.
inline CompressClass toCompressClass(const BackupItem& item)
{
    CompressClass c;
    c.type = item.type;
    c.name = item.name;
    c.username = item.account;
    c.serverName = item.realm;
    c.charName = item.character;
    c.awsKey = item.key;
    return c;
}

// A shared configuration's settings, taken from someone else's account and character.
inline const QByteArray kSharedElvUI =
    "ElvDB = {\n[\"profileKeys\"] = {\n[\"Sharer - Realm S\"] = \"Sharer - Realm S\",\n},\n}\n";

// The account SHARER, realm Realm S and character Sharer do not exist in the game folder; the
// ElvUI file's profileKeys name the sharer's character.
inline QList<BackupItem> sharedSettings()
{
    return {{2, "SavedVariables", "SHARER", {}, {}, "s/sv.tbz", {{"acc.lua", "shared acc sv"}, {"ElvUI.lua", kSharedElvUI}}},
            {3, "Sharer", "SHARER", "Realm S", "Sharer", "s/ch.tbz",
             {{"SavedVariables/shared.lua", "shared char sv"}, {"layout-local.txt", "shared layout"}}}};
}

// The fixture's accounts as the scan lists them.
inline QList<WtfAccount> localAccounts(const QStringList& names)
{
    // Only ACC1 and ACC2 get a realm and character; any other name is listed with no realms.
    QList<WtfAccount> list;
    for (const QString& name : names) {
        WtfAccount account;
        account.name = name;
        if (name == "ACC1")
            account.servers = {{kRealm1, {kChar1}}};
        if (name == "ACC2")
            account.servers = {{kRealm2, {kChar2}}};
        list.append(account);
    }
    return list;
}

// Names that carry bytes which are not UTF-8 go through JSON as "bytes:" and their base64.
inline QString nameToJson(const QString& name)
{
    // A name with foreign bytes is written as the prefix followed by the base64 of its native
    // bytes; every other name is written unchanged.
    return carriesForeignBytes(name) ? QStringLiteral("bytes:") + QString::fromLatin1(nativeName(name).toBase64()) : name;
}

inline QString nameFromJson(const QJsonValue& value)
{
    const QString text = value.toString();
    if (!text.startsWith(QLatin1String("bytes:")))
        return text;
    // mid(6) drops the six characters of "bytes:" before decoding the base64 back into the native
    // bytes.
    return nameFromNative(QByteArray::fromBase64(text.mid(6).toLatin1()));
}

inline QJsonArray namesToJson(const QStringList& names)
{
    QJsonArray list;
    for (const QString& name : names)
        list.append(nameToJson(name));
    return list;
}

// Every name field goes through nameToJson; awsKey is written as plain text.
inline QJsonObject requestToJson(const RestoreRequest& r)
{
    QJsonArray items;
    for (const CompressClass& c : r.items)
        items.append(QJsonObject{{"type", int(c.type)}, {"name", nameToJson(c.name)}, {"username", nameToJson(c.username)},
                                 {"serverName", nameToJson(c.serverName)}, {"charName", nameToJson(c.charName)},
                                 {"awsKey", c.awsKey}});
    QJsonObject o{{"type", r.clientVersionType}, {"items", items}, {"addons", r.addons},
                  {"accountSettings", r.accountSettings}, {"accounts", namesToJson(r.accounts)},
                  {"textures", r.textures}, {"fonts", r.fonts}, {"backupFirst", r.backupFirst},
                  {"install", r.install}};
    // localAccounts is written only when set, and requestFromJson sets it only when the key is
    // present, so an unset value stays unset instead of turning into an empty list.
    if (r.localAccounts) {
        QJsonArray accounts;
        for (const WtfAccount& account : *r.localAccounts) {
            QJsonArray realms;
            for (const WtfAccountServer& realm : account.servers)
                realms.append(QJsonObject{{"name", nameToJson(realm.name)}, {"characters", namesToJson(realm.characters)}});
            accounts.append(QJsonObject{{"name", nameToJson(account.name)}, {"realms", realms}});
        }
        o.insert("localAccounts", accounts);
    }
    return o;
}

// A missing key reads as 0, false or an empty string through QJsonValue's conversions.
inline RestoreRequest requestFromJson(const QJsonObject& o)
{
    RestoreRequest r;
    r.clientVersionType = o.value("type").toInt();
    for (const QJsonValue& v : o.value("items").toArray()) {
        const QJsonObject i = v.toObject();
        CompressClass c;
        c.type = i.value("type").toInt();
        c.name = nameFromJson(i.value("name"));
        c.username = nameFromJson(i.value("username"));
        c.serverName = nameFromJson(i.value("serverName"));
        c.charName = nameFromJson(i.value("charName"));
        c.awsKey = i.value("awsKey").toString();
        r.items.append(c);
    }
    r.addons = o.value("addons").toBool();
    r.accountSettings = o.value("accountSettings").toBool();
    for (const QJsonValue& v : o.value("accounts").toArray())
        r.accounts << nameFromJson(v);
    r.textures = o.value("textures").toBool();
    r.fonts = o.value("fonts").toBool();
    r.backupFirst = o.value("backupFirst").toBool();
    r.install = o.value("install").toBool();
    if (o.contains("localAccounts")) {
        QList<WtfAccount> accounts;
        for (const QJsonValue& v : o.value("localAccounts").toArray()) {
            WtfAccount account;
            account.name = nameFromJson(v.toObject().value("name"));
            for (const QJsonValue& realm : v.toObject().value("realms").toArray()) {
                QStringList characters;
                for (const QJsonValue& c : realm.toObject().value("characters").toArray())
                    characters << nameFromJson(c);
                account.servers.append({nameFromJson(realm.toObject().value("name")), characters});
            }
            accounts.append(account);
        }
        r.localAccounts = accounts;
    }
    return r;
}

} // namespace zorvu::test
