#pragma once

#include "sharing/share_categories.h"
#include "sharing/share_toolbar.h"

#include <QJsonArray>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTimer;

namespace zorvu {

class NavigationView;

// The picture a category's "icon" names, as a resource path (":/assets/" + icon), or ""
// when "assets/" + icon is not a relative path of plain segments naming a picture among
// the program's resources. Nothing outside the resources is looked at.
QString categoryIconPath(const QString& icon);

// A share list by category: the categories in a side menu 140 wide, always open, the
// toolbar and the family's table below it. It holds the four values the table lists by
// (mine filter, category, order, search text) and asks the table to start over at page 0
// whenever one of them changes, someone signs in or out, the slide strip closes, the
// window's size settles anew or the shell shows the page again (for the strip and the
// size once, kResizeSettleMs after the last change). Until the categories have
// been fetched a desktop icon over "正在加载中..." stands in; a failed fetch leaves the
// first item alone and is asked again when the page is shown again.
class ShareCategoryPage : public QWidget {
    Q_OBJECT
public:
    using CategoryFetch = std::function<void(QObject* context, CategoryListDone done)>;
    struct Spec {
        QString allTitle;   // the first item, category 0
        QString allIcon;    // its picture below "assets/", as a category names one
        QString allGlyph;   // its icon, a glyph of our icon set, where that picture does not ship
        CategoryFetch fetchCategories;
        ShareToolbar::Texts toolbar;
    };

    explicit ShareCategoryPage(Spec spec, QWidget* parent = nullptr);

    static constexpr int kSideMenuWidth = 140;
    static constexpr int kResizeSettleMs = 250;

    // The family's table, below the toolbar; the page owns it.
    void setTable(QWidget* table);
    QWidget* table() const { return m_table; }

    int mine() const { return m_toolbar->mine(); }
    qint64 categoryId() const { return m_categoryId; }
    int order() const { return m_toolbar->order(); }
    QString searchText() const { return m_toolbar->searchText(); }

    // Marks the category's item (none when the menu lacks it) and starts over, also when it
    // was chosen already.
    void setCategory(qint64 id);
    // Asks the table to start over, once the categories are in.
    void restart();
    // The shell shows the page again: categories that failed are asked again; the table
    // starts over.
    void refresh();
    // A publish dialog reported a new share: "上传成功", the user's own shares with no search
    // text (the box keeps what was typed).
    void published();

    bool categoriesLoaded() const { return m_loaded; }
    const QJsonArray& categories() const { return m_categories; }
    ShareToolbar* toolbar() const { return m_toolbar; }
    NavigationView* sideMenu() const { return m_menu; }
    // The loading view (true) or the menu with the table.
    bool showsLoading() const;

signals:
    // The table must start over at page 0 with the page's values now.
    void restartRequested();
    // The publish button, pressed by a signed-in user (signed out: "请先登录").
    void publishRequested();

protected:
    // Starts a family's table over with the page's values; the first call, on the first
    // category answer, makes it, so it starts the way it starts over later.
    template <typename Table>
    void restartFamilyTable(QPointer<Table>& table)
    {
        if (!table) {
            table = new Table(mine(), categoryId(), order(), searchText());
            setTable(table);
            return;
        }
        table->restartWith(mine(), categoryId(), order(), searchText());
    }

    // Opens a family's publish dialog; a publish reported there counts as published().
    template <typename Dialog>
    void openFamilyPublish()
    {
        QPointer<ShareCategoryPage> self(this);
        auto* dialog = new Dialog(this, [self](bool done) {
            if (done && self)
                self->published();
        });
        dialog->openOnce();
    }

    void resizeEvent(QResizeEvent* event) override;

private:
    void fetchCategories();
    void rebuildMenu();
    void markChosen();

    const Spec m_spec;
    qint64 m_categoryId = 0;
    QJsonArray m_categories;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_fetching = false;
    bool m_restartPending = false;
    QSize m_restartSize;

    ShareToolbar* m_toolbar;
    QStackedWidget* m_stages;
    NavigationView* m_menu;
    QWidget* m_body;
    QPointer<QWidget> m_table;
    QTimer* m_settle;
};

} // namespace zorvu
