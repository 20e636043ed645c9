// The restore engine against a fixture game folder, the fake service (addresses and
// storage) and the real download library: what each kind replaces, and that every
// refusal, failure, cancel and kill leaves the folder as it was.

#include "net_fixture.h"
#include "restore_fixture.h"
#include "support/deletion_lock.h"
#include "support/download_fixture.h"
#include "support/failing_writer.h"
#include "support/manifest.h"
#include "support/stored_archives.h"
#include "support/unreadable_file.h"
#include "tar_bytes.h"

#include "core/download/native_download.h"
#include "core/files/atomic_file.h"
#include "core/files/paths.h"
#include "core/gamedata/game_scan.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QScopeGuard>
#include <QSemaphore>

#include <fcntl.h>
#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

// Lets RestorePhase serve as a test data column and as a signal argument in lambdas and spies;
// initTestCase also registers it at run time.
Q_DECLARE_METATYPE(zorvu::RestorePhase)

namespace {

// The service path that answers with archive download addresses; cases count requests to it to see
// whether a run went online at all.
const QString kAddresses = QStringLiteral("/api/backup/get_aws_download_url");

// A file's manifest value is its byte count plus its SHA-256 in hex, so two manifests compare
// equal only when every file's content matches.
QString fileDesc(const QByteArray& bytes)
{
    return QStringLiteral("file %1 %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

// Adds a file with its parent folders.
void addFile(Manifest& m, const QString& rel, const QByteArray& bytes)
{
    // Parents are added as "dir" one segment up at a time: for a/b/c.lua that means a/b, then a,
    // until the section is empty.
    m.insert(rel, fileDesc(bytes));
    QString parent = rel.section(QLatin1Char('/'), 0, -2);
    while (!parent.isEmpty()) {
        m.insert(parent, QStringLiteral("dir"));
        parent = parent.section(QLatin1Char('/'), 0, -2);
    }
}

// The files below `root` as a player sees them, through links: relative path -> bytes.
Manifest filesThroughLinks(const QString& root)
{
    Manifest m;
    // Symbolic links are followed, so the manifest shows what a player reads through them rather
    // than the links themselves.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is listed as unreadable rather than skipped, so it still
        // shows up in a comparison.
        m.insert(QDir(root).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? fileDesc(file.readAll()) : "unreadable");
    }
    return m;
}

QString linkText(const QString& path)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    // readlink does not add a terminator, so only the n bytes it reports are used; a failure
    // yields a marker text that no link in the cases holds.
    return n < 0 ? QStringLiteral("<no link>") : QFile::decodeName(text.left(n));
}

// Which kinds a request covers; the defaults select everything for ACC1 only. Rows build it in
// field order: addons, accountSettings, accounts, textures, fonts.
struct Selection {
    bool addons = true;
    bool accountSettings = true;
    QStringList accounts{QStringLiteral("ACC1")};
    bool textures = true;
    bool fonts = true;
};

} // namespace

Q_DECLARE_METATYPE(Selection)

class TestRestoreEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachKindReplacesItsTargets_data();
    void eachKindReplacesItsTargets();
    void safetyCopiesAreNamedByTheClockAndHoldTheOldContent();
    void aLinkedAddOnsFolderIsMovedAsALink();
    void everythingCachedMakesNoRequest();
    void unsafeNamesAreRefusedBeforeAnyRequest_data();
    void unsafeNamesAreRefusedBeforeAnyRequest();
    void failuresLeaveTheFolderUnchanged_data();
    void failuresLeaveTheFolderUnchanged();
    void aRefusedRenameRollsBackTheMovesMade_data();
    void aRefusedRenameRollsBackTheMovesMade();
    void cancelInEachPhaseChangesNothing_data();
    void cancelInEachPhaseChangesNothing();
    void runsOfOneGameFolderWaitForEachOther();
    void aRestoreAndAnInstallOfOneFolderNamedTwoWaysTakeTurns();
    void aKilledRunIsRepaired_data();
    void aKilledRunIsRepaired();
    void anInstallLaysFoldersOverTheExistingOnes_data();
    void anInstallLaysFoldersOverTheExistingOnes();
    void settingsGoToTheChosenLocalAccounts_data();
    void settingsGoToTheChosenLocalAccounts();
    void aProfileCopyTheDiskRefusesChangesNothing();
    void anInstallRefusesInItsOwnWords_data();
    void anInstallRefusesInItsOwnWords();
    void nothingMovesWithoutAJournalOnDisk_data();
    void nothingMovesWithoutAJournalOnDisk();
    void aRepairWithoutAReadableJournalDeletesNothing_data();
    void aRepairWithoutAReadableJournalDeletesNothing();
    void anUndeletableOldCopyNeverBlocksLaterRestores_data();
    void anUndeletableOldCopyNeverBlocksLaterRestores();
    void aHugeShareInstallsWithoutFreezing_data();
    void aHugeShareInstallsWithoutFreezing();
    void aSafetyCopyHoldsWhatLinksLeadTo_data();
    void aSafetyCopyHoldsWhatLinksLeadTo();
    void safetyCopiesOfOneSecondKeepEachOther_data();
    void safetyCopiesOfOneSecondKeepEachOther();
    void linksInACharacterFolderKeepTheirText();
    void theStartUpRepairLeavesARunAtWorkAlone_data();
    void theStartUpRepairLeavesARunAtWorkAlone();
    void aKilledRunIsRepairedAtStart();

private:
    RestoreRequest installRequest(bool backupFirst);
    RestoreRequest request(const Selection& s = {}, bool backupFirst = false) const;
    RestoreResult run(const RestoreRequest& r, const std::function<void(RestoreRun*, RestorePhase)>& onPhase = {});
    // Safety copies are left out, so a run that only added copies still compares equal to
    // m_before.
    Manifest current() const { return manifestOf(m_root, isSafetyCopy); }
    Manifest expectedAfter(const Selection& s) const;
    // A key's place in the restore cache: the cache folder plus the key turned into a single file
    // name.
    QString cachePath(const QString& key) const { return getBackupRecoverTempDir() + "/" + awsKeyToFilename(key); }

    std::unique_ptr<ProgramFolder> m_program;
    // Primary and fallback fake hosts, rebuilt for every case so their request counts start at
    // zero.
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    QList<BackupItem> m_items;
    // Filled once in initTestCase and served again for every case.
    QMap<QString, QByteArray> m_archives;   // key -> archive bytes
    // The folder as built for the case; every failing, cancelled or repaired run must leave
    // exactly this.
    Manifest m_before;
    // The address service for this case; cases withhold keys from it or delay its answers.
    ArchiveAddresses m_addresses;
};

void TestRestoreEngine::initTestCase()
{
    qRegisterMetaType<RestorePhase>();
    m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_program->isValid());
    startPolling();
    setCurrentClientVersionType(ClientType::V112);
    m_items = backupItems();
    // Packs each item once for the whole test; init() then serves the same bytes to each new host.
    QVERIFY(packItems(m_items, m_archives));
}

void TestRestoreEngine::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    m_addresses = serveArchives(m_hosts->primary, kAddresses, m_archives);
    // Empties the restore cache, so each case starts with nothing downloaded unless it plants
    // something there itself.
    QDir(getBackupRecoverTempDir()).removeRecursively();
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + "/client";
    buildGameFolder(m_root);
    // The engine finds the game folder through the stored client path, so this must name the
    // fixture before any run.
    Store::getInstance().setString(StoreKeys::clientPath_112, m_root + "/Wow.exe");
    m_before = current();
    // An empty clock brings back the real time after the cases that fix it.
    restore::setClock({});
}

void TestRestoreEngine::cleanup()
{
    // Resets every injection point first, so a case that failed part way cannot pass its fault on
    // to the next.
    archive::setSinkWrapper({});
    restore::setRenameFunction({});
    restore::setStepHook({});
    // Waits until no run is active, since a run still working would touch the next case's folder.
    QTRY_COMPARE(RestoreEngine::instance().activeRuns(), 0);
    // A working folder left in the game folder would make the next run treat the folder as needing
    // repair.
    QVERIFY2(!QFileInfo::exists(m_root + "/.zorvu-restore"), "the working folder stayed behind");
}

// Every packed item goes into the request; the Selection flags and accounts decide which ones the
// engine acts on.
RestoreRequest TestRestoreEngine::request(const Selection& s, bool backupFirst) const
{
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    for (const BackupItem& item : m_items)
        r.items.append(toCompressClass(item));
    r.addons = s.addons;
    r.accountSettings = s.accountSettings;
    r.accounts = s.accounts;
    r.textures = s.textures;
    r.fonts = s.fonts;
    r.backupFirst = backupFirst;
    return r;
}

// The share's account and character settings into both local accounts.
RestoreRequest TestRestoreEngine::installRequest(bool backupFirst)
{
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    r.install = true;
    r.backupFirst = backupFirst;
    r.localAccounts = localAccounts({"ACC1", "ACC2"});
    for (const BackupItem& item : sharedSettings()) {
        // Each share archive is stored on the host under its key before the request names it.
        m_hosts->primary.putObject("/store/" + item.key, packItem(item));
        r.items.append(toCompressClass(item));
    }
    return r;
}

// Starts a run and turns the event loop until it finishes, for at most 60 s; a timeout returns a
// result whose notice says so, which the caller prints.
RestoreResult TestRestoreEngine::run(const RestoreRequest& r, const std::function<void(RestoreRun*, RestorePhase)>& onPhase)
{
    std::optional<RestoreResult> result;
    // context owns the connections, so returning from run() disconnects them and no late signal
    // writes into the finished local result.
    QObject context;
    RestoreRun* started = RestoreEngine::instance().start(r);
    connect(started, &RestoreRun::finished, &context, [&result](const RestoreResult& res) { result = res; });
    if (onPhase)
        connect(started, &RestoreRun::phaseChanged, &context, [started, onPhase](RestorePhase p) { onPhase(started, p); });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 60000)) {
        RestoreResult timedOut;
        timedOut.notice = QStringLiteral("no result in time");
        return timedOut;
    }
    return *result;
}

// The folder as the targets table says it must look after restoring `s`.
Manifest TestRestoreEngine::expectedAfter(const Selection& s) const
{
    Manifest m = m_before;
    const auto selected = [&](const BackupItem& item) {
        switch (item.type) {
        case 1: return s.addons;
        case 4: return s.textures;
        case 5: return s.fonts;
        // Types 2, 3 and 6 fall under account settings and count only for accounts in the
        // selection.
        default: return s.accountSettings && s.accounts.contains(item.account);
        }
    };
    // Selecting add-ons empties AddOns completely; only the items' folders come back into it.
    if (s.addons) {
        dropTree(m, "Interface/AddOns");
        m.insert("Interface/AddOns", "dir");
    }
    if (s.textures) {
        // m.keys() is a copy, so dropping entries while looping is allowed. A key Interface/X/...
        // has top Interface/X, and when that is a folder other than AddOns, its whole tree goes:
        // Interface/TexOld/tex.blp takes Interface/TexOld with it.
        for (const QString& key : m.keys()) {
            const QString top = key.section('/', 0, 1);
            if (key.startsWith("Interface/") && top != "Interface/AddOns" && m.value(top) == "dir")
                dropTree(m, top);
        }
    }
    if (s.fonts) {
        dropTree(m, "Fonts");
        m.insert("Fonts", "dir");
    }
    for (const BackupItem& item : m_items) {
        if (!selected(item))
            continue;
        const QString account = "WTF/Account/" + item.account;
        switch (item.type) {
        case 1:
        case 4: {
            // Add-ons land under Interface/AddOns and textures directly under Interface, each in a
            // folder named after the item.
            const QString base = (item.type == 1 ? "Interface/AddOns/" : "Interface/") + item.name;
            m.insert(base, "dir");
            for (auto it = item.files.cbegin(); it != item.files.cend(); ++it)
                addFile(m, base + "/" + it.key(), it.value());
            break;
        }
        case 5:
            addFile(m, "Fonts/" + item.name, item.files.first());
            break;
        // An account's SavedVariables is replaced whole: emptied, recreated, then filled with the
        // item's files.
        case 2:
            dropTree(m, account + "/SavedVariables");
            m.insert(account + "/SavedVariables", "dir");
            for (auto it = item.files.cbegin(); it != item.files.cend(); ++it)
                addFile(m, account + "/SavedVariables/" + it.key(), it.value());
            break;
        // Only the character's SavedVariables is emptied; the character's other files stay, and
        // the item's files land relative to the character folder.
        case 3: {
            const QString base = account + "/" + item.realm + "/" + item.character;
            dropTree(m, base + "/SavedVariables");
            for (auto it = item.files.cbegin(); it != item.files.cend(); ++it)
                addFile(m, base + "/" + it.key(), it.value());
            break;
        }
        // The macro cache is a single file placed at the account level.
        case 6:
            addFile(m, account + "/macros-cache.txt", item.files.first());
            break;
        }
    }
    return m;
}

void TestRestoreEngine::eachKindReplacesItsTargets_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::newRow("everything, one account") << Selection{};
    // Textures alone must leave AddOns as it was, even though it sits under Interface beside the
    // texture folders.
    QTest::newRow("textures only keep AddOns") << Selection{false, false, {}, true, false};
    QTest::newRow("add-ons only") << Selection{true, false, {}, false, false};
    QTest::newRow("fonts under the item's name") << Selection{false, false, {}, false, true};
    QTest::newRow("account settings of both accounts") << Selection{false, true, {"ACC1", "ACC2"}, false, false};
}

void TestRestoreEngine::eachKindReplacesItsTargets()
{
    QFETCH(Selection, selection);
    NoticeWatch notices;
    const RestoreResult result = run(request(selection));
    QVERIFY2(result.ok(), qPrintable(result.notice));
    // A clean run raises no notice at all, neither in its result nor through the notice channel.
    QVERIFY(result.notice.isEmpty());
    QVERIFY(notices.texts().isEmpty());
    const Manifest expected = expectedAfter(selection);
    const Manifest actual = current();
    QVERIFY2(actual == expected, qPrintable(manifestDiff(expected, actual)));
    // The archives stay in the restore cache for later restores.
    for (const BackupItem& item : std::as_const(m_items))
        QCOMPARE(QFileInfo::exists(cachePath(item.key)),
                 (item.type == 1 && selection.addons) || (item.type == 4 && selection.textures)
                     || (item.type == 5 && selection.fonts)
                     || (item.type != 1 && item.type != 4 && item.type != 5 && selection.accountSettings
                         && selection.accounts.contains(item.account)));
}

void TestRestoreEngine::safetyCopiesAreNamedByTheClockAndHoldTheOldContent()
{
    // A fixed clock makes the safety copies' names predictable.
    restore::setClock([] { return QDateTime(QDate(2024, 3, 9), QTime(21, 7, 45)); });
    // The counts a dialog shows: the last one of each phase.
    QMap<RestorePhase, QPair<int, int>> last;
    QObject context;
    RestoreRun* started = RestoreEngine::instance().start(request({}, true));
    std::optional<RestoreResult> finished;
    // Keeps only the last progress of each phase, overwriting earlier ones, as a dialog would show
    // it.
    connect(started, &RestoreRun::progress, &context,
            [&last](RestorePhase p, int done, int total) { last.insert(p, {done, total}); });
    connect(started, &RestoreRun::finished, &context, [&finished](const RestoreResult& r) { finished = r; });
    QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 60000);
    const RestoreResult result = *finished;
    QVERIFY2(result.ok(), qPrintable(result.notice));
    QTRY_COMPARE(last.value(RestorePhase::Swapping), qMakePair(12, 12));
    QCOMPARE(last.value(RestorePhase::BackingUp), qMakePair(3, 3));
    QCOMPARE(last.value(RestorePhase::Downloading), qMakePair(7, 7));
    QCOMPARE(last.value(RestorePhase::Staging), qMakePair(7, 7));
    // Sorted by name, the copies come as Fonts, Interface, WTF, which is the order the index
    // lookups below rely on.
    const QStringList copies = QDir(m_root).entryList({"Zorvu备份 *"}, QDir::Files, QDir::Name);
    QCOMPARE(copies, (QStringList{"Zorvu备份 Fonts 2024-03-09 21-07-45.tbz", "Zorvu备份 Interface 2024-03-09 21-07-45.tbz",
                                  "Zorvu备份 WTF 2024-03-09 21-07-45.tbz"}));
    // Lists a copy with the system tar; literal quoting keeps non-ASCII names unescaped, so they
    // compare with the expected strings.
    const auto listing = [&](const QString& name) {
        QProcess tar;
        tar.start("tar", {"--quoting-style=literal", "-tjf", m_root + "/" + name});
        tar.waitForFinished(30000);
        return QString::fromUtf8(tar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    // The Interface copy holds the old extra.lua and the old texture folder, both of which the
    // restore removes from the game folder.
    QVERIFY(listing(copies[1]).contains("/AddOns/A/extra.lua"));
    QVERIFY(listing(copies[1]).contains("/TexOld/tex.blp"));
    // Entries are named relative to the copied top folder with a leading slash, so the Fonts copy
    // holds just this one font.
    QCOMPARE(listing(copies[0]), QStringList{"/ARIALN.ttf"});
    QVERIFY(listing(copies[2]).contains("/Account/ACC1/macros-cache.txt"));
    const Manifest expected = expectedAfter({});
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));
}

void TestRestoreEngine::aLinkedAddOnsFolderIsMovedAsALink()
{
    // Rebuild the folder with Interface/AddOns linking to a folder elsewhere.
    QDir(m_root).removeRecursively();
    const QString outside = m_dir->path() + "/shared-addons";
    // The second argument builds Interface/AddOns as a symbolic link to a folder outside the game
    // folder.
    buildGameFolder(m_root, outside);
    m_before = current();
    const Manifest outsideBefore = manifestOf(outside);
    QVERIFY(outsideBefore.contains("A/extra.lua"));

    // Textures only: the link stays as it is.
    Selection textures{false, false, {}, true, false};
    RestoreResult result = run(request(textures));
    QVERIFY2(result.ok(), qPrintable(result.notice));
    QVERIFY(QFileInfo(m_root + "/Interface/AddOns").isSymLink());
    QCOMPARE(manifestOf(outside), outsideBefore);

    // Add-ons: the link is moved aside and removed as a link; its target is untouched.
    result = run(request(Selection{true, false, {}, false, false}));
    QVERIFY2(result.ok(), qPrintable(result.notice));
    // After the add-ons restore a real folder stands where the link was, and A.lua holds the
    // archive's 5 bytes, "new A".
    QVERIFY(!QFileInfo(m_root + "/Interface/AddOns").isSymLink());
    QCOMPARE(QFileInfo(m_root + "/Interface/AddOns/A/A.lua").size(), qint64(5));
    QCOMPARE(manifestOf(outside), outsideBefore);
}

void TestRestoreEngine::everythingCachedMakesNoRequest()
{
    QVERIFY(run(request()).ok());
    const Manifest afterFirst = current();
    // Forgets the first run's requests, so the counts below cover only the second run.
    m_hosts->primary.clearRequests();
    // Undo the restore by hand, then restore again from the cache alone.
    QDir(m_root).removeRecursively();
    buildGameFolder(m_root);
    const RestoreResult again = run(request());
    QVERIFY2(again.ok(), qPrintable(again.notice));
    // With every archive cached, neither host is asked for anything, not even for addresses.
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QCOMPARE(m_hosts->fallback.requestCount(), 0);
    QVERIFY2(current() == afterFirst, qPrintable(manifestDiff(afterFirst, current())));
}

void TestRestoreEngine::unsafeNamesAreRefusedBeforeAnyRequest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // shown is the text the notice names, which may differ from the planted value.
    QTest::addColumn<QString>("shown");
    // Parent steps, separators of both kinds, a drive-style prefix, an empty name and a control
    // character.
    for (const QString& bad : {QString("../x"), QString(".."), QString("a/b"), QString("a\\b"), QString("C:x"), QString(),
                               QString("tab\tname")})
        QTest::newRow(qPrintable("add-on " + bad)) << 1 << "name" << bad << bad;
    // A texture named AddOns would land on Interface/AddOns, and the lowercase form is refused as
    // well.
    QTest::newRow("texture addons") << 4 << "name" << "addons" << "addons";
    QTest::newRow("texture AddOns") << 4 << "name" << "AddOns" << "AddOns";
    QTest::newRow("font ../x") << 5 << "name" << "../x" << "../x";
    QTest::newRow("account ..") << 2 << "username" << ".." << "..";
    QTest::newRow("realm a/b") << 3 << "serverName" << "a/b" << "a/b";
    QTest::newRow("character C:x") << 3 << "charName" << "C:x" << "C:x";
    QTest::newRow("key ..") << 1 << "awsKey" << ".." << "..";
    // u_c.tbz maps to the same cache file name as the existing key u/c.tbz, so the notice names
    // the other key.
    QTest::newRow("keys sharing a file name") << 1 << "awsKey" << "u_c.tbz" << "u/c.tbz";
    // Longer than any file system takes for one name.
    const QString longName(86, QChar(0x6587));   // 258 bytes in UTF-8
    QTest::newRow("add-on name of 258 bytes") << 1 << "name" << longName << longName;
}

void TestRestoreEngine::unsafeNamesAreRefusedBeforeAnyRequest()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // backupFirst is set, so a check that came late would leave a safety copy behind; none must
    // appear.
    RestoreRequest r = request({}, true);
    // Adding ".." to the accounts keeps an item edited by the account-name row selected.
    r.accounts = QStringList{"ACC1", ".."};
    for (CompressClass& item : r.items) {
        // Only items of the row's type that belong to ACC1 or to no account are considered, and
        // the break stops after the first, so one item at a time becomes unsafe.
        if (item.type != type || (item.username != "ACC1" && !item.username.isEmpty()))
            continue;
        if (field == "name")
            item.name = value;
        else if (field == "username")
            item.username = value;
        else if (field == "serverName")
            item.serverName = value;
        else if (field == "charName")
            item.charName = value;
        else
            item.awsKey = value;
        break;
    }
    NoticeWatch notices;
    const RestoreResult result = run(r);
    QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
    QCOMPARE(result.notice, "恢复失败，备份中有不安全的名称:" + shown);
    QCOMPARE(notices.texts(), QStringList{result.notice});
    // The refusal comes before any request, addresses included.
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(QDir(m_root).entryList({"Zorvu备份 *"}).isEmpty());
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
}

void TestRestoreEngine::failuresLeaveTheFolderUnchanged_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("notice");
    QTest::newRow("missing address") << "address" << "备份下载地址未获取完全，请关闭窗口重试";
    QTest::newRow("download failing three times") << "download" << "文件下载失败:TexNew";
    QTest::newRow("corrupt cached archive") << "corrupt" << "恢复失败，无法解压:C";
    QTest::newRow("archive with a ../x entry") << "hostile" << "恢复失败，无法解压:C";
    // Entries the archive itself makes impossible: its fault, not the disk's.
    QTest::newRow("archive with a name segment of 300 bytes") << "long-segment" << "恢复失败，无法解压:C";
    QTest::newRow("archive with a file and a folder of one name") << "clash" << "恢复失败，无法解压:C";
    QTest::newRow("archive with a NUL in a name") << "nul" << "恢复失败，无法解压:C";
    QTest::newRow("archive whose pax size contradicts its header") << "pax-size" << "恢复失败，无法解压:C";
    QTest::newRow("full disk while packing the safety copy") << "full-pack" << "恢复前备份失败，未做任何更改:No space left on device";
    QTest::newRow("full disk while staging") << "full-stage" << "恢复失败，无法写入游戏目录，原有数据未改动:No space left on device";
    QTest::newRow("no client path") << "no-path" << "游戏目录不正确";
    QTest::newRow("nothing selected") << "nothing" << "恢复失败，没有选择任何一项恢复项目";
}

void TestRestoreEngine::failuresLeaveTheFolderUnchanged()
{
    QFETCH(QString, failure);
    QFETCH(QString, notice);
    RestoreRequest r = request();
    std::unique_ptr<FullDisk> full;
    if (failure == "address") {
        // The address service answers without an address for this one key.
        m_addresses.withhold("u/s.tbz");
    } else if (failure == "download") {
        // A script wins over the stored object.
        m_hosts->primary.on("GET", "/store/u/t.tbz", FakeReply::withStatus(404, "missing"));
    } else if (failure == "corrupt") {
        QVERIFY(QDir().mkpath(getBackupRecoverTempDir()));
        // Plants a cached file that starts like bzip2 but holds no archive; the run uses it
        // instead of downloading.
        writeBytes(cachePath("u/c.tbz"), "BZh9 not an archive");
    } else if (failure == "hostile") {
        QTemporaryDir tmp;
        writeBytes(tmp.path() + "/in/good.lua", "good");
        writeBytes(tmp.path() + "/x", "escaped");
        QProcess tar;
        tar.setWorkingDirectory(tmp.path() + "/in");
        // -P keeps the ../x member name as written, so the archive holds an entry outside its own
        // folder.
        tar.start("tar", {"-cjPf", cachePath("u/c.tbz"), "good.lua", "../x"});
        QVERIFY(QDir().mkpath(getBackupRecoverTempDir()));
        tar.waitForFinished(30000);
        QCOMPARE(tar.exitCode(), 0);
    } else if (failure == "long-segment" || failure == "clash" || failure == "nul" || failure == "pax-size") {
        // A hand-built tar: a valid C.toc entry, then one entry the row makes impossible to
        // unpack.
        QByteArray tar = entry("/C.toc", "## Title: C\n");
        if (failure == "long-segment")
            tar += longNamed("/sub/" + QByteArray(300, 'c') + ".lua", "x");
        else if (failure == "clash")
            tar += entry("/sub", "a file") + entry("/sub/c.lua", "new C");
        else if (failure == "nul")
            tar += paxEntry({QByteArray("path=/sub/c") + '\0' + ".lua"}, "/sub/c.lua", "new C");
        else
            tar += paxEntry({"size=0"}, "/sub/c.lua", "new C");
        QVERIFY(QDir().mkpath(getBackupRecoverTempDir()));
        writeBytes(cachePath("u/c.tbz"), bz2(tar + tarEnd()));
    } else if (failure == "full-pack") {
        r.backupFirst = true;
        full = std::make_unique<FullDisk>(10);
    } else if (failure == "full-stage") {
        full = std::make_unique<FullDisk>(12);
    } else if (failure == "no-path") {
        Store::getInstance().setString(StoreKeys::clientPath_112, QString());
    } else if (failure == "nothing") {
        // Every kind is switched off, so the run has nothing to do and refuses.
        r.addons = r.textures = r.fonts = r.accountSettings = false;
    }
    NoticeWatch notices;
    const RestoreResult result = run(r);
    QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
    QVERIFY2(result.notice.startsWith(notice), qPrintable(result.notice));
    QCOMPARE(notices.texts(), QStringList{result.notice});
    // No safety copy remains after a failure, even one that was being packed when the disk filled.
    QVERIFY(QDir(m_root).entryList({"Zorvu备份 *"}).isEmpty());
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));

    if (failure == "download") {
        // Three requests for the failing archive: the download is tried again and gives up after
        // the third.
        QCOMPARE(m_hosts->primary.requestsTo("/store/u/t.tbz").size(), 3);
        // What arrived stays for the next attempt.
        QVERIFY(QFileInfo::exists(cachePath("u/a.tbz")));
        QVERIFY(!QFileInfo::exists(cachePath("u/t.tbz")));
    }
    if (failure == "full-stage") {
        // Whole archives stay in the cache: the disk was at fault, not they.
        for (const BackupItem& item : std::as_const(m_items)) {
            // ACC2's items were never selected, so they are never cached.
            if (item.account != "ACC2")
                QCOMPARE(QFile(cachePath(item.key)).size(), qint64(m_archives.value(item.key).size()));
        }
    }
    if (failure == "corrupt" || failure == "hostile" || failure == "long-segment" || failure == "clash"
        || failure == "nul" || failure == "pax-size") {
        // A bad archive is removed from the cache, so the next run downloads a good copy and goes
        // through.
        QVERIFY(!QFileInfo::exists(cachePath("u/c.tbz")));
        // The next attempt downloads it again and succeeds.
        full.reset();
        QVERIFY(run(request()).ok());
    }
}

void TestRestoreEngine::aRefusedRenameRollsBackTheMovesMade_data()
{
    QTest::addColumn<int>("refused");
    QTest::newRow("first move") << 0;
    QTest::newRow("a middle move") << 5;
    QTest::newRow("the last move") << 11;
    QTest::newRow("read-only account folder") << -1;
}

void TestRestoreEngine::aRefusedRenameRollsBackTheMovesMade()
{
    QFETCH(int, refused);
    const QString account = m_root + "/WTF/Account/ACC1";
    if (refused < 0) {
        if (::geteuid() == 0)
            QSKIP("permissions do not refuse the superuser a rename");
        QVERIFY(QFile::setPermissions(account, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // The counter lives in a shared_ptr, so every copy of the lambda the engine keeps counts
        // the same calls.
        auto calls = std::make_shared<std::atomic<int>>(0);
        restore::setRenameFunction([calls, refused](const QString& from, const QString& to, QString* error) {
            // Call number refused, counted from 0, fails with an error naming the target; every
            // other call, before or after, really renames.
            if ((*calls)++ == refused) {
                *error = QStringLiteral("Permission denied: ") + to;
                return false;
            }
            return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        });
    }
    const RestoreResult result = run(request());
    // Write permission comes back before any check, so a failing case still leaves a folder that
    // can be deleted.
    QFile::setPermissions(account, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
    // The notice says the data was put back, which is the rollback path rather than the untouched
    // path.
    QVERIFY2(result.notice.startsWith("恢复失败，原有数据已还原:"), qPrintable(result.notice));
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
}

void TestRestoreEngine::cancelInEachPhaseChangesNothing_data()
{
    QTest::addColumn<RestorePhase>("phase");
    QTest::newRow("checking") << RestorePhase::Checking;
    QTest::newRow("backing up") << RestorePhase::BackingUp;
    QTest::newRow("preparing") << RestorePhase::Preparing;
    QTest::newRow("downloading") << RestorePhase::Downloading;
    QTest::newRow("staging") << RestorePhase::Staging;
}

void TestRestoreEngine::cancelInEachPhaseChangesNothing()
{
    QFETCH(RestorePhase, phase);
    // Delays the address service's answers by 300.
    m_addresses.delay(300);
    QList<RestorePhase> seen;
    NoticeWatch notices;
    const RestoreResult result = run(request({}, true), [&seen, phase](RestoreRun* run, RestorePhase p) {
        seen << p;
        // Cancels from inside the phase change itself, before the run can go on to its next step.
        if (p == phase)
            run->cancel();
    });
    QCOMPARE(result.outcome, RestoreResult::Outcome::Cancelled);
    QVERIFY(result.notice.isEmpty());
    QVERIFY(notices.texts().isEmpty());
    QVERIFY(seen.contains(phase));
    // No later step started.
    QCOMPARE(seen.last(), phase);
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
    if (phase == RestorePhase::Downloading) {
        // Downloads under way finished into the cache.
        for (const BackupItem& item : std::as_const(m_items)) {
            if (item.account != "ACC2")
                QVERIFY(QFileInfo::exists(cachePath(item.key)));
        }
    }
    // Relies on the enum's order: Checking and BackingUp come before Preparing, and in them the
    // address service must not be asked.
    if (phase < RestorePhase::Preparing)
        QCOMPARE(m_hosts->primary.requestCountTo(kAddresses), 0);
}

void TestRestoreEngine::runsOfOneGameFolderWaitForEachOther()
{
    QList<QPair<int, RestorePhase>> order;
    QList<std::optional<RestoreResult>> results(2);
    QObject context;
    for (int i = 0; i < 2; ++i) {
        // Both runs are started in the same turn of the event loop, before either can begin.
        RestoreRun* r = RestoreEngine::instance().start(request());
        connect(r, &RestoreRun::phaseChanged, &context, [&order, i](RestorePhase p) { order.append({i, p}); });
        connect(r, &RestoreRun::finished, &context, [&results, i](const RestoreResult& res) { results[i] = res; });
    }
    QTRY_VERIFY_WITH_TIMEOUT(results[0] && results[1], 60000);
    QVERIFY(results[0]->ok());
    QVERIFY(results[1]->ok());
    // The second waited, then began only after the first was done.
    const int firstDone = order.indexOf({0, RestorePhase::Done});
    const int secondChecks = order.indexOf({1, RestorePhase::Checking});
    // The second run reports Waiting, and its Checking comes only after the first run's Done.
    QVERIFY(order.contains({1, RestorePhase::Waiting}));
    QVERIFY(firstDone >= 0 && secondChecks > firstDone);
}

// A restore through one client's path and an add-on install through another's, which
// reaches the same folder through a link, started at one moment: one waits until the other
// is done, and the folder ends as the two one after the other, in either order.
void TestRestoreEngine::aRestoreAndAnInstallOfOneFolderNamedTwoWaysTakeTurns()
{
    const QString link = m_dir->path() + "/linked";
    // A link to the game folder lets a second client path name the same folder in another way.
    QVERIFY(QFile::link(m_root, link));
    Store::getInstance().setString(StoreKeys::clientPath_114, link + "/Wow.exe");
    // Clears the second client path on every exit, so later cases see only one configured folder.
    auto forgetLink = qScopeGuard([] { Store::getInstance().setString(StoreKeys::clientPath_114, QString()); });
    const RestoreRequest restoring = request();
    RestoreRequest installing;
    installing.clientVersionType = ClientType::V114;
    installing.overlay = true;
    installing.install = true;
    installing.backupFirst = false;
    // The overlay writes this extra file into each folder it installs.
    installing.stagedFiles = {{"version2.txt", R"({"time":300,"id":57})"}};
    // BackupItem fields in order: type, name, three unused fields, storage key, files; A's content
    // here differs from the fixture's A.
    const QList<BackupItem> shared{{1, "A", {}, {}, {}, "i/a.tbz", {{"A.toc", "## Title: A shared\n"}, {"shared.lua", "shared A"}}},
                                   {1, "D", {}, {}, {}, "i/d.tbz", {{"D.toc", "## Title: D\n"}}}};
    for (const BackupItem& item : shared) {
        m_hosts->primary.putObject("/store/" + item.key, packItem(item));
        installing.items.append(toCompressClass(item));
    }

    // The two orders, one run at a time.
    const auto inTurn = [&](const RestoreRequest& first, const RestoreRequest& second) {
        QDir(m_root).removeRecursively();
        buildGameFolder(m_root);
        const bool ok = run(first).ok() && run(second).ok();
        return ok ? current() : Manifest{};
    };
    const Manifest restoreThenInstall = inTurn(restoring, installing);
    const Manifest installThenRestore = inTurn(installing, restoring);
    QVERIFY(!restoreThenInstall.isEmpty() && !installThenRestore.isEmpty());
    // The two orders end differently, so the final folder shows which run went first.
    QVERIFY(restoreThenInstall != installThenRestore);
    QDir(m_root).removeRecursively();
    buildGameFolder(m_root);

    // The first to stage stops after its first archive until the other has had its chance.
    struct Hold {
        QSemaphore reached, go;
        std::atomic<bool> taken{false};
    };
    auto hold = std::make_shared<Hold>();
    restore::setStepHook([hold](const char* at, int) {
        if (QLatin1String(at) == QLatin1String("staged") && !hold->taken.exchange(true)) {
            hold->reached.release();
            // tryAcquire with a limit, so a failing case can never hold the worker for more than
            // 60 s.
            hold->go.tryAcquire(1, 60000);
        }
    });
    // Releases go on every exit, so no run stays blocked in the hook after the case ends.
    auto letGo = qScopeGuard([hold] { hold->go.release(); });
    QList<QPair<int, RestorePhase>> order;
    QList<std::optional<RestoreResult>> results(2);
    QObject context;
    const QList<RestoreRequest> requests{restoring, installing};
    for (int i = 0; i < 2; ++i) {
        RestoreRun* r = RestoreEngine::instance().start(requests.at(i));
        connect(r, &RestoreRun::phaseChanged, &context, [&order, i](RestorePhase p) { order.append({i, p}); });
        connect(r, &RestoreRun::finished, &context, [&results, i](const RestoreResult& res) { results[i] = res; });
    }
    const auto saw = [&order](int i, RestorePhase p) { return order.contains({i, p}); };
    QTRY_VERIFY_WITH_TIMEOUT(hold->reached.available() == 1, 60000);
    // The other run waits, or (were it let through) stages beside the first.
    QTRY_VERIFY_WITH_TIMEOUT((saw(0, RestorePhase::Waiting) && !saw(0, RestorePhase::Checking))
                                 || (saw(1, RestorePhase::Waiting) && !saw(1, RestorePhase::Checking))
                                 || (saw(0, RestorePhase::Staging) && saw(1, RestorePhase::Staging)),
                             60000);
    hold->go.release();
    QTRY_VERIFY_WITH_TIMEOUT(results[0] && results[1], 60000);
    QVERIFY2(results[0]->ok(), qPrintable(results[0]->notice));
    QVERIFY2(results[1]->ok(), qPrintable(results[1]->notice));
    // Whichever run reported Checking first counts as the first; the other must begin only after
    // it is done.
    const int first = order.indexOf({0, RestorePhase::Checking}) < order.indexOf({1, RestorePhase::Checking}) ? 0 : 1;
    const int firstDone = order.indexOf({first, RestorePhase::Done});
    const int secondChecks = order.indexOf({1 - first, RestorePhase::Checking});
    QVERIFY2(firstDone >= 0 && secondChecks > firstDone, "the second run began before the first was done");
    // The folder must match the order in which the two runs actually went.
    const Manifest& expected = first == 0 ? restoreThenInstall : installThenRestore;
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));
}

void TestRestoreEngine::aKilledRunIsRepaired_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("during staging") << "staged";
    QTest::newRow("after each swap move") << "moved";
}

void TestRestoreEngine::aKilledRunIsRepaired()
{
    QFETCH(QString, step);
    // Everything in the cache: the killed program needs no service.
    QVERIFY(run(request()).ok());
    QDir(m_root).removeRecursively();
    buildGameFolder(m_root);
    QVERIFY(current() == m_before);
    QTemporaryDir dir;
    const QString requestFile = dir.path() + "/request.json";
    // The request is written as JSON for the child, which runs it in its own process.
    writeBytes(requestFile, QJsonDocument(requestToJson(request())).toJson());

    int killed = 0;
    // index chooses at which occurrence of the step, counted from 0, the child is killed; a normal
    // exit means the index was past the last occurrence.
    for (int index = 0; index < 100; ++index) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER),
                    {requestFile, m_root + "/Wow.exe", step + ":" + QString::number(index)});
        QVERIFY(child.waitForFinished(60000));
        if (child.exitStatus() == QProcess::NormalExit) {
            // Past the last move: the restore completed.
            QCOMPARE(child.exitCode(), 0);
            break;
        }
        ++killed;
        // A killed run always leaves its working folder behind for the repair to find.
        QVERIFY(QFileInfo::exists(m_root + "/.zorvu-restore"));
        NoticeWatch notices;
        QVERIFY(restore::repairGameFolder(m_root));
        // Only a kill after a move has touched the game folder and needs putting back, so only
        // then does the repair give a notice.
        QTRY_COMPARE(notices.texts(), step == "moved" ? QStringList{"上次恢复未完成，已还原原有数据"} : QStringList{});
        QVERIFY2(current() == m_before, qPrintable(step + ":" + QString::number(index) + "\n" + manifestDiff(m_before, current())));
        // Three kill points are enough for staging, which never touches the game folder.
        if (step == "staged" && index >= 2)
            break;
    }
    // At least 10 killed moves or 3 killed stagings, so the loop really tested kill points and did
    // not end on its first pass.
    QVERIFY(killed >= (step == "moved" ? 10 : 3));
    // The last (uninterrupted) run, or a fresh one, restores as expected.
    if (step == "staged")
        QVERIFY(run(request()).ok());
    const Manifest expected = expectedAfter({});
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));

    // A run repairs a killed one's folder before anything else.
    if (step == "moved") {
        QDir(m_root).removeRecursively();
        buildGameFolder(m_root);
        QProcess child;
        // Killed after its fifth move (index 4), leaving a journal that the next run must replay
        // before it restores.
        child.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER), {requestFile, m_root + "/Wow.exe", "moved:4"});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        NoticeWatch notices;
        const RestoreResult again = run(request());
        QVERIFY2(again.ok(), qPrintable(again.notice));
        QTRY_COMPARE(notices.texts(), QStringList{"上次恢复未完成，已还原原有数据"});
        QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));
    }
}

void TestRestoreEngine::anInstallLaysFoldersOverTheExistingOnes_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("installed") << "";
    QTest::newRow("an item named ../x") << "name";
    QTest::newRow("a failed download") << "download";
    QTest::newRow("a corrupt archive") << "corrupt";
}

void TestRestoreEngine::anInstallLaysFoldersOverTheExistingOnes()
{
    QFETCH(QString, failure);
    // A share of an add-on folder (A, already installed), a new add-on and a texture
    // folder that exists already.
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    // overlay lays the items over the existing folders instead of replacing them.
    r.overlay = true;
    r.backupFirst = false;
    r.stagedFiles = {{"version2.txt", R"({"time":300,"id":57})"}};
    for (const BackupItem& item : std::as_const(m_items)) {
        if (item.type == 1)
            r.items.append(toCompressClass(item));
    }
    // The texture item is renamed so that it lands on the fixture's existing TexOld folder.
    CompressClass texture = toCompressClass(m_items.at(2));
    texture.name = "TexOld";
    r.items.append(texture);
    if (failure == "name")
        r.items[1].name = "../x";
    if (failure == "download")
        m_hosts->primary.on("GET", "/store/u/c.tbz", FakeReply::withStatus(404, "missing"));
    if (failure == "corrupt") {
        QVERIFY(QDir().mkpath(getBackupRecoverTempDir()));
        writeBytes(cachePath("u/t.tbz"), "BZh9 broken");
    }

    const RestoreResult result = run(r);
    // Any failure, whether a bad name, download or archive, leaves the folder exactly as it was.
    if (!failure.isEmpty()) {
        QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
        QVERIFY(!result.notice.isEmpty());
        QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
        return;
    }
    QVERIFY2(result.ok(), qPrintable(result.notice));
    Manifest expected = m_before;
    const QByteArray marker = R"({"time":300,"id":57})";
    addFile(expected, "Interface/AddOns/A/A.toc", "## Title: A new\n");
    addFile(expected, "Interface/AddOns/A/A.lua", "new A");
    // Files the archives do not hold stay, and each installed folder gains the version2.txt
    // marker.
    addFile(expected, "Interface/AddOns/A/version2.txt", marker);   // extra.lua stays
    addFile(expected, "Interface/AddOns/C/C.toc", "## Title: C\n");
    addFile(expected, "Interface/AddOns/C/sub/c.lua", "new C");
    addFile(expected, "Interface/AddOns/C/version2.txt", marker);
    addFile(expected, "Interface/TexOld/t.blp", "new texture");    // tex.blp stays
    addFile(expected, "Interface/TexOld/version2.txt", marker);
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));
}

void TestRestoreEngine::settingsGoToTheChosenLocalAccounts_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("accounts");
    QTest::newRow("account and character settings, both accounts") << QList<int>{2, 3} << QStringList{"ACC1", "ACC2"};
    // The chosen accounts' settings are replaced whole: emptied where the share has none.
    QTest::newRow("account settings only: characters' settings emptied") << QList<int>{2} << QStringList{"ACC1", "ACC2"};
    QTest::newRow("character settings only: account settings emptied") << QList<int>{3} << QStringList{"ACC1", "ACC2"};
    QTest::newRow("one account chosen") << QList<int>{2, 3} << QStringList{"ACC2"};
}

void TestRestoreEngine::settingsGoToTheChosenLocalAccounts()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, accounts);
    const QList<BackupItem> shared = sharedSettings();
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    r.install = true;
    r.backupFirst = false;
    r.localAccounts = localAccounts(accounts);
    for (const BackupItem& item : shared) {
        m_hosts->primary.putObject("/store/" + item.key, packItem(item));
        if (kinds.contains(item.type))
            r.items.append(toCompressClass(item));
    }
    // A macro cache of the share is no part of an install.
    r.items.append(toCompressClass(m_items.at(6)));
    // Keeps the last total of each phase; with kinds 2 and 3 and two accounts, staging counts 2 ×
    // 2 = 4 jobs, and with one kind it counts 2.
    QMap<RestorePhase, int> lastTotal;
    QObject context;
    RestoreRun* started = RestoreEngine::instance().start(r);
    connect(started, &RestoreRun::progress, &context, [&](RestorePhase p, int, int total) { lastTotal[p] = total; });
    std::optional<RestoreResult> result;
    connect(started, &RestoreRun::finished, &context, [&](const RestoreResult& res) { result = res; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
    QVERIFY2(result->ok(), qPrintable(result->notice));
    // One staging job per account for kind 2, per character for kind 3.
    QCOMPARE(lastTotal.value(RestorePhase::Staging), int(kinds.contains(2) + kinds.contains(3)) * accounts.size());
    QVERIFY(!m_hosts->primary.requestsTo(kAddresses).isEmpty());
    // The macro cache item is left out of the address request altogether.
    QVERIFY(!m_hosts->primary.requestsTo(kAddresses).at(0).body.contains("u/m.tbz"));

    Manifest expected = m_before;
    for (const QString& account : accounts) {
        const QString base = "WTF/Account/" + account;
        dropTree(expected, base + "/SavedVariables");
        expected.insert(base + "/SavedVariables", "dir");
        // Each fixture account has one character: ACC1's is in kRealm1, ACC2's is in kRealm2.
        const QString character = base + "/" + (account == "ACC1" ? kRealm1 + "/" + kChar1 : kRealm2 + "/" + kChar2);
        // The character's SavedVariables is emptied even when character settings are not chosen.
        dropTree(expected, character + "/SavedVariables");
        if (kinds.contains(2)) {
            addFile(expected, base + "/SavedVariables/acc.lua", "shared acc sv");
            // The shared character's ElvUI profile, copied to the local one by name.
            const QString elv = base + "/SavedVariables/ElvUI.lua";
            const QString local = account == "ACC1" ? kChar1 + " - " + kRealm1 : kChar2 + " - " + kRealm2;
            // With character settings the local character's profile key points at the sharer's
            // profile, listed before the sharer's own key; without them the file is the share's as
            // it was.
            QByteArray wanted = "ElvDB = {\n[\"profileKeys\"] = {\n";
            if (kinds.contains(3))
                wanted += "[\"" + local.toUtf8() + "\"]=\"Sharer - Realm S\",\n";
            wanted += "[\"Sharer - Realm S\"]=\"Sharer - Realm S\",\n},\n}\n";
            if (!kinds.contains(3))
                wanted = kSharedElvUI;
            QFile file(m_root + "/" + elv);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray got = file.readAll();
            // The rewrite ends every line with a line break, the last one too.
            QVERIFY2(got == wanted || got == wanted + "\n", got.constData());
            addFile(expected, elv, got);
        }
        if (kinds.contains(3))
            addFile(expected, character + "/SavedVariables/shared.lua", "shared char sv");
    }
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));
    // The sharer's own account folder is never created locally.
    QVERIFY(!QFileInfo::exists(m_root + "/WTF/Account/SHARER"));
}

// The ElvUI profile copies are staged with the rest: a disk that refuses them leaves every
// setting as it was.
void TestRestoreEngine::aProfileCopyTheDiskRefusesChangesNothing()
{
    const RestoreRequest r = installRequest(false);
    files::setWriteFunction([](int fd, const void* data, size_t size) -> ssize_t {
        // Only a descriptor reaches the write function, so the path is read back through
        // /proc/self/fd, which Linux provides.
        const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
        // Fails only writes to the staged temporary copy of the profile file, reporting a full
        // disk.
        if (path.contains(".ElvUI.lua.")) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    });
    NoticeWatch notices;
    const RestoreResult result = run(r);
    // Puts back the real write before checking, so a failed check cannot leave writes failing.
    files::setWriteFunction({});
    QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
    QVERIFY2(result.notice.startsWith("安装失败，无法写入游戏目录，原有数据未改动:"), qPrintable(result.notice));
    QVERIFY2(result.notice.contains("No space left on device"), qPrintable(result.notice));
    QCOMPARE(notices.texts(), QStringList{result.notice});
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
}

void TestRestoreEngine::anInstallRefusesInItsOwnWords_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("notice");
    QTest::newRow("an unsafe local account name") << ".." << "安装失败，备份中有不安全的名称:..";
    QTest::newRow("an unsafe local realm name") << "REALM" << "安装失败，备份中有不安全的名称:a/b";
    QTest::newRow("character settings for an account without characters")
        << "EMPTY" << "安装失败，没有选择任何一项安装项目";
}

void TestRestoreEngine::anInstallRefusesInItsOwnWords()
{
    QFETCH(QString, account);
    QFETCH(QString, notice);
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    r.install = true;
    WtfAccount local;
    local.name = account;
    // A local realm named a/b, which would make a path separator part of the target folder.
    if (account == "REALM")
        local.servers = {{"a/b", {"x"}}};
    // The unsafe name is the account itself; its realm and character are harmless.
    if (account == "..")
        local.servers = {{"r", {"x"}}};
    r.localAccounts = QList<WtfAccount>{local};
    // The share's character settings only, so an account without characters gives nothing to
    // install.
    r.items.append(toCompressClass(sharedSettings().at(1)));
    NoticeWatch notices;
    const RestoreResult result = run(r);
    QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
    QCOMPARE(result.notice, notice);
    QCOMPARE(notices.texts(), QStringList{notice});
    // The refusal comes before any request to either service.
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
}

void TestRestoreEngine::nothingMovesWithoutAJournalOnDisk_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");
    QTest::newRow("a journal write that keeps nothing") << "journal" << "恢复失败，原有数据未改动:";
    QTest::newRow("too little free space") << "space" << "恢复失败，游戏目录所在磁盘空间不足，原有数据未改动:";
}

void TestRestoreEngine::nothingMovesWithoutAJournalOnDisk()
{
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    if (fault == "journal") {
        // The disk takes the journal's bytes and keeps none of them, as a nearly full one
        // did under a save that reported success.
        files::setWriteFunction([](int fd, const void* data, size_t size) -> ssize_t {
            const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            // Claims every byte was written while keeping none, so the journal on disk stays
            // empty.
            if (path.contains("journal.json"))
                return ssize_t(size);
            return ::write(fd, data, size);
        });
    } else {
        // Reports 1 MiB free wherever asked.
        restore::setFreeSpaceFunction([](const QString&) { return qint64(1024 * 1024); });
    }
    NoticeWatch notices;
    const RestoreResult result = run(request());
    // Both injections are undone before the checks, so the second run below sees a working disk.
    files::setWriteFunction({});
    restore::setFreeSpaceFunction({});
    QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
    QVERIFY2(result.notice.startsWith(notice), qPrintable(result.notice));
    QCOMPARE(notices.texts(), QStringList{result.notice});
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
    // The archives stay cached, and with the disk mended the restore goes through.
    for (const BackupItem& item : std::as_const(m_items)) {
        if (item.account != "ACC2")
            QVERIFY(QFileInfo::exists(cachePath(item.key)));
    }
    // Cleared so the count below shows the second run was served from the cache alone.
    m_hosts->primary.clearRequests();
    const RestoreResult again = run(request());
    QVERIFY2(again.ok(), qPrintable(again.notice));
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY2(current() == expectedAfter({}), qPrintable(manifestDiff(expectedAfter({}), current())));
}

void TestRestoreEngine::aRepairWithoutAReadableJournalDeletesNothing_data()
{
    QTest::addColumn<QString>("killedAt");
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("empty, beside moved-aside content") << "moved:3" << QByteArray() << true;
    QTest::newRow("cut short, beside moved-aside content") << "moved:3" << QByteArray("{\"phase\":\"swapping\",\"mov") << true;
    QTest::newRow("not a journal, beside moved-aside content") << "moved:3" << QByteArray("{}") << true;
    QTest::newRow("missing, beside moved-aside content") << "moved:3" << QByteArray("<none>") << true;
    // journal:0 kills the child right after its journal is written, before anything was moved
    // aside.
    QTest::newRow("empty, nothing moved aside yet") << "journal:0" << QByteArray() << false;
}

void TestRestoreEngine::aRepairWithoutAReadableJournalDeletesNothing()
{
    QFETCH(QString, killedAt);
    QFETCH(QByteArray, journal);
    QFETCH(bool, keeps);
    // Everything in the cache: the killed program needs no service.
    QVERIFY(run(request()).ok());
    QDir(m_root).removeRecursively();
    buildGameFolder(m_root);
    QTemporaryDir dir;
    const QString requestFile = dir.path() + "/request.json";
    writeBytes(requestFile, QJsonDocument(requestToJson(request())).toJson());
    QProcess child;
    child.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER), {requestFile, m_root + "/Wow.exe", killedAt});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString workDir = m_root + "/.zorvu-restore";
    const QString journalPath = workDir + "/journal.json";
    QVERIFY(QFileInfo::exists(journalPath));
    // Swaps the journal for the row's content, or removes it, after the child died.
    if (journal == "<none>")
        QVERIFY(QFile::remove(journalPath));
    else
        writeBytes(journalPath, journal);
    // Taken with the working folder included, so the checks below catch any file the repair
    // deletes.
    const Manifest withWorkDir = manifestOf(m_root);

    NoticeWatch notices;
    // The repair returns true only when it could settle the folder; an unreadable journal beside
    // moved-aside content makes it return false.
    QCOMPARE(restore::repairGameFolder(m_root), !keeps);
    // With nothing moved aside the repair clears up silently and the folder is as built.
    if (!keeps) {
        QVERIFY(notices.texts().isEmpty());
        QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
        return;
    }
    QTRY_COMPARE(notices.texts(), QStringList{"上次恢复未完成，原有数据未能还原"});
    // Nothing deleted: the moved-aside originals wait in the working folder.
    QVERIFY2(manifestOf(m_root) == withWorkDir, qPrintable(manifestDiff(withWorkDir, manifestOf(m_root))));
    // A restore stops at the same point, with the notice once, and deletes nothing either.
    const RestoreResult blocked = run(request());
    QCOMPARE(blocked.outcome, RestoreResult::Outcome::Failed);
    QCOMPARE(blocked.notice, QStringLiteral("上次恢复未完成，原有数据未能还原"));
    // Two notices in total: the repair's, then the blocked run's.
    QCOMPARE(notices.texts().size(), 2);
    QVERIFY2(manifestOf(m_root) == withWorkDir, qPrintable(manifestDiff(withWorkDir, manifestOf(m_root))));
    // Removed by hand, because cleanup() fails any case that leaves a working folder behind.
    QDir(workDir).removeRecursively();
}


void TestRestoreEngine::anUndeletableOldCopyNeverBlocksLaterRestores_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("read-only add-on folder") << "read-only";
    QTest::newRow("a file nobody may delete") << "immutable";
}

void TestRestoreEngine::anUndeletableOldCopyNeverBlocksLaterRestores()
{
    QFETCH(QString, obstacle);
    const QString folder = m_root + "/Interface/AddOns/B";
    const QString file = folder + "/B.toc";
    if (obstacle == "read-only") {
        if (::geteuid() == 0)
            QSKIP("permissions do not stop the superuser");
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // Skipped where the flag cannot be set, such as without root or on a file system that does
        // not keep it.
        if (::geteuid() != 0 || !setImmutableFlag(file, true))
            QSKIP("the immutable flag needs the superuser and a file system that keeps it");
    }
    // Wherever the old copy ends up, the flag comes off at the end.
    const QString leftovers = m_root + "/.zorvu-leftovers";
    // Clears the flag wherever the file ended up, so the temporary folder can be removed after the
    // case.
    auto release = qScopeGuard([&] {
        QDirIterator it(leftovers, {"B.toc"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            setImmutableFlag(it.next(), false);
        setImmutableFlag(file, false);
    });
    // Leftovers are left out of both manifests as well as safety copies, since the run may park
    // old copies there.
    m_before = manifestOf(m_root, [](const QString& rel) { return isSafetyCopy(rel) || rel.startsWith(".zorvu-leftovers"); });
    const auto now = [&] {
        return manifestOf(m_root, [](const QString& rel) { return isSafetyCopy(rel) || rel.startsWith(".zorvu-leftovers"); });
    };
    const Selection addOns{true, false, {}, false, false};
    const RestoreResult first = run(request(addOns));
    QVERIFY2(first.ok(), qPrintable(first.notice));
    QVERIFY(!QFileInfo::exists(m_root + "/.zorvu-restore"));
    const Manifest expected = expectedAfter(addOns);
    QVERIFY2(now() == expected, qPrintable(manifestDiff(expected, now())));

    // A second restore runs as if nothing had been left.
    NoticeWatch notices;
    const RestoreResult second = run(request(addOns));
    QVERIFY2(second.ok(), qPrintable(second.notice));
    QVERIFY(notices.texts().isEmpty());
    QVERIFY2(now() == expected, qPrintable(manifestDiff(expected, now())));
    if (obstacle == "immutable") {
        // What stayed waits aside, and goes once it can.
        QVERIFY(QFileInfo::exists(leftovers));
        // Dismissed because the flags are cleared here instead, before the repair is asked to
        // finish the job.
        release.dismiss();
        QDirIterator it(leftovers, {"B.toc"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(setImmutableFlag(it.next(), false));
        // Once the files can be deleted, the repair removes the leftovers folder entirely.
        QVERIFY(restore::repairGameFolder(m_root));
        QVERIFY(!QFileInfo::exists(leftovers));
    }
}

namespace {

// The longest time the interface thread went without turning its event loop.
class StallProbe : public QObject {
public:
    // A 1 ms timer notes the time between its ticks; a long gap means the thread's event loop was
    // blocked for that long.
    StallProbe()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            // Keeps the largest gap seen; m_last starts at 0, so the first gap is counted from the
            // probe's creation.
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

void TestRestoreEngine::aHugeShareInstallsWithoutFreezing_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("distinctKeys");   // each item its own storage key (and download)
    QTest::newRow("20,000 items") << 20000 << false;
    // Measurements on demand: ZORVU_STALL_ITEMS=12000,40000 ZORVU_STALL_KEYS=3000
    for (const QString& n : qEnvironmentVariable("ZORVU_STALL_ITEMS").split(',', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(n + " items, measured")) << n.toInt() << false;
    for (const QString& n : qEnvironmentVariable("ZORVU_STALL_KEYS").split(',', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(n + " items of their own keys, measured")) << n.toInt() << true;
}

// A configuration share naming one small add-on archive under 20,000 names: each name is
// installed, and the interface thread keeps turning while the run looks the items up,
// downloads, stages and swaps.
void TestRestoreEngine::aHugeShareInstallsWithoutFreezing()
{
    QFETCH(int, count);
    QFETCH(bool, distinctKeys);
    // BackupItem fields in order: type, name, three unused fields, storage key, files.
    const BackupItem addon{1, "x", {}, {}, {}, "h/one.tbz", {{"x.toc", "## Title: x\n"}, {"x.lua", "shared x"}}};
    const QByteArray archive = packItem(addon);
    m_hosts->primary.putObject("/store/h/one.tbz", archive);
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    r.install = true;
    r.backupFirst = false;
    r.accountSettings = false;
    r.localAccounts = localAccounts({"ACC1"});
    QStringList names;
    for (int i = 0; i < count; ++i) {
        CompressClass item = toCompressClass(addon);
        // Six-digit zero-padded names make sorted order match creation order, so Add000042 sorts
        // after Add000041 and the list compares after a plain sort.
        item.name = QStringLiteral("Add%1").arg(i, 6, 10, QLatin1Char('0'));
        if (distinctKeys) {
            // Each item gets its own key, so every item becomes a download of its own.
            item.awsKey = "h/" + item.name + ".tbz";
            m_hosts->primary.putObject("/store/" + item.awsKey, archive);
        }
        names << item.name;
        r.items.append(item);
    }

    StallProbe probe;
    // The event loop is run directly, with a 240 s cap, so the probe's timer ticks in the same
    // loop that waits for the result.
    QEventLoop loop;
    std::optional<RestoreResult> result;
    RestoreRun* started = RestoreEngine::instance().start(r);
    connect(started, &RestoreRun::finished, &loop, [&](const RestoreResult& res) {
        result = res;
        loop.quit();
    });
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(result.has_value());
    QVERIFY2(result->ok(), qPrintable(result->notice));
    qInfo("longest interface stall with %d items: %lld ms", count, probe.longestMs());
    // Far above what it takes (tens of milliseconds), far below what lists took (seconds).
    QVERIFY2(probe.longestMs() < 1000, qPrintable(QString::number(probe.longestMs()) + " ms"));
    // With one shared key the archive is fetched once for every name; with keys of their own, the
    // shared key is never asked for.
    QCOMPARE(m_hosts->primary.requestsTo("/store/h/one.tbz").size(), distinctKeys ? 0 : 1);

    // Every name is one add-on folder holding the archive's files; nothing else changed.
    const QString addOns = m_root + "/Interface/AddOns";
    QStringList installed = QDir(addOns).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    installed.sort();
    QCOMPARE(installed, names);
    int files = 0;
    QDirIterator it(addOns, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // x.toc holds "## Title: x\n", 12 bytes, and x.lua holds "shared x", 8 bytes.
        QCOMPARE(it.fileInfo().size(), qint64(path.endsWith("x.toc") ? 12 : 8));
        ++files;
    }
    // Two files in each folder; nothing else is installed.
    QCOMPARE(files, 2 * count);
    Manifest rest = current();
    Manifest before = m_before;
    dropTree(rest, "Interface/AddOns");
    dropTree(before, "Interface/AddOns");
    QVERIFY2(rest == before, qPrintable(manifestDiff(before, rest)));
}

void TestRestoreEngine::aSafetyCopyHoldsWhatLinksLeadTo_data()
{
    QTest::addColumn<QString>("linked");   // below WTF/Account, moved elsewhere and linked
    QTest::addColumn<bool>("unreadable");  // a file behind the link that cannot be read
    const QString character = "ACC1/" + kRealm1 + "/" + kChar1;
    QTest::newRow("a linked account folder") << "ACC1" << false;
    QTest::newRow("a linked character folder") << character << false;
    QTest::newRow("an unreadable file behind a linked account folder") << "ACC1" << true;
    QTest::newRow("an unreadable file behind a linked character folder") << character << true;
}

// Settings shared between clients through a linked account or character folder: the
// install's copy of WTF holds them, and unpacking it gives back every file the player saw
// there, byte for byte. A file behind the link that cannot be read fails the copy before
// anything changes.
void TestRestoreEngine::aSafetyCopyHoldsWhatLinksLeadTo()
{
    QFETCH(QString, linked);
    QFETCH(bool, unreadable);
    restore::setClock([] { return QDateTime(QDate(2024, 3, 9), QTime(21, 7, 45)); });
    const QString elsewhere = m_dir->path() + "/elsewhere";
    const QString at = m_root + "/WTF/Account/" + linked;
    QVERIFY(QDir().mkpath(elsewhere));
    // The folder is moved out of the game folder and a link put back in its place.
    QVERIFY(QDir().rename(at, elsewhere + "/settings"));
    QVERIFY(QFile::link(elsewhere + "/settings", at));
    // Skipped where a file cannot be made unreadable here.
    if (unreadable && !makeUnreadableFile(elsewhere + "/settings/SavedVariables/locked.lua"))
        QSKIP("no file here that reading refuses");
    m_before = current();
    const Manifest elsewhereBefore = manifestOf(elsewhere);
    // The files as seen through the link before the install, which the safety copy must reproduce.
    const Manifest seenBefore = filesThroughLinks(m_root + "/WTF");
    QVERIFY(seenBefore.contains("Account/" + linked + "/SavedVariables/" + (linked == "ACC1" ? "acc.lua" : "char.lua")));

    NoticeWatch notices;
    const RestoreResult result = run(installRequest(true));
    const QString copy = m_root + "/Zorvu备份 WTF 2024-03-09 21-07-45.tbz";
    if (unreadable) {
        QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
        QVERIFY2(result.notice.startsWith("安装前备份失败，未做任何更改:") && result.notice.contains("locked.lua"),
                 qPrintable(result.notice));
        QCOMPARE(notices.texts(), QStringList{result.notice});
        QCOMPARE(m_hosts->primary.requestCountTo(kAddresses), 0);
        // Neither a finished copy nor a hidden partial one stays after the failure.
        QVERIFY(QDir(m_root).entryList({"Zorvu备份 *", ".Zorvu备份 *"}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
        QVERIFY2(manifestOf(elsewhere) == elsewhereBefore, qPrintable(manifestDiff(elsewhereBefore, manifestOf(elsewhere))));
        return;
    }
    QVERIFY2(result.ok(), qPrintable(result.notice));
    // The install went through the link; the copy has what was there before.
    QVERIFY(filesThroughLinks(m_root + "/WTF") != seenBefore);
    QTemporaryDir out;
    const ExtractResult unpacked = extractTarBz2ToDIr(copy, out.path());
    QVERIFY2(unpacked.ok, qPrintable(unpacked.summary()));
    const Manifest inCopy = filesThroughLinks(out.path());
    // The copy holds the contents behind the links, byte for byte, rather than the links
    // themselves.
    QVERIFY2(inCopy == seenBefore, qPrintable(manifestDiff(seenBefore, inCopy)));
}

void TestRestoreEngine::safetyCopiesOfOneSecondKeepEachOther_data()
{
    QTest::addColumn<bool>("restoreFirst");
    QTest::newRow("two installs") << false;
    QTest::newRow("a restore, then an install") << true;
}

// Two runs queued on one folder make their copies within one second: the second copy takes
// a name of its own, and the first still holds the folder as it was before the first run.
void TestRestoreEngine::safetyCopiesOfOneSecondKeepEachOther()
{
    QFETCH(bool, restoreFirst);
    restore::setClock([] { return QDateTime(QDate(2024, 3, 9), QTime(21, 7, 45)); });
    const Manifest wtfBefore = filesThroughLinks(m_root + "/WTF");
    QList<std::optional<RestoreResult>> results(2);
    QObject context;
    // The second request is always an install, and both ask for a safety copy first.
    const QList<RestoreRequest> requests{restoreFirst ? request({}, true) : installRequest(true), installRequest(true)};
    for (int i = 0; i < 2; ++i) {
        RestoreRun* started = RestoreEngine::instance().start(requests.at(i));
        connect(started, &RestoreRun::finished, &context, [&results, i](const RestoreResult& r) { results[i] = r; });
    }
    QTRY_VERIFY_WITH_TIMEOUT(results[0] && results[1], 60000);
    QVERIFY2(results[0]->ok(), qPrintable(results[0]->notice));
    QVERIFY2(results[1]->ok(), qPrintable(results[1]->notice));
    // The second WTF copy made in the same second is given " (2)", and it sorts first because a
    // space comes before a dot.
    QStringList expected{"Zorvu备份 WTF 2024-03-09 21-07-45 (2).tbz", "Zorvu备份 WTF 2024-03-09 21-07-45.tbz"};
    if (restoreFirst)
        expected << "Zorvu备份 Fonts 2024-03-09 21-07-45.tbz" << "Zorvu备份 Interface 2024-03-09 21-07-45.tbz";
    expected.sort();
    QCOMPARE(QDir(m_root).entryList({"Zorvu备份 *"}, QDir::Files, QDir::Name), expected);

    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(extractTarBz2ToDIr(m_root + "/Zorvu备份 WTF 2024-03-09 21-07-45.tbz", first.path()).ok);
    QVERIFY(extractTarBz2ToDIr(m_root + "/Zorvu备份 WTF 2024-03-09 21-07-45 (2).tbz", second.path()).ok);
    // The first copy holds the folder exactly as it was before the first run.
    QVERIFY2(filesThroughLinks(first.path()) == wtfBefore, qPrintable(manifestDiff(wtfBefore, filesThroughLinks(first.path()))));
    // The second holds what the first run made.
    const QString accountSettings = "Account/ACC1/SavedVariables/acc.lua";
    // The second copy holds the first run's result: a restore writes "restored acc1 sv" and an
    // install writes "shared acc sv".
    QCOMPARE(filesThroughLinks(second.path()).value(accountSettings),
             fileDesc(restoreFirst ? "restored acc1 sv" : "shared acc sv"));
    QCOMPARE(filesThroughLinks(m_root + "/WTF").value(accountSettings), fileDesc("shared acc sv"));

    // What a copy killed under such a name leaves is swept at the next start; look-alikes
    // and the copies stay.
    const QString killed = ".Zorvu备份 WTF 2024-03-09 21-07-45 (3).tbz.k3j9a0.tmp";
    const QString lookAlike = ".Zorvu备份 WTF 2024-03-09 21-07-45 (x).tbz.k3j9a0.tmp";
    writeBytes(m_root + "/" + killed, "partial");
    writeBytes(m_root + "/" + lookAlike, "not ours");
    QVERIFY(restore::repairGameFolder(m_root));
    QVERIFY(!QFileInfo::exists(m_root + "/" + killed));
    QVERIFY(QFileInfo::exists(m_root + "/" + lookAlike));
    QCOMPARE(QDir(m_root).entryList({"Zorvu备份 *"}, QDir::Files, QDir::Name), expected);
}

// The links a player keeps in a character folder are carried over as written: a relative
// link stays relative.
void TestRestoreEngine::linksInACharacterFolderKeepTheirText()
{
    const QString character = m_root + "/WTF/Account/ACC1/" + kRealm1 + "/" + kChar1;
    // A local relative link, a relative link leading up and out of the character, and an absolute
    // link to nothing.
    const QStringList texts{"layout-local.txt", "../../../ACC2", "/nowhere/at/all"};
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY(QFile::link(texts.at(i), character + QStringLiteral("/link%1").arg(i)));
    const RestoreResult result = run(installRequest(false));
    QVERIFY2(result.ok(), qPrintable(result.notice));
    // shared.lua holds "shared char sv", 14 bytes, so the install did go through this character.
    QCOMPARE(QFile(character + "/SavedVariables/shared.lua").size(), qint64(14));
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(linkText(character + QStringLiteral("/link%1").arg(i)), texts.at(i));
}

void TestRestoreEngine::theStartUpRepairLeavesARunAtWorkAlone_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("throughALink");
    QTest::newRow("while staging") << "staged" << 0 << false;
    QTest::newRow("after the journal") << "journal" << 0 << false;
    QTest::newRow("mid-swap") << "moved" << 2 << false;
    QTest::newRow("mid-swap, another client names the folder through a link") << "moved" << 2 << true;
}

// A run held at a step while the start-up repair goes over the configured folders: the run
// completes as if nothing had run beside it.
void TestRestoreEngine::theStartUpRepairLeavesARunAtWorkAlone()
{
    QFETCH(QString, step);
    QFETCH(int, index);
    QFETCH(bool, throughALink);
    // Clears the second client path on every exit, whether or not this row set it.
    auto forgetLink = qScopeGuard([] { Store::getInstance().setString(StoreKeys::clientPath_114, QString()); });
    if (throughALink) {
        const QString link = m_dir->path() + "/linked";
        QVERIFY(QFile::link(m_root, link));
        Store::getInstance().setString(StoreKeys::clientPath_114, link + "/Wow.exe");
    }
    struct Hold {
        QSemaphore reached, go;
        std::atomic<bool> taken{false};
    };
    auto hold = std::make_shared<Hold>();
    // Stops the run once, at the row's step and index, until the case lets it go.
    restore::setStepHook([hold, step, index](const char* at, int i) {
        if (step == QLatin1String(at) && i == index && !hold->taken.exchange(true)) {
            hold->reached.release();
            hold->go.tryAcquire(1, 60000);
        }
    });
    // Never leave the worker waiting, whatever fails.
    auto letGo = qScopeGuard([hold] { hold->go.release(); });

    NoticeWatch notices;
    std::optional<RestoreResult> result;
    QObject context;
    RestoreRun* started = RestoreEngine::instance().start(request());
    connect(started, &RestoreRun::finished, &context, [&result](const RestoreResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(hold->reached.available() == 1, 60000);
    // The start-up repair goes over the configured folders while the run is held.
    const QFuture<void> repair = RestoreEngine::repairConfiguredClientsAsync();
    QTRY_VERIFY_WITH_TIMEOUT(repair.isFinished(), 30000);
    // The working folder is still there: the repair left the held run's folder alone.
    QVERIFY(QFileInfo::exists(m_root + "/.zorvu-restore"));
    hold->go.release();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
    QVERIFY2(result->ok(), qPrintable(result->notice));
    QVERIFY(notices.texts().isEmpty());
    const Manifest expected = expectedAfter({});
    QVERIFY2(current() == expected, qPrintable(manifestDiff(expected, current())));
}

// Runs that finished, failed or were cancelled hold nothing: a journal that a killed run
// left is replayed at start.
void TestRestoreEngine::aKilledRunIsRepairedAtStart()
{
    // Everything in the cache: the killed program needs no service.
    QVERIFY(run(request()).ok());
    // A cancelled run and a refused one come first, so the replay below must ignore whatever those
    // two left.
    const RestoreResult cancelled = run(request(), [](RestoreRun* r, RestorePhase p) {
        if (p == RestorePhase::Staging)
            r->cancel();
    });
    QCOMPARE(cancelled.outcome, RestoreResult::Outcome::Cancelled);
    QVERIFY(!run(request({false, false, {}, false, false})).ok());
    // The folder as the completed, cancelled and refused runs left it; after the repair it must be
    // exactly this again.
    const Manifest before = current();

    QTemporaryDir dir;
    const QString requestFile = dir.path() + "/request.json";
    writeBytes(requestFile, QJsonDocument(requestToJson(request())).toJson());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is killed after its fourth move (index 3), leaving a journal behind.
    child.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER), {requestFile, m_root + "/Wow.exe", "moved:3"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo::exists(m_root + "/.zorvu-restore/journal.json"));

    NoticeWatch notices;
    const QFuture<void> repair = RestoreEngine::repairConfiguredClientsAsync();
    QTRY_VERIFY_WITH_TIMEOUT(repair.isFinished(), 30000);
    // The start-up repair replays the journal and gives the put-back notice once.
    QTRY_COMPARE(notices.texts(), QStringList{"上次恢复未完成，已还原原有数据"});
    QVERIFY2(current() == before, qPrintable(manifestDiff(before, current())));
}

QTEST_GUILESS_MAIN(TestRestoreEngine)
#include "tst_restore_engine.moc"
