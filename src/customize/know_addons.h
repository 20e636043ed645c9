#pragma once

#include "customize/know_addons_data.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QLabel;

namespace zorvu {

class MenuFlyout;

// Paints a row of the local add-ons table: picture, title, description and status in the
// first cell, the row's buttons in the second. Buttons are drawn, not widgets, so a
// thousand rows cost a thousand paints of what is visible and nothing more.
class AddonRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 95;
    static constexpr int kPicture = 79;
    static constexpr int kStatusWidth = 500;
    static constexpr int kUpdateColumnWidth = 115;

    enum class Button { None, Update, Menu, Delete };

    explicit AddonRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the buttons of a second cell lie; None for a point outside them.
    static QRect buttonRect(Button button, const QRect& cell, bool online);
    static Button buttonAt(const QPoint& pos, const QRect& cell, bool online);

    // The picture of a share, once it is on disk (an empty pixmap until then).
    QPixmap picture(const QString& awsKey, DataDataSource* source) const;

signals:
    // A drawn button was clicked; `cell` is the cell's rectangle in viewport coordinates.
    void buttonClicked(Button button, int row, const QRect& cell);
    void rowTapped(int row);

private:
    mutable QHash<QString, QPixmap> m_pictures;
    mutable QSet<QString> m_requested;
    QPoint m_pressed{-1, -1};
};

// The local add-ons table: the rows of the add-on cache's current list, filtered, sorted by
// a header click, with the row actions of the data source.
class KnowAddonsPage : public QWidget {
    Q_OBJECT
public:
    KnowAddonsPage(std::function<void(int)> countCallback, const QString& filter, QWidget* parent = nullptr);
    ~KnowAddonsPage() override;

    // The page hands over a (possibly new) filter: take it and load.
    void setFilter(const QString& filter);
    QString filter() const { return _ssStr; }

    void _load();
    void _sort(const DataDataSource::KeyGetter& getter, int column, bool ascending);
    void refreshData();
    void _deleteAddonsCallback(const QString& dirname);
    void _deleteAddonsCallback2(qint64 shareId);

    DataDataSource* source() const { return _dessertsDataSource; }
    QTableView* view() const { return m_view; }
    AddonRowDelegate* delegate() const { return m_delegate; }
    QLabel* emptyLabel() const { return m_empty; }
    MenuFlyout* rowMenu() const { return m_menu; }
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }

    // The getter a column sorts by.
    static DataDataSource::KeyGetter columnKey(int column);

signals:
    // A load has put its rows in (tests and the page's timing wait for it).
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onButton(AddonRowDelegate::Button button, int row, const QRect& cell);
    void syncEmpty();

    std::function<void(int)> m_countCallback;
    QString _ssStr;
    DataDataSource* _dessertsDataSource;
    QTableView* m_view;
    AddonRowDelegate* m_delegate;
    QLabel* m_empty;
    MenuFlyout* m_menu = nullptr;
    int m_sortColumn = 1;
    bool m_sortAscending = false;
    bool m_firstSorted = false;
};

} // namespace zorvu
