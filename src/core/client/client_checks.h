#pragma once

#include <QString>

namespace zorvu {

// Whether .build.info one folder above the client folder names a build the current client
// version type accepts. A missing file or a wrong build raises its notice and gives false;
// types without accepted builds give false without a notice.
bool checkModernWowClientBuildInfo(const QString& clientPath);

// Deletes the client's cache folder ("Cache" for types 2, 4 and 8, "WDB" otherwise) of the
// current client version type on a worker thread and reports the outcome as a notice, later,
// on the interface thread. A missing or relative client path, or a client folder that does
// not exist, is reported at once and nothing is deleted.
void deleteWDB();

} // namespace zorvu
