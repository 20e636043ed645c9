#include "sharing/share_form.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/backup_rows.h"
#include "sharing/picture_grid.h"
#include "sharing/share_title.h"
#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/image_picker.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace zorvu::share {

QLabel* formHeading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    return label;
}

QLabel* formNote(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    label->setPalette(palette);
    return label;
}

void addShareRules(QVBoxLayout* layout)
{
    layout->addWidget(formHeading(QStringLiteral("发布规范")));
    layout->addWidget(formNote(QStringLiteral("1: 展示图片必须为游戏内配置效果截图")));
    layout->addWidget(formNote(QStringLiteral("2: 正文部分需要介绍配置的使用方法，和注意事项。允许宣传个人联系方式。")));
}

ShowcaseSection addShowcaseSection(QVBoxLayout* layout, QObject* owner)
{
    layout->addWidget(formHeading(QStringLiteral("展示图片")));
    ShowcaseSection section;
    section.count = formNote(showcaseCountLine(0));
    section.count->setObjectName(QStringLiteral("pictureCount"));
    layout->addWidget(section.count);
    section.pictures = makeShowcaseController(owner);
    section.grid = new PictureGrid(section.pictures);
    layout->addWidget(section.grid);
    const auto recount = [section] { section.count->setText(showcaseCountLine(int(section.pictures->images().size()))); };
    QObject::connect(section.pictures, &ImagePickerController::changed, section.count, recount);
    QObject::connect(section.pictures, &ImagePickerController::imagesReset, section.count, recount);
    return section;
}

DescriptionSection addDescriptionSection(QVBoxLayout* layout, int editorHeight)
{
    layout->addWidget(formHeading(QStringLiteral("配置介绍")));
    DescriptionSection section;
    section.title = new TextBox(QStringLiteral("请输入分享标题"));
    section.title->setObjectName(QStringLiteral("shareTitle"));
    layout->addWidget(section.title);
    section.editor = new QuillEdit(QStringLiteral("[]"));
    section.editor->setObjectName(QStringLiteral("shareDescription"));
    section.editor->setFixedHeight(editorHeight);
    layout->addWidget(section.editor);
    return section;
}

ShareTypeRadios addShareTypeRadios(QHBoxLayout* row, QObject* context, std::function<void(int)> onType)
{
    row->setSpacing(16);
    ShareTypeRadios radios;
    radios.privateButton = new RadioButton(QStringLiteral("私密分享"));
    radios.publicButton = new RadioButton(QStringLiteral("公开分享"));
    radios.privateButton->setObjectName(QStringLiteral("privateShare"));
    radios.publicButton->setObjectName(QStringLiteral("publicShare"));
    for (auto [button, type] : {std::pair{radios.privateButton, 1}, std::pair{radios.publicButton, 2}}) {
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        QObject::connect(button, &QRadioButton::toggled, context, [onType, type = type](bool on) {
            if (on)
                onType(type);
        });
    }
    row->addStretch(1);
    return radios;
}

QString contentProblem(const BackupRow& row, const QList<qint64>& ticked)
{
    if (!row)
        return QStringLiteral("请选择云端备份");
    if (ticked.isEmpty())
        return QStringLiteral("请选择云端备份,并且勾选其中任意内容进行分享");
    return {};
}

QString ShareFormParts::detailsProblem() const
{
    if (m_showcase.pictures->images().isEmpty())
        return QStringLiteral("请上传展示图片，最少上传一张");
    return shareTitleProblem(m_description.title->text());
}

bool saveTaken(const ShareCallResult& result)
{
    if (result.failed)
        return false;   // shown by the API client, or logged as unreadable
    if (result.code != 200) {
        // Codes above 998 were shown by the request layer; the others would pass in silence.
        if (result.code <= 998)
            errAlert().add(QStringLiteral("操作失败:") + result.msg);
        return false;
    }
    return true;
}

BackupChoice::BackupChoice(QObject* owner, std::function<bool()> mayOpenList)
    : QObject(owner), m_mayOpenList(std::move(mayOpenList))
{
    m_box = new ComboBox;
    m_box->setObjectName(QStringLiteral("backupBox"));
    m_box->setMinimumWidth(320);
    connect(m_box, &ComboBox::activated, this, &BackupChoice::choose);
    connect(m_box, &QPushButton::clicked, this, [this] {
        if (m_loaded)
            return;
        // The list comes now: it opens when it arrives, as the click asked.
        m_openWhenLoaded = true;
        load();
    });

    m_contentSection = new QWidget;
    m_contentLayout = new QVBoxLayout(m_contentSection);
    m_contentLayout->setContentsMargins(0, 8, 0, 0);
    m_contentLayout->setSpacing(10);
    m_contentLayout->addWidget(formHeading(QStringLiteral("分享内容")));
    m_contentSection->hide();
}

BackupRow BackupChoice::chosenRow() const
{
    return m_backupId ? m_rowsById.value(m_backupId) : BackupRow();
}

void BackupChoice::load()
{
    if (m_loading)
        return;
    m_loading = true;
    backupList(this, [this](const BackupListResult& result) { loaded(result); }, currentClientVersionType());
}

void BackupChoice::loaded(const BackupListResult& result)
{
    m_loading = false;
    // The API client has shown a failed request; the drop-down asks again when clicked.
    if (result.failed) {
        m_openWhenLoaded = false;
    } else if (!m_loaded) {
        m_loaded = true;
        if (fill(result.rows) && std::exchange(m_openWhenLoaded, false) && m_mayOpenList())
            m_box->showPopup();
    }
    emit answered();
}

bool BackupChoice::fill(const BackupRows& rows)
{
    for (const BackupRow& row : rows) {
        if (!hasUsableBackupId(row)) {
            ddErr(QStringLiteral("获取备份列表失败"),
                  QStringLiteral("a backup row without a usable id: ")
                      + (row ? QString::fromUtf8(QJsonDocument(*row).toJson(QJsonDocument::Compact)).left(200) : QStringLiteral("null")));
            errAlert().add(QStringLiteral("获取备份列表失败"));
            return false;
        }
    }
    m_rowsById = prepareBackupRows(rows);
    m_rows = rows;
    for (int i = 0; i < m_rows.size(); ++i)
        m_box->addItem(backupEntryText(m_rows[i], i), {}, m_rows[i]->value(QStringLiteral("id")).toInt());
    return true;
}

void BackupChoice::choose(int index)
{
    const int id = m_box->itemData(index).toInt();
    const BackupRow row = m_rowsById.value(id);
    if (!row)
        return;
    if (id != m_backupId) {
        // A character id belongs to its backup: another backup starts with none.
        m_characterId = 0;
    }
    m_backupId = id;
    if (!m_picker) {
        m_picker = new AddDialogTabBar(
            row,
            [this](const BackupRow& changed, int characterId) {
                m_rowsById.insert(m_backupId, changed);
                m_characterId = characterId;
            },
            m_characterId);
        m_picker->setObjectName(QStringLiteral("contentPicker"));
        m_contentLayout->addWidget(m_picker);
    } else {
        m_picker->rebuild(row, m_characterId);
    }
    m_contentSection->show();
}

} // namespace zorvu::share
