// Page wiring of the gallery's first pages, driven offscreen through their controls.
#include "gallery/gallery_pages.h"
#include "gallery/gallery_rules.h"
#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/content_dialog.h"
#include "ui/expander.h"
#include "ui/focus_border.h"
#include "ui/info_bar.h"
#include "ui/list_tile.h"
#include "ui/menu_flyout.h"
#include "ui/notice_stack.h"
#include "ui/slider.h"
#include "ui/snackbar.h"
#include "ui/toggle_switch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zorvu;
using namespace zorvu::gallery;

namespace {

// Builds the page on the heap at 1200x800 and shows it, so its layout and child controls exist
// before the test drives them; the returned owner destroys the page when the test slot ends.
template <typename PageT>
std::unique_ptr<PageT> shownPage()
{
    auto page = std::make_unique<PageT>();
    page->resize(1200, 800);
    page->show();
    return page;
}

// Activates the first popup action whose text matches exactly, going through the popup as a user
// pick would, so the page's handlers run; if no action matches, the test is marked failed with the
// missing text.
void choose(ComboBox* combo, const QString& text)
{
    for (QAction* a : combo->popup()->items())
        if (a->text() == text) {
            combo->popup()->activate(a);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

// findChildren searches recursively, so this counts every snackbar anywhere under the page, not
// only direct children.
QList<Snackbar*> snackbarsOver(QWidget* page)
{
    return page->findChildren<Snackbar*>();
}

} // namespace

// Each slot builds its own page with shownPage, drives it through its public controls, and checks
// how the page's controls are wired to each other.
class TestPages : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any page is built, so the expand and collapse checks can read their results
    // at once without a QTRY wait.
    void initTestCase() { Expander::setAnimationDuration(std::chrono::milliseconds(0)); }

    // The label holds only the latest outcome: Primary sets "User deleted file", the following
    // Escape clears it, Close sets "User canceled dialog", and the last Escape clears it again.
    void contentDialogShowsTheLastResult()
    {
        auto page = shownPage<ContentDialogPage>();
        QCOMPARE(page->resultLabel()->text(), QString());
        const QList<std::pair<ContentDialog::Result, QString>> steps{
            {ContentDialog::Result::Primary, QStringLiteral("User deleted file")},
            {ContentDialog::Result::None, QString()},
            {ContentDialog::Result::Close, QStringLiteral("User canceled dialog")},
            {ContentDialog::Result::None, QString()}};
        for (const auto& [button, expected] : steps) {
            QTest::mouseClick(page->showButton(), Qt::LeftButton);
            // Each pass opens a fresh dialog, and QTRY polls until the page has created it and it
            // reports open.
            QTRY_VERIFY(page->dialog() && page->dialog()->isOpen());
            QCOMPARE(page->dialog()->button(ContentDialog::Result::Primary)->text(), QStringLiteral("Delete"));
            // None stands for Escape, which closes without a result.
            if (button == ContentDialog::Result::None)
                QTest::keyClick(page->dialog(), Qt::Key_Escape);
            else
                QTest::mouseClick(page->dialog()->button(button), Qt::LeftButton);
            // The page's dialog pointer becomes null once the dialog closes, and the label is
            // compared only after that.
            QTRY_VERIFY(!page->dialog());
            QCOMPARE(page->resultLabel()->text(), expected);
        }
    }

    // The three switches and the placement are set before either button flyout opens, and both
    // flyouts pick them up; the context flyout keeps its own settings.
    void flyoutSwitchesAndPlacementReachBothButtonFlyoutsButNotTheContextMenu()
    {
        auto page = shownPage<Flyout2Screen>();
        // Starting placement; choose() below moves it to Left.
        QCOMPARE(page->placementChoice()->displayText(), QStringLiteral("TopCenter"));
        // Each click flips the switch's default, which the checks inside the loop read as barrier
        // off, pointer-away on and Escape off.
        page->barrierSwitch()->click();
        page->pointerSwitch()->click();
        page->escSwitch()->click();
        choose(page->placementChoice(), QStringLiteral("Left"));

        // The cast gives both entries the type Flyout*, so the braced list has a single element
        // type.
        for (Flyout* flyout : {page->cartFlyout(), static_cast<Flyout*>(page->menuFlyout())}) {
            // Picks the button that opens this flyout and its status label; the other flyout's
            // label must stay empty while this one is open.
            QPushButton* button = flyout == page->cartFlyout() ? page->cartButton() : page->optionsButton();
            QLabel* label = flyout == page->cartFlyout() ? page->cartDisplaying() : page->menuDisplaying();
            QLabel* other = flyout == page->cartFlyout() ? page->menuDisplaying() : page->cartDisplaying();
            QCOMPARE(label->text(), QString());
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(flyout->isOpen());
            QVERIFY(!flyout->barrierDismissible());
            QVERIFY(flyout->dismissOnPointerMoveAway());
            QVERIFY(!flyout->dismissWithEsc());
            QCOMPARE(flyout->placement(), FlyoutPlacement::Left);
            QCOMPARE(label->text(), QStringLiteral("Displaying"));
            QCOMPARE(other->text(), QString());
            flyout->dismiss();
            // The label clears after dismiss, polled with QTRY rather than read at once.
            QTRY_COMPARE(label->text(), QString());
        }

        // Opens the context menu at a global point 200,200 inside the logo's coordinates.
        page->openContextMenu(page->logo()->mapToGlobal(QPoint(200, 200)));
        QTRY_VERIFY(page->contextFlyout()->isOpen());
        QVERIFY(page->contextFlyout()->barrierDismissible());
        QVERIFY(page->contextFlyout()->dismissWithEsc());
        QVERIFY(!page->contextFlyout()->dismissOnPointerMoveAway());
        page->contextFlyout()->dismiss();
    }

    // The severity combo drives both bars and both cards; each bar's checkboxes drive its own
    // properties.
    void infoBarsFollowSeverityAndTheirChecks()
    {
        auto page = shownPage<InfoBarsPage>();
        QCOMPARE(page->firstBar()->severity(), InfoSeverity::Info);
        choose(page->severityChoice(), QStringLiteral("error"));
        QCOMPARE(page->firstBar()->severity(), InfoSeverity::Error);
        QCOMPARE(page->secondBar()->severity(), InfoSeverity::Error);
        QCOMPARE(page->severityChoice()->popup()->backgroundColor(), QColor::fromRgba(0xFFA80000));
        QVERIFY(page->firstCard()->text().contains(QStringLiteral("Error")));
        QVERIFY(page->secondCard()->text().contains(QStringLiteral("Error")));

        // Close clears "Is open"; ticking it brings the bar back with the current severity.
        page->firstBar()->requestClose();
        QVERIFY(!page->firstOpen()->isChecked());
        QVERIFY(page->firstBar()->isHidden());
        // Severity changed while the bar is closed still applies when it reopens, shown as Success
        // below.
        choose(page->severityChoice(), QStringLiteral("success"));
        page->firstOpen()->click();
        QVERIFY(!page->firstBar()->isHidden());
        QCOMPARE(page->firstBar()->severity(), InfoSeverity::Success);

        // Order of the checks: 0 Is open, 1 Is long, 2 Has action button, 3 Is icon visible. Each
        // click below flips that property from its default.
        const QList<CheckBox*> checks = page->secondChecks();
        QCOMPARE(page->secondBar()->message(), QStringLiteral("A short essential message"));
        QVERIFY(!page->secondBar()->isLong());
        QVERIFY(page->secondBar()->action());
        checks[1]->click(); // Is long
        // Turning Is long on swaps the short message for the page's long message.
        QCOMPARE(page->secondBar()->message(), InfoBarsPage::longMessage());
        QVERIFY(page->secondBar()->isLong());
        checks[2]->click(); // Has action button
        QVERIFY(!page->secondBar()->action());
        QVERIFY(page->secondCard()->text().contains(QStringLiteral("no action")));
        checks[3]->click(); // Is icon visible
        QVERIFY(!page->secondBar()->isIconVisible());
        // Closing the second bar clears check 0; reopening keeps the long message set earlier.
        page->secondBar()->requestClose();
        QVERIFY(!checks[0]->isChecked());
        QVERIFY(page->secondBar()->isHidden());
        checks[0]->click();
        QVERIFY(!page->secondBar()->isHidden());
        QVERIFY(page->secondBar()->isLong());
    }

    // The crust summary shows the picks only while collapsed: "Whole wheat, Pan" at first, empty
    // when expanded, and the newly clicked radios after collapsing.
    void expanderSummaryAndSwitchFollow()
    {
        auto page = shownPage<ExpanderPage>();
        QCOMPARE(page->crustSummary()->text(), QStringLiteral("Whole wheat, Pan"));
        page->crustExpander()->setExpanded(true);
        QCOMPARE(page->crustSummary()->text(), QString());
        for (QRadioButton* radio : page->radios())
            if (radio->text() == QStringLiteral("Classic") || radio->text() == QStringLiteral("Stuffed"))
                radio->click();
        page->crustExpander()->setExpanded(false);
        QCOMPARE(page->crustSummary()->text(), QStringLiteral("Classic, Stuffed"));

        // The switch and the expander follow each other both ways: the switch opens it and its
        // text turns from Open to Close, and a header click collapses it and unchecks the switch.
        QCOMPARE(page->programmaticSwitch()->content(), QStringLiteral("Open"));
        page->programmaticSwitch()->click();
        QVERIFY(page->programmaticExpander()->isExpanded());
        QCOMPARE(page->programmaticSwitch()->content(), QStringLiteral("Close"));
        QVERIFY(page->programmaticCard()->text().contains(QStringLiteral("true")));
        QTest::mouseClick(page->programmaticExpander()->header(), Qt::LeftButton);
        QVERIFY(!page->programmaticExpander()->isExpanded());
        QVERIFY(!page->programmaticSwitch()->isChecked());
        QCOMPARE(page->programmaticSwitch()->content(), QStringLiteral("Open"));
        QVERIFY(page->programmaticCard()->text().contains(QStringLiteral("false")));
    }

    void progressFollowsTheSlider()
    {
        // Seeding with 3 twice makes the page's first draw equal expected, so its starting value
        // can be predicted.
        seedRandom(3);
        const double expected = randomUnit() * 100;
        seedRandom(3);
        auto page = shownPage<ProgressIndicatorsPage>();
        QCOMPARE(page->value(), expected);
        page->slider()->setValue(42.7);
        // The label truncates the value: 42.7 shows as 42, and the determinate card's text holds
        // "42" twice.
        QCOMPARE(page->label()->text(), QStringLiteral("Progress: 42"));
        QCOMPARE(page->determinateCard()->text().count(QStringLiteral("42")), 2);
        page->slider()->setValue(100);
        QCOMPARE(page->label()->text(), QStringLiteral("Progress: 100"));
    }

    void tileListsKeepTheirSelectionRules()
    {
        auto page = shownPage<TilesPage>();
        // Tile i of each list stands for people[i], so selections compare against contact strings.
        const QStringList& people = contacts();
        // List 1: a click selects; clicking the selected tile keeps it.
        page->tiles(0)[2]->activate();
        QCOMPARE(page->selection1(), people[2]);
        page->tiles(0)[2]->activate();
        QCOMPARE(page->selection1(), people[2]);
        QVERIFY(page->tiles(0)[2]->isSelected());
        // List 2: many, in order; clicking a selected one removes only it.
        for (int i : {5, 1, 9})
            page->tiles(1)[i]->activate();
        QCOMPARE(page->selection2(), (QStringList{people[5], people[1], people[9]}));
        page->tiles(1)[1]->activate();
        QCOMPARE(page->selection2(), (QStringList{people[5], people[9]}));
        QVERIFY(!page->tiles(1)[1]->isSelected());
        // List 3: the selected tile cannot be deselected.
        page->tiles(2)[80]->activate();
        page->tiles(2)[80]->activate();
        QCOMPARE(page->selection3(), people[80]);
        QVERIFY(page->tiles(2)[80]->isSelected());
        // Activating another tile moves list 3's single selection off tile 80.
        page->tiles(2)[4]->activate();
        QVERIFY(!page->tiles(2)[80]->isSelected());
    }

    void colourBlocksAndIconTilesCopyTheirCodeNames()
    {
        auto colors = shownPage<ColorsPage>();
        FocusBorderButton* grey = nullptr;
        // Blocks are found by their clipboardText property, which holds the code name the click
        // copies.
        for (auto* block : colors->findChildren<FocusBorderButton*>())
            if (block->property("clipboardText").toString() == QStringLiteral("greys.120"))
                grey = block;
        QVERIFY(grey);
        QTest::mouseClick(grey, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("greys.120"));
        // A second click adds another snackbar instead of reusing the first, giving two, and the
        // first names the copied code.
        QTest::mouseClick(grey, Qt::LeftButton);
        QCOMPARE(snackbarsOver(colors.get()).size(), 2);
        QVERIFY(snackbarsOver(colors.get()).first()->findChild<QLabel*>()->text().contains(QStringLiteral("greys.120")));

        auto icons = shownPage<IconsPage>();
        // The filter ignores case, so "ADD" lists "add" first, and clicking its tile copies the
        // icon form "icons.add".
        icons->filterBox()->setText(QStringLiteral("ADD"));
        QVERIFY(!icons->tiles().isEmpty());
        QCOMPARE(icons->shownIcons().first(), QStringLiteral("add"));
        QTest::mouseClick(icons->tiles().first(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("icons.add"));
        // An unmatched filter leaves no tiles at all.
        icons->filterBox()->setText(QStringLiteral("no such icon"));
        QVERIFY(icons->tiles().isEmpty());
    }

    // The scale label shows two decimals, and every sample's pixel size is multiplied by the
    // slider value, checked against sizes recorded at scale 1.00.
    void typographySliderScalesEverySample()
    {
        auto page = shownPage<TypographyPage>();
        QCOMPARE(page->colorChoice()->currentIndex(), 0);
        QCOMPARE(page->scaleLabel()->text(), QStringLiteral("1.00"));
        QList<int> before;
        for (QLabel* sample : page->samples())
            before << sample->font().pixelSize();
        page->scaleSlider()->setValue(2);
        QCOMPARE(page->scaleLabel()->text(), QStringLiteral("2.00"));
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(page->samples()[i]->font().pixelSize(), before[i] * 2);
    }

    void revealFocusButtonFocusesTheFirstCard()
    {
        auto page = shownPage<RevealFocusPage>();
        // Focus only moves within an active window, so the check waits for activation before the
        // click.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->focusButton()->click();
        QTRY_VERIFY(page->cards().first()->hasFocus());
        QCOMPARE(focusBorderStyleFor(page->cards().first()).glowFactor, 4.0);
    }
};

// QTEST_MAIN supplies main, which runs every private slot in order; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestPages)
#include "tst_pages.moc"
