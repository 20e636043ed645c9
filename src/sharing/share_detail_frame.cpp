/*
 * Fills a share's detail dialog in stages: the title row and a loading ring from construction,
 * then one record, fetched by `load` or handed in by `showRecord`, passed through the family's
 * Prepare, then a like lookup, and finally a page laid out from the family's Build parts.
 * `m_loading` and `m_loaded` let only the first call of either entry point do anything, and
 * `finish` is the one place that ends loading, sets the title and picks the empty failure stage or
 * the built page. The bar's edit and delete buttons appear only when `mayChange` allows. Delete
 * goes through a confirmation and `removeShare`; edit closes this dialog before handing over to
 * the family's editor.
 */
#include "sharing/share_detail_frame.h"

#include "core/account/login_state.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/envelopes.h"
#include "core/text/text_helpers.h"
#include "sharing/info_dialog_comment.h"
#include "sharing/share_calls.h"
#include "ui/app_theme.h"
#include "ui/buttons.h"
#include "ui/content_dialog.h"
#include "ui/elided_label.h"
#include "ui/like_button.h"
#include "ui/member_name.h"
#include "ui/progress_ring.h"
#include "ui/quill_view.h"
#include "ui/tab_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace zorvu {

namespace {

// Prefix for transport and like-lookup errors; the error text is appended directly, both in the
// log and in the notice.
const QString kLoadFailed = QStringLiteral("加载数据错误:");
// Shown alone for any reply that cannot be used; the specific reason goes only to the log.
const QString kInfoFailed = QStringLiteral("获取分享信息失败");

// Sends the delete through the call set of the share's family, passing `done` on unchanged. A
// value outside the three listed cases leaves the switch with no request sent, and `done` is not
// called.
void removeShare(ShareFamily family, qint64 id, QObject* context, HttpCallback done)
{
    switch (family) {
    case ShareFamily::Configuration:
        return share::remove(id, context, std::move(done));
    case ShareFamily::Addon:
        return share2::remove(id, context, std::move(done));
    case ShareFamily::Macro:
        return macro::remove(id, context, std::move(done));
    }
}

// A body-font label in plain text, so a name or date from the service is never read as rich text.
QLabel* detailNote(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::textFont(TextStyle::Body));
    return label;
}

} // namespace

// The box has a fixed height, so the description's scroll area scrolls the box rather than the
// viewer. The viewer's height callback resets that height to the content height rounded up plus
// 40: a reported 512.3 gives 513 + 40 = 553. Until the first report the box stays `startHeight`
// high. The viewer sits in the box's layout, and the caller reaches it through `view`.
QWidget* makeDescriptionBox(const QString& deltaJson, int startHeight, QuillView** view)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("descriptionBox"));
    box->setFixedHeight(startHeight);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    *view = new QuillView(deltaJson, [box](double height) { box->setFixedHeight(int(std::ceil(height)) + 40); });
    (*view)->setObjectName(QStringLiteral("descriptionView"));
    boxLayout->addWidget(*view);
    return box;
}

// `m_member0` reads the signed-in user once, so edit and delete rights are judged against the
// member at opening even if the login changes later. Only the title row and stage 0, the ring, are
// built here; `showParts` adds the page later.
ShareDetailFrame::ShareDetailFrame(ContentDialog* dialog, QWidget* owner, Family family,
                                   std::function<void(bool)> callback)
    : m_dialog(dialog),
      m_owner(owner),
      m_family(std::move(family)),
      m_callback(std::move(callback)),
      m_member0(tokenUserNotifier().user()),
      m_title(new ElidedLabel),
      m_cross(new IconButton(QStringLiteral("chrome_close"), 14)),
      m_stages(new QStackedWidget),
      m_ring(new ProgressRing)
{
    setObjectName(QStringLiteral("shareDetailFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title->setObjectName(QStringLiteral("shareTitle"));
    QFont titleFont = AppTheme::textFont(TextStyle::Subtitle);
    titleFont.setPixelSize(20);
    titleFont.setWeight(AppTheme::strongWeight());
    m_title->setFont(titleFont);
    // The title is elided when long, and its tool tip carries the full text.
    m_title->setFullTextToolTip(true);
    titleRow->addWidget(m_title, 1);
    m_cross->setObjectName(QStringLiteral("closeCross"));
    m_cross->setFixedSize(32, 32);
    m_cross->setToolTip(QStringLiteral("关闭"));
    // The cross closes the whole dialog, not just this frame.
    connect(m_cross, &QToolButton::clicked, this, [this] { m_dialog->done(ContentDialog::Result::None); });
    titleRow->addWidget(m_cross, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    m_ring->setObjectName(QStringLiteral("loadingRing"));
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    // Stage 0 is added first, so the ring is what shows until `finish` switches the stage.
    m_stages->addWidget(waiting);
    // Nothing to show after a failed load but the title row.
    m_stages->addWidget(new QWidget);
    // Stretch 1 gives the stages all the height left under the title row.
    layout->addWidget(m_stages, 1);
}

// A null member, meaning nobody was signed in at opening, may never change a share. Otherwise the
// member's id must equal the record's `member_id`, or the member's level must be 1. For example,
// member 7 at level 2 may change a record with `member_id` 7 but not one with 8.
bool ShareDetailFrame::mayChange(const std::optional<TokenMapModel>& member, const QJsonObject& record)
{
    if (!member)
        return false;
    return member->memberId == record.value(QStringLiteral("member_id")).toInteger() || member->level == 1;
}

// Once the first call starts, any later call to this or `showRecord` returns at once. The reply is
// checked in this order: transport, readable envelope, code 200, a positive id, then `prepare`.
// The first check that fails sets the logged reason, and every failure ends in `finish(false,
// false)`. `build` is stored now but only runs in `finish`.
void ShareDetailFrame::load(const InfoRequest& request, Prepare prepare, Build build)
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    m_build = std::move(build);
    request(this, [this, prepare = std::move(prepare)](const HttpResult& result) {
        m_loading = false;
        // `m_record` is still empty here, so `finish` sets the title from an empty record.
        if (!result.ok()) {
            // The API client has shown its own notice.
            ddErr(kLoadFailed, result.description());
            errAlert().add(kLoadFailed + result.description());
            finish(false, false);
            return;
        }
        QString why;
        const std::optional<HttpMapModel> reply = readMapReply(result, &why);
        // Without a readable reply the record stays empty and `why` keeps the reader's reason.
        QJsonObject record = reply ? reply->content : QJsonObject();
        bool usable = reply && reply->code == 200;
        // A readable reply with another code replaces the reason with its code and message, for
        // example "code 500 busy".
        if (reply && !usable)
            why = QStringLiteral("code %1 %2").arg(reply->code).arg(reply->msg);
        // A missing id reads as 0, so a missing, zero or negative id rejects the record before
        // `prepare` sees it.
        if (usable && record.value(QStringLiteral("id")).toInteger() <= 0) {
            usable = false;
            why = QStringLiteral("the record has no id");
        }
        // `prepare` may rewrite `record` in place, and the rewritten copy is what gets stored.
        if (usable && !prepare(record)) {
            usable = false;
            why = QStringLiteral("the record cannot be read");
        }
        if (!usable) {
            ddErr(kInfoFailed, why);
            errAlert().add(kInfoFailed);
            finish(false, false);
            return;
        }
        m_record = record;
        checkLikes();
    });
}

// Unlike `load`, this makes no id check, and a failing `prepare` only logs and notifies. The
// record is still stored and the like lookup still runs, so the page is built from whatever
// `prepare` left.
void ShareDetailFrame::showRecord(QJsonObject record, Prepare prepare, Build build)
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    m_build = std::move(build);
    if (!prepare(record)) {
        ddErr(kInfoFailed, QStringLiteral("the record cannot be read"));
        errAlert().add(kInfoFailed);
    }
    m_record = record;
    checkLikes();
}

// A failed like lookup is logged and noticed but does not block the page: `finish` still runs with
// ok true and the `liked` value the lookup returned.
void ShareDetailFrame::checkLikes()
{
    getLoveInfo(m_family.family, m_record.value(QStringLiteral("id")).toInteger(), this, [this](const LoveInfo& info) {
        if (info.failed) {
            ddErr(kLoadFailed, info.error);
            errAlert().add(kLoadFailed + info.error);
        }
        finish(true, info.liked);
    });
}

// Setting `m_loaded` here makes `load` and `showRecord` refuse from now on. The title is set on
// both outcomes. On failure the frame shows stage 1, the empty page, leaving only the title row
// and its cross.
void ShareDetailFrame::finish(bool ok, bool liked)
{
    m_loading = false;
    m_loaded = true;
    m_title->setFullText(getStr(m_record.value(QStringLiteral("title"))));
    if (!ok) {
        m_stages->setCurrentIndex(1);
        return;
    }
    showParts(m_build(m_record), liked);
}

// The page is the author line, the family's optional head, the tabs, and a body stack whose index
// follows the tab index: 0 is the description, 1 the comments. It becomes the third stage and is
// made current.
void ShareDetailFrame::showParts(const Parts& parts, bool liked)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // A missing `member` reads as an empty object, so the name, link and author id fall back to
    // empty or 0 values.
    const QJsonObject member = m_record.value(QStringLiteral("member")).toObject();
    auto* author = new QHBoxLayout;
    author->setSpacing(4);
    author->addWidget(detailNote(m_family.authorPrefix));
    m_member = new MemberName(member.value(QStringLiteral("name")).toVariant(),
                              member.value(QStringLiteral("homepage_url")).toVariant());
    m_member->setObjectName(QStringLiteral("memberName"));
    author->addWidget(m_member);
    author->addSpacing(24);
    m_updated = detailNote(QStringLiteral("更新于: ")
                           + formatDateTimeHumanized(m_record.value(QStringLiteral("time")).toInteger()));
    m_updated->setObjectName(QStringLiteral("updatedAt"));
    author->addWidget(m_updated);
    author->addStretch(1);
    layout->addLayout(author);
    if (parts.head)
        layout->addWidget(parts.head);

    m_tabs = new TabBar;
    m_tabs->setObjectName(QStringLiteral("detailTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->addTab(QStringLiteral("描述"));
    const qint64 comments = m_record.value(QStringLiteral("comment_num")).toInteger();
    // The tab shows the count only when it is positive: 3 gives "评论 (3)", while 0 or a missing
    // count gives "评论".
    m_tabs->addTab(comments > 0 ? QStringLiteral("评论 (%1)").arg(comments) : QStringLiteral("评论"));
    layout->addWidget(m_tabs);

    // The description scrolls above its bar; the comments have a bar of their own.
    auto* descriptionTab = new QWidget;
    auto* descriptionLayout = new QVBoxLayout(descriptionTab);
    descriptionLayout->setContentsMargins(0, 0, 0, 0);
    descriptionLayout->setSpacing(8);
    m_descriptionScroll = new QScrollArea;
    m_descriptionScroll->setObjectName(QStringLiteral("descriptionScroll"));
    // The description widget is fitted to the viewport width with no horizontal bar. Both
    // backgrounds are turned off so the dialog shows through.
    m_descriptionScroll->setWidgetResizable(true);
    m_descriptionScroll->setFrameShape(QFrame::NoFrame);
    m_descriptionScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_descriptionScroll->viewport()->setAutoFillBackground(false);
    // Without a description part the scroll area stays empty, and the bar below still shows.
    if (parts.description) {
        m_descriptionScroll->setWidget(parts.description);
        parts.description->setAutoFillBackground(false);
    }
    descriptionLayout->addWidget(m_descriptionScroll, 1);

    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("detailBar"));
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    // The like button starts from the state the lookup found and belongs to the bar.
    m_like = makeShareLikeButton(m_family.family, m_record.value(QStringLiteral("id")).toInteger(), liked, m_record,
                                 m_bar);
    bar->addWidget(m_like);
    bar->addStretch(1);
    // Without the right to change the share, `m_edit` and `m_delete` stay null, and their
    // accessors return null.
    if (mayChange(m_member0, m_record)) {
        m_edit = new QPushButton(QStringLiteral("修改分享"));
        m_edit->setObjectName(QStringLiteral("editShare"));
        styleDialogButton(m_edit, false);
        connect(m_edit, &QPushButton::clicked, this, &ShareDetailFrame::edit);
        bar->addWidget(m_edit);
        m_delete = new QPushButton(QStringLiteral("删除分享"));
        m_delete->setObjectName(QStringLiteral("deleteShare"));
        styleDialogButton(m_delete, false);
        connect(m_delete, &QPushButton::clicked, this, &ShareDetailFrame::confirmDelete);
        bar->addWidget(m_delete);
    }
    // The family's own buttons come last, after edit and delete, at the right end of the bar.
    for (QPushButton* button : parts.buttons)
        bar->addWidget(button);
    descriptionLayout->addWidget(m_bar);

    // The comment page gets the share id, the family's comment type, and the author's id from the
    // `member` object.
    m_comments = new InfoDialogCommentPage(m_record.value(QStringLiteral("id")).toInteger(), m_family.commentType,
                                           member.value(QStringLiteral("id")).toInteger());
    m_body = new QStackedWidget;
    m_body->setObjectName(QStringLiteral("detailBody"));
    m_body->addWidget(descriptionTab);
    m_body->addWidget(m_comments);
    connect(m_tabs, &QTabBar::currentChanged, m_body, &QStackedWidget::setCurrentIndex);
    layout->addWidget(m_body);
    // Replays a height set before the body existed: `setUsableHeight` only stored it while
    // `m_body` was null.
    setUsableHeight(m_usableHeight);

    m_stages->addWidget(page);
    m_stages->setCurrentWidget(page);
}

QWidget* ShareDetailFrame::tabBody() const
{
    return m_body;
}

// The height is stored even before the body exists, so `showParts` can apply it later. Zero or
// negative heights are stored but not applied. The body gets the height less the family's chrome
// height, never below 0: 900 with the default 244 gives 656, and 200 gives 0.
void ShareDetailFrame::setUsableHeight(int usableHeight)
{
    m_usableHeight = usableHeight;
    if (m_body && usableHeight > 0)
        m_body->setFixedHeight(std::max(0, usableHeight - m_family.chromeHeight));
}

// `m_deleteDialog` is a QPointer, so `deleteDialog()` turns null once the confirmation is
// destroyed. The primary button does not close the confirmation; it stays open until a delete
// succeeds. Any other button closes it with that button's result.
ContentDialog* ShareDetailFrame::confirmDelete()
{
    ContentDialog* alert = openDeleteConfirmation(this, m_family.deleteTitle, m_family.deleteText);
    m_deleteDialog = alert;
    alert->setObjectName(QStringLiteral("shareDeleteDialog"));
    connect(alert, &ContentDialog::buttonClicked, this, [this, alert](ContentDialog::Result which) {
        if (which == ContentDialog::Result::Primary)
            removeConfirmed(alert);
        else
            alert->done(which);
    });
    return alert;
}

void ShareDetailFrame::removeConfirmed(ContentDialog* alert)
{
    QPushButton* confirm = alert->button(ContentDialog::Result::Primary);
    // The primary button's disabled state marks a pending request, so clicks during the request
    // return here.
    if (!confirm->isEnabled())
        return;   // one request at a time
    confirm->setEnabled(false);
    // The confirmation may be closed while the request runs, so it is reached only through this
    // guard.
    QPointer<ContentDialog> guard(alert);
    removeShare(m_family.family, m_record.value(QStringLiteral("id")).toInteger(), this,
                [this, guard](const HttpResult& result) {
                    // The button is re-enabled first on every outcome, so a failed attempt can be
                    // tried again.
                    if (guard)
                        guard->button(ContentDialog::Result::Primary)->setEnabled(true);
                    if (!result.ok())
                        return;   // shown by the API client; both stay for another try
                    const auto reply = readStringReply(result);   // logs what it cannot read
                    if (!reply)
                        return;
                    if (reply->code != 200) {
                        errAlert().add(reply->msg);
                        return;
                    }
                    successAlert().add(QStringLiteral("删除成功"));
                    // The callback may close or destroy the dialog holding this frame, so
                    // `m_dialog` is used only if the frame still exists.
                    QPointer<ShareDetailFrame> self(this);
                    // `std::exchange` empties `m_callback` before the call, so the delete reports
                    // true at most once.
                    if (std::function<void(bool)> callback = std::exchange(m_callback, nullptr))
                        callback(true);
                    if (guard)
                        guard->done(ContentDialog::Result::Primary);
                    if (self)
                        m_dialog->done(ContentDialog::Result::Primary);
                });
}

// Everything needed is copied before `done()`, since closing may destroy this frame; after that
// only the copies are used. A destroyed owner or a family without an editor ends here, after the
// dialog has closed. The opener's callback hears true only when the editor reports a save.
void ShareDetailFrame::edit()
{
    const qint64 id = m_record.value(QStringLiteral("id")).toInteger();
    QPointer<QWidget> owner = m_owner;
    std::function<void(bool)> callback = m_callback;
    std::function<void(QWidget*, qint64, std::function<void(bool)>)> open = m_family.openEditor;
    m_dialog->done(ContentDialog::Result::None);
    if (!owner || !open)
        return;
    open(owner, id, [callback](bool saved) {
        if (saved && callback)
            callback(true);
    });
}

} // namespace zorvu
