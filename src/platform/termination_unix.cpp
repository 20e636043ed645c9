/*
 * Turns SIGTERM and SIGINT into a call from the event loop: the handler writes a byte into one end
 * of a socket pair, and a socket notifier on the other end drains it and calls quit. The pair and
 * the handlers are set up on the first call only; each call replaces the notifier.
 */
#include "platform/termination.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace zorvu {

namespace {

// A signal handler may do almost nothing: it writes one byte, and the event loop reads it.
int g_signalWriteEnd = -1;

void onTerminationSignal(int)
{
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalWriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

void onTerminationRequest(QObject* context, std::function<void()> quit)
{
    static int ends[2] = {-1, -1};
    static QPointer<QSocketNotifier> notifier;
    if (ends[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
            ends[0] = ends[1] = -1;
            return;
        }
        g_signalWriteEnd = ends[0];
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    delete notifier;
    notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, context);
    const int readEnd = ends[1];
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [readEnd, quit = std::move(quit)] {
        char bytes[64];
        // Draining every pending byte means signals that arrive together cause one quit call; the
        // nonblocking socket ends the loop once it is empty.
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        quit();
    });
}

} // namespace zorvu

#endif
