/*
 * Lays out a list row as a horizontal layout with an optional leading widget, a title and subtitle
 * stacked in a column that takes the spare width, and an optional trailing widget. Selection is
 * reported and not applied: activate emits the flipped state, and only setSelected changes what
 * the tile shows. The enter, leave, mouse and key handlers keep the hover and selection flags that
 * paintEvent reads to draw the ground, the start-edge pill and the focus outline.
 */
#include "ui/list_tile.h"

#include "ui/app_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zorvu {

ListTile::ListTile(const QString& title, QWidget* parent) : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(14, 6, 12, 6);
    m_layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppTheme::textFont(TextStyle::Body));
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(AppTheme::textFont(TextStyle::Caption));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::secondaryTextColor().name(QColor::HexArgb)));
    m_subtitle->hide();
    // Long texts give way, so the trailing widget always stays inside the row.
    for (QLabel* label : {m_title, m_subtitle})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The text column gets stretch 1, so it takes all width the leading and trailing widgets
    // leave.
    m_layout->addLayout(texts, 1);
    // At least 40 high, and never squeezed below what the leading widget needs.
    m_layout->addStrut(40);
    // The row keeps its hinted height instead of growing with a taller list.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ListTile::title() const { return m_title->text(); }
QString ListTile::subtitle() const { return m_subtitle->text(); }

void ListTile::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    // An empty subtitle is hidden, so the title sits alone in the column.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void ListTile::setLeading(QWidget* widget)
{
    // The previous leading widget is deleted; the guarded pointer is null if it was already
    // destroyed elsewhere.
    delete m_leading;
    m_leading = widget;
    // Inserted at index 0, so it comes before the text column.
    if (widget)
        m_layout->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

void ListTile::setTrailing(QWidget* widget)
{
    delete m_trailing;
    m_trailing = widget;
    // Appended after the text column, so it ends the row.
    if (widget)
        m_layout->addWidget(widget, 0, Qt::AlignVCenter);
}

void ListTile::setSelectionMode(SelectionMode mode)
{
    m_mode = mode;
    // A tile that cannot be selected takes no keyboard focus and shows the plain cursor.
    setFocusPolicy(mode == SelectionMode::None ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(mode == SelectionMode::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void ListTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ListTile::activate()
{
    // Emits the opposite of the current state: a selected Single tile asks for false, which the
    // owner may refuse by leaving it selected.
    if (m_mode != SelectionMode::None)
        emit selectionChanged(!m_selected);
}

void ListTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release inside the tile counts, so pressing and dragging off it does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void ListTile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        activate();
    else
        QWidget::keyPressEvent(event);
}

void ListTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ListTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ListTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    // Selected rows paint a ground of alpha 24 when hovered and 15 otherwise; unselected rows
    // paint 10 only when hovered and selectable, else nothing.
    const int alpha = m_selected ? (m_hovered ? 24 : 15) : (m_hovered && m_mode != SelectionMode::None ? 10 : 0);
    if (alpha) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, alpha));
        p.drawRoundedRect(box, 4, 4);
    }
    if (m_selected && m_mode == SelectionMode::Single) {
        // The pill at the start edge marks the one chosen row.
        p.setBrush(AppTheme::currentAccent().light);
        // The pill is 3 wide and 16 tall, centred on the box's height at its left edge.
        p.drawRoundedRect(QRectF(box.left(), box.center().y() - 8, 3, 16), 1.5, 1.5);
    }
    // The focus outline is drawn last, over the ground and the pill.
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 4, 4);
    }
}

} // namespace zorvu
