#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace zorvu {

class CommandBar;
class DropDownButton;
class TextBox;

// The row above a share list: everyone's shares or the signed-in user's own, the publish
// button, the order drop-down and the search box. It keeps the three values these set and
// tells its list when to start over; what a publish opens is the list's business.
class ShareToolbar : public QWidget {
    Q_OBJECT
public:
    struct Order {
        QString label;
        int value = 0;
    };
    struct Texts {
        QString allLabel;          // the first filter item
        QString publishLabel;
        QList<Order> orders;       // in the drop-down's order
        int startOrder = 0;
        QString searchPlaceholder;
    };

    explicit ShareToolbar(const Texts& texts, QWidget* parent = nullptr);

    static constexpr int kHeight = 58;
    static constexpr int kMargin = 20;

    // 2 everyone's shares, 1 the signed-in user's own.
    int mine() const { return m_mine; }
    int order() const { return m_order; }
    QString searchText() const { return m_searchText; }
    bool isSignedIn() const { return m_signedIn; }

    // Each tells changed() when the value is set, also to what it was.
    void setMine(int mine);
    void setOrder(int order);
    // A publish dialog reported a new share: "上传成功", then the user's own shares with no
    // search text (the box keeps what was typed); tells changed() once.
    void published();

    CommandBar* filterBar() const { return m_filters; }
    QPushButton* publishButton() const { return m_publish; }
    DropDownButton* orderButton() const { return m_orderButton; }
    TextBox* searchBox() const { return m_search; }

signals:
    // A filter, order or search the list must start over for.
    void changed();
    void publishClicked();
    // Someone signed in or out (or the login was refreshed). `backToAll`: the user's own
    // shares were shown to nobody signed in, so the filter went back to everyone's.
    void signInChanged(bool backToAll);

private:
    void rebuildFilters();

    const Texts m_texts;
    int m_mine = 2;
    int m_order = 0;
    QString m_searchText;
    bool m_signedIn = false;

    CommandBar* m_filters;
    QPushButton* m_publish;
    DropDownButton* m_orderButton;
    TextBox* m_search;
};

} // namespace zorvu
