#pragma once

// Whole-file downloads through the native download library, bounded and retried: the
// download step of restores and share installs.

#include <QString>

#include <functional>

class QObject;

namespace zorvu {

namespace download {
constexpr int kPermits = 25;    // downloads running at once, across the program
constexpr int kAttempts = 3;
} // namespace download

// Downloads url (http or https only; anything else fails at once) to savePath, creating
// its parent folders. Takes one of the program's 25 download permits first, waiting in
// call order when all are taken. Up to 3 attempts through the library (connect address
// from getWithCustomIP, time limit DownloadLimit::Archive); done(true) only when the
// library reported "success". The permit goes back when the result is settled; done runs
// exactly once, while context lives. Needs the library's event poll (startPolling).
void downloadFile(const QString& url, const QString& savePath, QObject* context,
                  std::function<void(bool ok)> done);

// Permits in use and callers waiting, for tests and diagnostics.
int downloadPermitsInUse();
int downloadPermitWaiters();

} // namespace zorvu
