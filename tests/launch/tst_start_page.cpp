/*
 * Qt Test suite for StartPage and the family navigation shells it builds: which shell class each
 * client version type gets, which body each section shows (launch page, registered factory page,
 * pending page or not-supported page), how release tabs swap or keep bodies, the busy state around
 * a launch, and layout widths that depend on language or window size. Every test starts from init,
 * which prepares a LaunchFixture, clears stored settings, picks a free proxy port and keeps one
 * fake service host whose slide list is empty. Tests that register section page factories clear
 * the registry with a scope guard, so registrations never outlive their test. The two globals
 * below let family launch tests swap real launch actions for recorders and end or replay the busy
 * state by hand.
 */
#include "launch_fixture.h"

#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "launch/launch_114.h"
#include "launch/launch_243_335.h"
#include "launch/launch_common.h"
#include "launch/proxy_client_page.h"
#include "launch/page_widgets.h"
#include "launch/pending_page.h"
#include "launch/section_pages.h"
#include "launch/start112_page.h"
#include "launch/start112_turtle_page.h"
#include "launch/start60_nav.h"
#include "launch/start70_nav.h"
#include "launch/start80_nav.h"
#include "launch/start_page.h"
#include "support/free_port.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/card.h"
#include "ui/drop_down_button.h"
#include "ui/navigation_view.h"
#include "ui/page.h"
#include "ui/progress_ring.h"
#include "ui/promo_views.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zorvu;
using namespace zorvu::test;
using namespace std::chrono_literals;

namespace {

// Returns the Qt class name of the shell's current body, or an empty string when there is no body,
// so tests can compare it with names like "zorvu::Page404Page".
QString bodyClass(const FamilyNavPage* shell)
{
    return shell->body() ? QString::fromLatin1(shell->body()->metaObject()->className()) : QString();
}

// A stand-in for a feature page: which section and release it was made for.
QWidget* labelledPage(int section, int type, QWidget* parent)
{
    // The text reads section/type, for example "3/" followed by the type number;
    // newerFamilySectionTable prefixes it with "registered " to match its body column, and the
    // object name lets tests tell these labels from other QLabel bodies.
    auto* page = new QLabel(QStringLiteral("%1/%2").arg(section).arg(type), parent);
    page->setObjectName(QStringLiteral("registered"));
    return page;
}

// Launch actions that record which one ran and keep its busy-off for later.
QStringList g_launched;
// Holds the busy-off callback of the latest recorded launch, so a test can end the busy state
// later or call it after the shell is destroyed.
std::function<void()> g_busyOff;
// The char parameter gives each instantiation its own function, so recordingLaunch<'A'> and
// recordingLaunch<'B'> can fill two LaunchAction slots and be told apart in g_launched.
template <char Name>
void recordingLaunch(std::function<void()> busyOn, std::function<void()> busyOff)
{
    // Records the tag and turns busy on at once, like a real launch, but keeps busy-off for the
    // test to call instead of calling it.
    g_launched << QString(QChar(Name));
    busyOn();
    g_busyOff = std::move(busyOff);
}

// Only "70" selects the level-70 table; "80" and any other name give the level-80 table.
NavFamily familyOf(const QString& name)
{
    return name == QLatin1String("70") ? Start70NavPage::family() : Start80NavPage::family();
}

// Same rule as familyOf: "70" makes a Start70NavPage, anything else a Start80NavPage; the parent,
// when given, owns the result.
FamilyNavPage* newFamilyShell(const QString& name, int section, QWidget* parent = nullptr)
{
    if (name == QLatin1String("70"))
        return new Start70NavPage(section, parent);
    return new Start80NavPage(section, parent);
}

// The newer families: name, tab-0 type, tab-1 type.
const QList<std::tuple<QString, int, int>> kNewerFamilies{{"70", ClientType::V253, ClientType::V243},
                                                           {"80", ClientType::V343, ClientType::V335}};

} // namespace

// Qt Test runs each private slot in declaration order, with init before and cleanup after every
// one; each _data slot feeds rows to the slot of the same name.
class TestStartPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cardTitleWrapsOnlyWhenTheRowRunsOut_data();
    void cardTitleWrapsOnlyWhenTheRowRunsOut();

    void sectionTable_data();
    void sectionTable();
    void otherTypes_data();
    void otherTypes();
    void familyChangeReplacesTheShell();
    void registeredSectionPagesFillTheBody();
    void busyFlagSwapsLaunchGroupAndRing();
    void busyOffAfterTheShellIsGoneDoesNothing();
    void launchDispatch_data();
    void launchDispatch();
    void releasePaneWidthFollowsTheLanguage();

    void newerFamilySectionTable_data();
    void newerFamilySectionTable();
    void releaseChangeIsQuiet_data();
    void releaseChangeIsQuiet();
    void keptPagesPerRelease_data();
    void keptPagesPerRelease();
    void familyLaunchDispatch_data();
    void familyLaunchDispatch();
    void newerFamilyPaneWidth_data();
    void newerFamilyPaneWidth();
    void closingTheSlideStripGrowsTheBody();

private:
    // A client of fake_tool at `folder`/WoW.exe, which records its start and exits.
    QString installClient(const QString& folder);

    // Rebuilt by every init and torn down by every cleanup; provides temporary paths, fake tools
    // and the fake patch launcher.
    LaunchFixture m_fx;
    // The shells' slide strip asks the service for its slides: a service with none.
    std::unique_ptr<TwoHosts> m_hosts;
    // Owns a test's top-level window; resetting it destroys the shells inside, which several tests
    // do on purpose while a launch is still busy.
    std::unique_ptr<QWidget> m_window;
};

void TestStartPage::init()
{
    // The host is made on the first init only and kept for the rest of the run; its slide route
    // answers code 200 with an empty content array, and closingTheSlideStripGrowsTheBody swaps in
    // a reply with one slide and restores this one afterwards.
    if (!m_hosts) {
        m_hosts = std::make_unique<TwoHosts>();
        const QJsonObject noSlides{{"code", 200}, {"msg", "ok"}, {"content", QJsonArray()}};
        m_hosts->primary.on(QStringLiteral("/api/slide/list"), FakeReply::json(noSlides));
    }
    // A failed fixture setup fails the current test here, before any settings are touched.
    QVERIFY(m_fx.setUp({"tools/plus_112"}));
    // Removes every store key so each test begins from default settings.
    removeSettings(allStoreKeys());
    // A fresh free port per test keeps the 1.12 proxy from colliding with a port still held by an
    // earlier run.
    Store::getInstance().setInt(StoreKeys::cm112ProxyPort, freePort());
    // Sets the realm-list restore delay to an hour, longer than any test here runs.
    setRealmListRestoreDelay(1h);
}

void TestStartPage::cleanup()
{
    // The window and every widget in it go first, before the fixture they may use is torn down.
    m_window.reset();
    m_fx.tearDown();
}

QString TestStartPage::installClient(const QString& folder)
{
    FakeToolScript script;
    // With a zero exit delay the fake tool records its start and quits at once; installFakeTool
    // returns an empty path on failure, which callers check.
    script.exitAfterMs = 0;
    return installFakeTool(folder, "WoW.exe", script);
}

// For V112, V114 and Turtle: sections 2, 3, 4, 6, 7, 8 and 9 expect a PendingPage with that
// feature's title, sections 0, 5, 10 and -1 expect Page404Page, and section 1 rows at the end
// expect each release's launch page.
void TestStartPage::sectionTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title"); // of a page still to come
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("cacheItem");

    // Titles come from the current language's string table, so expected titles track whatever
    // language is active.
    const S& s = S::current();
    const QList<QPair<int, QString>> later{{2, s.localAddons()},  {3, s.ModifyModel()},   {4, s.resourceDownload()},
                                           {6, s.cloudBackup()}, {7, s.profileSharing()}, {8, s.AddonsSharing()},
                                           {9, s.macroSharing()}};
    // The index is the release tab the shell selects: V114 is tab 0, V112 tab 1, and Turtle index
    // 2, which has no pane item.
    const QList<std::tuple<int, int, QString>> releases{{ClientType::V112, 1, QStringLiteral("删除WDB缓存")},
                                                        {ClientType::V114, 0, QStringLiteral("删除Cache缓存")},
                                                        {ClientType::Turtle, 2, QStringLiteral("删除WDB缓存")}};
    for (const auto& [type, index, cache] : releases) {
        for (const auto& [section, title] : later)
            QTest::addRow("type %d, section %d", type, section)
                << type << section << "zorvu::PendingPage" << title << index << cache;
        // -1 checks that a negative section is treated like any other unsupported one.
        for (int section : {0, 5, 10, -1})
            QTest::addRow("type %d, section %d", type, section)
                << type << section << "zorvu::Page404Page" << QString() << index << cache;
    }
    // The section 1 rows use literal type numbers, paired with the same index and cache text as
    // the V112, V114 and Turtle rows above.
    QTest::newRow("type 1, section 1") << 1 << 1 << "zorvu::Start112Page" << QString() << 1 << "删除WDB缓存";
    QTest::newRow("type 2, section 1") << 2 << 1 << "zorvu::Start114Page" << QString() << 0 << "删除Cache缓存";
    QTest::newRow("type 5, section 1") << 5 << 1 << "zorvu::Start112TurtlePage" << QString() << 2 << "删除WDB缓存";
}

void TestStartPage::sectionTable()
{
    QFETCH(int, type);
    QFETCH(int, section);
    QFETCH(QString, body);
    QFETCH(QString, title);
    QFETCH(int, index);
    QFETCH(QString, cacheItem);

    // StartPage reads the current client version type when it builds its shell, so this must come
    // before the constructor.
    setCurrentClientVersionType(type);
    StartPage page(section);
    QCOMPARE(page.section(), section);
    // qobject_cast returns null for any other shell class, so every type in this table must yield
    // a Start60NavPage.
    auto* shell = qobject_cast<Start60NavPage*>(page.shell());
    QVERIFY(shell);
    QCOMPARE(shell->section(), section);
    QCOMPARE(bodyClass(shell), body);
    // Only pending bodies carry a title and a label named "pendingNotice" whose text must equal
    // PendingPage::notice().
    if (auto* pending = qobject_cast<PendingPage*>(shell->body())) {
        QCOMPARE(pending->title(), title);
        QCOMPARE(pending->findChild<QLabel*>("pendingNotice")->text(), PendingPage::notice());
    }
    // The not-supported page shows one fixed header title whatever the section.
    if (auto* notSupported = qobject_cast<Page404Page*>(shell->body()))
        QCOMPARE(notSupported->findChild<PageHeader*>()->title(), QStringLiteral("所选客户端版本不支持此功能"));
    // The shell and its release pane must agree on the selected tab.
    QCOMPARE(shell->selectedIndex(), index);
    QCOMPARE(shell->releasePane()->selectedIndex(), index);
    // Type 5 has no pane item: nothing is highlighted.
    QCOMPARE(shell->releasePane()->itemAt(index) != nullptr, type != ClientType::Turtle);
    QCOMPARE(shell->cacheMenuItem()->text(), cacheItem);
    QVERIFY(!shell->isBusy());
}

// Types 3 and 4 give Start70NavPage, 7 and 8 Start80NavPage, 6 Start60NavPage, while 0 and 9 give
// a plain QLabel with a fixed prompt instead of a shell.
void TestStartPage::otherTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shell");

    QTest::newRow("2.4.3") << 3 << "zorvu::Start70NavPage";
    QTest::newRow("2.5.3") << 4 << "zorvu::Start70NavPage";
    QTest::newRow("3.3.5") << 7 << "zorvu::Start80NavPage";
    QTest::newRow("3.4.3") << 8 << "zorvu::Start80NavPage";
    QTest::newRow("second 1.14.2 value") << 6 << "zorvu::Start60NavPage";
    QTest::newRow("not read yet") << 0 << "QLabel";
    QTest::newRow("unknown") << 9 << "QLabel";
}

void TestStartPage::otherTypes()
{
    QFETCH(int, type);
    QFETCH(QString, shell);

    setCurrentClientVersionType(type);
    // Section 4 for every row, so each navigation shell can be checked for passing it through.
    StartPage page(4);
    QCOMPARE(QString::fromLatin1(page.shell()->metaObject()->className()), shell);
    if (auto* s70 = qobject_cast<Start70NavPage*>(page.shell()))
        QCOMPARE(s70->section(), 4);
    if (auto* s80 = qobject_cast<Start80NavPage*>(page.shell()))
        QCOMPARE(s80->section(), 4);
    if (auto* label = qobject_cast<QLabel*>(page.shell()))
        QCOMPARE(label->text(), QStringLiteral("请选择客户端版本"));
    if (auto* s60 = qobject_cast<Start60NavPage*>(page.shell())) {
        // Type 6: the body stays the empty box, the launch button does nothing.
        QCOMPARE(bodyClass(s60), "QWidget");
        QCOMPARE(s60->cacheMenuItem()->text(), QStringLiteral("删除WDB缓存"));
        // Spying on the error notice proves that the launch click for type 6 raises no error.
        QSignalSpy errors(&errAlert(), &Notice::notified);
        s60->launchButton()->click();
        // A 50 ms wait lets any queued work from the click run before errors are counted.
        QTest::qWait(50);
        QCOMPARE(errors.count(), 0);
        QVERIFY(!s60->isBusy());
    }
}

// A type change written through the store makes StartPage replace its shell later, hence the QTRY
// waits; the section, 7, carries over to the new shell.
void TestStartPage::familyChangeReplacesTheShell()
{
    setCurrentClientVersionType(ClientType::V112);
    StartPage page(7);
    // A QPointer turns null when the first shell is deleted, which is how its replacement is
    // confirmed.
    QPointer<QWidget> first = page.shell();
    QVERIFY(qobject_cast<Start60NavPage*>(first));

    Store::getInstance().setClientVersionType(ClientType::V253);
    QTRY_VERIFY(qobject_cast<Start70NavPage*>(page.shell()));
    QCOMPARE(static_cast<Start70NavPage*>(page.shell())->section(), 7);
    QTRY_VERIFY(!first);

    Store::getInstance().setClientVersionType(ClientType::Turtle);
    QTRY_VERIFY(qobject_cast<Start60NavPage*>(page.shell()));
    auto* shell = static_cast<Start60NavPage*>(page.shell());
    // Turtle selects index 2, and section 7 is still pending in the rebuilt level-60 shell.
    QCOMPARE(shell->selectedIndex(), 2);
    QCOMPARE(qobject_cast<PendingPage*>(shell->body())->title(), S::current().profileSharing());
}

// Factories for sections 2, 3, 4, 6, 7, 8 and 9 record each (section, type) request in asked and
// return a labelled QLabel.
void TestStartPage::registeredSectionPagesFillTheBody()
{
    QList<QPair<int, int>> asked;
    for (int section : {2, 3, 4, 6, 7, 8, 9}) {
        registerSectionPage(section, [section, &asked](int type, QWidget* parent) {
            asked.append({section, type});
            auto* page = new QLabel(QStringLiteral("section %1").arg(section), parent);
            page->setObjectName(QStringLiteral("registered"));
            return page;
        });
    }
    // A factory that gives nothing leaves the section pending.
    registerSectionPage(7, [](int, QWidget*) -> QWidget* { return nullptr; });
    // The guard clears the registry on every way out, including an early return from a failed
    // QVERIFY, so no later test sees these factories.
    const auto cleanup = qScopeGuard([] { clearSectionPages(); });

    setCurrentClientVersionType(ClientType::V114);
    // Section 7 is left out here because its later null-returning registration is the one in
    // effect, as the pending check below shows.
    for (int section : {2, 3, 4, 6, 8, 9}) {
        StartPage page(section);
        auto* shell = qobject_cast<Start60NavPage*>(page.shell());
        QVERIFY(shell);
        auto* label = qobject_cast<QLabel*>(shell->body());
        // On failure the message names the body's actual class.
        QVERIFY2(label && label->objectName() == QStringLiteral("registered"), qPrintable(bodyClass(shell)));
        QCOMPARE(label->text(), QStringLiteral("section %1").arg(section));
        // The factory must have been called last with this section and the current type V114.
        QCOMPARE(asked.last(), qMakePair(section, int(ClientType::V114)));
    }

    StartPage pending(7);
    auto* shell = qobject_cast<Start60NavPage*>(pending.shell());
    QCOMPARE(qobject_cast<PendingPage*>(shell->body())->title(), S::current().profileSharing());

    // A release change asks the factory again, with the new type.
    StartPage page(2);
    shell = qobject_cast<Start60NavPage*>(page.shell());
    // On the level-60 shell tab 1 is V112, so the section 2 factory is asked again with V112 and
    // its label replaces the body.
    shell->changeRelease(1);
    QCOMPARE(asked.last(), qMakePair(2, int(ClientType::V112)));
    QCOMPARE(shell->body()->objectName(), QStringLiteral("registered"));

    // Sections outside the feature range never reach the registry.
    StartPage notSupported(5);
    QCOMPARE(bodyClass(qobject_cast<Start60NavPage*>(notSupported.shell())), QStringLiteral("zorvu::Page404Page"));
}

// The shell sits in a shown window so visibility checks mean something; busy on hides the launch
// button and cache menu button and shows a 24 by 24 ring, and busy off reverses all three.
void TestStartPage::busyFlagSwapsLaunchGroupAndRing()
{
    setCurrentClientVersionType(ClientType::V112);
    m_window = std::make_unique<QWidget>();
    auto* shell = new Start60NavPage(1, m_window.get());
    m_window->show();
    QVERIFY(shell->launchButton()->isVisible());
    QVERIFY(!shell->busyRing()->isVisible());

    // busyOnCallback returns a callable, which is invoked at once here.
    shell->busyOnCallback()();
    QVERIFY(shell->isBusy());
    QVERIFY(!shell->launchButton()->isVisible());
    QVERIFY(!shell->cacheMenuButton()->isVisible());
    QVERIFY(shell->busyRing()->isVisible());
    QCOMPARE(shell->busyRing()->size(), QSize(24, 24));

    shell->busyOffCallback()();
    QVERIFY(!shell->isBusy());
    QVERIFY(shell->launchButton()->isVisible());
    QVERIFY(!shell->busyRing()->isVisible());
}

// A Turtle launch through the fake patch launcher, whose script reports an error line "late" after
// the window is gone.
void TestStartPage::busyOffAfterTheShellIsGoneDoesNothing()
{
    // A community-realm launch whose patch launcher runs a while: busy stays on meanwhile.
    const QString client = m_fx.path("turtle");
    QVERIFY(!installClient(client).isEmpty());
    const QString launcher = m_fx.installPatchLauncher({{"<alert-error>late</alert-error>\n", 0, false}}, 800);
    QVERIFY(!launcher.isEmpty());
    Store store = Store::getInstance();
    store.setString(StoreKeys::clientPath_turtle, client + "/WoW.exe");
    store.setString(StoreKeys::turtleServerAddress, "logon.example.test");
    store.setInt(StoreKeys::clientTurtlePlusQuickLoot, 1);
    setCurrentClientVersionType(ClientType::Turtle);

    m_window = std::make_unique<QWidget>();
    // The window owns the page, so resetting m_window later destroys the page and shell
    // mid-launch.
    auto* page = new StartPage(1, m_window.get());
    m_window->show();
    auto* shell = qobject_cast<Start60NavPage*>(page->shell());
    QVERIFY(shell);
    QSignalSpy errors(&errAlert(), &Notice::notified);
    shell->launchButton()->click();
    // QTRY allows the busy state to arrive after the click returns.
    QTRY_VERIFY(shell->isBusy());
    QVERIFY(shell->busyRing()->isVisible());

    // The user leaves the page before the launcher ends.
    m_window.reset();
    // One recorded call shows the launcher really started before the shell vanished.
    QVERIFY(waitForRecordedCalls(launcher, 1));
    // The launcher's report still arrives; its busy-off finds nothing to change.
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(errors.first().value(0).toString(), "late");

    // And directly: callbacks kept past the shell do nothing.
    m_window = std::make_unique<QWidget>();
    auto* other = new Start60NavPage(1, m_window.get());
    const std::function<void()> on = other->busyOnCallback();
    const std::function<void()> off = other->busyOffCallback();
    on();
    m_window.reset();
    off();
    on();
}

// The started column names the client folder expected to start; an empty value means no start and
// one error notice with the given text, as for V114, whose client path is never stored.
void TestStartPage::launchDispatch_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("started"); // the client folder started, or ""
    QTest::addColumn<QString>("notice");

    QTest::newRow("1.12.1") << int(ClientType::V112) << "client112" << "";
    QTest::newRow("community realm") << int(ClientType::Turtle) << "turtle" << "";
    QTest::newRow("1.14.2 without its client") << int(ClientType::V114) << "" << "客户端路径未设置";
}

void TestStartPage::launchDispatch()
{
    QFETCH(int, type);
    QFETCH(QString, started);
    QFETCH(QString, notice);

    // Both clients are installed for every row, so a launch dispatched to the wrong release would
    // show up as a recorded call on the other one.
    const QString client112 = installClient(m_fx.path("client112"));
    const QString turtle = installClient(m_fx.path("turtle"));
    QVERIFY(!client112.isEmpty() && !turtle.isEmpty());
    QVERIFY(writeFile(m_fx.path("client112/WTF/Config.wtf"), "SET x \"1\"\n"));
    Store store = Store::getInstance();
    store.setString(StoreKeys::clientPath_112, client112);
    store.setString(StoreKeys::realmlist, "logon112.example.test");
    store.setString(StoreKeys::clientPath_turtle, turtle);
    store.setString(StoreKeys::turtleServerAddress, "logon-turtle.example.test");
    setCurrentClientVersionType(type);

    m_window = std::make_unique<QWidget>();
    auto* shell = new Start60NavPage(1, m_window.get());
    m_window->show();
    QSignalSpy errors(&errAlert(), &Notice::notified);
    shell->launchButton()->click();

    // Success: the chosen client records one start, busy clears once the fake tool exits, the
    // other client stays untouched and no error appears.
    if (!started.isEmpty()) {
        const QString exe = started == "client112" ? client112 : turtle;
        const QString other = started == "client112" ? turtle : client112;
        QVERIFY(waitForRecordedCalls(exe, 1));
        QTRY_VERIFY(!shell->isBusy());
        QVERIFY(shell->launchButton()->isVisible());
        QVERIFY(readRecordedCalls(other).isEmpty());
        QCOMPARE(errors.count(), 0);
    } else {
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.first().value(0).toString(), notice);
        QVERIFY(!shell->isBusy());
        QVERIFY(readRecordedCalls(client112).isEmpty());
        QVERIFY(readRecordedCalls(turtle).isEmpty());
    }
}

// releasePaneWidth maps a window width to the pane's width by language: 1440 gives 1090 with no
// language or English (1440 - 350) and 1151 with Chinese (1440 - 289); 100 gives 0, so small
// widths do not go negative.
void TestStartPage::releasePaneWidthFollowsTheLanguage()
{
    // Each theme replaces the process-wide one; they live as long as the application.
    new AppTheme(QString(), QString(), qApp);
    QCOMPARE(Start60NavPage::releasePaneWidth(1440), 1090);
    new AppTheme(QString(), QStringLiteral("en"), qApp);
    QCOMPARE(Start60NavPage::releasePaneWidth(1440), 1090);
    new AppTheme(QString(), QStringLiteral("zh"), qApp);
    QCOMPARE(Start60NavPage::releasePaneWidth(1440), 1151);
    QCOMPARE(Start60NavPage::releasePaneWidth(100), 0);

    // The last theme made, Chinese, is still in effect, and the pane's maximum width 1151 is the
    // value for the window's 1440, not for the shell's own 1200.
    setCurrentClientVersionType(ClientType::V112);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1440, 900);
    auto* shell = new Start60NavPage(1, m_window.get());
    shell->setGeometry(0, 0, 1200, 900);
    m_window->show();
    QCOMPARE(shell->releasePane()->maximumWidth(), 1151);
}

// A 900 wide row leaves the title on one line; at 320 it must wrap.
void TestStartPage::cardTitleWrapsOnlyWhenTheRowRunsOut_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wraps");
    QTest::newRow("wide row") << 900 << false;
    QTest::newRow("narrow row") << 320 << true;
}

void TestStartPage::cardTitleWrapsOnlyWhenTheRowRunsOut()
{
    QFETCH(int, width);
    QFETCH(bool, wraps);
    const QString text = QStringLiteral("客户端显示当前版本正确的装备属性+物品信息");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    Card* card = pagekit::settingCard(QStringLiteral("tag"), pagekit::titleWithLink(text, QStringLiteral("https://doc.example/")),
                                      {{QStringLiteral("说明")}}, new QPushButton(QStringLiteral("设置")));
    layout->addWidget(card);
    // As in a page's column: the card keeps its own height, so a tall title means wrapped text.
    layout->addStretch(1);
    window.resize(width, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel* title = nullptr;
    // The title label is matched by prefix because the title-with-link text may hold more than the
    // plain title; the last match wins.
    for (QLabel* l : card->findChildren<QLabel*>())
        if (l->text().startsWith(text))
            title = l;
    QVERIFY(title);
    QPushButton* link = nullptr;
    // The link is the button whose text is the documentation string of the current language.
    for (QPushButton* b : card->findChildren<QPushButton*>())
        if (b->text() == S::current().Documentation())
            link = b;
    QVERIFY(link);
    // Wrapping is judged by height: two font line heights or more means at least two lines.
    const int line = title->fontMetrics().height();
    QTRY_COMPARE(title->height() >= 2 * line, wraps);
    if (!wraps) {
        // Unwrapped, the label must be as wide as the whole text's advance.
        QVERIFY2(title->width() >= title->fontMetrics().horizontalAdvance(text), "the whole title fits its row");
        // The link follows the title on its line, not glued under a wrapped word.
        QVERIFY(link->geometry().left() >= title->geometry().right());
    }
}

// For each newer release: section 1 expects that release's launch page, 2, 3, 4 and 6 a registered
// label, 5, 11 and 0 Page404Page, 7, 8 and 9 a pending page, and section 10 Test80ServerPage at
// level 80 but Page404Page at level 70.
void TestStartPage::newerFamilySectionTable_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("body"); // a class, or what a registered page or a pending page says
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("cacheItem");

    const S& s = S::current();
    const QList<QPair<int, QString>> pending{{7, s.profileSharing()}, {8, s.AddonsSharing()}, {9, s.macroSharing()}};
    const QList<std::tuple<QString, int, int, QString, QString>> releases{
        {"70", ClientType::V253, 0, "zorvu::Start253Page", "删除Cache缓存"},
        {"70", ClientType::V243, 1, "zorvu::Start243Page", "删除WDB缓存"},
        {"80", ClientType::V343, 0, "zorvu::Start343Page", "删除Cache缓存"},
        {"80", ClientType::V335, 1, "zorvu::Start335Page", "删除WDB缓存"},
    };
    for (const auto& [family, type, index, launchPage, cache] : releases) {
        // The lambda captures the structured bindings by reference, which is fine because it is
        // only called within the same loop iteration.
        const auto row = [&](int section, const QString& body) {
            QTest::addRow("type %d, section %d", type, section) << family << type << section << body << index << cache;
        };
        row(1, launchPage);
        for (int section : {2, 3, 4, 6})
            row(section, QStringLiteral("registered %1/%2").arg(section).arg(type));
        row(5, "zorvu::Page404Page");
        for (const auto& [section, title] : pending)
            row(section, "pending " + title);
        row(10, family == "80" ? "zorvu::Test80ServerPage" : "zorvu::Page404Page");
        row(11, "zorvu::Page404Page");
        row(0, "zorvu::Page404Page");
    }
}

void TestStartPage::newerFamilySectionTable()
{
    QFETCH(QString, family);
    QFETCH(int, type);
    QFETCH(int, section);
    QFETCH(QString, body);
    QFETCH(int, index);
    QFETCH(QString, cacheItem);

    // Factories for 2, 3, 4 and 6 are registered per row, so each row starts with an empty
    // registry and leaves one behind.
    for (int registered : {2, 3, 4, 6})
        registerSectionPage(registered, [registered](int t, QWidget* parent) { return labelledPage(registered, t, parent); });
    const auto cleanup = qScopeGuard([] { clearSectionPages(); });

    setCurrentClientVersionType(type);
    StartPage page(section);
    // The cast accepts both newer shell classes, so the exact class is then checked by name.
    auto* shell = qobject_cast<FamilyNavPage*>(page.shell());
    QVERIFY(shell);
    QCOMPARE(QString::fromLatin1(shell->metaObject()->className()), "zorvu::Start" + family + "NavPage");
    QCOMPARE(shell->section(), section);
    // The body column holds either a registered label's text, a pending page's title or a class
    // name, each prefixed to match.
    if (auto* label = qobject_cast<QLabel*>(shell->body()); label && label->objectName() == "registered")
        QCOMPARE("registered " + label->text(), body);
    else if (auto* pendingPage = qobject_cast<PendingPage*>(shell->body()))
        QCOMPARE("pending " + pendingPage->title(), body);
    else
        QCOMPARE(bodyClass(shell), body);
    // The body must be visible within the shell, not only present.
    QVERIFY(shell->body()->isVisibleTo(shell));
    QCOMPARE(shell->selectedIndex(), index);
    QCOMPARE(shell->releasePane()->selectedIndex(), index);
    // Each newer family offers exactly two selectable tabs.
    QCOMPARE(shell->releasePane()->selectableCount(), 2);
    QCOMPARE(shell->cacheMenuItem()->text(), cacheItem);
    QVERIFY(!shell->isBusy());
}

// Each row names a family, its tab 0 and tab 1 types, and the launch page class each shows on
// section 1.
void TestStartPage::releaseChangeIsQuiet_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("type0");
    QTest::addColumn<int>("type1");
    QTest::addColumn<QString>("page0");
    QTest::addColumn<QString>("page1");
    QTest::newRow("level 60") << "60" << int(ClientType::V114) << int(ClientType::V112) << "zorvu::Start114Page"
                              << "zorvu::Start112Page";
    QTest::newRow("level 70") << "70" << int(ClientType::V253) << int(ClientType::V243) << "zorvu::Start253Page"
                              << "zorvu::Start243Page";
    QTest::newRow("level 80") << "80" << int(ClientType::V343) << int(ClientType::V335) << "zorvu::Start343Page"
                              << "zorvu::Start335Page";
}

void TestStartPage::releaseChangeIsQuiet()
{
    QFETCH(QString, family);
    QFETCH(int, type0);
    QFETCH(int, type1);
    QFETCH(QString, page0);
    QFETCH(QString, page1);

    // Store and current type are set to the same value so the shell starts with them in agreement.
    Store::getInstance().setClientVersionType(type0);
    setCurrentClientVersionType(type0);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1440, 900);
    auto* page = new StartPage(1, m_window.get());
    page->setGeometry(0, 0, 1440, 900);
    m_window->show();
    auto* shell = qobject_cast<FamilyNavPage*>(page->shell());
    QVERIFY(shell);
    QCOMPARE(QString::fromLatin1(shell->metaObject()->className()), "zorvu::Start" + family + "NavPage");
    QPointer<QWidget> oldBody = shell->body();
    QCOMPARE(bodyClass(shell), page0);
    QCOMPARE(shell->cacheMenuItem()->text(), QStringLiteral("删除Cache缓存"));

    // A tab change inside one family must never notify the store's client-version-type counter,
    // which is what keeps StartPage on the same shell.
    QSignalSpy familyChanges(&Store::clientVersionTypeCounter(), &Counter::notified);
    // The title counter must rise on each tab change.
    int title = titleCounter().value();
    // Clicking the pane's item widget goes through the same path as a user picking tab 1.
    qobject_cast<QAbstractButton*>(shell->releasePane()->itemWidget(1))->click();
    QCOMPARE(currentClientVersionType(), type1);
    QCOMPARE(Store::getInstance().getClientVersionType(), type1);
    QVERIFY(titleCounter().value() > title);
    QCOMPARE(bodyClass(shell), page1);
    // Deletion of the old launch page may be deferred, hence QTRY.
    QTRY_VERIFY(!oldBody); // launch pages are made anew
    QCOMPARE(shell->selectedIndex(), 1);
    QCOMPARE(shell->releasePane()->selectedIndex(), 1);
    QCOMPARE(shell->cacheMenuItem()->text(), QStringLiteral("删除WDB缓存"));

    title = titleCounter().value();
    qobject_cast<QAbstractButton*>(shell->releasePane()->itemWidget(0))->click();
    QCOMPARE(currentClientVersionType(), type0);
    QVERIFY(titleCounter().value() > title);
    QCOMPARE(bodyClass(shell), page0);
    QCOMPARE(shell->selectedIndex(), 0);
    QCOMPARE(shell->cacheMenuItem()->text(), QStringLiteral("删除Cache缓存"));
    QTest::qWait(20); // the router hears of a change only through a queued call
    QCOMPARE(familyChanges.count(), 0);
    // The same shell object is still in place after both changes.
    QCOMPARE(page->shell(), shell);
}

// kept means a release's body survives switching away and back; registered means a factory made
// it; sections 2, 4 and 6 are kept, 7, 8 and 9 kept as pending pages, 1 and 3 rebuilt, and 10 kept
// only at level 80.
void TestStartPage::keptPagesPerRelease_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("registered");

    for (const auto& [family, type0, type1] : kNewerFamilies) {
        Q_UNUSED(type0);
        Q_UNUSED(type1);
        for (int section : {2, 4, 6})
            QTest::addRow("level %s, section %d", qPrintable(family), section) << family << section << true << true;
        for (int section : {7, 8, 9})
            QTest::addRow("level %s, section %d (pending)", qPrintable(family), section) << family << section << true << false;
        QTest::addRow("level %s, section 1", qPrintable(family)) << family << 1 << false << false;
        QTest::addRow("level %s, section 3", qPrintable(family)) << family << 3 << false << true;
    }
    QTest::newRow("level 80, section 10") << "80" << 10 << true << false;
    QTest::newRow("level 70, section 10") << "70" << 10 << false << false;
}

void TestStartPage::keptPagesPerRelease()
{
    QFETCH(QString, family);
    QFETCH(int, section);
    QFETCH(bool, kept);
    QFETCH(bool, registered);

    // made collects the type of every factory call, refreshed every (page, type) passed to the
    // second callback given to registerSectionPage.
    QList<int> made;
    QList<QPair<QWidget*, int>> refreshed;
    for (int s : {2, 3, 4, 6}) {
        registerSectionPage(
            s, [&made, s](int type, QWidget* parent) {
                made << type;
                return labelledPage(s, type, parent);
            },
            [&refreshed](QWidget* page, int type) { refreshed.append({page, type}); });
    }
    const auto cleanup = qScopeGuard([] { clearSectionPages(); });

    // The family table supplies the real types behind tab 0 and tab 1.
    const NavFamily table = familyOf(family);
    const int type0 = table.releases.at(0).type;
    const int type1 = table.releases.at(1).type;
    setCurrentClientVersionType(type0);
    m_window = std::make_unique<QWidget>();
    FamilyNavPage* shell = newFamilyShell(family, section, m_window.get());
    m_window->show();
    QPointer<QWidget> first = shell->body();
    QVERIFY(first);

    // Switching to tab 1 always yields a new body for the other release.
    shell->changeRelease(1);
    QPointer<QWidget> second = shell->body();
    QVERIFY(second && second != first);
    QVERIFY(second->isVisible());
    if (registered)
        QCOMPARE(made, (QList<int>{type0, type1}));

    // Back on tab 0 the tab 1 body is either hidden or already deleted.
    shell->changeRelease(0);
    QVERIFY(second == nullptr || !second->isVisible());
    // A kept page is reused and refreshed once with its type; going back to tab 1 reuses the
    // second page without a new factory call, and picking tab 1 again refreshes nothing.
    if (kept) {
        // The release's own page again, told to start over; the other one waits.
        QCOMPARE(shell->body(), first.data());
        QVERIFY(first->isVisible());
        QVERIFY(second);
        if (registered)
            QCOMPARE(refreshed, (QList<QPair<QWidget*, int>>{{first.data(), type0}}));
        shell->changeRelease(1);
        QCOMPARE(shell->body(), second.data());
        QVERIFY(!first->isVisible());
        if (registered) {
            QCOMPARE(made, (QList<int>{type0, type1}));
            QCOMPARE(refreshed.last(), qMakePair(second.data(), type1));
        }
        // Choosing the shown release again hands its page nothing new.
        const qsizetype refreshes = refreshed.size();
        shell->changeRelease(1);
        QCOMPARE(shell->body(), second.data());
        QCOMPARE(refreshed.size(), refreshes);
    } else {
        QVERIFY(shell->body() != first.data());
        QTRY_VERIFY(!first);
        QTRY_VERIFY(!second);
        QVERIFY(refreshed.isEmpty());
        if (registered)
            QCOMPARE(made, (QList<int>{type0, type1, type0}));
    }
}

// "A" is the tab 0 action, "B" tab 1; a current type from another family must launch nothing.
void TestStartPage::familyLaunchDispatch_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("launched");

    QTest::newRow("2.5.3") << "70" << int(ClientType::V253) << "A";
    QTest::newRow("2.4.3") << "70" << int(ClientType::V243) << "B";
    QTest::newRow("3.4.3") << "80" << int(ClientType::V343) << "A";
    QTest::newRow("3.3.5") << "80" << int(ClientType::V335) << "B";
    QTest::newRow("level 70 shell, 3.3.5 current") << "70" << int(ClientType::V335) << "";
    QTest::newRow("level 80 shell, 1.12.1 current") << "80" << int(ClientType::V112) << "";
}

void TestStartPage::familyLaunchDispatch()
{
    QFETCH(QString, family);
    QFETCH(int, type);
    QFETCH(QString, launched);

    // The tables name the family's own actions, tab 0 first.
    const QList<LaunchAction> actions{Start70NavPage::family().releases.at(0).launch,
                                      Start70NavPage::family().releases.at(1).launch,
                                      Start80NavPage::family().releases.at(0).launch,
                                      Start80NavPage::family().releases.at(1).launch};
    // The real tables must hold these four start functions in tab order.
    QCOMPARE(actions, (QList<LaunchAction>{&start253Button, &start243Button, &start343Button, &start335Button}));

    // Both globals are cleared so one row never sees launches or callbacks from another.
    g_launched.clear();
    g_busyOff = nullptr;
    // A copy of the family table with its actions swapped for recorders, from which the shell is
    // built directly.
    NavFamily recording = familyOf(family);
    recording.releases[0].launch = &recordingLaunch<'A'>;
    recording.releases[1].launch = &recordingLaunch<'B'>;
    setCurrentClientVersionType(type);
    m_window = std::make_unique<QWidget>();
    auto* shell = new FamilyNavPage(recording, 1, m_window.get());
    m_window->show();
    QVERIFY(shell->launchButton()->isVisible());
    QVERIFY(!shell->busyRing()->isVisible());

    shell->launchButton()->click();
    // A foreign type leaves the shell idle with its launch button showing.
    if (launched.isEmpty()) {
        QVERIFY(g_launched.isEmpty());
        QVERIFY(!shell->isBusy());
        QVERIFY(shell->launchButton()->isVisible());
        return;
    }
    QCOMPARE(g_launched, QStringList{launched});
    // Busy: the ring in the launch group's place, the tabs still usable.
    QVERIFY(shell->isBusy());
    QVERIFY(!shell->launchButton()->isVisible());
    QVERIFY(!shell->cacheMenuButton()->isVisible());
    QVERIFY(shell->busyRing()->isVisible());
    QVERIFY(shell->releasePane()->isEnabled());
    QCOMPARE(shell->busyRing()->size(), QSize(24, 24));
    // Besides size, the ring's stroke width is fixed at 4.5.
    QCOMPARE(shell->busyRing()->strokeWidth(), 4.5);
    // In the launch group's place, 56 from its left.
    QTRY_COMPARE(shell->busyRing()->mapTo(shell, QPoint(0, 0)).x() - shell->launchButton()->mapTo(shell, QPoint(0, 0)).x(), 56);

    // Calling the saved busy-off restores the idle state.
    g_busyOff();
    QVERIFY(!shell->isBusy());
    QVERIFY(shell->launchButton()->isVisible());
    QVERIFY(!shell->busyRing()->isVisible());

    // A launch that ends after its shell has gone changes nothing.
    shell->launchButton()->click();
    QVERIFY(shell->isBusy());
    m_window.reset();
    g_busyOff();
    g_busyOff = nullptr;
}

// narrower is the window width minus the pane's maximum width: 289 for Chinese and 350 for English
// or no language, the same gaps as 1440 - 1151 and 1440 - 1090 in
// releasePaneWidthFollowsTheLanguage.
void TestStartPage::newerFamilyPaneWidth_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("narrower");
    for (const QString family : {"70", "80"}) {
        QTest::addRow("level %s, Chinese", qPrintable(family)) << family << "zh" << 289;
        QTest::addRow("level %s, English", qPrintable(family)) << family << "en" << 350;
        QTest::addRow("level %s, no language", qPrintable(family)) << family << "" << 350;
    }
}

void TestStartPage::newerFamilyPaneWidth()
{
    QFETCH(QString, family);
    QFETCH(QString, language);
    QFETCH(int, narrower);

    // Each theme replaces the process-wide one; they live as long as the application.
    new AppTheme(QString(), language, qApp);
    // The tab 1 type of the family under test is made current.
    setCurrentClientVersionType(familyOf(family).releases.at(1).type);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1500, 900);
    FamilyNavPage* shell = newFamilyShell(family, 2, m_window.get());
    shell->setGeometry(0, 0, 1500, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // At 1500 wide that is 1211 for Chinese and 1150 otherwise.
    QCOMPARE(shell->releasePane()->maximumWidth(), 1500 - narrower);
    QCOMPARE(shell->releasePane()->height(), 40);
    QCOMPARE(shell->launchButton()->height(), 38);
    // The launch button uses a fixed font family at 13 pixels.
    QCOMPARE(shell->launchButton()->font().family(), QStringLiteral("Microsoft YaHei"));
    QCOMPARE(shell->launchButton()->font().pixelSize(), 13);
    QCOMPARE(shell->launchButton()->text(), S::current().launchGame());
    // The tabs keep their room; the launch group sits right of them.
    QVERIFY(shell->launchButton()->mapTo(shell, QPoint(0, 0)).x() >= shell->releasePane()->geometry().right());
    // Restores a theme with no language so later tests do not inherit this row's language.
    new AppTheme(QString(), QString(), qApp);
}

// The reply now holds one slide, and the slide cache and notifier are reset so the strip fetches
// it afresh; the guard puts back the empty reply and clears the cache on exit.
void TestStartPage::closingTheSlideStripGrowsTheBody()
{
    // Slides to show, so the strip stays open until the user closes it.
    const QJsonObject slides{{"code", 200}, {"msg", "ok"},
                             {"content", QJsonArray{QJsonObject{{"c0_id", 178}, {"image", "s1.png"}, {"url", "https://a.example/1"}}}}};
    m_hosts->primary.on(QStringLiteral("/api/slide/list"), FakeReply::json(slides));
    resetSlideCacheForTest();
    slideNotifier().resetForTest();
    const auto restore = qScopeGuard([this] {
        const QJsonObject noSlides{{"code", 200}, {"msg", "ok"}, {"content", QJsonArray()}};
        m_hosts->primary.on(QStringLiteral("/api/slide/list"), FakeReply::json(noSlides));
        resetSlideCacheForTest();
    });

    for (const auto& [family, type0, type1] : kNewerFamilies) {
        // Resetting the notifier before each family lets the second shell open its strip again
        // after the first one closed it.
        slideNotifier().resetForTest();
        setCurrentClientVersionType(type0);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1300, 900);
        FamilyNavPage* shell = newFamilyShell(family, 1, m_window.get());
        shell->setGeometry(0, 0, 1300, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(shell->findChild<SlidePage*>());
        // With the strip open the body box gets 900 - 40 - 108 = 752 pixels, the 40 being the tab
        // pane's height.
        QTRY_COMPARE(shell->bodyBox()->height(), 900 - 40 - 108);

        slideNotifier().close();
        // Closing the strip removes the slide page and gives the body 900 - 40 = 860.
        QTRY_COMPARE(shell->bodyBox()->height(), 900 - 40);
        QVERIFY(!shell->findChild<SlidePage*>());

        // Another tab keeps the strip closed.
        shell->changeRelease(1);
        QCOMPARE(currentClientVersionType(), type1);
        // A short wait gives any queued reaction to the tab change time to run before the height
        // is checked again.
        QTest::qWait(20);
        QCOMPARE(shell->bodyBox()->height(), 900 - 40);
        QVERIFY(!shell->findChild<SlidePage*>());
        // The shell is destroyed before the next family's window is made.
        m_window.reset();
    }
}

// Creates the application object and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStartPage)
#include "tst_start_page.moc"
