#pragma once

#include <QAbstractButton>
#include <QColor>

class QPainter;

namespace zorvu {

// How a focused control is outlined: a border of a width and colour with its corners and
// a glow around it that grows with the glow factor (0: none).
struct FocusBorderStyle {
    double width = 1.5;
    QColor color = Qt::white;
    double radius = 4;
    double glowFactor = 0;
};

// A local style: every control inside `scope` draws its focus border this way.
void setFocusBorderStyle(QWidget* scope, const FocusBorderStyle& style);
// The style of the nearest scope around `widget`, else the default.
FocusBorderStyle focusBorderStyleFor(const QWidget* widget);
// Draws the border (and glow) just outside `rect`.
void paintFocusBorder(QPainter& painter, const QRectF& rect, const FocusBorderStyle& style);

// A focusable button drawn as a rounded box of one colour (transparent: none) holding its
// layout's children, with the focus border of its scope while focused. Its press only emits
// clicked(); the owner gives it a meaning.
class FocusBorderButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FocusBorderButton(QWidget* parent = nullptr);
    void setFillColor(const QColor& color) { m_fill = color; update(); }
    QColor fillColor() const { return m_fill; }
    void setCornerRadius(double radius) { m_radius = radius; update(); }
    // The fill while hovered and pressed; invalid keeps the plain fill.
    void setHoverColor(const QColor& color) { m_hover = color; update(); }
    void setPressedColor(const QColor& color) { m_pressed = color; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
    QColor m_hover;
    QColor m_pressed;
    double m_radius = 4;
    bool m_hovered = false;
};

} // namespace zorvu
