/*
 * Builds the macro publish dialog around a MacroForm and wires its publish button. Publishing runs
 * a check of the title and category first. It then runs an upload step on the description's
 * pictures. The title and category read when that upload starts, together with the upload's
 * result, go into a macro save request, and the answer to that request is handed to saved().
 */
#include "sharing/macro_add_dialog.h"

#include "core/settings/store.h"
#include "sharing/share_form.h"
#include "sharing/share_image_upload.h"
#include "sharing/share_title.h"

#include <QLineEdit>
#include <QScrollArea>

#include <utility>

namespace zorvu::macro {

AddDialog::AddDialog(QWidget* owner, OnSuccess onSuccess)
    : SharePublishDialog(owner, std::move(onSuccess), QStringLiteral("发布宏分享"), QStringLiteral("发布宏")),
      m_form(new MacroForm(QStringLiteral("macroAddBody"), this))
{
    setObjectName(QStringLiteral("macroAddDialog"));
    // As high as the window allows: the editor alone is 600 high.
    setPanelSize(MacroForm::kDialogWidth, QSize(MacroForm::kDialogWidth, QWIDGETSIZE_MAX));
    setContentWidget(m_form->area());
    // An empty callback: nothing here waits for the categories, and isLoaded() reads the form's
    // answered flag instead.
    m_form->loadCategories({});
}

void AddDialog::publish()
{
    share::pressImageSave(
        m_run, m_form->editor(), false, this,
        [this] {
            // Title problems come first; the category is reported only when the title passes, so
            // the check returns a single message.
            QString problem = shareTitleProblem(m_form->titleEdit()->text());
            if (problem.isEmpty() && m_form->categoryId() == 0)
                problem = QStringLiteral("请选择分类");
            return problem;
        },
        m_progress,
        [this](ShareImageUpload* run) {
            // The record is captured by value here, so edits made to the title or category while
            // the pictures upload do not reach this save.
            SaveReq record;
            record.clientVersionId = currentClientVersionType();
            record.title = m_form->titleEdit()->text();
            record.categoryId = m_form->categoryId();
            run->start({}, m_progress, [this, record](const ShareImageResult& images) { save(record, images); });
        });
}

void AddDialog::save(SaveReq record, const ShareImageResult& images)
{
    // The description's delta and its picture list come from the upload result, not from the
    // editor.
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    httpMacroSave(record, this, [this](const ShareCallResult& result) { saved(result); });
}

} // namespace zorvu::macro
