#pragma once

// Shared by the service-layer tests: two fake hosts standing for the primary and the
// fallback service, wired in as the base addresses, and helpers to run a request to its end.

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "support/fake_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace zorvu::test {

// Short time-outs so failures show in a test's time; the retry waits stay as built.
inline NetSettings fakeNetSettings(const FakeService& primary, const FakeService& fallback)
{
    NetSettings s = builtInNetSettings();
    s.primaryApiBase = primary.baseUrl() + QStringLiteral("/");
    s.fallbackApiBase = fallback.baseUrl() + QStringLiteral("/");
    s.primaryStaticBase = primary.baseUrl() + QStringLiteral("/static/");
    s.fallbackStaticBase = fallback.baseUrl() + QStringLiteral("/static/");
    s.probeTimeouts = {1000, 400};
    s.apiTimeouts = {2000, 800};
    s.staticTimeouts = {2000, 800};
    return s;
}

struct TwoHosts {
    FakeService primary;
    FakeService fallback;

    TwoHosts()
    {
        setNetSettings(fakeNetSettings(primary, fallback));
        setEndpointIndex(1);
        setCurrentToken(QString());
    }
};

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
