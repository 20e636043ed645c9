#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"

#include "ui/buttons.h"
#include "ui/card_highlight.h"
#include "ui/pickers.h"
#include "ui/text_box.h"
#include "ui/page.h"

#include <QHBoxLayout>

namespace zorvu::gallery {

TextBoxPage::TextBoxPage(QWidget* parent) : ScrollablePage(parent) {}

QWidget* TextBoxPage::buildHeader()
{
    return new PageHeader(QStringLiteral("TextBox"));
}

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
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new TextBox, 1);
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
        auto* box = new TextBox(QStringLiteral("I am super excited to be here!"));
        box->setReadOnly(true);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(24);
        font.setItalic(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        box->setFont(font);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, QColor(0xFF5178BE));
        palette.setColor(QPalette::PlaceholderText, QColor(0xFF5178BE));
        box->setPalette(palette);
        box->setMinimumHeight(44);
        column << sampleCard(box, QStringLiteral(
                                      "TextBox(\n  readOnly: true,\n  placeholder: 'I am super excited to be here!',\n"
                                      "  style: TextStyle(\n    fontFamily: 'Arial',\n    fontSize: 24.0,\n    letterSpacing: 8,\n"
                                      "    color: Color(0xFF5178BE),\n    fontStyle: FontStyle.italic,\n  ),\n)"));
    }

    column << subtitle(QStringLiteral("A multi-line TextBox"));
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
        if (i == 0)
            picker->setHeader(QStringLiteral("Pick a date"));
        picker->setYearVisible(samples[i].year);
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
        connect(picker, &TimePicker::timeChanged, this, [this, i](const QTime& time) { m_times[i] = time; });
        m_pickers << picker;
        addSample(picker, QString::fromUtf8(samples[i].code));
    }
}

} // namespace zorvu::gallery
