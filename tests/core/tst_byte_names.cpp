// One game folder whose names are bytes, run through what touches a player's files: an
// upload's packs and a restore, a configuration install with the safety copy and the profile
// step, an add-on install laid over the folders. Names: GBK bytes as an unpacking tool keeps
// them, stray bytes, Chinese, a letter GBK lacks, Hangul of one length and emoji that differ
// in one code point, each as an add-on (table of contents, file, sub-folder), a texture
// folder, a font, an account, a realm, a character and saved variables. Each add-on also
// holds a file and a folder whose names hold a backslash, beside the path a "/" in its place
// makes. After every run the tree holds exactly the expected bytes and nothing stays behind in
// the leftovers.

#include "net_fixture.h"
#include "restore_fixture.h"
#include "support/download_fixture.h"
#include "support/raw_tree.h"
#include "support/stored_archives.h"

#include "core/archive/tar_bz2.h"
#include "core/download/native_download.h"
#include "core/files/native_names.h"
#include "core/files/paths.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"

#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

using Tree = QMap<QByteArray, QByteArray>;

const QString kAddresses = QStringLiteral("/api/backup/get_aws_download_url");

const QList<QByteArray> kNames = {
    "\xcb\xb5\xc3\xf7",   // GBK for the next-but-one name
    "\xff\xfe",
    "说明",
    "Jäger",
    "전사",
    "법사",
    "a🙂",
    "a😀",
};

// Relative path -> content (or "<folder>"), with every parent folder.
void put(Tree& tree, const QByteArray& rel, const QByteArray& content)
{
    tree.insert(rel, content);
    for (qsizetype slash = rel.lastIndexOf('/'); slash > 0; slash = rel.lastIndexOf('/', slash - 1))
        tree.insert(rel.left(slash), "<folder>");
}

Tree fixtureTree()
{
    Tree t;
    put(t, "Wow.exe", "MZ");
    for (const QByteArray& n : kNames) {
        put(t, "Interface/AddOns/" + n + "/" + n + ".toc", "## Title: " + n + "\n");
        put(t, "Interface/AddOns/" + n + "/" + n + ".lua", "lua " + n);
        put(t, "Interface/AddOns/" + n + "/" + n + "/" + n + ".txt", "sub " + n);
        put(t, "Interface/AddOns/" + n + "/a\\b.lua", "backslash " + n);
        put(t, "Interface/AddOns/" + n + "/a/b.lua", "slash " + n);
        put(t, "Interface/AddOns/" + n + "/c\\d/e.lua", "backslash folder " + n);
        put(t, "Interface/AddOns/" + n + "/c/d/e.lua", "slash folder " + n);
        put(t, "Interface/" + n + "/" + n + ".blp", "texture " + n);
        put(t, "Fonts/" + n + ".ttf", "font " + n);
        const QByteArray account = "WTF/Account/" + n;
        put(t, account + "/config-cache.wtf", "account " + n);
        put(t, account + "/macros-cache.txt", "macros " + n);
        put(t, account + "/SavedVariables/" + n + ".lua", "account sv " + n);
        put(t, account + "/" + n + "/" + n + "/layout-local.txt", "layout " + n);
        put(t, account + "/" + n + "/" + n + "/SavedVariables/" + n + ".lua", "character sv " + n);
    }
    return t;
}

bool writeTree(const QByteArray& root, const Tree& tree)
{
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        const bool ok = it.value() == "<folder>" ? makeRawPath(root + '/' + it.key()) : writeRaw(root + '/' + it.key(), it.value());
        if (!ok)
            return false;
    }
    return true;
}

// The tree as the player's folder holds it, without the safety copies (and without an empty
// leftovers folder: what is in one shows).
Tree gameTree(const QByteArray& root)
{
    Tree tree = readRawTree(root);
    tree.remove(".zorvu-leftovers");
    for (const QByteArray& key : tree.keys()) {
        if (key.startsWith("Zorvu备份 "))
            tree.remove(key);
    }
    return tree;
}

// What `tree` holds below `folder`, named from there.
Tree below(const Tree& tree, const QByteArray& folder)
{
    Tree out;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (it.key().startsWith(folder + '/'))
            out.insert(it.key().mid(folder.size() + 1), it.value());
    }
    return out;
}

// The archive of a share item, packed by our packer from a tree made of bytes.
QByteArray packTree(const Tree& content)
{
    QTemporaryDir dir;
    const QByteArray source = QFile::encodeName(dir.path()) + "/src";
    if (!makeRawPath(source) || !writeTree(source, content))
        return {};
    const auto cleanUp = qScopeGuard([&] { removeRawTree(source); });
    const QString archive = dir.path() + QStringLiteral("/a.tbz");
    if (!packTarBz2(nameFromNative(source), archive, 0).ok)
        return {};
    QFile f(archive);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kForeignElvUI = "ElvDB = {\n"
                                "-- \xff\xfe \xcb\xb5\xc3\xf7\n"
                                "[\"profileKeys\"] = {\n"
                                "[\"Sharer - Realm S\"] = \"Sharer - Realm S\",\n"
                                "},\n"
                                "}\n";

} // namespace

class TestByteNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
        QVERIFY(m_program->isValid());
        startPolling();
        setCurrentClientVersionType(ClientType::V112);
    }

    void init()
    {
        m_hosts = std::make_unique<TwoHosts>();
        // Archives named by bytes that are not UTF-8 would stay behind a removal by Qt.
        removeRawTree(QFile::encodeName(getBackupRecoverTempDir()));
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = QFile::encodeName(m_dir->path()) + "/client";
        QVERIFY(makeRawPath(m_root));
        QVERIFY(writeTree(m_root, fixtureTree()));
        useGameFolder(m_root);
        restore::setClock({});
    }

    void cleanup()
    {
        QTRY_COMPARE(RestoreEngine::instance().activeRuns(), 0);
        if (m_dir)
            removeRawTree(QFile::encodeName(m_dir->path()));
    }

    // An upload packs every item; restoring it over the folder and into an empty one gives
    // the folder back byte for byte (what no item holds, an account's own files, apart), and
    // the safety copy taken first holds the old Interface folder whole.
    void anUploadRestoresWhole_data()
    {
        QTest::addColumn<bool>("intoEmpty");
        QTest::addColumn<bool>("keysByName");
        QTest::addColumn<bool>("safetyCopy");
        QTest::newRow("over the folder") << false << false << false;
        QTest::newRow("into an empty folder") << true << false << false;
        // The service keys each archive by the name the upload gives it, so the file a
        // restore downloads it into is named by the item's bytes as well.
        QTest::newRow("keys named as uploaded") << false << true << false;
        QTest::newRow("over the folder, after a safety copy") << false << false << true;
    }

    void anUploadRestoresWhole()
    {
        QFETCH(bool, intoEmpty);
        QFETCH(bool, keysByName);
        QFETCH(bool, safetyCopy);
        const Tree before = fixtureTree();
        QMap<QString, QByteArray> archives;
        QList<CompressClass> items;
        QVERIFY(uploadPacks(&items, &archives, keysByName));
        if (keysByName)
            serveUnderPlainNames(archives);
        else
            serveArchives(m_hosts->primary, kAddresses, archives);

        Tree expected = before;
        if (intoEmpty) {
            const QByteArray empty = QFile::encodeName(m_dir->path()) + "/empty";
            QVERIFY(writeRaw(empty + "/Wow.exe", "MZ"));
            useGameFolder(empty);
            for (const QByteArray& n : kNames)
                expected.remove("WTF/Account/" + n + "/config-cache.wtf");
        }

        RestoreRequest r;
        r.clientVersionType = ClientType::V112;
        r.items = items;
        r.backupFirst = safetyCopy;
        for (const QByteArray& n : kNames)
            r.accounts << nameFromNative(n);
        const RestoreResult result = run(r);
        QVERIFY2(result.ok(), qPrintable(result.notice));
        QVERIFY2(gameTree(m_game) == expected, qPrintable(treeDiff(expected, gameTree(m_game))));
        if (safetyCopy) {
            const Tree oldInterface = below(before, "Interface");
            const Tree copied = unpackedSafetyCopy("Interface");
            QVERIFY2(copied == oldInterface, qPrintable(treeDiff(oldInterface, copied)));
        }

        if (keysByName) {
            // Downloaded once, each archive is found again under its bytes: without an
            // address for any key the restore still runs from what it holds.
            m_hosts->primary.onRequest("POST", kAddresses, [](const FakeRequest&) {
                return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", QJsonArray()}});
            });
            const RestoreResult again = run(r);
            QVERIFY2(again.ok(), qPrintable(again.notice));
            QVERIFY2(gameTree(m_game) == expected, qPrintable(treeDiff(expected, gameTree(m_game))));
        }
    }

    // A configuration install with the WTF tick and its safety copy: every local account's
    // saved variables become the share's, every character's saved variables the shared
    // character's; the profile step keeps the bytes of the ElvUI file; the safety copy holds
    // the old WTF folder whole.
    void aConfigurationInstallKeepsEveryName()
    {
        Tree sharedAccount;
        put(sharedAccount, "ElvUI.lua", kForeignElvUI);
        Tree sharedCharacter;
        put(sharedCharacter, "layout-local.txt", "shared layout");
        for (const QByteArray& n : kNames) {
            put(sharedAccount, n + ".lua", "shared account sv " + n);
            put(sharedCharacter, "SavedVariables/" + n + ".lua", "shared character sv " + n);
        }
        const QByteArray accountArchive = packTree(sharedAccount);
        const QByteArray characterArchive = packTree(sharedCharacter);
        QVERIFY(!accountArchive.isEmpty() && !characterArchive.isEmpty());
        serveArchives(m_hosts->primary, kAddresses, {{"s/sv.tbz", accountArchive}, {"s/ch.tbz", characterArchive}});

        const Scanned<Wtf> local = WtfClass::scanWtf(nameFromNative(m_root));
        QVERIFY2(local.ok(), qPrintable(local.error));
        QCOMPARE(local.value.accounts.size(), kNames.size());
        RestoreRequest r;
        r.clientVersionType = ClientType::V112;
        r.install = true;
        r.backupFirst = true;
        r.localAccounts = local.value.accounts;
        r.items = {toCompressClass({2, "SavedVariables", "SHARER", {}, {}, "s/sv.tbz", {}}),
                   toCompressClass({3, "Sharer", "SHARER", "Realm S", "Sharer", "s/ch.tbz", {}})};
        const Tree before = gameTree(m_root);
        const RestoreResult result = run(r);
        QVERIFY2(result.ok(), qPrintable(result.notice));

        Tree expected = before;
        for (const QByteArray& n : kNames) {
            const QByteArray account = "WTF/Account/" + n;
            for (const QByteArray& m : kNames) {
                expected.remove(account + "/SavedVariables/" + m + ".lua");
                expected.remove(account + "/" + n + "/" + n + "/SavedVariables/" + m + ".lua");
            }
            for (const QByteArray& m : kNames) {
                put(expected, account + "/SavedVariables/" + m + ".lua", "shared account sv " + m);
                put(expected, account + "/" + n + "/" + n + "/SavedVariables/" + m + ".lua", "shared character sv " + m);
            }
            put(expected, account + "/SavedVariables/ElvUI.lua",
                "ElvDB = {\n"
                "-- \xff\xfe \xcb\xb5\xc3\xf7\n"
                "[\"profileKeys\"] = {\n"
                "[\"" + n + " - " + n + "\"]=\"Sharer - Realm S\",\n"
                "[\"Sharer - Realm S\"]=\"Sharer - Realm S\",\n"
                "},\n"
                "}\n"
                "\n");
        }
        const Tree after = gameTree(m_root);
        QVERIFY2(after == expected, qPrintable(treeDiff(expected, after)));

        // The safety copy gives the old WTF folder back whole.
        const Tree oldWtf = below(before, "WTF");
        const Tree copied = unpackedSafetyCopy("WTF");
        QVERIFY2(copied == oldWtf, qPrintable(treeDiff(oldWtf, copied)));
    }

    // An add-on install lays each folder over the one of its name: the archive's files
    // replace and join those there, the others stay, and the share marker is written.
    void anOverlayInstallKeepsEveryName()
    {
        QMap<QString, QByteArray> archives;
        RestoreRequest r;
        r.clientVersionType = ClientType::V112;
        r.overlay = true;
        r.backupFirst = false;
        const QByteArray marker = R"({"time":300,"id":57})";
        r.stagedFiles = {{"version2.txt", marker}};
        Tree expected = gameTree(m_root);
        for (int i = 0; i < kNames.size(); ++i) {
            const QByteArray n = kNames.at(i);
            Tree addon;
            put(addon, n + ".toc", "## Title: new " + n + "\n");
            put(addon, "new/" + n + ".lua", "new lua " + n);
            Tree texture;
            put(texture, "new " + n + ".blp", "new texture " + n);
            const QString addonKey = QStringLiteral("a/%1.tbz").arg(i);
            const QString textureKey = QStringLiteral("t/%1.tbz").arg(i);
            archives.insert(addonKey, packTree(addon));
            archives.insert(textureKey, packTree(texture));
            QVERIFY(!archives.value(addonKey).isEmpty() && !archives.value(textureKey).isEmpty());
            r.items << toCompressClass({1, nameFromNative(n), {}, {}, {}, addonKey, {}})
                    << toCompressClass({4, nameFromNative(n), {}, {}, {}, textureKey, {}});
            const QByteArray folder = "Interface/AddOns/" + n;
            put(expected, folder + "/" + n + ".toc", "## Title: new " + n + "\n");
            put(expected, folder + "/new/" + n + ".lua", "new lua " + n);
            put(expected, folder + "/version2.txt", marker);
            put(expected, "Interface/" + n + "/new " + n + ".blp", "new texture " + n);
            put(expected, "Interface/" + n + "/version2.txt", marker);
        }
        serveArchives(m_hosts->primary, kAddresses, archives);
        const RestoreResult result = run(r);
        QVERIFY2(result.ok(), qPrintable(result.notice));
        QVERIFY2(gameTree(m_root) == expected, qPrintable(treeDiff(expected, gameTree(m_root))));
    }

    // A restore whose targets carry such names (the journal records them), killed at every
    // step of its swap, of its undo and of its clean-up, then repaired: the folder is the old
    // one or the new one byte for byte, and nothing is left behind.
    void aKilledRestoreRepairsWhole_data()
    {
        QTest::addColumn<bool>("refuseLast");
        QTest::newRow("swap") << false;
        QTest::newRow("undo of all but the last move") << true;
    }

    void aKilledRestoreRepairsWhole()
    {
        QFETCH(bool, refuseLast);
        // Archives of plain names, so that only the targets' names are put to the test.
        QList<BackupItem> items{{4, nameFromNative(kNames.at(1)), {}, {}, {}, "k/t.tbz", {{"new.blp", "new texture"}}}};
        RestoreRequest r;
        r.clientVersionType = ClientType::V112;
        r.backupFirst = false;
        r.addons = false;
        r.fonts = false;
        // A texture folder no item names, with a backslash in its name: it goes aside with
        // the others, its name journalled as it stands.
        Tree game = fixtureTree();
        put(game, "Interface/OldTex\\b/old.blp", "old texture");
        QVERIFY(writeTree(m_root, game));
        const Tree old = gameTree(m_root);
        Tree expected = old;
        for (const QByteArray& n : kNames) {
            const QString name = nameFromNative(n);
            items.append({2, "SavedVariables", name, {}, {}, "k/sv.tbz", {{"new.lua", "new account sv"}}});
            items.append({3, name, name, name, name, "k/ch.tbz",
                          {{"SavedVariables/new.lua", "new character sv"}, {"layout-local.txt", "new layout"}}});
            items.append({6, "macros-cache.txt", name, {}, {}, "k/m.tbz", {{"macros-cache.txt", "new macros"}}});
            r.accounts << name;
            for (const QByteArray& key : old.keys()) {
                if (key.startsWith("Interface/" + n + "/") || key.startsWith("WTF/Account/" + n + "/SavedVariables/")
                    || key.startsWith("WTF/Account/" + n + "/" + n + "/" + n + "/SavedVariables/"))
                    expected.remove(key);
            }
            expected.remove("Interface/" + n);
            const QByteArray account = "WTF/Account/" + n;
            put(expected, account + "/SavedVariables/new.lua", "new account sv");
            put(expected, account + "/" + n + "/" + n + "/SavedVariables/new.lua", "new character sv");
            put(expected, account + "/" + n + "/" + n + "/layout-local.txt", "new layout");
            put(expected, account + "/macros-cache.txt", "new macros");
        }
        put(expected, "Interface/" + kNames.at(1) + "/new.blp", "new texture");
        expected.remove("Interface/OldTex\\b/old.blp");
        expected.remove("Interface/OldTex\\b");
        QVERIFY(QDir().mkpath(getBackupRecoverTempDir()));
        for (const BackupItem& item : std::as_const(items)) {
            r.items << toCompressClass(item);
            const QByteArray archive = packItem(item);
            QVERIFY(!archive.isEmpty());
            writeBytes(getBackupRecoverTempDir() + "/" + awsKeyToFilename(item.key), archive);
        }
        const QString requestFile = m_dir->path() + QStringLiteral("/request.json");
        writeBytes(requestFile, QJsonDocument(requestToJson(r)).toJson());
        const QString clientPath = nameFromNative(m_root + "/Wow.exe");

        // The whole run first: its moves bound the steps.
        const auto runner = [&](const QString& step, int refused) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList args{requestFile, clientPath, step};
            if (refused >= 0)
                args << QStringLiteral("--refuse") << QString::number(refused);
            child.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER), args);
            if (!child.waitForFinished(60000)) {
                child.kill();
                child.waitForFinished();
                return -2;
            }
            return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
        };
        const auto reset = [&] {
            removeRawTree(m_root);
            QVERIFY(makeRawPath(m_root));
            QVERIFY(writeTree(m_root, game));
        };
        // The whole run first, here: its moves bound the steps.
        int moves = 0;
        {
            std::optional<RestoreResult> result;
            QObject context;
            RestoreRun* run = RestoreEngine::instance().start(r);
            connect(run, &RestoreRun::progress, &context, [&moves](RestorePhase p, int, int total) {
                if (p == RestorePhase::Swapping)
                    moves = total;
            });
            connect(run, &RestoreRun::finished, &context, [&result](const RestoreResult& res) { result = res; });
            QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
            QVERIFY2(result->ok(), qPrintable(result->notice));
        }
        QVERIFY2(gameTree(m_root) == expected, qPrintable(treeDiff(expected, gameTree(m_root))));
        QVERIFY(moves > 3 * kNames.size());
        const int refused = refuseLast ? moves - 1 : -1;
        int kills = 0;
        for (const QString& step : {QStringLiteral("journal"), QStringLiteral("moved"), QStringLiteral("committed"),
                                    QStringLiteral("undone"), QStringLiteral("reverted"), QStringLiteral("cleaned")}) {
            for (int index = 0; index < moves + 2; ++index) {
                reset();
                if (runner(step + QLatin1Char(':') + QString::number(index), refused) != -1)
                    break;   // the step has no such index in this run
                ++kills;
                const bool committed = !refuseLast && (step == QLatin1String("committed") || step == QLatin1String("cleaned"));
                const QString where = QStringLiteral("killed at %1:%2").arg(step).arg(index);
                QVERIFY2(restore::repairGameFolder(nameFromNative(m_root)), qPrintable(where));
                const Tree& wanted = committed ? expected : old;
                QVERIFY2(gameTree(m_root) == wanted, qPrintable(where + "\n" + treeDiff(wanted, gameTree(m_root))));
                struct stat st;
                QVERIFY2(::lstat((m_root + "/.zorvu-restore").constData(), &st) != 0, qPrintable(where));
                QVERIFY2(readRawTree(m_root + "/.zorvu-leftovers").isEmpty(), qPrintable(where));
            }
        }
        QVERIFY2(kills >= (refuseLast ? refused + 3 : moves + 4), qPrintable(QString::number(kills)));
    }

private:
    void useGameFolder(const QByteArray& root)
    {
        m_game = root;
        Store::getInstance().setString(StoreKeys::clientPath_112, nameFromNative(root + "/Wow.exe"));
    }

    // Scans the folder as the upload dialog does, builds its jobs and packs each; the items
    // a backup record then lists, each under a key of its own.
    bool uploadPacks(QList<CompressClass>* items, QMap<QString, QByteArray>* archives, bool keysByName = false)
    {
        const QString root = nameFromNative(m_root);
        UploadSources sources;
        sources.clientFolder = root;
        sources.tempDir = m_dir->path() + QStringLiteral("/upload");
        for (const AddonsRef& addon : AddonsClass::scanAddonsFolder(root + "/Interface/AddOns", ClientType::V112).value)
            sources.addons << *addon;
        sources.accounts = WtfClass::scanWtf(root).value.accounts;
        sources.textures = TextureClass::scanTextures(root).value;
        sources.fonts = FontsClass::scanFonts(root).value;
        const QList<CompressClass> jobs = buildUploadJobs(sources);
        // Per name: an add-on, a texture, a font, and an account's saved variables, macro
        // cache and character.
        if (jobs.size() != 6 * kNames.size()) {
            qWarning() << "upload jobs:" << jobs.size();
            return false;
        }
        for (int i = 0; i < jobs.size(); ++i) {
            CompressClass item = jobs.at(i);
            QDir().mkpath(QFileInfo(item.archivePath).absolutePath());
            const PackResult packed = packTarBz2(item.sourcePath, item.archivePath, item.maxFileSize);
            if (!packed.ok) {
                qWarning() << "packing" << shownName(item.sourcePath) << packed.error;
                return false;
            }
            QFile f(item.archivePath);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            item.awsKey = keysByName ? QStringLiteral("u/%1/").arg(i) + item.archiveName : QStringLiteral("u/%1.tbz").arg(i);
            archives->insert(item.awsKey, f.readAll());
            *items << item;
        }
        return true;
    }

    // The safety copy of a top folder of the game folder, unpacked; a tree naming the failure
    // when there is none or it does not unpack.
    Tree unpackedSafetyCopy(const QByteArray& folder)
    {
        QString copy;
        for (const QByteArray& name : readRawTree(m_game).keys()) {
            if (name.startsWith("Zorvu备份 " + folder + " "))
                copy = nameFromNative(m_game + '/' + name);
        }
        if (copy.isEmpty())
            return {{"no safety copy of " + folder, {}}};
        QTemporaryDir out;
        const ExtractResult unpacked = extractTarBz2ToDIr(copy, out.path());
        const Tree copied = readRawTree(QFile::encodeName(out.path()));
        removeRawTree(QFile::encodeName(out.path()));
        if (!unpacked.ok)
            return {{"not unpacked: " + unpacked.summary().toUtf8(), {}}};
        return copied;
    }

    // Each archive stored under a plain name, its address handed out for its key: a key that
    // carries a name's bytes makes no web address of its own.
    void serveUnderPlainNames(const QMap<QString, QByteArray>& archives)
    {
        FakeService& host = m_hosts->primary;
        host.enableStorage(QStringLiteral("/store/"));
        QHash<QString, QString> stored;
        for (auto it = archives.cbegin(); it != archives.cend(); ++it) {
            stored.insert(it.key(), QStringLiteral("/store/%1.tbz").arg(stored.size()));
            host.putObject(stored.value(it.key()), it.value());
        }
        host.onRequest("POST", kAddresses, [base = host.baseUrl(), stored](const FakeRequest& req) {
            QJsonArray content;
            for (const QJsonValue& v : QJsonDocument::fromJson(req.body).array()) {
                const QString key = v.toObject().value("aws_key").toString();
                if (stored.contains(key))
                    content.append(QJsonObject{{"aws_key", key}, {"download_url", base + stored.value(key) + "?X-Amz-Signature=s1"}});
            }
            return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", content}});
        });
    }

    RestoreResult run(const RestoreRequest& r)
    {
        std::optional<RestoreResult> result;
        QObject context;
        RestoreRun* started = RestoreEngine::instance().start(r);
        connect(started, &RestoreRun::finished, &context, [&result](const RestoreResult& res) { result = res; });
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 120000)) {
            RestoreResult timedOut;
            timedOut.notice = QStringLiteral("no result in time");
            return timedOut;
        }
        // Nothing of the run stays behind: no working folder, nothing set aside for later.
        struct stat st;
        const bool working = ::lstat((m_game + "/.zorvu-restore").constData(), &st) == 0;
        const Tree leftovers = readRawTree(m_game + "/.zorvu-leftovers");
        if (working || !leftovers.isEmpty()) {
            RestoreResult leftBehind;
            leftBehind.notice = QStringLiteral("left behind (%1):\n").arg(result->notice)
                + (working ? QStringLiteral(".zorvu-restore\n") : QString()) + treeDiff({}, leftovers);
            return leftBehind;
        }
        return *result;
    }

    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_root;   // the fixture folder
    QByteArray m_game;   // the folder the client path names
};

QTEST_GUILESS_MAIN(TestByteNames)
#include "tst_byte_names.moc"
