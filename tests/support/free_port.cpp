#include "support/free_port.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace zorvu::test {

namespace {

// The first port of the system's ephemeral range, from which it takes the local ports of
// outgoing connections (and the port of a listen on port 0).
int ephemeralStart()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int start = QString::fromLatin1(range.readAll()).simplified().section(u' ', 0, 0).toInt(&ok);
        if (ok)
            return start;
    }
    return 32768;
}

// `count` ports from `base` on, held while the caller looks; empty unless all are free.
std::vector<std::unique_ptr<QTcpServer>> holdPorts(int base, int count)
{
    std::vector<std::unique_ptr<QTcpServer>> held;
    for (int port = base; port < base + count; ++port) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress::AnyIPv4, quint16(port)))
            return {};
        held.push_back(std::move(server));
    }
    return held;
}

} // namespace

int freePort()
{
    return freePortRange(1);
}

int freePortRange(int count)
{
    // Not the system's pick: that comes from the ephemeral range, where the connections of
    // the tests running beside this one may take a port between this check and the bind of
    // the program under test. Below that range nothing takes a port unasked, and a random
    // pick keeps parallel tests apart. The tools' default ports (13146 and below) stay clear.
    constexpr int kLowest = 14000;
    const int highest = ephemeralStart() - count;
    for (int attempt = 0; highest > kLowest && attempt < 200; ++attempt) {
        const int base = kLowest + int(QRandomGenerator::global()->bounded(quint32(highest - kLowest)));
        if (!holdPorts(base, count).empty())
            return base;
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer first;
        if (!first.listen(QHostAddress::AnyIPv4, 0))
            continue;
        const int base = first.serverPort();
        first.close();
        if (base + count - 1 <= 65535 && !holdPorts(base, count).empty())
            return base;
    }
    return 0;
}

} // namespace zorvu::test
