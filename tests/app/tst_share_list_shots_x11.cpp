// The configuration share list in the main window, at the two window sizes the program meets
// most: its columns, cards whole across the page, and a revisit of the section starting the
// list over from its first page. Pictures stay in the build folder for a look.

#include "app/feature_pages.h"
#include "app/home_frame.h"
#include "app/router.h"
#include "core/account/login_state.h"
#include "core/account/token_map_model.h"
#include "core/account/token_store.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "fake_hosts.h"
#include "screenshots.h"
#include "sharing/share_list.h"
#include "sharing/share_page_loader.h"
#include "support/memory_token_store.h"
#include "ui/app_theme.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QScrollArea>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

class TestShareListShotsX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHosts> m_hosts;

    // Polls up to 20 seconds for a visible ShareList holding all seven cards the fake host serves;
    // hidden lists from earlier visits are skipped, the last visible one wins, and nullptr means
    // the wait ran out.
    share::ShareList* shownList(MyHomePage& frame)
    {
        share::ShareList* list = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                // Reset on each poll so a list seen earlier but hidden now is not returned.
                list = nullptr;
                for (auto* candidate : frame.findChildren<share::ShareList*>())
                    if (candidate->isVisible())
                        list = candidate;
                return list && list->cards().size() == 7;
            },
            20000);
        return found ? list : nullptr;
    }

private slots:
    void initTestCase()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY2(x11 && x11->connection(), "needs an X server");
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        // Feature pages are registered before any routing, so /share_list has a page to open.
        registerFeaturePages();
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        AppTheme::instance().apply(*qApp);
        // The quiet setter stores V335, which the revisit below expects back as client_version_id.
        Store::getInstance().setClientVersionTypeQuiet(ClientType::V335);
        m_hosts = std::make_unique<FakeHosts>();
        FakeService& host = m_hosts->primary;
        host.on(QStringLiteral("/api/index/get_config"),
                envelope({{QStringLiteral("share_bottom_msg"), QStringLiteral("分享内容由玩家上传，安装前请备份")}}));
        QJsonArray list;
        // Seven entries, the nth posted n hours ago with 100 times n downloads, so the cards
        // across the grid differ.
        for (int id = 1; id <= 7; ++id)
            list.append(QJsonObject{{"id", id},
                                    {"image", QStringLiteral("static0407/none/%1.jpg").arg(id)},
                                    {"title", QStringLiteral("演示配置 %1 团队副本界面").arg(id)},
                                    {"member", QJsonObject{{"id", 5}, {"name", "暴风城守卫"}, {"avatar", QJsonValue::Null}}},
                                    {"time", QDateTime::currentSecsSinceEpoch() - id * 3600},
                                    {"download_num", 100 * id},
                                    {"love_num", id},
                                    {"comment_num", id}});
        // Only page_num "0" returns the entries; every later page is empty, so the list stops at
        // seven cards.
        host.onRequest("POST", QStringLiteral("/api/share/page"), [list](const FakeRequest& r) {
            return envelope(QJsonObject{{"list", r.field("page_num") == u"0" ? list : QJsonArray()}});
        });
        // The optional tells a config load that has not answered yet apart from one that failed.
        std::optional<bool> loaded;
        loadServiceConfig(this, [&loaded](bool ok) { loaded = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 20000);
        QVERIFY(*loaded);
    }

    void gridInTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("columns");
        // Expected columns: five at the largest window, three at the smallest.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 5;
        QTest::newRow("1200x800") << QSize(1200, 800) << 3;
    }

    void gridInTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(int, columns);
        router().go(QStringLiteral("/share_list"));
        MyHomePage frame;
        frame.resize(size);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        share::ShareList* list = shownList(frame);
        QVERIFY(list);
        QCOMPARE(list->columnCount(), columns);
        QCoreApplication::processEvents();
        // Cards sit in the scroll area's viewport, so their rectangles are mapped there; right()
        // is inclusive, hence it must stay strictly below the viewport width.
        const QWidget* viewport = list->scrollArea()->viewport();
        for (QWidget* card : list->cards()) {
            const QRect placed(card->mapTo(viewport, QPoint(0, 0)), card->size());
            QVERIFY2(placed.left() >= 0 && placed.right() < viewport->width(),
                     qPrintable(QStringLiteral("card at %1..%2 of %3").arg(placed.left()).arg(placed.right()).arg(viewport->width())));
        }
        saveScreenshot(&frame, QStringLiteral("share_list_frame_%1x%2.png").arg(size.width()).arg(size.height()));

        // Away and back: the kept page starts over at page 0.
        const int asked = m_hosts->primary.requestCountTo(QStringLiteral("/api/share/page"));
        // The request count taken just above lets the wait below demand one request more than
        // before the visit away.
        router().go(QStringLiteral("/"));
        // Waiting for the list to hide makes sure the route change took effect before coming back.
        QTRY_VERIFY(!list->isVisible());
        router().go(QStringLiteral("/share_list"));
        QVERIFY(m_hosts->primary.waitForRequestsTo(QStringLiteral("/api/share/page"), asked + 1, 20000));
        // The latest request must ask for page 0 again, carrying the stored client version.
        const FakeRequest again = m_hosts->primary.requestsTo(QStringLiteral("/api/share/page")).constLast();
        QCOMPARE(again.field("page_num"), QStringLiteral("0"));
        QCOMPARE(again.field("client_version_id"), QString::number(ClientType::V335));
        // The revisited list fills back up to seven cards.
        QVERIFY(shownList(frame));
    }
};

QTEST_MAIN(TestShareListShotsX11)
#include "tst_share_list_shots_x11.moc"
