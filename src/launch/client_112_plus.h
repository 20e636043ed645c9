#pragma once

#include <QFuture>
#include <QString>

namespace zorvu {

// What the executable patcher leaves the launch to start.
struct PatchResult {
    enum Kind {
        UseConfigured, // no patch wanted, or none could be written and no earlier copy exists
        UseCopy,       // start `launchPath`, the patched copy beside the executable
        Failed,        // the executable cannot be patched at all; `error` says why
    };
    Kind kind = UseConfigured;
    QString launchPath;
    QString error;
};

// Writes the patched copy WowClassic.exe of a 1.12.1 executable beside it. The configured
// executable itself is never written.
class Client112Plus {
public:
    static constexpr qint64 kFovOffset = 0x4089B4;
    static constexpr qint64 kLargeAddressOffset = 294;

    // Blocking: reads and writes the whole executable. A switch applies only when it is 1.
    static PatchResult patchExecutable(const QString& clientPath, qint64 fovSwitch, qint64 largeAddressSwitch);

    // patchExecutable on a worker thread.
    static QFuture<PatchResult> createPlusClient(const QString& clientPath, qint64 fovSwitch,
                                                 qint64 largeAddressSwitch);

    // <client folder>/WowClassic.exe, joined with the separator the configured path uses.
    static QString copyPath(const QString& clientPath);
};

} // namespace zorvu
