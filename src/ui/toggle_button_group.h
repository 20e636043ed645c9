#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

namespace zorvu {

class FlowLayout;
class ToggleButton;

// A row of toggle buttons, one per name in the given order, wrapping onto further lines.
// With several choices a press flips its button; with one choice a press on another button
// moves the choice there, and the chosen button cannot be switched off. The choice is kept
// as positions in the order they were chosen: a button switched off and on again moves to
// the end. Names show as written.
class ToggleButtonGroup : public QWidget {
    Q_OBJECT
public:
    enum class Choice { Multiple, Single };

    explicit ToggleButtonGroup(Choice choice = Choice::Multiple, QWidget* parent = nullptr);

    // One button per name; the choice starts empty.
    void setNames(const QStringList& names);
    QStringList names() const { return m_names; }
    int count() const { return int(m_buttons.size()); }
    ToggleButton* button(int index) const { return m_buttons.value(index); }

    // Chosen positions, in the order chosen.
    QList<int> chosen() const { return m_chosen; }
    // Chooses these positions in this order (one at most with one choice); others go off.
    // Positions out of range are left out.
    void setChosen(const QList<int>& positions);

signals:
    // The choice changed, by a press or by setChosen().
    void changed();

private:
    void pressed(int index, bool on);
    void setButtonOn(int index, bool on);

    Choice m_choice;
    FlowLayout* m_layout;
    QStringList m_names;
    QList<ToggleButton*> m_buttons;
    QList<int> m_chosen;
};

} // namespace zorvu
