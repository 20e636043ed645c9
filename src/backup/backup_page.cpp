/*
 * Shows the create-backup card above the backup list and runs the start of a backup. A start first
 * checks the slot count, then scans addons, fonts, textures and WTF one after another, measures
 * their sizes in a worker and finally opens the upload dialog. The nested callbacks fill one
 * UploadContent held through a shared_ptr. m_starting blocks a second start from the click until
 * the upload dialog opens, and m_upload blocks it while it is set. rebuildList swaps the whole
 * list page; refreshList calls it after marking the list dirty.
 */
#include "backup/backup_page.h"

#include "backup/backup_list_page.h"
#include "backup/upload_dialog.h"
#include "core/account/backup_list_mark.h"
#include "core/background_work.h"
#include "core/files/files.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/game_scan.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/service_config.h"
#include "core/net/storage_calls.h"
#include "core/settings/store.h"
#include "core/when_finished.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/content_dialog.h"
#include "ui/icons.h"
#include "ui/progress_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// What the scanners found, sized in a worker.
struct ScanSizes {
    qint64 addons = 0;
    qint64 fonts = 0;
    qint64 textures = 0;
    // One size per account directory, in the order of accountDirs; the caller builds that list
    // from wtf.accounts, so index i matches account i.
    QList<qint64> accounts;
};

ScanSizes measure(const QStringList& addonPaths, const QFileInfoList& fonts, const QFileInfoList& textures,
                  const QStringList& accountDirs)
{
    // Runs in a worker thread and only sums sizes from the given paths; it does not read the scan
    // objects themselves.
    ScanSizes sizes;
    for (const QString& path : addonPaths)
        sizes.addons += getDirectorySize(path);
    for (const QFileInfo& font : fonts) {
        // The scan's record may be stale; getFileSize notes a file that is gone.
        sizes.fonts += getFileSize(font.filePath());
    }
    for (const QFileInfo& folder : textures)
        sizes.textures += getDirectorySize(folder.filePath());
    for (const QString& dir : accountDirs)
        sizes.accounts.append(getDirectorySize(dir));
    return sizes;
}

} // namespace

BackupPage::BackupPage(QWidget* parent)
    : QWidget(parent),
      m_title(new QLabel),
      m_start(new QPushButton(QStringLiteral("立即开始备份"))),
      m_box(new QWidget),
      m_boxLayout(new QVBoxLayout(m_box)),
      m_bottom(new QLabel)
{
    setObjectName(QStringLiteral("backupPage"));
    const QString family = Store::getInstance().getClientVersionName();
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("backupTitle"));
    m_title->setText(QStringLiteral("创建云端备份: ") + family + QStringLiteral(" - 客户端 V")
                     + releaseLabel(currentClientVersionType()));
    QFont titleFont = AppTheme::textFont(TextStyle::Subtitle);
    titleFont.setPixelSize(18);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);

    m_start->setObjectName(QStringLiteral("backupStart"));
    m_start->setIcon(icons::icon(QStringLiteral("upload"), Qt::white));
    styleDialogButton(m_start, true);
    m_start->setCursor(Qt::PointingHandCursor);
    connect(m_start, &QPushButton::clicked, this, &BackupPage::startBackup);

    auto* card = new Card;
    card->setFixedWidth(524);
    card->contentLayout()->addWidget(m_title);
    card->contentLayout()->addSpacing(8);
    card->contentLayout()->addWidget(m_start, 0, Qt::AlignLeft);

    m_box->setObjectName(QStringLiteral("backupListBox"));
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    m_boxLayout->setSpacing(0);
    m_bottom->setObjectName(QStringLiteral("backupBottom"));
    m_bottom->setTextFormat(Qt::PlainText);
    QFont small = AppTheme::textFont(TextStyle::Body);
    small.setPixelSize(12);
    m_bottom->setFont(small);
    m_bottom->setAlignment(Qt::AlignCenter);
    m_bottom->setFixedHeight(36);
    // The small line under the list comes from the service configuration's backup_bottom_msg.
    m_bottom->setText(serverConfig().value(QStringLiteral("backup_bottom_msg")).toString());
    m_list = new BackupListPage;
    m_boxLayout->addWidget(m_list, 1);
    m_boxLayout->addWidget(m_bottom);

    // The list takes all the room under the card, whatever the window's size and whether
    // the slide strip above the page is shown: the shell's layout hands the page its room.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(0);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_box, 1);
}

BackupPage::~BackupPage() = default;

QString BackupPage::releaseLabel(int clientVersionType)
{
    return BackupListPage::releaseLabel(clientVersionType);
}

void BackupPage::rebuildList()
{
    // The new list page starts its own fetch in its constructor.
    auto* fresh = new BackupListPage;
    // The layout hands back the item that held the old list; it is ours to delete.
    delete m_boxLayout->replaceWidget(m_list, fresh);
    // replaceWidget only takes the old list out of the layout, so it is deleted here, together
    // with its cards.
    delete m_list;
    m_list = fresh;
}

void BackupPage::refreshList()
{
    // Marks the list dirty before the new list page is built and fetches.
    setBackupListDirty(true);
    rebuildList();
}

void BackupPage::scanFailed(const QString& error)
{
    // Clearing the flag lets the user press the start button again after a failed scan.
    m_starting = false;
    if (m_progress)
        m_progress->dismiss();
    errAlert().add(QStringLiteral("错误:") + error);
}

void BackupPage::startBackup()
{
    // A second dialog would pack into the same temporary folder as the first.
    if (m_starting || m_upload)
        return;
    // Set before the asynchronous check, so repeated clicks while it is pending are ignored.
    m_starting = true;
    httpBackupCheckSlotCount(this, [this](const ServiceResult<PostCheckSlotCountResp>& result) {
        if (!result.data) {
            m_starting = false; // already told by the API client or the envelope
            return;
        }
        // A count at or above kMaxBackups refuses: with 6 backups the start stops here.
        if (result.data->count >= BackupListPage::kMaxBackups) {
            m_starting = false;
            errAlert().add(QStringLiteral("您已经到达了备份的上限"));
            return;
        }
        if (Store::getInstance().getClientPath().isEmpty()) {
            m_starting = false;
            errAlert().add(QStringLiteral("客户端路径未设置"));
            return;
        }
        // The dialog deletes itself once dismissed; every later step checks m_progress before
        // using it.
        m_progress = new ProgressDialog(this);
        m_progress->setText(QStringLiteral("正在扫描本地配置"));
        connect(m_progress, &ProgressDialog::dismissed, m_progress, &QObject::deleteLater);
        m_progress->open();

        auto content = std::make_shared<UploadContent>();
        // Each scan starts only after the previous one succeeded. Any error ends the chain through
        // scanFailed, which closes the progress dialog and clears m_starting.
        AddonsClass::loadAddons(true, this, [this, content](const AddonsListRef& addons, const QString& error) {
            if (!error.isEmpty())
                return scanFailed(error);
            // A null addons reference counts as no addons.
            content->addons = addons ? *addons : AddonsList();
            FontsClass::loadFonts(this, [this, content](const Scanned<QFileInfoList>& fonts) {
                if (!fonts.ok())
                    return scanFailed(fonts.error);
                content->fonts = fonts.value;
                TextureClass::loadTexture(this, [this, content](const Scanned<QFileInfoList>& textures) {
                    if (!textures.ok())
                        return scanFailed(textures.error);
                    content->textures = textures.value;
                    WtfClass::loadWtf(this, [this, content](const Scanned<Wtf>& wtf) {
                        if (!wtf.ok())
                            return scanFailed(wtf.error);
                        content->wtf = wtf.value;
                        QStringList addonPaths, accountDirs;
                        for (const AddonsRef& addon : content->addons)
                            addonPaths.append(addon->path);
                        for (const WtfAccount& account : content->wtf.accounts)
                            accountDirs.append(account.dir.filePath());
                        // The directory sizes are read in the background, off the UI thread;
                        // whenFinished runs the callback with this page as its context.
                        whenFinished(runInBackground(measure, addonPaths, content->fonts, content->textures,
                                                       accountDirs),
                                     this, [this, content](const ScanSizes& sizes) {
                                         content->addonsSize = sizes.addons;
                                         content->fontsSize = sizes.fonts;
                                         content->texturesSize = sizes.textures;
                                         for (int i = 0; i < content->wtf.accounts.size(); ++i)
                                             content->wtf.accounts[i].size = sizes.accounts.value(i);
                                         if (m_progress)
                                             m_progress->dismiss();
                                         // m_starting is cleared only as the upload dialog opens;
                                         // m_upload blocks further starts from here on.
                                         m_starting = false;
                                         m_upload = UploadDialog::showFor(
                                             this,
                                             [this](bool saved) {
                                                 // Only an upload that was saved refreshes the list.
                                                 if (!saved)
                                                     return;
                                                 dd(QStringLiteral("收到了正确的回调，开始刷新备份列表"));
                                                 refreshList();
                                             },
                                             *content);
                                     });
                    });
                });
            });
        });
    });
}

} // namespace zorvu
