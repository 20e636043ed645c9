/*
 * Checks the app's router and navigation pane: each path maps to a named route and a page, the
 * selected pane item follows the location, settings opens above the current page, link items only
 * open a browser, and unknown locations change nothing. Further tests build StartPage sections
 * with the feature pages registered against a fake service, and check which page each client
 * release gets and which resource category its yellow page requests. A web opener installed in
 * initTestCase records URLs instead of opening them, and each test gets a fresh 1400x900 frame
 * after the router returns to "/".
 */
#include "app/feature_pages.h"
#include "app/home_frame.h"
#include "app/router.h"
#include "core/net/built_in.h"
#include "core/net/api_client.h"
#include "core/settings/store.h"
#include "customize/local_addons.h"
#include "customize/yellow_page.h"
#include "launch/section_pages.h"
#include "launch/family_nav.h"
#include "launch/start60_nav.h"
#include "launch/start_page.h"
#include "sharing/share_list.h"
#include "support/two_hosts.h"
#include "frame_helpers.h"
#include "ui/app_theme.h"
#include "ui/navigation_view.h"
#include "ui/promo_views.h"
#include "ui/page.h"
#include "ui/web_link.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QBuffer>
#include <QJsonObject>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// The features app registers, against a service whose resource lists are empty.
struct FeaturePagesOnService {
    // Fake hosts for the whole lifetime of the helper; its destructor undoes the registration and
    // the network settings.
    TwoHosts hosts;
    FeaturePagesOnService()
    {
        // Every yellow-page request gets an empty list, so the first page is the whole result and
        // the loader can report its end.
        hosts.primary.on("POST", QStringLiteral("/api/yellow/page"),
                         FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", QJsonObject{{"list", QJsonArray()}}}}));
        app::registerFeaturePages();
    }
    ~FeaturePagesOnService()
    {
        // Clears what registerFeaturePages added and restores the built-in network settings, so
        // later tests see neither the registry nor these fake hosts.
        clearSectionPages();
        setNetSettings(builtInNetSettings());
    }
};

void click(NavigationView* nav, int index)
{
    // Pane items are looked up by index; QVERIFY2 returns early, naming the index, when that item
    // is not a button.
    auto* button = qobject_cast<QAbstractButton*>(nav->itemWidget(index));
    QVERIFY2(button, qPrintable(QStringLiteral("no pane button at %1").arg(index)));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT

    std::unique_ptr<MyHomePage> m_frame;
    // URLs given to the web opener; init clears them for each test.
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        AppTheme::instance().setLocale(QLocale(QLocale::Chinese));
        // Returning true reports the link as opened, without a browser.
        setWebOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }

    void init()
    {
        // The router goes back to "/" before the new frame is built, so each frame starts at the
        // root; assigning m_frame destroys any previous frame.
        router().go(QStringLiteral("/"));
        m_opened.clear();
        m_frame = std::make_unique<MyHomePage>();
        m_frame->resize(1400, 900);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    void cleanup() { m_frame.reset(); }

    void everyLocationShowsItsPageWithItsPaneItem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The page class name; StartPage rows also give a section number, and other rows use 0.
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("selected");
        const auto start = [](const char* path, const char* name, int section, int selected) {
            QTest::newRow(path) << QString(path) << QString(name) << QStringLiteral("StartPage") << section << selected;
        };
        const auto page = [](const char* path, const char* name, const char* page, int selected) {
            QTest::newRow(path) << QString(path) << QString(name) << QString(page) << 0 << selected;
        };
        // For example "/local_addons" is StartPage section 2 with pane item 3 selected; each "_0"
        // path keeps its page or section but selects index 0, and the gallery paths select 0 too.
        start("/", "start", 1, 0);
        start("/start_0", "start_0", 1, 0);
        start("/local_addons", "local_addons", 2, 3);
        start("/local_addons_0", "local_addons_0", 2, 0);
        start("/backup", "backup", 6, 7);
        start("/backup_0", "backup_0", 6, 0);
        start("/share_list", "share_list", 7, 6);
        start("/share_list_0", "share_list_0", 7, 0);
        start("/share_addons_list", "share_addons_list", 8, 4);
        start("/share_addons_list_0", "share_addons_list_0", 8, 0);
        start("/macro_list", "macro_list", 9, 5);
        start("/macro_list_0", "macro_list_0", 9, 0);
        page("/super_macro", "super_macro", "SuperMacroPage", 2);
        start("/change_model", "change_model", 3, 1);
        page("/settings", "settings", "SettingsPage", 11);
        page("/settings_0", "settings_0", "SettingsPage", 0);
        start("/yellow", "yellow", 4, 8);
        start("/yellow_0", "yellow_0", 4, 0);
        page("/realm_login_log", "realm_login_log", "RealmLoginLogPage", 10);
        page("/realm_login_log_0", "realm_login_log_0", "RealmLoginLogPage", 0);
        page("/boss_breaker", "boss_breaker", "BossBreakerPage", 9);
        page("/boss_breaker_0", "boss_breaker_0", "BossBreakerPage", 0);
        page("/inputs/buttons", "inputs_buttons", "ButtonPage", 0);
        page("/inputs/checkbox", "inputs_checkbox", "CheckBoxPage", 0);
        page("/inputs/slider", "inputs_slider", "SliderPage", 0);
        page("/inputs/toggle_switch", "inputs_toggle_switch", "ToggleSwitchPage", 0);
        page("/forms/text_box", "forms_text_box", "TextBoxPage", 0);
        page("/forms/auto_suggest_box", "forms_auto_suggest_box", "AutoSuggestBoxPage", 0);
        page("/forms/combobox", "forms_combobox", "ComboBoxPage", 0);
        page("/forms/time_picker", "forms_time_picker", "TimePickerPage", 0);
        page("/forms/date_picker", "forms_date_picker", "DatePickerPage", 0);
        page("/navigation/navigation_view", "navigation_nav_view", "NavigationViewPage", 0);
        page("/navigation/tab_view", "navigation_tab_view", "TabViewPage", 0);
        page("/navigation/tree_view", "navigation_tree_view", "TreeViewPage", 0);
        page("/surfaces/acrylic", "surfaces_acrylic", "AcrylicPage", 0);
        page("/surfaces/command_bar", "surfaces_command_bar", "CommandBarsPage", 0);
        page("/surfaces/expander", "surfaces_expander", "ExpanderPage", 0);
        page("/surfaces/info_bar", "surfaces_info_bar", "InfoBarsPage", 0);
        page("/surfaces/progress_indicators", "surfaces_progress_indicators", "ProgressIndicatorsPage", 0);
        page("/surfaces/tiles", "surfaces_tiles", "TilesPage", 0);
        page("/popups/content_dialog", "popups_content_dialog", "ContentDialogPage", 0);
        page("/popups/tooltip", "popups_tooltip", "TooltipPage", 0);
        page("/popups/flyout", "popups_flyout", "Flyout2Screen", 0);
        page("/theming/colors", "theming_colors", "ColorsPage", 0);
        page("/theming/typography", "theming_typography", "TypographyPage", 0);
        page("/theming/icons", "theming_icons", "IconsPage", 0);
        page("/theming/reveal_focus", "theming_reveal_focus", "RevealFocusPage", 0);
    }
    void everyLocationShowsItsPageWithItsPaneItem()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(int, section);
        QFETCH(int, selected);

        const Route* route = Router::routeForPath(path);
        QVERIFY(route);
        QCOMPARE(route->name, name);
        // Looking up by name must return the very Route that the path lookup found.
        QCOMPARE(Router::routeNamed(name), route);

        router().go(path);
        QCOMPARE(router().location(), path);
        // The shown page's class and section are read from the pane's current content.
        QWidget* shown = m_frame->navigationView()->currentContent();
        QCOMPARE(pageNameOf(shown), page);
        QCOMPARE(sectionOf(shown), section);
        // calculateSelectedIndex works from the path alone, and the pane's actual selection must
        // agree with it.
        QCOMPARE(calculateSelectedIndex(path), selected);
        QCOMPARE(m_frame->navigationView()->selectedIndex(), selected);
    }

    void galleryPagesThatAreScrollablePagesCountInThePageCounter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("added");
        QTest::newRow("text box") << "/forms/text_box" << 1;
        QTest::newRow("tooltip") << "/popups/tooltip" << 1;
        QTest::newRow("colors") << "/theming/colors" << 1;
        QTest::newRow("reveal focus") << "/theming/reveal_focus" << 1;
        QTest::newRow("buttons") << "/inputs/buttons" << 0;
    }
    void galleryPagesThatAreScrollablePagesCountInThePageCounter()
    {
        QFETCH(QString, path);
        QFETCH(int, added);
        // The counter is read before and after building one page, which unique_ptr deletes at the
        // end of the scope; a ScrollablePage adds 1 and the buttons page adds 0.
        const int before = Page::pageIndex();
        std::unique_ptr<QWidget> page(Router::routeForPath(path)->build());
        QCOMPARE(Page::pageIndex() - before, added);
    }

    void routesAreUniqueAndTheGalleryHasTwentyFive()
    {
        QSet<QString> paths, names;
        int gallery = 0;
        for (const Route& route : Router::routes()) {
            paths << route.path;
            names << route.name;
            // Gallery paths such as "/forms/text_box" contain two slashes, top-level paths such as
            // "/backup" one; the bool adds 0 or 1.
            gallery += route.path.count(u'/') == 2;
        }
        // Set sizes equal to the route count prove there are no duplicate paths or names.
        QCOMPARE(paths.size(), Router::routes().size());
        QCOMPARE(names.size(), Router::routes().size());
        // 22 top-level routes plus 25 gallery routes, 47 in all.
        QCOMPARE(Router::routes().size(), 22 + 25);
        QCOMPARE(gallery, 25);
    }

    void paneItemsGoToTheirLocations()
    {
        NavigationView* nav = m_frame->navigationView();
        // The 14 selectable items; other tests use index 3 for local add-ons, 8 for yellow, 11 for
        // settings and 12 and 13 for the links.
        QCOMPARE(nav->selectableCount(), 14);
        click(nav, 3);
        QCOMPARE(router().location(), QStringLiteral("/local_addons"));
        QCOMPARE(sectionOf(nav->currentContent()), 2);
        QCOMPARE(nav->selectedIndex(), 3);
        // The launch item's key differs from its route: the fallback selects it at "/".
        click(nav, 0);
        QCOMPARE(router().location(), QStringLiteral("/"));
        QCOMPARE(nav->selectedIndex(), 0);
        QCOMPARE(sectionOf(nav->currentContent()), 1);
    }

    void settingsOpensAboveTheCurrentPageOnce()
    {
        NavigationView* nav = m_frame->navigationView();
        router().go(QStringLiteral("/backup"));
        click(nav, 11);
        // Settings is pushed on top of "/backup" rather than replacing it.
        QCOMPARE(router().stack(), (QStringList{"/backup", "/settings"}));
        QWidget* settings = nav->currentContent();
        QCOMPARE(pageNameOf(settings), QStringLiteral("SettingsPage"));
        QCOMPARE(nav->selectedIndex(), 11);

        // The spy starts after the first push, so it counts only the second click; no moves and
        // the same content widget show that click did nothing.
        QSignalSpy moves(&router(), &Router::locationChanged);
        click(nav, 11);
        QCOMPARE(router().stack(), (QStringList{"/backup", "/settings"}));
        QCOMPARE(nav->currentContent(), settings);
        QCOMPARE(moves.size(), 0);

        // Any other item replaces the whole stack.
        click(nav, 8);
        // After index 8 the stack holds "/yellow" alone.
        QCOMPARE(router().stack(), QStringList{"/yellow"});
        QCOMPARE(nav->selectedIndex(), 8);
    }

    void linkItemsOpenTheBrowserAndStayPut_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("address");
        QTest::newRow("community") << 12 << builtIn::qnaCommunityAddress();
        QTest::newRow("guide") << 13 << builtIn::userGuideAddress();
    }
    void linkItemsOpenTheBrowserAndStayPut()
    {
        QFETCH(int, index);
        QFETCH(QString, address);
        NavigationView* nav = m_frame->navigationView();
        router().go(QStringLiteral("/macro_list"));
        QWidget* page = nav->currentContent();
        click(nav, index);
        // The opener gets exactly one URL, while the location, the selection (5, macro_list's
        // item) and the content widget stay as they were.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(address)});
        QCOMPARE(router().location(), QStringLiteral("/macro_list"));
        QCOMPARE(nav->selectedIndex(), 5);
        QCOMPARE(nav->currentContent(), page);
    }

    void unknownLocationsChangeNothing()
    {
        router().go(QStringLiteral("/backup"));
        QSignalSpy moves(&router(), &Router::locationChanged);
        // Neither an unknown path nor an unknown name emits locationChanged or touches the stack.
        router().go(QStringLiteral("/no_such_page"));
        router().pushNamed(QStringLiteral("no_such_name"));
        QCOMPARE(moves.size(), 0);
        QCOMPARE(router().stack(), QStringList{"/backup"});
    }

    // The level-60 shell takes section 4 from the features app registers.
    void resourceSectionShowsTheResourcePageOfTheRelease()
    {
        // The service lives for the whole loop, so requests accumulate: the n-th page's request is
        // the n-th overall, which ++requests waits for and constLast reads; V114 gets category 20,
        // V112 and Turtle get 21.
        FeaturePagesOnService service;
        FakeService& primary = service.hosts.primary;
        int requests = 0;
        for (const auto& [type, category] : {std::pair{ClientType::V114, 20}, {ClientType::V112, 21}, {ClientType::Turtle, 21}}) {
            setCurrentClientVersionType(type);
            StartPage page(4);
            auto* shell = qobject_cast<Start60NavPage*>(page.shell());
            QVERIFY(shell);
            auto* yellow = qobject_cast<YellowPage*>(shell->body());
            QVERIFY2(yellow, shell->body()->metaObject()->className());
            QCOMPARE(yellow->resourceCategory(), category);
            QVERIFY(primary.waitForRequestsTo(QStringLiteral("/api/yellow/page"), ++requests));
            QCOMPARE(primary.requestsTo(QStringLiteral("/api/yellow/page")).constLast().field(QStringLiteral("c1_id")),
                     QString::number(category));
        }
    }

    // The newer families take sections 3 and 4 from the same registry, each release its own.
    void newerFamiliesShowTheirReleasesFeaturePages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<int>("category");
        // Each row gives a release type, the class name expected as section 3's body, and the
        // category section 4 must request.
        QTest::newRow("2.5.3") << int(ClientType::V253) << "zorvu::ChangeModel253Page" << 23;
        QTest::newRow("2.4.3") << int(ClientType::V243) << "zorvu::ChangeModel243Page" << 22;
        QTest::newRow("3.4.3") << int(ClientType::V343) << "zorvu::ChangeModel343Page" << 25;
        QTest::newRow("3.3.5") << int(ClientType::V335) << "zorvu::ChangeModel335Page" << 24;
    }
    void newerFamiliesShowTheirReleasesFeaturePages()
    {
        QFETCH(int, type);
        QFETCH(QString, modifier);
        QFETCH(int, category);
        FeaturePagesOnService service;
        FakeService& primary = service.hosts.primary;
        setCurrentClientVersionType(type);
        {
            StartPage page(3);
            auto* shell = qobject_cast<FamilyNavPage*>(page.shell());
            QVERIFY(shell);
            QCOMPARE(QString::fromLatin1(shell->body()->metaObject()->className()), modifier);
        }
        StartPage page(4);
        auto* shell = qobject_cast<FamilyNavPage*>(page.shell());
        auto* yellow = qobject_cast<YellowPage*>(shell->body());
        QVERIFY(yellow);
        QCOMPARE(yellow->resourceCategory(), category);
        // Each row builds a fresh service, so its first yellow-page request carries the row's
        // category in c1_id.
        QVERIFY(primary.waitForRequestsTo(QStringLiteral("/api/yellow/page"), 1));
        QCOMPARE(primary.requestsTo(QStringLiteral("/api/yellow/page")).constLast().field(QStringLiteral("c1_id")),
                 QString::number(category));
    }

    // A release's resource page lives as long as the shell and starts over from page 0 when
    // its tab comes back.
    void resourcePageOfATabStartsOverOnReturn()
    {
        FeaturePagesOnService service;
        FakeService& primary = service.hosts.primary;
        // Lists the page_num values of the yellow-page requests for one c1_id, in the order they
        // were sent.
        const auto pageRequests = [&primary](const QString& category) {
            QStringList pages;
            for (const FakeRequest& request : primary.requestsTo(QStringLiteral("/api/yellow/page"))) {
                if (request.field(QStringLiteral("c1_id")) == category)
                    pages << request.field(QStringLiteral("page_num"));
            }
            return pages;
        };
        setCurrentClientVersionType(ClientType::V343);
        StartPage page(4);
        auto* shell = qobject_cast<FamilyNavPage*>(page.shell());
        // A QPointer shows whether the first body survives the switch to another release.
        QPointer<YellowPage> first = qobject_cast<YellowPage*>(shell->body());
        QVERIFY(first);
        QTRY_COMPARE(pageRequests("25"), QStringList{"0"});
        QTRY_VERIFY(first->loader()->isEnd());

        // Release 1 builds another YellowPage with category 24, and it requests its page 0.
        shell->changeRelease(1);
        auto* second = qobject_cast<YellowPage*>(shell->body());
        QVERIFY(second && second != first);
        QCOMPARE(second->resourceCategory(), 24);
        QTRY_COMPARE(pageRequests("24"), QStringList{"0"});

        // Going back shows the same first object, which requests page 0 for category 25 again.
        shell->changeRelease(0);
        QCOMPARE(shell->body(), first.data());
        QCOMPARE(first->resourceCategory(), 25);
        QTRY_COMPARE(pageRequests("25"), (QStringList{"0", "0"}));
        // After a short wait there are still exactly two page-0 requests for 25 and one for 24, so
        // the return sent one request and no more.
        QTest::qWait(50);
        QCOMPARE(pageRequests("25"), (QStringList{"0", "0"}));
        QCOMPARE(pageRequests("24"), QStringList{"0"});
    }

    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the frame with each family's shell at
    // the largest and the smallest window, idle and while a launch runs.
    void newerFamilyShellScreenshots()
    {
        const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set ZORVU_SHOT_DIR to save screenshots");
        AppTheme::instance().apply(*qApp);
        // The slide routes are set on both the primary and the fallback host, so the strip is
        // answered whichever host serves it.
        TwoHosts hosts;
        // One slide, so the strip shows as players see it.
        QImage picture(1600, 88, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, picture.width(), 0);
        gradient.setColorAt(0, QColor(0x2b, 0x57, 0x9a));
        gradient.setColorAt(1, QColor(0x8e, 0x44, 0xad));
        painter.fillRect(picture.rect(), gradient);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        for (FakeService* host : {&hosts.primary, &hosts.fallback}) {
            host->on(QStringLiteral("/static/s1.png"), FakeReply::bytes(png, "image/png"));
            host->on(QStringLiteral("/api/slide/list"),
                     FakeReply::json(QJsonObject{{"code", 200}, {"msg", "ok"},
                                                 {"content", QJsonArray{QJsonObject{{"c0_id", 178}, {"image", "s1.png"}, {"url", "https://a.example/1"}}}}}));
        }
        // The slide cache and notifier are reset so the strip fetches this single slide; the scope
        // guard resets the cache and the network settings on every exit, a failed QVERIFY
        // included.
        resetSlideCacheForTest();
        slideNotifier().resetForTest();
        const auto cleanup = qScopeGuard([] {
            resetSlideCacheForTest();
            setNetSettings(builtInNetSettings());
        });
        for (const auto& [family, type] : {std::pair{"60", ClientType::V114}, {"70", ClientType::V253}, {"80", ClientType::V343}}) {
            for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)}) {
                for (const bool busy : {false, true}) {
                    m_frame->resize(size);
                    Store::getInstance().setClientVersionType(type);
                    // After the client type is set, the router moves away to "/settings" and back
                    // to "/"; QTRY then waits for the start page's shell to be a FamilyNavPage.
                    router().go(QStringLiteral("/settings"));
                    router().go(QStringLiteral("/"));
                    auto* start = qobject_cast<StartPage*>(m_frame->navigationView()->currentContent());
                    QVERIFY(start);
                    QTRY_VERIFY(qobject_cast<FamilyNavPage*>(start->shell()));
                    auto* shell = static_cast<FamilyNavPage*>(start->shell());
                    // The family's first release must be the type just selected.
                    QCOMPARE(shell->family().releases.at(0).type, int(type));
                    // busyOnCallback returns a callable, which is invoked at once; e.g. the 60
                    // family at 1920x1080 in that state is saved as
                    // "start60_nav_frame_1920x1080_busy.png".
                    if (busy)
                        shell->busyOnCallback()();

                    QTest::qWait(600); // let the layout and the slide picture settle before the grab
                    QVERIFY(m_frame->grab().save(QStringLiteral("%1/start%2_nav_frame_%3x%4%5.png")
                                                     .arg(dir, QString::fromLatin1(family))
                                                     .arg(size.width())
                                                     .arg(size.height())
                                                     .arg(busy ? "_busy" : "")));
                }
            }
        }
    }

    // Section 2 is the local add-ons page, in place of the pending page.
    void addonsSectionShowsTheLocalAddonsPage()
    {
        // Registers the feature pages without a fake service; the V112 start page's section 2 must
        // then have a LocalAddonsPage body.
        registerFeaturePages();
        setCurrentClientVersionType(ClientType::V112);
        StartPage page(2);
        auto* shell = qobject_cast<Start60NavPage*>(page.shell());
        QVERIFY(shell);
        QVERIFY2(qobject_cast<LocalAddonsPage*>(shell->body()), shell->body()->metaObject()->className());
        clearSectionPages();
    }

    // Section 7 of every family is the configuration share list.
    void sharingSectionShowsTheShareList()
    {
        TwoHosts hosts;
        registerFeaturePages();
        // Each of the seven types builds StartPage(7), whose share list requests
        // "/api/share/page"; the log is cleared after each, so the next wait sees only the next
        // type's request.
        for (const int type : {ClientType::V112, ClientType::V114, ClientType::Turtle, ClientType::V243,
                               ClientType::V253, ClientType::V335, ClientType::V343}) {
            setCurrentClientVersionType(type);
            StartPage page(7);
            auto* shell = qobject_cast<FamilyNavPage*>(page.shell());
            QVERIFY2(shell, qPrintable(QString::number(type)));
            QVERIFY2(qobject_cast<share::ShareList*>(shell->body()),
                     qPrintable(QString::number(type) + QLatin1Char(' ') + shell->body()->metaObject()->className()));
            QVERIFY(hosts.primary.waitForRequestsTo(QStringLiteral("/api/share/page"), 1, 20000));
            hosts.primary.clearRequests();
        }
        clearSectionPages();
        // Waits until the API client has no calls in flight before the hosts go out of scope.
        QTRY_COMPARE(getApiDio().activeCalls(), 0);
    }
};

QTEST_MAIN(TestRouter)
#include "tst_router.moc"
