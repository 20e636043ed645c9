// Runs one restore, or one repair, and kills itself (SIGKILL) at a given step, so a test
// can check what the next repair makes of the folder.
//     restore_kill_runner <request.json> <client path> <step>:<index> [--refuse N] [--reverse]
//                         [--kill-writing TEXT]
//     restore_kill_runner --repair <game folder> <step>:<index> [--reverse]
//     restore_kill_runner --startup-repair <client path>
// step is one of the engine's step hooks ("repair", "staged", "journal", "moved",
// "committed", "undone", "reverted", "cleaned"); "none" never kills. --refuse N refuses the Nth swap
// move (from 0), so the run undoes the moves before it; --reverse lists folders that are
// cleared in reverse name order; --kill-writing kills once an atomic write has put bytes
// into a temporary file whose path holds TEXT; --pause STEP:INDEX stops there instead,
// prints "paused" and goes on once a line arrives on standard input (a test may kill it
// meanwhile), --spawn PROGRAM starts PROGRAM there first (detached, with the argument 300)
// and prints "spawned <pid>". --startup-repair runs what the program runs at start, with
// the level-60 client at the given path. --no-folder-locks makes the game folder's own lock
// answer ENOLCK, as a file system that keeps no folder locks does (any mode).
// Exits 0 when the restore (or repair) completed without reaching the step, 1 when it
// failed.

#include "restore_fixture.h"

#include "core/files/atomic_file.h"
#include "core/settings/store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace zorvu;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    const bool reverse = args.removeAll(QStringLiteral("--reverse")) > 0;
    if (args.removeAll(QStringLiteral("--no-folder-locks")) > 0)
        restore::setFolderLockError(ENOLCK);
    int refuse = -1;
    if (const int at = args.indexOf(QStringLiteral("--refuse")); at >= 0 && at + 1 < args.size()) {
        refuse = args.at(at + 1).toInt();
        args.remove(at, 2);
    }
    QString killWriting;
    if (const int at = args.indexOf(QStringLiteral("--kill-writing")); at >= 0 && at + 1 < args.size()) {
        killWriting = args.at(at + 1);
        args.remove(at, 2);
    }
    QString pause;
    if (const int at = args.indexOf(QStringLiteral("--pause")); at >= 0 && at + 1 < args.size()) {
        pause = args.at(at + 1);
        args.remove(at, 2);
    }
    QString spawn;
    if (const int at = args.indexOf(QStringLiteral("--spawn")); at >= 0 && at + 1 < args.size()) {
        spawn = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.removeAll(QStringLiteral("--startup-repair")) > 0) {
        if (args.size() != 1)
            return 2;
        Store::getInstance().setString(StoreKeys::clientPath_112, args.at(0));
        RestoreEngine::repairConfiguredClientsAsync().waitForFinished();
        return 0;
    }
    const bool repair = args.removeAll(QStringLiteral("--repair")) > 0;
    if (args.size() != (repair ? 2 : 3))
        return 2;
    const QStringList kill = args.last().split(QLatin1Char(':'));
    const std::string step = kill.value(0).toStdString();
    const int at = kill.value(1).toInt();
    const QStringList paused = pause.split(QLatin1Char(':'));
    const std::string pauseStep = paused.value(0).toStdString();
    const int pauseAt = pause.isEmpty() ? -1 : paused.value(1).toInt();
    restore::setReverseListing(reverse);
    restore::setStepHook([step, at, pauseStep, pauseAt, spawn](const char* name, int index) {
        if (step == name && index == at)
            ::kill(::getpid(), SIGKILL);
        if (pauseStep == name && index == pauseAt) {
            if (!spawn.isEmpty()) {
                qint64 pid = 0;
                if (QProcess::startDetached(spawn, {QStringLiteral("300")}, {}, &pid))
                    std::printf("spawned %lld\n", static_cast<long long>(pid));
            }
            std::printf("paused\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                ::kill(::getpid(), SIGKILL);   // the test went away
        }
    });
    if (refuse >= 0) {
        auto calls = std::make_shared<std::atomic<int>>(0);
        restore::setRenameFunction([calls, refuse](const QString& from, const QString& to, QString* error) {
            if ((*calls)++ == refuse) {
                *error = QStringLiteral("Permission denied: ") + to;
                return false;
            }
            return ::rename(nativeName(from).constData(), nativeName(to).constData()) == 0;
        });
    }
    if (!killWriting.isEmpty()) {
        files::setWriteFunction([killWriting](int fd, const void* data, size_t size) -> ssize_t {
            const ssize_t written = ::write(fd, data, size);
            const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            if (path.contains(killWriting))
                ::kill(::getpid(), SIGKILL);
            return written;
        });
    }
    if (repair)
        return restore::repairGameFolder(args.at(0)) ? 0 : 1;

    QFile file(args.at(0));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const RestoreRequest request = test::requestFromJson(QJsonDocument::fromJson(file.readAll()).object());
    setCurrentClientVersionType(request.clientVersionType);
    Store::getInstance().setString(StoreKeys::clientPath_112, args.at(1));
    RestoreRun* run = RestoreEngine::instance().start(request);
    QObject::connect(run, &RestoreRun::finished, &app, [](const RestoreResult& result) {
        std::printf("finished %d %s\n", int(result.outcome), result.notice.toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::exit(result.ok() ? 0 : 1);
    });
    return app.exec();
}
