// The development service, run in this process, against the launcher's own code: a game
// folder backed up through the upload controller comes back byte for byte through the
// restore engine and the real download library; its storage takes only what it signed;
// the backup records follow rename, delete and the slot limit; and a walk through every
// section page of every release raises no notice.

#include "app/feature_pages.h"
#include "app/home_frame.h"
#include "app/router.h"
#include "backup/backup_list_page.h"
#include "backup/upload_controller.h"
#include "backup_routes.h"
#include "core/account/backup_list_mark.h"
#include "core/background_work.h"
#include "core/account/login_state.h"
#include "core/download/native_download.h"
#include "core/files/files.h"
#include "core/files/native_names.h"
#include "core/files/paths.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/built_in.h"
#include "core/net/endpoints.h"
#include "core/net/storage_calls.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "dev_service.h"
#include "launch/family_nav.h"
#include "launch/section_pages.h"
#include "launch/start_page.h"
#include "support/download_fixture.h"
#include "support/fake_service.h"
#include "support/game_folder.h"
#include "support/manifest.h"
#include "support/memory_token_store.h"
#include "support/raw_tree.h"
#include "support/two_hosts.h"
#include "support/upload_scan.h"
#include "ui/app_theme.h"
#include "ui/navigation_view.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zorvu;
using namespace zorvu::test;
using zorvu::app::router;

Q_DECLARE_METATYPE(zorvu::RestoreResult)

namespace {

// What the notices said from its creation on.
struct Notices {
    QSignalSpy spy{&errAlert(), &Notice::notified};
    QStringList texts() const
    {
        QStringList list;
        // The first argument of each emission, as text, in the order they came.
        for (const auto& args : spy)
            list << args.at(0).toString();
        return list;
    }
};

// Deterministic bytes from 0 to 255: the same size and seed always give the same content, so
// restored files can be compared byte for byte.
QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

struct ServiceReply {
    int status = 0;
    QByteArray body;
};

// Unlike call, it sends no token and no content type, so storage addresses are tried exactly as a
// signed-out reader would try them; transfers stalling for 20 s are aborted.
ServiceReply sendToService(const QByteArray& method, const QString& address, const QByteArray& body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(20000);
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    ServiceReply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return result;
}

} // namespace

class TestDevServiceBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<FakeService> m_service;
    // Temporary directory whose storage subfolder holds the archives the service stores; it is
    // removed with the test object.
    QTemporaryDir m_storage;
    QString m_storageFolder;

    // Sets the token used for calls and announces the user through tokenUserNotifier; the wait
    // accepts a change already emitted during loginSuccess as well as one that comes later.
    void signIn()
    {
        setCurrentToken(QStringLiteral("dev-token-10001"));
        TokenMapModel user;
        user.uuid = QStringLiteral("6f1c2d3e-0000-4000-8000-00000000d3e0");
        user.token = QStringLiteral("dev-token-10001");
        user.name = QStringLiteral("演示用户");
        QSignalSpy changed(&tokenUserNotifier(), &TokenUserNotifier::changed);
        tokenUserNotifier().loginSuccess(user);
        QVERIFY(changed.count() > 0 || changed.wait(10000));
    }

    // The user's backups as the list call gives them, fetched anew.
    BackupRows listed()
    {
        setBackupListDirty(true);
        std::optional<BackupListResult> result;
        // Context for the callback; it lives only for this call.
        QObject context;
        backupList(&context, [&](const BackupListResult& r) { result = r; });
        // A timeout and a failed result both give an empty list, which the tests read as no
        // backups.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000) || result->failed)
            return {};
        return result->rows;
    }

    // As the demo user, or as nobody with an empty `token`.
    QJsonObject call(const QString& path, const QByteArray& body = {}, const QByteArray& contentType = "application/json",
                     const QByteArray& token = "dev-token-10001")
    {
        // Always a POST; body, content type and token come from the caller, with the demo token
        // unless an empty one asks as nobody. Gives the reply's JSON object, or an empty object if
        // the reply is not JSON.
        QNetworkAccessManager network;
        QNetworkRequest request(m_service->url(path));
        if (!token.isEmpty())
            request.setRawHeader("authorization", token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        QNetworkReply* reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        // readAll still works here because deleteLater only deletes once an event loop runs again.
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // What the storage holds beyond the demo pictures and archives the service starts with.
    QStringList storedFiles() const
    {
        // Only regular files at the top of the storage folder; names present when init ran are
        // left out, so the count is what the current test stored.
        QStringList files = QDir(m_storageFolder).entryList(QDir::Files);
        files.removeIf([this](const QString& name) { return m_startFiles.contains(name); });
        return files;
    }
    // Taken at the end of init, after the previous test's backups were deleted.
    QStringList m_startFiles;

    // Backs the game folder up through the upload controller; true once the record is saved.
    // `jobs` gets the run's jobs as they ended.
    bool backUp(const QString& root, QList<CompressClass>* jobs = nullptr)
    {
        // Scans the folder, packs and uploads. If saved was emitted inside startCompressUpload,
        // wait would time out, so the spy's count is checked as well.
        UploadController controller(scanForUpload(root));
        QSignalSpy saved(&controller, &UploadController::saved);
        controller.startCompressUpload();
        const bool ok = saved.wait(120000) || saved.count() > 0;
        if (jobs)
            *jobs = controller.jobs();
        return ok;
    }

    // The items of the one backup the user has, read as the backup list reads them.
    QList<CompressClass> onlyBackupItems()
    {
        const BackupRows rows = listed();
        // Empty unless exactly one backup exists, so a leftover record shows up as a missing item
        // list.
        if (rows.size() != 1)
            return {};
        QList<CompressClass> items;
        for (const QJsonValue& v : rows.first()->value("infos").toArray())
            items << recordItemOf(v.toObject().toVariantMap());
        return items;
    }

    // Restores every item into the game folder of the 1.12.1 client path given.
    RestoreResult restoreAll(const QString& exePath, const QList<CompressClass>& items, const QStringList& accounts)
    {
        // The engine finds the game folder through the stored client path, so it is set before the
        // run starts.
        Store::getInstance().setString(StoreKeys::clientPath_112, exePath);
        RestoreRequest request;
        request.clientVersionType = ClientType::V112;
        request.items = items;
        request.accounts = accounts;
        request.backupFirst = false;
        RestoreRun* run = RestoreEngine::instance().start(request);
        // A run that does not start, or does not finish within 120 s, gives a default
        // RestoreResult.
        if (!run)
            return {};
        QSignalSpy finished(run, &RestoreRun::finished);
        if (!finished.wait(120000) && finished.isEmpty())
            return {};
        return finished.first().first().value<RestoreResult>();
    }

    // Every service call's body is UTF-8 text without a lone-surrogate escape.
    void verifyBodiesAreText()
    {
        for (const FakeRequest& r : m_service->requests()) {
            // Only /api/ calls are checked; PUTs to storage carry archive bytes.
            if (!r.path.startsWith("/api/"))
                continue;
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(r.body);
            QVERIFY2(!utf8.hasError(), qPrintable(r.path));
            QVERIFY2(!text.contains("\\udc", Qt::CaseInsensitive), qPrintable(r.path + ' ' + text));
        }
    }

    static bool settled()
    {
        // No API call in flight and no background task running: after this point, counts of
        // requests and notices stop changing.
        return getApiDio().activeCalls() == 0 && backgroundPool().activeThreadCount() == 0;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<RestoreResult>();
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
        // The program folder must be valid before polling starts and any restore runs.
        QVERIFY(m_program->isValid());
        startPolling();
        QVERIFY(m_storage.isValid());
        m_storageFolder = m_storage.filePath("storage");

        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->isListening());
        // The service answers at m_service's base URL and keeps its files in m_storageFolder.
        registerDevService(*m_service, m_service->baseUrl(), m_storageFolder);
        // Primary and fallback both point at the one service; the timeouts are then widened before
        // the settings are applied.
        NetSettings s = fakeNetSettings(*m_service, *m_service);
        // Generous: packing and uploads share a machine that may be busy.
        s.apiTimeouts = {20000, 20000};
        setNetSettings(s);
        setEndpointIndex(1);
        setCurrentClientVersionType(ClientType::V112);
        // An empty token store; signIn then fills it with the demo user's token.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        signIn();
    }

    void init()
    {
        // Every test starts without backups.
        for (const BackupRow& row : listed())
            call("/api/backup/delete", "backup_id=" + QByteArray::number(row->value("id").toInteger()),
                 "application/x-www-form-urlencoded");
        QVERIFY(listed().isEmpty());
        // Taken after the deletes, so files the service starts with, and any still named by
        // nothing, drop out of storedFiles.
        m_startFiles = QDir(m_storageFolder).entryList(QDir::Files);
    }

    void aBackupComesBackWholeThroughARestore()
    {
        GameFolder game;
        // big.blp is 3 × 1024 × 1024 + 17 = 3145745 bytes of seeded noise, which does not compress
        // away in the archive.
        game.addon(QStringLiteral("Bagnon"), GameFolder::toc({{"Version", "9.1"}}))
            .file(QStringLiteral("Interface/AddOns/Bagnon/media/big.blp"), noise(3 * 1024 * 1024 + 17, 7))
            .addon(QStringLiteral("大脚插件"), GameFolder::toc({{"Version", "2.0"}}))
            .account(QStringLiteral("ACC1"))
            .character(QStringLiteral("ACC1"), QStringLiteral("金色平原"), QStringLiteral("张三"))
            .file(QStringLiteral("WTF/Account/ACC1/金色平原/张三/SavedVariables/Bagnon.lua"), "BagnonDB = {1}")
            .savedVariables(QStringLiteral("ACC1"), QStringLiteral("Bagnon.lua"), "Bagnon = {}")
            .file(QStringLiteral("WTF/Account/ACC1/macros-cache.txt"), "MACRO 1 \"A\"\nEND\n")
            .account(QStringLiteral("ACC2"))
            .character(QStringLiteral("ACC2"), QStringLiteral("影之哀伤"), QStringLiteral("李四"))
            .texture(QStringLiteral("MyTex"), noise(70000, 3))
            .font(QStringLiteral("fzxh.ttf"), noise(20000, 5))
            .file(QStringLiteral("WTF/Config.wtf"), "SET locale \"zhCN\"\n");
        Store::getInstance().setString(StoreKeys::clientPath_112, game.exePath());
        // Manifest of the whole folder before the upload; the restore must return exactly this.
        const Manifest before = manifestOf(game.root());
        Notices notices;

        m_service->clearRequests();
        QList<CompressClass> jobs;
        QVERIFY(backUp(game.root(), &jobs));
        // Names that are UTF-8 go to the service exactly as they always have.
        verifyBodiesAreText();
        const QList<FakeRequest> signing = m_service->requestsTo("/api/backup/upload_sign");
        // One signing call covers every job of the run.
        QCOMPARE(signing.size(), 1);
        // The run's timeKey is read back from the first signed entry and reused to rebuild the
        // expected bodies.
        const QString timeKey = QJsonDocument::fromJson(signing.first().body).array().first()["timeKey"].toString();
        OrderedJsonArray signedKeys;
        SaveReq record;
        record.clientVersionId = ClientType::V112;
        // The expected bodies are rebuilt from the jobs with the launcher's own request types, so
        // both comparisons are byte for byte.
        for (const CompressClass& job : std::as_const(jobs)) {
            signedKeys.append(PostUploadSignReq{timeKey, job.archiveName, job.md5}.toJson());
            record.infos.append({int(job.type), job.awsKey, job.name, job.serverName, job.username, job.charName, job.version});
        }
        QCOMPARE(signing.first().body, signedKeys.toJson());
        QCOMPARE(m_service->requestsTo("/api/backup/save").first().body, record.toJson().toJson());
        // The Chinese add-on name appears in the signing body as plain UTF-8 inside the archive
        // name.
        QVERIFY(signing.first().body.contains("\"addons_大脚插件.tbz\""));

        const BackupRows rows = listed();
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = *rows.first();
        QCOMPARE(row.value("client_version_id").toInt(), ClientType::V112);
        // Per kind: two add-ons, two settings items, one texture and one font.
        QCOMPARE(row.value("addons_num").toInt(), 2);
        QCOMPARE(row.value("wtf_num").toInt(), 2);
        QCOMPARE(row.value("textures_num").toInt(), 1);
        QCOMPARE(row.value("fonts_num").toInt(), 1);
        // One stored archive per item in the record.
        QCOMPARE(storedFiles().size(), row.value("infos").toArray().size());

        // What a player might break before restoring.
        QVERIFY(QDir(game.path("Interface/AddOns/大脚插件")).removeRecursively());
        game.file(QStringLiteral("Interface/AddOns/Bagnon/media/big.blp"), "truncated");
        game.addon(QStringLiteral("Broken"));
        game.file(QStringLiteral("WTF/Account/ACC1/SavedVariables/Bagnon.lua"), "Bagnon = nil");
        QVERIFY(QFile::remove(game.path("WTF/Account/ACC1/金色平原/张三/SavedVariables/Bagnon.lua")));
        game.file(QStringLiteral("WTF/Account/ACC1/macros-cache.txt"), "");
        game.file(QStringLiteral("Interface/MyTex/MyTex.blp"), "changed");
        QVERIFY(QFile::remove(game.path("Fonts/fzxh.ttf")));
        // Confirms the damage changed the manifest, so the final equality cannot pass without the
        // restore.
        QVERIFY(manifestOf(game.root()) != before);

        // Both accounts are restored, from the items as the list reads them.
        const RestoreResult result = restoreAll(game.exePath(), onlyBackupItems(), {QStringLiteral("ACC1"), QStringLiteral("ACC2")});
        QVERIFY2(result.ok(), qPrintable(result.notice));

        const Manifest after = manifestOf(game.root());
        QVERIFY2(after == before, qPrintable(manifestDiff(before, after)));
        // Backup and restore together must raise no notice at all.
        QVERIFY2(notices.texts().isEmpty(), qPrintable(notices.texts().join('\n')));
    }

    // Items whose names are bytes that are not UTF-8 (a stray pair either way round; the GBK
    // of two words, as an unpacking tool leaves a Chinese pack; two characters of a realm so
    // named) differ only where those bytes stand. Each keeps an archive of its own on the
    // service, and a restore brings each back under its own bytes with its own files, into
    // an empty folder and over a changed one.
    void itemsNamedByForeignBytesKeepTheirOwnArchives()
    {
        GameFolder game;
        GameFolder empty;
        // The root path as bytes; every file is written and read by bytes, so names that are not
        // UTF-8 keep their exact bytes.
        const QByteArray root = QFile::encodeName(game.root());
        const QByteArray ab = "\xff\xfe", ba = "\xfe\xff";
        const QByteArray shuoming = "\xcb\xb5\xc3\xf7", chajian = "\xb2\xe5\xbc\xfe";
        // UTF-8 both; JSON readers drop a U+FEFF that opens a string.
        const QByteArray bom = "BOM", markedBom = "\xef\xbb\xbf" "BOM";
        // Six add-on folder names, all distinct as bytes.
        const QList<QByteArray> addons{ab, ba, shuoming, chajian, bom, markedBom};
        const QByteArray realm = "WTF/Account/ACC1/\xbd\xf0\xc9\xab\xc6\xbd\xd4\xad";
        QList<QPair<QByteArray, QByteArray>> files{{"WTF/Account/ACC1/config-cache.wtf", "SET a \"1\""}};
        for (const QByteArray& n : addons) {
            files.append({"Interface/AddOns/" + n + "/" + n + ".toc", "## Title: " + n.toHex() + "\n"});
            files.append({"Interface/AddOns/" + n + "/core.lua", "core of " + n.toHex()});
            // The seed is the name's hex read as a number; markedBom's 12 hex digits do not fit 32
            // bits, so its conversion fails and seeds with 0, which is still distinct from the
            // others.
            files.append({"Interface/AddOns/" + n + "/media/" + n + ".blp", noise(1000, quint32(n.toHex().toUInt(nullptr, 16)))});
        }
        // Two characters under the realm, named by the bytes of the first two add-ons.
        for (const QByteArray& n : {ab, ba}) {
            files.append({realm + "/" + n + "/layout-local.txt", "layout of " + n.toHex()});
            files.append({realm + "/" + n + "/SavedVariables/Bagnon.lua", "bags of " + n.toHex()});
        }
        for (const auto& [rel, content] : std::as_const(files))
            QVERIFY(writeRaw(root + '/' + rel, content));
        // Keeps only the paths this backup covers, add-ons and the realm folder, so
        // config-cache.wtf and anything the scan creates stay out of the comparisons.
        const auto backedUp = [&realm](const QMap<QByteArray, QByteArray>& tree) {
            QMap<QByteArray, QByteArray> kept;
            for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
                if (it.key().startsWith("Interface/AddOns/") || it.key().startsWith(realm + '/'))
                    kept.insert(it.key(), it.value());
            }
            return kept;
        };
        // Both raw trees are removed by their bytes when the test ends, whether it passes or
        // fails.
        const auto cleanUp = qScopeGuard([&] {
            removeRawTree(root);
            removeRawTree(QFile::encodeName(empty.root()));
        });
        Store::getInstance().setString(StoreKeys::clientPath_112, game.exePath());
        Notices notices;
        m_service->clearRequests();

        QVERIFY(backUp(game.root()));
        // After the scan, which makes the Fonts folder.
        const QMap<QByteArray, QByteArray> before = readRawTree(root);
        verifyBodiesAreText();
        const QList<CompressClass> items = onlyBackupItems();
        // Six add-ons plus the two characters, whose names repeat ab and ba, so the set of names
        // below has six entries.
        QCOMPARE(items.size(), 8);
        QCOMPARE(storedFiles().size(), 8);
        QSet<QByteArray> names;
        for (const CompressClass& item : items)
            names << nativeName(item.type == 3 ? item.charName : item.name);
        QCOMPARE(names, QSet<QByteArray>(addons.cbegin(), addons.cend()));
        for (const CompressClass& item : items) {
            if (item.type == 3) {
                // A character's realm must be the last path segment of realm, as bytes, under
                // account ACC1.
                QCOMPARE(nativeName(item.serverName), realm.mid(realm.lastIndexOf('/') + 1));
                QCOMPARE(item.username, QStringLiteral("ACC1"));
            }
        }

        // The backup list shows each name as a player reads it, not as it travelled.
        QJsonObject row = *listed().first();
        // bubbleNames reads info_list, so the row gets a copy of infos under that key.
        row.insert("info_list", row.value("infos"));
        QStringList shown;
        for (const QByteArray& n : addons)
            shown << shownName(nameFromNative(n));
        // The listed names must match shownName(nameFromNative(n)) for each name, order aside.
        QStringList listedNames = BackupListPage::bubbleNames(row, 0);
        listedNames.sort();
        shown.sort();
        QCOMPARE(listedNames, shown);

        // First into a separate empty folder, with only ACC1 present.
        RestoreResult restored = restoreAll(empty.exePath(), items, {QStringLiteral("ACC1")});
        QVERIFY2(restored.ok(), qPrintable(restored.notice));
        const QMap<QByteArray, QByteArray> intoEmpty = readRawTree(QFile::encodeName(empty.root()));
        // Compared through backedUp, because the empty folder never had config-cache.wtf.
        QVERIFY2(backedUp(intoEmpty) == backedUp(before), qPrintable(treeDiff(backedUp(before), backedUp(intoEmpty))));

        // Changed, lost and added files; the restore gives the folder back as it was.
        QVERIFY(writeRaw(root + "/Interface/AddOns/" + ab + "/core.lua", "changed"));
        removeRawTree(root + "/Interface/AddOns/" + ba);
        removeRawTree(root + '/' + realm + '/' + ba + "/SavedVariables");
        QVERIFY(writeRaw(root + "/Interface/AddOns/" + shuoming + "/extra.lua", "extra"));
        QVERIFY(readRawTree(root) != before);
        // Then over the damaged original, which must come back equal to before in full, so
        // extra.lua must be gone too.
        restored = restoreAll(game.exePath(), items, {QStringLiteral("ACC1")});
        QVERIFY2(restored.ok(), qPrintable(restored.notice));
        QVERIFY2(readRawTree(root) == before, qPrintable(treeDiff(before, readRawTree(root))));

        // Shared, the add-ons install each under its own name, as the share's reader reads it.
        const QJsonObject backup = *listed().first();
        QJsonArray picked;
        for (const QJsonValue& info : backup.value("infos").toArray()) {
            // Only type 1 infos are picked for the share, and there must be one per add-on.
            if (info.toObject().value("type").toInt() == 1)
                picked.append(info.toObject().value("id"));
        }
        QCOMPARE(picked.size(), addons.size());
        const QJsonObject saved = call("/api/share2/save", QJsonDocument(QJsonObject{
            {"title", QStringLiteral("字节名插件")}, {"delta_json", "[]"}, {"delta_images", QJsonArray()},
            {"category_ids", QJsonArray{1}}, {"backup_id", backup.value("id")}, {"backup_infos", picked}}).toJson());
        QCOMPARE(saved.value("code").toInt(), 200);
        const QJsonArray shares = call("/api/share2/page", "ss=%E5%AD%97%E8%8A%82%E5%90%8D&page_size=50&page_num=0",
                                       "application/x-www-form-urlencoded")
                                      .value("content").toObject().value("list").toArray();
        // Exactly one share matches the percent-encoded search term ss.
        QCOMPARE(shares.size(), 1);
        // installItemsOf reads the items as the share's reader does; no value means the share
        // could not be read.
        const std::optional<QList<CompressClass>> shared = installItemsOf(shares.first().toObject().toVariantMap());
        QVERIFY(shared);
        QCOMPARE(shared->size(), addons.size());
        GameFolder other;
        const QByteArray otherRoot = QFile::encodeName(other.root());
        const auto cleanUpOther = qScopeGuard([&] { removeRawTree(otherRoot); });
        RestoreRequest install;
        install.clientVersionType = ClientType::V112;
        install.items = *shared;
        // An install over a third empty folder with add-ons only: no account settings, no fonts,
        // no backup first.
        install.accountSettings = false;
        install.fonts = false;
        install.backupFirst = false;
        install.overlay = true;
        install.install = true;
        Store::getInstance().setString(StoreKeys::clientPath_112, other.exePath());
        RestoreRun* run = RestoreEngine::instance().start(install);
        QVERIFY(run);
        QSignalSpy installed(run, &RestoreRun::finished);
        QVERIFY(installed.wait(120000) || !installed.isEmpty());
        const RestoreResult installResult = installed.first().first().value<RestoreResult>();
        QVERIFY2(installResult.ok(), qPrintable(installResult.notice));
        const auto addonsOf = [](const QMap<QByteArray, QByteArray>& tree) {
            QMap<QByteArray, QByteArray> kept;
            for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
                if (it.key().startsWith("Interface/AddOns/"))
                    kept.insert(it.key(), it.value());
            }
            return kept;
        };
        const QMap<QByteArray, QByteArray> installedTree = readRawTree(otherRoot);
        // The third folder's add-ons must equal the original's byte for byte.
        QVERIFY2(addonsOf(installedTree) == addonsOf(before), qPrintable(treeDiff(addonsOf(before), addonsOf(installedTree))));
        QVERIFY2(notices.texts().isEmpty(), qPrintable(notices.texts().join('\n')));
    }

    // "_" joins account, realm and character: A_B on C and A on B_C, each with D, would be
    // one key, and the service would keep one of them. The upload stops before packing.
    void twoItemsUnderOneKeyStopTheUploadBeforePacking()
    {
        GameFolder game;
        game.account(QStringLiteral("A_B"))
            .character(QStringLiteral("A_B"), QStringLiteral("C"), QStringLiteral("D"))
            .account(QStringLiteral("A"))
            .character(QStringLiteral("A"), QStringLiteral("B_C"), QStringLiteral("D"));
        Store::getInstance().setString(StoreKeys::clientPath_112, game.exePath());
        m_service->clearRequests();
        Notices notices;

        UploadController controller(scanForUpload(game.root()));
        controller.startCompressUpload();
        // The notice is what shows that the controller stopped; 30 s allows for the scan.
        QTRY_VERIFY_WITH_TIMEOUT(notices.spy.count() > 0, 30000);
        QCOMPARE(notices.texts().size(), 1);
        const QString notice = notices.texts().first();
        // The one notice must name both clashing folders.
        QVERIFY2(notice.contains("WTF/Account/A_B/C/D") && notice.contains("WTF/Account/A/B_C/D"), qPrintable(notice));
        QVERIFY(!controller.isBusy());
        QVERIFY(controller.jobs().isEmpty());
        // Waiting until settled before counting means a late signing call would still be caught.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(m_service->requestCountTo("/api/backup/upload_sign"), 0);
        QVERIFY(listed().isEmpty());
        QDirIterator packed(getBackupTempDir(), {"*.tbz"}, QDir::Files, QDirIterator::Subdirectories);
        // The iterator also walks subfolders; if an archive is found, its path becomes the failure
        // message.
        QVERIFY2(!packed.hasNext(), qPrintable(packed.next()));
    }

    void storageTakesOnlyWhatItSigned_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("change");   // what is done to a signed upload address
        QTest::addColumn<bool>("accepted");

        QTest::newRow("as signed") << QByteArray("PUT") << QString() << true;
        QTest::newRow("no query") << QByteArray("PUT") << QStringLiteral("drop query") << false;
        QTest::newRow("another key") << QByteArray("PUT") << QStringLiteral("other key") << false;
        QTest::newRow("later expiry") << QByteArray("PUT") << QStringLiteral("extend") << false;
        QTest::newRow("read with the upload address") << QByteArray("GET") << QString() << false;
        // climb puts an encoded ../../escape in place of the key; the test checks that no file
        // named escape appears in the temporary directory above the storage folder.
        QTest::newRow("out of the folder") << QByteArray("PUT") << QStringLiteral("climb") << false;
    }
    void storageTakesOnlyWhatItSigned()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, change);
        QFETCH(bool, accepted);

        const QJsonObject signing = call("/api/backup/upload_sign",
                                         R"([{"timeKey":"2026_12_15_03_00_00","key":"addons_A.tbz","md5":""}])");
        const QJsonObject item = signing.value("content").toArray().first().toObject();
        const QString awsKey = item.value("awsKey").toString();
        QString address = item.value("preSignURL").toString();
        // The signed address must point at the service's own /storage/ path.
        QVERIFY2(address.startsWith(m_service->baseUrl() + "/storage/"), qPrintable(address));
        // Each change leaves the rest of the signed address as it was.
        if (change == "drop query")
            address = address.section('?', 0, 0);
        else if (change == "other key")
            address.replace("addons_A.tbz", "addons_B.tbz");
        else if (change == "extend")
            address.replace(QRegularExpression("X-Amz-Expires=(\\d+)"), "X-Amz-Expires=9999999999");
        else if (change == "climb")
            address.replace("addons_A.tbz", "..%2F..%2Fescape");

        const QStringList filesBefore = storedFiles();
        // Only a PUT carries a body; the GET row tries to read with the upload address.
        const ServiceReply reply = sendToService(method, address, method == "PUT" ? QByteArray("archive bytes") : QByteArray());
        if (accepted) {
            QCOMPARE(reply.status, 200);
            // Exactly one new file, named as storedArchiveName derives it from awsKey.
            QCOMPARE(storedFiles(), QStringList{storedArchiveName(awsKey)});
            // The stored object comes back through a signed download address.
            const QJsonObject addresses = call("/api/backup/get_aws_download_url?open_zorvu_aws_proxy=0",
                                               QJsonDocument(QJsonArray{QJsonObject{{"aws_key", awsKey}}}).toJson());
            const QString download = addresses.value("content").toArray().first().toObject().value("download_url").toString();
            QCOMPARE(sendToService("GET", download).body, QByteArray("archive bytes"));
            // The download address without its query is refused with 403.
            QCOMPARE(sendToService("GET", download.section('?', 0, 0)).status, 403);
            // Removed by hand, as no record names this archive.
            QVERIFY(QFile::remove(m_storageFolder + "/" + storedArchiveName(awsKey)));
        } else {
            // Any status of 400 or above passes, but nothing may be stored and no escape file may
            // appear above the storage folder.
            QVERIFY2(reply.status >= 400, qPrintable(QString::number(reply.status)));
            QCOMPARE(storedFiles(), filesBefore);
            QVERIFY(!QFileInfo::exists(m_storage.filePath("escape")));
        }
    }

    void recordsFollowRenameDeleteAndTheSlotLimit()
    {
        // Six records over one stored archive; a seventh is refused.
        const QJsonObject signing = call("/api/backup/upload_sign",
                                         R"([{"timeKey":"t1","key":"fonts_a.ttf.tbz","md5":"x"}])");
        const QJsonObject item = signing.value("content").toArray().first().toObject();
        QCOMPARE(sendToService("PUT", item.value("preSignURL").toString(), "font archive").status, 200);
        // One item of type 5, named a.ttf, for client version 7, that names the archive just
        // uploaded.
        const QByteArray record = QJsonDocument(QJsonObject{
            {"client_version_id", 7},
            {"infos", QJsonArray{QJsonObject{{"type", 5}, {"aws_key", item.value("awsKey")}, {"name", "a.ttf"}}}}}).toJson();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(call("/api/backup/save", record).value("code").toInt(), 200);
        const QJsonObject seventh = call("/api/backup/save", record);
        // The seventh save is refused with code 400 and the service's limit message, while the
        // slot count stays at 6.
        QCOMPARE(seventh.value("code").toInt(), 400);
        QCOMPARE(seventh.value("msg").toString(), QStringLiteral("您已经到达了备份的上限"));
        QCOMPARE(call("/api/backup/check_slot_count").value("content").toObject().value("count").toInt(), 6);
        // A record naming an archive that was never uploaded is refused too.
        QCOMPARE(call("/api/backup/save", QByteArray(record).replace("t1/fonts", "t2/fonts")).value("code").toInt(), 400);

        BackupRows rows = listed();
        QCOMPARE(rows.size(), 6);
        const qint64 first = rows.first()->value("id").toInteger();
        // The new name travels percent-encoded in the form; the list must then show it decoded on
        // the same first row.
        QCOMPARE(call("/api/backup/update_name", "backup_id=" + QByteArray::number(first) + "&name=%E5%91%A8%E6%9C%AB",
                      "application/x-www-form-urlencoded").value("code").toInt(), 200);
        QCOMPARE(listed().first()->value("name").toString(), QStringLiteral("周末"));

        // The archive stays while any record names it.
        for (int i = 0; i < 5; ++i) {
            const qint64 id = listed().first()->value("id").toInteger();
            QCOMPARE(call("/api/backup/delete", "backup_id=" + QByteArray::number(id), "application/x-www-form-urlencoded")
                         .value("code").toInt(), 200);
            QCOMPARE(storedFiles().size(), 1);
        }
        const qint64 last = listed().first()->value("id").toInteger();
        QCOMPARE(call("/api/backup/delete", "backup_id=" + QByteArray::number(last), "application/x-www-form-urlencoded")
                     .value("code").toInt(), 200);
        QVERIFY(storedFiles().isEmpty());
        // Deleting the same id a second time answers 404.
        QCOMPARE(call("/api/backup/delete", "backup_id=" + QByteArray::number(last), "application/x-www-form-urlencoded")
                     .value("code").toInt(), 404);
    }

    void backupCallsWantASignIn()
    {
        QNetworkAccessManager network;
        QNetworkRequest request(m_service->url("/api/backup/list"));
        // Sent with no authorization header at all.
        QNetworkReply* reply = network.post(request, QByteArray());
        // QTRY keeps the event loop running until the reply finishes.
        QTRY_VERIFY(reply->isFinished());
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        // The check is the envelope's code field, 1001, not the HTTP status.
        QCOMPARE(envelope.value("code").toInt(), 1001);
    }

    // Anyone gets an address for the pictures of the shares anyone may read, as a reader
    // signed out opens them; a backup's archive and a private share's picture stay for
    // members, alone or asked for beside a public picture.
    void storageAddressesForNobodyOnlyForPublicPictures()
    {
        const auto form = QByteArrayLiteral("application/x-www-form-urlencoded");
        // Signs and uploads one object, giving its awsKey, or an empty string if the PUT was not
        // answered with 200.
        const auto upload = [this](const QString& name, const QByteArray& bytes) {
            const QJsonObject signing = call("/api/backup/upload_sign",
                                             QStringLiteral(R"([{"timeKey":"2026_12_16_07_00_00","key":"%1","md5":""}])").arg(name).toUtf8());
            const QJsonObject item = signing.value("content").toArray().first().toObject();
            return sendToService("PUT", item.value("preSignURL").toString(), bytes).status == 200 ? item.value("awsKey").toString()
                                                                                               : QString();
        };
        const QString archive = upload(QStringLiteral("addons_A.tbz"), "archive bytes");
        const QString privatePicture = upload(QStringLiteral("private.png"), "private picture");
        QVERIFY(!archive.isEmpty() && !privatePicture.isEmpty());

        // Shares listed as a signed-out reader, with an empty token; at least two must exist from
        // the service's start.
        const QJsonArray rows = call("/api/share/page", "my=2&page_num=0&page_size=30", form, {})
                                    .value("content").toObject().value("list").toArray();
        QVERIFY(rows.size() >= 2);
        const QString publicPicture = rows.at(0).toObject().value("image").toString();
        QVERIFY(!publicPicture.isEmpty());
        // Another share made private, with a picture of its own.
        const QJsonObject hidden = rows.at(1).toObject();
        const qint64 hiddenId = hidden.value("id").toInteger();
        // Rebuilds the update1 body from the share's own fields, changing only images and
        // share_type; delta_images is stored as a JSON string and sent back as an array.
        const auto details = [&hidden, hiddenId](const QJsonArray& images, int shareType) {
            return QJsonDocument(QJsonObject{{"share_id", hiddenId}, {"title", hidden.value("title")}, {"images", images},
                                             {"delta_json", hidden.value("delta_json")},
                                             {"delta_images", QJsonDocument::fromJson(hidden.value("delta_images").toString().toUtf8()).array()},
                                             {"share_type", shareType}}).toJson();
        };
        // share_type 1 with the private picture; the guard sends the original images back with
        // share_type 2 when the test ends.
        QCOMPARE(call("/api/share/update1", details({privatePicture}, 1)).value("code").toInt(), 200);
        const auto restore = qScopeGuard([&] {
            call("/api/share/update1", details(QJsonDocument::fromJson(hidden.value("images").toString().toUtf8()).array(), 2));
        });

        struct Case {
            const char* name;
            QStringList keys;
            bool signedIn;
            bool given;
        };
        const QList<Case> cases{
            {"a public share's picture, signed out", {publicPicture}, false, true},
            {"a backup's archive, signed out", {archive}, false, false},
            {"a private share's picture, signed out", {privatePicture}, false, false},
            {"a public picture beside an archive, signed out", {publicPicture, archive}, false, false},
            {"a backup's archive, signed in", {archive}, true, true},
            {"a private share's picture, signed in", {privatePicture}, true, true},
        };
        for (const Case& c : cases) {
            const QByteArray token = c.signedIn ? "dev-token-10001" : "";
            QJsonArray asked;
            for (const QString& key : c.keys)
                asked.append(QJsonObject{{"aws_key", key}});
            const QJsonObject batch = call("/api/backup/get_aws_download_url?open_zorvu_aws_proxy=0", QJsonDocument(asked).toJson(),
                                           "application/json", token);
            // A refusal is code 1001 with an empty content array, and a mixed batch is refused
            // whole.
            QVERIFY2(batch.value("code").toInt() == (c.given ? 200 : 1001), c.name);
            QVERIFY2(batch.value("content").toArray().size() == (c.given ? c.keys.size() : 0), c.name);
            // The single-key call takes a form field, so it is tried only for the one-key cases.
            if (c.keys.size() != 1)
                continue;
            const QJsonObject single = call("/api/backup/get_aws_download_url_single?open_zorvu_aws_proxy=0",
                                            "aws_key=" + QUrl::toPercentEncoding(c.keys.first()), form, token);
            QVERIFY2(single.value("code").toInt() == (c.given ? 200 : 1001), c.name);
            if (c.given) {
                const QString address = single.value("content").toObject().value("download_url").toString();
                // A given address must actually serve the object.
                QVERIFY2(sendToService("GET", address).status == 200, c.name);
            }
        }
    }

    void everySectionOfEveryReleaseRaisesNoNotice()
    {
        GameFolder game;
        game.addon(QStringLiteral("Bagnon")).account(QStringLiteral("ACC1"));
        // The one folder is set as every release's client path, so each release's pages find a
        // game.
        for (const StoreKeys key : {StoreKeys::clientPath_112, StoreKeys::clientPath_114, StoreKeys::clientPath_243,
                                    StoreKeys::clientPath_253, StoreKeys::clientPath_turtle, StoreKeys::clientPath_335,
                                    StoreKeys::clientPath_343})
            Store::getInstance().setString(key, game.exePath());
        // Backing up first gives the backup pages a row to show.
        QVERIFY(backUp(game.root()));
        app::registerFeaturePages();
        setBackupListDirty(true);
        m_service->clearRequests();
        Notices notices;

        // The first-run tour is not what this walk is about.
        Store::getInstance().setInt(StoreKeys::showCase, 5);
        router().go(QStringLiteral("/"));
        auto frame = std::make_unique<app::MyHomePage>();
        frame->resize(1400, 900);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        const QStringList sections{"/", "/local_addons", "/change_model", "/yellow", "/backup", "/share_list",
                                   "/share_addons_list", "/macro_list", "/realm_login_log"};
        int visited = 0;
        // Families 1 to 3, each through every section.
        for (int family = 1; family <= 3; ++family) {
            frame->setFamily(family);
            for (const QString& path : sections) {
                router().go(path);
                // The shell of the page shown now (a page may be built anew while it loads).
                const auto currentShell = [&]() -> FamilyNavPage* {
                    auto* start = qobject_cast<StartPage*>(frame->navigationView()->currentContent());
                    return start ? qobject_cast<FamilyNavPage*>(start->shell()) : nullptr;
                };
                QPointer<FamilyNavPage> shell = currentShell();
                // A page without a family shell counts as one visit and is only waited on until
                // settled.
                if (!shell) {
                    ++visited;
                    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
                    continue;
                }
                const QList<NavRelease> releases = shell->family().releases;
                for (int release = 0; release < releases.size(); ++release) {
                    // Releases with an empty label are skipped.
                    if (releases.at(release).label.isEmpty())
                        continue;
                    // The shell is looked up again each time, as changing release may rebuild the
                    // page and clear the QPointer.
                    shell = currentShell();
                    QVERIFY(shell);
                    shell->changeRelease(release);
                    ++visited;
                    QCoreApplication::processEvents();
                    QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
                }
            }
        }
        // More than one visit per section per family, so at least some release changes took place.
        QVERIFY(visited > 3 * sections.size());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        // The pages did ask the service what they show.
        for (const char* path : {"/api/backup/list", "/api/share2/check_version", "/api/yellow/page", "/api/macro/page"})
            QVERIFY2(m_service->requestCountTo(QString::fromLatin1(path)) > 0, path);
        QVERIFY2(notices.texts().isEmpty(), qPrintable(notices.texts().join('\n')));
        frame.reset();
        // The frame is destroyed before the section pages are cleared.
        clearSectionPages();
    }
};

QTEST_MAIN(TestDevServiceBackup)
#include "tst_devservice_backup.moc"
