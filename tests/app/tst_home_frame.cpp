/*
 * Drives the home frame (MyHomePage) through Qt Test, either on its own or as the content of a
 * MainWindow, and checks what the user sees. It covers the title and pane sizes per client type
 * and language, the family picker, the one-time teaching-tip tour, notices shown as toasts, the
 * stored window size, and the advertisement tile's loading, logging and placement. It also checks
 * the toast cap while offline. The tests share process-wide state: the Store singleton, state(),
 * the router, the token store and a web opener that records URLs. init() resets that state before
 * every test so each one starts on the home route with the tour marked done.
 */
#include "app/advertisement.h"
#include "app/app_state.h"
#include "app/connection_sequence.h"
#include "app/home_frame.h"
#include "app/main_window.h"
#include "app/router.h"
#include "app/title_text.h"
#include "core/account/login_state.h"
#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "fake_hosts.h"
#include "support/free_port.h"
#include "support/memory_token_store.h"
#include "ui/app_theme.h"
#include "ui/drop_down_button.h"
#include "ui/info_bar.h"
#include "ui/menu_flyout.h"
#include "ui/navigation_view.h"
#include "ui/progress_ring.h"
#include "ui/teaching_tip.h"
#include "ui/toast_host.h"
#include "ui/web_link.h"
#include "ui/window_chrome.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// A fresh frame in a main window, set up and shown as at start-up.
MyHomePage* showInWindow(MainWindow& window)
{
    // The window takes the frame as its content before setUp(), so the setup and the first show
    // already lay out this frame; setUp() is also what applies the stored window size.
    auto* frame = new MyHomePage;
    window.setContent(frame);
    window.setUp();
    window.show();
    return frame;
}

// Encodes a 20x10 red ARGB image as PNG in memory, giving a reply body that the advertisement tile
// can decode as a real picture.
QByteArray pngBytes()
{
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// m_opened collects every URL handed to the web opener installed in initTestCase(), so link clicks
// can be checked without opening anything outside the test.
class TestHomeFrame : public QObject {
    Q_OBJECT

    QList<QUrl> m_opened;

    // Changes the theme locale and the stored language key together, so the frame's texts and the
    // stored choice agree whenever a test switches language.
    void setLanguage(const QString& language)
    {
        AppTheme::instance().setLocale(QLocale(language));
        Store::getInstance().setString(StoreKeys::language, language);
    }

private slots:
    void initTestCase()
    {
        // Installs a memory token store over a fresh shared block before any frame is built, so
        // sign-in and sign-out in these tests stay inside the process.
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        // The opener records each URL and reports success; the advertisement tests compare
        // m_opened against the expected link.
        setWebOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

    void init()
    {
        setLanguage(QStringLiteral("zh"));
        // A stored showCase of 5 means the tour is done (see the showcase data rows), so tests
        // that are not about the tour never have tips popping up.
        Store::getInstance().setInt(StoreKeys::showCase, 5);
        Store::getInstance().setClientVersionTypeQuiet(ClientType::V114);
        state().appVersion = QStringLiteral("1.2.3");
        // Returns the router to "/" so every frame built afterwards starts on the home route.
        router().go(QStringLiteral("/"));
        // Clears URLs recorded by earlier tests, so each comparison with m_opened sees only this
        // test's clicks.
        m_opened.clear();
    }

    // Types 1 and 5 share release 1.12.1, and 2 and 6 share 1.14.2, while 0 and 9 fall outside the
    // known types and give the unknown text for both family and release, even in English. The
    // brand is upper-case only in English.
    void titleShowsVersionFamilyAndRelease_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("title");
        QTest::newRow("8 zh") << 8 << "zh" << "1.2.3" << "Zorvu - V1.2.3 - 公益测试版 - 巫妖王之怒 - 3.4.3";
        QTest::newRow("7 zh") << 7 << "zh" << "1.2.3" << "Zorvu - V1.2.3 - 公益测试版 - 巫妖王之怒 - 3.3.5";
        QTest::newRow("4 zh") << 4 << "zh" << "0.9.0" << "Zorvu - V0.9.0 - 公益测试版 - 燃烧的远征 - 2.5.3";
        QTest::newRow("3 en") << 3 << "en" << "2.0.1" << "ZORVU - V2.0.1 - Beta Version (Public Welfare) - Burning Crusade - 2.4.3";
        QTest::newRow("1 en") << 1 << "en" << "1.2.3" << "ZORVU - V1.2.3 - Beta Version (Public Welfare) - Classic Vanilla - 1.12.1";
        QTest::newRow("5 zh") << 5 << "zh" << "1.2.3" << "Zorvu - V1.2.3 - 公益测试版 - 经典怀旧服 - 1.12.1";
        QTest::newRow("2 zh") << 2 << "zh" << "1.2.3" << "Zorvu - V1.2.3 - 公益测试版 - 经典怀旧服 - 1.14.2";
        QTest::newRow("6 en") << 6 << "en" << "1.2.3" << "ZORVU - V1.2.3 - Beta Version (Public Welfare) - Classic Vanilla - 1.14.2";
        QTest::newRow("0 zh") << 0 << "zh" << "1.2.3" << "Zorvu - V1.2.3 - 公益测试版 - 未知版本 - 未知版本";
        QTest::newRow("9 en") << 9 << "en" << "1.2.3" << "ZORVU - V1.2.3 - Beta Version (Public Welfare) - 未知版本 - 未知版本";
    }
    void titleShowsVersionFamilyAndRelease()
    {
        QFETCH(int, type);
        QFETCH(QString, language);
        QFETCH(QString, version);
        QFETCH(QString, title);
        setLanguage(language);
        state().appVersion = version;
        // The free function is checked first, then the same text through a frame.
        QCOMPARE(titleBarText(type, version), title);

        // The frame follows the title counter that every change of type bumps.
        MyHomePage frame;
        // The type is set after the frame exists, so a matching titleText proves the frame reads
        // the change and did not keep the value it had when it was built.
        Store::getInstance().setClientVersionTypeQuiet(type);
        QCOMPARE(frame.titleText(), title);
        // longTitle holds the first three parts, for example "Zorvu - V1.2.3 - 公益测试版" with two
        // separators; the full title adds family and release after one more " - ".
        QVERIFY(title.startsWith(state().longTitle + " - "));
        QCOMPARE(state().longTitle.count(" - "), 2);
    }

    // The English pane and picker are wider than the Chinese ones (185/170 against 150/135); in
    // both languages the picker is 15 px narrower than the pane.
    void languageSetsShortTitleAndPaneSizes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shortTitle");
        QTest::addColumn<int>("pane");
        QTest::addColumn<int>("picker");
        QTest::addColumn<QString>("firstItem");
        QTest::newRow("zh") << "zh" << "Zorvu" << 150 << 135 << "启动游戏";
        QTest::newRow("en") << "en" << "ZORVU" << 185 << 170 << "Launch Game";
    }
    void languageSetsShortTitleAndPaneSizes()
    {
        QFETCH(QString, language);
        QFETCH(QString, shortTitle);
        QFETCH(int, pane);
        QFETCH(int, picker);
        QFETCH(QString, firstItem);
        // Built in the other language first: the frame must follow the switch at run time.
        setLanguage(language == "zh" ? "en" : "zh");
        MainWindow window;
        MyHomePage* frame = showInWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window was built and exposed in the other language, so these checks only pass if
        // rebuild() picks up the switch at run time.
        setLanguage(language);
        frame->rebuild();
        QCOMPARE(window.windowTitle(), shortTitle);
        QCOMPARE(state().shortTitle, shortTitle);
        QCOMPARE(frame->navigationView()->openPaneWidth(), pane);
        QCOMPARE(frame->familyPicker()->size(), QSize(picker, MyHomePage::kPickerHeight));
        QCOMPARE(frame->navigationView()->items().first().title, firstItem);
        // The picker's first menu entry must carry the current language's ERA_NAME string.
        QCOMPARE(frame->familyPicker()->menuFlyout()->items().first()->text(), S::current().ERA_NAME());
    }

    // entry is the 1-based position in the picker's three-item menu; each position maps to a
    // stored type: 1 gives 2, 2 gives 4, 3 gives 8.
    void familyPickerStoresTheTypeAndNotifies_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("release");
        QTest::newRow("classic") << 1 << 2 << "1.14.2";
        QTest::newRow("burning crusade") << 2 << 4 << "2.5.3";
        QTest::newRow("lich king") << 3 << 8 << "3.4.3";
    }
    void familyPickerStoresTheTypeAndNotifies()
    {
        QFETCH(int, entry);
        QFETCH(int, type);
        QFETCH(QString, release);
        Store::getInstance().setClientVersionTypeQuiet(ClientType::V112);
        MyHomePage frame;
        frame.resize(1300, 850);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Spying on the client-type counter shows that one pick sends exactly one notification to
        // listeners such as the section page.
        QSignalSpy sectionPage(&Store::clientVersionTypeCounter(), &Counter::notified);
        const int titleBefore = titleCounter().value();

        MenuFlyout* menu = frame.familyPicker()->menuFlyout();
        QCOMPARE(menu->items().size(), 3);
        // The data counts entries from 1 and the list counts from 0, hence the minus one.
        menu->activate(menu->items().at(entry - 1));

        // The pick must reach the store key and currentClientVersionType() alike, and must bump
        // the title counter.
        QCOMPARE(Store::getInstance().getInt(StoreKeys::clientVersionType), std::optional<qint64>(type));
        QCOMPARE(currentClientVersionType(), type);
        QCOMPARE(sectionPage.size(), 1);
        QVERIFY(titleCounter().value() > titleBefore);
        QVERIFY2(frame.titleText().endsWith(" - " + release), qPrintable(frame.titleText()));
        QCOMPARE(frame.familyPicker()->title(), Store::getClientVersionNameById(type));
    }

    void anyOtherPickerIndexStoresClassic()
    {
        MyHomePage frame;
        Store::getInstance().setClientVersionTypeQuiet(ClientType::V343);
        // Indices outside 1..3, here 0 and 7, store V114 even though V343 was stored just before.
        frame.setFamily(0);
        QCOMPARE(currentClientVersionType(), ClientType::V114);
        frame.setFamily(7);
        QCOMPARE(currentClientVersionType(), ClientType::V114);
    }

    // A stored value of -1 means the key is removed first. Absent, 0 and 3 all run the tour; only
    // 5 keeps it from starting.
    void showcaseRunsOnceUnlessDone_data()
    {
        QTest::addColumn<int>("stored");   // -1: absent
        QTest::addColumn<bool>("runs");
        QTest::newRow("absent") << -1 << true;
        QTest::newRow("0") << 0 << true;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("5") << 5 << false;
    }
    void showcaseRunsOnceUnlessDone()
    {
        QFETCH(int, stored);
        QFETCH(bool, runs);
        Store store = Store::getInstance();
        if (stored < 0)
            store.remove(StoreKeys::showCase);
        else
            store.setInt(StoreKeys::showCase, stored);

        MainWindow window;
        MyHomePage* frame = showInWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!runs) {
            // The absence of a tour cannot be polled for, so the test gives any delayed start 100
            // ms and then checks that nothing appeared.
            QTest::qWait(100);
            QVERIFY(!frame->showcase());
            QCOMPARE(store.getInt(StoreKeys::showCase), std::optional<qint64>(5));
            return;
        }
        QTRY_VERIFY(frame->showcase() && frame->showcase()->isRunning());
        // The store already reads 5 once the tour is running, before any step is completed.
        QCOMPARE(store.getInt(StoreKeys::showCase), std::optional<qint64>(5));
        TeachingTipTour* tour = frame->showcase();
        // The tour visits exactly these three targets in this order, with these texts; each next()
        // moves to the following tip, and after the third the tour stops.
        const QList<QPair<QWidget*, QString>> steps{
            {frame->familyPicker(), "在这里选择总体的游戏版本，具体不同的子版本在横向菜单选择"},
            {frame->userButton(), "可以在这里登录，支持微信登录"},
            {frame->windowButtons(), "点击关闭并不是真的退出Zorvu了，而是收到右下角小图标区域了"},
        };
        for (const auto& [target, text] : steps) {
            QVERIFY(tour->currentTip());
            QCOMPARE(tour->currentTip()->target(), target);
            QCOMPARE(tour->currentTip()->text(), text);
            tour->next();
        }
        QVERIFY(!tour->isRunning());

        // A second frame in the same run (and the next start) shows nothing.
        auto* again = new MyHomePage;
        window.setContent(again);
        // Gives a delayed start the same 100 ms; the value 5 written by the first tour keeps the
        // new frame from showing one.
        QTest::qWait(100);
        QVERIFY(!again->showcase());
    }

    // Three ways the user-button tip is completed: signing in while it shows, clicking the button,
    // or signing in before the tour reaches it.
    void theSignInTipMakesWayOnceTheButtonIsUsed_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("signed in") << "sign in";
        QTest::newRow("button pressed") << "press";
        QTest::newRow("signed in before the tip") << "sign in early";
    }
    void theSignInTipMakesWayOnceTheButtonIsUsed()
    {
        QFETCH(QString, use);
        // Removes the value init() stored, so the tour starts for this test.
        Store::getInstance().remove(StoreKeys::showCase);
        // The guard signs the user out on every exit, including a failed check, so later tests do
        // not start signed in.
        const auto signOut = qScopeGuard([] { tokenUserNotifier().logout(); });
        TokenMapModel user;
        user.uuid = QStringLiteral("u-1");
        user.name = QStringLiteral("Ann");

        MainWindow window;
        MyHomePage* frame = showInWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(frame->showcase() && frame->showcase()->isRunning());
        TeachingTipTour* tour = frame->showcase();
        QSignalSpy completed(tour, &TeachingTipTour::stepCompleted);
        if (use == "sign in early")
            tokenUserNotifier().loginSuccess(user);
        // This first next() completes the family-picker step; the user-button step is the second
        // completion counted below.
        tour->next();
        if (use != "sign in early") {
            QCOMPARE(tour->currentTip()->target(), frame->userButton());
            if (use == "sign in")
                tokenUserNotifier().loginSuccess(user);
            else
                QTest::mouseClick(frame->userButton()->findChild<HeaderCaptionButton*>(), Qt::LeftButton);
        }
        // The tip on the user button goes; the tour goes on with the window buttons.
        QTRY_VERIFY(tour->currentTip() && tour->currentTip()->target() == frame->windowButtons());
        QCOMPARE(completed.count(), 2);
        // The second completion signal carries showCaseTwoKey as its second argument, which
        // identifies the user-button step.
        QCOMPARE(completed.at(1).at(1).toString(), QString::fromLatin1(showCaseTwoKey));
    }

    void everyNoticeBecomesAToastAtTheTop_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("error") << true;
        QTest::newRow("success") << false;
    }
    void everyNoticeBecomesAToastAtTheTop()
    {
        QFETCH(bool, error);
        MyHomePage frame;
        frame.resize(1300, 850);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The text holds an ampersand and tag-like markup; the toast title must equal it character
        // for character.
        const QString text = QStringLiteral("提示 & <b>不是标记</b>");
        (error ? static_cast<Notice&>(errAlert()) : static_cast<Notice&>(successAlert())).add(text);
        // The frame's own start-up requests may raise notices of their own: find ours.
        InfoBar* toast = nullptr;
        // The lambda is called on every QTRY retry, searching the current toasts anew and leaving
        // the match in toast.
        QTRY_VERIFY([&] {
            const auto toasts = frame.toasts()->toasts();
            const auto it = std::find_if(toasts.cbegin(), toasts.cend(), [&](InfoBar* t) { return t->title() == text; });
            toast = it == toasts.cend() ? nullptr : *it;
            return toast != nullptr;
        }());
        // Our notice must appear as exactly one toast, not repeated.
        QCOMPARE(frame.toasts()->toasts().count(toast), 1);
        QCOMPARE(toast->severity(), error ? InfoSeverity::Error : InfoSeverity::Success);
        // The toast is centred horizontally within 1 px and sits in the top quarter; at a width of
        // 1300 its centre x is 650 and its top is below 212.
        QVERIFY(qAbs(toast->geometry().center().x() - frame.width() / 2) <= 1);
        QVERIFY(toast->geometry().top() < frame.height() / 4);
        QCOMPARE(frame.toasts()->duration(), std::chrono::milliseconds(5000));
    }

    // Each resize has to reach the store; QTRY waits because the write may follow later event
    // processing.
    void windowSizeIsStoredAfterEveryResize()
    {
        MainWindow window;
        showInWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(1500, 900);
        QTRY_COMPARE(Store::getInstance().getAppWidth(), 1500);
        QTRY_COMPARE(Store::getInstance().getAppHeight(), 900);
        window.resize(1320, 880);
        QTRY_COMPARE(Store::getInstance().getAppWidth(), 1320);
        // By the time the new width is stored, the height is expected to be stored too, so it is
        // compared without waiting.
        QCOMPARE(Store::getInstance().getAppHeight(), 880);

        // What the next start opens at.
        MainWindow next;
        // A new window that only runs setUp() opens at the size stored last.
        next.setUp();
        QCOMPARE(next.size(), QSize(1320, 880));
    }

    // Dragging -400,-300 from 1440x930 asks for 1040x630, which the floor raises to 1200x800;
    // dragging 60,-30 gives 1500x900.
    void userResizesFromTheEdgesWithinTheFloor_data()
    {
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QSize>("size");
        QTest::newRow("shrink below the floor") << QPoint(-400, -300) << QSize(1200, 800);
        QTest::newRow("grow") << QPoint(60, -30) << QSize(1500, 900);
    }
    void userResizesFromTheEdgesWithinTheFloor()
    {
        QFETCH(QPoint, drag);
        QFETCH(QSize, size);
        Store::getInstance().setAppWidth(1440);
        Store::getInstance().setAppHeight(930);
        MainWindow window;
        showInWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1440, 930));

        // The frame covers the whole window, so the press lands on its content.
        QWindow* handle = window.windowHandle();
        // The press lands 2 px inside the bottom-right corner, where an edge resize starts; the
        // move then drags that corner.
        const QPoint corner(window.width() - 2, window.height() - 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, corner);
        QTest::mouseMove(handle, corner + drag);
        QTRY_COMPARE(window.size(), size);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, corner + drag);
        QTRY_COMPARE(Store::getInstance().getAppWidth(), size.width());
        QTRY_COMPARE(Store::getInstance().getAppHeight(), size.height());

        MainWindow next;
        next.setUp();
        QCOMPARE(next.size(), size);
    }

    // The 300 ms delay keeps the request open long enough for the loading ring to still be showing
    // when it is checked.
    void advertisementShowsItsLoadAndItsFailure_data()
    {
        QTest::addColumn<QString>("path");   // empty: an address that is not a web address
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("picture") << "/adv.png" << FakeReply::bytes(pngBytes(), "image/png").delayed(300) << true;
        QTest::newRow("missing") << "/adv.png" << FakeReply::withStatus(404).delayed(300) << false;
        QTest::newRow("not a picture") << "/adv.png" << FakeReply::bytes("<html>", "text/html").delayed(300) << false;
        QTest::newRow("not a web address") << "" << FakeReply() << false;
    }
    void advertisementShowsItsLoadAndItsFailure()
    {
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(bool, loaded);
        FakeService host;
        // The row without a path still registers a route, but its ftp address never reaches the
        // fake service.
        host.on(path.isEmpty() ? QStringLiteral("/unused") : path, reply);
        AdvertisementImage ad;
        ad.show();
        QSignalSpy finished(&ad, &AdvertisementImage::loadFinished);
        ad.setAdvertisement(path.isEmpty() ? QStringLiteral("ftp://ad.example/adv.png") : host.baseUrl() + path,
                            QStringLiteral("https://ad.example/x"));
        // A ring stands in for the picture while it comes.
        QVERIFY(!ad.loadingIndicator()->isHidden());
        QVERIFY(ad.errorMark()->isHidden());
        // Exactly one loadFinished must arrive within 5 s, and its flag must match the expected
        // outcome.
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), loaded);
        QCOMPARE(ad.isLoaded(), loaded);
        QVERIFY(ad.loadingIndicator()->isHidden());
        // The error mark shows exactly when loading failed; the ring is hidden either way.
        QCOMPARE(ad.errorMark()->isHidden(), loaded);
        // The marks never take the click from the link.
        QTest::mouseClick(&ad, Qt::LeftButton, {}, ad.rect().center());
        // The link opens on a click after a failure too, and exactly once.
        QCOMPARE(m_opened, QList<QUrl>{QUrl("https://ad.example/x")});
    }

    // The picture address may be a signed storage address: its query stays out of the log,
    // also when Qt's error text repeats the whole address.
    void advertisementFailureLogsNoQuery_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("missing") << FakeReply::withStatus(404);
        QTest::newRow("server error") << FakeReply::withStatus(503);
        QTest::newRow("not a picture") << FakeReply::bytes("<html>", "text/html");
    }
    void advertisementFailureLogsNoQuery()
    {
        QFETCH(FakeReply, reply);
        FakeService host;
        host.on(QStringLiteral("/signed/adv.png"), reply);
        // Flushing first makes the measured size cover everything already written; seeking to that
        // size later reads only the lines this load added.
        logging::flushPending();
        QFile log(logging::logFilePath());
        const qint64 before = log.exists() ? log.size() : 0;

        AdvertisementImage ad;
        QSignalSpy finished(&ad, &AdvertisementImage::loadFinished);
        ad.setAdvertisement(host.baseUrl() + QStringLiteral("/signed/adv.png?X-Sig=QUERY-SECRET"),
                            QStringLiteral("https://ad.example/x"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), false);

        logging::flushPending();
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(before);
        const QString logged = QString::fromUtf8(log.readAll());
        // The failure is logged with its path, which shows the log was written, yet no part of the
        // query appears.
        QVERIFY2(logged.contains(QStringLiteral("/signed/adv.png")), qPrintable(logged));
        QVERIFY2(!logged.contains(QStringLiteral("SECRET")), qPrintable(logged));
    }

    // The values "close" and "" hide the tile; any other value is taken as the picture address,
    // here replaced by the fake host's URL.
    void advertisementShowsOverThePaneAndOpensItsLink_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("shown");
        QTest::newRow("picture") << "PICTURE" << true;
        QTest::newRow("close") << "close" << false;
        QTest::newRow("empty") << "" << false;
    }
    void advertisementShowsOverThePaneAndOpensItsLink()
    {
        QFETCH(QString, image);
        QFETCH(bool, shown);
        FakeHosts hosts;
        hosts.primary.on("/", probeOk());
        hosts.primary.on("/adv.png", FakeReply::bytes(pngBytes(), "image/png"));
        if (image == "PICTURE")
            image = hosts.primary.baseUrl() + "/adv.png";
        hosts.primary.on("/api/index/get_config",
                         envelope({{"left_adv_image", image}, {"left_adv_url", "https://ad.example/x"}}));
        hosts.primary.on("/api/index/live", envelope({}));

        MyHomePage frame;
        frame.resize(1300, 850);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The spy exists before start(), so a fast connection is not missed.
        QSignalSpy connected(frame.connection(), &ConnectionSequence::connected);
        frame.connection()->start();
        QVERIFY(connected.wait(8000));
        AdvertisementImage* ad = frame.advertisement();
        QCOMPARE(ad->isVisible(), shown);
        if (!shown)
            return;
        QTRY_VERIFY(ad->isLoaded());
        // The tile is 126x91 at x 12, with its bottom 200 px above the frame's bottom: at a height
        // of 850 its top is 850-200-91 = 559, and after the resize to 1000 it is 709.
        QCOMPARE(ad->geometry(), QRect(12, 850 - 200 - 91, 126, 91));
        QCOMPARE(ad->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(ad, Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>{QUrl("https://ad.example/x")});
        frame.resize(1400, 1000);
        QCOMPARE(ad->geometry().topLeft(), QPoint(12, 1000 - 200 - 91));
    }

    void advertisementLeavesEveryNavigationEntryReachable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("minimum 1200x800") << QSize(1200, 800);
        QTest::newRow("low 1200x600") << QSize(1200, 600);
        QTest::newRow("roomy 1920x1080") << QSize(1920, 1080);
    }
    void advertisementLeavesEveryNavigationEntryReachable()
    {
        QFETCH(QSize, size);
        FakeHosts hosts;
        hosts.primary.on("/", probeOk());
        hosts.primary.on("/adv.png", FakeReply::bytes(pngBytes(), "image/png"));
        hosts.primary.on("/api/index/get_config", envelope({{"left_adv_image", hosts.primary.baseUrl() + "/adv.png"},
                                                            {"left_adv_url", "https://ad.example/x"}}));
        hosts.primary.on("/api/index/live", envelope({}));
        // No slides, so the picture shows the frame without notices of the strip's request.
        hosts.primary.on("/api/slide/list", FakeReply::json(QJsonObject{{"code", 200}, {"msg", "ok"}, {"content", QJsonArray()}}));

        MainWindow window;
        MyHomePage* frame = showInWindow(window);
        window.resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy connected(frame->connection(), &ConnectionSequence::connected);
        frame->connection()->start();
        QVERIFY(connected.wait(8000));
        QTest::qWait(50);   // let the resized layouts settle
        AdvertisementImage* ad = frame->advertisement();
        NavigationView* nav = frame->findChild<NavigationView*>();
        QVERIFY(nav);
        int entries = 0;
        // itemWidget() returns null past the last entry, which ends the loop; entries hidden
        // within the frame are skipped.
        for (int i = 0; QWidget* item = nav->itemWidget(i); ++i) {
            if (!item->isVisibleTo(frame))
                continue;
            ++entries;
            const QPoint centre = item->mapTo(frame, item->rect().center());
            // The widget at each entry's centre must be the entry or one of its children; anything
            // else, such as the tile, would take the click.
            QWidget* hit = frame->childAt(centre);
            QVERIFY2(hit && (hit == item || item->isAncestorOf(hit)),
                     qPrintable(QStringLiteral("entry %1 is covered at %2,%3").arg(i).arg(centre.x()).arg(centre.y())));
            if (ad->isVisible())
                QVERIFY(!QRect(item->mapTo(frame, QPoint(0, 0)), item->size()).intersects(ad->geometry()));
        }
        QVERIFY(entries > 5);
        // The tile is only required at heights of 1000 and above; lower down it may be hidden, and
        // then the overlap check inside the loop is skipped as well.
        if (size.height() >= 1000) {
            // With room the tile keeps its place and size.
            QVERIFY(ad->isVisible());
            QCOMPARE(ad->geometry(), QRect(12, frame->height() - 200 - 91, 126, 91));
        }
        // A screenshot per size is written to the build directory, and a failed save fails the
        // test.
        const QString shot = QStringLiteral(QT_TESTCASE_BUILDDIR "/home_frame_%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(window.grab().save(shot));
    }

    // With the service down the sequence retries without end and reports every failure;
    // the window shows each text once and never more than the cap.
    void offlineNoticesStayWithinTheCap()
    {
        // freePort() gives a local port with nothing listening on it, so every probe and API call
        // to these bases fails.
        const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(freePort());
        NetSettings net = builtInNetSettings();
        net.primaryApiBase = net.fallbackApiBase = dead;
        net.primaryStaticBase = net.fallbackStaticBase = dead + QStringLiteral("static/");
        // Short timeouts together with the 20 ms retry delay let the thirty failures this test
        // waits for arrive well within its minute.
        net.probeTimeouts = {300, 300};
        net.apiTimeouts = {300, 300};
        setNetSettings(net);
        ConnectionSequence::setRetryDelay(std::chrono::milliseconds(20));
        // The guard restores the 1000 ms retry delay so later tests see the normal value even if
        // this one fails.
        const auto restore = qScopeGuard([] { ConnectionSequence::setRetryDelay(std::chrono::milliseconds(1000)); });

        MyHomePage frame;
        frame.resize(1200, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        int most = 0;
        QStringList shownTexts;
        const QString failure = QString::fromUtf8(ConnectionSequence::kFailureNotice);
        int failures = 0;
        // On each error notice, the handler adds 1 only when the text is the failure notice, and
        // records how many toasts show and their titles at that moment.
        connect(&errAlert(), &Notice::notified, &frame, [&](const QString& text) {
            failures += text == failure;
            const auto toasts = frame.toasts()->toasts();
            most = qMax(most, int(toasts.size()));
            shownTexts.clear();
            for (InfoBar* t : toasts)
                shownTexts << t->title();
        });
        frame.connection()->start();
        // At 1 s per retry, a minute offline is some thirty failed attempts.
        QTRY_VERIFY_WITH_TIMEOUT(failures >= 30, 60000);
        QVERIFY(!frame.connection()->isConnected());
        // The highest toast count seen at any notice stays within ToastHost::kMaxToasts.
        QVERIFY2(most <= ToastHost::kMaxToasts, qPrintable(QString::number(most)));
        QVERIFY2(shownTexts.contains(failure), qPrintable(shownTexts.join('|')));
        // removeDuplicates() returns how many entries it dropped, so 0 means each text showed only
        // once.
        QCOMPARE(shownTexts.removeDuplicates(), qsizetype(0));
    }
};

// QTEST_MAIN gives these tests the full widget application that windows, mouse input and grabs
// rely on.
QTEST_MAIN(TestHomeFrame)
#include "tst_home_frame.moc"
