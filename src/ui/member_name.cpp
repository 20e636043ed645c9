/*
 * Shows a member's name as a bold plain-text label. A homepage, when given, colours the name pink,
 * sets a pointing cursor and opens that address on a left click released inside the label.
 */
#include "ui/member_name.h"

#include "core/text/text_helpers.h"
#include "ui/app_theme.h"
#include "ui/web_link.h"

#include <QMouseEvent>

namespace zorvu {

const QColor MemberName::kLinkColor(0xFF, 0x80, 0xAB);

MemberName::MemberName(const QVariant& name, const QVariant& homepageUrl, std::optional<qreal> fontSize,
                       QWidget* parent)
    : QLabel(parent), m_homepage(isNull(homepageUrl) ? QString() : getStr(homepageUrl)), m_fontSize(fontSize.value_or(14))
{
    setTextFormat(Qt::PlainText);
    setText(getStr(name));
    QFont f;
    f.setPixelSize(qRound(m_fontSize));
    f.setWeight(AppTheme::strongWeight());
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, hasHomepage() ? kLinkColor : QColor(Qt::white));
    setPalette(p);
    if (hasHomepage())
        setCursor(Qt::PointingHandCursor);
}

void MemberName::mousePressEvent(QMouseEvent* event)
{
    // The press on a linked name is accepted here, so it is not passed on to the label's parents.
    if (hasHomepage() && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void MemberName::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the label after pressing on it does not open the homepage.
    if (hasHomepage() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        openWebAddress(m_homepage);
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace zorvu
