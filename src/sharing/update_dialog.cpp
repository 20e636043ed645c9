#include "sharing/update_dialog.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/backup_rows.h"
#include "sharing/picture_grid.h"
#include "sharing/share_calls.h"
#include "sharing/share_edit.h"
#include "sharing/share_form.h"
#include "sharing/share_image_upload.h"
#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/icons.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <utility>

namespace zorvu::share {

namespace {

constexpr int kEditDescriptionHeight = 320;
constexpr int kEditTabMaxHeight = 640;

// The sections of one tab: they scroll, and ask for their whole height up to a cap, so the
// dialog takes the room it needs before it starts to scroll.
class EditTabScroll : public QScrollArea {
public:
    explicit EditTabScroll(QWidget* content)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
        // setWidget() turns the fill on; the dialog's panel shows through instead.
        content->setAutoFillBackground(false);
    }

    QSize sizeHint() const override
    {
        const QSize content = widget()->sizeHint();
        return {content.width() + verticalScrollBar()->sizeHint().width(), qMin(content.height(), kEditTabMaxHeight)};
    }
};

// A tab: its sections, and its button at the bottom right.
QWidget* editTabPage(QWidget* sections, QPushButton* button)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new EditTabScroll(sections), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
    return page;
}

QPushButton* editSaveButton(const QString& text, const QString& objectName)
{
    auto* button = new FilledButton(text);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(QStringLiteral("save")));
    button->setMinimumWidth(140);
    button->setEnabled(false);
    return button;
}

} // namespace

UpdateDialog::UpdateDialog(QWidget* owner, Callback callback, qint64 shareId)
    : ContentDialog(owner), m_callback(std::move(callback)), m_shareId(shareId), m_edit(new ShareEdit(this))
{
    setObjectName(QStringLiteral("shareUpdateDialog"));
    setPanelSize(kWidth, QSize(kWidth, kMaxHeight));
    // There from the start: a load that hangs or fails can always be left.
    setCloseCross(true);

    m_stages = new QStackedWidget;
    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    m_ring = new ProgressRing;
    m_ring->setObjectName(QStringLiteral("loadingRing"));
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    m_stages->addWidget(waiting);

    auto* main = new QWidget;
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(8);
    auto* author = new QHBoxLayout;
    author->setSpacing(4);
    author->addWidget(formNote(QStringLiteral("作者: ")));
    m_member = new QLabel;
    m_member->setObjectName(QStringLiteral("memberName"));
    m_member->setTextFormat(Qt::PlainText);
    // Shown as a link, as elsewhere; a click leads nowhere here.
    m_member->setCursor(Qt::PointingHandCursor);
    author->addWidget(m_member);
    author->addSpacing(24);
    m_updated = formNote(QString());
    m_updated->setObjectName(QStringLiteral("updatedAt"));
    m_updated->setWordWrap(false);
    author->addWidget(m_updated);
    author->addStretch(1);
    mainLayout->addLayout(author);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("updateTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->addTab(QStringLiteral("修改图片与详情"));
    m_tabs->addTab(QStringLiteral("修改分享配置"));
    mainLayout->addWidget(m_tabs);
    auto* pages = new QStackedWidget;
    pages->addWidget(buildDetailsTab());
    pages->addWidget(buildContentTab());
    connect(m_tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    mainLayout->addWidget(pages, 1);
    m_stages->addWidget(main);
    setContentWidget(m_stages);

    m_progress = new ProgressDialog(this);
    m_progress->setText(QStringLiteral("正在修改中.."));

    connect(m_edit, &ShareEdit::finished, this, &UpdateDialog::infoLoaded);
    connect(m_edit, &ShareEdit::descriptionPictureSettled, m_description.editor, &QuillEdit::reloadPictures);
    connect(m_edit, &ShareEdit::showcasePictureArrived, this,
            [this](const QString& entry, const PickerImage& picture) { ShareEdit::swapPicture(m_showcase.pictures, entry, picture); });
    m_edit->load([shareId](QObject* context, HttpCallback done) { info(shareId, context, std::move(done)); }, true);
}

bool UpdateDialog::hasRecord() const
{
    return m_edit->hasRecord();
}

QWidget* UpdateDialog::buildDetailsTab()
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    // Room at the right for the scroll bar, so it never covers the fields.
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(10);

    layout->addWidget(formHeading(QStringLiteral("显示权限")));
    auto* radios = new QHBoxLayout;
    m_types = addShareTypeRadios(radios, this, [this](int type) { m_shareType = type; });
    layout->addLayout(radios);

    layout->addSpacing(8);
    addShareRules(layout);

    layout->addSpacing(8);
    m_showcase = addShowcaseSection(layout, this);

    layout->addSpacing(8);
    m_description = addDescriptionSection(layout, kEditDescriptionHeight);
    layout->addStretch(1);

    m_detailsButton = editSaveButton(QStringLiteral("修改资料"), QStringLiteral("saveDetails"));
    connect(m_detailsButton, &QPushButton::clicked, this, &UpdateDialog::saveDetails);
    return editTabPage(body, m_detailsButton);
}

QWidget* UpdateDialog::buildContentTab()
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(10);

    layout->addWidget(formHeading(QStringLiteral("更新说明")));
    layout->addWidget(formNote(QStringLiteral("新发布的分享配置会完全覆盖旧的分享配置")));

    layout->addSpacing(8);
    layout->addWidget(formHeading(S::current().cloudBackup()));
    // The list loads once the share has; one whose request failed is asked for again when
    // the user looks for it.
    m_backups = new BackupChoice(this, [this] { return isOpen() && !m_progress->isOpen(); });
    connect(m_backups, &BackupChoice::answered, this, &UpdateDialog::finishLoading);
    layout->addWidget(m_backups->box(), 0, Qt::AlignLeft);
    layout->addWidget(m_backups->contentSection());
    layout->addStretch(1);

    m_contentButton = editSaveButton(QStringLiteral("修改配置"), QStringLiteral("saveContent"));
    connect(m_contentButton, &QPushButton::clicked, this, &UpdateDialog::saveContent);
    return editTabPage(body, m_contentButton);
}

void UpdateDialog::infoLoaded()
{
    if (m_edit->hasRecord()) {
        const QJsonObject record = m_edit->record();
        const QString title = record.value(QStringLiteral("title")).toString();
        setTitle(title);
        m_member->setText(record.value(QStringLiteral("member")).toObject().value(QStringLiteral("name")).toString());
        m_updated->setText(QStringLiteral("更新于: ")
                           + formatDateTimeHumanized(record.value(QStringLiteral("time")).toInteger()));
        setShareType(record.value(QStringLiteral("share_type")).toInt());
        m_description.title->setText(title);
        m_showcase.pictures->reset(m_edit->showcase());
        // The editor loads once; pictures still on their way show as loading and are read
        // again in place when they come, so nothing typed meanwhile is lost.
        m_description.editor->setDeltaJson(m_edit->editorText());
        for (const QString& value : m_edit->editorLoadingValues())
            m_description.editor->setPicturesLoading(value);
        m_edit->fetchMissing();
    }
    m_detailsButton->setEnabled(m_edit->hasRecord());
    m_contentButton->setEnabled(m_edit->hasRecord());
    m_backups->load();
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

void UpdateDialog::finishLoading()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_stages->setCurrentIndex(1);
}

void UpdateDialog::saveDetails()
{
    if (!m_edit->hasRecord() || m_progress->isOpen())
        return;
    if (m_run)
        m_run->deleteLater();
    // The description's images are collected first, as the upload names them in order.
    ShareImageUpload* run = ShareEdit::makeUpload(m_description.editor->getContents(), this);
    const QString problem = detailsProblem();
    if (!problem.isEmpty()) {
        delete run;
        errAlert().add(problem);
        return;
    }

    Update1Req record;
    record.shareId = m_edit->record().value(QStringLiteral("id")).toInteger();
    record.title = m_description.title->text();
    record.shareType = m_shareType;
    m_run = run;
    m_progress->open();
    run->start(m_edit->uploadPictures(m_showcase.pictures->images()), m_progress,
               [this, record](const ShareImageResult& images) { saveDetailsStep(record, images); });
}

void UpdateDialog::saveDetailsStep(Update1Req record, const ShareImageResult& images)
{
    record.images = images.images;
    record.deltaJson = images.deltaJson;
    record.deltaImages = images.deltaImages;
    httpShareUpdate1(record, this, [this](const ShareCallResult& result) { saved(result, QStringLiteral("修改资料成功")); });
}

void UpdateDialog::saveContent()
{
    if (!m_edit->hasRecord() || m_progress->isOpen())
        return;
    const BackupRow row = m_backups->chosenRow();
    const QList<qint64> ticked = tickedItemIds(row);
    if (const QString problem = contentProblem(row, ticked); !problem.isEmpty()) {
        errAlert().add(problem);
        return;
    }
    Update2Req record;
    record.shareId = m_edit->record().value(QStringLiteral("id")).toInteger();
    record.backupInfos = ticked;
    record.backupId = m_backups->backupId();
    record.wtfCharId = m_backups->characterId();
    m_progress->open();
    httpShareUpdate2(record, this, [this](const ShareCallResult& result) { saved(result, QStringLiteral("修改成功")); });
}

void UpdateDialog::saved(const ShareCallResult& result, const QString& success)
{
    m_progress->dismiss();
    // A failure keeps the entries.
    if (!saveTaken(result))
        return;
    QPointer<UpdateDialog> self(this);
    if (Callback callback = std::exchange(m_callback, nullptr))
        callback(true);
    if (self)
        done(Result::Primary);
    successAlert().add(success);
}

} // namespace zorvu::share
