/*
 * Labels that show outside text cut to the width they are given, working out the shown text again
 * on every resize and font change. ElidedLabel keeps the whole text apart from the shown one and
 * cuts it to one line with an ellipsis. twoLineElided lays the text out at the width, keeps the
 * first line and squeezes everything after it into an ellipsized second line. TwoLineLabel turns
 * line breaks into spaces and passes its text through twoLineElided at a fixed two-line height.
 */
#include "ui/elided_label.h"

#include "ui/plain_text.h"

#include <QEvent>
#include <QTextLayout>

#include <algorithm>

namespace zorvu {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The ignored horizontal policy and a zero minimum width let the layout make the label
    // narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setAccessibleName(text);
    if (m_toolTip)
        setToolTip(plainToolTip(text));
    elide();
}

void ElidedLabel::setFullTextToolTip(bool on)
{
    m_toolTip = on;
    setToolTip(on ? plainToolTip(m_full) : QString());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // A negative width is raised to 0 before elidedText sees it.
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width())));
}

QString twoLineElided(const QString& text, const QFont& font, int width)
{
    // With no width yet, before the first resize, the text comes back whole.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int secondStart = -1;
    // The loop stores the first line and stops on the second, noting only where it starts.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 1) {
            secondStart = line.textStart();
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // The text fit on one line or was empty, so it comes back as it was laid out.
    if (secondStart < 0)
        return lines.join(QString());
    // Everything from the second line on is squeezed to single spaces and cut with an ellipsis to
    // one width, so the result has at most one line break.
    const QString rest = text.mid(secondStart).simplified();
    return lines.value(0).trimmed() + QLatin1Char('\n') + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

TwoLineLabel::TwoLineLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text)
{
    setTextFormat(Qt::PlainText);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fit();
}

void TwoLineLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void TwoLineLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void TwoLineLabel::fit()
{
    // Two line spacings plus 2 pixels: with a line spacing of 16 the label is 34 high.
    setFixedHeight(QFontMetrics(font()).lineSpacing() * 2 + 2);
    // Line breaks of outside text would stand for lines of their own.
    QString flat = m_full;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    setText(twoLineElided(flat, font(), width()));
}

} // namespace zorvu
