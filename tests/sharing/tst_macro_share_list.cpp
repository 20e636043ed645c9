// The macro share table and list against a fake service: the page fields, a card of a row,
// the paging with its failures and restarts, the publish and detail dialogs opened from
// it, and the list in the section-9 shell of every family.

#include "app/feature_pages.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/settings/store.h"
#include "launch/section_pages.h"
#include "launch/start60_nav.h"
#include "launch/start70_nav.h"
#include "launch/start80_nav.h"
#include "macro_fixture.h"
#include "share2_fixture.h"
#include "share_list_checks.h"
#include "sharing/macro_add_dialog.h"
#include "sharing/macro_info_dialog.h"
#include "sharing/macro_share_list.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_page_loader.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/buttons.h"
#include "ui/command_bar.h"
#include "ui/content_dialog.h"
#include "ui/drop_down_button.h"
#include "ui/navigation_view.h"
#include "ui/promo_views.h"
#include "ui/text_box.h"
#include "ui/toggle_button_group.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Drives the macro share table page and the full macro share list against a fake two-host service.
// Each slot registers canned replies per path, opens a widget filling a fixed-size window, and
// then checks both the requests the fake recorded and the widget's state. init answers categories
// and slides, sets a client type, and spies on the error and success notices. cleanup signs out,
// drops the window and section pages, and waits until no API call is in flight before it destroys
// the hosts. That order keeps any late reply from reaching a torn-down fake.
const QString kMacroListPage = QStringLiteral("/api/macro/page");
const QString kMacroListSave = QStringLiteral("/api/macro/save");
const QString kMacroListDelete = QStringLiteral("/api/macro/delete");
// The picture-address path; a row with a null or empty image must never cause a request here.
const QString kMacroListImage = QStringLiteral("/api/backup/get_aws_download_url_single");

// The second category's icon steps out of the assets onto a picture the tests ship.
QJsonArray macroListCategories()
{
    // Ids 61 and 62 fill side menu items 1 and 2 after the leading "all" item. Every row from
    // macroListRow sits in 61, and the change test taps item 2 to filter by 62.
    return QJsonArray{QJsonObject{{"id", 61}, {"name", "战士"}, {"icon", "macro_icon/1.png"}},
                      QJsonObject{{"id", 62}, {"name", "法师"}, {"icon", "../x.png"}}};
}

// Builds one page row. The image defaults to an empty string, and a caller passes QJsonValue::Null
// to test the null case. Member 5 is the id the signing-in tests use. The time lies two hours in
// the past.
QJsonObject macroListRow(int id, const QJsonValue& image = QString())
{
    return QJsonObject{{"id", id},
                       {"image", image},
                       {"title", QStringLiteral("宏分享 %1").arg(id)},
                       {"delta_json", QStringLiteral("[{\"insert\":\"按住即可\\n/cast 脚踢\\n\"}]")},
                       {"member", QJsonObject{{"id", 5}, {"name", "作者"}, {"homepage_url", ""}}},
                       {"member_id", 5},
                       {"category_id", 61},
                       {"time", QDateTime::currentSecsSinceEpoch() - 7200},
                       {"love_num", 3},
                       {"comment_num", 1}};
}

// Wraps the rows for ids in the list envelope of a page reply, optionally delayed by delayMs. An
// empty ids list gives the empty page that marks the end of paging.
FakeReply macroListRows(const QList<int>& ids, int delayMs = 0)
{
    QJsonArray list;
    for (int id : ids)
        list.append(macroListRow(id));
    return FakeReply::json(envelope(QJsonObject{{"list", list}})).delayed(delayMs);
}

} // namespace

// Each slot starts from a fresh TwoHosts and window made in init, so replies registered by one
// slot never reach another.
class TestMacroShareList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fieldsOnTheWireAndACard();
    void anEmptyFirstPageAsksNoMore();
    void aFailedPageAddsNothingAndIsAskedAgain_data();
    void aFailedPageAddsNothingAndIsAskedAgain();
    void aDetailReportingTrueRestartsAtPageZero();
    void theListStartsOnAllMacrosByUpdateTime();
    void aChangeDuringAPendingPageShowsOnlyTheNewRows_data();
    void aChangeDuringAPendingPageShowsOnlyTheNewRows();
    void signingOutOnOwnSharesSwitchesToAll();
    void aPublishShowsOwnSharesWithAnEmptySearch();
    void sectionNineOfEveryFamilyShowsTheList_data();
    void sectionNineOfEveryFamilyShowsTheList();

private:
    // The primary host takes all requests by default; tests that make a page fail also set the
    // fallback host, so a retry there fails the same way.
    FakeService& service() { return m_hosts->primary; }
    macro::ShareMacroTablePage* openTable();
    macro::ShareMacroList* openList();

    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_successes;
};

// The hosts must exist first, because service() dereferences m_hosts. The spies are made after the
// notice objects they watch are reachable.
void TestMacroShareList::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    service().on("POST", kMacroCategoryPath, FakeReply::json(envelope(macroListCategories())));
    service().on("POST", QStringLiteral("/api/slide/list"), FakeReply::json(envelope(QJsonArray{
        QJsonObject{{"c0_id", 178}, {"image", "demo/slide.png"}, {"url", ""}}})));
    setCurrentClientVersionType(ClientType::V112);
    slideNotifier().resetForTest();
    m_window = std::make_unique<QWidget>();
    m_errors = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
    m_successes = std::make_unique<QSignalSpy>(&successAlert(), &Notice::notified);
}

// Signing out and closing the window come before the hosts are reset. The wait on activeCalls lets
// every pending request settle while the fake is still alive.
void TestMacroShareList::cleanup()
{
    signOut(this);
    m_window.reset();
    clearSectionPages();
    QTRY_COMPARE(getApiDio().activeCalls(), 0);
    m_errors.reset();
    m_successes.reset();
    m_hosts.reset();
    slideNotifier().resetForTest();
}

macro::ShareMacroTablePage* TestMacroShareList::openTable()
{
    // The table page is placed in a 1200 by 800 window; its constructor arguments are the ones
    // every table test shares.
    return showFilling(m_window.get(), QSize(1200, 800), new macro::ShareMacroTablePage(2, 0, 3, QString(), m_window.get()));
}

macro::ShareMacroList* TestMacroShareList::openList()
{
    auto* list = showFilling(m_window.get(), QSize(1400, 900), new macro::ShareMacroList(m_window.get()));
    // The list builds its table later, so this waits up to 20 s for macroTable. It returns null on
    // timeout so the caller's QVERIFY fails instead of dereferencing.
    if (!list || !QTest::qWaitFor([list] { return list->macroTable() != nullptr; }, 20000))
        return nullptr;
    return list;
}

void TestMacroShareList::fieldsOnTheWireAndACard()
{
    // Row 71 has a null image and a title carrying markup and an ampersand; the card must return
    // that title unchanged.
    QJsonObject row = macroListRow(71, QJsonValue::Null);
    row.insert("title", QStringLiteral("<b>一键</b> & 打断"));
    service().on("POST", kMacroListPage,
                 FakeReply::json(envelope(QJsonObject{{"list", QJsonArray{row, macroListRow(72, QString())}}})));
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    // Helpers report through QTest, so the currentTestFailed check stops this slot instead of
    // letting it continue on a broken state.
    checkFirstPageRequest(service().requestsTo(kMacroListPage).at(0));
    if (QTest::currentTestFailed())
        return;

    auto* card = qobject_cast<ShareRowCard*>(table->cards().at(0));
    QVERIFY(card);
    checkCardFooter(card);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(card->title(), QStringLiteral("<b>一键</b> & 打断"));
    // A null or an empty image: the logo, nothing asked for.
    for (QWidget* each : table->cards())
        QVERIFY(!qobject_cast<AwsImage*>(qobject_cast<ShareRowCard*>(each)->picture()));
    // A macro is read, not installed or downloaded.
    QVERIFY(!card->countLabel("download_num"));
    QVERIFY(!card->findChild<QPushButton*>());
    QVERIFY(!card->findChild<QToolButton*>("shareCardCopy"));
    // The 200 ms pause gives any picture request time to be sent before the count is checked for
    // zero.
    QTest::qWait(200);
    QCOMPARE(service().requestCountTo(kMacroListImage), 0);
}

void TestMacroShareList::anEmptyFirstPageAsksNoMore()
{
    // The empty page is delayed 300 ms so the loading text can be seen right after opening, before
    // it turns into the empty text.
    service().on("POST", kMacroListPage, macroListRows({}, 300));
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QCOMPARE(table->emptyLabel()->text(), QStringLiteral("数据加载中"));
    QTRY_COMPARE_WITH_TIMEOUT(table->emptyLabel()->text(), QStringLiteral("这里空空如也..."), 20000);
    QVERIFY(!table->showsCards());
    // An empty first page marks the end, so the loadMore below must not send a second request; the
    // count stays at 1.
    QVERIFY(table->loader()->isEnd());
    table->loader()->loadMore();
    QTest::qWait(100);
    QCOMPARE(service().requestCountTo(kMacroListPage), 1);
}

void TestMacroShareList::aFailedPageAddsNothingAndIsAskedAgain_data()
{
    QTest::addColumn<bool>("dropped");   // else a reply that cannot be read
    QTest::newRow("unreadable reply") << false;
    QTest::newRow("failed in transport") << true;
}

void TestMacroShareList::aFailedPageAddsNothingAndIsAskedAgain()
{
    QFETCH(bool, dropped);
    // Both faults fail the page: a dropped connection, or a body whose list holds a number instead
    // of row objects.
    const FakeReply fault = dropped ? FakeReply::drop() : FakeReply::json(QByteArray("{\"code\":\"200\",\"list\":[1]}"));
    service().on("POST", kMacroListPage, fault);
    m_hosts->fallback.on("POST", kMacroListPage, fault);
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QVERIFY(service().waitForRequestsTo(kMacroListPage, 1, 20000));
    // Waits until the failure has been handled, so the checks on rows and isEnd see the final
    // state.
    QTRY_VERIFY_WITH_TIMEOUT(!table->loader()->isBusy(), 20000);
    QVERIFY(table->loader()->rows().isEmpty());
    // A failed page is not an end, so loadMore remains allowed.
    QVERIFY(!table->loader()->isEnd());
    // The next scroll to the end asks for the same page.
    service().on("POST", kMacroListPage, macroListRows({1, 2}));
    table->loader()->loadMore();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    // The failed page did not advance the counter, so the retry asks for page 0 again.
    QCOMPARE(service().requestsTo(kMacroListPage).last().field("page_num"), QStringLiteral("0"));
}

void TestMacroShareList::aDetailReportingTrueRestartsAtPageZero()
{
    // The liking check and the comment page are answered so the detail dialog can open fully
    // before the delete.
    service().on("POST", QStringLiteral("/api/macro/love_check"), FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service().on("POST", QStringLiteral("/api/comment/page"), FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
    service().on("POST", kMacroListDelete, FakeReply::json(envelope(QJsonValue())));
    // Only page 0 has rows (81 and 82); any later page is empty, which ends paging after the first
    // load.
    service().onRequest("POST", kMacroListPage, [](const FakeRequest& r) {
        return r.field("page_num") == u"0" ? macroListRows({81, 82}) : macroListRows({});
    });
    signIn(this, 5);
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    // The count is taken before the delete, so the refresh request is the one at index asked.
    const int asked = service().requestCountTo(kMacroListPage);
    // Card 1 is share 82, which the check on the delete request's share_id confirms.
    deleteThroughDetail<macro::InfoDialog>(service(), kMacroListDelete, m_window.get(), table->cards().at(1));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(service().requestsTo(kMacroListDelete).at(0).field("share_id"), QStringLiteral("82"));
    QVERIFY(service().waitForRequestsTo(kMacroListPage, asked + 1, 20000));
    QCOMPARE(service().requestsTo(kMacroListPage).at(asked).field("page_num"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    // After the restart reloads page 0, the counter points at the next page, 1.
    QCOMPARE(table->loader()->pageNumber(), 1);
}

void TestMacroShareList::theListStartsOnAllMacrosByUpdateTime()
{
    service().on("POST", kMacroListPage, macroListRows({1, 2}));
    macro::ShareMacroList* list = openList();
    QVERIFY(list);
    checkListStart(service(), kMacroListPage, list, list->macroTable());
    if (QTest::currentTestFailed())
        return;
    // Side menu order: the "all" item, then the categories in reply order.
    const QList<PaneItem>& items = list->sideMenu()->items();
    // "macro_icon/0.png" does not ship: the glyph stands in.
    QCOMPARE(items.at(0).title, QStringLiteral("全部"));
    QCOMPARE(items.at(0).icon, QStringLiteral("code"));
    QCOMPARE(items.at(0).picture, QString());
    QCOMPARE(items.at(1).title, QStringLiteral("战士"));
    QCOMPARE(items.at(1).picture, QString());
    // "../x.png" would name a picture the tests ship outside the assets: the name alone.
    QCOMPARE(items.at(2).title, QStringLiteral("法师"));
    QCOMPARE(items.at(2).picture, QString());
    QCOMPARE(list->toolbar()->publishButton()->text(), QStringLiteral("发布宏分享"));
    QCOMPARE(list->toolbar()->searchBox()->placeholderText(), QStringLiteral("搜索宏"));
    QCOMPARE(list->toolbar()->filterBar()->buttons().at(0)->text(), QStringLiteral("全部"));
}

void TestMacroShareList::aChangeDuringAPendingPageShowsOnlyTheNewRows_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("category tap") << "category";
    QTest::newRow("order by likes") << "order";
    QTest::newRow("search") << "search";
}

void TestMacroShareList::aChangeDuringAPendingPageShowsOnlyTheNewRows()
{
    QFETCH(QString, change);
    // The first answer is slow; the changed filter's comes at once.
    service().onRequest("POST", kMacroListPage, [](const FakeRequest& r) {
        const bool changed = r.field("category_id") == u"62" || r.field("orderBy") == u"1" || r.field("ss") == u"打断";
        return changed ? macroListRows({9}) : macroListRows({1, 2, 3}, 2500);
    });
    macro::ShareMacroList* list = openList();
    QVERIFY(list);
    QVERIFY(service().waitForRequestsTo(kMacroListPage, 1, 20000));
    if (change == "category") {
        // Item 2 is the second category, 62, because item 0 is "all".
        qobject_cast<QAbstractButton*>(list->sideMenu()->itemWidget(2))->click();
        QCOMPARE(list->categoryId(), 62);
        QCOMPARE(list->sideMenu()->selectedIndex(), 2);
    } else if (change == "order") {
        list->toolbar()->setOrder(1);
        QCOMPARE(list->toolbar()->orderButton()->title(), QStringLiteral("总点赞量排序"));
    } else {
        list->toolbar()->searchBox()->setText(QStringLiteral("打断"));
        QTest::keyClick(list->toolbar()->searchBox(), Qt::Key_Return);
    }
    checkOnlyTheNewRow(list->macroTable(), 9);
}

void TestMacroShareList::signingOutOnOwnSharesSwitchesToAll()
{
    // A request with my set to 1 gets own share 50; any other gets rows 1 and 2.
    service().onRequest("POST", kMacroListPage, [](const FakeRequest& r) {
        return r.field("my") == u"1" ? macroListRows({50}) : macroListRows({1, 2});
    });
    signIn(this, 5);
    macro::ShareMacroList* list = openList();
    QVERIFY(list);
    checkSignOutSwitchesToAll(this, service(), kMacroListPage, list, list->macroTable());
}

void TestMacroShareList::aPublishShowsOwnSharesWithAnEmptySearch()
{
    service().on("POST", kMacroListSave, FakeReply::json(envelope(QJsonValue())));
    service().onRequest("POST", kMacroListPage, [](const FakeRequest& r) {
        return r.field("my") == u"1" ? macroListRows({50}) : macroListRows({1, 2});
    });
    macro::ShareMacroList* list = openList();
    QVERIFY(list);
    // Pressed while signed out: only an error notice is shown, and no AddDialog is created.
    list->toolbar()->publishButton()->click();
    QCOMPARE(noticeTexts(*m_errors), QStringList{"请先登录"});
    QVERIFY(!m_window->findChild<macro::AddDialog*>());

    signIn(this, 5);
    list->toolbar()->searchBox()->setText(QStringLiteral("打断"));
    QTest::keyClick(list->toolbar()->searchBox(), Qt::Key_Return);
    // Requests sent side by side may arrive in any order: look for the one.
    const auto asked = [this](const QString& my, const QString& ss) {
        for (const FakeRequest& r : service().requestsTo(kMacroListPage)) {
            if (r.field("my") == my && r.field("ss") == ss && r.field("page_num") == u"0")
                return true;
        }
        return false;
    };
    // The signed-in search goes out with my at 2 and the search text, and no own-shares request
    // with an empty search has been sent yet.
    QTRY_VERIFY_WITH_TIMEOUT(asked("2", QStringLiteral("打断")), 20000);
    QVERIFY(!asked("1", QString()));
    list->toolbar()->publishButton()->click();
    auto* dialog = m_window->findChild<macro::AddDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    dialog->titleEdit()->setText(QStringLiteral("盗贼一键打断输出宏"));
    // A category must be chosen before publishing; button 1 is the second category.
    dialog->categoryGroup()->button(1)->click();
    dialog->publishButton()->click();
    // The upload and the publish each post a success notice.
    QTRY_VERIFY_WITH_TIMEOUT(noticeTexts(*m_successes).contains(QStringLiteral("上传成功")), 20000);
    QVERIFY(noticeTexts(*m_successes).contains(QStringLiteral("发布成功")));
    // After publishing, the list switches to own shares and clears the search. It then asks page 0
    // with my at 1 and an empty ss, and it ends up showing only share 50.
    QCOMPARE(list->mine(), 1);
    QCOMPARE(list->searchText(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(asked("1", QString()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(loadedRowIds(list->macroTable()->loader()->rows()), QList<qint64>{50}, 20000);
}

void TestMacroShareList::sectionNineOfEveryFamilyShowsTheList_data()
{
    QTest::addColumn<int>("family");
    // Each row pairs a family with a client type of that family; the type must come back as
    // client_version_id.
    QTest::addColumn<int>("type");   // a release of that family
    QTest::newRow("level 60") << 60 << ClientType::V112;
    QTest::newRow("level 70") << 70 << ClientType::V253;
    QTest::newRow("level 80") << 80 << ClientType::V335;
}

void TestMacroShareList::sectionNineOfEveryFamilyShowsTheList()
{
    QFETCH(int, family);
    QFETCH(int, type);
    setCurrentClientVersionType(type);
    service().on("POST", kMacroListPage, macroListRows({1}));
    // Feature pages must be registered before a shell is built, so section 9 can resolve to the
    // list.
    app::registerFeaturePages();
    m_window->resize(1400, 900);
    // Builds the family's navigation shell opened at section 9, sized to fill the window.
    FamilyNavPage* shell = family == 60   ? static_cast<FamilyNavPage*>(new Start60NavPage(9, m_window.get()))
                           : family == 70 ? static_cast<FamilyNavPage*>(new Start70NavPage(9, m_window.get()))
                                          : static_cast<FamilyNavPage*>(new Start80NavPage(9, m_window.get()));
    shell->setGeometry(m_window->rect());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto* list = qobject_cast<macro::ShareMacroList*>(shell->body());
    // On a failed cast, the message names the class the body actually has.
    QVERIFY2(list, shell->body()->metaObject()->className());
    QTRY_VERIFY_WITH_TIMEOUT(list->macroTable() && list->macroTable()->cards().size() == 1, 20000);
    QCOMPARE(service().requestsTo(kMacroListPage).last().field("client_version_id"), QString::number(type));
    // Only the level 60 shell gets the extra check on strip room and showing again.
    if (family == 60)
        checkStripRoomAndReshow(service(), kMacroListPage, list, list->macroTable(), 9);
}

QTEST_MAIN(TestMacroShareList)
#include "tst_macro_share_list.moc"
