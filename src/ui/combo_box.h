#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPushButton>
#include <optional>

namespace zorvu {

class MenuFlyout;

// A drop-down choice: a button that shows the chosen item (or a placeholder while nothing is
// chosen) and opens a list of items below itself. An item may lead with a small colour box.
// Texts are plain text.
class ComboBox : public QPushButton {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    void setPlaceholder(const QString& text);
    QString placeholder() const { return m_placeholder; }
    // An invalid colour: no box before the text.
    int addItem(const QString& text, const QColor& box = {}, const QVariant& data = {});
    int count() const { return int(m_items.size()); }
    QString itemText(int index) const;
    QColor itemColor(int index) const;
    QVariant itemData(int index) const;
    int findData(const QVariant& data) const;

    // -1 shows the placeholder.
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QString currentText() const { return itemText(m_current); }
    // The text the closed box shows now.
    QString displayText() const;

    // The fill of the open list; invalid gives the theme's.
    void setPopupColor(const QColor& color);
    MenuFlyout* popup() const { return m_menu; }
    // Opens the list as a click would.
    void showPopup();

    // Edge of the colour box (16 unless set).
    void setBoxSize(int side) { m_boxSize = side; updateGeometry(); update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Only when the user picks an item (also the one already chosen).
    void activated(int index);
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item { QString text; QColor color; QVariant data; };
    QList<Item> m_items;
    QString m_placeholder;
    MenuFlyout* m_menu;
    int m_current = -1;
    int m_boxSize = 16;
};

// A check box with a text beside it. Two-state by default: a click flips it. A three-state
// box is its owner's: a click only proposes a value through proposed() (the opposite of
// ticked or unticked, none when indeterminate) and the box shows what the owner sets.
class CheckBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void setThreeState(bool on) { m_threeState = on; }
    bool isThreeState() const { return m_threeState; }
    // None: indeterminate.
    std::optional<bool> value() const;
    void setValue(std::optional<bool> value);

signals:
    void proposed(std::optional<bool> value);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
    bool m_threeState = false;
    bool m_indeterminate = false;
};

// A rounded square of one colour, as the drop-down items lead with.
QPixmap colorBoxPixmap(const QColor& color, int side, qreal radius = 4, qreal devicePixelRatio = 1.0);

} // namespace zorvu
