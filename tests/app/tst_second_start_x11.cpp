// A second start with "clear" while a launcher runs, end to end on a real X server: the
// running launcher must not write back what it loaded before. Resizing its window is how a
// test makes it write its settings, as a user would.

#include "child_process.h"
#include "support/temp_home.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace zorvu::test;

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class Launchers {
public:
    Launchers() : m_env(m_home.environment())
    {
        m_env.insert("ZORVU_STARTUP_PROBE", "1");
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        // No session bus: the token lives in the settings file, where the test can see it.
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    ~Launchers() { endChild(m_first); }

    QString settingsPath() const { return m_home.home() + "/.local/share/zorvu/settings.json"; }
    QByteArray settings() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool writeSettings(const QJsonObject& values) const
    {
        QDir().mkpath(QFileInfo(settingsPath()).path());
        QFile file(settingsPath());
        return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(values).toJson()) > 0;
    }

    bool startFirst()
    {
        m_first.setProcessEnvironment(m_env);
        m_first.start(QStringLiteral(ZORVU_EXE), {});
        QByteArray out;
        QDeadlineTimer deadline(30000);
        while (!out.contains("zorvu-window-shown")) {
            if (deadline.hasExpired() || m_first.state() == QProcess::NotRunning)
                return false;
            m_first.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)));
            out += m_first.readAllStandardOutput();
        }
        return true;
    }

    // Runs a second start to its end; its exit code, or -1 when it did not end by itself.
    int runSecond(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.start(QStringLiteral(ZORVU_EXE), arguments);
        if (!second.waitForFinished(20000)) {
            endChild(second);
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // Resizes the first launcher's main window from outside; false when it has none shown.
    bool resizeFirst(int width, int height)
    {
        const QStringList windows = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(m_first.processId())})
                                        .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& window : windows) {
            const QString geometry = run("xdotool", {"getwindowgeometry", window});
            if (geometry.contains(QRegularExpression("Geometry: [0-9]{4}x")))
                return QProcess::execute("xdotool", {"windowsize", window, QString::number(width), QString::number(height)}) == 0;
        }
        return false;
    }

    QProcess& first() { return m_first; }

private:
    TempHome m_home;
    QProcessEnvironment m_env;
    QProcess m_first;
};

QByteArray widthEntry(int width)
{
    return "\"StoreKeys.appWidth\": " + QByteArray::number(width);
}

} // namespace

class TestSecondStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server: run the x11 tests under xvfb-run");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool");
    }

    void clearReachesTheRunningLauncher()
    {
        Launchers launchers;
        QVERIFY(launchers.writeSettings({{"StoreKeys.token", "secret-token"},
                                         {"StoreKeys.realmlist", "realm.example"},
                                         {"StoreKeys.realmlistStandbyList", QJsonArray{"standby.example"}},
                                         {"StoreKeys.showCase", 5}}));
        QVERIFY(launchers.startFirst());

        // The resize writes everything the launcher holds: before "clear", that is the token.
        QTRY_VERIFY_WITH_TIMEOUT(launchers.resizeFirst(1500, 1000), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(launchers.settings().contains(widthEntry(1500)), 10000);
        QVERIFY(launchers.settings().contains("secret-token"));

        QCOMPARE(launchers.runSecond({QStringLiteral("clear")}), 0);
        // The hand-over reached the first launcher before the second ended, so it is handled
        // before the resize below, which arrives later through the X server.
        QCOMPARE(launchers.first().state(), QProcess::Running);

        QTRY_VERIFY_WITH_TIMEOUT(launchers.resizeFirst(1600, 1050), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(launchers.settings().contains(widthEntry(1600)), 10000);
        const QByteArray written = launchers.settings();
        for (const char* old : {"secret-token", "StoreKeys.token", "realm.example", "standby.example", "showCase"})
            QVERIFY2(!written.contains(old), qPrintable(QString::fromLatin1(old) + " came back:\n" + written));
    }

    void withoutClearTheRunningLauncherKeepsItsSettings()
    {
        Launchers launchers;
        QVERIFY(launchers.writeSettings({{"StoreKeys.realmlist", "realm.example"}, {"StoreKeys.showCase", 5}}));
        QVERIFY(launchers.startFirst());
        QCOMPARE(launchers.runSecond({QStringLiteral("Clear"), QStringLiteral("-clear")}), 0);
        // The hand-over reached the first launcher before the second ended, so it is handled
        // before the resize below, which arrives later through the X server.

        QTRY_VERIFY_WITH_TIMEOUT(launchers.resizeFirst(1500, 1000), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(launchers.settings().contains(widthEntry(1500)), 10000);
        QVERIFY(launchers.settings().contains("realm.example"));
    }
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_second_start_x11.moc"
