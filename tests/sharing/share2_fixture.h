#pragma once

// What the add-on share dialog tests answer with: backups, categories, and the little
// helpers that choose and read.

#include "dialog_harness.h"
#include "support/fake_service.h"
#include "support/share_record.h"
#include "ui/combo_box.h"
#include "ui/menu_flyout.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace zorvu::test {

inline const QString kBackupListPath = QStringLiteral("/api/backup/list");
inline const QString kCategoryPath = QStringLiteral("/api/share_category/list");

inline QJsonObject backupItem(int id, int type, const QString& name)
{
    return QJsonObject{{"id", id}, {"type", type}, {"name", name}};
}

// Backups of client type 9: "团队副本" has every kind of item, "只有设置" fonts and settings
// only.
inline QJsonArray addonBackups()
{
    return QJsonArray{
        QJsonObject{{"id", 11}, {"name", "团队副本"}, {"client_version_id", 9},
                    {"infos", QJsonArray{backupItem(101, 1, "DBM"), backupItem(102, 1, "Bagnon"), backupItem(103, 2, "ACC1"),
                                         QJsonObject{{"id", 104}, {"type", 3}, {"username", "A"}, {"server_name", "S"}, {"char_name", "C"}},
                                         backupItem(105, 4, "MyTex"), backupItem(106, 5, "fzxh.ttf"), backupItem(107, 6, "macros")}}},
        QJsonObject{{"id", 12}, {"name", "只有设置"}, {"client_version_id", 9},
                    {"infos", QJsonArray{backupItem(201, 2, "ACC2"), backupItem(202, 5, "font.ttf")}}},
    };
}

// Seven categories, ids 31 to 37, in the service's order.
inline QJsonArray addonCategories()
{
    const QStringList names{"界面", "团队副本", "PVP", "任务", "专业", "宏", "材质 & 皮肤"};
    QJsonArray rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append(QJsonObject{{"id", 31 + i}, {"name", names[i]}, {"icon", "c.png"}});
    return rows;
}

inline QList<qint64> idList(const QJsonValue& array)
{
    QList<qint64> list;
    for (const QJsonValue& v : array.toArray())
        list << v.toInteger();
    return list;
}

// Chooses the drop-down entry reading `text`, as a user would.
inline bool chooseEntry(ComboBox* box, const QString& text)
{
    box->click();
    if (!QTest::qWaitFor([box] { return box->popup()->isOpen(); }))
        return false;
    for (QAction* a : box->popup()->items()) {
        if (a->text() == text) {
            box->popup()->activate(a);
            return true;
        }
    }
    return false;
}

} // namespace zorvu::test
