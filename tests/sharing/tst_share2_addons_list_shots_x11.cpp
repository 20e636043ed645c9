// Pictures of the add-on share list for a look, at the two window sizes the program meets
// most: the category menu with the cards (one installed, one without a picture, long
// titles and add-on lists), a card under the pointer, and the empty list.

#include "shots_x11.h"
#include "core/files/paths.h"
#include "core/gamedata/addons_cache.h"
#include "core/settings/store.h"
#include "share2_fixture.h"
#include "share_list_shots.h"
#include "sharing/share2_addons_list.h"
#include "sharing/share2_addons_table.h"
#include "sharing/share_page_loader.h"
#include "support/game_folder.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/text_box.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Builds a varied row for pictures. id % 5 + 1 add-ons, with odd ones lacking a version, so id 4
// lists five. Share 2 has no image and the others use a0 to a3 by id % 4. Titles cycle the same
// way, and downloads are 12000 / id, so 12000 for id 1 and 1333 for id 9.
QJsonObject addonsShotRow(int id)
{
    static const QStringList titles{"DBM 团队副本计时条 + 语音包", "治疗专用：Grid2 + Clique 全套插件",
                                    "一个非常非常长的插件分享标题，看看一行放不下的时候会怎样显示在卡片上，后面还有更多的字",
                                    "PVP 竞技场 & 战场 <b>助手</b>"};
    QJsonArray infos;
    for (int i = 0; i <= id % 5; ++i)
        infos.append(QJsonObject{{"name", QStringLiteral("Addon_%1_%2").arg(id).arg(i)}, {"version", i % 2 ? "" : "1.12.3"}});
    return QJsonObject{
        {"id", id},
        {"image", id == 2 ? QString() : storedKey(QStringLiteral("a%1.jpg").arg(id % 4))},
        {"title", titles.at(id % titles.size())},
        {"delta_json", QStringLiteral("[{\"insert\":\"这是插件的介绍：安装后输入 /dbm 打开设置。\\n支持团队副本与五人副本，"
                                      "第二行的文字会在卡片上被省略，因为卡片只给介绍两行的位置，多出来的部分不应该挤到下面。\\n\"}]")},
        {"member", QJsonObject{{"name", id % 2 ? "暴风城守卫" : "Thrall"}, {"homepage_url", id % 3 ? "" : "https://example.org/"}}},
        {"time", QDateTime::currentSecsSinceEpoch() - id * 40000},
        {"download_num", 12000 / id},
        {"love_num", id * 3},
        {"comment_num", id},
        {"category_list", QJsonArray{QJsonObject{{"id", 31}, {"name", "界面"}}, QJsonObject{{"id", 32}, {"name", "团队副本"}}}},
        {"infos", infos}};
}

} // namespace

// Host pair and game folder last the whole run. Every shot uses the same signed-in account and
// fake replies.
class TestShare2AddonsListShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<GameFolder> m_game;

private slots:
    void initTestCase()
    {
        // Stops the run when no X server is there to draw on.
        QVERIFY2(startShotsOnX11(), "needs an X server");
        m_hosts = std::make_unique<TwoHosts>();
        QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
        // One flat colour is cached under each of the four image keys, so the cards show pictures
        // without fetching any.
        const QList<QColor> colours{QColor(200, 120, 40), QColor(60, 140, 200), QColor(90, 160, 90), QColor(150, 90, 200)};
        for (int i = 0; i < 4; ++i)
            writeCached(storedKey(QStringLiteral("a%1.jpg").arg(i)), colours[i]);

        setCurrentClientVersionType(ClientType::V112);
        m_game = std::make_unique<GameFolder>();
        // The marker for share 3 gives that card the installed label in every shot.
        m_game->addon("Installed").shareMarker("Installed", 3, 100);
        Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
        AddonsCache::setAddonsCacheListRefreshTrue();

        FakeService& service = m_hosts->primary;
        service.on("POST", "/api/share2/check_version", FakeReply::json(envelope(QJsonArray())));
        service.on("POST", kCategoryPath, FakeReply::json(envelope(QJsonArray{
            QJsonObject{{"id", 31}, {"name", "界面"}, {"icon", "addons_icon/1.png"}},
            QJsonObject{{"id", 32}, {"name", "团队副本"}, {"icon", "addons_icon/2.png"}},
            QJsonObject{{"id", 33}, {"name", "材质 & 皮肤 & 更多的名字"}, {"icon", "addons_icon/1.png"}},
            QJsonObject{{"id", 34}, {"name", "PVP"}, {"icon", "../x.png"}}})));
        // Only page 0 with an empty search gets the nine rows. Any later page or any search gets
        // an empty list, so paging stops after one page and a search shows the empty list.
        service.onRequest("POST", "/api/share2/page", [](const FakeRequest& r) {
            QJsonArray list;
            if (r.field("page_num") == u"0" && r.field("ss").isEmpty())
                for (int id = 1; id <= 9; ++id)
                    list.append(addonsShotRow(id));
            return FakeReply::json(envelope(QJsonObject{{"list", list}}));
        });
        signIn(this, 5);
    }

    void cleanupTestCase()
    {
        signOut(this);
        m_game.reset();
    }

    void list_data()
    {
        // One row per window size from addShotSizeRows.
        addShotSizeRows();
    }

    void list()
    {
        QFETCH(QSize, size);
        shootShareCategoryList(
            size, QStringLiteral("share2_addons_list"),
            [](QWidget* window) { return new share2::ShareAddonsList(window); },
            // Every card's install button stands inside its card, beside the text.
            [](QWidget* card) {
                // The callback fails the shot if a card's install button reaches outside the
                // card's own rectangle.
                auto* install = card->findChild<QPushButton*>("shareCardInstall");
                QVERIFY(QRect(QPoint(0, 0), card->size())
                            .contains(QRect(install->mapTo(card, QPoint(0, 0)), install->size())));
            });
    }
};

QTEST_MAIN(TestShare2AddonsListShotsX11)
#include "tst_share2_addons_list_shots_x11.moc"
