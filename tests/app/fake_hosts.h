#pragma once

// Two fake service hosts wired in as the primary and fallback addresses, with time-outs
// short enough for a test.

#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "support/fake_service.h"

#include <QJsonObject>

namespace zorvu::test {

struct FakeHosts {
    FakeService primary;
    FakeService fallback;

    FakeHosts()
    {
        NetSettings s = builtInNetSettings();
        s.primaryApiBase = primary.baseUrl() + QStringLiteral("/");
        s.fallbackApiBase = fallback.baseUrl() + QStringLiteral("/");
        s.primaryStaticBase = primary.baseUrl() + QStringLiteral("/static/");
        s.fallbackStaticBase = fallback.baseUrl() + QStringLiteral("/static/");
        s.probeTimeouts = {1000, 500};
        s.apiTimeouts = {2000, 1000};
        setNetSettings(s);
        setEndpointIndex(1);
        setCurrentToken(QString());
    }
};

inline FakeReply envelope(const QJsonObject& content)
{
    return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", content}});
}

inline FakeReply probeOk()
{
    return FakeReply::bytes("ok", "text/plain");
}

} // namespace zorvu::test
