/*
 * Restores or installs shared game data into a configured game folder. RestoreEngine::start makes
 * a RestoreRun and looks up the folder's identity off the interface thread; launchNext then begins
 * at most one run per identity, in start order. A run passes through begin, takeHold, check,
 * backUp, fetchAddresses, requestAddresses, download, stage and swap. Each heavy step runs in the
 * background and continues on the run's thread through whenFinished. Every path ends in finish,
 * which releases the folder, drops the run from the engine's list, lets the next queued run begin
 * and deletes the run. A cancel takes effect at the checks between steps.
 */
#include "core/restore/restore_engine.h"

#include "core/background_work.h"
#include "core/download/download_file.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/files/paths.h"
#include "core/gamedata/addons_cache.h"
#include "core/gamedata/game_scan.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/storage_calls.h"
#include "core/notifier.h"
#include "core/restore/folder_hold.h"
#include "core/restore/restore_steps.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "core/when_finished.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace zorvu {

namespace {

// Notices shown to the player. For an install, fail() replaces 恢复 with 安装 in them before they are
// shown.
const QString kWrongFolder = QStringLiteral("游戏目录不正确");
const QString kNothingSelected = QStringLiteral("恢复失败，没有选择任何一项恢复项目");
const QString kUnsafeName = QStringLiteral("恢复失败，备份中有不安全的名称:");
const QString kBackupFailed = QStringLiteral("恢复前备份失败，未做任何更改");
const QString kAddressesMissing = QStringLiteral("备份下载地址未获取完全，请关闭窗口重试");
const QString kDownloadFailed = QStringLiteral("文件下载失败:");
const QString kUnpackFailed = QStringLiteral("恢复失败，无法解压:");
const QString kRolledBack = QStringLiteral("恢复失败，原有数据已还原:");
const QString kNotRolledBack = QStringLiteral("恢复失败，原有数据将在下次启动时还原:");
const QString kRepairFailed = QStringLiteral("上次恢复未完成，原有数据未能还原");
const QString kWriteFailed = QStringLiteral("恢复失败，无法写入游戏目录，原有数据未改动:");
const QString kDiskFull = QStringLiteral("恢复失败，游戏目录所在磁盘空间不足，原有数据未改动:");
const QString kUntouched = QStringLiteral("恢复失败，原有数据未改动:");
const QString kAccountsUnreadable = QStringLiteral("恢复失败，无法读取本地账号:");

// How often a run waiting for a game folder that another process holds tries again.
constexpr std::chrono::milliseconds kHoldRetry{400};

// One mutex guards the clock hook, so setClock on any thread and now() never touch the
// std::function at the same time.
QMutex& restoreClockMutex()
{
    static QMutex m;
    return m;
}
std::function<QDateTime()>& clockRef()
{
    static std::function<QDateTime()> c;
    return c;
}
QDateTime now()
{
    QMutexLocker lock(&restoreClockMutex());
    // With no hook set, the system's local time is used. backUp names its safety copies with this
    // time.
    return clockRef() ? clockRef()() : QDateTime::currentDateTime();
}

// The folder that holds the configured client program, absolute and cleaned. It is empty when no
// client path is set for the type, and begin then sends the run straight to check, which fails it
// as the wrong folder.
QString gameFolderOf(int clientVersionType)
{
    const QString clientPath = Store::getInstance().getClientPathById(clientVersionType);
    if (clientPath.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(clientPath).absolutePath());
}

} // namespace

QList<CompressClass> restore::selectedItems(const RestoreRequest& r, bool log)
{
    const bool local = r.localAccounts.has_value();
    // Counts every character in the scanned local accounts; for example, two accounts with 0 and 3
    // characters give 3.
    int localCharacters = 0;
    if (local) {
        for (const WtfAccount& account : std::as_const(*r.localAccounts)) {
            for (const WtfAccountServer& realm : account.servers)
                localCharacters += realm.characters.size();
        }
    }
    // Without local accounts, an item's own username must be among the chosen accounts. With local
    // accounts, any of them receives it: type 2 is taken whenever the list is not empty, and type
    // 3 only while localCharacters is above zero. The accountSettings flag gates all of this.
    const auto accountTaken = [&](const CompressClass& item) {
        if (!r.accountSettings)
            return false;
        if (!local)
            return r.accounts.contains(item.username);
        if (r.localAccounts->isEmpty())
            return false;
        // A character item with no local character to receive it would download for nothing.
        return item.type == 2 || localCharacters > 0;
    };
    QList<CompressClass> selected;
    for (const CompressClass& item : r.items) {
        bool take = false;
        switch (item.type) {
        case 1: take = r.addons; break;
        case 2:
        case 3: take = accountTaken(item); break;
        // With local accounts, type 6 is never selected, only logged. buildPlan's local branch
        // handles only types 2 and 3.
        case 6:
            if (!local)
                take = accountTaken(item);
            else if (log)
                dd(QStringLiteral("安装跳过宏缓存: ") + item.name);
            break;
        case 4: take = r.textures; break;
        case 5: take = r.fonts; break;
        default:
            if (log)
                dd(QStringLiteral("跳过未知类型 %1: ").arg(item.type) + item.name);
            break;
        }
        if (take)
            selected.append(item);
    }
    return selected;
}

namespace {

// The items a request selects into `selected`; the notice that refuses the request, empty
// when it may go on.
QString checkRequest(const RestoreRequest& r, QList<CompressClass>* selectedOut)
{
    // The first bad name refuses the whole request, and the notice names it.
    const bool local = r.localAccounts.has_value();
    QList<CompressClass>& selected = *selectedOut;
    selected = restore::selectedItems(r, true);
    if (selected.isEmpty())
        return kNothingSelected;

    // Every name that becomes a path is one plain segment; a texture may not pose as the
    // add-on folder; every key names its own cache file.
    QHash<QString, QString> keyOfFile;
    for (const CompressClass& item : std::as_const(selected)) {
        QStringList names;
        // Only names that become path segments are checked: the item name for types 1, 4 and 5;
        // the username for types 2, 3 and 6; and the realm and character names for type 3, the
        // last two only when the account comes from the item itself.
        if (item.type == 1 || item.type == 4 || item.type == 5)
            names << item.name;
        // The local accounts' names are checked below: an item's own account is no path then.
        if (!local && (item.type == 2 || item.type == 3 || item.type == 6))
            names << item.username;
        if (!local && item.type == 3)
            names << item.serverName << item.charName;
        for (const QString& name : std::as_const(names)) {
            if (!restore::isPlainSegment(name))
                return kUnsafeName + shownName(name);
        }
        // A type 4 item named AddOns, in any letter case, would become the Interface/AddOns target
        // that add-ons use.
        if (item.type == 4 && item.name.compare(QLatin1String("AddOns"), Qt::CaseInsensitive) == 0)
            return kUnsafeName + shownName(item.name);
        // Two different keys may not map to one cache file, or one download would overwrite the
        // other's archive. The same key on several items is allowed, and those items share the
        // file.
        const QString file = awsKeyToFilename(item.awsKey);
        if (file.isEmpty() || !restore::isPlainSegment(file)
            || (keyOfFile.contains(file) && keyOfFile.value(file) != item.awsKey))
            return kUnsafeName + item.awsKey;
        keyOfFile.insert(file, item.awsKey);
    }
    // The local account, realm and character names from the scan are also checked, since they
    // become path segments in buildPlan.
    if (local) {
        // Folder names from the scan become paths as well; the folders may have changed.
        for (const WtfAccount& account : std::as_const(*r.localAccounts)) {
            QStringList names{account.name};
            for (const WtfAccountServer& realm : account.servers)
                names << realm.name << realm.characters;
            for (const QString& name : std::as_const(names)) {
                if (!restore::isPlainSegment(name))
                    return kUnsafeName + shownName(name);
            }
        }
    }
    return {};
}

// The names a notice lists: the first few, and a mark when there are more.
QString listedNames(const QStringList& names)
{
    // For example, 20 names show the first 16 followed by an ellipsis; 16 or fewer are all shown.
    constexpr int kListed = 16;
    QStringList shown;
    for (const QString& name : names.mid(0, kListed))
        shown << shownName(name);
    QString text = shown.join(QStringLiteral(", "));
    if (names.size() > kListed)
        text += QStringLiteral(", …");
    return text;
}

// What the staging builds and the swap replaces, from the selected items (`archivePath`
// filled).
restore::Plan buildPlan(const RestoreRequest& request, const QList<CompressClass>& selected, const QString& gameFolder)
{
    restore::Plan p;
    p.gameFolder = gameFolder;
    // The work folder, and the staging folder inside it, live in the game folder itself.
    p.workDir = gameFolder + QLatin1Char('/') + QLatin1String(restore::kWorkDirName);
    p.newDir = p.workDir + QStringLiteral("/new");
    p.stagedFiles = request.stagedFiles;
    QHash<QString, int> targetOf;
    // Returns the existing target for a relative path, so items with the same destination share
    // one staged folder; a new target stages in newDir/<n>, where n is its index in p.targets.
    const auto targetFor = [&](const QString& rel) -> restore::Target& {
        const auto at = targetOf.constFind(rel);
        if (at != targetOf.cend())
            return p.targets[*at];
        targetOf.insert(rel, p.targets.size());
        restore::Target t;
        t.relPath = rel;
        // For example, the first target stages in <work>/new/0 and the second in <work>/new/1.
        t.staged = p.newDir + QLatin1Char('/') + QString::number(p.targets.size());
        p.targets.append(t);
        return p.targets.last();
    };
    const auto job = [&](int item, const QString& dest, const QString& fileName = {}, const QString& match = {}) {
        restore::StageJob j;
        j.item = item;
        j.archive = selected.at(item).archivePath;
        j.dest = dest;
        j.fileName = fileName;
        j.match = match;
        // serial is the destination and the file name joined by a newline, so jobs that write the
        // same place get the same serial.
        j.serial = dest + QLatin1Char('\n') + fileName;
        p.jobs.append(j);
    };
    QSet<QString> marked;
    // Each staged folder is recorded once, in the order it was first marked.
    const auto mark = [&](const QString& folder) {
        if (!marked.contains(folder)) {
            marked.insert(folder);
            p.markedFolders << folder;
        }
    };
    // A character target takes its current folder as copyFrom, minus SavedVariables, which the
    // archive then supplies.
    const auto characterTarget = [&](const QString& rel) -> restore::Target& {
        restore::Target& t = targetFor(rel);
        t.copyFrom = gameFolder + QLatin1Char('/') + rel;
        t.copyExcept = {QStringLiteral("SavedVariables")};
        return t;
    };
    const bool local = request.localAccounts.has_value();
    const QList<WtfAccount> localAccounts = request.localAccounts.value_or(QList<WtfAccount>());
    const auto accountBase = [](const WtfAccount& account) { return QStringLiteral("WTF/Account/") + account.name; };
    const auto characterRel = [&](const WtfAccount& account, const WtfAccountServer& realm, const QString& character) {
        return accountBase(account) + QLatin1Char('/') + realm.name + QLatin1Char('/') + character;
    };
    // These targets are made before any item is looked at, so every chosen account and character
    // gets a target even when no item writes into it.
    if (local && request.accountSettings) {
        // The chosen accounts' settings are replaced, emptied where the share holds none.
        for (const WtfAccount& account : localAccounts) {
            targetFor(accountBase(account) + QStringLiteral("/SavedVariables"));
            for (const WtfAccountServer& realm : account.servers) {
                for (const QString& character : realm.characters)
                    characterTarget(characterRel(account, realm, character));
            }
        }
    }
    for (int i = 0; i < selected.size(); ++i) {
        const CompressClass& item = selected.at(i);
        const QString account = QStringLiteral("WTF/Account/") + item.username;
        // With local accounts, a type 2 or 3 item fans out to every local account. Type 2 goes
        // into each account's SavedVariables, and type 3 into each character's folder, matched to
        // SavedVariables. For example, two accounts with three characters in all give one type 3
        // item three jobs and three profile copies.
        if (local && (item.type == 2 || item.type == 3)) {
            for (const WtfAccount& localAccount : localAccounts) {
                const QString settings = targetFor(accountBase(localAccount) + QStringLiteral("/SavedVariables")).staged;
                if (item.type == 2) {
                    job(i, settings);
                    // Moves on to the next local account; a type 2 item needs no character jobs.
                    continue;
                }
                for (const WtfAccountServer& realm : localAccount.servers) {
                    for (const QString& character : realm.characters) {
                        job(i, characterTarget(characterRel(localAccount, realm, character)).staged, {},
                            QStringLiteral("SavedVariables"));
                        // The shared character's ElvUI profile, for this character too.
                        p.profileCopies.append({settings, character, realm.name, item.charName, item.serverName});
                    }
                }
            }
            continue;
        }
        switch (item.type) {
        case 1:
            // Overlay gives each add-on its own target with its current folder as copyFrom.
            // Otherwise every add-on is staged under one Interface/AddOns target.
            if (request.overlay) {
                const QString rel = QStringLiteral("Interface/AddOns/") + item.name;
                restore::Target& t = targetFor(rel);
                t.copyFrom = gameFolder + QLatin1Char('/') + rel;
                job(i, t.staged);
                mark(t.staged);
            } else {
                const QString dest = targetFor(QStringLiteral("Interface/AddOns")).staged + QLatin1Char('/') + item.name;
                job(i, dest);
                mark(dest);
            }
            break;
        case 4: {
            const QString rel = QStringLiteral("Interface/") + item.name;
            restore::Target& t = targetFor(rel);
            // Without overlay, the texture target starts empty and replaceTextures is set on the
            // plan for the swap.
            if (request.overlay)
                t.copyFrom = gameFolder + QLatin1Char('/') + rel;
            else
                p.replaceTextures = true;
            job(i, t.staged);
            mark(t.staged);
            break;
        }
        case 5:
            // All font items share the Fonts target; each job passes the item's name as its file
            // name.
            job(i, targetFor(QStringLiteral("Fonts")).staged, item.name);
            break;
        case 2:
            job(i, targetFor(account + QStringLiteral("/SavedVariables")).staged);
            break;
        case 3:
            job(i, characterTarget(account + QLatin1Char('/') + item.serverName + QLatin1Char('/') + item.charName).staged);
            break;
        case 6: {
            // The key appends a newline and "macros", so this target stays apart from any target
            // whose path is the account folder itself, while relPath still names that folder.
            restore::Target& t = targetFor(account + QStringLiteral("\n") + QStringLiteral("macros"));
            t.relPath = account;
            t.filesOnly = true;
            t.asideFile = QStringLiteral("macros-cache.txt");
            job(i, t.staged);
            break;
        }
        default:
            break;
        }
    }
    return p;
}

} // namespace

// One run's state, owned by its RestoreRun. Background work gets copies of the request, items and
// folder, and these fields change only in the continuations on the run's thread.
class RestoreRunPrivate {
public:
    RestoreRun* q;
    RestoreRequest request;
    QString gameFolder;      // as configured: the claim's name
    // launchNext queues runs by this key, so two spellings of one folder share a single queue.
    QString folderKey;       // the folder itself; empty until looked up
    // Once held: the real path that led to the held folder, which every step goes by (the
    // configured spelling may be a link re-pointed meanwhile), and that folder.
    QString folderPath;
    std::optional<nativefs::FileId> folderId;
    RestorePhase phase = RestorePhase::Waiting;
    bool cancelled = false;
    bool begun = false;      // left the queue of its game folder
    bool finished = false;
    bool claimed = false;    // the start-up repair leaves the game folder to this run
    restore::FolderHold hold;    // ... and so do other processes' runs and repairs
    bool heldElsewhere = false;  // waited for another process at least once

    QList<CompressClass> selected;     // archivePath = cache path, preSignURL filled
    QStringList safetyCopies;
    QSet<QString> cachedFiles;   // archive paths in the cache when the run looked
    restore::Plan plan;
    QString requestError;

    explicit RestoreRunPrivate(RestoreRun* run) : q(run) {}
    // A run destroyed without going through finish still hands back its claim and its hold.
    ~RestoreRunPrivate() { releaseFolder(); }

    void releaseFolder()
    {
        // Only a claim this run made is released.
        if (claimed)
            restore::releaseFolder(gameFolder);
        claimed = false;
        hold.release();
    }

    void setPhase(RestorePhase p)
    {
        phase = p;
        emit q->phaseChanged(p);
    }

    // `raise`: false when the notice is up already (the repair raises its own).
    void finish(RestoreResult::Outcome outcome, const QString& notice = {}, const QStringList& failed = {},
                bool raise = true)
    {
        // Only the first call counts. The folder is released before `finished` is emitted and
        // before launchNext, so the next run for this folder can claim and lock it straight away.
        if (finished)
            return;
        finished = true;
        RestoreResult result;
        result.outcome = outcome;
        result.notice = notice;
        result.failedItems = failed;
        result.requestError = requestError;
        if (!notice.isEmpty() && raise)
            errAlert().add(notice);
        releaseFolder();
        if (outcome == RestoreResult::Outcome::Success)
            setPhase(RestorePhase::Done);
        emit q->finished(result);
        // The run leaves the engine's list before launchNext, so the queue no longer sees it.
        RestoreEngine::instance().m_runs.removeAll(QPointer<RestoreRun>(q));
        RestoreEngine::instance().launchNext();
        // Deletion is deferred because finish is called from inside the run's own callbacks.
        q->deleteLater();
    }
    void fail(const QString& notice, const QStringList& failed = {})
    {
        // An install reports in its own words.
        QString text = notice;
        // Every 恢复 in the notice becomes 安装 for an install.
        if (request.install)
            text.replace(QStringLiteral("恢复"), QStringLiteral("安装"));
        finish(RestoreResult::Outcome::Failed, text, failed);
    }
    bool stopIfCancelled()
    {
        // Called at each step boundary. It ends the run as Cancelled and returns true, which tells
        // the caller to stop.
        if (!cancelled)
            return false;
        finish(RestoreResult::Outcome::Cancelled);
        return true;
    }

    // Reports a worker's counts on the run's thread. `latestOnly`: the steps are renames,
    // thousands a second, which no label counts; only the latest counts wait to be
    // reported, never a queue of them.
    std::function<void(int, int)> progressFromWorker(RestorePhase p, bool latestOnly = false) const
    {
        struct Latest {
            std::atomic<quint64> counts{0};
            std::atomic<bool> posted{false};
        };
        // The QPointer lets reports for a run deleted meanwhile be dropped.
        QPointer<RestoreRun> run(q);
        if (!latestOnly) {
            // Every count is posted as its own queued call.
            return [run, p](int done, int total) {
                QMetaObject::invokeMethod(run, [run, p, done, total] {
                    if (run)
                        emit run->progress(p, done, total);
                }, Qt::QueuedConnection);
            };
        }
        auto latest = std::make_shared<Latest>();
        return [run, p, latest](int done, int total) {
            // done takes the high 32 bits and total the low 32; for example, 3 of 10 is stored as
            // (3 << 32) | 10, so the pair is always read together.
            latest->counts.store((quint64(quint32(done)) << 32) | quint32(total));
            // At most one call is pending: later counts only overwrite the stored pair, and the
            // pending call reads the newest one.
            if (latest->posted.exchange(true))
                return;
            QMetaObject::invokeMethod(run, [run, p, latest] {
                // posted is cleared before the counts are read, so counts stored after this point
                // post a new call instead of being lost.
                latest->posted.store(false);
                const quint64 counts = latest->counts.load();
                if (run)
                    emit run->progress(p, int(counts >> 32), int(counts & 0xFFFFFFFFu));
            }, Qt::QueuedConnection);
        };
    }

    void begin();
    void takeHold();
    void check();
    void backUp();
    void fetchAddresses();
    void requestAddresses();
    void download();
    void stage();
    void swap();
    bool toLocalAccounts() const { return request.localAccounts.has_value(); }
};

// ---------------------------------------------------------------------------------------

void RestoreRunPrivate::begin()
{
    // Before the run's own repair, which waits for a start-up repair already at work here.
    if (!gameFolder.isEmpty() && !claimed) {
        restore::claimFolder(gameFolder);
        claimed = true;
    }
    // With no configured folder there is nothing to claim or hold; check then fails the run.
    if (gameFolder.isEmpty()) {
        check();
        return;
    }
    takeHold();
}

// Held from before the run's own repair to its end, against runs and repairs of every
// process; another process's run is waited for without blocking, and may be cancelled.
void RestoreRunPrivate::takeHold()
{
    // The hold is taken on a worker thread, and the shared pointer carries it back to the run's
    // thread.
    whenFinished(runInBackground([folder = gameFolder] { return std::make_shared<restore::FolderHold>(folder); }), q,
                 [this](const std::shared_ptr<restore::FolderHold>& taken) {
                     if (finished)
                         return;   // cancelled meanwhile: the hold goes with the pointer
                     // While the folder is busy, the hold is tried again every 400 ms. Only the
                     // first wait logs and switches the phase to Waiting.
                     if (taken->isBusy()) {
                         if (!heldElsewhere) {
                             heldElsewhere = true;
                             dd(QStringLiteral("游戏目录正被其他恢复或修复使用，等待: ") + gameFolder);
                             setPhase(RestorePhase::Waiting);
                         }
                         // The timer uses the run as its context, so it is dropped when the run is
                         // deleted; finished covers a run that ended meanwhile.
                         QTimer::singleShot(kHoldRetry, q, [this] {
                             if (!finished)
                                 takeHold();
                         });
                         return;
                     }
                     // Unavailable with a known path goes on without a lock; with no path, check
                     // fails the run as the wrong folder.
                     if (taken->state() == restore::FolderHold::State::Unavailable && !taken->path().isEmpty())
                         dd(QStringLiteral("游戏目录无法加锁: ") + taken->error());
                     // From here on every step works by hold.path(), not by the configured
                     // spelling.
                     hold = std::move(*taken);
                     folderPath = hold.path();
                     folderId = hold.folderId();
                     check();
                 });
}

void RestoreRunPrivate::check()
{
    setPhase(RestorePhase::Checking);
    if (stopIfCancelled())
        return;
    // A folder that could not be looked at when taken is not held, whatever its path holds now.
    if (folderPath.isEmpty() || !nativefs::isFolder(folderPath)) {
        fail(kWrongFolder);
        return;
    }
    // A journal left by a killed run is replayed before anything else touches the folder;
    // the checks, which grow with the item count, run there as well.
    struct Checked {
        bool repaired = false;
        QString notice;
        QList<CompressClass> selected;
        std::optional<QList<WtfAccount>> localAccounts;
    };
    const QString folder = folderPath;
    // The request is copied into the worker and may get fresh local accounts there. The run takes
    // them back only when the checks pass.
    whenFinished(runInBackground([folder, id = folderId, r = request]() mutable {
                     Checked checked;
                     // If the replay fails, nothing else is checked and the run ends with
                     // kRepairFailed.
                     checked.repaired = restore::repairHeldFolder(folder, id);
                     if (!checked.repaired)
                         return checked;
                     // The accounts were listed before this repair, perhaps while a killed
                     // run held a character folder aside: every character of a chosen
                     // account takes the settings.
                     if (r.localAccounts && r.accountSettings) {
                         QString error;
                         r.localAccounts = restore::withCharactersOnDisk(folder, *r.localAccounts, &error);
                         if (!r.localAccounts) {
                             checked.notice = kAccountsUnreadable + error;
                             return checked;
                         }
                     }
                     checked.localAccounts = r.localAccounts;
                     checked.notice = checkRequest(r, &checked.selected);
                     return checked;
                 }),
                 q, [this](const Checked& checked) {
                     if (!checked.repaired) {
                         finish(RestoreResult::Outcome::Failed, kRepairFailed, {}, false);
                         return;
                     }
                     // A cancel is noticed only after the repair, which always runs to its end.
                     if (stopIfCancelled())
                         return;
                     if (!checked.notice.isEmpty()) {
                         fail(checked.notice);
                         return;
                     }
                     selected = checked.selected;
                     request.localAccounts = checked.localAccounts;
                     backUp();
                 });
}

void RestoreRunPrivate::backUp()
{
    if (!request.backupFirst) {
        fetchAddresses();
        return;
    }
    setPhase(RestorePhase::BackingUp);
    // Each of Interface, Fonts and WTF is packed only when some selected item writes into it:
    // types 1 and 4 for Interface, 5 for Fonts, and 2, 3 and 6 for WTF.
    bool interface = false, fonts = false, wtf = false;
    for (const CompressClass& item : std::as_const(selected)) {
        interface = interface || item.type == 1 || item.type == 4;
        fonts = fonts || item.type == 5;
        wtf = wtf || item.type == 2 || item.type == 3 || item.type == 6;
    }
    // An install replaces the chosen accounts' settings whether or not the share holds any.
    if (toLocalAccounts())
        wtf = request.accountSettings && !request.localAccounts->isEmpty();
    const QString date = now().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QList<CompressClass> jobs;
    const auto add = [&](bool wanted, const QString& folder) {
        const QString source = folderPath + QLatin1Char('/') + folder;
        // A folder that does not exist has nothing to lose and is skipped.
        if (!wanted || !nativefs::isFolder(source))
            return;
        CompressClass job;
        job.sourcePath = source;
        job.archiveName = QStringLiteral("Zorvu备份 ") + folder + QLatin1Char(' ') + date + QStringLiteral(".tbz");
        // Safety copies are written into the game folder itself, next to the folders they copy.
        job.archivePath = folderPath + QLatin1Char('/') + job.archiveName;
        // Everything the run may replace, also behind a link (a linked account folder);
        // an earlier copy of the same second keeps its name.
        job.packOptions.followLinks = true;
        job.packOptions.keepExisting = true;
        jobs.append(job);
    };
    add(interface, QStringLiteral("Interface"));
    add(fonts, QStringLiteral("Fonts"));
    add(wtf, QStringLiteral("WTF"));
    // With nothing to pack, the run goes straight on to the addresses.
    if (jobs.isEmpty()) {
        fetchAddresses();
        return;
    }
    // The counter belongs to the run and is deleted in the completion callback; its value counts
    // the archives packed so far.
    auto* counter = new IntNotifier(0, q);
    const int total = jobs.size();
    emit q->progress(RestorePhase::BackingUp, 0, total);
    QObject::connect(counter, &IntNotifier::valueChanged, q, [this, total](int n) {
        printConsoleLine(QStringLiteral("Counter changed to %1").arg(n));
        emit q->progress(RestorePhase::BackingUp, n, total);
    });
    compressFolderToTarBz2(jobs, counter, q, [this, jobs, counter](const QList<PackResult>& results) {
        counter->deleteLater();
        bool ok = true;
        QString reason;
        // The first failure's message becomes the notice, and every failure is logged.
        for (int i = 0; i < results.size(); ++i) {
            if (results.at(i).ok)
                safetyCopies << results.at(i).archivePath;
            else {
                if (ok)
                    reason = results.at(i).error;
                ok = false;
                ddErr(QStringLiteral("恢复前备份失败") + jobs.at(i).archivePath, results.at(i).error);
            }
        }
        if (!ok) {
            // A partial set of safety copies would suggest a change; the packer left no
            // partial archive, and the complete ones of this attempt go too.
            for (const QString& path : std::as_const(safetyCopies))
                nativefs::removeFile(path);
            safetyCopies.clear();
            fail(kBackupFailed + QStringLiteral(":") + reason);
            return;
        }
        // A cancel is noticed only after packing succeeds, so a cancelled run keeps its safety
        // copies.
        if (stopIfCancelled())
            return;
        fetchAddresses();
    });
}

void RestoreRunPrivate::fetchAddresses()
{
    setPhase(RestorePhase::Preparing);
    if (stopIfCancelled())
        return;
    const QString cacheDir = getBackupRecoverTempDir();
    // Without a cache folder nothing can be downloaded, so every selected item is reported as
    // failed.
    if (cacheDir.isEmpty()) {
        QStringList names;
        for (const CompressClass& item : std::as_const(selected))
            names << item.name;
        fail(kDownloadFailed + listedNames(names), names);
        return;
    }
    // Which archives the cache holds, looked up off the interface thread: a share may
    // name thousands.
    struct Cached {
        QList<CompressClass> items;
        QSet<QString> files;
    };
    whenFinished(runInBackground([items = selected, cacheDir]() mutable {
                     Cached cached;
                     for (CompressClass& item : items) {
                         // The cache name comes from the key. preSignURL is cleared so that only
                         // addresses from this run's request are used.
                         item.archivePath = cacheDir + QLatin1Char('/') + awsKeyToFilename(item.awsKey);
                         item.preSignURL.clear();
                         // Items that share a key check the disk only once.
                         if (!cached.files.contains(item.archivePath) && nativefs::isFile(item.archivePath))
                             cached.files.insert(item.archivePath);
                     }
                     cached.items = std::move(items);
                     return cached;
                 }),
                 q, [this](const Cached& cached) {
                     if (stopIfCancelled())
                         return;
                     selected = cached.items;
                     cachedFiles = cached.files;
                     requestAddresses();
                 });
}

void RestoreRunPrivate::requestAddresses()
{
    // Cached archives are used as they are: only the others need an address.
    QList<HttpGetAwsDownloadUrlReq> wanted;
    QSet<QString> asked;
    for (const CompressClass& item : std::as_const(selected)) {
        // Each key is asked for once, even when several items share it.
        if (!cachedFiles.contains(item.archivePath) && !asked.contains(item.awsKey)) {
            asked.insert(item.awsKey);
            wanted.append({item.awsKey});
        }
    }
    if (wanted.isEmpty()) {
        download();
        return;
    }
    httpGetAwsDownloadUrl(wanted, q, [this](const ServiceResult<HttpGetAwsDownloadUrlResp>& reply) {
        if (stopIfCancelled())
            return;
        // With requestErrorsToCaller, the error goes into result.requestError and no notice is
        // raised. The service's own message is used when it has one.
        if (reply.failed && request.requestErrorsToCaller) {
            requestError = reply.error.isEmpty() ? kAddressesMissing : reply.error;
            finish(RestoreResult::Outcome::Failed);
            return;
        }
        if (reply.failed || !reply.data) {
            fail(kAddressesMissing);
            return;
        }
        // One address per key, the first usable entry in reply order.
        QHash<QString, QString> urlOfKey;
        // For example, entries (k1, empty), (k1, u1) and (k1, u2) give k1 the address u1.
        for (const auto& entry : std::as_const(*reply.data)) {
            if (!entry.downloadUrl.isEmpty() && !urlOfKey.contains(entry.awsKey))
                urlOfKey.insert(entry.awsKey, entry.downloadUrl);
        }
        for (CompressClass& item : selected) {
            if (cachedFiles.contains(item.archivePath))
                continue;
            item.preSignURL = urlOfKey.value(item.awsKey);
            // A single item left without an address fails the whole run before any download
            // starts.
            if (item.preSignURL.isEmpty()) {
                fail(kAddressesMissing);
                return;
            }
        }
        download();
    });
}

void RestoreRunPrivate::download()
{
    setPhase(RestorePhase::Downloading);
    // One download per cache file, all started at once; the permits bound them.
    QStringList files;
    QSet<QString> listed;
    QHash<QString, QString> urlOf;
    // Files are listed once per cache path, so items that share an archive download it once.
    for (const CompressClass& item : std::as_const(selected)) {
        if (!listed.contains(item.archivePath)) {
            listed.insert(item.archivePath);
            files << item.archivePath;
            if (!cachedFiles.contains(item.archivePath))
                urlOf.insert(item.archivePath, item.preSignURL);
        }
    }
    struct State {
        int finished = 0;
        QSet<QString> failedFiles;
    };
    auto state = std::make_shared<State>();
    const int total = files.size();
    // Runs once per finished file, and only the call where finished reaches total decides. For
    // example, five files with two cached start at 2 and stage after the third download returns.
    const auto settle = [this, state, total] {
        emit q->progress(RestorePhase::Downloading, state->finished, total);
        if (state->finished < total)
            return;
        // A cancel is noticed only after every started download has ended.
        if (stopIfCancelled())
            return;
        if (!state->failedFiles.isEmpty()) {
            QStringList names;
            // Each failed file is reported under the name of every selected item it serves.
            for (const CompressClass& item : std::as_const(selected)) {
                if (state->failedFiles.contains(item.archivePath))
                    names << item.name;
            }
            fail(kDownloadFailed + listedNames(names), names);
            return;
        }
        stage();
    };
    emit q->progress(RestorePhase::Downloading, 0, total);
    for (const QString& file : std::as_const(files)) {
        if (!urlOf.contains(file)) {
            printConsoleLine(QStringLiteral("有缓存跳过下载"));
            ++state->finished;
        }
    }
    // When every file is cached, settle runs at once with finished already equal to total.
    if (urlOf.isEmpty()) {
        settle();
        return;
    }
    for (auto it = urlOf.cbegin(); it != urlOf.cend(); ++it) {
        const QString file = it.key();
        // Each callback holds the shared state, so all downloads count toward one total.
        downloadFile(it.value(), file, q, [state, file, settle](bool ok) {
            ++state->finished;
            if (!ok)
                state->failedFiles.insert(file);
            settle();
        });
    }
}

void RestoreRunPrivate::stage()
{
    setPhase(RestorePhase::Staging);
    // The plan grows with the item count: it is made beside the staging, off the
    // interface thread.
    struct Staged {
        restore::Plan plan;
        restore::StageOutcome outcome;
    };
    const auto progress = progressFromWorker(RestorePhase::Staging);
    // buildPlan and the staging both run on the worker thread; the plan comes back with the result
    // and is kept for swap.
    whenFinished(runInBackground([r = request, items = selected, folder = folderPath, id = folderId, progress] {
                     Staged staged;
                     staged.plan = buildPlan(r, items, folder);
                     staged.plan.folderId = id;
                     // Progress is counted against the plan's job count.
                     progress(0, staged.plan.jobs.size());
                     staged.outcome = restore::stage(staged.plan, progress);
                     return staged;
                 }),
                 q, [this](const Staged& staged) {
                     plan = staged.plan;
                     const restore::StageOutcome& outcome = staged.outcome;
                     if (!outcome.ok) {
                         // A damaged archive goes from the cache so the next attempt
                         // downloads it; whole ones stay.
                         for (const QString& archive : outcome.failedArchives)
                             nativefs::removeFile(archive);
                         // A write error with no damaged archive means the game folder could not
                         // be written, which is reported apart from unpack failures.
                         if (outcome.failedArchives.isEmpty() && !outcome.writeError.isEmpty()) {
                             fail(kWriteFailed + outcome.writeError);
                             return;
                         }
                         QStringList names;
                         QSet<QString> named;
                         // failedItems are indexes into selected; a name that several items share
                         // is listed once.
                         for (const int i : outcome.failedItems) {
                             if (!named.contains(selected.at(i).name)) {
                                 named.insert(selected.at(i).name);
                                 names << selected.at(i).name;
                             }
                         }
                         // With no item to blame, the staging's own error is shown instead.
                         if (names.isEmpty())
                             names << outcome.error;
                         fail(kUnpackFailed + listedNames(names), names);
                         return;
                     }
                     // A cancel during staging removes the work folder, but only while the game
                     // folder's path still leads to the held folder; the run then ends as
                     // Cancelled.
                     if (cancelled) {
                         whenFinished(runInBackground([p = plan] {
                                          if (restore::leadsTo(p.gameFolder, p.folderId))
                                              restore::removeTree(p.workDir);
                                      }),
                                      q,
                                      [this] { finish(RestoreResult::Outcome::Cancelled); });
                         return;
                     }
                     swap();
                 });
}

void RestoreRunPrivate::swap()
{
    setPhase(RestorePhase::Swapping);
    const auto progress = progressFromWorker(RestorePhase::Swapping, true);
    // The plan is copied into the worker, so the run's own fields are never read off its thread.
    const restore::Plan planCopy = plan;
    whenFinished(runInBackground([planCopy, progress] { return restore::swap(planCopy, progress); }), q,
                 [this](const restore::SwapOutcome& outcome) {
                     // untouched means the game folder was not changed, and diskFull picks that
                     // notice's wording. Otherwise restored tells whether the old data is back now
                     // or waits for the next start.
                     if (!outcome.ok) {
                         if (outcome.untouched)
                             fail((outcome.diskFull ? kDiskFull : kUntouched) + outcome.error);
                         else
                             fail((outcome.restored ? kRolledBack : kNotRolledBack) + outcome.error);
                         return;
                     }
                     // After a successful swap, the add-on lists are marked for refresh for this
                     // client type and through the call with no type.
                     AddonsCache::setAddonsCacheListRefreshTrue(request.clientVersionType);
                     AddonsCache::setAddonsCacheListRefreshTrue();
                     finish(RestoreResult::Outcome::Success);
                 });
}

// ---------------------------------------------------------------------------------------

RestoreRun::RestoreRun(QObject* parent) : QObject(parent), d(std::make_unique<RestoreRunPrivate>(this)) {}
RestoreRun::~RestoreRun() = default;

void RestoreRun::cancel()
{
    // A second cancel, or one after the end, does nothing. In the other phases the flag is picked
    // up at the next step boundary.
    if (d->finished || d->cancelled)
        return;
    d->cancelled = true;
    // Nothing runs while waiting or while the address request is out: stop at once.
    if (d->phase == RestorePhase::Waiting || d->phase == RestorePhase::Preparing)
        d->finish(RestoreResult::Outcome::Cancelled);
}

bool RestoreRun::isCancelled() const
{
    return d->cancelled;
}

RestorePhase RestoreRun::phase() const
{
    return d->phase;
}

QString RestoreRun::gameFolder() const
{
    return d->gameFolder;
}

RestoreEngine::RestoreEngine() = default;

RestoreEngine& RestoreEngine::instance()
{
    // Allocated once and never deleted.
    static RestoreEngine* engine = new RestoreEngine;
    return *engine;
}

RestoreRun* RestoreEngine::start(const RestoreRequest& request)
{
    // The engine is the run's parent. m_runs holds a QPointer, and launchNext drops the ones that
    // have become null.
    auto* run = new RestoreRun(this);
    run->d->request = request;
    // The folder is read from settings once, here; a later change of the client path does not move
    // this run.
    run->d->gameFolder = gameFolderOf(request.clientVersionType);
    m_runs.append(run);
    QPointer<RestoreRun> guard(run);
    // Queued by the folder itself: two client types may name it two ways, one through a link.
    whenFinished(runInBackground([folder = run->d->gameFolder] { return restore::folderIdentity(folder); }), this,
                 [this, guard](const QString& key) {
                     // The run may have been cancelled and deleted while its folder was being
                     // looked up.
                     if (guard)
                         guard->d->folderKey = key;
                     // Runs even when this run is gone, because runs queued behind this lookup may
                     // now begin.
                     launchNext();
                     // A run that could not begin at once tells its listeners that it is waiting.
                     if (guard && !guard->d->begun && !guard->d->finished)
                         emit guard->phaseChanged(RestorePhase::Waiting);
                 });
    return run;
}

int RestoreEngine::activeRuns() const
{
    int n = 0;
    // finish removes each run from m_runs, so only runs that have not yet finished are counted.
    for (const auto& run : m_runs)
        n += run ? 1 : 0;
    return n;
}

void RestoreEngine::launchNext()
{
    // Drops entries whose run has been deleted.
    m_runs.removeAll(QPointer<RestoreRun>());
    // One run per game folder at a time, in the order they were started.
    QSet<QString> folders;
    for (const auto& run : std::as_const(m_runs)) {
        RestoreRunPrivate* d = run->d.get();
        if (d->finished)
            continue;
        if (d->folderKey.isEmpty())
            return;   // its folder may be any of them: the runs after it wait the moment it takes
        // A later run on a folder already seen waits, whether the earlier run is at work or not
        // yet begun.
        if (folders.contains(d->folderKey))
            continue;
        // For example, with runs A (key X, begun), B (X) and C (Y) in that order, A keeps X, B
        // waits behind it, and C begins.
        folders.insert(d->folderKey);
        if (d->begun)
            continue;
        // begun is set before begin is queued, so a repeated launchNext never starts the same run
        // twice.
        d->begun = true;
        QPointer<RestoreRun> next = run;
        // begin is queued instead of called, because launchNext runs inside finish and inside
        // start's callback.
        QMetaObject::invokeMethod(run, [next] {
            if (next && !next->d->finished)
                next->d->begin();
        }, Qt::QueuedConnection);
    }
}

QFuture<void> RestoreEngine::repairConfiguredClientsAsync()
{
    QStringList folders;
    // Every client type from V112 to V343 is looked up; folders shared by several types are
    // repaired once, compared by cleaned path.
    for (int type = ClientType::V112; type <= ClientType::V343; ++type) {
        const QString folder = gameFolderOf(type);
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    // The repairs run one after another on a single worker thread.
    return runInBackground([folders] {
        for (const QString& folder : folders)
            restore::repairUnlessClaimed(folder);
    });
}

void restore::setClock(std::function<QDateTime()> clock)
{
    // Replaces the time source used in safety copy names; an empty function brings back the system
    // clock.
    QMutexLocker lock(&restoreClockMutex());
    clockRef() = std::move(clock);
}

} // namespace zorvu
