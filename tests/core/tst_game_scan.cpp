/*
 * Tests the game-folder scanners against fixture trees built with GameFolder. Most cases store the
 * fixture's executable as the V112 client path, run an asynchronous scan through waitScan, and
 * check the accounts, realms, characters, fonts and texture folders it reports, or an error naming
 * the path that failed. The scanners take no folder argument here: clearing the stored path makes
 * each of them return nothing. Other cases call findFile, the ElvUI profile-key rewrite and the
 * synchronous scan functions directly on temporary folders. The last cases check that upload jobs
 * are built from names whose bytes are not UTF-8.
 */
#include "core/archive/archive_jobs.h"
#include "core/files/native_names.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"
#include "core/settings/store.h"
#include "gamedata_wait.h"
#include "support/game_folder.h"
#include "support/raw_tree.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Selects the V112 client and stores the fixture's executable under that client's path key; every
// asynchronous scan below finds the game folder only through this setting.
void useScannedClient(const GameFolder& game)
{
    setCurrentClientVersionType(ClientType::V112);
    Store::getInstance().setString(StoreKeys::clientPath_112, game.exePath());
}

// Reduces entries to bare file names and sorts them, so comparisons do not depend on the order in
// which the scanner lists the folder.
QStringList names(const QFileInfoList& list)
{
    QStringList out;
    for (const QFileInfo& info : list)
        out << info.fileName();
    out.sort();
    return out;
}

// A file that cannot be opened yields the marker text instead of an empty array, so a failed
// QCOMPARE cannot be mistaken for an empty file.
QByteArray readGameFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestGameScan : public QObject {
    Q_OBJECT
private slots:
    void wtfTree()
    {
        GameFolder game;
        // Hero has the default character files and Alt only camera-settings.txt, and both count.
        // NotAChar and Nobody have no files and are not characters. ONLYSV has only
        // SavedVariables, and the loose files under Account are neither accounts nor realms.
        game.account(QStringLiteral("ACC1"))
            .character(QStringLiteral("ACC1"), QStringLiteral("RealmA"), QStringLiteral("Hero"))
            .character(QStringLiteral("ACC1"), QStringLiteral("RealmA"), QStringLiteral("Alt"),
                       {QStringLiteral("camera-settings.txt")})
            .character(QStringLiteral("ACC1"), QStringLiteral("RealmA"), QStringLiteral("NotAChar"), {})
            .character(QStringLiteral("ACC1"), QStringLiteral("Empty"), QStringLiteral("Nobody"), {})
            .savedVariables(QStringLiteral("ACC1"), QStringLiteral("X.lua"), "x")
            .realm(QStringLiteral("ACC1"), QStringLiteral("savedvariables"))
            .file(QStringLiteral("WTF/Account/ACC1/stray.txt"))
            // Only a SavedVariables folder: not an account.
            .account(QStringLiteral("ONLYSV"), {})
            .savedVariables(QStringLiteral("ONLYSV"), QStringLiteral("Y.lua"), "y")
            .account(QStringLiteral("ACC2"), {QStringLiteral("macros-cache.txt")})
            .file(QStringLiteral("WTF/Account/file.wtf"));
        useScannedClient(game);

        // waitScan hands the loader a callback and returns what that callback delivered; the
        // QVERIFY below checks that a result arrived before ok() or error are read.
        const auto scanned = waitScan<Scanned<Wtf>>([](auto cb) { WtfClass::loadWtf(nullptr, cb); });
        QVERIFY(scanned);
        QVERIFY2(scanned->ok(), qPrintable(scanned->error));
        QMap<QString, WtfAccount> accounts;
        for (const WtfAccount& account : scanned->value.accounts)
            accounts.insert(account.name, account);
        // QMap keeps its keys sorted, so the expected list is alphabetical whatever order the scan
        // reports; ONLYSV is absent because a SavedVariables folder alone does not make an
        // account.
        QCOMPARE(accounts.keys(), (QStringList{QStringLiteral("ACC1"), QStringLiteral("ACC2")}));

        const WtfAccount acc1 = accounts.value(QStringLiteral("ACC1"));
        // A fresh scan reports size 0 and marks the account as selected.
        QCOMPARE(acc1.size, 0);
        QVERIFY(acc1.selected);
        QCOMPARE(acc1.dir.filePath(), game.path(QStringLiteral("WTF/Account/ACC1")));
        QMap<QString, QStringList> realms;
        for (const WtfAccountServer& server : acc1.servers) {
            QStringList characters = server.characters;
            characters.sort();
            realms.insert(server.name, characters);
        }
        // Empty is listed as a realm although its only subfolder has no character files. The
        // lower-case savedvariables folder also counts as a realm, but the SavedVariables folder
        // written by savedVariables does not.
        QCOMPARE(realms.keys(), (QStringList{QStringLiteral("Empty"), QStringLiteral("RealmA"),
                                             QStringLiteral("savedvariables")}));
        QCOMPARE(realms.value(QStringLiteral("RealmA")), (QStringList{QStringLiteral("Alt"), QStringLiteral("Hero")}));
        QVERIFY(realms.value(QStringLiteral("Empty")).isEmpty());
        // ACC2 counts as an account through macros-cache.txt alone, yet has no realm folders.
        QVERIFY(accounts.value(QStringLiteral("ACC2")).servers.isEmpty());
    }

    void wtfMissingCreatesNothing()
    {
        GameFolder game;
        useScannedClient(game);
        const auto scanned = waitScan<Scanned<Wtf>>([](auto cb) { WtfClass::loadWtf(nullptr, cb); });
        QVERIFY(scanned && scanned->ok());
        QVERIFY(scanned->value.accounts.isEmpty());
        // Unlike the fonts and texture scans, the WTF scan leaves a missing WTF folder absent.
        QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("WTF"))));

        // With the client path cleared, every scanner returns an empty result with no error, and
        // the fonts path is empty rather than a folder under some default root.
        Store::getInstance().setString(StoreKeys::clientPath_112, QString());
        const auto none = waitScan<Scanned<Wtf>>([](auto cb) { WtfClass::loadWtf(nullptr, cb); });
        QVERIFY(none && none->ok() && none->value.accounts.isEmpty());
        QVERIFY(FontsClass::getDirPath().isEmpty());
        const auto textures = waitScan<Scanned<QFileInfoList>>([](auto cb) { TextureClass::loadTexture(nullptr, cb); });
        QVERIFY(textures && textures->ok() && textures->value.isEmpty());
    }

    void fontsAndTextures()
    {
        GameFolder game;
        game.font(QStringLiteral("ARIALN.TTF"))
            .font(QStringLiteral("frizqt__.ttf"))
            .font(QStringLiteral("readme.txt"))
            .folder(QStringLiteral("Fonts/dir.ttf"))
            .folder(QStringLiteral("Interface/AddOns"))
            .folder(QStringLiteral("Interface/addons"))
            .texture(QStringLiteral("Cursor"))
            .file(QStringLiteral("Interface/loose.blp"));
        useScannedClient(game);

        const auto fonts = waitScan<Scanned<QFileInfoList>>([](auto cb) { FontsClass::loadFonts(nullptr, cb); });
        QVERIFY(fonts && fonts->ok());
        // Only .ttf files directly inside Fonts are fonts, matched in either case; readme.txt and
        // the folder named dir.ttf are skipped.
        QCOMPARE(names(fonts->value), (QStringList{QStringLiteral("ARIALN.TTF"), QStringLiteral("frizqt__.ttf")}));

        const auto textures = waitScan<Scanned<QFileInfoList>>([](auto cb) { TextureClass::loadTexture(nullptr, cb); });
        QVERIFY(textures && textures->ok());
        // Textures are the folders under Interface: the loose .blp file is skipped, and only the
        // exact-case AddOns folder is left out, so addons is listed.
        QCOMPARE(names(textures->value), (QStringList{QStringLiteral("Cursor"), QStringLiteral("addons")}));
    }

    void scannersCreateTheirFolders()
    {
        GameFolder game;
        useScannedClient(game);
        // getDirPath creates the Fonts folder as a side effect, as the isDir check below shows.
        QCOMPARE(FontsClass::getDirPath(), game.path(QStringLiteral("Fonts")));
        QVERIFY(QFileInfo(game.path(QStringLiteral("Fonts"))).isDir());
        const auto textures = waitScan<Scanned<QFileInfoList>>([](auto cb) { TextureClass::loadTexture(nullptr, cb); });
        QVERIFY(textures && textures->ok() && textures->value.isEmpty());
        // The texture scan likewise creates a missing Interface folder and reports it empty.
        QVERIFY(QFileInfo(game.path(QStringLiteral("Interface"))).isDir());
    }

    void unlistableFolderFails()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not stop root from listing a folder");
        GameFolder game;
        game.account(QStringLiteral("ACC1")).character(QStringLiteral("ACC1"), QStringLiteral("R"), QStringLiteral("C"));
        game.font(QStringLiteral("a.ttf"));
        useScannedClient(game);
        const QString account = game.path(QStringLiteral("WTF/Account/ACC1"));
        const QString fonts = game.path(QStringLiteral("Fonts"));
        QVERIFY(QFile::setPermissions(account, QFileDevice::ReadOwner));   // no search: markers untestable
        // Write and search but no read, so the Fonts folder can be entered but not listed.
        QVERIFY(QFile::setPermissions(fonts, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const auto wtf = waitScan<Scanned<Wtf>>([](auto cb) { WtfClass::loadWtf(nullptr, cb); });
        const auto fontScan = waitScan<Scanned<QFileInfoList>>([](auto cb) { FontsClass::loadFonts(nullptr, cb); });
        // Permissions are restored before any QVERIFY can return early, so the temporary tree can
        // still be removed whatever the scans returned.
        QFile::setPermissions(account, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(fonts, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(wtf && fontScan);
        QVERIFY(!wtf->ok());
        // Each failed scan must name the folder it could not handle in its error text.
        QVERIFY2(wtf->error.contains(account), qPrintable(wtf->error));
        QVERIFY(!fontScan->ok());
        QVERIFY2(fontScan->error.contains(fonts), qPrintable(fontScan->error));
    }

    // Works for root too: a path that is a file where a folder belongs cannot be listed, and a
    // marker that is a link loop cannot be tested.
    void brokenTreesFail()
    {
        GameFolder game;
        // Fonts and Interface are plain files where folders belong, and the character below gets
        // no marker files of its own.
        game.file(QStringLiteral("Fonts"), "not a folder")
            .file(QStringLiteral("Interface"), "not a folder")
            .account(QStringLiteral("ACC1"))
            .character(QStringLiteral("ACC1"), QStringLiteral("R"), QStringLiteral("C"), {});
        const QString marker = game.path(QStringLiteral("WTF/Account/ACC1/R/C/AddOns.txt"));
        // Creates a link that points to its own path, so resolving the marker loops and it can be
        // tested neither as a file nor as absent.
        QVERIFY(QFile::link(marker, marker));
        useScannedClient(game);

        const auto wtf = waitScan<Scanned<Wtf>>([](auto cb) { WtfClass::loadWtf(nullptr, cb); });
        QVERIFY(wtf);
        QVERIFY(!wtf->ok());
        QVERIFY2(wtf->error.contains(marker), qPrintable(wtf->error));
        const auto fonts = waitScan<Scanned<QFileInfoList>>([](auto cb) { FontsClass::loadFonts(nullptr, cb); });
        QVERIFY(fonts && !fonts->ok());
        QVERIFY2(fonts->error.contains(game.path(QStringLiteral("Fonts"))), qPrintable(fonts->error));
        const auto textures = waitScan<Scanned<QFileInfoList>>([](auto cb) { TextureClass::loadTexture(nullptr, cb); });
        QVERIFY(textures && !textures->ok());
        QVERIFY2(textures->error.contains(game.path(QStringLiteral("Interface"))), qPrintable(textures->error));

        // The add-on load must also fail with an empty list when Interface is a file, and must
        // leave no entry for this client's executable in the client-path map.
        const auto addons = loadAddonsNow(true);
        QVERIFY(addons);
        QVERIFY(!addons->error.isEmpty());
        QVERIFY(addons->list->isEmpty());
        QVERIFY(!AddonsClass::addonsClientPathMap().contains(game.exePath()));
    }

    void findFileFollowsLinksWithoutLooping()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/SavedVariables");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/a/b")));
        QVERIFY(QFile::link(root, root + QStringLiteral("/a/b/loop")));
        QVERIFY(QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/a/b/up")));
        // loop points back at the root and up at a parent, so a walk that followed links without
        // checking would never end; the search must end with nothing found.
        QVERIFY(!findFile(root).has_value());

        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/elsewhere")));
        QFile file(dir.path() + QStringLiteral("/elsewhere/ElvUI.lua"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Once a linked folder holds ElvUI.lua, the file is found through the link, and the
        // returned path keeps the link's name rather than the target's.
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/elsewhere"), root + QStringLiteral("/a/linked")));
        const auto found = findFile(root);
        QVERIFY(found.has_value());
        QVERIFY(found->endsWith(QLatin1String("/linked/ElvUI.lua")));
        // A root that does not exist gives no result.
        QVERIFY(!findFile(dir.path() + QStringLiteral("/missing")).has_value());
    }

    void elvUIGolden()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/SavedVariables/ElvUI.lua");
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/SavedVariables")));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The Old - Far line has spaces around the equals sign and the Other line none, so the
        // expected output shows which lines the rewrite touches.
        out.write("ElvDB = {\n"
                  "[\"profileKeys\"] = {\n"
                  "[\"Old - Far\"] = \"Old - Far\",\n"
                  "[\"Other - Far\"]=\"Default\",\n"
                  "},\n"
                  "}\n");
        out.close();

        QString error;
        // Copies the Old - Far profile key to Neu - Near; the lines come back as key=value without
        // spaces, and one blank line is added at the end.
        QVERIFY2(WtfClass::elvUI(dir.path(), QStringLiteral("Neu"), QStringLiteral("Near"), QStringLiteral("Old"),
                                 QStringLiteral("Far"), &error),
                 qPrintable(error));
        const QByteArray once = "ElvDB = {\n"
                                "[\"profileKeys\"] = {\n"
                                "[\"Neu - Near\"]=\"Old - Far\",\n"
                                "[\"Old - Far\"]=\"Old - Far\",\n"
                                "[\"Other - Far\"]=\"Default\",\n"
                                "},\n"
                                "}\n"
                                "\n";
        QCOMPARE(readGameFile(file), once);

        QVERIFY(WtfClass::elvUI(dir.path(), QStringLiteral("Neu"), QStringLiteral("Near"), QStringLiteral("Old"),
                                QStringLiteral("Far"), &error));
        // Running it again adds a second identical Neu - Near line and another blank line at the
        // end, and the expected bytes record exactly that.
        const QByteArray twice = "ElvDB = {\n"
                                 "[\"profileKeys\"] = {\n"
                                 "[\"Neu - Near\"]=\"Old - Far\",\n"
                                 "[\"Neu - Near\"]=\"Old - Far\",\n"
                                 "[\"Old - Far\"]=\"Old - Far\",\n"
                                 "[\"Other - Far\"]=\"Default\",\n"
                                 "},\n"
                                 "}\n"
                                 "\n"
                                 "\n";
        QCOMPARE(readGameFile(file), twice);

        // No ElvUI file: nothing written, no failure.
        QTemporaryDir empty;
        QVERIFY(WtfClass::elvUI(empty.path(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                QStringLiteral("d"), &error));
        // The folder stays empty, so not even SavedVariables was created.
        QVERIFY(QDir(empty.path()).isEmpty());
    }

    // Names that are not UTF-8 (GBK bytes kept by an unpacking tool, stray bytes) are
    // scanned like any others, and each gets its upload job, sourced at its own bytes.
    void namesThatAreNotUtf8GetUploadJobs()
    {
        GameFolder game;
        // The root is kept as native bytes so fixture names can be built and written byte for byte
        // with writeRaw.
        const QByteArray root = QFile::encodeName(game.root());
        // Runs on every exit from the test, including the early return of a failed QVERIFY.
        const auto cleanUp = qScopeGuard([&] {
            for (const char* top : {"/WTF", "/Fonts", "/Interface"})
                removeRawTree(root + top);
        });
        const QByteArray gbk = "\xcb\xb5\xc3\xf7";
        const QByteArray account = root + "/WTF/Account/" + gbk;
        QVERIFY(writeRaw(account + "/config-cache.wtf", "c"));
        QVERIFY(writeRaw(account + "/macros-cache.txt", "m"));
        QVERIFY(writeRaw(account + "/SavedVariables/" + gbk + ".lua", "sv"));
        // The realm with bytes ff fe holds one character with layout-local.txt, and one folder
        // with only readme, which is not a character.
        QVERIFY(writeRaw(account + "/\xff\xfe/J\xe4ger/layout-local.txt", "l"));
        QVERIFY(writeRaw(account + "/\xff\xfe/Not\xff/readme", "not a character"));
        QVERIFY(writeRaw(root + "/Fonts/" + gbk + ".ttf", "font"));
        QVERIFY(writeRaw(root + "/Interface/\xff\xfe/t.blp", "texture"));
        QVERIFY(writeRaw(root + "/Interface/AddOns/" + gbk + "/" + gbk + ".toc", "## Title: GBK\n"));
        QVERIFY(writeRaw(root + "/Interface/AddOns/" + gbk + "/" + gbk + ".lua", "code"));

        // Scans the root passed in directly instead of going through the stored client path.
        const Scanned<Wtf> wtf = WtfClass::scanWtf(game.root());
        QVERIFY2(wtf.ok(), qPrintable(wtf.error));
        QCOMPARE(wtf.value.accounts.size(), 1);
        const WtfAccount& scanned = wtf.value.accounts.first();
        // nativeName gives back the bytes behind each decoded name, so these checks compare exact
        // bytes rather than display text.
        QCOMPARE(nativeName(scanned.name), gbk);
        QCOMPARE(nativeName(scanned.dir.filePath()), account);
        QCOMPARE(scanned.servers.size(), 1);
        QCOMPARE(nativeName(scanned.servers.first().name), QByteArray("\xff\xfe"));
        QCOMPARE(scanned.servers.first().characters.size(), 1);
        QCOMPARE(nativeName(scanned.servers.first().characters.first()), QByteArray("J\xe4ger"));

        UploadSources sources;
        sources.clientFolder = game.root();
        sources.tempDir = game.path(QStringLiteral("temp"));
        sources.accounts = wtf.value.accounts;
        // scanAddonsFolder returns references; each add-on is copied into the plain list that
        // UploadSources holds.
        for (const AddonsRef& addon : AddonsClass::scanAddonsFolder(game.path(QStringLiteral("Interface/AddOns")),
                                                                    ClientType::V112).value)
            sources.addons << *addon;
        sources.textures = TextureClass::scanTextures(game.root()).value;
        sources.fonts = FontsClass::scanFonts(game.root()).value;
        QCOMPARE(sources.addons.size(), 1);
        QCOMPARE(sources.addons.first().title, QStringLiteral("GBK"));

        QStringList made;
        for (const CompressClass& job : buildUploadJobs(sources)) {
            // Records type, archive name in hex and source path relative to the root, so names
            // that are not UTF-8 compare exactly.
            made << QStringLiteral("%1 %2 %3").arg(job.type).arg(QString::fromLatin1(nativeName(job.archiveName).toHex()),
                                                   QString::fromLatin1(nativeName(job.sourcePath).mid(root.size())));
            // The archive's own file is named as shown; the name itself keeps its bytes.
            QCOMPARE(job.archivePath, sources.tempDir + QLatin1Char('/') + shownName(job.archiveName));
        }
        const auto hex = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); };
        const auto job = [&](int type, const QByteArray& name, const QByteArray& source) {
            return QStringLiteral("%1 %2 %3").arg(type).arg(hex(name), QString::fromLatin1(source));
        };
        // Jobs in order: the add-on (1), the account's SavedVariables (2), macros cache (6), the
        // character (3), the texture folder (4) and the font (5). config-cache.wtf gets no job of
        // its own. The hyphen in macros-cache becomes an underscore, and realm and character bytes
        // are joined with underscores.
        QCOMPARE(made, QStringList({
            job(1, "addons_" + gbk + ".tbz", "/Interface/AddOns/" + gbk),
            job(2, "wtf_" + gbk + "_SavedVariables.tbz", "/WTF/Account/" + gbk + "/SavedVariables"),
            job(6, "wtf_" + gbk + "_macros_cache.tbz", "/WTF/Account/" + gbk + "/macros-cache.txt"),
            job(3, "wtf_" + gbk + "_\xff\xfe_J\xe4ger.tbz", "/WTF/Account/" + gbk + "/\xff\xfe/J\xe4ger"),
            job(4, "textures_\xff\xfe.tbz", "/Interface/\xff\xfe"),
            job(5, "fonts_" + gbk + ".ttf.tbz", "/Fonts/" + gbk + ".ttf"),
        }));
    }

    // The profile step rewrites only the lines it copies; bytes that are not UTF-8 stay,
    // in the file's own content and in a character's name.
    void elvUIKeepsBytes()
    {
        QTemporaryDir dir;
        // The ElvUI file sits in a subfolder of SavedVariables whose name is not UTF-8, so the
        // search has to descend through it.
        const QByteArray folder = QFile::encodeName(dir.path()) + "/SavedVariables/\xcb\xb5";
        const QByteArray file = folder + "/ElvUI.lua";
        QVERIFY(writeRaw(file, "-- \xff\xfe \xcb\xb5\xc3\xf7\r\n"
                               "[\"Old - Far\"] = \"Old \xe4\",\n"
                               "[\"Other\xa7\"]=\"x\"\n"));
        QString error;
        // nameFromNative turns the character's raw bytes into a QString, and the written key must
        // come back carrying those same bytes.
        QVERIFY2(WtfClass::elvUI(dir.path(), nameFromNative("J\xe4ger"), QStringLiteral("Near"), QStringLiteral("Old"),
                                 QStringLiteral("Far"), &error),
                 qPrintable(error));
        // Only the Old - Far line is copied and rewritten. The comment line keeps its bytes and
        // its CRLF, the Other line is untouched, and one newline is appended.
        QCOMPARE(readRaw(file), QByteArray("-- \xff\xfe \xcb\xb5\xc3\xf7\r\n"
                                           "[\"J\xe4ger - Near\"]=\"Old \xe4\",\n"
                                           "[\"Old - Far\"]=\"Old \xe4\",\n"
                                           "[\"Other\xa7\"]=\"x\"\n"
                                           "\n"));
    }
};

QTEST_GUILESS_MAIN(TestGameScan)
#include "tst_game_scan.moc"
