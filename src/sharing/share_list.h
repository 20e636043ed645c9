#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace zorvu {

class CommandBar;
class DropDownButton;
class SharePageLoader;
class ShareToolbar;
class TextBox;

namespace share {

// The columns of the card grid for a window `windowWidth` wide (at least one).
struct ShareGridMetrics {
    int columns = 1;
};
ShareGridMetrics calculateCrossAxisCount(int windowWidth);

// Section 7: the shared configurations of the current client release as a grid of cards,
// a page at a time as the grid is scrolled to its end; everyone's or the signed-in user's
// own, by downloads or by update time, filtered by a search text. Publishing and the
// detail dialog open from here; a change they report reloads from page 0.
class ShareList : public QWidget {
    Q_OBJECT
public:
    explicit ShareList(QWidget* parent = nullptr);

    static constexpr int kGap = 22;
    static constexpr int kMargin = 20;
    static constexpr double kTileRatio = 1.17;
    static constexpr double kImageRatio = 1.78;
    static constexpr int kStripHeight = 36;

    // 2 everyone's shares, 1 the signed-in user's own.
    int mine() const;
    // 1 by downloads, 3 by update time.
    int order() const;
    QString searchText() const;

    // Starts over at page 0 with the current filter, order and search text.
    void reload();
    void setMine(int mine);
    void setOrder(int order);
    // "发布配置分享".
    void publish();
    // A card: the detail dialog of the share.
    void openShare(qint64 shareId);

    SharePageLoader* loader() const { return m_loader; }
    ShareToolbar* toolbar() const { return m_toolbar; }
    CommandBar* filterBar() const;
    QPushButton* publishButton() const;
    DropDownButton* orderButton() const;
    TextBox* searchBox() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* emptyLabel() const { return m_emptyText; }
    QLabel* bottomStrip() const { return m_strip; }
    QList<QWidget*> cards() const { return m_cards; }
    int columnCount() const { return m_columns; }
    // Shown: the grid (true) or the empty view.
    bool showsGrid() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void relayout();
    QWidget* buildCard(const QJsonObject& row);

    SharePageLoader* m_loader;
    QPixmap m_placeholderAvatar;

    ShareToolbar* m_toolbar;
    QStackedWidget* m_stages;
    QLabel* m_emptyText;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QLabel* m_strip;
    QList<QWidget*> m_cards;
    int m_columns = 1;
};

} // namespace share
} // namespace zorvu
