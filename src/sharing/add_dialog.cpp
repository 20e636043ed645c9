#include "sharing/add_dialog.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/backup_rows.h"
#include "sharing/picture_grid.h"
#include "sharing/share_image_upload.h"
#include "sharing/share_title.h"
#include "ui/app_theme.h"
#include "ui/combo_box.h"
#include "ui/progress_dialog.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <utility>

namespace zorvu::share {

namespace {

constexpr int kEditorHeight = 320;

QLabel* heading(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    return label;
}

QLabel* line(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    label->setPalette(palette);
    return label;
}

// A scrolling body that asks for the height of all it holds, so the dialog grows to the
// window's height before it starts to scroll.
class BodyScroll : public QScrollArea {
public:
    BodyScroll()
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The panel's colour shows through.
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }

    void hold(QWidget* content)
    {
        content->setObjectName(QStringLiteral("shareAddContent"));
        content->setStyleSheet(QStringLiteral("QWidget#shareAddContent { background: transparent; }"));
        content->setAutoFillBackground(false);
        setWidget(content);
        content->installEventFilter(this);
    }

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int w = viewport()->width() > 0 ? viewport()->width() : widget()->sizeHint().width();
        const int h = widget()->hasHeightForWidth() ? widget()->heightForWidth(w) : widget()->sizeHint().height();
        return {widget()->sizeHint().width() + verticalScrollBar()->sizeHint().width(), h};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The body grew or shrank (a backup chosen, pictures added): the dialog follows.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

// The ids of the ticked items, in list order.
QList<qint64> tickedIds(const BackupRow& row)
{
    QList<qint64> ids;
    if (!row)
        return ids;
    for (const QJsonValue& v : row->value(QStringLiteral("info_list")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("checkbox")).toBool())
            ids << item.value(QStringLiteral("id")).toInteger();
    }
    return ids;
}

// A row the dialog can key by: an "id" that is a whole number above 0 (0 means none).
bool hasUsableId(const BackupRow& row)
{
    if (!row)
        return false;
    const QJsonValue id = row->value(QStringLiteral("id"));
    if (!id.isDouble())
        return false;
    const double v = id.toDouble();
    return v >= 1 && v <= std::numeric_limits<int>::max() && std::floor(v) == v;
}

} // namespace

AddDialog::AddDialog(QWidget* owner, OnSuccess onSuccess) : ContentDialog(owner), m_onSuccess(std::move(onSuccess))
{
    setObjectName(QStringLiteral("shareAddDialog"));
    setPanelSize(kWidth, QSize(kWidth, kMaxHeight));
    setTitle(QStringLiteral("发布配置分享"));
    setCloseCross(true);
    setContentWidget(buildBody());

    auto* footer = new QWidget;
    auto* radios = new QHBoxLayout(footer);
    radios->setContentsMargins(0, 0, 0, 0);
    radios->setSpacing(16);
    m_private = new QRadioButton(QStringLiteral(" 私密分享"));
    m_public = new QRadioButton(QStringLiteral(" 公开分享"));
    m_private->setObjectName(QStringLiteral("privateShare"));
    m_public->setObjectName(QStringLiteral("publicShare"));
    m_private->setChecked(true);
    for (auto [button, type] : {std::pair{m_private, 1}, std::pair{m_public, 2}}) {
        button->setCursor(Qt::PointingHandCursor);
        radios->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this, type = type](bool on) {
            if (on)
                m_shareType = type;
        });
    }
    radios->addStretch(1);
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFooterWidget(footer);

    setPrimaryButtonText(QStringLiteral("发布配置"));
    setDefaultButton(Result::Primary);
    setClosesOnButton(false);
    publishButton()->setFixedWidth(160);
    connect(this, &ContentDialog::buttonClicked, this, [this](Result which) {
        if (which == Result::Primary)
            publish();
    });

    m_progress = new ProgressDialog(this);
    m_progress->setText(QStringLiteral("正在发布中.."));
    load();
}

QPushButton* AddDialog::publishButton() const
{
    return button(Result::Primary);
}

QWidget* AddDialog::buildBody()
{
    auto* scroll = new BodyScroll;
    scroll->setObjectName(QStringLiteral("shareAddBody"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    // Room at the right for the scroll bar, so it never covers the fields.
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(10);

    layout->addWidget(heading(S::current().cloudBackup()));
    m_backups = new ComboBox;
    m_backups->setObjectName(QStringLiteral("backupBox"));
    m_backups->setMinimumWidth(320);
    layout->addWidget(m_backups, 0, Qt::AlignLeft);
    connect(m_backups, &ComboBox::activated, this, &AddDialog::choose);
    connect(m_backups, &QPushButton::clicked, this, [this] {
        if (m_loaded)
            return;
        // The list comes now: it opens when it arrives, as the click asked.
        m_openWhenLoaded = true;
        load();
    });

    layout->addSpacing(8);
    layout->addWidget(heading(QStringLiteral("发布规范")));
    layout->addWidget(line(QStringLiteral("1: 展示图片必须为游戏内配置效果截图")));
    layout->addWidget(line(QStringLiteral("2: 正文部分需要介绍配置的使用方法，和注意事项。允许宣传个人联系方式。")));

    layout->addSpacing(8);
    layout->addWidget(heading(QStringLiteral("展示图片")));
    m_count = line(showcaseCountLine(0));
    m_count->setObjectName(QStringLiteral("pictureCount"));
    layout->addWidget(m_count);
    m_pictures = makeShowcaseController(this);
    m_grid = new PictureGrid(m_pictures);
    layout->addWidget(m_grid);
    connect(m_pictures, &ImagePickerController::changed, this,
            [this] { m_count->setText(showcaseCountLine(int(m_pictures->images().size()))); });

    m_contentSection = new QWidget;
    m_contentLayout = new QVBoxLayout(m_contentSection);
    m_contentLayout->setContentsMargins(0, 8, 0, 0);
    m_contentLayout->setSpacing(10);
    m_contentLayout->addWidget(heading(QStringLiteral("分享内容")));
    m_contentSection->hide();
    layout->addWidget(m_contentSection);

    layout->addSpacing(8);
    layout->addWidget(heading(QStringLiteral("配置介绍")));
    m_title = new TextBox(QStringLiteral("请输入分享标题"));
    m_title->setObjectName(QStringLiteral("shareTitle"));
    layout->addWidget(m_title);
    m_editor = new QuillEdit(QStringLiteral("[]"));
    m_editor->setObjectName(QStringLiteral("shareDescription"));
    m_editor->setFixedHeight(kEditorHeight);
    layout->addWidget(m_editor);

    scroll->hold(body);
    return scroll;
}

void AddDialog::load()
{
    if (m_loading)
        return;
    m_loading = true;
    backupList(this, [this](const BackupListResult& result) { loaded(result); }, currentClientVersionType());
}

void AddDialog::loaded(const BackupListResult& result)
{
    m_loading = false;
    // The API client has shown a failed request; the drop-down asks again when opened.
    if (result.failed) {
        m_openWhenLoaded = false;
        return;
    }
    m_loaded = true;
    for (const BackupRow& row : result.rows) {
        if (!hasUsableId(row)) {
            ddErr(QStringLiteral("获取备份列表失败"),
                  QStringLiteral("a backup row without a usable id: ")
                      + (row ? QString::fromUtf8(QJsonDocument(*row).toJson(QJsonDocument::Compact)).left(200) : QStringLiteral("null")));
            errAlert().add(QStringLiteral("获取备份列表失败"));
            return;
        }
    }
    m_rowsById = prepareBackupRows(result.rows);
    m_rows = result.rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString name = m_rows[i]->value(QStringLiteral("name")).toString();
        const int id = m_rows[i]->value(QStringLiteral("id")).toInt();
        m_backups->addItem(name.isEmpty() ? S::current().cloudBackup() + QString::number(i + 1) : name, {}, id);
    }
    if (std::exchange(m_openWhenLoaded, false) && isOpen() && !m_progress->isOpen())
        m_backups->showPopup();
}

void AddDialog::choose(int index)
{
    const int id = m_backups->itemData(index).toInt();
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

void AddDialog::publish()
{
    if (m_progress->isOpen())
        return;
    if (m_run)
        m_run->deleteLater();
    // The description's images are collected first, as the upload names them in order.
    auto* run = new ShareImageUpload(m_editor->getContents(), ShareImageUpload::Mode::Publish, this);

    const BackupRow row = m_backupId ? m_rowsById.value(m_backupId) : BackupRow();
    const QList<qint64> ticked = tickedIds(row);
    QString problem;
    if (!row)
        problem = QStringLiteral("请选择云端备份");
    else if (ticked.isEmpty())
        problem = QStringLiteral("请选择云端备份,并且勾选其中任意内容进行分享");
    else if (m_pictures->images().isEmpty())
        problem = QStringLiteral("请上传展示图片，最少上传一张");
    else
        problem = shareTitleProblem(m_title->text());
    if (!problem.isEmpty()) {
        delete run;
        errAlert().add(problem);
        return;
    }

    SaveReq record;
    record.clientVersionId = row->value(QStringLiteral("client_version_id")).toInt();
    record.backupInfos = ticked;
    record.title = m_title->text();
    record.shareType = m_shareType;
    record.backupId = m_backupId;
    record.wtfCharId = m_characterId;
    QStringList pictures;
    for (const PickerImage& picture : m_pictures->images())
        pictures << picture.path;

    m_run = run;
    m_progress->open();
    run->start(pictures, m_progress, [this, record](const ShareImageResult& images) { save(record, images); });
}

void AddDialog::save(SaveReq record, const ShareImageResult& images)
{
    record.images = images.images;
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    httpShareSave(record, this, [this](const ShareCallResult& result) { saved(result); });
}

void AddDialog::saved(const ShareCallResult& result)
{
    m_progress->dismiss();
    if (result.failed)
        return;   // shown by the API client, or logged as unreadable
    if (result.code != 200) {
        // Codes above 998 were shown by the request layer; the others would pass in silence.
        if (result.code <= 998)
            errAlert().add(QStringLiteral("操作失败:") + result.msg);
        return;
    }
    QPointer<AddDialog> self(this);
    if (OnSuccess onSuccess = std::exchange(m_onSuccess, nullptr))
        onSuccess(true);
    if (self)
        done(Result::Primary);
    successAlert().add(QStringLiteral("发布成功"));
}

} // namespace zorvu::share
