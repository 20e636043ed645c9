#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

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

// Changes the bytes of an executable in memory. False, with the reason in `error`, when the
// executable cannot take a patch that is on; `applied` tells whether any patch was on.
using ExecutablePatch = std::function<bool(QByteArray& content, bool* applied, QString* error)>;

// What the executable patchers share: reads the configured executable (never written),
// lets `patch` change its bytes, then writes the copy WowClassic.exe beside it, or deletes
// an earlier copy when no patch was on. A copy that cannot be written is logged, and an
// earlier copy is used when there is one. Blocking.
PatchResult patchExecutableCopy(const QString& clientPath, const ExecutablePatch& patch);

// Sets bit 0x20 of the little-endian word at offset 294 (the PE large-address-aware flag at
// the offset these clients have it). False when the executable is too short for it.
bool setLargeAddressAware(QByteArray& content, const QString& clientPath, QString* error);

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
