// Pictures of the configuration share list and its detail dialog for a look, at the two
// window sizes the program meets most: the grid with its cards and strip, the detail with
// its bar inside the window, and the empty list.

#include "shots_x11.h"
#include "core/files/paths.h"
#include "core/net/service_config.h"
#include "sharing/info_dialog.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_list.h"
#include "sharing/share_page_loader.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/flyout.h"
#include "ui/like_button.h"
#include "ui/text_box.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Takes screenshots of the share list and its detail dialog on an X server at every size row from
// addShotSizeRows, against a fake service, and also checks that key controls lie fully inside the
// window. cardRow builds one card of the list reply from its id, and initTestCase writes the
// cached images those cards and the detail point at, loads the service config, registers every
// handler and signs in before any shot. listAndDetail then moves through grid, detail, count
// bubble, comments tab and empty search in that order, each step reusing the window and dialog
// left by the one before.
QJsonObject cardRow(int id)
{
    // The third title is far longer than the others, so the cards show what happens when a title
    // overflows two lines.
    static const QStringList titles{"极简 ElvUI 团本配置", "治疗专用：Grid2 + Clique 全套",
                                    "一个非常非常长的配置分享标题，看看两行放不下的时候会怎样显示在卡片上", "PVP 竞技场"};
    // Fields vary with the id; for id 3 the image key is c3.jpg, the title is titles[3], the name
    // is the first one (odd id) and the homepage is set (only ids divisible by 3 get it).
    // Downloads are 1200 / id in integer division, so id 7 gives 171; the id must not be 0.
    return QJsonObject{{"id", id},
                       {"image", storedKey(QStringLiteral("c%1.jpg").arg(id % 4))},
                       {"title", titles.at(id % titles.size())},
                       {"member", QJsonObject{{"id", 5}, {"name", id % 2 ? "暴风城守卫" : "Thrall"},
                                              {"homepage_url", id % 3 ? "" : "https://example.org/"},
                                              {"avatar", QJsonValue::Null}}},
                       {"time", QDateTime::currentSecsSinceEpoch() - id * 4000},
                       {"download_num", 1200 / id},
                       {"love_num", id * 3},
                       {"comment_num", id}};
}

} // namespace

class TestShareListShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;

private slots:
    void initTestCase()
    {
        // Fails the whole case at once when no X server can be reached.
        QVERIFY2(startShotsOnX11(), "needs an X server");
        // The fake hosts must exist before the config load and the handlers below, which all go to
        // their primary service.
        m_hosts = std::make_unique<TwoHosts>();
        // The cache directory is made under the temporary folder before the images below are
        // written into it.
        QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
        // One colour per key c0.jpg to c3.jpg, matching the id % 4 image choice in cardRow, so
        // neighbouring cards look different.
        const QList<QColor> colours{QColor(200, 120, 40), QColor(60, 140, 200), QColor(90, 160, 90), QColor(150, 90, 200)};
        for (int i = 0; i < 4; ++i)
            writeCached(storedKey(QStringLiteral("c%1.jpg").arg(i)), colours[i]);
        // A separate image for the detail record's second key list.
        writeCached(storedKey("d0.jpg"), QColor(220, 200, 60));
        FakeService& service = m_hosts->primary;
        service.on("GET", "/api/index/get_config",
                   FakeReply::json(envelope(QJsonObject{{"share_bottom_msg", "分享的配置由玩家上传，安装前请先备份自己的界面。"}})));
        std::optional<bool> loaded;
        // Only the callback having run is awaited, not its result; loaded is captured by reference
        // and lives until initTestCase returns.
        loadServiceConfig(this, [&loaded](bool ok) { loaded = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 20000);

        // Nine cards come back only for the first page with an empty search text; any later page
        // or any search gets an empty list, which ends paging and gives the empty shot.
        service.onRequest("POST", "/api/share/page", [](const FakeRequest& r) {
            QJsonArray list;
            if (r.field("page_num") == u"0" && r.field("ss").isEmpty())
                for (int id = 1; id <= 9; ++id)
                    list.append(cardRow(id));
            return FakeReply::json(envelope(QJsonObject{{"list", list}}));
        });
        // The detail uses three card images and the d0 key, with title and member overridden
        // below.
        QJsonObject detail = shareRecord({storedKey("c0.jpg"), storedKey("c1.jpg"), storedKey("c2.jpg")}, {storedKey("d0.jpg")});
        detail.insert("title", cardRow(3).value("title"));
        detail.insert("member", QJsonObject{{"id", 5}, {"name", "暴风城守卫"}, {"homepage_url", "https://example.org/"}});
        // The owner id matches the member signed in below, and the test later expects the delete
        // button to be visible.
        detail.insert("member_id", 5);
        detail.insert("time", QDateTime::currentSecsSinceEpoch() - 7200);
        detail.insert("love_num", 27);
        detail.insert("comment_num", 3);
        detail.insert("addons_num", 3);
        detail.insert("wtf_num", 1);
        detail.insert("textures_num", 0);
        detail.insert("fonts_num", 1);
        // One add-on name is very long to show how the list truncates it; the last entry has a
        // different type.
        detail.insert("infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "ElvUI"}}, QJsonObject{{"type", 1}, {"name", "DBM-Core"}},
                                          QJsonObject{{"type", 1}, {"name", "一个名字特别长的插件文件夹_用来看省略号的效果_Extra_Long_Name"}},
                                          QJsonObject{{"type", 5}, {"name", "ARKai_T.ttf"}}});
        service.on("POST", kShareInfo, FakeReply::json(envelope(detail)));
        // The like check reports 1 and the comment page is empty, so the comments tab shot shows
        // no comments.
        service.on("POST", "/api/share/love_check", FakeReply::json(envelope(QJsonObject{{"num", 1}})));
        service.on("POST", "/api/comment/page", FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
        // Signs in as member 5, the owner of the detail record.
        signIn(this, 5);
    }

    void cleanupTestCase() { signOut(this); }

    void listAndDetail_data()
    {
        // Supplies the size column fetched by listAndDetail.
        addShotSizeRows();
    }

    void listAndDetail()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        // Parented to the window, so it is destroyed with it at the end of the row.
        auto* list = new share::ShareList(&window);
        list->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Nine cards means the first page from the handler above has been laid out.
        QTRY_COMPARE_WITH_TIMEOUT(list->cards().size(), 9, 20000);
        // A 1280x720 row, for instance, gives files starting with share_list_1280x720 in the
        // build's screenshots folder.
        const QString name = QStringLiteral(ZORVU_BUILD_DIR "/screenshots/share_list_%1x%2").arg(size.width()).arg(size.height());
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
        // True only for a visible widget whose whole rectangle, mapped into window coordinates,
        // lies within the window.
        const auto inside = [&window](QWidget* w) {
            return w->isVisible() && window.rect().contains(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
        };
        // Lets pending events run before the placement checks.
        QTest::qWait(0);
        QVERIFY(inside(list->publishButton()));
        QVERIFY(inside(list->searchBox()));
        QVERIFY(window.grab().save(name + QStringLiteral("_grid.png")));

        // Opens card 3; the dialog is then found as a child of the window.
        list->openShare(3);
        auto* dialog = window.findChild<share::InfoDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
        // Retried, since the install button's place can still change after the detail is marked
        // loaded.
        QTRY_VERIFY(inside(dialog->installButton()));
        QVERIFY(inside(dialog->frame()->deleteButton()));
        QVERIFY(inside(dialog->frame()->likeButton()));
        QVERIFY(window.grab().save(name + QStringLiteral("_detail.png")));
        dialog->openCountBubble(0);
        QTRY_VERIFY(dialog->bubble() && dialog->bubble()->isOpen());
        QTest::qWait(50);
        // The screen area from the top-left corner, sized like the window, is grabbed rather than
        // window.grab(), so what is drawn outside the window's own widgets is included.
        QVERIFY(QApplication::primaryScreen()->grabWindow(0, 0, 0, size.width(), size.height())
                    .save(name + QStringLiteral("_bubble.png")));
        dialog->bubble()->dismiss();
        // Index 1 is the comments tab, fed by the empty comment page handler.
        dialog->frame()->tabs()->setCurrentIndex(1);
        QTest::qWait(50);
        QVERIFY(window.grab().save(name + QStringLiteral("_comments.png")));
        // Closes the dialog before the search so the empty shot shows only the list.
        dialog->done(ContentDialog::Result::None);

        // Any non-empty search text makes the page handler return no cards; Return starts the
        // search, and the wait lasts until the loader reports its end and the grid is hidden.
        list->searchBox()->setText(QStringLiteral("没有的"));
        QTest::keyClick(list->searchBox(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(list->loader()->isEnd() && !list->showsGrid(), 20000);
        QVERIFY(window.grab().save(name + QStringLiteral("_empty.png")));
    }
};

QTEST_MAIN(TestShareListShotsX11)
#include "tst_share_list_shots_x11.moc"
