/*
 * Draws a push button with its title at the left and a small chevron at the right, and opens its
 * own menu flyout on each click. The flyout is made with the button and set to bottom-centre
 * placement; setMenuPlacement only passes a new placement on to it. The size hints add the
 * chevron's width to what the push button asks for, and paintEvent has the style draw only the
 * bevel, then paints the icon, the elided title and the chevron by hand.
 */
#include "ui/drop_down_button.h"

#include "ui/app_theme.h"
#include "ui/menu_flyout.h"
#include "ui/plain_text.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace zorvu {

namespace {

// Width kept free at the right for the chevron, both in the size hints and when the text is
// placed.
constexpr int kChevronArea = 20;
constexpr int kInnerPadding = 10;

} // namespace

DropDownButton::DropDownButton(QWidget* parent) : DropDownButton(QString(), parent) {}

DropDownButton::DropDownButton(const QString& title, QWidget* parent)
    : QPushButton(parent), m_menu(new MenuFlyout(this))
{
    m_menu->setPlacement(FlyoutPlacement::BottomCenter);
    setTitle(title);
    connect(this, &QPushButton::clicked, this, &DropDownButton::openMenu);
}

void DropDownButton::setTitle(const QString& title)
{
    m_title = title;
    // Kept escaped for everything that reads the button's text (accessibility, size).
    setText(escapeMnemonic(title));
    updateGeometry();
    update();
}

void DropDownButton::setMenuPlacement(FlyoutPlacement placement)
{
    m_menu->setPlacement(placement);
}

void DropDownButton::openMenu()
{
    m_menu->showAt(this);
}

QSize DropDownButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    return {base.width() + kChevronArea, base.height()};
}

QSize DropDownButton::minimumSizeHint() const
{
    const QSize base = QPushButton::minimumSizeHint();
    return {base.width() + kChevronArea, base.height()};
}

void DropDownButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style draws only the bevel: with text and icon cleared it cannot draw them a second time
    // under the hand-painted ones.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    p.setRenderHint(QPainter::Antialiasing);

    const QRect area = rect().adjusted(kInnerPadding, 0, -kInnerPadding, 0);
    const QColor color = isEnabled() ? AppTheme::textColor() : AppTheme::disabledTextColor();
    int x = area.left();
    if (!icon().isNull()) {
        const QSize size = iconSize();
        icon().paint(&p, QRect(QPoint(x, area.center().y() - size.height() / 2 + 1), size), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The 6-pixel gap between icon and title is left only when there is a title.
        x += size.width() + (m_title.isEmpty() ? 0 : 6);
    }
    // The text stops kChevronArea short of the inner right edge. For a button 120 wide the area
    // runs from 10 to 109, so with no icon the text gets 109 - 20 - 10 + 1 = 80 pixels before it
    // is elided.
    const QRect textRect(x, area.top(), area.right() - kChevronArea - x + 1, area.height());
    p.setPen(color);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(m_title, Qt::ElideRight, textRect.width()));

    // The chevron's centre is 4 pixels right of the middle of the chevron area and 1 pixel low;
    // the three points make a V 8 wide and 4 high around it.
    const QPointF c(area.right() - kChevronArea / 2.0 + 4, area.center().y() + 1);
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(c.x() - 4, c.y() - 2), QPointF(c.x(), c.y() + 2), QPointF(c.x() + 4, c.y() - 2)});
}

} // namespace zorvu
