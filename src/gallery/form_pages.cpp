/*
 * Builds the gallery pages for text boxes, date and time pickers, the auto-suggest box and combo
 * boxes. The text box page returns its widgets as a column for ScrollablePage, while the other
 * pages add intro text, subtitles and samples with code text to a GalleryFrame. Interactive pages
 * keep the chosen values in members and route every change through a refresh method that pushes
 * those values into all related widgets, so several controls can show one selection. Helpers in an
 * anonymous namespace build rows, columns, swatches and the colour combo box shared by several
 * samples.
 */
#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"

#include "ui/auto_suggest_box.h"
#include "ui/buttons.h"
#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/content_dialog.h"
#include "ui/pickers.h"
#include "ui/text_box.h"
#include "ui/toggle_switch.h"
#include "ui/page.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zorvu::gallery {

// All content comes from the buildHeader and buildScrollable overrides below.
TextBoxPage::TextBoxPage(QWidget* parent) : ScrollablePage(parent) {}

QWidget* TextBoxPage::buildHeader()
{
    return new PageHeader(QStringLiteral("TextBox"));
}

// Returns the widgets in top-to-bottom order: the intro text, then pairs of subtitle and sample
// card.
QList<QWidget*> TextBoxPage::buildScrollable()
{
    QList<QWidget*> column;
    column << textLabel(QStringLiteral(
        "The TextBox control lets a user type text into an app. It's typically used to capture a single line of "
        "text, but can be configured to capture multiple lines of text. The text displays on the screen in a simple, "
        "uniform, plaintext format.\n\nTextBox has a number of features that can simplify text entry. It comes with "
        "a familiar, built-in context menu with support for copying and pasting text. The \"clear all\" button lets "
        "a user quickly delete all text that has been entered."));

    column << subtitle(QStringLiteral("A simple TextBox"));
    {
        // The two boxes each get stretch 1, so they split the row equally with 10 pixels between
        // them.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new TextBox, 1);
        // The string given to the constructor appears in the code text as the placeholder.
        auto* disabled = new TextBox(QStringLiteral("Disabled TextBox"));
        disabled->setEnabled(false);
        layout->addWidget(disabled, 1);
        column << sampleCard(row, QStringLiteral("Row(children: [\n  Expanded(child: TextBox()),\n  SizedBox(width: 10.0),\n"
                                                 "  Expanded(child: TextBox(enabled: false, placeholder: 'Disabled TextBox')),\n])"));
    }

    column << subtitle(QStringLiteral("A TextBox with a header and placeholder text"));
    column << sampleCard(withHeader(QStringLiteral("Enter your name:"), new TextBox(QStringLiteral("Name"))),
                         QStringLiteral("InfoLabel(\n  label: 'Enter your name:',\n  child: TextBox(placeholder: 'Name'),\n)"));

    column << subtitle(QStringLiteral("A read-only TextBox with various properties set"));
    {
        // This box has no typed text: its only string goes to the constructor, which the code text
        // shows as the placeholder.
        auto* box = new TextBox(QStringLiteral("I am super excited to be here!"));
        box->setReadOnly(true);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(24);
        font.setItalic(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        box->setFont(font);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, QColor(0xFF5178BE));
        // Text and placeholder get the same colour, so the placeholder string is drawn in it.
        palette.setColor(QPalette::PlaceholderText, QColor(0xFF5178BE));
        box->setPalette(palette);
        // The minimum height leaves room for the 24-pixel font set above.
        box->setMinimumHeight(44);
        column << sampleCard(box, QStringLiteral(
                                      "TextBox(\n  readOnly: true,\n  placeholder: 'I am super excited to be here!',\n"
                                      "  style: TextStyle(\n    fontFamily: 'Arial',\n    fontSize: 24.0,\n    letterSpacing: 8,\n"
                                      "    color: Color(0xFF5178BE),\n    fontStyle: FontStyle.italic,\n  ),\n)"));
    }

    column << subtitle(QStringLiteral("A multi-line TextBox"));
    // The multi-line box matches the code text's unlimited maxLines.
    column << sampleCard(new MultiLineTextBox, QStringLiteral("TextBox(\n  maxLines: null,\n)"));
    return column;
}

DatePickerPage::DatePickerPage(QWidget* parent) : GalleryFrame(QStringLiteral("DatePicker"), parent)
{
    addIntro(QStringLiteral("Use a DatePicker to let users set a date in your app, for example to schedule an "
                            "appointment. The DatePicker displays three controls for month, day, and year. These "
                            "controls are easy to use with touch or mouse, and they can be styled and configured in "
                            "several different ways.\n\nThe entry point displays the chosen date, and when the user "
                            "selects the entry point, a picker surface expands vertically from the middle for the "
                            "user to make a selection."));
    // Two samples; the loop below depends on this count, and its index i also selects the m_dates
    // slot.
    const struct {
        const char* subtitle;
        bool year;
        const char* code;
    } samples[] = {
        {"A simple DatePicker with a header", true,
         "DatePicker(\n  header: 'Pick a date',\n  selected: simpleTime,\n  onChanged: (v) => setState(() => simpleTime = v),\n)"},
        {"A DatePicker with year hidden", false,
         "DatePicker(\n  selected: hiddenTime,\n  onChanged: (v) => setState(() => hiddenTime = v),\n  showYear: false,\n)"},
    };
    for (int i = 0; i < 2; ++i) {
        addSubtitle(QString::fromUtf8(samples[i].subtitle));
        auto* picker = new DatePicker;
        // Only the first sample has a header, and it is set here in code, not taken from the
        // table.
        if (i == 0)
            picker->setHeader(QStringLiteral("Pick a date"));
        picker->setYearVisible(samples[i].year);
        // Each picker writes into its own slot of m_dates, chosen by the captured i.
        connect(picker, &DatePicker::dateChanged, this, [this, i](const QDate& date) { m_dates[i] = date; });
        m_pickers << picker;
        addSample(picker, QString::fromUtf8(samples[i].code));
    }
}

TimePickerPage::TimePickerPage(QWidget* parent) : GalleryFrame(QStringLiteral("TimePicker"), parent)
{
    addIntro(QStringLiteral("Use a TimePicker to let users set a time in your app, for example to set a reminder. "
                            "The TimePicker displays three controls for hour, minute, and AM/PM. These controls are "
                            "easy to use with touch or mouse, and they can be styled and configured in several "
                            "different ways.\n\nThe entry point displays the chosen time, and when the user selects "
                            "the entry point, a picker surface expands vertically from the middle for the user to "
                            "make a selection."));
    // Three samples, each giving a header, a 24-hour flag and a minute step for the TimePicker
    // constructor. The first has an empty header and step 1, and the second has a step of 15.
    const struct {
        const char* subtitle;
        const char* header;
        bool h24;
        int step;
        const char* code;
    } samples[] = {
        {"A simple TimePicker", "", false, 1,
         "TimePicker(\n  selected: simpleTime,\n  onChanged: (v) => setState(() => simpleTime = v),\n)"},
        {"A TimePicker with a header and minute increments specified", "Arrival time", false, 15,
         "TimePicker(\n  header: 'Arrival time',\n  selected: arrivalTime,\n  minuteIncrement: 15,\n"
         "  onChanged: (v) => setState(() => arrivalTime = v),\n)"},
        {"A TimePicker using a 24-hour clock", "24 hour clock", true, 1,
         "TimePicker(\n  header: '24 hour clock',\n  selected: hhTime,\n  hourFormat: HourFormat.HH,\n"
         "  onChanged: (v) => setState(() => hhTime = v),\n)"},
    };
    for (int i = 0; i < 3; ++i) {
        addSubtitle(QString::fromUtf8(samples[i].subtitle));
        auto* picker = new TimePicker(samples[i].h24, samples[i].step);
        picker->setHeader(QString::fromUtf8(samples[i].header));
        // As with the date pickers, the captured i selects the m_times slot that each picker
        // updates.
        connect(picker, &TimePicker::timeChanged, this, [this, i](const QTime& time) { m_times[i] = time; });
        m_pickers << picker;
        addSample(picker, QString::fromUtf8(samples[i].code));
    }
}

// ---------------------------------------------------------------------------------------

namespace {

// Plain-text format keeps a chosen name from being read as rich text.
QLabel* valueLabel()
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Lays the widgets side by side, vertically centred, with a trailing stretch that pushes them to
// the left.
QWidget* rowOf(const QList<QWidget*>& widgets, int gap = 10)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// Stacks the widgets left-aligned with no stretch; a widget added to the layout later, as the font
// sample is, gets no alignment.
QWidget* columnOf(const QList<QWidget*>& widgets, int gap = 10)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignLeft);
    return column;
}

// Puts a Disabled toggle in the page header's command bar slot; checked means the samples are
// disabled.
ToggleSwitch* headerDisabledSwitch(PageHeader* header)
{
    auto* toggle = new ToggleSwitch;
    toggle->setContent(QStringLiteral("Disabled"));
    header->setCommandBar(toggle);
    return toggle;
}

// A 100 by 30 block that fills its background, so its Window palette colour is drawn.
QWidget* swatch()
{
    auto* box = new QWidget;
    box->setFixedSize(100, 30);
    box->setAutoFillBackground(true);
    return box;
}

// Changes only the Window role; the swatch keeps the rest of its palette.
void paintSwatch(QWidget* box, const QColor& color)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color);
    box->setPalette(palette);
}

// Each item carries the colour name as both text and data, so refresh can find an entry by name
// with findData.
ComboBox* colorComboBox()
{
    auto* box = new ComboBox;
    for (const QString& name : colorNames())
        box->addItem(name, {}, name);
    box->setMinimumWidth(200);
    return box;
}

} // namespace

AutoSuggestBoxPage::AutoSuggestBoxPage(QWidget* parent) : GalleryFrame(QStringLiteral("AutoSuggestBox"), parent)
{
    m_disabled = headerDisabledSwitch(header());
    // The switch state is inverted into m_enabled, which refresh applies to both boxes.
    connect(m_disabled, &ToggleSwitch::toggled, this, [this](bool on) {
        m_enabled = !on;
        refresh();
    });
    addIntro(QStringLiteral("A text control that makes suggestions to users as they type. The app is notified when text "
                            "has been changed by the user and is responsible for providing relevant suggestions for "
                            "this control to display."));

    addSubtitle(QStringLiteral("A basic AutoSuggestBox"));
    m_breedBox = new AutoSuggestBox;
    QList<SuggestItem> breeds;
    for (const QString& name : catBreeds())
        breeds.append({name, name});
    m_breedBox->setItems(breeds);
    m_breedBox->setFixedWidth(350);
    m_breedLabel = valueLabel();
    // chosen delivers the item value, here the breed name, which is stored for the label.
    connect(m_breedBox, &AutoSuggestBox::chosen, this, [this](const QVariant& value) {
        m_breed = value.toString();
        refresh();
    });
    // Focus moves only log the value to the debug output.
    connect(m_breedBox, &AutoSuggestBox::itemFocused, this,
            [](const QVariant& value) { qDebug().noquote() << QStringLiteral("Focused ") + value.toString(); });
    addSample(rowOf({m_breedBox, m_breedLabel}),
              QStringLiteral("AutoSuggestBox<String>(\n  enabled: enabled,\n  items: cats.map((cat) {\n"
                             "    return AutoSuggestBoxItem<String>(\n      value: cat,\n      label: cat,\n"
                             "      onFocusChange: (focused) { if (focused) debugPrint('Focused $cat'); },\n    );\n"
                             "  }).toList(),\n  onSelected: (item) => setState(() => selectedCat = item.value),\n)"));

    addIntro(QStringLiteral("The control can be used with a custom value class. With this feature, AutoSuggestBox can be "
                            "used as a replacement of a ComboBox."));
    addSubtitle(QStringLiteral("A AutoSuggestBox with a custom type \"Cat\""));
    m_catBox = new AutoSuggestBox;
    QList<SuggestItem> records;
    for (const Cat& cat : cats())
        records.append({cat.id, cat.name});
    m_catBox->setItems(records);
    m_catBox->setFixedWidth(350);
    m_catLabel = valueLabel();
    connect(m_catBox, &AutoSuggestBox::chosen, this, [this](const QVariant& value) {
        // Maps the id back to a cat by position id minus 1, so ids must start at 1 and follow list
        // order: id 3 stores the cat at index 2. QList::value gives a default Cat for an index out
        // of range.
        m_cat = cats().value(value.toInt() - 1);
        refresh();
    });
    connect(m_catBox, &AutoSuggestBox::itemFocused, this, [](const QVariant& value) {
        qDebug().noquote() << QStringLiteral("Focused ") + catLine(cats().value(value.toInt() - 1));
    });
    addSample(rowOf({m_catBox, m_catLabel}),
              QStringLiteral("AutoSuggestBox<Cat>(\n  enabled: enabled,\n  items: objectCats.map((cat) {\n"
                             "    return AutoSuggestBoxItem<Cat>(\n      value: cat,\n      label: cat.name,\n"
                             "      onFocusChange: (focused) { if (focused) debugPrint('Focused #${cat.id} - ${cat.name}'); },\n"
                             "    );\n  }).toList(),\n  onSelected: (item) => setState(() => selectedObjectCat = item.value),\n)"));
    // Applies the enabled state and clears both labels, since nothing is chosen yet.
    refresh();
}

// Applies m_enabled and shows the chosen breed and cat, or empty text where nothing is chosen.
void AutoSuggestBoxPage::refresh()
{
    m_breedBox->setEnabled(m_enabled);
    m_catBox->setEnabled(m_enabled);
    m_breedLabel->setText(m_breed.value_or(QString()));
    m_catLabel->setText(m_cat ? catLine(*m_cat) : QString());
}

ComboBoxPage::ComboBoxPage(QWidget* parent) : GalleryFrame(QStringLiteral("ComboBox"), parent)
{
    m_disabled = headerDisabledSwitch(header());
    // Unlike the auto-suggest page, the switch state is not copied: refresh reads it directly.
    connect(m_disabled, &ToggleSwitch::toggled, this, [this] { refresh(); });
    addIntro(QStringLiteral(
        "Use a combo box (also known as a drop-down list) to present a list of items that a user can select from. A "
        "combo box starts in a compact state and expands to show a list of selectable items.\n\n"
        "When the combo box is closed, it either displays the current selection or is empty if there is no selected "
        "item. When the user expands the combo box, it displays the list of selectable items.\n\n"
        "Use a combo box when you need to conserve on-screen space and when users select only one option at a time."));

    // Shared by the three colour boxes: a choice in any of them becomes m_color, and refresh moves
    // the other boxes and both swatches to it.
    auto choose = [this](const QString& name) {
        m_color = name;
        refresh();
    };

    addSubtitle(QStringLiteral("A ComboBox with items defined inline and its width set"));
    m_colorBox = colorComboBox();
    // The activated index is turned into item text, which is also the item data, before it reaches
    // choose.
    connect(m_colorBox, &ComboBox::activated, this, [this, choose](int i) { choose(m_colorBox->itemText(i)); });
    m_swatches << swatch();
    addSample(columnOf({m_colorBox, m_swatches.last()}),
              QStringLiteral("ComboBox<String>(\n  value: selectedColor,\n  items: colors.entries.map((e) {\n"
                             "    return ComboBoxItem(child: Text(e.key), value: e.key);\n  }).toList(),\n"
                             "  onChanged: disabled ? null : (color) => setState(() => selectedColor = color),\n"
                             "  popupColor: colors[selectedColor],\n),\nContainer(height: 30, width: 100, color: colors[selectedColor])"));

    addSubtitle(QStringLiteral("A ComboBox with a long list of items"));
    m_breedBox = new ComboBox;
    // When no breed is chosen, refresh sets index -1.
    m_breedBox->setPlaceholder(QStringLiteral("Select a cat breed"));
    for (const QString& name : catBreeds())
        m_breedBox->addItem(name, {}, name);
    m_breedBox->setMinimumWidth(200);
    m_breedLabel = valueLabel();
    connect(m_breedBox, &ComboBox::activated, this, [this](int i) {
        m_breed = m_breedBox->itemText(i);
        refresh();
    });
    addSample(rowOf({m_breedBox, m_breedLabel}),
              QStringLiteral("ComboBox<String>(\n  value: selectedCat,\n  items: cats.map((e) {\n"
                             "    return ComboBoxItem(child: Text(e), value: e);\n  }).toList(),\n"
                             "  onChanged: disabled ? null : (cat) => setState(() => selectedCat = cat),\n"
                             "  placeholder: const Text('Select a cat breed'),\n)"));

    addSubtitle(QStringLiteral("An editable ComboBox"));
    addDescription(QStringLiteral(
        "By default, a combo box lets the user select from a pre-defined list of options. However, there are cases "
        "where the list contains only a subset of valid values, and the user should be able to enter other values "
        "that aren't listed. To support this, you can make the combo box editable."));
    m_fontBox = new EditableComboBox;
    m_fontBox->setFixedWidth(150);
    m_fontBox->setPlaceholder(QStringLiteral("Font size"));
    // Each entry's text is the size as a whole number, and its data is the double value read back
    // on activation.
    for (double size : fontSizes())
        m_fontBox->addItem(wholeNumber(size), size);
    m_fontSample = valueLabel();
    m_fontSample->setText(QStringLiteral("You can set the font size for this text"));
    m_fontSample->setMinimumHeight(50);
    m_fontSample->setWordWrap(true);
    connect(m_fontBox, &EditableComboBox::activated, this, [this](int i) {
        m_fontSize = m_fontBox->itemData(i).toDouble();
        refresh();
    });
    // Pressing enter and leaving the field both pass the typed text to applyTypedFontSize.
    connect(m_fontBox, &EditableComboBox::submitted, this, &ComboBoxPage::applyTypedFontSize);
    connect(m_fontBox, &EditableComboBox::focusLost, this, &ComboBoxPage::applyTypedFontSize);
    {
        auto* column = columnOf({m_fontBox});
        // The sample label goes straight into the column's layout, without the left alignment that
        // columnOf gives its own widgets, so it can use the full width with word wrap.
        static_cast<QVBoxLayout*>(column->layout())->addWidget(m_fontSample);
        addSample(column, QStringLiteral(
                              "EditableComboBox<int>(\n  value: fontSize.toInt(),\n  items: fontSizes.map((size) {\n"
                              "    return ComboBoxItem(child: Text('${size.toInt()}'), value: size.toInt());\n  }).toList(),\n"
                              "  onChanged: disabled ? null : (size) => setState(() => fontSize = (size ?? fontSize).toDouble()),\n"
                              "  placeholder: const Text('Font size'),\n  onFieldSubmitted: (text) { /* 8 to 100, else a dialog */ },\n)"));
    }

    addSubtitle(QStringLiteral("A ComboBox Form Field"));
    m_field = new ComboBoxFormField;
    for (const QString& name : colorNames())
        m_field->comboBox()->addItem(name, {}, name);
    m_field->comboBox()->setMinimumWidth(200);
    // The field checks its value with colorValidator.
    m_field->setValidator(&colorValidator);
    // The form field feeds the same choose, so it follows the shared colour too.
    connect(m_field, &ComboBoxFormField::activated, this, [this, choose](int i) { choose(m_field->comboBox()->itemText(i)); });
    m_swatches << swatch();
    addSample(columnOf({m_field, m_swatches.last()}),
              QStringLiteral("Form(\n  autovalidateMode: AutovalidateMode.always,\n  child: ComboboxFormField<String>(\n"
                             "    value: selectedColor,\n    items: colors.keys.map((name) => ComboBoxItem(child: Text(name), value: name)).toList(),\n"
                             "    onChanged: disabled ? null : (color) => setState(() => selectedColor = color),\n"
                             "    validator: (text) {\n      if (text == null || text.isEmpty) return 'Please provide a value';\n"
                             "      if (!colors.keys.skip(4).contains(text)) return '$text is not a valid value today';\n"
                             "      return null;\n    },\n  ),\n)"));

    addSubtitle(QStringLiteral("Open popup programatically"));
    // m_keyed can become null, and the button handler, refresh and colorBoxes all allow for that.
    m_keyed = colorComboBox();
    connect(m_keyed, &ComboBox::activated, this, [this, choose](int i) { choose(m_keyed->itemText(i)); });
    m_openPopup = new QPushButton(QStringLiteral("Open popup"));
    // Opens the keyed box's popup from a separate button, and does nothing if the box is gone.
    connect(m_openPopup, &QPushButton::clicked, this, [this] {
        if (m_keyed)
            m_keyed->showPopup();
    });
    addSample(rowOf({m_keyed, m_openPopup}),
              QStringLiteral("ComboBox<String>(\n  key: comboboxKey,\n  value: selectedColor,\n  items: ...,\n"
                             "  onChanged: disabled ? null : (color) => setState(() => selectedColor = color),\n),\n"
                             "Button(\n  child: const Text('Open popup'),\n"
                             "  onPressed: disabled ? null : () => comboboxKey.currentState?.openPopup(),\n)"));
    // Sets every box, both swatches and the font sample from the starting member values.
    refresh();
}

ComboBoxPage::~ComboBoxPage()
{
    // The box may lose the keyboard while the page goes: nothing of the page may run then.
    m_fontBox->disconnect(this);
}

// Returns null once the keyed box no longer exists.
ComboBox* ComboBoxPage::keyedBox() const
{
    return m_keyed;
}

// The three colour boxes in page order; the third entry is null once the keyed box is gone.
QList<ComboBox*> ComboBoxPage::colorBoxes() const
{
    return {m_colorBox, m_field->comboBox(), m_keyed.data()};
}

void ComboBoxPage::refresh()
{
    // A checked switch means the samples are disabled.
    const bool enabled = !m_disabled->isChecked();
    const QColor color = namedColor(m_color);
    // The inline box and the keyed box share this handling, and a null keyed box is skipped; the
    // form field is handled separately below.
    for (ComboBox* box : {m_colorBox, m_keyed.data()}) {
        if (!box)
            continue;
        // findData on the colour name selects the entry whose data is that name.
        box->setCurrentIndex(box->findData(m_color));
        box->setPopupColor(color);
        box->setEnabled(enabled);
    }
    // The field's value is set only when it differs from m_color, so a refresh started by the
    // field does not set it again.
    if (m_field->value() != m_color)
        m_field->setValue(m_color);
    m_field->comboBox()->setPopupColor(color);
    m_field->comboBox()->setEnabled(enabled);
    for (QWidget* box : m_swatches)
        paintSwatch(box, color);
    // With no chosen breed, index -1 is selected.
    m_breedBox->setCurrentIndex(m_breed ? m_breedBox->findData(*m_breed) : -1);
    m_breedBox->setEnabled(enabled);
    m_breedLabel->setText(m_breed.value_or(QString()));
    m_fontBox->setEnabled(enabled);
    // While the user is typing in the font box its text is left alone; otherwise it shows
    // m_fontSize as a whole number.
    if (!m_fontBox->lineEdit()->hasFocus())
        m_fontBox->setText(wholeNumber(m_fontSize));
    QFont font = m_fontSample->font();
    // The pixel size is m_fontSize truncated to an int: 10.5 would become 10.
    font.setPixelSize(int(m_fontSize));
    m_fontSample->setFont(font);
    m_openPopup->setEnabled(enabled);
}

// Handles both submit and focus loss using the trimmed text. If parseFontSize accepts the text,
// its size replaces m_fontSize, the text is rewritten in whole-number form and refresh runs.
void ComboBoxPage::applyTypedFontSize(const QString& text)
{
    if (const auto size = parseFontSize(text.trimmed())) {
        m_fontSize = *size;
        m_fontBox->setText(wholeNumber(m_fontSize));
        refresh();
        return;
    }
    // Back to the size in force before the dialog takes the keyboard, so the focus loss it
    // causes finds a valid text.
    m_fontBox->setText(wholeNumber(m_fontSize));
    // While a dialog from an earlier failure still exists, no second one is opened.
    if (m_dialog)
        return;
    m_dialog = new ContentDialog(this);
    m_dialog->setPanelSize(368, QSize(368, 400));
    m_dialog->setContent(QStringLiteral("The font size must be a number between 8 and 100."));
    m_dialog->setCloseButtonText(QStringLiteral("Close"));
    // Close is the only button text set, and it is also the default button.
    m_dialog->setDefaultButton(ContentDialog::Result::Close);
    m_dialog->openOnce();
}

} // namespace zorvu::gallery
