/*
 * Builds the input-control gallery pages for buttons, check boxes, sliders and toggle switches.
 * Each page is a GalleryFrame filled top to bottom through addIntro, addSubtitle, addDescription
 * and addSample, where a sample pairs a live widget with a block of code text. Most samples have a
 * "Disabled" ToggleSwitch, either beside the sample or once in the page header, and checking it
 * disables the widgets it controls. ButtonPage keeps its state in fields and reapplies all of it
 * through refresh. CheckBoxPage, SliderPage and ToggleSwitchPage instead wire each switch straight
 * to the widgets it controls.
 */
#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"

#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/drop_down_button.h"
#include "ui/icons.h"
#include "ui/menu_flyout.h"
#include "ui/progress_ring.h"
#include "ui/slider.h"
#include "ui/toggle_switch.h"
#include "ui/tree_view.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zorvu::gallery {

namespace {

// A sample row with its own "Disabled" switch at the end.
QWidget* rowWithSwitch(QWidget* sample, ToggleSwitch* disabled)
{
    // The row has zero margins so it adds no padding of its own. The stretch between the two
    // widgets pushes the switch to the right end, however wide the sample is.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sample, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(disabled, 0, Qt::AlignVCenter);
    return row;
}

// Each call returns a new switch, since one widget can sit in only one layout at a time.
ToggleSwitch* newDisabledSwitch()
{
    auto* toggle = new ToggleSwitch;
    toggle->setContent(QStringLiteral("Disabled"));
    return toggle;
}

// Qt::PlainText stops QLabel from treating the text as rich text, so the text shows literally even
// if it contains tags.
QLabel* plainLabel(const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The tint is whatever AppTheme::textColor() returns at the moment of the call.
QIcon glyph(char32_t codePoint)
{
    return icons::icon(icons::glyphFor(codePoint), AppTheme::textColor());
}

} // namespace

ButtonPage::ButtonPage(QWidget* parent) : GalleryFrame(QStringLiteral("Button"), parent)
{
    addIntro(QStringLiteral("The Button control provides a Click event to respond to user input from a touch, mouse, "
                            "keyboard, stylus, or other input device. You can put different kinds of content in a "
                            "button, such as text or an image, or you can restyle a button to give it a new look."));
    // Five switches are made up front and indexed by sample: 0 for the standard button, 1 for
    // filled, 2 for icon, 3 for the toggle button and 4 for the radio column. Every switch calls
    // refresh, which reapplies all of them, so the index a switch is placed under must match the
    // index refresh reads for that sample.
    for (int i = 0; i < 5; ++i) {
        m_switches << newDisabledSwitch();
        connect(m_switches[i], &ToggleSwitch::toggled, this, [this] { refresh(); });
    }

    addSubtitle(QStringLiteral("A simple button with text content"));
    addDescription(QStringLiteral("A button that initiates an immediate action."));
    m_standard = new QPushButton(QStringLiteral("Standard Button"));
    addSample(rowWithSwitch(m_standard, m_switches[0]),
              QStringLiteral("Button(\n  child: Text('Standard Button'),\n  onPressed: disabled ? null : () {},\n)"));

    addSubtitle(QStringLiteral("Accent Style applied to Button"));
    m_filled = new FilledButton(QStringLiteral("Filled Button"));
    addSample(rowWithSwitch(m_filled, m_switches[1]),
              QStringLiteral("FilledButton(\n  child: Text('Filled Button'),\n  onPressed: disabled ? null : () {},\n)"));

    addSubtitle(QStringLiteral("A Button with graphical content (IconButton)"));
    m_icon = new IconButton(icons::glyphFor(0xE35D), 24);
    addSample(rowWithSwitch(m_icon, m_switches[2]),
              QStringLiteral("IconButton(\n  icon: Icon(Icons.graph_symbol, size: 24.0),\n  onPressed: disabled ? null : () {},\n)"));

    addSubtitle(QStringLiteral("A simple ToggleButton with text content"));
    addDescription(QStringLiteral("A ToggleButton looks like a Button, but works like a CheckBox. It typically has two "
                                  "states, checked (on) or unchecked (off)."));
    m_toggle = new ToggleButton(QStringLiteral("Toggle Button"));
    // The toggle button's checked state is only recorded in m_toggleOn. refresh never sets it, so
    // the button keeps its own checked state.
    connect(m_toggle, &QAbstractButton::toggled, this, [this](bool on) { m_toggleOn = on; });
    addSample(rowWithSwitch(m_toggle, m_switches[3]),
              QStringLiteral("ToggleButton(\n  child: Text('Toggle Button'),\n  checked: toggleState,\n"
                             "  onChanged: disabled ? null : (v) => setState(() => toggleState = v),\n)"));

    addSubtitle(QStringLiteral("DropDownButton"));
    addWidget(textLabel(QStringLiteral("A control that drops down a flyout of choices from which one can be chosen")));
    {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        // The first drop-down has a text title and three plain items. The second has only an icon
        // as its title, and each of its items carries its own icon.
        auto* email = new DropDownButton(QStringLiteral("Email"));
        for (const char* item : {"Send", "Reply", "Reply all"})
            email->menuFlyout()->addItem(QString::fromLatin1(item));
        auto* mail = new DropDownButton;
        mail->setIcon(glyph(0xE715));
        mail->menuFlyout()->addItem(QStringLiteral("Send"), glyph(0xE724));
        mail->menuFlyout()->addItem(QStringLiteral("Reply"), glyph(0xE97A));
        mail->menuFlyout()->addItem(QStringLiteral("Reply all"), glyph(0xEE0A));
        // Both drop-downs are kept in m_dropDowns. They have no Disabled switch, and refresh does
        // not touch them.
        m_dropDowns = {email, mail};
        layout->addWidget(email);
        layout->addWidget(mail);
        layout->addStretch(1);
        addSample(row, QStringLiteral("DropDownButton(\n  title: Text('Email'),\n  items: [\n    MenuFlyoutItem(text: Text('Send')),\n"
                                      "    MenuFlyoutItem(text: Text('Reply')),\n    MenuFlyoutItem(text: Text('Reply all')),\n  ],\n)"));
    }

    addSubtitle(QStringLiteral("SplitButton"));
    addDescription(QStringLiteral("Represents a button with two parts that can be invoked separately. One part behaves "
                                  "like a standard button and the other part invokes a flyout."));

    addSubtitle(QStringLiteral("RadioButton"));
    addDescription(QStringLiteral("Radio buttons, also called option buttons, let users select one option from a "
                                  "collection of two or more mutually exclusive, but related, options. Radio buttons "
                                  "are always used in groups, and each option is represented by one radio button in "
                                  "the group."));
    {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(14);
        // The buttons have no group of their own; exclusivity comes from m_radio and refresh. For
        // example, choosing "RadioButton 3" sets m_radio to 2, and refresh then leaves only
        // m_radios[2] checked.
        for (int i = 0; i < 3; ++i) {
            auto* radio = new ChoiceRadioButton(QStringLiteral("RadioButton %1").arg(i + 1));
            connect(radio, &ChoiceRadioButton::chosen, this, [this, i] {
                m_radio = i;
                refresh();
            });
            m_radios << radio;
            layout->addWidget(radio);
        }
        addSample(rowWithSwitch(column, m_switches[4]),
                  QStringLiteral("Column(children: List.generate(3, (index) {\n  return RadioButton(\n"
                                 "    checked: radioButtonSelected == index,\n"
                                 "    onChanged: disabled ? null : (v) { if (v) setState(() => radioButtonSelected = index); },\n"
                                 "    content: Text('RadioButton ${index + 1}'),\n  );\n}))"));
    }
    // Called once the widgets exist, so the initial m_radio and switch states are shown before any
    // signal fires.
    refresh();
}

void ButtonPage::refresh()
{
    // Each widget is enabled exactly when its switch is unchecked. The whole state is rewritten on
    // every call, so the order in which switch and radio events arrive does not matter.
    m_standard->setEnabled(!m_switches[0]->isChecked());
    m_filled->setEnabled(!m_switches[1]->isChecked());
    m_icon->setEnabled(!m_switches[2]->isChecked());
    m_toggle->setEnabled(!m_switches[3]->isChecked());
    // Every radio is compared against m_radio, so a value outside 0 to size−1 leaves every radio
    // unchecked.
    for (int i = 0; i < m_radios.size(); ++i) {
        m_radios[i]->setChecked(i == m_radio);
        m_radios[i]->setEnabled(!m_switches[4]->isChecked());
    }
}

CheckBoxPage::CheckBoxPage(QWidget* parent) : GalleryFrame(QStringLiteral("Checkbox"), parent)
{
    addIntro(QStringLiteral("CheckBox controls let the user select a combination of binary options. In contrast, "
                            "RadioButton controls allow the user to select from mutually exclusive options. The "
                            "indeterminate state is used to indicate that an option is set for some, but not all, "
                            "child options."));
    // There is one switch per check box, each connected directly to its own box rather than
    // through a shared refresh.
    m_switches = {newDisabledSwitch(), newDisabledSwitch()};

    addSubtitle(QStringLiteral("A 2-state Checkbox"));
    m_two = new CheckBox(QStringLiteral("Two-state Checkbox"));
    // The check box is the connection's context object, so the connection ends if the check box is
    // destroyed.
    connect(m_switches[0], &ToggleSwitch::toggled, m_two, [this](bool on) { m_two->setEnabled(!on); });
    addSample(rowWithSwitch(m_two, m_switches[0]),
              QStringLiteral("Checkbox(\n  checked: firstChecked,\n  onChanged: disabled ? null : (v) => setState(() => firstChecked = v!),\n"
                             "  content: Text('Two-state Checkbox'),\n)"));

    addSubtitle(QStringLiteral("A 3-state Checkbox"));
    m_three = new CheckBox(QStringLiteral("Three-state Checkbox"));
    m_three->setThreeState(true);
    m_three->setValue(m_threeValue);
    // The reported value is passed through threeStateNext, and the result is written both to
    // m_threeValue and back to the box. The box therefore shows the value threeStateNext chose,
    // not the one it reported.
    connect(m_three, &CheckBox::proposed, this, [this](std::optional<bool> reported) {
        m_threeValue = threeStateNext(reported);
        m_three->setValue(m_threeValue);
    });
    connect(m_switches[1], &ToggleSwitch::toggled, m_three, [this](bool on) { m_three->setEnabled(!on); });
    addSample(rowWithSwitch(m_three, m_switches[1]),
              QStringLiteral("Checkbox(\n  checked: secondChecked,\n  onChanged: disabled ? null : (v) {\n"
                             "    setState(() => secondChecked = v == true ? true : v == false ? null : false);\n  },\n"
                             "  content: Text('Three-state Checkbox'),\n)"));

    addSubtitle(QStringLiteral("Using a 3-state Checkbox (TreeView)"));
    // The tree holds "Select all" with three options under it. This sample has no code text and no
    // Disabled switch, and it is added as a bare Card.
    m_tree = new TreeView;
    m_tree->setMultipleSelection(true);
    QTreeWidgetItem* root = m_tree->addItem(nullptr, QStringLiteral("Select all"), QStringLiteral("select_all"));
    for (int i = 1; i <= 3; ++i)
        m_tree->addItem(root, QStringLiteral("Option %1").arg(i), QStringLiteral("option_%1").arg(i));
    // The root is expanded up front, so the three options show without a click.
    root->setExpanded(true);
    m_tree->setFixedHeight(150);
    addWidget(new Card(m_tree));
}

SliderPage::SliderPage(QWidget* parent) : GalleryFrame(QStringLiteral("Slider"), parent)
{
    // A single switch in the page header's command bar disables both sliders; sliderRow connects
    // each slider to it.
    m_disabled = newDisabledSwitch();
    header()->setCommandBar(m_disabled);
    addIntro(QStringLiteral("Use a Slider when you want your users to be able to set defined, contiguous values (such "
                            "as volume or brightness) or a range of discrete values (such as screen resolution "
                            "settings).\n\nA slider is a good choice when you know that users think of the value as a "
                            "relative quantity, not a numeric value. For example, users think about setting their "
                            "audio volume to low or medium—not about setting the value to 2 or 5."));

    // Builds one slider row and fills the caller's member pointers through the reference
    // parameters, so each call sets m_horizontal and m_hOut, or m_vertical and m_vOut. The range
    // is 0 to 100. The start value is shown both on the slider's label and in the Output label;
    // for example, 23.0 appears as "Output:" followed by wholeNumber(23.0) on the next line.
    auto sliderRow = [this](Qt::Orientation orientation, double value, Slider*& slider, QLabel*& output) {
        slider = new Slider(orientation);
        slider->setRange(0, 100);
        slider->setValue(value);
        slider->setLabelFormatter([](double v) { return wholeNumber(v); });
        // Only the slider's long side is fixed at 200 pixels: a horizontal slider is 200 wide and
        // a vertical one 200 tall.
        if (orientation == Qt::Horizontal)
            slider->setFixedWidth(200);
        else
            slider->setFixedHeight(200);
        output = plainLabel(QStringLiteral("Output:\n") + wholeNumber(value));
        QLabel* out = output;
        // The label is the context object for the output update, and the slider is the context for
        // the Disabled connection. Each connection therefore ends with the widget it changes.
        connect(slider, &Slider::valueChanged, out, [out](double v) { out->setText(QStringLiteral("Output:\n") + wholeNumber(v)); });
        connect(m_disabled, &ToggleSwitch::toggled, slider, [slider](bool on) { slider->setEnabled(!on); });
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(slider);
        layout->addStretch(1);
        layout->addWidget(output);
        return row;
    };

    addSubtitle(QStringLiteral("A simple Slider"));
    addSample(sliderRow(Qt::Horizontal, 23.0, m_horizontal, m_hOut),
              QStringLiteral("Slider(\n  label: '${firstSliderValue.toInt()}',\n  value: firstSliderValue,\n"
                             "  onChanged: disabled ? null : (v) => setState(() => firstSliderValue = v),\n)"));
    addSubtitle(QStringLiteral("A vertical slider"));
    addDescription(QStringLiteral("You can orient your slider horizontally or vertically. Use these guidelines to "
                                  "determine which layout to use.\n"
                                  "  • Use a natural orientation. For example, if the slider represents a real-world value that is normally shown vertically (such as temperature), use a vertical orientation.\n"
                                  "  • If the control is used to seek within media, like in a video app, use a horizontal orientation.\n"
                                  "  • When using a slider in page that can be panned in one direction (horizontally or vertically), use a different orientation for the slider than the panning direction.\n"
                                  "  • If you have a list of items that the user can scroll through, use a horizontal orientation."));
    addSample(sliderRow(Qt::Vertical, 50.0, m_vertical, m_vOut),
              QStringLiteral("Slider(\n  vertical: true,\n  label: '${verticalSliderValue.toInt()}',\n  value: verticalSliderValue,\n"
                             "  onChanged: disabled ? null : (v) => setState(() => verticalSliderValue = v),\n)"));
}

ToggleSwitchPage::ToggleSwitchPage(QWidget* parent) : GalleryFrame(QStringLiteral("ToggleSwitch"), parent)
{
    // As on the slider page, one switch in the page header disables every sample on this page.
    m_disabled = newDisabledSwitch();
    header()->setCommandBar(m_disabled);
    addIntro(QStringLiteral("The toggle switch represents a physical switch that allows users to turn things on or off, "
                            "like a light switch. Use toggle switch controls to present users with two mutually "
                            "exclusive options (such as on/off), where choosing an option provides immediate results."));

    addSubtitle(QStringLiteral("A simple ToggleSwitch"));
    m_first = new ToggleSwitch(QStringLiteral("On"), QStringLiteral("Off"));
    addSample(m_first, QStringLiteral("ToggleSwitch(\n  checked: firstValue,\n  onChanged: disabled ? null : (v) => setState(() => firstValue = v),\n"
                                      "  content: Text(firstValue ? 'On' : 'Off'),\n)"));

    addSubtitle(QStringLiteral("A ToggleSwitch with custom header and content"));
    m_second = new ToggleSwitch(QStringLiteral("Working"), QStringLiteral("Do work"));
    // The switch is checked before the toggled connection below exists, so the ring gets no signal
    // for this and starts in its default shown state. From then on, each toggle shows or hides the
    // ring.
    m_second->setChecked(true);
    m_ring = new ProgressRing;
    // In indeterminate mode the ring needs no progress value.
    m_ring->setIndeterminate(true);
    m_ring->setFixedSize(32, 32);
    connect(m_second, &ToggleSwitch::toggled, m_ring, &QWidget::setVisible);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(withHeader(QStringLiteral("Header"), m_second));
    // AlignBottom keeps the 32-pixel ring at the bottom of the row when the headed switch is
    // taller than the ring.
    layout->addWidget(m_ring, 0, Qt::AlignBottom);
    layout->addStretch(1);
    addSample(row, QStringLiteral("Row(children: [\n  InfoLabel(\n    label: 'Header',\n    child: ToggleSwitch(\n"
                                  "      checked: secondValue,\n      onChanged: disabled ? null : (v) => setState(() => secondValue = v),\n"
                                  "      content: Text(secondValue ? 'Working' : 'Do work'),\n    ),\n  ),\n"
                                  "  if (secondValue) const ProgressRing(),\n])"));
    // The header switch enables or disables both sample switches together. It has no effect on the
    // ring.
    connect(m_disabled, &ToggleSwitch::toggled, this, [this](bool on) {
        m_first->setEnabled(!on);
        m_second->setEnabled(!on);
    });
}

} // namespace zorvu::gallery
