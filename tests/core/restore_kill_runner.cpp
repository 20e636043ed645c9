// Runs one restore and kills itself (SIGKILL) at a given step, so a test can check that
// the next run's repair gives the old content back.
//     restore_kill_runner <request.json> <client path> <step>:<index>
// step is "staged" (after that archive was unpacked) or "moved" (after that swap move).
// Exits 0 when the restore completed without reaching the step, 1 when it failed.

#include "restore_fixture.h"

#include "core/settings/store.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace zorvu;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const RestoreRequest request = test::requestFromJson(QJsonDocument::fromJson(file.readAll()).object());
    setCurrentClientVersionType(request.clientVersionType);
    Store::getInstance().setString(StoreKeys::clientPath_112, args.at(2));
    const QStringList kill = args.at(3).split(QLatin1Char(':'));
    const std::string step = kill.value(0).toStdString();
    const int at = kill.value(1).toInt();
    restore::setStepHook([step, at](const char* name, int index) {
        if (step == name && index == at)
            ::kill(::getpid(), SIGKILL);
    });
    RestoreRun* run = RestoreEngine::instance().start(request);
    QObject::connect(run, &RestoreRun::finished, &app, [](const RestoreResult& result) {
        std::printf("finished %d %s\n", int(result.outcome), result.notice.toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::exit(result.ok() ? 0 : 1);
    });
    return app.exec();
}
