// The install of a shared add-on on the restore engine, alone and as the local add-ons
// page's update, against a fake service with storage and the real download library.

#include "../core/gamedata_wait.h"
#include "../core/restore_fixture.h"

#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/gamedata/addons_cache.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "customize/know_addons.h"
#include "customize/know_addons_data.h"
#include "customize/local_addons.h"
#include "sharing/share2_install.h"
#include "support/download_fixture.h"
#include "support/fake_service.h"
#include "support/game_folder.h"
#include "support/two_hosts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <mutex>

using namespace zorvu;
using namespace zorvu::test;

// Declares the list type so data rows can carry QList<CompressClass> through QFETCH.
Q_DECLARE_METATYPE(QList<zorvu::CompressClass>)

namespace {

// Route paths on the fake service that the tests set replies for and count requests to.
const QString kAddresses = QStringLiteral("/api/backup/get_aws_download_url");
const QString kCount = QStringLiteral("/api/share2/add_download_num");
const QString kCheck = QStringLiteral("/api/share2/check_version");
const QString kInfo = QStringLiteral("/api/share2/info");

// Wraps content in the service's code/msg/content envelope. The code is 200 unless a test asks for
// another.
QByteArray addonInstallEnvelope(const QJsonValue& content, int code = 200)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", ""}, {"content", content}}).toJson();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The "<missing>" marker makes an absent file compare unequal to any expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below `root` with its bytes, for before/after comparisons.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> out;
    // Hidden files are included, so leftovers such as a dot-named folder also show up in the
    // before/after comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to root, so two snapshots of the same tree compare equal.
        out.insert(QDir(root).relativeFilePath(path), readAll(path));
    }
    return out;
}

// Collects the first signal argument, the notice text, from every recorded call.
QStringList addonInstallTexts(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out << args.at(0).toString();
    return out;
}

// An add-on archive made by the system's tar from `entries` inside `in` (relative names,
// "../" ones included as written): what another user's packer might send.
QByteArray tarredAddon(const std::function<void(const QString& in)>& build, const QStringList& entries)
{
    QTemporaryDir tmp;
    // Deep enough that "../../../x" from a staged folder would reach the game folder.
    const QString in = tmp.path() + "/a/b/in";
    writeBytes(in + "/Pack.toc", "## Title: Pack hostile\n");
    build(in);
    QProcess tar;
    tar.setWorkingDirectory(in);
    // -j compresses with bzip2. -P keeps entry names as written, including "../" ones, instead of
    // stripping them.
    tar.start("tar", QStringList{"-cjPf", tmp.path() + "/out.tbz", "Pack.toc"} + entries);
    // Returns an empty array when tar fails or takes over 30 s. initTestCase rejects an empty
    // archive.
    if (!tar.waitForFinished(30000) || tar.exitCode() != 0)
        return {};
    return readAll(tmp.path() + "/out.tbz");
}

// Builds an install item from three values: its type, its folder name in the game, and its storage
// key.
CompressClass item(int type, const QString& name, const QString& key)
{
    CompressClass c;
    c.type = type;
    c.name = name;
    c.awsKey = key;
    return c;
}

} // namespace

class TestAddonInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Registered so RestorePhase values can travel through queued signals and spies.
        qRegisterMetaType<RestorePhase>();
        m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
        QVERIFY(m_program->isValid());
        startPolling();
        setCurrentClientVersionType(ClientType::V112);
        // The new Pack changes its toc and old.lua and adds sub/added.lua. It has no extra.lua, so
        // the tests can see whether files outside the archive survive.
        m_pack = packItem({1, "Pack", {}, {}, {}, {}, {{"Pack.toc", "## Title: Pack new\n"}, {"old.lua", "new"},
                                                      {"sub/added.lua", "added"}}});
        m_tex = packItem({4, "PackTex", {}, {}, {}, {}, {{"t.blp", "new texture"}}});
        QVERIFY(!m_pack.isEmpty());
        QVERIFY(!m_tex.isEmpty());
        // This archive holds a symbolic link to /etc named etc.
        m_linked = tarredAddon([](const QString& in) { QFile::link("/etc", in + "/etc"); }, {"etc"});
        // Written from a/b/in, the entry "../../../x" lands at the temporary root, three folders
        // up.
        m_climbing = tarredAddon([](const QString& in) { writeBytes(in + "/../../../x", "escaped"); },
                                 {"../../../x"});
        // A folder where the marker goes: the marker cannot be written.
        m_markerFolder = tarredAddon([](const QString& in) { writeBytes(in + "/version2.txt/inner.lua", "x"); },
                                     {"version2.txt"});
        QVERIFY(!m_linked.isEmpty());
        QVERIFY(!m_climbing.isEmpty());
        QVERIFY(!m_markerFolder.isEmpty());
    }

    void init()
    {
        // Clearing both hooks stops one set by an earlier test, such as updateFromTheLocalPage,
        // from applying here.
        setShareInfoHook({});
        setAddonInstallHook({});
        // Fresh hosts for every test, so request counts and route overrides start from nothing.
        m_hosts = std::make_unique<TwoHosts>();
        m_hosts->primary.enableStorage(QStringLiteral("/store/"));
        const QString base = m_hosts->primary.baseUrl();
        // Answers each posted aws_key with a signed URL into the fake storage. A key never stored,
        // such as k/none.tbz, still gets an address, so its download fails instead.
        m_hosts->primary.onRequest("POST", kAddresses, [base](const FakeRequest& req) {
            QJsonArray content;
            for (const QJsonValue& v : QJsonDocument::fromJson(req.body).array()) {
                const QString key = v.toObject().value("aws_key").toString();
                content.append(QJsonObject{{"aws_key", key}, {"download_url", base + "/store/" + key + "?X-Amz-Signature=s"}});
            }
            return FakeReply::json(addonInstallEnvelope(content));
        });
        // Registered without a method, so the count call gets an empty success reply by default.
        m_hosts->primary.on(kCount, FakeReply::json(addonInstallEnvelope(QJsonValue())));
        // The archives are built once in initTestCase and stored again into each test's fresh
        // storage.
        m_hosts->primary.putObject("/store/k/pack.tbz", m_pack);
        m_hosts->primary.putObject("/store/k/tex.tbz", m_tex);
        m_hosts->primary.putObject("/store/k/linked.tbz", m_linked);
        m_hosts->primary.putObject("/store/k/climbing.tbz", m_climbing);
        m_hosts->primary.putObject("/store/k/marker.tbz", m_markerFolder);
        // The shared recovery temp folder is emptied, so staging left by an earlier test cannot
        // affect this one.
        QDir(getBackupRecoverTempDir()).removeRecursively();

        m_game = std::make_unique<GameFolder>();
        // The game starts with an old Pack that holds old.lua, an extra.lua the archive lacks, and
        // a share marker for id 57 at time 100. It also holds an untouched Local add-on.
        m_game->addon("Pack", "## Title: Pack old\n")
            .file("Interface/AddOns/Pack/old.lua", "old")
            .file("Interface/AddOns/Pack/extra.lua", "only here")
            .shareMarker("Pack", 57, 100)
            .addon("Local");
        // Points the 112 client path at this test's game folder. refusedBeforeAnyRequest clears it
        // for one row.
        Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
        AddonsCache::setAddonsCacheListRefreshTrue();
    }

    void cleanup()
    {
        // Every test must end with no restore run active and no .zorvu-restore folder left in the
        // game.
        QTRY_COMPARE(RestoreEngine::instance().activeRuns(), 0);
        QVERIFY(!QFileInfo::exists(m_game->path(".zorvu-restore")));
    }

    void version2IsExactlyTimeThenId()
    {
        // The key order is time then id, with no spaces. At 300 and 57 that is exactly 20 bytes.
        QCOMPARE(share2::version2Text(300, 57), QByteArray("{\"time\":300,\"id\":57}"));
        QCOMPARE(share2::version2Text(300, 57).size(), 20);
    }

    void installLaysFoldersOverTheOldOnes()
    {
        // An add-on and a texture are installed in one run.
        const std::optional<bool> ok = install({item(1, "Pack", "k/pack.tbz"), item(4, "PackTex", "k/tex.tbz")},
                                               QVariantMap{{"id", 57}, {"time", 300}});
        QCOMPARE(ok, std::optional<bool>(true));
        const QString pack = m_game->path("Interface/AddOns/Pack/");
        QCOMPARE(readAll(pack + "old.lua"), QByteArray("new"));
        QCOMPARE(readAll(pack + "sub/added.lua"), QByteArray("added"));
        // extra.lua is not in the archive and keeps its old bytes. The archive's files are laid
        // over the existing folder.
        QCOMPARE(readAll(pack + "extra.lua"), QByteArray("only here"));
        QCOMPARE(readAll(pack + "version2.txt"), QByteArray("{\"time\":300,\"id\":57}"));
        QCOMPARE(readAll(m_game->path("Interface/PackTex/t.blp")), QByteArray("new texture"));
        // Textures go directly under Interface and add-ons under Interface/AddOns. Both folders
        // get the same marker text.
        QCOMPARE(readAll(m_game->path("Interface/PackTex/version2.txt")), QByteArray("{\"time\":300,\"id\":57}"));
        QVERIFY(QFileInfo::exists(m_game->path("Interface/AddOns/Local/Local.toc")));
        // Exactly one count call per successful install, carrying the share id as share2_id.
        QCOMPARE(m_hosts->primary.requestCountTo(kCount), 1);
        QCOMPARE(m_hosts->primary.requestsTo(kCount).at(0).field("share2_id"), QStringLiteral("57"));
    }

    void failedInstallChangesNothing_data()
    {
        QTest::addColumn<QList<CompressClass>>("items");
        QTest::addColumn<QString>("notice");
        // k/none.tbz is never stored, so the second download fails after the first succeeded.
        QTest::newRow("download fails") << QList<CompressClass>{item(1, "Pack", "k/pack.tbz"), item(1, "More", "k/none.tbz")}
                                        << "文件下载失败:";
        // A folder name of "../x" is refused as unsafe.
        QTest::newRow("unsafe name") << QList<CompressClass>{item(1, "Pack", "k/pack.tbz"), item(1, "../x", "k/pack.tbz")}
                                     << "安装失败，备份中有不安全的名称:";
        QTest::newRow("archive that does not unpack")
            << QList<CompressClass>{item(1, "Pack", "k/pack.tbz"), item(4, "PackTex", "k/broken.tbz")} << "安装失败，无法解压:";
        QTest::newRow("no add-on or texture folder")
            << QList<CompressClass>{item(5, "font.ttf", "k/pack.tbz")} << "安装失败，没有选择任何一项安装项目";
        QTest::newRow("archive holding a link")
            << QList<CompressClass>{item(4, "PackTex", "k/tex.tbz"), item(1, "Pack", "k/linked.tbz")}
            << "安装失败，无法解压:Pack";
        QTest::newRow("archive holding a ../ entry")
            << QList<CompressClass>{item(4, "PackTex", "k/tex.tbz"), item(1, "Pack", "k/climbing.tbz")}
            << "安装失败，无法解压:Pack";
        // Where names do not tell case apart it would be the add-on folder itself.
        QTest::newRow("texture folder named addons")
            << QList<CompressClass>{item(1, "Pack", "k/pack.tbz"), item(4, "addons", "k/tex.tbz")}
            << "安装失败，备份中有不安全的名称:addons";
        // The archive holds a folder named version2.txt, so the marker file cannot be written over
        // it.
        QTest::newRow("version2.txt cannot be written")
            << QList<CompressClass>{item(4, "PackTex", "k/tex.tbz"), item(1, "Pack", "k/marker.tbz")}
            << "安装失败，无法写入游戏目录，原有数据未改动:";
    }

    void failedInstallChangesNothing()
    {
        QFETCH(QList<CompressClass>, items);
        QFETCH(QString, notice);
        m_hosts->primary.putObject("/store/k/broken.tbz", "this is not an archive");
        // In several rows the first item would succeed on its own. The snapshot shows that a later
        // failure still leaves every file as it was.
        const auto before = snapshot(m_game->root());
        QSignalSpy errors(&errAlert(), &Notice::notified);
        const std::optional<bool> ok = install(items, QVariantMap{{"id", 57}, {"time", 300}});
        QCOMPARE(ok, std::optional<bool>(false));
        QTRY_VERIFY(!errors.isEmpty());
        QVERIFY2(addonInstallTexts(errors).join('|').contains(notice), qPrintable(addonInstallTexts(errors).join('|')));
        QCOMPARE(snapshot(m_game->root()), before);
        // The root/x and Interface/x checks are where the "../" entry could land. Pack/etc is
        // where the link could land. PackTex is the item placed before the failing one.
        QVERIFY(!QFileInfo::exists(m_game->root() + "/x"));
        QVERIFY(!QFileInfo::exists(m_game->path("Interface/x")));
        QVERIFY(!QFileInfo(m_game->path("Interface/AddOns/Pack/etc")).isSymLink());
        QVERIFY(!QFileInfo::exists(m_game->path("Interface/addons")));
        QVERIFY(!QFileInfo::exists(m_game->path("Interface/PackTex")));
    }

    void refusedBeforeAnyRequest_data()
    {
        QTest::addColumn<bool>("clientPath");
        QTest::addColumn<QList<CompressClass>>("items");
        QTest::addColumn<QVariantMap>("share");
        QTest::addColumn<QString>("notice");
        const QList<CompressClass> one{item(1, "Pack", "k/pack.tbz")};
        const QVariantMap share{{"id", 57}, {"time", 300}};
        QTest::newRow("no client path") << false << one << share << "请先配置对应版本的客户端路径";
        QTest::newRow("no items") << true << QList<CompressClass>() << share << "无可安装内容";
        QTest::newRow("time not an integer") << true << one << QVariantMap{{"id", 57}, {"time", "300"}}
                                             << "安装失败，分享信息不完整";
        QTest::newRow("no id") << true << one << QVariantMap{{"time", 300}} << "安装失败，分享信息不完整";
    }

    void refusedBeforeAnyRequest()
    {
        QFETCH(bool, clientPath);
        QFETCH(QList<CompressClass>, items);
        QFETCH(QVariantMap, share);
        QFETCH(QString, notice);
        // The empty path affects only this row, because init sets it again before the next test.
        if (!clientPath)
            Store::getInstance().setString(StoreKeys::clientPath_112, QString());
        const auto before = snapshot(m_game->root());
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QCOMPARE(install(items, share), std::optional<bool>(false));
        QTRY_VERIFY(addonInstallTexts(errors).contains(notice));
        // Zero requests means each refusal happens before any address or count call.
        QCOMPARE(m_hosts->primary.requestCount(), 0);
        QCOMPARE(snapshot(m_game->root()), before);
    }

    void escapeBeforeTheEngineStartsAnswersFalse()
    {
        // The count reply is held for 500 ms, so Escape arrives before any address request is
        // made.
        m_hosts->primary.on(kCount, FakeReply::json(addonInstallEnvelope(QJsonValue())).delayed(500));
        QWidget owner;
        owner.resize(800, 600);
        owner.show();
        std::optional<bool> answer;
        auto* dialog = share2::InstallDialog::openOver(&owner, {item(1, "Pack", "k/pack.tbz")},
                                                      QVariantMap{{"id", 57}, {"time", 300}}, true,
                                                      [&](bool ok) { answer = ok; });
        QVERIFY(dialog->isOpen());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(*answer, false);
        // The marker is still the one GameFolder wrote, in its own key order.
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/version2.txt")), QByteArray("{\"id\":57,\"time\":100}"));
        QCOMPARE(m_hosts->primary.requestCountTo(kAddresses), 0);
    }

    // Escape while an archive is still on its way: nothing is unpacked and the callback
    // hears false once the download has let go.
    void escapeDuringTheDownloadsAnswersFalse()
    {
        // The archive is held for 1.5 s, so Escape falls inside its download.
        m_hosts->primary.on("GET", "/store/k/pack.tbz", FakeReply::bytes(m_pack).delayed(1500));
        const auto before = snapshot(m_game->root());
        Opened opened = openDialog({item(1, "Pack", "k/pack.tbz")}, QVariantMap{{"id", 57}, {"time", 300}}, true);
        // Waits until the download request has actually reached the host before pressing Escape.
        QVERIFY(m_hosts->primary.waitForRequestsTo("/store/k/pack.tbz", 1, 20000));
        QTest::keyClick(opened.dialog, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(opened.answers->size() == 1, 30000);
        QCOMPARE(opened.answers->at(0), false);
        QTRY_VERIFY(!opened.owner->findChild<share2::InstallDialog*>());
        QTRY_COMPARE(RestoreEngine::instance().activeRuns(), 0);
        // Checked again once no run is active: Escape and the ended download must not each give an
        // answer.
        QCOMPARE(opened.answers->size(), 1);
        QCOMPARE(snapshot(m_game->root()), before);
    }

    // An address request that fails with an error leaves the dialog open, as a failed
    // count call does; a reply without the addresses closes it with its notice.
    void addressRequestFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("staysOpen");
        // The first three replies are transport or HTTP failures. The last two are valid envelopes
        // that carry no usable address list.
        QTest::newRow("connection dropped") << FakeReply::drop() << true;
        QTest::newRow("status 502") << FakeReply::withStatus(502, "bad gateway") << true;
        QTest::newRow("reply not JSON") << FakeReply::bytes("<html>busy</html>", "text/html") << true;
        QTest::newRow("code 500 without a list")
            << FakeReply::json(addonInstallEnvelope(QJsonValue(), 500)) << false;
        // An empty list leaves the requested key without an address.
        QTest::newRow("a key left out") << FakeReply::json(addonInstallEnvelope(QJsonArray{})) << false;
    }

    void addressRequestFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, staysOpen);
        // Replaces the default address route for this row only.
        m_hosts->primary.onRequest("POST", kAddresses, [reply](const FakeRequest&) { return reply; });
        const auto before = snapshot(m_game->root());
        QSignalSpy errors(&errAlert(), &Notice::notified);
        Opened opened = openDialog({item(1, "Pack", "k/pack.tbz")}, QVariantMap{{"id", 57}, {"time", 300}}, true);
        QVERIFY(m_hosts->primary.waitForRequestsTo(kAddresses, 1, 20000));
        // Waits for the run to end before judging whether the dialog stayed open.
        QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 30000);
        const QString missing = QStringLiteral("备份下载地址未获取完全，请关闭窗口重试");
        if (!staysOpen) {
            QTRY_COMPARE(opened.answers->size(), 1);
            QCOMPARE(opened.answers->at(0), false);
            QVERIFY(addonInstallTexts(errors).contains(missing));
            QTRY_VERIFY(!opened.owner->findChild<share2::InstallDialog*>());
            QCOMPARE(snapshot(m_game->root()), before);
            return;
        }
        // The API client's notice, then the error's own text; logged under the install.
        QTRY_VERIFY(errors.size() >= 2);
        const QStringList texts = addonInstallTexts(errors);
        QVERIFY2(texts.first().startsWith(QStringLiteral("API网络错误:")), qPrintable(texts.join('|')));
        QVERIFY2(!texts.join('|').contains(missing), qPrintable(texts.join('|')));
        logging::flushPending();
        QVERIFY(readAll(logging::logFilePath()).contains("安装插件错误"));
        // Gives a late close time to happen before checking that the dialog is still open.
        QTest::qWait(300);
        QVERIFY(opened.dialog && opened.dialog->isOpen());
        // The dialog was opened with the conflict check skipped, so it never shows the conflict
        // view.
        QVERIFY(!opened.dialog->showsConflicts());
        QVERIFY(opened.answers->isEmpty());
        // No download is started when the addresses fail.
        QCOMPARE(m_hosts->primary.requestCountTo("/store/k/pack.tbz"), 0);

        // Only Escape leaves, and the callback hears false once.
        QTest::keyClick(opened.dialog, Qt::Key_Escape);
        QTRY_COMPARE(opened.answers->size(), 1);
        QCOMPARE(opened.answers->at(0), false);
        QTRY_VERIFY(!opened.owner->findChild<share2::InstallDialog*>());
        QCOMPARE(snapshot(m_game->root()), before);
    }

    void conflictTextJoinsNames_data()
    {
        QTest::addColumn<QStringList>("addons");
        QTest::addColumn<QStringList>("textures");
        QTest::addColumn<QString>("text");
        // Names within a line are joined by " , ". The add-on and texture lines are separated by a
        // blank line, and a line is left out when its list is empty.
        QTest::newRow("both") << QStringList{"A", "B"} << QStringList{"C"} << "冲突插件: A , B\n\n冲突材质: C";
        QTest::newRow("textures only") << QStringList() << QStringList{"C", "D"} << "冲突材质: C , D";
        QTest::newRow("add-ons only") << QStringList{"A"} << QStringList() << "冲突插件: A";
    }

    void conflictTextJoinsNames()
    {
        QFETCH(QStringList, addons);
        QFETCH(QStringList, textures);
        QFETCH(QString, text);
        QCOMPARE(share2::conflictText({addons, textures}), text);
    }

    // The dialog scans the client before anything is sent; installed names are shown.
    void conflictViewNamesInstalledFolders_data()
    {
        QTest::addColumn<QList<CompressClass>>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("add-on and texture")
            << QList<CompressClass>{item(4, "PackTex", "k/tex.tbz"), item(1, "Pack", "k/pack.tbz")}
            << "冲突插件: Pack\n\n冲突材质: PackTex";
        // The comparison takes every item whatever its kind: an add-on item named like a
        // texture folder is a texture conflict.
        QTest::newRow("add-on named like a texture folder")
            << QList<CompressClass>{item(1, "PackTex", "k/pack.tbz")} << "冲突材质: PackTex";
        QTest::newRow("two add-ons")
            << QList<CompressClass>{item(1, "Pack", "k/pack.tbz"), item(1, "Local", "k/pack.tbz")}
            << "冲突插件: Local , Pack";
    }

    void conflictViewNamesInstalledFolders()
    {
        QFETCH(QList<CompressClass>, items);
        QFETCH(QString, text);
        // Adds an installed texture folder named PackTex, so texture conflicts can arise.
        m_game->texture("PackTex");
        Opened opened = openDialog(items, QVariantMap{{"id", 57}, {"time", 300}});
        QTRY_VERIFY(opened.dialog->showsConflicts());
        // Add-ons come in the scan's order, which the file system decides: names within a
        // line are compared as sets.
        const QStringList lines = opened.dialog->conflictViewText().split('\n');
        const QStringList expected = text.split('\n');
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(sortedNames(lines.at(i)), sortedNames(expected.at(i)));
        // Only a local scan ran so far: nothing was sent to the service.
        QCOMPARE(m_hosts->primary.requestCount(), 0);
        // Both buttons stay usable while the conflict view waits for a choice.
        QVERIFY(opened.dialog->button(ContentDialog::Result::Close)->isEnabled());
        QVERIFY(opened.dialog->button(ContentDialog::Result::Primary)->isEnabled());

        // Cancel: false, closed, nothing sent and nothing changed.
        const auto before = snapshot(m_game->root());
        opened.dialog->button(ContentDialog::Result::Close)->click();
        QTRY_VERIFY(opened.answers->size() == 1);
        QCOMPARE(opened.answers->at(0), false);
        QTRY_VERIFY(!opened.owner->findChild<share2::InstallDialog*>());
        QCOMPARE(m_hosts->primary.requestCount(), 0);
        QCOMPARE(snapshot(m_game->root()), before);
    }

    void withoutConflictsTheInstallStartsAtOnce()
    {
        // Fresh is not installed, so there is no conflict to confirm and the run answers true
        // without a press.
        Opened opened = openDialog({item(1, "Fresh", "k/pack.tbz")}, QVariantMap{{"id", 58}, {"time", 400}});
        QTRY_VERIFY_WITH_TIMEOUT(opened.answers->size() == 1, 60000);
        QCOMPARE(opened.answers->at(0), true);
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Fresh/version2.txt")), QByteArray("{\"time\":400,\"id\":58}"));
        QCOMPARE(m_hosts->primary.requestCountTo(kCount), 1);
    }

    // A share the install refuses is refused as before: no conflict view, nothing sent.
    void refusedShareShowsNoConflictView()
    {
        QSignalSpy errors(&errAlert(), &Notice::notified);
        // The id is a string "57", so the share is refused as incomplete before any request.
        Opened opened = openDialog({item(1, "Pack", "k/pack.tbz")}, QVariantMap{{"id", "57"}, {"time", 300}});
        QTRY_VERIFY(opened.answers->size() == 1);
        QCOMPARE(opened.answers->at(0), false);
        QVERIFY(addonInstallTexts(errors).contains(QStringLiteral("安装失败，分享信息不完整")));
        // The dialog may already have closed itself by the time this is checked.
        QVERIFY(!opened.dialog || !opened.dialog->showsConflicts());
        QCOMPARE(m_hosts->primary.requestCount(), 0);
    }

    void forcedInstallReplacesTheOldFolder()
    {
        Opened opened = openDialog({item(1, "Pack", "k/pack.tbz")}, QVariantMap{{"id", 57}, {"time", 300}});
        QTRY_VERIFY(opened.dialog->showsConflicts());
        QPushButton* force = opened.dialog->button(ContentDialog::Result::Primary);
        QCOMPARE(force->text(), QStringLiteral("强制安装"));
        // The second press must not start another run. The one count call and one answer checked
        // below prove that.
        force->click();
        force->click();
        // Close is disabled while the forced install runs.
        QVERIFY(!opened.dialog->button(ContentDialog::Result::Close)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(opened.answers->size() == 1, 60000);
        QCOMPARE(opened.answers->at(0), true);
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/old.lua")), QByteArray("new"));
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/extra.lua")), QByteArray("only here"));
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/version2.txt")), QByteArray("{\"time\":300,\"id\":57}"));
        QCOMPARE(m_hosts->primary.requestCountTo(kCount), 1);
        QTRY_VERIFY(!opened.owner->findChild<share2::InstallDialog*>());
        QCOMPARE(opened.answers->size(), 1);
    }

    void droppedCountCallAllowsAnotherTry()
    {
        // The count call is dropped, so the forced run fails at that step.
        m_hosts->primary.on(kCount, FakeReply::drop());
        Opened opened = openDialog({item(1, "Pack", "k/pack.tbz")}, QVariantMap{{"id", 57}, {"time", 300}});
        QTRY_VERIFY(opened.dialog->showsConflicts());
        QSignalSpy errors(&errAlert(), &Notice::notified);
        opened.dialog->button(ContentDialog::Result::Primary)->click();
        QVERIFY(!opened.dialog->button(ContentDialog::Result::Close)->isEnabled());
        // Close comes back once the run has failed, and the dialog returns to its conflict view.
        QTRY_VERIFY_WITH_TIMEOUT(opened.dialog->button(ContentDialog::Result::Close)->isEnabled(), 30000);
        QVERIFY(!errors.isEmpty());
        QVERIFY(opened.dialog->showsConflicts());
        QVERIFY(opened.dialog->button(ContentDialog::Result::Primary)->isEnabled());
        QVERIFY(opened.answers->isEmpty());
        logging::flushPending();
        QVERIFY(readAll(logging::logFilePath()).contains("安装插件错误"));

        // The transport may have tried the dropped call more than once; the second press
        // adds exactly one.
        const int tried = m_hosts->primary.requestCountTo(kCount);
        m_hosts->primary.on(kCount, FakeReply::json(addonInstallEnvelope(QJsonValue())));
        opened.dialog->button(ContentDialog::Result::Primary)->click();
        QTRY_VERIFY_WITH_TIMEOUT(opened.answers->size() == 1, 60000);
        QCOMPARE(opened.answers->at(0), true);
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/version2.txt")), QByteArray("{\"time\":300,\"id\":57}"));
        QCOMPARE(m_hosts->primary.requestCountTo(kCount), tried + 1);
    }

    void failedScanInstallsNothing()
    {
        // An AddOns entry that is a file cannot be listed.
        QVERIFY(QDir(m_game->path("Interface/AddOns")).removeRecursively());
        // A plain file now stands where the AddOns folder was.
        m_game->file("Interface/AddOns", "not a folder");
        QSignalSpy errors(&errAlert(), &Notice::notified);
        Opened opened = openDialog({item(1, "Pack", "k/pack.tbz")}, QVariantMap{{"id", 57}, {"time", 300}});
        QTRY_VERIFY(opened.answers->size() == 1);
        QCOMPARE(opened.answers->at(0), false);
        QVERIFY(!errors.isEmpty());
        QTRY_VERIFY(!opened.owner->findChild<share2::InstallDialog*>());
        QCOMPARE(m_hosts->primary.requestCount(), 0);
        // The file is untouched after the failed scan.
        QCOMPARE(readAll(m_game->path("Interface/AddOns")), QByteArray("not a folder"));
    }

    void escapeDuringTheScanAnswersOnce()
    {
        Opened opened = openDialog({item(1, "Pack", "k/pack.tbz")}, QVariantMap{{"id", 57}, {"time", 300}});
        // Escape is pressed at once, while the conflict scan is still running.
        QTest::keyClick(opened.dialog, Qt::Key_Escape);
        QTRY_VERIFY(opened.answers->size() == 1);
        QCOMPARE(opened.answers->at(0), false);
        QTRY_VERIFY(!opened.owner->findChild<share2::InstallDialog*>());
        // The scan's late answer neither shows anything nor starts an install.
        QTest::qWait(200);
        QCOMPARE(opened.answers->size(), 1);
        QCOMPARE(m_hosts->primary.requestCount(), 0);
    }

    void updateFromTheLocalPage()
    {
        // The hook makes the local page open the real install dialog for its update.
        setAddonInstallHook([](QWidget* parent, const QList<CompressClass>& items, const QVariantMap& share, bool skip,
                               std::function<void(bool)> done) {
            share2::InstallDialog::openOver(parent, items, share, skip, std::move(done));
        });
        // The check reply names share 57 at time 300 with download_num 3. Pack's marker holds time
        // 100.
        m_hosts->primary.on(kCheck, FakeReply::json(addonInstallEnvelope(QJsonArray{QJsonObject{
                                        {"id", 57}, {"title", "Pack"}, {"time", 300}, {"image", ""},
                                        {"member", QJsonObject{{"name", "Ann"}}}, {"download_num", 3}}})));
        // The items to install come from the info reply: one add-on and one texture.
        m_hosts->primary.on(kInfo, FakeReply::json(addonInstallEnvelope(QJsonObject{
                                       {"id", 57},
                                       {"time", 300},
                                       {"infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "Pack"}, {"aws_key", "k/pack.tbz"}},
                                                            QJsonObject{{"type", 4}, {"name", "PackTex"}, {"aws_key", "k/tex.tbz"}}}}})));
        QWidget window;
        window.resize(1200, 800);
        auto* layout = new QVBoxLayout(&window);
        auto* page = new LocalAddonsPage;
        layout->addWidget(page);
        QSignalSpy loaded(page->table(), &KnowAddonsPage::loaded);
        window.show();
        QVERIFY(loaded.wait(15000));
        DataDataSource* source = page->table()->source();
        // Two rows, Pack and Local.
        QCOMPARE(source->rowCount(), 2);
        QCOMPARE(page->addonsNum(), 2);
        // The Pack row is found by folder name instead of being assumed to sit at a fixed
        // position.
        const int row = source->rows().indexOf(byDirname(source, "Pack"));
        QCOMPARE(source->data(source->index(row, 1)).toString(), QStringLiteral("更新"));

        QSignalSpy success(&successAlert(), &Notice::notified);
        QSignalSpy finished(source, &DataDataSource::updateFinished);
        source->updateFromShare(row);
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(addonInstallTexts(success).contains(QStringLiteral("插件更新成功")));

        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/old.lua")), QByteArray("new"));
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/extra.lua")), QByteArray("only here"));
        QCOMPARE(readAll(m_game->path("Interface/AddOns/Pack/version2.txt")), QByteArray("{\"time\":300,\"id\":57}"));
        const AddonsRef record = byDirname(source, "Pack");
        QCOMPARE(source->data(source->index(source->rows().indexOf(record), 1)).toString(), QStringLiteral("正常"));
        // Neither the info reply nor the count reply carries a count, so the 4 is the checked
        // value of 3 plus one.
        QCOMPARE(record->remote.value("download_num").toLongLong(), 4);
        QCOMPARE(page->addonsNum(), 2);
        QCOMPARE(m_hosts->primary.requestsTo(kInfo).at(0).field("share2_id"), QStringLiteral("57"));
        QCOMPARE(m_hosts->primary.requestsTo(kCount).at(0).field("share2_id"), QStringLiteral("57"));
        QTRY_VERIFY(!window.findChild<share2::InstallDialog*>());
    }

private:
    struct Opened {
        // The owner parents the dialog, so both go away together when Opened is destroyed.
        std::unique_ptr<QWidget> owner;
        // The guarded pointer turns null once the dialog deletes itself after closing.
        QPointer<share2::InstallDialog> dialog;
        // Shared with the callback, so answers arriving after openDialog returns still land in the
        // list the test reads.
        std::shared_ptr<QList<bool>> answers;
    };

    // The dialog as the share pages open it: with the conflict check, unless skipped as the
    // local add-ons page does.
    static Opened openDialog(const QList<CompressClass>& items, const QVariantMap& share, bool skipConflicts = false)
    {
        Opened opened;
        opened.owner = std::make_unique<QWidget>();
        opened.owner->resize(800, 600);
        opened.owner->show();
        opened.answers = std::make_shared<QList<bool>>();
        // The last flag decides whether the conflict scan runs before the install.
        opened.dialog = share2::InstallDialog::openOver(opened.owner.get(), items, share, skipConflicts,
                                                        [answers = opened.answers](bool ok) { *answers << ok; });
        return opened;
    }

    // "冲突插件: B , A" -> "冲突插件:|A|B".
    static QString sortedNames(const QString& line)
    {
        const int colon = line.indexOf(':');
        // For " B , A", splitting on " ," gives " B" and " A". After trimming and sorting this
        // becomes A and B, so the result is "冲突插件:|A|B".
        QStringList names = line.mid(colon + 1).split(QStringLiteral(" ,"));
        for (QString& n : names)
            n = n.trimmed();
        names.sort();
        return line.left(colon + 1) + '|' + names.join('|');
    }

    // Runs an install to its answer; nullopt when none came.
    std::optional<bool> install(const QList<CompressClass>& items, const QVariantMap& share)
    {
        std::optional<bool> answer;
        auto* run = new share2::AddonInstall(items, share);
        connect(run, &share2::AddonInstall::finished, this, [&answer](bool ok) { answer = ok; });
        run->start();
        // Waits up to 60 s for finished. Without it the caller gets nullopt, which no test
        // expects.
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 60000))
            return std::nullopt;
        return answer;
    }

    static AddonsRef byDirname(DataDataSource* source, const QString& name)
    {
        for (const AddonsRef& r : source->rows()) {
            if (r->dirname == name)
                return r;
        }
        // Returns an empty reference when no row has that folder name.
        return {};
    }

    // Set up once for the whole test case in initTestCase.
    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<GameFolder> m_game;
    // Archive bytes built in initTestCase and stored into each test's fresh storage in init.
    QByteArray m_pack;
    QByteArray m_tex;
    QByteArray m_linked;
    QByteArray m_climbing;
    QByteArray m_markerFolder;
};

QTEST_MAIN(TestAddonInstall)
#include "tst_addon_install.moc"
