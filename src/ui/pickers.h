#pragma once

#include <QDate>
#include <QTime>
#include <QWidget>
#include <optional>

class QLabel;

namespace zorvu {

class ComboBox;

// A date picker: month, day and (unless hidden) year fields, each a drop-down, under an
// optional header. It holds no date until every shown field is picked; with the year hidden
// the date falls in the current year.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    void setHeader(const QString& header);
    void setYearVisible(bool visible);
    bool isYearVisible() const { return m_showYear; }
    std::optional<QDate> date() const { return m_date; }
    void setDate(std::optional<QDate> date);
    ComboBox* monthField() const { return m_month; }
    ComboBox* dayField() const { return m_day; }
    ComboBox* yearField() const { return m_year; }
    QLabel* headerLabel() const { return m_header; }

signals:
    void dateChanged(const QDate& date);

private:
    void picked();
    QLabel* m_header;
    ComboBox* m_month;
    ComboBox* m_day;
    ComboBox* m_year;
    bool m_showYear = true;
    std::optional<QDate> m_date;
};

// A time picker: hour, minute and (on a 12-hour clock) AM/PM fields under an optional
// header; minutes go in steps of `minuteIncrement`. It holds no time until all are picked.
class TimePicker : public QWidget {
    Q_OBJECT
public:
    explicit TimePicker(bool twentyFourHours = false, int minuteIncrement = 1, QWidget* parent = nullptr);
    void setHeader(const QString& header);
    std::optional<QTime> time() const { return m_time; }
    void setTime(std::optional<QTime> time);
    bool isTwentyFourHours() const { return m_24; }
    ComboBox* hourField() const { return m_hour; }
    ComboBox* minuteField() const { return m_minute; }
    ComboBox* periodField() const { return m_period; }
    QLabel* headerLabel() const { return m_header; }

signals:
    void timeChanged(const QTime& time);

private:
    void picked();
    bool m_24;
    int m_step;
    QLabel* m_header;
    ComboBox* m_hour;
    ComboBox* m_minute;
    ComboBox* m_period = nullptr;
    std::optional<QTime> m_time;
};

} // namespace zorvu
