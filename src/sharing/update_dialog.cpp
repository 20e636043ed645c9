/*
 * Edits an existing configuration share through two separate saves. The details (visibility,
 * title, showcase pictures, description) go through update1, and the contents (ticked items of a
 * chosen backup) through update2. The constructor adds its sections to the frame ShareEditDialog
 * provides and loads the share's record with info(). recordShown then fills the visibility and
 * showcase from that record. The details save uploads the pictures first and sends its record once
 * their storage keys come back.
 */
#include "sharing/update_dialog.h"

#include "core/log/notices.h"
#include "sharing/picture_grid.h"
#include "sharing/share_calls.h"
#include "sharing/share_image_upload.h"
#include "ui/combo_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace zorvu::share {

namespace {

constexpr int kEditDescriptionHeight = 320;

} // namespace

UpdateDialog::UpdateDialog(QWidget* owner, Callback callback, qint64 shareId)
    : ShareEditDialog(owner, std::move(callback), QStringLiteral("修改分享配置"))
{
    setObjectName(QStringLiteral("shareUpdateDialog"));

    QVBoxLayout* layout = detailsSections();
    layout->addWidget(formHeading(QStringLiteral("显示权限")));
    auto* radios = new QHBoxLayout;
    m_types = addShareTypeRadios(radios, this, [this](int type) { m_shareType = type; });
    layout->addLayout(radios);
    layout->addSpacing(8);
    addShareRules(layout, configurationShareRules());
    layout->addSpacing(8);
    m_showcase = addShowcaseSection(layout, this);
    layout->addSpacing(8);
    m_description = addDescriptionSection(layout, kEditDescriptionHeight);
    setDescription(m_description);
    connect(detailsButton(), &QPushButton::clicked, this, &UpdateDialog::saveDetails);

    // The backup chooser may act only while this dialog is open and no save progress is showing.
    m_backups = new ConfigBackupChoice(this, [this] { return isOpen() && !m_progress->isOpen(); });
    placeBackups(m_backups);
    connect(contentButton(), &QPushButton::clicked, this, &UpdateDialog::saveContent);

    connect(m_edit, &ShareEdit::showcasePictureArrived, this,
            [this](const QString& entry, const PickerImage& picture) { ShareEdit::swapPicture(m_showcase.pictures, entry, picture); });
    loadRecord([shareId](QObject* context, HttpCallback done) { info(shareId, context, std::move(done)); }, true);
}

void UpdateDialog::recordShown(const QJsonObject& record)
{
    // A missing share_type reads as 0, which ticks neither radio.
    setShareType(record.value(QStringLiteral("share_type")).toInt());
    m_showcase.pictures->reset(m_edit->showcase());
}

void UpdateDialog::setShareType(int type)
{
    if (type == 1)
        m_types.privateButton->setChecked(true);
    else if (type == 2)
        m_types.publicButton->setChecked(true);
    // Another value shows neither and is sent back as it came.
    m_shareType = type;
}

void UpdateDialog::saveDetails()
{
    if (!maySave())
        return;
    // The record is built inside this callback, so title and visibility are read only after the
    // checks pass; the upload result then fills the image and description fields in
    // saveDetailsStep.
    pressImageSave(m_run, m_description.editor, true, this, [this] { return detailsProblem(); }, m_progress,
                   [this](ShareImageUpload* run) {
                       Update1Req record;
                       record.shareId = recordId();
                       record.title = m_description.title->text();
                       record.shareType = m_shareType;
                       run->start(m_edit->uploadPictures(m_showcase.pictures->images()), m_progress,
                                  [this, record](const ShareImageResult& images) { saveDetailsStep(record, images); });
                   });
}

// record is taken by value, so the copy captured by the upload callback can be filled in here
// before sending.
void UpdateDialog::saveDetailsStep(Update1Req record, const ShareImageResult& images)
{
    record.images = images.images;
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    httpShareUpdate1(record, this, [this](const ShareCallResult& result) { saved(result, QStringLiteral("修改资料成功")); });
}

void UpdateDialog::saveContent()
{
    // With no list the save stops before any record is built; an empty list is still sent.
    const std::optional<QList<qint64>> ticked = startContentSave();
    if (!ticked)
        return;
    Update2Req record;
    record.shareId = recordId();
    record.backupInfos = *ticked;
    // The backup and character come from the chooser as it stands at save time, not from the
    // loaded record.
    record.backupId = m_backups->backupId();
    record.wtfCharId = m_backups->characterId();
    httpShareUpdate2(record, this, [this](const ShareCallResult& result) { saved(result, QStringLiteral("修改成功")); });
}

} // namespace zorvu::share
