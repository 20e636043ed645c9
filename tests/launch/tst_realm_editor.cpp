/*
 * Drives the realm address card through its widgets and checks what ends up in the settings Store
 * and how often the card's change callback fires. The remark helpers are tested first as pure
 * functions over data rows. The widget tests then build a fresh card in a shown window with
 * makeCard. Each one clicks the action button to start editing and clicks it again to save, and
 * finds the dialogs that open by object name through openDialog. init clears every family's
 * address and standby-list keys and zeroes the callback count before each test; cleanup destroys
 * the window and clears the web opener, so nothing carries over between tests.
 */
#include "core/l10n/l10n.h"
#include "core/settings/store.h"
#include "launch/realm_list_editor.h"
#include "launch/set_realmlist_page.h"
#include "ui/content_dialog.h"
#include "ui/web_link.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using Result = ContentDialog::Result;

namespace {

// The open dialog over `window` with this object name, if any.
ContentDialog* openDialog(QWidget* window, const QString& name)
{
    // findChildren searches recursively, so a dialog parented anywhere under the window is found.
    // More than one dialog may share a name, so only one that reports isOpen is returned, and the
    // first such match wins.
    for (ContentDialog* dialog : window->findChildren<ContentDialog*>(name)) {
        if (dialog->isOpen())
            return dialog;
    }
    // Returning nullptr lets callers assert in either direction: QVERIFY(openDialog(...)) when a
    // question must appear, and QVERIFY(!openDialog(...)) when it must not.
    return nullptr;
}

} // namespace

// Registers the level enum as a metatype so addColumn and QFETCH in familiesKeepTheirOwnSettings
// can carry it in a data column.
Q_DECLARE_METATYPE(RealmListFamily::Level)

class TestRealmEditor : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function, and before every data row of a data-driven
    // test. It calls cleanup after each one.
    void init();
    void cleanup();

    // Each _data function fills the table that its same-named test then reads row by row with
    // QFETCH.
    void removeRemark_data();
    void removeRemark();
    void remarks_data();
    void remarks();

    void saveCallsBackOnlyOnRealChange();
    void typedAddressIsSavedCleanAndOffered();
    void noQuestionWhenAnEntryHoldsTheAddress();
    void remarkSetThenCleared();
    void remarkDialogCancelledChangesNothing();
    void deleteEntries();
    void familiesKeepTheirOwnSettings_data();
    void familiesKeepTheirOwnSettings();
    void documentationLinkOpensTheGettingStartedPage();

private:
    // A shown card in a window, so dialogs have a window to cover.
    SetRealmlistPage* makeCard(const RealmListFamily& family = RealmListFamily::level60());
    // These lookups search the whole window by object name, whatever the nesting. They go through
    // m_window, so makeCard must have run first.
    QLineEdit* plainEdit() const { return m_window->findChild<QLineEdit*>("realmAddressEdit"); }
    QLineEdit* comboEdit() const { return m_window->findChild<QLineEdit*>("realmComboEdit"); }
    QPushButton* actionButton() const { return m_window->findChild<QPushButton*>("realmActionButton"); }
    // The label is dereferenced without a check, so the card must always create realmAddressLabel.
    QString shownAddress() const { return m_window->findChild<QLabel*>("realmAddressLabel")->text(); }
    // Opens the combo's list and clicks the row's button ("realmEntry", "realmEntryEdit", ...).
    bool clickListButton(const QString& kind, int row);

    // Owns the top-level window. The card and its dialogs are children of it, so resetting this
    // pointer deletes all of them through Qt's parent ownership.
    std::unique_ptr<QWidget> m_window;
    // Non-owning pointer to the card inside m_window. It is cleared in cleanup together with the
    // window.
    SetRealmlistPage* m_card = nullptr;
    // Counts calls of the callback passed to the card. Tests compare it to the number of real
    // address changes they expect.
    int m_changes = 0;
};

void TestRealmEditor::init()
{
    // Removes the address and standby-list keys of all three families, so no stored value from an
    // earlier test reaches the next card. Tests that need stored values set them before makeCard,
    // because the card reads them when it is built, as saveCallsBackOnlyOnRealChange shows.
    Store store = Store::getInstance();
    for (StoreKeys key : {StoreKeys::realmlist, StoreKeys::realmlistStandbyList, StoreKeys::realmlist70,
                          StoreKeys::realmlistStandbyList70, StoreKeys::realmlist80, StoreKeys::realmlistStandbyList80})
        store.remove(key);
    // Reset per test, since every test counts callbacks from zero.
    m_changes = 0;
}

void TestRealmEditor::cleanup()
{
    // Deleting the window takes the card and any dialogs with it, and m_card is nulled so it never
    // points at a deleted card.
    m_window.reset();
    m_card = nullptr;
    // Clears the recording opener that documentationLinkOpensTheGettingStartedPage installs, so
    // later tests do not write into its dead local list.
    setWebOpener(nullptr);
}

SetRealmlistPage* TestRealmEditor::makeCard(const RealmListFamily& family)
{
    // A new window for each card. Its 900 by 400 size gives the dialogs a window to cover, with
    // the card filling the top 120 pixels.
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 400);
    // The callback only counts. Which actions reach it is decided entirely by the card, and that
    // is exactly what the tests pin down.
    m_card = new SetRealmlistPage(family, [this] { ++m_changes; }, m_window.get());
    m_card->setGeometry(0, 0, 900, 120);
    // The window must be shown, because isVisible is false for every widget in a hidden window and
    // the tests tell the plain box from the combo by visibility.
    m_window->show();
    return m_card;
}

bool TestRealmEditor::clickListButton(const QString& kind, int row)
{
    // Returns false instead of asserting, so the QVERIFY at the call site reports which click
    // failed.
    auto* combo = m_window->findChild<RealmAddressCombo*>("realmAddressCombo");
    // The combo is visible only while editing with a non-empty standby list. In other states there
    // is no list to open.
    if (!combo || !combo->isVisible())
        return false;
    // The list's row buttons exist only once it is open, so it is opened before searching.
    combo->openList();
    QWidget* list = combo->listWidget();
    // Row buttons are named kind_row. For example, kind realmEntryDelete and row 0 give
    // realmEntryDelete_0. A null list widget yields no button and so false.
    auto* button = list ? list->findChild<QAbstractButton*>(QStringLiteral("%1_%2").arg(kind).arg(row)) : nullptr;
    if (!button)
        return false;
    // click() runs the button's handlers at once, so any dialog it opens can be found straight
    // after this returns.
    button->click();
    return true;
}

void TestRealmEditor::removeRemark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");

    // The rows pin the cleaning rules. All blanks and line ends are removed. A leading set
    // realmlist command is dropped in all-upper or all-lower form, with surrounding quotes. Only a
    // bracketed remark at the very start goes.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("bare host and port") << "logon.example.test:3724" << "logon.example.test:3724";
    QTest::newRow("command line, upper") << "SET realmlist logon.example.test" << "logon.example.test";
    QTest::newRow("command line, lower, quoted") << "set realmlist \"logon.example.test\"" << "logon.example.test";
    QTest::newRow("command word in capitals") << "SETREALMLIST 'host'" << "host";
    // Mixed case is not taken as the command word, so only the blank is removed: 'SetRealmlist
    // host' becomes 'SetRealmlisthost'.
    QTest::newRow("other case mixtures stay") << "SetRealmlist host" << "SetRealmlisthost";
    QTest::newRow("remark in front") << "(home) 1.2.3.4" << "1.2.3.4";
    QTest::newRow("cleared remark") << "() 1.2.3.4" << "1.2.3.4";
    QTest::newRow("remark and command") << "(eu) SET realmlist \"1.2.3.4\"" << "1.2.3.4";
    QTest::newRow("only the first remark goes") << "(a)(b) 1.2.3.4" << "(b)1.2.3.4";
    QTest::newRow("a bracket not in front stays") << "1.2.3.4 (home)" << "1.2.3.4(home)";
    // Without a closing bracket there is no remark, so the text is kept apart from the blank.
    QTest::newRow("an unclosed bracket stays") << "(home 1.2.3.4" << "(home1.2.3.4";
    QTest::newRow("nothing but a remark") << "(home)" << "";
    QTest::newRow("line ends and blanks anywhere") << " 1.2. 3.4\r\n" << "1.2.3.4";
}

void TestRealmEditor::removeRemark()
{
    QFETCH(QString, text);
    QFETCH(QString, clean);
    // _removeRemark is the same cleaning the card applies to typed and picked addresses before
    // storing them.
    QCOMPARE(_removeRemark(text), clean);
}

void TestRealmEditor::remarks_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("remarkBack"); // what the remark dialog shows for the result

    // entryWithRemark puts the remark in brackets plus a blank in front of the entry, replacing
    // any remark already there. remarkOfEntry reads it back without the brackets.
    QTest::newRow("bare entry gets a remark") << "home" << "1.2.3.4" << "(home) 1.2.3.4" << "home";
    QTest::newRow("remark replaced") << "work" << "(home) 1.2.3.4" << "(work) 1.2.3.4" << "work";
    QTest::newRow("remark cleared") << "" << "(home) 1.2.3.4" << "() 1.2.3.4" << "";
    QTest::newRow("a closing bracket cannot end the remark early")
        << "a)b c" << "1.2.3.4" << "(ab c) 1.2.3.4" << "ab c";
    QTest::newRow("an opening bracket is harmless") << "(x" << "1.2.3.4" << "((x) 1.2.3.4" << "(x";
}

void TestRealmEditor::remarks()
{
    QFETCH(QString, remark);
    QFETCH(QString, entry);
    QFETCH(QString, result);
    QFETCH(QString, remarkBack);

    // For every row, making an entry, reading its remark back and cleaning it must agree.
    const QString made = entryWithRemark(remark, entry);
    QCOMPARE(made, result);
    QCOMPARE(remarkOfEntry(made), remarkBack);
    // Whatever the remark, the entry still cleans to its address.
    QCOMPARE(_removeRemark(made), QStringLiteral("1.2.3.4"));
}

void TestRealmEditor::saveCallsBackOnlyOnRealChange()
{
    // The address and a one-entry list are stored before the card is built, so editing opens the
    // combo rather than the plain box.
    Store::getInstance().setString(StoreKeys::realmlist, "old.example.test");
    Store::getInstance().setStringList(StoreKeys::realmlistStandbyList, {"old.example.test"});
    makeCard();
    QCOMPARE(shownAddress(), "old.example.test");

    // Unchanged apart from what cleaning removes: no callback.
    actionButton()->click();
    // The first click enters editing. Because the list is not empty, the combo's edit is the one
    // shown.
    QVERIFY(comboEdit()->isVisible());
    comboEdit()->setText("SET realmlist old.example.test");
    // setText never emits editingFinished, so the signal is emitted by hand to commit the text as
    // a user leaving the field would.
    emit comboEdit()->editingFinished();
    // Saving cleans 'SET realmlist old.example.test' to 'old.example.test'. That equals the stored
    // address, so m_changes stays 0.
    actionButton()->click();
    QCOMPARE(m_changes, 0);
    QCOMPARE(Store::getInstance().string(StoreKeys::realmlist), "old.example.test");

    // A real change: exactly one callback, after the address is stored.
    actionButton()->click();
    comboEdit()->setText("new.example.test");
    emit comboEdit()->editingFinished();
    actionButton()->click();
    QCOMPARE(m_changes, 1);
    QCOMPARE(Store::getInstance().string(StoreKeys::realmlist), "new.example.test");
    QCOMPARE(shownAddress(), "new.example.test");
    // new.example.test matches no list entry, so saving asks whether to add it.
    ContentDialog* ask = openDialog(m_window.get(), "realmAddDialog");
    QVERIFY(ask);
    // The question is closed so it does not stay open over the next steps.
    ask->done(Result::Close);

    // Saving again without touching it is no change.
    actionButton()->click();
    actionButton()->click();
    QCOMPARE(m_changes, 1);
}

void TestRealmEditor::typedAddressIsSavedCleanAndOffered()
{
    makeCard();
    // The placeholder the card shows when no address is stored.
    QCOMPARE(shownAddress(), QStringLiteral("- 地址未设置 -"));
    actionButton()->click();
    // While editing, the action button reads Save. After the save below it switches back to the
    // settings text.
    QCOMPARE(actionButton()->text(), S::current().Save());
    // No standby list yet: the plain box.
    QVERIFY(plainEdit()->isVisible());
    // Typed key by key into the plain box, quotes and command word included, to show that saving
    // cleans them.
    QTest::keyClicks(plainEdit(), "SET realmlist \"logon.example.test\"");
    actionButton()->click();

    // Stored cleaned, and one callback follows because the address went from nothing to a value.
    QCOMPARE(Store::getInstance().string(StoreKeys::realmlist), "logon.example.test");
    QCOMPARE(m_changes, 1);
    QCOMPARE(shownAddress(), "logon.example.test");
    QCOMPARE(actionButton()->text(), S::current().settings());

    ContentDialog* ask = openDialog(m_window.get(), "realmAddDialog");
    QVERIFY(ask);
    QCOMPARE(ask->button(Result::Primary)->text(), "是");
    QCOMPARE(ask->button(Result::Close)->text(), "否");
    bool questionShown = false;
    // Any label in the dialog may hold the question. The expected text names the cleaned address,
    // not the typed one.
    for (QLabel* label : ask->findChildren<QLabel*>())
        questionShown |= label->text() == QStringLiteral("是否将 logon.example.test 加入常用服务器地址列表");
    QVERIFY(questionShown);
    // Primary appends the cleaned address to the empty standby list.
    ask->button(Result::Primary)->click();
    QCOMPARE(Store::getInstance().stringList(StoreKeys::realmlistStandbyList), QStringList{"logon.example.test"});

    // With a list the combo box takes the place of the plain box.
    actionButton()->click();
    QVERIFY(!plainEdit()->isVisible());
    QVERIFY(comboEdit()->isVisible());
    QCOMPARE(comboEdit()->text(), "logon.example.test");
}

void TestRealmEditor::noQuestionWhenAnEntryHoldsTheAddress()
{
    Store::getInstance().setString(StoreKeys::realmlist, "1.2.3.4");
    Store::getInstance().setStringList(StoreKeys::realmlistStandbyList, {"1.2.3.4", "(eu) 5.6.7.8"});
    makeCard();
    actionButton()->click();
    // Picking the remark entry takes its address alone; the entry keeps its remark.
    QVERIFY(clickListButton("realmEntry", 1));
    QCOMPARE(comboEdit()->text(), "5.6.7.8");
    actionButton()->click();
    QCOMPARE(Store::getInstance().string(StoreKeys::realmlist), "5.6.7.8");
    // The list keeps both entries unchanged, remark included.
    QCOMPARE(Store::getInstance().stringList(StoreKeys::realmlistStandbyList), QStringList({"1.2.3.4", "(eu) 5.6.7.8"}));
    QCOMPARE(m_changes, 1);
    // No add question appears, because an entry already cleans to 5.6.7.8.
    QVERIFY(!openDialog(m_window.get(), "realmAddDialog"));

    // The empty address is asked about too, and "no" leaves the list alone.
    actionButton()->click();
    comboEdit()->clear();
    // Committing the empty text, as in saveCallsBackOnlyOnRealChange.
    emit comboEdit()->editingFinished();
    actionButton()->click();
    // An empty address is stored as an empty string, not refused.
    QCOMPARE(Store::getInstance().string(StoreKeys::realmlist), "");
    ContentDialog* ask = openDialog(m_window.get(), "realmAddDialog");
    QVERIFY(ask);
    // No entry cleans to the empty string, so the question appears. Close declines it and both
    // entries stay.
    ask->button(Result::Close)->click();
    QCOMPARE(Store::getInstance().stringList(StoreKeys::realmlistStandbyList).size(), 2);
}

void TestRealmEditor::remarkSetThenCleared()
{
    Store::getInstance().setString(StoreKeys::realmlist, "1.2.3.4");
    // The current address is the second entry, so row 1 is the one edited.
    Store::getInstance().setStringList(StoreKeys::realmlistStandbyList, {"9.9.9.9", "1.2.3.4"});
    makeCard();
    actionButton()->click();

    // The edit button of row 1 opens the remark dialog for that entry.
    QVERIFY(clickListButton("realmEntryEdit", 1));
    ContentDialog* dialog = openDialog(m_window.get(), "realmRemarkDialog");
    QVERIFY(dialog);
    auto* input = dialog->findChild<QLineEdit*>("realmRemarkEdit");
    QVERIFY(input);
    // An entry without a remark opens with an empty field.
    QCOMPARE(input->text(), "");
    QTest::keyClicks(input, "home");
    dialog->button(Result::Primary)->click();
    // Only row 1 changes, gaining '(home) ' in front. Row 0 is untouched.
    QCOMPARE(Store::getInstance().stringList(StoreKeys::realmlistStandbyList), QStringList({"9.9.9.9", "(home) 1.2.3.4"}));

    // The dialog shows the remark it edits; emptying it leaves the brackets.
    QVERIFY(clickListButton("realmEntryEdit", 1));
    dialog = openDialog(m_window.get(), "realmRemarkDialog");
    QVERIFY(dialog);
    input = dialog->findChild<QLineEdit*>("realmRemarkEdit");
    QCOMPARE(input->text(), "home");
    input->clear();
    dialog->button(Result::Primary)->click();
    // The emptied remark is stored as '() ', which _removeRemark still strips to the address.
    QCOMPARE(Store::getInstance().stringList(StoreKeys::realmlistStandbyList), QStringList({"9.9.9.9", "() 1.2.3.4"}));
    // Remark edits never touch the address nor call back.
    QCOMPARE(Store::getInstance().string(StoreKeys::realmlist), "1.2.3.4");
    QCOMPARE(m_changes, 0);
    auto* combo = m_window->findChild<RealmAddressCombo*>("realmAddressCombo");
    // Confirming a remark leaves the combo's list closed.
    QVERIFY(!combo->isListOpen());
}

void TestRealmEditor::remarkDialogCancelledChangesNothing()
{
    Store::getInstance().setString(StoreKeys::realmlist, "1.2.3.4");
    Store::getInstance().setStringList(StoreKeys::realmlistStandbyList, {"(home) 1.2.3.4"});
    makeCard();
    actionButton()->click();
    QVERIFY(clickListButton("realmEntryEdit", 0));
    ContentDialog* dialog = openDialog(m_window.get(), "realmRemarkDialog");
    QVERIFY(dialog);
    // The remark dialog's Close button is labelled with the cancel text.
    QCOMPARE(dialog->button(Result::Close)->text(), S::current().Cancel());
    QTest::keyClicks(dialog->findChild<QLineEdit*>("realmRemarkEdit"), "work");
    // Text was typed, but Close discards it, so the stored entry keeps 'home'.
    dialog->button(Result::Close)->click();
    QCOMPARE(Store::getInstance().stringList(StoreKeys::realmlistStandbyList), QStringList{"(home) 1.2.3.4"});
}

void TestRealmEditor::deleteEntries()
{
    Store::getInstance().setString(StoreKeys::realmlist, "1.2.3.4");
    Store::getInstance().setStringList(StoreKeys::realmlistStandbyList,
                                       {"(eu) 1.2.3.4", "1.2.3.4", "(x) 5.6.7.8", "9.9.9.9"});
    makeCard();
    actionButton()->click();
    // These lambdas reread the Store on every call, so each check sees the latest writes.
    auto list = [] { return Store::getInstance().stringList(StoreKeys::realmlistStandbyList); };
    auto address = [] { return Store::getInstance().string(StoreKeys::realmlist); };

    // A remark entry never equals the clean address: the address stays.
    QVERIFY(clickListButton("realmEntryDelete", 0));
    ContentDialog* dialog = openDialog(m_window.get(), "realmDeleteDialog");
    QVERIFY(dialog);
    bool asked = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        asked |= label->text() == QStringLiteral("确认删除地址 [(eu) 1.2.3.4] 么?");
    QVERIFY(asked);
    QCOMPARE(dialog->button(Result::Primary)->text(), S::current().Delete());
    dialog->button(Result::Primary)->click();
    QCOMPARE(list(), QStringList({"1.2.3.4", "(x) 5.6.7.8", "9.9.9.9"}));
    QCOMPARE(address(), "1.2.3.4");

    // Cancel keeps everything.
    QVERIFY(clickListButton("realmEntryDelete", 0));
    // Close cancels the delete, so three entries remain.
    openDialog(m_window.get(), "realmDeleteDialog")->button(Result::Close)->click();
    QCOMPARE(list().size(), 3);

    // The current entry: the first remaining one, cleaned, becomes the address.
    QVERIFY(clickListButton("realmEntryDelete", 0));
    openDialog(m_window.get(), "realmDeleteDialog")->button(Result::Primary)->click();
    QCOMPARE(list(), QStringList({"(x) 5.6.7.8", "9.9.9.9"}));
    QCOMPARE(address(), "5.6.7.8");
    // The open edit follows the new address.
    QCOMPARE(comboEdit()->text(), "5.6.7.8");

    // Down to nothing: the address empties and the plain box comes back.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(clickListButton("realmEntryDelete", 0));
        openDialog(m_window.get(), "realmDeleteDialog")->button(Result::Primary)->click();
    }
    QCOMPARE(list(), QStringList());
    QCOMPARE(address(), "5.6.7.8"); // the last entry was a remark entry
    // With the list empty, the plain box replaces the combo while editing goes on.
    QVERIFY(plainEdit()->isVisible());
    // Deleting never calls back; the save after it does, as the address differs from the one
    // noted when editing began.
    QCOMPARE(m_changes, 0);
    actionButton()->click();
    QCOMPARE(m_changes, 1);
}

void TestRealmEditor::familiesKeepTheirOwnSettings_data()
{
    QTest::addColumn<RealmListFamily::Level>("level");
    // Store keys travel as int and are turned back into keys with StoreKeys(...) in the test.
    QTest::addColumn<int>("addressKey");
    QTest::addColumn<int>("listKey");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("cancel");
    // Tells whether the card's help row carries a tooltip for this family.
    QTest::addColumn<bool>("help");

    QTest::newRow("level 60") << RealmListFamily::Level::L60 << int(StoreKeys::realmlist)
                              << int(StoreKeys::realmlistStandbyList) << S::current().Delete() << S::current().Cancel()
                              << true;
    // The level 70 row gives the delete text as a literal and the level 80 row gives the cancel
    // text as a literal. The other button text comes from the current strings in each case.
    QTest::newRow("level 70") << RealmListFamily::Level::L70 << int(StoreKeys::realmlist70)
                              << int(StoreKeys::realmlistStandbyList70) << QStringLiteral("删除") << S::current().Cancel()
                              << true;
    QTest::newRow("level 80") << RealmListFamily::Level::L80 << int(StoreKeys::realmlist80)
                              << int(StoreKeys::realmlistStandbyList80) << S::current().Delete() << QStringLiteral("取消")
                              << false;
}

void TestRealmEditor::familiesKeepTheirOwnSettings()
{
    QFETCH(RealmListFamily::Level, level);
    QFETCH(int, addressKey);
    QFETCH(int, listKey);
    QFETCH(QString, confirm);
    QFETCH(QString, cancel);
    QFETCH(bool, help);

    // Maps the data-row level to the matching family factory. Any level other than L60 or L70
    // falls through to level80.
    const RealmListFamily family = level == RealmListFamily::Level::L60 ? RealmListFamily::level60()
                                 : level == RealmListFamily::Level::L70 ? RealmListFamily::level70()
                                                                         : RealmListFamily::level80();
    makeCard(family);
    actionButton()->click();
    // The address is typed with a remark. Saving stores 'host.example.test', and Primary on the
    // add question puts the same cleaned address in the list.
    QTest::keyClicks(plainEdit(), "(x) host.example.test");
    actionButton()->click();
    openDialog(m_window.get(), "realmAddDialog")->button(Result::Primary)->click();

    const QList<StoreKeys> all{StoreKeys::realmlist, StoreKeys::realmlist70, StoreKeys::realmlist80};
    const QList<StoreKeys> lists{StoreKeys::realmlistStandbyList, StoreKeys::realmlistStandbyList70,
                                 StoreKeys::realmlistStandbyList80};
    // has_value separates a key never written from one holding an empty value. Since init removed
    // every key, only this family's address and list keys may exist.
    for (StoreKeys key : all)
        QCOMPARE(Store::getInstance().getString(key).has_value(), int(key) == addressKey);
    for (StoreKeys key : lists)
        QCOMPARE(Store::getInstance().getStringList(key).has_value(), int(key) == listKey);
    QCOMPARE(Store::getInstance().string(StoreKeys(addressKey)), "host.example.test");
    QCOMPARE(Store::getInstance().stringList(StoreKeys(listKey)), QStringList{"host.example.test"});

    // One list entry now exists, so reopening editing shows the combo and its row 0 delete button.
    actionButton()->click();
    QVERIFY(clickListButton("realmEntryDelete", 0));
    ContentDialog* dialog = openDialog(m_window.get(), "realmDeleteDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->button(Result::Primary)->text(), confirm);
    QCOMPARE(dialog->button(Result::Close)->text(), cancel);
    // The dialog is closed through done without clicking, so nothing is deleted.
    dialog->done(Result::Close);

    const QString tip = m_window->findChild<QWidget*>("realmHelpRow")->toolTip();
    // Only the level 80 row expects no help tooltip.
    QCOMPARE(!tip.isEmpty(), help);
}

void TestRealmEditor::documentationLinkOpensTheGettingStartedPage()
{
    QList<QUrl> opened;
    // Records each requested URL instead of opening it. cleanup clears this opener before the
    // captured list goes away.
    setWebOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    makeCard();
    // The click goes through the opener once.
    m_window->findChild<QPushButton*>("realmDocumentationLink")->click();
    QCOMPARE(opened.size(), 1);
    // FullyEncoded keeps non-ASCII path characters percent-encoded, which is the form
    // documentationAddress returns.
    QCOMPARE(opened.first().toString(QUrl::FullyEncoded), SetRealmlistPage::documentationAddress());
    QVERIFY(opened.first().toString(QUrl::FullyEncoded)
                .endsWith(QStringLiteral("/doc/%E7%AB%8B%E5%8D%B3%E5%BC%80%E5%A7%8B.html")));
    // Checks that the base address and the doc path are joined with a single slash.
    QVERIFY(!opened.first().toString().contains(QStringLiteral("//doc")));
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include is required because the
// Q_OBJECT test class lives in this .cpp.
QTEST_MAIN(TestRealmEditor)
#include "tst_realm_editor.moc"
