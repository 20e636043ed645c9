/*
 * Drives a NavigationView through selection, content, indicator and display-mode behaviour. Items
 * are given to setItems and setFooterItems as PaneItem lists. Selectable indices run through the
 * items and then the footer, skipping separators and headers. Tests select either with
 * setSelectedIndex or by clicking the widget from itemWidget, then read back selectedIndex,
 * currentContent and the indicator widget. verifyIndicatorOn is the shared check that the
 * indicator has reached its target within the selected item's button, and init zeroes the
 * indicator animation so moves land at once unless a test sets a duration.
 */
#include "ui/navigation_view.h"
#include "ui/web_link.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QTest>

using namespace zorvu;
using namespace std::chrono_literals;

namespace {

// Gives the label its own text as object name, so tests can recognise the current content or find
// a body with findChild.
QLabel* body(const QString& name)
{
    auto* label = new QLabel(name);
    label->setObjectName(name);
    return label;
}

// The frame's shape: eleven area items, then a separator, settings and two links.
struct Frame {
    NavigationView view;
    QStringList tapped;
    // Each area item's action appends its key to tapped, and settings appends "/settings", so the
    // list shows which actions ran. With the default 11 items, indices 0–10 are items, 11 is
    // settings and 12–13 are the two links.
    Frame(int itemCount = 11)
    {
        QList<PaneItem> items;
        for (int i = 0; i < itemCount; ++i) {
            const QString key = QStringLiteral("/item%1").arg(i);
            items << PaneItem::item(QStringLiteral("项目%1").arg(i), QStringLiteral("home"), key, [this, key] { tapped << key; });
        }
        view.setItems(items);
        view.setFooterItems({PaneItem::separator(),
                             PaneItem::item(QStringLiteral("设置"), QStringLiteral("settings"), QStringLiteral("/settings"),
                                            [this] { tapped << QStringLiteral("/settings"); }),
                             PaneItem::link(QStringLiteral("问答社区"), QStringLiteral("link"), QStringLiteral("/wendashequ"),
                                            QStringLiteral("https://example.org/qna")),
                             PaneItem::link(QStringLiteral("使用手册"), QStringLiteral("link"), QStringLiteral("/shiyongshouche"),
                                            QStringLiteral("https://example.org/doc/"))});
        view.resize(1200, 800);
    }
};

// The indicator sits on the selected item's button: beside it in a side pane, under it in
// a top pane.
void verifyIndicatorOn(NavigationView& view, int index)
{
    QWidget* button = view.itemWidget(index);
    QVERIFY(button);
    QWidget* indicator = view.indicator();
    // The QTRY macros poll while processing events, so layout and animation may finish after the
    // selection has changed.
    QTRY_VERIFY(indicator->isVisible());
    QWidget* pane = indicator->parentWidget();
    // The button's rectangle is mapped into the indicator's parent, so both rectangles are
    // compared in one coordinate system.
    const QRect item(button->mapTo(pane, QPoint(0, 0)), button->size());
    // The indicator must first reach indicatorTarget; only then is that rectangle required to lie
    // inside the button.
    QTRY_COMPARE(indicator->geometry(), view.indicatorTarget());
    QVERIFY2(item.contains(indicator->geometry()), qPrintable(QStringLiteral("indicator %1,%2 %3x%4 outside item %5,%6 %7x%8")
                                                                  .arg(indicator->x()).arg(indicator->y())
                                                                  .arg(indicator->width()).arg(indicator->height())
                                                                  .arg(item.x()).arg(item.y()).arg(item.width()).arg(item.height())));
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    // The duration is static and init runs before each test function, so one test's 120 ms does
    // not carry into the next.
    void init() { NavigationView::setIndicatorDuration(0ms); }

    void selectedIndexCountsItemsThenFooter();
    void tapSelectsThenRunsTheAction();
    void bodiesSwitchWithTheSelection();
    void externalContentShowsForItemsWithoutBody();
    void indicatorFollowsTheSelection();
    void indicatorStaysOnItemThroughAnimationAndLayout();
    void indicatorFollowsScrolling();
    void disabledItemsAndLinksKeepTheSelection();
    void unknownIndexSelectsNothing();
    void topModeLaysItemsInARow();
    void topItemsShowTheirWholeTitle();
    void autoModeFollowsTheWidth();
    void replacingItemsDropsOldBodies();
    void appBarAndPaneWidth();
    void ampersandInATitleIsNoShortcut();
    void aTitleCutShortHasItsWholeTextAsTip();
};

void TestNavigation::ampersandInATitleIsNoShortcut()
{
    // A "&" before a letter would normally make Alt plus that letter a button shortcut. The test
    // expects the button to have no shortcut and Alt+A to leave the selection on index 1.
    NavigationView view;
    view.setItems({PaneItem::item(QStringLiteral("Q&A Community"), QStringLiteral("help"), QStringLiteral("/qna")),
                   PaneItem::item(QStringLiteral("Home"), QStringLiteral("home"), QStringLiteral("/home"))});
    view.setSelectedIndex(1);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* button = qobject_cast<QAbstractButton*>(view.itemWidget(0));
    QVERIFY(button);
    QVERIFY(button->shortcut().isEmpty());
    QTest::keyClick(&view, Qt::Key_A, Qt::AltModifier);
    QCOMPARE(view.selectedIndex(), 1);
}

void TestNavigation::selectedIndexCountsItemsThenFooter()
{
    Frame f;
    // 11 items, plus settings and two links, make 14.
    QCOMPARE(f.view.selectableCount(), 14);
    QCOMPARE(f.view.itemAt(0)->key, QStringLiteral("/item0"));
    QCOMPARE(f.view.itemAt(11)->key, QStringLiteral("/settings"));   // the separator has no index
    QCOMPARE(f.view.itemAt(12)->kind, PaneItem::Kind::Link);
    // One past the last index and a negative index both give a null item.
    QVERIFY(!f.view.itemAt(14));
    QVERIFY(!f.view.itemAt(-1));
}

void TestNavigation::tapSelectsThenRunsTheAction()
{
    Frame f;
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QSignalSpy changed(&f.view, &NavigationView::selectedIndexChanged);
    int indexSeenByAction = -2;
    auto items = f.view.items();
    // Replacing item 3's action drops the Frame's one, which is why tapped later holds only
    // "/settings". The new action reads selectedIndex while it runs, and seeing 3 shows that the
    // selection changes before the action is called.
    items[3].onTap = [&] { indexSeenByAction = f.view.selectedIndex(); };
    f.view.setItems(items);

    QTest::mouseClick(f.view.itemWidget(3), Qt::LeftButton);
    QCOMPARE(f.view.selectedIndex(), 3);
    QCOMPARE(indexSeenByAction, 3);
    QCOMPARE(changed.count(), 1);

    // Index 11 is settings, the first footer item after the 11 area items.
    QTest::mouseClick(f.view.itemWidget(11), Qt::LeftButton);
    QCOMPARE(f.view.selectedIndex(), 11);
    QCOMPARE(f.tapped, QStringList{QStringLiteral("/settings")});
}

void TestNavigation::bodiesSwitchWithTheSelection()
{
    NavigationView view;
    // The header sits at list position 2 but takes no index. So "Mail" is items[3] in the list
    // from items(), yet selectable index 2.
    view.setItems({PaneItem::item(QStringLiteral("Home"), QStringLiteral("home"), QStringLiteral("home")),
                   PaneItem::item(QStringLiteral("Track orders"), QStringLiteral("bulleted_list"), QStringLiteral("track")),
                   PaneItem::header(QStringLiteral("Apps")),
                   PaneItem::item(QStringLiteral("Mail"), QStringLiteral("mail"), QStringLiteral("mail"))});
    auto items = view.items();
    items[0].body = body(QStringLiteral("homeBody"));
    items[1].body = body(QStringLiteral("badgingBody"));
    items[1].infoBadge = QStringLiteral("8");
    items[3].body = body(QStringLiteral("mailBody"));
    view.setItems(items);
    view.setSelectedIndex(0);
    view.resize(800, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.currentContent()->objectName(), QStringLiteral("homeBody"));

    QTest::mouseClick(view.itemWidget(2), Qt::LeftButton);   // "Mail": the header takes no index
    QCOMPARE(view.selectedIndex(), 2);
    QCOMPARE(view.currentContent()->objectName(), QStringLiteral("mailBody"));
    QVERIFY(view.currentContent()->isVisible());
    // The earlier body stays a child of the view but is hidden once another item is selected.
    QVERIFY(!view.findChild<QLabel*>(QStringLiteral("homeBody"))->isVisible());
    verifyIndicatorOn(view, 2);

    view.setSelectedIndex(1);
    QCOMPARE(view.currentContent()->objectName(), QStringLiteral("badgingBody"));
    verifyIndicatorOn(view, 1);
}

void TestNavigation::externalContentShowsForItemsWithoutBody()
{
    // Frame items have no body, so for them currentContent returns the widget given to setContent.
    Frame f;
    f.view.setSelectedIndex(0);
    f.view.setContent(body(QStringLiteral("launchPage")));
    f.view.show();
    QCOMPARE(f.view.currentContent()->objectName(), QStringLiteral("launchPage"));

    // The frame swaps the routed page after a tap; the old page goes.
    QPointer<QWidget> old = f.view.currentContent();
    QTest::mouseClick(f.view.itemWidget(5), Qt::LeftButton);
    f.view.setContent(body(QStringLiteral("sharePage")));
    QCOMPARE(f.view.currentContent()->objectName(), QStringLiteral("sharePage"));
    // Polled, because the replaced page may be destroyed later in the event loop rather than
    // inside setContent.
    QTRY_VERIFY(old.isNull());
}

void TestNavigation::indicatorFollowsTheSelection()
{
    Frame f;
    f.view.setSelectedIndex(0);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    verifyIndicatorOn(f.view, 0);
    // The sequence moves down the area items, onto settings in the footer and back up, crossing
    // between the two lists each way.
    for (int index : {4, 10, 11, 1}) {
        f.view.setSelectedIndex(index);
        verifyIndicatorOn(f.view, index);
    }
}

void TestNavigation::indicatorStaysOnItemThroughAnimationAndLayout()
{
    // A nonzero duration makes the move observable; init restores zero for the next test.
    NavigationView::setIndicatorDuration(120ms);
    Frame f;
    f.view.setSelectedIndex(0);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    verifyIndicatorOn(f.view, 0);

    f.view.setSelectedIndex(6);
    // While it moves it stretches between the two items, then it lands on the new one.
    QTRY_VERIFY(f.view.indicator()->height() > 16);
    verifyIndicatorOn(f.view, 6);

    // A taller window lays the pane out anew; the indicator keeps to its item.
    f.view.resize(1300, 900);
    verifyIndicatorOn(f.view, 6);
    f.view.setOpenPaneWidth(150);
    verifyIndicatorOn(f.view, 6);
    f.view.setIndicatorStyle(IndicatorStyle::End);
    verifyIndicatorOn(f.view, 6);
    // With the End style at a 150 px pane, the test expects the indicator's right edge more than
    // 100 px beyond the item's left edge.
    QVERIFY(f.view.indicator()->geometry().right() > f.view.itemWidget(6)->mapTo(f.view.indicator()->parentWidget(), QPoint()).x() + 100);
}

void TestNavigation::indicatorFollowsScrolling()
{
    // Forty items in a 600 px high view overflow the pane, so the scroll area gets a nonzero
    // range.
    Frame f(40);
    f.view.resize(1200, 600);
    f.view.setSelectedIndex(20);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    auto* scroll = f.view.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QWidget* item = f.view.itemWidget(20);
    auto itemInViewport = [&] { return QRect(item->mapTo(scroll->viewport(), QPoint()), item->size()); };

    // At the top of the range, item 20 lies outside the viewport, and the indicator is expected to
    // hide with it.
    bar->setValue(0);
    QVERIFY(!scroll->viewport()->rect().intersects(itemInViewport()));
    QTRY_VERIFY2(!f.view.indicator()->isVisible(), "an item out of sight takes its indicator with it");

    // Scrolling to 40 px above the item brings it fully into view. A second position 80 px further
    // checks that the indicator moves with the content.
    bar->setValue(item->y() - 40);
    QVERIFY(scroll->viewport()->rect().contains(itemInViewport()));
    verifyIndicatorOn(f.view, 20);
    bar->setValue(item->y() - 120);
    verifyIndicatorOn(f.view, 20);
}

void TestNavigation::disabledItemsAndLinksKeepTheSelection()
{
    QList<QUrl> opened;
    // The opener records each URL and returns true instead of opening a browser. It is
    // process-wide, hence the reset to nullptr at the end.
    setWebOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    Frame f;
    auto items = f.view.items();
    items[2].enabled = false;
    f.view.setItems(items);
    f.view.setSelectedIndex(1);
    f.view.show();
    QSignalSpy tapped(&f.view, &NavigationView::itemTapped);

    // The disabled item ignores the click: the selection stays on 1 and no action runs.
    QTest::mouseClick(f.view.itemWidget(2), Qt::LeftButton);
    QCOMPARE(f.view.selectedIndex(), 1);
    QVERIFY(f.tapped.isEmpty());

    // Index 12 is the first link. Its click passes the link's URL to the opener and leaves the
    // selection unchanged. itemTapped fires once, so the disabled click emitted nothing.
    QTest::mouseClick(f.view.itemWidget(12), Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/qna"))});
    QCOMPARE(f.view.selectedIndex(), 1);
    QCOMPARE(tapped.count(), 1);
    verifyIndicatorOn(f.view, 1);
    setWebOpener(nullptr);
}

void TestNavigation::unknownIndexSelectsNothing()
{
    NavigationView view;
    view.setDisplayMode(PaneDisplayMode::Top);
    view.setItems({PaneItem::item(QStringLiteral("客户端: 1.14.2"), {}, QStringLiteral("114")),
                   PaneItem::item(QStringLiteral("客户端: 1.12.1"), {}, QStringLiteral("112"))});
    view.setSelectedIndex(0);
    view.resize(900, 300);
    view.show();
    verifyIndicatorOn(view, 0);
    // With two items only indices 0 and 1 exist, so 2 selects nothing and the indicator hides.
    // Selecting 1 afterwards brings it back.
    view.setSelectedIndex(2);   // a release the bar does not offer
    QTRY_VERIFY(!view.indicator()->isVisible());
    view.setSelectedIndex(1);
    verifyIndicatorOn(view, 1);
}

void TestNavigation::topModeLaysItemsInARow()
{
    Frame f(4);
    f.view.setSelectedIndex(2);
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    // The mode is switched after the window is shown, so a live view must lay its items out again
    // in one row.
    f.view.setDisplayMode(PaneDisplayMode::Top);
    QCOMPARE(f.view.effectiveDisplayMode(), PaneDisplayMode::Top);
    QTRY_VERIFY(f.view.itemWidget(1)->isVisible());
    QTRY_VERIFY(f.view.itemWidget(1)->mapTo(&f.view, QPoint()).x() > f.view.itemWidget(0)->mapTo(&f.view, QPoint()).x());
    QCOMPARE(f.view.itemWidget(1)->mapTo(&f.view, QPoint()).y(), f.view.itemWidget(0)->mapTo(&f.view, QPoint()).y());
    verifyIndicatorOn(f.view, 2);
    // In top mode the indicator lies under the item and so is wider than tall. Back in Open mode
    // it sits beside the item and is taller than wide.
    QVERIFY(f.view.indicator()->width() > f.view.indicator()->height());
    // Content lies below the bar.
    QWidget* pane = f.view.indicator()->parentWidget();
    QTRY_VERIFY(f.view.findChild<QWidget*>(QStringLiteral("navigationContent"))->mapTo(&f.view, QPoint()).y()
                >= pane->mapTo(&f.view, QPoint()).y() + pane->height());

    f.view.setDisplayMode(PaneDisplayMode::Open);
    verifyIndicatorOn(f.view, 2);
    QVERIFY(f.view.indicator()->height() > f.view.indicator()->width());
}

void TestNavigation::topItemsShowTheirWholeTitle()
{
    // Titles whose advance is not a whole pixel: a width rounded down elided them.
    const QStringList titles{QStringLiteral("客户端: 2.5.3"), QStringLiteral("客户端: 2.4.3"), QStringLiteral("客户端: 3.4.3"),
                             QStringLiteral("客户端: 3.3.5"), QStringLiteral("Client: 2.5.3"), QStringLiteral("Client: 1.14.2")};
    NavigationView view;
    view.setDisplayMode(PaneDisplayMode::Top);
    QList<PaneItem> items;
    for (const QString& title : titles)
        items << PaneItem::item(title, QString(), title, [] {});
    view.setItems(items);
    // Each pixel size is checked after a new resize and show; QTRY_COMPARE waits until each item's
    // width matches its size hint under the new font.
    for (int pixels : {13, 14, 15}) {
        for (int i = 0; i < titles.size(); ++i) {
            QWidget* item = view.itemWidget(i);
            QFont font = item->font();
            font.setPixelSize(pixels);
            item->setFont(font);
        }
        view.resize(1400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < titles.size(); ++i) {
            QWidget* item = view.itemWidget(i);
            QTRY_COMPARE(item->width(), item->sizeHint().width());
            // The painted title: the item less its 12 px margins on either side.
            QCOMPARE(item->fontMetrics().elidedText(titles.at(i), Qt::ElideRight, item->width() - 24), titles.at(i));
        }
    }
}

void TestNavigation::autoModeFollowsTheWidth()
{
    // Under Auto with three items, the Frame's 1200 px width resolves to Open, and 800 px resolves
    // to Compact with a 48 px pane.
    Frame f(3);
    f.view.setDisplayMode(PaneDisplayMode::Auto);
    f.view.setSelectedIndex(1);
    f.view.show();
    QCOMPARE(f.view.effectiveDisplayMode(), PaneDisplayMode::Open);
    f.view.resize(800, 600);
    QTRY_COMPARE(f.view.effectiveDisplayMode(), PaneDisplayMode::Compact);
    QTRY_COMPARE(f.view.indicator()->parentWidget()->width(), 48);
    // In the compact pane the test expects the item to carry a tooltip.
    QVERIFY(!f.view.itemWidget(1)->toolTip().isEmpty());
    verifyIndicatorOn(f.view, 1);
}

void TestNavigation::replacingItemsDropsOldBodies()
{
    NavigationView view;
    PaneItem first = PaneItem::item(QStringLiteral("a"), {}, QStringLiteral("a"));
    first.body = body(QStringLiteral("a"));
    // QPointer clears itself when its widget is destroyed, which is how the test sees that
    // setItems with a new list drops the old list's bodies.
    QPointer<QWidget> oldBody = first.body;
    view.setItems({first});
    PaneItem second = PaneItem::item(QStringLiteral("b"), {}, QStringLiteral("b"));
    second.body = body(QStringLiteral("b"));
    view.setItems({second});
    QTRY_VERIFY(oldBody.isNull());
    view.setSelectedIndex(0);
    QCOMPARE(view.currentContent()->objectName(), QStringLiteral("b"));
}

void TestNavigation::appBarAndPaneWidth()
{
    Frame f(2);
    // isVisibleTo checks against the unshown view; the app bar stays hidden until setAppBar gives
    // it content.
    QVERIFY(!f.view.appBar()->isVisibleTo(&f.view));
    auto* title = new QLabel(QStringLiteral("Zorvu - V1.0.0 - 公益测试版"));
    auto* actions = new QLabel(QStringLiteral("buttons"));
    f.view.setAppBar(title, actions);
    f.view.setOpenPaneWidth(150);
    f.view.show();
    QVERIFY(f.view.appBar()->isVisible());
    QCOMPARE(f.view.appBar()->height(), NavigationView::kAppBarHeight);
    // The actions widget is expected to the right of the title.
    QTRY_VERIFY(actions->x() > title->x());
    QCOMPARE(f.view.indicator()->parentWidget()->width(), 150);
}

void TestNavigation::aTitleCutShortHasItsWholeTextAsTip()
{
    const QString title = QStringLiteral("客户端显示当前版本正确的装备属性与物品信息");
    NavigationView view;
    view.setDisplayMode(PaneDisplayMode::Open);
    view.setItems({PaneItem::item(title, QStringLiteral("home"), QStringLiteral("/long")),
                   PaneItem::item(QStringLiteral("设置"), QStringLiteral("settings"), QStringLiteral("/settings"))});
    // A 150 px pane is too narrow for the long title, so its item carries the whole title as
    // tooltip while the short one has none. Widening the pane to 900 px clears the tip.
    view.setOpenPaneWidth(150);
    view.resize(1200, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // No paint needed: the tip follows the item's width.
    QTRY_VERIFY(view.itemWidget(0)->toolTip().contains(title));
    QVERIFY(view.itemWidget(1)->toolTip().isEmpty());

    view.setOpenPaneWidth(900);
    QTRY_VERIFY(view.itemWidget(0)->toolTip().isEmpty());
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
