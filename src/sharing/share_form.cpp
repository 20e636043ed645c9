/*
 * Builds the widgets, checks and save steps that the share add and edit dialogs share. Plain
 * helpers make headings, notes, the loading stages, the author line, the rules list, the scrolling
 * body and the showcase, description and share type sections. A save goes through pressImageSave,
 * which opens the progress and starts an upload, then through finishSave, which uses saveTaken to
 * decide whether the dialog closes. BackupChoice loads the backup list once, fills its drop-down
 * and shows the content picker of the chosen row through the virtual showPicker, which
 * ConfigBackupChoice implements with a character picker.
 */
#include "sharing/share_form.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/backup_rows.h"
#include "sharing/picture_grid.h"
#include "sharing/share_edit.h"
#include "sharing/share_image_upload.h"
#include "sharing/share_title.h"
#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/content_dialog.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"
#include "ui/image_picker.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace zorvu::share {

QLabel* formHeading(const QString& text)
{
    auto* label = new QLabel(text);
    // Plain text, so a title or heading is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(TextStyle::BodyStrong));
    return label;
}

QLabel* formNote(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The colour goes through the palette's WindowText, which is the role a QLabel draws its text
    // with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    label->setPalette(palette);
    return label;
}

// Page 0 is the centred ring; the caller adds its content as page 1, and switching to index 1 ends
// the waiting.
QStackedWidget* editLoadingStages(ProgressRing** ring)
{
    auto* stages = new QStackedWidget;
    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    *ring = new ProgressRing;
    (*ring)->setObjectName(QStringLiteral("loadingRing"));
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(*ring, 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    stages->addWidget(waiting);
    return stages;
}

// The two labels come back through the out-parameters for the caller to fill in later; the updated
// line does not wrap, so the author line stays on one row.
QHBoxLayout* editAuthorLine(const QString& prefix, QLabel** member, QLabel** updated)
{
    auto* author = new QHBoxLayout;
    author->setSpacing(4);
    author->addWidget(formNote(prefix));
    *member = new QLabel;
    (*member)->setObjectName(QStringLiteral("memberName"));
    (*member)->setTextFormat(Qt::PlainText);
    author->addWidget(*member);
    author->addSpacing(24);
    *updated = formNote(QString());
    (*updated)->setObjectName(QStringLiteral("updatedAt"));
    (*updated)->setWordWrap(false);
    author->addWidget(*updated);
    author->addStretch(1);
    return author;
}

// A heading, then one note per rule in the given order.
void addShareRules(QVBoxLayout* layout, const QStringList& rules)
{
    layout->addWidget(formHeading(QStringLiteral("发布规范")));
    for (const QString& rule : rules)
        layout->addWidget(formNote(rule));
}

QStringList configurationShareRules()
{
    return {QStringLiteral("1: 展示图片必须为游戏内配置效果截图"),
            QStringLiteral("2: 正文部分需要介绍配置的使用方法，和注意事项。允许宣传个人联系方式。")};
}

namespace {

// A scroll area whose size hint asks for the body's whole height, with no cap, so the dialog grows
// with its content.
class FormBodyScroll : public QScrollArea {
public:
    FormBodyScroll()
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
        // The selector names this object only, so the transparent background does not spread to
        // the body's children.
        content->setStyleSheet(QStringLiteral("QWidget#shareAddContent { background: transparent; }"));
        content->setAutoFillBackground(false);
        setWidget(content);
        // The filter is installed after setWidget(), on the widget that now fills the area, so its
        // layout requests reach eventFilter().
        content->installEventFilter(this);
    }

    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        // Before the first show the viewport is 0 wide, so the body's own preferred width stands
        // in. The height then comes from heightForWidth when the body has one, so wrapped notes
        // count at that width.
        const int w = viewport()->width() > 0 ? viewport()->width() : widget()->sizeHint().width();
        const int h = widget()->hasHeightForWidth() ? widget()->heightForWidth(w) : widget()->sizeHint().height();
        // The scroll bar's width is added so that, once the bar shows, it takes none of the body's
        // width.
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

} // namespace

QScrollArea* scrollingFormBody(QWidget* body, const QString& objectName)
{
    auto* scroll = new FormBodyScroll;
    scroll->setObjectName(objectName);
    scroll->hold(body);
    return scroll;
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
    // The lambda copies the section's pointers. Because the label is the context of both
    // connections, they end when the label is destroyed.
    const auto recount = [section] { section.count->setText(showcaseCountLine(int(section.pictures->images().size()))); };
    QObject::connect(section.pictures, &ImagePickerController::changed, section.count, recount);
    QObject::connect(section.pictures, &ImagePickerController::imagesReset, section.count, recount);
    return section;
}

DescriptionSection addDescriptionSection(QVBoxLayout* layout, int editorHeight, const QString& heading,
                                         const QString& titleHint)
{
    layout->addWidget(formHeading(heading));
    DescriptionSection section;
    section.title = new TextBox(titleHint);
    section.title->setObjectName(QStringLiteral("shareTitle"));
    layout->addWidget(section.title);
    // "[]" is an empty delta list, so the editor starts blank.
    section.editor = new QuillEdit(QStringLiteral("[]"));
    section.editor->setObjectName(QStringLiteral("shareDescription"));
    section.editor->setFixedHeight(editorHeight);
    layout->addWidget(section.editor);
    return section;
}

void showEditDescription(ShareEdit* edit, QuillEdit* editor)
{
    // Connected before the downloads start, so no settled picture is missed. The loading marks
    // come after setDeltaJson() because they apply to embeds that are already in the text.
    QObject::connect(edit, &ShareEdit::descriptionPictureSettled, editor, &QuillEdit::reloadPictures);
    editor->setDeltaJson(edit->editorText());
    for (const QString& value : edit->editorLoadingValues())
        editor->setPicturesLoading(value);
    edit->fetchMissing();
}

ShareTypeRadios addShareTypeRadios(QHBoxLayout* row, QObject* context, std::function<void(int)> onType)
{
    row->setSpacing(16);
    ShareTypeRadios radios;
    // The blank before each text is part of it: it keeps the words off the dot.
    radios.privateButton = new RadioButton(QStringLiteral(" 私密分享"));
    radios.publicButton = new RadioButton(QStringLiteral(" 公开分享"));
    radios.privateButton->setObjectName(QStringLiteral("privateShare"));
    radios.publicButton->setObjectName(QStringLiteral("publicShare"));
    // The private button reports type 1 and the public button type 2. `type` is copied into the
    // lambda under its own name because a structured binding cannot be captured directly before
    // C++20.
    for (auto [button, type] : {std::pair{radios.privateButton, 1}, std::pair{radios.publicButton, 2}}) {
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        QObject::connect(button, &QRadioButton::toggled, context, [onType, type = type](bool on) {
            // Only the button turned on reports its type; the one turned off stays silent.
            if (on)
                onType(type);
        });
    }
    row->addStretch(1);
    return radios;
}

// The first failed check wins, and an empty string means both passed: no row gives "请选择云端备份", and
// a row with nothing ticked gives the second message.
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
    // The pictures are checked before the title, so an entry with neither reports the missing
    // pictures.
    if (m_showcase.pictures->images().isEmpty())
        return QStringLiteral("请上传展示图片，最少上传一张");
    return shareTitleProblem(m_description.title->text());
}

// A transport failure is silent here. Code 200 is taken. A code such as 500 raises "操作失败:" with
// the service's msg, and a code of 999 or above raises nothing more.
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

void pressImageSave(QPointer<ShareImageUpload>& run, QuillEdit* editor, bool keepStored, QObject* parent,
                    const std::function<QString()>& check, ProgressDialog* progress,
                    const std::function<void(ShareImageUpload*)>& start)
{
    // A run under way holds the progress open.
    if (progress->isOpen())
        return;
    // The previous run goes through deleteLater, and `run` becomes null once it is gone.
    if (run)
        run->deleteLater();
    auto* next = new ShareImageUpload(editor->getContents(),
                                      keepStored ? ShareImageUpload::Mode::Edit : ShareImageUpload::Mode::Publish, parent);
    if (const QString problem = check(); !problem.isEmpty()) {
        // Nothing else holds the new upload yet, so it is deleted at once and `run` is left as it
        // was.
        delete next;
        errAlert().add(problem);
        return;
    }
    // `run` is set, and the progress opened, only after the check passes.
    run = next;
    progress->open();
    start(next);
}

void finishSave(ContentDialog* dialog, ProgressDialog* progress, std::function<void(bool)>& callback,
                const ShareCallResult& result, const QString& success)
{
    // The progress closes on every result; after a failure the dialog stays open with its entries.
    progress->dismiss();
    // A failure keeps the entries.
    if (!saveTaken(result))
        return;
    QPointer<ContentDialog> self(dialog);
    // The callback is cleared before it runs, so it fires at most once. The QPointer lets the
    // dialog close only if the callback left it alive.
    if (std::function<void(bool)> done = std::exchange(callback, nullptr))
        done(true);
    if (self)
        self->done(ContentDialog::Result::Primary);
    successAlert().add(success);
}

BackupChoice::BackupChoice(QObject* owner, std::function<bool()> mayOpenList)
    : QObject(owner), m_mayOpenList(std::move(mayOpenList)), m_tickAllFlags(allTickAllFlags())
{
    m_box = new ComboBox;
    m_box->setObjectName(QStringLiteral("backupBox"));
    m_box->setMinimumWidth(320);
    connect(m_box, &ComboBox::activated, this, &BackupChoice::choose);
    // A click on the drop-down before the list has arrived asks for the list instead of opening an
    // empty drop-down.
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
    // The content section stays hidden until a backup is chosen.
    m_contentSection->hide();
}

BackupRow BackupChoice::chosenRow() const
{
    // An id of 0 means nothing has been chosen and gives a null row.
    return m_backupId ? m_rowsById.value(m_backupId) : BackupRow();
}

void BackupChoice::load()
{
    // A call while a request is pending is dropped. A call after the list has loaded sends a new
    // request whose rows loaded() ignores.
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
        // After a failure, a later success does not open the drop-down on its own.
        m_openWhenLoaded = false;
    } else if (!m_loaded) {
        m_loaded = true;
        // The drop-down opens only if the rows were usable, a click asked for the list and
        // m_mayOpenList agrees. The exchange runs only when fill() succeeds.
        if (fill(result.rows) && std::exchange(m_openWhenLoaded, false) && m_mayOpenList())
            m_box->showPopup();
    }
    // Emitted after every answer, failed or repeated, so the dialog's load can end either way.
    emit answered();
}

bool BackupChoice::fill(const BackupRows& rows)
{
    for (const BackupRow& row : rows) {
        // All or nothing: one row without a usable id logs up to 200 characters of that row and
        // raises a single notice. Nothing is added, so the drop-down stays empty.
        if (!hasUsableBackupId(row)) {
            ddErr(QStringLiteral("获取备份列表失败"),
                  QStringLiteral("a backup row without a usable id: ")
                      + (row ? QString::fromUtf8(QJsonDocument(*row).toJson(QJsonDocument::Compact)).left(200) : QStringLiteral("null")));
            errAlert().add(QStringLiteral("获取备份列表失败"));
            return false;
        }
    }
    m_rowsById = prepareBackupRows(rows, m_tickAllFlags);
    m_rows = rows;
    for (int i = 0; i < m_rows.size(); ++i)
        m_box->addItem(backupEntryText(m_rows[i], i), {}, m_rows[i]->value(QStringLiteral("id")).toInt());
    return true;
}

void BackupChoice::choose(int index)
{
    const int id = m_box->itemData(index).toInt();
    const BackupRow row = m_rowsById.value(id);
    // An entry whose id maps to no prepared row is ignored.
    if (!row)
        return;
    // Choosing the current backup again passes false, so its state is kept.
    const bool another = id != m_backupId;
    m_backupId = id;
    showPicker(row, another, m_contentLayout);
    m_contentSection->show();
}

void ConfigBackupChoice::showPicker(const BackupRow& row, bool another, QVBoxLayout* layout)
{
    // A character id belongs to its backup: another backup starts with none.
    if (another)
        m_characterId = 0;
    if (m_picker) {
        m_picker->rebuild(row, m_characterId);
        return;
    }
    // The picker edits the row in place; only the character comes back.
    m_picker = new AddDialogTabBar(row, [this](const BackupRow&, int characterId) { m_characterId = characterId; },
                                   m_characterId);
    m_picker->setObjectName(QStringLiteral("contentPicker"));
    layout->addWidget(m_picker);
}

} // namespace zorvu::share
