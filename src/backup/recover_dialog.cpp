/*
 * Builds the restore dialog around a RecoverController it owns and mirrors the controller's state
 * into a group table, the back-up-first tick and two buttons. User input goes to the controller;
 * every controller change, and every account-tick change through recoverCounter, calls refresh,
 * which rewrites the whole view from the controller. The dialog answers once: finish closes it and
 * calls back, with true from the controller's succeeded signal or false from a cancel the
 * controller accepts.
 */
#include "backup/recover_dialog.h"

#include "ui/backup_group_table.h"
#include "core/notifier.h"
#include "ui/combo_box.h"

#include <QPushButton>

namespace zorvu {

namespace {

// Table rows, in the order of the groups.
const QString kTitles[] = {QStringLiteral("插件"), QStringLiteral("WTF配置"), QStringLiteral("材质"),
                           QStringLiteral("字体")};
// One caption per row, in the same group order as kTitles.
const QString kCaptions[] = {QStringLiteral("恢复备份的所有插件"), QStringLiteral("恢复备份的 WTF/Account 配置"),
                             QStringLiteral("恢复备份的材质文件"), QStringLiteral("恢复备份的字体文件")};

} // namespace

// The controller is a child of the dialog, so it dies with it and its destructor cancels a run
// still going.
RecoverDialog::RecoverDialog(QWidget* owner, Callback callback, QList<CompressClass> items, int clientVersionType)
    : ContentDialog(owner),
      m_callback(std::move(callback)),
      m_owner(owner),
      m_controller(new RecoverController(std::move(items), clientVersionType, this)),
      m_table(new BackupGroupTable(QStringLiteral("恢复内容"), QString(), QStringLiteral("状态"))),
      m_backupFirst(new CheckBox(QStringLiteral("恢复前备份本地")))
{
    setObjectName(QStringLiteral("recoverDialog"));
    setPanelSize(kWidth, QSize(kWidth, QWIDGETSIZE_MAX));

    // Row i is the group with value i, which is how later calls address rows by int(group).
    for (int i = 0; i < 4; ++i)
        m_table->addRow(kTitles[i], kCaptions[i]);
    setContentWidget(backupDialogBody(QStringLiteral("download"), QStringLiteral("请选择恢复内容"), m_table, devicePixelRatioF()));

    // The account-settings row gets no item names here; refresh fills its entries with the
    // accounts.
    for (BackupGroup g : {BackupGroup::Addons, BackupGroup::Textures, BackupGroup::Fonts})
        m_table->setNames(int(g), m_controller->names(g));
    for (BackupGroup g : kBackupGroups)
        m_table->setTickEnabled(int(g), m_controller->canTick(g));

    m_backupFirst->setObjectName(QStringLiteral("backupFirstTick"));
    setFooterWidget(m_backupFirst);
    // The primary button starts with the controller's main text, which is the no-game-path text
    // when no path is set.
    setBackupDialogButtons(this, QStringLiteral("取消"), m_controller->mainStatus());

    // Close goes through cancel, so it can be refused like Escape.
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            m_controller->start();
        else if (which == Result::Close)
            cancel();
    });
    // The account-settings row's entries are accounts, so their ticks go to setAccountTicked while
    // row ticks go to setTicked.
    connectBackupTicks(
        m_table, this, int(BackupGroup::Wtf),
        [this](int row, bool on) { m_controller->setTicked(kBackupGroups[row], on); },
        [this](int entry, bool on) { m_controller->setAccountTicked(entry, on); });
    // refresh writes the tick back under a signal blocker, so this connection only carries the
    // user's own toggles.
    connect(m_backupFirst, &CheckBox::toggled, m_controller, &RecoverController::setBackupFirst);
    connect(m_controller, &RecoverController::changed, this, &RecoverDialog::refresh);
    connect(&recoverCounter(), &IntNotifier::valueChanged, this, &RecoverDialog::refresh);
    connect(m_controller, &RecoverController::succeeded, this, [this] { finish(true); });
    refresh();
}

RecoverDialog::~RecoverDialog() = default;

RecoverDialog* RecoverDialog::showFor(QWidget* owner, Callback callback, QList<CompressClass> items,
                                      int clientVersionType)
{
    // Without an owner nothing opens and the caller gets null.
    if (!owner)
        return nullptr;
    auto* dialog = new RecoverDialog(owner, std::move(callback), std::move(items), clientVersionType);
    dialog->openOnce();
    return dialog;
}

QPushButton* RecoverDialog::startButton() const
{
    return button(Result::Primary);
}

QPushButton* RecoverDialog::cancelButton() const
{
    return button(Result::Close);
}

void RecoverDialog::escapePressed()
{
    cancel();
}

void RecoverDialog::cancel()
{
    // A refusal from the controller, as during the swap, keeps the dialog open.
    if (m_answered || !m_controller->cancel())
        return;
    finish(false);
}

void RecoverDialog::finish(bool restored)
{
    // Guards against both a success and a cancel answering.
    if (m_answered)
        return;
    m_answered = true;
    // The dialog closes before the callback runs.
    done(restored ? Result::Primary : Result::Close);
    // The list that asked hears the answer only while it is there.
    if (m_callback && m_owner)
        m_callback(restored);
}

void RecoverDialog::refresh()
{
    const RecoverController* c = m_controller;
    // Read once so the loop and the start button use the same answer.
    const bool busy = c->isBusy();
    for (BackupGroup g : kBackupGroups) {
        const int row = int(g);
        m_table->setTicked(row, c->isTicked(g));
        // The ticks stay as they are once the run has begun.
        m_table->setTickEnabled(row, c->canTick(g) && !c->hasStarted());
        m_table->setStatus(row, c->status(g));
    }
    for (BackupGroup g : {BackupGroup::Addons, BackupGroup::Textures, BackupGroup::Fonts})
        m_table->setCount(int(g), QString::number(c->count(g)));
    // With two of three accounts ticked the count reads "2/3".
    m_table->setCount(int(BackupGroup::Wtf),
                      QStringLiteral("%1/%2").arg(c->tickedAccounts()).arg(c->accounts().size()));
    m_table->setTickedNames(int(BackupGroup::Wtf), c->accounts());
    {
        // Keeps setChecked from sending toggled back into setBackupFirst.
        QSignalBlocker block(m_backupFirst);
        m_backupFirst->setChecked(c->backupFirst());
    }
    m_backupFirst->setEnabled(!c->hasStarted());
    setPrimaryButtonText(c->mainStatus());
    // Disabled when busy, which includes having no game path.
    startButton()->setEnabled(!busy);
    // Off while the engine is asked and during the swap.
    cancelButton()->setEnabled(c->canCancel());
}

} // namespace zorvu
