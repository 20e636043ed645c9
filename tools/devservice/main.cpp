// zorvu_devservice: serves the demo data on 127.0.0.1 at the ports the launcher's built-in
// service addresses point to (both hosts answer alike), until it is ended.
//
//   zorvu_devservice [--primary-port N] [--fallback-port N]
//
// Prints "zorvu-devservice ready" once both ports listen; ends with code 1 when a port
// cannot be taken (another service already runs there).

#include "demo_routes.h"
#include "login_routes.h"
#include "port_relay.h"
#include "support/fake_service.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>

namespace {

int portOf(const char* address)
{
    return QUrl(QString::fromLatin1(address)).port();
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

    zorvu::test::FakeService service;
    if (!service.isListening()) {
        std::fputs("zorvu-devservice: the service could not start\n", stderr);
        return 1;
    }
    registerDemoRoutes(service, QStringLiteral("http://127.0.0.1:%1").arg(primaryPort));
    registerLoginRoutes(service);

    for (const quint16 port : {primaryPort, fallbackPort}) {
        auto* relay = new PortRelay(quint16(service.port()), &app);
        if (!relay->listen(port)) {
            std::fprintf(stderr, "zorvu-devservice: cannot listen on 127.0.0.1:%u: %s\n", unsigned(port),
                         qPrintable(relay->errorString()));
            return 1;
        }
    }
    std::printf("zorvu-devservice ready on 127.0.0.1:%u and 127.0.0.1:%u\n", unsigned(primaryPort),
                unsigned(fallbackPort));
    std::fflush(stdout);
    return app.exec();
}
