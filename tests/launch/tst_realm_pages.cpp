/*
 * Qt Test cases for two launch pages: the realm login log page, which posts a multipart search by
 * realm name and loads more pages of results as the list is scrolled to the bottom, and the
 * practice server page, which copies an address, opens web links and shows a dialog that fetches a
 * member authorization code. Each test gets a fresh TwoHosts pair and a shown 1200×800 window from
 * init, and cleanup signs out and destroys both. initTestCase installs, once for the whole run, an
 * in-memory token store, a web opener that records URLs and a login prompt that counts calls and
 * always declines. Pages are parented to the window, so they die with it between tests.
 */
#include "launch_fixture.h"

#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/account/token_store.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/net/built_in.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "launch/realm_login_log_page.h"
#include "launch/test80_server_page.h"
#include "support/memory_token_store.h"
#include "support/two_hosts.h"
#include "ui/login_prompt.h"
#include "ui/web_link.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Endpoint the log search posts to; tests route fake replies and count requests by this path.
const QString kLogPath = QStringLiteral("/api/velmo/realm_login_log_page");
const QString kCodePath = QStringLiteral("/api/member/authorization_code");

// A page of `count` matches, numbered from `first`.
FakeReply matches(int first, int count)
{
    // Builds realms first..first+count-1, e.g. matches(30, 15) gives "Realm 30".."Realm 44" with
    // addresses logon30..logon44, wrapped in the service envelope under "list"; a count of 0 gives
    // an empty list.
    QJsonArray list;
    for (int i = first; i < first + count; ++i)
        list.append(QJsonObject{{"realm", QStringLiteral("Realm %1").arg(i)},
                                {"auth_addr", QStringLiteral("logon%1.example.test").arg(i)}});
    return FakeReply::json(serviceEnvelope(QJsonObject{{"list", list}}));
}

// Reads the realm label of each card in display order, relying on every card holding a QLabel
// named realmLogRealm.
QStringList shownRealms(const RealmLoginLogPage& page)
{
    QStringList names;
    for (QWidget* card : page.cards())
        names << card->findChild<QLabel*>(QStringLiteral("realmLogRealm"))->text();
    return names;
}

QString emptyText(const RealmLoginLogPage& page)
{
    return page.findChild<QLabel*>(QStringLiteral("realmLogEmptyText"))->text();
}

bool emptyShown(const RealmLoginLogPage& page)
{
    // isVisibleTo(&page) checks visibility relative to the page, so the answer does not depend on
    // the top-level window's own state.
    return page.findChild<QLabel*>(QStringLiteral("realmLogEmptyText"))->isVisibleTo(&page);
}

void scrollToBottom(RealmLoginLogPage& page)
{
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    // Stepping to maximum-1 first makes the final setValue a real change, so valueChanged fires
    // even when the bar already sits at the bottom; QScrollBar emits nothing for an unchanged
    // value.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
}

} // namespace

class TestRealmPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchPagesThroughTheLog();
    void versionFollowsTheClientFamily_data();
    void versionFollowsTheClientFamily();
    void emptyListTextsAndUnsentSearches();
    void unreadableReplyAsksForTheSamePageAgain();
    void newSearchDropsTheOldSearchsLateReply_data();
    void newSearchDropsTheOldSearchsLateReply();
    void copyPutsTheAddressOnTheClipboard();

    void practicePageYellowLine_data();
    void practicePageYellowLine();
    void practicePageCopiesAndOpens();
    void codeButtonSignedOutPromptsThenOpensAfterSignIn();
    void codeDialogShowsAndCopiesTheCode();
    void replyWithoutCodeIsNotCopied();
    void onlyItsButtonsCloseTheCodeDialog();
    void lateCodeAfterCancelChangesNothing();

private:
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QWidget> m_window;
    // Created once and shared with the MemoryTokenStore installed in initTestCase, so token state
    // spans the whole run; cleanup's logout keeps tests apart.
    std::shared_ptr<MemoryTokenStore::Shared> m_tokens = std::make_shared<MemoryTokenStore::Shared>();
    // URLs handed to the web opener, in call order; cleared in init.
    QList<QUrl> m_opened;
    // Login prompts raised; the prompt answers false at once, so nothing is ever signed in through
    // it.
    int m_prompts = 0;

    FakeService& service() { return m_hosts->primary; }
    void signIn();
    MemberAuthorizationCodeDialog* openCodeDialog();
};

void TestRealmPages::initTestCase()
{
    setTokenStore(std::make_unique<MemoryTokenStore>(m_tokens));
    setLogoutPortStopper({});
    // Returning true reports every open as successful, so pages take their success path.
    setWebOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    setLoginPrompt([this](QWidget*, std::function<void(bool)> done) {
        ++m_prompts;
        if (done)
            done(false);
    });
}

void TestRealmPages::init()
{
    // Fresh hosts and window per test, so routes and request counts start empty.
    m_hosts = std::make_unique<TwoHosts>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
    m_opened.clear();
    m_prompts = 0;
    // Type 1 maps to version "60" (see versionFollowsTheClientFamily_data), which
    // searchPagesThroughTheLog expects.
    setCurrentClientVersionType(1);
    // Cleared so clipboard checks only see text copied during this test.
    QGuiApplication::clipboard()->clear();
}

void TestRealmPages::cleanup()
{
    // Only a test that signed in needs a logout; the wait keeps the logout's completion from
    // landing in the next test.
    if (tokenUserNotifier().user()) {
        bool out = false;
        tokenUserNotifier().logout(this, [&] { out = true; });
        QTRY_VERIFY(out);
    }
    // The window goes first, deleting every page parented to it, then the hosts.
    m_window.reset();
    m_hosts.reset();
}

void TestRealmPages::searchPagesThroughTheLog()
{
    service().onRequest("POST", kLogPath, [](const FakeRequest& r) {
        const int page = r.field(QStringLiteral("page_num")).toInt();
        // Page 0 gives 30 matches (Realm 0–29), page 1 gives 15 (Realm 30–44), any later page an
        // empty list.
        return page == 0 ? matches(0, 30) : page == 1 ? matches(30, 15) : matches(0, 0);
    });
    auto* page = new RealmLoginLogPage(m_window.get());
    page->resize(m_window->size());
    page->show();

    page->nameBox()->setText(QStringLiteral("北境"));
    QCOMPARE(service().requestCountTo(kLogPath), 0); // typing alone searches nothing
    // Return in the name box starts the search.
    QTest::keyClick(page->nameBox(), Qt::Key_Return);
    QTRY_COMPARE(page->cards().size(), 30);
    const FakeRequest first = service().requestsTo(kLogPath).constLast();
    QCOMPARE(first.field(QStringLiteral("version")), QStringLiteral("60"));
    QCOMPARE(first.field(QStringLiteral("realm")), QStringLiteral("北境"));
    QCOMPARE(first.field(QStringLiteral("page_num")), QStringLiteral("0"));
    QCOMPARE(first.field(QStringLiteral("page_size")), QStringLiteral("30"));
    QVERIFY(first.header("Content-Type").startsWith("multipart/form-data"));

    // Waits for the layout to give the list a scroll range; with a maximum of 0 the scroll could
    // not trigger a load.
    QTRY_VERIFY(page->scrollArea()->verticalScrollBar()->maximum() > 0);
    scrollToBottom(*page);
    // 45 = 30 from page 0 plus 15 from page 1.
    QTRY_COMPARE(page->cards().size(), 45);
    QCOMPARE(service().requestsTo(kLogPath).constLast().field(QStringLiteral("page_num")), QStringLiteral("1"));
    QCOMPARE(shownRealms(*page).constLast(), QStringLiteral("Realm 44"));

    scrollToBottom(*page);
    // Page 1 held only 15 of 30, yet a third request for page 2 went out; only its empty reply
    // marks the search as ended, and the card count stays 45.
    QTRY_VERIFY(page->search()->isEnd());
    QCOMPARE(service().requestCountTo(kLogPath), 3);
    QCOMPARE(service().requestsTo(kLogPath).constLast().field(QStringLiteral("page_num")), QStringLiteral("2"));
    QCOMPARE(page->cards().size(), 45);

    // The list is complete: further scrolling asks for nothing.
    scrollToBottom(*page);
    scrollToBottom(*page);
    // Gives any wrongly triggered request time to reach the service before counting.
    QTest::qWait(100);
    QCOMPARE(service().requestCountTo(kLogPath), 3);
}

void TestRealmPages::versionFollowsTheClientFamily_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("version");
    // Type to version: 0→"0", 1→"60", 4→"70", 5→"60", 7→"80".
    QTest::newRow("not read yet") << 0 << "0";
    QTest::newRow("1.12.1") << 1 << "60";
    QTest::newRow("2.5.3") << 4 << "70";
    QTest::newRow("community realm") << 5 << "60";
    QTest::newRow("3.3.5") << 7 << "80";
}

void TestRealmPages::versionFollowsTheClientFamily()
{
    QFETCH(int, type);
    QFETCH(QString, version);
    setCurrentClientVersionType(type);
    service().on("POST", kLogPath, matches(0, 1));
    // Uses the search object alone, without a page; one search() sends one request.
    RealmLoginLogSearch search;
    search.setRealm(QStringLiteral("x"));
    search.search();
    QVERIFY(service().waitForRequestsTo(kLogPath, 1));
    QCOMPARE(service().requestsTo(kLogPath).constFirst().field(QStringLiteral("version")), version);
}

void TestRealmPages::emptyListTextsAndUnsentSearches()
{
    service().on("POST", kLogPath, matches(0, 0));
    auto* page = new RealmLoginLogPage(m_window.get());
    page->show();
    // Before any search the empty label shows the prompt text and is visible.
    QCOMPARE(emptyText(*page), QStringLiteral("请输入服务器名称查询"));
    QVERIFY(emptyShown(*page));

    // An empty name sends nothing and shows nothing new.
    page->searchButton()->click();
    QTest::qWait(100);
    QCOMPARE(service().requestCountTo(kLogPath), 0);
    QCOMPARE(emptyText(*page), QStringLiteral("请输入服务器名称查询"));

    page->nameBox()->setText(QStringLiteral("无此服务器"));
    page->searchButton()->click();
    // A search that returns no matches switches the label to the no-match text and leaves no
    // cards, after exactly one request.
    QTRY_COMPARE(emptyText(*page), QStringLiteral("未找到匹配记录"));
    QVERIFY(emptyShown(*page));
    QVERIFY(page->cards().isEmpty());
    QCOMPARE(service().requestCountTo(kLogPath), 1);
}

void TestRealmPages::unreadableReplyAsksForTheSamePageAgain()
{
    // Replies in order: 30 matches, a truncated JSON body that cannot be parsed, then 2 matches.
    service().onSequence("POST", kLogPath, {matches(0, 30), FakeReply::json(QByteArray("{\"code\":")), matches(30, 2)});
    auto* page = new RealmLoginLogPage(m_window.get());
    page->resize(m_window->size());
    page->show();
    page->nameBox()->setText(QStringLiteral("a"));
    page->searchButton()->click();
    QTRY_COMPARE(page->cards().size(), 30);
    QTRY_VERIFY(page->scrollArea()->verticalScrollBar()->maximum() > 0);

    scrollToBottom(*page);
    QVERIFY(service().waitForRequestsTo(kLogPath, 2));
    // The unreadable reply returns the search to ready without adding cards or advancing the page,
    // so the next scroll asks for page 1 again; both sent[1] and sent[2] carry page_num 1.
    QTRY_VERIFY(page->search()->isReady());
    QCOMPARE(page->cards().size(), 30);
    scrollToBottom(*page);
    QTRY_COMPARE(page->cards().size(), 32);
    const QList<FakeRequest> sent = service().requestsTo(kLogPath);
    QCOMPARE(sent.at(1).field(QStringLiteral("page_num")), QStringLiteral("1"));
    QCOMPARE(sent.at(2).field(QStringLiteral("page_num")), QStringLiteral("1"));
}

void TestRealmPages::newSearchDropsTheOldSearchsLateReply_data()
{
    QTest::addColumn<int>("oldDelayMs");
    QTest::addColumn<int>("newDelayMs");
    // Both well inside the test hosts' 800 ms receive time-out.
    QTest::newRow("old reply arrives last") << 450 << 0;
    QTest::newRow("old reply arrives first") << 50 << 450;
}

void TestRealmPages::newSearchDropsTheOldSearchsLateReply()
{
    QFETCH(int, oldDelayMs);
    QFETCH(int, newDelayMs);
    // Requests naming realm "old" get Realm 0–2, any other realm gets Realm 100–101, each with its
    // row's delay.
    service().onRequest("POST", kLogPath, [=](const FakeRequest& r) {
        return r.field(QStringLiteral("realm")) == QStringLiteral("old") ? matches(0, 3).delayed(oldDelayMs)
                                                                          : matches(100, 2).delayed(newDelayMs);
    });
    auto* page = new RealmLoginLogPage(m_window.get());
    page->show();
    page->nameBox()->setText(QStringLiteral("old"));
    page->searchButton()->click();
    // Waiting for the first request to reach the service before searching again keeps both
    // searches in flight at once.
    QVERIFY(service().waitForRequestsTo(kLogPath, 1));
    page->nameBox()->setText(QStringLiteral("new"));
    page->searchButton()->click();
    QVERIFY(service().waitForRequestsTo(kLogPath, 2));

    QTRY_COMPARE(shownRealms(*page), (QStringList{QStringLiteral("Realm 100"), QStringLiteral("Realm 101")}));
    // Give the other reply time to arrive: it must change nothing.
    QTest::qWait(qMax(oldDelayMs, newDelayMs) + 200);
    QCOMPARE(shownRealms(*page), (QStringList{QStringLiteral("Realm 100"), QStringLiteral("Realm 101")}));
    // Page number 1 shows that only the new search's one reply was counted.
    QCOMPARE(page->search()->pageNumber(), 1);
}

void TestRealmPages::copyPutsTheAddressOnTheClipboard()
{
    // Gives Realm 7 and Realm 8, so the card at index 1 carries logon8.example.test.
    service().on("POST", kLogPath, matches(7, 2));
    QSignalSpy success(&successAlert(), &Notice::notified);
    auto* page = new RealmLoginLogPage(m_window.get());
    page->show();
    page->nameBox()->setText(QStringLiteral("a"));
    page->searchButton()->click();
    QTRY_COMPARE(page->cards().size(), 2);
    page->cards().at(1)->findChild<QPushButton*>(QStringLiteral("realmLogCopy"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("logon8.example.test"));
    // Copying also raises exactly one success notice with the copied text.
    QCOMPARE(texts(success), QStringList{QStringLiteral("已复制到剪切板")});
}

// ---------------------------------------------------------------------------------------

void TestRealmPages::practicePageYellowLine_data()
{
    QTest::addColumn<QJsonObject>("config");
    // An empty line means the page must create no yellowLine widget.
    QTest::addColumn<QString>("line"); // empty: no line
    QTest::newRow("absent") << QJsonObject{{"open_slide_177", "off"}} << QString();
    QTest::newRow("present") << QJsonObject{{"open_slide_177", "off"}, {"test80server_yellow", "本周维护"}}
                             << QStringLiteral("本周维护");
}

void TestRealmPages::practicePageYellowLine()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, line);
    service().on(QStringLiteral("/api/index/get_config"), FakeReply::json(serviceEnvelope(config)));
    std::optional<bool> loaded;
    // The config is loaded and confirmed before the page is built, since the page is only
    // constructed afterwards and is expected to reflect it.
    loadServiceConfig(this, [&](bool ok) { loaded = ok; });
    QTRY_VERIFY(loaded.has_value());
    QVERIFY(*loaded);

    Test80ServerPage page;
    if (line.isEmpty()) {
        QVERIFY(!page.yellowLine());
    } else {
        QVERIFY(page.yellowLine());
        QCOMPARE(page.yellowLine()->text(), line);
    }
}

void TestRealmPages::practicePageCopiesAndOpens()
{
    QSignalSpy success(&successAlert(), &Notice::notified);
    auto* page = new Test80ServerPage(m_window.get());
    page->show();
    page->copyAddressButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), builtIn::practiceRealmLogonAddress());
    QCOMPARE(texts(success), QStringList{QStringLiteral("已复制到剪切板")});

    page->introductionButton()->click();
    page->registrationButton()->click();
    QString docs = builtIn::docSiteAddress();
    // Trailing slashes are trimmed so the expected URL matches however the built-in address ends.
    while (docs.endsWith(u'/'))
        docs.chop(1);
    QCOMPARE(m_opened.size(), 2);
    // Compared in FullyEncoded form, so the percent-escaped path must match byte for byte.
    QCOMPARE(m_opened.at(0).toString(QUrl::FullyEncoded), docs + QStringLiteral("/#/docs/%E7%BB%83%E4%B9%A0%E6%9C%8D"));
    // Exactly two opens, introduction first, then registration.
    QCOMPARE(m_opened.at(1), QUrl(builtIn::practiceRealmRegistrationAddress()));
}

void TestRealmPages::signIn()
{
    // Builds a token user from a fixed JSON object; has_value guards against a parse failure.
    const auto user = TokenMapModel::fromJson(
        QJsonDocument::fromJson(R"({"member_id":7,"uuid":"u","token":"tok","name":"n","expire":1,"refreshExpire":2})").object());
    QVERIFY(user.has_value());
    bool done = false;
    // loginSuccess completes through its callback, so the test waits for it before checking the
    // notifier's user.
    tokenUserNotifier().loginSuccess(*user, this, [&] { done = true; });
    QTRY_VERIFY(done);
    QVERIFY(tokenUserNotifier().user().has_value());
}

MemberAuthorizationCodeDialog* TestRealmPages::openCodeDialog()
{
    auto* page = new Test80ServerPage(m_window.get());
    page->show();
    page->codeButton()->click();
    // The dialog is looked up as a child of the window, so this returns null when the click opened
    // none.
    return m_window->findChild<MemberAuthorizationCodeDialog*>();
}

void TestRealmPages::codeButtonSignedOutPromptsThenOpensAfterSignIn()
{
    service().on("POST", kCodePath, FakeReply::json(serviceEnvelope(QJsonObject{{"authorization_code", "A1B2"}})));
    QSignalSpy errors(&errAlert(), &Notice::notified);
    auto* page = new Test80ServerPage(m_window.get());
    page->show();
    page->codeButton()->click();
    // Signed out, one click raises one error notice and one prompt; the prompt declines, so no
    // dialog opens and, even after 100 ms, no code request is sent.
    QCOMPARE(texts(errors), QStringList{QStringLiteral("需要先登录")});
    QCOMPARE(m_prompts, 1);
    QVERIFY(!m_window->findChild<MemberAuthorizationCodeDialog*>());
    QTest::qWait(100);
    QCOMPARE(service().requestCountTo(kCodePath), 0);

    signIn();
    // After signIn the same page's button opens the dialog without prompting again.
    page->codeButton()->click();
    auto* dialog = m_window->findChild<MemberAuthorizationCodeDialog*>();
    QVERIFY(dialog && dialog->isOpen());
    QTRY_COMPARE(dialog->shownText(), QStringLiteral("A1B2"));
    QCOMPARE(m_prompts, 1);
}

void TestRealmPages::codeDialogShowsAndCopiesTheCode()
{
    service().on("POST", kCodePath, FakeReply::json(serviceEnvelope(QJsonObject{{"authorization_code", "Z9Y8X7"}})));
    signIn();
    QPointer<MemberAuthorizationCodeDialog> dialog = openCodeDialog();
    QVERIFY(dialog);
    // The label shows the loading text until the reply arrives; the request is sent with an empty
    // body.
    QCOMPARE(dialog->codeLabel()->text(), QStringLiteral("授权码查询中"));
    QTRY_COMPARE(dialog->codeLabel()->text(), QStringLiteral("Z9Y8X7"));
    QCOMPARE(service().requestCountTo(kCodePath), 1);
    QVERIFY(service().requestsTo(kCodePath).constFirst().body.isEmpty());

    // A press on the code copies it and keeps the dialog.
    QTest::mouseClick(dialog->codeLabel(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Z9Y8X7"));
    QVERIFY(dialog->isOpen());

    QGuiApplication::clipboard()->clear();
    QSignalSpy success(&successAlert(), &Notice::notified);
    // The primary button copies, raises a success notice and closes the dialog, which the QPointer
    // reports by turning null once it is deleted.
    dialog->button(ContentDialog::Result::Primary)->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Z9Y8X7"));
    QCOMPARE(texts(success), QStringList{QStringLiteral("已复制到剪切板")});
    QTRY_VERIFY(!dialog);

    // Every opening asks again.
    dialog = openCodeDialog();
    // A second opening sends a second request rather than reusing the earlier code.
    QVERIFY(service().waitForRequestsTo(kCodePath, 2));
}

void TestRealmPages::replyWithoutCodeIsNotCopied()
{
    // An envelope without authorization_code makes the label show the failure text.
    service().on("POST", kCodePath, FakeReply::json(serviceEnvelope(QJsonObject{{"other", 1}})));
    signIn();
    QPointer<MemberAuthorizationCodeDialog> dialog = openCodeDialog();
    QTRY_COMPARE(dialog->codeLabel()->text(), QStringLiteral("授权码获取失败"));
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy success(&successAlert(), &Notice::notified);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    dialog->button(ContentDialog::Result::Primary)->click();
    QTest::mouseClick(dialog->codeLabel(), Qt::LeftButton);
    // Both the primary button and a press on the label raise the copy-failure error, once each,
    // and leave the clipboard and the open dialog as they were.
    QCOMPARE(texts(errors), (QStringList{QStringLiteral("复制失败"), QStringLiteral("复制失败")}));
    QCOMPARE(success.count(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(dialog && dialog->isOpen());
}

void TestRealmPages::onlyItsButtonsCloseTheCodeDialog()
{
    service().on("POST", kCodePath, FakeReply::json(serviceEnvelope(QJsonObject{{"authorization_code", "C0DE"}})));
    signIn();
    QPointer<MemberAuthorizationCodeDialog> dialog = openCodeDialog();
    QTRY_COMPARE(dialog->code(), QStringLiteral("C0DE"));
    // Neither Escape nor a click at (3, 3) on the barrier closes the dialog; only the Close button
    // does.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3)); // the dimmed barrier
    QVERIFY(dialog && dialog->isOpen());
    dialog->button(ContentDialog::Result::Close)->click();
    QTRY_VERIFY(!dialog);
}

void TestRealmPages::lateCodeAfterCancelChangesNothing()
{
    // The reply waits 400 ms, so the dialog can be closed while its request is still pending.
    service().on("POST", kCodePath, FakeReply::json(serviceEnvelope(QJsonObject{{"authorization_code", "LATE"}})).delayed(400));
    signIn();
    QPointer<MemberAuthorizationCodeDialog> dialog = openCodeDialog();
    QVERIFY(service().waitForRequestsTo(kCodePath, 1));
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy success(&successAlert(), &Notice::notified);
    dialog->button(ContentDialog::Result::Close)->click();
    QTRY_VERIFY(!dialog);
    // 700 ms outlasts the 400 ms delay, so the late reply has arrived; it must raise no notice and
    // open no new dialog.
    QTest::qWait(700);
    QCOMPARE(errors.count() + success.count(), 0);
    QVERIFY(!m_window->findChild<MemberAuthorizationCodeDialog*>());
}

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestRealmPages)
#include "tst_realm_pages.moc"
