#pragma once

// What the macro share dialog tests answer with.

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace zorvu::test {

inline const QString kMacroCategoryPath = QStringLiteral("/api/macro/category_list");

// Four macro categories, ids 61 to 64.
inline QJsonArray macroCategories()
{
    QJsonArray rows;
    const QStringList names{"战士", "法师", "猎人", "通用"};
    for (int i = 0; i < names.size(); ++i)
        rows.append(QJsonObject{{"id", 61 + i}, {"name", names[i]}, {"icon", QStringLiteral("macro_icon/%1.png").arg(i + 1)}});
    return rows;
}

} // namespace zorvu::test
