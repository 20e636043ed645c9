/*
 * Tests how the launcher starts: the "clear" argument handled in process and when handed over to a
 * running window, the window's size floors and its hiding on close, and, in child processes under
 * a home of their own, the single-instance hand-over, clearing at start, the fonts of the first
 * picture, damaged or odd settings, termination signals and the import of an initial
 * configuration. Child processes run with ZORVU_STARTUP_PROBE set and are watched through the
 * marker lines zorvu-window-shown and zorvu-first-paint on their standard output. In-process tests
 * that write the shared settings remove the file and call Store::reload at their end, so the next
 * test starts empty.
 */
#include "app/main_window.h"
#include "app/startup.h"
#include "child_process.h"
#include "core/account/login_state.h"
#include "core/files/atomic_file.h"
#include "core/net/api_client.h"
#include "core/settings/store.h"
#include "support/memory_token_store.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

using namespace zorvu;

namespace {

// A home, runtime and temporary folder of its own for a launcher process.
struct LauncherEnv {
    // Temporary home; env starts from its environment, so each launcher's paths stay under it.
    test::TempHome home;
    QProcessEnvironment env;
    LauncherEnv() : env(home.environment()) { env.insert("ZORVU_STARTUP_PROBE", "1"); }
    // Where the launcher is expected to keep its settings under the temporary home.
    QString settingsFile() const { return home.home() + "/.local/share/zorvu/settings.json"; }
    void writeSettings(const QByteArray& json) const
    {
        // The folder is made first because no launcher has run in this home yet.
        QDir().mkpath(home.home() + "/.local/share/zorvu");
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
    // Output is gathered across reads since the marker can arrive split; false once 20 seconds
    // pass with no new output, and the process is left running for the caller to end.
    while (!out.contains("zorvu-window-shown")) {
        if (!process.waitForReadyRead(20000))
            return false;
        out += process.readAllStandardOutput();
    }
    return true;
}

// The font files a process has mapped, each with the number of its mappings: FreeType maps
// the file once for every face it opens from it.
QMap<QString, int> mappedFontFiles(qint64 pid)
{
    // An empty map when the maps file cannot be opened, for instance once the process has gone.
    QMap<QString, int> files;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // Each maps line ends in the mapped path, which starts at the first '/': in "... 08:01
        // 1234 /usr/share/fonts/a.ttc" the key is /usr/share/fonts/a.ttc, and each further line
        // for it adds one.
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (path.endsWith(QLatin1String(".ttc")) || path.endsWith(QLatin1String(".ttf")) || path.endsWith(QLatin1String(".otf")))
            ++files[path];
    }
    return files;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void clearArgumentDeletesTheSettingsFile_data()
    {
        // Only an argument that is exactly "clear" counts, at any position and any number of
        // times; a capital letter or a leading hyphen makes it another argument.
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
        // A handle from getInstance; after the clear it is read and written again to see what
        // in-memory state survived.
        Store store = Store::getInstance();
        store.setInt(StoreKeys::showCase, 5);
        store.setInt(StoreKeys::appWidth, 1600);
        store.setString(StoreKeys::clientPath_112, QStringLiteral("/games/wow/Wow.exe"));
        Store::flush();
        const QString path = Store::settingsFilePath();
        QVERIFY(QFile::exists(path));
        app::handleClearArgument(arguments);
        QCOMPARE(!QFile::exists(path), deleted);

        // Nothing loaded before "clear" survives it, neither in memory nor with the next write.
        QCOMPARE(store.getAppWidth(), deleted ? 1440 : 1600);
        // Id 1 reads the clientPath_112 value set above.
        QCOMPARE(store.getClientPathById(1).isEmpty(), deleted);
        store.setInt(StoreKeys::showCase, 1);
        // This flush rewrites the file after the clear; it must not carry the cleared values back.
        Store::flush();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(!written.contains("/games/wow/Wow.exe"), deleted);
        QCOMPARE(!written.contains("appWidth"), deleted);
        file.close();
        QFile::remove(path);
        Store::reload();
    }

    void handedOverClearEmptiesTheRunningLauncher_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("clear") << QStringList{"clear"} << true;
        QTest::newRow("after another argument") << QStringList{"x", "clear"} << true;
        QTest::newRow("nothing") << QStringList() << false;
        QTest::newRow("capitalised") << QStringList{"Clear"} << false;
    }
    void handedOverClearEmptiesTheRunningLauncher()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, cleared);
        // The shared block is kept so the stored token can be read after the window has handled
        // the arguments.
        auto stored = std::make_shared<test::MemoryTokenStore::Shared>();
        setTokenStore(std::make_unique<test::MemoryTokenStore>(stored));
        Store store = Store::getInstance();
        store.setString(StoreKeys::realmlist, QStringLiteral("realm.example"));
        store.setStringList(StoreKeys::realmlistStandbyList, {QStringLiteral("standby.example")});
        store.setString(StoreKeys::token, QStringLiteral("file-token"));
        Store::flush();
        TokenMapModel user;
        user.token = QStringLiteral("signed-in-token");
        bool signedIn = false;
        // A signed-in user whose token differs from the one in the settings file, so both places a
        // token is kept are checked.
        tokenUserNotifier().loginSuccess(user, nullptr, [&signedIn] { signedIn = true; });
        QTRY_VERIFY(signedIn);
        app::MainWindow window;
        window.setUp();
        // setUp leaves the window hidden; the hand-over must show it in every row.
        QVERIFY(!window.isVisible());

        app::handleHandedOverArguments(arguments, window);
        QVERIFY(window.isVisible());
        if (cleared) {
            // The sign-out may land after handleHandedOverArguments returns, so both checks poll.
            QTRY_VERIFY(!tokenUserNotifier().user().has_value());
            QTRY_VERIFY(currentToken().isEmpty());
        } else {
            // A short wait gives any sign-out time to land before the user is checked.
            QTest::qWait(50);
            QVERIFY(tokenUserNotifier().user().has_value());
        }
        QCOMPARE(stored->token.isEmpty(), cleared);
        // Id 1 reads the realmlist value set above.
        QCOMPARE(store.getRealmListById(1).isEmpty(), cleared);

        // The next write of this launcher brings back nothing it held before.
        store.setInt(StoreKeys::showCase, 5);
        Store::flush();
        QFile file(Store::settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // Each old value is in the rewritten file exactly when no clear happened.
        for (const char* old : {"realm.example", "standby.example", "file-token"})
            QVERIFY2(written.contains(old) != cleared, old);

        file.close();
        // Signing out and removing the file leave later rows and tests without a user or settings.
        tokenUserNotifier().logout();
        QTRY_VERIFY(currentToken().isEmpty());
        QFile::remove(Store::settingsFilePath());
        Store::reload();
    }

    void windowOpensAtTheStoredSizeWithinItsFloors()
    {
        Store store = Store::getInstance();
        // 1000x700 lies under the floor, so the window opens at 1200x800, which is also its
        // minimum size; 1500x1000 lies above it and is kept.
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
        // close() returns false, so the close is refused, yet the window ends hidden; bringToFront
        // shows it again.
        QVERIFY(!window.close());
        QVERIFY(window.isHidden());
        window.bringToFront();
        QVERIFY(window.isVisible());
    }

    void secondLauncherHandsOverAndExits_data()
    {
        QTest::addColumn<int>("runtimePathBytes");
        QTest::newRow("runtime folder of its own") << 0;
        // Longer than a socket address may be.
        QTest::newRow("runtime folder path of 230 bytes") << 230;
    }
    void secondLauncherHandsOverAndExits()
    {
        QFETCH(int, runtimePathBytes);
        LauncherEnv env;
        if (runtimePathBytes > 0) {
            // Padded with 'r' to exactly the asked byte count: a 40-byte prefix with its slash
            // gets 190 added to reach 230, and the comparison checks the encoded length.
            QString runtime = env.home.runtimeDir() + '/';
            runtime += QString(runtimePathBytes - runtime.size(), QLatin1Char('r'));
            QVERIFY(QDir().mkpath(runtime));
            QCOMPARE(QFile::encodeName(runtime).size(), runtimePathBytes);
            // Only launchers started with this environment use the long runtime folder.
            env.env.insert("XDG_RUNTIME_DIR", runtime);
        }
        QProcess first;
        QVERIFY(startLauncher(first, env, {}));

        QProcess second;
        second.setProcessEnvironment(env.env);
        // The second launcher gets a CJK argument, an empty one and one of 5000 bytes; it must
        // hand them over and exit with 0 without showing a window, while the first keeps running.
        second.start(QStringLiteral(ZORVU_EXE), {QStringLiteral("魔兽"), QString(), QString(5000, QLatin1Char('a'))});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("zorvu-window-shown"));
        QCOMPARE(first.state(), QProcess::Running);
        test::endChild(first);
    }

    void launcherStartedWithClearForgetsItsSettings()
    {
        LauncherEnv env;
        // A width, a client path and a token, each of which must be gone after a start with clear
        // following another argument.
        env.writeSettings(R"({"StoreKeys.appWidth": 1600, "StoreKeys.clientPath_112": "/games/wow/Wow.exe",)"
                          R"( "StoreKeys.token": "secret"})");
        QProcess launcher;
        QVERIFY(startLauncher(launcher, env, {QStringLiteral("other"), QStringLiteral("clear")}));
        test::endChild(launcher);
        QFile file(env.settingsFile());
        // The file may not exist at all after the clear; if it does, none of the old values may be
        // in it.
        if (file.exists()) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray written = file.readAll();
            QVERIFY2(!written.contains("secret"), written.constData());
            QVERIFY2(!written.contains("/games/wow/Wow.exe"), written.constData());
            QVERIFY2(!written.contains("1600"), written.constData());
        }
    }

    // "clear" with the settings folder on a read-only mount at mode 0755: the folder cannot
    // be made private, so the file stays, and the start says so instead of nothing.
    void clearThatCannotRemoveTheSettingsSaysSo()
    {
        LauncherEnv env;
        env.writeSettings(R"({"StoreKeys.token": "secret"})");
        const QString folder = QFileInfo(env.settingsFile()).absolutePath();
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        // The mount lives in a namespace of the launcher's own and goes with it.
        QProcess launcher;
        launcher.setProcessEnvironment(env.env);
        // unshare gives the shell a private mount namespace, where the folder is bind-mounted onto
        // itself, remounted read-only, "mounted" is printed and the launcher is exec'd with clear;
        // "sh" fills $0, so $1 is the folder and $2 the executable.
        launcher.start(QStringLiteral("unshare"),
                       {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                        R"(mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && echo mounted && exec "$2" clear)",
                        "sh", folder, QStringLiteral(ZORVU_EXE)});
        QByteArray out;
        // Reads until the window marker or until 20 seconds pass with no output.
        while (!out.contains("zorvu-window-shown") && launcher.waitForReadyRead(20000))
            out += launcher.readAllStandardOutput();
        // Without "mounted" one of the mount steps failed, so the test skips and reports the
        // shell's error output.
        if (!out.contains("mounted")) {
            launcher.waitForFinished(20000);
            QSKIP(qPrintable("a read-only mount cannot be made here: " + launcher.readAllStandardError()));
        }
        QVERIFY2(out.contains("zorvu-window-shown"), out.constData());
        test::endChild(launcher);
        // Standard error must carry the failure message together with the settings path, and the
        // file must still hold the token.
        const QString log = QString::fromUtf8(launcher.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("设置文件删除失败")), qPrintable(log));
        QVERIFY2(log.contains(env.settingsFile()), qPrintable(log));
        QFile file(env.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("secret"));
    }

    void firstPictureOpensEachFontFaceOnce()
    {
        LauncherEnv env;
        QProcess launcher;
        launcher.setProcessEnvironment(env.env);
        launcher.start(QStringLiteral(ZORVU_EXE), {});
        QByteArray out;
        // Reading stops at the first-paint marker, and the maps are read while the launcher still
        // runs, so its fonts are still mapped.
        while (!out.contains("zorvu-first-paint")) {
            QVERIFY2(launcher.waitForReadyRead(20000), out.constData());
            out += launcher.readAllStandardOutput();
        }
        const QMap<QString, int> files = mappedFontFiles(launcher.processId());
        test::endChild(launcher);
        const auto cjk = [](const QString& path) { return path.contains(QLatin1String("NotoSansCJK")); };
        // Skips when no mapped path contains NotoSansCJK, since the checks below would then have
        // nothing to hold.
        if (std::none_of(files.keyBegin(), files.keyEnd(), cjk))
            QSKIP("the first picture loaded no Noto Sans CJK face (fonts-noto-cjk not installed?)");
        // Regular and bold, each opened as one face: a second face of the same file (the
        // fallback's language variant) or a face of a family the theme does not name means
        // some text resolved against another font than the theme's.
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QVERIFY2(cjk(it.key()), qPrintable(it.key()));
            QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 mapped %2 times").arg(it.key()).arg(it.value())));
        }
        // At most two files, one for the regular and one for the bold face.
        QVERIFY(files.size() <= 2);
    }

    void corruptSettingsDoNotStopTheLauncher()
    {
        LauncherEnv env;
        // Bytes that are no valid JSON.
        env.writeSettings("\xff garbage {");
        QProcess launcher;
        QVERIFY(startLauncher(launcher, env, {}));
        test::endChild(launcher);
        const QFileInfo settings(env.settingsFile());
        // The launcher must start and keep exactly one copy of the damaged file, named after
        // settings.json with a .bad ending.
        const QStringList copies = settings.dir().entryList({settings.fileName() + ".*.bad"}, QDir::Files);
        QCOMPARE(copies.size(), 1);
    }

    // Logout and shutdown send SIGTERM, a terminal SIGINT: the launcher ends as through the
    // tray's exit, with its settings written and no temporary copy of them left; the copy a
    // killed write left before this start is gone as well.
    void terminationSignalEndsTheLauncherAsItsExitDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void terminationSignalEndsTheLauncherAsItsExitDoes()
    {
        QFETCH(int, signal);
        LauncherEnv env;
        env.writeSettings(R"({"StoreKeys.appWidth": 1600, "StoreKeys.showCase": 5})");
        const QFileInfo settings(env.settingsFile());
        // A leftover named like an atomic write's temporary copy, holding a token; it must be gone
        // once the window shows.
        const QString stale = settings.dir().filePath(QStringLiteral(".settings.json.3k9x0q.tmp"));
        {
            QFile copy(stale);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(R"({"StoreKeys.token": "secret-token"})");
        }
        // The initial configuration it imports gives the launcher settings to write.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            QFile init(folder.filePath(QStringLiteral("zorvu_init.yaml")));
            QVERIFY(init.open(QIODevice::WriteOnly));
            init.write("realmlist: r60\n");
        }
        QProcess launcher;
        // The folder holding zorvu_init.yaml becomes the launcher's working directory.
        launcher.setWorkingDirectory(folder.path());
        QVERIFY(startLauncher(launcher, env, {}));
        QVERIFY(!QFileInfo::exists(stale));

        // The signal goes to the running launcher, which must end normally with code 0 within 30
        // seconds.
        QVERIFY(::kill(pid_t(launcher.processId()), signal) == 0);
        QVERIFY(launcher.waitForFinished(30000));
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher.exitCode(), 0);
        QFile file(env.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        // The width from the file and the realmlist from the import must both be in what was
        // written at exit.
        QCOMPARE(stored.value("StoreKeys.appWidth").toInt(), 1600);
        QCOMPARE(stored.value("StoreKeys.realmlist").toString(), QStringLiteral("r60"));
        // Hidden and system entries are listed too, so a temporary copy whose name begins with a
        // dot cannot be missed; atomicTempTarget must find no target in any of them.
        const QStringList entries = settings.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : entries)
            QVERIFY2(atomicTempTarget(name).isEmpty(), qPrintable(name));
    }

    // A settings path that is no regular file must not hold the start before its window and
    // before the hand-over to it: the launcher moves it aside, says so in its log and runs.
    void oddSettingsPathDoesNotStopTheLauncher_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("link to /dev/zero") << false;
    }

    void oddSettingsPathDoesNotStopTheLauncher()
    {
        QFETCH(bool, pipe);
        LauncherEnv env;
        const QFileInfo settings(env.settingsFile());
        QVERIFY(QDir().mkpath(settings.absolutePath()));
        const QByteArray name = QFile::encodeName(settings.filePath());
        // Either a named pipe with mode 0600 or a symbolic link to /dev/zero is placed where the
        // settings file belongs.
        QVERIFY(pipe ? ::mkfifo(name.constData(), 0600) == 0 : ::symlink("/dev/zero", name.constData()) == 0);

        QProcess launcher;
        // The first launcher must reach its window, and a second must still hand over to it and
        // exit with 0.
        QVERIFY(startLauncher(launcher, env, {}));
        QProcess second;
        second.setProcessEnvironment(env.env);
        second.start(QStringLiteral(ZORVU_EXE), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("zorvu-window-shown"));
        test::endChild(launcher);

        // AllEntries with System lists the pipe and the link as well, which a files-only listing
        // would leave out.
        const QStringList aside = settings.dir().entryList({settings.fileName() + ".*.bad"}, QDir::AllEntries | QDir::System);
        QCOMPARE(aside.size(), 1);
        struct stat st;
        // lstat looks at the moved entry itself, not at /dev/zero behind a link, so its type shows
        // the original entry was what got moved.
        QVERIFY(::lstat(QFile::encodeName(settings.dir().filePath(aside.first())).constData(), &st) == 0);
        QVERIFY(pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        const QString log = QString::fromUtf8(launcher.readAllStandardError());
        // The log line must name the place the entry was moved to.
        QVERIFY2(log.contains(QStringLiteral("设置文件无法读取，已移至 ") + settings.dir().filePath(aside.first())),
                 qPrintable(log));
    }

    void aBadInitialConfigurationDoesNotStopTheLauncher()
    {
        LauncherEnv env;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            QFile init(folder.filePath(QStringLiteral("zorvu_init.yaml")));
            QVERIFY(init.open(QIODevice::WriteOnly));
            // clientPath_243 holds a list instead of a path; the keys before it are imported,
            // while neither it nor realmlist80 after it is stored.
            init.write("clientVersionType: 2\nrealmlist: r60\nclientPath_112: /g/112/Wow.exe\n"
                       "clientPath_114: /g/114/WowClassic.exe\nhermesProxyAccountDataDir_114: /g/114/data\n"
                       "realmlist70: r70\nclientPath_243: [not, a, path]\nrealmlist80: r80\n");
        }
        QProcess launcher;
        launcher.setWorkingDirectory(folder.path());
        QVERIFY(startLauncher(launcher, env, {}));
        test::endChild(launcher);

        QFile file(env.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(stored.value("StoreKeys.clientVersionType").toInt(), 2);
        QCOMPARE(stored.value("StoreKeys.realmlist").toString(), QStringLiteral("r60"));
        QCOMPARE(stored.value("StoreKeys.clientPath_112").toString(), QStringLiteral("/g/112/Wow.exe"));
        QCOMPARE(stored.value("StoreKeys.clientPath_114").toString(), QStringLiteral("/g/114/WowClassic.exe"));
        QCOMPARE(stored.value("StoreKeys.hermesProxyAccountDataDir_114").toString(), QStringLiteral("/g/114/data"));
        QCOMPARE(stored.value("StoreKeys.realmlist70").toString(), QStringLiteral("r70"));
        QVERIFY(!stored.contains("StoreKeys.clientPath_243"));
        QVERIFY(!stored.contains("StoreKeys.realmlist80"));
        // After the import the folder holds only the configuration, renamed with a .back ending.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("zorvu_init.yaml.back")});
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
