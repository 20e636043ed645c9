/*
 * Holds the restore dialog's choices and statuses and drives one run of the process-wide restore
 * engine. The constructor derives the accounts from the type-3 items and ticks each group that has
 * items; the setters change nothing while busy but always emit changed so the dialog redraws.
 * start builds a RestoreRequest from the ticks, refuses an empty selection, asks the engine for a
 * run and connects its phase, progress and finished signals, which feed RunStatus and re-emit the
 * main status. Cancel is off while the engine is asked and from the swap phase on, until a failed
 * run turns it back on.
 */
#include "backup/recover_controller.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/settings/store.h"

#include <exception>

namespace zorvu {

namespace {

// Main status before any run, and again after a press with nothing selected.
const QString kIdle = QStringLiteral("开始恢复");
const QString kNoGamePath = QStringLiteral("未设置游戏路径");
const QString kNothingSelected = QStringLiteral("恢复失败，没有选择任何一项恢复项目");

// The item type value a group's items carry; names() uses it for every group except the account
// settings.
int kindOf(BackupGroup g)
{
    switch (g) {
    case BackupGroup::Addons: return 1;
    case BackupGroup::Wtf: return 3;
    case BackupGroup::Textures: return 4;
    case BackupGroup::Fonts: return 5;
    }
    return 0;
}

} // namespace

// Created on first use and kept for the process, so any dialog can connect to it.
IntNotifier& recoverCounter()
{
    static IntNotifier* counter = new IntNotifier(0);
    return *counter;
}

RecoverController::RecoverController(QList<CompressClass> items, int clientVersionType, QObject* parent)
    : QObject(parent), m_items(std::move(items)), m_clientVersionType(clientVersionType), m_status(kIdle)
{
    // Only character folders name the accounts: an account-level item without one of its
    // account's characters in the backup is never restored.
    for (const CompressClass& item : std::as_const(m_items)) {
        // Linear de-duplication: character items of accounts A, A, B give the accounts [A, B],
        // each ticked.
        if (item.type != 3)
            continue;
        bool known = false;
        for (const auto& account : std::as_const(m_accounts))
            known = known || account.first == item.username;
        if (!known)
            m_accounts.append({item.username, true});
    }
    // A group starts ticked exactly when it has items to restore.
    for (BackupGroup g : kBackupGroups)
        m_ticked[index(g)] = canTick(g);
}

RecoverController::~RecoverController()
{
    // The dialog going away (its page gone at sign-out) cancels like "取消".
    if (m_run && !m_cancelled)
        m_run->cancel();
}

QStringList RecoverController::names(BackupGroup group) const
{
    QStringList list;
    // The account settings list the accounts, not items, so their names come from m_accounts.
    if (group == BackupGroup::Wtf) {
        for (const auto& account : m_accounts)
            list << account.first;
        return list;
    }
    for (const CompressClass& item : m_items) {
        if (item.type == kindOf(group))
            list << item.name;
    }
    return list;
}

int RecoverController::count(BackupGroup group) const
{
    return names(group).size();
}

void RecoverController::setTicked(BackupGroup group, bool on)
{
    // A refused change still redraws, so the box shows the value kept.
    if (!m_busy && canTick(group))
        m_ticked[index(group)] = on;
    emit changed();
}

int RecoverController::tickedAccounts() const
{
    int n = 0;
    for (const auto& account : m_accounts)
        n += account.second ? 1 : 0;
    return n;
}

void RecoverController::setAccountTicked(int account, bool on)
{
    // An out-of-range index returns without emitting changed.
    if (account < 0 || account >= m_accounts.size())
        return;
    if (!m_busy && m_accounts[account].second != on) {
        m_accounts[account].second = on;
        // Raised only on a real flip, so the account list redraws once per change.
        recoverCounter().setValue(recoverCounter().value() + 1);
    }
    emit changed();
}

void RecoverController::setBackupFirst(bool on)
{
    if (!m_busy)
        m_backupFirst = on;
    emit changed();
}

QString RecoverController::gamePath() const
{
    return Store::getInstance().getClientPathById(m_clientVersionType);
}

QString RecoverController::mainStatus() const
{
    // Without a game path the button shows that text instead, except while a run is under way.
    if (!m_busy && gamePath().isEmpty())
        return kNoGamePath;
    return m_status.main();
}

bool RecoverController::isBusy() const
{
    // A missing game path counts as busy, so start refuses and the main button stays disabled.
    return m_busy || gamePath().isEmpty();
}

RestoreRequest RecoverController::request() const
{
    RestoreRequest r;
    r.clientVersionType = m_clientVersionType;
    // All items are passed; the ticks and account names choose among them.
    r.items = m_items;
    r.addons = isTicked(BackupGroup::Addons);
    r.accountSettings = isTicked(BackupGroup::Wtf);
    for (const auto& account : m_accounts) {
        if (account.second)
            r.accounts << account.first;
    }
    r.textures = isTicked(BackupGroup::Textures);
    r.fonts = isTicked(BackupGroup::Fonts);
    r.backupFirst = m_backupFirst;
    return r;
}

void RecoverController::start()
{
    // A controller once cancelled never starts a run again.
    if (isBusy() || m_cancelled)
        return;
    const RestoreRequest r = request();
    if (restore::selectedItems(r).isEmpty()) {
        // Back to choosing: the user may change the ticks and press again.
        errAlert().add(kNothingSelected);
        setMainStatus(kIdle);
        emit changed();
        return;
    }
    // The redraw that follows shows the choices frozen and cancel off before the engine is asked.
    m_busy = true;
    m_started = true;
    m_cancelEnabled = false;
    emit changed();
    try {
        // m_run is a QPointer, so it reads null once the engine deletes the run.
        m_run = RestoreEngine::instance().start(r);
        connect(m_run, &RestoreRun::phaseChanged, this, &RecoverController::onPhase);
        connect(m_run, &RestoreRun::progress, this, &RecoverController::onProgress);
        connect(m_run, &RestoreRun::finished, this, &RecoverController::onFinished);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        errAlert().add(text);
        ddErr(QStringLiteral("恢复插件错误"), text);
    }
    // Cancel comes back on whether or not a run was created.
    m_cancelEnabled = true;
    emit changed();
}

bool RecoverController::cancel()
{
    if (!m_cancelEnabled)
        return false;
    // Set even without a run, so the destructor does not cancel again and start stays refused.
    m_cancelled = true;
    if (m_run)
        m_run->cancel();
    return true;
}

void RecoverController::setMainStatus(const QString& status)
{
    // An unchanged text emits nothing.
    if (status == m_status.main())
        return;
    m_status.setMain(status);
    emit mainStatusChanged(status);
}

void RecoverController::onPhase(RestorePhase phase)
{
    // The ticks go with the phase so RunStatus can tell ticked groups from the rest; a true return
    // means the main text changed.
    RunStatus::Ticks ticked{};
    for (BackupGroup g : kBackupGroups)
        ticked[index(g)] = isTicked(g);
    if (m_status.phase(phase, ticked))
        emit mainStatusChanged(m_status.main());
    // The swap is a moment of renames that completes or rolls back: no cancel in it.
    if (phase == RestorePhase::Swapping)
        m_cancelEnabled = false;
    emit changed();
}

void RecoverController::onProgress(RestorePhase phase, int done, int total)
{
    if (m_status.progress(phase, done, total))
        emit mainStatusChanged(m_status.main());
    emit changed();
}

void RecoverController::onFinished(const RestoreResult& result)
{
    // On success the main text moves to its final value before succeeded lets the dialog answer.
    if (result.ok()) {
        if (m_status.succeeded())
            emit mainStatusChanged(m_status.main());
        emit changed();
        emit succeeded();
        return;
    }
    // The engine has shown its notice; only "取消" is left.
    m_cancelEnabled = true;
    emit changed();
}

} // namespace zorvu
