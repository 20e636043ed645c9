#include "core/log/notices.h"
#include "ui/info_bar.h"
#include "ui/manual_timer_source.h"
#include "ui/notice_stack.h"
#include "ui/toast_host.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorvu;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(zorvu::InfoBarPlacement)

namespace {

// A window with a page that does not start at the window's origin, so placements over
// the page and over the window differ.
struct Fixture {
    QWidget window;
    QWidget* page = nullptr;
    Fixture()
    {
        window.resize(1000, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(200, 100, 0, 0);
        page = new QWidget;
        layout->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

QRect geometryIn(QWidget* widget, QWidget* reference)
{
    return QRect(widget->mapTo(reference, QPoint(0, 0)), widget->size());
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
    ScopedTimerSource scoped(timers);
    Fixture f;
    ToastHost host(&f.window);
    QCOMPARE(host.duration(), 5000ms);

    QPointer<InfoBar> first = host.showToast(ToastKind::Error, QStringLiteral("第一条"));
    timers.advance(2000ms);
    QPointer<InfoBar> second = host.showToast(ToastKind::Success, QStringLiteral("第二条"));
    QCOMPARE(host.toasts(), (QList<InfoBar*>{first, second}));

    const QRect a = first->geometry();
    const QRect b = second->geometry();
    QVERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(a.top(), NoticeStack::kMargin);
    QVERIFY2(b.top() >= a.bottom(), "the second toast lies below the first");
    QVERIFY(qAbs(a.center().x() - f.window.width() / 2) <= 1);
    QVERIFY(qAbs(b.center().x() - f.window.width() / 2) <= 1);

    timers.advance(2999ms);   // 4999 ms after the first
    QCOMPARE(host.toasts().size(), 2);
    timers.advance(1ms);
    QCOMPARE(host.toasts(), QList<InfoBar*>{second.data()});
    QTRY_VERIFY(first.isNull());
    // The remaining toast closes up to the top.
    QCOMPARE(second->geometry().top(), NoticeStack::kMargin);

    timers.advance(2000ms);
    QVERIFY(host.toasts().isEmpty());
    QTRY_VERIFY(second.isNull());
}

void TestNotices::toastsFollowTheProgramNotices()
{
    Fixture f;
    ToastHost host(&f.window);
    host.followNotices();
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
    QVERIFY(success != first);
    QCOMPARE(host.toasts().size(), 2);
    timers.advance(4000ms);
    QCOMPARE(host.showToast(ToastKind::Error, text), first.data());
    QCOMPARE(host.toasts(), (QList<InfoBar*>{first, success}));

    timers.advance(1000ms);   // the first lifetime is over; the restarted one is not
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
    for (int i = 0; i < ToastHost::kMaxToasts + 2; ++i) {
        shown.append(host.showToast(ToastKind::Error, QStringLiteral("通知%1").arg(i)));
        timers.advance(100ms);
        QVERIFY(host.toasts().size() <= ToastHost::kMaxToasts);
    }
    const QList<InfoBar*> expected{shown.begin() + 2, shown.end()};
    QCOMPARE(host.toasts(), expected);
    QTRY_VERIFY(shown[0].isNull() && shown[1].isNull());
    // The survivors close up to the top edge and keep their own times.
    QCOMPARE(host.toasts().first()->geometry().top(), NoticeStack::kMargin);
    timers.advance(4650ms);   // 5050 ms after the third toast
    QCOMPARE(host.toasts().first()->title(), QStringLiteral("通知3"));
}

void TestNotices::toastsAreFilledAndShowTextLiterally()
{
    Fixture f;
    ToastHost host(&f.window);
    const QString markup = QStringLiteral("<b>not bold</b> & <a href='x'>no link</a>");
    InfoBar* toast = host.showToast(ToastKind::Error, markup);
    QCOMPARE(toast->barStyle(), InfoBar::Style::Filled);
    QVERIFY(!toast->isClosable());
    auto* title = toast->findChild<QLabel*>(QStringLiteral("infoBarTitle"));
    QVERIFY(title);
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), markup);
    // Filled error: a red ground under white text.
    const QImage shot = toast->grab().toImage();
    const QColor ground = shot.pixelColor(shot.width() / 2, 2);
    QVERIFY2(ground.red() > 120 && ground.green() < 40, qPrintable(ground.name()));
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
    InfoBar* first = displayInfoBar(f.page, options, placement);
    InfoBar* second = displayInfoBar(f.page, options, placement);
    const QRect a = geometryIn(first, &f.window);
    const QRect b = geometryIn(second, &f.window);
    const QRect page(f.page->mapTo(&f.window, QPoint(0, 0)), f.page->size());
    switch (placement) {
    case InfoBarPlacement::PageTopCenter:
        QCOMPARE(first->parentWidget(), f.page);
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
    delete f.page;
    QVERIFY(bar.isNull());
    timers.advance(5s);   // the pending close finds no bar and touches nothing
    QCOMPARE(timers.pendingCount(), std::size_t(0));
}

void TestNotices::inlineBarLeavesClosingToItsOwner()
{
    InfoBar bar(QStringLiteral("Title"), QStringLiteral("Essential app message"), InfoBarSeverity::Warning);
    bar.show();
    QSignalSpy spy(&bar, &InfoBar::closeRequested);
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
    QTRY_VERIFY(message->x() > title->x());
    QCOMPARE(message->mapTo(&bar, QPoint()).y(), title->mapTo(&bar, QPoint()).y());
    auto* action = new QPushButton(QStringLiteral("Action"));
    bar.setAction(action);
    QTRY_VERIFY(action->isVisible());
    QTRY_VERIFY(action->mapTo(&bar, QPoint()).x() > message->mapTo(&bar, QPoint()).x());

    bar.setLong(true);
    bar.resize(600, bar.sizeHint().height());
    QTRY_VERIFY(message->mapTo(&bar, QPoint()).y() > title->mapTo(&bar, QPoint()).y());
    QCOMPARE(message->mapTo(&bar, QPoint()).x(), title->mapTo(&bar, QPoint()).x());
    // The long layout puts the action under the message.
    QTRY_VERIFY(action->mapTo(&bar, QPoint()).y() > message->mapTo(&bar, QPoint()).y());
    QVERIFY(action->isVisible());
    bar.setAction(nullptr);
    QTRY_VERIFY(bar.findChildren<QPushButton*>().isEmpty());
}

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
