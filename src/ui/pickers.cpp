/*
 * Date and time pickers built from drop-down fields, with a header label that stays hidden until
 * given text. Item data holds each field's number, and activating any field runs picked().
 * picked() waits until every shown field has a choice, builds the value, and emits a change signal
 * only when the value differs from the stored one. setDate and setTime store the value and select
 * matching items without going through picked().
 */
#include "ui/pickers.h"

#include "ui/combo_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// Returns the row for the fields and hands back, through the reference, the header label placed
// above that row.
QHBoxLayout* pickerLayout(QWidget* owner, QLabel*& header)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    header = new QLabel;
    header->setTextFormat(Qt::PlainText);
    header->hide();
    column->addWidget(header);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    column->addLayout(row);
    return row;
}

ComboBox* field(const QString& placeholder, int width)
{
    auto* box = new ComboBox;
    box->setPlaceholder(placeholder);
    box->setMinimumWidth(width);
    return box;
}

} // namespace

DatePicker::DatePicker(QWidget* parent) : QWidget(parent)
{
    QHBoxLayout* row = pickerLayout(this, m_header);
    m_month = field(QStringLiteral("month"), 130);
    const QLocale english(QLocale::English);
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(english.standaloneMonthName(m), {}, m);
    m_day = field(QStringLiteral("day"), 70);
    for (int d = 1; d <= 31; ++d)
        m_day->addItem(QString::number(d), {}, d);
    m_year = field(QStringLiteral("year"), 90);
    const int thisYear = QDate::currentDate().year();
    // Years span 100 on either side of the year at construction. For a date outside that range,
    // setDate's findData gives -1 and the field is cleared.
    for (int y = thisYear - 100; y <= thisYear + 100; ++y)
        m_year->addItem(QString::number(y), {}, y);
    for (ComboBox* box : {m_month, m_day, m_year}) {
        row->addWidget(box);
        connect(box, &ComboBox::activated, this, &DatePicker::picked);
    }
    row->addStretch(1);
}

void DatePicker::setHeader(const QString& header)
{
    m_header->setText(header);
    m_header->setVisible(!header.isEmpty());
}

void DatePicker::setYearVisible(bool visible)
{
    m_showYear = visible;
    m_year->setVisible(visible);
}

void DatePicker::setDate(std::optional<QDate> date)
{
    m_date = date;
    m_month->setCurrentIndex(date ? date->month() - 1 : -1);
    m_day->setCurrentIndex(date ? date->day() - 1 : -1);
    m_year->setCurrentIndex(date ? m_year->findData(date->year()) : -1);
}

void DatePicker::picked()
{
    if (m_month->currentIndex() < 0 || m_day->currentIndex() < 0 || (m_showYear && m_year->currentIndex() < 0))
        return;
    // With the year hidden, the current year is used, so the day clamp below follows that year's
    // February.
    const int year = m_showYear ? m_year->itemData(m_year->currentIndex()).toInt() : QDate::currentDate().year();
    const int month = m_month->currentIndex() + 1;
    // A day past the month's end is the month's last day (31 picked, then February).
    const int day = qMin(m_day->currentIndex() + 1, QDate(year, month, 1).daysInMonth());
    const QDate date(year, month, day);
    // The day field moves to the clamped day so the display matches the stored date.
    m_day->setCurrentIndex(day - 1);
    if (m_date == date)
        return;
    m_date = date;
    emit dateChanged(date);
}

TimePicker::TimePicker(bool twentyFourHours, int minuteIncrement, QWidget* parent)
    : QWidget(parent), m_24(twentyFourHours), m_step(qBound(1, minuteIncrement, 59))
{
    QHBoxLayout* row = pickerLayout(this, m_header);
    m_hour = field(QStringLiteral("hour"), 80);
    if (m_24)
        for (int h = 0; h < 24; ++h)
            m_hour->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')), {}, h);
    else
        for (int h = 1; h <= 12; ++h)
            m_hour->addItem(QString::number(h), {}, h % 12);
    m_minute = field(QStringLiteral("minute"), 80);
    for (int m = 0; m < 60; m += m_step)
        m_minute->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')), {}, m);
    row->addWidget(m_hour);
    row->addWidget(m_minute);
    if (!m_24) {
        m_period = field(QStringLiteral("AM"), 70);
        m_period->addItem(QStringLiteral("AM"), {}, 0);
        m_period->addItem(QStringLiteral("PM"), {}, 12);
        row->addWidget(m_period);
    }
    // m_period stays null on a 24-hour clock, hence the check.
    for (ComboBox* box : {m_hour, m_minute, m_period})
        if (box)
            connect(box, &ComboBox::activated, this, &TimePicker::picked);
    row->addStretch(1);
}

void TimePicker::setHeader(const QString& header)
{
    m_header->setText(header);
    m_header->setVisible(!header.isEmpty());
}

void TimePicker::setTime(std::optional<QTime> time)
{
    m_time = time;
    if (!time) {
        for (ComboBox* box : {m_hour, m_minute, m_period})
            if (box)
                box->setCurrentIndex(-1);
        return;
    }
    // On a 12-hour clock, 13:00 selects the item holding 1, and the period field below supplies
    // PM.
    m_hour->setCurrentIndex(m_hour->findData(m_24 ? time->hour() : time->hour() % 12));
    // Minutes round down to the step: with a step of 15, 07:44 selects 30.
    m_minute->setCurrentIndex(m_minute->findData(time->minute() / m_step * m_step));
    if (m_period)
        m_period->setCurrentIndex(time->hour() >= 12 ? 1 : 0);
}

void TimePicker::picked()
{
    if (m_hour->currentIndex() < 0 || m_minute->currentIndex() < 0 || (m_period && m_period->currentIndex() < 0))
        return;
    int hour = m_hour->itemData(m_hour->currentIndex()).toInt();
    if (m_period)
        hour += m_period->itemData(m_period->currentIndex()).toInt();
    const QTime time(hour, m_minute->itemData(m_minute->currentIndex()).toInt());
    if (m_time == time)
        return;
    m_time = time;
    emit timeChanged(time);
}

} // namespace zorvu
