/*
 * Widget tests for the boss-key page. Before each test the stored boss keys, hotkeys and
 * hidden-window list are reset, ZvKeyboard::init registers the defaults through a
 * FakeWindowSystem, and a BossBreakerPage is shown in a 1200x800 window. Helpers read the page
 * back as visible cards and restore buttons sorted top to bottom, and windowTitles keeps only the
 * cards below the hidden-list heading. The RecordHotKeyDialog is driven by sending each key step
 * to whichever widget inside it has focus. The tests cover the empty layout, list updates on hide
 * and restore, the modifier drop-downs, key recording, and OK versus Cancel.
 */
#include "app/boss_breaker_page.h"
#include "app/record_hot_key_dialog.h"
#include "app/zv_keyboard.h"
#include "core/settings/store.h"
#include "support/fake_window_system.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/drop_down_button.h"
#include "ui/menu_flyout.h"
#include "boss_keys.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// One step of typing: a key going down or up with the modifiers held at that moment.
struct KeyStep {
    // down false means a release; modifiers are the state as Qt reports it, so pressing Shift
    // itself already carries ShiftModifier.
    bool down = true;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
};

} // namespace

// Registers the step list as a metatype so recorder_data can use it as a QTest column.
Q_DECLARE_METATYPE(QList<KeyStep>)

class TestBossPage : public QObject {
    Q_OBJECT

    FakeWindowSystem* m_fake = nullptr;
    // Owns the page through its layout, so deleting it also deletes m_page.
    QWidget* m_window = nullptr;
    BossBreakerPage* m_page = nullptr;

    // The cards of the page's column from top to bottom, and the plain texts of each.
    QList<QStringList> cardTexts() const
    {
        // findChildren gives no on-screen order, so cards are sorted by their y offset in the
        // scroll area's column. Hidden cards are dropped, and each card contributes the texts of
        // all its labels.
        QWidget* column = m_page->scrollArea()->widget();
        QList<Card*> cards;
        for (Card* card : column->findChildren<Card*>()) {
            if (card->isVisibleTo(column))
                cards << card;
        }
        std::sort(cards.begin(), cards.end(), [column](Card* a, Card* b) {
            return a->mapTo(column, QPoint()).y() < b->mapTo(column, QPoint()).y();
        });
        QList<QStringList> texts;
        for (Card* card : cards) {
            QStringList inCard;
            for (QLabel* label : card->findChildren<QLabel*>())
                inCard << label->text();
            texts << inCard;
        }
        return texts;
    }

    // Restore buttons are found by object name and sorted by y, so index n is the button of the
    // n-th listed window.
    QList<QPushButton*> restoreButtons() const
    {
        QWidget* column = m_page->scrollArea()->widget();
        QList<QPushButton*> buttons;
        for (QPushButton* b : column->findChildren<QPushButton*>(QStringLiteral("restoreWindow"))) {
            if (b->isVisibleTo(column))
                buttons << b;
        }
        std::sort(buttons.begin(), buttons.end(), [column](QPushButton* a, QPushButton* b) {
            return a->mapTo(column, QPoint()).y() < b->mapTo(column, QPoint()).y();
        });
        return buttons;
    }

    // Every card after the heading card is one hidden window, and its label texts are joined with
    // '|'. If no heading exists, find_if yields end, heading equals cards.size(), and the result
    // is empty. Example: cards [hide key, restore key, heading, first] give heading 2 and titles
    // {first}.
    QStringList windowTitles() const
    {
        QStringList titles;
        const QList<QStringList> cards = cardTexts();
        const qsizetype heading = std::find_if(cards.begin(), cards.end(), [](const QStringList& c) {
                                      return c.contains(QStringLiteral("以下是你隐藏的窗口列表"));
                                  }) - cards.begin();
        for (qsizetype i = heading + 1; i < cards.size(); ++i)
            titles << cards[i].join(QLatin1Char('|'));
        return titles;
    }

    template <typename T>
    T* child(const char* name) const
    {
        return m_page->findChild<T*>(QLatin1String(name));
    }

    // Returns null when no button has that object name; otherwise returns the RecordHotKeyDialog
    // the click left under m_window, or null if none appeared.
    RecordHotKeyDialog* openRecorder(const char* codeButton)
    {
        auto* button = child<QPushButton>(codeButton);
        if (!button)
            return nullptr;
        button->click();
        return m_window->findChild<RecordHotKeyDialog*>();
    }

    // Where the keyboard goes: the focus widget while the dialog holds it.
    static QWidget* keyTarget(RecordHotKeyDialog* dialog)
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && dialog->isAncestorOf(focus) ? focus : dialog;
    }

    // The target is looked up again for every step in case focus moves inside the dialog between
    // keys.
    static void type(RecordHotKeyDialog* dialog, const QList<KeyStep>& steps)
    {
        for (const KeyStep& step : steps) {
            if (step.down)
                QTest::keyPress(keyTarget(dialog), step.key, step.modifiers);
            else
                QTest::keyRelease(keyTarget(dialog), step.key, step.modifiers);
        }
    }

private slots:
    // Chinese locale so the labels match the strings the tests compare.
    void initTestCase() { AppTheme::instance().setLocale(QLocale(QLocale::Chinese)); }

    void init()
    {
        // Created before ZvKeyboard::init so that the default hotkeys are registered through this
        // fake.
        m_fake = new FakeWindowSystem;
        ZvKeyboard::resetHotKeys();
        keyboardConsole().clear();
        Store store = Store::getInstance();
        for (StoreKeys key : kBossKeys)
            store.remove(key);
        ZvKeyboard::init();

        m_window = new QWidget;
        m_window->resize(1200, 800);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new BossBreakerPage;
        layout->addWidget(m_page);
        m_window->show();
        // The window must be exposed and active for dialogs opened later to receive keyboard
        // focus.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->activateWindow();
        QVERIFY(m_page->isBuilt());
    }

    void cleanup()
    {
        // The page goes with the window before the fake is deleted.
        delete m_window;
        m_window = nullptr;
        delete m_fake;
        m_fake = nullptr;
    }

    // With nothing hidden, the page shows only the two hotkey cards and the heading, all with
    // default keys.
    void emptyPageEndsWithTheHeading()
    {
        const QList<QStringList> cards = cardTexts();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].first(), QStringLiteral("自定义按键 - 隐藏当前窗口"));
        QCOMPARE(cards[1].first(), QStringLiteral("自定义按键 - 还原所有窗口"));
        QCOMPARE(cards[2], QStringList{QStringLiteral("以下是你隐藏的窗口列表")});
        QCOMPARE(child<DropDownButton>("bossComeKeyModifier")->title(), QStringLiteral("alt"));
        QCOMPARE(child<DropDownButton>("bossGoKeyModifier")->title(), QStringLiteral("shift"));
        QCOMPARE(child<QPushButton>("bossComeKeyCode")->text(), QStringLiteral("escape"));
        QCOMPARE(child<QPushButton>("bossGoKeyCode")->text(), QStringLiteral("escape"));
    }

    void hiddenWindowsFollowTheHotkeys()
    {
        const QString markup = QStringLiteral("<b>Boss</b> & co");
        // Handle 5 occurs twice, so an entry is told apart by its position in the list, not by its
        // handle alone.
        const Win windows[] = {{5, QStringLiteral("first")}, {6, markup}, {5, QStringLiteral("again")}};
        QStringList expected;
        for (const Win& win : windows) {
            m_fake->front = win;
            QVERIFY(m_fake->press(keyid::escape, kAlt));
            expected << win.title;
            // At once, without waiting for the event loop.
            QCOMPARE(windowTitles(), expected);
        }
        // Typed text, not markup.
        for (QLabel* label : m_page->scrollArea()->widget()->findChildren<QLabel*>()) {
            if (label->text() == markup)
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }

        // The third card shares its handle with the first: the first entry goes.
        restoreButtons().at(2)->click();
        QCOMPARE(m_fake->shown, QList<quintptr>{5});
        QCOMPARE(keyboardConsole().list(), (QList<Win>{windows[1], windows[2]}));
        QCOMPARE(windowTitles(), (QStringList{markup, QStringLiteral("again")}));

        QVERIFY(m_fake->press(keyid::escape, kShift));
        QCOMPARE(m_fake->shown, (QList<quintptr>{5, 6, 5}));
        QVERIFY(windowTitles().isEmpty());
        QVERIFY(restoreButtons().isEmpty());
    }

    void windowsHiddenBeforeThePageAreListed()
    {
        // Deleting the window also deletes the old page; the entry is added before the new page
        // exists. The page is built explicitly without being shown, and must still list what was
        // hidden earlier.
        delete m_window;
        keyboardConsole().add({9, QStringLiteral("earlier")});
        m_window = new QWidget;
        m_page = new BossBreakerPage(m_window);
        m_page->build();
        QCOMPARE(windowTitles(), QStringList{QStringLiteral("earlier")});
    }

    // Each row names a drop-down, the entry to pick and the modifiers Escape should then be
    // registered with; the last row re-selects the current value.
    void modifierDropDown_data()
    {
        QTest::addColumn<QString>("hotKey");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<HotKeyModifiers>("registered");
        QTest::newRow("hide: control") << "bossComeKey" << "control" << kControl;
        QTest::newRow("hide: none") << "bossComeKey" << "无" << HotKeyModifiers();
        QTest::newRow("restore: alt") << "bossGoKey" << "alt" << kAlt;
        QTest::newRow("restore: shift again") << "bossGoKey" << "shift" << kShift;
    }
    // Picking an entry must update the title, store the entry's name and register Escape with the
    // new modifiers, while the other hotkey keeps its default modifier.
    void modifierDropDown()
    {
        QFETCH(QString, hotKey);
        QFETCH(QString, entry);
        QFETCH(HotKeyModifiers, registered);

        auto* dropDown = m_page->findChild<DropDownButton*>(hotKey + QStringLiteral("Modifier"));
        QVERIFY(dropDown);
        QStringList entries;
        QAction* chosen = nullptr;
        for (QAction* item : dropDown->menuFlyout()->items()) {
            entries << item->text();
            if (item->text() == entry)
                chosen = item;
        }
        QCOMPARE(entries, (QStringList{"无", "alt", "control", "shift"}));
        QCOMPARE(dropDown->menuFlyout()->placement(), FlyoutPlacement::BottomCenter);

        dropDown->menuFlyout()->activate(chosen);

        QCOMPARE(dropDown->title(), entry);
        const bool come = hotKey == QLatin1String("bossComeKey");
        const StoreKeys stored = come ? StoreKeys::bossComeKeyModifierName : StoreKeys::bossGoKeyModifierName;
        QCOMPARE(Store::getInstance().getString(stored).value_or(QString()), entry);
        QVERIFY(m_fake->isRegistered(keyid::escape, registered));
        // The other hotkey is untouched.
        QVERIFY(m_fake->isRegistered(keyid::escape, come ? kShift : kAlt));
    }

    void labelsFollowAChangeMadeElsewhere()
    {
        // The hotkey is changed and re-registered through ZvKeyboard alone; the page's labels must
        // follow without any interaction on the page.
        ZvKeyboard::bossGoKey().modifiers = {KeyModifier::control};
        ZvKeyboard::bossGoKey().key = keyByName(QStringLiteral("f9"));
        ZvKeyboard::reInit();
        QCOMPARE(child<DropDownButton>("bossGoKeyModifier")->title(), QStringLiteral("control"));
        QCOMPARE(child<QPushButton>("bossGoKeyCode")->text(), QStringLiteral("f9"));
    }

    // A modifier alone, Caps Lock alone or a key missing from the key table records nothing. Caps
    // Lock held with another key is recorded like a modifier. After B is released, F2 replaces it;
    // with F2 and B both held, B wins by its place in the table. Enter with KeypadModifier records
    // the numpad key.
    void recorder_data()
    {
        QTest::addColumn<QList<KeyStep>>("steps");
        QTest::addColumn<QString>("shown"); // empty: nothing recorded

        const auto none = Qt::NoModifier;
        QTest::newRow("shift alone") << QList<KeyStep>{{true, Qt::Key_Shift, Qt::ShiftModifier}} << "";
        QTest::newRow("caps lock alone") << QList<KeyStep>{{true, Qt::Key_CapsLock, none}} << "";
        QTest::newRow("a key outside the table") << QList<KeyStep>{{true, Qt::Key_yen, none}} << "";
        QTest::newRow("shift+A") << QList<KeyStep>{{true, Qt::Key_Shift, Qt::ShiftModifier},
                                                   {true, Qt::Key_A, Qt::ShiftModifier}}
                                 << "shift + keyA";
        QTest::newRow("control+F5") << QList<KeyStep>{{true, Qt::Key_Control, Qt::ControlModifier},
                                                      {true, Qt::Key_F5, Qt::ControlModifier}}
                                    << "control + f5";
        QTest::newRow("escape") << QList<KeyStep>{{true, Qt::Key_Escape, none}} << "escape";
        QTest::newRow("tab") << QList<KeyStep>{{true, Qt::Key_Tab, none}} << "tab";
        QTest::newRow("caps lock held with a key")
            << QList<KeyStep>{{true, Qt::Key_CapsLock, none}, {true, Qt::Key_Q, none}} << "capsLock + keyQ";
        QTest::newRow("the latest press replaces the recording")
            << QList<KeyStep>{{true, Qt::Key_B, none}, {false, Qt::Key_B, none}, {true, Qt::Key_F2, none}} << "f2";
        QTest::newRow("the table's first held key wins")
            << QList<KeyStep>{{true, Qt::Key_F2, none}, {true, Qt::Key_B, none}} << "keyB";
        QTest::newRow("a numpad key") << QList<KeyStep>{{true, Qt::Key_Enter, Qt::KeypadModifier}} << "numpadEnter";
    }
    void recorder()
    {
        QFETCH(QList<KeyStep>, steps);
        QFETCH(QString, shown);

        // Besides the recorded text, the test checks that typing leaves the dialog open and focus
        // where it was, even for Escape and Tab. OK is enabled exactly when something was
        // recorded.
        QPointer<RecordHotKeyDialog> dialog = openRecorder("bossComeKeyCode");
        QVERIFY(dialog);
        QVERIFY(dialog->isOpen());
        auto* box = dialog->findChild<QLabel*>(QStringLiteral("recordedKey"));
        QVERIFY(box);
        QCOMPARE(box->size(), QSize(100, 60));
        QVERIFY(box->text().isEmpty());
        QPushButton* ok = dialog->button(ContentDialog::Result::Primary);
        QVERIFY(!ok->isEnabled());
        QWidget* focus = QApplication::focusWidget();

        type(dialog, steps);

        QVERIFY(dialog->isOpen());
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(box->text(), shown);
        QCOMPARE(ok->isEnabled(), !shown.isEmpty());
        QCOMPARE(dialog->recorded().has_value(), !shown.isEmpty());
        dialog->button(ContentDialog::Result::Close)->click();
        // QPointer turns null once the dialog is deleted after Close, hence the polled wait.
        QTRY_VERIFY(!dialog);
    }

    void okChangesOnlyTheKey_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("hide hotkey, OK") << "bossComeKeyCode" << true;
        QTest::newRow("restore hotkey, OK") << "bossGoKeyCode" << true;
        QTest::newRow("hide hotkey, Cancel") << "bossComeKeyCode" << false;
    }
    // Control+F5 is typed, but only the key may change: the modifiers stay alt or shift. Cancel
    // must leave the key, the store, the registrations and the label untouched, with no unregister
    // call. OK stores f5's id and registers f5 with the kept modifiers.
    void okChangesOnlyTheKey()
    {
        QFETCH(QString, button);
        QFETCH(bool, confirm);
        const bool come = button == QLatin1String("bossComeKeyCode");

        QPointer<RecordHotKeyDialog> dialog = openRecorder(button.toLatin1().constData());
        QVERIFY(dialog);
        type(dialog, {{true, Qt::Key_Control, Qt::ControlModifier}, {true, Qt::Key_F5, Qt::ControlModifier}});
        const int registrationsBefore = m_fake->unregisterCalls;
        dialog->button(confirm ? ContentDialog::Result::Primary : ContentDialog::Result::Close)->click();
        QTRY_VERIFY(!dialog);

        // Keys are table rows compared by pointer, so the same row must come back from both
        // lookups.
        const KeyRow* f5 = keyByName(QStringLiteral("f5"));
        HotKey& changed = come ? ZvKeyboard::bossComeKey() : ZvKeyboard::bossGoKey();
        HotKey& other = come ? ZvKeyboard::bossGoKey() : ZvKeyboard::bossComeKey();
        const QList<KeyModifier> kept = come ? QList<KeyModifier>{KeyModifier::alt} : QList<KeyModifier>{KeyModifier::shift};
        QCOMPARE(changed.modifiers, kept);
        QCOMPARE(other.key, &escapeKey());
        Store store = Store::getInstance();
        if (!confirm) {
            QCOMPARE(changed.key, &escapeKey());
            QCOMPARE(m_fake->unregisterCalls, registrationsBefore);
            for (StoreKeys key : kBossKeys)
                QVERIFY(!store.getString(key) && !store.getInt(key));
            QCOMPARE(child<QPushButton>(button.toLatin1().constData())->text(), QStringLiteral("escape"));
            return;
        }
        QCOMPARE(changed.key, f5);
        QCOMPARE(store.integer(come ? StoreKeys::bossComeKeyCodeId : StoreKeys::bossGoKeyCodeId), f5->id);
        QVERIFY(m_fake->isRegistered(f5->id, come ? kAlt : kShift));
        QCOMPARE(child<QPushButton>(button.toLatin1().constData())->text(), QStringLiteral("f5"));
    }

    // Primary is clicked, then done() is sent again if the dialog still exists; the callback must
    // still run only once.
    void okHandsOverOnce()
    {
        int calls = 0;
        QPointer<RecordHotKeyDialog> dialog =
            new RecordHotKeyDialog(m_page, [&calls](const HotKey&) { ++calls; });
        dialog->start();
        QTest::keyClick(keyTarget(dialog), Qt::Key_G);
        dialog->button(ContentDialog::Result::Primary)->click();
        if (dialog)
            dialog->done(ContentDialog::Result::Primary);
        QTRY_VERIFY(!dialog);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(TestBossPage)
#include "tst_boss_page.moc"
