#pragma once

#include <QJsonObject>
#include "ui/menu_flyout.h"
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace zorvu {

class ContentDialog;
struct HttpResult;
class EmojiPanel;
class LikeButton;

// The comment tab of the share detail dialogs: the comments on one shared item, newest
// first, fetched a page at a time as the list reaches its end; posting plain text with an
// emoji panel, liking, and deleting for the comment's writer and the item's author.
class InfoDialogCommentPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 8;
    static constexpr int kMinLength = 2;
    static constexpr int kMaxLength = 500;

    // commentType: 1 configuration share, 2 add-on share, 3 macro.
    InfoDialogCommentPage(qint64 itemId, int commentType, qint64 authorId, QWidget* parent = nullptr);

    // The records in display order, as the service sent them (likes written back).
    const QList<QJsonObject>& comments() const { return m_comments; }
    bool isReady() const { return m_ready; }
    bool hasNoMore() const { return m_noMore; }
    qint64 smallestId() const { return m_smallestId; }

    void loadPageData();
    // The send button: length checks, then the post under a progress dialog.
    void send();
    // Likes (or withdraws the like of) a comment; answer gets the state after the tap.
    void onLikeButtonTapped(qint64 commentId, bool liked, std::function<void(bool)> answer);
    // The confirmation of deleting a comment, opened from its menu.
    ContentDialog* confirmDelete(qint64 commentId);
    // Builds the list again from the records.
    void redraw();

    QScrollArea* scrollArea() const { return m_scroll; }
    QLineEdit* input() const { return m_input; }
    QToolButton* emojiButton() const { return m_emojiButton; }
    QToolButton* sendButton() const { return m_sendButton; }
    QWidget* bottomBar() const { return m_bar; }
    QWidget* inputRow() const { return m_row; }
    EmojiPanel* emojiPanel() const { return m_panel; }
    bool isEmojiPanelOpen() const;
    void setEmojiPanelOpen(bool open);
    // The widget of the comment with this id, null when none is shown.
    QWidget* commentWidget(qint64 commentId) const;
    MenuFlyout* openMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void pageArrived(const HttpResult& result);
    void watchClicks(QWidget* widget);
    void fillViewIfShort();
    void addComment(const QString& text, std::function<void(bool ok, QString error)> done);
    QWidget* _buildContentItem(const QJsonObject& record);
    QWidget* buildAvatar(const QJsonObject& member);
    void _onBackspacePressed();
    void insertEmoji(const QString& emoji);
    void openMoreMenu(qint64 commentId, QWidget* anchor);
    void deleteComment(qint64 commentId, ContentDialog* dialog);
    void updateHighlight();
    bool mayDelete(const QJsonObject& record) const;
    int indexOf(qint64 commentId) const;

    const qint64 m_itemId;
    const int m_type;
    const qint64 m_authorId;

    QList<QJsonObject> m_comments;
    qint64 m_smallestId = 0;
    bool m_ready = true;
    bool m_noMore = false;
    bool m_fillWhenShown = false;
    QString m_placeholderAvatar;

    QScrollArea* m_scroll;
    QWidget* m_listHost;
    QVBoxLayout* m_list;
    QWidget* m_bar;
    QWidget* m_row;
    QLineEdit* m_input;
    QToolButton* m_emojiButton;
    QToolButton* m_sendButton;
    EmojiPanel* m_panel;
    QPointer<MenuFlyout> m_menu;
};

} // namespace zorvu
