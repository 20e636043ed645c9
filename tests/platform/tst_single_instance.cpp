#include "core/log/log.h"
#include "platform/single_instance.h"
#include "support/test_main.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace zorvu;

namespace {

constexpr int kRacers = 6;

// A start in a race: waits for the go file, then starts. The one that listens stays until it
// has heard from every other start or the stop file appears, and prints what it heard.
int racerMain(const QString& goFile, const QString& stopFile)
{
    while (!QFileInfo::exists(goFile))
        QThread::usleep(200);
    SingleInstance instance(QStringLiteral("race"));
    const SingleInstance::Role role = instance.start({QStringLiteral("racer")});
    if (role != SingleInstance::Role::Primary)
        return role == SingleInstance::Role::HandedOver ? 10 : 12;
    int heard = 0;
    QObject::connect(&instance, &SingleInstance::messageReceived, [&heard] { ++heard; });
    // Sleeps between looks: six racers spinning here would starve the others on a busy machine.
    // Reports what it heard either way: the test decides what counts as enough.
    static_cast<void>(QTest::qWaitFor([&] { return heard >= kRacers - 1 || QFileInfo::exists(stopFile); }, 30000));
    std::printf("heard %d\n", heard);
    return 11;
}

// A socket file whose listener is gone, as a killed instance leaves it.
bool leaveStaleSocket(const QString& path)
{
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                       && ::listen(fd, 1) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFileInfo::exists(path);
}

// Listens at `path` as the user "nobody" (bound as root, which may use the folder), and
// prints how many bytes each connection brought until the test ends it.
int foreignListenerMain(const QString& path)
{
    const passwd* nobody = ::getpwnam("nobody");
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (!nobody || size_t(name.size()) >= sizeof address.sun_path)
        return 20;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 21;
    // The kernel takes the listener's user at listen().
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0 || ::listen(fd, 4) != 0)
        return 22;
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        const int connection = ::accept(fd, nullptr, nullptr);
        if (connection < 0)
            return 23;
        qint64 total = 0;
        char buffer[4096];
        for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;)
            total += n;
        ::close(connection);
        std::printf("received %lld\n", static_cast<long long>(total));
        std::fflush(stdout);
    }
}

// What the log file gains from its creation on.
class LogSince {
public:
    LogSince() : m_start(text(0).size()) {}
    QByteArray text() const { return text(m_start); }

private:
    static QByteArray text(qsizetype from)
    {
        logging::flushPending();
        QFile file(logging::logFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll().mid(from) : QByteArray();
    }
    qsizetype m_start;
};

// The second start runs as a separate process: this test program in its child role.
int childMain(const QStringList& arguments)
{
    SingleInstance instance(QStringLiteral("probe"));
    switch (instance.start(arguments)) {
    case SingleInstance::Role::HandedOver: return 10;
    case SingleInstance::Role::Primary: return 11;
    case SingleInstance::Role::Failed: return 12;
    }
    return 13;
}
}

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartHandsItsArgumentsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("chinese and empty") << QStringList{QStringLiteral("中文参数"), QString(), QStringLiteral("clear")};
        QTest::newRow("very long") << QStringList{QString(100000, QLatin1Char('x')), QStringLiteral("\"quoted\" \\ \n")};
    }
    void secondStartHandsItsArgumentsOver()
    {
        QFETCH(QStringList, arguments);
        SingleInstance first(QStringLiteral("probe"));
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QSignalSpy received(&first, &SingleInstance::messageReceived);

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
        QCOMPARE(second.exitCode(), 10);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), arguments);
    }

    // A runtime folder whose path leaves no room for a socket address (by far, or by the one
    // byte the kernel would take and Qt would not): the starts still meet, at a short path in
    // a folder that is this user's alone; another such folder meets at another path.
    void longRuntimeFolderStillHandsOver()
    {
        QTemporaryDir base;
        // The test's own temporary folder may be too long already for the edge case.
        QTemporaryDir shortBase(QStringLiteral("/tmp/zorvu-edge-XXXXXX"));
        QVERIFY(base.isValid() && shortBase.isValid());
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&saved] { qputenv("XDG_RUNTIME_DIR", saved); });
        const qsizetype addressFull = qsizetype(sizeof(sockaddr_un::sun_path)) - 1 - qsizetype(strlen("/zorvu-probe"));
        QStringList paths;
        for (const auto& [fill, length] : {std::pair{'a', qsizetype(229)}, {'b', qsizetype(229)}, {'c', addressFull}}) {
            QString runtime = (length == addressFull ? shortBase : base).path() + QLatin1Char('/');
            QVERIFY2(runtime.size() < length, qPrintable(runtime));
            runtime += QString(length - runtime.size(), QLatin1Char(fill));
            QVERIFY(QDir().mkpath(runtime));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

            SingleInstance first(QStringLiteral("probe"));
            const QString path = first.serverPath();
            QVERIFY2(QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path)) - 1, qPrintable(path));
            struct stat folder;
            QVERIFY(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) == 0);
            QVERIFY(S_ISDIR(folder.st_mode));
            QCOMPARE(folder.st_uid, ::geteuid());
            QCOMPARE(folder.st_mode & 0777, mode_t(0700));
            QCOMPARE(first.start({}), SingleInstance::Role::Primary);
            QSignalSpy received(&first, &SingleInstance::messageReceived);

            QProcess second;
            second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString(QLatin1Char(fill))});
            QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
            QCOMPARE(second.exitCode(), 10);
            QTRY_COMPARE(received.count(), 1);
            QCOMPARE(received.at(0).at(0).toStringList(), QStringList{QString(QLatin1Char(fill))});
            paths << path;
        }
        QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()).size(), paths.size());
    }

    // A socket another user put where ours belongs (in a folder of ours while it was open to
    // others) gets nothing from a start, "clear" least of all: the start fails, with the
    // socket and the listener's user in the log, and the launcher opens a window of its own.
    void aListenerOfAnotherUserGetsNothing()
    {
        if (::geteuid() != 0)
            QSKIP("only the superuser can make a listener of another user");
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QTemporaryDir runtime;
        QTemporaryDir temp;
        QVERIFY(runtime.isValid() && temp.isValid());
        // Where the start below will look, however long the test's folders are.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString path = SingleInstance(QStringLiteral("probe")).serverPath();
        qputenv("XDG_RUNTIME_DIR", saved);
        QVERIFY(!path.isEmpty());
        const auto removeSocket = qScopeGuard([&path] { QFile::remove(path); });
        QProcess foreign;
        foreign.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--foreign-listener"), path});
        const auto end = qScopeGuard([&foreign] {
            foreign.kill();
            foreign.waitForFinished(10000);
        });
        QByteArray heard;
        while (!heard.contains("listening\n")) {
            QVERIFY2(foreign.waitForReadyRead(10000), qPrintable(QString::number(foreign.exitCode())));
            heard += foreign.readAllStandardOutput();
        }

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        second.setProcessEnvironment(env);
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("clear")});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 15000);
        QCOMPARE(second.exitCode(), 12);
        // It connected, looked and hung up without a byte.
        QTRY_VERIFY_WITH_TIMEOUT((heard += foreign.readAllStandardOutput()).contains("received"), 10000);
        QCOMPARE(heard, QByteArray("listening\nreceived 0\n"));
        QFile log(temp.filePath(QStringLiteral("zorvu/zorvu.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(QStringLiteral("单实例交接已拒绝")), qPrintable(logged));
        QVERIFY2(logged.contains(path + QStringLiteral(": the listener runs as user %1").arg(nobody->pw_uid)),
                 qPrintable(logged));
    }

    // A runtime folder of ours found open to others is not made private and trusted: the
    // socket goes to the temporary folder, and the log names the folder and why.
    void anOpenRuntimeFolderIsPassedOver()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString runtime = base.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0777) == 0);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&saved] { qputenv("XDG_RUNTIME_DIR", saved); });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        const LogSince log;
        SingleInstance first(QStringLiteral("probe"));
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QVERIFY2(!first.serverPath().startsWith(runtime), qPrintable(first.serverPath()));
        struct stat folder;
        QVERIFY(::lstat(QFile::encodeName(runtime).constData(), &folder) == 0);
        QCOMPARE(folder.st_mode & 0777, mode_t(0777));
        QVERIFY(QDir(runtime).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        const QString logged = QString::fromUtf8(log.text());
        QVERIFY2(logged.contains(runtime + QStringLiteral(" is open to others (mode 0777)")), qPrintable(logged));
        QVERIFY2(logged.contains(first.serverPath()), qPrintable(logged));
    }

    void leftoverSocketFileDoesNotBlockTheFirstStart()
    {
        SingleInstance probe(QStringLiteral("stale"));
        const QString path = probe.serverPath();
        QVERIFY(!path.isEmpty());
        {
            QFile leftover(path);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        QCOMPARE(probe.start({}), SingleInstance::Role::Primary);
        SingleInstance second(QStringLiteral("stale"));
        QSignalSpy received(&probe, &SingleInstance::messageReceived);
        QCOMPARE(second.start({QStringLiteral("a")}), SingleInstance::Role::HandedOver);
        QTRY_COMPARE(received.count(), 1);
    }

    // A killed instance left its socket file, and several starts come at the same instant:
    // exactly one listens, every other hands over to it.
    void simultaneousStartsOverAStaleSocketMakeOnePrimary()
    {
        SingleInstance probe(QStringLiteral("race"));
        const QString path = probe.serverPath();
        QTemporaryDir flags;
        QVERIFY(flags.isValid());
        for (int round = 0; round < 30; ++round) {
            QVERIFY(leaveStaleSocket(path));
            const QString go = flags.filePath(QStringLiteral("go%1").arg(round));
            const QString stop = flags.filePath(QStringLiteral("stop%1").arg(round));
            std::vector<std::unique_ptr<QProcess>> racers;
            for (int i = 0; i < kRacers; ++i) {
                racers.push_back(std::make_unique<QProcess>());
                racers.back()->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--race"), go, stop});
                QVERIFY(racers.back()->waitForStarted(10000));
            }
            QVERIFY(QFile(go).open(QIODevice::WriteOnly));
            auto finished = [&] {
                return std::count_if(racers.begin(), racers.end(),
                                     [](const auto& p) { return p->state() == QProcess::NotRunning; });
            };
            // Two primaries would each wait for the others; the stop file ends them.
            const bool allEnded = QTest::qWaitFor([&] { return finished() == kRacers; }, 20000);
            Q_UNUSED(allEnded);
            QVERIFY(QFile(stop).open(QIODevice::WriteOnly));
            QTRY_VERIFY_WITH_TIMEOUT(finished() == kRacers, 20000);

            QList<int> codes;
            QByteArray heard;
            for (const auto& racer : racers) {
                codes << racer->exitCode();
                heard += racer->readAllStandardOutput();
            }
            std::sort(codes.begin(), codes.end());
            QList<int> expected(kRacers - 1, 10);
            expected << 11;
            QStringList shown;
            for (int code : codes)
                shown << QString::number(code);
            QVERIFY2(codes == expected, qPrintable(QStringLiteral("round %1: exit codes %2").arg(round).arg(shown.join(' '))));
            QCOMPARE(heard.trimmed(), QByteArray("heard ") + QByteArray::number(kRacers - 1));
        }
    }

    void oversizedOrMalformedMessagesAreDropped()
    {
        SingleInstance first(QStringLiteral("junk"));
        QCOMPARE(first.start({}), SingleInstance::Role::Primary);
        QSignalSpy received(&first, &SingleInstance::messageReceived);
        for (const QByteArray& junk : {QByteArray("{\"not\":\"a list\"}"), QByteArray(SingleInstance::kMaxMessageBytes + 10, '['), QByteArray("[1, true, \"x\"]")}) {
            QLocalSocket socket;
            socket.connectToServer(first.serverPath());
            QVERIFY(socket.waitForConnected(2000));
            socket.write(junk);
            socket.flush();
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {}
            socket.disconnectFromServer();
        }
        // Only the list is passed on, its items turned into texts.
        QTRY_COMPARE(received.count(), 1);
        QTest::qWait(200);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), (QStringList{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("x")}));
    }
};

ZORVU_TEST_MAIN(argc, argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--race") == 0)
        return racerMain(app.arguments().at(2), app.arguments().at(3));
    if (argc >= 3 && qstrcmp(argv[1], "--foreign-listener") == 0)
        return foreignListenerMain(app.arguments().at(2));
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return childMain(app.arguments().mid(2));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
