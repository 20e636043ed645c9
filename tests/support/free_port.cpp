#include "support/free_port.h"

#include <QTcpServer>

#include <memory>
#include <vector>

namespace zorvu::test {

int freePort()
{
    return freePortRange(1);
}

int freePortRange(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::vector<std::unique_ptr<QTcpServer>> held;
        auto first = std::make_unique<QTcpServer>();
        if (!first->listen(QHostAddress::AnyIPv4, 0))
            continue;
        const int base = first->serverPort();
        held.push_back(std::move(first));
        if (base + count - 1 > 65535)
            continue;
        bool all = true;
        for (int port = base + 1; port < base + count && all; ++port) {
            auto next = std::make_unique<QTcpServer>();
            all = next->listen(QHostAddress::AnyIPv4, quint16(port));
            held.push_back(std::move(next));
        }
        if (all)
            return base;
    }
    return 0;
}

} // namespace zorvu::test
