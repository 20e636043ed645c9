// Date and time pickers: no value until every shown field is picked, then the value the
// fields spell.
#include "ui/combo_box.h"
#include "ui/menu_flyout.h"
#include "ui/pickers.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;

namespace {

// Activates the popup action whose text matches exactly, as a user's choice would. QFAIL here
// returns from pick only; the calling test keeps running after being marked failed.
void pick(ComboBox* box, const QString& text)
{
    for (QAction* a : box->popup()->items())
        if (a->text() == text) {
            box->popup()->activate(a);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

} // namespace

class TestPickers : public QObject {
    Q_OBJECT

private slots:
    void dateNeedsEveryShownField()
    {
        DatePicker picker;
        QSignalSpy changed(&picker, &DatePicker::dateChanged);
        // A new picker has no date, and its month field shows the "month" placeholder.
        QVERIFY(!picker.date());
        QCOMPARE(picker.monthField()->displayText(), QStringLiteral("month"));
        pick(picker.monthField(), QStringLiteral("March"));
        pick(picker.dayField(), QStringLiteral("4"));
        QVERIFY(!picker.date());
        // Choosing the year completes every shown field, so the date is set and dateChanged fires
        // once.
        pick(picker.yearField(), QStringLiteral("2020"));
        QCOMPARE(picker.date(), std::optional<QDate>(QDate(2020, 3, 4)));
        QCOMPARE(changed.count(), 1);
        // A day past the month's end becomes its last day.
        pick(picker.dayField(), QStringLiteral("31"));
        // 2020 is a leap year: day 31 with February becomes 29, and the day field is rewritten to
        // match.
        pick(picker.monthField(), QStringLiteral("February"));
        QCOMPARE(picker.date(), std::optional<QDate>(QDate(2020, 2, 29)));
        QCOMPARE(picker.dayField()->currentText(), QStringLiteral("29"));
    }

    void hiddenYearMeansThisYear()
    {
        DatePicker picker;
        // With the year hidden, month and day alone complete the date in the current year.
        picker.setYearVisible(false);
        picker.show();
        QVERIFY(!picker.yearField()->isVisible());
        pick(picker.monthField(), QStringLiteral("July"));
        pick(picker.dayField(), QStringLiteral("1"));
        QCOMPARE(picker.date(), std::optional<QDate>(QDate(QDate::currentDate().year(), 7, 1)));
    }

    void timeFromItsFields_data()
    {
        QTest::addColumn<bool>("h24");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("minutes");
        // minutes is the expected item count, 60 / step: a step of 15 gives 4 items. 12 PM maps to
        // 12:05 and 12 AM to 00:00.
        QTest::newRow("12 PM is noon") << false << 1 << "12" << "05" << "PM" << QTime(12, 5) << 60;
        QTest::newRow("12 AM is midnight") << false << 1 << "12" << "00" << "AM" << QTime(0, 0) << 60;
        QTest::newRow("3 PM, quarter steps") << false << 15 << "3" << "45" << "PM" << QTime(15, 45) << 4;
        QTest::newRow("24 hours") << true << 1 << "07" << "30" << "" << QTime(7, 30) << 60;
    }
    void timeFromItsFields()
    {
        QFETCH(bool, h24);
        QFETCH(int, step);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, period);
        QFETCH(QTime, time);
        QFETCH(int, minutes);
        TimePicker picker(h24, step);
        QCOMPARE(picker.minuteField()->count(), minutes);
        QCOMPARE(picker.hourField()->count(), h24 ? 24 : 12);
        // A 24-hour picker has no period field.
        QCOMPARE(picker.periodField() == nullptr, h24);
        pick(picker.hourField(), hour);
        pick(picker.minuteField(), minute);
        if (!h24) {
            // A 12-hour picker has no time until the period is chosen too.
            QVERIFY(!picker.time());
            pick(picker.periodField(), period);
        }
        QCOMPARE(picker.time(), std::optional<QTime>(time));
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
