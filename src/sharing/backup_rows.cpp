/*
 * Readies and reads the JSON backup rows shared with the content pickers. prepareBackupRows copies
 * each row's "infos" into an unticked "info_list" and clears the tick-all flags; after that,
 * setItemTicked writes the ticks in that list and tickedItemIds reads them back. Each function
 * treats a null row as one with nothing in it.
 */
#include "sharing/backup_rows.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace zorvu {

QStringList allTickAllFlags()
{
    return {QStringLiteral("addons_checkbox_all"), QStringLiteral("textures_checkbox_all"), QStringLiteral("fonts_checkbox_all")};
}

QHash<int, BackupRow> prepareBackupRows(const BackupRows& rows, const QStringList& flags)
{
    QHash<int, BackupRow> byId;
    for (const BackupRow& row : rows) {
        // Null rows are left out of the result.
        if (!row)
            continue;
        QJsonArray list;
        const QJsonValue infos = row->value(QStringLiteral("infos"));
        if (infos.isArray()) {
            for (const QJsonValue& item : infos.toArray()) {
                // An item that is not a map has nothing to tick or show.
                if (!item.isObject()) {
                    // Skipped items are not copied, so a position in "info_list" can differ from
                    // the same item's position in "infos".
                    ddErr(QStringLiteral("备份内容项不是对象"), QString::number(row->value(QStringLiteral("id")).toInt()));
                    continue;
                }
                QJsonObject o = item.toObject();
                // Any earlier tick is overwritten, so preparing a row again unticks everything.
                o.insert(QStringLiteral("checkbox"), false);
                list.append(o);
            }
        } else {
            ddErr(QStringLiteral("备份内容不是列表"), QString::number(row->value(QStringLiteral("id")).toInt()));
        }
        row->insert(QStringLiteral("info_list"), list);
        for (const QString& flag : flags)
            row->insert(flag, false);
        // A missing or non-numeric "id" keys the row under 0.
        byId.insert(row->value(QStringLiteral("id")).toInt(), row);
    }
    return byId;
}

bool hasUsableBackupId(const BackupRow& row)
{
    if (!row)
        return false;
    const QJsonValue id = row->value(QStringLiteral("id"));
    // Only JSON numbers count; a string such as "7" is rejected.
    if (!id.isDouble())
        return false;
    const double v = id.toDouble();
    // For example, 3 passes, while 0, 2.5 and anything above the int range fail.
    return v >= 1 && v <= std::numeric_limits<int>::max() && std::floor(v) == v;
}

bool setItemTicked(const BackupRow& row, int position, bool on)
{
    if (!row)
        return false;
    // The list is edited as a copy and then stored back into the row.
    QJsonArray list = row->value(QStringLiteral("info_list")).toArray();
    if (position < 0 || position >= list.size())
        return false;
    QJsonObject item = list[position].toObject();
    item.insert(QStringLiteral("checkbox"), on);
    list[position] = item;
    row->insert(QStringLiteral("info_list"), list);
    return true;
}

QList<qint64> tickedItemIds(const BackupRow& row)
{
    QList<qint64> ids;
    if (!row)
        return ids;
    for (const QJsonValue& v : row->value(QStringLiteral("info_list")).toArray()) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("checkbox")).toBool())
            ids << item.value(QStringLiteral("id")).toInteger();
    }
    return ids;
}

QString backupEntryText(const BackupRow& row, int index)
{
    const QString name = row ? row->value(QStringLiteral("name")).toString() : QString();
    // For example, an unnamed row at index 0 shows the cloud backup text followed by "1".
    return name.isEmpty() ? S::current().cloudBackup() + QString::number(index + 1) : name;
}

} // namespace zorvu
