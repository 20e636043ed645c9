// The macro share detail dialog against a fake service: the list row shown without a
// second fetch, the like check and the like button, who may edit and delete, the comment
// tab, the delete and the hand-over to the edit dialog.

#include "share_detail_checks.h"

#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "sharing/description_images.h"
#include "sharing/info_dialog_comment.h"
#include "sharing/macro_info_dialog.h"
#include "sharing/macro_update_dialog.h"
#include "sharing/share_detail_frame.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/content_dialog.h"
#include "ui/elided_label.h"
#include "ui/like_button.h"
#include "ui/member_name.h"
#include "ui/progress_ring.h"
#include "ui/quill_view.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Drives macro::InfoDialog against the fake primary host. Each test opens the dialog with a list
// row, so the share itself is not fetched, and then checks the header, the like button, the
// comment tab, who may edit and delete, and the delete and edit flows, many of them through
// helpers from share_detail_checks.h. init builds fresh hosts for each test, clears the picture
// cache, writes the two description pictures, and scripts replies for the like check (not liked),
// the like and an empty comment page; single tests override routes before opening. cleanup signs
// out, stops the harness and drops the hosts, so no sign-in or route carries over to the next
// test.
const QString kMacroLoveCheck = QStringLiteral("/api/macro/love_check");
const QString kMacroLove = QStringLiteral("/api/macro/love");
const QString kMacroDelete = QStringLiteral("/api/macro/delete");
const QString kMacroInfo = QStringLiteral("/api/macro/info");
const QString kMacroComments = QStringLiteral("/api/comment/page");

// The list row of macro 42 by member 5, its description holding two cached pictures.
QJsonObject macroRow(int comments = 0, std::optional<qint64> loves = 7)
{
    QJsonObject row = shareRecord({}, {storedKey("m0.jpg"), storedKey("m1.jpg")});
    row.remove("images");
    // The title has markup and an ampersand and is repeated four times. It is long enough that the
    // title label elides it and the tooltip must escape it.
    row.insert("title", QStringLiteral("一个 <b>很长</b> 的宏分享标题 & 更多的字 ").repeated(4));
    row.insert("member", QJsonObject{{"id", 5}, {"name", "宏作者"}, {"homepage_url", "https://example.org/"}});
    row.insert("member_id", 5);
    row.insert("category_id", 62);
    // A time 180 s old is shown as 3 minutes ago in the updated line that
    // showsTheRowWithoutFetchingIt checks.
    row.insert("time", QDateTime::currentSecsSinceEpoch() - 180);
    if (loves)
        row.insert("love_num", *loves);
    row.insert("comment_num", comments);
    return row;
}

} // namespace

class TestMacroInfoDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheRowWithoutFetchingIt();
    void theCommentTabCountsComments_data();
    void theCommentTabCountsComments();
    void theLikeCount_data();
    void theLikeCount();
    void editAndDeleteForThoseWhoMay_data();
    void editAndDeleteForThoseWhoMay();
    void likingSignedOutSendsNothing();
    void likeThenWithdraw();
    void likeCheckFailures_data();
    void likeCheckFailures();
    void deleteAccepted();
    void deleteCancelledOrRefused_data();
    void deleteCancelledOrRefused();
    void aSavedEditClosesTheDetailAndCallsBackOnce();

private:
    FakeService& service() { return m_hosts->primary; }
    macro::InfoDialog* open(const QJsonObject& row = macroRow());
    void waitQuiet(LikeButton* button);

    std::unique_ptr<TwoHosts> m_hosts;
    DialogHarness m_ui;
};

void TestMacroInfoDialog::initTestCase()
{
    S::load(QLocale(QLocale::Chinese, QLocale::China));
}

void TestMacroInfoDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Clearing the cache for each test leaves only the two pictures written below, so a cache hit
    // can only come from them.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    writeCached(storedKey("m0.jpg"), Qt::darkCyan);
    writeCached(storedKey("m1.jpg"), Qt::darkCyan);
    // A like check with num 0 makes the dialog open as not liked unless a test overrides this
    // route.
    service().on("POST", kMacroLoveCheck, FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service().on("POST", kMacroLove, FakeReply::json(envelope(QJsonValue())));
    service().on("POST", kMacroComments, FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
    QVERIFY(m_ui.start());
}

void TestMacroInfoDialog::cleanup()
{
    // Signing out first keeps a member from one test out of the next, whose open may depend on the
    // signed-out state.
    signOut(this);
    m_ui.stop();
    m_hosts.reset();
}

macro::InfoDialog* TestMacroInfoDialog::open(const QJsonObject& row)
{
    // The harness recorder is the callback, and m_ui.callbacks later shows whether it ran and with
    // what value.
    return openLoaded(new macro::InfoDialog(m_ui.window.get(), m_ui.recorder(), 42, row));
}

void TestMacroInfoDialog::waitQuiet(LikeButton* button)
{
    // Taps wait until this returns, with a 20 s limit on the like animation.
    QTRY_VERIFY_WITH_TIMEOUT(!button->isAnimating(), 20000);
}

void TestMacroInfoDialog::showsTheRowWithoutFetchingIt()
{
    // The 300 ms delay keeps the loading ring visible right after openOnce. num 1 makes the button
    // start liked.
    service().on("POST", kMacroLoveCheck, FakeReply::json(envelope(QJsonObject{{"num", 1}})).delayed(300));
    auto* dialog = new macro::InfoDialog(m_ui.window.get(), {}, 42, macroRow());
    dialog->openOnce();
    ShareDetailFrame* frame = dialog->frame();
    QVERIFY(frame->loadingRing()->isVisible());
    QVERIFY(frame->closeCross()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    // No info request is made, because the row already holds the share.
    QCOMPARE(service().requestCountTo(kMacroInfo), 0);
    QCOMPARE(service().requestsTo(kMacroLoveCheck).at(0).field("share_id"), QStringLiteral("42"));

    const QString title = macroRow().value("title").toString();
    QCOMPARE(frame->titleLabel()->fullText(), title);
    // A trailing U+2026 ellipsis proves the long title was elided.
    QVERIFY(frame->titleLabel()->text().endsWith(QChar(0x2026)));
    // The tooltip holds the escaped markup, so the raw tag is shown as text instead of formatting
    // it.
    QVERIFY(frame->titleLabel()->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    bool by = false;
    for (QLabel* label : frame->findChildren<QLabel*>())
        by = by || label->text() == QStringLiteral("By: ");
    QVERIFY(by);
    QCOMPARE(frame->memberName()->text(), QStringLiteral("宏作者"));
    QVERIFY(frame->memberName()->hasHomepage());
    QCOMPARE(frame->updatedLine()->text(), QStringLiteral("更新于: 3分钟前"));
    QCOMPARE(frame->tabs()->tabText(0), QStringLiteral("描述"));
    // The tab body takes the window height minus the dialog's chrome and panel insets.
    QCOMPARE(frame->tabBody()->height(), m_ui.window->height() - macro::InfoDialog::kChromeHeight - macro::InfoDialog::kPanelInsets);
    QVERIFY(frame->likeButton()->isLiked());
    QCOMPARE(frame->likeButton()->count(), std::optional<qint64>(7));
    // Cached pictures show at once; nothing is downloaded.
    QVERIFY(dialog->descriptionView()->deltaJson().contains(AwsImage::cachePath(storedKey("m0.jpg"))));
    QVERIFY(dialog->descriptionView()->deltaJson().contains(AwsImage::cachePath(storedKey("m1.jpg"))));
    QCOMPARE(service().requestCountTo(kDownloadAddress), 0);
    // The description box must grow or shrink away from its start height once the content is laid
    // out.
    QTRY_VERIFY(dialog->descriptionBox()->height() != macro::InfoDialog::kDescriptionStartHeight);
    // No install, copy or download: the bar holds the like button alone.
    QCOMPARE(frame->bottomBar()->findChildren<QPushButton*>().size(), 0);
    QVERIFY(noticeTexts(*m_ui.errors).isEmpty());

    // Opening the comment tab triggers a comment page request with type "3" and p_id "42".
    frame->tabs()->setCurrentIndex(1);
    QTRY_VERIFY(frame->commentPage()->isVisible());
    QVERIFY(service().waitForRequestsTo(kMacroComments, 1, 20000));
    QCOMPARE(service().requestsTo(kMacroComments).at(0).field("type"), QStringLiteral("3"));
    QCOMPARE(service().requestsTo(kMacroComments).at(0).field("p_id"), QStringLiteral("42"));
}

void TestMacroInfoDialog::theCommentTabCountsComments_data()
{
    addDetailCommentTabRows();
}

void TestMacroInfoDialog::theCommentTabCountsComments()
{
    QFETCH(int, comments);
    QFETCH(QString, label);
    macro::InfoDialog* dialog = open(macroRow(comments));
    QVERIFY(dialog);
    QCOMPARE(dialog->frame()->tabs()->tabText(1), label);
}

void TestMacroInfoDialog::theLikeCount_data()
{
    QTest::addColumn<std::optional<qint64>>("loves");
    QTest::addColumn<QString>("shown");
    // A missing love_num shows the word label, 999 is shown as it is, and 1234 is shortened to one
    // decimal as 1.2k.
    QTest::newRow("missing") << std::optional<qint64>() << QStringLiteral("喜欢");
    QTest::newRow("999") << std::optional<qint64>(999) << QStringLiteral("999");
    QTest::newRow("1234") << std::optional<qint64>(1234) << QStringLiteral("1.2k");
}

void TestMacroInfoDialog::theLikeCount()
{
    QFETCH(std::optional<qint64>, loves);
    QFETCH(QString, shown);
    macro::InfoDialog* dialog = open(macroRow(0, loves));
    QVERIFY(dialog);
    QCOMPARE(dialog->frame()->likeButton()->countLabel()->text(), shown);
    // The default like check returns 0, so no row starts liked.
    QVERIFY(!dialog->frame()->likeButton()->isLiked());
}

void TestMacroInfoDialog::editAndDeleteForThoseWhoMay_data()
{
    addDetailPermissionRows();
}

void TestMacroInfoDialog::editAndDeleteForThoseWhoMay()
{
    QFETCH(qint64, member);
    QFETCH(qint64, level);
    QFETCH(bool, may);
    // Member 0 means the row is checked signed out.
    if (member)
        signIn(this, member, level);
    macro::InfoDialog* dialog = open();
    QVERIFY(dialog);
    checkDetailEditAndDelete(dialog->frame(), may);
}

void TestMacroInfoDialog::likingSignedOutSendsNothing()
{
    macro::InfoDialog* dialog = open();
    QVERIFY(dialog);
    LikeButton* like = dialog->frame()->likeButton();
    waitQuiet(like);
    like->tap();
    // Tapping while signed out raises one notice and sends nothing; the count stays at 7.
    QTRY_COMPARE(noticeTexts(*m_ui.errors), QStringList{"请先登录"});
    QVERIFY(!like->isLiked());
    QCOMPARE(like->count(), std::optional<qint64>(7));
    QCOMPARE(service().requestCountTo(kMacroLove), 0);
}

void TestMacroInfoDialog::likeThenWithdraw()
{
    // Member 8 is not the author.
    signIn(this, 8);
    macro::InfoDialog* dialog = open();
    QVERIFY(dialog);
    LikeButton* like = dialog->frame()->likeButton();
    waitQuiet(like);
    like->tap();
    QTRY_VERIFY_WITH_TIMEOUT(like->isLiked(), 20000);
    // Liking moves the count from 7 to 8 and sends type 1. Withdrawing sends type 2 and returns
    // the count to 7.
    QCOMPARE(like->count(), std::optional<qint64>(8));
    waitQuiet(like);
    like->tap();
    QTRY_VERIFY_WITH_TIMEOUT(!like->isLiked(), 20000);
    QCOMPARE(like->count(), std::optional<qint64>(7));
    const QList<FakeRequest> sent = service().requestsTo(kMacroLove);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).field("share_id"), QStringLiteral("42"));
    QCOMPARE(sent.at(0).field("type"), QStringLiteral("1"));
    QCOMPARE(sent.at(1).field("type"), QStringLiteral("2"));
    QVERIFY(noticeTexts(*m_ui.errors).isEmpty());
}

void TestMacroInfoDialog::likeCheckFailures_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("notice");   // the last notice raised begins so
    // The unreadable case is an envelope whose content is an array. The dropped case has both
    // hosts drop the connection, so the fallback cannot answer either.
    QTest::newRow("unreadable") << "garbage" << QStringLiteral("获取点赞信息失败");
    QTest::newRow("dropped") << "drop" << QStringLiteral("加载数据错误:");
}

void TestMacroInfoDialog::likeCheckFailures()
{
    QFETCH(QString, how);
    QFETCH(QString, notice);
    if (how == "drop") {
        service().on("POST", kMacroLoveCheck, FakeReply::drop());
        m_hosts->fallback.on("POST", kMacroLoveCheck, FakeReply::drop());
    } else {
        // An envelope whose content is no map.
        service().on("POST", kMacroLoveCheck, FakeReply::json(envelope(QJsonArray{1, 2})));
    }
    macro::InfoDialog* dialog = open();
    QVERIFY(dialog);
    const QStringList notices = noticeTexts(*m_ui.errors);
    QVERIFY(!notices.isEmpty());
    // Only the last notice's prefix is checked. On failure, all notices are printed joined by '|'.
    QVERIFY2(notices.last().startsWith(notice), qPrintable(notices.join('|')));
    // The dialog opens with what it has: not liked.
    QVERIFY(dialog->frame()->likeButton());
    QVERIFY(!dialog->frame()->likeButton()->isLiked());
    QVERIFY(dialog->descriptionView());
}

void TestMacroInfoDialog::deleteAccepted()
{
    service().on("POST", kMacroDelete, FakeReply::json(envelope(QJsonValue())));
    // Member 5 is the row's author.
    signIn(this, 5);
    QPointer<macro::InfoDialog> dialog = open();
    QVERIFY(dialog);
    // The helper gets the confirmation title and text the dialog must show before the delete is
    // sent.
    checkDetailDeleteDone(service(), kMacroDelete, QStringLiteral("share_id"), m_ui, dialog->frame(), dialog.data(),
                          QStringLiteral("确认删除该宏分享? "),
                          QStringLiteral("注意：宏分享删除后，分享相关的安装量不可恢复"));
}

void TestMacroInfoDialog::deleteCancelledOrRefused_data()
{
    addDetailDeleteOutcomeRows();
}

void TestMacroInfoDialog::deleteCancelledOrRefused()
{
    QFETCH(bool, confirm);
    // A 400 envelope whose serialized text is rewritten so that the refusal message is the one the
    // helper expects.
    service().on("POST", kMacroDelete, FakeReply::json(envelope(QJsonValue(), 400).replace("\"m\"", "\"不能删除\"")));
    signIn(this, 5);
    QPointer<macro::InfoDialog> dialog = open();
    QVERIFY(dialog);
    checkDetailDeleteNotDone(service(), kMacroDelete, m_ui, QStringLiteral("不能删除"), dialog->frame(), dialog.data(),
                             confirm);
}

void TestMacroInfoDialog::aSavedEditClosesTheDetailAndCallsBackOnce()
{
    QJsonObject stored = macroRow();
    // The stored record differs from the row only in its title.
    stored.insert("title", QStringLiteral("五个字以上的标题"));
    service().on("POST", kMacroInfo, FakeReply::json(envelope(stored)));
    service().on("POST", "/api/macro/category_list", FakeReply::json(envelope(QJsonArray{QJsonObject{{"id", 62}, {"name", "通用"}}})));
    service().on("POST", "/api/macro/update1", FakeReply::json(envelope(QJsonValue())));
    // Signs in a member other than the author, at level 1.
    signIn(this, 8, 1);
    QPointer<macro::InfoDialog> dialog = open();
    QVERIFY(dialog);
    dialog->frame()->editButton()->click();
    // Clicking edit closes the detail dialog, and its callback has not run at that point.
    QTRY_VERIFY(!dialog);
    QVERIFY(m_ui.callbacks.isEmpty());
    QPointer<macro::UpdateDialog> editor = m_ui.window->findChild<macro::UpdateDialog*>();
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLoaded(), 20000);
    // The edit dialog fetches share 42 itself instead of reusing the detail's row.
    QCOMPARE(service().requestsTo(kMacroInfo).at(0).field("share_id"), QStringLiteral("42"));
    editor->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 20000);
    // After the save, the detail's callback has run exactly once, with true, and one success
    // notice was raised.
    QCOMPARE(m_ui.callbacks, QList<bool>{true});
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"修改资料成功"});
}

QTEST_MAIN(TestMacroInfoDialog)
#include "tst_macro_info_dialog.moc"
