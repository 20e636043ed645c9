// The way out, end to end: the launcher runs as a child process on a real X server. With a
// tray host, its tray's exit item is chosen through the launcher's test hook
// (ZORVU_TEST_TRAY_EXIT names a file; once it exists the launcher picks the exit item);
// without one, the window's own close button must end the program. Both stop our tool and
// leave a foreign listener alone. Also saves a picture of the frame for review.

#include "child_process.h"
#include "support/fake_tool_helper.h"
#include "support/free_port.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <algorithm>

using namespace zorvu::test;

namespace {

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A launcher in a home and program folder of its own, with our login proxy listening on a
// custom port and a foreign program on another tool port.
class LauncherRun {
public:
    LauncherRun()
    {
        m_program = m_home.path() + "/program";
        QDir().mkpath(m_program + "/tools/velmo-proxy");
    }

    ~LauncherRun()
    {
        endChild(m_launcher);
        endChild(m_proxy);
    }

    bool startProxyAndForeign()
    {
        m_ours = freePort();
        FakeToolScript script;
        script.listenPort = m_ours;
        const QString exe = installFakeTool(m_program + "/tools/velmo-proxy", "VelmoProxy.exe", script);
        if (exe.isEmpty())
            return false;
        m_proxy.setWorkingDirectory(m_program);
        m_proxy.start(exe, {});
        return m_proxy.waitForStarted(5000) && QTest::qWaitFor([this] { return accepting(m_ours); }, 5000)
               && m_foreign.listen(QHostAddress::LocalHost);
    }

    bool writeSettings()
    {
        const QJsonObject settings{
            {"StoreKeys.velmoProxyPort", m_ours},
            {"StoreKeys.cm112ProxyPort", int(m_foreign.serverPort())},
            {"StoreKeys.velmoProxyPort80", freePort()},
            {"StoreKeys.velmoProxyPort70", freePort()},
            {"StoreKeys.cm243ProxyPort", freePort()},
            {"StoreKeys.cm335ProxyPort", freePort()},
            {"StoreKeys.showCase", 5},
        };
        const QString dir = m_home.home() + "/.local/share/zorvu";
        QFile file(dir + "/settings.json");
        return QDir().mkpath(dir) && file.open(QIODevice::WriteOnly)
               && file.write(QJsonDocument(settings).toJson()) > 0;
    }

    bool startLauncher()
    {
        QProcessEnvironment env = m_home.environment();
        env.insert("ZORVU_STARTUP_PROBE", "1");
        env.insert("ZORVU_TEST_TRAY_EXIT", trigger());
        env.insert("QT_QPA_PLATFORM", "xcb");
        m_launcher.setProcessEnvironment(env);
        m_launcher.setWorkingDirectory(m_program);
        m_launcher.start(QStringLiteral(ZORVU_EXE), {});
        return waitForOutput("zorvu-window-shown", 30000);
    }

    // Reads the launcher's output until `marker` shows up; false on time-out or exit.
    bool waitForOutput(const QByteArray& marker, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_out.contains(marker)) {
            if (deadline.hasExpired() || m_launcher.state() == QProcess::NotRunning)
                return (m_out += m_launcher.readAllStandardOutput()).contains(marker);
            m_launcher.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
            m_out += m_launcher.readAllStandardOutput();
        }
        return true;
    }

    // The launcher's visible main window, "" when it shows none. The tray icon is a small
    // window of the launcher's as well.
    QString visibleWindow() const
    {
        const QStringList windows =
            runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(m_launcher.processId())})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& window : windows)
            if (windowSize(window).width() >= 200)
                return window;
        return {};
    }

    static QSize windowSize(const QString& window)
    {
        const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)")
                                                 .match(runTool("xdotool", {"getwindowgeometry", window}));
        return size.hasMatch() ? QSize(size.captured(1).toInt(), size.captured(2).toInt()) : QSize();
    }

    // Clicks the close button at the right end of the title bar, as a user would.
    bool clickClose()
    {
        const QString window = visibleWindow();
        if (window.isEmpty())
            return false;
        const QString x = QString::number(windowSize(window).width() - 23);
        return QProcess::execute("xdotool", {"mousemove", "--window", window, x, "20", "click", "1"}) == 0;
    }

    void requestTrayExit()
    {
        QFile file(trigger());
        file.open(QIODevice::WriteOnly);
    }

    QString trigger() const { return m_home.path() + "/exit-now"; }
    QProcess& launcher() { return m_launcher; }
    QProcess& proxy() { return m_proxy; }
    int ours() const { return m_ours; }
    QTcpServer& foreign() { return m_foreign; }

private:
    TempHome m_home;
    QString m_program;
    QProcess m_proxy;
    QProcess m_launcher;
    QTcpServer m_foreign;
    QByteArray m_out;
    int m_ours = 0;
};

} // namespace

class TestTrayExit : public QObject {
    Q_OBJECT

    void verifyEndedCleanly(LauncherRun& run)
    {
        // Waiting for its output may already have seen it end, and waitForFinished() is false then.
        QVERIFY(run.launcher().state() == QProcess::NotRunning || run.launcher().waitForFinished(20000));
        QCOMPARE(run.launcher().exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.launcher().exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(run.proxy().state(), QProcess::NotRunning, 5000);
        QVERIFY(!accepting(run.ours()));
        QVERIFY(run.foreign().isListening());
        QVERIFY(accepting(run.foreign().serverPort()));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server: run the x11 tests under xvfb-run");
        for (const char* tool : {"trayer", "xdotool", "import"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    }

    void withATrayClosingHidesAndTheTraysExitEnds()
    {
        QProcess trayer;
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        QVERIFY(trayer.waitForStarted(5000));
        auto stopTrayer = qScopeGuard([&trayer] { endChild(trayer); });

        LauncherRun run;
        QVERIFY(run.startProxyAndForeign());
        QVERIFY(run.writeSettings());
        QVERIFY(run.startLauncher());

        // A picture of the frame with its pane, for a look.
        QTest::qWait(1500);
        const QString window = run.visibleWindow();
        QVERIFY2(!window.isEmpty(), "the launcher's window was not found");
        const QString shot = QStringLiteral(ZORVU_BUILD_DIR "/app_home_frame.png");
        QFile::remove(shot);
        QCOMPARE(QProcess::execute("import", {"-window", window, shot}), 0);
        QVERIFY(QFileInfo(shot).size() > 0);

        // The close button only hides the window into the tray.
        QVERIFY(run.clickClose());
        QTRY_VERIFY_WITH_TIMEOUT(run.visibleWindow().isEmpty(), 5000);
        QTest::qWait(500);
        QCOMPARE(run.launcher().state(), QProcess::Running);
        QVERIFY(accepting(run.ours()));

        run.requestTrayExit();
        QVERIFY2(run.waitForOutput("zorvu-tray-exit", 20000), "the tray never offered its exit item");
        verifyEndedCleanly(run);
    }

    void withoutATrayClosingEndsTheProgram()
    {
        LauncherRun run;
        QVERIFY(run.startProxyAndForeign());
        QVERIFY(run.writeSettings());
        QVERIFY(run.startLauncher());
        QTest::qWait(500);
        QVERIFY(run.clickClose());
        verifyEndedCleanly(run);
    }
};

QTEST_GUILESS_MAIN(TestTrayExit)
#include "tst_tray_exit.moc"
