// The toggle button group (several choices or one, the order of choosing) and the
// searchable multi-select (filtering, picking and removing by position, its no-match line).

#include "core/l10n/l10n.h"
#include "ui/buttons.h"
#include "ui/multi_select_box.h"
#include "ui/text_box.h"
#include "ui/toggle_button_group.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorvu;

// Registers Choice with Qt's meta-type system so that QTest::addColumn<ToggleButtonGroup::Choice>
// and QFETCH can store it in a data row and read it back.
Q_DECLARE_METATYPE(ToggleButtonGroup::Choice)

namespace {

// Reads each button's checked flag in position order, so one QCOMPARE can check the whole group's
// visible state against an expected list.
QList<bool> checkedStates(const ToggleButtonGroup& group)
{
    QList<bool> states;
    for (int i = 0; i < group.count(); ++i)
        states << group.button(i)->isChecked();
    return states;
}

// Clicks the centre of the row's visual rect on the viewport, because item views take their mouse
// events there. The row must be laid out and shown, or its rect is empty and the click misses.
void clickRow(QListWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Holds only the rows the list currently shows, so after a search it lists the matching options
// and not all of them.
QStringList rowTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Counts only Qt::Checked as ticked, so a partially checked row reads as false.
QList<bool> rowTicks(const QListWidget* list)
{
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// Gives the chip texts in the order pickedLabels() returns them, which the tests expect to be the
// order of picking.
QStringList chipTexts(const MultiSelectBox& box)
{
    QStringList texts;
    for (QLabel* label : box.pickedLabels())
        texts << label->text();
    return texts;
}

} // namespace

// Each private slot runs as one test function. A slot ending in _data supplies the rows for the
// function of the same name.
class TestSelectionControls : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test. It loads the Chinese strings, so the default no-match line is
    // compared against S::current() rather than against a literal.
    void initTestCase() { S::load(QLocale(QLocale::Chinese, QLocale::China)); }

    // Each row says which button positions are pressed in turn, what chosen() must return, and how
    // many times changed must fire. Example, row two: 0 on, 1 on, 2 on, 0 off, 0 on again gives
    // {1, 2, 0}. That is five changes, one for each press.
    void groupKeepsTheOrderOfChoosing_data()
    {
        QTest::addColumn<ToggleButtonGroup::Choice>("choice");
        QTest::addColumn<QList<int>>("presses");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<int>("changes");
        using C = ToggleButtonGroup::Choice;
        QTest::newRow("several, in order pressed") << C::Multiple << QList<int>{2, 0, 3} << QList<int>{2, 0, 3} << 3;
        QTest::newRow("off and on again goes last") << C::Multiple << QList<int>{0, 1, 2, 0, 0} << QList<int>{1, 2, 0} << 5;
        QTest::newRow("all off") << C::Multiple << QList<int>{1, 3, 1, 3} << QList<int>{} << 4;
        // In Single mode, pressing 3 after 1 moves the choice to 3. That takes two changes, not
        // three, since unchecking 1 is part of the same change.
        QTest::newRow("one: the last pressed") << C::Single << QList<int>{1, 3} << QList<int>{3} << 2;
        // Pressing an already chosen button in Single mode neither clears it nor emits changed, so
        // three presses yield a single change.
        QTest::newRow("one: cannot be cleared") << C::Single << QList<int>{2, 2, 2} << QList<int>{2} << 1;
    }
    void groupKeepsTheOrderOfChoosing()
    {
        QFETCH(ToggleButtonGroup::Choice, choice);
        QFETCH(QList<int>, presses);
        QFETCH(QList<int>, chosen);
        QFETCH(int, changes);
        ToggleButtonGroup group(choice);
        group.setNames({"A", "B", "C", "D"});
        group.resize(400, 100);
        group.show();
        // The spy is made after setNames, so it counts only the changes that come from presses.
        QSignalSpy changed(&group, &ToggleButtonGroup::changed);
        for (int i : presses)
            QTest::mouseClick(group.button(i), Qt::LeftButton);
        QCOMPARE(group.chosen(), chosen);
        QCOMPARE(changed.size(), changes);
        // Builds the expected check flags from chosen: every chosen position checked and the rest
        // unchecked. This ties chosen() to what the buttons show.
        QList<bool> expected(4, false);
        for (int i : chosen)
            expected[i] = true;
        QCOMPARE(checkedStates(group), expected);
    }

    void groupShowsNamesAsWrittenAndTakesAChoice()
    {
        ToggleButtonGroup group;
        group.setNames({"R&D", "<b>粗体</b>", "R&D"});
        QCOMPARE(group.count(), 3);
        // A single '&' in a button text is a mnemonic marker, so the name must come out with the
        // ampersand doubled to show as written. The markup name stays literal text, and the
        // duplicate name still makes a third button.
        QCOMPARE(group.button(0)->text(), "R&&D");
        QCOMPARE(group.button(1)->text(), "<b>粗体</b>");
        QSignalSpy changed(&group, &ToggleButtonGroup::changed);
        // Out of range and repeated positions are left out; the order given is kept.
        group.setChosen({2, 7, -1, 0, 2});
        // With three buttons, 7 and -1 fall out of range and the second 2 repeats, leaving {2, 0}.
        QCOMPARE(group.chosen(), (QList<int>{2, 0}));
        QCOMPARE(checkedStates(group), (QList<bool>{true, false, true}));
        // The whole setChosen call emits changed once, not once per position.
        QCOMPARE(changed.size(), 1);
        group.setChosen({2, 0});
        // Setting the same choice again emits nothing.
        QCOMPARE(changed.size(), 1);

        // New names start with no choice.
        group.setNames({"X", "Y"});
        QCOMPARE(group.chosen(), QList<int>());
        QCOMPARE(checkedStates(group), (QList<bool>{false, false}));
        // Clearing the choice by giving new names counts as a change: the second emission.
        QCOMPARE(changed.size(), 2);

        ToggleButtonGroup single(ToggleButtonGroup::Choice::Single);
        single.setNames({"a", "b", "c"});
        single.setChosen({1, 2});
        // Single mode keeps only the first valid position given, so {1, 2} becomes {1}.
        QCOMPARE(single.chosen(), QList<int>{1});
        QCOMPARE(checkedStates(single), (QList<bool>{false, true, false}));
    }

    void selectFiltersPicksAndRemovesByPosition()
    {
        QWidget window;
        auto* box = new MultiSelectBox(&window);
        box->resize(420, 400);
        window.resize(440, 420);
        window.show();
        // The window must be exposed before rows have real rects that clickRow can hit.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setHint(QStringLiteral("搜索"));
        // Picks are positions, not names. {3} ticks only the second "Bagnon", and the markup name
        // stays a plain row text.
        box->setOptions({"DBM-Core", "Bagnon", "dbm-Raids", "Bagnon", "<b>x</b>"}, {3});
        QCOMPARE(box->searchBox()->placeholderText(), "搜索");
        QCOMPARE(rowTexts(box->optionList()), (QStringList{"DBM-Core", "Bagnon", "dbm-Raids", "Bagnon", "<b>x</b>"}));
        QCOMPARE(rowTicks(box->optionList()), (QList<bool>{false, false, false, true, false}));
        QCOMPARE(chipTexts(*box), QStringList{"Bagnon"});
        // The chip label uses plain text, so a name with markup shows literally.
        QCOMPARE(box->pickedLabels().at(0)->textFormat(), Qt::PlainText);

        QSignalSpy picked(box, &MultiSelectBox::optionPicked);
        QSignalSpy removed(box, &MultiSelectBox::optionRemoved);
        // The other "Bagnon" is another option.
        clickRow(box->optionList(), 1);
        QCOMPARE(picked.size(), 1);
        // The signal argument is the option's position, 1, not its text.
        QCOMPARE(picked.at(0).at(0).toInt(), 1);
        // pickedOptions keeps the order of picking: 3 was picked in setOptions, then 1 by the
        // click.
        QCOMPARE(box->pickedOptions(), (QList<int>{3, 1}));
        QCOMPARE(rowTicks(box->optionList()), (QList<bool>{false, true, false, true, false}));

        // The search narrows by name, whatever the case; a click still means its option.
        QTest::keyClicks(box->searchBox(), QStringLiteral("  DBM"));
        QCOMPARE(box->shownOptions(), (QList<int>{0, 2}));
        QCOMPARE(rowTexts(box->optionList()), (QStringList{"DBM-Core", "dbm-Raids"}));
        QVERIFY(!box->noMatchLabel()->isVisible());
        clickRow(box->optionList(), 1);
        // Row 1 of the narrowed list is option 2, so a click goes through shownOptions to reach
        // its option position.
        QCOMPARE(picked.last().at(0).toInt(), 2);
        QCOMPARE(box->pickedOptions(), (QList<int>{3, 1, 2}));
        // A second click on a picked option removes it.
        clickRow(box->optionList(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 2);

        // Removing through the picked option's button.
        QCOMPARE(box->removeButtons().size(), 2);
        QTest::mouseClick(box->removeButtons().at(0), Qt::LeftButton);
        QCOMPARE(removed.last().at(0).toInt(), 3);
        QCOMPARE(box->pickedOptions(), QList<int>{1});
        QCOMPARE(chipTexts(*box), QStringList{"Bagnon"});

        // Nothing matches: the control's own line, or the one set.
        box->searchBox()->setText(QStringLiteral("WeakAuras"));
        QCOMPARE(box->shownOptions(), QList<int>());
        QVERIFY(!box->optionList()->isVisible());
        QVERIFY(box->noMatchLabel()->isVisible());
        // With no text set, the line comes from the loaded strings, and it must not be empty.
        QCOMPARE(box->noMatchLabel()->text(), S::current().multiSelectNoMatch());
        QVERIFY(!box->noMatchLabel()->text().isEmpty());
        box->setNoMatchText(QStringLiteral("这里空空入也~"));
        QCOMPARE(box->noMatchLabel()->text(), "这里空空入也~");

        // New options clear the search and take their picks.
        box->setOptions({"A", "B"}, {1, 1, 5});
        QCOMPARE(box->searchBox()->text(), QString());
        QCOMPARE(box->pickedOptions(), QList<int>{1});
        QVERIFY(box->optionList()->isVisible());
        // No options at all offers nothing.
        box->setOptions({}, {});
        QCOMPARE(box->optionList()->count(), 0);
        QVERIFY(box->noMatchLabel()->isVisible());
        // Both setOptions calls replaced the picks, yet the counts stay at two picks and two
        // removals. Replacing options emits neither signal.
        QCOMPARE(picked.size(), 2);
        QCOMPARE(removed.size(), 2);
    }

    void selectPicksMoveNothing()
    {
        // What a pick must leave in place: the list under the pointer and whatever follows
        // the box, however many picks there are and however long their names.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The box has no parent here; the layout reparents it and the label to the window.
        auto* box = new MultiSelectBox;
        auto* below = new QLabel(QStringLiteral("below"));
        layout->addWidget(box);
        layout->addWidget(below);
        // The stretch keeps the box and label at the top, so the label's position depends only on
        // the box's height.
        layout->addStretch(1);
        window.resize(420, 500);
        // Twelve long names make six chips too wide for one line at this width. Every pick could
        // therefore grow the box if the row of chips were allowed to wrap.
        QStringList names;
        for (int i = 0; i < 12; ++i)
            names << QStringLiteral("Option number %1 with a rather long folder name").arg(i);
        box->setOptions(names);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int listTop = box->optionList()->y();
        const int belowTop = below->y();
        for (int row = 0; row < 6; ++row) {
            clickRow(box->optionList(), row);
            // Lets any deferred layout run before positions are read, so a move cannot go unseen.
            QCoreApplication::processEvents();
            QCOMPARE(box->optionList()->y(), listTop);
            QCOMPARE(below->y(), belowTop);
        }
        QCOMPARE(box->pickedOptions(), (QList<int>{0, 1, 2, 3, 4, 5}));
        // The newest pick is in sight on the line.
        QLabel* newest = box->pickedLabels().last();
        QTRY_VERIFY(!newest->visibleRegion().isEmpty());
        // A visible region whose bounding rect is the label's whole rect means the newest chip is
        // shown whole, not clipped. QTRY allows for scrolling that happens in the event loop.
        QTRY_COMPARE(newest->visibleRegion().boundingRect(), newest->rect());
        // Removing them all leaves the line's room.
        while (!box->removeButtons().isEmpty())
            QTest::mouseClick(box->removeButtons().first(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(box->pickedOptions(), QList<int>());
        QCOMPARE(box->optionList()->y(), listTop);
        QCOMPARE(below->y(), belowTop);
    }

    // Space on the current row picks option 2. Return on the same row toggles it off again.
    void selectPicksWithTheKeyboard()
    {
        MultiSelectBox box;
        box.setOptions({"A", "B", "C"});
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.optionList()->setCurrentRow(2);
        QTest::keyClick(box.optionList(), Qt::Key_Space);
        QCOMPARE(box.pickedOptions(), QList<int>{2});
        QTest::keyClick(box.optionList(), Qt::Key_Return);
        QCOMPARE(box.pickedOptions(), QList<int>());
    }
};

QTEST_MAIN(TestSelectionControls)
#include "tst_selection_controls.moc"
