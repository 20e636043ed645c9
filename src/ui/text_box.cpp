/*
 * TextBox sets a placeholder and a 32-px minimum height. MultiLineTextBox recomputes its preferred
 * height on each document change, so layouts resize it one line at a time up to m_maxLines.
 */
#include "ui/text_box.h"

#include <QTextBlock>
#include <QTextDocument>

namespace zorvu {

TextBox::TextBox(const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setMinimumHeight(32);
}

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(document(), &QTextDocument::contentsChanged, this, &QWidget::updateGeometry);
}

void MultiLineTextBox::setMaximumLines(int lines)
{
    m_maxLines = qMax(1, lines);
    updateGeometry();
}

QSize MultiLineTextBox::sizeHint() const
{
    // An empty box asks for one line; 15 lines with the limit at 10 ask for ten, and the rest
    // scrolls.
    const int lines = qBound(1, document()->lineCount(), m_maxLines);
    const int frame = contentsMargins().top() + contentsMargins().bottom() + int(document()->documentMargin() * 2);
    return {200, lines * fontMetrics().lineSpacing() + frame + 4};
}

QSize MultiLineTextBox::minimumSizeHint() const
{
    return {60, fontMetrics().lineSpacing() + 12};
}

} // namespace zorvu
