/*
 * Drives the flyout kit with real pointer and key events on a shown window. It covers the
 * placement rules of placeFlyout (checked without any widget), a plain Flyout's opening and
 * dismissal options, MenuFlyout with nested sub-menus, the drop-down button and a teaching-tip
 * tour. FlyoutHost gives a window with a centred target and a far button whose clicks count as
 * outside; SampleMenu builds a three-level menu on that window. Pointer input enters through the
 * host window's handle and keys through the active pop-up, so every test that uses the host waits
 * for its window to be exposed before sending anything. Positions cross between window-local and
 * global coordinates through the host's helpers.
 */
#include "ui/drop_down_button.h"
#include "ui/flyout.h"
#include "ui/menu_flyout.h"
#include "ui/teaching_tip.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zorvu;

// FlyoutPlacement is used as a QTest data column and read back with QFETCH, which stores it in a
// QVariant; without this declaration the placement columns would not compile.
Q_DECLARE_METATYPE(FlyoutPlacement)

namespace {

// A window filling the top-left of the screen, with the flyout target in the middle and
// another button far from it: a click there is "outside".
struct FlyoutHost {
    // Declared first, so it is built before the two buttons that take it as parent, and it owns
    // and deletes them.
    QWidget window;
    // Centred in the 800×600 window (350..450 across, 280..310 down), so a flyout opened on it has
    // room on every side unless a test moves it.
    QPushButton* target;
    // Sits near the bottom-left corner, well clear of anything opened on the target, so a click on
    // it counts as an outside click; being near the bottom edge also forces a tour bubble above
    // it.
    QPushButton* other;

    FlyoutHost()
    {
        // The window is placed at the screen origin at a fixed size, so the flyouts opened on it
        // stay on screen in every test.
        window.setGeometry(0, 0, 800, 600);
        target = new QPushButton(QStringLiteral("Options"), &window);
        target->setGeometry(350, 280, 100, 30);
        other = new QPushButton(QStringLiteral("other"), &window);
        other->setGeometry(10, 550, 100, 30);
        // Showing creates the native window that handle() returns; before show() windowHandle() is
        // null and the click helpers would have nothing to send to.
        window.show();
        window.activateWindow();
    }

    // QTest's QWindow overloads take positions in this window's own coordinates, which is why the
    // global helpers below map through local() first.
    QWindow* handle() { return window.windowHandle(); }
    // Flyout and menu geometry is global, but clicks are sent to the host window, so global
    // targets are converted here.
    QPoint local(QPoint global) { return window.mapFromGlobal(global); }
    // Maps the widget's centre into window coordinates, the frame that click() and move() expect.
    QPoint centreOf(QWidget* w) { return w->mapTo(&window, w->rect().center()); }
    // Pointer events enter through the window, as the platform delivers them; an open
    // pop-up takes them from there.
    void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(handle(), button, {}, pos); }
    // Mouse moves go to the host window as well; tests that check hover-driven behaviour depend on
    // the pop-up taking these moves from there.
    void move(QPoint pos) { QTest::mouseMove(handle(), pos); }
    // Used for points inside a flyout or menu, whose positions are only known globally.
    void clickGlobal(QPoint global) { click(local(global)); }
    void moveGlobal(QPoint global) { move(local(global)); }
};

// Keys go to the active pop-up's own window, not the host, because an open flyout or menu holds
// the keyboard. If no pop-up is active, QVERIFY fails the test and returns from this helper before
// the key is sent.
void key(int k)
{
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QTest::keyClick(popup->windowHandle(), Qt::Key(k));
}

// itemGeometry() is in the menu's own coordinates; mapping it to global lets the result go
// straight to clickGlobal or moveGlobal.
QPoint centreOfItem(MenuFlyout* menu, QAction* item)
{
    return menu->mapToGlobal(menu->itemGeometry(item).center());
}

// Returns the first item whose text matches exactly, or nullptr when none does. Items inside
// sub-menus are only found by searching that sub-menu.
QAction* itemNamed(MenuFlyout* menu, const QString& text)
{
    for (QAction* a : menu->items()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// The menu of the gallery's "Options" button.
struct SampleMenu {
    // The top-level menu takes the window as parent, so the host owns the whole tree and no test
    // deletes it.
    MenuFlyout* menu;
    MenuFlyout* sendTo;
    MenuFlyout* compressed;

    // Separators are added between groups; the keyboard test relies on them being skipped, because
    // Up from no current item lands on "Send to" and not on a separator.
    explicit SampleMenu(QWidget* parent) : menu(new MenuFlyout(parent))
    {
        for (const char* text : {"Share", "Copy", "Delete"})
            menu->addItem(QString::fromLatin1(text));
        menu->addSeparator();
        menu->addItem(QStringLiteral("Rename"));
        menu->addItem(QStringLiteral("Select"));
        menu->addSeparator();
        sendTo = menu->addSubMenu(QStringLiteral("Send to"));
        sendTo->addItem(QStringLiteral("Bluetooth"));
        sendTo->addItem(QStringLiteral("Desktop (shortcut)"));
        // Nested inside sendTo, so it opens only after sendTo is open; the tests reach it through
        // sendTo's row.
        compressed = sendTo->addSubMenu(QStringLiteral("Compressed file"));
        for (const char* text : {"Compress and email", "Compress to .7z", "Compress to .zip"})
            compressed->addItem(QString::fromLatin1(text));
    }
};

} // namespace

class TestFlyouts : public QObject {
    Q_OBJECT

private slots:
    // Every row passes the same window and screen, except the last three, which use a smaller
    // window. The last argument to placeFlyout (4) shows in the expected rects as the distance
    // between target and flyout: in the first row the target's bottom is 100+20=120, and the
    // flyout's top is 124.
    void placement_data()
    {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<FlyoutPlacement>("preferred");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<FlyoutPlacement>("placement");
        QTest::addColumn<QRect>("geometry");

        const QRect screen(0, 0, 800, 600);
        // Auto becomes BottomCenter. The target's centre x is 125, so x = 125-80/2 = 85; y = 120+4
        // = 124.
        QTest::newRow("auto goes below, centred")
            << QRect(100, 100, 50, 20) << QSize(80, 40) << FlyoutPlacement::Auto << screen << screen
            << FlyoutPlacement::BottomCenter << QRect(85, 124, 80, 40);
        // Top sides align right edges: x = 350-80 = 270, which ends at the target's right edge of
        // 350; y = 300-4-40 = 256.
        QTest::newRow("preferred side with room is kept")
            << QRect(300, 300, 50, 20) << QSize(80, 40) << FlyoutPlacement::TopRight << screen << screen
            << FlyoutPlacement::TopRight << QRect(270, 256, 80, 40);
        // On the left there are only 5 pixels, less than the 84 needed, so the opposite side is
        // used: x = 5+50+4 = 59, and y = 110-20 = 90, centred on the target.
        QTest::newRow("left at the left edge goes right")
            << QRect(5, 100, 50, 20) << QSize(80, 40) << FlyoutPlacement::Left << screen << screen
            << FlyoutPlacement::Right << QRect(59, 90, 80, 40);
        // Below would end at 590+4+40 = 634, past 600, so it flips to TopLeft: y = 570-4-40 = 526,
        // with left edges aligned at x = 100.
        QTest::newRow("below at the bottom edge goes above")
            << QRect(100, 570, 50, 20) << QSize(80, 40) << FlyoutPlacement::BottomLeft << screen << screen
            << FlyoutPlacement::TopLeft << QRect(100, 526, 80, 40);
        // Above needs y = 20-44 < 0 and below would end at 624, so neither vertical side fits.
        // Right gives x = 100+50+4 = 154, and y = 300-20 = 280, centred on the target's middle.
        QTest::newRow("no room above or below goes beside")
            << QRect(100, 20, 50, 560) << QSize(80, 40) << FlyoutPlacement::TopCenter << screen << screen
            << FlyoutPlacement::Right << QRect(154, 280, 80, 40);
        // Centred would give x = 790-40 = 750, ending at 830; the flyout is pushed back to 800-80
        // = 720 and keeps its side.
        QTest::newRow("shifted along the edge to stay inside")
            << QRect(780, 100, 20, 20) << QSize(80, 40) << FlyoutPlacement::BottomCenter << screen << screen
            << FlyoutPlacement::BottomCenter << QRect(720, 124, 80, 40);
        // Below ends at 124+150 = 274, outside the 200-high window; above would start at -74. No
        // side fits the window, so the screen is tried and below fits there: x = 100-75 = 25.
        QTest::newRow("the window first, then the screen")
            << QRect(50, 80, 100, 40) << QSize(150, 150) << FlyoutPlacement::BottomCenter << QRect(0, 0, 200, 200)
            << screen << FlyoutPlacement::BottomCenter << QRect(25, 124, 150, 150);
        // Below would end at 194+100 = 294, past the window's 250; above fits the window at y =
        // 150-4-100 = 46, so TopCenter wins even though below would fit the screen.
        QTest::newRow("a smaller window moves it to the other side")
            << QRect(50, 150, 100, 40) << QSize(100, 100) << FlyoutPlacement::BottomCenter << QRect(0, 0, 300, 250)
            << screen << FlyoutPlacement::TopCenter << QRect(50, 46, 100, 100);
        // Above and below each leave 96 pixels (100-4 and 300-200-4), and the target fills the
        // width, so no side fits. BottomCenter is kept, x = 150-125 = 25, and y is clamped from
        // 204 to 300-250 = 50.
        QTest::newRow("fits nowhere: most room, clamped to the screen")
            << QRect(0, 100, 300, 100) << QSize(250, 250) << FlyoutPlacement::BottomCenter << QRect(0, 0, 300, 300)
            << QRect(0, 0, 300, 300) << FlyoutPlacement::BottomCenter << QRect(25, 50, 250, 250);
    }

    void placement()
    {
        QFETCH(QRect, target);
        QFETCH(QSize, size);
        QFETCH(FlyoutPlacement, preferred);
        QFETCH(QRect, window);
        QFETCH(QRect, screen);
        QFETCH(FlyoutPlacement, placement);
        QFETCH(QRect, geometry);
        // Both the side actually chosen and the final rect are checked, because a fallback can
        // change the side, the offset, or both.
        const FlyoutPosition position = placeFlyout(target, size, preferred, window, screen, 4);
        QCOMPARE(position.placement, placement);
        QCOMPARE(position.geometry, geometry);
    }

    // Checks on a live flyout what the "left at the left edge" row checks on numbers.
    void opensBesideTargetWithFallback()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // At x = 0 the target has no room on its left, so the preferred Left side cannot be used.
        w.target->move(0, 280);
        Flyout flyout(&w.window);
        flyout.setContent(new QLabel(QStringLiteral("All items will be removed. Do you want to continue?")));
        flyout.setPlacement(FlyoutPlacement::Left);
        QSignalSpy opened(&flyout, &Flyout::opened);
        flyout.showAt(w.target);
        // showAt opens synchronously: isOpen and the opened signal are both checked at once,
        // without waiting.
        QVERIFY(flyout.isOpen());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(flyout.shownPlacement(), FlyoutPlacement::Right);
        // The flyout must start past the target's global right edge; its position is not compared
        // exactly.
        QVERIFY(flyout.geometry().left() > w.target->mapToGlobal(QPoint(w.target->width(), 0)).x());
    }

    void outsideClick_data()
    {
        QTest::addColumn<bool>("barrierDismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }

    // Both rows check that an outside click is swallowed; the flag only decides whether the click
    // also closes the flyout.
    void outsideClick()
    {
        QFETCH(bool, barrierDismissible);
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        Flyout flyout(&w.window);
        auto* yes = new QPushButton(QStringLiteral("Yes, empty my cart"));
        // The flyout takes the button as its content; the test never deletes it, and the spy on it
        // is read while the flyout is open.
        flyout.setContent(yes);
        flyout.setBarrierDismissible(barrierDismissible);
        QSignalSpy closed(&flyout, &Flyout::closed);
        QSignalSpy otherClicked(w.other, &QPushButton::clicked);
        QSignalSpy yesClicked(yes, &QPushButton::clicked);
        flyout.showAt(w.target);

        // Inside: the flyout's own content works and it stays.
        w.clickGlobal(yes->mapToGlobal(yes->rect().center()));
        QCOMPARE(yesClicked.size(), 1);
        QVERIFY(flyout.isOpen());

        // Outside: the click never reaches what lies there.
        w.click(w.centreOf(w.other));
        // Zero in both rows: a click outside an open flyout never reaches the widget beneath it,
        // even when it does not close the flyout.
        QCOMPARE(otherClicked.size(), 0);
        QCOMPARE(flyout.isOpen(), !barrierDismissible);
        QCOMPARE(closed.size(), barrierDismissible ? 1 : 0);
    }

    void escape_data()
    {
        QTest::addColumn<bool>("dismissWithEsc");
        QTest::newRow("closes") << true;
        QTest::newRow("stays") << false;
    }

    // The flag alone decides whether Escape closes the flyout; key() sends it to the flyout's own
    // pop-up window.
    void escape()
    {
        QFETCH(bool, dismissWithEsc);
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        Flyout flyout(&w.window);
        flyout.setContent(new QPushButton(QStringLiteral("Yes")));
        flyout.setDismissWithEsc(dismissWithEsc);
        flyout.showAt(w.target);
        key(Qt::Key_Escape);
        QCOMPARE(flyout.isOpen(), !dismissWithEsc);
    }

    void pointerMovingAway_data()
    {
        QTest::addColumn<bool>("dismissOnPointerMoveAway");
        QTest::newRow("closes") << true;
        QTest::newRow("stays") << false;
    }

    // The flyout opens below the centred target, so the gap between them lies above its top edge.
    void pointerMovingAway()
    {
        QFETCH(bool, dismissOnPointerMoveAway);
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        Flyout flyout(&w.window);
        flyout.setContent(new QLabel(QStringLiteral("content")));
        flyout.setDismissOnPointerMoveAway(dismissOnPointerMoveAway);
        flyout.showAt(w.target);

        // On the target and in the gap towards the flyout: still close enough.
        w.move(w.centreOf(w.target));
        // Three pixels above the flyout's top-left corner, inside the gap between target and
        // flyout; leaving the target through this gap must not count as moving away.
        w.moveGlobal(flyout.geometry().topLeft() + QPoint(10, -3));
        QVERIFY(flyout.isOpen());

        // (20, 20) in window coordinates is far from both the target and the flyout.
        w.move(QPoint(20, 20));
        QCOMPARE(flyout.isOpen(), !dismissOnPointerMoveAway);
    }

    void targetGoingAwayClosesIt()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        Flyout flyout(&w.window);
        flyout.setContent(new QLabel(QStringLiteral("content")));
        flyout.showAt(w.target);
        // Closing happens during the target's destruction, so the flyout is checked right away; it
        // never keeps a dangling target.
        delete w.target;
        QVERIFY(!flyout.isOpen());
    }

    // Sub-menus open on hover with no click; a choice closes only the sub-menu that holds it,
    // while a top-level choice closes the whole chain.
    void choosingInSubMenuClosesOnlyThatSubMenu()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        SampleMenu m(&w.window);
        QAction* zip = itemNamed(m.compressed, QStringLiteral("Compress to .zip"));
        QAction* rename = itemNamed(m.menu, QStringLiteral("Rename"));
        QSignalSpy zipTriggered(zip, &QAction::triggered);
        QSignalSpy renameTriggered(rename, &QAction::triggered);
        m.menu->showAt(w.target);

        // Hovering opens each sub-menu in turn.
        w.moveGlobal(centreOfItem(m.menu, itemNamed(m.menu, QStringLiteral("Send to"))));
        QVERIFY(m.sendTo->isOpen());
        // The parent tracks which child is open; this is what lets a move to another row close it
        // again.
        QCOMPARE(m.menu->openSubMenu(), m.sendTo);
        w.moveGlobal(centreOfItem(m.sendTo, itemNamed(m.sendTo, QStringLiteral("Compressed file"))));
        QVERIFY(m.compressed->isOpen());
        // Sub-menus open beside their row, not over it.
        QVERIFY(!m.compressed->geometry().intersects(m.sendTo->geometry()));

        // The pointer is moved onto the row before the click, so the row is current under the
        // pointer when it is pressed.
        w.moveGlobal(centreOfItem(m.compressed, zip));
        w.clickGlobal(centreOfItem(m.compressed, zip));
        QCOMPARE(zipTriggered.size(), 1);
        QVERIFY(!m.compressed->isOpen());
        QVERIFY(m.sendTo->isOpen());
        QVERIFY(m.menu->isOpen());

        // The parent menus still follow the pointer: another row closes the sub-menu,
        // its own row opens it again.
        w.moveGlobal(centreOfItem(m.menu, itemNamed(m.menu, QStringLiteral("Select"))));
        QVERIFY(!m.sendTo->isOpen());
        QVERIFY(m.menu->isOpen());
        w.moveGlobal(centreOfItem(m.menu, itemNamed(m.menu, QStringLiteral("Send to"))));
        QVERIFY(m.sendTo->isOpen());

        // A top-level item, chosen while a sub-menu is still open, closes everything.
        w.clickGlobal(centreOfItem(m.menu, rename));
        QCOMPARE(renameTriggered.size(), 1);
        QVERIFY(!m.sendTo->isOpen());
        QVERIFY(!m.menu->isOpen());
        // Still 1: choosing "Rename" sets off nothing in the sub-menus.
        QCOMPARE(zipTriggered.size(), 1);
    }

    void outsideClickClosesTheWholeMenu()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        SampleMenu m(&w.window);
        m.menu->showAt(w.target);
        // activate() on a sub-menu row opens that sub-menu, with no pointer involved; the next
        // line opens the third level the same way.
        m.menu->activate(itemNamed(m.menu, QStringLiteral("Send to")));
        m.sendTo->activate(itemNamed(m.sendTo, QStringLiteral("Compressed file")));
        QVERIFY(m.compressed->isOpen());

        // A single outside click closes all three levels, not only the innermost one.
        w.click(w.centreOf(w.other));
        QVERIFY(!m.compressed->isOpen());
        QVERIFY(!m.sendTo->isOpen());
        QVERIFY(!m.menu->isOpen());
    }

    void keyboardWalksTheMenu()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        SampleMenu m(&w.window);
        QAction* bluetooth = itemNamed(m.sendTo, QStringLiteral("Bluetooth"));
        QAction* copy = itemNamed(m.menu, QStringLiteral("Copy"));
        QSignalSpy bluetoothTriggered(bluetooth, &QAction::triggered);
        QSignalSpy copyTriggered(copy, &QAction::triggered);
        m.menu->showAt(w.target);

        // Up from nothing wraps to the last item, "Send to"; Right opens it.
        key(Qt::Key_Up);
        // With "Send to" current, Right opens its sub-menu, and the keyboard moves into it.
        key(Qt::Key_Right);
        QVERIFY(m.sendTo->isOpen());
        // Escape steps back out of the sub-menu only.
        key(Qt::Key_Escape);
        QVERIFY(!m.sendTo->isOpen());
        QVERIFY(m.menu->isOpen());

        // Return opens it with its first item current; Return again chooses that item.
        key(Qt::Key_Return);
        QVERIFY(m.sendTo->isOpen());
        key(Qt::Key_Return);
        QCOMPARE(bluetoothTriggered.size(), 1);
        QVERIFY(!m.sendTo->isOpen());
        QVERIFY(m.menu->isOpen());

        // The top menu has the keyboard again; Down wraps round to the top.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(copyTriggered.size(), 1);
        QVERIFY(!m.menu->isOpen());
    }

    // A toggle item flips its checked state when chosen and closes the menu; a disabled item
    // ignores clicks and keeps the menu open.
    void toggleItemFlips()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        MenuFlyout menu(&w.window);
        // Starts checked, so one click must leave it unchecked.
        QAction* wrap = menu.addToggleItem(QStringLiteral("Word wrap"), true);
        QAction* disabled = menu.addItem(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        QSignalSpy triggered(&menu, &MenuFlyout::triggered);

        menu.showAt(w.target);
        w.clickGlobal(centreOfItem(&menu, disabled));
        QVERIFY(menu.isOpen());
        QCOMPARE(triggered.size(), 0);

        w.clickGlobal(centreOfItem(&menu, wrap));
        QVERIFY(!wrap->isChecked());
        QVERIFY(!menu.isOpen());
        QCOMPARE(triggered.size(), 1);
        // The menu's triggered signal carries the chosen action, so one handler can serve every
        // item.
        QCOMPARE(triggered.at(0).at(0).value<QAction*>(), wrap);
    }

    void dropDownButtonOpensItsMenuBelow()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto* button = new DropDownButton(QStringLiteral("Email"), &w.window);
        button->setGeometry(350, 100, 120, 32);
        button->show();
        QAction* reply = button->menuFlyout()->addItem(QStringLiteral("Reply"));
        button->menuFlyout()->addItem(QStringLiteral("Reply all"));
        QSignalSpy replied(reply, &QAction::triggered);

        // The button opens its own MenuFlyout; no showAt call is needed.
        w.click(w.centreOf(button));
        MenuFlyout* menu = button->menuFlyout();
        QVERIFY(menu->isOpen());
        // "Below" means the menu's top is at or under the button's global bottom edge; the gap is
        // not pinned.
        QVERIFY(menu->geometry().top() >= button->mapToGlobal(QPoint(0, button->height())).y());

        // A second press on the button while open just closes the menu.
        w.click(w.centreOf(button));
        QVERIFY(!menu->isOpen());

        // Reopen, then choose: a chosen item fires its own triggered signal and closes the menu.
        w.click(w.centreOf(button));
        w.clickGlobal(centreOfItem(menu, reply));
        QCOMPARE(replied.size(), 1);
        QVERIFY(!menu->isOpen());
    }

    // Steps whose target is hidden are skipped, but they keep their index. Signals carry (index,
    // name), so the third step is reported as index 2.
    void tourWalksTheVisibleSteps()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // Never shown, so step "two" has nothing visible to point at.
        auto* hidden = new QPushButton(&w.window);
        hidden->hide();
        TeachingTipTour tour;
        tour.addStep(w.target, QStringLiteral("one"), QStringLiteral("在这里选择总体的游戏版本"));
        tour.addStep(hidden, QStringLiteral("two"), QStringLiteral("not on screen"));
        tour.addStep(w.other, QStringLiteral("three"), QStringLiteral("点击关闭并不是真的退出"));
        QSignalSpy started(&tour, &TeachingTipTour::stepStarted);
        QSignalSpy completed(&tour, &TeachingTipTour::stepCompleted);
        QSignalSpy finished(&tour, &TeachingTipTour::finished);

        tour.start();
        // start() shows the first tip at once; stepStarted is checked without waiting.
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0), (QVariantList{0, QStringLiteral("one")}));
        TeachingTip* tip = tour.currentTip();
        QVERIFY(tip && tip->isVisible());
        QCOMPARE(tip->text(), QStringLiteral("在这里选择总体的游戏版本"));
        // Beside its target, inside the window.
        const QRect target(w.target->mapTo(&w.window, QPoint()), w.target->size());
        // The bubble must not cover its target, and must lie wholly inside the host window.
        QVERIFY(!tip->geometry().intersects(target));
        QVERIFY(w.window.rect().contains(tip->geometry()));

        w.click(w.centreOf(tip->nextButton()));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.at(0), (QVariantList{0, QStringLiteral("one")}));
        QCOMPARE(started.size(), 2);
        // Index 1 is skipped because its target is hidden; the tour goes straight to index 2.
        QCOMPARE(started.at(1), (QVariantList{2, QStringLiteral("three")}));
        // The step at the bottom edge has its bubble above its target.
        tip = tour.currentTip();
        // The other button sits near the window's bottom edge, so the bubble goes above it: its
        // bottom is above the button's top.
        QVERIFY(tip->geometry().bottom() < w.other->mapTo(&w.window, QPoint()).y());

        w.click(w.centreOf(tip->nextButton()));
        QCOMPARE(completed.size(), 2);
        // Completing the last step finishes the tour.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!tour.isRunning());
        // Polled, so the tips need not be gone the moment finished is emitted.
        QTRY_VERIFY(w.window.findChildren<TeachingTip*>().isEmpty());
    }

    void closingTheTourCompletesNothing()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        TeachingTipTour tour;
        tour.addStep(w.target, QStringLiteral("one"), QStringLiteral("first"));
        tour.addStep(w.other, QStringLiteral("two"), QStringLiteral("second"));
        QSignalSpy completed(&tour, &TeachingTipTour::stepCompleted);
        QSignalSpy finished(&tour, &TeachingTipTour::finished);
        tour.start();

        // The close button ends the whole tour: finished is emitted once, with no step marked
        // completed.
        w.click(w.centreOf(tour.currentTip()->closeButton()));
        QCOMPARE(completed.size(), 0);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!tour.isRunning());
    }

    // Deleting the current step's target moves the tour on to the next step instead of stopping
    // it.
    void stepWhoseTargetDiesMovesOn()
    {
        FlyoutHost w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        TeachingTipTour tour;
        tour.addStep(w.target, QStringLiteral("one"), QStringLiteral("first"));
        tour.addStep(w.other, QStringLiteral("two"), QStringLiteral("second"));
        QSignalSpy started(&tour, &TeachingTipTour::stepStarted);
        tour.start();

        delete w.target;
        // Polled, so the move to the next step may happen after the deletion returns.
        QTRY_COMPARE(started.size(), 2);
        QCOMPARE(tour.currentIndex(), 1);
        QVERIFY(tour.currentTip()->isVisible());
    }
};

QTEST_MAIN(TestFlyouts)
#include "tst_flyouts.moc"
