// Controls whose owner decides what they show: the three-state check box, the owner's radio
// button, and the tree with tick propagation and lazy items.
#include "manual_timer_source.h"
#include "ui/buttons.h"
#include "ui/combo_box.h"
#include "ui/progress_ring.h"
#include "ui/tree_view.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace std::chrono_literals;

// Registers std::optional<bool> with the meta-type system; here it carries tick values, with an
// empty optional meaning indeterminate.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestChoiceControls : public QObject {
    Q_OBJECT

private slots:
    void threeStateBoxProposesAndShowsTheOwnersValue_data()
    {
        QTest::addColumn<int>("shown"); // 0 unticked, 1 ticked, 2 indeterminate
        QTest::addColumn<int>("proposed"); // same, 2 for none
        QTest::newRow("unticked proposes ticked") << 0 << 1;
        QTest::newRow("ticked proposes unticked") << 1 << 0;
        QTest::newRow("indeterminate proposes none") << 2 << 2;
    }
    void threeStateBoxProposesAndShowsTheOwnersValue()
    {
        QFETCH(int, shown);
        QFETCH(int, proposed);
        // toValue maps 2 to an empty optional and 0 or 1 to false or true. For example, shown 0
        // becomes false and its proposal 1 becomes true.
        auto toValue = [](int v) { return v == 2 ? std::optional<bool>() : std::optional<bool>(v == 1); };
        CheckBox box(QStringLiteral("Three"));
        box.setThreeState(true);
        box.setValue(toValue(shown));
        QList<std::optional<bool>> reports;
        connect(&box, &CheckBox::proposed, this, [&](std::optional<bool> v) { reports << v; });
        box.resize(box.sizeHint());
        // The click lands 10 pixels from the left edge, halfway down the box sized to its hint.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(10, box.height() / 2));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0], toValue(proposed));
        // The box waits for its owner.
        QCOMPARE(box.value(), toValue(shown));
    }

    // Without three states the box changes its own value on a click, unlike the three-state case
    // where the owner decides.
    void twoStateBoxFlipsItself()
    {
        CheckBox box(QStringLiteral("Two"));
        box.resize(box.sizeHint());
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(10, box.height() / 2));
        QCOMPARE(box.value(), std::optional<bool>(true));
    }

    // A click on an unchecked radio emits chosen but leaves it unchecked until the owner sets it.
    // Once checked, a click emits nothing and changes nothing.
    void radioButtonAsksOnlyWhenOff()
    {
        ChoiceRadioButton radio(QStringLiteral("One"));
        QSignalSpy chosen(&radio, &ChoiceRadioButton::chosen);
        radio.resize(radio.sizeHint());
        radio.click();
        QCOMPARE(chosen.count(), 1);
        QVERIFY(!radio.isChecked()); // the owner has not set it yet
        radio.setChecked(true);
        radio.click();
        QCOMPARE(chosen.count(), 1);
        QVERIFY(radio.isChecked()); // turning off does nothing
    }

    void headerSitsAboveItsControl()
    {
        auto* control = new QLabel(QStringLiteral("x"));
        // withHeader wraps the control in a new widget, owned here by unique_ptr; headerOf later
        // finds the header label from the control alone.
        std::unique_ptr<QWidget> box(withHeader(QStringLiteral("Header"), control));
        box->show();
        QLabel* header = headerOf(control);
        QVERIFY(header);
        QCOMPARE(header->text(), QStringLiteral("Header"));
        // bottom() < top() leaves no shared row, so the header is strictly above the control.
        QVERIFY(header->geometry().bottom() < control->geometry().top());
    }

    void ticksPropagateDownAndUp()
    {
        TreeView tree;
        tree.setMultipleSelection(true);
        auto* root = tree.addItem(nullptr, QStringLiteral("Root"), QStringLiteral("root"));
        auto* mid = tree.addItem(root, QStringLiteral("Mid"), QStringLiteral("mid"));
        auto* a = tree.addItem(mid, QStringLiteral("A"), QStringLiteral("a"), true);
        auto* b = tree.addItem(mid, QStringLiteral("B"), QStringLiteral("b"));
        auto* c = tree.addItem(root, QStringLiteral("C"), QStringLiteral("c"));
        // Only A starts ticked, so Mid (A ticked, B not) and Root above it are both indeterminate;
        // both parents are also expanded.
        QCOMPARE(TreeView::tickOf(mid), std::optional<bool>());
        QCOMPARE(TreeView::tickOf(root), std::optional<bool>());
        QVERIFY(root->isExpanded() && mid->isExpanded());

        // Ticking a parent ticks every item beneath it, and selectedValues then lists all five
        // values in tree order.
        tree.setTicked(root, true);
        for (auto* item : {root, mid, a, b, c})
            QCOMPARE(TreeView::tickOf(item), std::optional<bool>(true));
        QCOMPARE(tree.selectedValues(), QStringList({"root", "mid", "a", "b", "c"}));

        // One unticked leaf makes its parent and Root mixed again. Once A and C are unticked too,
        // no item below Root is ticked and Root reads false.
        tree.setTicked(b, false);
        QCOMPARE(TreeView::tickOf(mid), std::optional<bool>());
        QCOMPARE(TreeView::tickOf(root), std::optional<bool>());
        tree.setTicked(a, false);
        tree.setTicked(c, false);
        QCOMPARE(TreeView::tickOf(root), std::optional<bool>(false));
    }

    void lazyItemWaitsForItsHandlerOnce()
    {
        test::ManualTimerSource clock;
        // ScopedTimerSource makes TimerSource::current() return the manual clock, so the handler's
        // 2 s delay passes only through advance().
        ScopedTimerSource use(clock);
        TreeView tree;
        int loads = 0;
        auto* lazy = tree.addLazyItem(nullptr, QStringLiteral("Lazy"), QStringLiteral("lazy"),
                                      [&](QTreeWidgetItem* item, std::function<void()> done) {
                                          // If children already exist, the handler finishes at
                                          // once without loading, so loads counts real loads only.
                                          if (item->childCount() > 0)
                                              return done();
                                          ++loads;
                                          // The callback takes the tree as context and is skipped
                                          // if the tree is gone by then.
                                          TimerSource::current().singleShot(2s, &tree, [&tree, item, done] {
                                              for (int i = 1; i <= 2; ++i)
                                                  tree.addItem(item, QString::number(i), QString::number(i));
                                              done();
                                          });
                                      });
        tree.show();
        // Toggling starts the load: the item shows a 12 × 12 loading ring and stays collapsed
        // until done() runs.
        tree.toggle(lazy);
        QVERIFY(tree.isLoading(lazy));
        QCOMPARE(tree.loadingRing(lazy)->size(), QSize(12, 12));
        QVERIFY(!lazy->isExpanded());
        tree.toggle(lazy); // a second toggle while loading starts nothing
        // The load is due at 2000 ms. After 1999 ms nothing has run; the next 1 ms reaches the due
        // time, which advance includes, so the children arrive and the item expands.
        clock.advance(1999ms);
        QCOMPARE(lazy->childCount(), 0);
        clock.advance(1ms);
        QCOMPARE(loads, 1);
        QCOMPARE(lazy->childCount(), 2);
        QVERIFY(lazy->isExpanded());
        QVERIFY(!tree.isLoading(lazy));
        // Collapsing and expanding again keeps the two children and leaves loads at 1.
        tree.toggle(lazy);
        tree.toggle(lazy);
        QVERIFY(lazy->isExpanded());
        QCOMPARE(loads, 1);
        QCOMPARE(lazy->childCount(), 2);
    }

    void arrowOfLazyItemGoesThroughTheHandler()
    {
        TreeView tree;
        std::function<void()> pending;
        auto* lazy = tree.addLazyItem(nullptr, QStringLiteral("Lazy"), QStringLiteral("lazy"),
                                      [&](QTreeWidgetItem*, std::function<void()> done) { pending = done; });
        tree.show();
        // Expanding as the arrow does is held back: the item stays collapsed and loading until the
        // handler's done callback, captured in pending, is called.
        tree.expandItem(lazy); // as the arrow does
        QVERIFY(!lazy->isExpanded());
        QVERIFY(tree.isLoading(lazy));
        QVERIFY(pending);
        pending();
        QVERIFY(lazy->isExpanded());
    }
};

QTEST_MAIN(TestChoiceControls)
#include "tst_choice_controls.moc"
