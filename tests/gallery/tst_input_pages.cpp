// Wiring of the input sample pages, driven offscreen through their controls.
#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/progress_ring.h"
#include "ui/slider.h"
#include "ui/toggle_switch.h"
#include "ui/tree_view.h"

#include <QLabel>
#include <QTest>

using namespace zorvu;
using namespace zorvu::gallery;

namespace {

// Builds the page on the heap, sized and shown so its layouts have run before any click. The
// returned pointer deletes the page when the test ends, so no test sees another's state.
template <typename PageT>
std::unique_ptr<PageT> shownInputPage()
{
    auto page = std::make_unique<PageT>();
    page->resize(1200, 800);
    page->show();
    return page;
}

// Clicks 10 px in from the left edge at half height, a point inside the box whatever its width.
void tap(CheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
}

} // namespace

class TestInputPages : public QObject {
    Q_OBJECT

private slots:
    // wholeNumber drops the fraction rather than rounding: 99.6 shows as "99", not "100", and 0.2
    // shows as "0".
    void wholeNumbersDropTheFraction_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("23.9") << 23.9 << QStringLiteral("23");
        QTest::newRow("99.6") << 99.6 << QStringLiteral("99");
        QTest::newRow("100") << 100.0 << QStringLiteral("100");
        QTest::newRow("0.2") << 0.2 << QStringLiteral("0");
    }
    void wholeNumbersDropTheFraction()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(wholeNumber(value), shown);
    }

    // All three radios start unchecked. A click checks one and clears the others, and the page
    // reports the choice through selectedRadio().
    void radioChoiceIsExclusiveAndStaysWhileDisabled()
    {
        auto page = shownInputPage<ButtonPage>();
        const auto radios = page->radios();
        QCOMPARE(radios.size(), 3);
        for (auto* r : radios)
            QVERIFY(!r->isChecked());
        radios[1]->click();
        QCOMPARE(page->selectedRadio(), 1);
        QVERIFY(!radios[0]->isChecked() && radios[1]->isChecked() && !radios[2]->isChecked());
        radios[1]->click(); // a change to off does nothing
        QVERIFY(radios[1]->isChecked());
        radios[2]->click();
        QVERIFY(!radios[1]->isChecked() && radios[2]->isChecked());

        // Switch 4 disables the radios. A mouse click on a disabled radio must leave
        // selectedRadio() at 2.
        page->disabledSwitches()[4]->click();
        for (auto* r : radios)
            QVERIFY(!r->isEnabled());
        QVERIFY(radios[2]->isChecked());
        QTest::mouseClick(radios[0], Qt::LeftButton);
        QCOMPARE(page->selectedRadio(), 2);
        // Only the radio buttons went off.
        QVERIFY(page->standardButton()->isEnabled() && page->filledButton()->isEnabled()
                && page->iconButton()->isEnabled() && page->toggleButton()->isEnabled());
    }

    // For each switch i, only button i is disabled. The switch is clicked again before the next
    // round, so every round starts with all four buttons enabled.
    void eachSwitchDisablesOnlyItsButton()
    {
        auto page = shownInputPage<ButtonPage>();
        page->toggleButton()->click();
        QVERIFY(page->toggleState());
        const QList<QAbstractButton*> buttons{page->standardButton(), page->filledButton(), page->iconButton(),
                                              page->toggleButton()};
        for (int i = 0; i < buttons.size(); ++i) {
            page->disabledSwitches()[i]->click();
            for (int j = 0; j < buttons.size(); ++j)
                QCOMPARE(buttons[j]->isEnabled(), j != i);
            page->disabledSwitches()[i]->click();
        }
        // Switch 3 disables the toggle button. It stays checked, and a click on it leaves
        // toggleState() true.
        page->disabledSwitches()[3]->click();
        QVERIFY(page->toggleButton()->isChecked()); // keeps its state
        QTest::mouseClick(page->toggleButton(), Qt::LeftButton);
        QVERIFY(page->toggleState());
    }

    // Three taps step the value through true, unset and false, and the page's copy must match the
    // box's after each tap.
    void threeStateBoxCyclesInThreeTaps()
    {
        auto page = shownInputPage<CheckBoxPage>();
        CheckBox* box = page->threeState();
        const QList<std::optional<bool>> expected{true, std::nullopt, false};
        for (const auto& next : expected) {
            tap(box);
            QCOMPARE(page->threeStateValue(), next);
            QCOMPARE(box->value(), next);
        }
        // Switch 1 disables the three-state box only: a tap leaves it at false, and the two-state
        // box stays enabled.
        page->disabledSwitches()[1]->click();
        tap(box);
        QCOMPARE(box->value(), std::optional<bool>(false));
        QVERIFY(page->twoState()->isEnabled());
    }

    // Ticking the select_all root ticks its three children. Unticking child 1 leaves the root
    // mixed, which tickOf reports as an empty optional.
    void selectAllTicksItsOptions()
    {
        auto page = shownInputPage<CheckBoxPage>();
        TreeView* tree = page->tree();
        QTreeWidgetItem* root = tree->itemByValue(QStringLiteral("select_all"));
        QVERIFY(root && root->isExpanded());
        QCOMPARE(root->childCount(), 3);
        tree->setTicked(root, true);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(TreeView::tickOf(root->child(i)), std::optional<bool>(true));
        tree->setTicked(root->child(1), false);
        QCOMPARE(TreeView::tickOf(root), std::optional<bool>());
    }

    void disabledSlidersDoNotMove()
    {
        auto page = shownInputPage<SliderPage>();
        Slider* h = page->horizontal();
        QCOMPARE(page->horizontalOutput()->text(), QStringLiteral("Output:\n23"));
        QCOMPARE(page->verticalOutput()->text(), QStringLiteral("Output:\n50"));
        // The sliders start at 23 and 50. A click at the spot for 99.6 must move the slider above
        // 90 and show its value with the fraction dropped. setValue(99.6) then shows "99" in both
        // the output and the slider's own label.
        QTest::mouseClick(h, Qt::LeftButton, {}, h->positionOf(99.6));
        QCOMPARE(wholeNumber(h->value()), page->horizontalOutput()->text().section(u'\n', 1));
        QVERIFY(h->value() > 90);
        h->setValue(99.6);
        QCOMPARE(page->horizontalOutput()->text(), QStringLiteral("Output:\n99"));
        QCOMPARE(h->valueLabel(), QStringLiteral("99"));

        // One switch disables both sliders. Clicks at the spot for 10 must leave the vertical
        // slider at 50 and the horizontal output at 99.
        page->disabledSwitch()->click();
        QVERIFY(!h->isEnabled() && !page->vertical()->isEnabled());
        Slider* v = page->vertical();
        QTest::mouseClick(v, Qt::LeftButton, {}, v->positionOf(10));
        QTest::mouseClick(h, Qt::LeftButton, {}, h->positionOf(10));
        QCOMPARE(v->value(), 50.0);
        QCOMPARE(page->horizontalOutput()->text(), QStringLiteral("Output:\n99"));
    }

    // The second switch starts on, showing "Working" with a visible ring. Turning it off hides the
    // ring and changes its text to "Do work", while the first switch goes from "Off" to "On".
    void secondSwitchOffRemovesTheRing()
    {
        auto page = shownInputPage<ToggleSwitchPage>();
        QCOMPARE(page->first()->content(), QStringLiteral("Off"));
        QCOMPARE(page->second()->content(), QStringLiteral("Working"));
        QVERIFY(page->ring()->isVisible());
        page->second()->click();
        QVERIFY(!page->ring()->isVisible());
        QCOMPARE(page->second()->content(), QStringLiteral("Do work"));
        page->first()->click();
        QCOMPARE(page->first()->content(), QStringLiteral("On"));

        // Disabling keeps each switch's checked state: the first stays on and the second off.
        page->disabledSwitch()->click();
        QVERIFY(!page->first()->isEnabled() && !page->second()->isEnabled());
        QVERIFY(page->first()->isChecked() && !page->second()->isChecked());
    }
};

QTEST_MAIN(TestInputPages)
#include "tst_input_pages.moc"
