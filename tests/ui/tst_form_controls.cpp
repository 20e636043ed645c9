// Behaviour of the form and navigation controls the gallery shows: the auto-suggest box, the
// editable combo box and the combo box form field, the tab view and the kit's tab strip,
// and the navigation view's minimal and compact overlays, expanders, body transitions and
// own indicator timing.
#include "support/wheel.h"
#include "ui/auto_suggest_box.h"
#include "ui/combo_box.h"
#include "ui/menu_flyout.h"
#include "ui/navigation_view.h"
#include "ui/tab_bar.h"
#include "ui/tab_view.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QVBoxLayout>
#include <QTest>
#include <memory>

using namespace zorvu;
using namespace std::chrono_literals;

namespace {

// Ids 1..4 differ from the list indexes 0..3, so a test can tell whether a signal carries an id or
// an index. The lower-case "apricot" checks matching that ignores case.
QList<SuggestItem> fruit()
{
    return {{1, QStringLiteral("Apple")}, {2, QStringLiteral("Pineapple")}, {3, QStringLiteral("Banana")},
            {4, QStringLiteral("apricot")}};
}

// Stacks the widgets under test in one column of an 800×600 window.
struct FormHost {
    QWidget window;
    // The initializer needs window already built; members are constructed in declaration order, so
    // window must stay declared before layout.
    QVBoxLayout* layout = new QVBoxLayout(&window);
    template <typename T>
    T* add(T* widget)
    {
        // The layout reparents the widget to the window, which then owns it.
        layout->addWidget(widget);
        return widget;
    }
    void show()
    {
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // Waits for activation, not just exposure, because the tests that follow type into widgets
        // and check focus. A failure here returns only from this helper; the test is still marked
        // failed.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// The body is a label whose text equals the tab text, so a later test can check that a body stays
// with its tab after a move. The accessible name is the text plus " tab", for example "C tab".
TabItem tab(const QString& text)
{
    TabItem item;
    item.text = text;
    item.accessibleName = text + QStringLiteral(" tab");
    item.body = new QLabel(text);
    return item;
}

} // namespace

class TestFormControls : public QObject {
    Q_OBJECT

private slots:
    // The expected lists are indexes into fruit(), not ids.
    void suggestionFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("offered");
        QTest::newRow("empty offers all") << "" << QList<int>{0, 1, 2, 3};
        QTest::newRow("blanks offer all") << "   " << QList<int>{0, 1, 2, 3};
        QTest::newRow("contains, list order") << "app" << QList<int>{0, 1};
        // Trimmed to "ap" and matched ignoring case, so it takes Apple, Pineapple and apricot
        // (indexes 0, 1 and 3), but not Banana.
        QTest::newRow("trimmed, any case") << "  AP " << QList<int>{0, 1, 3};
        // The inner blank is kept, and no fruit contains "p a".
        QTest::newRow("inner blank counts") << "p a" << QList<int>{};
        QTest::newRow("none") << "kiwi" << QList<int>{};
    }
    void suggestionFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, offered);
        QCOMPARE(filterSuggestions(fruit(), typed), offered);
    }

    // itemFocused and chosen carry the item's id, not its position in the list.
    void typingOffersAndChoosingReportsTheValue()
    {
        FormHost w;
        auto* box = w.add(new AutoSuggestBox);
        box->setItems(fruit());
        w.show();
        box->setFocus();
        QSignalSpy chosen(box, &AutoSuggestBox::chosen);
        QSignalSpy focused(box, &AutoSuggestBox::itemFocused);
        QTest::keyClicks(box, QStringLiteral("ap"));
        QTRY_VERIFY(box->suggestionsVisible());
        // "ap" offers Apple, Pineapple and apricot, in that order.
        QCOMPARE(box->suggestionList()->count(), 3);
        QCOMPARE(box->suggestionList()->item(2)->text(), QStringLiteral("apricot"));
        // With nothing current, Up wraps to apricot, and the signal carries its id 4 rather than
        // row 2.
        QTest::keyClick(box, Qt::Key_Up); // wraps to the last
        QCOMPARE(focused.size(), 1);
        QCOMPARE(focused.last().at(0), QVariant(4));
        // Down from the last row wraps to Apple, id 1.
        QTest::keyClick(box, Qt::Key_Down); // and round to the first
        QCOMPARE(focused.last().at(0), QVariant(1));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.last().at(0), QVariant(1));
        // Choosing puts the chosen text into the box and hides the list.
        QCOMPARE(box->text(), QStringLiteral("Apple"));
        QVERIFY(!box->suggestionsVisible());
        // A click on an offer chooses it too.
        box->clear();
        // Only Banana contains "nan", so row 0 is Banana, id 3.
        QTest::keyClicks(box, QStringLiteral("nan"));
        QTRY_VERIFY(box->suggestionsVisible());
        QListWidget* list = box->suggestionList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(chosen.last().at(0), QVariant(3));
    }

    // A disabled box hides open suggestions at once and ignores both choosing and showing them.
    void disabledBoxOffersNothing()
    {
        FormHost w;
        auto* box = w.add(new AutoSuggestBox);
        box->setItems(fruit());
        w.show();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("a"));
        QTRY_VERIFY(box->suggestionsVisible());
        box->setEnabled(false);
        QVERIFY(!box->suggestionsVisible());
        QSignalSpy chosen(box, &AutoSuggestBox::chosen);
        // Index 0 would be a valid offer; it is ignored only because the box is disabled.
        box->chooseSuggestion(0);
        QCOMPARE(chosen.size(), 0);
        box->showSuggestions();
        QVERIFY(!box->suggestionsVisible());
    }

    // Picking from the list, pressing Return and leaving the box each report through a separate
    // signal.
    void editableComboReportsPicksSubmitsAndFocusLoss()
    {
        FormHost w;
        auto* box = w.add(new EditableComboBox);
        auto* other = w.add(new QPushButton(QStringLiteral("other")));
        for (const char* size : {"8", "12", "72"})
            box->addItem(QString::fromLatin1(size), QString::fromLatin1(size).toInt());
        w.show();
        QSignalSpy activated(box, &EditableComboBox::activated);
        QSignalSpy submitted(box, &EditableComboBox::submitted);
        QSignalSpy lost(box, &EditableComboBox::focusLost);

        box->lineEdit()->setFocus();
        QTRY_VERIFY(box->lineEdit()->hasFocus());
        // Opening the box's own list is no focus loss.
        box->showPopup();
        QTRY_VERIFY(box->popup()->isOpen());
        box->popup()->activate(box->popup()->items().at(2));
        QCOMPARE(activated.size(), 1);
        // activated carries the row index, here 2, and the data at that row is checked separately.
        QCOMPARE(activated.last().at(0).toInt(), 2);
        QCOMPARE(box->text(), QStringLiteral("72"));
        QCOMPARE(box->itemData(2), QVariant(72));
        QCOMPARE(lost.size(), 0);

        box->lineEdit()->setFocus();
        QTRY_VERIFY(box->lineEdit()->hasFocus());
        // Selecting everything first makes the typed "30" replace "72" instead of being appended
        // to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("30"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted.last().at(0).toString(), QStringLiteral("30"));
        // Focus moves to another widget outside the box, which reports the text then in the line
        // edit.
        other->setFocus(Qt::TabFocusReason);
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost.last().at(0).toString(), QStringLiteral("30"));

        box->setEnabled(false);
        box->showPopup();
        QVERIFY(!box->popup()->isOpen());
    }

    // The popup's height is capped at the screen's available height, and the rest is reached by
    // scrolling, here 101 rows.
    void longComboListScrollsWithinTheScreen()
    {
        FormHost w;
        auto* box = w.add(new ComboBox);
        for (int i = 0; i < 101; ++i)
            box->addItem(QStringLiteral("Item %1").arg(i));
        w.show();
        box->showPopup();
        QTRY_VERIFY(box->popup()->isOpen());
        const int room = box->screen()->availableGeometry().height();
        QVERIFY(box->popup()->height() <= room);
        // The last item is reached with the keys and can be chosen.
        auto* area = qobject_cast<QScrollArea*>(box->popup()->content());
        QVERIFY(area && area->verticalScrollBar()->maximum() > 0);
        // Up with no current row wraps to the last one, so the area must scroll to show row 100.
        QTest::keyClick(area->widget(), Qt::Key_Up);
        QVERIFY(area->verticalScrollBar()->value() > 0); // scrolled to the last item
        QTest::keyClick(area->widget(), Qt::Key_Return);
        QCOMPARE(box->currentIndex(), 100);
    }

    // The validator returns an empty string for a valid value and otherwise a message; with no
    // value yet, it gets "" and returns "?".
    void formFieldShowsItsValidatorsMessage()
    {
        ComboBoxFormField field;
        for (const char* name : {"Red", "Teal"})
            field.comboBox()->addItem(QString::fromLatin1(name));
        field.setValidator([](const QString& v) { return v == QLatin1String("Teal") ? QString() : v + QStringLiteral("?"); });
        field.show();
        QCOMPARE(field.message(), QStringLiteral("?"));
        // The label is shown only while there is a message.
        QVERIFY(field.messageLabel()->isVisible());
        QSignalSpy activated(&field, &ComboBoxFormField::activated);
        // Picking through the popup updates the field's value and runs the validator again, just
        // as setValue does.
        field.comboBox()->popup()->activate(field.comboBox()->popup()->items().at(1));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(field.value(), QStringLiteral("Teal"));
        QVERIFY(field.message().isEmpty());
        QVERIFY(!field.messageLabel()->isVisible());
        field.setValue(QStringLiteral("Red"));
        QCOMPARE(field.message(), QStringLiteral("Red?"));
        // "Plaid" is not among the items, so the value is cleared, and the validator sees ""
        // again, giving "?".
        field.setValue(QStringLiteral("Plaid"));
        QCOMPARE(field.value(), QString());
        QCOMPARE(field.message(), QStringLiteral("?"));
    }

    // The add and close buttons only emit requests; the view itself adds and removes nothing until
    // its owner acts.
    void tabViewAsksItsOwnerToAddAndClose()
    {
        FormHost w;
        auto* tabs = w.add(new TabView);
        for (const char* t : {"A", "B", "C"})
            tabs->addTab(tab(QString::fromLatin1(t)));
        w.show();
        QSignalSpy add(tabs, &TabView::addRequested);
        QSignalSpy close(tabs, &TabView::closeRequested);
        tabs->addButton()->click();
        QCOMPARE(add.size(), 1);
        QCOMPARE(tabs->count(), 3); // the owner adds
        tabs->closeButton(1)->click();
        QCOMPARE(close.size(), 1);
        QCOMPARE(close.last().at(0).toInt(), 1);
        QCOMPARE(tabs->count(), 3); // the owner closes
        // A QPointer becomes null when its object is deleted, so the check after removeTab proves
        // the body was destroyed with its tab.
        QPointer<QWidget> body = tabs->body(1);
        tabs->removeTab(1);
        QVERIFY(!body);
        // After removing "B", "C" moves down to index 1, and its accessible name moves with it.
        QCOMPARE(tabs->tabText(1), QStringLiteral("C"));
        QCOMPARE(tabs->tabAccessibleName(1), QStringLiteral("C tab"));
        // Close buttons still find their tab after a removal.
        tabs->closeButton(1)->click();
        QCOMPARE(close.last().at(0).toInt(), 1);
    }

    void closeButtonVisibility()
    {
        FormHost w;
        auto* tabs = w.add(new TabView);
        for (const char* t : {"A", "B"})
            tabs->addTab(tab(QString::fromLatin1(t)));
        w.show();
        QVERIFY(tabs->closeButtonShown(0) && tabs->closeButtonShown(1));
        tabs->setCloseButtonVisibility(CloseButtonVisibility::Never);
        // With Never, the buttons are not merely hidden: closeButton() returns nullptr.
        QVERIFY(!tabs->closeButton(0) && !tabs->closeButtonShown(0) && !tabs->closeButtonShown(1));
        // With OnHover, no button shows until the pointer is over its tab; the next checks move
        // between tabs and expect the button to follow.
        tabs->setCloseButtonVisibility(CloseButtonVisibility::OnHover);
        QVERIFY(!tabs->closeButtonShown(0) && !tabs->closeButtonShown(1));
        QTabBar* bar = tabs->tabBar();
        QTest::mouseMove(bar, bar->tabRect(1).center());
        QTRY_VERIFY(tabs->closeButtonShown(1));
        QVERIFY(!tabs->closeButtonShown(0));
        QTest::mouseMove(bar, bar->tabRect(0).center());
        QTRY_VERIFY(tabs->closeButtonShown(0));
        QVERIFY(!tabs->closeButtonShown(1));
    }

    void moveKeepsCurrentTabAndBodies()
    {
        FormHost w;
        auto* tabs = w.add(new TabView);
        for (const char* t : {"A", "B", "C", "D"})
            tabs->addTab(tab(QString::fromLatin1(t)));
        w.show();
        tabs->setCurrentIndex(1);
        QSignalSpy moved(tabs, &TabView::tabMoved);
        // "A" moves from 0 to 3, which shifts "B", "C" and "D" down by one. "B" was current at
        // index 1 and is still current, now at index 0.
        tabs->moveTab(0, 3);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.last().at(0).toInt(), 0);
        QCOMPARE(moved.last().at(1).toInt(), 3);
        QCOMPARE(tabs->tabText(3), QStringLiteral("A"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("B"));
        // Each body is still the label for its tab, so the bodies moved together with the tabs.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(static_cast<QLabel*>(tabs->body(i))->text(), tabs->tabText(i));
    }

    void widthBehaviours()
    {
        FormHost w;
        auto* tabs = w.add(new TabView);
        for (const char* t : {"A", "A much longer title", "C"})
            tabs->addTab(tab(QString::fromLatin1(t)));
        w.show();
        QTabBar* bar = tabs->tabBar();
        // By default each tab is as wide as its text needs, so the long title makes tab 1 wider.
        QVERIFY(bar->tabRect(0).width() < bar->tabRect(1).width());
        tabs->setTabWidthBehavior(TabWidthBehavior::Equal);
        // Polled, because the new widths may not apply at once.
        QTRY_COMPARE(bar->tabRect(0).width(), bar->tabRect(1).width());
        QCOMPARE(bar->tabRect(2).width(), bar->tabRect(1).width());
        tabs->setTabWidthBehavior(TabWidthBehavior::Compact);
        tabs->setCurrentIndex(1);
        // Only the current tab shows its text; the others keep theirs for later.
        QCOMPARE(bar->tabText(1), QStringLiteral("A much longer title"));
        QVERIFY(bar->tabText(0).isEmpty() && bar->tabText(2).isEmpty());
        QCOMPARE(tabs->tabText(0), QStringLiteral("A"));
        QTRY_VERIFY(bar->tabRect(0).width() < bar->tabRect(1).width());
        tabs->setShowScrollButtons(false);
        QVERIFY(!bar->usesScrollButtons());
    }

    // A page scrolled with the wheel scrolls on over a tab strip; its tab stays.
    void tabStripsLeaveTheWheelToThePage_data()
    {
        QTest::addColumn<bool>("inTabView");
        QTest::newRow("tab bar") << false;
        QTest::newRow("tab view") << true;
    }
    // The wheel is turned over the current tab in both directions; the current tab never changes,
    // and the page scrolls each way instead.
    void tabStripsLeaveTheWheelToThePage()
    {
        QFETCH(bool, inTabView);
        QScrollArea page;
        page.resize(400, 300);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        // The spacing of 100 above and 1000 below keeps the strip inside the first 300-pixel view
        // and makes the page scrollable.
        layout->addSpacing(100);
        QTabBar* bar = nullptr;
        if (inTabView) {
            auto* tabs = new TabView;
            for (const char* t : {"A", "B", "C"})
                tabs->addTab(tab(QString::fromLatin1(t)));
            tabs->setCurrentIndex(1);
            tabs->setFixedHeight(120);
            layout->addWidget(tabs);
            bar = tabs->tabBar();
        } else {
            bar = new TabBar;
            for (const char* t : {"A", "B", "C"})
                bar->addTab(QString::fromLatin1(t));
            bar->setCurrentIndex(1);
            layout->addWidget(bar);
        }
        layout->addSpacing(1000);
        page.setWidget(column);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar* scroll = page.verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        QCOMPARE(scroll->value(), 0);

        // The tab under the pointer is the current one, so a wheel that switched tabs would show
        // as an index other than 1.
        test::turnWheel(bar, bar->tabRect(1).center(), 1);
        QCOMPARE(bar->currentIndex(), 1);
        QVERIFY(scroll->value() > 0);
        const int scrolled = scroll->value();
        test::turnWheel(bar, bar->tabRect(1).center(), -1);
        QCOMPARE(bar->currentIndex(), 1);
        // The opposite turn scrolls back toward the top: the value must fall below what the first
        // turn reached.
        QVERIFY(scroll->value() < scrolled);
    }

    void minimalPaneOpensOverTheContent_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("minimal") << int(PaneDisplayMode::Minimal);
        QTest::newRow("compact") << int(PaneDisplayMode::Compact);
    }
    // In both modes the open pane lies over the content: opening it must not move or resize the
    // current body.
    void minimalPaneOpensOverTheContent()
    {
        QFETCH(int, mode);
        // This is set on the class, so it applies to every view; zero means no indicator animation
        // runs.
        NavigationView::setIndicatorDuration(0ms);
        NavigationView view;
        // Without this, the compact mode has no menu button and cannot open;
        // compactPaneWithoutToggleStaysAStrip checks that case.
        view.setCompactPaneToggle(true);
        QList<PaneItem> items;
        for (const char* t : {"One", "Two"}) {
            PaneItem item = PaneItem::item(QString::fromLatin1(t), QStringLiteral("home"), QString::fromLatin1(t));
            item.body = new QLabel(QString::fromLatin1(t));
            items << item;
        }
        view.setItems(items);
        view.setSelectedIndex(0);
        view.setDisplayMode(PaneDisplayMode(mode));
        view.resize(700, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.menuButton() && view.menuButton()->isVisible());
        const bool minimal = PaneDisplayMode(mode) == PaneDisplayMode::Minimal;
        // Minimal shows no items until the pane opens; compact shows them as a strip.
        QCOMPARE(view.itemWidget(1)->isVisible(), !minimal);
        const QRect content(view.currentContent()->mapTo(&view, QPoint(0, 0)), view.currentContent()->size());
        if (minimal)
            QVERIFY(content.left() <= 2); // the whole width goes to the content

        view.menuButton()->click();
        QVERIFY(view.isPaneOpen());
        QTRY_VERIFY(view.itemWidget(1)->isVisible());
        QVERIFY(view.itemWidget(1)->width() > 100); // titles show
        // The content rect is the same as before the pane opened, so the pane is drawn over it.
        QTRY_COMPARE(QRect(view.currentContent()->mapTo(&view, QPoint(0, 0)), view.currentContent()->size()), content);
        QTest::mouseClick(view.itemWidget(1), Qt::LeftButton);
        // Choosing an item also closes the pane.
        QCOMPARE(view.selectedIndex(), 1);
        QVERIFY(!view.isPaneOpen());

        // A click beside the open pane closes it and selects nothing.
        view.menuButton()->click();
        QVERIFY(view.isPaneOpen());
        // Near the bottom-right corner, away from the pane, the click goes to whatever widget is
        // there.
        const QPoint beside(view.width() - 20, view.height() - 20);
        QWidget* under = view.childAt(beside);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&view, beside));
        QVERIFY(!view.isPaneOpen());
        // Still 1: the click beside the pane only closed it and selected nothing.
        QCOMPARE(view.selectedIndex(), 1);

        // The open mode has no menu button and no overlay.
        view.setDisplayMode(PaneDisplayMode::Open);
        QVERIFY(!view.menuButton());
        // In Open mode the pane cannot be set as an open overlay, so isPaneOpen stays false.
        view.setPaneOpen(true);
        QVERIFY(!view.isPaneOpen());
    }

    void compactPaneWithoutToggleStaysAStrip()
    {
        NavigationView view;
        view.setItems({PaneItem::item(QStringLiteral("One"), QStringLiteral("home"), QStringLiteral("one"))});
        view.setDisplayMode(PaneDisplayMode::Compact);
        QVERIFY(!view.menuButton());
        view.setPaneOpen(true);
        QVERIFY(!view.isPaneOpen());
    }

    // The expander itself counts as a selectable entry; its header does not. Selectable indexes
    // run Home 0, Account 1, Mail 2, then the footer's Settings 3.
    void expanderChildrenFollowItInTheIndexes()
    {
        NavigationView::setIndicatorDuration(0ms);
        NavigationView view;
        PaneItem child = PaneItem::item(QStringLiteral("Mail"), QStringLiteral("mail"), QStringLiteral("mail"));
        view.setItems({PaneItem::item(QStringLiteral("Home"), QStringLiteral("home"), QStringLiteral("home")),
                       PaneItem::expander(QStringLiteral("Account"), QStringLiteral("contact"), QStringLiteral("account"),
                                          {PaneItem::header(QStringLiteral("Apps")), child})});
        view.setFooterItems({PaneItem::item(QStringLiteral("Settings"), QStringLiteral("settings"), QStringLiteral("s"))});
        view.resize(700, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.selectableCount(), 4);
        QCOMPARE(view.itemAt(2)->title, QStringLiteral("Mail"));
        QCOMPARE(view.itemAt(3)->title, QStringLiteral("Settings"));
        // While the expander is collapsed, its child has no widget at all, but its index is
        // already counted; the footer item after it has one.
        QVERIFY(!view.itemWidget(2)); // collapsed
        QVERIFY(view.itemWidget(3));
        QTest::mouseClick(view.itemWidget(1), Qt::LeftButton);
        QCOMPARE(view.selectedIndex(), 1);
        // Clicking the expander both selects it and expands it.
        QVERIFY(view.isExpanded(1));
        QTRY_VERIFY(view.itemWidget(2) && view.itemWidget(2)->isVisible());
        QVERIFY(view.findChild<QLabel*>() != nullptr);
        bool headerShown = false;
        for (QLabel* label : view.findChildren<QLabel*>())
            headerShown |= label->text() == QLatin1String("Apps") && label->isVisible();
        QVERIFY(headerShown);
        // The child sits below its expander, indented.
        QVERIFY(view.itemWidget(2)->mapTo(&view, QPoint(0, 0)).y() > view.itemWidget(1)->mapTo(&view, QPoint(0, 0)).y());
        QTest::mouseClick(view.itemWidget(2), Qt::LeftButton);
        QCOMPARE(view.selectedIndex(), 2);
        // Selecting a child leaves its expander expanded.
        QVERIFY(view.isExpanded(1));
    }

    void ownIndicatorTimingLeavesTheSharedOneAlone()
    {
        // The shared duration is static; a view uses it until it is given its own timing.
        NavigationView::setIndicatorDuration(120ms);
        NavigationView own, shared;
        own.setIndicatorTiming(500ms, QEasingCurve::Linear);
        QCOMPARE(own.indicatorDuration(), 500ms);
        QCOMPARE(shared.indicatorDuration(), 120ms);
        QCOMPARE(own.indicatorCurve().type(), QEasingCurve::Linear);
        NavigationView::setIndicatorDuration(0ms);
        // The view with its own timing keeps it after the shared duration changes.
        QCOMPARE(own.indicatorDuration(), 500ms);
    }

    void bodyTransitionsBringTheNewBodyIn_data()
    {
        QTest::addColumn<int>("transition");
        QTest::addColumn<bool>("fades");
        QTest::newRow("entrance") << int(BodyTransition::Entrance) << true;
        QTest::newRow("drill in") << int(BodyTransition::DrillIn) << true;
        QTest::newRow("horizontal") << int(BodyTransition::HorizontalFromLeft) << false;
    }
    // Entrance and drill-in add an opacity effect to the new body; horizontal slides it in from
    // the left. Each ends with the body in its resting rect and no effect left on it.
    void bodyTransitionsBringTheNewBodyIn()
    {
        QFETCH(int, transition);
        QFETCH(bool, fades);
        NavigationView view;
        auto* one = new QLabel(QStringLiteral("one"));
        auto* two = new QLabel(QStringLiteral("two"));
        PaneItem a = PaneItem::item(QStringLiteral("A"), QStringLiteral("home"), QStringLiteral("a"));
        a.body = one;
        PaneItem b = PaneItem::item(QStringLiteral("B"), QStringLiteral("home"), QStringLiteral("b"));
        b.body = two;
        view.setItems({a, b});
        view.setSelectedIndex(0);
        view.resize(700, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The first body's rect once laid out, which the second body must end at.
        const QRect home = one->geometry();
        view.setBodyTransition(BodyTransition(transition));
        view.setSelectedIndex(1);
        // Checked right after the selection, before any animation has run.
        QCOMPARE(bool(qobject_cast<QGraphicsOpacityEffect*>(two->graphicsEffect())), fades);
        if (!fades)
            QVERIFY(two->geometry().left() < home.left());
        QTRY_COMPARE(two->geometry(), home);
        // The opacity effect is removed once the transition ends, so the body is not left with an
        // effect on it.
        QTRY_VERIFY(!two->graphicsEffect());
        // The default leaves the body as it is.
        view.setBodyTransition(BodyTransition::Default);
        view.setSelectedIndex(0);
        // With the default, the body gets no effect and is at its resting rect at once, without
        // polling.
        QVERIFY(!one->graphicsEffect());
        QCOMPARE(one->geometry(), home);
    }
};

QTEST_MAIN(TestFormControls)
#include "tst_form_controls.moc"
