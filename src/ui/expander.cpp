/*
 * A collapsible section: a clickable header row with a title and a chevron, and a body that holds
 * one content widget, stacked with the body below or above the header. relayout sets the order of
 * the two in the vertical layout, which corners are rounded and where the chevron points;
 * animateTo opens or closes the body by animating its maximum height between 0 and its size hint.
 * setExpanded is the one path for a change and runs relayout, then the animation, then the signal.
 * The animation length is a single value shared by every expander.
 */
#include "ui/expander.h"

#include "ui/app_theme.h"
#include "ui/icons.h"
#include "ui/paint_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zorvu {

namespace {

// Shared by all expanders; setAnimationDuration affects only animations started after it.
std::chrono::milliseconds g_duration{200};

const QColor kHeaderColor(0x2D, 0x2D, 0x2D);
const QColor kBodyColor(0x27, 0x27, 0x27);
// White at a low alpha: a faint outline drawn over both the header and the body.
const QColor kStroke(255, 255, 255, 18);

// The header paints its background with its own corner radii and turns a complete left click into
// the owner's toggle.
class ExpanderHeader final : public QWidget {
public:
    ExpanderHeader(Expander* owner) : QWidget(owner), m_owner(owner)
    {
        setMinimumHeight(48);
        setCursor(Qt::PointingHandCursor);
    }

    void setCorners(qreal top, qreal bottom)
    {
        m_top = top;
        m_bottom = bottom;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_top, m_bottom);
        p.fillPath(path, m_hover ? kHeaderColor.lighter(112) : kHeaderColor);
        p.setPen(kStroke);
        p.drawPath(path);
    }
    // Accepting the press makes the matching release come to this widget rather than to its
    // parent.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The toggle happens only when the release lands inside the header, so dragging off before
        // letting go cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_owner->toggle();
    }
    void enterEvent(QEnterEvent*) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = false;
        update();
    }

private:
    Expander* m_owner;
    qreal m_top = 4, m_bottom = 4;
    bool m_hover = false;
};

// Framed, the body paints a rounded, outlined shape; unframed, a plain filled rectangle with no
// outline.
class ExpanderBody final : public QWidget {
public:
    using QWidget::QWidget;
    void setShape(bool framed, qreal top, qreal bottom)
    {
        m_framed = framed;
        m_top = top;
        m_bottom = bottom;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!m_framed) {
            p.fillRect(rect(), kBodyColor);
            return;
        }
        const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_top, m_bottom);
        p.fillPath(path, kBodyColor);
        p.setPen(kStroke);
        p.drawPath(path);
    }

private:
    bool m_framed = true;
    qreal m_top = 0, m_bottom = 4;
};

} // namespace

void Expander::setAnimationDuration(std::chrono::milliseconds duration)
{
    g_duration = duration;
}

Expander::Expander(const QString& header, QWidget* content, QWidget* parent) : QWidget(parent)
{
    auto* headerWidget = new ExpanderHeader(this);
    m_header = headerWidget;
    m_header->setObjectName(QStringLiteral("expanderHeader"));
    m_headerLayout = new QHBoxLayout(m_header);
    m_headerLayout->setContentsMargins(16, 6, 14, 6);
    m_headerLayout->setSpacing(12);
    m_title = new QLabel(header, m_header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppTheme::textFont(TextStyle::Body));
    // Title and chevron let mouse events through to the header, so a click on them toggles too.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron = new QLabel(m_header);
    m_chevron->setFixedSize(12, 12);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerLayout->addWidget(m_title, 1);
    m_headerLayout->addWidget(m_chevron);

    m_body = new ExpanderBody(this);
    m_body->setObjectName(QStringLiteral("expanderBody"));
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    // The body starts collapsed, with zero maximum height and hidden, matching m_expanded being
    // false.
    m_body->setMaximumHeight(0);
    m_body->hide();

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_body->setMaximumHeight(v.toInt()); });
    // Once opened the cap is lifted so the content can grow later; once closed the body is hidden
    // so it takes no space or focus.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_expanded)
            m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            m_body->hide();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setContent(content);
    relayout();
}

QString Expander::headerText() const { return m_title->text(); }

void Expander::setHeaderText(const QString& text)
{
    m_title->setText(text);
}

void Expander::setLeading(QWidget* widget)
{
    if (m_leading)
        m_leading->deleteLater();
    m_leading = widget;
    if (widget)
        m_headerLayout->insertWidget(0, widget);
}

void Expander::setTrailing(QWidget* widget)
{
    if (m_trailing)
        m_trailing->deleteLater();
    m_trailing = widget;
    if (widget)
        m_headerLayout->insertWidget(m_headerLayout->indexOf(m_chevron), widget);
}

void Expander::setContent(QWidget* content)
{
    // Without this, setting the same widget again would schedule it for deletion while it stays in
    // use.
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        m_body->layout()->addWidget(content);
}

void Expander::setDirection(Direction direction)
{
    m_direction = direction;
    relayout();
}

void Expander::setContentMargins(const QMargins& margins)
{
    m_body->layout()->setContentsMargins(margins);
}

void Expander::setContentFramed(bool framed)
{
    m_framed = framed;
    relayout();
}

void Expander::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    // The new state is stored first, because relayout and animateTo both read m_expanded.
    m_expanded = expanded;
    relayout();
    animateTo(expanded);
    emit expandedChanged(expanded);
}

void Expander::animateTo(bool expanded)
{
    m_animation->stop();
    // The body is shown before its size hint is read and before it can grow.
    if (expanded)
        m_body->show();
    const int full = m_body->sizeHint().height();
    // With a zero duration, or while the expander is not visible, the end state is set at once
    // with no animation.
    if (g_duration.count() <= 0 || !isVisible()) {
        m_body->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
        m_body->setVisible(expanded);
        return;
    }
    // Starting from the present height lets a reversed animation go on from where the last one
    // stopped: closing at 60 of 120 pixels in the middle of an opening animates 60 down to 0.
    const int from = qMin(m_body->height(), full);
    m_animation->setDuration(int(g_duration.count()));
    // After a finished close the maximum height is 0, so opening starts from 0 even if height()
    // still holds the old size.
    m_animation->setStartValue(expanded ? qMin(from, m_body->maximumHeight()) : from);
    m_animation->setEndValue(expanded ? full : 0);
    m_animation->start();
}

void Expander::relayout()
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->removeWidget(m_header);
    layout->removeWidget(m_body);
    const bool down = m_direction == Direction::Down;
    layout->addWidget(down ? m_header : m_body);
    layout->addWidget(down ? m_body : m_header);

    // While open, the corners where header and body meet are square so the two join; closed, the
    // header is rounded on all four.
    const qreal open = m_expanded ? 0 : 4;
    static_cast<ExpanderHeader*>(m_header)->setCorners(down ? 4 : open, down ? open : 4);
    // The body's side that touches the header stays square and its far side is rounded.
    static_cast<ExpanderBody*>(m_body)->setShape(m_framed, down ? 0 : 4, down ? 4 : 0);

    // Opening downward the chevron points up when expanded; opening upward it points down when
    // expanded.
    const bool pointsUp = down ? m_expanded : !m_expanded;
    m_chevron->setPixmap(icons::pixmap(QString::fromLatin1(pointsUp ? icons::ChevronUp : icons::ChevronDown), 12,
                                       AppTheme::textColor(), devicePixelRatioF()));
}

} // namespace zorvu
