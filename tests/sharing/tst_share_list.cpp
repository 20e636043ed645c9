// The configuration share list against a fake service: what a page asks for, the paging,
// replies that belong to an earlier filter, the sign-out, a publish and a saved edit, and
// the grid's columns and cards.

#include "core/account/backup_list_mark.h"
#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"
#include "sharing/add_dialog.h"
#include "sharing/add_dialog_tab_bar.h"
#include "sharing/info_dialog.h"
#include "sharing/picture_grid.h"
#include "sharing/share_detail_frame.h"
#include "sharing/share_list.h"
#include "sharing/share_page_loader.h"
#include "sharing/update_dialog.h"
#include "support/share_record.h"
#include "support/signed_in.h"
#include "support/test_images.h"
#include "support/two_hosts.h"
#include "ui/buttons.h"
#include "ui/cached_image.h"
#include "ui/combo_box.h"
#include "ui/command_bar.h"
#include "ui/drop_down_button.h"
#include "ui/file_pickers.h"
#include "ui/member_name.h"
#include "ui/menu_flyout.h"
#include "ui/quill_edit.h"
#include "ui/text_box.h"

#include <QAction>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Paths the fake service answers: kPage serves everyone's shares and kPageMy the signed-in
// member's own, as the tests below expect.
const QString kPage = QStringLiteral("/api/share/page");
const QString kPageMy = QStringLiteral("/api/share/page_my");
const QString kBackups = QStringLiteral("/api/backup/list");
const QString kListSave = QStringLiteral("/api/share/save");
const QString kListUpdate1 = QStringLiteral("/api/share/update1");

// avatar defaults to null, which the card shows as a placeholder instead of a CachedImage; time
// set 7200 seconds back gives the "2小时前" label checked later.
QJsonObject shareRow(int id, const QJsonValue& avatar = QJsonValue::Null)
{
    return QJsonObject{{"id", id},
                       {"image", storedKey(QStringLiteral("card%1.jpg").arg(id))},
                       {"title", QStringLiteral("配置 %1").arg(id)},
                       {"member", QJsonObject{{"id", 5}, {"name", "作者"}, {"homepage_url", ""}, {"avatar", avatar}}},
                       {"time", QDateTime::currentSecsSinceEpoch() - 7200},
                       {"download_num", 12},
                       {"love_num", 3},
                       {"comment_num", 4}};
}

// Builds one page with ids first to first+count-1, e.g. rows(31, 5) gives 31..35; count 0 gives an
// empty list, which the loader takes as the end.
FakeReply rows(int first, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(shareRow(first + i));
    return FakeReply::json(envelope(QJsonObject{{"list", list}}));
}

// Ids read with toInteger so they compare directly against QList<qint64>.
QList<qint64> idsOf(const QList<QJsonObject>& list)
{
    QList<qint64> ids;
    for (const QJsonObject& row : list)
        ids << row.value("id").toInteger();
    return ids;
}

// Field names in the order they were sent, so the form's field order itself can be asserted.
QStringList names(const FakeRequest& request)
{
    QStringList list;
    for (const auto& field : request.fields)
        list << field.first;
    return list;
}

// First argument of every notified emission, in order, as a string list.
QStringList listTexts(const QSignalSpy& spy)
{
    QStringList list;
    for (const QList<QVariant>& args : spy)
        list << args.value(0).toString();
    return list;
}

// Single-file and folder picks answer empty at once; a multi-file pick answers with path, which
// the publish test sets just before clicking the picture tile.
struct OnePicture : FilePickers {
    QString path;
    void openFile(QWidget*, const FileTypeGroup&, PickHandler done) override { done({}); }
    void openFolder(QWidget*, const QString&, PickHandler done) override { done({}); }
    void openFiles(QWidget*, const FileTypeGroup&, MultiPickHandler done) override { done({path}); }
};

} // namespace

class TestShareList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aPageAsksWithTheFilterOrderAndSearch();
    void anEmptyFirstPageShowsItsTextAndAsksNoMore();
    void scrollingToTheEndAsksForTheNextPage();
    void aReplyFromBeforeAReloadIsDropped();
    void aFailedPageAddsNothingAndIsAskedAgain_data();
    void aFailedPageAddsNothingAndIsAskedAgain();
    void signingOutOnOwnSharesReloadsAllShares();
    void aPublishShowsOwnSharesWithAnEmptySearch();
    void aSavedEditReloadsTheList();
    void columnsFollowTheWindowWidth_data();
    void columnsFollowTheWindowWidth();
    void cardsShowTheirRowAndOpenTheDetail();

private:
    FakeService& service() { return m_hosts->primary; }
    share::ShareList* open(int width = 1200, int height = 800);

    // Recreated per test in init and reset last in cleanup, after the network clients are idle.
    std::unique_ptr<TwoHosts> m_hosts;
    // Parent of the list under test; destroying it in cleanup takes the list and any open dialog
    // with it.
    std::unique_ptr<QWidget> m_window;
    // Spies on the error and success notices, created per test so notices never count across
    // tests.
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_successes;
    // Holds the picture file the publish test writes for the picker stub.
    QTemporaryDir m_dir;
    OnePicture m_pickers;
};

void TestShareList::initTestCase()
{
    // Installed once for the run; m_pickers is a member and outlives every test.
    setFilePickers(&m_pickers);
}

void TestShareList::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    service().enableStorage(kStorePath);
    service().enableStorage(kBucketPath);
    // Empties the image cache directory so no card shows a picture cached by an earlier test, then
    // re-creates image_cache under the temp directory.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
    m_window = std::make_unique<QWidget>();
    m_errors = std::make_unique<QSignalSpy>(&errAlert(), &Notice::notified);
    m_successes = std::make_unique<QSignalSpy>(&successAlert(), &Notice::notified);
}

void TestShareList::cleanup()
{
    // Order matters: sign out, destroy the window, then wait until API and download clients have
    // no active calls, and only then drop the fake hosts.
    signOut(this);
    m_window.reset();
    QTRY_COMPARE(getApiDio().activeCalls(), 0);
    QTRY_COMPARE(getDownloadDio().activeCalls(), 0);
    m_errors.reset();
    m_successes.reset();
    m_hosts.reset();
}

// The list is parented to the window and fills it; returns nullptr when the window never gets
// exposed.
share::ShareList* TestShareList::open(int width, int height)
{
    m_window->resize(width, height);
    auto* list = new share::ShareList(m_window.get());
    list->setGeometry(m_window->rect());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return list;
}

void TestShareList::aPageAsksWithTheFilterOrderAndSearch()
{
    service().on("POST", kPage, rows(1, 2));
    service().on("POST", kPageMy, rows(50, 1));
    share::ShareList* list = open();
    QVERIFY(service().waitForRequestsTo(kPage, 1, 20000));
    FakeRequest first = service().requestsTo(kPage).at(0);
    // A page request sends no1, client_version_id, my, ss, orderBy, page_num, page_size in that
    // order; the first asks for everyone's shares (my 2), no search, orderBy 1, page 0 of 30.
    QCOMPARE(names(first), (QStringList{"no1", "client_version_id", "my", "ss", "orderBy", "page_num", "page_size"}));
    QCOMPARE(first.field("no1"), QStringLiteral("1"));
    QCOMPARE(first.field("client_version_id"), QString::number(currentClientVersionType()));
    QCOMPARE(first.field("my"), QStringLiteral("2"));
    QCOMPARE(first.field("ss"), QString());
    QCOMPARE(first.field("orderBy"), QStringLiteral("1"));
    QCOMPARE(first.field("page_num"), QStringLiteral("0"));
    QCOMPARE(first.field("page_size"), QStringLiteral("30"));
    QTRY_COMPARE(list->cards().size(), 2);

    // Signed out, the second place holds an inert item.
    QToolButton* own = list->filterBar()->buttons().value(1);
    QVERIFY(own);
    QCOMPARE(own->text(), QString());
    QVERIFY(!own->isEnabled());

    // Signing in rebuilds the filter bar, so the second button is looked up again.
    signIn(this, 5);
    own = list->filterBar()->buttons().value(1);
    QCOMPARE(own->text(), QStringLiteral("我发布的"));
    QVERIFY(own->isEnabled());
    // The first button carries a colour in its style sheet, marking it as the selected filter.
    QVERIFY(list->filterBar()->buttons().at(0)->styleSheet().contains(QStringLiteral("color")));
    // Choosing own shares switches to kPageMy with my 1 and starts again at page 0.
    own->click();
    QVERIFY(service().waitForRequestsTo(kPageMy, 1, 20000));
    const FakeRequest mine = service().requestsTo(kPageMy).at(0);
    QCOMPARE(mine.field("my"), QStringLiteral("1"));
    QCOMPARE(mine.field("page_num"), QStringLiteral("0"));
    QCOMPARE(mine.field("no1"), QStringLiteral("1"));
    QTRY_COMPARE(idsOf(list->loader()->rows()), QList<qint64>{50});

    // The order drop-down: caption and request follow the entry.
    MenuFlyout* menu = list->orderButton()->menuFlyout();
    // The first entry's caption belongs to orderBy 1; activating the second entry changes the
    // caption and reloads with orderBy 3.
    QCOMPARE(list->orderButton()->title(), QStringLiteral("总下载量排序"));
    QCOMPARE(menu->items().size(), 2);
    menu->activate(menu->items().at(1));
    QCOMPARE(list->orderButton()->title(), QStringLiteral("更新时间排序"));
    QVERIFY(service().waitForRequestsTo(kPageMy, 2, 20000));
    QCOMPARE(service().requestsTo(kPageMy).at(1).field("orderBy"), QStringLiteral("3"));

    // Typing stores the text, submitting reloads; emptying the box reloads at once.
    QTRY_VERIFY(!list->loader()->isBusy());
    QCOMPARE(list->searchBox()->placeholderText(), QStringLiteral("搜索插件"));
    list->searchBox()->setText(QStringLiteral("团队"));
    // setText alone stores the search text but starts no load; only Return submits it as ss.
    QVERIFY(!list->loader()->isBusy());
    QCOMPARE(list->searchText(), QStringLiteral("团队"));
    QTest::keyClick(list->searchBox(), Qt::Key_Return);
    QVERIFY(service().waitForRequestsTo(kPageMy, 3, 20000));
    QCOMPARE(service().requestsTo(kPageMy).at(2).field("ss"), QStringLiteral("团队"));
    QTRY_VERIFY(!list->loader()->isBusy());
    // Clearing the box reloads with an empty ss at once, without Return.
    list->searchBox()->clear();
    QVERIFY(service().waitForRequestsTo(kPageMy, 4, 20000));
    QCOMPARE(service().requestsTo(kPageMy).at(3).field("ss"), QString());
}

void TestShareList::anEmptyFirstPageShowsItsTextAndAsksNoMore()
{
    // Delayed 400 ms so the loading text can be checked before the empty page arrives.
    service().on("POST", kPage, rows(1, 0).delayed(400));
    share::ShareList* list = open();
    QVERIFY(!list->showsGrid());
    QCOMPARE(list->emptyLabel()->text(), QStringLiteral("数据加载中"));
    QVERIFY(list->emptyLabel()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(list->emptyLabel()->text(), QStringLiteral("这里空空空空如也~ 欢迎您上传配置"), 20000);
    // An empty first page marks the end; a later loadMore neither turns busy nor sends a request,
    // so the count stays 1.
    QVERIFY(list->loader()->isEnd());
    QVERIFY(!list->showsGrid());
    list->loader()->loadMore();
    QVERIFY(!list->loader()->isBusy());
    QCOMPARE(service().requestCountTo(kPage), 1);
}

void TestShareList::scrollingToTheEndAsksForTheNextPage()
{
    // Page 0 returns a full page of 30, page 1 returns 5, any later page is empty.
    service().onRequest("POST", kPage, [](const FakeRequest& r) {
        const int page = r.field("page_num").toInt();
        return page == 0 ? rows(1, 30) : page == 1 ? rows(31, 5) : rows(0, 0);
    });
    share::ShareList* list = open();
    QTRY_COMPARE_WITH_TIMEOUT(list->cards().size(), 30, 20000);
    QVERIFY(list->showsGrid());
    // pageNumber counts pages received, 1 after the first, and is the page_num the next request
    // sends.
    QCOMPARE(list->loader()->pageNumber(), 1);
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    // 30 cards must overflow the 800-pixel window, otherwise scrolling to the end could not ask
    // for more.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(list->cards().size(), 35, 20000);
    QCOMPARE(service().requestsTo(kPage).at(1).field("page_num"), QStringLiteral("1"));
    // Scrolling back to 0 and to the end again re-crosses the threshold; the short page of 5 did
    // not end the list, only the empty page 2 does.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(list->loader()->isEnd(), 20000);
    QCOMPARE(service().requestsTo(kPage).at(2).field("page_num"), QStringLiteral("2"));
    // After the empty page the end of the grid asks for nothing more.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QVERIFY(!list->loader()->isBusy());
    QCOMPARE(service().requestCountTo(kPage), 3);
    QCOMPARE(list->cards().size(), 35);
}

void TestShareList::aReplyFromBeforeAReloadIsDropped()
{
    // The first order's page comes late; the second order's at once.
    service().onRequest("POST", kPage, [](const FakeRequest& r) {
        // The orderBy 1 page answers after 2500 ms, any other order answers at once with the
        // single row 7.
        return r.field("orderBy") == u"1" ? rows(1, 2).delayed(2500) : rows(7, 1);
    });
    share::ShareList* list = open();
    QVERIFY(service().waitForRequestsTo(kPage, 1, 20000));
    // Changing the order asks page 0 again while the first request is still under way.
    list->setOrder(3);
    // Asked at once, not held back by the request under way, and shown while that one is
    // still out.
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(list->loader()->rows()), QList<qint64>{7}, 20000);
    QVERIFY(getApiDio().activeCalls() > 0);
    QCOMPARE(service().requestsTo(kPage).at(1).field("orderBy"), QStringLiteral("3"));
    // Once the late reply has arrived the rows are still only 7, so the stale page was discarded
    // without touching the page number or the end flag.
    QTRY_COMPARE_WITH_TIMEOUT(getApiDio().activeCalls(), 0, 20000);
    QCOMPARE(idsOf(list->loader()->rows()), QList<qint64>{7});
    QCOMPARE(list->cards().size(), 1);
    QCOMPARE(list->loader()->pageNumber(), 1);
    QVERIFY(!list->loader()->isEnd());
}

void TestShareList::aFailedPageAddsNothingAndIsAskedAgain_data()
{
    QTest::addColumn<FakeReply>("reply");
    // A string code makes the envelope unreadable; drop gives no reply at all.
    QTest::newRow("unreadable") << FakeReply::json(QByteArray("{\"code\": \"x\"}"));
    QTest::newRow("dropped") << FakeReply::drop();
}

void TestShareList::aFailedPageAddsNothingAndIsAskedAgain()
{
    QFETCH(FakeReply, reply);
    service().on("POST", kPage, reply);
    // Both hosts answer alike, so the outcome does not depend on which one the client reaches.
    m_hosts->fallback.on("POST", kPage, reply);
    share::ShareList* list = open();
    QTRY_VERIFY_WITH_TIMEOUT(list->loader()->hasAnswered(), 20000);
    QVERIFY(list->loader()->rows().isEmpty());
    QVERIFY(!list->loader()->isEnd());
    QVERIFY(!list->loader()->isBusy());
    // A failed page leaves pageNumber at 0, so the next loadMore asks for page 0 again.
    QCOMPARE(list->loader()->pageNumber(), 0);
    // The next scroll to the end asks for the same page again.
    service().on("POST", kPage, rows(1, 2));
    m_hosts->fallback.on("POST", kPage, rows(1, 2));
    list->loader()->loadMore();
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(list->loader()->rows()), (QList<qint64>{1, 2}), 20000);
    QCOMPARE(list->loader()->pageNumber(), 1);
}

void TestShareList::signingOutOnOwnSharesReloadsAllShares()
{
    service().on("POST", kPage, rows(1, 2));
    service().on("POST", kPageMy, rows(50, 1));
    // Signed in before the list opens, so the own-shares button is enabled from the start.
    signIn(this, 5);
    share::ShareList* list = open();
    QVERIFY(service().waitForRequestsTo(kPage, 1, 20000));
    list->filterBar()->buttons().at(1)->click();
    // mine is 1 while own shares are shown and 2 for everyone's.
    QCOMPARE(list->mine(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(list->loader()->rows()), QList<qint64>{50}, 20000);

    // Signing out while on own shares switches back to everyone's and reloads kPage with my 2.
    signOut(this);
    QCOMPARE(list->mine(), 2);
    QVERIFY(service().waitForRequestsTo(kPage, 2, 20000));
    QCOMPARE(service().requestsTo(kPage).at(1).field("my"), QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(list->loader()->rows()), (QList<qint64>{1, 2}), 20000);
    QVERIFY(!list->filterBar()->buttons().at(1)->isEnabled());

    // On everyone's shares a sign-out only redraws.
    signIn(this, 5);
    QVERIFY(list->filterBar()->buttons().at(1)->isEnabled());
    signOut(this);
    // Counts unchanged: nothing was loaded because the filter already showed everyone's shares.
    QVERIFY(!list->loader()->isBusy());
    QCOMPARE(service().requestCountTo(kPage), 2);
    QCOMPARE(service().requestCountTo(kPageMy), 1);
    QVERIFY(!list->filterBar()->buttons().at(1)->isEnabled());
}

void TestShareList::aPublishShowsOwnSharesWithAnEmptySearch()
{
    service().on("POST", kPage, rows(1, 2));
    service().on("POST", kPageMy, rows(50, 1));
    share::ShareList* list = open(1280, 960);
    QVERIFY(service().waitForRequestsTo(kPage, 1, 20000));

    // Signed out, publishing only raises the sign-in notice and opens no dialog.
    list->publishButton()->click();
    QCOMPARE(listTexts(*m_errors), QStringList{"请先登录"});
    QVERIFY(!m_window->findChild<share::AddDialog*>());

    const int type = currentClientVersionType();
    // One backup of the current client type holding one add-on entry; the dialog's combo picks it
    // as its first item.
    service().on("POST", kBackups, FakeReply::json(envelope(QJsonArray{QJsonObject{
        {"id", 11}, {"name", "团队副本"}, {"client_version_id", type},
        {"infos", QJsonArray{QJsonObject{{"id", 101}, {"type", 1}, {"name", "DBM"}}}}}})));
    service().onRequest("POST", kUploadSign, signEveryUpload(service().baseUrl()));
    service().on("POST", kListSave, FakeReply::json(envelope(QJsonValue())));
    setBackupListDirty(true);
    signIn(this, 5);
    // A submitted search "团队" is in place before the publish, so the test can see the publish
    // clear it.
    list->searchBox()->setText(QStringLiteral("团队"));
    QTest::keyClick(list->searchBox(), Qt::Key_Return);
    QVERIFY(service().waitForRequestsTo(kPage, 2, 20000));

    list->publishButton()->click();
    auto* dialog = m_window->findChild<share::AddDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isLoaded(), 20000);
    ComboBox* box = dialog->backupBox();
    box->click();
    QTRY_VERIFY(box->popup()->isOpen());
    box->popup()->activate(box->popup()->items().at(0));
    QVERIFY(dialog->contentPicker());
    dialog->contentPicker()->ticks(share::AddDialogTabBar::Addons).at(0)->click();
    // A 64x48 red PNG is written into the temp directory and returned by openFiles when the pick
    // tile is clicked.
    m_pickers.path = m_dir.filePath(QStringLiteral("shot.png"));
    QFile picture(m_pickers.path);
    QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(pngBytes(64, 48, Qt::red)) > 0);
    picture.close();
    dialog->pictureGrid()->pickTile()->click();
    dialog->titleEdit()->setText(QStringLiteral("团队副本的界面配置"));
    dialog->publishButton()->click();

    // After the success notice the list shows own shares, the stored search text is empty while
    // the box still reads "团队", and the own page is asked with an empty ss.
    QTRY_VERIFY_WITH_TIMEOUT(listTexts(*m_successes).contains(QStringLiteral("上传成功")), 20000);
    QCOMPARE(list->mine(), 1);
    QCOMPARE(list->searchText(), QString());
    QCOMPARE(list->searchBox()->text(), QStringLiteral("团队"));
    QVERIFY(service().waitForRequestsTo(kPageMy, 1, 20000));
    QCOMPARE(service().requestsTo(kPageMy).at(0).field("ss"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(list->loader()->rows()), QList<qint64>{50}, 20000);
}

void TestShareList::aSavedEditReloadsTheList()
{
    writeCached(storedKey("p0.jpg"), Qt::red);
    QJsonObject stored = shareRecord({storedKey("p0.jpg")}, {});
    stored.insert("title", "五个字标题");
    stored.insert("share_type", 1);
    stored.insert("member", QJsonObject{{"id", 5}, {"name", "作者"}});
    stored.insert("member_id", 5);
    stored.insert("time", QDateTime::currentSecsSinceEpoch());
    stored.insert("infos", QJsonArray());
    // The detail dialog reads the share info, the like check and the comment page; the edit dialog
    // reads the backups and saves through update1.
    service().on("POST", kShareInfo, FakeReply::json(envelope(stored)));
    service().on("POST", QStringLiteral("/api/share/love_check"), FakeReply::json(envelope(QJsonObject{{"num", 0}})));
    service().on("POST", QStringLiteral("/api/comment/page"), FakeReply::json(envelope(QJsonObject{{"list", QJsonArray()}})));
    service().on("POST", kBackups, FakeReply::json(envelope(QJsonArray())));
    service().on("POST", kListUpdate1, FakeReply::json(envelope(QJsonValue())));
    service().on("POST", kPage, rows(42, 1));
    service().on("POST", kPageMy, rows(42, 1));
    setBackupListDirty(true);
    // Signed in as member 5, the same member_id as the record; the test expects the detail to
    // offer an edit button.
    signIn(this, 5);
    share::ShareList* list = open();
    QTRY_COMPARE_WITH_TIMEOUT(list->cards().size(), 1, 20000);

    QTest::mouseClick(list->cards().at(0), Qt::LeftButton);
    QPointer<share::InfoDialog> detail = m_window->findChild<share::InfoDialog*>();
    QVERIFY(detail);
    QTRY_VERIFY_WITH_TIMEOUT(detail->isLoaded(), 20000);
    QVERIFY(detail->frame()->editButton());
    detail->frame()->editButton()->click();
    // QPointer turns null once the detail dialog is deleted after the edit dialog takes over.
    QTRY_VERIFY(!detail);
    // Nothing reloads before the edit is saved.
    QCOMPARE(service().requestCountTo(kPageMy), 0);
    auto* edit = m_window->findChild<share::UpdateDialog*>();
    QVERIFY(edit);
    QTRY_VERIFY_WITH_TIMEOUT(edit->isLoaded(), 20000);
    // Saving sends update1 and then reloads own shares from page 0.
    edit->detailsButton()->click();
    QVERIFY(service().waitForRequestsTo(kListUpdate1, 1, 20000));
    QVERIFY(service().waitForRequestsTo(kPageMy, 1, 20000));
    QCOMPARE(list->mine(), 1);
    QCOMPARE(service().requestsTo(kPageMy).at(0).field("page_num"), QStringLiteral("0"));
}

void TestShareList::columnsFollowTheWindowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // Widths 1200, 1500 and 400 map to 3, 4 and 1 columns.
    QTest::newRow("1200") << 1200 << 3;
    QTest::newRow("1500") << 1500 << 4;
    QTest::newRow("narrow") << 400 << 1;
}

void TestShareList::columnsFollowTheWindowWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    // The column count is checked on the pure function first and then on the laid-out list.
    QCOMPARE(share::calculateCrossAxisCount(width).columns, columns);
    service().on("POST", kPage, rows(1, 6));
    share::ShareList* list = open(width, 800);
    QTRY_COMPARE_WITH_TIMEOUT(list->cards().size(), 6, 20000);
    QCOMPARE(list->columnCount(), columns);
    // The first row holds `columns` cards side by side, 22 apart, each 1.17 as wide as high.
    const QList<QWidget*> cards = list->cards();
    for (int i = 0; i < columns; ++i) {
        QCOMPARE(cards.at(i)->y(), cards.at(0)->y());
        QVERIFY(qAbs(cards.at(i)->width() / double(cards.at(i)->height()) - share::ShareList::kTileRatio) < 0.02);
        if (i > 0)
            QVERIFY(qAbs(cards.at(i)->x() - cards.at(i - 1)->geometry().right() - 1 - share::ShareList::kGap) <= 1);
    }
    // With fewer than 6 columns the 6 cards wrap, so the card after the first row sits lower.
    if (columns < 6)
        QVERIFY(cards.at(columns)->y() > cards.at(0)->y());
    QCOMPARE(cards.at(0)->x(), share::ShareList::kMargin);
}

void TestShareList::cardsShowTheirRowAndOpenTheDetail()
{
    // The service config is loaded first so the list's bottom strip shows its share_bottom_msg.
    service().on("GET", "/api/index/get_config",
                 FakeReply::json(envelope(QJsonObject{{"share_bottom_msg", QStringLiteral("底部 <b>提示</b>")}})));
    std::optional<bool> loaded;
    loadServiceConfig(this, [&loaded](bool ok) { loaded = ok; });
    QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), 20000);
    QVERIFY(*loaded);

    service().on("POST", kPage, FakeReply::json(envelope(QJsonObject{
        {"list", QJsonArray{shareRow(1), shareRow(2, service().baseUrl() + "/static/a.png")}}})));
    service().on(QStringLiteral("/static/a.png"), FakeReply::bytes(pngBytes(8, 8, Qt::blue), "image/png"));
    // Share info does not answer for 3000 ms; the test only needs the request to be sent and the
    // dialog to exist.
    service().on("POST", kShareInfo, FakeReply::noAnswer(3000));
    share::ShareList* list = open();
    QTRY_COMPARE_WITH_TIMEOUT(list->cards().size(), 2, 20000);
    QWidget* card = list->cards().at(0);
    QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
    // No avatar: the placeholder; with one, the network picture.
    QVERIFY(!qobject_cast<CachedImage*>(card->findChild<QWidget*>("shareCardAvatar")));
    QVERIFY(qobject_cast<CachedImage*>(list->cards().at(1)->findChild<QWidget*>("shareCardAvatar")));
    QCOMPARE(card->findChild<QLabel*>("shareCardTitle")->accessibleName(), QStringLiteral("配置 1"));
    QCOMPARE(card->findChild<MemberName*>("shareCardAuthor")->text(), QStringLiteral("作者"));
    QCOMPARE(card->findChild<MemberName*>("shareCardAuthor")->fontSize(), 12.0);
    // Posted 7200 seconds ago, so the time reads two hours, after a separator.
    QCOMPARE(card->findChild<QLabel*>("shareCardTime")->text(), QStringLiteral("  ·  2小时前"));
    QCOMPARE(card->findChild<QLabel*>("shareCardDownloads")->text(), QStringLiteral("总安装量: 12"));
    QCOMPARE(card->findChild<QLabel*>("shareCardLoves")->text(), QStringLiteral("3"));
    QCOMPARE(card->findChild<QLabel*>("shareCardComments")->text(), QStringLiteral("4"));
    QCOMPARE(list->bottomStrip()->text(), QStringLiteral("底部 <b>提示</b>"));
    // The strip shows the markup as plain text, at the fixed strip height, below the cards.
    QCOMPARE(list->bottomStrip()->textFormat(), Qt::PlainText);
    QCOMPARE(list->bottomStrip()->height(), share::ShareList::kStripHeight);
    QVERIFY(list->bottomStrip()->y() > card->geometry().bottom());

    // A tap anywhere on the card opens the detail of its share.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 10));
    QVERIFY(service().waitForRequestsTo(kShareInfo, 1, 20000));
    // The request carries share_id 1, the id of the first card's row.
    QCOMPARE(service().requestsTo(kShareInfo).at(0).field("share_id"), QStringLiteral("1"));
    QVERIFY(m_window->findChild<share::InfoDialog*>());
}

QTEST_MAIN(TestShareList)
#include "tst_share_list.moc"
