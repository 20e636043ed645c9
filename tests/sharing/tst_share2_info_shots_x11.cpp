// Pictures of the add-on share detail dialog for a look, on a large and a small screen: as
// it opens for its author, with the add-on bubble open, and on the comment tab.

#include "shots_x11.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "share2_fixture.h"
#include "sharing/share2_info_dialog.h"
#include "sharing/share_detail_frame.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/flyout.h"

#include <QApplication>
#include <QDateTime>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Builds the share record the fake service returns. Its description delta holds a bold header, an
// ordered-list line and one stored picture. The title and the third add-on name are long enough to
// need eliding. The member id is 5, the same id signIn uses in initTestCase, so the dialog opens
// as for its author. The three infos are what the add-on bubble lists.
QJsonObject share2ShotRecord()
{
    QJsonObject record = shareRecord({}, {storedKey("shot.jpg")});
    // The record keeps no images list, so the only picture is the one embedded in delta_json.
    record.remove("images");
    record.insert("delta_json",
                  QStringLiteral(R"([{"insert":"使用方法","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":2}},)"
                                 R"({"insert":"解压后输入 /dbm 打开设置。"},{"insert":"\n","attributes":{"list":"ordered"}},)"
                                 R"({"insert":{"image":")") + storedKey("shot.jpg") + QStringLiteral(R"("}},{"insert":"\n"}])"));
    record.insert("title", QStringLiteral("DBM 团队副本计时条 & 首领模块 —— 一个很长很长的标题用来看省略号是否出现在标题行的末尾"));
    record.insert("member", QJsonObject{{"id", 5}, {"name", "作者名字"}, {"homepage_url", "https://example.org/"}});
    record.insert("member_id", 5);
    // Three days (3 × 86400 s) before now, so the shown age is counted in days whenever the test
    // runs.
    record.insert("time", QDateTime::currentSecsSinceEpoch() - 3 * 86400);
    record.insert("love_num", 12);
    record.insert("comment_num", 3);
    record.insert("category_list", QJsonArray{QJsonObject{{"id", 32}, {"name", "团队副本"}},
                                              QJsonObject{{"id", 38}, {"name", "战斗统计"}}});
    record.insert("addons_num", 3);
    record.insert("textures_num", 0);
    record.insert("infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "DBM-Core"}, {"aws_key", "k/1.tbz"}},
                                      QJsonObject{{"type", 1}, {"name", "DBM-Raids-Dragonflight"}, {"aws_key", "k/2.tbz"}},
                                      QJsonObject{{"type", 1}, {"name", "Details! Damage Meter & 一个很长很长的插件文件夹名字用来看省略号"},
                                                  {"aws_key", "k/3.tbz"}}});
    return record;
}

} // namespace

class TestShare2InfoShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;

private slots:
    // The replies are registered before any dialog opens. The info reply returns the shot record,
    // love_check returns num 1, and the comment page returns an empty list, so the comment tab
    // shows no comments.
    void initTestCase()
    {
        QVERIFY2(startShotsOnX11(), "needs an X server");
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        m_hosts = std::make_unique<TwoHosts>();
        m_hosts->primary.on("POST", "/api/share2/info", FakeReply::json(envelope(share2ShotRecord())));
        m_hosts->primary.on("POST", "/api/share2/love_check", FakeReply::json(envelope(QJsonObject{{"num", 1}})));
        m_hosts->primary.on("POST", "/api/comment/page", FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
        QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
        // The description picture is written straight into the image cache under its stored key,
        // so no download is needed for it to show.
        writeCached(storedKey("shot.jpg"), Qt::darkCyan);
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/screenshots"));
        signIn(this, 5);
    }

    void cleanupTestCase() { signOut(this); }

    void detail_data()
    {
        addShotSizeRows();
    }

    void detail()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Each size row gets its own prefix, for example addon_detail_1920x1080_, and the three
        // pictures add the 1_, 2_ and 3_ suffixes.
        const QString base =
            QStringLiteral(ZORVU_BUILD_DIR "/screenshots/addon_detail_%1x%2_").arg(size.width()).arg(size.height());

        auto* dialog = new share2::InfoDialog(&window, {}, 42);
        dialog->openOnce();
        // Waits up to 20 s for the info reply. The 100 ms pause gives layout and painting time to
        // finish before the window is grabbed.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
        QTest::qWait(100);
        QVERIFY(window.grab().save(base + "1_opened.png"));

        // The count button at index 1 opens the bubble. The test waits until the bubble exists and
        // reports itself open before taking the picture.
        dialog->countButton(1)->click();
        QTRY_VERIFY(dialog->bubble() && dialog->bubble()->isOpen());
        QTest::qWait(100);
        // The bubble is a window of its own: the screen shows it over the dialog.
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(base + "2_addons.png"));
        // The bubble is closed before the tab switch, so the third picture shows the dialog alone.
        dialog->bubble()->close();

        dialog->frame()->tabs()->setCurrentIndex(1);
        QTest::qWait(100);
        QVERIFY(window.grab().save(base + "3_comments.png"));
        // Ends the dialog while the stack-allocated window that parents it still exists.
        dialog->done(ContentDialog::Result::None);
    }
};

QTEST_MAIN(TestShare2InfoShotsX11)
#include "tst_share2_info_shots_x11.moc"
