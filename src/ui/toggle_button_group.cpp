/*
 * Keeps a row of toggle buttons in a FlowLayout and tracks which of them are on as a list of
 * positions in the order chosen. setNames() rebuilds the buttons and clears the choice. Each
 * button's click goes to pressed(), which updates m_chosen under the Single or Multiple rule and
 * emits changed(). setChosen() sets the choice from outside, and setButtonOn() keeps each button's
 * checked state in line with m_chosen.
 */
#include "ui/toggle_button_group.h"

#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/plain_text.h"

namespace zorvu {

ToggleButtonGroup::ToggleButtonGroup(Choice choice, QWidget* parent)
    : QWidget(parent), m_choice(choice), m_layout(new FlowLayout(this, 8, 8))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void ToggleButtonGroup::setNames(const QStringList& names)
{
    // The old buttons leave the layout and are hidden at once, so they vanish now even though
    // their deletion waits for the event loop.
    for (ToggleButton* button : std::as_const(m_buttons)) {
        // A press may be what asked for the new names.
        m_layout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    m_names = names;
    // changed() fires only when a non-empty choice was cleared; renaming while nothing is chosen
    // emits nothing.
    const bool hadChoice = !m_chosen.isEmpty();
    m_chosen.clear();
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new ToggleButton(escapeMnemonic(names[i]), this);
        // The lambda captures the position, so pressed() receives the button's index in the new
        // list.
        connect(button, &QAbstractButton::clicked, this, [this, i](bool on) { pressed(i, on); });
        m_layout->addWidget(button);
        // Shown now rather than later: the row's new height reaches whoever lays it out.
        button->show();
        m_buttons.append(button);
    }
    if (hadChoice)
        emit changed();
}

void ToggleButtonGroup::setChosen(const QList<int>& positions)
{
    QList<int> wanted;
    // Drops out-of-range positions and repeats. With 3 buttons, {2, 5, 2, -1} becomes {2}.
    for (int i : positions) {
        if (i >= 0 && i < m_buttons.size() && !wanted.contains(i))
            wanted.append(i);
    }
    // With one choice only the first valid position stays: {1, 0} becomes {1}.
    if (m_choice == Choice::Single && wanted.size() > 1)
        wanted = wanted.mid(0, 1);
    // Buttons are resynced before the comparison, so stray checked states are corrected even when
    // the choice itself is unchanged.
    for (int i = 0; i < m_buttons.size(); ++i)
        setButtonOn(i, wanted.contains(i));
    // Order counts: {0, 1} and {1, 0} differ, so the latter emits changed().
    if (wanted == m_chosen)
        return;
    m_chosen = wanted;
    emit changed();
}

void ToggleButtonGroup::pressed(int index, bool on)
{
    if (m_choice == Choice::Single) {
        // The chosen one stays on; another takes the choice over.
        if (!on) {
            // The click has already unchecked the button; checking it again restores it, and no
            // change is emitted.
            setButtonOn(index, true);
            return;
        }
        // Switches the previous choice off before the pressed button takes it.
        for (int i : std::as_const(m_chosen))
            setButtonOn(i, false);
        m_chosen = {index};
    } else if (on) {
        // Removing before appending keeps each position once and puts it at the end.
        m_chosen.removeAll(index);
        m_chosen.append(index);
    } else {
        m_chosen.removeAll(index);
    }
    emit changed();
}

void ToggleButtonGroup::setButtonOn(int index, bool on)
{
    // value() gives nullptr for an out-of-range index, so such calls do nothing.
    if (ToggleButton* button = m_buttons.value(index))
        button->setChecked(on);
}

} // namespace zorvu
