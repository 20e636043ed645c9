#pragma once

#include <QFrame>
#include <optional>

class QVBoxLayout;

namespace zorvu {

// A rounded surface holding content with an inner margin of 12.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* child = nullptr, QWidget* parent = nullptr);

    // nullopt: the theme's card colour.
    void setBackgroundColor(const std::optional<QColor>& color);
    QColor backgroundColor() const;
    void setCornerRadii(qreal top, qreal bottom);
    void setBorderVisible(bool visible);
    QVBoxLayout* contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_color;
    qreal m_top = 4, m_bottom = 4;
    bool m_border = true;
    QVBoxLayout* m_layout;
};

// A card with `leading` at the left and `trailing` (may be null) at the right.
Card* rowCard(QWidget* leading, QWidget* trailing);

} // namespace zorvu
