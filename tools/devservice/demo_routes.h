#pragma once

#include <QString>

namespace zorvu::test {
class FakeService;
}

// The demo data a newcomer sees: service configuration with the left advertisement,
// banner slots and slides, the live report and a few configuration shares.
// `publicBase` is where the launcher reaches the service ("http://127.0.0.1:18080"),
// used for the full picture addresses the configuration hands out.
void registerDemoRoutes(zorvu::test::FakeService& service, const QString& publicBase);

// The pictures of the demo shares, written into the backup routes' storage folder, where
// the signed download addresses find them.
void storeDemoSharePictures(const QString& storageFolder);
