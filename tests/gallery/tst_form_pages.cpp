// Wiring of the form sample pages, driven offscreen through their controls.
#include "gallery/gallery_pages.h"
#include "ui/auto_suggest_box.h"
#include "ui/combo_box.h"
#include "ui/content_dialog.h"
#include "ui/toggle_switch.h"
#include "ui/menu_flyout.h"
#include "ui/page.h"
#include "ui/pickers.h"
#include "ui/text_box.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace zorvu;
using namespace zorvu::gallery;

namespace {

void pick(ComboBox* box, const QString& text)
{
    for (QAction* a : box->popup()->items())
        if (a->text() == text) {
            box->popup()->activate(a);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

void pick(EditableComboBox* box, const QString& text)
{
    for (QAction* a : box->popup()->items())
        if (a->text() == text) {
            box->popup()->activate(a);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

// Types into a suggestion box and chooses the offer with this label.
void choose(AutoSuggestBox* box, const QString& typed, const QString& label)
{
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, typed);
    QTRY_VERIFY(box->suggestionsVisible());
    for (int row = 0; row < box->suggestionList()->count(); ++row)
        if (box->suggestionList()->item(row)->text() == label) {
            box->chooseSuggestion(row);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("not offered: ") + label));
}

template <typename PageT>
std::unique_ptr<PageT> shown()
{
    auto page = std::make_unique<PageT>();
    page->resize(1200, 800);
    page->show();
    page->activateWindow();
    if (!QTest::qWaitForWindowActive(page.get()))
        qWarning("page window not active");
    return page;
}

} // namespace

class TestFormPages : public QObject {
    Q_OBJECT

private slots:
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
        QVERIFY(qAbs(boxes[0]->width() - boxes[1]->width()) <= 1);
        QCOMPARE(boxes[0]->y(), boxes[1]->y());
        QCOMPARE(page.findChildren<MultiLineTextBox*>().size(), 1);
    }

    void suggestionBoxesShowTheirChoiceAndFollowTheSwitch()
    {
        auto page = shown<AutoSuggestBoxPage>();
        QVERIFY(page->breedLabel()->text().isEmpty() && page->catLabel()->text().isEmpty());
        choose(page->breedBox(), QStringLiteral("  bob  "), QStringLiteral("Pixie-bob"));
        QCOMPARE(page->breedLabel()->text(), QStringLiteral("Pixie-bob"));
        QVERIFY(!page->breedBox()->suggestionsVisible());
        choose(page->catBox(), QStringLiteral("american"), QStringLiteral("American Bobtail"));
        QCOMPARE(page->catLabel()->text(), QString::fromUtf8("Cat #3 \"American Bobtail\" [\u274C NON TAGGED]"));
        choose(page->catBox(), QStringLiteral("aby"), QStringLiteral("Abyssinian"));
        QVERIFY(page->catLabel()->text().endsWith(QString::fromUtf8("[\U0001F3F7 TAGGED]")));

        page->disabledSwitch()->click();
        QVERIFY(!page->breedBox()->isEnabled() && !page->catBox()->isEnabled());
        page->disabledSwitch()->click();
        QVERIFY(page->breedBox()->isEnabled() && page->catBox()->isEnabled());
        QCOMPARE(page->breedLabel()->text(), QStringLiteral("Pixie-bob"));
        QCOMPARE(page->selectedCat()->id, 1);
    }

    void focusedSuggestionGoesToTheDebugConsole()
    {
        auto page = shown<AutoSuggestBoxPage>();
        AutoSuggestBox* box = page->breedBox();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("bob"));
        QTRY_VERIFY(box->suggestionsVisible());
        QTest::ignoreMessage(QtDebugMsg, "Focused American Bobtail");
        QTest::keyClick(box, Qt::Key_Down);
        QTest::ignoreMessage(QtDebugMsg, "Focused Japanese Bobtail");
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(page->selectedBreed(), std::optional<QString>(QStringLiteral("Japanese Bobtail")));
    }

    void colourChoiceIsSharedByTheThreeBoxes_data()
    {
        QTest::addColumn<int>("sample");
        QTest::newRow("inline box") << 0;
        QTest::newRow("form field") << 1;
        QTest::newRow("keyed box") << 2;
    }
    void colourChoiceIsSharedByTheThreeBoxes()
    {
        QFETCH(int, sample);
        auto page = shown<ComboBoxPage>();
        const QList<ComboBox*> boxes = page->colorBoxes();
        for (ComboBox* box : boxes)
            QCOMPARE(box->currentText(), QStringLiteral("Green"));
        // "Green" is no accepted value: the field says so from the start.
        QCOMPARE(page->formField()->message(), QStringLiteral("Green is not a valid value today"));
        QVERIFY(!page->formField()->messageLabel()->isHidden());

        pick(boxes[sample], QStringLiteral("Teal"));
        const QColor teal = namedColor(QStringLiteral("Teal"));
        for (ComboBox* box : boxes) {
            QCOMPARE(box->currentText(), QStringLiteral("Teal"));
            QCOMPARE(box->popup()->backgroundColor(), teal);
        }
        for (QWidget* swatch : page->swatches())
            QCOMPARE(swatch->palette().color(QPalette::Window), teal);
        QVERIFY(page->formField()->message().isEmpty());
        QVERIFY(page->formField()->messageLabel()->isHidden());

        pick(boxes[sample], QStringLiteral("Red"));
        QCOMPARE(page->formField()->message(), QStringLiteral("Red is not a valid value today"));
        for (ComboBox* box : boxes)
            QCOMPARE(box->currentText(), QStringLiteral("Red"));
    }

    void disabledSwitchDisablesTheBoxesAndKeepsTheirValues()
    {
        auto page = shown<ComboBoxPage>();
        pick(page->breedBox(), QStringLiteral("Korat"));
        QCOMPARE(page->breedLabel()->text(), QStringLiteral("Korat"));
        page->disabledSwitch()->click();
        for (ComboBox* box : page->colorBoxes())
            QVERIFY(!box->isEnabled());
        QVERIFY(!page->breedBox()->isEnabled() && !page->fontSizeBox()->isEnabled() && !page->openPopupButton()->isEnabled());
        QCOMPARE(page->breedBox()->currentText(), QStringLiteral("Korat"));
        QCOMPARE(page->fontSizeBox()->text(), QStringLiteral("20"));
        page->openPopupButton()->click();
        QVERIFY(!page->keyedBox()->popup()->isOpen());
    }

    void openPopupOpensTheKeyedBox()
    {
        auto page = shown<ComboBoxPage>();
        QVERIFY(!page->keyedBox()->popup()->isOpen());
        page->openPopupButton()->click();
        QTRY_VERIFY(page->keyedBox()->popup()->isOpen());
        page->keyedBox()->popup()->dismiss();
    }

    void typedFontSizeRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("onSubmit"); // else on focus loss
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("100 submitted") << "100" << true << 100.0 << false;
        QTest::newRow("8 on focus loss") << "8" << false << 8.0 << false;
        QTest::newRow("101") << "101" << true << 20.0 << true;
        QTest::newRow("7") << "7" << true << 20.0 << true;
        QTest::newRow("12.5") << "12.5" << true << 20.0 << true;
        QTest::newRow("abc on focus loss") << "abc" << false << 20.0 << true;
    }
    void typedFontSizeRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, onSubmit);
        QFETCH(double, size);
        QFETCH(bool, dialog);
        auto page = shown<ComboBoxPage>();
        EditableComboBox* box = page->fontSizeBox();
        QLineEdit* edit = box->lineEdit();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        if (onSubmit)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            page->openPopupButton()->setFocus(Qt::TabFocusReason);
        QCOMPARE(page->fontSize(), size);
        QCOMPARE(box->text(), QString::number(int(size)));
        QCOMPARE(page->fontSample()->font().pixelSize(), int(size));
        QCOMPARE(bool(page->fontSizeDialog()), dialog);
        if (dialog) {
            QVERIFY(page->fontSizeDialog()->isOpen());
            // The focus loss the dialog causes runs the rule on the restored text: no second dialog.
            QCoreApplication::processEvents();
            QCOMPARE(page->findChildren<ContentDialog*>().size(), 1);
            QCOMPARE(page->fontSize(), 20.0);
        }
    }

    void fontSizeFromTheListOpensNoDialog()
    {
        auto page = shown<ComboBoxPage>();
        pick(page->fontSizeBox(), QStringLiteral("72"));
        QCOMPARE(page->fontSize(), 72.0);
        QCOMPARE(page->fontSizeBox()->text(), QStringLiteral("72"));
        QVERIFY(!page->fontSizeDialog());
    }
};

QTEST_MAIN(TestFormPages)
#include "tst_form_pages.moc"
