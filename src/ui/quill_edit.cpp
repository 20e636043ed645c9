/*
 * A rich-text editor widget: a toolbar of format buttons above a QuillEditText editing area whose
 * document is a QuillDocument. Character buttons merge a format into the selection or the typing
 * format; line buttons go through forEachSelectedBlock, which applies one QuillDocument line
 * setter to every selected line inside one edit block and then calls syncToolbar. syncToolbar
 * reads the cursor's character format, line format and list kind back into the buttons, and runs
 * on every cursor move and format change. Pasted pictures are compressed by _onImagePaste and
 * inserted as image embeds, and getContents reads the live document back as a Delta.
 */
#include "ui/quill_edit.h"

#include "core/log/log.h"
#include "ui/app_theme.h"
#include "ui/content_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/image_helpers.h"
#include "ui/menu_flyout.h"
#include "ui/quill_document.h"
#include "ui/quill_text.h"
#include "ui/text_box.h"

#include <QAction>
#include <QBuffer>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

const QString kPlaceholder = QStringLiteral("请输入内容...如果需要上传图片，编辑区支持直接粘贴截图");

// The bytes of the clipboard's picture: an encoded image as offered, else the image Qt
// decoded for us, as PNG.
QByteArray pastedImageBytes(const QMimeData* source)
{
    // The raw bytes of the first "image/" format, in the order formats() lists them, are returned
    // as offered, without decoding or re-encoding.
    for (const QString& format : source->formats()) {
        if (format.startsWith(QLatin1String("image/")))
            return source->data(format);
    }
    // Fallback for a picture offered only as decoded image data: it is saved as PNG, and the
    // result stays empty when there is no picture.
    const QImage image = qvariant_cast<QImage>(source->imageData());
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    return bytes;
}

// True for exactly the two sources pastedImageBytes reads: decoded image data or any "image/"
// format.
bool offersImage(const QMimeData* source)
{
    if (source->hasImage())
        return true;
    for (const QString& format : source->formats()) {
        if (format.startsWith(QLatin1String("image/")))
            return true;
    }
    return false;
}

// The editing area: pastes and drops plain text or a picture, never rich text, and opens a
// link on Control/Meta+click.
class QuillEditText : public QuillText {
public:
    using QuillText::QuillText;

protected:
    // Anything offering neither plain text nor a picture is refused for both paste and drop.
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return source->hasText() || offersImage(source);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        // Text wins when the clipboard offers both text and a picture; insertText replaces any
        // selection and uses the cursor's current format, so the source's own formatting never
        // arrives.
        if (source->hasText() && !source->text().isEmpty()) {
            QTextCursor cursor = textCursor();
            cursor.insertText(source->text());
            setTextCursor(cursor);
            return;
        }
        if (!offersImage(source))
            return;
        // The path of the compressed picture file; no value means the bytes could not be turned
        // into a picture, so an error is logged and nothing is inserted.
        const std::optional<QString> path = QuillEdit::_onImagePaste(pastedImageBytes(source));
        if (!path) {
            ddErr(QStringLiteral("全局错误"), QStringLiteral("粘贴的图片无法解码"));
            return;
        }
        QTextCursor cursor = textCursor();
        // Unlike text, a picture does not replace the selection: moving the position to the
        // selection's end drops the selection and inserts after it.
        cursor.setPosition(cursor.selectionEnd());
        // One object replacement character carrying imageFormat(path) forms a single image embed;
        // imageFormat also starts fetching its picture.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), quillDocument()->imageFormat(*path));
        setTextCursor(cursor);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // The key is classified before the base handler runs; afterwards the cursor is already on
        // the line Enter created.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        QuillText::keyPressEvent(event);
        // A heading ends with its line: the line Enter starts after it is normal text.
        const QTextBlock block = textCursor().block();
        // Example: Enter at the end of a level-1 heading "Title" leaves the cursor on a new empty
        // line that inherited heading 1, so it is reset to 0. A non-empty line or the first line
        // of the document keeps its heading.
        if (enter && block.text().isEmpty() && block.blockFormat().headingLevel() > 0 && block.previous().isValid())
            quillDocument()->setHeading(block, 0);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Control or Meta plus a left release over an anchor opens it and skips the base handler;
        // without a modifier, or off a link, the release edits as usual.
        if (event->button() == Qt::LeftButton && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            const QString href = anchorAt(event->position().toPoint());
            if (!href.isEmpty()) {
                openDocumentLink(href);
                event->accept();
                return;
            }
        }
        QuillText::mouseReleaseEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The pointing hand shows only while a modifier is held over an anchor; the cursor shape
        // is recalculated on mouse moves alone, so pressing Control without moving leaves it
        // unchanged.
        const bool overLink = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
                              && !anchorAt(event->position().toPoint()).isEmpty();
        viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
        QuillText::mouseMoveEvent(event);
    }
};

// Every other property is dropped, including bold, links and the kept original and extra
// attributes, so the run reads back as plain text.
QTextCharFormat plainTextFormat(const QTextCharFormat& format)
{
    // Clearing the formatting of a literal character keeps the character itself.
    QTextCharFormat plain;
    if (format.objectType() == quill::LiteralObject) {
        plain.setObjectType(quill::LiteralObject);
        plain.setProperty(quill::LiteralText, format.property(quill::LiteralText));
    }
    return plain;
}

} // namespace

QuillEdit::QuillEdit(const QString& deltaJson, HeightCallback onHeight, QWidget* parent)
    : QWidget(parent), m_text(new QuillEditText(this)), m_toolbar(new QWidget(this)),
      m_paragraphMenu(new MenuFlyout(this))
{
    // The toolbar wraps its buttons onto several rows when the widget is narrow.
    auto* flow = new FlowLayout(m_toolbar, 2, 4);
    flow->setContentsMargins(4, 4, 4, 4);
    m_toolbar->setObjectName(QStringLiteral("quillToolbar"));

    // The first argument is the object name by which toolButton finds the button later; checkable
    // buttons show state that syncToolbar keeps in step with the cursor.
    addButton(QStringLiteral("undo"), QStringLiteral("undo"), QStringLiteral("撤销"), false);
    addButton(QStringLiteral("redo"), QStringLiteral("redo"), QStringLiteral("重做"), false);
    addButton(QStringLiteral("bold"), QStringLiteral("bold"), QStringLiteral("粗体"), true);
    addButton(QStringLiteral("underline"), QStringLiteral("underline"), QStringLiteral("下划线"), true);
    addButton(QStringLiteral("strike"), QStringLiteral("strikethrough"), QStringLiteral("删除线"), true);
    addButton(QStringLiteral("clear"), QStringLiteral("clear_formatting"), QStringLiteral("清除格式"), false);
    addSeparator();
    addButton(QStringLiteral("alignLeft"), QStringLiteral("align_left"), QStringLiteral("左对齐"), true);
    addButton(QStringLiteral("alignCenter"), QStringLiteral("align_center"), QStringLiteral("居中"), true);
    addSeparator();
    QToolButton* paragraph = addButton(QStringLiteral("paragraph"), QStringLiteral("heading"), QStringLiteral("段落样式"), false);
    paragraph->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addSeparator();
    addButton(QStringLiteral("ordered"), QStringLiteral("numbered_list"), QStringLiteral("编号列表"), true);
    addButton(QStringLiteral("bullet"), QStringLiteral("bulleted_list"), QStringLiteral("项目符号列表"), true);
    addButton(QStringLiteral("check"), QStringLiteral("checklist"), QStringLiteral("清单"), true);
    addButton(QStringLiteral("code"), QStringLiteral("code"), QStringLiteral("代码块"), true);
    addSeparator();
    addButton(QStringLiteral("quote"), QStringLiteral("quote"), QStringLiteral("引用"), true);
    addSeparator();
    addButton(QStringLiteral("link"), QStringLiteral("link"), QStringLiteral("链接"), false);

    // A style's index in this list is the heading level it sets: 0 is normal text, 1 to 3 are
    // headings.
    const QStringList styles{QStringLiteral("正文"), QStringLiteral("标题 1"), QStringLiteral("标题 2"), QStringLiteral("标题 3")};
    for (int level = 0; level < styles.size(); ++level) {
        QAction* item = m_paragraphMenu->addItem(styles.at(level));
        connect(item, &QAction::triggered, this, [this, level] { setHeading(level); });
    }
    // Typing resumes in the text however the paragraph menu is closed.
    connect(m_paragraphMenu, &Flyout::closed, m_text, qOverload<>(&QWidget::setFocus));

    m_text->setContextMenuPolicy(Qt::NoContextMenu);
    m_text->setPlaceholderText(kPlaceholder);
    m_text->setHeightCallback(std::move(onHeight));
    m_text->loadText(deltaJson, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::strokeColor().name()));
    layout->addWidget(line);
    layout->addWidget(m_text, 1);

    // Undo and redo follow the text's availability signals; these fire only on a change, so both
    // buttons start disabled just below.
    connect(toolButton(QStringLiteral("undo")), &QToolButton::clicked, m_text, &QTextEdit::undo);
    connect(toolButton(QStringLiteral("redo")), &QToolButton::clicked, m_text, &QTextEdit::redo);
    connect(m_text, &QTextEdit::undoAvailable, toolButton(QStringLiteral("undo")), &QWidget::setEnabled);
    connect(m_text, &QTextEdit::redoAvailable, toolButton(QStringLiteral("redo")), &QWidget::setEnabled);
    // `on` is the button's checked state after the click; merging touches only the weight,
    // applying to the selection or, without one, to what is typed next.
    connect(toolButton(QStringLiteral("bold")), &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        m_text->mergeCurrentCharFormat(format);
    });
    connect(toolButton(QStringLiteral("underline")), &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        m_text->mergeCurrentCharFormat(format);
    });
    connect(toolButton(QStringLiteral("strike")), &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontStrikeOut(on);
        m_text->mergeCurrentCharFormat(format);
    });
    connect(toolButton(QStringLiteral("clear")), &QToolButton::clicked, this, &QuillEdit::clearFormatting);
    connect(toolButton(QStringLiteral("alignLeft")), &QToolButton::clicked, this, [this] {
        forEachSelectedBlock([this](const QTextBlock& block) { m_text->quillDocument()->setAlignment(block, Qt::AlignLeft); });
    });
    connect(toolButton(QStringLiteral("alignCenter")), &QToolButton::clicked, this, [this] {
        forEachSelectedBlock([this](const QTextBlock& block) { m_text->quillDocument()->setAlignment(block, Qt::AlignHCenter); });
    });
    // The paragraph menu opens anchored to its button; each item calls setHeading for the selected
    // lines.
    connect(paragraph, &QToolButton::clicked, this, [this, paragraph] { m_paragraphMenu->showAt(paragraph); });
    for (const QString& name : {QStringLiteral("ordered"), QStringLiteral("bullet"), QStringLiteral("check"),
                                QStringLiteral("code"), QStringLiteral("quote")})
        connect(toolButton(name), &QToolButton::clicked, this, [this, name] { toggleLineKind(name); });
    connect(toolButton(QStringLiteral("link")), &QToolButton::clicked, this, &QuillEdit::openLinkDialog);

    // Both signals are needed: a format can change without the cursor moving, as when a button is
    // clicked with no selection.
    connect(m_text, &QTextEdit::cursorPositionChanged, this, &QuillEdit::syncToolbar);
    connect(m_text, &QTextEdit::currentCharFormatChanged, this, &QuillEdit::syncToolbar);
    toolButton(QStringLiteral("undo"))->setEnabled(false);
    toolButton(QStringLiteral("redo"))->setEnabled(false);
    syncToolbar();
}

void QuillEdit::paintEvent(QPaintEvent*)
{
    // The editing area's edge on the page.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::strokeColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the one-pixel pen falls on whole pixels inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

QToolButton* QuillEdit::addButton(const QString& name, const QString& icon, const QString& tip, bool checkable)
{
    auto* button = new QToolButton(m_toolbar);
    button->setObjectName(name);
    button->setIcon(icons::icon(icon));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    // Buttons take no focus, so clicking one leaves the cursor and selection of the text in place.
    button->setFocusPolicy(Qt::NoFocus);
    // Back to the text after any button, so typing goes on where it was.
    connect(button, &QToolButton::clicked, this, [this] { m_text->setFocus(); });
    m_toolbar->layout()->addWidget(button);
    return button;
}

void QuillEdit::addSeparator()
{
    auto* line = new QFrame(m_toolbar);
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(9, 24);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::strokeColor().name()));
    m_toolbar->layout()->addWidget(line);
}

QToolButton* QuillEdit::toolButton(const QString& name) const
{
    // Looks a button up by the object name addButton gave it, among the toolbar's direct children
    // only.
    return m_toolbar->findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly);
}

void QuillEdit::setDeltaJson(const QString& deltaJson)
{
    // The toolbar is refreshed only when reloadText returns true.
    if (m_text->reloadText(deltaJson, false))
        syncToolbar();
}

QString QuillEdit::deltaJson() const
{
    // The text last loaded; getContents reads the document as currently edited.
    return m_text->loadedText();
}

Delta QuillEdit::getContents() const
{
    return m_text->quillDocument()->contents();
}

void QuillEdit::setPicturesLoading(const QString& imageValue)
{
    m_text->quillDocument()->setPicturesLoading(imageValue);
}

void QuillEdit::reloadPictures(const QString& imageValue)
{
    m_text->quillDocument()->reloadPictures(imageValue);
}

std::optional<QString> QuillEdit::_onImagePaste(const QByteArray& bytes)
{
    // Static, so the editing area can call it on paste without reaching this widget; the picture
    // is compressed to a JPEG under kPastedImageLimit.
    return jpgImageCompress(bytes, kPastedImageLimit);
}

template<typename F>
void QuillEdit::forEachSelectedBlock(F&& change)
{
    const QTextCursor cursor = m_text->textCursor();
    QuillDocument* document = m_text->quillDocument();
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
        change(block);
        if (block == last)
            break;
    }
    edit.endEditBlock();
    syncToolbar();
}

void QuillEdit::toggleLineKind(const QString& name)
{
    QuillDocument* document = m_text->quillDocument();
    // The cursor's line alone decides the new state, and that state is then applied to every
    // selected line alike.
    const QTextBlockFormat current = m_text->textCursor().blockFormat();
    const quill::ListKind kind = QuillDocument::listKind(m_text->textCursor().block());
    if (name == QLatin1String("code")) {
        // Example: cursor on a code line turns code off for the whole selection, even where other
        // selected lines were not code.
        const bool on = !current.boolProperty(quill::CodeBlock);
        forEachSelectedBlock([document, on](const QTextBlock& block) { document->setCodeBlock(block, on); });
        return;
    }
    if (name == QLatin1String("quote")) {
        const bool on = current.intProperty(QTextFormat::BlockQuoteLevel) == 0;
        forEachSelectedBlock([document, on](const QTextBlock& block) { document->setBlockquote(block, on); });
        return;
    }
    // Any name other than ordered or bullet means the check list.
    quill::ListKind wanted = name == QLatin1String("ordered") ? quill::ListKind::Ordered
                             : name == QLatin1String("bullet") ? quill::ListKind::Bullet
                                                               : quill::ListKind::Unchecked;
    // Choosing the kind the cursor's line already has turns lists off; a ticked check line counts
    // as the check list. Example: cursor on a bullet line, bullet pressed: every selected line
    // loses its list; ordered pressed instead: all become bullets.
    const bool same = kind == wanted || (wanted == quill::ListKind::Unchecked && kind == quill::ListKind::Checked);
    if (same)
        wanted = quill::ListKind::None;
    forEachSelectedBlock([document, wanted](const QTextBlock& block) {
        // A ticked line stays ticked when the check list is applied again over it.
        const bool ticked = wanted == quill::ListKind::Unchecked && QuillDocument::listKind(block) == quill::ListKind::Checked;
        document->setListKind(block, ticked ? quill::ListKind::Checked : wanted);
    });
    // Run after the kinds change, so neighbouring lines of one kind join one list and lines that
    // left a list split it.
    document->regroupLists();
}

void QuillEdit::setHeading(int level)
{
    forEachSelectedBlock([this, level](const QTextBlock& block) { m_text->quillDocument()->setHeading(block, level); });
}

void QuillEdit::clearFormatting()
{
    QTextCursor cursor = m_text->textCursor();
    QuillDocument* document = m_text->quillDocument();
    // Without a selection only the typing format resets; the cursor's line still loses its line
    // attributes below.
    if (!cursor.hasSelection()) {
        m_text->setCurrentCharFormat(QTextCharFormat());
    } else {
        // Text runs lose their formatting; embeds keep what they are.
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        cursor.beginEditBlock();
        // Each fragment overlapping the selection is clipped to it. Example: selection 3 to 10
        // over a fragment at 0 to 5 reformats only 3 to 5; empty overlaps and embeds are skipped.
        for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int from = qMax(start, fragment.position());
                const int to = qMin(end, fragment.position() + fragment.length());
                if (from >= to || fragment.charFormat().objectType() == quill::EmbedObject)
                    continue;
                QTextCursor part(document);
                part.setPosition(from);
                part.setPosition(to, QTextCursor::KeepAnchor);
                // setCharFormat replaces the whole format rather than merging into it.
                part.setCharFormat(plainTextFormat(fragment.charFormat()));
            }
        }
        cursor.endEditBlock();
    }
    // Line attributes are cleared in forEachSelectedBlock's own edit block, after the character
    // pass.
    forEachSelectedBlock([document](const QTextBlock& block) { document->clearLine(block); });
    document->regroupLists();
}

void QuillEdit::applyLink(const QString& address)
{
    QTextCursor cursor = m_text->textCursor();
    // Surrounding spaces are trimmed; an empty address turns the anchor off and clears the href,
    // removing the link.
    const QString href = address.trimmed();
    if (!cursor.hasSelection()) {
        // Inside a link: the whole link changes. Elsewhere the address comes in as its text.
        const QTextBlock block = cursor.block();
        // The fragment holding the cursor, either edge included, becomes the selection, so a
        // cursor at the start or end of a link still edits it.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor() && fragment.position() <= cursor.position()
                && cursor.position() <= fragment.position() + fragment.length()) {
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                break;
            }
        }
    }
    QTextCharFormat format;
    format.setAnchor(!href.isEmpty());
    format.setAnchorHref(href);
    // Still no selection: an empty address does nothing; otherwise the address is typed in as
    // linked text with the typing format plus the anchor.
    if (!cursor.hasSelection()) {
        if (href.isEmpty())
            return;
        QTextCharFormat text = m_text->currentCharFormat();
        text.merge(format);
        cursor.insertText(href, text);
        m_text->setTextCursor(cursor);
        return;
    }
    // Merging changes only the link, keeping the selection's other formatting.
    cursor.mergeCharFormat(format);
    syncToolbar();
}

void QuillEdit::openLinkDialog()
{
    auto* dialog = new ContentDialog(this);
    dialog->setObjectName(QStringLiteral("quillLinkDialog"));
    dialog->setTitle(QStringLiteral("链接"));
    auto* field = new TextBox(QStringLiteral("https://"));
    field->setObjectName(QStringLiteral("quillLinkAddress"));
    // Prefilled with the link under the cursor; empty when the cursor is not in a link.
    field->setText(m_text->currentCharFormat().anchorHref());
    dialog->setContentWidget(field);
    dialog->setPrimaryButtonText(QStringLiteral("确定"));
    dialog->setCloseButtonText(QStringLiteral("取消"));
    dialog->setDefaultButton(ContentDialog::Result::Primary);
    // Return in the field accepts the dialog as the primary button does.
    connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->done(ContentDialog::Result::Primary); });
    // The result arrives in this slot rather than from open(); the dialog is deleted whatever the
    // result, and focus returns to the text.
    connect(dialog, &ContentDialog::finished, this, [this, dialog, field](ContentDialog::Result result) {
        if (result == ContentDialog::Result::Primary)
            applyLink(field->text());
        dialog->deleteLater();
        m_text->setFocus();
    });
    dialog->open();
}

void QuillEdit::syncToolbar()
{
    const QTextCharFormat chars = m_text->currentCharFormat();
    const QTextCursor cursor = m_text->textCursor();
    const QTextBlockFormat line = cursor.blockFormat();
    const quill::ListKind list = QuillDocument::listKind(cursor.block());
    // Any weight at or above bold shows the bold button as on.
    toolButton(QStringLiteral("bold"))->setChecked(chars.fontWeight() >= QFont::Bold);
    toolButton(QStringLiteral("underline"))->setChecked(chars.fontUnderline());
    toolButton(QStringLiteral("strike"))->setChecked(chars.fontStrikeOut());
    // An alignment button is checked only when the line sets an alignment itself; a line without
    // one checks neither.
    const bool aligned = line.hasProperty(QTextFormat::BlockAlignment);
    toolButton(QStringLiteral("alignLeft"))->setChecked(aligned && (line.alignment() & Qt::AlignLeft));
    toolButton(QStringLiteral("alignCenter"))->setChecked(aligned && (line.alignment() & Qt::AlignHCenter));
    const int heading = line.headingLevel();
    // Heading levels outside 1 to 3 are labelled as normal text.
    toolButton(QStringLiteral("paragraph"))->setText(heading >= 1 && heading <= 3 ? QStringLiteral("标题 %1").arg(heading)
                                                                                 : QStringLiteral("正文"));
    toolButton(QStringLiteral("ordered"))->setChecked(list == quill::ListKind::Ordered);
    toolButton(QStringLiteral("bullet"))->setChecked(list == quill::ListKind::Bullet);
    toolButton(QStringLiteral("check"))->setChecked(list == quill::ListKind::Unchecked || list == quill::ListKind::Checked);
    toolButton(QStringLiteral("code"))->setChecked(line.boolProperty(quill::CodeBlock));
    toolButton(QStringLiteral("quote"))->setChecked(line.intProperty(QTextFormat::BlockQuoteLevel) > 0);
}

} // namespace zorvu
