#include "ui/wrapping_label.h"

#include <QEvent>
#include <QTextDocument>
#include <QtMath>

namespace zorvu {

namespace {

constexpr auto kWrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

} // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent)
    : QTextEdit(parent), m_measure(new QTextDocument(this))
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As a selectable label: a click may focus it for copying, Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(kWrapMode);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    // The owner's ground shows through: no white box behind the text.
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    QTextOption option = m_measure->defaultTextOption();
    option.setWrapMode(kWrapMode);
    m_measure->setDefaultTextOption(option);
    m_measure->setDocumentMargin(0);
    setText(text);
}

WrappingLabel::~WrappingLabel() = default;

void WrappingLabel::setText(const QString& text)
{
    m_text = text;
    setPlainText(text);
    syncMeasure();
}

void WrappingLabel::syncMeasure()
{
    m_measure->setDefaultFont(font());
    m_measure->setPlainText(m_text);
    updateGeometry();
}

int WrappingLabel::heightForWidth(int width) const
{
    m_measure->setTextWidth(qMax(1, width));
    return qCeil(m_measure->size().height());
}

QSize WrappingLabel::sizeHint() const
{
    m_measure->setTextWidth(-1);
    const int width = qCeil(m_measure->idealWidth());
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const
{
    // Any width will do, down to about a character a line; one line high at the least.
    const QFontMetrics metrics = fontMetrics();
    return QSize(qMin(sizeHint().width(), metrics.height()), metrics.height());
}

void WrappingLabel::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        syncMeasure();
}

} // namespace zorvu
