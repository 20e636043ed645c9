/*
 * Sets up the generic category page for add-on shares and connects its two requests to this page.
 * A restart rebuilds the add-on table through restartFamilyTable, and a publish opens the add-on
 * AddDialog.
 */
#include "sharing/share2_addons_list.h"

#include "sharing/share2_add_dialog.h"
#include "sharing/share2_addons_table.h"

namespace zorvu::share2 {

namespace {

ShareCategoryPage::Spec addonsListSpec()
{
    ShareCategoryPage::Spec spec;
    spec.allTitle = QStringLiteral("全部插件");
    spec.allIcon = QStringLiteral("addons_icon/0.png");
    spec.allGlyph = QStringLiteral("puzzle");
    spec.fetchCategories = [](QObject* context, CategoryListDone done) { shareCategoryList(context, std::move(done)); };
    spec.toolbar.allLabel = QStringLiteral("全部");
    spec.toolbar.publishLabel = QStringLiteral("发布插件分享");
    // Each order pairs a label with the order code the table sends (1 downloads, 3 update time);
    // the page starts on 3.
    spec.toolbar.orders = {{QStringLiteral("总下载量排序"), 1}, {QStringLiteral("更新时间排序"), 3}};
    spec.toolbar.startOrder = 3;
    spec.toolbar.searchPlaceholder = QStringLiteral("搜索插件");
    return spec;
}

} // namespace

ShareAddonsList::ShareAddonsList(QWidget* parent) : ShareCategoryPage(addonsListSpec(), parent)
{
    setObjectName(QStringLiteral("shareAddonsList"));
    connect(this, &ShareCategoryPage::restartRequested, this, &ShareAddonsList::restartTable);
    connect(this, &ShareCategoryPage::publishRequested, this, &ShareAddonsList::publish);
}

void ShareAddonsList::restartTable()
{
    restartFamilyTable(m_addons);
}

void ShareAddonsList::publish()
{
    openFamilyPublish<AddDialog>();
}

} // namespace zorvu::share2
