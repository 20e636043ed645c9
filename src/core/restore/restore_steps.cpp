#include "core/restore/restore_steps.h"

#include "core/archive/tar_bz2.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/restore/restore_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zorvu::restore {

namespace {

const QString kJournal = QStringLiteral("journal.json");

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

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Exists in any form, a dangling link too.
bool lexists(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool isRealDir(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isDirOrDirLink(const QString& path)
{
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plainRename(const QString& from, const QString& to, QString* error)
{
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + to;
    return false;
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

// Copies files, folders and links (as links) below `source` into `target`.
bool copyTree(const QString& source, const QString& target, const QStringList& except, QString* error)
{
    if (!QDir().mkpath(target)) {
        *error = QStringLiteral("cannot create ") + target;
        return false;
    }
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (except.contains(entry.fileName()))
            continue;
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink()) {
            if (!QFile::link(entry.symLinkTarget(), to)) {
                *error = QStringLiteral("cannot link ") + to;
                return false;
            }
        } else if (entry.isDir()) {
            if (!copyTree(entry.filePath(), to, {}, error))
                return false;
        } else if (entry.isFile()) {
            QFile::remove(to);
            QFile in(entry.filePath());
            if (!in.copy(to)) {
                *error = entry.filePath() + QStringLiteral(": ") + in.errorString();
                return false;
            }
        }
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);   // never write through a link into another folder
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

struct Move {
    enum Op { MakeDir, Aside, In };
    Op op = In;
    QString from;   // relative to the game folder
    QString to;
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

QJsonObject journalJson(const QString& phase, const QList<Move>& moves)
{
    QJsonArray list;
    for (const Move& m : moves)
        list.append(QJsonObject{{"op", QString::fromLatin1(opName(m.op))}, {"from", m.from}, {"to", m.to}});
    return QJsonObject{{"phase", phase}, {"moves", list}};
}

bool writeJournal(const QString& workDir, const QString& phase, const QList<Move>& moves, QString* error)
{
    return writeFile(workDir + QLatin1Char('/') + kJournal,
                     QJsonDocument(journalJson(phase, moves)).toJson(QJsonDocument::Compact), error);
}

// Undoes, in reverse, every one of the first `count` moves that happened, judged by what
// is on disk (so it serves a live rollback and the replay after a kill alike).
bool undoMoves(const QString& gameFolder, const QList<Move>& moves, int count, QString* error)
{
    const auto abs = [&](const QString& rel) { return gameFolder + QLatin1Char('/') + rel; };
    bool ok = true;
    for (int i = count - 1; i >= 0; --i) {
        const Move& m = moves.at(i);
        switch (m.op) {
        case Move::MakeDir:
            if (isRealDir(abs(m.to)))
                QDir().rmdir(abs(m.to));   // only when empty: anything in it was not ours
            break;
        case Move::Aside:
            if (lexists(abs(m.to))) {
                if (lexists(abs(m.from))) {
                    ok = false;
                    if (error)
                        *error = QStringLiteral("occupied: ") + abs(m.from);
                    ddErr(QStringLiteral("恢复还原失败"), QStringLiteral("occupied: ") + abs(m.from));
                } else if (!plainRename(abs(m.to), abs(m.from), error)) {
                    ok = false;
                    ddErr(QStringLiteral("恢复还原失败"), error ? *error : QString());
                }
            }
            break;
        case Move::In:
            if (!lexists(abs(m.from)) && lexists(abs(m.to))) {
                QDir().mkpath(QFileInfo(abs(m.from)).path());
                if (!plainRename(abs(m.to), abs(m.from), error)) {
                    ok = false;
                    ddErr(QStringLiteral("恢复还原失败"), error ? *error : QString());
                }
            }
            break;
        }
    }
    return ok;
}

QString relativeTo(const QString& root, const QString& path)
{
    return QDir(root).relativeFilePath(path);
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
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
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
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (!lexists(path))
        return true;
    if (!info.isDir())
        return QFile::remove(path);
    // removeRecursively removes links inside as links, never following them.
    return QDir(path).removeRecursively();
}

StageOutcome stage(const Plan& plan, const std::function<void(int, int)>& progress)
{
    StageOutcome outcome;
    const auto failWith = [&](const QString& error) {
        outcome.ok = false;
        outcome.error = error;
        removeTree(plan.workDir);
        return outcome;
    };
    if (!QDir().mkpath(plan.newDir))
        return failWith(QStringLiteral("cannot create ") + plan.newDir);

    // Existing content the staged folder builds on: an overlaid folder, a character folder.
    for (int t = 0; t < plan.targets.size(); ++t) {
        const Target& target = plan.targets.at(t);
        if (target.staged.isEmpty())
            continue;
        QString error;
        const bool made = target.copyFrom.isEmpty() || !isDirOrDirLink(target.copyFrom)
            ? QDir().mkpath(target.staged)
            : copyTree(target.copyFrom, target.staged, target.copyExcept, &error);
        if (!made) {
            ddErr(QStringLiteral("恢复暂存复制失败"), error);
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
                const ExtractResult r = extractTarBz2ToDIr(job.archive, job.dest, {}, job.fileName);
                const bool whole = r.ok && r.skipped.isEmpty();
                if (!whole)
                    ddErr(QStringLiteral("恢复解压失败") + job.archive,
                          r.skipped.isEmpty() ? (r.error.isEmpty() ? r.failed.join(QStringLiteral(", ")) : r.error)
                                              : QStringLiteral("unsafe entries: ") + r.skipped.join(QStringLiteral(", ")));
                int n;
                {
                    QMutexLocker lock(&mutex);
                    if (!whole) {
                        outcome.failedItems << job.item;
                        if (!outcome.failedArchives.contains(job.archive))
                            outcome.failedArchives << job.archive;
                    }
                    n = ++done;
                }
                callStepHook("staged", index);
                if (progress)
                    progress(n, total);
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
            if (!QDir().mkpath(folder) || !writeFile(folder + QLatin1Char('/') + name, bytes, &error)) {
                ddErr(QStringLiteral("恢复暂存写入失败"), error);
                return failWith(error);
            }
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
        const QFileInfoList entries =
            QDir(root + QStringLiteral("/Interface")).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().compare(QLatin1String("AddOns"), Qt::CaseInsensitive) == 0)
                continue;
            aside(QStringLiteral("Interface/") + entry.fileName());
        }
    }
    for (const Target& t : plan.targets) {
        if (t.filesOnly) {
            makeParents(t.relPath + QStringLiteral("/x"));
            if (!t.asideFile.isEmpty())
                aside(t.relPath + QLatin1Char('/') + t.asideFile);
            const QFileInfoList files = QDir(t.staged).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QFileInfo& f : files) {
                if (f.isSymLink())
                    continue;
                const QString rel = t.relPath + QLatin1Char('/') + f.fileName();
                aside(rel);
                moves.append({Move::In, relativeTo(root, f.filePath()), rel});
            }
            continue;
        }
        makeParents(t.relPath);
        aside(t.relPath);
        if (!t.staged.isEmpty() && isRealDir(t.staged))
            moves.append({Move::In, relativeTo(root, t.staged), t.relPath});
    }

    QString error;
    if (!QDir().mkpath(oldDir) || !writeJournal(plan.workDir, QStringLiteral("swapping"), moves, &error)) {
        outcome.error = error.isEmpty() ? QStringLiteral("cannot create ") + oldDir : error;
        removeTree(plan.workDir);
        return outcome;
    }
    const auto abs = [&](const QString& rel) { return root + QLatin1Char('/') + rel; };
    for (int i = 0; i < moves.size(); ++i) {
        const Move& m = moves.at(i);
        bool ok;
        if (m.op == Move::MakeDir) {
            ok = QDir().mkdir(abs(m.to));
            if (!ok)
                error = QStringLiteral("cannot create ") + abs(m.to);
        } else {
            ok = moveRename(abs(m.from), abs(m.to), &error);
        }
        if (!ok) {
            ddErr(QStringLiteral("恢复替换失败"), error);
            outcome.error = error;
            QString undoError;
            outcome.restored = undoMoves(root, moves, i, &undoError);
            if (outcome.restored)
                removeTree(plan.workDir);
            return outcome;
        }
        callStepHook("moved", i);
        if (progress)
            progress(i + 1, moves.size());
    }
    if (!writeJournal(plan.workDir, QStringLiteral("done"), moves, &error))
        ddErr(QStringLiteral("恢复日志写入失败"), error);
    if (!removeTree(plan.workDir))
        ddErr(QStringLiteral("恢复临时目录删除失败"), plan.workDir);
    outcome.ok = true;
    return outcome;
}

bool repairGameFolder(const QString& gameFolder)
{
    // The start-up repair and a run's own may meet on one folder.
    static QMutex repairing;
    QMutexLocker lock(&repairing);
    const QString workDir = gameFolder + QLatin1Char('/') + QLatin1String(kWorkDirName);
    if (!lexists(workDir))
        return true;
    QFile file(workDir + QLatin1Char('/') + kJournal);
    QJsonObject journal;
    if (file.open(QIODevice::ReadOnly))
        journal = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    if (journal.value(QStringLiteral("phase")).toString() == QLatin1String("swapping")) {
        QList<Move> moves;
        for (const QJsonValue& v : journal.value(QStringLiteral("moves")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString op = o.value(QStringLiteral("op")).toString();
            Move m;
            m.op = op == QLatin1String("mkdir") ? Move::MakeDir : op == QLatin1String("aside") ? Move::Aside : Move::In;
            m.from = o.value(QStringLiteral("from")).toString();
            m.to = o.value(QStringLiteral("to")).toString();
            // A journal is ours, but a path leaving the game folder is never followed.
            const auto inside = [](const QString& rel) {
                return rel.isEmpty() || (!QDir::isAbsolutePath(rel) && !QDir::cleanPath(rel).startsWith(QLatin1String("..")));
            };
            if (!inside(m.from) || !inside(m.to)) {
                ddErr(QStringLiteral("恢复日志无效"), workDir);
                return false;
            }
            moves.append(m);
        }
        QString error;
        if (!undoMoves(gameFolder, moves, moves.size(), &error)) {
            ddErr(QStringLiteral("上次恢复还原失败"), error);
            return false;
        }
        errAlert().add(QStringLiteral("上次恢复未完成，已还原原有数据"));
    }
    if (!removeTree(workDir)) {
        ddErr(QStringLiteral("恢复临时目录删除失败"), workDir);
        return false;
    }
    return true;
}

} // namespace zorvu::restore
