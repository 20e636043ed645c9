/*
 * Drives the sign-in flow end to end against scripted fake servers and a hand-stepped clock, so
 * every poll of the token path happens only when a test advances time. The fixture puts an
 * in-memory token store and the application shell in place once, then gives each test fresh
 * scripts, a new manual clock and a shown window, and signs out afterwards so no test inherits a
 * user. The tests cover the QR and browser sign-in routes, closing the dialog, the poll limit,
 * broken QR replies, the need-login prompt and avatars behind a slow redirect. Success notices are
 * collected from the shared alert so each test can check the exact text shown.
 */
#include "../core/net_fixture.h"
#include "../core/socket_server.h"
#include "../ui/manual_timer_source.h"

#include "app/login/login_dialog.h"
#include "app/login/user_button.h"
#include "app/shell.h"
#include "core/account/login_state.h"
#include "core/account/token_store.h"
#include "core/l10n/l10n.h"
#include "core/net/built_in.h"
#include "support/memory_token_store.h"
#include "ui/info_bar.h"
#include "ui/menu_flyout.h"
#include "ui/need_login_page.h"
#include "ui/web_link.h"
#include "ui/window_chrome.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

const QString kTokenPath = QStringLiteral("/api/afdian/token");
const QString kQrPath = QStringLiteral("/api/wx/create_wx_ewm");

// Encodes a solid square of one colour as PNG bytes, so a test can compare pixels after the app
// decodes and reshapes the picture.
QByteArray pngBytes(const QColor& color, int size = 40)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Wraps content in the service's reply shape as compact JSON; the "msg" text is fixed because the
// tests check only code and content.
QByteArray envelope(int code, const QJsonObject& content)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "m"}, {"content", content}}).toJson(QJsonDocument::Compact);
}

// A signed-in member record; only the token, name and avatar vary between tests, and the rest is
// fixed filler.
QJsonObject user(const QString& token, const QString& name = QStringLiteral("Ann"), const QString& avatar = {})
{
    return {{"member_id", 7}, {"uuid", "u-7"},     {"token", token},     {"name", name},
            {"avatar", avatar}, {"level", 2}, {"expire", 100}, {"refreshExpire", 200}};
}

// A success reply whose token is empty: the tests expect the dialog to stay open and keep polling
// after it.
FakeReply notYet()
{
    return FakeReply::json(envelope(200, QJsonObject{{"token", ""}}));
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInByQrCodeSwapsUserButtonAndSignOutReverts();
    void lateTokenAfterCloseIsIgnored_data();
    void lateTokenAfterCloseIsIgnored();
    void timesOutOnTick601();
    void browserSignInPollsTheLatestIdentifier();
    void missingQrCodeKeepsLoadingPictureAndPolls_data();
    void missingQrCodeKeepsLoadingPictureAndPolls();
    void needLoginPageOpensTheDialog();
    void avatarBehindARedirectShowsPromptly_data();
    void avatarBehindARedirectShowsPromptly();

private:
    bool signOut();

    // Scripted HTTP host; only its primary side is scripted or inspected here.
    std::unique_ptr<TwoHosts> m_hosts;
    // Shared with the installed MemoryTokenStore, so tests can read the saved token and the list
    // of writes without going through the store.
    std::shared_ptr<MemoryTokenStore::Shared> m_stored;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ManualTimerSource> m_clock;
    // Routes timers to m_clock while it lives; it holds a reference to the clock, so it must be
    // destroyed before the clock.
    std::unique_ptr<ScopedTimerSource> m_clockGuard;
    QStringList m_successNotices;
    // Kept so the notice hook made once in initTestCase lasts for the whole run.
    QMetaObject::Connection m_noticeConnection;
};

void TestLogin::initTestCase()
{
    // The tests set the poll length themselves; the program's own is one second.
    QCOMPARE(LoginDialog::pollInterval(), 1000ms);
    // Built once for the run; init only clears their scripts and recorded requests.
    m_hosts = std::make_unique<TwoHosts>();
    m_stored = std::make_shared<MemoryTokenStore::Shared>();
    setTokenStore(std::make_unique<MemoryTokenStore>(m_stored));
    // Installed with an empty value, so signing out in cleanup runs with nothing here.
    setLogoutPortStopper({});
    // The application's wiring, so the feature-side sign-in prompt opens the real dialog.
    installShell();
    // Every success notice is recorded; init empties the list, so each test sees only its own.
    m_noticeConnection = connect(&successAlert(), &Notice::notified, this,
                                 [this](const QString& text) { m_successNotices << text; });
}

void TestLogin::init()
{
    // Scripts and recorded requests are cleared so request counts in each test start at zero.
    m_hosts->primary.clearScripts();
    m_hosts->primary.clearRequests();
    m_stored->token.clear();
    m_stored->writes.clear();
    m_successNotices.clear();
    // A fresh clock per test, so tick counts never carry over from an earlier test.
    m_clock = std::make_unique<ManualTimerSource>();
    m_clockGuard = std::make_unique<ScopedTimerSource>(*m_clock);
    // Reset because timesOutOnTick601 shortens the interval, and the other tests advance by the
    // default second.
    LoginDialog::setPollInterval(1000ms);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 700);
    // The window must be exposed before tests click into it or size children to it.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestLogin::cleanup()
{
    // The window goes first, so any dialog and its timers are gone before the clock guard and then
    // the clock are destroyed.
    m_window.reset();
    m_clockGuard.reset();
    m_clock.reset();
    setWebOpener({});
    // Signing out here keeps a user from one test out of the next, since the notifier and token
    // store are global.
    QVERIFY(signOut());
}

bool TestLogin::signOut()
{
    // Nobody signed in: nothing to wait for.
    if (!tokenUserNotifier().user())
        return true;
    bool done = false;
    // The callback is tied to this local object, which ends with the call, so a late callback
    // after a timed-out wait does not touch the stale flag.
    QObject context;
    tokenUserNotifier().logout(&context, [&] { done = true; });
    // Waits at most five seconds for the logout callback.
    return QTest::qWaitFor([&] { return done; }, 5000);
}

void TestLogin::signInByQrCodeSwapsUserButtonAndSignOutReverts()
{
    auto& service = m_hosts->primary;
    const QByteArray qr = pngBytes(Qt::black, 64);
    // The QR reply carries the PNG as base64 in "ewm"; the dialog is expected to show exactly that
    // picture.
    service.on("POST", kQrPath, FakeReply::json(envelope(200, {{"ewm", QString::fromLatin1(qr.toBase64())}})));
    // Markup in a name must show as typed.
    const QString name = QStringLiteral("Ann & <b>Bob</b>");
    // The first poll gets the empty-token reply and the second gets the member, so sign-in
    // completes on the second tick.
    service.onSequence("POST", kTokenPath,
                       {notYet(), FakeReply::json(envelope(200, user("tok-1", name, service.baseUrl() + "/av.png")))});
    service.on("GET", QStringLiteral("/av.png"), FakeReply::bytes(pngBytes(Qt::red), "image/png"));

    auto* button = new UserButton(m_window.get());
    button->move(800, 10);
    button->show();
    QVERIFY(!button->isSignedIn());
    QVERIFY(button->findChild<HeaderCaptionButton*>(QStringLiteral("userSignInButton")));
    QCOMPARE(button->nameLabel(), nullptr);

    QTest::mouseClick(button->captionButton(), Qt::LeftButton);
    MenuFlyout* menu = button->openMenu();
    QVERIFY(menu);
    // Signed out, the menu holds a single Login entry.
    QCOMPARE(menu->items().size(), 1);
    QCOMPARE(menu->items().first()->text(), S::current().Login());
    menu->activate(menu->items().first());
    // Activating an entry closes the menu.
    QVERIFY(!button->openMenu());

    QPointer<LoginDialog> dialog = m_window->findChild<LoginDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isOpen());
    QVERIFY(service.waitForRequestsTo(kQrPath, 1));
    const QString qrId = service.requestsTo(kQrPath).first().field(QStringLiteral("uuid"));
    // The dialog makes a 30-character identifier and sends it with the QR request; later polls
    // must repeat it.
    QCOMPARE(qrId.size(), 30);
    QCOMPARE(qrId, dialog->qrIdentifier());
    QTRY_VERIFY(dialog->hasQrCode());
    QCOMPARE(dialog->qrPicture().toImage().convertToFormat(QImage::Format_RGB32),
             QImage::fromData(qr).convertToFormat(QImage::Format_RGB32));

    // First tick: the service has no sign-in yet; the dialog stays and polls on.
    m_clock->advance(1000ms);
    QVERIFY(service.waitForRequestsTo(kTokenPath, 1));
    // A short wait so the not-yet reply is handled before checking that nothing changed.
    QTest::qWait(50);
    QVERIFY(dialog && dialog->isOpen());
    QVERIFY(!button->isSignedIn());

    m_clock->advance(1000ms);
    QVERIFY(service.waitForRequestsTo(kTokenPath, 2));
    for (const FakeRequest& r : service.requestsTo(kTokenPath))
        QCOMPARE(r.field(QStringLiteral("uuid")), qrId);

    QTRY_VERIFY(button->isSignedIn());
    QTRY_VERIFY(!dialog);
    QVERIFY(button->findChild<HeaderCaptionButton*>(QStringLiteral("userInfoButton")));
    QCOMPARE(button->nameLabel()->text(), name);
    // The name holds markup, so it must be shown as plain text and read back unchanged.
    QCOMPARE(button->nameLabel()->textFormat(), Qt::PlainText);
    QTRY_VERIFY(button->hasAvatar());
    // The avatar is the red picture cut to a circle: red in the middle, clear in a corner.
    const QImage avatar = button->avatarLabel()->pixmap().toImage();
    QCOMPARE(avatar.pixelColor(avatar.width() / 2, avatar.height() / 2), QColor(Qt::red));
    QCOMPARE(avatar.pixelColor(0, 0).alpha(), 0);
    // The QR route's notice joins the Login and SUCCESS texts; the browser route shows a fixed
    // text instead.
    QCOMPARE(m_successNotices, QStringList{S::current().Login() + S::current().SUCCESS()});
    QTRY_COMPARE(m_stored->token, QStringLiteral("tok-1"));
    QCOMPARE(currentToken(), QStringLiteral("tok-1"));

    // The dialog has gone: its timer with it.
    m_clock->advance(5000ms);
    QTest::qWait(100);
    // Five more seconds of ticks add no polls: still two requests.
    QCOMPARE(service.requestCountTo(kTokenPath), 2);

    // The user menu: the profile entry opens the profile dialog.
    QTest::mouseClick(button->captionButton(), Qt::LeftButton);
    menu = button->openMenu();
    QVERIFY(menu);
    // Signed in, the menu holds EditInformation and then Logout.
    QCOMPARE(menu->items().size(), 2);
    QCOMPARE(menu->items().at(0)->text(), S::current().EditInformation());
    QCOMPARE(menu->items().at(1)->text(), S::current().Logout());
    menu->activate(menu->items().at(0));
    auto* profile = m_window->findChild<ContentDialog*>(QStringLiteral("memberSetInfoDialog"));
    QVERIFY(profile && profile->isOpen());
    profile->done(ContentDialog::Result::Close);
    QTRY_VERIFY(!m_window->findChild<ContentDialog*>(QStringLiteral("memberSetInfoDialog")));
    QVERIFY(button->isSignedIn());

    QTest::mouseClick(button->captionButton(), Qt::LeftButton);
    menu = button->openMenu();
    QVERIFY(menu);
    menu->activate(menu->items().at(1));
    QTRY_VERIFY(!button->isSignedIn());
    QVERIFY(button->findChild<HeaderCaptionButton*>(QStringLiteral("userSignInButton")));
    QCOMPARE(button->nameLabel(), nullptr);
    // Signing out empties both the stored and the current token.
    QCOMPARE(m_stored->token, QString());
    QCOMPARE(currentToken(), QString());
}

void TestLogin::lateTokenAfterCloseIsIgnored_data()
{
    QTest::addColumn<QString>("howClosed");
    QTest::newRow("give-up button") << QStringLiteral("button");
    QTest::newRow("escape") << QStringLiteral("escape");
}

void TestLogin::lateTokenAfterCloseIsIgnored()
{
    QFETCH(QString, howClosed);
    auto& service = m_hosts->primary;
    // Each token reply arrives 400 ms late, so the dialog is closed while the first poll is still
    // in flight.
    service.on("POST", kTokenPath, FakeReply::json(envelope(200, user("late-token"))).delayed(400));

    QList<bool> results;
    // Kept alive on purpose: the late reply must find the dialog still there and do nothing.
    LoginDialog dialog(m_window.get(), [&](bool signedIn) { results << signedIn; });
    // Any sign-in reaching the notifier, even briefly, would show up here.
    QSignalSpy changes(&tokenUserNotifier(), &TokenUserNotifier::changed);
    dialog.start();
    m_clock->advance(1000ms);
    QVERIFY(service.waitForRequestsTo(kTokenPath, 1));

    if (howClosed == QLatin1String("button"))
        QTest::mouseClick(dialog.button(ContentDialog::Result::Close), Qt::LeftButton);
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);
    // Closing either way reports false to the callback exactly once.
    QCOMPARE(results, QList<bool>{false});
    QVERIFY(!dialog.isOpen());
    QVERIFY(!dialog.isPolling());

    // Let the delayed reply arrive.
    QTest::qWait(900);
    QCOMPARE(tokenUserNotifier().user(), std::nullopt);
    QCOMPARE(currentToken(), QString());
    QCOMPARE(changes.size(), 0);
    QCOMPARE(m_stored->writes, QStringList());
    QCOMPARE(m_successNotices, QStringList());
    QCOMPARE(results, QList<bool>{false});

    // No more ticks either.
    m_clock->advance(10s);
    QTest::qWait(100);
    QCOMPARE(service.requestCountTo(kTokenPath), 1);
    // One tick happened before closing and none after, so the count stays at 1.
    QCOMPARE(dialog.pollCount(), 1);
}

void TestLogin::timesOutOnTick601()
{
    auto& service = m_hosts->primary;
    service.on("POST", kTokenPath, notYet());
    const auto tick = 250ms;
    // A quarter-second tick keeps the 601 ticks short; at the default second the same limit would
    // be 601 seconds.
    LoginDialog::setPollInterval(tick);

    QList<bool> results;
    QPointer<LoginDialog> dialog = LoginDialog::showModal(m_window.get(), [&](bool signedIn) { results << signedIn; });
    QVERIFY(dialog);
    // Without a browser identifier the sponsorship tab asks nothing.
    dialog->findChild<QTabBar*>()->setCurrentIndex(LoginDialog::AfdianTab);
    QCOMPARE(dialog->selectedTab(), int(LoginDialog::AfdianTab));

    // The first poll falls exactly one interval after opening: 249 ms gives 0 and 1 ms more gives
    // 1.
    m_clock->advance(tick - 1ms);
    QCOMPARE(dialog->pollCount(), 0);
    m_clock->advance(1ms);
    QCOMPARE(dialog->pollCount(), 1);
    // 1 + 598 = 599 ticks so far.
    m_clock->advance(tick * 598);
    QCOMPARE(dialog->pollCount(), 599);

    // Back on the QR tab for the last tick that still polls.
    dialog->selectTab(LoginDialog::WeChatTab);
    // Tick 600 is the last to poll: on the QR tab it sends the QR identifier and the dialog stays
    // open.
    m_clock->advance(tick);
    QVERIFY(service.waitForRequestsTo(kTokenPath, 1));
    QCOMPARE(service.requestsTo(kTokenPath).first().field(QStringLiteral("uuid")), dialog->qrIdentifier());
    QTest::qWait(50);
    QVERIFY(dialog->isOpen());
    QVERIFY(results.isEmpty());

    // Tick 601 closes the dialog with a false result and one closable error bar with the fixed
    // title.
    m_clock->advance(tick);
    QCOMPARE(results, QList<bool>{false});
    QTRY_VERIFY(!dialog);
    QList<InfoBar*> bars;
    for (InfoBar* bar : m_window->findChildren<InfoBar*>()) {
        if (bar->title() == QStringLiteral("登录超时"))
            bars << bar;
    }
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first()->severity(), InfoBarSeverity::Error);
    QVERIFY(bars.first()->isClosable());

    // Ten more ticks after the time-out send nothing new.
    m_clock->advance(tick * 10);
    QTest::qWait(100);
    QCOMPARE(service.requestCountTo(kTokenPath), 1);
}

void TestLogin::browserSignInPollsTheLatestIdentifier()
{
    auto& service = m_hosts->primary;
    service.on("POST", kTokenPath, notYet());
    QList<QUrl> opened;
    bool browserStarts = false;
    // Records every address opened; the return value decides whether the browser is treated as
    // started.
    setWebOpener([&](const QUrl& url) {
        opened << url;
        return browserStarts;
    });

    LoginDialog dialog(m_window.get());
    dialog.start();
    dialog.selectTab(LoginDialog::AfdianTab);
    QPushButton* open = dialog.button(ContentDialog::Result::Primary);
    QVERIFY(open->isVisible());
    QCOMPARE(open->text(), QStringLiteral("打开网页完成爱发电授权"));
    // The text says "点击右下角按钮": the open-web button is the rightmost, at the bottom.
    QPushButton* giveUp = dialog.button(ContentDialog::Result::Close);
    QVERIFY(giveUp->isVisible());
    // Both buttons are mapped into dialog coordinates so their positions can be compared.
    const QRect openRect(open->mapTo(&dialog, QPoint(0, 0)), open->size());
    const QRect giveUpRect(giveUp->mapTo(&dialog, QPoint(0, 0)), giveUp->size());
    QCOMPARE(openRect.top(), giveUpRect.top());
    QVERIFY2(openRect.left() > giveUpRect.right(), "放弃登录 sits left of the open-web button");

    // A browser that does not start leaves the dialog as it was.
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(dialog.browserStep(), 1);
    QVERIFY(open->isVisible());
    QVERIFY(dialog.isOpen());

    browserStarts = true;
    QTest::mouseClick(open, Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    const QString first = dialog.browserIdentifier();
    // 36 characters that parse as a UUID; the same value goes out as the OAuth "state".
    QCOMPARE(first.size(), 36);
    QVERIFY(!QUuid::fromString(first).isNull());
    QCOMPARE(dialog.browserStep(), 2);
    QVERIFY(!open->isVisible());

    const QUrl url = opened.last();
    // The address without its query must be the built-in authorize address, and the query must
    // carry the fixed OAuth fields.
    QCOMPARE(url.toString(QUrl::RemoveQuery), builtIn::oauthAuthorizeAddress());
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue("response_type"), QStringLiteral("code"));
    QCOMPARE(query.queryItemValue("scope"), QStringLiteral("basic"));
    QCOMPARE(query.queryItemValue("client_id"), builtIn::oauthClientId());
    QCOMPARE(query.queryItemValue("redirect_uri"), QStringLiteral("https://127.0.0.1/api/afdian/redirect"));
    QCOMPARE(query.queryItemValue("state"), first);

    m_clock->advance(1000ms);
    QVERIFY(service.waitForRequestsTo(kTokenPath, 1));
    QCOMPARE(service.requestsTo(kTokenPath).last().field(QStringLiteral("uuid")), first);

    // Starting again makes a new identifier, and the next poll must use it rather than the first.
    dialog.startBrowserSignIn();
    const QString second = dialog.browserIdentifier();
    QVERIFY(second != first);
    QCOMPARE(QUrlQuery(opened.last()).queryItemValue("state"), second);
    m_clock->advance(1000ms);
    QVERIFY(service.waitForRequestsTo(kTokenPath, 2));
    QCOMPARE(service.requestsTo(kTokenPath).last().field(QStringLiteral("uuid")), second);

    // A token found through the browser is confirmed with the fixed text.
    service.on("POST", kTokenPath, FakeReply::json(envelope(200, user("tok-b"))));
    m_clock->advance(1000ms);
    QTRY_VERIFY(!dialog.isOpen());
    QTRY_COMPARE(tokenUserNotifier().user().has_value(), true);
    QCOMPARE(tokenUserNotifier().user()->token, QStringLiteral("tok-b"));
    QCOMPARE(m_successNotices, QStringList{QStringLiteral("登录成功")});
}

void TestLogin::missingQrCodeKeepsLoadingPictureAndPolls_data()
{
    QTest::addColumn<FakeReply>("reply");
    // Five ways the QR reply can fail: an error code with a valid picture, an empty "ewm", an
    // "ewm" the row calls not a picture, an "ewm" that is not base64, and a body that is not JSON.
    QTest::newRow("failure code") << FakeReply::json(envelope(500, {{"ewm", QString::fromLatin1(pngBytes(Qt::black).toBase64())}}));
    QTest::newRow("empty ewm") << FakeReply::json(envelope(200, {{"ewm", ""}}));
    QTest::newRow("not a picture") << FakeReply::json(envelope(200, {{"ewm", "bm90IGEgcGljdHVyZQ=="}}));
    QTest::newRow("not base64") << FakeReply::json(envelope(200, {{"ewm", "***"}}));
    QTest::newRow("not json") << FakeReply::bytes("<html>", "text/html");
}

void TestLogin::missingQrCodeKeepsLoadingPictureAndPolls()
{
    QFETCH(FakeReply, reply);
    auto& service = m_hosts->primary;
    service.on("POST", kQrPath, reply);
    service.on("POST", kTokenPath, notYet());

    LoginDialog dialog(m_window.get());
    // The picture shown before any reply; after a bad reply it must be unchanged.
    const QImage loading = dialog.qrPicture().toImage();
    dialog.start();
    QVERIFY(service.waitForRequestsTo(kQrPath, 1));
    QTest::qWait(100);
    QVERIFY(!dialog.hasQrCode());
    QCOMPARE(dialog.qrPicture().toImage(), loading);

    m_clock->advance(1000ms);
    QVERIFY(service.waitForRequestsTo(kTokenPath, 1));
    // Polling still goes on, using the QR identifier, even with no QR picture shown.
    QCOMPARE(service.requestsTo(kTokenPath).first().field(QStringLiteral("uuid")), dialog.qrIdentifier());
    QVERIFY(dialog.isOpen());
}

void TestLogin::needLoginPageOpensTheDialog()
{
    auto& service = m_hosts->primary;
    service.on("POST", kTokenPath, FakeReply::json(envelope(200, user("tok-n"))));
    auto* page = new NeedLoginPage(m_window.get());
    page->resize(m_window->size());
    page->show();

    // The page's button is expected to open the real login dialog through the shell installed in
    // initTestCase.
    QTest::mouseClick(page->startButton(), Qt::LeftButton);
    QPointer<LoginDialog> dialog = m_window->findChild<LoginDialog*>();
    QVERIFY(dialog && dialog->isOpen());
    m_clock->advance(1000ms);
    QTRY_VERIFY(tokenUserNotifier().user().has_value());
    QTRY_VERIFY(!dialog);
    // The prompt stays: its page swaps it out when it hears of the sign-in.
    QVERIFY(page->isVisible());
}

void TestLogin::avatarBehindARedirectShowsPromptly_data()
{
    // Body length of the redirect reply; -1 means a body that never ends.
    QTest::addColumn<qint64>("size");   // of the redirect's own body; -1: it never ends
    QTest::newRow("a megabyte") << qint64(1'000'000);
    QTest::newRow("without end") << qint64(-1);
}

// The avatar's own time-out is 20 s: a redirect whose body held it up ended there.
void TestLogin::avatarBehindARedirectShowsPromptly()
{
    QFETCH(qint64, size);
    SocketServer server;
    // The 302 carries a long or endless filler body and closes the connection to end it; for the
    // endless case 64 KiB of filler is given and the last flag marks it as never ending.
    server.routes.insert("/moved.png", {"302 Found", "Location: /av.png\r\n", QByteArray(size < 0 ? 64 * 1024 : size, 'x'),
                                        SocketServer::Framing::Close, size < 0});
    server.routes.insert("/av.png", {"200 OK", "Content-Type: image/png\r\n", pngBytes(Qt::red)});
    auto* button = new UserButton(m_window.get());
    button->show();
    TokenMapModel model;
    model.token = QStringLiteral("tok-av");
    model.name = QStringLiteral("Ann");
    model.avatar = server.url(QStringLiteral("/moved.png"));
    // Signs in directly through the notifier, with no dialog, so only the avatar download is under
    // test.
    tokenUserNotifier().loginSuccess(model);
    // Ten seconds is half the avatar's own time-out, so the redirect body must not hold up the
    // picture.
    QTRY_VERIFY_WITH_TIMEOUT(button->hasAvatar(), 10000);
    const QImage avatar = button->avatarLabel()->pixmap().toImage();
    QCOMPARE(avatar.pixelColor(avatar.width() / 2, avatar.height() / 2), QColor(Qt::red));
    // The redirect was followed once: first the moved path, then the picture.
    QCOMPARE(server.paths(), (QList<QByteArray>{"/moved.png", "/av.png"}));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
