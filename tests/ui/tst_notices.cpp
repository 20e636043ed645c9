/*
 * Tests the notice widgets: toasts from ToastHost, pop-up info bars from displayInfoBar and
 * showErrorInfoBar, and InfoBar used on its own. Toasts and pop-ups are stacked on a host widget
 * by NoticeStack, placed using its kMargin and kMaxWidth, and closed by timers. Timed tests
 * install a test::ManualTimerSource through ScopedTimerSource, so time moves only on advance and
 * lifetimes are checked to the millisecond. Toast titles are WrappingLabel documents, and several
 * tests inspect their laid-out lines, pixels and clipboard copy rather than only strings.
 */
#include "core/log/notices.h"
#include "ui/info_bar.h"
#include "ui/manual_timer_source.h"
#include "ui/notice_stack.h"
#include "ui/toast_host.h"
#include "ui/wrapping_label.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorvu;
using namespace std::chrono_literals;

// Registers the placement enum as a metatype so it can serve as a QTest data column read back with
// QFETCH.
Q_DECLARE_METATYPE(zorvu::InfoBarPlacement)

namespace {

// A window with a page that does not start at the window's origin, so placements over
// the page and over the window differ.
struct Fixture {
    QWidget window;
    QWidget* page = nullptr;
    // The 200 px left and 100 px top margins put the page's origin at (200, 100) in the window.
    // With the default size the page is 800 px wide.
    explicit Fixture(QSize size = {1000, 700})
    {
        window.resize(size);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(200, 100, 0, 0);
        page = new QWidget;
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Returns the widget's rectangle in the reference widget's coordinates, mapping through any
// parents between them.
QRect geometryIn(QWidget* widget, QWidget* reference)
{
    return QRect(widget->mapTo(reference, QPoint(0, 0)), widget->size());
}

WrappingLabel* toastTitle(InfoBar* toast)
{
    // The result is null if no child has that object name or if it is not a WrappingLabel.
    return qobject_cast<WrappingLabel*>(toast->findChild<QWidget*>(QStringLiteral("infoBarTitle")));
}

// Where each line of the label's text lies, in the label's own coordinates.
QList<QRectF> textLines(WrappingLabel* label)
{
    QList<QRectF> lines;
    // Line rectangles are relative to their block's layout, so adding layout->position() puts
    // every line in document coordinates.
    for (QTextBlock block = label->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lines.append(layout->lineAt(i).naturalTextRect().translated(layout->position()));
    }
    return lines;
}

// The widest line of `text` wrapped only at word boundaries within `width`.
qreal widestWordWrappedLine(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal widest = 0;
    layout.beginLayout();
    // A word longer than the line width overflows its line instead of breaking, so the result
    // exceeds width exactly when some single word cannot fit.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

// A web address of `length` characters with nothing in its path where a line may break.
QString addressWithoutBreaks(int length)
{
    QString address = QStringLiteral("https://example.com/");
    const QString pool = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    // Steps of 7 through the 36-character pool reach every character before any repeats, giving
    // letters and digits only, with no slash, dash or blank. For length 300, the 20-character
    // prefix is followed by 280 such characters.
    for (int i = 0; address.size() < length; ++i)
        address.append(pool[(i * 7) % pool.size()]);
    return address;
}

} // namespace

class TestNotices : public QObject {
    Q_OBJECT
private slots:
    void toastsStackAtTopCentreAndCloseAfterTheirTime();
    void toastsFollowTheProgramNotices();
    void repeatedToastRestartsItsTimeInsteadOfStacking();
    void toastsBeyondTheCapPushOutTheOldest();
    void toastsAreFilledAndShowTextLiterally();
    void longToastsShowTheirWholeText_data();
    void longToastsShowTheirWholeText();
    void wrappedToastCopiesItsTextAsRaised();
    void shortToastsKeepTheirOneLine_data();
    void shortToastsKeepTheirOneLine();
    void infoBarClosesByItsButton();
    void infoBarClosesByTime_data();
    void infoBarClosesByTime();
    void infoBarPlacement_data();
    void infoBarPlacement();
    void popUpDiesWithItsPage();
    void inlineBarLeavesClosingToItsOwner();
    void longLayoutPutsMessageUnderTitle();
};

void TestNotices::toastsStackAtTopCentreAndCloseAfterTheirTime()
{
    test::ManualTimerSource timers;
    // The scoped source stays installed until the end of the test, and the host is created after
    // it.
    ScopedTimerSource scoped(timers);
    Fixture f;
    ToastHost host(&f.window);
    QCOMPARE(host.duration(), 5000ms);

    QPointer<InfoBar> first = host.showToast(ToastKind::Error, QStringLiteral("第一条"));
    // The first toast appears at 0 ms and the second at 2000 ms.
    timers.advance(2000ms);
    QPointer<InfoBar> second = host.showToast(ToastKind::Success, QStringLiteral("第二条"));
    QCOMPARE(host.toasts(), (QList<InfoBar*>{first, second}));

    // Both toasts are centred within a pixel of the window's middle, with the first kMargin from
    // the top and the second below it.
    const QRect a = first->geometry();
    const QRect b = second->geometry();
    QVERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(a.top(), NoticeStack::kMargin);
    QVERIFY2(b.top() >= a.bottom(), "the second toast lies below the first");
    QVERIFY(qAbs(a.center().x() - f.window.width() / 2) <= 1);
    QVERIFY(qAbs(b.center().x() - f.window.width() / 2) <= 1);

    timers.advance(2999ms);   // 4999 ms after the first
    QCOMPARE(host.toasts().size(), 2);
    // At 5000 ms the first toast's lifetime ends. The list changes at once, while the widget's
    // destruction is polled for.
    timers.advance(1ms);
    QCOMPARE(host.toasts(), QList<InfoBar*>{second.data()});
    QTRY_VERIFY(first.isNull());
    // The remaining toast closes up to the top.
    QCOMPARE(second->geometry().top(), NoticeStack::kMargin);

    // 7000 ms in all is 5000 ms after the second toast.
    timers.advance(2000ms);
    QVERIFY(host.toasts().isEmpty());
    QTRY_VERIFY(second.isNull());
}

void TestNotices::toastsFollowTheProgramNotices()
{
    Fixture f;
    ToastHost host(&f.window);
    host.followNotices();
    // followNotices connects the host to the program-wide notices, so the error and the success
    // become two toasts, in order, with Error and Success severity. The count is polled because
    // the toasts may arrive through the event loop.
    errAlert().add(QStringLiteral("无法与Zorvu服务器连接，正在启用备用方案"));
    successAlert().add(QStringLiteral("上传完成"));
    QTRY_COMPARE(host.toasts().size(), 2);
    QCOMPARE(host.toasts()[0]->title(), QStringLiteral("无法与Zorvu服务器连接，正在启用备用方案"));
    QCOMPARE(host.toasts()[0]->severity(), InfoBarSeverity::Error);
    QCOMPARE(host.toasts()[1]->title(), QStringLiteral("上传完成"));
    QCOMPARE(host.toasts()[1]->severity(), InfoBarSeverity::Success);
}

void TestNotices::repeatedToastRestartsItsTimeInsteadOfStacking()
{
    test::ManualTimerSource timers;
    ScopedTimerSource scoped(timers);
    Fixture f;
    ToastHost host(&f.window);
    const QString text = QStringLiteral("所有API均不可用");

    QPointer<InfoBar> first = host.showToast(ToastKind::Error, text);
    // The same text as a confirmation is another notice.
    QPointer<InfoBar> success = host.showToast(ToastKind::Success, text);
    // The same text under another kind is a separate toast.
    QVERIFY(success != first);
    QCOMPARE(host.toasts().size(), 2);
    timers.advance(4000ms);
    // At 4000 ms the same error text returns the existing toast instead of adding one, and the
    // order stays error, then success.
    QCOMPARE(host.showToast(ToastKind::Error, text), first.data());
    QCOMPARE(host.toasts(), (QList<InfoBar*>{first, success}));

    timers.advance(1000ms);   // the first lifetime is over; the restarted one is not
    // The success shown at 0 ms expires at 5000 ms, while the error, restarted at 4000 ms, lasts
    // until 9000 ms.
    QCOMPARE(host.toasts(), QList<InfoBar*>{first.data()});
    timers.advance(3999ms);
    QCOMPARE(host.toasts(), QList<InfoBar*>{first.data()});
    timers.advance(1ms);      // 5000 ms after the repeat
    QVERIFY(host.toasts().isEmpty());
    QTRY_VERIFY(first.isNull());

    // Once gone, the text shows again as a new toast.
    QPointer<InfoBar> again = host.showToast(ToastKind::Error, text);
    QVERIFY(again);
    QCOMPARE(host.toasts(), QList<InfoBar*>{again.data()});
}

void TestNotices::toastsBeyondTheCapPushOutTheOldest()
{
    test::ManualTimerSource timers;
    ScopedTimerSource scoped(timers);
    Fixture f;
    ToastHost host(&f.window);
    QList<QPointer<InfoBar>> shown;
    // Toasts are shown 100 ms apart so each has its own expiry, and after each one the list must
    // stay within kMaxToasts.
    for (int i = 0; i < ToastHost::kMaxToasts + 2; ++i) {
        shown.append(host.showToast(ToastKind::Error, QStringLiteral("通知%1").arg(i)));
        timers.advance(100ms);
        QVERIFY(host.toasts().size() <= ToastHost::kMaxToasts);
    }
    // The two shown first are the ones pushed out; the rest keep the order in which they were
    // shown.
    const QList<InfoBar*> expected{shown.begin() + 2, shown.end()};
    QCOMPARE(host.toasts(), expected);
    QTRY_VERIFY(shown[0].isNull() && shown[1].isNull());
    // The survivors close up to the top edge and keep their own times.
    QCOMPARE(host.toasts().first()->geometry().top(), NoticeStack::kMargin);
    timers.advance(4650ms);   // 5050 ms after the third toast
    // The third toast (index 2) appeared at 200 ms and its 5000 ms are over, so the oldest toast
    // left is the one at index 3.
    QCOMPARE(host.toasts().first()->title(), QStringLiteral("通知3"));
}

void TestNotices::toastsAreFilledAndShowTextLiterally()
{
    Fixture f;
    ToastHost host(&f.window);
    const QString markup = QStringLiteral("<b>not bold</b> & <a href='x'>no link</a>");
    InfoBar* toast = host.showToast(ToastKind::Error, markup);
    // A toast uses the filled style and has no close button.
    QCOMPARE(toast->barStyle(), InfoBar::Style::Filled);
    QVERIFY(!toast->isClosable());
    WrappingLabel* title = toastTitle(toast);
    QVERIFY(title);
    // Read as markup, the document would hold "not bold & no link".
    QCOMPARE(title->document()->toPlainText(), markup);
    QCOMPARE(title->text(), markup);
    QCOMPARE(toast->title(), markup);
    // Filled error: a red ground under white text.
    QTRY_VERIFY(title->isVisible());
    const QImage shot = toast->grab().toImage();
    // Sampled 2 px below the top edge, at the middle, where the bar's ground shows.
    const QColor ground = shot.pixelColor(shot.width() / 2, 2);
    QVERIFY2(ground.red() > 120 && ground.green() < 40, qPrintable(ground.name()));
    // Behind the title the same ground shows, and the text on it is white.
    const QRect titleRect = geometryIn(title, toast);
    int red = 0;
    int white = 0;
    // Counts red ground pixels and near-white text pixels across the title's rectangle. More than
    // half red shows the label paints no background of its own over the ground.
    for (int y = titleRect.top(); y <= titleRect.bottom(); ++y) {
        for (int x = titleRect.left(); x <= titleRect.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 120 && c.green() < 40 && c.blue() < 40;
            white += c.red() > 230 && c.green() > 230 && c.blue() > 230;
        }
    }
    const int area = titleRect.width() * titleRect.height();
    QVERIFY2(red > area / 2, qPrintable(QStringLiteral("%1 of %2 pixels red").arg(red).arg(area)));
    QVERIFY2(white > 20, qPrintable(QStringLiteral("%1 white pixels").arg(white)));
}

void TestNotices::longToastsShowTheirWholeText_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("runWithoutBlanks");
    // The stop notice can break at its blanks. The address has a 280-character run with no break
    // point, and it is run in a 420 px window as well.
    const QString stop = QStringLiteral("无法上传：WTF/Account/P/Q/SavedVariables 与 WTF/Account/P_Q/SavedVariables "
                                        "在云端同名，请取消勾选其中一项后重试");
    const QString address = QStringLiteral("API网络错误:") + addressWithoutBreaks(300);
    QTest::newRow("stop notice, 1200x800") << QSize(1200, 800) << stop << false;
    QTest::newRow("address, 1200x800") << QSize(1200, 800) << address << true;
    QTest::newRow("address, narrow window") << QSize(420, 600) << address << true;
}

void TestNotices::longToastsShowTheirWholeText()
{
    QFETCH(QSize, windowSize);
    QFETCH(QString, text);
    QFETCH(bool, runWithoutBlanks);
    Fixture f(windowSize);
    ToastHost host(&f.window);
    InfoBar* toast = host.showToast(ToastKind::Error, text);
    QCOMPARE(toast->title(), text);
    WrappingLabel* title = toastTitle(toast);
    QVERIFY2(title, "the toast's title is a wrapping label");
    QTRY_VERIFY(title->isVisible());

    // The width rule of every notice: its one-line width, at most kMaxWidth, inside the window.
    const int width = qMin(NoticeStack::kMaxWidth, windowSize.width() - 2 * NoticeStack::kMargin);
    QCOMPARE(toast->width(), width);
    QVERIFY2(QRect(QPoint(), windowSize).contains(toast->geometry()), "the toast lies inside the window");
    QVERIFY(toast->rect().contains(geometryIn(title, toast)));

    // The text reaches the document as raised, with no break put into it.
    QCOMPARE(title->document()->toPlainText(), text);
    // Each laid-out line must lie inside the title's rectangle, so no part of the text is clipped.
    const QList<QRectF> lines = textLines(title);
    QVERIFY2(lines.size() > 1, "the text is longer than one line");
    const QRectF inside(title->rect());
    for (const QRectF& line : lines)
        QVERIFY2(inside.contains(line), qPrintable(QStringLiteral("line at %1,%2 %3x%4 outside the %5x%6 title")
                                                       .arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height())
                                                       .arg(title->width()).arg(title->height())));
    if (runWithoutBlanks) {
        // Word boundaries alone would leave a line wider than the title.
        QVERIFY(widestWordWrappedLine(text, title->font(), title->width()) > title->width());
    }
}

void TestNotices::wrappedToastCopiesItsTextAsRaised()
{
    Fixture f(QSize(1200, 800));
    ToastHost host(&f.window);
    const QString text = QStringLiteral("文件夹不存在：/home/player/games/Client 1.12/Interface/AddOns/"
                                        "QuestHelper_Options/Locales/zhCN_and_a_long_tail_without_any_blank_at_all.lua");
    InfoBar* toast = host.showToast(ToastKind::Error, text);
    WrappingLabel* title = toastTitle(toast);
    QVERIFY(title);
    QTRY_VERIFY(title->isVisible());
    QVERIFY(textLines(title).size() > 1);

    // A drag from the first character to past the last selects it all, wrapped lines and all.
    QTextCursor start(title->document());
    QTextCursor end(title->document());
    end.movePosition(QTextCursor::End);
    const QPoint from = title->cursorRect(start).center();
    // Ending the drag 2 px past the end cursor lands beyond the last character, so the selection
    // includes it.
    const QPoint to = title->cursorRect(end).center() + QPoint(2, 0);
    QTest::mousePress(title->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(title->viewport(), to);
    QTest::mouseRelease(title->viewport(), Qt::LeftButton, {}, to);
    // Clearing first keeps stale clipboard text from matching. The polled compare shows the copy
    // has no line breaks added at the wraps.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(title, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
}

void TestNotices::shortToastsKeepTheirOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese") << QStringLiteral("上传完成");
    QTest::newRow("mixed") << QStringLiteral("无法与Zorvu服务器连接，正在启用备用方案");
    QTest::newRow("latin") << QStringLiteral("fffffffff ffffff");
}

void TestNotices::shortToastsKeepTheirOneLine()
{
    QFETCH(QString, text);
    Fixture f(QSize(1200, 800));
    ToastHost host(&f.window);
    InfoBar* toast = host.showToast(ToastKind::Success, text);
    WrappingLabel* title = toastTitle(toast);
    QVERIFY(title);
    QTRY_VERIFY(title->isVisible());
    // Each short text, whether Chinese, mixed or Latin, lays out as exactly one line.
    QCOMPARE(textLines(title).size(), 1);
    // A bar with a one-line title and the toast's look is what a short toast has always been.
    InfoBar oneLine(text, {}, InfoBarSeverity::Success);
    oneLine.setStyle(InfoBar::Style::Filled);
    oneLine.setClosable(false);
    const QSize before = oneLine.sizeHint();
    QCOMPARE(toast->height(), before.height());
    // The document measures a glyph's overhang the label's advance leaves out: a pixel or two.
    QVERIFY2(toast->width() >= before.width() && toast->width() <= before.width() + 3,
             qPrintable(QStringLiteral("%1 wide, %2 before").arg(toast->width()).arg(before.width())));
}

void TestNotices::infoBarClosesByItsButton()
{
    test::ManualTimerSource timers;
    ScopedTimerSource scoped(timers);
    Fixture f;
    InfoBarOptions options;
    options.title = QStringLiteral("路径设置错误，请选择: 游戏目录\\WoW.exe");
    options.severity = InfoBarSeverity::Error;
    QPointer<InfoBar> bar = displayInfoBar(f.page, options, InfoBarPlacement::PageTopCenter);
    QVERIFY(bar && bar->isVisible());
    auto* close = bar->findChild<QToolButton*>(QStringLiteral("infoBarClose"));
    QVERIFY(close && close->isVisible());
    // The close button hides the bar at once and removes it from the page's top stack; the bar's
    // destruction is then polled for.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!bar->isVisible());
    QVERIFY(NoticeStack::forHost(f.page, NoticeStack::Edge::Top)->notices().isEmpty());
    QTRY_VERIFY(bar.isNull());
    // The timer of a bar closed early finds nothing to do.
    timers.advance(10s);
}

void TestNotices::infoBarClosesByTime_data()
{
    QTest::addColumn<int>("durationMs");
    // -1 selects the overload without a duration, whose lifetime the test takes as 3000 ms.
    QTest::newRow("default 3 s") << -1;
    QTest::newRow("long 8 s") << 8000;
}

void TestNotices::infoBarClosesByTime()
{
    QFETCH(int, durationMs);
    test::ManualTimerSource timers;
    ScopedTimerSource scoped(timers);
    Fixture f;
    InfoBarOptions options;
    options.title = QStringLiteral("登录超时");
    options.severity = InfoBarSeverity::Error;
    QPointer<InfoBar> bar = durationMs < 0
        ? displayInfoBar(f.page, options, InfoBarPlacement::WindowTopCenter)
        : displayInfoBar(f.page, options, InfoBarPlacement::WindowTopCenter, std::chrono::milliseconds(durationMs));
    const auto lifetime = std::chrono::milliseconds(durationMs < 0 ? 3000 : durationMs);
    // One millisecond before the lifetime the bar still shows; at the lifetime it is hidden or
    // already gone.
    timers.advance(lifetime - 1ms);
    QVERIFY(bar && bar->isVisible());
    timers.advance(1ms);
    QVERIFY(!bar || !bar->isVisible());
    QTRY_VERIFY(bar.isNull());
}

void TestNotices::infoBarPlacement_data()
{
    QTest::addColumn<InfoBarPlacement>("placement");
    QTest::newRow("page top centre") << InfoBarPlacement::PageTopCenter;
    QTest::newRow("window top centre") << InfoBarPlacement::WindowTopCenter;
    QTest::newRow("bottom centre") << InfoBarPlacement::BottomCenter;
}

void TestNotices::infoBarPlacement()
{
    QFETCH(InfoBarPlacement, placement);
    Fixture f;
    InfoBarOptions options;
    options.title = QStringLiteral("请输入数字,长度在1-20000之间");
    // Two bars with the same placement show how a second one stacks against the first.
    InfoBar* first = displayInfoBar(f.page, options, placement);
    InfoBar* second = displayInfoBar(f.page, options, placement);
    const QRect a = geometryIn(first, &f.window);
    const QRect b = geometryIn(second, &f.window);
    const QRect page(f.page->mapTo(&f.window, QPoint(0, 0)), f.page->size());
    switch (placement) {
    case InfoBarPlacement::PageTopCenter:
        QCOMPARE(first->parentWidget(), f.page);
        // The page starts 100 px down, so a page-top bar sits at 100 + kMargin in window
        // coordinates. It is centred on the page's centre, about x = 600, rather than the
        // window's, x = 500.
        QCOMPARE(a.top(), page.top() + NoticeStack::kMargin);
        QVERIFY(qAbs(a.center().x() - page.center().x()) <= 1);
        QVERIFY(b.top() > a.bottom());
        break;
    case InfoBarPlacement::WindowTopCenter:
        QCOMPARE(first->parentWidget(), &f.window);
        QCOMPARE(a.top(), NoticeStack::kMargin);
        QVERIFY(qAbs(a.center().x() - f.window.width() / 2) <= 1);
        QVERIFY(b.top() > a.bottom());
        break;
    case InfoBarPlacement::BottomCenter:
        QCOMPARE(first->parentWidget(), &f.window);
        // QRect::bottom() is top + height − 1, hence the +1 that puts the bar's lower edge kMargin
        // above the window's.
        QCOMPARE(a.bottom() + 1, f.window.height() - NoticeStack::kMargin);
        QVERIFY(qAbs(a.center().x() - f.window.width() / 2) <= 1);
        QVERIFY2(b.bottom() < a.top(), "later pop-ups stack upwards");
        break;
    }
    // A narrow host keeps the bar inside it.
    f.window.resize(300, 700);
    QTRY_VERIFY(geometryIn(first, &f.window).right() < f.window.width());
    QVERIFY(geometryIn(first, &f.window).left() >= 0);
}

void TestNotices::popUpDiesWithItsPage()
{
    test::ManualTimerSource timers;
    ScopedTimerSource scoped(timers);
    Fixture f;
    QPointer<InfoBar> bar = showErrorInfoBar(f.page, QStringLiteral("Cm112Proxy启动失败"));
    QCOMPARE(bar->severity(), InfoBarSeverity::Error);
    QVERIFY(bar->isClosable());
    // The bar is null right after the delete, with no event loop run between, so deleting the page
    // destroys the bar with it.
    delete f.page;
    QVERIFY(bar.isNull());
    timers.advance(5s);   // the pending close finds no bar and touches nothing
    // After the advance, no timer is left pending.
    QCOMPARE(timers.pendingCount(), std::size_t(0));
}

void TestNotices::inlineBarLeavesClosingToItsOwner()
{
    InfoBar bar(QStringLiteral("Title"), QStringLiteral("Essential app message"), InfoBarSeverity::Warning);
    bar.show();
    QSignalSpy spy(&bar, &InfoBar::closeRequested);
    // A bar built directly only asks to close: the signal fires once and the bar stays visible,
    // leaving hiding to its owner.
    QTest::mouseClick(bar.findChild<QToolButton*>(QStringLiteral("infoBarClose")), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(bar.isVisible());
    bar.setClosable(false);
    QVERIFY(bar.findChild<QToolButton*>(QStringLiteral("infoBarClose"))->isHidden());
}

void TestNotices::longLayoutPutsMessageUnderTitle()
{
    InfoBar bar(QStringLiteral("Title"), QStringLiteral("A short essential message"), InfoBarSeverity::Success);
    bar.resize(600, 100);
    bar.show();
    auto* title = bar.findChild<QLabel*>(QStringLiteral("infoBarTitle"));
    auto* message = bar.findChild<QLabel*>(QStringLiteral("infoBarMessage"));
    // In the default layout the message sits on the title's row, to its right, and the action lies
    // to the right of the message.
    QTRY_VERIFY(message->x() > title->x());
    QCOMPARE(message->mapTo(&bar, QPoint()).y(), title->mapTo(&bar, QPoint()).y());
    auto* action = new QPushButton(QStringLiteral("Action"));
    bar.setAction(action);
    QTRY_VERIFY(action->isVisible());
    QTRY_VERIFY(action->mapTo(&bar, QPoint()).x() > message->mapTo(&bar, QPoint()).x());

    // setLong stacks the parts: the message moves under the title at the same x. The bar is
    // resized to its new hint height so the taller layout fits.
    bar.setLong(true);
    bar.resize(600, bar.sizeHint().height());
    QTRY_VERIFY(message->mapTo(&bar, QPoint()).y() > title->mapTo(&bar, QPoint()).y());
    QCOMPARE(message->mapTo(&bar, QPoint()).x(), title->mapTo(&bar, QPoint()).x());
    // The long layout puts the action under the message.
    QTRY_VERIFY(action->mapTo(&bar, QPoint()).y() > message->mapTo(&bar, QPoint()).y());
    QVERIFY(action->isVisible());
    // Passing nullptr removes the action; polled, since the button may be deleted later in the
    // event loop.
    bar.setAction(nullptr);
    QTRY_VERIFY(bar.findChildren<QPushButton*>().isEmpty());
}

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
