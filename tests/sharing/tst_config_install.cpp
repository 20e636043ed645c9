// The install of a shared configuration, offscreen, against a fake service with storage,
// the real download library and the restore engine, on a game folder of two accounts with
// three characters each: what the ticks and accounts install, the statuses of a run, and
// that every refusal and failure leaves the folder as it was.

#include "../core/restore_fixture.h"
#include "support/download_fixture.h"
#include "support/game_folder.h"
#include "support/manifest.h"
#include "support/stored_archives.h"
#include "support/two_hosts.h"

#include "core/archive/tar_bz2.h"
#include "core/download/native_download.h"
#include "core/l10n/l10n.h"
#include "core/files/paths.h"
#include "core/gamedata/game_scan.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "sharing/share_install.h"
#include "ui/app_theme.h"
#include "ui/backup_group_table.h"
#include "ui/combo_box.h"
#include "ui/flyout.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Answered by serveArchives with the storage addresses of the archives asked for; its request body
// lists the storage keys.
const QString kConfigAddresses = QStringLiteral("/api/backup/get_aws_download_url");
// Called once with share_id when an install starts; all the failure rows except the account one
// show it goes out before the folder is checked further.
const QString kConfigCount = QStringLiteral("/api/share/add_download_num");
// The exact notice when character settings are to be installed but the folder has no account to
// put them in.
const QString kNoLocalAccount = QStringLiteral("无法安装,未检测到本地有可以覆盖的账号数据，请在游戏中先登录一次账号");

// Two accounts, three characters each (two realms on the first).
struct LocalCharacter {
    QString account, realm, character;
};
const QList<LocalCharacter> kCharacters{{"ACC1", "RealmA", "Alpha"}, {"ACC1", "RealmA", "Beta"},
                                        {"ACC1", "RealmB", "Gamma"}, {"ACC2", "RealmA", "Delta"},
                                        {"ACC2", "RealmA", "Eps"},   {"ACC2", "RealmA", "Zeta"}};

// The profile keys map the sharer's character to its own profile; the install adds one such line
// for each local character of the chosen accounts (aFullInstall checks this).
const QByteArray kElvUI = "ElvDB = {\n[\"profileKeys\"] = {\n[\"Sharer - Realm S\"] = \"Sharer - Realm S\",\n},\n}\n";

// The first field is the kind items() filters on, and the sixth is the storage key the archives
// are packed and served under (see /store/c/... below). The last field holds the files inside each
// archive.
QList<BackupItem> shareItems()
{
    return {
        {1, "ShareA", {}, {}, {}, "c/a.tbz", {{"ShareA.toc", "## Title: ShareA\n"}, {"a.lua", "shared A"}}},
        {1, "ShareB", {}, {}, {}, "c/b.tbz", {{"ShareB.toc", "## Title: ShareB\n"}}},
        {2, "SavedVariables", "SHARER", {}, {}, "c/sv.tbz", {{"acc.lua", "shared acc sv"}, {"ElvUI.lua", kElvUI}}},
        {3, "Sharer", "SHARER", "Realm S", "Sharer", "c/ch.tbz",
         {{"SavedVariables/char.lua", "shared char sv"}, {"layout-local.txt", "shared layout"}}},
        {4, "ShareTex", {}, {}, {}, "c/t.tbz", {{"t.blp", "shared texture"}}},
        {5, "share.ttf", {}, {}, {}, "c/f.tbz", {{"packed.ttf", "shared font"}}},
        // A kind the install leaves out: its archive is not even in storage.
        {6, "macros-cache.txt", "SHARER", {}, {}, "c/m.tbz", {{"macros-cache.txt", "macros"}}},
    };
}

// Must match the file entries manifestOf records, size and SHA-256 in hex, or expected manifests
// never equal current().
QString fileDesc(const QByteArray& bytes)
{
    return QStringLiteral("file %1 %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

// Adds the file and a "dir" entry for each folder above it. For "Interface/AddOns/ShareA/a.lua"
// that means Interface/AddOns/ShareA, Interface/AddOns and Interface.
void addFile(Manifest& m, const QString& rel, const QByteArray& bytes)
{
    m.insert(rel, fileDesc(bytes));
    QString parent = rel.section(QLatin1Char('/'), 0, -2);
    while (!parent.isEmpty()) {
        m.insert(parent, QStringLiteral("dir"));
        parent = parent.section(QLatin1Char('/'), 0, -2);
    }
}

// The entries of `m` below `rel`.
Manifest subtree(const Manifest& m, const QString& rel)
{
    Manifest out;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        // The "/" keeps "WTF/Account/ACC2" from also matching a sibling that merely begins with
        // the same text.
        if (it.key() == rel || it.key().startsWith(rel + QLatin1Char('/')))
            out.insert(it.key(), it.value());
    }
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A marker instead of empty bytes, so a missing file never matches an expected empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList configInstallTexts(const QSignalSpy& spy)
{
    QStringList list;
    for (const auto& args : spy)
        list << args.at(0).toString();
    return list;
}

} // namespace

class TestConfigInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aFullInstall();
    void theTicksDecideWhatIsInstalled_data();
    void theTicksDecideWhatIsInstalled();
    void theWtfTickReplacesTheChosenSettings_data();
    void theWtfTickReplacesTheChosenSettings();
    void failuresLeaveTheFolderUnchanged_data();
    void failuresLeaveTheFolderUnchanged();
    void aFailedCountLetsTheUserTryAgain();
    void noClientPath();
    void anEmptySelectionReturnsToChoosing();
    void everythingCachedDownloadsNothing();
    void escapeDuringTheDownloads();
    void cancelAnswersFalse();
    void escapeDuringTheSwapLetsItComplete();
    void escapeWhileCountingStartsNothing();
    void aQueuedRunShowsTheWaitingText();
    void itemsSharingAKeyShareOneDownload();
    void anInstallAfterAKilledOneTakesEveryCharacter();
    void screenshots();

private:
    // Without accounts the folder has no WTF/Account, for the "accounts" failure row.
    void buildGame(bool withAccounts = true);
    // The default includes kind 6, whose archive storage never holds; the dialog must leave it
    // out.
    QList<CompressClass> items(const QList<int>& kinds = {1, 2, 3, 4, 5, 6}) const;
    share::InstallDialog* open(const QList<CompressClass>& items);
    // Safety copies are written into the game root; isSafetyCopy keeps them out of the manifest so
    // they never count as changes.
    Manifest current() const { return manifestOf(m_game->root(), isSafetyCopy); }
    // Safety copies are files in the root named with the fixed prefix, the folder copied and the
    // run's time.
    QStringList safetyCopies() const { return QDir(m_game->root()).entryList({"Zorvu备份 *"}, QDir::Files); }
    // Where the restore keeps downloaded archives; a file already here is used instead of a
    // download.
    QString cachePath(const QString& key) const { return getBackupRecoverTempDir() + "/" + awsKeyToFilename(key); }
    // Every request under /store/ is an archive download from storage.
    int storageGets() const;

    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<GameFolder> m_game;
    std::unique_ptr<QWidget> m_window;
    // Built and packed once in initTestCase; m_archives maps storage key to archive bytes.
    QList<BackupItem> m_items;
    QMap<QString, QByteArray> m_archives;
    // The folder as buildGame left it; tests compare with it or derive expected manifests from it.
    Manifest m_before;
    // One entry per call of the dialog's result callback, true for installed and false for
    // cancelled.
    QList<bool> m_calls;
    // Kept from serveArchives so a test can withhold one key's address.
    ArchiveAddresses m_addresses;
};

void TestConfigInstall::initTestCase()
{
    // Needed for RestorePhase to travel in queued signals and QVariant.
    qRegisterMetaType<RestorePhase>();
    // Chinese texts, as every notice and label compared below.
    S::load(QLocale(QLocale::Chinese, QLocale::China));
    m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_program->isValid());
    startPolling();
    // Version 112, the client whose path buildGame stores under clientPath_112.
    setCurrentClientVersionType(ClientType::V112);
    m_items = shareItems();
    // Packing once is enough: no test changes m_archives.
    QVERIFY(packItems(m_items, m_archives));
}

void TestConfigInstall::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Storage holds every archive but the kind-6 one, so asking for it would show up as a failed
    // download.
    QMap<QString, QByteArray> stored = m_archives;
    stored.remove("c/m.tbz");
    m_addresses = serveArchives(m_hosts->primary, kConfigAddresses, stored);
    // The count call succeeds unless a test replaces this reply.
    m_hosts->primary.on(kConfigCount, FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", QJsonValue()}}));
    // An empty cache makes every run download unless the test fills the cache itself.
    QDir(getBackupRecoverTempDir()).removeRecursively();
    buildGame();
    m_calls.clear();
    // A fixed clock gives safety copies the predictable names compared below.
    restore::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9)); });
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
}

void TestConfigInstall::buildGame(bool withAccounts)
{
    m_game = std::make_unique<GameFolder>();
    // Local Interface content: two add-ons, a texture folder and a loose file that every install
    // must keep.
    m_game->addon("Old").addon("Other").texture("OldTex").file("Interface/readme.txt", "a file in Interface");
    m_game->font("ARIALN.ttf", "old font");
    m_game->file("WTF/Config.wtf", "SET portal \"x\"\n");
    if (withAccounts) {
        // Each account gets its own SavedVariables and a macros file, which kind 6 would touch but
        // never does.
        for (const QString account : {"ACC1", "ACC2"}) {
            m_game->account(account).savedVariables(account, "old.lua", "old acc sv " + account.toUtf8());
            m_game->file("WTF/Account/" + account + "/macros-cache.txt", "local macros");
        }
        // Each character gets a layout file and SavedVariables, with its name in the bytes so
        // mixed-up copies show.
        for (const LocalCharacter& c : kCharacters) {
            m_game->character(c.account, c.realm, c.character);
            const QString base = "WTF/Account/" + c.account + "/" + c.realm + "/" + c.character;
            m_game->file(base + "/layout-local.txt", "local layout " + c.character.toUtf8());
            m_game->file(base + "/SavedVariables/old.lua", "old char sv " + c.character.toUtf8());
        }
    }
    // Points the install at this folder; noClientPath clears it to test the missing path.
    Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
    // Taken after every file exists, so it is the state failures must leave behind.
    m_before = current();
}

void TestConfigInstall::cleanup()
{
    // A step hook left by escapeDuringTheSwapLetsItComplete would slow every later run.
    restore::setStepHook({});
    m_window.reset();
    // Closing the window may leave runs going; waiting up to 30 s for them lets the check below
    // see the folder at rest.
    QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 30000);
    // Every run, finished, failed or cancelled, must remove its working folder.
    QVERIFY2(!QFileInfo::exists(m_game->path(".zorvu-restore")), "the working folder stayed behind");
    m_hosts.reset();
}

QList<CompressClass> TestConfigInstall::items(const QList<int>& kinds) const
{
    QList<CompressClass> list;
    for (const BackupItem& item : m_items) {
        if (kinds.contains(item.type))
            list.append(toCompressClass(item));
    }
    return list;
}

share::InstallDialog* TestConfigInstall::open(const QList<CompressClass>& list)
{
    // 41 is the share id, sent later as share_id; the callback records each result in m_calls.
    auto* dialog = new share::InstallDialog(m_window.get(), [this](bool ok) { m_calls.append(ok); }, list, 41);
    dialog->openOnce();
    // The account scan answers quickly; install stays disabled (and the checks fail) until it has.
    if (!QTest::qWaitFor([dialog] { return dialog->controller()->isLoaded(); }, 10000))
        qWarning("the account scan did not answer");
    return dialog;
}

int TestConfigInstall::storageGets() const
{
    int n = 0;
    // Counts all storage downloads, whatever their key.
    for (const FakeRequest& r : m_hosts->primary.requests())
        n += r.path.startsWith("/store/") ? 1 : 0;
    return n;
}

void TestConfigInstall::aFullInstall()
{
    share::InstallDialog* dialog = open(items());
    QPointer<share::InstallDialog> guard(dialog);
    BackupGroupTable* table = dialog->table();
    // Row 0 counts two add-ons, row 1 has two of two accounts chosen, and rows 2 and 3 hold one
    // texture and one font; kind 6 has no row or count.
    QCOMPARE(table->countLabel(0)->text(), "2");
    QCOMPARE(table->countLabel(1)->text(), "2/2");
    QCOMPARE(table->countLabel(2)->text(), "1");
    QCOMPARE(table->countLabel(3)->text(), "1");
    QCOMPARE(table->captionLabel(1)->text(), "请选择你要覆盖的本地账号配置");
    QCOMPARE(dialog->installButton()->text(), "开始安装");
    QCOMPARE(dialog->cancelButton()->text(), "取消");
    // Backing up first is on by default.
    QVERIFY(dialog->backupFirstTick()->isChecked());
    for (int row = 0; row < 4; ++row) {
        QVERIFY(table->tick(row)->isChecked());
        QVERIFY(table->tick(row)->isEnabled());
        QCOMPARE(table->statusLabel(row)->text(), "等待下载");
    }
    // The list button of row 0 shows the add-on names in a flyout.
    table->listButton(0)->click();
    QTRY_VERIFY(table->listFlyout() && table->listFlyout()->isVisible());
    QCOMPARE(table->listTexts(), (QStringList{"ShareA", "ShareB"}));
    table->listFlyout()->dismiss();

    QStringList statuses;
    QMap<QString, QStringList> rowsAt;
    // At each main status the four row statuses are recorded under that status text; a repeated
    // text keeps the latest rows.
    connect(dialog->controller(), &share::InstallController::mainStatusChanged, dialog, [&](const QString& s) {
        statuses << s;
        QStringList rows;
        for (share::InstallRow row : share::kInstallRows)
            rows << dialog->controller()->status(row);
        rowsAt.insert(s, rows);
    });
    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->installButton()->click();
    // Both buttons are off once the run starts.
    QVERIFY(!dialog->cancelButton()->isEnabled());
    QVERIFY(!dialog->installButton()->isEnabled());
    // The callback fires once with true and the dialog deletes itself.
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 90000);
    QTRY_VERIFY(!guard);
    QVERIFY2(notices.isEmpty(), qPrintable(configInstallTexts(notices).join('\n')));
    // One count call, carrying the share id given to the dialog.
    QCOMPARE(m_hosts->primary.requestCountTo(kConfigCount), 1);
    QCOMPARE(m_hosts->primary.requestsTo(kConfigCount).at(0).field("share_id"), "41");

    // Every counted status steps up by one to its end, in phase order; the character item
    // is unpacked once per local character.
    const QStringList phases{"备份原有数据中", "备份进度", "下载准备中", "下载进度", "解压数据中", "解压进度", "解压完毕"};
    // Backup counts 3 copies (Fonts, Interface, WTF) and download 6 archives. Unpacking counts 12:
    // 2 add-ons, the account archive once per account, the character archive once for each of the
    // six local characters, then the texture and the font. Zero marks a status without a count.
    const QList<int> totals{0, 3, 0, 6, 0, 2 + 2 + 6 + 1 + 1, 0};
    int phase = 0;
    int last = -1;
    for (const QString& s : std::as_const(statuses)) {
        // Advances to the phase the status belongs to and restarts its count; phase never goes
        // back, so an out-of-order status ends past the list.
        while (phase < phases.size() && !s.startsWith(phases.at(phase)))
            ++phase, last = -1;
        QVERIFY2(phase < phases.size(), qPrintable(statuses.join(" | ")));
        if (totals.at(phase) > 0) {
            // The part after "/" must be the phase total followed by ")".
            QCOMPARE(s.section('/', 1), QStringLiteral("%1)").arg(totals.at(phase)));
            // The number between "(" and "/" is the current step.
            const int n = s.section('(', 1).section('/', 0, 0).toInt();
            // The first counted status of a phase may show 0 or 1; each later one exactly one more
            // than before.
            QVERIFY2(n == last + 1 || (last == -1 && n <= 1), qPrintable(statuses.join(" | ")));
            last = n;
        }
    }
    QCOMPARE(statuses.first(), "备份原有数据中");
    QVERIFY2(statuses.contains("备份进度 (3/3)") && statuses.contains("下载进度 (6/6)") && statuses.contains("解压进度 (12/12)"),
             qPrintable(statuses.join(" | ")));
    QCOMPARE(statuses.last(), "解压完毕");
    // Row statuses at three points of the run; all four rows are cleared by the end.
    QCOMPARE(rowsAt.value("下载准备中"), (QStringList{"下载中", "下载中", "下载中", "下载中"}));
    QCOMPARE(rowsAt.value("解压数据中"), (QStringList{"即将结束", "即将结束", "即将结束", "即将结束"}));
    QCOMPARE(rowsAt.value("解压完毕"), (QStringList{"", "", "", ""}));

    // The game folder as the share says, local character files kept.
    Manifest expected = m_before;
    dropTree(expected, "Interface/AddOns");
    addFile(expected, "Interface/AddOns/ShareA/ShareA.toc", "## Title: ShareA\n");
    addFile(expected, "Interface/AddOns/ShareA/a.lua", "shared A");
    addFile(expected, "Interface/AddOns/ShareB/ShareB.toc", "## Title: ShareB\n");
    // The old texture folder goes and the shared one arrives.
    dropTree(expected, "Interface/OldTex");
    addFile(expected, "Interface/ShareTex/t.blp", "shared texture");
    // Fonts is replaced whole, the old ARIALN.ttf included.
    dropTree(expected, "Fonts");
    addFile(expected, "Fonts/share.ttf", "shared font");
    for (const QString account : {"ACC1", "ACC2"}) {
        const QString sv = "WTF/Account/" + QString(account) + "/SavedVariables";
        // Account SavedVariables are replaced: old.lua goes and acc.lua arrives.
        dropTree(expected, sv);
        addFile(expected, sv + "/acc.lua", "shared acc sv");
        // The shared character's ElvUI line, copied once for each local character.
        const QByteArray elv = fileBytes(m_game->path(sv + "/ElvUI.lua"));
        const QList<QByteArray> lines = elv.split('\n');
        // The sharer's own line stays, written back without the spaces around "=".
        QVERIFY2(lines.contains("[\"Sharer - Realm S\"]=\"Sharer - Realm S\","), elv.constData());
        int copies = 0;
        for (const LocalCharacter& c : kCharacters) {
            // Each character of this account gets exactly one line pointing at the sharer's
            // profile; characters of the other account get none.
            const QByteArray line = "[\"" + c.character.toUtf8() + " - " + c.realm.toUtf8() + "\"]=\"Sharer - Realm S\",";
            QCOMPARE(lines.count(line), c.account == account ? 1 : 0);
            copies += c.account == account;
        }
        QCOMPARE(copies, 3);
        addFile(expected, sv + "/ElvUI.lua", elv);
    }
    for (const LocalCharacter& c : kCharacters) {
        const QString base = "WTF/Account/" + c.account + "/" + c.realm + "/" + c.character;
        // Only a character's SavedVariables is replaced; the shared layout-local.txt is not
        // installed, so each local one stays.
        dropTree(expected, base + "/SavedVariables");
        addFile(expected, base + "/SavedVariables/char.lua", "shared char sv");
    }
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));

    // One copy per top folder the run touched, each stamped with the fixed clock's time.
    QCOMPARE(safetyCopies(), (QStringList{"Zorvu备份 Fonts 2024-03-05 21-07-09.tbz",
                                          "Zorvu备份 Interface 2024-03-05 21-07-09.tbz",
                                          "Zorvu备份 WTF 2024-03-05 21-07-09.tbz"}));
    // The macro item was left out: never asked for.
    QVERIFY(!m_hosts->primary.requestsTo(kConfigAddresses).at(0).body.contains("c/m.tbz"));
    // Give a second callback time to arrive; there must be none.
    QTest::qWait(200);
    QCOMPARE(m_calls, QList<bool>{true});
}

void TestConfigInstall::theTicksDecideWhatIsInstalled_data()
{
    QTest::addColumn<QList<int>>("kinds");
    // The ticks and checked state each row starts with.
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QList<bool>>("checked");
    // Rows to click before installing, and the account to untick ("" none).
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("untick");
    QTest::addColumn<QString>("accountCount");
    QTest::addColumn<QStringList>("unchanged");   // trees left as they were
    QTest::addColumn<QStringList>("copies");      // safety copies by folder

    // Only add-ons: rows 0 and 1 can be ticked but only row 0 starts ticked. Clicking row 1 ticks
    // WTF, whose chosen settings are emptied, so Interface and WTF are copied while Config.wtf,
    // Fonts and the old textures stay.
    QTest::newRow("add-on items only; WTF ticked empties the chosen settings")
        << QList<int>{1} << QList<bool>{true, true, false, false} << QList<bool>{true, false, false, false}
        << QList<int>{1} << "" << "2/2" << QStringList{"WTF/Config.wtf", "Fonts", "Interface/OldTex"}
        << QStringList{"Interface", "WTF"};
    // Unticking ACC2 in the account list leaves 1 of 2 chosen and ACC2's folder untouched.
    QTest::newRow("one account unticked")
        << QList<int>{1, 2, 3, 4, 5} << QList<bool>{true, true, true, true} << QList<bool>{true, true, true, true}
        << QList<int>{} << "ACC2" << "1/2" << QStringList{"WTF/Account/ACC2"} << QStringList{"Interface", "Fonts", "WTF"};
    // With WTF unticked nothing under WTF changes and no WTF copy is made.
    QTest::newRow("WTF unticked")
        << QList<int>{1, 2, 3, 4, 5} << QList<bool>{true, true, true, true} << QList<bool>{true, true, true, true}
        << QList<int>{1} << "" << "2/2" << QStringList{"WTF"} << QStringList{"Interface", "Fonts"};
    // Clicking rows 0, 1 and 2 leaves only the font row ticked.
    QTest::newRow("fonts only")
        << QList<int>{1, 2, 3, 4, 5} << QList<bool>{true, true, true, true} << QList<bool>{true, true, true, true}
        << QList<int>{0, 1, 2} << "" << "2/2" << QStringList{"WTF", "Interface"} << QStringList{"Fonts"};
    // Only account settings: row 1 is the only tick available and starts off; clicking it installs
    // them and copies WTF only.
    QTest::newRow("account settings without character items")
        << QList<int>{2} << QList<bool>{false, true, false, false} << QList<bool>{false, false, false, false}
        << QList<int>{1} << "" << "2/2" << QStringList{"Interface", "Fonts", "WTF/Config.wtf"} << QStringList{"WTF"};
}

// Sets the ticks, installs, and expects no notice, the listed trees unchanged, something changed,
// and safety copies for exactly the listed folders.
void TestConfigInstall::theTicksDecideWhatIsInstalled()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QList<bool>, enabled);
    QFETCH(QList<bool>, checked);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, untick);
    QFETCH(QString, accountCount);
    QFETCH(QStringList, unchanged);
    QFETCH(QStringList, copies);

    share::InstallDialog* dialog = open(items(kinds));
    BackupGroupTable* table = dialog->table();
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(table->tick(row)->isEnabled(), enabled.at(row));
        QCOMPARE(table->tick(row)->isChecked(), checked.at(row));
    }
    for (const int row : clicks)
        table->tick(row)->click();
    if (!untick.isEmpty()) {
        // installCounter must go up by exactly one for the single account tick clicked below.
        const int raised = share::installCounter().value();
        table->listButton(1)->click();
        QTRY_VERIFY(table->listFlyout() && table->listFlyout()->isVisible());
        const int index = table->listTexts().indexOf(untick);
        QVERIFY(index >= 0);
        // Both local accounts are listed, whatever the share holds.
        QCOMPARE(table->listTicks().size(), 2);
        table->listTicks().at(index)->click();
        QCOMPARE(share::installCounter().value(), raised + 1);
        QVERIFY(!table->listTicks().at(index)->isChecked());
        table->listFlyout()->dismiss();
    }
    QCOMPARE(table->countLabel(1)->text(), accountCount);

    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->installButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 90000);
    QVERIFY2(notices.isEmpty(), qPrintable(configInstallTexts(notices).join('\n')));
    const Manifest now = current();
    for (const QString& tree : unchanged)
        QVERIFY2(subtree(now, tree) == subtree(m_before, tree),
                 qPrintable(tree + ":\n" + manifestDiff(subtree(m_before, tree), subtree(now, tree))));
    QVERIFY2(now != m_before, "nothing was installed");
    QStringList made;
    for (const QString& name : safetyCopies())
        made << name.section(' ', 1, 1);
    made.sort();
    QStringList wanted = copies;
    wanted.sort();
    QCOMPARE(made, wanted);
}

void TestConfigInstall::theWtfTickReplacesTheChosenSettings_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<bool>("wtf");          // the WTF tick at install
    QTest::addColumn<QString>("untick");    // the account left out ("" none)
    QTest::addColumn<bool>("backupFirst");
    QTest::newRow("add-on share, WTF ticked: both accounts emptied") << QList<int>{1} << true << "" << true;
    QTest::newRow("add-on share, WTF ticked, one account left out") << QList<int>{1} << true << "ACC2" << true;
    QTest::newRow("add-on share, WTF ticked, no copy first") << QList<int>{1} << true << "" << false;
    QTest::newRow("add-on share, WTF left off") << QList<int>{1} << false << "" << true;
    QTest::newRow("account settings only: the characters' emptied") << QList<int>{2} << true << "" << true;
}

// The WTF tick is the player's "overwrite": every chosen account's SavedVariables and its
// characters' are replaced by what the share holds, which may be nothing, after a whole
// copy of WTF when the player backs up first.
void TestConfigInstall::theWtfTickReplacesTheChosenSettings()
{
    QFETCH(QList<int>, kinds);
    QFETCH(bool, wtf);
    QFETCH(QString, untick);
    QFETCH(bool, backupFirst);
    share::InstallDialog* dialog = open(items(kinds));
    BackupGroupTable* table = dialog->table();
    // Click only when the tick differs from the row's wanted state.
    if (table->tick(1)->isChecked() != wtf)
        table->tick(1)->click();
    QCOMPARE(table->tick(1)->isChecked(), wtf);
    if (!untick.isEmpty()) {
        table->listButton(1)->click();
        QTRY_VERIFY(table->listFlyout() && table->listFlyout()->isVisible());
        table->listTicks().at(table->listTexts().indexOf(untick))->click();
        table->listFlyout()->dismiss();
    }
    // Backing up starts on, so one click turns it off.
    if (!backupFirst)
        dialog->backupFirstTick()->click();
    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->installButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 90000);
    QVERIFY2(notices.isEmpty(), qPrintable(configInstallTexts(notices).join('\n')));

    Manifest expected = m_before;
    if (kinds.contains(1)) {
        dropTree(expected, "Interface/AddOns");
        addFile(expected, "Interface/AddOns/ShareA/ShareA.toc", "## Title: ShareA\n");
        addFile(expected, "Interface/AddOns/ShareA/a.lua", "shared A");
        addFile(expected, "Interface/AddOns/ShareB/ShareB.toc", "## Title: ShareB\n");
    }
    QStringList chosen;
    // With WTF ticked both accounts are chosen unless one is unticked; with WTF off none are.
    if (wtf)
        chosen = QStringList{"ACC1", "ACC2"};
    chosen.removeAll(untick);
    for (const QString& account : std::as_const(chosen)) {
        const QString sv = "WTF/Account/" + account + "/SavedVariables";
        // The chosen account's SavedVariables is emptied but kept as a folder.
        dropTree(expected, sv);
        expected.insert(sv, "dir");
        // These rows never carry character items, so ElvUI.lua arrives byte for byte as shared,
        // with no per-character lines added.
        if (kinds.contains(2)) {
            addFile(expected, sv + "/acc.lua", "shared acc sv");
            addFile(expected, sv + "/ElvUI.lua", kElvUI);
        }
    }
    // Characters of chosen accounts lose their SavedVariables folder whole, with nothing to
    // replace it.
    for (const LocalCharacter& c : kCharacters) {
        if (chosen.contains(c.account))
            dropTree(expected, "WTF/Account/" + c.account + "/" + c.realm + "/" + c.character + "/SavedVariables");
    }
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));

    // The copy of WTF holds every file WTF held before.
    const QString copy = "Zorvu备份 WTF 2024-03-05 21-07-09.tbz";
    // A WTF copy is made only when backing up and at least one account was chosen; "WTF left off"
    // makes none.
    const bool copied = backupFirst && !chosen.isEmpty();
    QCOMPARE(safetyCopies().contains(copy), copied);
    if (copied) {
        QTemporaryDir out;
        QVERIFY(extractTarBz2ToDIr(m_game->path(copy), out.path()).ok);
        Manifest oldWtf;
        // The old WTF files with "WTF/" cut off, since the copy holds paths relative to WTF.
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            if (it.key().startsWith("WTF/") && it.value().startsWith("file"))
                oldWtf.insert(it.key().mid(4), it.value());
        }
        Manifest inCopy = manifestOf(out.path());
        // Folder entries are dropped from the copy's manifest too; only files are compared.
        for (const QString& key : inCopy.keys()) {
            if (!inCopy.value(key).startsWith("file"))
                inCopy.remove(key);
        }
        QVERIFY2(inCopy == oldWtf, qPrintable(manifestDiff(oldWtf, inCopy)));
    }
}

void TestConfigInstall::failuresLeaveTheFolderUnchanged_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("counted");   // the count call went out
    // Each row breaks one thing and names the single notice expected. Every row but the
    // missing-accounts one sends the count first; that row stops before any request.
    QTest::newRow("an item named ../x") << "name" << "安装失败，备份中有不安全的名称:../x" << true;
    QTest::newRow("a texture named addons") << "texture" << "安装失败，备份中有不安全的名称:addons" << true;
    QTest::newRow("a missing address") << "address" << "备份下载地址未获取完全，请关闭窗口重试" << true;
    QTest::newRow("a failing download") << "download" << "文件下载失败:ShareTex" << true;
    QTest::newRow("a corrupt archive") << "corrupt" << "安装失败，无法解压:ShareB" << true;
    QTest::newRow("character settings without local accounts") << "accounts" << kNoLocalAccount << false;
    QTest::newRow("a character archive with entries leaving its folder")
        << "hostile" << "安装失败，无法解压:Sharer" << true;
}

// Kinds 1 to 5 in m_items order: list[1] is ShareB and list[4] the texture, the items the name
// rows rename.
void TestConfigInstall::failuresLeaveTheFolderUnchanged()
{
    QFETCH(QString, failure);
    QFETCH(QString, notice);
    QFETCH(bool, counted);
    QList<CompressClass> list = items({1, 2, 3, 4, 5});
    if (failure == "name")
        list[1].name = "../x";
    if (failure == "texture")
        list[4].name = "addons";
    // The address reply leaves out the character archive.
    if (failure == "address")
        m_addresses.withhold("c/ch.tbz");
    // Storage answers 404 for the texture archive.
    if (failure == "download")
        m_hosts->primary.on("GET", "/store/c/t.tbz", FakeReply::withStatus(404, "missing"));
    // Storage holds bytes for ShareB that are not a valid archive.
    if (failure == "corrupt")
        m_hosts->primary.putObject("/store/c/b.tbz", "BZh9 not really an archive");
    if (failure == "accounts")
        buildGame(false);
    if (failure == "hostile") {
        // Both pass the "SavedVariables" filter: one climbs out, one is a link.
        QTemporaryDir tmp;
        // ok.lua sits inside SavedVariables, while evil.lua sits beside "in", reachable only
        // through "../".
        writeBytes(tmp.path() + "/in/SavedVariables/ok.lua", "ok");
        writeBytes(tmp.path() + "/SavedVariables/evil.lua", "escaped");
        QVERIFY(QFile::link("/etc", tmp.path() + "/in/SavedVariables/link"));
        QProcess tar;
        tar.setWorkingDirectory(tmp.path() + "/in");
        // -cjPf writes a bzip2 tar and -P keeps the "../" member name as given; the link is stored
        // as a link.
        tar.start("tar", {"-cjPf", tmp.path() + "/hostile.tbz", "SavedVariables/ok.lua", "SavedVariables/link",
                          "../SavedVariables/evil.lua"});
        QVERIFY(tar.waitForFinished(30000));
        QCOMPARE(tar.exitCode(), 0);
        // The character archive in storage is replaced by this one.
        m_hosts->primary.putObject("/store/c/ch.tbz", fileBytes(tmp.path() + "/hostile.tbz"));
    }

    share::InstallDialog* dialog = open(list);
    QPointer<share::InstallDialog> guard(dialog);
    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->installButton()->click();
    // Up to 90 s for the run to fail and show its notice.
    QTRY_VERIFY_WITH_TIMEOUT(configInstallTexts(notices).contains(notice), 90000);
    QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 30000);
    // Exactly one notice, and the folder exactly as before: nothing was half-installed.
    QCOMPARE(configInstallTexts(notices), QStringList{notice});
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
    QCOMPARE(m_hosts->primary.requestCountTo(kConfigCount), counted ? 1 : 0);
    // The dialog stays and the callback never fires on a failure.
    QVERIFY(guard);
    QVERIFY(m_calls.isEmpty());
    if (counted) {
        // An engine's stop leaves both buttons off; Escape closes.
        QVERIFY(!dialog->installButton()->isEnabled());
        QVERIFY(!dialog->cancelButton()->isEnabled());
    } else {
        // No request at all: the missing accounts are found before the count call. The dialog
        // stays usable with the WTF row disabled and unticked.
        QCOMPARE(m_hosts->primary.requestCount(), 0);
        QVERIFY(dialog->installButton()->isEnabled());
        QVERIFY(dialog->cancelButton()->isEnabled());
        QCOMPARE(dialog->table()->captionLabel(1)->text(), "没有WTF配置可以安装");
        QVERIFY(!dialog->table()->tick(1)->isEnabled());
        QVERIFY(!dialog->table()->tick(1)->isChecked());
    }
    // Escape closes the dialog without calling back.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
    QVERIFY(m_calls.isEmpty());
}

void TestConfigInstall::aFailedCountLetsTheUserTryAgain()
{
    // The first count is refused with 403; the second succeeds.
    m_hosts->primary.onSequence(kConfigCount, {FakeReply::withStatus(403, "refused"),
                                         FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", QJsonValue()}})});
    share::InstallDialog* dialog = open(items({5}));
    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->installButton()->click();
    // After the refused count the install button is usable again with its start text; no addresses
    // were asked and the folder is untouched.
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty() && dialog->installButton()->isEnabled(), 30000);
    QVERIFY(dialog->cancelButton()->isEnabled());
    QCOMPARE(dialog->installButton()->text(), "开始安装");
    QCOMPARE(m_hosts->primary.requestCountTo(kConfigAddresses), 0);
    QVERIFY(current() == m_before);
    // The second try installs the font; two count calls in all.
    dialog->installButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    QCOMPARE(fileBytes(m_game->path("Fonts/share.ttf")), QByteArray("shared font"));
    QCOMPARE(m_hosts->primary.requestCountTo(kConfigCount), 2);
}

void TestConfigInstall::noClientPath()
{
    // With no client path stored the install cannot start.
    Store::getInstance().setString(StoreKeys::clientPath_112, QString());
    share::InstallDialog* dialog = open(items());
    // The button shows the missing-path text and stays off, even after a tick changes.
    QCOMPARE(dialog->installButton()->text(), "未设置游戏路径");
    QVERIFY(!dialog->installButton()->isEnabled());
    QVERIFY(dialog->cancelButton()->isEnabled());
    dialog->table()->tick(0)->click();
    QCOMPARE(dialog->installButton()->text(), "未设置游戏路径");
    QVERIFY(!dialog->installButton()->isEnabled());
    // Calling start() directly also does nothing: no request and no run.
    dialog->controller()->start();
    QTest::qWait(300);
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(!dialog->controller()->run());
    // The stored path is set back to the test folder.
    Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
    QVERIFY(current() == m_before);
}

void TestConfigInstall::anEmptySelectionReturnsToChoosing()
{
    share::InstallDialog* dialog = open(items({1, 5}));
    // Rows 0 and 3 are the only rows with items here; unticking both leaves nothing chosen.
    dialog->table()->tick(0)->click();
    dialog->table()->tick(3)->click();
    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->installButton()->click();
    // The refusal is synchronous: one notice and the dialog back to choosing, buttons and ticks
    // usable.
    QCOMPARE(configInstallTexts(notices), QStringList{"安装失败，没有选择任何一项安装项目"});
    QCOMPARE(dialog->installButton()->text(), "开始安装");
    QVERIFY(dialog->installButton()->isEnabled());
    QVERIFY(dialog->cancelButton()->isEnabled());
    QVERIFY(dialog->table()->tick(0)->isEnabled());
    QTest::qWait(300);
    // Nothing was sent, copied or changed.
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(safetyCopies().isEmpty());
    QVERIFY(current() == m_before);

    // Ticking the font row again lets the install go through.
    dialog->table()->tick(3)->click();
    dialog->installButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    QCOMPARE(fileBytes(m_game->path("Fonts/share.ttf")), QByteArray("shared font"));
}

void TestConfigInstall::everythingCachedDownloadsNothing()
{
    // Every archive is put into the restore cache before the dialog opens.
    QVERIFY(QDir().mkpath(getBackupRecoverTempDir()));
    for (auto it = m_archives.cbegin(); it != m_archives.cend(); ++it)
        writeBytes(cachePath(it.key()), it.value());
    share::InstallDialog* dialog = open(items());
    QStringList statuses;
    connect(dialog->controller(), &share::InstallController::mainStatusChanged, dialog,
            [&statuses](const QString& s) { statuses << s; });
    dialog->installButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 90000);
    // No storage download and not even an address request: the run never needs the service for
    // archives.
    QCOMPARE(storageGets(), 0);
    QCOMPARE(m_hosts->primary.requestCountTo(kConfigAddresses), 0);
    QStringList downloads = statuses.filter("下载进度");
    // The download status appears once, already at 6 of 6.
    QCOMPARE(downloads, QStringList{"下载进度 (6/6)"});
    QCOMPARE(fileBytes(m_game->path("Interface/AddOns/ShareA/a.lua")), QByteArray("shared A"));
}

void TestConfigInstall::escapeDuringTheDownloads()
{
    // One archive arrives slowly: the run is still downloading when the user leaves.
    m_hosts->primary.on("GET", "/store/c/t.tbz", FakeReply::bytes(m_archives.value("c/t.tbz")).delayed(1500));
    // The texture archive is delayed 1.5 s, so the run is still downloading when Escape comes.
    share::InstallDialog* dialog = open(items());
    QPointer<share::InstallDialog> guard(dialog);
    dialog->installButton()->click();
    // The run object exists only after the count call succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->controller()->run(), 30000);
    QPointer<RestoreRun> run = dialog->controller()->run();
    QTRY_VERIFY_WITH_TIMEOUT(run && run->phase() == RestorePhase::Downloading, 30000);
    std::optional<RestoreResult> finished;
    QObject context;
    // The connection lives with context, so it ends with this test and never outlives the captured
    // optional.
    connect(run.data(), &RestoreRun::finished, &context, [&finished](const RestoreResult& r) { finished = r; });
    // Escape closes the dialog and cancels its run; the run still reports Cancelled through
    // finished.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
    QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 30000);
    QCOMPARE(finished->outcome, RestoreResult::Outcome::Cancelled);
    // A cancelled download leaves the folder as it was and never calls back.
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
    QTest::qWait(200);
    QVERIFY(m_calls.isEmpty());

    // The next install finds every archive in the cache.
    m_hosts->primary.clearRequests();
    open(items())->installButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 90000);
    QCOMPARE(storageGets(), 0);
    QCOMPARE(fileBytes(m_game->path("Interface/ShareTex/t.blp")), QByteArray("shared texture"));
}

void TestConfigInstall::cancelAnswersFalse()
{
    share::InstallDialog* dialog = open(items());
    QPointer<share::InstallDialog> guard(dialog);
    // Cancel deletes the dialog and calls back once with false; nothing is sent.
    dialog->cancelButton()->click();
    QTRY_VERIFY(!guard);
    QCOMPARE(m_calls, QList<bool>{false});
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(current() == m_before);
}

void TestConfigInstall::escapeDuringTheSwapLetsItComplete()
{
    // Each move of the swap lingers a little, long enough to leave in the middle of it.
    restore::setStepHook([](const char* step, int) {
        // Each "moved" step of the swap waits 100 ms.
        if (qstrcmp(step, "moved") == 0)
            QThread::msleep(100);
    });
    // Account and character items only, so the swap moves account and character folders.
    share::InstallDialog* dialog = open(items({2, 3}));
    QPointer<share::InstallDialog> guard(dialog);
    dialog->installButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->controller()->run(), 30000);
    QPointer<RestoreRun> run = dialog->controller()->run();
    std::optional<RestoreResult> finished;
    QObject context;
    connect(run.data(), &RestoreRun::finished, &context, [&finished](const RestoreResult& r) { finished = r; });
    // Up to 60 s for the run to reach its swap.
    QTRY_VERIFY_WITH_TIMEOUT(run && run->phase() == RestorePhase::Swapping, 60000);
    // Escape in the middle of the swap closes the dialog but does not stop the run: it finishes
    // ok.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
    QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 60000);
    QVERIFY2(finished->ok(), qPrintable(finished->notice));
    QTest::qWait(200);
    // With the dialog gone the callback is not called, even though the install completed.
    QVERIFY(m_calls.isEmpty());
    // The swap completed with its ElvUI step.
    const QByteArray elv = fileBytes(m_game->path("WTF/Account/ACC2/SavedVariables/ElvUI.lua"));
    // Zeta (ACC2) got its ElvUI line, and Gamma on the second realm got its character file.
    QVERIFY2(elv.contains("[\"Zeta - RealmA\"]=\"Sharer - Realm S\","), elv.constData());
    QCOMPARE(fileBytes(m_game->path("WTF/Account/ACC1/RealmB/Gamma/SavedVariables/char.lua")), QByteArray("shared char sv"));
}

void TestConfigInstall::escapeWhileCountingStartsNothing()
{
    // The count answers after 500 ms, leaving time to press Escape while it is out.
    m_hosts->primary.on(kConfigCount, FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", QJsonValue()}}).delayed(500));
    share::InstallDialog* dialog = open(items());
    QPointer<share::InstallDialog> guard(dialog);
    dialog->installButton()->click();
    // Escape only once the count request has arrived.
    QVERIFY(m_hosts->primary.waitForRequestsTo(kConfigCount, 1));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
    // One second is enough for a started run to show itself; none does.
    QTest::qWait(1000);
    QCOMPARE(RestoreEngine::instance().activeRuns(), 0);
    // No addresses asked, no callback, no copy, folder unchanged: closing during the count starts
    // nothing.
    QCOMPARE(m_hosts->primary.requestCountTo(kConfigAddresses), 0);
    QVERIFY(m_calls.isEmpty());
    QVERIFY(safetyCopies().isEmpty());
    QVERIFY(current() == m_before);
}

void TestConfigInstall::aQueuedRunShowsTheWaitingText()
{
    // A restore of the same game folder is still downloading when the install starts.
    m_hosts->primary.on("GET", "/store/c/f.tbz", FakeReply::bytes(m_archives.value("c/f.tbz")).delayed(1500));
    // A font-only restore of the same folder, started straight on the engine without a copy first.
    RestoreRequest first;
    first.clientVersionType = ClientType::V112;
    first.items = items({5});
    first.backupFirst = false;
    QPointer<RestoreRun> earlier = RestoreEngine::instance().start(first);
    // The first run is downloading its delayed archive when the install starts.
    QTRY_VERIFY_WITH_TIMEOUT(earlier && earlier->phase() == RestorePhase::Downloading, 30000);
    share::InstallDialog* dialog = open(items({1}));
    QPointer<share::InstallDialog> guard(dialog);
    // Backup is turned off for this install.
    dialog->backupFirstTick()->click();
    dialog->installButton()->click();
    // The dialog closes once the install is through: read it only while it stands.
    QTRY_COMPARE_WITH_TIMEOUT(guard ? guard->installButton()->text() : QString("<closed>"), QStringLiteral("等待其他安装结束"),
                              30000);
    QVERIFY(!dialog->installButton()->isEnabled());
    // Both runs finish: the font from the first, the add-ons from the install.
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    QCOMPARE(fileBytes(m_game->path("Fonts/share.ttf")), QByteArray("shared font"));
    QCOMPARE(fileBytes(m_game->path("Interface/AddOns/ShareB/ShareB.toc")), QByteArray("## Title: ShareB\n"));
}

void TestConfigInstall::itemsSharingAKeyShareOneDownload()
{
    QList<CompressClass> list = items({1});
    // The twin has another name but the same storage key as ShareA.
    CompressClass twin = list.first();
    twin.name = "ShareTwin";
    list.append(twin);
    share::InstallDialog* dialog = open(list);
    // The twin counts as a third add-on.
    QCOMPARE(dialog->table()->countLabel(0)->text(), "3");
    dialog->installButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    // One download of the shared archive serves both items.
    QCOMPARE(m_hosts->primary.requestCountTo("/store/c/a.tbz"), 1);
    // The address request asks for two keys, c/a.tbz and c/b.tbz, once each.
    const QJsonArray asked = QJsonDocument::fromJson(m_hosts->primary.requestsTo(kConfigAddresses).at(0).body).array();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(fileBytes(m_game->path("Interface/AddOns/ShareA/a.lua")), QByteArray("shared A"));
    // Both add-on folders get the same files.
    QCOMPARE(fileBytes(m_game->path("Interface/AddOns/ShareTwin/a.lua")), QByteArray("shared A"));
}

// An install killed right after its swap set a character folder aside; a new dialog lists
// the accounts before any repair, so without that character. The run repairs the folder
// first and installs into every character of the chosen accounts, the one set aside too.
void TestConfigInstall::anInstallAfterAKilledOneTakesEveryCharacter()
{
    // Every archive in the restore cache: the killed program needs no service.
    for (auto it = m_archives.cbegin(); it != m_archives.cend(); ++it)
        writeBytes(cachePath(it.key()), it.value());
    // The request an install of account and character items makes: install, no copy first, with
    // the accounts as scanned now.
    RestoreRequest killed;
    killed.clientVersionType = ClientType::V112;
    killed.install = true;
    killed.backupFirst = false;
    killed.localAccounts = WtfClass::scanWtf(m_game->root()).value.accounts;
    killed.items = items({2, 3});
    QTemporaryDir dir;
    const QString requestFile = dir.path() + "/request.json";
    // Written as JSON for the child process to read.
    writeBytes(requestFile, QJsonDocument(requestToJson(killed)).toJson());
    // Runs the request in a child that is killed at the given step; it counts only if the child
    // ends by crashing within 60 s.
    const auto runKilled = [&](const QString& step) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER), {requestFile, m_game->exePath(), step});
        return child.waitForFinished(60000) && child.exitStatus() == QProcess::CrashExit;
    };

    // The swap's moves, from the journal of a run killed before the first of them.
    QVERIFY(runKilled("journal:0"));
    // The journal the killed child leaves in the working folder lists the swap's moves.
    QFile journal(m_game->path(".zorvu-restore/journal.json"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QMap<int, QString> setAside;   // move index -> character folder
    const QJsonArray moves = QJsonDocument::fromJson(journal.readAll()).object().value("moves").toArray();
    for (int i = 0; i < moves.size(); ++i) {
        const QJsonObject move = moves.at(i).toObject();
        const QString from = move.value("from").toString();
        // An "aside" move of WTF/Account/<account>/<realm>/<character>, four slashes deep, sets a
        // character folder aside.
        if (move.value("op").toString() == "aside" && from.startsWith("WTF/Account/") && from.count('/') == 4)
            setAside.insert(i, from);
    }
    journal.close();
    // Six characters, six such moves.
    QCOMPARE(setAside.size(), kCharacters.size());

    for (auto it = setAside.cbegin(); it != setAside.cend(); ++it) {
        // Each kill starts from a fresh folder.
        buildGame();
        // Killed right after that move: the character folder is no longer in its place.
        QVERIFY(runKilled(QStringLiteral("moved:%1").arg(it.key())));
        QVERIFY(!QFileInfo::exists(m_game->path(it.value())));
        // Each round's dialog appends its own result.
        m_calls.clear();
        share::InstallDialog* dialog = open(items({2, 3}));
        // The fifth path part is the character's name.
        const QString character = it.value().section('/', 4);
        QStringList listed;
        for (const WtfAccount& account : dialog->controller()->localAccounts()) {
            for (const WtfAccountServer& realm : account.servers)
                listed << realm.characters;
        }
        // The dialog scans accounts before any repair, so that character is missing from its list.
        QVERIFY2(!listed.contains(character), qPrintable(listed.join(' ')));
        QSignalSpy notices(&errAlert(), &Notice::notified);
        dialog->installButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
        // The only notice tells that the unfinished earlier restore was rolled back.
        QCOMPARE(configInstallTexts(notices), QStringList{"上次恢复未完成，已还原原有数据"});
        for (const LocalCharacter& c : kCharacters) {
            const QString base = "WTF/Account/" + c.account + "/" + c.realm + "/" + c.character;
            // Every character gets the shared file and keeps its local layout, the one set aside
            // included.
            QCOMPARE(fileBytes(m_game->path(base + "/SavedVariables/char.lua")), QByteArray("shared char sv"));
            QCOMPARE(fileBytes(m_game->path(base + "/layout-local.txt")), "local layout " + c.character.toUtf8());
            const QByteArray elv = fileBytes(m_game->path("WTF/Account/" + c.account + "/SavedVariables/ElvUI.lua"));
            const QByteArray line = "[\"" + c.character.toUtf8() + " - " + c.realm.toUtf8() + "\"]=\"Sharer - Realm S\",";
            // Each character also has its line in its account's ElvUI.lua.
            QVERIFY2(elv.contains(line), qPrintable(it.value() + ": " + line));
        }
    }
}

void TestConfigInstall::screenshots()
{
    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the dialog before and during a run.
    const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
    // Skipped unless a folder is given.
    if (dir.isEmpty())
        QSKIP("set ZORVU_SHOT_DIR to save screenshots");
    // The app theme, so the pictures look as the program does.
    AppTheme::instance().apply(*qApp);
    // The texture is held back 3 s so the run is still downloading at the third picture.
    m_hosts->primary.on("GET", "/store/c/t.tbz", FakeReply::bytes(m_archives.value("c/t.tbz")).delayed(3000));
    share::InstallDialog* dialog = open(items());
    QTest::qWait(300);
    QVERIFY(m_window->grab().save(dir + "/config_install.png"));
    dialog->table()->listButton(1)->click();
    QTest::qWait(300);
    QVERIFY(m_window->grab().save(dir + "/config_install_accounts.png"));
    dialog->table()->listFlyout()->dismiss();
    dialog->installButton()->click();
    // During the run the install button carries the download progress.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->installButton()->text().startsWith("下载进度"), 30000);
    QVERIFY(m_window->grab().save(dir + "/config_install_running.png"));
    // Escape closes the dialog; cleanup waits for the run to end.
    QTest::keyClick(dialog, Qt::Key_Escape);
}

QTEST_MAIN(TestConfigInstall)
#include "tst_config_install.moc"
