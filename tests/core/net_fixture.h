#pragma once

// Shared by the service-layer tests: two fake hosts standing for the primary and the
// fallback service, wired in as the base addresses, and helpers to run a request to its end.

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "support/fake_service.h"
#include "support/two_hosts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace zorvu::test {

// Waits for a request's callback; nullopt when it never came.
struct Outcome {
    std::optional<HttpResult> result;
    int calls = 0;
    HttpCallback callback()
    {
        return [this](const HttpResult& r) {
            result = r;
            ++calls;
        };
    }
    bool wait(int ms = 8000)
    {
        return QTest::qWaitFor([this] { return result.has_value(); }, ms);
    }
};

inline QString logText()
{
    logging::flushPending();
    QFile file(logging::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The notices raised from now on.
struct NoticeWatch {
    QSignalSpy spy{&errAlert(), &Notice::notified};
    QStringList texts() const
    {
        QStringList list;
        for (const auto& args : spy)
            list << args.at(0).toString();
        return list;
    }
};

} // namespace zorvu::test
