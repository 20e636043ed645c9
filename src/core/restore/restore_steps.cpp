#include "core/restore/restore_steps.h"

#include "core/archive/tar_bz2.h"
#include "core/files/atomic_file.h"
#include "core/files/files.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/gamedata/game_scan.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/restore/folder_hold.h"
#include "core/restore/restore_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zorvu::restore {

namespace {

const QString kJournal = QStringLiteral("journal.json");
// Room kept free on the game folder's volume for the swap (journal, folders, an undo).
constexpr qint64 kSwapReserve = 8 * 1024 * 1024;

QMutex& hookMutex()
{
    static QMutex m;
    return m;
}
StepHook& stepHookRef()
{
    static StepHook h;
    return h;
}
RenameFunction& renameRef()
{
    static RenameFunction r;
    return r;
}
FreeSpaceFunction& freeSpaceRef()
{
    static FreeSpaceFunction f;
    return f;
}
std::atomic<bool>& reverseListing()
{
    static std::atomic<bool> reversed{false};
    return reversed;
}

// Bytes the user may still write on the volume of `path`; -1 when unknown.
qint64 freeSpace(const QString& path)
{
    FreeSpaceFunction custom;
    {
        QMutexLocker lock(&hookMutex());
        custom = freeSpaceRef();
    }
    if (custom)
        return custom(path);
    struct statvfs st;
    if (::statvfs(nativeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool lexists(const QString& path)
{
    return nativefs::exists(path);
}

bool isRealDir(const QString& path)
{
    return nativefs::isRealFolder(path);
}

bool plainRename(const QString& from, const QString& to, QString* error)
{
    return nativefs::rename(from, to, error);
}

bool moveRename(const QString& from, const QString& to, QString* error)
{
    RenameFunction custom;
    {
        QMutexLocker lock(&hookMutex());
        custom = renameRef();
    }
    if (custom)
        return custom(from, to, error);
    return plainRename(from, to, error);
}

QString parentOf(const QString& path)
{
    return path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // Never write through a link into another folder: the new file replaces the link.
    return writeFileAtomically(path, bytes, error);
}

struct Move {
    enum Op { MakeDir, Aside, In };
    Op op = In;
    QString from;   // relative to the game folder
    QString to;
    bool operator==(const Move& o) const { return op == o.op && from == o.from && to == o.to; }
};

const char* opName(Move::Op op)
{
    switch (op) {
    case Move::MakeDir: return "mkdir";
    case Move::Aside: return "aside";
    case Move::In: return "in";
    }
    return "";
}

// JSON text holds no byte that is not UTF-8: a path carrying such bytes keeps its shown
// spelling under its own key and its bytes, in base64, under "<key>_bytes", which a reader
// takes first. Journals without those keys read as they always did.
void putPath(QJsonObject& o, const QString& key, const QString& path)
{
    o.insert(key, shownName(path));
    if (carriesForeignBytes(path))
        o.insert(key + QStringLiteral("_bytes"), QString::fromLatin1(nativeName(path).toBase64()));
}

std::optional<QString> takePath(const QJsonObject& o, const QString& key)
{
    const QJsonValue bytes = o.value(key + QStringLiteral("_bytes"));
    if (bytes.isUndefined())
        return o.value(key).toString();
    const auto decoded = QByteArray::fromBase64Encoding(bytes.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes.isString() || !decoded)
        return std::nullopt;
    return nameFromNative(*decoded);
}

QByteArray journalBytes(const QList<Move>& moves)
{
    QJsonArray list;
    for (const Move& m : moves) {
        QJsonObject o{{"op", QString::fromLatin1(opName(m.op))}};
        putPath(o, QStringLiteral("from"), m.from);
        putPath(o, QStringLiteral("to"), m.to);
        list.append(o);
    }
    return QJsonDocument(QJsonObject{{"phase", "swapping"}, {"moves", list}}).toJson(QJsonDocument::Compact);
}

// The moves of a journal file; nullopt when it is missing, empty, damaged or names a path
// outside the game folder.
std::optional<QList<Move>> readJournal(const QString& path)
{
    const std::optional<QByteArray> bytes = nativefs::readFile(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject journal = doc.object();
    if (journal.value(QStringLiteral("phase")).toString() != QLatin1String("swapping")
        || !journal.value(QStringLiteral("moves")).isArray())
        return std::nullopt;
    // A journal is ours, but a path leaving the game folder is never followed. A backslash
    // is an ordinary character of a name here, and a separator only on Windows.
    const auto inside = [](const QString& rel) {
#ifdef Q_OS_WIN
        if (rel.contains(QLatin1Char('\\')))
            return false;
#endif
        return !QDir::isAbsolutePath(rel) && !rel.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    };
    QList<Move> moves;
    for (const QJsonValue& v : journal.value(QStringLiteral("moves")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString op = o.value(QStringLiteral("op")).toString();
        Move m;
        if (op == QLatin1String("mkdir"))
            m.op = Move::MakeDir;
        else if (op == QLatin1String("aside"))
            m.op = Move::Aside;
        else if (op == QLatin1String("in"))
            m.op = Move::In;
        else
            return std::nullopt;
        const std::optional<QString> from = takePath(o, QStringLiteral("from"));
        const std::optional<QString> to = takePath(o, QStringLiteral("to"));
        if (!from || !to)
            return std::nullopt;
        m.from = *from;
        m.to = *to;
        if (m.to.isEmpty() || (m.op != Move::MakeDir && m.from.isEmpty()) || !inside(m.from) || !inside(m.to))
            return std::nullopt;
        moves.append(m);
    }
    return moves;
}

// Why a step must not go on: the held folder's path leads elsewhere now (the folder was
// renamed or moved, or a link on the way re-pointed). Empty while it leads there.
QString notHeld(const QString& gameFolder, const std::optional<nativefs::FileId>& folderId)
{
    if (leadsTo(gameFolder, folderId))
        return {};
    return QStringLiteral("the game folder is no longer at ") + shownName(gameFolder);
}

// Undoes, in reverse, every one of the first `count` moves that happened, judged by what
// stands where. Staged folders are never removed while a journal is in the swapping phase,
// so a staging path that is missing means its move into place happened; every step is one
// rename or nothing, and running the whole undo again after a kill anywhere is safe. Stops
// before a step once the held folder is no longer at its path: the journal then still
// knows every move.
bool undoMoves(const QString& gameFolder, const std::optional<nativefs::FileId>& folderId, const QList<Move>& moves,
               int count, QString* error)
{
    const auto abs = [&](const QString& rel) { return gameFolder + QLatin1Char('/') + rel; };
    bool ok = true;
    const auto failed = [&](const QString& reason) {
        ok = false;
        if (error && error->isEmpty())
            *error = reason;
        ddErr(QStringLiteral("恢复还原失败"), reason);
    };
    for (int i = count - 1; i >= 0; --i) {
        const Move& m = moves.at(i);
        QString reason = notHeld(gameFolder, folderId);
        if (!reason.isEmpty()) {
            failed(reason);
            return false;
        }
        switch (m.op) {
        case Move::MakeDir:
            if (isRealDir(abs(m.to)))
                nativefs::removeFolder(abs(m.to));   // only when empty: anything in it was not ours
            break;
        case Move::Aside:
            if (lexists(abs(m.to))) {
                if (lexists(abs(m.from)))
                    failed(QStringLiteral("occupied: ") + abs(m.from));
                else if (!plainRename(abs(m.to), abs(m.from), &reason))
                    failed(reason);
            }
            break;
        case Move::In:
            if (!lexists(abs(m.from)) && lexists(abs(m.to))) {
                nativefs::makePath(parentOf(abs(m.from)));
                if (!plainRename(abs(m.to), abs(m.from), &reason))
                    failed(reason);
            }
            break;
        }
        callStepHook("undone", i);
    }
    // The journal's rename that records the undo comes next: it too stays in the held folder.
    if (const QString reason = notHeld(gameFolder, folderId); !reason.isEmpty()) {
        failed(reason);
        return false;
    }
    return ok;
}

// Staged paths lie below the game folder; taken apart as text, whatever their bytes.
QString relativeTo(const QString& root, const QString& path)
{
    const QString prefix = root + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QDir(root).relativeFilePath(path);
}

const QString kJournalDone = QStringLiteral("done.json");
const QString kJournalUndone = QStringLiteral("undone.json");
const QString kLeftovers = QStringLiteral(".zorvu-leftovers");

QString shownNames(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << shownName(path);
    return shown.join(QStringLiteral(", "));
}

// The journal's phase is its name: a rename, which needs no free space, moves it on.
bool advanceJournal(const QString& workDir, const QString& phaseName, QString* error)
{
    if (!plainRename(workDir + QLatin1Char('/') + kJournal, workDir + QLatin1Char('/') + phaseName, error))
        return false;
    syncFolder(workDir);
    return true;
}

// Entries of a folder, in name order or its reverse (test seam), links as links.
QStringList listing(const QString& folder)
{
    QStringList names = folderEntries(folder).value_or(QStringList());
    std::sort(names.begin(), names.end());
    if (reverseListing().load())
        std::reverse(names.begin(), names.end());
    return names;
}

// Removes a tree, links as links; everything below the working folder is ours to remove,
// read-only folders too. `failures` collects what stayed.
bool removeForce(const QString& path, QStringList* failures)
{
    return nativefs::removeTree(path, failures, true);
}

// Clears the working folder after its journal reached "done" or "undone" (or when no
// journal was ever written and nothing was moved aside). Whatever cannot be removed goes to
// the leftovers folder, where every later repair tries again; it never blocks a restore.
// Once the held folder is no longer at its path, the rest is left to its next repair.
void clearWorkDir(const QString& gameFolder, const std::optional<nativefs::FileId>& folderId, const QString& workDir)
{
    const auto held = [&] {
        const QString reason = notHeld(gameFolder, folderId);
        if (!reason.isEmpty())
            ddErr(QStringLiteral("恢复临时目录未清理"), reason);
        return reason.isEmpty();
    };
    QStringList failures;
    int step = 0;
    for (const QString& part : {QStringLiteral("old"), QStringLiteral("new")}) {
        const QString folder = workDir + QLatin1Char('/') + part;
        if (!isRealDir(folder))
            continue;
        for (const QString& name : listing(folder)) {
            if (!held())
                return;
            removeForce(folder + QLatin1Char('/') + name, &failures);
            callStepHook("cleaned", step++);
        }
    }
    if (!held())
        return;
    if (failures.isEmpty()) {
        nativefs::removeFolder(workDir + QStringLiteral("/old"));
        nativefs::removeFolder(workDir + QStringLiteral("/new"));
        // The journal goes last: until then a repair knows what this folder is.
        for (const QString& journal : {kJournal, kJournalDone, kJournalUndone})
            nativefs::removeFile(workDir + QLatin1Char('/') + journal);
        callStepHook("cleaned", step++);
        if (nativefs::removeFolder(workDir) || !lexists(workDir))
            return;
        removeForce(workDir, &failures);
        if (!lexists(workDir))
            return;
    }
    if (!held())
        return;
    const QString leftovers = gameFolder + QLatin1Char('/') + kLeftovers;
    nativefs::makePath(leftovers);
    const QString aside = leftovers + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 36);
    QString error;
    if (!plainRename(workDir, aside, &error))
        ddErr(QStringLiteral("恢复临时目录删除失败"), error);
    ddErr(QStringLiteral("恢复临时文件未能删除，下次启动时再试"), shownNames(failures));
}

// Leftovers of earlier restores: tried again, never an obstacle.
void clearLeftovers(const QString& gameFolder)
{
    const QString leftovers = gameFolder + QLatin1Char('/') + kLeftovers;
    if (!lexists(leftovers))
        return;
    QStringList failures;
    if (!removeForce(leftovers, &failures))
        ddErr(QStringLiteral("恢复临时文件未能删除，下次启动时再试"), shownNames(failures));
}

} // namespace

void setStepHook(StepHook hook)
{
    QMutexLocker lock(&hookMutex());
    stepHookRef() = std::move(hook);
}

void setRenameFunction(RenameFunction rename)
{
    QMutexLocker lock(&hookMutex());
    renameRef() = std::move(rename);
}

void setFreeSpaceFunction(FreeSpaceFunction freeSpace)
{
    QMutexLocker lock(&hookMutex());
    freeSpaceRef() = std::move(freeSpace);
}

void setReverseListing(bool reversed)
{
    reverseListing() = reversed;
}

void callStepHook(const char* step, int index)
{
    StepHook hook;
    {
        QMutexLocker lock(&hookMutex());
        hook = stepHookRef();
    }
    if (hook)
        hook(step, index);
}

bool isPlainSegment(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || nativeName(name).size() > archive::kMaxSegmentBytes)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool removeTree(const QString& path)
{
    return removeForce(path, nullptr);
}

bool isSafetyCopyName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^Zorvu备份 (Interface|Fonts|WTF) [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}"
                       "( \\([1-9][0-9]{0,2}\\))?\\.tbz$"));
    return pattern.match(name).hasMatch();
}

void removeInterruptedWrites(const QString& gameFolder)
{
    // A copy being packed right now holds its temporary file locked, and the sweep leaves it.
    removeStaleAtomicTemps(gameFolder, isSafetyCopyName);
    const QString accounts = gameFolder + QStringLiteral("/WTF/Account");
    for (const QString& account : folderEntries(accounts).value_or(QStringList())) {
        if (!nativefs::isFolder(accounts + QLatin1Char('/') + account))
            continue;
        removeStaleAtomicTemps(accounts + QLatin1Char('/') + account + QStringLiteral("/SavedVariables"),
                               [](const QString& target) { return target.endsWith(QLatin1String("ElvUI.lua")); });
    }
}

std::optional<QList<WtfAccount>> withCharactersOnDisk(const QString& gameFolder, QList<WtfAccount> accounts,
                                                      QString* error)
{
    const Scanned<Wtf> scanned = WtfClass::scanWtf(gameFolder);
    if (!scanned.ok()) {
        *error = scanned.error;
        return std::nullopt;
    }
    for (WtfAccount& account : accounts) {
        for (const WtfAccount& onDisk : scanned.value.accounts) {
            if (onDisk.name != account.name)
                continue;
            for (const WtfAccountServer& realm : onDisk.servers) {
                auto given = std::find_if(account.servers.begin(), account.servers.end(),
                                          [&](const WtfAccountServer& r) { return r.name == realm.name; });
                if (given == account.servers.end()) {
                    account.servers.append({realm.name, {}});
                    given = account.servers.end() - 1;
                }
                QSet<QString> known(given->characters.cbegin(), given->characters.cend());
                for (const QString& character : realm.characters) {
                    if (!known.contains(character))
                        given->characters << character;
                }
            }
        }
    }
    return accounts;
}

StageOutcome stage(const Plan& plan, const std::function<void(int, int)>& progress)
{
    StageOutcome outcome;
    const auto failWith = [&](const QString& error) {
        outcome.ok = false;
        outcome.error = error;
        // Another folder at the held one's path keeps its working folder.
        if (leadsTo(plan.gameFolder, plan.folderId))
            removeTree(plan.workDir);
        return outcome;
    };
    if (!nativefs::makePath(plan.newDir)) {
        outcome.writeError = QStringLiteral("cannot create ") + plan.newDir;
        return failWith(outcome.writeError);
    }

    // Existing content the staged folder builds on: an overlaid folder, a character folder.
    for (int t = 0; t < plan.targets.size(); ++t) {
        const Target& target = plan.targets.at(t);
        if (target.staged.isEmpty())
            continue;
        QString error;
        const bool made = target.copyFrom.isEmpty() || !nativefs::isFolder(target.copyFrom)
            ? nativefs::makePath(target.staged, &error)
            : nativefs::copyTree(target.copyFrom, target.staged, target.copyExcept, nativefs::Links::AsLinks, &error);
        if (!made) {
            ddErr(QStringLiteral("恢复暂存复制失败"), error);
            outcome.writeError = error.isEmpty() ? QStringLiteral("cannot create ") + target.staged : error;
            for (const StageJob& job : plan.jobs) {
                if (job.dest == target.staged || job.dest.startsWith(target.staged + QLatin1Char('/')))
                    outcome.failedItems << job.item;
            }
            return failWith(error);
        }
    }

    // Archives of one destination in order, different destinations side by side.
    QList<QList<int>> groups;
    QHash<QString, int> groupOf;
    for (int i = 0; i < plan.jobs.size(); ++i) {
        const QString& key = plan.jobs.at(i).serial;
        if (!groupOf.contains(key)) {
            groupOf.insert(key, groups.size());
            groups.append(QList<int>());
        }
        groups[groupOf.value(key)].append(i);
    }
    QMutex mutex;
    int done = 0;
    const int total = plan.jobs.size();
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    for (const QList<int>& group : std::as_const(groups)) {
        pool.start([&, group] {
            for (const int index : group) {
                const StageJob& job = plan.jobs.at(index);
                const ExtractResult r = extractTarBz2ToDIr(job.archive, job.dest, job.match, job.fileName);
                const bool whole = r.ok && r.skippedCount == 0;
                if (!whole)
                    ddErr(QStringLiteral("恢复解压失败") + shownName(job.archive), r.summary());
                int n = 0;
                {
                    QMutexLocker lock(&mutex);
                    if (!whole) {
                        outcome.failedItems << job.item;
                        // Only a damaged or hostile archive leaves the cache; one that met
                        // a full disk is whole and serves the next attempt.
                        if (r.archiveAtFault()) {
                            if (!outcome.failedArchives.contains(job.archive))
                                outcome.failedArchives << job.archive;
                        } else if (outcome.writeError.isEmpty()) {
                            outcome.writeError = r.writeError.isEmpty() ? r.summary() : r.writeError;
                        }
                    }
                    n = ++done;
                    // Posted under the lock, so the counts arrive in order.
                    if (progress)
                        progress(n, total);
                }
                callStepHook("staged", index);
                if (!whole)
                    break;   // later archives of this destination would build on a broken one
            }
        });
    }
    pool.waitForDone();
    if (!outcome.failedItems.isEmpty())
        return failWith(QStringLiteral("unpack failed"));

    for (const QString& folder : plan.markedFolders) {
        for (const auto& [name, bytes] : plan.stagedFiles) {
            QString error;
            if (!nativefs::makePath(folder, &error) || !writeFile(folder + QLatin1Char('/') + name, bytes, &error)) {
                ddErr(QStringLiteral("恢复暂存写入失败"), error);
                outcome.writeError = error;
                return failWith(error);
            }
        }
    }

    // Every copy of one ElvUI file in order: read once, written once. A folder without
    // the file takes none.
    QStringList profileFiles;
    QHash<QString, std::optional<QString>> fileOf;   // staged folder -> its ElvUI file
    QHash<QString, QByteArray> textOf;               // file -> rewritten bytes
    for (const ProfileCopy& copy : plan.profileCopies) {
        if (!fileOf.contains(copy.folder)) {
            const std::optional<QString> file = findFile(copy.folder);
            fileOf.insert(copy.folder, file);
            if (file && !textOf.contains(*file)) {
                QString error;
                const std::optional<QByteArray> bytes = nativefs::readFile(*file, &error);
                if (!bytes) {
                    outcome.writeError = error;
                    ddErr(QStringLiteral("ElvUI配置复制失败"), outcome.writeError);
                    return failWith(outcome.writeError);
                }
                textOf.insert(*file, *bytes);
                profileFiles << *file;
            }
        }
        if (const std::optional<QString> file = fileOf.value(copy.folder)) {
            QByteArray& text = textOf[*file];
            text = WtfClass::elvUIText(text, copy.newName, copy.newRealm, copy.oldName, copy.oldRealm);
        }
    }
    for (const QString& file : std::as_const(profileFiles)) {
        QString error;
        if (!writeFile(file, textOf.value(file), &error)) {
            ddErr(QStringLiteral("ElvUI配置复制失败"), error);
            outcome.writeError = error;
            return failWith(error);
        }
    }
    outcome.ok = true;
    return outcome;
}

SwapOutcome swap(const Plan& plan, const std::function<void(int, int)>& progress)
{
    SwapOutcome outcome;
    const QString& root = plan.gameFolder;
    const QString oldDir = plan.workDir + QStringLiteral("/old");
    const QString oldRel = relativeTo(root, oldDir);
    QList<Move> moves;
    QSet<QString> planned;     // relative paths made or moved aside already
    const auto aside = [&](const QString& rel) {
        if (planned.contains(rel) || !lexists(root + QLatin1Char('/') + rel))
            return;
        planned.insert(rel);
        moves.append({Move::Aside, rel, oldRel + QLatin1Char('/') + QString::number(moves.size())});
    };
    const auto makeParents = [&](const QString& rel) {
        const QStringList parts = rel.split(QLatin1Char('/'));
        QString path;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + parts.at(i);
            if (!planned.contains(path) && !lexists(root + QLatin1Char('/') + path)) {
                planned.insert(path);
                moves.append({Move::MakeDir, QString(), path});
            }
        }
    };

    if (plan.replaceTextures) {
        // Every folder directly in Interface goes aside but the add-on folder (any case);
        // files stay.
        QSet<QString> targeted;
        for (const Target& t : plan.targets)
            targeted.insert(t.relPath);
        const QString interface = root + QStringLiteral("/Interface");
        for (const QString& name : folderEntries(interface).value_or(QStringList())) {
            if (name.compare(QLatin1String("AddOns"), Qt::CaseInsensitive) == 0
                || !nativefs::isFolder(interface + QLatin1Char('/') + name))
                continue;
            aside(QStringLiteral("Interface/") + name);
        }
    }
    for (const Target& t : plan.targets) {
        if (t.filesOnly) {
            makeParents(t.relPath + QStringLiteral("/x"));
            if (!t.asideFile.isEmpty())
                aside(t.relPath + QLatin1Char('/') + t.asideFile);
            for (const QString& name : listing(t.staged)) {
                const QString staged = t.staged + QLatin1Char('/') + name;
                if (nativefs::entryAt(staged).kind != nativefs::Kind::File)
                    continue;
                const QString rel = t.relPath + QLatin1Char('/') + name;
                aside(rel);
                moves.append({Move::In, relativeTo(root, staged), rel});
            }
            continue;
        }
        makeParents(t.relPath);
        aside(t.relPath);
        if (!t.staged.isEmpty() && isRealDir(t.staged))
            moves.append({Move::In, relativeTo(root, t.staged), t.relPath});
    }

    QString error;
    const auto untouched = [&](const QString& reason) {
        outcome.error = reason;
        outcome.untouched = true;
        if (leadsTo(root, plan.folderId))
            removeTree(plan.workDir);
        return outcome;
    };
    const QByteArray journal = journalBytes(moves);
    // Renames take no room, but the journal, the folders made and an undo do: stop before
    // the first move on a volume that is nearly full.
    const qint64 needed = kSwapReserve + 4 * journal.size();
    const qint64 available = freeSpace(root);
    if (available >= 0 && available < needed) {
        outcome.diskFull = true;
        return untouched(QStringLiteral("%1 bytes free, %2 needed: %3").arg(available).arg(needed).arg(root));
    }
    // A folder that is no longer at its path is not this run's: nothing of it is touched,
    // the staging left for that folder's next repair included.
    if (const QString reason = notHeld(root, plan.folderId); !reason.isEmpty()) {
        ddErr(QStringLiteral("恢复替换失败"), reason);
        outcome.error = reason;
        outcome.untouched = true;
        return outcome;
    }
    const QString journalPath = plan.workDir + QLatin1Char('/') + kJournal;
    if (!nativefs::makePath(oldDir))
        return untouched(QStringLiteral("cannot create ") + oldDir);
    if (!writeFile(journalPath, journal, &error))
        return untouched(error);
    syncFolder(plan.workDir);
    syncFolder(root);
    // No move before the journal reads back whole from the disk.
    if (readJournal(journalPath) != std::optional<QList<Move>>(moves))
        return untouched(QStringLiteral("journal does not read back: ") + journalPath);
    callStepHook("journal", 0);

    const auto abs = [&](const QString& rel) { return root + QLatin1Char('/') + rel; };
    // Moved away mid-swap, the held folder keeps its journal for a repair where it is now;
    // another folder at its path is never moved into.
    const auto stopped = [&](const QString& reason) {
        ddErr(QStringLiteral("恢复替换中止"), reason);
        outcome.error = reason;
        outcome.restored = false;
        return outcome;
    };
    for (int i = 0; i < moves.size(); ++i) {
        const Move& m = moves.at(i);
        if (const QString reason = notHeld(root, plan.folderId); !reason.isEmpty())
            return stopped(reason);
        bool ok;
        if (m.op == Move::MakeDir) {
            ok = nativefs::makeFolder(abs(m.to), &error);
        } else {
            ok = moveRename(abs(m.from), abs(m.to), &error);
        }
        if (!ok) {
            ddErr(QStringLiteral("恢复替换失败"), error);
            outcome.error = error;
            QString undoError;
            outcome.restored = undoMoves(root, plan.folderId, moves, i, &undoError)
                && advanceJournal(plan.workDir, kJournalUndone, &undoError);
            callStepHook("reverted", 0);
            if (outcome.restored)
                clearWorkDir(root, plan.folderId, plan.workDir);
            return outcome;
        }
        callStepHook("moved", i);
        if (progress)
            progress(i + 1, moves.size());
    }
    if (const QString reason = notHeld(root, plan.folderId); !reason.isEmpty())
        return stopped(reason);
    if (!advanceJournal(plan.workDir, kJournalDone, &error)) {
        // Every move was made and the journal still says "swapping": leave it, and the
        // next start takes the old content back whole, rather than clearing what it needs.
        ddErr(QStringLiteral("恢复日志写入失败"), error);
        outcome.restored = false;
        outcome.error = error;
        return outcome;
    }
    callStepHook("committed", 0);
    clearWorkDir(root, plan.folderId, plan.workDir);
    outcome.ok = true;
    return outcome;
}

namespace {

// The start-up repair and a run's own may meet on one folder.
QMutex& repairMutex()
{
    static QMutex m;
    return m;
}

QMutex& claimsMutex()
{
    static QMutex m;
    return m;
}
// One entry per run at work (a folder may be named by two client types).
QStringList& claimedFolders()
{
    static QStringList folders;
    return folders;
}

// Also through another spelling of the same folder (a link, another client type's path).
bool isClaimed(const QString& gameFolder)
{
    QStringList claimed;
    {
        QMutexLocker lock(&claimsMutex());
        claimed = claimedFolders();
    }
    if (claimed.isEmpty())
        return false;
    if (claimed.contains(gameFolder))
        return true;
    const QString canonical = QFileInfo(gameFolder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    return std::any_of(claimed.cbegin(), claimed.cend(),
                       [&](const QString& folder) { return QFileInfo(folder).canonicalFilePath() == canonical; });
}

// A folder another run or repair holds is its holder's to repair, and one that cannot be
// looked at holds nothing to repair; one that can be locked neither itself nor through the
// data folder is repaired alone.
bool leftToItsHolder(const FolderHold& hold, const QString& gameFolder)
{
    if (hold.isBusy()) {
        dd(QStringLiteral("游戏目录正被其他恢复或修复使用，跳过修复: ") + shownName(gameFolder));
        return true;
    }
    if (hold.path().isEmpty())
        return true;
    if (hold.state() == FolderHold::State::Unavailable)
        dd(QStringLiteral("游戏目录无法加锁: ") + hold.error());
    return false;
}

// `gameFolder` is the real path that led to the held folder `folderId`.
bool repairLocked(const QString& gameFolder, const std::optional<nativefs::FileId>& folderId)
{
    callStepHook("repair", 0);
    if (const QString reason = notHeld(gameFolder, folderId); !reason.isEmpty()) {
        ddErr(QStringLiteral("上次恢复还原失败"), reason);
        errAlert().add(QStringLiteral("上次恢复未完成，原有数据未能还原"));
        return false;
    }
    clearLeftovers(gameFolder);
    removeInterruptedWrites(gameFolder);
    const QString workDir = gameFolder + QLatin1Char('/') + QLatin1String(kWorkDirName);
    if (!lexists(workDir))
        return true;
    const auto at = [&](const QString& name) { return workDir + QLatin1Char('/') + name; };
    if (lexists(at(kJournalDone)) || lexists(at(kJournalUndone))) {
        clearWorkDir(gameFolder, folderId, workDir);
        return true;
    }
    const std::optional<QList<Move>> moves = readJournal(at(kJournal));
    if (!moves) {
        // Without a journal nothing can be put back; only a folder that holds nothing moved
        // aside may go (a run killed while staging, before its journal).
        const bool movedAside = isRealDir(at(QStringLiteral("old"))) && !listing(at(QStringLiteral("old"))).isEmpty();
        if (movedAside) {
            ddErr(QStringLiteral("恢复日志无法读取，保留临时目录"), workDir);
            errAlert().add(QStringLiteral("上次恢复未完成，原有数据未能还原"));
            return false;
        }
        clearWorkDir(gameFolder, folderId, workDir);
        return true;
    }
    QString error;
    if (!undoMoves(gameFolder, folderId, *moves, moves->size(), &error) || !advanceJournal(workDir, kJournalUndone, &error)) {
        ddErr(QStringLiteral("上次恢复还原失败"), error);
        errAlert().add(QStringLiteral("上次恢复未完成，原有数据未能还原"));
        return false;
    }
    callStepHook("reverted", 0);
    errAlert().add(QStringLiteral("上次恢复未完成，已还原原有数据"));
    clearWorkDir(gameFolder, folderId, workDir);
    return true;
}

} // namespace

void claimFolder(const QString& gameFolder)
{
    QMutexLocker lock(&claimsMutex());
    claimedFolders().append(gameFolder);
}

void releaseFolder(const QString& gameFolder)
{
    QMutexLocker lock(&claimsMutex());
    claimedFolders().removeOne(gameFolder);
}

bool repairGameFolder(const QString& gameFolder)
{
    QMutexLocker lock(&repairMutex());
    const FolderHold hold(gameFolder);
    if (leftToItsHolder(hold, gameFolder))
        return true;
    return repairLocked(hold.path(), hold.folderId());
}

bool repairHeldFolder(const QString& gameFolder, const std::optional<nativefs::FileId>& folderId)
{
    QMutexLocker lock(&repairMutex());
    return repairLocked(gameFolder, folderId);
}

bool repairUnlessClaimed(const QString& gameFolder)
{
    // Checked under the repair lock: a run that claims the folder later waits here for its
    // own repair, so nothing of it is under way while this one works.
    QMutexLocker lock(&repairMutex());
    if (isClaimed(gameFolder)) {
        dd(QStringLiteral("恢复进行中，跳过启动修复: ") + gameFolder);
        return true;
    }
    // A run of another process, or its repair, is not in the claims.
    const FolderHold hold(gameFolder);
    if (leftToItsHolder(hold, gameFolder))
        return true;
    return repairLocked(hold.path(), hold.folderId());
}

} // namespace zorvu::restore
