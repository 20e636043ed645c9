/*
 * Tests the tray that initTray builds over one shared MainWindow, together with the closeApp
 * shutdown. The menu must hold its four actions in a fixed order, with labels fixed in the
 * language current when the tray was made. The show action brings a hidden window back, and the
 * boss action only runs bossGoHook. The launch action dispatches on setCurrentClientVersionType
 * through launchActionFor. closeApp must stop fake tools that listen on configured proxy ports and
 * leave an unrelated listener alone. Cases share the window, the tray() singleton and the settings
 * Store, and they run in declaration order.
 */
#include "app/app_state.h"
#include "app/launch_dispatch.h"
#include "app/main_window.h"
#include "app/tray.h"
#include "child_process.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "launch/launch_114.h"
#include "launch/launch_243_335.h"
#include "platform/ports.h"
#include "support/fake_tool_helper.h"
#include "support/free_port.h"
#include "ui/app_theme.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

// Built once in initTestCase and deleted in cleanupTestCase; later cases start from the visibility
// the earlier ones left behind.
class TestTray : public QObject {
    Q_OBJECT

    MainWindow* m_window = nullptr;

private slots:
    void initTestCase()
    {
        // Chinese is set before initTray and English right after, so the Chinese labels expected
        // in menuHoldsFourItemsInOrder prove the labels do not follow later locale changes.
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        // Set before the window and tray exist, because the tray's tooltip is compared with this
        // exact title.
        state().longTitle = QStringLiteral("Zorvu - V1.2.3 - 公益测试版");
        m_window = new MainWindow;
        initTray(*m_window);
        // Labels keep the language of the moment the tray was made.
        AppTheme::instance().setLocale(QLocale(QLocale::English));
    }

    void cleanupTestCase() { delete m_window; }

    void menuHoldsFourItemsInOrder()
    {
        Tray* t = tray();
        QVERIFY(t);
        // A second initTray must hand back the same tray rather than build another.
        QCOMPARE(initTray(*m_window), t);
        QStringList labels;
        // The labels are compared as an ordered list, so reordering the menu fails this case as
        // well as renaming an item.
        for (QAction* action : t->menu()->actions()) {
            QVERIFY(action->isEnabled());
            labels << action->text();
        }
        QCOMPARE(labels, (QStringList{"启动游戏", "老板走了", "显示Zorvu", "退出Zorvu"}));
        QCOMPARE(t->icon()->contextMenu(), t->menu());
        QCOMPARE(t->icon()->toolTip(), QStringLiteral("Zorvu - V1.2.3 - 公益测试版"));
        QVERIFY(!t->icon()->icon().isNull());
    }

    void showItemBringsTheHiddenWindowBack()
    {
        // close() only hides the window here, as isHidden() then shows, because a tray exists.
        m_window->setUp();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->close();
        QVERIFY(m_window->isHidden());
        tray()->showAction()->trigger();
        QVERIFY(m_window->isVisible());
    }

    void bossItemRunsTheBossKeysRestoreOnly()
    {
        int restored = 0;
        // The hook counts its calls. The window must stay hidden after the trigger, so this action
        // never shows the window.
        bossGoHook() = [&restored] { ++restored; };
        m_window->hide();
        tray()->bossGoAction()->trigger();
        QCOMPARE(restored, 1);
        QVERIFY(m_window->isHidden());
        // With the hook emptied, the trigger below must do nothing and must not fail.
        bossGoHook() = {};
        tray()->bossGoAction()->trigger(); // nothing set: nothing happens
    }

    void launchDispatchesOnTheCurrentType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("notice");
        // Only the realm addresses of levels 60, 70 and 80 are set, no client path: each
        // launch stops at its first check that fails, which tells the launches apart.
        QTest::newRow("1.12.1") << 1 << "客户端路径未设置";
        // Type 5 is the only known type whose first failing check is the server address, so its
        // notice differs from the client-path rows.
        QTest::newRow("1.14.2") << 2 << "客户端路径未设置";
        QTest::newRow("community realm") << 5 << "服务器地址未设置";
        QTest::newRow("2.4.3") << 3 << "客户端路径未设置";
        QTest::newRow("2.5.3") << 4 << "客户端路径未设置";
        QTest::newRow("3.3.5") << 7 << "客户端路径未设置";
        QTest::newRow("3.4.3") << 8 << "客户端路径未设置";
        // Types 0 and 9 fall outside the dispatch table and both get the no-match notice.
        QTest::newRow("unknown 0") << 0 << "无法启动游戏，游戏类型无匹配";
        QTest::newRow("unknown 9") << 9 << "无法启动游戏，游戏类型无匹配";
    }
    void launchDispatchesOnTheCurrentType()
    {
        QFETCH(int, type);
        QFETCH(QString, notice);
        // initTestCase left the locale English, and the expected notices are the Chinese texts.
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        Store store = Store::getInstance();
        for (StoreKeys key : {StoreKeys::realmlist, StoreKeys::realmlist70, StoreKeys::realmlist80})
            store.setString(key, QStringLiteral("realm.example"));
        setCurrentClientVersionType(type);
        QSignalSpy notices(&errAlert(), &Notice::notified);
        tray()->launchAction()->trigger();
        // The notice arrives asynchronously. The extra 50 ms wait then proves that exactly one
        // notice is raised per launch, not a second one later.
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
        QTest::qWait(50);
        QCOMPARE(notices.size(), 1);
    }

    void eachTypeReachesItsLaunch_data()
    {
        using Action = void (*)(std::function<void()>, std::function<void()>);
        QTest::addColumn<int>("type");
        QTest::addColumn<quintptr>("action");
        // Function pointers travel as quintptr so the column needs no extra metatype. The cast to
        // Action selects the exact signature being compared.
        QTest::newRow("2.4.3") << 3 << quintptr(Action(&start243Button));
        QTest::newRow("2.5.3") << 4 << quintptr(Action(&start253Button));
        QTest::newRow("3.3.5") << 7 << quintptr(Action(&start335Button));
        QTest::newRow("3.4.3") << 8 << quintptr(Action(&start343Button));
    }
    void eachTypeReachesItsLaunch()
    {
        using Action = void (*)(std::function<void()>, std::function<void()>);
        QFETCH(int, type);
        QFETCH(quintptr, action);
        // target<Action>() is non-null only when the launch holds a plain function pointer of that
        // signature, and its address must be the row's start function.
        const app::LaunchAction launch = launchActionFor(type);
        QVERIFY(launch.target<Action>());
        QCOMPARE(quintptr(*launch.target<Action>()), action);
    }

    void theSecond114TypeLaunchesLikeTheFirst()
    {
        using Action = void (*)(std::function<void()>, std::function<void()>);
        // Types 2 and 6 must resolve to the same function pointer.
        const app::LaunchAction first = launchActionFor(2);
        const app::LaunchAction second = launchActionFor(6);
        QVERIFY(first.target<Action>() && second.target<Action>());
        QVERIFY(*second.target<Action>() == *first.target<Action>());
    }

    void clearingThePortsStopsOurToolAndLeavesAForeignListener()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath("program");
        // The fake tool sits under program/tools/velmo-proxy, and the working directory moves into
        // program for the case; oldCwd restores it at the end.
        QVERIFY(QDir().mkpath(program + "/tools/velmo-proxy"));
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(program));

        // Our login proxy on a custom port, a stranger on another configured port, and
        // nothing on the other four.
        const int ours = freePort();
        FakeToolScript script;
        script.listenPort = ours;
        // The fake tool is installed as VelmoProxy.exe and listens on `ours`. The case waits until
        // it accepts before any settings refer to it.
        const QString exe = installFakeTool(program + "/tools/velmo-proxy", "VelmoProxy.exe", script);
        QVERIFY(!exe.isEmpty());
        QProcess tool;
        tool.start(exe, {});
        QVERIFY(tool.waitForStarted(5000));
        QTRY_VERIFY(accepting(ours));

        QTcpServer foreign;
        // The foreign listener lives in this test process, so any shutdown that killed the port's
        // owner would take down the test itself.
        QVERIFY(foreign.listen(QHostAddress::LocalHost));
        const int foreignPort = foreign.serverPort();

        Store store = Store::getInstance();
        // `ours` goes under velmoProxyPort and the foreign port under cm112ProxyPort. The other
        // four settings get free ports with nothing on them.
        store.setInt(StoreKeys::velmoProxyPort, ours);
        store.setInt(StoreKeys::cm112ProxyPort, foreignPort);
        for (StoreKeys key : {StoreKeys::velmoProxyPort80, StoreKeys::velmoProxyPort70, StoreKeys::cm243ProxyPort,
                              StoreKeys::cm335ProxyPort})
            store.setInt(key, freePort());

        bool done = false;
        // With false, closeApp shuts down the tools without ending the program. The callback sets
        // `done` once it has finished.
        closeApp(false, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(tool.state(), QProcess::NotRunning, 5000);
        // Our port must be closed, while the foreign server is still listening and still accepting
        // connections.
        QVERIFY(!isPortListening(ours));
        QVERIFY(foreign.isListening());
        QVERIFY(accepting(foreignPort));
        // Without close the program goes on: tray and window stay.
        QVERIFY(tray()->icon());
        QDir::setCurrent(oldCwd);
    }

    void exitStopsOurToolOnEverySixPorts()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath("program");
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir().mkpath(program + "/tools"));
        QVERIFY(QDir::setCurrent(program));

        // One of our tools on a free port behind each port setting: a setting left out of
        // the exit's list keeps its tool running.
        const QList<StoreKeys> keys{StoreKeys::velmoProxyPort80, StoreKeys::velmoProxyPort70,
                                    StoreKeys::velmoProxyPort,   StoreKeys::cm112ProxyPort,
                                    StoreKeys::cm243ProxyPort,   StoreKeys::cm335ProxyPort};
        Store store = Store::getInstance();
        // Each QProcess is held through a unique_ptr because QProcess cannot be moved, and the
        // vector grows as tools are added.
        std::vector<std::unique_ptr<QProcess>> tools;
        QList<int> ports;
        for (StoreKeys key : keys) {
            const int port = freePort();
            FakeToolScript script;
            script.listenPort = port;
            // ports.size() is the index of the key being set up, giving folders tool0 to tool5,
            // each with its own VelmoProxy.exe.
            const QString folder = program + "/tools/tool" + QString::number(ports.size());
            QVERIFY(QDir().mkpath(folder));
            const QString exe = installFakeTool(folder, "VelmoProxy.exe", script);
            QVERIFY(!exe.isEmpty());
            auto& tool = tools.emplace_back(std::make_unique<QProcess>());
            tool->start(exe, {});
            QVERIFY(tool->waitForStarted(5000));
            QTRY_VERIFY_WITH_TIMEOUT(accepting(port), 10000);
            // The setting is written only after its tool accepts, so every configured port has a
            // live listener when closeApp runs.
            store.setInt(key, port);
            ports << port;
        }

        bool done = false;
        closeApp(false, [&done] { done = true; });
        // Six tools to stop get a larger timeout than the single-tool case's 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        for (int i = 0; i < ports.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(tools[i]->state(), QProcess::NotRunning, 5000);
            // The message is the index into `keys`, naming which port setting kept its tool alive.
            QVERIFY2(!isPortListening(ports[i]), qPrintable(QString::number(i)));
        }
        QDir::setCurrent(oldCwd);
    }
};

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
