/*
 * Builds the edit dialog for a shared add-on on top of ShareEditDialog. The constructor fills the
 * details tab (categories, share rules, description) and places the backup chooser, then asks for
 * the share's record by id. Once the backups have answered, the categories load with the record's
 * category_list, and loading finishes. Saving details first runs the description's image upload,
 * then sends Update1 with the title, the chosen category ids and the upload's delta; saving
 * content sends Update2 with the ticked backup items and the chosen backup id. Both report through
 * saved() with their own success notice.
 */
#include "sharing/share2_update_dialog.h"

#include "core/log/notices.h"
#include "sharing/share_calls.h"
#include "sharing/share_image_upload.h"
#include "sharing/share_title.h"
#include "ui/combo_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace zorvu::share2 {

namespace {

constexpr int kAddonEditDescriptionHeight = 320;

} // namespace

UpdateDialog::UpdateDialog(QWidget* owner, Callback callback, qint64 share2Id)
    : ShareEditDialog(owner, std::move(callback), QStringLiteral("修改分享插件"))
{
    setObjectName(QStringLiteral("share2UpdateDialog"));

    QVBoxLayout* layout = detailsSections();
    m_categories = new CategoryChoice(layout, this);
    layout->addSpacing(8);
    share::addShareRules(layout, addonShareRules());
    layout->addSpacing(8);
    m_description = share::addDescriptionSection(layout, kAddonEditDescriptionHeight);
    setDescription(m_description);
    connect(detailsButton(), &QPushButton::clicked, this, &UpdateDialog::saveDetails);

    // The backup chooser gets a test that holds only while this dialog is open and its progress
    // dialog is not.
    m_backups = new AddonBackupChoice(this, [this] { return isOpen() && !m_progress->isOpen(); });
    // An add-on share has no fonts.
    m_backups->setTickAllFlags({QStringLiteral("addons_checkbox_all"), QStringLiteral("textures_checkbox_all")});
    placeBackups(m_backups);
    connect(contentButton(), &QPushButton::clicked, this, &UpdateDialog::saveContent);

    // The record request is wrapped in a lambda so the base class supplies the context and
    // callback; only the share2 id is fixed here.
    loadRecord([share2Id](QObject* context, HttpCallback done) { info(share2Id, context, std::move(done)); }, false);
}

void UpdateDialog::backupsAnswered()
{
    // Runs after the backups have answered, so the categories are the last of the three loads;
    // finishLoading is called only from their callback.
    m_categories->load(CategoryChoice::For::Edit, m_edit->record().value(QStringLiteral("category_list")),
                       [this] { finishLoading(); });
}

void UpdateDialog::saveDetails()
{
    // When maySave refuses, nothing is uploaded or sent.
    if (!maySave())
        return;
    // No count of categories is checked here: none, or more than five, are saved as chosen.
    share::pressImageSave(
        m_run, m_description.editor, true, this, [this] { return shareTitleProblem(m_description.title->text()); },
        m_progress, [this](ShareImageUpload* run) {
            // The title and categories are read when this callback runs, not when the button was
            // pressed.
            Update1Req record;
            record.share2Id = recordId();
            record.title = m_description.title->text();
            record.categoryIds = m_categories->chosenIds();
            // The record is captured by value, so saveDetailsStep adds the image result to its own
            // copy.
            run->start({}, m_progress, [this, record](const ShareImageResult& images) { saveDetailsStep(record, images); });
        });
}

void UpdateDialog::saveDetailsStep(Update1Req record, const ShareImageResult& images)
{
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    httpShare2Update1(record, this, [this](const ShareCallResult& result) { saved(result, QStringLiteral("修改资料成功")); });
}

void UpdateDialog::saveContent()
{
    // startContentSave gives the ticked backup item ids, or nothing when the save must not go on.
    const std::optional<QList<qint64>> ticked = startContentSave();
    if (!ticked)
        return;
    Update2Req record;
    record.share2Id = recordId();
    record.backupInfos = *ticked;
    record.backupId = m_backups->backupId();
    httpShare2Update2(record, this, [this](const ShareCallResult& result) { saved(result, QStringLiteral("修改成功")); });
}

} // namespace zorvu::share2
