// Wiring of the form sample pages, driven offscreen through their controls.
#include "gallery/gallery_pages.h"
#include "ui/combo_box.h"
#include "ui/menu_flyout.h"
#include "ui/page.h"
#include "ui/pickers.h"
#include "ui/text_box.h"

#include <QAction>
#include <QLabel>
#include <QTest>

using namespace zorvu;
using namespace zorvu::gallery;

namespace {

// Finds the popup action whose text matches and activates it, so the field changes as it would
// when a user picks it. With no match, QFAIL marks the test failed but returns from this helper
// only, so the caller keeps running.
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

class TestFormPages : public QObject {
    Q_OBJECT

private slots:
    // The first picker shows its year and the second hides it. Picking May and 2 on the second
    // must leave the first's date unset and give the second May 2 of the current year, so each
    // picker writes only its own slot in dates().
    void eachDatePickerStoresItsOwnDate()
    {
        DatePickerPage page;
        const auto pickers = page.pickers();
        QCOMPARE(pickers.size(), 2);
        QVERIFY(pickers[0]->isYearVisible() && !pickers[1]->isYearVisible());
        QCOMPARE(pickers[0]->headerLabel()->text(), QStringLiteral("Pick a date"));
        pick(pickers[1]->monthField(), QStringLiteral("May"));
        pick(pickers[1]->dayField(), QStringLiteral("2"));
        QVERIFY(!page.dates()[0]);
        QCOMPARE(page.dates()[1], std::optional<QDate>(QDate(QDate::currentDate().year(), 5, 2)));
    }

    // Of the three pickers, only the third uses a 24-hour clock. Its hour "18" and minute "09"
    // must become 18:09 in slot 2, while slots 0 and 1 stay empty.
    void eachTimePickerStoresItsOwnTime()
    {
        TimePickerPage page;
        const auto pickers = page.pickers();
        QCOMPARE(pickers.size(), 3);
        QCOMPARE(pickers[1]->minuteField()->count(), 4);
        QCOMPARE(pickers[1]->headerLabel()->text(), QStringLiteral("Arrival time"));
        QVERIFY(pickers[2]->isTwentyFourHours() && !pickers[0]->isTwentyFourHours());
        pick(pickers[2]->hourField(), QStringLiteral("18"));
        pick(pickers[2]->minuteField(), QStringLiteral("09"));
        QCOMPARE(page.times()[2], std::optional<QTime>(QTime(18, 9)));
        QVERIFY(!page.times()[0] && !page.times()[1]);
    }

    void textBoxPageCountsAndShowsItsBoxes()
    {
        // Read before construction, so the check counts only this page, however many pages earlier
        // tests built.
        const int before = Page::pageIndex();
        TextBoxPage page;
        QCOMPARE(Page::pageIndex(), before + 1);
        page.resize(1200, 800);
        page.show();
        const auto boxes = page.findChildren<TextBox*>();
        QCOMPARE(boxes.size(), 4);
        QVERIFY(!boxes[1]->isEnabled());
        QCOMPARE(boxes[1]->placeholderText(), QStringLiteral("Disabled TextBox"));
        QVERIFY(boxes[3]->isReadOnly());
        QCOMPARE(boxes[3]->font().family(), QStringLiteral("Arial"));
        QCOMPARE(boxes[3]->font().letterSpacing(), 8.0);
        // Side by side, sharing the card's width.
        QTRY_VERIFY(boxes[0]->width() > 400);
        // At most one pixel apart, which allows for rounding when an odd width is split between
        // two boxes.
        QVERIFY(qAbs(boxes[0]->width() - boxes[1]->width()) <= 1);
        QCOMPARE(boxes[0]->y(), boxes[1]->y());
        QCOMPARE(page.findChildren<MultiLineTextBox*>().size(), 1);
    }
};

QTEST_MAIN(TestFormPages)
#include "tst_form_pages.moc"
