#include "sharing/macro_update_dialog.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/text/text_helpers.h"
#include "sharing/share_calls.h"
#include "sharing/share_image_upload.h"
#include "sharing/share_requests.h"
#include "sharing/share_title.h"
#include "ui/buttons.h"
#include "ui/icons.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"
#include "ui/quill_edit.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zorvu::macro {

namespace {

// Below this the editing area stops shrinking with the window.
constexpr int kMacroEditMinArea = 240;
const QString kMacroShareInfoFailed = QStringLiteral("获取分享信息失败");

} // namespace

UpdateDialog::UpdateDialog(QWidget* owner, Callback callback, qint64 shareId)
    : ContentDialog(owner), m_callback(std::move(callback)), m_edit(new ShareEdit(this))
{
    setObjectName(QStringLiteral("macroUpdateDialog"));
    setPanelSize(MacroForm::kDialogWidth, QSize(MacroForm::kDialogWidth, QWIDGETSIZE_MAX));
    // There from the start: a load that hangs or fails can always be left.
    setCloseCross(true);

    m_stages = share::editLoadingStages(&m_ring);

    auto* main = new QWidget;
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(10);
    mainLayout->addLayout(share::editAuthorLine(QStringLiteral("BY: "), &m_member, &m_updated));

    m_form = new MacroForm(QStringLiteral("editingArea"), this);
    mainLayout->addWidget(m_form->area(), 1);

    m_save = new FilledButton(QStringLiteral("修改资料"));
    m_save->setObjectName(QStringLiteral("saveDetails"));
    m_save->setIcon(icons::icon(QStringLiteral("save")));
    m_save->setMinimumWidth(140);
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &UpdateDialog::save);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_save);
    mainLayout->addLayout(row);
    m_stages->addWidget(main);
    setContentWidget(m_stages);

    m_progress = new ProgressDialog(this);
    m_progress->setText(QStringLiteral("正在修改中.."));

    connect(m_edit, &ShareEdit::finished, this, &UpdateDialog::infoLoaded);
    m_edit->load([shareId](QObject* context, HttpCallback done) { info(shareId, context, std::move(done)); }, false);
}

void UpdateDialog::resizeEvent(QResizeEvent* event)
{
    ContentDialog::resizeEvent(event);
    // The overlay covers the window: the editing area takes at most its height less the
    // chrome, and less where the panel's own frame needs it, so the button stays in sight.
    m_form->area()->setMaximumHeight(std::max(kMacroEditMinArea, height() - kChromeHeight));
}

void UpdateDialog::infoLoaded()
{
    if (!m_edit->hasRecord()) {
        if (m_edit->failedInTransport()) {
            // The API client said why; this says what it cost.
            ddErr(kMacroShareInfoFailed, QStringLiteral("the request failed"));
            errAlert().add(kMacroShareInfoFailed);
        }
        // Nothing to edit: the categories load all the same, the save cannot start, and
        // nothing can be typed that could not be kept.
        m_form->titleEdit()->setEnabled(false);
        m_form->editor()->setEnabled(false);
        m_form->loadCategories([this] { finishLoading(); });
        return;
    }
    const QJsonObject record = m_edit->record();
    const QString title = record.value(QStringLiteral("title")).toString();
    setTitle(title);
    m_member->setText(record.value(QStringLiteral("member")).toObject().value(QStringLiteral("name")).toString());
    m_updated->setText(QStringLiteral("更新于: ") + formatDateTimeHumanized(record.value(QStringLiteral("time")).toInteger()));
    m_form->setCategoryId(record.value(QStringLiteral("category_id")).toInteger());
    m_form->titleEdit()->setText(title);
    share::showEditDescription(m_edit, m_form->editor());
    m_save->setEnabled(true);
    m_form->loadCategories([this] { finishLoading(); });
}

void UpdateDialog::finishLoading()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_stages->setCurrentIndex(1);
}

void UpdateDialog::save()
{
    if (!m_edit->hasRecord())
        return;
    // No category check: the share's own stands until another is chosen.
    share::pressImageSave(m_run, m_form->editor(), true, this,
                          [this] { return shareTitleProblem(m_form->titleEdit()->text()); }, m_progress,
                          [this](ShareImageUpload* run) {
                              run->start({}, m_progress, [this](const ShareImageResult& images) { saveStep(images); });
                          });
}

void UpdateDialog::saveStep(const ShareImageResult& images)
{
    Update1Req record;
    record.shareId = m_edit->record().value(QStringLiteral("id")).toInteger();
    record.title = m_form->titleEdit()->text();
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    record.categoryId = m_form->categoryId();
    httpMacroUpdate1(record, this, [this](const ShareCallResult& result) {
        share::finishSave(this, m_progress, m_callback, result, QStringLiteral("修改资料成功"));
    });
}

} // namespace zorvu::macro
