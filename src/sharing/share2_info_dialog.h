#pragma once

#include "sharing/share_detail_parts.h"

#include <QJsonArray>

namespace zorvu::share2 {

// The detail of one shared add-on: title, author, its categories and the counts of its
// add-on and texture folders with their names, the description, the comments, and the bar
// with the like button, edit and delete for those who may, and the install. The callback
// hears true after a delete here or an edit saved through the edit dialog, nothing
// otherwise. Count cells: categories, add-ons, textures.
class InfoDialog : public ShareDetailDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    InfoDialog(QWidget* owner, Callback callback, qint64 share2Id);

    // The record's "category_list" (empty when it is not a list).
    const QJsonArray& categories() const { return m_categories; }

    // "安装插件": the add-on install over this dialog, conflict check included.
    void install() override;

private:
    bool prepare(QJsonObject& record);
    QWidget* buildCounts(const QJsonObject& record);

    QJsonArray m_categories;
};

} // namespace zorvu::share2
