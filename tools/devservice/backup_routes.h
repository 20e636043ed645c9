#pragma once

#include <QString>

namespace zorvu::test {
class FakeService;
}

// The cloud backup of the development service, for the one demo user: free slots, signing
// of uploads, saved records (list, rename, delete) and download addresses. Archives go
// into `storageFolder` through addresses this service signs itself ("/storage/<key>"
// with an expiry and an HMAC made with a key drawn at start), and come back the same way;
// an address that was not signed, has expired or was signed for another method or key is
// refused with 403. `publicBase` is where the launcher reaches the service.
void registerBackupRoutes(zorvu::test::FakeService& service, const QString& publicBase, const QString& storageFolder);

// Where the archive of `awsKey` lies below the storage folder (a flat, fixed-length name).
QString storedArchiveName(const QString& awsKey);
