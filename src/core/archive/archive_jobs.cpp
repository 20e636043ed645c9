/*
 * Turns scanned game folders into upload packing jobs, and runs pack and unpack batches in the
 * archive work pool. A batch is one shared Batch object held by every job's completion callback.
 * Results go into slots by job position, the notifier gains one per job, and done runs when the
 * finished count reaches the job count. Packing queues every job at once. Unpacking starts up to
 * kMaxUnpacking jobs, and each finished one starts the next. recordItemOf and installItemsOf read
 * service maps into CompressClass items.
 */
#include "core/archive/archive_jobs.h"

#include "core/archive/bz2_blocks.h"
#include "core/archive/bz2_memory.h"
#include "core/background_work.h"
#include "core/files/files.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/log/log.h"
#include "core/notifier.h"
#include "core/when_finished.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace zorvu {

namespace {

// The number of startNextUnpack calls made up front; with 3 jobs, calls 4 to 8 find started == 3
// and return.
constexpr int kMaxUnpacking = 8;

// Counts replies on the interface thread; lives until the last job has reported.
template <typename Job, typename Result>
struct Batch {
    QList<Job> jobs;
    QList<Result> results;
    QPointer<IntNotifier> progress;
    QPointer<QObject> context;
    // Tells "no context given" (done always runs) apart from "context given and since destroyed"
    // (QPointer null, done skipped).
    bool hadContext = false;
    std::function<void(const QList<Result>&)> done;
    int finished = 0;
    // Used only by unpacking: jobs handed to the pool so far, while finished counts replies.
    int started = 0;

    void reply(int index, const Result& result)
    {
        // results was sized to jobs.size() by newJobBatch, so each index lands in its own slot and
        // the list keeps job order whatever order jobs finish in.
        results[index] = result;
        ++finished;
        printConsoleLine(QStringLiteral("任务完成：%1 / %2").arg(finished).arg(jobs.size()));
        if (progress)
            progress->setValue(progress->value() + 1);
        // Each index replies once, so this is reached exactly once per batch and done runs at most
        // once.
        if (finished == jobs.size()) {
            // Walking every heap can take a while after a large batch: not on this thread.
            archive::workPool().start([] { archive::releaseFreedHeap(); });
            printConsoleLine(QStringLiteral("所有任务已完成！"));
            if (done && (!hadContext || context))
                done(results);
        }
    }
};

ExtractResult runUnpack(const UnCompressClass& job)
{
    // When the extractor gives no error text, the logged detail falls back to its failed entries
    // joined by commas.
    ExtractResult result = extractTarBz2ToDIr(job.filePath, job.outputDirPath, job.filePathMatchStr, job.fileName);
    if (!result.ok)
        ddErr(QStringLiteral("解压文件错误") + job.filePath + QStringLiteral(" ") + job.outputDirPath,
              result.error.isEmpty() ? result.failed.join(QStringLiteral(", ")) : result.error);
    return result;
}

using UnpackBatch = Batch<UnCompressClass, ExtractResult>;

void startNextUnpack(const std::shared_ptr<UnpackBatch>& batch)
{
    if (batch->started >= batch->jobs.size())
        return;
    // The counter advances before the work is queued, so the next call takes the following job.
    const int index = batch->started++;
    const UnCompressClass job = batch->jobs.at(index);
    // In the pool the block decoders use: a job whose archive is decoded in parallel lends
    // its slot to them, so jobs and decoders share one budget of cores.
    whenFinished(QtConcurrent::run(&archive::workPool(), [job] { return runUnpack(job); }), nullptr,
                 [batch, index](const ExtractResult& result) {
                     // The next job is queued before this result is reported; after the last job,
                     // this call returns at once because started equals jobs.size().
                     startNextUnpack(batch);
                     batch->reply(index, result);
                 });
}

QString joinPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

template <typename Job, typename Result>
std::shared_ptr<Batch<Job, Result>> newJobBatch(const QList<Job>& jobs, IntNotifier* progress, QObject* context,
                                                 std::function<void(const QList<Result>&)> done)
{
    auto batch = std::make_shared<Batch<Job, Result>>();
    batch->jobs = jobs;
    batch->results.resize(jobs.size());
    batch->progress = progress;
    batch->context = context;
    // Recorded here because the QPointer alone cannot tell a null argument from a destroyed
    // object.
    batch->hadContext = context != nullptr;
    batch->done = std::move(done);
    return batch;
}

// A digest that could not be made is logged and left empty: the job still packs.
void stampJobDigest(CompressClass& job, const QString& md5, const QString& failTitle, const QString& okPrefix)
{
    // An empty digest still leaves the job in place; only the log line differs.
    job.md5 = md5;
    if (job.md5.isEmpty())
        ddErr(failTitle, shownName(job.sourcePath));
    else
        printConsoleLine(okPrefix + job.md5);
}

} // namespace

CompressClass recordItemOf(const QVariantMap& info)
{
    CompressClass item;
    // Missing keys read as 0 or "" through QVariant's defaults; awsKey alone skips
    // nameFromService.
    item.type = info.value(QStringLiteral("type")).toLongLong();
    item.name = nameFromService(info.value(QStringLiteral("name")).toString());
    item.serverName = nameFromService(info.value(QStringLiteral("server_name")).toString());
    item.username = nameFromService(info.value(QStringLiteral("username")).toString());
    item.charName = nameFromService(info.value(QStringLiteral("char_name")).toString());
    item.awsKey = info.value(QStringLiteral("aws_key")).toString();
    return item;
}

std::optional<QList<CompressClass>> installItemsOf(const QVariantMap& share)
{
    const QVariant infos = share.value(QStringLiteral("infos"));
    // A missing "infos" gives an invalid QVariant and so nullopt; an entry that is not a map
    // becomes an item with default fields.
    if (infos.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<CompressClass> items;
    for (const QVariant& entry : infos.toList())
        items << recordItemOf(entry.toMap());
    return items;
}

QJsonObject UnCompressClass::toJson() const
{
    return QJsonObject{{QStringLiteral("filePath"), filePath},
                       {QStringLiteral("outputDirPath"), outputDirPath},
                       {QStringLiteral("filePathMatchStr"), filePathMatchStr},
                       {QStringLiteral("fileName"), fileName}};
}

void compressFolderToTarBz2(const QList<CompressClass>& jobs, IntNotifier* progress, QObject* context,
                            std::function<void(const QList<PackResult>&)> done)
{
    // Returns before any batch exists: done never runs and progress is untouched.
    if (jobs.isEmpty())
        return;
    const auto batch = newJobBatch(jobs, progress, context, std::move(done));
    for (int i = 0; i < jobs.size(); ++i) {
        const CompressClass job = jobs.at(i);
        // The job is captured by value, so the worker never touches the caller's list.
        auto work = [job] {
            // A job may pack into a sub-folder of the run's folder (names shared by two items).
            QDir().mkpath(QFileInfo(job.archivePath).absolutePath());
            PackResult result = packTarBz2(job.sourcePath, job.archivePath, job.maxFileSize, job.packOptions);
            if (!result.ok)
                ddErr(QStringLiteral("压缩文件错误") + job.sourcePath + QStringLiteral(" ") + job.archivePath,
                      result.error);
            return result;
        };
        // The loop index i picks the result slot, so the order in which jobs finish does not
        // matter.
        whenFinished(QtConcurrent::run(&archive::workPool(), work), nullptr,
                     [batch, i](const PackResult& result) { batch->reply(i, result); });
    }
}

void unCompressFiles(const QList<UnCompressClass>& jobs, IntNotifier* progress, QObject* context,
                     std::function<void(const QList<ExtractResult>&)> done)
{
    if (jobs.isEmpty())
        return;
    const auto batch = newJobBatch(jobs, progress, context, std::move(done));
    for (int i = 0; i < kMaxUnpacking; ++i)
        startNextUnpack(batch);
}

QList<CompressClass> buildUploadJobs(const UploadSources& sources)
{
    QList<CompressClass> jobs;
    // Names are joined from folder names, so two items can share one ("A_B" + "C" and
    // "A" + "B_C"). Each later one packs into a numbered sub-folder of its own, as workers
    // run at once; its upload key stays the name. Compared without case for Windows.
    QSet<QString> usedPaths;
    const auto add = [&](CompressClass job) {
        // The archive's own file takes the shown name: a name that is not UTF-8 stays in the
        // job's names and in the archive, and the file reaches the uploader by any means.
        // Names alike once shown are told apart as any others.
        const QString fileName = shownName(job.archiveName);
        job.archivePath = joinPath(sources.tempDir, fileName);
        // With tempDir T, the first "a.tbz" takes T/a.tbz, the second T/1/a.tbz, the third
        // T/2/a.tbz; "A.tbz" collides with "a.tbz" too.
        for (int n = 1; usedPaths.contains(job.archivePath.toCaseFolded()); ++n)
            job.archivePath = joinPath(joinPath(sources.tempDir, QString::number(n)), fileName);
        usedPaths.insert(job.archivePath.toCaseFolded());
        jobs << job;
    };

    for (const Addons& addon : sources.addons) {
        // A source that is not a folder yields no job at all.
        if (!nativefs::isFolder(addon.path))
            continue;
        CompressClass job;
        job.type = 1;
        job.sourcePath = addon.path;
        job.archiveName = QStringLiteral("addons_") + addon.dirname + QStringLiteral(".tbz");
        job.name = addon.dirname;
        job.version = addon.version;
        // Add-ons and textures take a digest of the whole folder; fonts take one of their single
        // file.
        stampJobDigest(job, calculateDirMD5(addon.path), QStringLiteral("插件生成md5"), QStringLiteral("插件的MD5="));
        add(job);
    }

    const QString accountRoot = sources.clientFolder + QStringLiteral("/WTF/Account");
    for (const WtfAccount& account : sources.accounts) {
        // An unticked account is skipped whole, servers and characters included.
        if (!account.selected)
            continue;
        const QString accountPath = joinPath(accountRoot, account.name);
        const QString savedVariables = joinPath(accountPath, QStringLiteral("SavedVariables"));
        if (nativefs::isFolder(savedVariables)) {
            CompressClass job;
            job.type = 2;
            job.sourcePath = savedVariables;
            job.archiveName = QStringLiteral("wtf_") + account.name + QStringLiteral("_SavedVariables.tbz");
            job.maxFileSize = 50000000;
            job.username = account.name;
            add(job);
        }
        const QString macros = joinPath(accountPath, QStringLiteral("macros-cache.txt"));
        if (nativefs::isFile(macros)) {
            CompressClass job;
            job.type = 6;
            job.sourcePath = macros;
            job.archiveName = QStringLiteral("wtf_") + account.name + QStringLiteral("_macros_cache.tbz");
            job.maxFileSize = 50000000;
            job.username = account.name;
            add(job);
        }
        for (const WtfAccountServer& server : account.servers) {
            for (const QString& character : server.characters) {
                // Character folders sit under account/server/character; each listed character must
                // still exist as a folder.
                const QString characterPath = joinPath(joinPath(accountPath, server.name), character);
                if (!nativefs::isFolder(characterPath))
                    continue;
                CompressClass job;
                job.type = 3;
                job.sourcePath = characterPath;
                job.archiveName = QStringLiteral("wtf_%1_%2_%3.tbz").arg(account.name, server.name, character);
                job.maxFileSize = 50000000;
                job.name = character;
                job.username = account.name;
                job.serverName = server.name;
                job.charName = character;
                add(job);
            }
        }
    }

    for (const QFileInfo& texture : sources.textures) {
        if (!nativefs::isFolder(texture.filePath()))
            continue;
        CompressClass job;
        job.type = 4;
        job.sourcePath = texture.filePath();
        job.name = texture.fileName();
        job.archiveName = QStringLiteral("textures_") + job.name + QStringLiteral(".tbz");
        stampJobDigest(job, calculateDirMD5(job.sourcePath), QStringLiteral("插件生成md5"), QStringLiteral("插件的MD5="));
        add(job);
    }

    for (const QFileInfo& font : sources.fonts) {
        // Fonts must be plain files, unlike the folder-based textures above.
        if (!nativefs::isFile(font.filePath()))
            continue;
        CompressClass job;
        job.type = 5;
        job.sourcePath = font.filePath();
        job.name = font.fileName();
        job.archiveName = QStringLiteral("fonts_") + job.name + QStringLiteral(".tbz");
        stampJobDigest(job, calculateMD5(job.sourcePath), QStringLiteral("生成md5"), QStringLiteral("字体的MD5="));
        add(job);
    }
    return jobs;
}

QFuture<QList<CompressClass>> uploadJobsAsync(const UploadSources& sources)
{
    // sources is captured by value, so the background build works on its own copy of the lists.
    return runInBackground([sources] { return buildUploadJobs(sources); });
}

} // namespace zorvu
