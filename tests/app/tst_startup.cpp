#include "app/main_window.h"
#include "app/startup.h"
#include "core/settings/store.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace zorvu;

namespace {

// A fresh home, runtime and temporary folder for a launcher process of its own.
struct LauncherEnv {
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    LauncherEnv()
    {
        for (const char* sub : {"home", "run", "tmp"})
            QDir(root.path()).mkdir(QLatin1String(sub));
        QFile::setPermissions(root.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert("HOME", root.path() + "/home");
        env.insert("XDG_RUNTIME_DIR", root.path() + "/run");
        env.insert("TMPDIR", root.path() + "/tmp");
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CONFIG_HOME");
        env.insert("ZORVU_STARTUP_PROBE", "1");
    }
    QString settingsFile() const { return root.path() + "/home/.local/share/zorvu/settings.json"; }
    void writeSettings(const QByteArray& json) const
    {
        QDir().mkpath(root.path() + "/home/.local/share/zorvu");
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
};

// Starts the launcher and waits until its window is shown.
bool startLauncher(QProcess& process, const LauncherEnv& env, const QStringList& arguments)
{
    process.setProcessEnvironment(env.env);
    process.start(QStringLiteral(ZORVU_EXE), arguments);
    QByteArray out;
    while (!out.contains("zorvu-window-shown")) {
        if (!process.waitForReadyRead(20000))
            return false;
        out += process.readAllStandardOutput();
    }
    return true;
}

void endLauncher(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void clearArgumentDeletesTheSettingsFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("none") << QStringList() << false;
        QTest::newRow("after another argument") << QStringList{"--foo", "clear"} << true;
        QTest::newRow("capitalised") << QStringList{"Clear"} << false;
        QTest::newRow("with hyphen") << QStringList{"-clear"} << false;
        QTest::newRow("twice") << QStringList{"clear", "clear"} << true;
    }
    void clearArgumentDeletesTheSettingsFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, deleted);
        Store::getInstance().setInt(StoreKeys::showCase, 5);
        Store::flush();
        const QString path = Store::settingsFilePath();
        QVERIFY(QFile::exists(path));
        app::handleClearArgument(arguments);
        QCOMPARE(!QFile::exists(path), deleted);
        Store::reload();
    }

    void windowOpensAtTheStoredSizeWithinItsFloors()
    {
        Store store = Store::getInstance();
        store.setInt(StoreKeys::appWidth, 1000);
        store.setInt(StoreKeys::appHeight, 700);
        app::MainWindow window;
        window.setUp();
        QCOMPARE(window.size(), QSize(1200, 800));
        QCOMPARE(window.minimumSize(), QSize(1200, 800));
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));

        store.setInt(StoreKeys::appWidth, 1500);
        store.setInt(StoreKeys::appHeight, 1000);
        app::MainWindow bigger;
        bigger.setUp();
        QCOMPARE(bigger.size(), QSize(1500, 1000));
    }

    void closingHidesTheWindow()
    {
        app::MainWindow window;
        window.setUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.close());
        QVERIFY(window.isHidden());
        window.bringToFront();
        QVERIFY(window.isVisible());
    }

    void secondLauncherHandsOverAndExits()
    {
        LauncherEnv env;
        QProcess first;
        QVERIFY(startLauncher(first, env, {}));

        QProcess second;
        second.setProcessEnvironment(env.env);
        second.start(QStringLiteral(ZORVU_EXE), {QStringLiteral("魔兽"), QString(), QString(5000, QLatin1Char('a'))});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("zorvu-window-shown"));
        QCOMPARE(first.state(), QProcess::Running);
        endLauncher(first);
    }

    void launcherStartedWithClearForgetsItsSettings()
    {
        LauncherEnv env;
        env.writeSettings(R"({"StoreKeys.appWidth": 1600, "StoreKeys.token": "secret"})");
        QProcess launcher;
        QVERIFY(startLauncher(launcher, env, {QStringLiteral("other"), QStringLiteral("clear")}));
        endLauncher(launcher);
        QFile file(env.settingsFile());
        QVERIFY(!file.exists() || (file.open(QIODevice::ReadOnly) && !file.readAll().contains("secret")));
    }

    void corruptSettingsDoNotStopTheLauncher()
    {
        LauncherEnv env;
        env.writeSettings("\xff garbage {");
        QProcess launcher;
        QVERIFY(startLauncher(launcher, env, {}));
        endLauncher(launcher);
        QVERIFY(QFile::exists(env.settingsFile() + ".bad"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
