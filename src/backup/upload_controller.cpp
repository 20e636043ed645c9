/*
 * Runs one cloud upload as a chain of asynchronous steps, each started from the previous one's
 * callback: lease and empty the temporary folder, build the packing jobs group by group, pack
 * them, get a signed upload address per job (asking again one by one for any left empty), upload
 * every archive, then save the record and emit saved. m_stopped, set by stop, the destructor or a
 * failed upload, is checked at the step boundaries so a late callback goes no further. load
 * recomputes the sizes after every choice change, and the folder hold travels along the chain
 * until it is let go.
 */
#include "backup/upload_controller.h"

#include "core/background_work.h"
#include "core/files/files.h"
#include "core/files/native_names.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/presigned_upload.h"
#include "core/net/storage_calls.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "core/when_finished.h"

#include <QHash>
#include <QPointer>

#include <optional>
#include <utility>

namespace zorvu {

namespace {

const QString kUploadIdle = QStringLiteral("开始上传");

// The time source for the run's time key; setClock replaces it for every controller in the
// process.
UploadController::Clock& clock()
{
    static UploadController::Clock c = [] { return QDateTime::currentDateTime(); };
    return c;
}

// A signing call without result ends the run where it is (busy stays on: the user closes
// the dialog); the reason goes to the log.
bool wasSigned(const ServiceResult<PostUploadSignResp>& reply)
{
    // Only the presence of data counts; otherwise a transport failure logs its error, a refused
    // call its code and message.
    if (reply.data)
        return true;
    ddErr(QStringLiteral("upload_sign"),
          reply.failed ? reply.error : QStringLiteral("code %1 %2").arg(reply.code).arg(reply.msg));
    return false;
}

// The key a job is signed under, and by which the reply names it.
QString uploadKey(const CompressClass& job)
{
    return nameForService(job.archiveName);
}

// The first two jobs signed under one key, if any.
std::optional<std::pair<int, int>> sharedUploadKey(const QList<CompressClass>& jobs)
{
    // Jobs keyed a, b, a give the pair (0, 2); the first index seen per key is remembered.
    QHash<QString, int> first;
    for (int i = 0; i < jobs.size(); ++i) {
        const QString key = uploadKey(jobs[i]);
        if (const auto it = first.constFind(key); it != first.constEnd())
            return std::make_pair(it.value(), i);
        first.insert(key, i);
    }
    return std::nullopt;
}

// Copies the three signed fields the later steps read: the key, the upload address and the value
// passed to the upload.
void take(CompressClass& job, const PostUploadSignRespBody& item)
{
    job.awsKey = item.awsKey;
    job.preSignURL = item.preSignURL;
    job.md5Root = item.md5Root;
}

} // namespace

// Created on first use and kept for the process, as recoverCounter is.
IntNotifier& wtfCounter()
{
    static IntNotifier* counter = new IntNotifier(0);
    return *counter;
}

UploadController::UploadController(UploadContent content, QObject* parent)
    : QObject(parent),
      m_content(std::move(content)),
      m_buttonText(kUploadIdle),
      m_clientVersionType(currentClientVersionType())
{
    // All four groups start with the waiting text.
    m_status.fill(QStringLiteral("等待上传"));
    // Sizes and totals follow the initial ticks at once.
    load();
}

UploadController::~UploadController()
{
    // Whatever is still under way finds no one to go on with.
    m_stopped = true;
}

void UploadController::setClock(Clock c)
{
    // Passing an empty clock brings back the current time.
    clock() = c ? std::move(c) : Clock([] { return QDateTime::currentDateTime(); });
}

void UploadController::setTicked(BackupGroup group, bool on)
{
    m_ticked[index(group)] = on;
    load();
    emit changed();
}

void UploadController::setAccountSelected(int account, bool on)
{
    if (account < 0 || account >= m_content.wtf.accounts.size())
        return;
    m_content.wtf.accounts[account].selected = on;
    // Raised at every call, even when the selection did not change.
    wtfCounter().setValue(wtfCounter().value() + 1);
    load();
    emit changed();
}

// An unticked group counts 0; the account settings add only selected accounts, so accounts of 10,
// 20 and 5 with the first two selected give 30 when that group is ticked.
void UploadController::load()
{
    m_size[index(BackupGroup::Addons)] = isTicked(BackupGroup::Addons) ? m_content.addonsSize : 0;
    m_tickedAccounts = 0;
    qint64 wtfSize = 0;
    for (const WtfAccount& account : m_content.wtf.accounts) {
        if (account.selected) {
            ++m_tickedAccounts;
            wtfSize += account.size;
        }
    }
    m_size[index(BackupGroup::Wtf)] = isTicked(BackupGroup::Wtf) ? wtfSize : 0;
    m_size[index(BackupGroup::Textures)] = isTicked(BackupGroup::Textures) ? m_content.texturesSize : 0;
    m_size[index(BackupGroup::Fonts)] = isTicked(BackupGroup::Fonts) ? m_content.fontsSize : 0;
    m_total = 0;
    for (qint64 s : m_size)
        m_total += s;
}

void UploadController::setStatus(BackupGroup group, const QString& text)
{
    m_status[index(group)] = text;
    emit changed();
}

void UploadController::setButtonText(const QString& text)
{
    m_buttonText = text;
    emit changed();
}

void UploadController::failStart(const QString& error)
{
    // The dialog keeps its state: the user reads the notice and cancels.
    errAlert().add(error);
    ddErr(QStringLiteral("恢复备份错误"), error);
    // Letting go of the hold lets a waiting run use the folder; with no hold held this does
    // nothing.
    m_hold.reset();
}

void UploadController::startCompressUpload()
{
    if (m_busy)
        return;
    load();
    // load runs first so the total matches the current ticks; the limit is checked before busy is
    // set, so the user can untick and retry.
    if (m_total > kMaxTotal) {
        errAlert().add(QStringLiteral("无法上传，总大小不可大于1500M"));
        return;
    }
    m_busy = true;
    m_jobs.clear();
    setButtonText(QStringLiteral("压缩中..."));

    m_folder = getBackupTempDir();
    if (m_folder.isEmpty()) {
        failStart(QStringLiteral("无法创建备份临时文件夹"));
        return;
    }
    // An earlier run's packing workers may still be writing here: wait for them.
    FolderLease::acquire(m_folder, this, [this](FolderLease::Hold hold) {
        m_hold = std::move(hold);
        // Stopped while waiting: the hold goes at once so the next waiter can proceed.
        if (m_stopped) {
            m_hold.reset();
            return;
        }
        emptyFolder();
    });
}

void UploadController::emptyFolder()
{
    const QString folder = m_folder;
    // Runs off the interface thread on a copy of the path, never touching the controller.
    auto work = [folder] { return deleteDirectoryPath(folder) && createDirectoryPath(folder); };
    QPointer<UploadController> self(this);
    // Not bound to this object: the hold must be let go on this thread even when the
    // dialog is gone by then.
    whenFinished(runInBackground(work), nullptr, [self, hold = m_hold](bool ok) {
        if (!self || self->m_stopped)
            return;
        if (!ok) {
            self->failStart(QStringLiteral("无法清空备份临时文件夹: ") + self->m_folder);
            return;
        }
        self->buildGroup(0);
    });
}

UploadSources UploadController::sourcesFor(BackupGroup group) const
{
    UploadSources sources;
    sources.clientFolder = currentClientFolder();
    sources.tempDir = m_folder;
    switch (group) {
    case BackupGroup::Addons:
        // Null add-on references are left out.
        for (const AddonsRef& addon : m_content.addons)
            if (addon)
                sources.addons << *addon;
        break;
    case BackupGroup::Wtf: sources.accounts = m_content.wtf.accounts; break;
    case BackupGroup::Textures: sources.textures = m_content.textures; break;
    case BackupGroup::Fonts: sources.fonts = m_content.fonts; break;
    }
    return sources;
}

void UploadController::buildGroup(int group)
{
    // A stop between groups lets the folder go before anything is packed.
    if (m_stopped) {
        m_hold.reset();
        return;
    }
    if (group >= int(kBackupGroups.size())) {
        startPacking();
        return;
    }
    const BackupGroup g = kBackupGroups[group];
    // A group of size zero, unticked or empty, gets a blank status and is skipped.
    if (size(g) < 1) {
        setStatus(g, QString());
        buildGroup(group + 1);
        return;
    }
    setStatus(g, QStringLiteral("正在压缩"));
    whenFinished(uploadJobsAsync(sourcesFor(g)), this, [this, group](const QList<CompressClass>& jobs) {
        m_jobs += jobs;
        buildGroup(group + 1);
    });
}

void UploadController::startPacking()
{
    // Nothing to pack: the controller goes back to idle and lets the folder go.
    if (m_jobs.isEmpty()) {
        m_hold.reset();
        m_busy = false;
        setButtonText(kUploadIdle);
        return;
    }
    // The service files an archive by its key: of two items under one key, one would be
    // lost while the upload reported success. Names joined with "_" can meet that way.
    if (const auto clash = sharedUploadKey(m_jobs)) {
        // Items are named relative to the client folder when they lie inside it, so the notice
        // stays short.
        const QString folder = currentClientFolder() + QLatin1Char('/');
        const auto itemText = [&folder](const CompressClass& job) {
            const QString path = job.sourcePath.startsWith(folder) ? job.sourcePath.mid(folder.size()) : job.sourcePath;
            return shownName(path);
        };
        errAlert().add(QStringLiteral("无法上传：%1 与 %2 在云端同名，请取消勾选其中一项后重试")
                           .arg(itemText(m_jobs[clash->first]), itemText(m_jobs[clash->second])));
        m_jobs.clear();
        m_hold.reset();
        m_busy = false;
        m_status.fill(QStringLiteral("等待上传"));
        setButtonText(kUploadIdle);
        return;
    }
    // Each run gets a fresh counter; deleting the old one drops its connection so stale progress
    // cannot reach this run.
    delete m_progress;
    m_progress = new IntNotifier(0, this);
    connect(m_progress, &IntNotifier::valueChanged, this, &UploadController::onPackProgress);
    // The hold goes with the workers: it ends when the last of them has written.
    FolderLease::Hold hold = std::move(m_hold);
    // The empty callback holds the lease only by capturing it, until the packing ends.
    compressFolderToTarBz2(m_jobs, m_progress, nullptr, [hold](const QList<PackResult>&) {});
}

void UploadController::onPackProgress(int value)
{
    printConsoleLine(QStringLiteral("Counter changed to %1").arg(value));
    setButtonText(QStringLiteral("压缩进度 (%1/%2)").arg(value).arg(m_jobs.size()));
    // Three jobs finish packing when the counter reaches 3, which moves on to signing.
    if (value == m_jobs.size()) {
        printConsoleLine(QStringLiteral("全部压缩完毕"));
        startUploadAws();
    }
}

void UploadController::startUploadAws()
{
    if (m_stopped)
        return;
    // Groups that took no part get a blank status.
    for (BackupGroup g : kBackupGroups)
        m_status[index(g)] = size(g) != 0 ? QStringLiteral("上传中") : QString();
    emit changed();
    // One key for all jobs of the run, reused by resign for the jobs signed again.
    m_timeKey = clock()().toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    QList<PostUploadSignReq> requests;
    for (const CompressClass& job : m_jobs)
        requests.append({m_timeKey, uploadKey(job), job.md5});
    httpBackupUploadSign(requests, this, [this](const ServiceResult<PostUploadSignResp>& reply) {
        if (!wasSigned(reply) || m_stopped)
            return;
        // Each reply entry serves only one job; a job with no matching entry keeps an empty
        // address for resign.
        PostUploadSignResp remaining = *reply.data;
        for (CompressClass& job : m_jobs) {
            const QString key = uploadKey(job);
            for (int i = 0; i < remaining.size(); ++i) {
                if (remaining[i].key == key) {
                    take(job, remaining[i]);
                    remaining.removeAt(i);
                    break;
                }
            }
        }
        setButtonText(QStringLiteral("上传中..."));
        resign(0);
    });
}

void UploadController::resign(int from)
{
    int job = from;
    // Skips the jobs that already have an address.
    while (job < m_jobs.size() && !m_jobs[job].preSignURL.isEmpty())
        ++job;
    if (job >= m_jobs.size()) {
        startUploads();
        return;
    }
    printConsoleLine(QStringLiteral("有空白凭证，重新获取一下"));
    // The repeat request for one job sends no checksum.
    const QList<PostUploadSignReq> request{{m_timeKey, uploadKey(m_jobs[job]), QString()}};
    httpBackupUploadSign(request, this, [this, job](const ServiceResult<PostUploadSignResp>& reply) {
        if (!wasSigned(reply) || m_stopped)
            return;
        CompressClass& j = m_jobs[job];
        if (!reply.data->isEmpty())
            take(j, reply.data->first());
        // Still unsigned: the chain stops here with a notice and busy stays on.
        if (j.preSignURL.isEmpty()) {
            dd(j.archivePath);
            errAlert().add(QStringLiteral("上传凭证获取失败，请重试"));
            return;
        }
        // Continues from the job after this one, so every job is checked once.
        resign(job + 1);
    });
}

void UploadController::startUploads()
{
    printConsoleLine(QStringLiteral("在这里上传到服务器1"));
    // All uploads start together; completions are counted in onUploaded.
    m_uploadCount = 0;
    for (const CompressClass& job : m_jobs)
        uploadFileToPreSignedUrl(job.archivePath, job.preSignURL, this,
                                 [this](bool stored) { onUploaded(stored); }, int(job.md5Root));
}

void UploadController::onUploaded(bool stored)
{
    ++m_uploadCount;
    printConsoleLine(QStringLiteral("上传回调:%1").arg(m_uploadCount));
    // One failed upload stops the run; completions still arriving end at the m_stopped check.
    if (!stored) {
        m_stopped = true;
        setButtonText(QStringLiteral("上传失败"));
        errAlert().add(QStringLiteral("上传文件失败，请关闭页面后重试"));
        return;
    }
    if (m_stopped)
        return;
    setButtonText(QStringLiteral("上传进度 (%1/%2)").arg(m_uploadCount).arg(m_jobs.size()));
    // The record is saved only once every upload has reported.
    if (m_uploadCount == m_jobs.size())
        addToDb();
}

void UploadController::addToDb()
{
    if (m_stopped)
        return;
    printConsoleLine(QStringLiteral("全部上传完毕"));
    setButtonText(QStringLiteral("数据确认中"));
    SaveReq record;
    record.clientVersionId = m_clientVersionType;
    for (const CompressClass& job : m_jobs)
        record.infos.append({int(job.type), job.awsKey, nameForService(job.name), nameForService(job.serverName),
                             nameForService(job.username), nameForService(job.charName), job.version});
    httpBackupSave(record, this, [this](const SaveOutcome& outcome) {
        if (!outcome.saved) {
            // The dialog stays at this step; only cancel leaves it.
            if (!outcome.shown)
                errAlert().add(outcome.error);
            return;
        }
        if (m_stopped)
            return;
        emit saved();
    });
}

void UploadController::stop()
{
    // Only the flag is set; work under way runs on, and each step checks it before continuing.
    m_stopped = true;
}

} // namespace zorvu
