// The boss key page on a real X server (run under Xvfb): keys typed through xdotool reach the
// recorder with their X key codes; pictures of the page land in the build folder.

#include "app/boss_breaker_page.h"
#include "app/record_hot_key_dialog.h"
#include "app/zv_keyboard.h"
#include "core/settings/store.h"
#include "support/fake_window_system.h"
#include "screenshots.h"
#include "ui/app_theme.h"
#include "boss_keys.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QtGui/qguiapplication_platform.h>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

class TestBossPageX11 : public QObject {
    Q_OBJECT

    FakeWindowSystem* m_fake = nullptr;
    // The window each test builds through showPage; cleanup deletes it, which also removes the
    // page and any recorder dialog found as its child.
    QWidget* m_window = nullptr;
    BossBreakerPage* m_page = nullptr;

    // Builds a window painted in the theme's surface colour, with the page filling it edge to
    // edge, and waits up to 10 s for it to become the active window so typed keys reach it;
    // returns false if it never becomes active.
    bool showPage(const QSize& size)
    {
        m_window = new QWidget;
        m_window->setAutoFillBackground(true);
        QPalette p = m_window->palette();
        p.setColor(QPalette::Window, AppTheme::surfaceColor());
        m_window->setPalette(p);
        m_window->resize(size);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new BossBreakerPage;
        layout->addWidget(m_page);
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window, 10000);
    }

private slots:
    void initTestCase()
    {
        // Keys are sent through the X server, so the whole case stops here unless the application
        // runs on the X11 platform with a live connection.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY2(x11 && x11->connection(), "needs an X server");
        // The Chinese locale is applied to the whole application once, before any page exists, so
        // every row and picture uses the same texts.
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        AppTheme::instance().apply(*qApp);
    }

    void init()
    {
        m_fake = new FakeWindowSystem;
        // Each test starts with no hot keys and an empty console list, then a fresh keyboard init,
        // so a key recorded in one row cannot carry into the next.
        ZvKeyboard::resetHotKeys();
        keyboardConsole().clear();
        ZvKeyboard::init();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_fake;
        m_fake = nullptr;
        keyboardConsole().clear();
    }

    // By position: Shift+1 types "!" but is digit1; the keypad's 1 without Num Lock is
    // numpad1, not end.
    void recorderGoesByKeyPosition_data()
    {
        // typed is the key name handed to press; shown is the text the recorder label must end up
        // with, and empty when the key alone must record nothing.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("shift+1") << "shift+1" << "shift + digit1";
        QTest::newRow("shift+bracketleft") << "shift+bracketleft" << "shift + bracketLeft";
        QTest::newRow("control+F5") << "ctrl+F5" << "control + f5";
        QTest::newRow("escape") << "Escape" << "escape";
        QTest::newRow("tab") << "Tab" << "tab";
        QTest::newRow("keypad 1") << "KP_End" << "numpad1";
        QTest::newRow("shift alone") << "shift" << "";
    }
    void recorderGoesByKeyPosition()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QVERIFY(showPage(QSize(1200, 800)));
        // The button named bossComeKeyCode opens the recorder; the dialog is held in a QPointer so
        // its deletion after Close can be seen.
        m_page->findChild<QPushButton*>(QStringLiteral("bossComeKeyCode"))->click();
        QPointer<RecordHotKeyDialog> dialog = m_window->findChild<RecordHotKeyDialog*>();
        QVERIFY(dialog);
        auto* box = dialog->findChild<QLabel*>(QStringLiteral("recordedKey"));

        QVERIFY(press(typed));
        if (shown.isEmpty()) {
            // Something later must come through, so the nothing above is real.
            QVERIFY(press(QStringLiteral("b")));
            QTRY_COMPARE(box->text(), QStringLiteral("keyB"));
        } else {
            // QTRY_COMPARE polls, because the key goes out through the X server and comes back
            // asynchronously.
            QTRY_COMPARE(box->text(), shown);
        }
        // The dialog must still be open after every row, Escape and Tab included.
        QVERIFY(dialog->isOpen());
        if (typed == QLatin1String("shift+1"))
            saveScreenshot(m_window, QStringLiteral("boss_page_recorder.png"));
        // QTRY_VERIFY then waits until the QPointer is cleared, that is, until the dialog has been
        // deleted.
        dialog->button(ContentDialog::Result::Close)->click();
        QTRY_VERIFY(!dialog);
    }

    void pictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1200x800") << QSize(1200, 800);
    }
    void pictures()
    {
        QFETCH(QSize, size);
        // Two console entries, one with a CJK title and one long enough to wrap, so the pictures
        // show how the cards lay both out.
        keyboardConsole().add({11, QStringLiteral("魔兽世界")});
        keyboardConsole().add({12, QStringLiteral("A very long window title of a browser tab that goes on and on and "
                                                  "on until it has to wrap somewhere in the card - Web Browser")});
        QVERIFY(showPage(size));
        // Lets pending layout and paint events run before the picture is taken.
        QCoreApplication::processEvents();
        saveScreenshot(m_window, QStringLiteral("boss_page_%1x%2.png").arg(size.width()).arg(size.height()));
        // Every control inside the window, none cut off at the right.
        for (QPushButton* b : m_page->findChildren<QPushButton*>()) {
            // A hidden button has no place on screen to check.
            if (!b->isVisible())
                continue;
            // The button's rectangle in window coordinates; contains fails if any edge lies
            // outside, e.g. a button at x 1150 that is 80 wide ends at 1230 in the 1200-wide
            // window.
            const QRect r(b->mapTo(m_window, QPoint()), b->size());
            QVERIFY2(m_window->rect().contains(r), qPrintable(b->text()));
        }
    }
};

QTEST_MAIN(TestBossPageX11)
#include "tst_boss_page_x11.moc"
