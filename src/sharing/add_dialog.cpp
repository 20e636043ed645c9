/*
 * Builds and runs the dialog that publishes a cloud configuration backup as a share. The
 * constructor sets the scrolling form body and a footer of share-type radios, then starts loading
 * the backup list. publish validates the chosen backup and the form, then uploads the showcase and
 * editor pictures through a ShareImageUpload. save then posts the record with the image results
 * and passes the answer to saved.
 */
#include "sharing/add_dialog.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/backup_rows.h"
#include "sharing/picture_grid.h"
#include "sharing/share_form.h"
#include "sharing/share_image_upload.h"
#include "ui/app_theme.h"
#include "ui/combo_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QVBoxLayout>

#include <QJsonDocument>

#include <utility>

namespace zorvu::share {

namespace {

constexpr int kEditorHeight = 320;

} // namespace

AddDialog::AddDialog(QWidget* owner, OnSuccess onSuccess)
    : SharePublishDialog(owner, std::move(onSuccess), QStringLiteral("发布配置分享"), QStringLiteral("发布配置"))
{
    setObjectName(QStringLiteral("shareAddDialog"));
    setContentWidget(buildBody());

    auto* footer = new QWidget;
    auto* radios = new QHBoxLayout(footer);
    radios->setContentsMargins(0, 0, 0, 0);
    // m_shareType changes only through this radio callback.
    m_types = addShareTypeRadios(radios, this, [this](int type) { m_shareType = type; });
    m_types.privateButton->setChecked(true);
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFooterWidget(footer);

    // Loading starts last, once buildBody has created m_backups.
    m_backups->load();
}

bool AddDialog::isLoaded() const
{
    return m_backups->isLoaded();
}

QWidget* AddDialog::buildBody()
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    // Room at the right for the scroll bar, so it never covers the fields.
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(10);

    layout->addWidget(formHeading(S::current().cloudBackup()));
    // The lambda reports whether the dialog is open with no progress dialog showing;
    // ConfigBackupChoice decides when to ask it.
    m_backups = new ConfigBackupChoice(this, [this] { return isOpen() && !m_progress->isOpen(); });
    layout->addWidget(m_backups->box(), 0, Qt::AlignLeft);

    layout->addSpacing(8);
    addShareRules(layout, configurationShareRules());

    layout->addSpacing(8);
    m_showcase = addShowcaseSection(layout, this);

    layout->addWidget(m_backups->contentSection());

    layout->addSpacing(8);
    m_description = addDescriptionSection(layout, kEditorHeight);

    return scrollingFormBody(body, QStringLiteral("shareAddBody"));
}

void AddDialog::publish()
{
    const BackupRow row = m_backups->chosenRow();
    // The chosen row and its ticked ids are read once here, and the validation callback checks
    // them before any upload.
    const QList<qint64> ticked = tickedItemIds(row);
    pressImageSave(
        m_run, m_description.editor, false, this,
        [&] {
            const QString problem = contentProblem(row, ticked);
            return problem.isEmpty() ? detailsProblem() : problem;
        },
        m_progress,
        [&](ShareImageUpload* run) {
            // The record is filled from the form when the upload is about to start; save adds the
            // image fields afterwards.
            SaveReq record;
            record.clientVersionId = row->value(QStringLiteral("client_version_id")).toInt();
            record.backupInfos = ticked;
            record.title = m_description.title->text();
            record.shareType = m_shareType;
            record.backupId = m_backups->backupId();
            record.wtfCharId = m_backups->characterId();
            QStringList pictures;
            for (const PickerImage& picture : m_showcase.pictures->images())
                pictures << picture.path;
            // record is captured by value, so the callback completes its own copy with the image
            // results.
            run->start(pictures, m_progress, [this, record](const ShareImageResult& images) { save(record, images); });
        });
}

void AddDialog::save(SaveReq record, const ShareImageResult& images)
{
    record.images = images.images;
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    httpShareSave(record, this, [this](const ShareCallResult& result) { saved(result); });
}

} // namespace zorvu::share
