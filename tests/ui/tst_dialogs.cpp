/*
 * Tests the overlay dialogs: a content dialog with three answer buttons and an optional close
 * cross, and a progress dialog that only code can end. Each test builds a small window whose
 * top-left button sits under the dimmed barrier, then opens a dialog owned by a child page. Input
 * goes through the window handle, so clicks and keys are routed by position and focus as real
 * input is. The checks cover the results and the finished signal, what the barrier blocks,
 * keyboard and focus trapping, plain-text titles, the layout of the panel and cross, clamping of
 * progress values and the stacking of two overlays.
 */
#include "ui/content_dialog.h"
#include "ui/progress_dialog.h"
#include "ui/progress_ring.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using Result = ContentDialog::Result;

namespace {

// A window with a button in its top-left corner, where the dimmed barrier lies when a
// dialog is open: whatever reaches that button got through the barrier.
struct Window {
    // Owns the top-level window; the button and the page are its children and are destroyed with
    // it.
    QWidget window;
    QPushButton* under;
    // The dialogs' owner, placed away from the under button; a dialog it opens still covers the
    // whole window.
    QWidget* page;

    Window()
    {
        window.resize(800, 600);
        under = new QPushButton(QStringLiteral("under"), &window);
        under->setGeometry(10, 10, 100, 30);
        page = new QWidget(&window);
        page->setGeometry(200, 200, 100, 100);
        window.show();
        // Activated so that the focus and keyboard tests start with this window holding focus;
        // tests that depend on it also wait for activation.
        window.activateWindow();
    }

    // Events go to the QWindow so that Qt routes them by position and focus, which is how the
    // barrier meets real input.
    QWindow* handle() { return window.windowHandle(); }
    // The centre of a widget in window coordinates, as the window-level clicks need.
    QPoint centreOf(QWidget* w) { return w->mapTo(&window, w->rect().center()); }
    void click(QPoint pos) { QTest::mouseClick(handle(), Qt::LeftButton, {}, pos); }
    void key(int key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(handle(), Qt::Key(key), mods); }
};

ContentDialog* makeDialog(QWidget* owner)
{
    // The owner becomes the parent, so the dialog is deleted along with the page.
    auto* dialog = new ContentDialog(owner);
    dialog->setTitle(QStringLiteral("Delete file permanently?"));
    dialog->setContent(QStringLiteral("If you delete this file, you won't be able to recover it."));
    dialog->setPrimaryButtonText(QStringLiteral("Delete"));
    dialog->setSecondaryButtonText(QStringLiteral("Keep"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    dialog->setDefaultButton(Result::Close);
    return dialog;
}

// Counts every FocusIn the widget receives, so even a momentary focus change is seen; it never
// blocks an event.
struct FocusCounter : QObject {
    int count = 0;
    explicit FocusCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::FocusIn;
        return false;
    }
};

// True when the focused widget is the overlay or lies inside it; false when no widget has focus.
bool focusInside(QWidget* overlay)
{
    QWidget* f = QApplication::focusWidget();
    return f && (f == overlay || overlay->isAncestorOf(f));
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Every test starts with a fresh window; nothing may be left open.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void buttonReportsItsResult_data()
    {
        QTest::addColumn<Result>("which");
        QTest::newRow("primary") << Result::Primary;
        QTest::newRow("secondary") << Result::Secondary;
        QTest::newRow("close") << Result::Close;
    }

    void buttonReportsItsResult()
    {
        QFETCH(Result, which);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // The dialog is owned by the page, not by the window.
        ContentDialog* dialog = makeDialog(w.page);
        QSignalSpy finished(dialog, &ContentDialog::finished);
        dialog->open();
        QVERIFY(dialog->isOpen());
        // Covers the whole window, not just the page that opened it.
        QCOMPARE(dialog->geometry(), w.window.rect());

        // With the default settings, a click on the chosen button is enough to end the dialog.
        w.click(w.centreOf(dialog->button(which)));
        QCOMPARE(finished.size(), 1);
        // The result carried by finished is the same one result() reports afterwards.
        QCOMPARE(finished.at(0).at(0).value<Result>(), which);
        QCOMPARE(dialog->result(), which);
        QVERIFY(!dialog->isOpen());
        QVERIFY(!dialog->isVisible());
    }

    void escapeEndsWithoutResult()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ContentDialog* dialog = makeDialog(w.page);
        auto* input = new QLineEdit;
        dialog->setContentWidget(input);
        QSignalSpy finished(dialog, &ContentDialog::finished);

        // An earlier result does not stick to the next opening.
        dialog->open();
        // The first opening ends with Primary.
        w.click(w.centreOf(dialog->button(Result::Primary)));
        QCOMPARE(dialog->result(), Result::Primary);

        dialog->open();
        // Reopening resets the result to None before any answer is given.
        QCOMPARE(dialog->result(), Result::None);
        // On opening, focus goes to the content widget.
        QCOMPARE(QApplication::focusWidget(), input);
        w.key(Qt::Key_Escape);
        // Two finishes in all: the earlier Primary one and the Escape one, which carries None.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).value<Result>(), Result::None);
        QCOMPARE(dialog->result(), Result::None);
        QVERIFY(!dialog->isOpen());
    }

    void barrierSwallowsClicksAndKeepsDialogOpen()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ContentDialog* dialog = makeDialog(w.page);
        QSignalSpy finished(dialog, &ContentDialog::finished);
        QSignalSpy underClicked(w.under, &QPushButton::clicked);
        dialog->open();

        // A left click on the button beneath, a right click in the far corner and a double click
        // at the bottom left all land on the barrier.
        w.click(w.centreOf(w.under));
        QTest::mouseClick(w.handle(), Qt::RightButton, {}, QPoint(790, 590));
        QTest::mouseDClick(w.handle(), Qt::LeftButton, {}, QPoint(5, 590));
        QVERIFY(dialog->isOpen());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(underClicked.size(), 0);

        // Ending the dialog removes the barrier, so the same click now reaches the button.
        dialog->done(Result::None);
        w.click(w.centreOf(w.under));
        QCOMPARE(underClicked.size(), 1);
    }

    void windowBelowGetsNoKeyboard()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // A window shortcut that must stay inactive while the dialog is open and fire again once
        // it has closed.
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &w.window);
        QSignalSpy shortcutFired(shortcut, &QShortcut::activated);
        ContentDialog* dialog = makeDialog(w.page);
        dialog->setContentWidget(new QLineEdit);
        dialog->open();

        w.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shortcutFired.size(), 0);

        // Tab cycles within the dialog and never lands below it, not even for a moment.
        FocusCounter underFocus(w.under);
        // Six Tabs forward, then six back, checking focus after each key.
        for (int i = 0; i < 12; ++i) {
            w.key(i < 6 ? Qt::Key_Tab : Qt::Key_Backtab);
            QVERIFY(focusInside(dialog));
        }
        QCOMPARE(underFocus.count, 0);
        // Focus pushed below by code comes back.
        w.under->setFocus();
        // QTRY allows focus to be pulled back later in the event loop rather than at once.
        QTRY_VERIFY(focusInside(dialog));

        dialog->done(Result::Close);
        w.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shortcutFired.size(), 1);
    }

    void buttonTextIsNotAShortcut()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ContentDialog* dialog = makeDialog(w.page);
        // A title with markup and an ampersand, and a button text with a mnemonic marker.
        dialog->setTitle(QStringLiteral("<b>Tom & Jerry</b>"));
        dialog->setPrimaryButtonText(QStringLiteral("&Delete"));
        QSignalSpy finished(dialog, &ContentDialog::finished);
        dialog->open();

        w.key(Qt::Key_D, Qt::AltModifier);
        // A mnemonic would click the button after a short animation: give it the time.
        QTest::qWait(300);
        QCOMPARE(finished.size(), 0);
        // The title label is found by its text, and its format must be plain so the tags are shown
        // literally.
        const auto labels = dialog->findChildren<QLabel*>();
        const auto title = std::find_if(labels.begin(), labels.end(),
                                        [](QLabel* l) { return l->text() == QStringLiteral("<b>Tom & Jerry</b>"); });
        QVERIFY(title != labels.end());
        QCOMPARE((*title)->textFormat(), Qt::PlainText);
    }

    void buttonsOnlyReportWhenAsked()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ContentDialog* dialog = makeDialog(w.page);
        // With closing turned off, a button only reports through buttonClicked and leaves the
        // dialog open until done() is called.
        dialog->setClosesOnButton(false);
        QSignalSpy clicked(dialog, &ContentDialog::buttonClicked);
        QSignalSpy finished(dialog, &ContentDialog::finished);
        dialog->open();

        w.click(w.centreOf(dialog->button(Result::Secondary)));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).value<Result>(), Result::Secondary);
        QVERIFY(dialog->isOpen());
        QCOMPARE(finished.size(), 0);

        dialog->done(Result::Secondary);
        QCOMPARE(finished.size(), 1);
    }

    void closeCrossOnlyCloses()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ContentDialog* dialog = makeDialog(w.page);
        // The cross exists from construction but stays hidden.
        QVERIFY2(dialog->closeCross() && dialog->closeCross()->isHidden(), "off unless asked for");
        dialog->setCloseCross(true);
        dialog->setClosesOnButton(false);
        QSignalSpy clicked(dialog, &ContentDialog::buttonClicked);
        QSignalSpy finished(dialog, &ContentDialog::finished);
        dialog->open();
        QVERIFY(dialog->closeCross()->isVisible());
        // At the right of the title, level with it.
        QLabel* title = nullptr;
        // The title label is found by its text.
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Delete file permanently?"))
                title = l;
        QVERIFY(title);
        const QRect crossRect(dialog->closeCross()->mapTo(dialog, QPoint()), dialog->closeCross()->size());
        const QRect titleRect(title->mapTo(dialog, QPoint()), title->size());
        // The cross must lie to the right of the title, overlap it vertically and stay inside the
        // panel's right edge.
        QVERIFY(crossRect.left() >= titleRect.right());
        QVERIFY(crossRect.top() < titleRect.bottom() && crossRect.bottom() > titleRect.top());
        QVERIFY(crossRect.right() <= dialog->panel()->geometry().right());

        // Even with the buttons answering to their owner, the cross ends the dialog itself,
        // with no result and no button reported.
        w.click(w.centreOf(dialog->closeCross()));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<Result>(), Result::None);
        QCOMPARE(clicked.size(), 0);
        QVERIFY(!dialog->isOpen());

        // The cross keeps a title row of its own when there is no title.
        auto* untitled = new ContentDialog(w.page);
        untitled->setCloseCross(true);
        untitled->setContent(QStringLiteral("text"));
        untitled->open();
        QVERIFY(untitled->closeCross()->isVisible());
        w.click(w.centreOf(untitled->closeCross()));
        QVERIFY(!untitled->isOpen());
    }

    void panelKeepsItsSizeLimits_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<int>("panelWidth");
        // A wide window gives a 368-pixel panel, while a 300-pixel window gives 300−48=252.
        QTest::newRow("wide window: 368 wide") << QSize(1000, 700) << 368;
        QTest::newRow("narrow window: window minus margins") << QSize(300, 700) << 300 - 48;
    }

    void panelKeepsItsSizeLimits()
    {
        QFETCH(QSize, windowSize);
        QFETCH(int, panelWidth);
        Window w;
        ContentDialog* dialog = makeDialog(w.page);
        dialog->open();
        // The window is resized after opening, so the dialog must follow its size; QTRY waits for
        // the resize to reach it.
        w.window.resize(windowSize);
        QTRY_COMPARE(dialog->geometry(), w.window.rect());
        QTRY_COMPARE(dialog->panel()->width(), panelWidth);
        // The height is capped at 756, and the panel stays centred in the dialog.
        QVERIFY(dialog->panel()->height() <= 756);
        QCOMPARE(dialog->panel()->geometry().center(), dialog->rect().center());
    }

    void ownerGoingAwayTakesTheDialogQuietly()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // QPointer becomes null when the dialog is destroyed, which is how the test sees it go.
        QPointer<ContentDialog> dialog = makeDialog(w.page);
        QSignalSpy finished(dialog.data(), &ContentDialog::finished);
        QSignalSpy underClicked(w.under, &QPushButton::clicked);
        dialog->open();

        // Deleting the owner takes the dialog with it without emitting finished. The barrier goes
        // too, so the button below takes clicks again.
        delete w.page;
        w.page = nullptr;
        // QTRY allows the destruction to complete later in the event loop.
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(finished.size(), 0);
        w.click(w.centreOf(w.under));
        QCOMPARE(underClicked.size(), 1);
    }

    void progressDialogCannotBeDismissed()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto* progress = new ProgressDialog(w.page);
        progress->setText(QStringLiteral("正在发布中.."));
        QSignalSpy dismissed(progress, &ProgressDialog::dismissed);
        QSignalSpy underClicked(w.under, &QPushButton::clicked);
        progress->open();
        // The ring spins from the moment the dialog opens.
        QVERIFY(progress->ring()->isAnimating());

        // Escape, and clicks on the barrier, in the corner and on the panel itself, must all leave
        // the dialog open.
        w.key(Qt::Key_Escape);
        w.click(w.centreOf(w.under));
        w.click(QPoint(790, 590));
        w.click(w.centreOf(progress->panel()));
        QVERIFY(progress->isOpen());
        QCOMPARE(dismissed.size(), 0);
        QCOMPARE(underClicked.size(), 0);

        // Only dismiss() ends it: the dialog closes, emits dismissed once and stops the ring.
        progress->dismiss();
        QVERIFY(!progress->isOpen());
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(!progress->ring()->isAnimating());
    }

    void progressDialogValue_data()
    {
        QTest::addColumn<std::optional<double>>("given");
        QTest::addColumn<std::optional<double>>("shown");
        // No value means a spinning ring; values are clamped to 0..100, so 150 shows as 100 and −3
        // as 0.
        QTest::newRow("none: spinning") << std::optional<double>() << std::optional<double>();
        QTest::newRow("half") << std::optional<double>(50) << std::optional<double>(50);
        QTest::newRow("above 100") << std::optional<double>(150) << std::optional<double>(100);
        QTest::newRow("below 0") << std::optional<double>(-3) << std::optional<double>(0);
    }

    void progressDialogValue()
    {
        QFETCH(std::optional<double>, given);
        QFETCH(std::optional<double>, shown);
        Window w;
        // Never opened: the value and the ring mode are read straight after setValue.
        ProgressDialog progress(w.page);
        progress.setValue(given);
        QCOMPARE(progress.value(), shown);
        QCOMPARE(progress.ring()->isIndeterminate(), !shown.has_value());
    }

    void topmostOverlayTakesTheKeys()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        ContentDialog* dialog = makeDialog(w.page);
        dialog->setContentWidget(new QLineEdit);
        QSignalSpy finished(dialog, &ContentDialog::finished);
        dialog->open();
        // The progress dialog is owned by the content dialog, so it stacks above it.
        auto* progress = new ProgressDialog(dialog);
        progress->open();

        // The progress dialog above ignores Escape and keeps the dialog below from seeing it.
        w.key(Qt::Key_Escape);
        QVERIFY(dialog->isOpen());
        QVERIFY(focusInside(progress));

        progress->dismiss();
        // After dismiss, focus returns to the dialog below, which now takes Escape and ends with a
        // single finished.
        QVERIFY(focusInside(dialog));
        w.key(Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!dialog->isOpen());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
