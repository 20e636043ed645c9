/*
 * Tests the comment page of an item's info dialog against a fake service. The areas covered are
 * paging by less_than_id, posting with its length and sign-in checks, liking, the "more" menu and
 * deletion, plain-text display of server fields, and the emoji panel. init() gives each test a
 * fresh TwoHosts service and an 800-wide shown window. cleanup() signs out any user before tearing
 * both down, so no test inherits another's sign-in or requests. Each test registers replies with
 * on, onSequence or onRequest, opens a page and waits with QTRY on the page's own state. It then
 * checks the recorded requests and the notices caught by QSignalSpy.
 */
#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/account/token_store.h"
#include "core/log/notices.h"
#include "core/net/endpoints.h"
#include "sharing/emoji_panel.h"
#include "sharing/info_dialog_comment.h"
#include "support/memory_token_store.h"
#include "support/two_hosts.h"
#include "ui/content_dialog.h"
#include "ui/image_helpers.h"
#include "ui/like_button.h"
#include "ui/menu_flyout.h"
#include "ui/progress_dialog.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Paths the page posts to; requestsTo and requestCountTo match recorded requests against these
// exact strings.
const QString kPagePath = QStringLiteral("/api/comment/page");
const QString kAddPath = QStringLiteral("/api/comment/add");
const QString kLovePath = QStringLiteral("/api/comment/love");
const QString kDeletePath = QStringLiteral("/api/comment/delete");
// Passed to the page as its item and sent as the p_id field, so requests carry "41".
constexpr qint64 kItemId = 41;
// The item's author as the page is told it; signed in as this member, the "more" icon appears on
// every comment (see moreIcon).
constexpr qint64 kAuthorId = 1;

// Builds one comment record with content "comment <id>", a fixed time and a member object; keys in
// extra replace the defaults, so extra {"content", "新的评论"} on id 120 gives that content instead of
// "comment 120".
QJsonObject comment(qint64 id, qint64 memberId, const QJsonObject& extra = {})
{
    QJsonObject record{{"id", id},
                       {"content", QStringLiteral("comment %1").arg(id)},
                       {"time", 1700000000},
                       {"member", QJsonObject{{"id", memberId}, {"name", QStringLiteral("member %1").arg(memberId)}}}};
    // QJsonObject::insert overwrites an existing key, which is how extra can replace content,
    // member or any default field.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Wraps content in the {code, msg, content} envelope the page reads; these tests use 200 for
// acceptance and other codes for refusals.
FakeReply commentEnvelope(int code, const QJsonValue& content, const QString& msg = QStringLiteral("ok"))
{
    return FakeReply::json(QJsonObject{{"code", code}, {"msg", msg}, {"content", content}});
}

// A page of comments with the ids from `first` down to `last`, written by member 2.
FakeReply page(qint64 first, qint64 last)
{
    // Ids run downwards, as the page shows them; page(90, 83) gives eight records, 90 to 83, one
    // full page of the size 8 the page asks for. With first below last the list is empty.
    QJsonArray list;
    for (qint64 id = first; id >= last; --id)
        list.append(comment(id, 2));
    return commentEnvelope(200, QJsonObject{{"list", list}});
}

// An empty list is what tells the page there is nothing older left (hasNoMore).
FakeReply emptyPage() { return commentEnvelope(200, QJsonObject{{"list", QJsonArray()}}); }

// The first signal argument, the notice text, of each emission in order.
QStringList commentTexts(const QSignalSpy& spy)
{
    QStringList list;
    for (const auto& args : spy)
        list << args.at(0).toString();
    return list;
}

// Ids in the order the page holds them, top first.
QList<qint64> shownIds(const InfoDialogCommentPage& page)
{
    QList<qint64> ids;
    for (const QJsonObject& record : page.comments())
        ids << record.value("id").toInteger();
    return ids;
}

QString fieldOf(const FakeRequest& request, const char* name) { return request.field(QLatin1String(name)); }

} // namespace

// Each private slot is one QTest test; init() and cleanup() run around every one of them.
class TestComments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesAskBelowTheSmallestId();
    void aShortFirstPageAsksForTheNext();
    void aShortPageInAHiddenTabAsksWhenShown();
    void aFailedPageIsAskedAgainAtTheEnd();

    void commentLength_data();
    void commentLength();
    void postingSignedOutSendsNothing();
    void acceptedPostGoesOnTop();
    void refusedOrFailedPostKeepsTheText_data();
    void refusedOrFailedPostKeepsTheText();

    void like_data();
    void like();
    void likeSignedOutSendsNothing_data();
    void likeSignedOutSendsNothing();
    void likeAnsweredAfterARedraw();

    void moreIcon_data();
    void moreIcon();
    void deleteAcceptedRemovesThatComment();
    void deleteRefusedKeepsDialogOpen();

    void commentShowsOutsideTextAsTyped();

    void emojiPanelInsertsAtTheCursor();
    void emojiBackspaceRemovesAJoinedEmojiWhole();
    void emojiPanelRecentsAndTones();
    void clickOnListClosesEmojiPanel();

private:
    // The height decides how many comments fit: 300 is filled by one page of eight, 1000 is not,
    // which drives the short-page tests.
    InfoDialogCommentPage* openPage(int height = 300);
    void signIn(qint64 memberId);
    FakeService& service() { return m_hosts->primary; }

    // Rebuilt in init() so request counts and registered replies start empty for every test.
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QWidget> m_window;
    // Created once for the test object; initTestCase hands the same shared storage to the token
    // store, so sign-ins made in tests land here.
    std::shared_ptr<MemoryTokenStore::Shared> m_tokens = std::make_shared<MemoryTokenStore::Shared>();
};

void TestComments::initTestCase()
{
    // The token store stays this in-memory one for the whole run.
    setTokenStore(std::make_unique<MemoryTokenStore>(m_tokens));
    setLogoutPortStopper({});
}

void TestComments::init()
{
    // A fresh service per test: counts such as requestCountTo(kPagePath) start at zero.
    m_hosts = std::make_unique<TwoHosts>();
    m_window = std::make_unique<QWidget>();
    // The window is shown so the page gets real geometry: scroll bar ranges and grid cells are
    // only meaningful once laid out.
    m_window->resize(800, 300);
    m_window->show();
    // Recents are static and outlive a panel; clearing them lets emojiPanelInsertsAtTheCursor
    // expect the empty "No Recents" state.
    EmojiPanel::clearRecents();
}

void TestComments::cleanup()
{
    // Logout is asynchronous; waiting for its callback makes the next test start signed out.
    if (tokenUserNotifier().user()) {
        bool out = false;
        tokenUserNotifier().logout(this, [&] { out = true; });
        QTRY_VERIFY(out);
    }
    // The window goes first, taking every page parented to it, before the service those pages talk
    // to.
    m_window.reset();
    m_hosts.reset();
}

InfoDialogCommentPage* TestComments::openPage(int height)
{
    m_window->resize(800, height);
    // Arguments are the item id, the type sent as the "type" field (2) and the author id; the
    // window owns the page, so cleanup deletes it.
    auto* page = new InfoDialogCommentPage(kItemId, 2, kAuthorId, m_window.get());
    page->resize(m_window->size());
    page->show();
    return page;
}

void TestComments::signIn(qint64 memberId)
{
    // A minimal token map; fromJson returning no value fails the helper's QVERIFY.
    const auto user = TokenMapModel::fromJson(QJsonObject{{"member_id", memberId}, {"uuid", "u"}, {"token", "tok"},
                                                          {"name", "n"}, {"expire", 1}, {"refreshExpire", 2}});
    QVERIFY(user.has_value());
    bool done = false;
    // loginSuccess reports through the callback, so the test waits for done before it uses the
    // signed-in state.
    tokenUserNotifier().loginSuccess(*user, this, [&] { done = true; });
    QTRY_VERIFY(done);
}

void TestComments::pagesAskBelowTheSmallestId()
{
    // Replies by the less_than_id field: "0" gets the newest page 90..83, "83" gets 82..75,
    // anything else an empty page that ends the list.
    service().onRequest("POST", kPagePath, [](const FakeRequest& r) {
        const QString below = r.field(QStringLiteral("less_than_id"));
        return below == u"0" ? page(90, 83) : below == u"83" ? page(82, 75) : emptyPage();
    });
    auto* view = openPage();
    QTRY_COMPARE(view->comments().size(), 8);
    const FakeRequest first = service().requestsTo(kPagePath).at(0);
    // The first request starts from less_than_id 0 and page_num 0 and asks for eight.
    QCOMPARE(fieldOf(first, "p_id"), QStringLiteral("41"));
    QCOMPARE(fieldOf(first, "type"), QStringLiteral("2"));
    QCOMPARE(fieldOf(first, "less_than_id"), QStringLiteral("0"));
    QCOMPARE(fieldOf(first, "page_num"), QStringLiteral("0"));
    QCOMPARE(fieldOf(first, "page_size"), QStringLiteral("8"));
    // smallestId is the lowest id shown and becomes the next less_than_id.
    QCOMPARE(view->smallestId(), 83);
    QTRY_VERIFY(view->isReady());
    QCOMPARE(service().requestCountTo(kPagePath), 1);   // the view is full: no more without a scroll

    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // Wait for the layout to give the list a scroll range before scrolling to its end.
    QTRY_VERIFY(bar->maximum() > 0);
    // Reaching the bottom of the scroll range is what asks for the next page.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(view->comments().size(), 16);
    QCOMPARE(fieldOf(service().requestsTo(kPagePath).at(1), "less_than_id"), QStringLiteral("83"));
    QCOMPARE(shownIds(*view).first(), 90);
    QCOMPARE(shownIds(*view).last(), 75);

    QTRY_VERIFY(view->isReady());
    // The value must change for the bottom to be reached again: step back by 10, then return to
    // the maximum to ask for a third page.
    bar->setValue(bar->maximum() - 10);
    bar->setValue(bar->maximum());
    // The third reply, below 75, is empty: the page marks hasNoMore and keeps its 16 comments.
    QTRY_VERIFY(view->hasNoMore());
    QCOMPARE(service().requestCountTo(kPagePath), 3);
    QCOMPARE(fieldOf(service().requestsTo(kPagePath).at(2), "less_than_id"), QStringLiteral("75"));
    QCOMPARE(view->comments().size(), 16);

    // After an empty page nothing is asked again, by scrolling or directly.
    bar->setValue(0);
    // Reaching the bottom once more, and calling loadPageData directly, both send nothing: no
    // active call and still three requests.
    bar->setValue(bar->maximum());
    view->loadPageData();
    QCOMPARE(getApiDio().activeCalls(), 0);
    QCOMPARE(service().requestCountTo(kPagePath), 3);
}

void TestComments::aShortFirstPageAsksForTheNext()
{
    // onSequence answers successive requests in order: first three comments, then an empty page.
    service().onSequence("POST", kPagePath, {page(50, 48), emptyPage()});
    // At 1000 high three comments cannot fill the view, so the page asks below 48 on its own,
    // without a scroll.
    auto* view = openPage(1000);
    QTRY_VERIFY(view->hasNoMore());
    QCOMPARE(service().requestCountTo(kPagePath), 2);
    QCOMPARE(fieldOf(service().requestsTo(kPagePath).at(1), "less_than_id"), QStringLiteral("48"));
    QCOMPARE(shownIds(*view), (QList<qint64>{50, 49, 48}));
    QCOMPARE(getApiDio().activeCalls(), 0);
}

void TestComments::aShortPageInAHiddenTabAsksWhenShown()
{
    service().onSequence("POST", kPagePath, {page(50, 48), emptyPage()});
    m_window->resize(800, 1000);
    // Not shown, like a page built in a tab that is not current.
    auto* view = new InfoDialogCommentPage(kItemId, 2, kAuthorId, m_window.get());
    view->resize(m_window->size());   // built in a tab that is not the current one
    QTRY_COMPARE(view->comments().size(), 3);
    QTRY_VERIFY(view->isReady());
    // The first page loads while hidden, but the page does not ask for more until it is shown.
    QCOMPARE(service().requestCountTo(kPagePath), 1);
    // Showing it lets the page see that three comments do not fill it, so the second, empty, page
    // is asked for.
    view->show();
    QTRY_VERIFY(view->hasNoMore());
    QCOMPARE(service().requestCountTo(kPagePath), 2);
}

void TestComments::aFailedPageIsAskedAgainAtTheEnd()
{
    // Spying on the shared error notice channel; the notice texts tell transport failures apart.
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // Replies in order: a full page, HTTP 500, a body whose code is not a number, three comments,
    // an empty page.
    service().onSequence("POST", kPagePath,
                         {page(90, 83), FakeReply::withStatus(500), FakeReply::json(QByteArray(R"({"code":"x"})")),
                          page(82, 80), emptyPage()});
    auto* view = openPage();
    QTRY_COMPARE(view->comments().size(), 8);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);

    // Reaching the bottom asks below 83 and gets the 500: a transport notice, ready again, and
    // hasNoMore stays false so a later scroll can try again.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(service().requestCountTo(kPagePath), 2);
    QTRY_VERIFY(view->isReady());
    QVERIFY(commentTexts(errors).join('|').contains(QStringLiteral("API网络错误:")));
    QVERIFY(!view->hasNoMore());

    // The unreadable reply is only logged; the page stays ready for the next try.
    bar->setValue(0);
    // The third request gets the unreadable body; the list keeps its eight comments.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(service().requestCountTo(kPagePath), 3);
    QTRY_VERIFY(view->isReady());
    QCOMPARE(view->comments().size(), 8);

    bar->setValue(0);
    // The fourth request gets 82..80, giving 11 comments.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(view->comments().size(), 11);
    // Requests two to four all asked below 83: failed replies never moved smallestId.
    for (const FakeRequest& r : service().requestsTo(kPagePath).mid(1, 3))
        QCOMPARE(fieldOf(r, "less_than_id"), QStringLiteral("83"));
}

void TestComments::commentLength_data()
{
    QTest::addColumn<QString>("text");
    // Rows run at the lower limit of 2 and the upper limit of 500. The joined family is 11 UTF-16
    // units (four surrogate pairs and three joiners) yet is refused as shorter than 2, so length
    // counts whole emoji, not code units. 500 characters pass while 501 do not, so the upper bound
    // is inclusive.
    QTest::addColumn<QString>("notice");   // "" when accepted
    QTest::newRow("one character") << QStringLiteral("a") << QStringLiteral("内容长度不可以小于2");
    QTest::newRow("one emoji") << QStringLiteral("😀") << QStringLiteral("内容长度不可以小于2");
    QTest::newRow("joined family") << QStringLiteral("👨‍👩‍👧‍👦") << QStringLiteral("内容长度不可以小于2");
    QTest::newRow("nothing") << QString() << QStringLiteral("内容长度不可以小于2");
    QTest::newRow("two characters") << QStringLiteral("ab") << QString();
    QTest::newRow("500 Chinese") << QString(500, QChar(0x4e2d)) << QString();
    QTest::newRow("501 Chinese") << QString(501, QChar(0x4e2d)) << QStringLiteral("内容长度不可以大于500");
}

// Signed in so that only the length check can refuse. An accepted post sends the text unchanged as
// content. A refused one keeps the text, opens no progress dialog and sends nothing.
void TestComments::commentLength()
{
    QFETCH(QString, text);
    QFETCH(QString, notice);
    signIn(7);
    // An empty first page makes the page settle (hasNoMore) before the post.
    service().on("POST", kPagePath, emptyPage());
    // Every accepted post gets comment 99 back.
    service().on("POST", kAddPath, commentEnvelope(200, comment(99, 7)));
    auto* view = openPage();
    QTRY_VERIFY(view->hasNoMore());
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    view->input()->setText(text);
    view->sendButton()->click();
    if (notice.isEmpty()) {
        QTRY_COMPARE(commentTexts(successes), QStringList{QStringLiteral("发布成功")});
        QCOMPARE(fieldOf(service().requestsTo(kAddPath).at(0), "content"), text);
    } else {
        QTRY_COMPARE(commentTexts(errors), QStringList{notice});
        QCOMPARE(view->input()->text(), text);
        QVERIFY(!m_window->findChild<ProgressDialog*>());
        // The refusal happens before any network call starts.
        QCOMPARE(getApiDio().activeCalls(), 0);
        QCOMPARE(service().requestCountTo(kAddPath), 0);
    }
}

void TestComments::postingSignedOutSendsNothing()
{
    // No signIn here: the post must stop at the sign-in check.
    service().on("POST", kPagePath, emptyPage());
    auto* view = openPage();
    QTRY_VERIFY(view->hasNoMore());
    QSignalSpy errors(&errAlert(), &Notice::notified);
    view->input()->setText(QStringLiteral("你好世界"));
    view->sendButton()->click();
    // Exactly one notice, the sign-in one; the typed text stays for after sign-in.
    QTRY_COMPARE(commentTexts(errors), QStringList{QStringLiteral("请先登录")});
    QCOMPARE(view->input()->text(), QStringLiteral("你好世界"));
    QCOMPARE(getApiDio().activeCalls(), 0);
    QCOMPARE(service().requestCountTo(kAddPath), 0);
    // The progress dialog either never appeared or is closed again.
    QTRY_VERIFY(!m_window->findChild<ProgressDialog*>() || !m_window->findChild<ProgressDialog*>()->isOpen());
}

void TestComments::acceptedPostGoesOnTop()
{
    signIn(7);
    service().onSequence("POST", kPagePath, {page(90, 83)});
    // Delayed 200 ms so the progress dialog can be seen open before the reply.
    service().on("POST", kAddPath, commentEnvelope(200, comment(120, 7, {{"content", "新的评论"}})).delayed(200));
    auto* view = openPage();
    QTRY_COMPARE(view->comments().size(), 8);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    view->input()->setText(QStringLiteral("新的评论"));
    view->sendButton()->click();
    // The progress dialog is opened synchronously by the click, as a child of the window.
    auto* progress = m_window->findChild<ProgressDialog*>();
    QVERIFY(progress && progress->isOpen());
    QCOMPARE(progress->text(), QStringLiteral("正在发布中.."));
    QTRY_COMPARE(commentTexts(successes), QStringList{QStringLiteral("发布成功")});
    const FakeRequest sent = service().requestsTo(kAddPath).at(0);
    QCOMPARE(fieldOf(sent, "p_id"), QStringLiteral("41"));
    QCOMPARE(fieldOf(sent, "type"), QStringLiteral("2"));
    QCOMPARE(fieldOf(sent, "content"), QStringLiteral("新的评论"));
    // The accepted comment goes above the newest page entry: 120 first, nine in all.
    QCOMPARE(shownIds(*view).first(), 120);
    QCOMPARE(view->comments().size(), 9);
    // A successful post clears the input; refused posts keep it (see the tests after this one).
    QVERIFY(view->input()->text().isEmpty());
    QTRY_VERIFY(!m_window->findChild<ProgressDialog*>() || !m_window->findChild<ProgressDialog*>()->isOpen());
    // The widget for id 120 shows the content from the server's record.
    QWidget* top = view->commentWidget(120);
    QVERIFY(top);
    QCOMPARE(top->findChild<QLabel*>("commentContent")->text(), QStringLiteral("新的评论"));
}

void TestComments::refusedOrFailedPostKeepsTheText_data()
{
    QTest::addColumn<FakeReply>("reply");
    // "refused" (code 400) shows no error notice at all. A code above 998 shows "操作失败:" followed
    // by msg. An unreadable body shows one notice whose text is only required to be non-empty, and
    // a transport failure shows two notices, the network one first.
    QTest::addColumn<QStringList>("notices");   // beginnings of the error notices, in order
    QTest::newRow("refused") << commentEnvelope(400, QJsonValue(), "no") << QStringList();
    QTest::newRow("refused above 998") << commentEnvelope(1001, QJsonValue(), "太频繁") << QStringList{"操作失败:太频繁"};
    QTest::newRow("unreadable") << FakeReply::json(QByteArray(R"({"code":"x"})")) << QStringList{""};
    QTest::newRow("transport") << FakeReply::withStatus(502) << QStringList{"API网络错误:", ""};
}

// Whatever the failure: one add request, the progress dialog closed, no success notice, the text
// kept and the list still empty.
void TestComments::refusedOrFailedPostKeepsTheText()
{
    QFETCH(FakeReply, reply);
    QFETCH(QStringList, notices);
    signIn(7);
    service().on("POST", kPagePath, emptyPage());
    service().on("POST", kAddPath, reply);
    auto* view = openPage();
    QTRY_VERIFY(view->hasNoMore());
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    view->input()->setText(QStringLiteral("留下的文字"));
    view->sendButton()->click();
    QTRY_COMPARE(service().requestCountTo(kAddPath), 1);
    QTRY_VERIFY(!m_window->findChild<ProgressDialog*>() || !m_window->findChild<ProgressDialog*>()->isOpen());
    // The exact number of error notices is checked, not just their beginnings.
    QTRY_COMPARE(errors.size(), notices.size());
    for (int i = 0; i < notices.size(); ++i) {
        const QString shown = errors.at(i).at(0).toString();
        // The empty prefix of the unreadable rows matches any text, so non-empty is demanded on
        // its own.
        QVERIFY2(shown.startsWith(notices.at(i)) && !shown.isEmpty(), qPrintable(shown));
    }
    QCOMPARE(successes.size(), 0);
    QCOMPARE(view->input()->text(), QStringLiteral("留下的文字"));
    QVERIFY(view->comments().isEmpty());
}

void TestComments::like_data()
{
    QTest::addColumn<bool>("likedBefore");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("typeSent");
    QTest::addColumn<bool>("likedAfter");
    QTest::addColumn<QString>("countAfter");
    // The type sent is "1" to like and "2" to withdraw. On success the count of 5 moves to 6 or 4.
    // A code-400 refusal here does show "操作失败:" with msg, the state and count stay, and unreadable
    // or transport replies leave them unchanged too.
    QTest::addColumn<QString>("notice");   // beginning of the last error notice, "" for none
    QTest::newRow("like") << false << commentEnvelope(200, "") << "1" << true << "6" << "";
    QTest::newRow("unlike") << true << commentEnvelope(200, "") << "2" << false << "4" << "";
    QTest::newRow("like refused") << false << commentEnvelope(400, "", "不行") << "1" << false << "5" << "操作失败:不行";
    QTest::newRow("unlike refused") << true << commentEnvelope(400, "", "不行") << "2" << true << "5" << "操作失败:不行";
    QTest::newRow("unreadable") << false << FakeReply::json(QByteArray(R"({"code":[]})")) << "1" << false << "5"
                                << "点赞操作失败";
    QTest::newRow("transport") << true << FakeReply::withStatus(500) << "2" << true << "5" << "API网络错误:";
}

void TestComments::like()
{
    QFETCH(bool, likedBefore);
    QFETCH(FakeReply, reply);
    QFETCH(QString, typeSent);
    QFETCH(bool, likedAfter);
    QFETCH(QString, countAfter);
    QFETCH(QString, notice);
    signIn(7);
    // The record starts with love_num 5 and is_love set from the row.
    const QJsonObject record = comment(70, 3, {{"love_num", 5}, {"is_love", likedBefore ? 1 : 0}});
    // One comment, then an empty page so the page reaches hasNoMore.
    service().onSequence("POST", kPagePath, {commentEnvelope(200, QJsonObject{{"list", QJsonArray{record}}}), emptyPage()});
    service().on("POST", kLovePath, reply);
    auto* view = openPage();
    QTRY_VERIFY(view->hasNoMore());
    QSignalSpy errors(&errAlert(), &Notice::notified);
    auto* button = view->commentWidget(70)->findChild<LikeButton*>();
    QCOMPARE(button->isLiked(), likedBefore);
    button->heart()->click();
    // The button waits while the call is out; only after that are its state and count settled.
    QTRY_VERIFY(!button->isWaiting());
    const FakeRequest sent = service().requestsTo(kLovePath).at(0);
    QCOMPARE(fieldOf(sent, "comment_id"), QStringLiteral("70"));
    QCOMPARE(fieldOf(sent, "type"), typeSent);
    QCOMPARE(button->isLiked(), likedAfter);
    QCOMPARE(button->countLabel()->text(), countAfter);
    if (notice.isEmpty())
        QCOMPARE(errors.size(), 0);
    else
        QVERIFY2(!errors.isEmpty() && errors.last().at(0).toString().startsWith(notice), qPrintable(commentTexts(errors).join('|')));

    // The record follows, so a new drawing shows the same.
    view->redraw();
    auto* redrawn = view->commentWidget(70)->findChild<LikeButton*>();
    QCOMPARE(redrawn->isLiked(), likedAfter);
    QCOMPARE(redrawn->countLabel()->text(), countAfter);
    // The change is written into the page's record too, which is why the redrawn button below
    // shows it.
    QCOMPARE(view->comments().at(0).value("love_num").toInteger(), countAfter.toLongLong());
}

void TestComments::likeSignedOutSendsNothing_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<bool>("liked");
    QTest::addColumn<QString>("count");
    // With no love_num the count label shows the text "喜欢" rather than a number.
    QTest::newRow("not liked") << QJsonObject() << false << QStringLiteral("喜欢");
    // Liked while signed in, signed out since: nothing was withdrawn.
    QTest::newRow("liked") << QJsonObject{{"is_love", 1}, {"love_num", 4}} << true << QStringLiteral("4");
}

// Signed out a click only shows the sign-in notice: no call, state and count unchanged on the
// button and in the record.
void TestComments::likeSignedOutSendsNothing()
{
    QFETCH(QJsonObject, extra);
    QFETCH(bool, liked);
    QFETCH(QString, count);
    service().onSequence("POST", kPagePath, {commentEnvelope(200, QJsonObject{{"list", QJsonArray{comment(70, 3, extra)}}}), emptyPage()});
    auto* view = openPage();
    QTRY_VERIFY(view->hasNoMore());
    QSignalSpy errors(&errAlert(), &Notice::notified);
    auto* button = view->commentWidget(70)->findChild<LikeButton*>();
    QCOMPARE(button->isLiked(), liked);
    QCOMPARE(button->countLabel()->text(), count);
    button->heart()->click();
    QTRY_COMPARE(commentTexts(errors), QStringList{QStringLiteral("请先登录")});
    QCOMPARE(button->isLiked(), liked);
    QCOMPARE(button->countLabel()->text(), count);
    QCOMPARE(getApiDio().activeCalls(), 0);
    QCOMPARE(service().requestCountTo(kLovePath), 0);
    // The record keeps it too: a redraw shows the same.
    view->redraw();
    auto* redrawn = view->commentWidget(70)->findChild<LikeButton*>();
    QCOMPARE(redrawn->isLiked(), liked);
    QCOMPARE(redrawn->countLabel()->text(), count);
}

void TestComments::likeAnsweredAfterARedraw()
{
    signIn(7);
    const QJsonObject record = comment(70, 3, {{"love_num", 5}});
    service().onSequence("POST", kPagePath, {commentEnvelope(200, QJsonObject{{"list", QJsonArray{record}}}), emptyPage()});
    // Delayed 300 ms so the redraw happens while the like is still out.
    service().on("POST", kLovePath, commentEnvelope(200, "").delayed(300));
    auto* view = openPage();
    QTRY_VERIFY(view->hasNoMore());
    view->commentWidget(70)->findChild<LikeButton*>()->heart()->click();
    view->redraw();   // a post or a page arriving meanwhile
    auto* redrawn = view->commentWidget(70)->findChild<LikeButton*>();
    // The new button starts from the record, which is not yet liked.
    QVERIFY(!redrawn->isLiked());
    // When the reply arrives it reaches the button that replaced the clicked one and the record:
    // liked, count 5 to 6, is_love 1.
    QTRY_VERIFY(redrawn->isLiked());
    QCOMPARE(redrawn->countLabel()->text(), QStringLiteral("6"));
    QCOMPARE(view->comments().at(0).value("is_love").toInt(), 1);
    QCOMPARE(view->comments().at(0).value("love_num").toInt(), 6);
}

void TestComments::moreIcon_data()
{
    // The item author sees "more" on all three comments and the commenter (member 2) only on
    // comment 11, the comment member 2 wrote. Member 9, who wrote none, sees it on none, and
    // neither does anyone signed out.
    QTest::addColumn<qint64>("member");   // 0: signed out
    QTest::addColumn<QList<qint64>>("withMore");
    QTest::newRow("item author") << qint64(kAuthorId) << QList<qint64>{12, 11, 10};
    QTest::newRow("a commenter") << qint64(2) << QList<qint64>{11};
    QTest::newRow("someone else") << qint64(9) << QList<qint64>{};
    QTest::newRow("signed out") << qint64(0) << QList<qint64>{};
}

void TestComments::moreIcon()
{
    QFETCH(qint64, member);
    QFETCH(QList<qint64>, withMore);
    if (member)
        signIn(member);
    // Comments by member 3, member 2 and the item author, in that order.
    const QJsonArray list{comment(12, 3), comment(11, 2), comment(10, kAuthorId)};
    service().onSequence("POST", kPagePath, {commentEnvelope(200, QJsonObject{{"list", list}}), emptyPage()});
    auto* view = openPage(1000);
    QTRY_VERIFY(view->hasNoMore());
    QList<qint64> shown;
    for (qint64 id : {12, 11, 10}) {
        // The tool button named commentMore exists only on comments the user may act on.
        if (view->commentWidget(id)->findChild<QToolButton*>("commentMore"))
            shown << id;
    }
    QCOMPARE(shown, withMore);
}

void TestComments::deleteAcceptedRemovesThatComment()
{
    signIn(kAuthorId);
    service().onSequence("POST", kPagePath, {page(12, 10), emptyPage()});
    service().on("POST", kAddPath, commentEnvelope(200, comment(13, kAuthorId)));
    service().on("POST", kDeletePath, commentEnvelope(200, ""));
    auto* view = openPage(1000);
    QTRY_VERIFY(view->hasNoMore());
    // Comment 11's "more" opens a flyout with a single delete item.
    view->commentWidget(11)->findChild<QToolButton*>("commentMore")->click();
    MenuFlyout* menu = view->openMenu();
    QVERIFY(menu && menu->isOpen());
    QCOMPARE(menu->items().size(), 1);
    QCOMPARE(menu->items().at(0)->text(), QStringLiteral("删除评论"));
    // The menu closes by Escape, by moving the pointer away or by clicking outside it.
    QVERIFY(menu->dismissWithEsc() && menu->dismissOnPointerMoveAway() && menu->barrierDismissible());
    // Choosing delete opens a confirmation dialog named commentDeleteDialog on the window.
    menu->activate(menu->items().at(0));
    auto* dialog = m_window->findChild<ContentDialog*>("commentDeleteDialog");
    QVERIFY(dialog && dialog->isOpen());
    QCOMPARE(dialog->button(ContentDialog::Result::Close)->text(), QStringLiteral("取消"));
    QCOMPARE(dialog->button(ContentDialog::Result::Primary)->text(), QStringLiteral("删除"));

    // A comment posted meanwhile moves every position; the one chosen still goes.
    QSignalSpy successes(&successAlert(), &Notice::notified);
    view->input()->setText(QStringLiteral("插队"));
    // The post is answered with comment 13, which goes on top and moves every position down by
    // one.
    view->send();
    QTRY_COMPARE(shownIds(*view), (QList<qint64>{13, 12, 11, 10}));
    QTRY_VERIFY(dialog->isOpen());
    // Confirming deletes comment 11, sent as the id field, not whatever now stands at its old
    // position.
    dialog->button(ContentDialog::Result::Primary)->click();
    QTRY_COMPARE(shownIds(*view), (QList<qint64>{13, 12, 10}));
    QCOMPARE(fieldOf(service().requestsTo(kDeletePath).at(0), "id"), QStringLiteral("11"));
    QTRY_VERIFY(commentTexts(successes).contains(QStringLiteral("删除成功")));
    QVERIFY(!view->commentWidget(11));
    // On success the dialog closes.
    QTRY_VERIFY(!m_window->findChild<ContentDialog*>("commentDeleteDialog"));
}

void TestComments::deleteRefusedKeepsDialogOpen()
{
    signIn(2);
    service().onSequence("POST", kPagePath, {page(12, 10), emptyPage()});
    // A 403 with msg "无权删除"; that msg alone is the notice.
    service().on("POST", kDeletePath, commentEnvelope(403, "", "无权删除"));
    auto* view = openPage(1000);
    QTRY_VERIFY(view->hasNoMore());
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // confirmDelete opens the same dialog directly for comment 12, without the menu.
    ContentDialog* dialog = view->confirmDelete(12);
    QCOMPARE(dialog->button(ContentDialog::Result::Primary)->text(), QStringLiteral("删除"));
    dialog->button(ContentDialog::Result::Primary)->click();
    QTRY_COMPARE(commentTexts(errors), QStringList{QStringLiteral("无权删除")});
    // A refused delete leaves the dialog open and the list unchanged, so the user can cancel.
    QVERIFY(dialog->isOpen());
    QCOMPARE(shownIds(*view), (QList<qint64>{12, 11, 10}));
    dialog->button(ContentDialog::Result::Close)->click();
    QTRY_VERIFY(!m_window->findChild<ContentDialog*>("commentDeleteDialog"));
    // Cancelling sends nothing more: one delete request in all.
    QCOMPARE(service().requestCountTo(kDeletePath), 1);
}

void TestComments::commentShowsOutsideTextAsTyped()
{
    // The first record has markup in its name, a null avatar and an empty city. The second has no
    // name, an ftp avatar, markup in its city and a null content.
    const QJsonArray list{
        comment(3, 2, {{"member", QJsonObject{{"id", 2}, {"name", "<b>x</b>"}, {"avatar", QJsonValue()}}},
                       {"city", ""}}),
        comment(2, 4, {{"member", QJsonObject{{"id", 4}, {"avatar", "ftp://example.test/a.png"}}}, {"city", "<i>杭州</i>"},
                       {"content", QJsonValue()}}),
    };
    service().onSequence("POST", kPagePath, {commentEnvelope(200, QJsonObject{{"list", list}}), emptyPage()});
    auto* view = openPage(1000);
    QTRY_VERIFY(view->hasNoMore());

    QWidget* first = view->commentWidget(3);
    auto* name = first->findChild<QLabel*>("commentName");
    // Names are shown as typed: the markup is text, not formatting.
    QCOMPARE(name->text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(name->textFormat(), Qt::PlainText);
    // An empty city adds no location suffix to the time.
    QVERIFY(!first->findChild<QLabel*>("commentTime")->text().contains(QStringLiteral("IP属地")));
    // saveTmpImage gives the placeholder image file that avatars without a usable address point
    // to.
    const QString placeholder = saveTmpImage();
    QVERIFY(QFileInfo::exists(placeholder));
    QCOMPARE(first->findChild<QWidget*>("commentAvatar")->property("file").toString(), placeholder);

    QWidget* second = view->commentWidget(2);
    // A member without a name gets no name label.
    QVERIFY(!second->findChild<QLabel*>("commentName"));
    // A null content shows the fixed fallback text instead.
    QCOMPARE(second->findChild<QLabel*>("commentContent")->text(), QStringLiteral("评论读取失败"));
    auto* time = second->findChild<QLabel*>("commentTime");
    // The city is appended after "  ·  IP属地" exactly as received, also in plain text.
    QVERIFY2(time->text().endsWith(QStringLiteral("  ·  IP属地<i>杭州</i>")), qPrintable(time->text()));
    QCOMPARE(time->textFormat(), Qt::PlainText);
    // The ftp address is not loaded either: the placeholder is shown.
    QCOMPARE(second->findChild<QWidget*>("commentAvatar")->property("file").toString(), placeholder);
}

void TestComments::emojiPanelInsertsAtTheCursor()
{
    service().on("POST", kPagePath, emptyPage());
    auto* view = openPage(700);
    QTRY_VERIFY(view->hasNoMore());
    view->input()->setText(QStringLiteral("ab"));
    // The cursor sits between "a" and "b".
    view->input()->setCursorPosition(1);
    // Opening the panel raises the bottom bar to 300 and highlights the input row.
    view->emojiButton()->click();
    QVERIFY(view->isEmojiPanelOpen());
    QCOMPARE(view->bottomBar()->height(), 300);
    QVERIFY(view->inputRow()->property("highlighted").toBool());
    EmojiPanel* panel = view->emojiPanel();
    // The panel opens on category 0, the recents, which init() emptied.
    QCOMPARE(panel->currentCategory(), 0);
    QVERIFY(panel->emptyLabel()->isVisible());
    QCOMPARE(panel->emptyLabel()->text(), QStringLiteral("No Recents"));

    panel->categoryButton(1)->click();
    QCOMPARE(panel->shownEmojis().first(), QStringLiteral("😀"));
    EmojiGrid* grid = panel->grid();
    // Cell rectangles are only valid once the grid is laid out with a width.
    QTRY_VERIFY(grid->isVisible() && grid->width() > 0);
    // Clicking the second cell inserts that emoji at the cursor and leaves the cursor right after
    // it: 1 plus the emoji's UTF-16 length.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(1).center());
    QCOMPARE(view->input()->text(), QStringLiteral("a") + panel->shownEmojis().at(1) + QStringLiteral("b"));
    QCOMPARE(view->input()->cursorPosition(), 1 + panel->shownEmojis().at(1).size());

    // The same button closes the panel and the bar returns to 50.
    view->emojiButton()->click();
    QVERIFY(!view->isEmojiPanelOpen());
    QCOMPARE(view->bottomBar()->height(), 50);
}

void TestComments::emojiBackspaceRemovesAJoinedEmojiWhole()
{
    service().on("POST", kPagePath, emptyPage());
    auto* view = openPage(700);
    QTRY_VERIFY(view->hasNoMore());
    view->setEmojiPanelOpen(true);
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    // The family is 11 UTF-16 units, so the cursor at 12 sits right after it.
    view->input()->setText(QStringLiteral("x") + family + QStringLiteral("yz"));
    view->input()->setCursorPosition(1 + family.size());
    // One backspace removes the whole joined sequence, not its last code unit.
    view->emojiPanel()->backspaceButton()->click();
    QCOMPARE(view->input()->text(), QStringLiteral("xyz"));
    QCOMPARE(view->input()->cursorPosition(), 3);   // then at the end
    // With the cursor at the end this backspace removes "z".
    view->emojiPanel()->backspaceButton()->click();
    QCOMPARE(view->input()->text(), QStringLiteral("xy"));
    view->input()->setCursorPosition(0);
    // At position 0 there is nothing before the cursor: the text stays and the cursor is reported
    // at 2, the end.
    view->emojiPanel()->backspaceButton()->click();
    QCOMPARE(view->input()->text(), QStringLiteral("xy"));
    QCOMPARE(view->input()->cursorPosition(), 2);
}

void TestComments::emojiPanelRecentsAndTones()
{
    // A panel on its own, with no page, to drive categories, tones and recents directly.
    EmojiPanel panel;
    panel.resize(700, 250);
    panel.show();
    QCOMPARE(panel.categoryCount(), 10);   // recent and the nine groups, without components
    QCOMPARE(panel.categoryName(2), QStringLiteral("People & Body"));
    panel.setCurrentCategory(2);
    const QString wave = panel.shownEmojis().first();
    QCOMPARE(wave, QStringLiteral("👋"));
    // Tone 5 is applied to the shown emojis that take a tone: the wave gains a modifier.
    panel.toneButton(5)->click();
    QCOMPARE(panel.skinTone(), 5);
    QCOMPARE(panel.shownEmojis().first(), QStringLiteral("👋🏿"));
    QSignalSpy chosen(&panel, &EmojiPanel::emojiSelected);
    // choose emits emojiSelected with the toned emoji and records it as recent.
    panel.choose(panel.shownEmojis().first());
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("👋🏿"));

    // Forty choices of plain strings overflow the recents, which are capped at kMaxRecents with
    // the newest, "39", first.
    for (int i = 0; i < 40; ++i)
        panel.choose(QString::number(i));
    QCOMPARE(EmojiPanel::recents().size(), EmojiPanel::kMaxRecents);
    QCOMPARE(EmojiPanel::recents().first(), QStringLiteral("39"));
    // Choosing "20" again puts it first and keeps one copy, whether or not it was still in the
    // list.
    panel.choose(QStringLiteral("20"));
    QCOMPARE(EmojiPanel::recents().first(), QStringLiteral("20"));
    QCOMPARE(EmojiPanel::recents().count(QStringLiteral("20")), 1);
    // Showing the panel again opens it on the recents, now listing recents() with no empty label.
    panel.hide();
    panel.show();
    QCOMPARE(panel.currentCategory(), 0);
    QCOMPARE(panel.shownEmojis(), EmojiPanel::recents());
    QVERIFY(!panel.emptyLabel()->isVisible());
}

void TestComments::clickOnListClosesEmojiPanel()
{
    service().onSequence("POST", kPagePath, {page(12, 10), emptyPage()});
    auto* view = openPage(700);
    QTRY_VERIFY(view->hasNoMore());
    view->setEmojiPanelOpen(true);
    QWidget* content = view->commentWidget(11)->findChild<QLabel*>("commentContent");
    // A click on a comment's text closes the panel.
    QTest::mouseClick(content, Qt::LeftButton);
    QVERIFY(!view->isEmojiPanelOpen());
    view->setEmojiPanelOpen(true);
    // So does a click on the list's empty area, five pixels above the bottom of its viewport.
    QTest::mouseClick(view->scrollArea()->viewport(), Qt::LeftButton, {}, QPoint(5, view->scrollArea()->viewport()->height() - 5));
    QVERIFY(!view->isEmojiPanelOpen());
}

QTEST_MAIN(TestComments)
#include "tst_comments.moc"
