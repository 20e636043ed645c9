/*
 * Stacks a Card above an Expander whose content is a read-only plain-text area, with a Copy button
 * in the expander's header. setText appends only the new tail when the text has just grown, so a
 * console-like feed does not lay out the whole document again. m_isOpen follows the expander one
 * event-loop turn late and decides whether the Copy button shows. copy() puts the text on the
 * clipboard and shows a check mark on the button until a TimerSource reset clears it.
 */
#include "ui/card_highlight.h"

#include "core/l10n/l10n.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/expander.h"
#include "ui/icons.h"
#include "ui/plain_text.h"
#include "ui/timer_source.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace zorvu {

CardHighlight::CardHighlight(QWidget* child, const QString& text, const QString& title, bool initiallyOpen,
                             int textHeight, const std::optional<QColor>& backgroundColor, QWidget* parent)
    : QWidget(parent), m_isOpen(initiallyOpen)
{
    m_card = new Card(child, this);
    m_card->setObjectName(QStringLiteral("cardHighlightCard"));
    m_card->setBackgroundColor(backgroundColor);
    // Rounded only at the top, so the card joins the expander below it without a gap in the curve.
    m_card->setCornerRadii(4, 0);
    // The child spans the card's width; the card is as tall as the child needs.

    m_textArea = new QPlainTextEdit;
    m_textArea->setObjectName(QStringLiteral("cardHighlightText"));
    m_textArea->setReadOnly(true);
    m_textArea->setUndoRedoEnabled(false);
    m_textArea->setFrameShape(QFrame::NoFrame);
    // Fixed height: longer text scrolls inside the area rather than growing the widget.
    m_textArea->setFixedHeight(textHeight);
    m_textArea->setFont(AppTheme::textFont(TextStyle::Body));
    QPalette p = m_textArea->palette();
    p.setColor(QPalette::Text, Qt::white);
    // White on dark grey whatever the theme.
    p.setColor(QPalette::Base, QColor(0x1C, 0x1C, 0x1C));
    m_textArea->setPalette(p);

    m_expander = new Expander(title, m_textArea, this);
    m_expander->setObjectName(QStringLiteral("Card Expander Key"));
    // No margins and no frame, so the text area fills the expander's content area.
    m_expander->setContentMargins({});
    m_expander->setContentFramed(false);

    m_copy = new QPushButton;
    m_copy->setObjectName(QStringLiteral("cardHighlightCopy"));
    m_copy->setFixedHeight(31);
    m_copy->setMinimumWidth(75);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_expander->setTrailing(m_copy);
    connect(m_copy, &QPushButton::clicked, this, &CardHighlight::copy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_card);
    layout->addWidget(m_expander);

    // A non-empty text differs from the empty m_text here and is set whole; an empty text returns
    // early with nothing to do.
    setText(text);
    m_expander->setExpanded(initiallyOpen);
    // The open state is taken after the toggle has been handled, like a redraw on the
    // next frame; the card may be gone by then, hence the context.
    connect(m_expander, &Expander::expandedChanged, this, [this](bool open) {
        QTimer::singleShot(0, this, [this, open] {
            m_isOpen = open;
            updateCopyButton();
        });
    });
    // m_isOpen already holds initiallyOpen from the initialiser, so the button shows correctly
    // without waiting for the signal.
    updateCopyButton();
}

void CardHighlight::setText(const QString& text)
{
    // Equal text returns at once, so repeated sets cost nothing.
    if (text == m_text)
        return;
    // A console only grows between clears: append the new tail instead of laying out the
    // whole text again.
    if (!m_text.isEmpty() && text.size() > m_text.size() && text.startsWith(m_text)) {
        QTextCursor cursor(m_textArea->document());
        cursor.movePosition(QTextCursor::End);
        // With old text "abc" and new "abcde", mid(3) inserts just "de" at the end.
        cursor.insertText(text.mid(m_text.size()));
    } else {
        // Any other change, such as a shorter text after a clear or a different start, replaces
        // the whole document.
        m_textArea->setPlainText(text);
    }
    m_text = text;
}

void CardHighlight::scrollContentToDown()
{
    // All three must hold: the delayed m_isOpen, the expander's own state and actual visibility.
    if (!m_isOpen || !m_expander->isExpanded() || !m_textArea->isVisible())
        return;
    QScrollBar* bar = m_textArea->verticalScrollBar();
    // maximum() is the last scroll position, which brings the final line into view.
    bar->setValue(bar->maximum());
}

void CardHighlight::copy()
{
    // Copies m_text, the text as last set.
    QGuiApplication::clipboard()->setText(m_text);
    setCopied(true);
    // Every press has its own reset; the first one due clears the check mark.
    TimerSource::current().singleShot(kCopiedDuration, this, [this] { setCopied(false); });
}

void CardHighlight::setCopied(bool copied)
{
    // Unchanged state returns, so copiedChanged fires once per transition: two quick presses set
    // true once, the first reset clears it and the second finds nothing to change.
    if (m_copied == copied)
        return;
    m_copied = copied;
    updateCopyButton();
    emit copiedChanged(copied);
}

void CardHighlight::updateCopyButton()
{
    // Visible only while open, whatever the copied state.
    m_copy->setVisible(m_isOpen);
    const AccentColor accent = AppTheme::currentAccent();
    // Copied shows an icon-only black check on the accent colour; otherwise the localised Copy
    // label with its icon on a grey button.
    if (m_copied) {
        m_copy->setText(QString());
        m_copy->setIcon(icons::icon(QString::fromLatin1(icons::Accept), Qt::black));
        m_copy->setIconSize(QSize(18, 18));
        m_copy->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 4px; }")
                                  .arg(accent.normal.name()));
    } else {
        m_copy->setText(escapeMnemonic(S::current().COPY()));
        m_copy->setIcon(icons::icon(QString::fromLatin1(icons::Copy), AppTheme::textColor()));
        m_copy->setIconSize(QSize(14, 14));
        m_copy->setStyleSheet(QStringLiteral(
            "QPushButton { background: #3A3A3A; color: white; border: 1px solid #454545; border-radius: 4px;"
            " padding: 0 10px; } QPushButton:hover { background: #444444; }"));
    }
}

} // namespace zorvu
