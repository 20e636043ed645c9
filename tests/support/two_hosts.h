#pragma once

// Two fake service hosts wired in as the primary and fallback addresses, with time-outs
// short enough for a test.

#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "support/fake_service.h"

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

// Both hosts, in use from construction: the second address chosen and no login token.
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

} // namespace zorvu::test
