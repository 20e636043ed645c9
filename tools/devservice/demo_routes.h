#pragma once

#include <QString>

namespace zorvu::test {
class FakeService;
}

// The demo data a newcomer sees: service configuration with the left advertisement,
// banner slots and slides, the live report, a few configuration shares and a few add-on
// shares in three categories.
// `publicBase` is where the launcher reaches the service ("http://127.0.0.1:18080"),
// used for the full picture addresses the configuration hands out.
void registerDemoRoutes(zorvu::test::FakeService& service, const QString& publicBase);

// The pictures of the demo shares, written into the backup routes' storage folder, where
// the signed download addresses find them.
void storeDemoSharePictures(const QString& storageFolder);
