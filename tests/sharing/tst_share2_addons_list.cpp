// The add-on share table and list against a fake service: the lines and labels a row gets,
// what a card offers (copy, logo, install with the real download library), the paging and
// its restarts, and the list around it in the section-8 shell.

#include "../core/restore_fixture.h"

#include "app/feature_pages.h"
#include "core/account/backup_list_mark.h"
#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/gamedata/addons_cache.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/restore/restore_engine.h"
#include "core/settings/store.h"
#include "launch/section_pages.h"
#include "launch/start60_nav.h"
#include "share2_fixture.h"
#include "share_list_checks.h"
#include "sharing/share2_add_dialog.h"
#include "sharing/share2_add_dialog_tab_bar.h"
#include "sharing/share2_addons_list.h"
#include "sharing/share2_addons_table.h"
#include "sharing/share2_info_dialog.h"
#include "sharing/share2_install.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_page_loader.h"
#include "support/download_fixture.h"
#include "support/game_folder.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/buttons.h"
#include "ui/command_bar.h"
#include "ui/content_dialog.h"
#include "ui/drop_down_button.h"
#include "ui/multi_select_box.h"
#include "ui/navigation_view.h"
#include "ui/plain_text.h"
#include "ui/promo_views.h"
#include "ui/text_box.h"
#include "ui/toggle_button_group.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// The endpoint paths the fake service answers for add-on shares. Tests register replies on them
// and count or read the requests sent to each one.
const QString kAddonsPage = QStringLiteral("/api/share2/page");
const QString kAddonsInfo = QStringLiteral("/api/share2/info");
const QString kAddonsCount = QStringLiteral("/api/share2/add_download_num");
const QString kAddonsCheck = QStringLiteral("/api/share2/check_version");
const QString kAddonsSave = QStringLiteral("/api/share2/save");
const QString kAddonsDelete = QStringLiteral("/api/share2/delete");

// Two categories: the first with an icon that ships with the tests, the second with one
// that steps out of the assets.
QJsonArray addonsListCategories()
{
    // Category 31's icon should resolve to a bundled asset. Category 32's "../x.png" should
    // resolve to no picture at all, which theListStartsOnAllSharesByUpdateTime checks on the side
    // menu items.
    return QJsonArray{QJsonObject{{"id", 31}, {"name", "界面"}, {"icon", "addons_icon/1.png"}},
                      QJsonObject{{"id", 32}, {"name", "团队副本"}, {"icon", "../x.png"}}};
}

// Builds one list row for a share id. It has two categories, two add-ons with the second one's
// version null, counts of 5, 3 and 1, and a time 7200 seconds back. The image defaults to an empty
// string, so the card has no picture to fetch.
QJsonObject addonsListRow(int id, const QJsonValue& image = QString())
{
    return QJsonObject{{"id", id},
                       {"image", image},
                       {"title", QStringLiteral("插件分享 %1").arg(id)},
                       {"delta_json", QStringLiteral("[{\"insert\":\"说明\\n\"}]")},
                       {"member", QJsonObject{{"name", "作者"}, {"homepage_url", ""}}},
                       {"time", QDateTime::currentSecsSinceEpoch() - 7200},
                       {"download_num", 5},
                       {"love_num", 3},
                       {"comment_num", 1},
                       {"category_list", QJsonArray{QJsonObject{{"id", 31}, {"name", "A"}}, QJsonObject{{"id", 32}, {"name", "B"}}}},
                       {"infos", QJsonArray{QJsonObject{{"name", "X"}, {"version", "1.0"}},
                                            QJsonObject{{"name", "Y"}, {"version", QJsonValue::Null}}}}};
}

// Wraps the rows for the given ids in the list envelope that the page endpoint returns. An empty
// id list gives an empty page. delayMs holds the reply back, so a test can act while a page is
// still pending.
FakeReply addonsListRows(const QList<int>& ids, int delayMs = 0)
{
    QJsonArray list;
    for (int id : ids)
        list.append(addonsListRow(id));
    return FakeReply::json(envelope(QJsonObject{{"list", list}})).delayed(delayMs);
}

QString installText(QWidget* card)
{
    auto* button = card ? card->findChild<QPushButton*>("shareCardInstall") : nullptr;
    return button ? button->text() : QStringLiteral("<none>");
}

} // namespace

// Checks the add-on share table page and the list around it against a fake service. Each test
// rebuilds the service, the game folder and the window in init, and cleanup waits for pending work
// before it tears them down.
class TestShare2AddonsList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowLines_data();
    void rowLines();
    void labelsFollowTheLocalAddonsAndFieldsGoOnTheWire();
    void aCardCopiesItsTitleAndShowsTheLogo();
    void installFromACard();
    void anUnreadableDetailOpensNoInstall_data();
    void anUnreadableDetailOpensNoInstall();
    void anEmptyFirstPageAsksNoMore();
    void aDetailReportingTrueReadsTheLocalAddonsAgain();

    void theListStartsOnAllSharesByUpdateTime();
    void aCategoryTapDuringAPendingPageShowsOnlyItsRows();
    void signingOutOnOwnSharesSwitchesToAll();
    void aPublishShowsOwnSharesWithAnEmptySearch();
    void sectionEightShowsTheListAndTheStripGivesItsRoom();

private:
    // Every fake reply goes to the primary host of the pair.
    FakeService& service() { return m_hosts->primary; }
    share2::ShareAddonsTablePage* openTable(int width = 1200, int height = 800);
    share2::ShareAddonsList* openList(int width = 1400, int height = 900);

    // m_program and m_fresh are set once in initTestCase and last the whole run. The other members
    // are rebuilt for each test in init and released in cleanup.
    std::unique_ptr<ProgramFolder> m_program;
    // The packed Fresh add-on. init stores it under k/fresh.tbz, where the detail in
    // installFromACard points its aws_key.
    QByteArray m_fresh;
    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<GameFolder> m_game;
    std::unique_ptr<QWidget> m_window;
    // Spies on the error and success notices. noticeTexts reads their texts to compare what the
    // user was told.
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_successes;
};

void TestShare2AddonsList::initTestCase()
{
    // Loads the download library from the path given at build time. The run stops here if it
    // cannot be used, because installs go through it.
    m_program = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_program->isValid());
    startPolling();
    // Packs a Fresh add-on with a toc file and one lua file. An empty result means packing failed.
    m_fresh = packItem({1, "Fresh", {}, {}, {}, {}, {{"Fresh.toc", "## Title: Fresh\n"}, {"fresh.lua", "new"}}});
    QVERIFY(!m_fresh.isEmpty());
}

void TestShare2AddonsList::init()
{
    // A new host pair for each test, so request counts start at zero.
    m_hosts = std::make_unique<TwoHosts>();
    service().enableStorage(kStorePath);
    // Download address requests are answered with addresses on this service's own base URL, so the
    // archive stored below is fetched from here.
    service().onRequest("POST", kDownloadAddress, answerDownloadAddresses(service().baseUrl()));
    service().putObject(kStorePath + "k/fresh.tbz", m_fresh);
    // The download counter and the version check get empty content, so card loads and installs do
    // not stop on them.
    service().on("POST", kAddonsCount, FakeReply::json(envelope(QJsonValue())));
    service().on("POST", kAddonsCheck, FakeReply::json(envelope(QJsonArray())));
    service().on("POST", kCategoryPath, FakeReply::json(envelope(addonsListCategories())));
    service().on("POST", QStringLiteral("/api/slide/list"), FakeReply::json(envelope(QJsonArray{
        QJsonObject{{"c0_id", 178}, {"image", "demo/slide.png"}, {"url", ""}}})));
    // The image cache is emptied and recreated, so no picture left by an earlier test is found in
    // it.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));

    setCurrentClientVersionType(ClientType::V112);
    m_game = std::make_unique<GameFolder>();
    // Marked carries a share marker for share 57 and Local carries none. Only a row whose id is
    // the number 57 should match an installed add-on.
    m_game->addon("Marked").shareMarker("Interface/AddOns/Marked", 57, 100).addon("Local");
    Store::getInstance().setString(StoreKeys::clientPath_112, m_game->exePath());
    // Flags the add-on cache for a fresh read, so the new game folder is what gets scanned.
    AddonsCache::setAddonsCacheListRefreshTrue();
    slideNotifier().resetForTest();

    m_window = std::make_unique<QWidget>();
    m_errors = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
    m_successes = std::make_unique<QSignalSpy>(&successAlert(), &Notice::notified);
}

void TestShare2AddonsList::cleanup()
{
    // The order matters: sign out, drop the window and its pages, and clear the section pages.
    // Then wait until no restore run and no API call is left, before the spies and the hosts are
    // destroyed. A late reply then finds neither a dead service nor a dead spy.
    signOut(this);
    m_window.reset();
    clearSectionPages();
    QTRY_COMPARE_WITH_TIMEOUT(RestoreEngine::instance().activeRuns(), 0, 20000);
    QTRY_COMPARE(getApiDio().activeCalls(), 0);
    m_errors.reset();
    m_successes.reset();
    m_hosts.reset();
    m_game.reset();
    slideNotifier().resetForTest();
}

share2::ShareAddonsTablePage* TestShare2AddonsList::openTable(int width, int height)
{
    // Opens the table filling the window at the given size. Its search text starts empty.
    return showFilling(m_window.get(), QSize(width, height),
                       new share2::ShareAddonsTablePage(2, 0, 3, QString(), m_window.get()));
}

share2::ShareAddonsList* TestShare2AddonsList::openList(int width, int height)
{
    // Waits up to 20 s for the list to build its table. It returns null otherwise, so the caller's
    // QVERIFY fails instead of using a missing table.
    auto* list = showFilling(m_window.get(), QSize(width, height), new share2::ShareAddonsList(m_window.get()));
    if (!list || !QTest::qWaitFor([list] { return list->addonsTable() != nullptr; }, 20000))
        return nullptr;
    return list;
}

// Each row gives a category array and an add-on array with the two lines expected from them. With
// ab and xy, categories are joined by "  |  " and add-ons by "  +  ". "v" goes before a version
// only when it is a non-empty string, giving "X v1.0  +  Y".
void TestShare2AddonsList::rowLines_data()
{
    QTest::addColumn<QJsonValue>("categories");
    QTest::addColumn<QJsonValue>("infos");
    QTest::addColumn<QString>("categoryLine");
    QTest::addColumn<QString>("addonLine");
    const QJsonArray ab{QJsonObject{{"name", "A"}}, QJsonObject{{"name", "B"}}};
    const QJsonArray xy{QJsonObject{{"name", "X"}, {"version", "1.0"}}, QJsonObject{{"name", "Y"}}};
    QTest::newRow("two and two") << QJsonValue(ab) << QJsonValue(xy) << "分类: A  |  B" << "插件: X v1.0  +  Y";
    QTest::newRow("none") << QJsonValue(QJsonArray()) << QJsonValue(QJsonArray()) << "分类: " << "插件: ";
    QTest::newRow("empty version") << QJsonValue(ab)
                                   << QJsonValue(QJsonArray{QJsonObject{{"name", "X"}, {"version", ""}},
                                                            QJsonObject{{"name", "Y"}, {"version", QJsonValue::Null}}})
                                   << "分类: A  |  B" << "插件: X  +  Y";
    // Markup and ampersands pass through as literal text and are not escaped or interpreted.
    QTest::newRow("outside text") << QJsonValue(QJsonArray{QJsonObject{{"name", "<b>&A</b>"}}})
                                  << QJsonValue(QJsonArray{QJsonObject{{"name", "X&Y"}, {"version", "<1>"}}})
                                  << "分类: <b>&A</b>" << "插件: X&Y v<1>";
    // Hostile or broken: what was read stays, the rest is not guessed at.
    QTest::newRow("not lists") << QJsonValue("A") << QJsonValue(QJsonObject{{"name", "X"}}) << "分类: " << "插件: ";
    // The category line skips the number 5 and the entry whose name is 7, and still keeps B. The
    // add-on line ends at the bare string "Y", so Z after it is left out.
    QTest::newRow("unreadable in the middle")
        << QJsonValue(QJsonArray{QJsonObject{{"name", "A"}}, 5, QJsonObject{{"name", 7}}, QJsonObject{{"name", "B"}}})
        << QJsonValue(QJsonArray{QJsonObject{{"name", "X"}}, QJsonValue("Y"), QJsonObject{{"name", "Z"}}})
        << "分类: A  |  B" << "插件: X";
    // A version given as text "2" is shown as v2. An add-on whose version is the number 1.5 is
    // left out of the line altogether.
    QTest::newRow("version a number") << QJsonValue(ab)
                                      << QJsonValue(QJsonArray{QJsonObject{{"name", "X"}, {"version", "2"}},
                                                               QJsonObject{{"name", "Y"}, {"version", 1.5}}})
                                      << "分类: A  |  B" << "插件: X v2";
}

void TestShare2AddonsList::rowLines()
{
    QFETCH(QJsonValue, categories);
    QFETCH(QJsonValue, infos);
    QFETCH(QString, categoryLine);
    QFETCH(QString, addonLine);
    // The row holds only the id and the two lists, so both line functions must work without any
    // other field.
    const QJsonObject row{{"id", 1}, {"category_list", categories}, {"infos", infos}};
    QCOMPARE(share2::categoryLineOf(row), categoryLine);
    QCOMPARE(share2::addonLineOf(row), addonLine);

    // The card shows them in its lower line, four blanks apart.
    service().on("POST", kAddonsPage, FakeReply::json(envelope(QJsonObject{{"list", QJsonArray{row}}})));
    share2::ShareAddonsTablePage* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 1, 20000);
    auto* lines = table->cards().at(0)->findChild<QLabel*>("shareCardLines");
    QVERIFY(lines);
    // The card's label carries both lines joined by four spaces in its accessible name.
    QCOMPARE(lines->accessibleName(), categoryLine + "    " + addonLine);
    // Plain text, so markup in a name is shown as typed and never rendered.
    QCOMPARE(lines->textFormat(), Qt::PlainText);
}

void TestShare2AddonsList::labelsFollowTheLocalAddonsAndFieldsGoOnTheWire()
{
    // One row has share id 0 and another has id "57" as text. Neither may match the marker for
    // share 57.
    QJsonObject zero = addonsListRow(0);
    QJsonObject text = addonsListRow(57);
    text.insert("id", "57");
    service().on("POST", kAddonsPage, FakeReply::json(envelope(QJsonObject{
        {"list", QJsonArray{addonsListRow(57), addonsListRow(58), zero, text}}})));
    share2::ShareAddonsTablePage* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 4, 20000);
    // The installed add-ons were read before the first page.
    QVERIFY(service().requestCountTo(kAddonsCheck) >= 1);
    QVERIFY(table->hasLocalAddons());
    checkFirstPageRequest(service().requestsTo(kAddonsPage).at(0));
    // A failed check inside a helper returns only from the helper, so the test stops here itself.
    if (QTest::currentTestFailed())
        return;

    // "Marked" carries share 57; a share id 0 or a text id matches nothing.
    QCOMPARE(installText(table->cards().at(0)), QStringLiteral("重新安装"));
    QCOMPARE(installText(table->cards().at(1)), QStringLiteral("安装下载"));
    QCOMPARE(installText(table->cards().at(2)), QStringLiteral("安装下载"));
    QCOMPARE(installText(table->cards().at(3)), QStringLiteral("安装下载"));
    // The label is also stored in the loader's row under kInstallLabelKey, not only on the button.
    QCOMPARE(table->loader()->rows().at(0).value(share2::ShareAddonsTablePage::kInstallLabelKey).toString(),
             QStringLiteral("重新安装"));
    // The two labels look different.
    QVERIFY(table->cards().at(0)->findChild<QPushButton*>("shareCardInstall")->styleSheet()
            != table->cards().at(1)->findChild<QPushButton*>("shareCardInstall")->styleSheet());

    // New values restart at page 0 with them; the local add-ons are not read again.
    const int checks = service().requestCountTo(kAddonsCheck);
    AddonsCache::setAddonsCacheListRefreshTrue();
    // The four values go out as my 1, category_id 31, orderBy 1 and ss. The ss text is sent as is,
    // ampersand and spaces included, and the page starts again at page_num 0.
    table->restartWith(1, 31, 1, QStringLiteral("团 & 队"));
    QVERIFY(service().waitForRequestsTo(kAddonsPage, 2, 20000));
    const FakeRequest second = service().requestsTo(kAddonsPage).at(1);
    QCOMPARE(second.field("my"), QStringLiteral("1"));
    QCOMPARE(second.field("category_id"), QStringLiteral("31"));
    QCOMPARE(second.field("orderBy"), QStringLiteral("1"));
    QCOMPARE(second.field("ss"), QStringLiteral("团 & 队"));
    QCOMPARE(second.field("page_num"), QStringLiteral("0"));
    QCOMPARE(service().requestCountTo(kAddonsCheck), checks);
}

void TestShare2AddonsList::aCardCopiesItsTitleAndShowsTheLogo()
{
    // A row with an empty image and a title holding markup and an ampersand.
    QJsonObject row = addonsListRow(58, QString());
    row.insert("title", QStringLiteral("DBM <b>合集</b> & 材质"));
    service().on("POST", kAddonsPage, FakeReply::json(envelope(QJsonObject{{"list", QJsonArray{row}}})));
    share2::ShareAddonsTablePage* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 1, 20000);
    auto* card = qobject_cast<ShareRowCard*>(table->cards().at(0));
    QVERIFY(card);
    checkCardFooter(card);
    if (QTest::currentTestFailed())
        return;
    // With no image, the card's picture is not an AwsImage.
    QVERIFY(!qobject_cast<AwsImage*>(card->picture()));
    QCOMPARE(card->countLabel("download_num")->text(), QStringLiteral("5"));
    auto* box = card->findChild<QPushButton*>("shareCardInstall")->parentWidget();
    // The install button sits in a box of the fixed width and height declared on the page.
    QCOMPARE(box->size(), QSize(share2::ShareAddonsTablePage::kInstallBoxWidth, share2::ShareAddonsTablePage::kInstallBoxHeight));

    // The clipboard is seeded first, so a copy that wrote nothing would show up as "before".
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto* copy = card->findChild<QToolButton*>("shareCardCopy");
    QVERIFY(copy);
    QCOMPARE(copy->toolTip(), plainToolTip(QStringLiteral("复制插件名字")));
    copy->click();
    // The raw title is copied, markup and ampersand intact.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("DBM <b>合集</b> & 材质"));
    QCOMPARE(noticeTexts(*m_successes), QStringList{"已复制"});
    // Neither the copy nor the logo asked anything, and the copy opened no detail.
    QTest::qWait(200);
    QCOMPARE(service().requestCountTo(kAddonsInfo), 0);
    // No single download URL was asked for, so no logo was fetched for the empty image.
    QCOMPARE(service().requestCountTo(QStringLiteral("/api/backup/get_aws_download_url_single")), 0);
    QVERIFY(!m_window->findChild<share2::InfoDialog*>());
}

void TestShare2AddonsList::installFromACard()
{
    // The detail has time 300 and one infos entry of type 1, named Fresh, whose aws_key points at
    // the archive stored in init.
    service().on("POST", kAddonsPage, addonsListRows({58}));
    service().on("POST", kAddonsInfo, FakeReply::json(envelope(QJsonObject{
        {"id", 58}, {"time", 300}, {"title", "插件分享 58"},
        {"infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "Fresh"}, {"aws_key", "k/fresh.tbz"}}}}})));
    share2::ShareAddonsTablePage* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 1, 20000);
    QCOMPARE(installText(table->cards().at(0)), QStringLiteral("安装下载"));
    table->cards().at(0)->findChild<QPushButton*>("shareCardInstall")->click();
    QVERIFY(service().waitForRequestsTo(kAddonsInfo, 1, 20000));
    // The detail request names the share by share2_id.
    QCOMPARE(service().requestsTo(kAddonsInfo).at(0).field("share2_id"), QStringLiteral("58"));
    // The button opens no detail dialog.
    QVERIFY(!m_window->findChild<share2::InfoDialog*>());

    // Allows up to 60 s, because the archive is fetched and unpacked through the real download
    // library.
    QTRY_VERIFY_WITH_TIMEOUT(noticeTexts(*m_successes).contains(QStringLiteral("插件安装成功")), 60000);
    QCOMPARE(noticeTexts(*m_errors), QStringList());
    QFile marker(m_game->path("Interface/AddOns/Fresh/version2.txt"));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    // The installed Fresh folder gets a version2.txt holding, as JSON, the detail's time 300 and
    // the share id 58.
    QCOMPARE(marker.readAll(), QByteArray("{\"time\":300,\"id\":58}"));
    // The download counter is told the share id once the install succeeds.
    QCOMPARE(service().requestsTo(kAddonsCount).at(0).field("share2_id"), QStringLiteral("58"));

    // One more download on the card; the label stays as it was.
    QTRY_COMPARE(qobject_cast<ShareRowCard*>(table->cards().at(0))->countLabel("download_num")->text(), QStringLiteral("6"));
    QCOMPARE(table->loader()->rows().at(0).value("download_num").toInt(), 6);
    QCOMPARE(installText(table->cards().at(0)), QStringLiteral("安装下载"));
    QCOMPARE(service().requestCountTo(kAddonsPage), 1);
}

void TestShare2AddonsList::anUnreadableDetailOpensNoInstall_data()
{
    // The raw reply body for the detail request, and a piece of the error notice expected for it.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    // The API client itself refuses a body that is no JSON and says so.
    QTest::newRow("not json") << QByteArray("<html>") << "服务器的回复无法读取";
    // A code sent as the text "200" instead of a number is treated as a failure.
    QTest::newRow("code a text") << QByteArray("{\"code\":\"200\",\"msg\":\"\",\"content\":{}}") << "获取分享信息失败";
    // A refusal envelope with code 404 and a message.
    QTest::newRow("refused") << envelope(QJsonObject(), 404, QStringLiteral("分享不存在")) << "获取分享信息失败";
}

void TestShare2AddonsList::anUnreadableDetailOpensNoInstall()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    service().on("POST", kAddonsPage, addonsListRows({58}));
    service().on("POST", kAddonsInfo, FakeReply::json(body));
    share2::ShareAddonsTablePage* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 1, 20000);
    table->cards().at(0)->findChild<QPushButton*>("shareCardInstall")->click();
    // Error notices are joined with '|', so the expected one may sit among others.
    QTRY_VERIFY_WITH_TIMEOUT(noticeTexts(*m_errors).join('|').contains(notice), 20000);
    QVERIFY(!m_window->findChild<share2::InstallDialog*>());
    QCOMPARE(service().requestCountTo(kAddonsCount), 0);
    // Without a readable detail, no install dialog opens, no download is counted and the row keeps
    // its count of 5.
    QCOMPARE(table->loader()->rows().at(0).value("download_num").toInt(), 5);
}

void TestShare2AddonsList::anEmptyFirstPageAsksNoMore()
{
    // The empty page is held back 300 ms, so the loading text can be checked before it arrives.
    service().on("POST", kAddonsPage, addonsListRows({}, 300));
    share2::ShareAddonsTablePage* table = openTable();
    QCOMPARE(table->emptyLabel()->text(), QStringLiteral("数据加载中"));
    QTRY_COMPARE_WITH_TIMEOUT(table->emptyLabel()->text(), QStringLiteral("这里空空如也..."), 20000);
    QVERIFY(!table->showsCards());
    // After an empty first page, loadMore sends nothing, and the page endpoint keeps its single
    // request.
    table->loader()->loadMore();
    QCOMPARE(service().requestCountTo(kAddonsPage), 1);
}

void TestShare2AddonsList::aDetailReportingTrueReadsTheLocalAddonsAgain()
{
    // The detail's member id 5 matches the account signed in below. Its lists and counts are
    // empty.
    QJsonObject detail = shareRecord({}, {});
    detail.insert("id", 58);
    detail.insert("title", QStringLiteral("插件分享 58"));
    detail.insert("member", QJsonObject{{"id", 5}, {"name", "作者"}});
    detail.insert("member_id", 5);
    detail.insert("time", QDateTime::currentSecsSinceEpoch());
    detail.insert("infos", QJsonArray());
    detail.insert("addons_num", 0);
    detail.insert("textures_num", 0);
    detail.insert("category_list", QJsonArray());
    service().on("POST", kAddonsInfo, FakeReply::json(envelope(detail)));
    // The like check and the comment page are answered, so the detail dialog's own loads succeed.
    service().on("POST", QStringLiteral("/api/share2/love_check"), FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service().on("POST", QStringLiteral("/api/comment/page"), FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
    service().on("POST", kAddonsDelete, FakeReply::json(envelope(QJsonValue())));
    service().on("POST", kAddonsPage, addonsListRows({58}));
    signIn(this, 5);
    share2::ShareAddonsTablePage* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 1, 20000);
    QCOMPARE(installText(table->cards().at(0)), QStringLiteral("安装下载"));

    // Meanwhile share 58 got installed elsewhere.
    m_game->addon("Other").shareMarker("Interface/AddOns/Other", 58, 100);
    AddonsCache::setAddonsCacheListRefreshTrue();

    deleteThroughDetail<share2::InfoDialog>(service(), kAddonsDelete, m_window.get(), table->cards().at(0));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(service().requestsTo(kAddonsInfo).at(0).field("share2_id"), QStringLiteral("58"));
    QVERIFY(service().waitForRequestsTo(kAddonsPage, 2, 20000));
    QCOMPARE(service().requestsTo(kAddonsPage).at(1).field("page_num"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(installText(table->cards().value(0)), QStringLiteral("重新安装"), 20000);
}

void TestShare2AddonsList::theListStartsOnAllSharesByUpdateTime()
{
    service().on("POST", kAddonsPage, addonsListRows({1, 2}));
    share2::ShareAddonsList* list = openList();
    QVERIFY(list);
    checkListStart(service(), kAddonsPage, list, list->addonsTable());
    if (QTest::currentTestFailed())
        return;
    const QList<PaneItem>& items = list->sideMenu()->items();
    QCOMPARE(items.at(0).title, QStringLiteral("全部插件"));
    QCOMPARE(items.at(0).icon, QStringLiteral("puzzle"));
    QCOMPARE(items.at(1).title, QStringLiteral("界面"));
    // The bundled icon resolves to a resource path. Category 32's "../x.png" leaves the picture
    // empty.
    QCOMPARE(items.at(1).picture, QStringLiteral(":/assets/addons_icon/1.png"));
    QCOMPARE(items.at(2).title, QStringLiteral("团队副本"));
    QCOMPARE(items.at(2).picture, QString());
    // The table fills the page below the toolbar, beside the side menu.
    QWidget* table = list->addonsTable();
    // The table's bottom edge meets the bottom of the list.
    QCOMPARE(table->mapTo(list, QPoint(0, table->height())).y(), list->height());
    QCOMPARE(list->toolbar()->height(), ShareToolbar::kHeight);
    // The gap between the toolbar's bottom and the table's top is at most one pixel.
    QVERIFY(table->mapTo(list, QPoint(0, 0)).y() - list->toolbar()->mapTo(list, QPoint(0, ShareToolbar::kHeight)).y() <= 1);

    // The marked item tapped again starts over at page 0.
    qobject_cast<QAbstractButton*>(list->sideMenu()->itemWidget(0))->click();
    QVERIFY(service().waitForRequestsTo(kAddonsPage, 2, 20000));
    QCOMPARE(service().requestsTo(kAddonsPage).at(1).field("page_num"), QStringLiteral("0"));
    QCOMPARE(service().requestsTo(kAddonsPage).at(1).field("category_id"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(list->addonsTable()->cards().size(), 2, 20000);
    QCOMPARE(list->addonsTable()->loader()->pageNumber(), 1);
}

void TestShare2AddonsList::aCategoryTapDuringAPendingPageShowsOnlyItsRows()
{
    // Category 31 is answered at once with row 31. Any other request is held 2.5 s, so the first
    // page is still pending when the category is tapped.
    service().onRequest("POST", kAddonsPage, [](const FakeRequest& r) {
        return r.field("category_id") == u"31" ? addonsListRows({31}) : addonsListRows({1, 2, 3}, 2500);
    });
    share2::ShareAddonsList* list = openList();
    QVERIFY(list);
    QVERIFY(service().waitForRequestsTo(kAddonsPage, 1, 20000));
    // The tap comes after the first request reached the service but before its delayed reply.
    qobject_cast<QAbstractButton*>(list->sideMenu()->itemWidget(1))->click();
    QCOMPARE(list->categoryId(), 31);
    QCOMPARE(list->sideMenu()->selectedIndex(), 1);
    checkOnlyTheNewRow(list->addonsTable(), 31);
}

void TestShare2AddonsList::signingOutOnOwnSharesSwitchesToAll()
{
    // Own shares (my 1) answer with share 50 only, and all shares with 1 and 2. The two lists tell
    // which one was asked for.
    service().onRequest("POST", kAddonsPage, [](const FakeRequest& r) {
        return r.field("my") == u"1" ? addonsListRows({50}) : addonsListRows({1, 2});
    });
    signIn(this, 5);
    share2::ShareAddonsList* list = openList();
    QVERIFY(list);
    checkSignOutSwitchesToAll(this, service(), kAddonsPage, list, list->addonsTable());
}

void TestShare2AddonsList::aPublishShowsOwnSharesWithAnEmptySearch()
{
    // The publish dialog offers the backups of the current release.
    setCurrentClientVersionType(9);
    service().on("POST", kBackupListPath, FakeReply::json(envelope(addonBackups())));
    service().on("POST", kAddonsSave, FakeReply::json(envelope(QJsonValue())));
    service().onRequest("POST", kAddonsPage, [](const FakeRequest& r) {
        return r.field("my") == u"1" ? addonsListRows({50}) : addonsListRows({1, 2});
    });
    // Marks the backup list dirty, so the publish dialog reads it from the service again.
    setBackupListDirty(true);
    share2::ShareAddonsList* list = openList();
    QVERIFY(list);
    // While signed out, publishing only raises the sign-in notice and opens no dialog.
    list->toolbar()->publishButton()->click();
    QCOMPARE(noticeTexts(*m_errors), QStringList{"请先登录"});
    QVERIFY(!m_window->findChild<share2::AddDialog*>());

    signIn(this, 5);
    // The typed search is confirmed with Return. The test then waits until a page request carries
    // it as ss.
    list->toolbar()->searchBox()->setText(QStringLiteral("团队"));
    QTest::keyClick(list->toolbar()->searchBox(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(service().requestCountTo(kAddonsPage) > 0
                                 && service().requestsTo(kAddonsPage).last().field("ss") == u"团队",
                             20000);

    list->toolbar()->publishButton()->click();
    auto* dialog = m_window->findChild<share2::AddDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    // A backup, its first add-on, a title and the first category are chosen before publishing.
    QVERIFY(chooseEntry(dialog->backupBox(), "团队副本"));
    dialog->contentPicker()->selector(share2::AddDialogTabBar::Addons)->pick(0);
    dialog->titleEdit()->setText(QStringLiteral("DBM 团队副本计时条"));
    dialog->categoryGroup()->button(0)->click();
    // Page requests counted before publishing, so the one at this index is the first sent after
    // the upload.
    const int asked = service().requestCountTo(kAddonsPage);
    dialog->publishButton()->click();

    QTRY_VERIFY_WITH_TIMEOUT(noticeTexts(*m_successes).contains(QStringLiteral("上传成功")), 20000);
    // After the upload, the list shows own shares and drops its search. The box still shows the
    // typed text, while the request carries my 1, an empty ss and page_num 0.
    QCOMPARE(list->mine(), 1);
    QCOMPARE(list->searchText(), QString());
    QCOMPARE(list->toolbar()->searchBox()->text(), QStringLiteral("团队"));
    QVERIFY(service().waitForRequestsTo(kAddonsPage, asked + 1, 20000));
    const FakeRequest after = service().requestsTo(kAddonsPage).at(asked);
    QCOMPARE(after.field("my"), QStringLiteral("1"));
    QCOMPARE(after.field("ss"), QString());
    QCOMPARE(after.field("page_num"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(loadedRowIds(list->addonsTable()->loader()->rows()), QList<qint64>{50}, 20000);
}

void TestShare2AddonsList::sectionEightShowsTheListAndTheStripGivesItsRoom()
{
    service().on("POST", kAddonsPage, addonsListRows({1}));
    // Feature pages are registered before the section-8 shell is built, and the shell's body is
    // expected to be the add-on share list.
    app::registerFeaturePages();
    m_window->resize(1400, 900);
    auto* shell = new Start60NavPage(8, m_window.get());
    shell->setGeometry(m_window->rect());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto* list = qobject_cast<share2::ShareAddonsList*>(shell->body());
    // If the body is something else, its class name is reported.
    QVERIFY2(list, shell->body()->metaObject()->className());
    QTRY_VERIFY_WITH_TIMEOUT(list->addonsTable() && list->addonsTable()->cards().size() == 1, 20000);
    checkStripRoomAndReshow(service(), kAddonsPage, list, list->addonsTable(), 8);
}

QTEST_MAIN(TestShare2AddonsList)
#include "tst_share2_addons_list.moc"
