#pragma once

#include "launch/client_112_plus.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

namespace zorvu {

// Writes the patched copy WowClassic.exe of a 2.4.3 executable beside it: the two mouse
// drift fixes and the large-address flag. The configured executable itself is never written.
class Client243Plus {
public:
    // One run of consecutive bytes of the mouse drift fix.
    struct Run {
        qint64 offset;
        QByteArray bytes;
    };
    // The drift fix both solutions write.
    static const QList<Run>& cameraPatchRuns();
    // What solution 2 writes after the runs.
    static constexpr qint64 kFovOffset = 0x4B4004;
    static const QByteArray& fovBytes();

    // Blocking. An option applies only when it is 1. An executable too short for an option
    // that is on is Failed.
    static PatchResult patchExecutable(const QString& clientPath, qint64 cameraPatch, qint64 cameraPatchFov,
                                       qint64 largeAddress);
    // patchExecutable on a worker thread.
    static QFuture<PatchResult> createPlusClient(const QString& clientPath, qint64 cameraPatch,
                                                 qint64 cameraPatchFov, qint64 largeAddress);
};

// The same for a 3.3.5 executable, whose only patch is the large-address flag.
class Client335Plus {
public:
    static PatchResult patchExecutable(const QString& clientPath, qint64 largeAddress);
    static QFuture<PatchResult> createPlusClient(const QString& clientPath, qint64 largeAddress);
};

} // namespace zorvu
