// Wiring of the navigation sample pages, driven offscreen through their controls.
#include "gallery/gallery_pages.h"
#include "ui/card_highlight.h"
#include "ui/combo_box.h"
#include "ui/menu_flyout.h"
#include "ui/navigation_view.h"
#include "ui/progress_ring.h"
#include "ui/tab_view.h"
#include "ui/tree_view.h"
#include "../ui/manual_timer_source.h"

#include <QAbstractButton>
#include <QAction>
#include <QTabBar>
#include <QTest>

using namespace zorvu;
using namespace zorvu::gallery;
using namespace std::chrono_literals;

namespace {

// Builds the page on the heap, sized to 1200x800 and shown so its geometry exists before clicks.
// The page is deleted when the test ends.
template <typename PageT>
std::unique_ptr<PageT> shownNavigationPage()
{
    auto page = std::make_unique<PageT>();
    page->resize(1200, 800);
    page->show();
    return page;
}

// Activates the popup action with the given text, as a user's pick would. With no match, QFAIL
// fails the test and returns from this helper only.
void pickItem(ComboBox* box, const QString& text)
{
    for (QAction* a : box->popup()->items())
        if (a->text() == text) {
            box->popup()->activate(a);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

} // namespace

class TestNavigationPages : public QObject {
    Q_OBJECT

private slots:
    // Starting state: tax_2019 is ticked, the groups above it are mixed (an empty optional),
    // home_remodel is unticked, the four groups are expanded and tax_2019 is the only selected
    // value.
    void firstTreeStartsWith2019Ticked()
    {
        auto page = shownNavigationPage<TreeViewPage>();
        TreeView* tree = page->tree();
        QCOMPARE(TreeView::tickOf(tree->itemByValue(QStringLiteral("tax_2019"))), std::optional<bool>(true));
        for (const char* value : {"tax_middle_years", "tax_docs", "personal_docs"})
            QCOMPARE(TreeView::tickOf(tree->itemByValue(QString::fromLatin1(value))), std::optional<bool>());
        QCOMPARE(TreeView::tickOf(tree->itemByValue(QStringLiteral("home_remodel"))), std::optional<bool>(false));
        for (const char* value : {"personal_docs", "home_remodel", "tax_docs", "tax_middle_years"})
            QVERIFY(tree->itemByValue(QString::fromLatin1(value))->isExpanded());
        QCOMPARE(tree->selectedValues(), QStringList{QStringLiteral("tax_2019")});

        // Ticking the rest of the middle years ticks it, and the debug console hears of it.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^onSelectionChanged: \\(.*tax_2018.*\\)$")));
        // The ignoreMessage call above silences the debug line, and it also fails the test if no
        // line matching the pattern is printed.
        tree->setTicked(tree->itemByValue(QStringLiteral("tax_2018")), true);
        tree->setTicked(tree->itemByValue(QStringLiteral("tax_2020")), true);
        // With 2018, 2019 and 2020 all ticked, tax_middle_years must read fully ticked.
        QCOMPARE(TreeView::tickOf(tree->itemByValue(QStringLiteral("tax_middle_years"))), std::optional<bool>(true));
    }

    // The page is built while `use` puts the manual clock in place, so the test steps time itself
    // through clock.advance().
    void lazyItemLoadsOnceAfterTwoSeconds()
    {
        test::ManualTimerSource clock;
        ScopedTimerSource use(clock);
        auto page = shownNavigationPage<TreeViewPage>();
        TreeView* tree = page->lazyTree();
        QTreeWidgetItem* lazy = tree->itemByValue(QStringLiteral("lazy_load"));
        QCOMPARE(lazy->childCount(), 0);
        // The first toggle on a childless item starts a load: the item shows a 12x12 ring and
        // stays collapsed.
        tree->toggle(lazy);
        QVERIFY(tree->isLoading(lazy));
        QCOMPARE(tree->loadingRing(lazy)->size(), QSize(12, 12));
        // A second toggle while the first waits starts no second load.
        tree->toggle(lazy);
        // At 1999 ms nothing has loaded. The last 1 ms reaches 2000 ms, when four children appear,
        // the item expands and no timer is left pending. This shows that the second toggle queued
        // nothing.
        clock.advance(1999ms);
        QCOMPARE(lazy->childCount(), 0);
        QVERIFY(!lazy->isExpanded());
        clock.advance(1ms);
        QCOMPARE(lazy->childCount(), 4);
        QVERIFY(lazy->isExpanded());
        QVERIFY(!tree->isLoading(lazy));
        QCOMPARE(lazy->child(3)->text(0), QStringLiteral("Lazy item 4 (this text should not overflow)"));
        QCOMPARE(clock.pendingCount(), std::size_t(0));

        // Collapsing and expanding again shows them at once.
        tree->toggle(lazy);
        // Once the item is loaded, collapsing and expanding queue no wait, and 5000 ms later there
        // are still four children, not a second batch.
        tree->toggle(lazy);
        QVERIFY(lazy->isExpanded() && !tree->isLoading(lazy));
        QCOMPARE(clock.pendingCount(), std::size_t(0));
        clock.advance(5000ms);
        QCOMPARE(lazy->childCount(), 4);
    }

    // Destroys the page while the load's wait is still pending. Advancing past the wait must leave
    // no timer queued.
    void leavingDuringTheWaitDoesNothing()
    {
        test::ManualTimerSource clock;
        ScopedTimerSource use(clock);
        auto page = shownNavigationPage<TreeViewPage>();
        page->lazyTree()->toggle(page->lazyTree()->itemByValue(QStringLiteral("lazy_load")));
        page.reset();
        clock.advance(3000ms); // the tree is gone: the wait's callback is skipped
        QCOMPARE(clock.pendingCount(), std::size_t(0));
    }

    // Tabs start numbered 0, 1, 2. The add button numbers a new tab as count plus one: with 3 tabs
    // it adds 4, then with 4 tabs it adds 5, so 3 is never used. Titles read "Document N" and
    // accessible names "Document #N".
    void tabsAreNumberedAndAddAppendsCountPlusOne()
    {
        auto page = shownNavigationPage<TabViewPage>();
        TabView* tabs = page->tabView();
        QCOMPARE(page->tabNumbers(), (QList<int>{0, 1, 2}));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Document 1"));
        QCOMPARE(tabs->tabAccessibleName(2), QStringLiteral("Document #2"));
        tabs->addButton()->click();
        QCOMPARE(page->tabNumbers(), (QList<int>{0, 1, 2, 4}));
        tabs->addButton()->click();
        QCOMPARE(page->tabNumbers(), (QList<int>{0, 1, 2, 4, 5}));
        QCOMPARE(tabs->count(), 5);
        QCOMPARE(tabs->tabText(4), QStringLiteral("Document 5"));
        // Each body is filled with one of the eight accents.
        QList<QColor> accents;
        for (const auto& a : AppTheme::toolkitAccents())
            accents << a.color.normal;
        for (const QColor& c : page->tabColors())
            QVERIFY(accents.contains(c));
    }

    // Each row gives the current index, the closed index, the expected index afterwards and the
    // numbers left. Closing the current last tab (2 of 0, 1, 2) moves the current index to 1.
    // Closing a tab before the current one (0 while on 2) shifts the same tab down to 1. Closing
    // one after it keeps the index.
    void closingKeepsTheCurrentTab_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("after");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("current 0, close 0") << 0 << 0 << 0 << QList<int>{1, 2};
        QTest::newRow("current 2, close 2") << 2 << 2 << 1 << QList<int>{0, 1};
        QTest::newRow("current 2, close 0") << 2 << 0 << 1 << QList<int>{1, 2};
        QTest::newRow("current 1, close 2") << 1 << 2 << 1 << QList<int>{0, 1};
    }
    // The page's index and the tab view's index must agree, and the current title must match its
    // number. For example, after closing 0 while on 2, index 1 reads "Document 2".
    void closingKeepsTheCurrentTab()
    {
        QFETCH(int, current);
        QFETCH(int, closed);
        QFETCH(int, after);
        QFETCH(QList<int>, left);
        auto page = shownNavigationPage<TabViewPage>();
        TabView* tabs = page->tabView();
        tabs->setCurrentIndex(current);
        tabs->closeButton(closed)->click();
        QCOMPARE(page->tabNumbers(), left);
        QCOMPARE(page->currentIndex(), after);
        QCOMPARE(tabs->currentIndex(), after);
        QCOMPARE(tabs->tabText(after), QStringLiteral("Document %1").arg(left[after]));
    }

    // Closes tabs from the last one down, so each index stays valid. With no tabs left, add gives
    // number 1 (count 0 plus one), and both indexes point at it.
    void closingEveryTabLeavesAWorkingAddButton()
    {
        auto page = shownNavigationPage<TabViewPage>();
        TabView* tabs = page->tabView();
        while (tabs->count() > 0)
            tabs->closeButton(tabs->count() - 1)->click();
        QVERIFY(page->tabNumbers().isEmpty());
        tabs->addButton()->click();
        QCOMPARE(page->tabNumbers(), QList<int>{1});
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(page->currentIndex(), 0);
    }

    // Each row gives the tab count, current index, move source, move target and expected current
    // index. The current tab follows its own move (0 to 1 while on 0 gives 1) and shifts when
    // another tab passes it (0 to 1 while on 1 gives 0; last to front while on 0 gives 1).
    void reorderKeepsTheCurrentTab_data()
    {
        QTest::addColumn<int>("tabCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("after");
        QTest::newRow("0 to 1, current 0") << 3 << 0 << 0 << 1 << 1;
        QTest::newRow("0 to 1, current 1") << 3 << 1 << 0 << 1 << 0;
        QTest::newRow("first of four to the end, current 1") << 4 << 1 << 0 << 3 << 0;
        QTest::newRow("last to the front, current 0") << 3 << 0 << 2 << 0 << 1;
    }
    // Adds tabs until tabCount is reached, so four tabs are numbered 0, 1, 2, 4. The test then
    // checks that the current tab's number and body widget both end up at the expected index and
    // that every title still matches its number.
    void reorderKeepsTheCurrentTab()
    {
        QFETCH(int, tabCount);
        QFETCH(int, current);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, after);
        auto page = shownNavigationPage<TabViewPage>();
        TabView* tabs = page->tabView();
        while (tabs->count() < tabCount)
            tabs->addButton()->click();
        tabs->setCurrentIndex(current);
        const int currentNumber = page->tabNumbers()[current];
        QWidget* currentBody = tabs->body(current);
        tabs->moveTab(from, to);
        QCOMPARE(page->currentIndex(), after);
        QCOMPARE(tabs->currentIndex(), after);
        QCOMPARE(page->tabNumbers()[after], currentNumber);
        QCOMPARE(tabs->body(after), currentBody);
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->tabText(i), QStringLiteral("Document %1").arg(page->tabNumbers()[i]));
    }

    // The defaults are Equal width, close buttons always shown and scroll buttons on, and the
    // card's text echoes each choice. Picking "never" leaves tab 0 without a close button, so
    // closeButton returns null.
    void settingsReachTheTabViewAndItsSource()
    {
        auto page = shownNavigationPage<TabViewPage>();
        TabView* tabs = page->tabView();
        QCOMPARE(tabs->tabWidthBehavior(), TabWidthBehavior::Equal);
        QCOMPARE(tabs->closeButtonVisibility(), CloseButtonVisibility::Always);
        QVERIFY(tabs->showScrollButtons());
        QVERIFY(page->card()->text().contains(QStringLiteral("TabWidthBehavior.equal")));
        pickItem(page->closeChoice(), QStringLiteral("never"));
        QCOMPARE(tabs->closeButtonVisibility(), CloseButtonVisibility::Never);
        QVERIFY(!tabs->closeButton(0));
        QVERIFY(page->card()->text().contains(QStringLiteral("CloseButtonVisibilityMode.never")));
        pickItem(page->widthChoice(), QStringLiteral("compact"));
        QCOMPARE(tabs->tabWidthBehavior(), TabWidthBehavior::Compact);
        // One click turns the scroll buttons off and the check's value to false. The wheel check
        // reports only through the card's text.
        page->scrollCheck()->click();
        QVERIFY(!tabs->showScrollButtons());
        QCOMPARE(page->scrollCheck()->value(), std::optional<bool>(false));
        page->wheelCheck()->click();
        QVERIFY(page->card()->text().contains(QStringLiteral("wheelScroll: true")));
    }

    // Open mode comes first, with a 500 ms linear indicator. The switch to Top is retried while
    // events run. Afterwards exactly one NavigationView exists, and the transition and indicator
    // picked in Open mode still hold in both the combo boxes and the view.
    void navigationPageShowsOneSectionForItsMode()
    {
        auto page = shownNavigationPage<NavigationViewPage>();
        QCOMPARE(page->sectionTitle(), QStringLiteral("Open display mode"));
        QCOMPARE(page->view()->displayMode(), PaneDisplayMode::Open);
        QCOMPARE(page->view()->indicatorDuration(), 500ms);
        QCOMPARE(page->view()->indicatorCurve().type(), QEasingCurve::Linear);
        pickItem(page->transitionChoice(), QStringLiteral("Drill in"));
        pickItem(page->indicatorChoice(), QStringLiteral("End"));
        QCOMPARE(page->view()->indicatorStyle(), IndicatorStyle::End);

        pickItem(page->modeChoice(), QStringLiteral("Top"));
        QTRY_COMPARE(page->sectionTitle(), QStringLiteral("Top display mode"));
        QCOMPARE(page->findChildren<NavigationView*>().size(), 1);
        QCOMPARE(page->view()->displayMode(), PaneDisplayMode::Top);
        QCOMPARE(page->modeChoice()->currentText(), QStringLiteral("Top"));
        QCOMPARE(page->transitionChoice()->currentText(), QStringLiteral("Drill in"));
        QCOMPARE(page->indicatorChoice()->currentText(), QStringLiteral("End"));
        QCOMPARE(page->view()->bodyTransition(), BodyTransition::DrillIn);
        QCOMPARE(page->view()->indicatorStyle(), IndicatorStyle::End);
        // The pane lies above the content.
        QTRY_VERIFY(page->view()->itemWidget(0)->isVisible());
        // Compares tops in the view's coordinates: item 0 must start above the content.
        QVERIFY(page->view()->itemWidget(0)->mapTo(page->view(), QPoint(0, 0)).y()
                < page->view()->currentContent()->mapTo(page->view(), QPoint(0, 0)).y());
    }

    // Item 2 of the seven is disabled: clicking it keeps the selection at 0, while clicking item 1
    // selects it.
    void disabledItemCannotBeSelected()
    {
        auto page = shownNavigationPage<NavigationViewPage>();
        NavigationView* view = page->view();
        QCOMPARE(view->selectableCount(), 7); // Home, Track orders, Disabled, Account, Mail, Calendar, Settings
        QTest::mouseClick(view->itemWidget(2), Qt::LeftButton);
        QCOMPARE(view->selectedIndex(), 0);
        QCOMPARE(page->selectedIndex(), 0);
        QTest::mouseClick(view->itemWidget(1), Qt::LeftButton);
        QCOMPARE(page->selectedIndex(), 1);
        // The account expander opens onto its children; selecting one keeps the index.
        QVERIFY(!view->itemWidget(4));
        // Item 3 is the account expander. Item 4 has no widget until a click expands it, and item
        // 5 gets a visible widget once layout runs.
        QTest::mouseClick(view->itemWidget(3), Qt::LeftButton);
        QVERIFY(view->isExpanded(3));
        QTRY_VERIFY(view->itemWidget(5) && view->itemWidget(5)->isVisible());
        QTest::mouseClick(view->itemWidget(5), Qt::LeftButton);
        QCOMPARE(page->selectedIndex(), 5);
        // Selection uses the flat index over all items, so Calendar is 5 and Settings is 6.
        QCOMPARE(view->itemAt(5)->title, QStringLiteral("Calendar"));
        QCOMPARE(view->itemAt(6)->title, QStringLiteral("Settings"));
    }

    // In Minimal mode, no item widget is visible until the menu button opens the pane. The
    // content's rectangle is recorded first so the test can show that the open pane leaves it in
    // place.
    void minimalModeShowsOnlyTheMenuButton()
    {
        auto page = shownNavigationPage<NavigationViewPage>();
        pickItem(page->modeChoice(), QStringLiteral("Minimal"));
        QTRY_COMPARE(page->sectionTitle(), QStringLiteral("Minimal display mode"));
        NavigationView* view = page->view();
        QTRY_VERIFY(view->menuButton() && view->menuButton()->isVisible());
        for (int i = 0; i < view->selectableCount(); ++i)
            QVERIFY(!view->itemWidget(i) || !view->itemWidget(i)->isVisible());
        const QRect contentBefore(view->currentContent()->mapTo(view, QPoint(0, 0)), view->currentContent()->size());
        view->menuButton()->click();
        QVERIFY(view->isPaneOpen());
        QTRY_VERIFY(view->itemWidget(1) && view->itemWidget(1)->isVisible());
        // Over the content: the content keeps its place.
        QCOMPARE(QRect(view->currentContent()->mapTo(view, QPoint(0, 0)), view->currentContent()->size()), contentBefore);
        // Picking an item from the open pane selects it and closes the pane.
        QTest::mouseClick(view->itemWidget(1), Qt::LeftButton);
        QCOMPARE(page->selectedIndex(), 1);
        QVERIFY(!view->isPaneOpen());
    }
};

QTEST_MAIN(TestNavigationPages)
#include "tst_navigation_pages.moc"
