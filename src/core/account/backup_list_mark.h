#pragma once

namespace zorvu {

// Set when the cloud-backup list must be fetched again: by every sign-in, renewal and
// sign-out, and by the backup pages. Only a successful fetch of the list clears it.
// Set at start, so the first list always comes from the service.
bool backupListDirty();
void setBackupListDirty(bool dirty);

} // namespace zorvu
