/*
 * Shows the comments on one item as a scrolling list, with an input row, an emoji panel toggle and
 * a send button below it. The comments live in m_comments as JSON records, and every change (a
 * page arriving, a post, a delete) rebuilds each item widget from those records in redraw. Paging
 * relies on m_ready and m_noMore: a new request goes out only after the previous reply, it sends
 * the smallest id held, and paging stops for good after an empty page. Likes and deletes find
 * their record by comment id when the reply comes, because the list may have been rebuilt in the
 * meantime. Clicks on the list and focus changes on the input are seen through a shared event
 * filter, which closes the panel and updates the row's highlight.
 */
#include "sharing/info_dialog_comment.h"
#include "sharing/share_likes.h"

#include "core/account/login_state.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/text/text_helpers.h"
#include "sharing/emoji_panel.h"
#include "ui/app_theme.h"
#include "ui/cached_image.h"
#include "ui/content_dialog.h"
#include "ui/icons.h"
#include "ui/image_helpers.h"
#include "ui/like_button.h"
#include "ui/menu_flyout.h"
#include "ui/progress_dialog.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zorvu {

namespace {

// The bottom bar is this high while the panel is closed, and this plus kPanelHeight while it is
// open.
constexpr int kRowHeight = 50;
constexpr int kPanelHeight = 250;
constexpr int kAvatarRadius = 13;
// Text and time rows start past the avatar: a 26-pixel avatar plus the 10-pixel spacing of the
// first row gives 36.
constexpr int kIndent = kAvatarRadius * 2 + 10;

QString field(const char* name) { return QString::fromLatin1(name); }

// A missing id reads as 0.
qint64 recordId(const QJsonObject& record) { return record.value(field("id")).toInteger(); }

std::optional<qint64> optionalInteger(const QJsonValue& value)
{
    // Only a number gives a count; a missing, null or text value gives an empty optional, which
    // LikeButton receives as it is.
    if (!value.isDouble())
        return std::nullopt;
    return value.toInteger();
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text);
    // Only absolute http or https addresses with a host count; buildAvatar shows the placeholder
    // file for anything else.
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

// A picture file cut to a circle.
class RoundFileImage : public QWidget {
public:
    RoundFileImage(const QString& path, int diameter, QWidget* parent) : QWidget(parent), m_image(path)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
        // When the file could not be read, a filled circle is painted instead.
        if (m_image.isNull()) {
            painter.fillRect(rect(), AppTheme::strokeColor());
            return;
        }
        // Scaled to cover the circle and then centred, so the overflow is cut evenly; a 40×20
        // picture into 26×26 becomes 52×26 drawn at x = -13.
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    }

private:
    QImage m_image;
};

// Emoji the text font lacks come from the colour emoji font before any other fallback, so
// they show in colour and joined sequences stay one picture.
void preferColourEmoji(QWidget* widget)
{
    QFont font = widget->font();
    QStringList families = font.families();
    // A font without a family list still names one family, which must stay first so the text font
    // keeps priority over the emoji font.
    if (families.isEmpty())
        families << font.family();
    families << EmojiGrid::emojiFont().families();
    font.setFamilies(families);
    widget->setFont(font);
}

QLabel* plainLabel(const QString& text, QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    // Plain text, so names and contents from the server are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    preferColourEmoji(label);
    return label;
}

} // namespace

InfoDialogCommentPage::InfoDialogCommentPage(qint64 itemId, int commentType, qint64 authorId, QWidget* parent)
    : QWidget(parent)
    , m_itemId(itemId)
    , m_type(commentType)
    , m_authorId(authorId)
    , m_scroll(new QScrollArea(this))
    , m_listHost(new QWidget)
    , m_list(new QVBoxLayout(m_listHost))
    , m_bar(new QWidget(this))
    , m_row(new QWidget(m_bar))
    , m_input(new QLineEdit(m_row))
    , m_emojiButton(new QToolButton(m_row))
    , m_sendButton(new QToolButton(m_row))
    , m_panel(new EmojiPanel(m_bar))
{
    m_scroll->setObjectName(QStringLiteral("commentList"));
    // The host follows the viewport's width, so word-wrapped contents fit and no horizontal bar is
    // needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listHost->setObjectName(QStringLiteral("commentListHost"));
    m_list->setContentsMargins(12, 8, 12, 8);
    m_list->setSpacing(14);
    // This stretch stays last: redraw removes everything before it and inserts the items ahead of
    // it, which keeps the comments at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(m_listHost);
    // Both the viewport and the host are watched, so a click on empty list space also closes the
    // emoji panel.
    m_scroll->viewport()->installEventFilter(this);
    m_listHost->installEventFilter(this);

    m_input->setObjectName(QStringLiteral("commentInput"));
    m_input->setPlaceholderText(QStringLiteral("发布一条评论吧"));
    m_input->setFrame(false);
    m_input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0 8px; }"));
    // Focus changes on the input reach eventFilter, which redraws the row highlight.
    m_input->installEventFilter(this);
    preferColourEmoji(m_input);
    for (auto [button, glyph, name] : {std::tuple{m_emojiButton, "emoji", "commentEmojiButton"},
                                       std::tuple{m_sendButton, "send", "commentSendButton"}}) {
        button->setObjectName(QLatin1String(name));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(icons::icon(QLatin1String(glyph), AppTheme::textColor()));
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(40, 40);
    }
    m_row->setObjectName(QStringLiteral("commentInputRow"));
    m_row->setFixedHeight(kRowHeight);
    m_row->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    row->addWidget(m_input, 1);
    row->addWidget(m_emojiButton);
    row->addWidget(m_sendButton);

    m_panel->setObjectName(QStringLiteral("commentEmojiPanel"));
    // Fixed and hidden at first; setEmojiPanelOpen shows it above the row and grows the bar by
    // kPanelHeight.
    m_panel->setFixedHeight(kPanelHeight);
    m_panel->hide();
    m_bar->setObjectName(QStringLiteral("commentBottomBar"));
    m_bar->setFixedHeight(kRowHeight);
    auto* bar = new QVBoxLayout(m_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addWidget(m_panel);
    bar->addWidget(m_row);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_scroll, 1);
    page->addWidget(m_bar);

    connect(m_emojiButton, &QToolButton::clicked, this, [this] { setEmojiPanelOpen(!isEmojiPanelOpen()); });
    connect(m_sendButton, &QToolButton::clicked, this, &InfoDialogCommentPage::send);
    connect(m_panel, &EmojiPanel::emojiSelected, this, &InfoDialogCommentPage::insertEmoji);
    connect(m_panel, &EmojiPanel::backspacePressed, this, &InfoDialogCommentPage::_onBackspacePressed);
    QScrollBar* scrollBar = m_scroll->verticalScrollBar();
    // Reaching the bottom of the range asks for the next page; loadPageData ignores the call while
    // a request is out or after the last page.
    connect(scrollBar, &QScrollBar::valueChanged, this, [this, scrollBar](int value) {
        if (value == scrollBar->maximum())
            loadPageData();
    });
    updateHighlight();
    // The first page is requested from the constructor, while m_ready still holds its initial
    // value.
    loadPageData();
}

void InfoDialogCommentPage::loadPageData()
{
    // m_ready is cleared while a request is out, so scroll signals meanwhile send nothing.
    if (!m_ready)
        return;
    m_ready = false;
    if (m_noMore)
        return;   // stays not ready: nothing will ever be asked again
    // The path is kept for avatars built afterwards whose address is not a web address.
    m_placeholderAvatar = saveTmpImage();
    // less_than_id carries the smallest id held, which is 0 before any page has arrived.
    const RequestBody body = RequestBody::form({
        {field("p_id"), QString::number(m_itemId)},
        {field("type"), QString::number(m_type)},
        {field("less_than_id"), QString::number(m_smallestId)},
        {field("page_num"), QStringLiteral("0")},
        {field("page_size"), QString::number(kPageSize)},
    });
    getApiDio().post(QStringLiteral("api/comment/page"), body, this,
                     [this](const HttpResult& result) { pageArrived(result); });
}

void InfoDialogCommentPage::pageArrived(const HttpResult& result)
{
    // Ready again whatever the reply, so a failed page can be asked for again.
    m_ready = true;
    // A transport failure has been shown and logged by the API client; the next scroll to
    // the end asks again.
    if (!result.ok())
        return;
    const std::optional<HttpMapModel> envelope = readMapReply(result);
    if (!envelope)
        return;   // logged by the reader
    const QJsonArray list = envelope->content.value(field("list")).toArray();
    // An empty page ends paging for good.
    if (list.isEmpty()) {
        m_noMore = true;
        return;
    }
    for (const QJsonValue& value : list) {
        const QJsonObject record = value.toObject();
        const qint64 id = recordId(record);
        // The first id always replaces the initial 0, and later only smaller ones do; ids 90, 85,
        // 88 leave 85.
        if (m_smallestId == 0 || id < m_smallestId)
            m_smallestId = id;
        // Appended after the records already held, since each page sends a smaller less_than_id.
        m_comments.append(record);
    }
    redraw();
    // A list shorter than its view never reaches a scroll end, so it asks for more itself.
    QTimer::singleShot(0, this, &InfoDialogCommentPage::fillViewIfShort);
}

void InfoDialogCommentPage::fillViewIfShort()
{
    if (!m_ready || m_noMore)
        return;
    // A page that came while the tab was hidden is measured when it shows.
    m_fillWhenShown = !isVisible();
    if (m_fillWhenShown)
        return;
    // The scroll range follows the layout only later; measure the content directly.
    const int width = m_scroll->viewport()->width();
    // The host is measured at the viewport's width, because the scroll area resizes it to that
    // width.
    const int content = m_listHost->hasHeightForWidth() ? m_listHost->heightForWidth(width) : m_listHost->sizeHint().height();
    // Content no taller than the view can never reach a scroll end, so another page is asked for;
    // each arrival repeats this check until the view fills or m_noMore is set.
    if (content <= m_scroll->viewport()->height())
        loadPageData();
}

void InfoDialogCommentPage::send()
{
    const QString text = m_input->text();
    // Counted in graphemes, so a joined emoji counts as one; a length equal to either bound
    // passes.
    const int length = graphemeCount(text);
    if (length < kMinLength) {
        errAlert().add(QStringLiteral("内容长度不可以小于2"));
        return;
    }
    if (length > kMaxLength) {
        errAlert().add(QStringLiteral("内容长度不可以大于500"));
        return;
    }
    auto* progress = new ProgressDialog(this);
    progress->setObjectName(QStringLiteral("commentPostProgress"));
    progress->setText(QStringLiteral("正在发布中.."));
    progress->open();
    // The progress dialog may be gone by the time the reply comes, so the guard is checked before
    // dismissing it.
    QPointer<ProgressDialog> guard(progress);
    addComment(text, [this, guard](bool ok, const QString& error) {
        if (ok) {
            successAlert().add(QStringLiteral("发布成功"));
            // The input is cleared only on success, so a failed post keeps the typed text.
            m_input->clear();
        } else if (!error.isEmpty()) {
            errAlert().add(error);
        }
        if (guard) {
            guard->dismiss();
            guard->deleteLater();
        }
    });
}

void InfoDialogCommentPage::addComment(const QString& text, std::function<void(bool, QString)> done)
{
    // When no one is logged in, the message is shown here and done gets an empty error, so send
    // adds nothing of its own.
    if (!tokenUserNotifier().user()) {
        errAlert().add(QStringLiteral("请先登录"));
        done(false, {});
        return;
    }
    const RequestBody body = RequestBody::form({
        {field("p_id"), QString::number(m_itemId)},
        {field("type"), QString::number(m_type)},
        {field("content"), text},
    });
    getApiDio().post(QStringLiteral("api/comment/add"), body, this, [this, done](const HttpResult& result) {
        if (!result.ok()) {
            // The transport failure's description becomes the error that send shows.
            done(false, result.description());
            return;
        }
        dd(result.text());
        QString error;
        // Either step failing leaves its text in error, which is logged and passed to done.
        const auto json = parseJsonObject(result.body, &error);
        const auto envelope = json ? HttpMapModel::fromJson(*json, &error) : std::nullopt;
        if (!envelope) {
            ddErr(QString(), error);
            done(false, error);
            return;
        }
        // A non-200 code ends with an empty error, so send shows no message for it.
        if (envelope->code != 200) {
            done(false, {});
            return;
        }
        // The new comment goes to the top; an empty content still counts as success, just with
        // nothing added to the list.
        if (!envelope->content.isEmpty()) {
            m_comments.prepend(envelope->content);
            redraw();
        }
        done(true, {});
    });
}

void InfoDialogCommentPage::onLikeButtonTapped(qint64 commentId, bool liked, std::function<void(bool)> answer)
{
    if (!tokenUserNotifier().user()) {
        errAlert().add(QStringLiteral("请先登录"));
        // Nothing was sent, so nothing changed.
        answer(liked);
        return;
    }
    // The type follows the state before the tap: 2 when it was liked, 1 when it was not.
    const RequestBody body = RequestBody::form({
        {field("comment_id"), QString::number(commentId)},
        {field("type"), liked ? QStringLiteral("2") : QStringLiteral("1")},
    });
    getApiDio().post(QStringLiteral("api/comment/love"), body, this, likeReplyHandler(liked, std::move(answer)));
}

ContentDialog* InfoDialogCommentPage::confirmDelete(qint64 commentId)
{
    ContentDialog* dialog =
        openDeleteConfirmation(this, QStringLiteral("确认删除评论? "), QStringLiteral("注意：删除评论之后，无法恢复"));
    dialog->setObjectName(QStringLiteral("commentDeleteDialog"));
    // Primary runs the delete and keeps the dialog open until the reply; any other button closes
    // the dialog with that result.
    connect(dialog, &ContentDialog::buttonClicked, this, [this, dialog, commentId](ContentDialog::Result which) {
        if (which == ContentDialog::Result::Primary)
            deleteComment(commentId, dialog);
        else
            dialog->done(which);
    });
    return dialog;
}

void InfoDialogCommentPage::deleteComment(qint64 commentId, ContentDialog* dialog)
{
    QPushButton* confirm = dialog->button(ContentDialog::Result::Primary);
    // A disabled confirm button means a delete is already out.
    if (!confirm->isEnabled())
        return;   // one request at a time
    confirm->setEnabled(false);
    QPointer<ContentDialog> guard(dialog);
    getApiDio().post(QStringLiteral("api/comment/delete"), RequestBody::form({{field("id"), QString::number(commentId)}}),
                     this, [this, guard, commentId](const HttpResult& result) {
                         // Re-enabled first, so a failed delete can be confirmed again from the
                         // same dialog.
                         if (guard)
                             guard->button(ContentDialog::Result::Primary)->setEnabled(true);
                         if (!result.ok())
                             return;   // shown by the API client; the dialog stays
                         const auto reply = readStringReply(result);   // logs what it cannot read
                         if (!reply)
                             return;
                         if (reply->code != 200) {
                             errAlert().add(reply->msg);
                             return;
                         }
                         // By id: a post or a page may have arrived while the dialog was open.
                         const int index = indexOf(commentId);
                         // A comment already gone from the list is not an error; success is still
                         // reported.
                         if (index >= 0) {
                             m_comments.removeAt(index);
                             redraw();
                         }
                         successAlert().add(QStringLiteral("删除成功"));
                         if (guard)
                             guard->done(ContentDialog::Result::Primary);
                     });
}

int InfoDialogCommentPage::indexOf(qint64 commentId) const
{
    // A linear scan returning the first match, or -1.
    for (int i = 0; i < m_comments.size(); ++i) {
        if (recordId(m_comments.at(i)) == commentId)
            return i;
    }
    return -1;
}

bool InfoDialogCommentPage::mayDelete(const QJsonObject& record) const
{
    const auto& user = tokenUserNotifier().user();
    if (!user)
        return false;
    // A missing writer id reads as -1; otherwise the writer or the share's author may delete.
    const qint64 writer = record.value(field("member")).toObject().value(field("id")).toInteger(-1);
    return user->memberId == writer || user->memberId == m_authorId;
}

void InfoDialogCommentPage::redraw()
{
    // Painting is paused so the list is never shown half rebuilt.
    m_listHost->setUpdatesEnabled(false);
    // Leaves only the trailing stretch in the layout.
    while (m_list->count() > 1) {
        QLayoutItem* item = m_list->takeAt(0);
        // Deleting the widget deletes its children; the layout item is freed separately.
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_comments.size(); ++i) {
        QWidget* item = _buildContentItem(m_comments.at(i));
        // Each new item is watched so that clicks on it close the emoji panel.
        watchClicks(item);
        m_list->insertWidget(i, item);
    }
    m_listHost->setUpdatesEnabled(true);
}

// A click anywhere on the list closes the emoji panel; children take their own clicks, so
// each one is watched.
void InfoDialogCommentPage::watchClicks(QWidget* widget)
{
    widget->installEventFilter(this);
    // Only children that exist now are watched; redraw builds each item in full before calling
    // this.
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

QWidget* InfoDialogCommentPage::commentWidget(qint64 commentId) const
{
    // Found by the commentId property that _buildContentItem sets, among the host's direct
    // children only.
    for (QWidget* item : m_listHost->findChildren<QWidget*>(QStringLiteral("commentItem"), Qt::FindDirectChildrenOnly)) {
        if (item->property("commentId").toLongLong() == commentId)
            return item;
    }
    return nullptr;
}

QWidget* InfoDialogCommentPage::buildAvatar(const QJsonObject& member)
{
    const QString avatar = member.value(field("avatar")).toString();
    QWidget* view;
    if (isWebAddress(avatar)) {
        // A web avatar comes through the image cache, rounded to the avatar radius over the window
        // colour.
        CachedImage* image = cacheImage(avatar);
        image->setRounding(kAvatarRadius, AppTheme::windowColor());
        image->setFixedSize(kAvatarRadius * 2, kAvatarRadius * 2);
        view = image;
    } else {
        // Any other value shows the placeholder file saved when the last page was requested.
        view = new RoundFileImage(m_placeholderAvatar, kAvatarRadius * 2, nullptr);
        view->setProperty("file", m_placeholderAvatar);
    }
    view->setObjectName(QStringLiteral("commentAvatar"));
    return view;
}

QWidget* InfoDialogCommentPage::_buildContentItem(const QJsonObject& record)
{
    const qint64 id = recordId(record);
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("commentItem"));
    // This property is how commentWidget finds the item again after a redraw.
    item->setProperty("commentId", id);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    const QJsonObject member = record.value(field("member")).toObject();
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(buildAvatar(member));
    const QString name = member.value(field("name")).toString();
    // An empty name gives no name label.
    if (!name.isEmpty()) {
        QLabel* nameLabel = plainLabel(name, item, "commentName");
        QFont bold = nameLabel->font();
        bold.setBold(true);
        nameLabel->setFont(bold);
        first->addWidget(nameLabel);
    }
    first->addStretch(1);
    // The menu button appears only for the comment's writer or the share's author.
    if (mayDelete(record)) {
        auto* more = new QToolButton(item);
        more->setObjectName(QStringLiteral("commentMore"));
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setIcon(icons::icon(QStringLiteral("more"), AppTheme::secondaryTextColor()));
        more->setIconSize(QSize(16, 16));
        // Captures the id rather than an index, since the list can change before the click.
        connect(more, &QToolButton::clicked, this, [this, id, more] { openMoreMenu(id, more); });
        first->addWidget(more);
    }
    column->addLayout(first);

    const QJsonValue content = record.value(field("content"));
    // A content that is not a string shows a fixed failure text instead.
    QLabel* text = plainLabel(content.isString() ? content.toString() : QStringLiteral("评论读取失败"), item, "commentContent");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setContentsMargins(kIndent, 0, 0, 0);
    column->addWidget(text);

    auto* third = new QHBoxLayout;
    third->setContentsMargins(kIndent, 0, 0, 0);
    // The "time" integer is shown in humanized form, and the city is appended when one is present.
    QString when = formatDateTimeHumanized(record.value(field("time")).toInteger());
    const QString city = record.value(field("city")).toString();
    if (!city.isEmpty())
        when += QStringLiteral("  ·  IP属地") + city;
    QLabel* time = plainLabel(when, item, "commentTime");
    QPalette dim = time->palette();
    dim.setColor(QPalette::WindowText, AppTheme::secondaryTextColor());
    time->setPalette(dim);
    third->addWidget(time);
    third->addStretch(1);
    // The comment is liked when is_love is above 0; love_num may be absent.
    auto* like = new LikeButton(16, record.value(field("is_love")).toInteger() > 0,
                                optionalInteger(record.value(field("love_num"))), item);
    like->setObjectName(QStringLiteral("commentLike"));
    like->setTapHandler([this, id](bool before, LikeButton::Answer answer) {
        onLikeButtonTapped(id, before, [this, id, before, answer](bool after) {
            // The index is looked up again, because the list may have changed during the request;
            // a comment removed in the meantime only answers the button.
            const int index = indexOf(id);
            if (index < 0) {
                answer(after);
                return;
            }
            QJsonObject& stored = m_comments[index];
            stored.insert(field("is_love"), after ? 1 : 0);
            // The count changes only when the state does: from liked to not liked subtracts 1.
            if (after != before)
                stored.insert(field("love_num"), stored.value(field("love_num")).toInteger() + (after ? 1 : -1));
            answer(after);
            // The list may have been drawn again while the answer was awaited: the new button
            // was made from the record as it was then.
            if (QWidget* item = commentWidget(id)) {
                // A button that is still waiting for its own answer is skipped.
                if (auto* shown = item->findChild<LikeButton*>(QStringLiteral("commentLike")); shown && !shown->isWaiting())
                    shown->setState(after, optionalInteger(stored.value(field("love_num"))));
            }
        });
    });
    third->addWidget(like);
    column->addLayout(third);
    return item;
}

void InfoDialogCommentPage::openMoreMenu(qint64 commentId, QWidget* anchor)
{
    // Only one menu at a time: the previous one is deleted later.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new MenuFlyout(this);
    m_menu->setObjectName(QStringLiteral("commentMenu"));
    m_menu->setPlacement(FlyoutPlacement::BottomRight);
    m_menu->setDismissOnPointerMoveAway(true);
    m_menu->setDismissWithEsc(true);
    QAction* remove = m_menu->addItem(QStringLiteral("删除评论"), icons::icon(QStringLiteral("delete")));
    connect(remove, &QAction::triggered, this, [this, commentId] { confirmDelete(commentId); });
    m_menu->showAt(anchor);
}

// isHidden, not isVisible, so the state holds while the page itself is hidden.
bool InfoDialogCommentPage::isEmojiPanelOpen() const { return !m_panel->isHidden(); }

void InfoDialogCommentPage::setEmojiPanelOpen(bool open)
{
    // Asking for the current state does nothing.
    if (open == isEmojiPanelOpen())
        return;
    m_panel->setVisible(open);
    m_bar->setFixedHeight(open ? kRowHeight + kPanelHeight : kRowHeight);
    updateHighlight();
}

void InfoDialogCommentPage::insertEmoji(const QString& emoji)
{
    // Inserts at the cursor, replacing any selected text.
    m_input->insert(emoji);
}

void InfoDialogCommentPage::_onBackspacePressed()
{
    // The whole character before the cursor: a joined emoji is one, however many code points.
    const QString text = m_input->text();
    const int cursor = m_input->cursorPosition();
    // With the cursor at 0 there is nothing before it, and the text is kept.
    if (cursor > 0) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(cursor);
        // toPreviousBoundary gives -1 when there is no boundary before the cursor.
        const qsizetype start = finder.toPreviousBoundary();
        if (start >= 0)
            m_input->setText(text.left(start) + text.mid(cursor));
    }
    // The cursor always ends at the end of the text, even after a deletion in the middle.
    m_input->setCursorPosition(m_input->text().size());
}

void InfoDialogCommentPage::updateHighlight()
{
    // The row is lit while the input has focus or the panel is open.
    const bool lit = m_input->hasFocus() || isEmojiPanelOpen();
    QPalette palette = m_row->palette();
    palette.setColor(QPalette::Window, lit ? AppTheme::currentAccent().dark : AppTheme::cardColor());
    m_row->setPalette(palette);
    // The same state is also kept as a property on the row.
    m_row->setProperty("highlighted", lit);
}

void InfoDialogCommentPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Queued, so the deferred fill check runs after the shown page has been laid out.
    if (m_fillWhenShown)
        QTimer::singleShot(0, this, &InfoDialogCommentPage::fillViewIfShort);
}

bool InfoDialogCommentPage::eventFilter(QObject* watched, QEvent* event)
{
    // Focus changes of the input only redraw the highlight; a press inside the input never closes
    // the panel.
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateHighlight();
    else if (event->type() == QEvent::MouseButtonPress && watched != m_input && isEmojiPanelOpen())
        setEmojiPanelOpen(false);   // only the list's widgets are watched for clicks
    return QWidget::eventFilter(watched, event);
}

} // namespace zorvu
