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

const QString kMacroListPage = QStringLiteral("/api/macro/page");
const QString kMacroListSave = QStringLiteral("/api/macro/save");
const QString kMacroListDelete = QStringLiteral("/api/macro/delete");
const QString kMacroListImage = QStringLiteral("/api/backup/get_aws_download_url_single");

// The second category's icon steps out of the assets onto a picture the tests ship.
QJsonArray macroListCategories()
{
    return QJsonArray{QJsonObject{{"id", 61}, {"name", "战士"}, {"icon", "macro_icon/1.png"}},
                      QJsonObject{{"id", 62}, {"name", "法师"}, {"icon", "../x.png"}}};
}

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

FakeReply macroListRows(const QList<int>& ids, int delayMs = 0)
{
    QJsonArray list;
    for (int id : ids)
        list.append(macroListRow(id));
    return FakeReply::json(envelope(QJsonObject{{"list", list}})).delayed(delayMs);
}

QList<qint64> macroListIds(const QList<QJsonObject>& rows)
{
    QList<qint64> ids;
    for (const QJsonObject& row : rows)
        ids << row.value("id").toInteger();
    return ids;
}

} // namespace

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
    FakeService& service() { return m_hosts->primary; }
    macro::ShareMacroTablePage* openTable();
    macro::ShareMacroList* openList();

    std::unique_ptr<TwoHosts> m_hosts;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_successes;
};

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
    m_window->resize(1200, 800);
    auto* table = new macro::ShareMacroTablePage(2, 0, 3, QString(), m_window.get());
    table->setGeometry(m_window->rect());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return table;
}

macro::ShareMacroList* TestMacroShareList::openList()
{
    m_window->resize(1400, 900);
    auto* list = new macro::ShareMacroList(m_window.get());
    list->setGeometry(m_window->rect());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    if (!QTest::qWaitFor([list] { return list->macroTable() != nullptr; }, 20000))
        return nullptr;
    return list;
}

void TestMacroShareList::fieldsOnTheWireAndACard()
{
    QJsonObject row = macroListRow(71, QJsonValue::Null);
    row.insert("title", QStringLiteral("<b>一键</b> & 打断"));
    service().on("POST", kMacroListPage,
                 FakeReply::json(envelope(QJsonObject{{"list", QJsonArray{row, macroListRow(72, QString())}}})));
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    const FakeRequest first = service().requestsTo(kMacroListPage).at(0);
    QStringList names;
    for (const auto& field : first.fields)
        names << field.first;
    QCOMPARE(names, (QStringList{"client_version_id", "my", "category_id", "ss", "orderBy", "page_num", "page_size"}));
    QCOMPARE(first.field("client_version_id"), QString::number(ClientType::V112));
    QCOMPARE(first.field("my"), QStringLiteral("2"));
    QCOMPARE(first.field("category_id"), QStringLiteral("0"));
    QCOMPARE(first.field("ss"), QString());
    QCOMPARE(first.field("orderBy"), QStringLiteral("3"));
    QCOMPARE(first.field("page_num"), QStringLiteral("0"));
    QCOMPARE(first.field("page_size"), QStringLiteral("10"));

    auto* card = qobject_cast<ShareRowCard*>(table->cards().at(0));
    QVERIFY(card);
    QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(card->title(), QStringLiteral("<b>一键</b> & 打断"));
    // A null or an empty image: the logo, nothing asked for.
    for (QWidget* each : table->cards())
        QVERIFY(!qobject_cast<AwsImage*>(qobject_cast<ShareRowCard*>(each)->picture()));
    QCOMPARE(card->countLabel("love_num")->text(), QStringLiteral("3"));
    QCOMPARE(card->countLabel("comment_num")->text(), QStringLiteral("1"));
    QCOMPARE(card->findChild<QLabel*>("shareCardTime")->text(), QStringLiteral("  ·  2小时前"));
    // A macro is read, not installed or downloaded.
    QVERIFY(!card->countLabel("download_num"));
    QVERIFY(!card->findChild<QPushButton*>());
    QVERIFY(!card->findChild<QToolButton*>("shareCardCopy"));
    QTest::qWait(200);
    QCOMPARE(service().requestCountTo(kMacroListImage), 0);
}

void TestMacroShareList::anEmptyFirstPageAsksNoMore()
{
    service().on("POST", kMacroListPage, macroListRows({}, 300));
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QCOMPARE(table->emptyLabel()->text(), QStringLiteral("数据加载中"));
    QTRY_COMPARE_WITH_TIMEOUT(table->emptyLabel()->text(), QStringLiteral("这里空空如也..."), 20000);
    QVERIFY(!table->showsCards());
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
    const FakeReply fault = dropped ? FakeReply::drop() : FakeReply::json(QByteArray("{\"code\":\"200\",\"list\":[1]}"));
    service().on("POST", kMacroListPage, fault);
    m_hosts->fallback.on("POST", kMacroListPage, fault);
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QVERIFY(service().waitForRequestsTo(kMacroListPage, 1, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!table->loader()->isBusy(), 20000);
    QVERIFY(table->loader()->rows().isEmpty());
    QVERIFY(!table->loader()->isEnd());
    // The next scroll to the end asks for the same page.
    service().on("POST", kMacroListPage, macroListRows({1, 2}));
    table->loader()->loadMore();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    QCOMPARE(service().requestsTo(kMacroListPage).last().field("page_num"), QStringLiteral("0"));
}

void TestMacroShareList::aDetailReportingTrueRestartsAtPageZero()
{
    service().on("POST", QStringLiteral("/api/macro/love_check"), FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service().on("POST", QStringLiteral("/api/comment/page"), FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
    service().on("POST", kMacroListDelete, FakeReply::json(envelope(QJsonValue())));
    service().onRequest("POST", kMacroListPage, [](const FakeRequest& r) {
        return r.field("page_num") == u"0" ? macroListRows({81, 82}) : macroListRows({});
    });
    signIn(this, 5);
    macro::ShareMacroTablePage* table = openTable();
    QVERIFY(table);
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    const int asked = service().requestCountTo(kMacroListPage);
    QTest::mouseClick(table->cards().at(1), Qt::LeftButton, {}, QPoint(300, 20));
    QPointer<macro::InfoDialog> dialog = m_window->findChild<macro::InfoDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    QVERIFY(dialog->frame()->deleteButton());
    dialog->frame()->deleteButton()->click();
    QPointer<ContentDialog> alert = dialog->frame()->deleteDialog();
    QVERIFY(alert);
    alert->button(ContentDialog::Result::Primary)->click();
    QVERIFY(service().waitForRequestsTo(kMacroListDelete, 1, 20000));
    QCOMPARE(service().requestsTo(kMacroListDelete).at(0).field("share_id"), QStringLiteral("82"));
    QVERIFY(service().waitForRequestsTo(kMacroListPage, asked + 1, 20000));
    QCOMPARE(service().requestsTo(kMacroListPage).at(asked).field("page_num"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    QCOMPARE(table->loader()->pageNumber(), 1);
}

void TestMacroShareList::theListStartsOnAllMacrosByUpdateTime()
{
    service().on("POST", kMacroListPage, macroListRows({1, 2}));
    macro::ShareMacroList* list = openList();
    QVERIFY(list);
    QCOMPARE(list->sideMenu()->selectedIndex(), 0);
    const QList<PaneItem>& items = list->sideMenu()->items();
    QCOMPARE(items.size(), 3);
    // "macro_icon/0.png" does not ship: the glyph stands in.
    QCOMPARE(items.at(0).title, QStringLiteral("全部"));
    QCOMPARE(items.at(0).icon, QStringLiteral("code"));
    QCOMPARE(items.at(0).picture, QString());
    QCOMPARE(items.at(1).title, QStringLiteral("战士"));
    QCOMPARE(items.at(1).picture, QString());
    // "../x.png" would name a picture the tests ship outside the assets: the name alone.
    QCOMPARE(items.at(2).title, QStringLiteral("法师"));
    QCOMPARE(items.at(2).picture, QString());
    QCOMPARE(list->toolbar()->orderButton()->title(), QStringLiteral("更新时间排序"));
    QCOMPARE(list->toolbar()->publishButton()->text(), QStringLiteral("发布宏分享"));
    QCOMPARE(list->toolbar()->searchBox()->placeholderText(), QStringLiteral("搜索宏"));
    QCOMPARE(list->toolbar()->filterBar()->buttons().at(0)->text(), QStringLiteral("全部"));
    QCOMPARE(list->mine(), 2);
    QCOMPARE(list->order(), 3);
    QCOMPARE(list->categoryId(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(list->macroTable()->cards().size(), 2, 20000);
    QCOMPARE(service().requestsTo(kMacroListPage).at(0).field("orderBy"), QStringLiteral("3"));
    QCOMPARE(service().requestsTo(kMacroListPage).at(0).field("my"), QStringLiteral("2"));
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
    QTRY_COMPARE_WITH_TIMEOUT(macroListIds(list->macroTable()->loader()->rows()), QList<qint64>{9}, 20000);
    // The slow answer came meanwhile and joined nothing.
    QTRY_COMPARE_WITH_TIMEOUT(getApiDio().activeCalls(), 0, 20000);
    QCOMPARE(macroListIds(list->macroTable()->loader()->rows()), QList<qint64>{9});
    QCOMPARE(list->macroTable()->cards().size(), 1);
}

void TestMacroShareList::signingOutOnOwnSharesSwitchesToAll()
{
    service().onRequest("POST", kMacroListPage, [](const FakeRequest& r) {
        return r.field("my") == u"1" ? macroListRows({50}) : macroListRows({1, 2});
    });
    signIn(this, 5);
    macro::ShareMacroList* list = openList();
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->macroTable()->cards().size(), 2, 20000);
    QToolButton* own = list->toolbar()->filterBar()->buttons().at(1);
    QCOMPARE(own->text(), QStringLiteral("我发布的"));
    own->click();
    QCOMPARE(list->mine(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(macroListIds(list->macroTable()->loader()->rows()), QList<qint64>{50}, 20000);
    const int asked = service().requestCountTo(kMacroListPage);
    signOut(this);
    QCOMPARE(list->mine(), 2);
    QVERIFY(service().waitForRequestsTo(kMacroListPage, asked + 1, 20000));
    QCOMPARE(service().requestsTo(kMacroListPage).at(asked).field("my"), QStringLiteral("2"));
    QCOMPARE(service().requestsTo(kMacroListPage).at(asked).field("page_num"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(macroListIds(list->macroTable()->loader()->rows()), (QList<qint64>{1, 2}), 20000);
}

void TestMacroShareList::aPublishShowsOwnSharesWithAnEmptySearch()
{
    service().on("POST", kMacroListSave, FakeReply::json(envelope(QJsonValue())));
    service().onRequest("POST", kMacroListPage, [](const FakeRequest& r) {
        return r.field("my") == u"1" ? macroListRows({50}) : macroListRows({1, 2});
    });
    macro::ShareMacroList* list = openList();
    QVERIFY(list);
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
    QTRY_VERIFY_WITH_TIMEOUT(asked("2", QStringLiteral("打断")), 20000);
    QVERIFY(!asked("1", QString()));
    list->toolbar()->publishButton()->click();
    auto* dialog = m_window->findChild<macro::AddDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    dialog->titleEdit()->setText(QStringLiteral("盗贼一键打断输出宏"));
    dialog->categoryGroup()->button(1)->click();
    dialog->publishButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(noticeTexts(*m_successes).contains(QStringLiteral("上传成功")), 20000);
    QVERIFY(noticeTexts(*m_successes).contains(QStringLiteral("发布成功")));
    QCOMPARE(list->mine(), 1);
    QCOMPARE(list->searchText(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(asked("1", QString()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(macroListIds(list->macroTable()->loader()->rows()), QList<qint64>{50}, 20000);
}

void TestMacroShareList::sectionNineOfEveryFamilyShowsTheList_data()
{
    QTest::addColumn<int>("family");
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
    app::registerFeaturePages();
    m_window->resize(1400, 900);
    FamilyNavPage* shell = family == 60   ? static_cast<FamilyNavPage*>(new Start60NavPage(9, m_window.get()))
                           : family == 70 ? static_cast<FamilyNavPage*>(new Start70NavPage(9, m_window.get()))
                                          : static_cast<FamilyNavPage*>(new Start80NavPage(9, m_window.get()));
    shell->setGeometry(m_window->rect());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto* list = qobject_cast<macro::ShareMacroList*>(shell->body());
    QVERIFY2(list, shell->body()->metaObject()->className());
    QTRY_VERIFY_WITH_TIMEOUT(list->macroTable() && list->macroTable()->cards().size() == 1, 20000);
    QCOMPARE(service().requestsTo(kMacroListPage).last().field("client_version_id"), QString::number(type));
    if (family != 60)
        return;
    // The strip's close gives the table its 108 and starts it over once.
    QTRY_COMPARE(list->macroTable()->mapTo(list, QPoint(0, list->macroTable()->height())).y(), list->height());
    const int before = list->macroTable()->height();
    const int asked = service().requestCountTo(kMacroListPage);
    slideNotifier().close();
    QTRY_COMPARE(list->macroTable()->height(), before + 108);
    QVERIFY(service().waitForRequestsTo(kMacroListPage, asked + 1, 20000));
    QCOMPARE(service().requestsTo(kMacroListPage).last().field("page_num"), QStringLiteral("0"));
    // Shown again by the shell: page 0 again.
    refreshSectionPage(9, list, ClientType::V112);
    QVERIFY(service().waitForRequestsTo(kMacroListPage, asked + 2, 20000));
    QCOMPARE(service().requestsTo(kMacroListPage).last().field("page_num"), QStringLiteral("0"));
}

QTEST_MAIN(TestMacroShareList)
#include "tst_macro_share_list.moc"
