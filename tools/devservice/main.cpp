// zorvu_devservice: serves the demo data on 127.0.0.1 at the ports the launcher's built-in
// service addresses point to (both hosts answer alike), until it is ended.
//
//   zorvu_devservice [--primary-port N] [--fallback-port N]
//
// Prints "zorvu-devservice ready" once both ports listen; ends with code 1 when a port
// cannot be taken (another service already runs there). Backups, shares and comments live
// as long as the service runs, their pictures and archives in a temporary folder; SIGTERM
// and SIGINT end it and remove the folder.

#include "dev_service.h"
#include "port_relay.h"
#include "support/fake_service.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int portOf(const char* address)
{
    return QUrl(QString::fromLatin1(address)).port();
}

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &byte, 1);
}

// A signal ends the event loop, so the storage folder is removed on the way out.
void quitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures are drawn with text, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption primaryOption("primary-port", "Port of the primary host.", "port",
                                           QString::number(portOf(ZORVU_PRIMARY_API_BASE)));
    const QCommandLineOption fallbackOption("fallback-port", "Port of the fallback host.", "port",
                                            QString::number(portOf(ZORVU_FALLBACK_API_BASE)));
    parser.addOption(primaryOption);
    parser.addOption(fallbackOption);
    parser.process(app);
    const auto primaryPort = quint16(parser.value(primaryOption).toUInt());
    const auto fallbackPort = quint16(parser.value(fallbackOption).toUInt());

    QTemporaryDir storage(QDir::tempPath() + QStringLiteral("/zorvu-devservice-XXXXXX"));
    zorvu::test::FakeService service;
    if (!service.isListening() || !storage.isValid()) {
        std::fputs("zorvu-devservice: the service could not start\n", stderr);
        return 1;
    }
    service.setRecording(false);
    // The ports first: a service already running there ends this one before it packs the
    // demo archives. Nothing is answered before "ready".
    for (const quint16 port : {primaryPort, fallbackPort}) {
        auto* relay = new PortRelay(quint16(service.port()), &app);
        if (!relay->listen(port)) {
            std::fprintf(stderr, "zorvu-devservice: cannot listen on 127.0.0.1:%u: %s\n", unsigned(port),
                         qPrintable(relay->errorString()));
            return 1;
        }
    }
    const QString publicBase = QStringLiteral("http://127.0.0.1:%1").arg(primaryPort);
    registerDevService(service, publicBase, storage.filePath(QStringLiteral("storage")));
    quitOnSignals(app);
    std::printf("zorvu-devservice ready on 127.0.0.1:%u and 127.0.0.1:%u\n", unsigned(primaryPort),
                unsigned(fallbackPort));
    std::fflush(stdout);
    const int code = app.exec();
    // The relays' connections close before the service stops.
    service.stop();
    return code;
}
