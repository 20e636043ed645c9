#pragma once

#include "core/net/http.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zorvu {

class SharePageLoader;

// A column of share cards that grows a page at a time as it is scrolled to its end. Rows
// that do not fill the view cannot be scrolled and so ask for nothing more. Without rows it
// shows a desktop icon over "数据加载中", or "这里空空如也..." once a reply has come. A family
// says how a page is asked for and what a card shows.
class ShareCardTable : public QWidget {
    Q_OBJECT
public:
    explicit ShareCardTable(QWidget* parent = nullptr);

    static constexpr int kEmptyTop = 200;
    static constexpr int kBottomGap = 20;
    static constexpr int kCardGap = 12;
    static constexpr int kMargin = 20;

    // Starts over at page 0 with no rows; a reply still out is dropped when it comes.
    void restart();

    SharePageLoader* loader() const { return m_loader; }
    QList<QWidget*> cards() const { return m_cards; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* emptyLabel() const { return m_emptyText; }
    // Shown: the cards (true) or the empty view.
    bool showsCards() const;

protected:
    // Sends the request for page `pageNum` with the table's values at this moment.
    virtual void requestPage(int pageNum, QObject* context, HttpCallback done) = 0;
    // The card of one row; the table owns it.
    virtual QWidget* buildCard(const QJsonObject& row) = 0;
    // Adds what a card shows of a row as its page arrives.
    virtual void prepareRow(QJsonObject& row) { Q_UNUSED(row); }

    // The row behind `card` changed: the loader keeps the new row and the card is built
    // again in its place. Nothing when the card has gone with a restart.
    void replaceRow(QWidget* card, const QJsonObject& row);

private:
    void sync();

    SharePageLoader* m_loader;
    QStackedWidget* m_stages;
    QLabel* m_emptyText;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QList<QWidget*> m_cards;
};

// A card table listing by the four values of a category page: a mine filter (1 own, 2 all),
// a category (0 all), an order and a search text. A family's constructor starts it.
class ShareFilteredTable : public ShareCardTable {
    Q_OBJECT

public:
    ShareFilteredTable(int mine, qint64 categoryId, int order, const QString& search, QWidget* parent = nullptr);

    // Takes the page's values and starts over at page 0.
    void restartWith(int mine, qint64 categoryId, int order, const QString& search);

    int mine() const { return m_mine; }
    qint64 categoryId() const { return m_categoryId; }
    int order() const { return m_order; }
    QString searchText() const { return m_search; }

private:
    int m_mine;
    qint64 m_categoryId;
    int m_order;
    QString m_search;
};

// One card of a share table, highlighted under the pointer: the share's picture (the
// program's logo when it has none), the title in bold on one line, the summary of its
// description in two lines and a footer with the author, the age and the given counts. A
// tap outside the buttons it holds calls `onTap`. A family adds its own parts through the
// layouts.
class ShareRowCard : public QWidget {
    Q_OBJECT
public:
    // A count shown with its icon in the footer: the row's value under `key`.
    struct Count {
        QString glyph;
        QString key;
    };

    ShareRowCard(const QJsonObject& row, const QList<Count>& counts, std::function<void()> onTap,
                 QWidget* parent = nullptr);

    static constexpr int kPicture = 110;

    QString title() const { return m_title; }
    // The picture: an AwsImage, or a label with the logo when the row names no image.
    QWidget* picture() const { return m_picture; }
    // The count label of `key` ("shareCardCount_" + key as its object name).
    QLabel* countLabel(const QString& key) const;

    // A small button right after the title.
    void addTitleButton(QWidget* button);
    // The upper line: the picture and the text column; parts added go to its right end.
    QHBoxLayout* upperLine() const { return m_upperLine; }
    // The whole card, top to bottom; lines added go below the upper line.
    QVBoxLayout* cardLayout() const { return m_cardLayout; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QString m_title;
    QWidget* m_picture = nullptr;
    QHBoxLayout* m_titleLine = nullptr;
    QHBoxLayout* m_upperLine = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
};

// The text of a count field: a number as such, a text as it is, anything else "".
QString shareCountText(const QJsonObject& row, const QString& key);

// Outside text on a share card: plain, at `pixelSize`, in `colour`.
QLabel* shareCardLabel(const QString& text, int pixelSize, const QColor& colour);
// A count on a share card: its icon (14 px), `gap` blank pixels, then the count, in the
// secondary text colour; added to `line`. Returns the count's label.
QLabel* addShareCount(QHBoxLayout* line, const QString& glyph, const QString& count, int pixelSize, int gap,
                      qreal devicePixelRatio);

// What a share list shows without rows: a desktop icon over `text` (which it styles and
// takes), `top` below the top, or in the middle when `top` is negative.
QWidget* shareEmptyView(QLabel* text, int top = -1);

// Brings `cards` in line with `rows`, which only grow between reloads: fewer rows than cards
// (a reload) delete every card; each new row gets a card from `build`, handed to `place`.
// True when the cards were deleted.
bool syncShareCards(QList<QWidget*>& cards, const QList<QJsonObject>& rows,
                    const std::function<QWidget*(const QJsonObject&)>& build,
                    const std::function<void(QWidget*)>& place);

} // namespace zorvu
