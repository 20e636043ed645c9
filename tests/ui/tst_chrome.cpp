/*
 * Exercises the frameless-window chrome: the caption buttons, the minimise/maximise/close group,
 * the drag area that moves a window and the resizer that grabs its edges. Each test builds a real
 * top-level window, waits until it is exposed, then drives it with synthetic mouse events. Some
 * events go straight to a widget; others go to the window handle, so Qt's routing by position is
 * tested too. Colour checks compare the fill the button reports and, for the dark theme, a
 * rendered pixel. Geometry checks use QTRY wherever the window system applies moves, resizes and
 * state changes asynchronously.
 */
#include "ui/icons.h"
#include "ui/window_chrome.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace zorvu;

namespace {

// Stands in for the main window: closing hides it and the program goes on.
class TrayWindow : public QWidget {
public:
    // Counts the close events that reach the widget; the close-button test expects exactly one per
    // click.
    int closeRequests = 0;
    TrayWindow() { setWindowFlags(Qt::Window | Qt::FramelessWindowHint); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        // Ignoring the event keeps the widget from being closed, and hide() leaves it invisible
        // instead, which is what the test checks with isVisible().
        event->ignore();
        hide();
    }
};

// Counts presses that reach the content under the resizer: an edge press must leave it at zero,
// and a centre press must raise it to one.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Builds the expected hover or press fill: white for the dark theme, or black for the light one,
// with the given opacity as alpha.
QColor alphaOf(double opacity, bool white)
{
    return white ? QColor::fromRgbF(1, 1, 1, float(opacity)) : QColor::fromRgbF(0, 0, 0, float(opacity));
}

} // namespace

class TestChrome : public QObject {
    Q_OBJECT
private slots:
    void captionButtonShading_data();
    void captionButtonShading();
    void captionButtonRunsItsActionAndTakesTheWholeBox();
    void windowButtonsCloseHidesTheWindow();
    void windowButtonsMaximiseAndRestore();
    void windowButtonsMinimise();
    void dragAreaMovesTheWindow();
    void resizeFromEdges_data();
    void resizeFromEdges();
    void edgesNeedTheBorderAndANormalWindow();
};

// For each theme, gives the fill the caption button must report while hovered and while pressed.
void TestChrome::captionButtonShading_data()
{
    QTest::addColumn<Brightness>("brightness");
    QTest::addColumn<QColor>("hovered");
    QTest::addColumn<QColor>("pressed");
    QTest::newRow("dark") << Brightness::Dark << alphaOf(0.0605, true) << alphaOf(0.0419, true);
    QTest::newRow("light") << Brightness::Light << alphaOf(0.0373, false) << alphaOf(0.0241, false);
}

void TestChrome::captionButtonShading()
{
    QFETCH(Brightness, brightness);
    QFETCH(QColor, hovered);
    QFETCH(QColor, pressed);
    QWidget host;
    host.resize(200, 100);
    // The button is a child of host, so it is shown with it; an empty action is passed because
    // only the shading is under test.
    auto* button = HeaderCaptionButton::create(brightness, new QLabel(QStringLiteral("👤")), {}, &host);
    button->move(20, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QCOMPARE(button->backgroundColor().alpha(), 0);
    // The enter event is delivered straight to the button, so the hover state changes without
    // moving a real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(button, &enter);
    QCOMPARE(button->backgroundColor(), hovered);

    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(button->backgroundColor(), pressed);   // pressed wins over hovering
    // After release the pointer still counts as inside, so the fill falls back to hovered rather
    // than to transparent.
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(button->backgroundColor(), hovered);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    QCOMPARE(button->backgroundColor().alpha(), 0);

    // What is drawn is that fill.
    QEnterEvent again(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(button, &again);
    // The image starts black so that the translucent fill shows up as a measurable tint.
    QImage face(button->size(), QImage::Format_ARGB32);
    face.fill(Qt::black);
    button->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
    // Only the dark case is checked. White at 0.0605 alpha over black gives about 0.0605 × 255 ≈
    // 15 per channel, hence the 14–17 window for rounding. The light theme's black fill over black
    // would read the same as no fill at all.
    if (brightness == Brightness::Dark)
        QVERIFY2(face.pixelColor(1, 1).red() >= 14 && face.pixelColor(1, 1).red() <= 17, qPrintable(face.pixelColor(1, 1).name()));
}

void TestChrome::captionButtonRunsItsActionAndTakesTheWholeBox()
{
    int clicks = 0;
    auto* child = new QLabel(QStringLiteral("登录"));
    // Created without a parent, so the unique_ptr owns the button and deletes it at the end; the
    // lambda counts the clicks.
    std::unique_ptr<HeaderCaptionButton> button(HeaderCaptionButton::create(Brightness::Dark, child, [&] { ++clicks; }));
    button->show();
    // The button must be at least 46×32 whatever its small child asks for, so its hit area stays
    // large.
    QVERIFY(button->width() >= 46 && button->height() >= 32);
    QVERIFY(child->testAttribute(Qt::WA_TransparentForMouseEvents));
    // One click over the label and one in the corner must both count. This proves the label lets
    // presses through and that the button's whole rectangle is clickable.
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, child->geometry().center());
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(clicks, 2);
    // A right click is not an action, so the count stays at two.
    QTest::mouseClick(button.get(), Qt::RightButton);
    QCOMPARE(clicks, 2);
}

void TestChrome::windowButtonsCloseHidesTheWindow()
{
    TrayWindow window;
    auto* buttons = new WindowButtons(&window);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 138 is three times the 46-pixel minimum width checked in the previous test, at a height of
    // 50.
    QCOMPARE(buttons->size(), QSize(138, 50));
    QTest::mouseClick(buttons->closeButton(), Qt::LeftButton);
    QCOMPARE(window.closeRequests, 1);
    QVERIFY(!window.isVisible());
}

void TestChrome::windowButtonsMaximiseAndRestore()
{
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* buttons = new WindowButtons(&window);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The maximise button's label child carries an object name for the glyph it shows, so the
    // lambda reads the current icon without comparing pixels.
    auto glyph = [&] { return qobject_cast<QLabel*>(static_cast<HeaderCaptionButton*>(buttons->maximizeButton())->child())->objectName(); };
    QCOMPARE(glyph(), QStringLiteral("chrome_maximize"));

    QTest::mouseClick(buttons->maximizeButton(), Qt::LeftButton);
    // QTRY is used because the window system changes the state asynchronously; the glyph must
    // follow that state in both directions.
    QTRY_VERIFY(window.isMaximized());
    QTRY_COMPARE(glyph(), QStringLiteral("chrome_restore"));

    QTest::mouseClick(buttons->maximizeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.isMaximized());
    QTRY_COMPARE(glyph(), QStringLiteral("chrome_maximize"));
}

void TestChrome::windowButtonsMinimise()
{
    QWidget window;
    auto* buttons = new WindowButtons(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(buttons->minimizeButton(), Qt::LeftButton);
    // Tested as a flag, because other state bits may be set alongside WindowMinimized.
    QTRY_VERIFY(window.windowState() & Qt::WindowMinimized);
}

void TestChrome::dragAreaMovesTheWindow()
{
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&window);
    // The area has no parent until the layout adopts it. The title label is transparent to the
    // mouse, so presses on it still reach the area.
    auto* area = new DragArea;
    area->setFixedHeight(50);
    auto* title = new QLabel(QStringLiteral("Zorvu - V1.0.0"), area);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(area);
    layout->addStretch();
    window.setGeometry(100, 100, 600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();

    // Pressed at (30,20) and moved to (70,45): a delta of (40,25), which the window must move by.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(30, 20));
    // The hand-made move event carries Qt::NoButton as the changed button and LeftButton as the
    // held buttons, as a real drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 45), area->mapToGlobal(QPointF(70, 45)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(70, 45));
    QTRY_COMPARE(window.pos(), start + QPoint(40, 25));

    // Only the left button drags.
    QTest::mousePress(area, Qt::RightButton, {}, QPoint(30, 20));
    QMouseEvent rightMove(QEvent::MouseMove, QPointF(90, 90), area->mapToGlobal(QPointF(90, 90)), Qt::NoButton,
                          Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &rightMove);
    QTest::mouseRelease(area, Qt::RightButton, {}, QPoint(90, 90));
    // No QTRY here: the position must stay exactly where the left-button drag left it.
    QCOMPARE(window.pos(), start + QPoint(40, 25));
}

void TestChrome::resizeFromEdges_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("expected");
    // Window at (100,100) 600x400, minimum 400x300.
    QTest::newRow("right edge") << QPoint(598, 200) << QPoint(50, 30) << QRect(100, 100, 650, 400);
    // Right edge: 598 lies within the border of a 600-wide window, and only the horizontal 50 of
    // the drag counts, giving width 650. Bottom edge works the same way: only the vertical 60
    // counts, so 400+60=460.
    QTest::newRow("bottom edge") << QPoint(300, 398) << QPoint(10, 60) << QRect(100, 100, 600, 460);
    // The top-left corner moves both near sides: x becomes 100−20=80 and y becomes 100−10=90. The
    // size grows by the same amounts, to 620×410.
    QTest::newRow("top-left corner") << QPoint(2, 2) << QPoint(-20, -10) << QRect(80, 90, 620, 410);
    // Dragging the left edge 500 to the right would leave a width of 100. The minimum holds it at
    // 400, so the right side stays at 700 and x becomes 700−400=300.
    QTest::newRow("left edge stops at minimum") << QPoint(1, 200) << QPoint(500, 0) << QRect(300, 100, 400, 400);
}

void TestChrome::resizeFromEdges()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, drag);
    QFETCH(QRect, expected);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setMinimumSize(400, 300);
    // A child covers the edges, as the frame's content does.
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content fills the window with zero margins, so every edge press lands on it unless the
    // resizer takes it first.
    auto* content = new PressCounter;
    layout->addWidget(content);
    // The resizer is parented to the window, which deletes it.
    new WindowResizer(&window);
    window.setGeometry(100, 100, 600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();

    // Hovering an edge shows the resize cursor; leaving the window gives it back.
    QTest::mouseMove(handle, press);
    // Hover feedback is read through the application override cursor: set over an edge, cleared
    // over the middle.
    QVERIFY(QGuiApplication::overrideCursor());
    QTest::mouseMove(handle, QPoint(300, 200));
    QVERIFY(!QGuiApplication::overrideCursor());

    QTest::mousePress(handle, Qt::LeftButton, {}, press);
    // The target is taken in global coordinates before the window moves, because the
    // window-relative point shifts once the top or left side has moved.
    const QPoint target = handle->mapToGlobal(press + drag);
    QTest::mouseMove(handle, press + drag);
    QTRY_COMPARE(window.geometry(), expected);
    // The window has moved under the pointer: release where the pointer now is, once the
    // window's new place is known, or the release would read as a further drag.
    QTRY_COMPARE(handle->geometry(), expected);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(target));
    QCOMPARE(window.geometry(), expected);
    // Edge presses are consumed by the resizer and never reach the content.
    QCOMPARE(content->presses, 0);

    // Away from the edges the press belongs to the content.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(window.width() / 2, window.height() / 2));
    QCOMPARE(content->presses, 1);
    QCOMPARE(window.geometry(), expected);
}

void TestChrome::edgesNeedTheBorderAndANormalWindow()
{
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // 6 is the border thickness that edgesAt tests against.
    auto* resizer = new WindowResizer(&window, 6);
    window.setGeometry(100, 100, 600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(resizer->edgesAt(QPoint(300, 200)), Qt::Edges());
    // x=5 is inside a 6-pixel border and x=6 is not, so the border covers pixels 0 to 5.
    QCOMPARE(resizer->edgesAt(QPoint(5, 200)), Qt::Edges(Qt::LeftEdge));
    QCOMPARE(resizer->edgesAt(QPoint(6, 200)), Qt::Edges());
    // The bottom-right pixel of a 600×400 window lies in both the right and the bottom border.
    QCOMPARE(resizer->edgesAt(QPoint(599, 399)), Qt::Edges(Qt::RightEdge | Qt::BottomEdge));
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    // A maximised window reports no edges, even at the corner, so it cannot be resized from there.
    QCOMPARE(resizer->edgesAt(QPoint(0, 0)), Qt::Edges());
}

QTEST_MAIN(TestChrome)
#include "tst_chrome.moc"
