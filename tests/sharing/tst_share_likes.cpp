// Likes of a share for the three families: the check, the tap handler and the button the
// detail dialogs show, against a fake service.

#include "../ui/manual_timer_source.h"
#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/account/token_store.h"
#include "core/log/notices.h"
#include "sharing/share_likes.h"
#include "support/memory_token_store.h"
#include "support/two_hosts.h"
#include "ui/like_button.h"

#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

// Registers ShareFamily with Qt's meta-type system so it can be a QTest data column, be streamed
// into rows and be read back with QFETCH.
Q_DECLARE_METATYPE(zorvu::ShareFamily)

namespace {

// Ties each share family to the two endpoints the fake service answers for it and to the form
// field that carries the share id; name becomes the prefix of every data row's tag.
struct FamilyPaths {
    ShareFamily family;
    const char* name;
    QString check;
    QString love;
    QString idField;
};

// The function-local static is built once on first call; each data function loops over it, so
// every scenario runs once per family, three times in all.
const QList<FamilyPaths>& families()
{
    static const QList<FamilyPaths> list = {
        {ShareFamily::Configuration, "configuration", "/api/share/love_check", "/api/share/love", "share_id"},
        {ShareFamily::Addon, "add-on", "/api/share2/love_check", "/api/share2/love", "share2_id"},
        {ShareFamily::Macro, "macro", "/api/macro/love_check", "/api/macro/love", "share_id"},
    };
    return list;
}

// Linear search over families(); a family not in the list yields a value-initialized FamilyPaths
// whose paths and id field are empty strings.
FamilyPaths pathsOf(ShareFamily family)
{
    for (const FamilyPaths& f : families()) {
        if (f.family == family)
            return f;
    }
    return {};
}

// Wraps content in the code/msg/content envelope the like endpoints reply with; msg defaults to
// "ok", so only the refusal rows need to pass their own text.
FakeReply likesEnvelope(int code, const QJsonValue& content, const QString& msg = QStringLiteral("ok"))
{
    return FakeReply::json(QJsonObject{{"code", code}, {"msg", msg}, {"content", content}});
}

// Takes the first argument of each captured notified emission as a string, in emission order, so
// notices can be compared as a whole list.
QStringList likesTexts(const QSignalSpy& spy)
{
    QStringList list;
    for (const auto& args : spy)
        list << args.at(0).toString();
    return list;
}

// Shared first column of every data function here; it must be added before the other columns
// because rows stream their values in column order.
void addFamilyColumn()
{
    QTest::addColumn<ShareFamily>("family");
}

// Share id sent in every request; requests are checked for its decimal text, "314", under the
// family's id field.
constexpr qint64 kShareId = 314;

} // namespace

// init gives each test function fresh fake hosts and cleanup leaves it signed out; the token store
// and the manual timer source are installed once for the whole run.
class TestShareLikes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loveCheck_data();
    void loveCheck();
    void signedOutTapSendsNothing_data();
    void signedOutTapSendsNothing();
    void likeThenWithdraw_data();
    void likeThenWithdraw();
    void refusedOrUnreadableKeepsTheButton_data();
    void refusedOrUnreadableKeepsTheButton();
    void buttonBeatsOnceWhenFirstShownAndIgnoresTapsMeanwhile();

private:
    FakeService& service() { return m_hosts->primary; }
    void signIn();

    // Recreated in init and reset in cleanup, so registered replies and recorded requests never
    // carry over from one data row to the next.
    std::unique_ptr<TwoHosts> m_hosts;
    // Storage handed to the MemoryTokenStore installed in initTestCase; the member keeps it alive
    // for the whole run.
    std::shared_ptr<MemoryTokenStore::Shared> m_tokens = std::make_shared<MemoryTokenStore::Shared>();
    // Time for the like animation moves only through m_clock.advance, which makes the end of each
    // beat exact rather than timing-dependent.
    ManualTimerSource m_clock;
    std::unique_ptr<ScopedTimerSource> m_clockScope;
};

void TestShareLikes::initTestCase()
{
    // Installed before any test signs in, so the token written by signIn goes to m_tokens.
    setTokenStore(std::make_unique<MemoryTokenStore>(m_tokens));
    setLogoutPortStopper({});
    m_clockScope = std::make_unique<ScopedTimerSource>(m_clock);
}

void TestShareLikes::init()
{
    m_hosts = std::make_unique<TwoHosts>();
}

void TestShareLikes::cleanup()
{
    // Only signed-in tests need a logout; QTRY waits for its callback so the next test starts
    // signed out, which signedOutTapSendsNothing relies on.
    if (tokenUserNotifier().user()) {
        bool out = false;
        tokenUserNotifier().logout(this, [&] { out = true; });
        QTRY_VERIFY(out);
    }
    m_hosts.reset();
}

void TestShareLikes::signIn()
{
    // Built from the JSON fields the token model reads; QVERIFY checks fromJson accepted them
    // before the value is dereferenced.
    const auto user = TokenMapModel::fromJson(QJsonObject{{"member_id", 9}, {"uuid", "u"}, {"token", "tok"},
                                                          {"name", "n"}, {"expire", 1}, {"refreshExpire", 2}});
    QVERIFY(user.has_value());
    bool done = false;
    // loginSuccess completes asynchronously; QTRY_VERIFY spins the event loop until the callback
    // sets done. A failed check inside this helper only returns from signIn, the calling test goes
    // on.
    tokenUserNotifier().loginSuccess(*user, this, [&] { done = true; });
    QTRY_VERIFY(done);
}

void TestShareLikes::loveCheck_data()
{
    addFamilyColumn();
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("liked");
    QTest::addColumn<QStringList>("notices");
    for (const FamilyPaths& f : families()) {
        const QByteArray n(f.name);
        // Per family: code 200 with num 1 or 0 gives liked or not, code 500 gives not liked with
        // no notice, and an array where an object belongs gives not liked plus the load-failure
        // notice.
        QTest::newRow(n + " liked") << f.family << likesEnvelope(200, QJsonObject{{"num", 1}}) << true << QStringList();
        QTest::newRow(n + " not liked") << f.family << likesEnvelope(200, QJsonObject{{"num", 0}}) << false << QStringList();
        QTest::newRow(n + " refused") << f.family << likesEnvelope(500, QJsonObject{{"num", 1}}) << false << QStringList();
        QTest::newRow(n + " wrong shape") << f.family << likesEnvelope(200, QJsonArray{1}) << false
                                          << QStringList{"获取点赞信息失败"};
    }
}

void TestShareLikes::loveCheck()
{
    QFETCH(ShareFamily, family);
    QFETCH(FakeReply, reply);
    QFETCH(bool, liked);
    QFETCH(QStringList, notices);
    const FamilyPaths paths = pathsOf(family);
    service().on("POST", paths.check, reply);
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QObject context;
    std::optional<LoveInfo> info;
    // context receives the callback; every row expects an answer with failed still false, even the
    // refused and wrong-shape ones.
    getLoveInfo(family, kShareId, &context, [&](const LoveInfo& i) { info = i; });
    QTRY_VERIFY(info.has_value());
    QVERIFY(!info->failed);
    QCOMPARE(info->liked, liked);
    // The check sends exactly one field: the family's id field with "314", so add-ons send
    // share2_id and the other two families share_id.
    QCOMPARE(service().requestsTo(paths.check).at(0).fields,
             (QList<QPair<QString, QString>>{{paths.idField, QString::number(kShareId)}}));
    // QTRY because a notice may arrive after the callback ran; an empty expected list asserts that
    // success and refusal raise nothing.
    QTRY_COMPARE(likesTexts(errors), notices);
}

void TestShareLikes::signedOutTapSendsNothing_data()
{
    addFamilyColumn();
    QTest::addColumn<bool>("liked");
    for (const FamilyPaths& f : families()) {
        const QByteArray n(f.name);
        QTest::newRow(n + " not liked") << f.family << false;
        // Liked when the dialog opened, signed out since: nothing was withdrawn.
        QTest::newRow(n + " liked") << f.family << true;
    }
}

void TestShareLikes::signedOutTapSendsNothing()
{
    QFETCH(ShareFamily, family);
    QFETCH(bool, liked);
    QWidget window;
    // No sign-in precedes this, so the tap must be answered locally; the record's love_num of 2 is
    // the count the label has to keep.
    LikeButton* button = makeShareLikeButton(family, kShareId, liked, QJsonObject{{"love_num", 2}}, &window);
    // Snapshot of the heart icon's cache key; any change of the heart image would give a different
    // key.
    const qint64 iconKey = button->heart()->icon().cacheKey();
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy answered(button, &LikeButton::answered);
    // tap() answers synchronously: exactly one answered emission whose second argument repeats the
    // unchanged liked state.
    button->tap();
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.at(0).at(1).toBool(), liked);
    QCOMPARE(button->isLiked(), liked);
    QCOMPARE(button->countLabel()->text(), QStringLiteral("2"));
    QCOMPARE(button->heart()->icon().cacheKey(), iconKey);
    QVERIFY(!button->isAnimating());
    QTRY_COMPARE(likesTexts(errors), QStringList{"请先登录"});
    // Zero requests to any path: the sign-in prompt replaces the network call in both rows.
    QCOMPARE(service().requestCount(), 0);
}

void TestShareLikes::likeThenWithdraw_data()
{
    addFamilyColumn();
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("countLiked");
    QTest::addColumn<QString>("countBack");
    for (const FamilyPaths& f : families()) {
        const QByteArray n(f.name);
        // With love_num 5 a like shows 6 and withdrawal 5 again; with no love_num the label starts
        // as the text "喜欢", a like shows 1, and withdrawal brings the text back.
        QTest::newRow(n + " counted") << f.family << QJsonObject{{"love_num", 5}} << "6" << "5";
        QTest::newRow(n + " no count") << f.family << QJsonObject{{"title", "t"}} << "1" << "喜欢";
    }
}

void TestShareLikes::likeThenWithdraw()
{
    QFETCH(ShareFamily, family);
    QFETCH(QJsonObject, record);
    QFETCH(QString, countLiked);
    QFETCH(QString, countBack);
    const FamilyPaths paths = pathsOf(family);
    signIn();
    // Code 200 with null content counts as success for both the like and the withdrawal.
    service().on("POST", paths.love, likesEnvelope(200, QJsonValue(QJsonValue::Null)));
    QWidget window;
    LikeButton* button = makeShareLikeButton(family, kShareId, false, record, &window);
    QCOMPARE(button->heart()->iconSize(), QSize(28, 28));
    QCOMPARE(button->countLabel()->text(), countBack);

    button->heart()->click();
    QTRY_VERIFY(!button->isWaiting());
    QVERIFY(button->isLiked());
    QCOMPARE(button->countLabel()->text(), countLiked);
    // The like starts the beat; advancing the manual clock by exactly kAnimationMs ends it, since
    // nothing else moves that clock.
    QVERIFY(button->isAnimating());
    m_clock.advance(std::chrono::milliseconds(LikeButton::kAnimationMs));
    QVERIFY(!button->isAnimating());

    button->heart()->click();
    QTRY_VERIFY(!button->isWaiting());
    QVERIFY(!button->isLiked());
    QCOMPARE(button->countLabel()->text(), countBack);
    // Runs out any animation the withdrawal started before the window is destroyed.
    m_clock.advance(std::chrono::milliseconds(LikeButton::kAnimationMs));

    const auto sent = service().requestsTo(paths.love);
    QCOMPARE(sent.size(), 2);
    // Both calls go to the same love path, id field first; type "1" marks the like and "2" the
    // withdrawal.
    QCOMPARE(sent.at(0).fields,
             (QList<QPair<QString, QString>>{{paths.idField, QString::number(kShareId)}, {"type", "1"}}));
    QCOMPARE(sent.at(1).fields,
             (QList<QPair<QString, QString>>{{paths.idField, QString::number(kShareId)}, {"type", "2"}}));
}

void TestShareLikes::refusedOrUnreadableKeepsTheButton_data()
{
    addFamilyColumn();
    QTest::addColumn<bool>("liked");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("notice");   // beginning of the last notice
    for (const FamilyPaths& f : families()) {
        const QByteArray n(f.name);
        // Rows per family: code 500 with a msg gives "操作失败:" plus that msg in both directions,
        // code 200 without msg gives its own prefix plus "msg is missing", and HTTP 502 gives the
        // network-error prefix.
        QTest::newRow(n + " refused like") << f.family << false << likesEnvelope(500, QJsonValue(), "稍后再试")
                                           << "操作失败:稍后再试";
        QTest::newRow(n + " refused withdrawal") << f.family << true << likesEnvelope(500, QJsonValue(), "稍后再试")
                                                 << "操作失败:稍后再试";
        QTest::newRow(n + " unreadable") << f.family << false << FakeReply::json(QByteArray(R"({"code":200})"))
                                         << "点赞操作失败msg is missing";
        QTest::newRow(n + " transport") << f.family << true << FakeReply::withStatus(502) << "API网络错误:";
    }
}

void TestShareLikes::refusedOrUnreadableKeepsTheButton()
{
    QFETCH(ShareFamily, family);
    QFETCH(bool, liked);
    QFETCH(FakeReply, reply);
    QFETCH(QString, notice);
    signIn();
    service().on("POST", pathsOf(family).love, reply);
    QWidget window;
    // love_num 7 and the starting icon must both survive the failed call unchanged.
    LikeButton* button = makeShareLikeButton(family, kShareId, liked, QJsonObject{{"love_num", 7}}, &window);
    const QString iconKey = QString::number(button->heart()->icon().cacheKey());
    QSignalSpy errors(&errAlert(), &Notice::notified);
    button->heart()->click();
    QTRY_VERIFY(!button->isWaiting());
    QCOMPARE(button->isLiked(), liked);
    QCOMPARE(button->countLabel()->text(), QStringLiteral("7"));
    QCOMPARE(QString::number(button->heart()->icon().cacheKey()), iconKey);
    QVERIFY(!button->isAnimating());
    QTRY_VERIFY(!errors.isEmpty());
    // Only the last notice's beginning is checked; on failure all notices joined with '|' are
    // printed.
    QVERIFY2(likesTexts(errors).last().startsWith(notice), qPrintable(likesTexts(errors).join('|')));
}

void TestShareLikes::buttonBeatsOnceWhenFirstShownAndIgnoresTapsMeanwhile()
{
    signIn();
    service().on("POST", "/api/share2/love", likesEnvelope(200, QJsonValue()));
    QWidget window;
    // Only the add-on family is exercised here, starting not liked with a count of 1.
    LikeButton* button = makeShareLikeButton(ShareFamily::Addon, kShareId, false, QJsonObject{{"love_num", 1}}, &window);
    QVERIFY(!button->isAnimating());
    window.show();
    // The beat starts on first show; QTRY because the show is handled through the event loop.
    QTRY_VERIFY(button->isAnimating());
    button->heart()->click();   // ignored: the beat runs
    // The ignored click started no request, so the button is not waiting.
    QVERIFY(!button->isWaiting());
    // The beat lasts exactly kAnimationMs: one millisecond short it still runs, the last
    // millisecond ends it and the heart is back at 28x28.
    m_clock.advance(std::chrono::milliseconds(LikeButton::kAnimationMs - 1));
    QVERIFY(button->isAnimating());
    m_clock.advance(std::chrono::milliseconds(1));
    QVERIFY(!button->isAnimating());
    QCOMPARE(button->heart()->iconSize(), QSize(28, 28));

    // Shown again: no second beat.
    window.hide();
    window.show();
    // Delivers the pending show handling before checking that no second beat began.
    QCoreApplication::processEvents();
    QVERIFY(!button->isAnimating());

    // After the beat a tap works normally: the count goes from 1 to 2, and the single request
    // proves the earlier click sent nothing.
    button->heart()->click();
    QTRY_COMPARE(button->countLabel()->text(), QStringLiteral("2"));
    QCOMPARE(service().requestCountTo("/api/share2/love"), 1);
}

QTEST_MAIN(TestShareLikes)
#include "tst_share_likes.moc"
