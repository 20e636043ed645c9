#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace zorvu {

// One run at a time may empty and fill a temporary folder: a run cancelled while its packing
// workers still write must not have the folder deleted under them by the next one. A hold
// lasts until its last copy is dropped; drop copies on the interface thread.
class FolderLease {
public:
    using Hold = std::shared_ptr<void>;

    // Calls `granted` with a hold on `folder` as soon as no other hold exists: at once when
    // free, otherwise once the holders let go, waiters in arrival order. Nothing is called
    // when `context` is gone by then.
    static void acquire(const QString& folder, QObject* context, std::function<void(Hold)> granted);
    static bool isHeld(const QString& folder);
};

} // namespace zorvu
