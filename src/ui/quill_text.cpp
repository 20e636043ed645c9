/*
 * QuillText is a QTextEdit over its own QuillDocument that loads documents given as JSON delta
 * text and reports their laid-out height to an optional callback. loadText() parses and loads, and
 * skips a text identical to the one last loaded, so the document, cursor and undo history stay.
 * reloadText() adds a height report, but only after the widget has been shown; before that,
 * showEvent() sends the first report once the first frame is laid out. Painting draws code panels
 * and quote bars under the text, embedAt() hit-tests embed objects, and Shift+Enter is handled as
 * a plain Enter.
 */
#include "ui/quill_text.h"

#include "core/log/log.h"
#include "ui/app_theme.h"
#include "ui/quill_document.h"
#include "ui/web_link.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace zorvu {

// The QuillDocument is created with this widget as its parent, so the widget owns it.
QuillText::QuillText(QWidget* parent)
    : QTextEdit(parent), m_document(new QuillDocument(this))
{
    setDocument(m_document);
    setFrameShape(QFrame::NoFrame);
    // With rich text refused, pasted HTML arrives as plain text.
    setAcceptRichText(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Qt::white);
    // White text on the page's own background.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, AppTheme::secondaryTextColor());
    setPalette(palette);
    // The viewport does not fill itself, so the transparent Base colour leaves the background
    // behind it visible.
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(12);
}

bool QuillText::loadText(const QString& deltaJson, bool logRejection)
{
    // The first call always loads, even an empty text, because m_loaded is still false.
    if (m_loaded && deltaJson == m_loadedText)
        return false;
    // The text is stored before parsing, so a rejected text is remembered too and handing it in
    // again neither reloads it nor logs it again.
    m_loadedText = deltaJson;
    QString error;
    std::optional<Delta> delta = parseDelta(deltaJson, &error);
    if (!delta) {
        if (logRejection)
            ddErr(QString(), error);
        delta = Delta{};
    }
    m_document->load(*delta);
    // A new document is read from its top.
    moveCursor(QTextCursor::Start);
    m_loaded = true;
    return true;
}

// The width is changed only for measuring and then put back; fitEmbeds() runs after each change
// because embed sizes follow the text width.
double QuillText::contentHeight()
{
    // Laid out at the full width, whether or not a scroll bar takes some of it right now.
    const qreal shownWidth = m_document->textWidth();
    // The constructor sets NoFrame, so frameWidth() is 0 and a 400-pixel-wide widget is measured
    // at a text width of 400.
    m_document->setTextWidth(width() - 2 * frameWidth());
    m_document->fitEmbeds();
    const double height = m_document->documentLayout()->documentSize().height() + 2 * frameWidth();
    m_document->setTextWidth(shownWidth);
    m_document->fitEmbeds();
    return height;
}

bool QuillText::reloadText(const QString& deltaJson, bool logRejection)
{
    if (!loadText(deltaJson, logRejection))
        return false;
    // Before the first show the width is not final, so no height is reported; showEvent() sends
    // the first one.
    if (m_shown && m_onHeight)
        m_onHeight(contentHeight());
    return true;
}

void QuillText::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    // Only the first show schedules a height report; later shows just run the base handler.
    if (m_shown)
        return;
    m_shown = true;
    // After the first frame, when the width is known.
    QTimer::singleShot(0, this, [this] {
        if (m_onHeight)
            m_onHeight(contentHeight());
    });
}

void QuillText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Embeds are refitted to the new width after the base class has resized the viewport.
    m_document->fitEmbeds();
}

QTextCharFormat QuillText::embedAt(const QPoint& viewportPos) const
{
    // Viewport coordinates become document coordinates by adding the scroll offsets.
    const QPointF documentPos = viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // With ExactHit, a point outside any text gives -1, which returns an invalid format.
    const int position = m_document->documentLayout()->hitTest(documentPos, Qt::ExactHit);
    if (position < 0)
        return {};
    // A hit on the right half of a character gives the position after it.
    for (const int candidate : {position, position - 1}) {
        const QTextBlock block = m_document->findBlock(candidate);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(candidate) && fragment.charFormat().objectType() == quill::EmbedObject)
                return fragment.charFormat();
        }
    }
    return {};
}

void QuillText::paintEvent(QPaintEvent* event)
{
    // Code panels and quote bars lie under the text; QTextEdit paints the text on top.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // After this translation the painter works in document coordinates, which are the coordinates
    // blockBoundingRect() returns.
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    QRectF panel;
    // Consecutive code blocks are merged into one rectangle and drawn as a single rounded panel
    // when a non-code block or the end is reached.
    const auto flushPanel = [&] {
        if (panel.isNull())
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuillDocument::codePanelColor());
        painter.drawRoundedRect(panel, 6, 6);
        panel = QRectF();
    };
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const QRectF rect = layout->blockBoundingRect(block);
        if (format.boolProperty(quill::CodeBlock)) {
            // The panel spans the text between the margins and reaches 8 pixels past it on each
            // side: left 0, width 500 and left margin 20 give x 12 and width 496.
            const QRectF area(rect.left() + format.leftMargin() - 8, rect.top(), rect.width() - format.leftMargin() - format.rightMargin() + 16, rect.height());
            panel = panel.isNull() ? area : panel.united(area);
        } else {
            flushPanel();
        }
        // Every quote block gets the same 3-pixel bar, whatever its nesting level.
        if (format.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::secondaryTextColor());
            painter.drawRect(QRectF(rect.left() + 4, rect.top(), 3, rect.height()));
        }
    }
    // This draws the last panel when the document ends in a code block.
    flushPanel();
    // The painter is ended first because the base class opens its own painter on the same
    // viewport.
    painter.end();
    QTextEdit::paintEvent(event);
}

void QuillText::keyPressEvent(QKeyEvent* event)
{
    // Shift+Enter would insert a soft line break (U+2028), which the document keeps as
    // text: a line is a line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier)) {
        // The same key without Shift makes QTextEdit start a new block; the copy's accepted state
        // is passed back to the original event.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool openDocumentLink(const QString& href)
{
    return openWebAddress(quill::documentLinkAddress(href));
}

} // namespace zorvu
