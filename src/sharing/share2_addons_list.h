#pragma once

#include "sharing/share2_addons_table.h"
#include "sharing/share_category_page.h"

#include <QPointer>

namespace zorvu::share2 {

// Section 8: the shared add-ons of the current client release by category, everyone's or
// the signed-in user's own, by update time or downloads, filtered by a search text, with
// the button that publishes a new add-on share.
class ShareAddonsList : public ShareCategoryPage {
    Q_OBJECT
public:
    explicit ShareAddonsList(QWidget* parent = nullptr);

    // The table, once the categories are in (nullptr before).
    ShareAddonsTablePage* addonsTable() const { return m_addons; }
    // "发布插件分享" for a signed-in user: the add-on publish dialog.
    void publish();

private:
    void restartTable();

    QPointer<ShareAddonsTablePage> m_addons;
};

} // namespace zorvu::share2
