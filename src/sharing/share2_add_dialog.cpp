/*
 * Builds the add-on publish form and runs its publish step. The body stacks the cloud backup
 * choice and its content section, the category choice, the share rules and the description editor
 * inside a scrolling form. The backups load when the dialog is constructed, and their first answer
 * starts the category load, which is why isLoaded waits for both. publish gathers the chosen
 * backup row, its ticked items and the categories. It then hands pressImageSave a check and a
 * start step that builds the SaveReq and uploads the description's images. save completes the
 * request and passes the service's answer to saved.
 */
#include "sharing/share2_add_dialog.h"

#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "sharing/backup_rows.h"
#include "sharing/share_image_upload.h"
#include "sharing/share_title.h"
#include "ui/combo_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace zorvu::share2 {

using share::pressImageSave;

namespace {

constexpr int kAddonEditorHeight = 320;

} // namespace

AddDialog::AddDialog(QWidget* owner, OnSuccess onSuccess)
    : SharePublishDialog(owner, std::move(onSuccess), QStringLiteral("发布插件分享"), QStringLiteral("发布插件"))
{
    setObjectName(QStringLiteral("share2AddDialog"));
    setContentWidget(buildBody());
    // The categories come after the backups' first answer, whatever it was.
    connect(m_backups, &share::BackupChoice::answered, this,
            [this] { m_categories->load(CategoryChoice::For::Publish, {}, nullptr); });
    m_backups->load();
}

bool AddDialog::isLoaded() const
{
    return m_backups->isLoaded() && m_categories->isAnswered();
}

QWidget* AddDialog::buildBody()
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    // Room at the right for the scroll bar, so it never covers the fields.
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(10);

    layout->addWidget(share::formHeading(S::current().cloudBackup()));
    // The backup choice gets a test that holds only while this dialog is open and its progress
    // dialog is not.
    m_backups = new AddonBackupChoice(this, [this] { return isOpen() && !m_progress->isOpen(); });
    layout->addWidget(m_backups->box(), 0, Qt::AlignLeft);
    layout->addWidget(m_backups->contentSection());

    layout->addSpacing(8);
    m_categories = new CategoryChoice(layout, this);

    layout->addSpacing(8);
    share::addShareRules(layout, addonShareRules());

    layout->addSpacing(8);
    m_description = share::addDescriptionSection(layout, kAddonEditorHeight, QStringLiteral("插件介绍"),
                                                 QStringLiteral("请输入插件名称"));

    return share::scrollingFormBody(body, QStringLiteral("share2AddBody"));
}

void AddDialog::publish()
{
    const BackupRow row = m_backups->chosenRow();
    const QList<qint64> ticked = tickedItemIds(row);
    const QList<qint64> categories = m_categories->chosenIds();
    pressImageSave(
        m_run, m_description.editor, false, this,
        [&] {
            // The checks stop at the first problem: backup content first, then the title, then the
            // categories.
            QString problem = share::contentProblem(row, ticked);
            if (problem.isEmpty())
                problem = shareTitleProblem(m_description.title->text());
            return problem.isEmpty() ? categoryProblem(categories) : problem;
        },
        m_progress,
        [&](ShareImageUpload* run) {
            SaveReq record;
            // The client version comes from the chosen backup row, not from any setting.
            record.clientVersionId = row->value(QStringLiteral("client_version_id")).toInt();
            record.backupInfos = ticked;
            record.title = m_description.title->text();
            record.backupId = m_backups->backupId();
            record.categoryIds = categories;
            // The request is captured by value, so the upload's completion callback holds its own
            // copy once publish has returned.
            run->start({}, m_progress, [this, record](const ShareImageResult& images) { save(record, images); });
        });
}

void AddDialog::save(SaveReq record, const ShareImageResult& images)
{
    // save takes the request by value and adds the uploaded description and its image list before
    // sending.
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    httpShare2Save(record, this, [this](const ShareCallResult& result) { saved(result); });
}

} // namespace zorvu::share2
