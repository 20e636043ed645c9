#include "sharing/backup_rows.h"

#include "core/log/log.h"

#include <QJsonArray>

namespace zorvu {

QHash<int, BackupRow> prepareBackupRows(const BackupRows& rows)
{
    QHash<int, BackupRow> byId;
    for (const BackupRow& row : rows) {
        if (!row)
            continue;
        QJsonArray list;
        const QJsonValue infos = row->value(QStringLiteral("infos"));
        if (infos.isArray()) {
            for (const QJsonValue& item : infos.toArray()) {
                // An item that is not a map has nothing to tick or show.
                if (!item.isObject()) {
                    ddErr(QStringLiteral("备份内容项不是对象"), QString::number(row->value(QStringLiteral("id")).toInt()));
                    continue;
                }
                QJsonObject o = item.toObject();
                o.insert(QStringLiteral("checkbox"), false);
                list.append(o);
            }
        } else {
            ddErr(QStringLiteral("备份内容不是列表"), QString::number(row->value(QStringLiteral("id")).toInt()));
        }
        row->insert(QStringLiteral("info_list"), list);
        row->insert(QStringLiteral("addons_checkbox_all"), false);
        row->insert(QStringLiteral("textures_checkbox_all"), false);
        row->insert(QStringLiteral("fonts_checkbox_all"), false);
        byId.insert(row->value(QStringLiteral("id")).toInt(), row);
    }
    return byId;
}

} // namespace zorvu
