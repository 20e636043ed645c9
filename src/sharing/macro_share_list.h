#pragma once

#include "sharing/share_card_table.h"
#include "sharing/share_category_page.h"

#include <QPointer>

namespace zorvu::macro {

// The macro shares of the current client release for a mine filter (1 own, 2 all), a
// category (0 all), an order (1 likes, 3 update time) and a search text, as cards ten a
// page. A card opens the macro's detail; a change reported there starts over at page 0.
class ShareMacroTablePage : public ShareFilteredTable {
    Q_OBJECT
public:
    ShareMacroTablePage(int mine, qint64 categoryId, int order, const QString& search, QWidget* parent = nullptr);


    // A card: the detail dialog of the macro, from its row.
    void openShare(qint64 macroId, const QJsonObject& row);

protected:
    void requestPage(int pageNum, QObject* context, HttpCallback done) override;
    QWidget* buildCard(const QJsonObject& row) override;
};

// Section 9: the shared macros of the current client release by category, everyone's or
// the signed-in user's own, by update time or likes, filtered by a search text, with the
// button that publishes a new macro share.
class ShareMacroList : public ShareCategoryPage {
    Q_OBJECT
public:
    explicit ShareMacroList(QWidget* parent = nullptr);

    // The table, once the categories are in (nullptr before).
    ShareMacroTablePage* macroTable() const { return m_macros; }
    // "发布宏分享" for a signed-in user: the macro publish dialog.
    void publish();

private:
    void restartTable();

    QPointer<ShareMacroTablePage> m_macros;
};

} // namespace zorvu::macro
