/*
 * Drives the install of a downloaded share and the dialog that shows it. InstallController holds
 * the share's items, the ticks of the four rows and the local accounts read by a scan started in
 * its constructor. start() checks the request, has the service count the download, and only on
 * that answer runs the restore engine, whose phase, progress and finish signals feed a status
 * object. Each state change emits changed(), and InstallDialog::refresh() then redraws the table
 * and both buttons from the controller; the dialog itself keeps only whether it has answered.
 * abandon() and the destructor cancel a running engine.
 */
#include "sharing/share_install.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "sharing/share_calls.h"
#include "ui/app_theme.h"
#include "ui/backup_group_table.h"
#include "ui/combo_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu::share {

namespace {

const QString kIdle = QStringLiteral("开始安装");
const QString kNoGamePath = QStringLiteral("未设置游戏路径");
const QString kNoLocalAccount =
    QStringLiteral("无法安装,未检测到本地有可以覆盖的账号数据，请在游戏中先登录一次账号");
const QString kNothingSelected = QStringLiteral("安装失败，没有选择任何一项安装项目");

// Maps a row to the item type it lists. Types 1, 3, 4 and 5 have rows; type 2 has none, yet
// installable() still lets it into the request. The fallback 0 matches no item, so its count is 0.
int itemKindOf(InstallRow row)
{
    switch (row) {
    case InstallRow::Addons: return 1;
    case InstallRow::Wtf: return 3;
    case InstallRow::Textures: return 4;
    case InstallRow::Fonts: return 5;
    }
    return 0;
}

bool installable(const CompressClass& item)
{
    return item.type >= 1 && item.type <= 5;
}

} // namespace

IntNotifier& installCounter()
{
    // Made once with new and never freed, so it outlives every dialog connected to it.
    static IntNotifier* counter = new IntNotifier(0);
    return *counter;
}

InstallController::InstallController(QList<CompressClass> items, qint64 shareId, QObject* parent)
    : QObject(parent),
      m_items(std::move(items)),
      m_shareId(shareId),
      m_clientVersionType(currentClientVersionType()),
      m_gamePath(Store::getInstance().getClientPathById(m_clientVersionType)),
      m_status(kIdle, true)
{
    // A row starts ticked only when the share holds items of its type; the WTF row is set again
    // once the scan answers.
    for (InstallRow row : kInstallRows)
        m_ticked[int(row)] = kindCount(itemKindOf(row)) > 0;
    // The scan answers later; until then m_loaded is false and canInstall() refuses. A failed scan
    // is logged and leaves no local accounts, which then switches the WTF tick off, as an empty
    // result does.
    WtfClass::loadWtf(this, [this](const Scanned<Wtf>& scanned) {
        if (!scanned.ok())
            ddErr(QStringLiteral("本地账号读取失败"), scanned.error);
        else
            m_local = scanned.value.accounts;
        // Every account found starts selected, so by default the install overwrites them all.
        for (WtfAccount& account : m_local)
            account.selected = true;
        m_loaded = true;
        // Nothing local to overwrite: the WTF group starts off.
        if (m_local.isEmpty())
            m_ticked[int(InstallRow::Wtf)] = false;
        emit changed();
    });
}

InstallController::~InstallController()
{
    // Going away with the dialog's owner stops the run like Escape.
    if (m_run && !m_abandoned)
        m_run->cancel();
}

int InstallController::kindCount(int kind) const
{
    int n = 0;
    for (const CompressClass& item : m_items)
        n += item.type == kind ? 1 : 0;
    return n;
}

int InstallController::count(InstallRow row) const
{
    return kindCount(itemKindOf(row));
}

QStringList InstallController::names(InstallRow row) const
{
    QStringList list;
    // The WTF row lists the local accounts, not the share's items, since those are what the user
    // picks to overwrite.
    if (row == InstallRow::Wtf) {
        for (const WtfAccount& account : m_local)
            list << account.name;
        return list;
    }
    for (const CompressClass& item : m_items) {
        if (item.type == itemKindOf(row))
            list << item.name;
    }
    return list;
}

bool InstallController::canTick(InstallRow row) const
{
    // The WTF box can be ticked when local accounts exist, or when the share holds no type-3
    // items. A share with character settings and no local accounts leaves it fixed.
    if (row == InstallRow::Wtf)
        return !m_local.isEmpty() || kindCount(3) == 0;
    return count(row) > 0;
}

void InstallController::setTicked(InstallRow row, bool on)
{
    // A refused change still redraws, so the box shows the value kept.
    if (!m_started && canTick(row))
        m_ticked[int(row)] = on;
    emit changed();
}

int InstallController::selectedAccounts() const
{
    int n = 0;
    for (const WtfAccount& account : m_local)
        n += account.selected ? 1 : 0;
    return n;
}

void InstallController::setAccountSelected(int account, bool on)
{
    if (account < 0 || account >= m_local.size())
        return;
    // Only a real change bumps the shared counter, which redraws every install dialog connected to
    // it; changed() is sent either way.
    if (!m_started && m_local[account].selected != on) {
        m_local[account].selected = on;
        installCounter().setValue(installCounter().value() + 1);
    }
    emit changed();
}

void InstallController::setBackupFirst(bool on)
{
    // Ignored once started; changed() still redraws, so the box shows the kept value.
    if (!m_started)
        m_backupFirst = on;
    emit changed();
}

QString InstallController::mainStatus() const
{
    // A missing game path outranks any status, so the button shows that instead of the status
    // text.
    return m_gamePath.isEmpty() ? kNoGamePath : m_status.main();
}

bool InstallController::canInstall() const
{
    // Until the scan has ended the accounts are unknown: no install on a guess.
    return !m_gamePath.isEmpty() && m_loaded && !m_installDisabled && !m_abandoned;
}

RestoreRequest InstallController::request() const
{
    RestoreRequest r;
    r.clientVersionType = m_clientVersionType;
    // Unknown item types are dropped here; start() logs them.
    for (const CompressClass& item : m_items) {
        if (installable(item))
            r.items.append(item);
    }
    r.addons = isTicked(InstallRow::Addons);
    r.accountSettings = isTicked(InstallRow::Wtf);
    // The selected accounts are sent even when the WTF row is off; accountSettings carries the
    // row's tick separately.
    QList<WtfAccount> chosen;
    for (const WtfAccount& account : m_local) {
        if (account.selected)
            chosen.append(account);
    }
    r.localAccounts = chosen;
    r.textures = isTicked(InstallRow::Textures);
    r.fonts = isTicked(InstallRow::Fonts);
    r.backupFirst = m_backupFirst;
    r.install = true;
    return r;
}

void InstallController::setMainStatus(const QString& status)
{
    // An unchanged text is skipped, so listeners hear only real changes.
    if (status == m_status.main())
        return;
    m_status.setMain(status);
    emit mainStatusChanged(status);
}

void InstallController::start()
{
    if (!canInstall())
        return;
    // A share with character settings needs a local account to receive them, whatever
    // the ticks say.
    if (kindCount(3) > 0 && m_local.isEmpty()) {
        errAlert().add(kNoLocalAccount);
        return;
    }
    for (const CompressClass& item : std::as_const(m_items)) {
        if (!installable(item))
            dd(QStringLiteral("安装跳过未知类型 %1: ").arg(item.type) + item.name);
    }
    // Checked with the same request that runEngine() later sends.
    if (restore::selectedItems(request()).isEmpty()) {
        // Back to choosing: nothing was counted or changed.
        errAlert().add(kNothingSelected);
        setMainStatus(kIdle);
        emit changed();
        return;
    }
    // Set before the download count is sent, so a second press while it is pending finds
    // canInstall() false.
    m_started = true;
    m_cancelEnabled = false;
    m_installDisabled = true;
    emit changed();
    // The engine starts only after the service has counted the download. On failure the three
    // flags are undone and the dialog is ready for another press. An answer arriving after
    // abandon() is ignored, so no engine starts for a closed dialog.
    share::addDownloadNum(m_shareId, this, [this](const HttpResult& result) {
        if (m_abandoned)
            return;
        if (!result.ok()) {
            ddErr(QStringLiteral("安装插件错误"), result.details());
            errAlert().add(result.description());
            m_started = false;
            m_cancelEnabled = true;
            m_installDisabled = false;
            emit changed();
            return;
        }
        runEngine();
    });
}

void InstallController::runEngine()
{
    // Kept so that abandon() and the destructor can cancel it; onFinished clears it.
    m_run = RestoreEngine::instance().start(request());
    connect(m_run, &RestoreRun::phaseChanged, this, &InstallController::onPhase);
    connect(m_run, &RestoreRun::progress, this, &InstallController::onProgress);
    connect(m_run, &RestoreRun::finished, this, &InstallController::onFinished);
}

void InstallController::abandon()
{
    // Set first, so a pending download-count answer does nothing and canInstall() turns false.
    m_abandoned = true;
    if (m_run)
        m_run->cancel();
    emit changed();
}

void InstallController::onPhase(RestorePhase phase)
{
    // The phase text depends on which rows are ticked, so the current ticks go in each time.
    // mainStatusChanged is sent only when the status object reports a change.
    RunStatus::Ticks ticked{};
    for (InstallRow row : kInstallRows)
        ticked[int(row)] = isTicked(row);
    if (m_status.phase(phase, ticked))
        emit mainStatusChanged(m_status.main());
    emit changed();
}

void InstallController::onProgress(RestorePhase phase, int done, int total)
{
    if (m_status.progress(phase, done, total))
        emit mainStatusChanged(m_status.main());
    emit changed();
}

void InstallController::onFinished(const RestoreResult& result)
{
    // Cleared first, so a later abandon() or the destructor does not cancel a run that has ended.
    // On failure m_started and m_installDisabled stay set.
    m_run = nullptr;
    if (!result.ok()) {
        // The engine has shown its notice; both buttons stay off and Escape closes.
        emit changed();
        return;
    }
    if (m_status.succeeded())
        emit mainStatusChanged(m_status.main());
    emit changed();
    // Sent after the redraw; the dialog answers it with finish(true), which closes the dialog and
    // calls back.
    emit succeeded();
}

// ---------------------------------------------------------------------------------------

namespace {

// Indexed by InstallRow's value, in the order the table rows are added below. The WTF caption is
// empty because refresh() sets it.
const QString kTitles[] = {QStringLiteral("插件"), QStringLiteral("覆盖本地WTF配置"), QStringLiteral("材质"),
                           QStringLiteral("字体")};
const QString kCaptions[] = {QStringLiteral("安装备份的所有插件"), QString(), QStringLiteral("安装备份的材质文件"),
                             QStringLiteral("安装备份的字体文件")};

} // namespace

InstallDialog::InstallDialog(QWidget* owner, Callback callback, QList<CompressClass> items, qint64 shareId)
    : ContentDialog(owner),
      m_callback(std::move(callback)),
      m_controller(new InstallController(std::move(items), shareId, this)),
      m_table(new BackupGroupTable(QStringLiteral("安装内容"), QString(), QStringLiteral("状态"))),
      m_backupFirst(new CheckBox(QStringLiteral("安装前备份本地"))),
      m_hint(new QLabel(QStringLiteral("如果下载插件特别慢可以esc取消，重新下载。有缓存不慌")))
{
    setObjectName(QStringLiteral("shareInstallDialog"));
    setPanelSize(kWidth, QSize(kWidth, QWIDGETSIZE_MAX));

    // Rows go in at indexes 0 to 3, and refresh() and connectBackupTicks later address them as
    // int(InstallRow), so the enum's values must match this order.
    for (int i = 0; i < 4; ++i)
        m_table->addRow(kTitles[i], kCaptions[i]);
    QWidget* body = backupDialogBody(QStringLiteral("download"), QStringLiteral("请选择安装内容"), m_table,
                                     devicePixelRatioF());
    m_hint->setObjectName(QStringLiteral("installHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    body->layout()->addWidget(m_hint);
    setContentWidget(body);

    // Only the three item rows get fixed name lists here; the WTF row's names are the local
    // accounts, redrawn by refresh() once the scan answers.
    for (InstallRow row : {InstallRow::Addons, InstallRow::Textures, InstallRow::Fonts})
        m_table->setNames(int(row), m_controller->names(row));

    m_backupFirst->setObjectName(QStringLiteral("backupFirstTick"));
    setFooterWidget(m_backupFirst);
    setBackupDialogButtons(this, S::current().Cancel(), m_controller->mainStatus());

    // Close answers only while the controller allows cancel, so during a run it does nothing and
    // Escape is the way out.
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            m_controller->start();
        else if (which == Result::Close && m_controller->canCancel())
            finish(false);
    });
    connectBackupTicks(
        m_table, this, int(InstallRow::Wtf),
        [this](int row, bool on) { m_controller->setTicked(kInstallRows[row], on); },
        [this](int entry, bool on) { m_controller->setAccountSelected(entry, on); });
    connect(m_backupFirst, &CheckBox::toggled, m_controller, &InstallController::setBackupFirst);
    connect(m_controller, &InstallController::changed, this, &InstallDialog::refresh);
    // A bump of the shared counter from any controller redraws this dialog too.
    connect(&installCounter(), &IntNotifier::valueChanged, this, &InstallDialog::refresh);
    connect(m_controller, &InstallController::succeeded, this, [this] { finish(true); });
    refresh();
}

InstallDialog::~InstallDialog() = default;

QPushButton* InstallDialog::installButton() const
{
    return button(Result::Primary);
}

QPushButton* InstallDialog::cancelButton() const
{
    return button(Result::Close);
}

void InstallDialog::escapePressed()
{
    // Leaves at any time without an answer; the engine stops at its next step.
    if (m_answered)
        return;
    m_answered = true;
    m_controller->abandon();
    done(Result::None);
}

void InstallDialog::finish(bool installed)
{
    if (m_answered)
        return;
    m_answered = true;
    // A success needs no abandon, since the run has ended. The dialog closes before the callback
    // runs.
    if (!installed)
        m_controller->abandon();
    done(installed ? Result::Primary : Result::Close);
    if (m_callback)
        m_callback(installed);
}

void InstallDialog::refresh()
{
    const InstallController* c = m_controller;
    for (InstallRow row : kInstallRows) {
        const int r = int(row);
        m_table->setTicked(r, c->isTicked(row));
        // Boxes lock once started, whatever the row allows.
        m_table->setTickEnabled(r, c->canTick(row) && !c->hasStarted());
        m_table->setStatus(r, c->status(row));
    }
    for (InstallRow row : {InstallRow::Addons, InstallRow::Textures, InstallRow::Fonts})
        m_table->setCount(int(row), QString::number(c->count(row)));
    const int wtf = int(InstallRow::Wtf);
    // Shown as selected over found, e.g. "2/3" when one of three local accounts is unticked.
    m_table->setCount(wtf, QStringLiteral("%1/%2").arg(c->selectedAccounts()).arg(c->localAccounts().size()));
    QList<QPair<QString, bool>> accounts;
    for (const WtfAccount& account : c->localAccounts())
        accounts.append({account.name, account.selected});
    m_table->setTickedNames(wtf, accounts);
    // Until the scan has answered, the caption assumes accounts will be found.
    const bool none = c->isLoaded() && c->localAccounts().isEmpty();
    QLabel* caption = m_table->captionLabel(wtf);
    caption->setText(none ? QStringLiteral("没有WTF配置可以安装") : QStringLiteral("请选择你要覆盖的本地账号配置"));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText,
                     none ? AppTheme::toolkitAccent(QStringLiteral("Red")).normal
                          : AppTheme::toolkitAccent(QStringLiteral("Green")).lighter);
    caption->setPalette(palette);
    {
        // Signals are blocked so that setting the box from the controller does not echo back
        // through toggled into setBackupFirst.
        QSignalBlocker block(m_backupFirst);
        m_backupFirst->setChecked(c->backupFirst());
    }
    m_backupFirst->setEnabled(!c->hasStarted());
    setPrimaryButtonText(c->mainStatus());
    // Install and cancel follow the controller's flags, so after a failed run both stay off and
    // only Escape closes.
    installButton()->setEnabled(c->canInstall());
    cancelButton()->setEnabled(c->canCancel());
}

} // namespace zorvu::share
