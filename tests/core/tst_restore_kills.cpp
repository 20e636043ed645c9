// A restore killed at every step of its swap, of its undo and of its clean-up, then one,
// two or three repairs (all but the last killed too), with the folders cleared listed in
// name order and in reverse: the game folder is always exactly the old content or exactly
// the new, and WTF and Interface/AddOns are always there.

#include "net_fixture.h"
#include "restore_fixture.h"
#include "support/manifest.h"

#include "core/files/atomic_file.h"
#include "core/files/paths.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

namespace {

struct ChildEnd {
    bool killed = false;
    int exitCode = -1;
};

ChildEnd runChild(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER), args);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    return {child.exitStatus() == QProcess::CrashExit, child.exitCode()};
}

// The folder's state, to go back to: files, folders and links (as links).
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir(to).removeRecursively() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + path.mid(from.size());
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target))
                return false;
        } else if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestRestoreKills : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void aKillAnywhereThenRepairsLeaveOldOrNew_data();
    void aKillAnywhereThenRepairsLeaveOldOrNew();
    void aKilledInstallCommitsItsProfileCopiesWithTheRest();
    void aKillWhileWritingLeavesNoTemporaryFile_data();
    void aKillWhileWritingLeavesNoTemporaryFile();
    void aSecondStartLeavesARunAtWorkAlone_data();
    void aSecondStartLeavesARunAtWorkAlone();
    void aRunKeepsToTheFolderItHolds_data();
    void aRunKeepsToTheFolderItHolds();

private:
    RestoreRequest request() const;
    RestoreRequest installRequest() const;
    QString writeRequest(const RestoreRequest& r, const QString& name);
    QString checkFolder(const Manifest& expected, const QString& what);

    QTemporaryDir m_dir;
    QString m_root;
    QString m_requestFile;
    QList<BackupItem> m_items;
    Manifest m_old;
    Manifest m_new;
    int m_moves = 0;
};

RestoreRequest TestRestoreKills::request() const
{
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    for (const BackupItem& item : m_items)
        r.items.append(toCompressClass(item));
    r.accounts = QStringList{QStringLiteral("ACC1")};
    r.backupFirst = false;
    return r;
}

// A configuration install of someone's account and character settings into both local
// accounts: the ElvUI profile of the shared character is copied to each local one.
RestoreRequest TestRestoreKills::installRequest() const
{
    RestoreRequest r;
    r.clientVersionType = ClientType::V112;
    r.install = true;
    r.backupFirst = false;
    r.localAccounts = localAccounts({QStringLiteral("ACC1"), QStringLiteral("ACC2")});
    for (const BackupItem& item : sharedSettings())
        r.items.append(toCompressClass(item));
    return r;
}

QString TestRestoreKills::writeRequest(const RestoreRequest& r, const QString& name)
{
    const QString path = m_dir.path() + "/" + name;
    writeBytes(path, QJsonDocument(requestToJson(r)).toJson());
    return path;
}

void TestRestoreKills::initTestCase()
{
    QVERIFY(m_dir.isValid());
    setCurrentClientVersionType(ClientType::V112);
    m_items = backupItems();
    // Every archive in the restore cache: the runs need no service.
    const QString cache = getBackupRecoverTempDir();
    QVERIFY(!cache.isEmpty());
    for (const BackupItem& item : m_items + sharedSettings()) {
        const QByteArray archive = packItem(item);
        QVERIFY(!archive.isEmpty());
        writeBytes(cache + "/" + awsKeyToFilename(item.key), archive);
    }
    m_root = m_dir.path() + "/client";
    buildGameFolder(m_root);
    m_old = manifestOf(m_root);
    Store::getInstance().setString(StoreKeys::clientPath_112, m_root + "/Wow.exe");
    m_requestFile = m_dir.path() + "/request.json";
    writeBytes(m_requestFile, QJsonDocument(requestToJson(request())).toJson());

    // The new content, from one whole restore; its move count bounds the steps.
    std::optional<RestoreResult> result;
    int moves = 0;
    QObject context;
    RestoreRun* run = RestoreEngine::instance().start(request());
    connect(run, &RestoreRun::progress, &context, [&moves](RestorePhase p, int, int total) {
        if (p == RestorePhase::Swapping)
            moves = total;
    });
    connect(run, &RestoreRun::finished, &context, [&result](const RestoreResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
    QVERIFY2(result->ok(), qPrintable(result->notice));
    m_new = manifestOf(m_root);
    m_moves = moves;
    QVERIFY(m_moves >= 10);
    QVERIFY(m_new != m_old);
}

void TestRestoreKills::cleanup()
{
    restore::setReverseListing(false);
    restore::setStepHook({});
    restore::setRenameFunction({});
    restore::setFolderLockError(0);
    Store::getInstance().setString(StoreKeys::clientPath_112, m_root + "/Wow.exe");
}

// Empty when the folder is as expected and whole; otherwise what is wrong.
QString TestRestoreKills::checkFolder(const Manifest& expected, const QString& what)
{
    const Manifest actual = manifestOf(m_root);
    if (actual != expected)
        return what + "\n" + manifestDiff(expected, actual);
    for (const QString& needed : {QStringLiteral("WTF"), QStringLiteral("Interface/AddOns")}) {
        if (!QFileInfo(m_root + "/" + needed).isDir())
            return what + ": " + needed + " is missing";
    }
    return {};
}

void TestRestoreKills::aKillAnywhereThenRepairsLeaveOldOrNew_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<bool>("reverse");
    // CTest runs the two listing orders as two tests side by side (tests/core/CMakeLists.txt);
    // without the variable both run here.
    const QString onlyOrder = qEnvironmentVariable("ZORVU_RESTORE_KILLS_ORDER");
    for (const bool reverse : {false, true}) {
        if (onlyOrder == QLatin1String(reverse ? "name" : "reverse"))
            continue;
        const QString order = reverse ? ", reverse order" : ", name order";
        // The undo of every move but the last passes through each undo step an undo of
        // fewer moves has.
        QTest::newRow(qPrintable("swap" + order)) << -1 << reverse;
        QTest::newRow(qPrintable("undo of all but the last move" + order)) << -2 << reverse;
    }
}

void TestRestoreKills::aKillAnywhereThenRepairsLeaveOldOrNew()
{
    QFETCH(int, refused);
    QFETCH(bool, reverse);
    if (refused == -2)
        refused = m_moves - 1;
    const QString snapshot = m_dir.path() + "/snapshot";
    QStringList steps{"journal", "moved", "committed", "undone", "reverted", "cleaned"};
    int point = 0;
    int kills = 0;
    for (const QString& step : std::as_const(steps)) {
        for (int index = 0; index < 64; ++index, ++point) {
            QDir(m_root).removeRecursively();
            buildGameFolder(m_root);
            QStringList args{m_requestFile, m_root + "/Wow.exe", step + ":" + QString::number(index)};
            if (refused >= 0)
                args << "--refuse" << QString::number(refused);
            if (reverse)
                args << "--reverse";
            const ChildEnd restoreRun = runChild(args);
            if (!restoreRun.killed) {
                // The step has no such index in this run: the run went to its end.
                QCOMPARE(restoreRun.exitCode, refused >= 0 ? 1 : 0);
                break;
            }
            ++kills;
            const bool committed = refused < 0 && (step == "committed" || step == "cleaned");
            const Manifest& expected = committed ? m_new : m_old;
            const QString where = QStringLiteral("killed at %1:%2").arg(step).arg(index);
            // One repair; or a repair killed, then one; or two killed, then one. Each chain
            // starts where the one before had its last repair.
            QVERIFY(copyTree(m_root, snapshot));
            QString chain = where;
            for (int repairs = 1; repairs <= 3; ++repairs) {
                if (repairs > 1) {
                    QVERIFY(copyTree(snapshot, m_root));
                    const int pick = (point + repairs) % 3;
                    const QString repairStep = pick == 0   ? QStringLiteral("undone:%1").arg((point * 5 + repairs * 3) % m_moves)
                                               : pick == 1 ? QStringLiteral("reverted:0")
                                                           : QStringLiteral("cleaned:%1").arg((point + repairs) % 4);
                    QStringList repairArgs{"--repair", m_root, repairStep};
                    if (reverse)
                        repairArgs << "--reverse";
                    const ChildEnd repairRun = runChild(repairArgs);
                    QVERIFY2(repairRun.killed || repairRun.exitCode == 0, qPrintable(chain + ", repair at " + repairStep));
                    chain += ", repair killed at " + repairStep;
                    QVERIFY(copyTree(m_root, snapshot));
                }
                restore::setReverseListing(reverse);
                QVERIFY2(restore::repairGameFolder(m_root), qPrintable(chain));
                QVERIFY2(!QFileInfo::exists(m_root + "/.zorvu-restore"), qPrintable(chain));
                const QString wrong = checkFolder(expected, chain + QStringLiteral(", then %1 repairs").arg(repairs));
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            }
        }
    }
    // Every kind of step was reached: the swap's moves or the undo's steps, and the clean-up.
    QVERIFY2(kills >= (refused < 0 ? m_moves + 4 : refused + 3), qPrintable(QString::number(kills)));
}

namespace {

RestoreResult runHere(const RestoreRequest& r)
{
    std::optional<RestoreResult> result;
    QObject context;
    RestoreRun* run = RestoreEngine::instance().start(r);
    QObject::connect(run, &RestoreRun::finished, &context, [&result](const RestoreResult& res) { result = res; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 60000)) {
        RestoreResult timedOut;
        timedOut.notice = QStringLiteral("no result in time");
        return timedOut;
    }
    return *result;
}

// Names in a folder that a killed atomic write left behind.
QStringList temporaryFiles(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!atomicTempTarget(name).isEmpty())
            found << name;
    }
    return found;
}

} // namespace

// The ElvUI profile copies are part of what the swap commits: a kill before the commit gives
// the old folder back whole, a kill at the commit or while clearing up gives exactly what an
// uninterrupted install gives, the local characters' profile lines included.
void TestRestoreKills::aKilledInstallCommitsItsProfileCopiesWithTheRest()
{
    if (qEnvironmentVariable("ZORVU_RESTORE_KILLS_ORDER") == QLatin1String("reverse"))
        QSKIP("runs with the name order");
    QDir(m_root).removeRecursively();
    buildGameFolder(m_root);
    const RestoreResult whole = runHere(installRequest());
    QVERIFY2(whole.ok(), qPrintable(whole.notice));
    const Manifest installed = manifestOf(m_root);
    for (const QString& local : {kChar1 + " - " + kRealm1, kChar2 + " - " + kRealm2}) {
        const QString account = local.startsWith(kChar1) ? "ACC1" : "ACC2";
        QFile elv(m_root + "/WTF/Account/" + account + "/SavedVariables/ElvUI.lua");
        QVERIFY(elv.open(QIODevice::ReadOnly));
        QVERIFY2(elv.readAll().contains("[\"" + local.toUtf8() + "\"]=\"Sharer - Realm S\","), qPrintable(local));
    }
    const QString requestFile = writeRequest(installRequest(), "install.json");

    QMap<QString, int> kills;
    for (const QString step : {"staged", "journal", "moved", "committed", "cleaned"}) {
        for (int index = 0; index < 64; ++index) {
            QDir(m_root).removeRecursively();
            buildGameFolder(m_root);
            const ChildEnd child = runChild({requestFile, m_root + "/Wow.exe", step + ":" + QString::number(index)});
            if (!child.killed) {
                QCOMPARE(child.exitCode, 0);
                break;
            }
            ++kills[step];
            QVERIFY(restore::repairGameFolder(m_root));
            const bool committed = step == "committed" || step == "cleaned";
            const QString wrong = checkFolder(committed ? installed : m_old, QStringLiteral("killed at %1:%2").arg(step).arg(index));
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }
    const QString counted = QStringLiteral("committed %1, cleaned %2, moved %3")
                                .arg(kills.value("committed"))
                                .arg(kills.value("cleaned"))
                                .arg(kills.value("moved"));
    QVERIFY2(kills.value("committed") == 1 && kills.value("cleaned") >= 3 && kills.value("moved") >= 4, qPrintable(counted));
}

void TestRestoreKills::aKillWhileWritingLeavesNoTemporaryFile_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("writing");
    QTest::newRow("the safety copy of a restore") << "restore" << "Zorvu备份 Interface";
    QTest::newRow("the safety copy of an install") << "install" << "Zorvu备份 WTF";
    QTest::newRow("the ElvUI profile copies of an install") << "install" << "ElvUI.lua";
}

// A kill while a run writes a file through the atomic writer, then a start: the game folder
// is as it was, with no temporary file of the writer left anywhere.
void TestRestoreKills::aKillWhileWritingLeavesNoTemporaryFile()
{
    if (qEnvironmentVariable("ZORVU_RESTORE_KILLS_ORDER") == QLatin1String("reverse"))
        QSKIP("runs with the name order");
    QFETCH(QString, run);
    QFETCH(QString, writing);
    RestoreRequest r = run == "install" ? installRequest() : request();
    r.backupFirst = writing.startsWith("Zorvu");
    const QString requestFile = writeRequest(r, "writing.json");
    QDir(m_root).removeRecursively();
    buildGameFolder(m_root);
    // Killed three times: each run clears what the one before left, so they do not pile up.
    for (int kill = 0; kill < 3; ++kill) {
        const ChildEnd child = runChild({requestFile, m_root + "/Wow.exe", "none:0", "--kill-writing", writing});
        QVERIFY(child.killed);
    }
    if (writing.startsWith("Zorvu")) {
        int partial = 0;
        for (const QString& name : temporaryFiles(m_root))
            partial += atomicTempTarget(name).startsWith(writing) ? 1 : 0;
        QCOMPARE(partial, 1);
    } else {
        QVERIFY(QFileInfo::exists(m_root + "/.zorvu-restore"));
    }

    // What the program does at start.
    RestoreEngine::repairConfiguredClientsAsync();
    const auto settled = [this] {
        return temporaryFiles(m_root).isEmpty() && !QFileInfo::exists(m_root + "/.zorvu-restore");
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
    // Safety copies that were whole stay; nothing else changed.
    const Manifest now = manifestOf(m_root, isSafetyCopy);
    QVERIFY2(now == m_old, qPrintable(manifestDiff(m_old, now)));
    // Runs within one second keep each other's copies under numbered names.
    const QRegularExpression whole("^Zorvu备份 (Interface|Fonts|WTF) [0-9-]{10} [0-9-]{8}( \\([0-9]+\\))?\\.tbz$");
    for (const QString& name : QDir(m_root).entryList({"Zorvu备份 *"}, QDir::Files))
        QVERIFY2(whole.match(name).hasMatch(), qPrintable(name));
}

namespace {

// Alive and not a zombie.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

} // namespace

void TestRestoreKills::aSecondStartLeavesARunAtWorkAlone_data()
{
    QTest::addColumn<QString>("pause");
    QTest::addColumn<bool>("throughALink");
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("folderLocks");
    QTest::newRow("while staging") << "staged:0" << false << false << true;
    QTest::newRow("after the journal") << "journal:0" << false << false << true;
    QTest::newRow("while swapping") << "moved:2" << false << false << true;
    QTest::newRow("while swapping, the folder named through a link") << "moved:2" << true << false << true;
    QTest::newRow("killed while staging") << "staged:0" << false << true << true;
    QTest::newRow("killed while swapping, the folder named through a link") << "moved:2" << true << true << true;
    QTest::newRow("killed once committed") << "committed:0" << false << true << true;
    // Every process's folder lock answers ENOLCK: the lock in the shared data folder holds.
    QTest::newRow("while swapping, no folder locks") << "moved:2" << false << false << false;
    QTest::newRow("while swapping, the folder named through a link, no folder locks") << "moved:2" << true << false << false;
    QTest::newRow("killed while swapping, the folder named through a link, no folder locks") << "moved:2" << true << true << false;
}

// A run at work in one process while a second start of the program runs its start-up
// repair: the second process leaves the folder as it is, and the run ends exactly new.
// Killed instead (with a program it started still running), the next start's repair gives
// exactly old, or exactly new once the swap was committed. The same where the file system
// keeps no folder locks.
void TestRestoreKills::aSecondStartLeavesARunAtWorkAlone()
{
    if (qEnvironmentVariable("ZORVU_RESTORE_KILLS_ORDER") == QLatin1String("reverse"))
        QSKIP("runs with the name order");
    QFETCH(QString, pause);
    QFETCH(bool, throughALink);
    QFETCH(bool, killed);
    QFETCH(bool, folderLocks);
    // Every process of the row alike: this one, the paused run and the later starts.
    const QStringList lockArgs = folderLocks ? QStringList() : QStringList{"--no-folder-locks"};
    restore::setFolderLockError(folderLocks ? 0 : ENOLCK);
    QDir(m_root).removeRecursively();
    buildGameFolder(m_root);
    const QString link = m_dir.path() + "/linked";
    QFile::remove(link);
    QVERIFY(QFile::link(m_root, link));
    const QString otherSpelling = (throughALink ? link : m_root) + "/Wow.exe";

    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args = QStringList{m_requestFile, m_root + "/Wow.exe", "none:0", "--pause", pause} + lockArgs;
    // A program started while the run holds the folder, as a game launched meanwhile.
    if (killed)
        args << "--spawn" << QStandardPaths::findExecutable("sleep");
    run.start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER), args);
    qint64 spawned = 0;
    auto endSpawned = qScopeGuard([&spawned] {
        if (spawned > 0)
            ::kill(pid_t(spawned), SIGKILL);
    });
    auto endRun = qScopeGuard([&run] {
        run.kill();
        run.waitForFinished();
    });
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += run.readAllStandardOutput()).contains("paused\n"), 60000);
    if (killed) {
        const QRegularExpressionMatch m = QRegularExpression("spawned ([0-9]+)").match(QString::fromLatin1(out));
        QVERIFY2(m.hasMatch(), out.constData());
        spawned = m.captured(1).toLongLong();
    }
    // Paused after one archive, the run still unpacks the others beside it.
    const auto stillStaging = [&pause](const QString& rel) {
        return pause.startsWith("staged") && rel.startsWith(".zorvu-restore/new/");
    };
    const Manifest during = manifestOf(m_root, stillStaging);
    QVERIFY(during.contains(".zorvu-restore/new"));

    const ChildEnd second = runChild(QStringList{"--startup-repair", otherSpelling} + lockArgs);
    QVERIFY(!second.killed && second.exitCode == 0);
    const Manifest afterSecond = manifestOf(m_root, stillStaging);
    QVERIFY2(afterSecond == during, qPrintable("the second start touched the folder\n" + manifestDiff(during, afterSecond)));

    // A run started here meanwhile waits for the other process's run; it may be cancelled.
    std::optional<RestoreResult> waiter;
    std::optional<Manifest> atBegin;
    bool waited = false;
    QObject context;
    QPointer<RestoreRun> here = RestoreEngine::instance().start(request());
    // Whatever fails, no run of this row outlives it.
    auto endHere = qScopeGuard([&here] {
        if (here)
            here->cancel();
        if (!QTest::qWaitFor([] { return RestoreEngine::instance().activeRuns() == 0; }, 60000))
            qWarning("a run of this row outlived it");
    });
    connect(here, &RestoreRun::phaseChanged, &context, [&](RestorePhase p) {
        waited = waited || p == RestorePhase::Waiting;
        if (p == RestorePhase::Checking && !atBegin)
            atBegin = manifestOf(m_root);
    });
    connect(here, &RestoreRun::finished, &context, [&waiter](const RestoreResult& r) { waiter = r; });
    QTRY_VERIFY_WITH_TIMEOUT(waited, 30000);
    QVERIFY(!atBegin);

    if (!killed) {
        run.write("go\n");
        QTRY_VERIFY_WITH_TIMEOUT(run.state() == QProcess::NotRunning, 60000);
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(waiter.has_value(), 60000);
        QVERIFY2(waiter->ok(), qPrintable(waiter->notice));
        QVERIFY(atBegin.has_value());
        QVERIFY2(*atBegin == m_new, qPrintable("the waiting run began before the other had ended\n" + manifestDiff(m_new, *atBegin)));
        const QString wrong = checkFolder(m_new, "the run after the second start's repair");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        return;
    }
    here->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(waiter.has_value(), 30000);
    QCOMPARE(waiter->outcome, RestoreResult::Outcome::Cancelled);
    QVERIFY(!atBegin);
    run.kill();
    QVERIFY(run.waitForFinished(30000));
    QVERIFY2(running(spawned), "the program the run started ended with it");
    // Two starts at one moment, through both spellings: one repairs, the other leaves it.
    std::array<QProcess, 2> next;
    for (int i = 0; i < 2; ++i) {
        next[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        next[i].start(QStringLiteral(ZORVU_RESTORE_KILL_RUNNER),
                      QStringList{"--startup-repair", i == 0 ? otherSpelling : m_root + "/Wow.exe"} + lockArgs);
    }
    for (QProcess& start : next) {
        QVERIFY(start.waitForFinished(60000));
        QVERIFY(start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0);
    }
    QVERIFY2(!QFileInfo::exists(m_root + "/.zorvu-restore"), "the next start left the killed run's folder unrepaired");
    const QString wrong = checkFolder(pause.startsWith("committed") ? m_new : m_old, "killed at " + pause + ", then two starts");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestRestoreKills::aRunKeepsToTheFolderItHolds_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("refuseLast");    // the last swap move is refused: the run undoes the others
    QTest::addColumn<bool>("killedBefore");  // the folder holds a killed run's journal: the run repairs it first
    QTest::addColumn<bool>("rename");        // the held folder is renamed and the other put at its path
    QTest::newRow("link re-pointed at a swap step") << QStringList{"journal", "moved"} << false << false << false;
    QTest::newRow("link re-pointed at an undo step") << QStringList{"undone"} << true << false << false;
    QTest::newRow("link re-pointed during the run's own repair") << QStringList{"repair", "undone"} << false << true << false;
    QTest::newRow("held folder renamed at a swap step, another put in its place")
        << QStringList{"journal", "moved"} << false << false << true;
}

// The game folder is configured as a link to the folder in use, and the player re-points it
// to a second copy (or renames the held folder and puts the second at its path) at one step
// of a run. The run goes on with, or stops in, the folder it holds: the second copy is
// unchanged after the run and after the next start's repair, and the held folder, repaired
// where it now is, is exactly old or exactly new.
void TestRestoreKills::aRunKeepsToTheFolderItHolds()
{
    // Balances the two halves CTest runs side by side.
    if (qEnvironmentVariable("ZORVU_RESTORE_KILLS_ORDER") == QLatin1String("name"))
        QSKIP("runs with the reverse order");
    QFETCH(QStringList, steps);
    QFETCH(bool, refuseLast);
    QFETCH(bool, killedBefore);
    QFETCH(bool, rename);
    const QString base = m_dir.path() + "/copies";
    const QString held = base + "/A";
    const QString renamed = base + "/A-renamed";
    const QString other = base + "/B";
    const QString game = base + "/game";
    const QString killedState = base + "-killed";
    const auto pointGameAt = [&game](const QString& target) {
        // Re-pointed in one rename, as a player's tool would.
        const QByteArray next = QFile::encodeName(game + ".next");
        ::unlink(next.constData());
        return ::symlink(QFile::encodeName(target).constData(), next.constData()) == 0
            && ::rename(next.constData(), QFile::encodeName(game).constData()) == 0;
    };
    Store::getInstance().setString(StoreKeys::clientPath_112, game + "/Wow.exe");
    if (killedBefore) {
        QDir(killedState).removeRecursively();
        buildGameFolder(killedState);
        const ChildEnd killed = runChild({m_requestFile, killedState + "/Wow.exe", QStringLiteral("moved:%1").arg(m_moves / 2)});
        QVERIFY(killed.killed);
        QVERIFY(QFileInfo::exists(killedState + "/.zorvu-restore/journal.json"));
    }
    Manifest otherBefore;
    int fired = 0;
    for (const QString& step : std::as_const(steps)) {
        for (int index = 0; index < 128; ++index) {
            const QString where = QStringLiteral("at %1:%2").arg(step).arg(index);
            QDir(base).removeRecursively();
            if (killedBefore)
                QVERIFY(copyTree(killedState, held));
            else
                buildGameFolder(held);
            buildGameFolder(other);
            writeBytes(other + "/Interface/AddOns/OnlyB/OnlyB.toc", "## Title: only in the second copy\n");
            otherBefore = manifestOf(other);
            QVERIFY(pointGameAt(held));
            // Undoing all but the last move walks every undo step.
            if (refuseLast) {
                auto calls = std::make_shared<std::atomic<int>>(0);
                restore::setRenameFunction([calls, last = m_moves - 1](const QString& from, const QString& to, QString* error) {
                    if ((*calls)++ == last) {
                        *error = QStringLiteral("Permission denied: ") + to;
                        return false;
                    }
                    return ::rename(nativeName(from).constData(), nativeName(to).constData()) == 0;
                });
            }

            auto done = std::make_shared<std::atomic<bool>>(false);
            restore::setStepHook([=, stepName = step.toStdString()](const char* name, int i) {
                if (stepName != name || i != index || done->exchange(true))
                    return;
                if (rename) {
                    const bool moved = ::rename(QFile::encodeName(held).constData(), QFile::encodeName(renamed).constData()) == 0
                        && ::rename(QFile::encodeName(other).constData(), QFile::encodeName(held).constData()) == 0;
                    if (!moved)
                        std::perror("renaming the held folder");
                } else if (!pointGameAt(other)) {
                    std::perror("re-pointing the link");
                }
            });
            const RestoreResult result = runHere(request());
            restore::setStepHook({});
            if (!*done) {
                // The step has no such index in this run.
                QCOMPARE(result.outcome, refuseLast ? RestoreResult::Outcome::Failed : RestoreResult::Outcome::Success);
                break;
            }
            ++fired;
            const QString heldNow = rename ? renamed : held;
            const QString otherNow = rename ? held : other;
            if (rename) {
                QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
                QVERIFY2(result.notice.startsWith("恢复失败，原有数据将在下次启动时还原:"), qPrintable(where + ": " + result.notice));
                QVERIFY2(QFileInfo::exists(heldNow + "/.zorvu-restore/journal.json"), qPrintable(where));
            } else if (refuseLast) {
                QCOMPARE(result.outcome, RestoreResult::Outcome::Failed);
                QVERIFY2(result.notice.startsWith("恢复失败，原有数据已还原:"), qPrintable(where + ": " + result.notice));
            } else {
                QVERIFY2(result.ok(), qPrintable(where + ": " + result.notice));
            }
            Manifest now = manifestOf(otherNow);
            QVERIFY2(now == otherBefore, qPrintable("the run changed the other folder " + where + "\n" + manifestDiff(otherBefore, now)));

            // The next start repairs through the configured link, which leads to the other.
            const QFuture<void> repair = RestoreEngine::repairConfiguredClientsAsync();
            QTRY_VERIFY_WITH_TIMEOUT(repair.isFinished(), 30000);
            now = manifestOf(otherNow);
            QVERIFY2(now == otherBefore, qPrintable("the next start changed the other folder " + where + "\n" + manifestDiff(otherBefore, now)));

            // The held folder, repaired where it is now.
            QVERIFY2(restore::repairGameFolder(heldNow), qPrintable(where));
            const QString wrong = [&] {
                const bool committed = !rename && !refuseLast;
                const Manifest& expected = committed ? m_new : m_old;
                const Manifest actual = manifestOf(heldNow);
                return actual == expected ? QString() : where + "\n" + manifestDiff(expected, actual);
            }();
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }
    // Every step was reached: the journal and each move of the swap, each step of the undo of
    // all but the last move, or the repair and each step of its undo.
    QCOMPARE(fired, refuseLast ? m_moves - 1 : m_moves + 1);
}

QTEST_GUILESS_MAIN(TestRestoreKills)
#include "tst_restore_kills.moc"
