#include "ui/elided_label.h"

#include "ui/plain_text.h"

#include <QEvent>

#include <algorithm>

namespace zorvu {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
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
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width())));
}

} // namespace zorvu
