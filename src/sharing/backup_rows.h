#pragma once

#include "core/net/storage_calls.h"

#include <QHash>

namespace zorvu {

// Readies backup rows for the content pickers of the publish and edit dialogs, in place
// (the rows are the backup list cache's): "info_list" becomes the row's "infos" with every
// item unticked ("checkbox" false), or an empty list when "infos" is not a list (logged),
// and the tick-all flags `flags` (by default all three, "addons_checkbox_all",
// "textures_checkbox_all" and "fonts_checkbox_all") become false. Gives the rows by their
// "id"; a later row with the same id wins.
QStringList allTickAllFlags();
QHash<int, BackupRow> prepareBackupRows(const BackupRows& rows, const QStringList& flags = allTickAllFlags());

// A row the dialogs can key by: an "id" that is a whole number above 0 (0 means none).
bool hasUsableBackupId(const BackupRow& row);
// Ticks or unticks the item at `position` of the row's "info_list"; false when there is none.
bool setItemTicked(const BackupRow& row, int position, bool on);
// The "id" of every ticked item of the row's "info_list", in list order.
QList<qint64> tickedItemIds(const BackupRow& row);
// What the backup drop-downs show for the row at `index`: its "name", or, when it has
// none, `cloudBackup` followed by its position counted from 1.
QString backupEntryText(const BackupRow& row, int index);

} // namespace zorvu
