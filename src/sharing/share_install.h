#pragma once

#include "core/archive/archive_jobs.h"
#include "core/gamedata/game_scan.h"
#include "core/restore/restore_engine.h"
#include "core/restore/run_status.h"
#include "ui/content_dialog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace zorvu {

class BackupGroupTable;
class CheckBox;
class IntNotifier;

namespace share {

// Raised by 1 at every change of a local account's tick; an open account bubble redraws on it.
IntNotifier& installCounter();

// The rows of the install table.
enum class InstallRow { Addons = 0, Wtf = 1, Textures = 2, Fonts = 3 };
inline constexpr std::array<InstallRow, 4> kInstallRows{InstallRow::Addons, InstallRow::Wtf, InstallRow::Textures,
                                                       InstallRow::Fonts};

// The install of a shared configuration without widgets: the group ticks, the local
// accounts that receive the share's account and character settings (scanned once, off the
// interface thread), the checks, the download count on the service, then the restore
// engine, which stages everything and swaps it in only once every archive has unpacked.
// The engine owns the run: going away only tells it to cancel.
class InstallController : public QObject {
    Q_OBJECT
public:
    InstallController(QList<CompressClass> items, qint64 shareId, QObject* parent = nullptr);
    ~InstallController() override;

    const QList<CompressClass>& items() const { return m_items; }
    qint64 shareId() const { return m_shareId; }

    // The first scan of the local accounts has ended.
    bool isLoaded() const { return m_loaded; }
    // Items of the row's kind (1, 3, 4, 5) and their names; the WTF row lists the local
    // accounts instead.
    int count(InstallRow row) const;
    QStringList names(InstallRow row) const;

    bool isTicked(InstallRow row) const { return m_ticked[int(row)]; }
    bool canTick(InstallRow row) const;
    void setTicked(InstallRow row, bool on);

    const QList<WtfAccount>& localAccounts() const { return m_local; }
    int selectedAccounts() const;
    void setAccountSelected(int account, bool on);

    bool backupFirst() const { return m_backupFirst; }
    void setBackupFirst(bool on);

    // The client path of the client version type current at opening ("" when none).
    const QString& gamePath() const { return m_gamePath; }

    QString mainStatus() const;
    QString status(InstallRow row) const { return m_status.group(int(row)); }
    bool canInstall() const;
    bool canCancel() const { return m_cancelEnabled; }
    // The install button was pressed and passed its checks; the choices are fixed since.
    bool hasStarted() const { return m_started; }

    // The engine's request for the current ticks and accounts.
    RestoreRequest request() const;

    // The install button.
    void start();
    // Escape: tells the run (or the count call's answer) to stop; nothing later starts.
    void abandon();
    RestoreRun* run() const { return m_run; }

signals:
    void changed();
    void mainStatusChanged(const QString& status);
    // The install completed.
    void succeeded();

private:
    int kindCount(int kind) const;
    void setMainStatus(const QString& status);
    void runEngine();
    void onPhase(RestorePhase phase);
    void onProgress(RestorePhase phase, int done, int total);
    void onFinished(const RestoreResult& result);

    QList<CompressClass> m_items;
    qint64 m_shareId;
    int m_clientVersionType;
    QString m_gamePath;
    std::array<bool, 4> m_ticked{};
    QList<WtfAccount> m_local;
    bool m_loaded = false;
    bool m_backupFirst = true;
    RunStatus m_status;
    bool m_installDisabled = false;
    bool m_cancelEnabled = true;
    bool m_started = false;
    bool m_abandoned = false;
    QPointer<RestoreRun> m_run;
};

// Installs a shared configuration: the user picks the groups and the local accounts, then
// follows the run. The callback hears true once the install completed and false after
// "Cancel"; Escape closes the dialog at any time without a word (a run under way stops at
// its next step, or completes a swap it has begun).
class InstallDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    InstallDialog(QWidget* owner, Callback callback, QList<CompressClass> items, qint64 shareId);
    ~InstallDialog() override;

    InstallController* controller() const { return m_controller; }
    BackupGroupTable* table() const { return m_table; }
    CheckBox* backupFirstTick() const { return m_backupFirst; }
    QLabel* hintLabel() const { return m_hint; }
    QPushButton* installButton() const;
    QPushButton* cancelButton() const;

    static constexpr int kWidth = 760;

protected:
    void escapePressed() override;

private:
    void refresh();
    void finish(bool installed);

    Callback m_callback;
    InstallController* m_controller;
    BackupGroupTable* m_table;
    CheckBox* m_backupFirst;
    QLabel* m_hint;
    bool m_answered = false;
};

} // namespace share

} // namespace zorvu
