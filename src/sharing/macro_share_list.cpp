/*
 * Builds the macro share section from two parts: a category page set up by macroListSpec, and a
 * filtered card table that asks the service for one page of macro shares at a time. The category
 * page emits restartRequested and publishRequested. The list answers the first by handing m_macros
 * to restartFamilyTable and the second by opening the macro AddDialog through openFamilyPublish.
 * Each card keeps its row and opens an InfoDialog from that row. When the dialog reports a change,
 * the table starts over, but only if it still exists.
 */
#include "sharing/macro_share_list.h"

#include "core/settings/store.h"
#include "core/text/text_helpers.h"
#include "sharing/macro_add_dialog.h"
#include "sharing/macro_info_dialog.h"
#include "sharing/share_calls.h"

namespace zorvu::macro {

namespace {

ShareCategoryPage::Spec macroListSpec()
{
    ShareCategoryPage::Spec spec;
    spec.allTitle = QStringLiteral("全部");
    spec.allIcon = QStringLiteral("macro_icon/0.png");
    spec.allGlyph = QStringLiteral("code");
    // Wraps macroCategoryList so the page can call it with its own context object and completion
    // callback.
    spec.fetchCategories = [](QObject* context, CategoryListDone done) { macroCategoryList(context, std::move(done)); };
    spec.toolbar.allLabel = QStringLiteral("全部");
    spec.toolbar.publishLabel = QStringLiteral("发布宏分享");
    // The number in each pair is the order code the table later sends through order(). Code 3 is
    // selected at start.
    spec.toolbar.orders = {{QStringLiteral("总点赞量排序"), 1}, {QStringLiteral("更新时间排序"), 3}};
    spec.toolbar.startOrder = 3;
    spec.toolbar.searchPlaceholder = QStringLiteral("搜索宏");
    return spec;
}

} // namespace

ShareMacroTablePage::ShareMacroTablePage(int mine, qint64 categoryId, int order, const QString& search,
                                         QWidget* parent)
    : ShareFilteredTable(mine, categoryId, order, search, parent)
{
    setObjectName(QStringLiteral("shareMacroTable"));
    // Starting at construction means a new table begins its listing from the first page without
    // any further call.
    restart();
}

void ShareMacroTablePage::requestPage(int pageNum, QObject* context, HttpCallback done)
{
    // The client version type goes first, which limits the list to shares of the current client
    // release. The other filters come from the state the base class keeps.
    page(currentClientVersionType(), mine(), categoryId(), searchText(), order(), pageNum, context, std::move(done));
}

QWidget* ShareMacroTablePage::buildCard(const QJsonObject& row)
{
    // A row without a readable id gives 0, and the card still opens the dialog with that id.
    const qint64 id = jsonInteger(row.value(QStringLiteral("id"))).value_or(0);
    // A macro is read, not installed: no download count, copy or install here.
    return new ShareRowCard(row,
                            {{QStringLiteral("heart"), QStringLiteral("love_num")},
                             {QStringLiteral("comment"), QStringLiteral("comment_num")}},
                            [this, id, row] { openShare(id, row); });
}

void ShareMacroTablePage::openShare(qint64 macroId, const QJsonObject& row)
{
    // The dialog's callback can fire after this table is destroyed. The QPointer turns null in
    // that case, so restart is skipped.
    QPointer<ShareMacroTablePage> self(this);
    auto* dialog = new InfoDialog(
        this,
        [self](bool changed) {
            if (changed && self)
                self->restart();
        },
        macroId, row);
    dialog->openOnce();
}

ShareMacroList::ShareMacroList(QWidget* parent) : ShareCategoryPage(macroListSpec(), parent)
{
    setObjectName(QStringLiteral("shareMacroList"));
    connect(this, &ShareCategoryPage::restartRequested, this, &ShareMacroList::restartTable);
    connect(this, &ShareCategoryPage::publishRequested, this, &ShareMacroList::publish);
}

void ShareMacroList::restartTable()
{
    restartFamilyTable(m_macros);
}

void ShareMacroList::publish()
{
    openFamilyPublish<AddDialog>();
}

} // namespace zorvu::macro
