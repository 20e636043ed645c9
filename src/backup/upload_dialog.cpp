/*
 * Builds the backup-choice dialog around an UploadController. It fills one table row per content
 * group with the names of the scanned items. It forwards button presses and tick changes to the
 * controller, and redraws everything from the controller's state whenever the controller signals
 * changed or the account tick counter moves. finish() gives the single answer: it closes the
 * dialog, shows a success bar when saved and calls the callback. Both cancel and destruction stop
 * the controller before anything else.
 */
#include "backup/upload_dialog.h"

#include "ui/backup_group_table.h"
#include "core/notifier.h"
#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/info_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Table rows, in the order of the groups.
const QString kUploadTitles[] = {QStringLiteral("插件"), QStringLiteral("WTF配置"), QStringLiteral("材质"),
                           QStringLiteral("字体")};
// Both arrays are indexed by int(BackupGroup), so their order must match the enum and
// kBackupGroups.
const QString kUploadCaptions[] = {QStringLiteral("本地检测到的插件信息"), QStringLiteral("本地存储的游戏账号以及角色的WTF配置文件"),
                             QStringLiteral("游戏目录中的材质文件"), QStringLiteral("游戏目录中的字体文件")};

// Folder listings join a child's name with a backslash.
QString lastSegment(const QString& path)
{
    // Takes the later of the last backslash and the last slash. With neither present both give -1,
    // so mid(0) returns the whole path. Example: "tex/a\\b.tga" has '\\' at 5 and '/' at 3, so cut
    // is 5 and the result is "b.tga".
    const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

} // namespace

// The controller is parented to the dialog, so it is destroyed with it. The content is moved into
// the controller, and the dialog reads it back from there.
UploadDialog::UploadDialog(QWidget* owner, Callback callback, UploadContent content)
    : ContentDialog(owner),
      m_callback(std::move(callback)),
      m_owner(owner),
      m_controller(new UploadController(std::move(content), this)),
      m_table(new BackupGroupTable(QStringLiteral("备份内容"), QStringLiteral("大小"), QStringLiteral("状态"))),
      m_total(new QLabel)
{
    setObjectName(QStringLiteral("uploadDialog"));
    setPanelSize(kWidth, QSize(kWidth, QWIDGETSIZE_MAX));

    // Rows are added in group order, so a row index equals int(BackupGroup); refresh and the tick
    // handlers below rely on this.
    for (int i = 0; i < 4; ++i)
        m_table->addRow(kUploadTitles[i], kUploadCaptions[i]);
    QWidget* body = backupDialogBody(QStringLiteral("cloud"), QStringLiteral("请选择备份内容"), m_table, devicePixelRatioF());
    auto* layout = static_cast<QVBoxLayout*>(body->layout());

    m_total->setObjectName(QStringLiteral("uploadTotal"));
    // Plain text keeps the total label from being read as rich text.
    m_total->setTextFormat(Qt::PlainText);
    m_total->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    layout->addWidget(m_total, 0, Qt::AlignRight);
    setContentWidget(body);

    const UploadContent& c = m_controller->content();
    QStringList addonNames;
    for (const AddonsRef& addon : c.addons)
        addonNames << (addon ? addon->dirname : QString());
    m_table->setNames(int(BackupGroup::Addons), addonNames);
    QStringList textureNames;
    for (const QFileInfo& texture : c.textures)
        textureNames << lastSegment(texture.filePath());
    m_table->setNames(int(BackupGroup::Textures), textureNames);
    QStringList fontNames;
    for (const QFileInfo& font : c.fonts)
        fontNames << font.fileName();
    m_table->setNames(int(BackupGroup::Fonts), fontNames);

    setBackupDialogButtons(this, QStringLiteral("取消"), m_controller->buttonText());

    // Primary starts the size test and run, Close cancels, and any other result is ignored.
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            m_controller->startCompressUpload();
        else if (which == Result::Close)
            cancel();
    });
    // The Wtf row is the one with per-account ticks. Row ticks map back to a group through
    // kBackupGroups[row], and account ticks go to the controller by entry index.
    connectBackupTicks(
        m_table, this, int(BackupGroup::Wtf),
        [this](int row, bool on) { m_controller->setTicked(kBackupGroups[row], on); },
        [this](int entry, bool on) { m_controller->setAccountSelected(entry, on); });
    connect(m_controller, &UploadController::changed, this, &UploadDialog::refresh);
    // The counter moves on every account tick change, so the "n/m" count and the total are redrawn
    // too.
    connect(&wtfCounter(), &IntNotifier::valueChanged, this, &UploadDialog::refresh);
    connect(m_controller, &UploadController::saved, this, [this] { finish(true); });
    // Fills sizes, counts and the total before the dialog is shown.
    refresh();
}

UploadDialog::~UploadDialog()
{
    // Going away unanswered (the page destroyed at sign-out) stops the run like cancel, but
    // quietly: whoever waited for the answer went away with the page.
    m_controller->stop();
}

UploadDialog* UploadDialog::showFor(QWidget* owner, Callback callback, UploadContent content)
{
    // Without an owner no dialog is made and the callback is never called.
    if (!owner)
        return nullptr;
    auto* dialog = new UploadDialog(owner, std::move(callback), std::move(content));
    dialog->openOnce();
    return dialog;
}

QPushButton* UploadDialog::startButton() const
{
    return button(Result::Primary);
}

QPushButton* UploadDialog::cancelButton() const
{
    return button(Result::Close);
}

void UploadDialog::escapePressed()
{
    cancel();
}

// Stops the controller first so no later step of a running backup starts, then answers false.
void UploadDialog::cancel()
{
    m_controller->stop();
    finish(false);
}

InfoBar* UploadDialog::showUploadedBar(QWidget* owner)
{
    InfoBarOptions options;
    options.title = QStringLiteral("上传完成");
    options.severity = InfoBarSeverity::Success;
    options.closable = true;
    return displayInfoBar(owner, options, InfoBarPlacement::WindowTopCenter, kInfoBarDuration);
}

void UploadDialog::finish(bool saved)
{
    // Only the first answer counts: a saved signal after a cancel, or a cancel after saving,
    // neither closes the dialog again nor calls the callback twice.
    if (m_answered)
        return;
    m_answered = true;
    // m_owner is a QPointer, so the bar appears only while the owner still exists.
    if (saved && m_owner)
        showUploadedBar(m_owner);
    done(saved ? Result::Primary : Result::Close);
    if (m_callback)
        m_callback(saved);
}

void UploadDialog::refresh()
{
    // load() recomputes sizes, the ticked-account count and the total from the current ticks;
    // everything below reads those results.
    m_controller->load();
    const UploadContent& c = m_controller->content();
    for (BackupGroup g : kBackupGroups) {
        const int row = int(g);
        m_table->setTicked(row, m_controller->isTicked(g));
        m_table->setSize(row, BackupGroupTable::megabytes(m_controller->size(g)));
        m_table->setStatus(row, m_controller->status(g));
    }
    m_table->setCount(int(BackupGroup::Addons), QString::number(c.addons.size()));
    // Shows ticked accounts over all accounts, e.g. "2/3" when two of three accounts are ticked.
    m_table->setCount(int(BackupGroup::Wtf),
                      QStringLiteral("%1/%2").arg(m_controller->tickedAccounts()).arg(c.wtf.accounts.size()));
    m_table->setCount(int(BackupGroup::Textures), QString::number(c.textures.size()));
    m_table->setCount(int(BackupGroup::Fonts), QString::number(c.fonts.size()));
    QList<QPair<QString, bool>> accounts;
    for (const WtfAccount& account : c.wtf.accounts)
        accounts.append({account.name, account.selected});
    m_table->setTickedNames(int(BackupGroup::Wtf), accounts);
    m_total->setText(QStringLiteral("总计:  ") + BackupGroupTable::megabytes(m_controller->total()));
    setPrimaryButtonText(m_controller->buttonText());
    // Start stays disabled while a run is busy. Cancel is always enabled so a run can be stopped.
    startButton()->setEnabled(!m_controller->isBusy());
    cancelButton()->setEnabled(true);
}

} // namespace zorvu
