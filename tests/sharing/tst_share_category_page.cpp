// The side-menu page and the paged card table that the add-on and macro share lists are
// built on, driven with a table of their own against a fake service: paging, restarts that
// leave a reply behind, the card's parts, the category menu and what restarts the table,
// and which category icons are shown.

#include "core/account/login_state.h"
#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/settings/store.h"
#include "sharing/share_calls.h"
#include "sharing/share_card_table.h"
#include "sharing/share_category_page.h"
#include "sharing/share_page_loader.h"
#include "support/fake_service.h"
#include "share2_fixture.h"
#include "support/signed_in.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/command_bar.h"
#include "ui/drop_down_button.h"
#include "ui/navigation_view.h"
#include "ui/plain_text.h"
#include "ui/promo_views.h"
#include "ui/text_box.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// ProbeTable pages through the macro path, and the category menu reads the category list. The
// single-address path is the one picture requests go to, as
// aRowWithoutImageShowsTheLogoWithoutARequest checks.
const QString kProbePage = QStringLiteral("/api/macro/page");
const QString kProbeCategories = QStringLiteral("/api/share_category/list");
const QString kProbeSingleAddress = QStringLiteral("/api/backup/get_aws_download_url_single");

// Wraps content in the code/msg/content envelope as compact JSON. The code defaults to 200.
QByteArray probeEnvelope(const QJsonValue& content, int code = 200)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", "m"}, {"content", content}}).toJson(QJsonDocument::Compact);
}

// The default image is an empty string, which shows the logo. The two-line delta gives the summary
// "第一行,第二行". Posted 120 s before now, so its age reads as two minutes.
QJsonObject probeRow(int id, const QJsonValue& image = QString())
{
    return QJsonObject{{"id", id},
                       {"image", image},
                       {"title", QStringLiteral("宏 %1").arg(id)},
                       {"delta_json", QStringLiteral("[{\"insert\":\"第一行\\n第二行\\n\"}]")},
                       {"member", QJsonObject{{"name", "作者"}, {"homepage_url", ""}}},
                       {"time", QDateTime::currentSecsSinceEpoch() - 120},
                       {"love_num", 7},
                       {"comment_num", 2}};
}

// Rows get ids first through first + count − 1. A count of 0 gives an empty list, which is what
// ends paging. delayMs holds the reply back.
FakeReply probeRows(int first, int count, int delayMs = 0)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(probeRow(first + i));
    return FakeReply::json(probeEnvelope(QJsonObject{{"list", list}})).delayed(delayMs);
}

FakeReply categoryReply(const QJsonArray& categories)
{
    return FakeReply::json(probeEnvelope(categories));
}

QList<qint64> probeIds(const QList<QJsonObject>& rows)
{
    QList<qint64> ids;
    for (const QJsonObject& row : rows)
        ids << row.value("id").toInteger();
    return ids;
}

// A family of its own: macro-like rows with likes and comments, no install.
class ProbeTable : public ShareCardTable {
public:
    // Forwarded as the category of every page request. aRestartShowsOnlyTheNewRows changes it
    // between restarts.
    qint64 category = 0;
    // Ids of tapped cards, in tap order, filled by each card's tap callback.
    QList<qint64> tapped;

    using ShareCardTable::replaceRow;

protected:
    // Only pageNum and category vary from one request to the next. The other arguments are fixed,
    // so requests differ in the page_num and category_id fields.
    void requestPage(int pageNum, QObject* context, HttpCallback done) override
    {
        macro::page(9, 2, category, QString(), 3, pageNum, context, std::move(done));
    }
    // The card gets two counters, heart for love_num and comment for comment_num, so no
    // download_num label exists. An extra label named probeMark shows the mark that prepareRow
    // wrote.
    QWidget* buildCard(const QJsonObject& row) override
    {
        const qint64 id = row.value("id").toInteger();
        auto* card = new ShareRowCard(row, {{"heart", "love_num"}, {"comment", "comment_num"}},
                                      [this, id] { tapped << id; });
        auto* mark = new QLabel(row.value("mark").toString());
        mark->setObjectName("probeMark");
        card->cardLayout()->addWidget(mark);
        return card;
    }
    // Runs on each row before its card is built. The loader's stored row keeps the mark, for
    // example 第4 for id 4.
    void prepareRow(QJsonObject& row) override
    {
        row.insert("mark", QStringLiteral("第%1").arg(row.value("id").toInteger()));
    }
};

} // namespace

class TestShareCategoryPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theTableGrowsPageByPageUntilAnEmptyPage();
    void anEmptyOrShortFirstPageAsksNoMore();
    void aRestartShowsOnlyTheNewRows();
    void aCardShowsItsRowAndReplacesItself();
    void aRowWithoutImageShowsTheLogoWithoutARequest();

    void categoryIcons_data();
    void categoryIcons();

    void theMenuWaitsForTheCategoriesAndMarksAll();
    void tapsRestartTheTableAlsoOnTheMarkedItem();
    void aFailedFetchIsAskedAgainWhenShownAgain();
    void signInChangesPublishAndTheStripRestart();
    void aSettledResizeRestartsOnce();

private:
    FakeService& service() { return m_hosts->primary; }
    // Returns null if the window is never exposed. The first page is asked for only once the table
    // is on screen and sized.
    ProbeTable* openTable(int width = 900, int height = 600);
    ShareCategoryPage* openPage(const FakeReply& categories);
    ShareCategoryPage* openPage(const QJsonArray& categories) { return openPage(categoryReply(categories)); }

    std::unique_ptr<TwoHosts> m_hosts;
    // Reset in init because categoryIcons switches it to a shipped icon partway through.
    QString m_allIcon = QStringLiteral("addons_icon/0.png");
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_successes;
};

void TestShareCategoryPage::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    m_allIcon = QStringLiteral("addons_icon/0.png");
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    m_window = std::make_unique<QWidget>();
    // Spies on the shared error and success notices, so tests can read the texts they raised.
    m_errors = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
    m_successes = std::make_unique<QSignalSpy>(&successAlert(), &Notice::notified);
    // Clears the slide notifier, whose strip takes room from the page; see
    // signInChangesPublishAndTheStripRestart.
    slideNotifier().resetForTest();
}

void TestShareCategoryPage::cleanup()
{
    signOut(this);
    m_window.reset();
    // The window and its pages go first. The test then waits until getApiDio reports no active
    // calls before the spies and the fake hosts are dropped.
    QTRY_COMPARE(getApiDio().activeCalls(), 0);
    m_errors.reset();
    m_successes.reset();
    m_hosts.reset();
    slideNotifier().resetForTest();
}

ProbeTable* TestShareCategoryPage::openTable(int width, int height)
{
    m_window->resize(width, height);
    auto* table = new ProbeTable;
    table->setParent(m_window.get());
    table->setGeometry(m_window->rect());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    table->restart();
    return table;
}

ShareCategoryPage* TestShareCategoryPage::openPage(const FakeReply& categories)
{
    service().on("POST", kProbeCategories, categories);
    m_window->resize(1200, 800);
    // The toolbar spec gives the filter's first text, the publish text, two order choices (values
    // 1 and 3), 3 as the starting order, and the search placeholder.
    ShareCategoryPage::Spec spec;
    spec.allTitle = QStringLiteral("全部插件");
    spec.allIcon = m_allIcon;
    spec.allGlyph = QStringLiteral("puzzle");
    spec.toolbar = {QStringLiteral("全部"), QStringLiteral("发布插件分享"),
                    {{QStringLiteral("总下载量排序"), 1}, {QStringLiteral("更新时间排序"), 3}}, 3,
                    QStringLiteral("搜索插件")};
    // A cache of the test's own: each test starts without categories.
    auto* cache = new CategoryListCache(QStringLiteral("api/share_category/list"), m_window.get());
    spec.fetchCategories = [cache](QObject* context, CategoryListDone done) { cache->get(context, std::move(done)); };
    auto* page = new ShareCategoryPage(spec, m_window.get());
    page->setGeometry(m_window->rect());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return page;
}

void TestShareCategoryPage::theTableGrowsPageByPageUntilAnEmptyPage()
{
    // Page 0 holds ids 1–10, page 1 holds ids 11–13, and every later page is empty, which marks
    // the end.
    service().onRequest("POST", kProbePage, [](const FakeRequest& r) {
        const int page = r.field("page_num").toInt();
        return page == 0 ? probeRows(1, 10) : page == 1 ? probeRows(11, 3) : probeRows(0, 0);
    });
    ProbeTable* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 10, 20000);
    QVERIFY(table->showsCards());
    // Each row was prepared before its card was built.
    QCOMPARE(table->loader()->rows().at(3).value("mark").toString(), QStringLiteral("第4"));
    QCOMPARE(table->cards().at(3)->findChild<QLabel*>("probeMark")->text(), QStringLiteral("第4"));
    QScrollBar* bar = table->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Scrolling to the bottom asks for the next page.
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 13, 20000);
    QCOMPARE(service().requestsTo(kProbePage).at(1).field("page_num"), QStringLiteral("1"));
    QTRY_VERIFY(bar->maximum() > 0);
    // Going back to the top first makes the next setValue a real change. A scroll bar set to its
    // current value emits nothing, so the bottom would not be seen again.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(table->loader()->isEnd(), 20000);
    QCOMPARE(service().requestsTo(kProbePage).at(2).field("page_num"), QStringLiteral("2"));
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // Past the end, a scroll to the bottom starts no request, so there are still 3 requests and 13
    // cards.
    QVERIFY(!table->loader()->isBusy());
    QCOMPARE(service().requestCountTo(kProbePage), 3);
    QCOMPARE(table->cards().size(), 13);
    // The cards stand in one column, in the order received, the last one 20 above the end.
    for (int i = 1; i < table->cards().size(); ++i)
        QVERIFY(table->cards().at(i)->y() > table->cards().at(i - 1)->geometry().bottom());
    QWidget* content = table->scrollArea()->widget();
    // The gap is measured as content height minus the last card's bottom minus 1, because
    // QRect::bottom() is top + height − 1.
    QCOMPARE(content->height() - table->cards().last()->geometry().bottom() - 1, ShareCardTable::kBottomGap);

    // A restart asks for page 0 again.
    table->restart();
    QVERIFY(service().waitForRequestsTo(kProbePage, 4, 20000));
    QCOMPARE(service().requestsTo(kProbePage).at(3).field("page_num"), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 10, 20000);
}

void TestShareCategoryPage::anEmptyOrShortFirstPageAsksNoMore()
{
    // An empty first page arrives 400 ms late. The loading text shows first, then the empty text,
    // and the loader is at its end, so loadMore sends nothing.
    service().on("POST", kProbePage, probeRows(0, 0, 400));
    ProbeTable* table = openTable();
    QVERIFY(!table->showsCards());
    QCOMPARE(table->emptyLabel()->text(), QStringLiteral("数据加载中"));
    QTRY_COMPARE_WITH_TIMEOUT(table->emptyLabel()->text(), QStringLiteral("这里空空如也..."), 20000);
    QVERIFY(table->emptyLabel()->isVisible());
    QVERIFY(table->loader()->isEnd());
    table->loader()->loadMore();
    QVERIFY(!table->loader()->isBusy());
    QCOMPARE(service().requestCountTo(kProbePage), 1);
    // The icon stands 200 below the top of the table.
    auto* icon = table->findChild<QLabel*>("shareEmptyIcon");
    QVERIFY(icon);
    QCOMPARE(icon->mapTo(table, QPoint(0, 0)).y(), ShareCardTable::kEmptyTop);

    // Two rows in a tall view cannot be scrolled: nothing more is asked for.
    service().on("POST", kProbePage, probeRows(1, 2));
    table->restart();
    QCOMPARE(table->emptyLabel()->text(), QStringLiteral("数据加载中"));
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    QCOMPARE(table->scrollArea()->verticalScrollBar()->maximum(), 0);
    QTest::qWait(300);
    QCOMPARE(service().requestCountTo(kProbePage), 2);
    QVERIFY(!table->loader()->isEnd());
}

void TestShareCategoryPage::aRestartShowsOnlyTheNewRows()
{
    // Category 1's page comes late, category 2's at once.
    service().onRequest("POST", kProbePage, [](const FakeRequest& r) {
        // Category 1's page arrives 2 s late and category 2's at once. The restart happens while
        // category 1's request is still out.
        return r.field("category_id") == u"1" ? probeRows(1, 3, 2000) : probeRows(50, 1);
    });
    m_window->resize(900, 600);
    auto* table = new ProbeTable;
    table->category = 1;
    table->setParent(m_window.get());
    table->setGeometry(m_window->rect());
    m_window->show();
    table->restart();
    QVERIFY(service().waitForRequestsTo(kProbePage, 1, 20000));
    table->category = 2;
    table->restart();
    QTRY_COMPARE_WITH_TIMEOUT(probeIds(table->loader()->rows()), QList<qint64>{50}, 20000);
    // The late reply is still in flight after the new rows are in. Once it lands, it is ignored:
    // the rows stay [50] with one card, and the next page to ask for is 1.
    QVERIFY(getApiDio().activeCalls() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(getApiDio().activeCalls(), 0, 20000);
    QCOMPARE(probeIds(table->loader()->rows()), QList<qint64>{50});
    QCOMPARE(table->cards().size(), 1);
    QCOMPARE(table->loader()->pageNumber(), 1);
}

void TestShareCategoryPage::aCardShowsItsRowAndReplacesItself()
{
    QJsonObject row = probeRow(4, QStringLiteral("static0407/cards/4.png"));
    // A title with a newline and markup, and a member whose name is null. The single-address
    // request is never answered within 3 s, so the picture stays waiting.
    row.insert("title", QStringLiteral("很长的标题\n第二行 & <b>粗</b>"));
    row.insert("member", QJsonObject{{"name", QJsonValue::Null}});
    service().on("POST", kProbePage, FakeReply::json(probeEnvelope(QJsonObject{{"list", QJsonArray{row, probeRow(5)}}})));
    service().on("POST", kProbeSingleAddress, FakeReply::noAnswer(3000));
    ProbeTable* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 2, 20000);
    auto* card = qobject_cast<ShareRowCard*>(table->cards().at(0));
    QVERIFY(card);
    QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(card->title(), row.value("title").toString());
    auto* title = card->findChild<QLabel*>("shareCardTitle");
    // Plain text, so the markup shows as written. The shown text has no newline, while title()
    // keeps the row's title unchanged.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QVERIFY(!title->text().contains('\n'));
    QCOMPARE(card->findChild<QLabel*>("shareCardSummary")->accessibleName(), QStringLiteral("第一行,第二行"));
    QCOMPARE(card->findChild<QLabel*>("shareCardTime")->text(), QStringLiteral("  ·  2分钟前"));
    QCOMPARE(card->countLabel("love_num")->text(), QStringLiteral("7"));
    QCOMPARE(card->countLabel("comment_num")->text(), QStringLiteral("2"));
    QVERIFY(!card->countLabel("download_num"));
    // A stored picture: 110 square, fetched from storage.
    auto* picture = qobject_cast<AwsImage*>(card->picture());
    QVERIFY(picture);
    QCOMPARE(picture->awsKey(), QStringLiteral("static0407/cards/4.png"));
    QCOMPARE(picture->size(), QSize(ShareRowCard::kPicture, ShareRowCard::kPicture));

    // A tap anywhere on the card.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 20, card->height() - 8));
    QCOMPARE(table->tapped, QList<qint64>{4});

    // A changed row takes the card's place; the loader keeps it.
    QJsonObject changed = table->loader()->rows().at(0);
    changed.insert("love_num", 8);
    // The card is rebuilt from the changed row in the same place, and the loader's row is updated
    // too. The card count stays 2.
    table->replaceRow(card, changed);
    QCOMPARE(table->loader()->rows().at(0).value("love_num").toInt(), 8);
    auto* fresh = qobject_cast<ShareRowCard*>(table->cards().at(0));
    QVERIFY(fresh != card);
    QCOMPARE(fresh->countLabel("love_num")->text(), QStringLiteral("8"));
    QCOMPARE(table->cards().size(), 2);
    // A card gone with a restart changes nothing.
    QPointer<QWidget> old = fresh;
    service().on("POST", kProbePage, probeRows(9, 1));
    table->restart();
    QTRY_COMPARE_WITH_TIMEOUT(probeIds(table->loader()->rows()), QList<qint64>{9}, 20000);
    QVERIFY(!old);
    // A card that a restart already deleted is now a null QPointer. Replacing it leaves the new
    // rows untouched.
    table->replaceRow(old, changed);
    QCOMPARE(probeIds(table->loader()->rows()), QList<qint64>{9});
}

void TestShareCategoryPage::aRowWithoutImageShowsTheLogoWithoutARequest()
{
    // Covers an empty string, null, a number and a missing key. Each gets the logo, sized like a
    // picture. The only request made is the page itself.
    QJsonArray list{probeRow(1, QString()), probeRow(2, QJsonValue::Null), probeRow(3, 42)};
    QJsonObject noKey = probeRow(4);
    noKey.remove("image");
    list.append(noKey);
    service().on("POST", kProbePage, FakeReply::json(probeEnvelope(QJsonObject{{"list", list}})));
    ProbeTable* table = openTable();
    QTRY_COMPARE_WITH_TIMEOUT(table->cards().size(), 4, 20000);
    for (QWidget* widget : table->cards()) {
        auto* card = qobject_cast<ShareRowCard*>(widget);
        QVERIFY(!qobject_cast<AwsImage*>(card->picture()));
        auto* logo = qobject_cast<QLabel*>(card->picture());
        QVERIFY(logo);
        QVERIFY(!logo->pixmap().isNull());
        QCOMPARE(logo->size(), QSize(ShareRowCard::kPicture, ShareRowCard::kPicture));
    }
    QTest::qWait(200);
    QCOMPARE(service().requestCountTo(kProbeSingleAddress), 0);
    QCOMPARE(service().requestCount(), 1);
}

// Only a path under addons_icon that names a shipped .png maps to its ":/assets/" resource. Every
// other form maps to an empty path.
void TestShareCategoryPage::categoryIcons_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("path");
    QTest::newRow("shipped") << "addons_icon/1.png" << ":/assets/addons_icon/1.png";
    QTest::newRow("missing") << "addons_icon/9.png" << "";
    QTest::newRow("not a picture") << "addons_icon/notes.txt" << "";
    QTest::newRow("folder") << "addons_icon" << "";
    // ":/x.png" is a test resource: the rule, not the lookup, keeps ".." out.
    QTest::newRow("parent") << "../x.png" << "";
    QTest::newRow("parent inside") << "addons_icon/../../x.png" << "";
    QTest::newRow("dot") << "./addons_icon/1.png" << "";
    QTest::newRow("absolute") << "/etc/x.png" << "";
    QTest::newRow("drive") << "C:x.png" << "";
    QTest::newRow("drive root") << "C:/x.png" << "";
    QTest::newRow("backslash") << "addons_icon\\1.png" << "";
    QTest::newRow("scheme") << "http://h/x.png" << "";
    QTest::newRow("resource scheme") << ":/x.png" << "";
    QTest::newRow("empty segment") << "addons_icon//1.png" << "";
    QTest::newRow("empty") << "" << "";
}

void TestShareCategoryPage::categoryIcons()
{
    QFETCH(QString, icon);
    QFETCH(QString, path);
    // The resource exists, so the "resource scheme" row can only come out empty because of the
    // rule itself.
    QVERIFY(QFileInfo::exists(":/x.png"));
    QCOMPARE(categoryIconPath(icon), path);

    // In the menu: the picture, or the name alone.
    QTemporaryDir outside;
    // The second category's icon is an absolute path in a temporary folder, which the menu never
    // shows as a picture.
    ShareCategoryPage* page = openPage(QJsonArray{QJsonObject{{"id", 31}, {"name", "界面"}, {"icon", icon}},
                                                  QJsonObject{{"id", 32}, {"name", "外面"}, {"icon", outside.filePath("x.png")}}});
    QTRY_VERIFY_WITH_TIMEOUT(page->categoriesLoaded(), 20000);
    const QList<PaneItem>& items = page->sideMenu()->items();
    // The All item followed by the two categories.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(1).title, QStringLiteral("界面"));
    QCOMPARE(items.at(1).picture, path);
    QCOMPARE(items.at(1).icon, QString());
    QCOMPARE(items.at(2).picture, QString());

    // A picture that ships for the first item is shown in place of the glyph.
    m_window = std::make_unique<QWidget>();
    m_allIcon = QStringLiteral("addons_icon/1.png");
    page = openPage(QJsonArray());
    QCOMPARE(page->sideMenu()->items().at(0).picture, QStringLiteral(":/assets/addons_icon/1.png"));
    QCOMPARE(page->sideMenu()->items().at(0).icon, QString());
}

void TestShareCategoryPage::theMenuWaitsForTheCategoriesAndMarksAll()
{
    // Five entries: the string id "33" and the bare number 7 are dropped, which leaves three
    // categories. With the All item first, the menu has four items.
    QJsonArray categories{QJsonObject{{"id", 31}, {"name", "界面"}, {"icon", "addons_icon/1.png"}},
                          QJsonObject{{"id", 32}, {"name", "团队 & 副本"}, {"icon", "c.png"}},
                          QJsonObject{{"id", "33"}, {"name", "坏的"}},
                          QJsonValue(7),
                          QJsonObject{{"id", 34}, {"name", "材质 & 皮肤 & 更多的名字"}}};
    // The category list arrives 600 ms late, so the loading text can be seen first.
    ShareCategoryPage* page = openPage(categoryReply(categories).delayed(600));
    QSignalSpy restarted(page, &ShareCategoryPage::restartRequested);
    QVERIFY(page->showsLoading());
    auto* loadingText = page->findChild<QLabel*>("shareCategoryLoadingText");
    QCOMPARE(loadingText->text(), QStringLiteral("正在加载中..."));
    QVERIFY(loadingText->isVisible());
    // Nothing restarts the table before the categories are in.
    page->restart();
    QCOMPARE(restarted.size(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(page->categoriesLoaded(), 20000);
    QVERIFY(!page->showsLoading());
    // Exactly one restart once the categories are in, including after the restart that was asked
    // for too early.
    QCOMPARE(restarted.size(), 1);
    const QList<PaneItem>& items = page->sideMenu()->items();
    // Entries without a whole-number id or a name are left out.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0).title, QStringLiteral("全部插件"));
    // Its picture does not ship: the glyph stands in.
    QCOMPARE(items.at(0).icon, QStringLiteral("puzzle"));
    QCOMPARE(items.at(0).picture, QString());
    QCOMPARE(items.at(1).title, QStringLiteral("界面"));
    QCOMPARE(items.at(2).title, QStringLiteral("团队 & 副本"));
    // A name cut short in the narrow menu can be read whole; one that fits needs no tip.
    QTRY_COMPARE(page->sideMenu()->itemWidget(3)->toolTip(), plainToolTip(QStringLiteral("材质 & 皮肤 & 更多的名字")));
    QCOMPARE(page->sideMenu()->itemWidget(1)->toolTip(), QString());
    QCOMPARE(page->sideMenu()->selectedIndex(), 0);
    QCOMPARE(page->sideMenu()->openPaneWidth(), ShareCategoryPage::kSideMenuWidth);
    QCOMPARE(page->sideMenu()->effectiveDisplayMode(), PaneDisplayMode::Open);
    QCOMPARE(page->categoryId(), 0);
    // Before any tap, mine is 2 and order is 3, the spec's starting order. That is why the order
    // button shows the title of value 3.
    QCOMPARE(page->mine(), 2);
    QCOMPARE(page->order(), 3);
    QCOMPARE(page->toolbar()->orderButton()->title(), QStringLiteral("更新时间排序"));
    QCOMPARE(page->toolbar()->searchBox()->placeholderText(), QStringLiteral("搜索插件"));
    QCOMPARE(page->toolbar()->publishButton()->text(), QStringLiteral("发布插件分享"));
    QCOMPARE(page->toolbar()->filterBar()->buttons().at(0)->text(), QStringLiteral("全部"));
    QCOMPARE(service().requestCountTo(kProbeCategories), 1);
}

void TestShareCategoryPage::tapsRestartTheTableAlsoOnTheMarkedItem()
{
    ShareCategoryPage* page = openPage(QJsonArray{QJsonObject{{"id", 31}, {"name", "界面"}, {"icon", "x.png"}},
                                                  QJsonObject{{"id", 32}, {"name", "任务"}, {"icon", "x.png"}}});
    QTRY_VERIFY_WITH_TIMEOUT(page->categoriesLoaded(), 20000);
    QSignalSpy restarted(page, &ShareCategoryPage::restartRequested);
    QList<qint64> seen;
    // Records the category id at each restart. Tapping the item that is already selected still
    // restarts.
    connect(page, &ShareCategoryPage::restartRequested, this, [&] { seen << page->categoryId(); });

    auto* second = qobject_cast<QAbstractButton*>(page->sideMenu()->itemWidget(2));
    QVERIFY(second);
    second->click();
    QCOMPARE(page->categoryId(), 32);
    QCOMPARE(page->sideMenu()->selectedIndex(), 2);
    second = qobject_cast<QAbstractButton*>(page->sideMenu()->itemWidget(2));
    second->click();
    qobject_cast<QAbstractButton*>(page->sideMenu()->itemWidget(0))->click();
    QCOMPARE(page->categoryId(), 0);
    QCOMPARE(page->sideMenu()->selectedIndex(), 0);
    QCOMPARE(seen, (QList<qint64>{32, 32, 0}));

    // The toolbar's values restart it too.
    MenuFlyout* menu = page->toolbar()->orderButton()->menuFlyout();
    menu->activate(menu->items().at(0));
    QCOMPARE(page->order(), 1);
    QCOMPARE(page->toolbar()->orderButton()->title(), QStringLiteral("总下载量排序"));
    page->toolbar()->searchBox()->setText(QStringLiteral("团"));
    // Three taps plus the order change make four restarts. Setting the search text alone adds
    // none.
    QCOMPARE(restarted.size(), 4);
    QTest::keyClick(page->toolbar()->searchBox(), Qt::Key_Return);
    QCOMPARE(page->searchText(), QStringLiteral("团"));
    page->toolbar()->searchBox()->clear();
    QCOMPARE(page->searchText(), QString());
    // Return restarts and clearing the box restarts, even without Return: six in all.
    QCOMPARE(restarted.size(), 6);
}

void TestShareCategoryPage::aFailedFetchIsAskedAgainWhenShownAgain()
{
    // Both hosts refuse, yet loading still ends, with only the All item and no loading text.
    m_hosts->fallback.on("POST", kProbeCategories, FakeReply::withStatus(500));
    ShareCategoryPage* page = openPage(FakeReply::withStatus(500));
    QTRY_VERIFY_WITH_TIMEOUT(page->categoriesLoaded(), 20000);
    QCOMPARE(page->sideMenu()->items().size(), 1);
    QCOMPARE(page->sideMenu()->items().at(0).title, QStringLiteral("全部插件"));
    QVERIFY(!page->showsLoading());

    QSignalSpy restarted(page, &ShareCategoryPage::restartRequested);
    const int asked = service().requestCountTo(kProbeCategories) + m_hosts->fallback.requestCountTo(kProbeCategories);
    service().on("POST", kProbeCategories,
                 FakeReply::json(probeEnvelope(QJsonArray{QJsonObject{{"id", 31}, {"name", "界面"}, {"icon", "x.png"}}})));
    // refresh asks for the categories again and restarts at once. The new category then appears,
    // and All stays selected.
    page->refresh();
    QCOMPARE(restarted.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->sideMenu()->items().size(), 2, 20000);
    QCOMPARE(page->sideMenu()->selectedIndex(), 0);
    // Once in, they are not asked again.
    page->refresh();
    QTest::qWait(200);
    // Once the categories are in, a further refresh sends no new request, so the count is exactly
    // one more than before.
    QCOMPARE(service().requestCountTo(kProbeCategories) + m_hosts->fallback.requestCountTo(kProbeCategories), asked + 1);
}

void TestShareCategoryPage::signInChangesPublishAndTheStripRestart()
{
    ShareCategoryPage* page = openPage(QJsonArray{QJsonObject{{"id", 31}, {"name", "界面"}, {"icon", "x.png"}}});
    QTRY_VERIFY_WITH_TIMEOUT(page->categoriesLoaded(), 20000);
    QSignalSpy restarted(page, &ShareCategoryPage::restartRequested);
    QSignalSpy publish(page, &ShareCategoryPage::publishRequested);

    // Signed out: no publish, an inert second item.
    page->toolbar()->publishButton()->click();
    QCOMPARE(noticeTexts(*m_errors), QStringList{"请先登录"});
    QCOMPARE(publish.size(), 0);
    QVERIFY(!page->toolbar()->filterBar()->buttons().at(1)->isEnabled());

    // Signing in restarts once. Choosing the second filter sets mine to 1, and signing out puts it
    // back to 2. Each of these restarts.
    signIn(this, 5);
    QCOMPARE(restarted.size(), 1);
    page->toolbar()->filterBar()->buttons().at(1)->click();
    QCOMPARE(page->mine(), 1);
    QCOMPARE(restarted.size(), 2);
    signOut(this);
    QCOMPARE(page->mine(), 2);
    QCOMPARE(restarted.size(), 3);

    signIn(this, 5);
    page->toolbar()->publishButton()->click();
    QCOMPARE(publish.size(), 1);
    page->toolbar()->searchBox()->setText(QStringLiteral("团队"));
    QTest::keyClick(page->toolbar()->searchBox(), Qt::Key_Return);
    const int before = restarted.size();
    // After a publish, the success notice shows and mine becomes 1. The page's search text is
    // cleared while the box still shows what was typed. All of this costs one restart.
    page->published();
    QCOMPARE(noticeTexts(*m_successes), QStringList{"上传成功"});
    QCOMPARE(page->mine(), 1);
    QCOMPARE(page->searchText(), QString());
    QCOMPARE(page->toolbar()->searchBox()->text(), QStringLiteral("团队"));
    QCOMPARE(restarted.size(), before + 1);

    // The strip's room reaches the page a moment later: one restart, once it has.
    slideNotifier().close();
    QCOMPARE(restarted.size(), before + 1);
    QTRY_COMPARE(restarted.size(), before + 2);
    QTest::qWait(ShareCategoryPage::kResizeSettleMs * 2);
    QCOMPARE(restarted.size(), before + 2);
}

void TestShareCategoryPage::aSettledResizeRestartsOnce()
{
    ShareCategoryPage* page = openPage(QJsonArray());
    QTRY_VERIFY_WITH_TIMEOUT(page->categoriesLoaded(), 20000);
    QSignalSpy restarted(page, &ShareCategoryPage::restartRequested);
    // Ten quick resizes, 10 px apart, settle into a single restart.
    for (int w = 1000; w < 1100; w += 10)
        page->resize(w, 700);
    QTRY_COMPARE(restarted.size(), 1);
    QTest::qWait(ShareCategoryPage::kResizeSettleMs * 2);
    QCOMPARE(restarted.size(), 1);

    // Out of sight (another section shown) it asks nothing; shown again it starts over.
    page->hide();
    page->resize(900, 600);
    slideNotifier().close();
    QTest::qWait(ShareCategoryPage::kResizeSettleMs * 2);
    QCOMPARE(restarted.size(), 1);
    page->show();
    page->refresh();
    QCOMPARE(restarted.size(), 2);
}

QTEST_MAIN(TestShareCategoryPage)
#include "tst_share_category_page.moc"
