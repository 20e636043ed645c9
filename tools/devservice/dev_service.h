#pragma once

#include <QString>

namespace zorvu::test {
class FakeService;
}

// Everything the development service answers, registered on `service`: the demo data, the
// sign-in, the cloud backups with the demo user's backup, and the sharing and comment calls
// with the demo shares. Backups, pictures and archives are kept in `storageFolder`;
// `publicBase` is where the launcher reaches the service. Slow-ish (it packs the demo
// archives): call once at start.
void registerDevService(zorvu::test::FakeService& service, const QString& publicBase, const QString& storageFolder);
