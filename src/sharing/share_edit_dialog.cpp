#include "sharing/share_edit_dialog.h"

#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/text/text_helpers.h"
#include "sharing/backup_rows.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/icons.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"
#include "ui/quill_edit.h"
#include "ui/tab_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zorvu::share {

namespace {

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
        content->installEventFilter(this);
    }

    QSize sizeHint() const override
    {
        const QSize content = widget()->sizeHint();
        return {content.width() + verticalScrollBar()->sizeHint().width(), qMin(content.height(), kEditTabMaxHeight)};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The sections grew (filled by the dialog after the frame, a backup chosen): the
        // dialog follows.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

QPushButton* editSaveButton(const QString& text, const QString& objectName)
{
    auto* button = new FilledButton(text);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(QStringLiteral("save")));
    button->setMinimumWidth(140);
    button->setEnabled(false);
    return button;
}

// A tab: its sections (in `sections`, followed by a stretch), and its button at the bottom
// right.
QWidget* editTabPage(QVBoxLayout*& sections, QPushButton* button)
{
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    // Room at the right for the scroll bar, so it never covers the fields.
    bodyLayout->setContentsMargins(0, 0, 12, 0);
    bodyLayout->setSpacing(0);
    sections = new QVBoxLayout;
    sections->setSpacing(10);
    bodyLayout->addLayout(sections);
    bodyLayout->addStretch(1);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new EditTabScroll(body), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    layout->addLayout(row);
    return page;
}

} // namespace

ShareEditDialog::ShareEditDialog(QWidget* owner, Callback callback, const QString& contentTab)
    : ContentDialog(owner), m_edit(new ShareEdit(this)), m_callback(std::move(callback))
{
    setPanelSize(kWidth, QSize(kWidth, kMaxHeight));
    // There from the start: a load that hangs or fails can always be left.
    setCloseCross(true);

    m_stages = editLoadingStages(&m_ring);

    auto* main = new QWidget;
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(8);
    mainLayout->addLayout(editAuthorLine(QStringLiteral("作者: "), &m_member, &m_updated));
    // Shown as a link, as elsewhere; a click leads nowhere here.
    m_member->setCursor(Qt::PointingHandCursor);

    m_tabs = new TabBar;
    m_tabs->setObjectName(QStringLiteral("updateTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->addTab(QStringLiteral("修改图片与详情"));
    m_tabs->addTab(contentTab);
    mainLayout->addWidget(m_tabs);

    m_detailsButton = editSaveButton(QStringLiteral("修改资料"), QStringLiteral("saveDetails"));
    m_contentButton = editSaveButton(QStringLiteral("修改配置"), QStringLiteral("saveContent"));
    auto* pages = new QStackedWidget;
    pages->addWidget(editTabPage(m_detailsSections, m_detailsButton));
    pages->addWidget(editTabPage(m_contentSections, m_contentButton));
    connect(m_tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    mainLayout->addWidget(pages, 1);
    m_stages->addWidget(main);
    setContentWidget(m_stages);

    m_contentSections->addWidget(formHeading(QStringLiteral("更新说明")));
    m_contentSections->addWidget(formNote(QStringLiteral("新发布的分享配置会完全覆盖旧的分享配置")));
    m_contentSections->addSpacing(8);
    m_contentSections->addWidget(formHeading(S::current().cloudBackup()));

    m_progress = new ProgressDialog(this);
    m_progress->setText(QStringLiteral("正在修改中.."));

    connect(m_edit, &ShareEdit::finished, this, &ShareEditDialog::infoLoaded);
}

void ShareEditDialog::placeBackups(BackupChoice* backups)
{
    m_editBackups = backups;
    // The list loads once the share has; one whose request failed is asked for again when
    // the user looks for it.
    connect(backups, &BackupChoice::answered, this, [this] {
        if (!m_loaded)
            backupsAnswered();
    });
    m_contentSections->addWidget(backups->box(), 0, Qt::AlignLeft);
    m_contentSections->addWidget(backups->contentSection());
}

void ShareEditDialog::loadRecord(const ShareEdit::InfoRequest& request, bool withShowcase)
{
    m_edit->load(request, withShowcase);
}

void ShareEditDialog::infoLoaded()
{
    if (m_edit->hasRecord()) {
        const QJsonObject record = m_edit->record();
        const QString title = record.value(QStringLiteral("title")).toString();
        setTitle(title);
        m_member->setText(record.value(QStringLiteral("member")).toObject().value(QStringLiteral("name")).toString());
        m_updated->setText(QStringLiteral("更新于: ")
                           + formatDateTimeHumanized(record.value(QStringLiteral("time")).toInteger()));
        m_editParts.title->setText(title);
        recordShown(record);
        showEditDescription(m_edit, m_editParts.editor);
    }
    m_detailsButton->setEnabled(m_edit->hasRecord());
    m_contentButton->setEnabled(m_edit->hasRecord());
    m_editBackups->load();
}

void ShareEditDialog::finishLoading()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_stages->setCurrentIndex(1);
}

bool ShareEditDialog::maySave() const
{
    return m_edit->hasRecord() && !m_progress->isOpen();
}

std::optional<QList<qint64>> ShareEditDialog::startContentSave()
{
    if (!maySave())
        return std::nullopt;
    const BackupRow row = m_editBackups->chosenRow();
    const QList<qint64> ticked = tickedItemIds(row);
    if (const QString problem = contentProblem(row, ticked); !problem.isEmpty()) {
        errAlert().add(problem);
        return std::nullopt;
    }
    m_progress->open();
    return ticked;
}

void ShareEditDialog::saved(const ShareCallResult& result, const QString& success)
{
    finishSave(this, m_progress, m_callback, result, success);
}

qint64 ShareEditDialog::recordId() const
{
    return m_edit->record().value(QStringLiteral("id")).toInteger();
}

} // namespace zorvu::share
