// The configuration share detail dialog against a fake service: loading and its failures,
// who may edit and delete, the comment tab, the delete, the items the install gets, the
// count bubbles and the picture pager.

#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "sharing/info_dialog.h"
#include "sharing/info_dialog_comment.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_install.h"
#include "share_detail_checks.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/carousel.h"
#include "ui/content_dialog.h"
#include "ui/elided_label.h"
#include "ui/flyout.h"
#include "ui/like_button.h"
#include "ui/member_name.h"
#include "ui/promo_views.h"
#include "ui/progress_ring.h"
#include "ui/quill_view.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Opens the detail dialog of share 42 against a fake service and checks what it shows, who may
// edit or delete it, its comment tab, the delete, the install it starts, its count bubbles and its
// picture pager. init scripts canned replies for the info, like-check and comment calls, and
// writes the five images the record names into the image cache. open() builds a dialog with the
// harness's recorder and returns it once loaded. Tests read widgets through the dialog's and
// frame's accessors, while the shared checks supply the permission, comment-tab and delete rows
// and their assertions.
const QString kLoveCheck = QStringLiteral("/api/share/love_check");
const QString kDelete = QStringLiteral("/api/share/delete");
const QString kComments = QStringLiteral("/api/comment/page");

// Two type 1 entries, one type 3 with server, account and character, and one type 5 font; the
// count bubbles group these by type, and the install takes them one to one in this order.
QJsonArray contents()
{
    return QJsonArray{
        QJsonObject{{"type", 1}, {"name", "DBM"}, {"aws_key", "k/dbm.tbz"}},
        QJsonObject{{"type", 3}, {"name", "Hero"}, {"server_name", "金色平原"}, {"username", "ACC1"}, {"char_name", "张三"}, {"aws_key", "k/hero.tbz"}},
        QJsonObject{{"type", 1}, {"name", "Bagnon"}, {"aws_key", "k/bag.tbz"}},
        QJsonObject{{"type", 5}, {"name", "fzxh.ttf"}, {"aws_key", "k/font.tbz"}},
    };
}

// Share 42 by member 5, three showcase pictures and two description pictures, all cached.
QJsonObject detail(int comments = 0)
{
    QJsonObject record = shareRecord({storedKey("s0.jpg"), storedKey("s1.jpg"), storedKey("s2.jpg")},
                                     {storedKey("d0.jpg"), storedKey("d1.jpg")});
    // Markup, an ampersand and four repeats make a title too long for one line, so the label must
    // cut it and the tooltip must escape it.
    record.insert("title", QStringLiteral("一个 <b>很长</b> 的配置分享标题 & 更多的字 ").repeated(4));
    record.insert("member", QJsonObject{{"id", 5}, {"name", "作者"}, {"homepage_url", "https://example.org/"}});
    // Member 5 is the author; signIn(this, 5) makes the user this author.
    record.insert("member_id", 5);
    // 180 seconds before now, which the updated line shows as three minutes ago.
    record.insert("time", QDateTime::currentSecsSinceEpoch() - 180);
    record.insert("love_num", 7);
    record.insert("comment_num", comments);
    // These four counts become the count labels; textures at 0 gets no count button.
    record.insert("addons_num", 2);
    record.insert("wtf_num", 1);
    record.insert("textures_num", 0);
    record.insert("fonts_num", 1);
    record.insert("infos", contents());
    return record;
}

} // namespace

class TestShareInfoDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheShare();
    void editAndDeleteForThoseWhoMay_data();
    void editAndDeleteForThoseWhoMay();
    void theCommentTabCountsComments_data();
    void theCommentTabCountsComments();
    void deleteAccepted();
    void deleteCancelledOrRefused_data();
    void deleteCancelledOrRefused();
    void installGetsOneItemPerEntry();
    void countBubblesListTheirNames();
    void theLargePictureOpensThePagerAtTheSelectedOne();
    void aRefusedInfoShowsOnlyTheTitleRow();
    void aDroppedInfoRequestLeavesADialogThatCloses();

private:
    FakeService& service() { return m_hosts->primary; }
    share::InfoDialog* open();

    std::unique_ptr<TwoHosts> m_hosts;
    DialogHarness m_ui;
};

void TestShareInfoDialog::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Emptied first, so only the five images written below are cached.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    for (const char* name : {"s0.jpg", "s1.jpg", "s2.jpg", "d0.jpg", "d1.jpg"})
        writeCached(storedKey(QString::fromLatin1(name)), Qt::darkCyan);
    // The like check answers num 1, which shows the share as liked; the comment page comes back
    // empty.
    service().on("POST", kShareInfo, FakeReply::json(envelope(detail())));
    service().on("POST", kLoveCheck, FakeReply::json(envelope(QJsonObject{{"num", 1}})));
    service().on("POST", kComments, FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
    QVERIFY(m_ui.start());
}

void TestShareInfoDialog::cleanup()
{
    // Signed out before the harness stops, so no member carries into the next test.
    signOut(this);
    m_ui.stop();
    m_hosts.reset();
}

share::InfoDialog* TestShareInfoDialog::open()
{
    // 42 is the share id every request must carry; the recorder collects callbacks that tests
    // expect to stay empty.
    return openLoaded(new share::InfoDialog(m_ui.window.get(), m_ui.recorder(), 42));
}

void TestShareInfoDialog::showsTheShare()
{
    // Delayed 300 ms, so the loading ring can be seen before the record arrives.
    service().on("POST", kShareInfo, FakeReply::json(envelope(detail())).delayed(300));
    // Opened directly with no recorder, to see the state before loading is done.
    auto* dialog = new share::InfoDialog(m_ui.window.get(), {}, 42);
    dialog->openOnce();
    ShareDetailFrame* frame = dialog->frame();
    QVERIFY(frame->loadingRing()->isVisible());
    QVERIFY(frame->closeCross()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    QCOMPARE(service().requestsTo(kShareInfo).at(0).field("share_id"), QStringLiteral("42"));
    QCOMPARE(service().requestsTo(kLoveCheck).at(0).field("share_id"), QStringLiteral("42"));

    // The title on one line, cut, whole in a tooltip that shows it as typed.
    const QString title = detail().value("title").toString();
    QCOMPARE(frame->titleLabel()->fullText(), title);
    // Cut with an ellipsis, U+2026.
    QVERIFY(frame->titleLabel()->text().endsWith(QChar(0x2026)));
    // The tooltip escapes the title's <b> rather than rendering it.
    QVERIFY(frame->titleLabel()->toolTip().contains(QStringLiteral("&lt;b&gt;")));
    QCOMPARE(frame->memberName()->text(), QStringLiteral("作者"));
    QVERIFY(frame->memberName()->hasHomepage());
    // Derived from the record's time, 180 seconds ago.
    QCOMPARE(frame->updatedLine()->text(), QStringLiteral("更新于: 3分钟前"));
    QCOMPARE(dialog->countLabel(0)->text(), QStringLiteral("插件: 2"));
    QCOMPARE(dialog->countLabel(1)->text(), QStringLiteral("WTF配置: 1"));
    QCOMPARE(dialog->countLabel(2)->text(), QStringLiteral("材质: 0"));
    QCOMPARE(dialog->countLabel(3)->text(), QStringLiteral("字体: 1"));
    QVERIFY(dialog->countButton(0) && dialog->countButton(1) && dialog->countButton(3));
    // Textures count 0, so there is no button to open an empty list.
    QVERIFY(!dialog->countButton(2));

    QCOMPARE(frame->tabs()->tabText(0), QStringLiteral("描述"));
    QCOMPARE(frame->tabs()->currentIndex(), 0);
    // The tab body fills the window less the fixed chrome height.
    QCOMPARE(frame->tabBody()->height(), m_ui.window->height() - ShareDetailFrame::kChromeHeight);
    QVERIFY(frame->likeButton()->isLiked());
    QCOMPARE(frame->likeButton()->count(), std::optional<qint64>(7));
    // Showcase keys first, then description keys, each in record order.
    QCOMPARE(dialog->imageKeys(), (QStringList{storedKey("s0.jpg"), storedKey("s1.jpg"), storedKey("s2.jpg"),
                                               storedKey("d0.jpg"), storedKey("d1.jpg")}));
    // The description shows its cached pictures, and its box follows the content's height.
    QVERIFY(dialog->descriptionView()->deltaJson().contains(AwsImage::cachePath(storedKey("d0.jpg"))));
    QTRY_VERIFY(dialog->descriptionBox()->height() != share::InfoDialog::kDescriptionStartHeight);
    QVERIFY(frame->bottomBar()->isVisible());
    QCOMPARE(dialog->installButton()->text(), QStringLiteral("安装分享"));
    QVERIFY(noticeTexts(*m_ui.errors).isEmpty());

    // The comment tab replaces the description and its bar.
    frame->tabs()->setCurrentIndex(1);
    QTRY_VERIFY(frame->commentPage()->isVisible());
    QVERIFY(!frame->bottomBar()->isVisible());
    // Showing the tab sends the first comment request.
    QVERIFY(service().waitForRequestsTo(kComments, 1, 20000));
    // type 1 with p_id 42 addresses this share's comments.
    QCOMPARE(service().requestsTo(kComments).at(0).field("type"), QStringLiteral("1"));
    QCOMPARE(service().requestsTo(kComments).at(0).field("p_id"), QStringLiteral("42"));
}

void TestShareInfoDialog::editAndDeleteForThoseWhoMay_data()
{
    addDetailPermissionRows();
}

void TestShareInfoDialog::editAndDeleteForThoseWhoMay()
{
    // member 0 means no one is signed in.
    QFETCH(qint64, member);
    QFETCH(qint64, level);
    QFETCH(bool, may);
    if (member)
        signIn(this, member, level);
    share::InfoDialog* dialog = open();
    QVERIFY(dialog);
    ShareDetailFrame* frame = dialog->frame();
    checkDetailEditAndDelete(frame, may);
    // Returns early so a failed shared check is not buried under later ones.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(dialog->installButton()->isVisible());
    // The member is read once, at opening.
    if (member)
        signOut(this);
    else
        signIn(this, 5);
    QCOMPARE(bool(frame->editButton()), may);
}

void TestShareInfoDialog::theCommentTabCountsComments_data()
{
    addDetailCommentTabRows();
}

void TestShareInfoDialog::theCommentTabCountsComments()
{
    QFETCH(int, comments);
    QFETCH(QString, label);
    // Each row sets comment_num and expects the matching tab label.
    service().on("POST", kShareInfo, FakeReply::json(envelope(detail(comments))));
    share::InfoDialog* dialog = open();
    QVERIFY(dialog);
    QCOMPARE(dialog->frame()->tabs()->tabText(1), label);
}

void TestShareInfoDialog::deleteAccepted()
{
    service().on("POST", kDelete, FakeReply::json(envelope(QJsonValue())));
    signIn(this, 5);
    // Held as a QPointer so the checks can see the dialog go away.
    QPointer<share::InfoDialog> dialog = open();
    QVERIFY(dialog);
    checkDetailDeleteDone(service(), kDelete, QStringLiteral("share_id"), m_ui, dialog->frame(), dialog.data(),
                          QStringLiteral("确认删除该配置分享? "),
                          QStringLiteral("注意：配置分享删除后，分享相关的安装量不可恢复"));
}

void TestShareInfoDialog::deleteCancelledOrRefused_data()
{
    addDetailDeleteOutcomeRows();
}

void TestShareInfoDialog::deleteCancelledOrRefused()
{
    QFETCH(bool, confirm);
    // Code 400 in the envelope, and the quoted "m" in the serialized reply swapped for the refusal
    // message the check expects to be shown.
    service().on("POST", kDelete, FakeReply::json(envelope(QJsonValue(), 400).replace("\"m\"", "\"被引用\"")));
    signIn(this, 5);
    QPointer<share::InfoDialog> dialog = open();
    QVERIFY(dialog);
    checkDetailDeleteNotDone(service(), kDelete, m_ui, QStringLiteral("被引用"), dialog->frame(), dialog.data(), confirm);
}

void TestShareInfoDialog::installGetsOneItemPerEntry()
{
    share::InfoDialog* dialog = open();
    QVERIFY(dialog);
    dialog->installButton()->click();
    // Dialogs sit over the whole window.
    auto* install = m_ui.window->findChild<share::InstallDialog*>();
    QVERIFY(install);
    QVERIFY(install->isOpen());
    QCOMPARE(install->controller()->shareId(), 42);
    const QList<CompressClass>& items = install->controller()->items();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).type, 1);
    QCOMPARE(items.at(0).name, QStringLiteral("DBM"));
    QCOMPARE(items.at(0).awsKey, QStringLiteral("k/dbm.tbz"));
    QCOMPARE(items.at(1).type, 3);
    QCOMPARE(items.at(1).serverName, QStringLiteral("金色平原"));
    QCOMPARE(items.at(1).username, QStringLiteral("ACC1"));
    QCOMPARE(items.at(1).charName, QStringLiteral("张三"));
    // Neither value appears in the record's entry for this item.
    QCOMPARE(items.at(1).md5Root, 1);
    QCOMPARE(items.at(1).archivePath, QString());
    QCOMPARE(items.at(3).name, QStringLiteral("fzxh.ttf"));
    // A completed install is told; the detail stays open under it, and its opener hears
    // nothing.
    QPointer<share::InstallDialog> alive(install);
    // Signals a finished install directly on the controller.
    emit install->controller()->succeeded();
    QTRY_VERIFY(!alive);
    QCOMPARE(noticeTexts(*m_ui.successes), QStringList{"配置分享安装成功"});
    QVERIFY(dialog->isOpen());
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestShareInfoDialog::countBubblesListTheirNames()
{
    share::InfoDialog* dialog = open();
    QVERIFY(dialog);
    // Each bubble entry as "accessibleName|text", in child order.
    const auto entries = [dialog] {
        QStringList list;
        for (QLabel* label : dialog->bubble()->findChildren<QLabel*>("countBubbleEntry"))
            list << label->accessibleName() + QLatin1Char('|') + label->text();
        return list;
    };
    // Button 0 lists the type 1 entries and button 3 the type 5 one; each click opens the bubble
    // for its button.
    dialog->countButton(0)->click();
    QTRY_VERIFY(dialog->bubble() && dialog->bubble()->isOpen());
    QCOMPARE(entries(), (QStringList{"DBM|DBM", "Bagnon|Bagnon"}));
    dialog->countButton(3)->click();
    QTRY_VERIFY(dialog->bubble() && dialog->bubble()->isOpen());
    QCOMPARE(entries(), QStringList{"fzxh.ttf|fzxh.ttf"});
    // The WTF bubble shows one explanatory line instead of names.
    dialog->countButton(1)->click();
    QTRY_VERIFY(dialog->bubble() && dialog->bubble()->isOpen());
    const QList<QLabel*> text = dialog->bubble()->findChildren<QLabel*>("countBubbleEntry");
    QCOMPARE(text.size(), 1);
    QCOMPARE(text.at(0)->text(), QStringLiteral("包含本次待安装插件相关的WTF配置，不包括系统设置，按键设置，以及宏"));
}

void TestShareInfoDialog::theLargePictureOpensThePagerAtTheSelectedOne()
{
    share::InfoDialog* dialog = open();
    QVERIFY(dialog);
    share::ShowcaseArea* showcase = dialog->showcase();
    QVERIFY(showcase);
    QCOMPARE(showcase->thumbnails().size(), 3);
    QCOMPARE(showcase->selectedIndex(), 0);
    QWidget* third = showcase->thumbnails().at(2);
    // Waits for layout, so the click lands inside the thumbnail.
    QTRY_VERIFY(third->isVisible() && third->width() > 0);
    QTest::mouseClick(third, Qt::LeftButton, {}, third->rect().center());
    QCOMPARE(showcase->selectedIndex(), 2);
    QCOMPARE(showcase->largeImage()->awsKey(), storedKey("s2.jpg"));
    // The large picture is as wide as 1.51 times its height.
    AwsImage* large = showcase->largeImage();
    // A 0.02 tolerance, since width and height are whole pixels.
    QVERIFY(qAbs(large->width() / double(large->height()) - share::InfoDialog::kShowcaseRatio) < 0.02);
    QTest::mouseClick(large, Qt::LeftButton, {}, large->rect().center());
    QTRY_VERIFY(dialog->pager());
    Carousel* pages = dialog->pager()->carousel();
    // Five pages, the three showcase pictures then the two description ones, opened at the
    // selected index 2.
    QCOMPARE(pages->count(), 5);
    QCOMPARE(pages->currentIndex(), 2);
    pages->next();
    QTRY_COMPARE(pages->currentIndex(), 3);
    // Page 3 is the first description picture, right after the last showcase one.
    QCOMPARE(static_cast<AwsImage*>(pages->page(3))->awsKey(), storedKey("d0.jpg"));
    dialog->pager()->close();
}

void TestShareInfoDialog::aRefusedInfoShowsOnlyTheTitleRow()
{
    // Refused inside the envelope with code 404.
    service().on("POST", kShareInfo, FakeReply::json(QJsonObject{{"code", 404}, {"msg", "分享不存在"}}));
    QPointer<share::InfoDialog> dialog = open();
    QVERIFY(dialog);
    QCOMPARE(noticeTexts(*m_ui.errors), QStringList{"获取分享信息失败"});
    QVERIFY(!dialog->frame()->hasRecord());
    QVERIFY(!dialog->frame()->loadingRing()->isVisible());
    QVERIFY(!dialog->frame()->tabs());
    QVERIFY(!dialog->installButton());
    // No like check follows a failed info load.
    QCOMPARE(service().requestCountTo(kLoveCheck), 0);
    // Only the close cross remains; closing deletes the dialog and tells the opener nothing.
    dialog->frame()->closeCross()->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(m_ui.callbacks.isEmpty());
}

void TestShareInfoDialog::aDroppedInfoRequestLeavesADialogThatCloses()
{
    // Both hosts drop the request, so no reply comes from either.
    service().on("POST", kShareInfo, FakeReply::drop());
    m_hosts->fallback.on("POST", kShareInfo, FakeReply::drop());
    QPointer<share::InfoDialog> dialog = open();
    QVERIFY(dialog);
    const QStringList notices = noticeTexts(*m_ui.errors);
    QCOMPARE(notices.size(), 2);
    // The request layer's network notice comes first, then the dialog's load error with a reason
    // after its colon.
    QVERIFY(notices.at(0).startsWith(QStringLiteral("API网络错误")));
    QVERIFY(notices.at(1).startsWith(QStringLiteral("加载数据错误:")));
    QVERIFY(notices.at(1).size() > QStringLiteral("加载数据错误:").size());
    QCOMPARE(service().requestCountTo(kLoveCheck), 0);
    // Loading stops and the close cross stays usable.
    QVERIFY(!dialog->frame()->loadingRing()->isVisible());
    QVERIFY(dialog->frame()->closeCross()->isVisible());
    dialog->frame()->closeCross()->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(m_ui.callbacks.isEmpty());
}

QTEST_MAIN(TestShareInfoDialog)
#include "tst_share_info_dialog.moc"
