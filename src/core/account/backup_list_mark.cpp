/*
 * Holds the refetch flag in one file-local bool that starts true.
 */
#include "core/account/backup_list_mark.h"

namespace zorvu {

namespace {
bool g_backupListDirty = true;
}

bool backupListDirty()
{
    return g_backupListDirty;
}

void setBackupListDirty(bool dirty)
{
    g_backupListDirty = dirty;
}

} // namespace zorvu
