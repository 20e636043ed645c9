// The restore dialog against the fake service (addresses and storage), the real download
// library and the restore engine's fixture game folder: what the ticks send to the engine,
// the statuses of a run, the missing game path, nothing selected, and every way out.

#include "core/restore_fixture.h"
#include "support/download_fixture.h"
#include "support/manifest.h"
#include "support/stored_archives.h"
#include "support/two_hosts.h"

#include "ui/backup_group_table.h"
#include "backup/recover_dialog.h"
#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "ui/app_theme.h"
#include "ui/combo_box.h"
#include "ui/flyout.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <thread>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Endpoint path on which the fake primary host answers download-address requests. init serves the
// packed archives under it, and theTicksDecideWhatIsRestored reads the request body sent there to
// see which archive keys the dialog asked for.
const QString kAddresses = QStringLiteral("/api/backup/get_aws_download_url");

// Collects the first argument of every notice the spy caught, as text, so a failing QVERIFY2 can
// print all of them at once.
QStringList errNotices(const QSignalSpy& spy)
{
    QStringList list;
    for (const auto& args : spy)
        list << args.at(0).toString();
    return list;
}

// A file that cannot be opened reads as the literal "<missing>". So a file absent both before and
// after a run compares equal and counts as unchanged, while a file that disappears shows up as a
// difference.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test gets fresh hosts, a fresh game folder and a fresh parent window from init. The
// archives are packed only once, in initTestCase, and served again for every test.
class TestRecoverDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theTicksDecideWhatIsRestored_data();
    void theTicksDecideWhatIsRestored();
    void noGamePathForTheBackupsType();
    void aFullRunShowsEachStatusInOrder();
    void nothingSelectedReturnsToChoosing();
    void everyWayOutCancels_data();
    void everyWayOutCancels();
    void noCancelWhileSwapping();
    void screenshots();

private:
    // Converts each packed backup item whose type is not listed into the dialog's item form. For
    // example, {3} drops every type-3 item, the case the first data row describes as having no
    // character folders.
    QList<CompressClass> items(const QList<int>& withoutKinds = {}) const;
    // The callback appends the dialog's restored flag to m_calls, so m_calls records every report
    // in order. An empty list means the dialog never reported. The default type V112 matches the
    // client path that init stores.
    RecoverDialog* open(const QList<CompressClass>& items, int type = ClientType::V112);
    // Takes a manifest of the game folder with the safety copies filtered out by isSafetyCopy, so
    // a comparison against m_before is not thrown off by the copies a run leaves behind.
    Manifest current() const { return manifestOf(m_root, isSafetyCopy); }
    // Where a downloaded archive for the given key lands in the recover temp folder. The file name
    // comes from awsKeyToFilename.
    QString cachePath(const QString& key) const { return getBackupRecoverTempDir() + "/" + awsKeyToFilename(key); }
    // Files in the game root matching the safety-copy pattern. Tests count them to see whether the
    // backup-first tick took effect.
    QStringList safetyCopies() const { return QDir(m_root).entryList({"Zorvu备份 *"}, QDir::Files); }

    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    QString m_root;
    QList<BackupItem> m_items;
    // Archive key to packed bytes, filled once by packItems and served by the fake host in every
    // test.
    QMap<QString, QByteArray> m_archives;
    // Snapshot of the game folder taken in init, before any dialog opens. A cancelled run must
    // leave the folder equal to it.
    Manifest m_before;
    // One entry per call of the dialog's callback, holding the restored flag it was given.
    QList<bool> m_calls;
};

void TestRecoverDialog::initTestCase()
{
    // The restore engine's program folder must be usable before anything else runs. If it is not,
    // the whole case stops here.
    m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_program->isValid());
    startPolling();
    setCurrentClientVersionType(ClientType::V112);
    m_items = backupItems();
    // Packs the fixture items into m_archives once. A packing failure aborts the case, because
    // every test downloads these bytes.
    QVERIFY(packItems(m_items, m_archives));
}

void TestRecoverDialog::init()
{
    // A fresh pair of hosts for each test, so request counts start at zero.
    m_hosts = std::make_unique<TwoHosts>();
    serveArchives(m_hosts->primary, kAddresses, m_archives);
    // Empties the recover temp folder. Each test then starts with no cached archives, and
    // everyWayOutCancels's cache check sees only its own downloads.
    QDir(getBackupRecoverTempDir()).removeRecursively();
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + "/client";
    buildGameFolder(m_root);
    // Points the V112 client path at an executable inside the fresh folder.
    // noGamePathForTheBackupsType relies on this path existing while the 2.4.3 path is cleared.
    Store::getInstance().setString(StoreKeys::clientPath_112, m_root + "/Wow.exe");
    // Taken after the fixture folder is built and before any dialog exists, so it is the baseline
    // that every cancelled run is held to.
    m_before = current();
    m_calls.clear();
    // A visible parent window is needed so that the dialogs and the account flyout can become
    // visible, which the QTRY checks wait for.
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
}

void TestRecoverDialog::cleanup()
{
    // Clears the step hook that noCancelWhileSwapping installs, so its delays do not carry into
    // later tests.
    restore::setStepHook({});
    // Destroying the window first closes any dialog still open. Runs that outlive their dialog are
    // then awaited on the next line, before the working-folder check.
    m_window.reset();
    QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 30000);
    // Every run, including cancelled ones, must remove its working folder inside the game root.
    QVERIFY2(!QFileInfo::exists(m_root + "/.zorvu-restore"), "the working folder stayed behind");
    // The hosts go last, after all runs have ended, so no run is still talking to a deleted
    // server.
    m_hosts.reset();
}

QList<CompressClass> TestRecoverDialog::items(const QList<int>& withoutKinds) const
{
    QList<CompressClass> list;
    for (const BackupItem& item : m_items) {
        if (!withoutKinds.contains(item.type))
            list.append(toCompressClass(item));
    }
    return list;
}

RecoverDialog* TestRecoverDialog::open(const QList<CompressClass>& list, int type)
{
    return RecoverDialog::showFor(m_window.get(), [this](bool restored) { m_calls.append(restored); }, list, type);
}

void TestRecoverDialog::theTicksDecideWhatIsRestored_data()
{
    // Items of these types are left out of the dialog's list.
    QTest::addColumn<QList<int>>("without");
    QTest::addColumn<bool>("untickSecondAccount");
    // The account row's count label, written as ticked/total.
    QTest::addColumn<QString>("accountCount");
    // One entry per group row, giving both whether its tick is enabled and whether it is checked.
    QTest::addColumn<QList<bool>>("tickable");
    // The accounts the controller's request must carry.
    QTest::addColumn<QStringList>("accounts");
    // Files (below the game folder) and the bytes they must hold afterwards.
    QTest::addColumn<QStringList>("unchanged");
    QTest::addColumn<QStringList>("restored");

    const QString acc1 = "WTF/Account/ACC1/";
    const QString char1 = acc1 + kRealm1 + "/" + kChar1 + "/";
    const QString char2 = "WTF/Account/ACC2/" + kRealm2 + "/" + kChar2 + "/";
    // Without type-3 items the account row has nothing to offer. It shows 0/0, is neither enabled
    // nor checked, and its account files keep their bytes.
    QTest::newRow("no character folders: account items stay out")
        << QList<int>{3} << false << "0/0" << QList<bool>{true, false, true, true} << QStringList{}
        << QStringList{acc1 + "SavedVariables/acc.lua", acc1 + "macros-cache.txt"}
        << QStringList{"Interface/AddOns/A/A.lua", "Fonts/new.ttf"};
    // Without type-1 items the add-on row is off, so add-on files stay as they were while account,
    // character and texture files are restored.
    QTest::newRow("no add-ons")
        << QList<int>{1} << false << "2/2" << QList<bool>{false, true, true, true} << QStringList{"ACC1", "ACC2"}
        << QStringList{"Interface/AddOns/A/A.lua", "Interface/AddOns/A/extra.lua"}
        << QStringList{acc1 + "SavedVariables/acc.lua", char2 + "SavedVariables/m.lua", "Interface/TexNew/t.blp"};
    // The second account is unticked through the flyout. The count becomes 1/2, only ACC1 is
    // requested, and ACC2's files keep their bytes.
    QTest::newRow("second account unticked")
        << QList<int>{} << true << "1/2" << QList<bool>{true, true, true, true} << QStringList{"ACC1"}
        << QStringList{char2 + "SavedVariables/m.lua", "WTF/Account/ACC2/SavedVariables/acc2.lua"}
        << QStringList{char1 + "layout-local.txt", acc1 + "macros-cache.txt", "Interface/AddOns/C/sub/c.lua"};
}

void TestRecoverDialog::theTicksDecideWhatIsRestored()
{
    QFETCH(QList<int>, without);
    QFETCH(bool, untickSecondAccount);
    QFETCH(QString, accountCount);
    QFETCH(QList<bool>, tickable);
    QFETCH(QStringList, accounts);
    QFETCH(QStringList, unchanged);
    QFETCH(QStringList, restored);

    // Records the current bytes of every file that must stay unchanged, before the dialog can
    // touch anything.
    QMap<QString, QByteArray> before;
    for (const QString& rel : unchanged)
        before.insert(rel, fileBytes(m_root + "/" + rel));
    RecoverDialog* dialog = open(items(without));
    BackupGroupTable* table = dialog->table();
    if (untickSecondAccount) {
        // Each tick in the account flyout must raise recoverCounter by exactly one. The value is
        // taken just before the click.
        const int raised = recoverCounter().value();
        table->listButton(1)->click();
        QTRY_VERIFY(table->listFlyout() && table->listFlyout()->isVisible());
        QCOMPARE(table->listTexts(), (QStringList{"ACC1", "ACC2"}));
        QCOMPARE(table->listTicks().size(), 2);
        QVERIFY(table->listTicks().at(1)->isChecked());
        table->listTicks().at(1)->click();
        QCOMPARE(recoverCounter().value(), raised + 1);
        QVERIFY(!table->listTicks().at(1)->isChecked());
        // The flyout is dismissed before the row labels are read, so the table below is checked as
        // the user sees it after choosing.
        table->listFlyout()->dismiss();
    }
    QCOMPARE(table->countLabel(1)->text(), accountCount);
    // Before start, every row shows the waiting status, and a row's tick is enabled exactly when
    // it is checked.
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(table->tick(row)->isEnabled(), tickable.at(row));
        QCOMPARE(table->tick(row)->isChecked(), tickable.at(row));
        QCOMPARE(table->statusLabel(row)->text(), QStringLiteral("等待下载"));
    }
    QCOMPARE(table->captionLabel(1)->text(), QStringLiteral("恢复备份的 WTF/Account 配置"));
    QCOMPARE(dialog->controller()->request().accounts, accounts);
    // The backup-first tick starts out checked. Clicking it turns it off, which is why no safety
    // copies may exist after this run.
    QVERIFY(dialog->backupFirstTick()->isChecked());
    dialog->backupFirstTick()->click();
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("开始恢复"));
    QVERIFY(dialog->startButton()->isEnabled());

    // The spy is created just before start, so only notices raised by the run itself are counted.
    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->startButton()->click();
    // The run must end with exactly one callback reporting success, within 60 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    QVERIFY2(notices.isEmpty(), qPrintable(errNotices(notices).join('\n')));
    QVERIFY(safetyCopies().isEmpty());
    for (const QString& rel : unchanged)
        QCOMPARE(fileBytes(m_root + "/" + rel), before.value(rel));
    for (const QString& rel : restored) {
        const QByteArray now = fileBytes(m_root + "/" + rel);
        QVERIFY2(now.startsWith("new") || now.startsWith("restored"), qPrintable(rel + ": " + now));
    }
    // Only the selected items' archives were asked for.
    const QJsonArray asked = QJsonDocument::fromJson(m_hosts->primary.requestsTo(kAddresses).value(0).body).array();
    for (const QJsonValue& v : asked) {
        const QString key = v.toObject().value("aws_key").toString();
        // The character and other type-3 archives (u/s.tbz, u/m.tbz) must not be requested when
        // type 3 is left out, and u/ch2.tbz must not be requested when the second account is
        // unticked.
        QVERIFY2(!(without.contains(3) && (key == "u/s.tbz" || key == "u/m.tbz")), qPrintable(key));
        QVERIFY2(!(untickSecondAccount && key == "u/ch2.tbz"), qPrintable(key));
    }
}

void TestRecoverDialog::noGamePathForTheBackupsType()
{
    // The current type (1.12.1) has a path; the backup's (2.4.3) has none.
    Store::getInstance().setString(StoreKeys::clientPath_243, QString());
    QVERIFY(!Store::getInstance().getClientPathById(currentClientVersionType()).isEmpty());
    RecoverDialog* dialog = open(items(), ClientType::V243);
    // Start is disabled and shows the no-path text, while cancel stays usable so the user can
    // still leave.
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("未设置游戏路径"));
    QVERIFY(!dialog->startButton()->isEnabled());
    QVERIFY(dialog->cancelButton()->isEnabled());
    // A tick change redraws with the path read again.
    dialog->table()->tick(0)->click();
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("未设置游戏路径"));
    QVERIFY(!dialog->startButton()->isEnabled());
    // Calls start directly, going around the disabled button. After 300 ms there must be no
    // request and no run, so the controller refuses on its own.
    dialog->controller()->start();
    QTest::qWait(300);
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(!dialog->controller()->run());
}

void TestRecoverDialog::aFullRunShowsEachStatusInOrder()
{
    RecoverDialog* dialog = open(items());
    // The guard becomes null when the dialog deletes itself after a successful run.
    QPointer<RecoverDialog> guard(dialog);
    QStringList statuses;
    QMap<QString, QStringList> groupsAt;   // main status -> the four group statuses then
    // On each main status, records it along with a snapshot of the four group statuses. A status
    // seen twice keeps the last snapshot. The connection's context is the dialog, so it ends when
    // the dialog goes.
    connect(dialog->controller(), &RecoverController::mainStatusChanged, dialog, [&](const QString& s) {
        statuses << s;
        QStringList groups;
        for (BackupGroup g : kBackupGroups)
            groups << dialog->controller()->status(g);
        groupsAt.insert(s, groups);
    });
    // The textures group unticked: its status stays empty while the others download.
    dialog->table()->tick(2)->click();
    dialog->startButton()->click();
    // While running, start is disabled, cancel stays enabled and the group ticks are locked.
    QVERIFY(!dialog->startButton()->isEnabled());
    QVERIFY(dialog->cancelButton()->isEnabled());
    QVERIFY(!dialog->table()->tick(0)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    QTRY_VERIFY(!guard);

    // Each counted status steps up by one to its end, in phase order.
    const QStringList phases{"备份原有数据中", "备份进度", "下载准备中", "下载进度", "解压数据中", "解压进度", "解压完毕"};
    // A total of 0 marks a phase without a counter. The 3 is one safety copy per ticked group,
    // matching the three copies checked at the end. The 7 is the number of archives downloaded and
    // unpacked with textures unticked.
    const QList<int> totals{0, 3, 0, 7, 0, 7, 0};
    int phase = 0;
    int last = -1;
    // phase only moves forward. A status that does not match the current phase advances it and
    // resets the counter, and running past the last phase means a status came out of order.
    for (const QString& s : std::as_const(statuses)) {
        while (phase < phases.size() && !s.startsWith(phases.at(phase)))
            ++phase, last = -1;
        QVERIFY2(phase < phases.size(), qPrintable(statuses.join(" | ")));
        if (totals.at(phase) > 0) {
            // For "下载进度 (4/7)", section('(', 1) gives "4/7)", whose part before '/' is 4.
            // section('/', 1) of the whole text gives "7)", which must equal the phase total.
            const int n = s.section('(', 1).section('/', 0, 0).toInt();
            QCOMPARE(s.section('/', 1), QStringLiteral("%1)").arg(totals.at(phase)));
            // The first counted status of a phase may be 0 or 1. Each later one must be exactly
            // one more than the previous.
            QVERIFY2(n == last + 1 || (last == -1 && n <= 1), qPrintable(statuses.join(" | ")));
            last = n;
        }
    }
    QCOMPARE(statuses.first(), QStringLiteral("备份原有数据中"));
    QVERIFY2(statuses.contains("备份进度 (3/3)") && statuses.contains("下载进度 (7/7)")
                 && statuses.contains("解压进度 (7/7)"),
             qPrintable(statuses.join(" | ")));
    QCOMPARE(statuses.last(), QStringLiteral("解压完毕"));
    // When download preparation starts, the unticked textures group (index 2) has an empty status
    // while the other three are downloading.
    QCOMPARE(groupsAt.value("下载准备中"), (QStringList{"下载中", "下载中", "", "下载中"}));
    QCOMPARE(groupsAt.value("解压数据中"), (QStringList{"即将结束", "即将结束", "即将结束", "即将结束"}));
    QCOMPARE(groupsAt.value("解压完毕"), (QStringList{"", "", "", ""}));
    QCOMPARE(safetyCopies().size(), 3);
    // The old texture file survives because the textures group was not restored.
    QVERIFY(QFileInfo::exists(m_root + "/Interface/TexOld/tex.blp"));
    // A pause to confirm the callback is not called a second time after the dialog has gone.
    QTest::qWait(300);
    QCOMPARE(m_calls, QList<bool>{true});
}

void TestRecoverDialog::nothingSelectedReturnsToChoosing()
{
    RecoverDialog* dialog = open(items());
    QVERIFY(dialog->backupFirstTick()->isChecked());
    // All four group rows start checked, so one click each leaves nothing to restore, while the
    // backup-first tick stays on.
    for (int row = 0; row < 4; ++row)
        dialog->table()->tick(row)->click();
    QSignalSpy notices(&errAlert(), &Notice::notified);
    dialog->startButton()->click();
    // Exactly one notice, and afterwards the dialog is back in its choosing state with its ticks
    // usable.
    QCOMPARE(errNotices(notices), QStringList{"恢复失败，没有选择任何一项恢复项目"});
    QCOMPARE(dialog->startButton()->text(), QStringLiteral("开始恢复"));
    QVERIFY(dialog->startButton()->isEnabled());
    QVERIFY(dialog->table()->tick(0)->isEnabled());
    QTest::qWait(300);
    // Even with backup-first on, an empty selection makes no safety copy, sends no request and
    // calls no callback.
    QVERIFY(safetyCopies().isEmpty());
    QCOMPARE(m_hosts->primary.requestCount(), 0);
    QVERIFY(m_calls.isEmpty());

    // The user ticks the fonts and presses again.
    dialog->table()->tick(3)->click();
    dialog->startButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    QCOMPARE(fileBytes(m_root + "/Fonts/new.ttf"), QByteArray("new font"));
    // One ticked group gives exactly one safety copy.
    QCOMPARE(safetyCopies().size(), 1);
}

void TestRecoverDialog::everyWayOutCancels_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("escape") << "escape";
    QTest::newRow("page gone") << "page";
}

void TestRecoverDialog::everyWayOutCancels()
{
    QFETCH(QString, way);
    // Two archives arrive slowly: the run is still downloading when the user leaves.
    for (const QString key : {"u/a.tbz", "u/f.tbz"})
        m_hosts->primary.on("GET", "/store/" + key, FakeReply::bytes(m_archives.value(key)).delayed(1500));
    RecoverDialog* dialog = open(items());
    QPointer<RecoverDialog> guard(dialog);
    dialog->startButton()->click();
    // A QPointer, because the run may be deleted once it ends.
    QPointer<RestoreRun> run = dialog->controller()->run();
    QVERIFY(run);
    QTRY_VERIFY_WITH_TIMEOUT(run && run->phase() == RestorePhase::Downloading, 30000);
    std::optional<RestoreResult> finished;
    // The connection's lifetime is tied to this local object, so the lambda writing to the local
    // finished is never called after the test returns.
    QObject context;
    connect(run.data(), &RestoreRun::finished, &context, [&finished](const RestoreResult& r) { finished = r; });
    if (way == "button")
        dialog->cancelButton()->click();
    else if (way == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        m_window.reset();
    // Destroying the window takes the dialog and its callback along, so nothing is reported. The
    // button and escape each report false once.
    const QList<bool> told = way == "page" ? QList<bool>{} : QList<bool>{false};
    QCOMPARE(m_calls, told);
    QTRY_VERIFY(!guard);
    // The run outlives its dialog and must still finish with the Cancelled outcome.
    QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 30000);
    QCOMPARE(finished->outcome, RestoreResult::Outcome::Cancelled);
    // Checked again after the run finished, to make sure no later report arrives.
    QCOMPARE(m_calls, told);
    // Nothing changed; the downloads finished into the cache.
    QVERIFY2(current() == m_before, qPrintable(manifestDiff(m_before, current())));
    // Every item's archive must be in the cache, including the two delayed ones.
    for (const BackupItem& item : std::as_const(m_items))
        QVERIFY2(QFileInfo::exists(cachePath(item.key)), qPrintable(item.key));
}

void TestRecoverDialog::noCancelWhileSwapping()
{
    // Each move of the swap lingers a little, long enough to try to leave.
    restore::setStepHook([](const char* step, int) {
        if (qstrcmp(step, "moved") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    RecoverDialog* dialog = open(items());
    QPointer<RecoverDialog> guard(dialog);
    dialog->startButton()->click();
    QPointer<RestoreRun> run = dialog->controller()->run();
    // Waits until the run is gone or swapping. The next line then requires the run still to exist,
    // proving the swap was caught while in progress.
    QTRY_VERIFY_WITH_TIMEOUT(!run || run->phase() == RestorePhase::Swapping, 60000);
    QVERIFY(run);
    QVERIFY(!dialog->cancelButton()->isEnabled());
    // Neither escape nor a direct cancel() may end a swap: the dialog stays open and nothing is
    // reported until the run completes.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->cancel();
    QVERIFY(guard);
    QVERIFY(m_calls.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_calls, QList<bool>{true}, 60000);
    QTRY_VERIFY(!guard);
    QCOMPARE(fileBytes(m_root + "/Interface/AddOns/A/A.lua"), QByteArray("new A"));
}

void TestRecoverDialog::screenshots()
{
    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the dialog at both sizes.
    const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set ZORVU_SHOT_DIR to save screenshots");
    AppTheme::instance().apply(*qApp);
    QList<CompressClass> many = items();
    // Thirty made-up add-on items fill the list for the picture. arg(i, 2, 10, '0') pads the
    // number, so 7 becomes "07".
    for (int i = 0; i < 30; ++i) {
        CompressClass c;
        c.type = 1;
        c.name = QStringLiteral("插件%1").arg(i, 2, 10, QLatin1Char('0'));
        c.awsKey = "u/x" + QString::number(i);
        many.append(c);
    }
    // Delays two archives by 3000 ms, so the running screenshot shows download progress.
    for (const QString key : {"u/a.tbz", "u/c.tbz"})
        m_hosts->primary.on("GET", "/store/" + key, FakeReply::bytes(m_archives.value(key)).delayed(3000));
    for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)}) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        m_window->show();
        // Empties the cache for each size, so the second pass downloads again and reaches the
        // download progress status.
        QDir(getBackupRecoverTempDir()).removeRecursively();
        RecoverDialog* dialog = open(many);
        QTest::qWait(300);
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QVERIFY(m_window->grab().save(QStringLiteral("%1/recover_dialog_%2.png").arg(dir, tag)));
        dialog->table()->listButton(1)->click();
        QTest::qWait(300);
        QVERIFY(dialog->table()->listFlyout()->grab().save(QStringLiteral("%1/recover_dialog_accounts_%2.png").arg(dir, tag)));
        dialog->table()->listFlyout()->dismiss();
        // Only the real items: the made-up add-ons have no archives.
        dialog->cancel();
        dialog = open(items());
        // Leaves textures unticked for the running picture, as in aFullRunShowsEachStatusInOrder.
        dialog->table()->tick(2)->click();
        dialog->startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->startButton()->text().startsWith("下载进度"), 30000);
        QTest::qWait(100);
        QVERIFY(m_window->grab().save(QStringLiteral("%1/recover_dialog_running_%2.png").arg(dir, tag)));
        dialog->cancel();
        // Waits until every run has ended before the next size replaces the window.
        QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 30000);
    }
}

QTEST_MAIN(TestRecoverDialog)
#include "tst_recover_dialog.moc"
