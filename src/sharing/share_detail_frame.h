#pragma once

#include "core/account/token_map_model.h"
#include "core/net/http.h"
#include "sharing/share_likes.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace zorvu {

class ContentDialog;
class ElidedLabel;
class InfoDialogCommentPage;
class LikeButton;
class MemberName;
class ProgressRing;
class QuillView;

// A detail dialog's read-only description: the viewer in a box that starts `startHeight`
// high and then follows the content's height plus 40. `view` receives the viewer.
QWidget* makeDescriptionBox(const QString& deltaJson, int startHeight, QuillView** view);

// What the detail dialogs of the share families have in common: the record loaded once
// (then the like check), a ring meanwhile; the title row with its close cross, there from
// the start; the author line; the tabs "描述" and "评论" over a body as high as the window
// allows; the bar under the description with the like button, edit and delete for a member
// who may change the share, and the family's own buttons; the delete after a confirmation
// and the hand-over to the edit dialog. The dialog gives the family's parts.
class ShareDetailFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChromeHeight = 244;
    struct Family {
        ShareFamily family = ShareFamily::Configuration;
        int commentType = 1;          // for the comment tab: 1 configuration, 2 add-on, 3 macro
        QString authorPrefix = QStringLiteral("作者: ");   // before the author's name
        QString deleteTitle;          // the confirmation's title and text
        QString deleteText;
        int chromeHeight = kChromeHeight;   // the window's height less the tab body's
        // Opens the family's edit dialog over `owner`; `saved` hears true after a saved change.
        std::function<void(QWidget* owner, qint64 shareId, std::function<void(bool)> saved)> openEditor;
    };
    // What the family shows of a loaded record: a row under the author line, the content
    // of the description tab (it scrolls) and buttons at the end of its bar.
    struct Parts {
        QWidget* head = nullptr;
        QWidget* description = nullptr;
        QList<QPushButton*> buttons;
    };
    using InfoRequest = std::function<void(QObject* context, HttpCallback done)>;
    // Readies the record the service sent (decodes what the family reads); false when a
    // field the dialog needs is unusable.
    using Prepare = std::function<bool(QJsonObject& record)>;
    using Build = std::function<Parts(const QJsonObject& record)>;

    // `dialog` is the dialog the frame fills (its close cross and delete close it); edit
    // dialogs open over `owner`, which outlives the dialog. `callback` hears true after a
    // delete here or a saved edit, and nothing else.
    ShareDetailFrame(ContentDialog* dialog, QWidget* owner, Family family, std::function<void(bool)> callback);

    // Once per opening. A transport failure raises "加载数据错误:" with its text (after the
    // API client's own notice); an unreadable, refused or incomplete reply
    // "获取分享信息失败"; either leaves the title row and its cross only.
    void load(const InfoRequest& request, Prepare prepare, Build build);
    // Once per opening, for a record the opener already holds (no fetch): `prepare` failing
    // raises "获取分享信息失败" and the record shows as it is; then the like check.
    void showRecord(QJsonObject record, Prepare prepare, Build build);
    bool isLoaded() const { return m_loaded; }
    bool hasRecord() const { return !m_record.isEmpty(); }
    const QJsonObject& record() const { return m_record; }

    // The body under the tabs is `usableHeight` less the family's chrome height.
    void setUsableHeight(int usableHeight);

    // The member read at opening may edit and delete: the share's author, or level 1.
    static bool mayChange(const std::optional<TokenMapModel>& member, const QJsonObject& record);

    // "删除分享": the confirmation; its "Delete" sends the request.
    ContentDialog* confirmDelete();
    // "修改分享": closes the dialog, then opens the edit dialog.
    void edit();

    ElidedLabel* titleLabel() const { return m_title; }
    QToolButton* closeCross() const { return m_cross; }
    ProgressRing* loadingRing() const { return m_ring; }
    MemberName* memberName() const { return m_member; }
    QLabel* updatedLine() const { return m_updated; }
    QTabBar* tabs() const { return m_tabs; }
    QWidget* tabBody() const;
    QScrollArea* descriptionScroll() const { return m_descriptionScroll; }
    QWidget* bottomBar() const { return m_bar; }
    LikeButton* likeButton() const { return m_like; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    InfoDialogCommentPage* commentPage() const { return m_comments; }
    ContentDialog* deleteDialog() const { return m_deleteDialog; }

private:
    void checkLikes();
    void finish(bool ok, bool liked);
    void showParts(const Parts& parts, bool liked);
    void removeConfirmed(ContentDialog* alert);

    ContentDialog* m_dialog;
    QPointer<QWidget> m_owner;
    Family m_family;
    std::function<void(bool)> m_callback;
    const std::optional<TokenMapModel> m_member0;
    Build m_build;
    QJsonObject m_record;
    bool m_loaded = false;
    bool m_loading = false;
    int m_usableHeight = 0;

    ElidedLabel* m_title;
    QToolButton* m_cross;
    QStackedWidget* m_stages;
    ProgressRing* m_ring;
    MemberName* m_member = nullptr;
    QLabel* m_updated = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_descriptionScroll = nullptr;
    QWidget* m_bar = nullptr;
    LikeButton* m_like = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    InfoDialogCommentPage* m_comments = nullptr;
    QPointer<ContentDialog> m_deleteDialog;
};

} // namespace zorvu
