#include "sharing/macro_update_dialog.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/text/text_helpers.h"
#include "sharing/share_calls.h"
#include "sharing/share_categories.h"
#include "sharing/share_image_upload.h"
#include "sharing/share_requests.h"
#include "sharing/share_title.h"
#include "ui/buttons.h"
#include "ui/icons.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"
#include "ui/quill_edit.h"
#include "ui/toggle_button_group.h"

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

const QString kMacroCategoriesFailed = QStringLiteral("获取分类列表失败");
// Below this the editing area stops shrinking with the window.
constexpr int kMacroEditMinArea = 240;

} // namespace

QStringList macroShareRules()
{
    return {QStringLiteral("1: 正文部分的第一张图片，会被当做宏封面图"), QStringLiteral("2: 宏代码的部分请用代码块包含"),
            QStringLiteral("3: 请尽量介绍宏的使用方法。允许宣传个人联系方式")};
}

UpdateDialog::UpdateDialog(QWidget* owner, Callback callback, qint64 shareId)
    : ContentDialog(owner), m_callback(std::move(callback)), m_edit(new ShareEdit(this))
{
    setObjectName(QStringLiteral("macroUpdateDialog"));
    setPanelSize(kWidth, QSize(kWidth, QWIDGETSIZE_MAX));
    // There from the start: a load that hangs or fails can always be left.
    setCloseCross(true);

    m_stages = share::editLoadingStages(&m_ring);

    auto* main = new QWidget;
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(10);
    mainLayout->addLayout(share::editAuthorLine(QStringLiteral("BY: "), &m_member, &m_updated));

    auto* body = new QWidget;
    auto* sections = new QVBoxLayout(body);
    // Room at the right for the scroll bar, so it never covers the fields.
    sections->setContentsMargins(0, 0, 12, 0);
    sections->setSpacing(10);
    sections->addWidget(share::formHeading(QStringLiteral("宏分类")));
    m_categories = new ToggleButtonGroup(ToggleButtonGroup::Choice::Single);
    m_categories->setObjectName(QStringLiteral("categoryGroup"));
    sections->addWidget(m_categories);
    connect(m_categories, &ToggleButtonGroup::changed, this, [this] {
        const QList<int> chosen = m_categories->chosen();
        if (!chosen.isEmpty())
            m_categoryId = m_rows.at(chosen.first()).toObject().value(QStringLiteral("id")).toInteger();
    });
    sections->addSpacing(8);
    share::addShareRules(sections, macroShareRules());
    sections->addSpacing(8);
    m_description = share::addDescriptionSection(sections, kEditorHeight, QStringLiteral("宏介绍"),
                                                 QStringLiteral("请输入分享名称"));
    m_description.editor->setFixedWidth(kEditorWidth);
    sections->addStretch(1);
    m_area = share::scrollingFormBody(body, QStringLiteral("editingArea"));
    mainLayout->addWidget(m_area, 1);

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
    m_area->setMaximumHeight(std::max(kMacroEditMinArea, height() - kChromeHeight));
}

void UpdateDialog::infoLoaded()
{
    if (!m_edit->hasRecord()) {
        // Nothing to edit: the title row with its cross stays, the save cannot start.
        finishLoading();
        return;
    }
    const QJsonObject record = m_edit->record();
    const QString title = record.value(QStringLiteral("title")).toString();
    setTitle(title);
    m_member->setText(record.value(QStringLiteral("member")).toObject().value(QStringLiteral("name")).toString());
    m_updated->setText(QStringLiteral("更新于: ") + formatDateTimeHumanized(record.value(QStringLiteral("time")).toInteger()));
    m_categoryId = record.value(QStringLiteral("category_id")).toInteger();
    m_description.title->setText(title);
    share::showEditDescription(m_edit, m_description.editor);
    m_save->setEnabled(true);
    loadCategories();
}

void UpdateDialog::loadCategories()
{
    macroCategoryList(this, [this](const CategoryListResult& result) {
        if (result.failed) {
            // The API client has shown the request's failure.
            ddErr(kMacroCategoriesFailed, result.error);
            errAlert().add(kMacroCategoriesFailed);
        } else {
            fillCategories(result.list);
        }
        finishLoading();
    });
}

void UpdateDialog::fillCategories(const QJsonArray& rows)
{
    QJsonArray shown;
    QStringList names;
    int chosen = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const std::optional<qint64> id = jsonInteger(row.value(QStringLiteral("id")));
        if (!rows[i].isObject() || !id || !row.value(QStringLiteral("name")).isString()) {
            // Offering part of the list would let a save move the share by position.
            ddErr(kMacroCategoriesFailed, QStringLiteral("category %1 is not a category").arg(i));
            errAlert().add(kMacroCategoriesFailed);
            return;
        }
        if (*id == m_categoryId && chosen < 0)
            chosen = int(shown.size());
        shown.append(row);
        names.append(row.value(QStringLiteral("name")).toString());
    }
    m_rows = shown;
    m_categories->setNames(names);
    if (chosen >= 0)
        m_categories->setChosen({chosen});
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
    share::pressImageSave(m_run, m_description.editor, true, this,
                          [this] { return shareTitleProblem(m_description.title->text()); }, m_progress,
                          [this](ShareImageUpload* run) {
                              run->start({}, m_progress, [this](const ShareImageResult& images) { saveStep(images); });
                          });
}

void UpdateDialog::saveStep(const ShareImageResult& images)
{
    Update1Req record;
    record.shareId = m_edit->record().value(QStringLiteral("id")).toInteger();
    record.title = m_description.title->text();
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    record.categoryId = m_categoryId;
    httpMacroUpdate1(record, this, [this](const ShareCallResult& result) {
        share::finishSave(this, m_progress, m_callback, result, QStringLiteral("修改资料成功"));
    });
}

} // namespace zorvu::macro
