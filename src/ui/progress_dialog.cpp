/*
 * Lays the overlay's panel out as a row holding a spinning ring and a word-wrapped label. An
 * optional percentage is mapped onto that ring: a value makes it determinate over 0..100, and
 * nullopt makes it spin. value() reads this state back from the ring itself.
 */
#include "ui/progress_dialog.h"

#include "ui/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zorvu {

ProgressDialog::ProgressDialog(QWidget* owner)
    : ModalOverlay(owner), m_label(new QLabel), m_ring(new ProgressRing)
{
    setPanelSize(0, QSize(368, 240));
    auto* row = new QHBoxLayout(panel());
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    m_ring->setIndeterminate(true);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    // Plain text, so outside text never renders as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(120);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
}

void ProgressDialog::setText(const QString& text)
{
    m_label->setText(text);
}

QString ProgressDialog::text() const
{
    return m_label->text();
}

void ProgressDialog::setValue(std::optional<double> percent)
{
    // The range is reset on each call so percent is always read on 0..100, even if a caller
    // changed the range through ring().
    m_ring->setRange(0, 100);
    m_ring->setIndeterminate(!percent);
    if (percent)
        m_ring->setValue(*percent);
}

std::optional<double> ProgressDialog::value() const
{
    // The ring's own flag is the source of truth, so changes made through ring() show up here too.
    if (m_ring->isIndeterminate())
        return std::nullopt;
    return m_ring->value();
}

void ProgressDialog::open()
{
    openOverlay();
}

void ProgressDialog::dismiss()
{
    // Repeated calls are no-ops, so dismissed() is emitted only once per opening.
    if (!isOpen())
        return;
    closeOverlay();
    emit dismissed();
}

} // namespace zorvu
