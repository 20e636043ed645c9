#pragma once

#include <QString>

namespace zorvu::test {
class FakeService;
}

// The demo data a newcomer sees: service configuration with the left advertisement,
// banner slots and slides, and the live report.
// `publicBase` is where the launcher reaches the service ("http://127.0.0.1:18080"),
// used for the full picture addresses the configuration hands out.
void registerDemoRoutes(zorvu::test::FakeService& service, const QString& publicBase);
