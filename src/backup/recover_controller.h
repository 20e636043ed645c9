#pragma once

#include "backup/upload_controller.h"
#include "core/archive/archive_jobs.h"
#include "core/restore/restore_engine.h"
#include "core/restore/run_status.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>

namespace zorvu {

class IntNotifier;

// Raised by 1 at every change of an account's tick in the restore dialog; its account list
// redraws on it.
IntNotifier& recoverCounter();

// The restore dialog's state without widgets: the ticks and accounts chosen from one
// backup's items, the statuses the dialog shows, and the run of the process-wide restore
// engine that carries the restore out. The engine owns the run: closing the dialog only
// tells it to cancel, and it finishes or rolls back what it began.
class RecoverController : public QObject {
    Q_OBJECT
public:
    RecoverController(QList<CompressClass> items, int clientVersionType, QObject* parent = nullptr);
    ~RecoverController() override;

    const QList<CompressClass>& items() const { return m_items; }
    int clientVersionType() const { return m_clientVersionType; }

    // Names of a group's items (add-ons, textures, fonts); for the account settings the
    // account names.
    QStringList names(BackupGroup group) const;
    // Items of the group's kind (kind 1, 4 or 5); for the account settings the accounts.
    int count(BackupGroup group) const;

    bool isTicked(BackupGroup group) const { return m_ticked[index(group)]; }
    // A group without items keeps its tick off.
    bool canTick(BackupGroup group) const { return count(group) > 0; }
    void setTicked(BackupGroup group, bool on);
    // Accounts: the distinct accounts of the character-folder items, each with its tick.
    const QList<QPair<QString, bool>>& accounts() const { return m_accounts; }
    int tickedAccounts() const;
    void setAccountTicked(int account, bool on);

    bool backupFirst() const { return m_backupFirst; }
    void setBackupFirst(bool on);

    // The client path of the backup's client version type, read again at every call.
    QString gamePath() const;

    // What the dialog shows.
    QString mainStatus() const;
    QString status(BackupGroup group) const { return m_status.group(index(group)); }
    // The main button is enabled while not busy (and a game path is set).
    bool isBusy() const;
    bool canCancel() const { return m_cancelEnabled; }

    // The engine's request for the current ticks.
    RestoreRequest request() const;

    // The main button: starts the run, or raises the notice when nothing is selected.
    void start();
    // "取消": tells the engine, whatever phase the run is in. Refused (false) while the run
    // swaps its targets in.
    bool cancel();
    RestoreRun* run() const { return m_run; }
    // The main button started a run; the choices are fixed from then on.
    bool hasStarted() const { return m_started; }

signals:
    void changed();
    void mainStatusChanged(const QString& status);
    // The restore completed.
    void succeeded();

private:
    static int index(BackupGroup g) { return int(g); }
    void setMainStatus(const QString& status);
    void onPhase(RestorePhase phase);
    void onProgress(RestorePhase phase, int done, int total);
    void onFinished(const RestoreResult& result);

    QList<CompressClass> m_items;
    int m_clientVersionType;
    std::array<bool, 4> m_ticked{};
    RunStatus m_status;
    QList<QPair<QString, bool>> m_accounts;
    bool m_backupFirst = true;
    bool m_busy = false;
    bool m_started = false;
    bool m_cancelEnabled = true;
    bool m_cancelled = false;
    QPointer<RestoreRun> m_run;
};

} // namespace zorvu
