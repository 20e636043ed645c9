#pragma once

#include "backup/folder_lease.h"
#include "core/archive/archive_jobs.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"

#include <QDateTime>
#include <QFileInfoList>
#include <QObject>

#include <array>
#include <functional>

namespace zorvu {

class IntNotifier;

// The four content groups of a backup, in the order they are packed and shown.
enum class BackupGroup { Addons = 0, Wtf = 1, Textures = 2, Fonts = 3 };
inline constexpr std::array<BackupGroup, 4> kBackupGroups{BackupGroup::Addons, BackupGroup::Wtf,
                                                           BackupGroup::Textures, BackupGroup::Fonts};

// What the backup page scanned, with the sizes it measured (bytes).
struct UploadContent {
    AddonsList addons;
    qint64 addonsSize = 0;
    QFileInfoList fonts;
    qint64 fontsSize = 0;
    QFileInfoList textures;
    qint64 texturesSize = 0;
    Wtf wtf;   // each account's size filled, its `selected` on at first
};

// Raised by 1 at every change of an account's tick; the account list redraws on it.
IntNotifier& wtfCounter();

// One cloud backup from choice to saved record, without widgets: the upload dialog shows
// its state and forwards the user's presses. The steps of a run (size test and a clean
// temporary folder, packing, signing and uploads, saving) follow one another through
// replies; every step checks `stopped` first, so a cancel ends the run at the next step
// while work under way finishes. Digests, folder work and packing run off this thread.
class UploadController : public QObject {
    Q_OBJECT
public:
    // Most a backup may hold: 1500 MiB.
    static constexpr qint64 kMaxTotal = 1572864000;

    explicit UploadController(UploadContent content, QObject* parent = nullptr);
    ~UploadController() override;

    // The clock of the time key sent with the signing call; tests fix it.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    const UploadContent& content() const { return m_content; }

    // Ticks. A group tick off leaves the group out, whatever its accounts' ticks.
    bool isTicked(BackupGroup group) const { return m_ticked[index(group)]; }
    void setTicked(BackupGroup group, bool on);
    void setAccountSelected(int account, bool on);

    // `_load`: the sizes, the ticked-account count and the total as the ticks stand.
    void load();
    qint64 size(BackupGroup group) const { return m_size[index(group)]; }
    int tickedAccounts() const { return m_tickedAccounts; }
    qint64 total() const { return m_total; }

    QString status(BackupGroup group) const { return m_status[index(group)]; }
    QString buttonText() const { return m_buttonText; }
    bool isBusy() const { return m_busy; }
    bool isStopped() const { return m_stopped; }
    int clientVersionType() const { return m_clientVersionType; }
    const QList<CompressClass>& jobs() const { return m_jobs; }

    // The start button: the size test, then the run.
    void startCompressUpload();
    // "取消": no later step of a run starts. Work under way finishes.
    void stop();

    // The run's steps after packing; public for the dialog's tests only in so far as they
    // are the Part of the run a reply starts.
    void startUploadAws();
    void addToDb();

signals:
    // Anything shown changed.
    void changed();
    // The record was saved.
    void saved();

private:
    static int index(BackupGroup group) { return int(group); }
    void setStatus(BackupGroup group, const QString& text);
    void setButtonText(const QString& text);
    void failStart(const QString& error);
    void emptyFolder();
    void buildGroup(int group);
    void startPacking();
    void onPackProgress(int value);
    void resign(int job);
    void startUploads();
    void onUploaded(bool stored);
    UploadSources sourcesFor(BackupGroup group) const;

    UploadContent m_content;
    std::array<bool, 4> m_ticked{true, true, true, true};
    std::array<qint64, 4> m_size{};
    std::array<QString, 4> m_status;
    int m_tickedAccounts = 0;
    qint64 m_total = 0;
    bool m_busy = false;
    bool m_stopped = false;
    QString m_buttonText;
    int m_clientVersionType = 0;

    QString m_folder;
    FolderLease::Hold m_hold;
    QList<CompressClass> m_jobs;
    IntNotifier* m_progress = nullptr;
    QString m_timeKey;
    int m_uploadCount = 0;
};

} // namespace zorvu
