// The local add-ons page: rows and their texts, filter and sort, deletes, refresh and the
// update from a share, against a fake service and a game folder built in a temporary folder.

#include "../core/gamedata_wait.h"
#include "../launch/launch_fixture.h"

#include "core/files/native_names.h"
#include "core/files/paths.h"
#include "core/gamedata/addons.h"
#include "core/gamedata/addons_cache.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/notifier.h"
#include "core/settings/store.h"
#include "customize/know_addons.h"
#include "customize/know_addons_data.h"
#include "customize/local_addons.h"
#include "support/console_capture.h"
#include "support/fake_service.h"
#include "support/game_folder.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/aws_image.h"
#include "ui/menu_flyout.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Version-check path of the fake service; requestCountTo on it counts how often the page asked
// about local shares.
const QString kCheckPath = QStringLiteral("/api/share2/check_version");
// Share-details path, asked only when an update starts.
const QString kInfoPath = QStringLiteral("/api/share2/info");
// A fixed now in seconds; the status text takes it in milliseconds.
constexpr qint64 kNowSecs = 1'700'000'000;

// Wraps content in the reply shape the fake service returns: code (200 unless given), an empty msg
// and content.
QByteArray envelope(const QJsonValue& content, int code = 200)
{
    return QJsonDocument(QJsonObject{{"code", code}, {"msg", ""}, {"content", content}}).toJson();
}

QString delta(const QString& text)
{
    // A compact one-insert JSON array with a trailing newline; for example "a" becomes
    // [{"insert":"a\n"}].
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"insert", text + "\n"}}}).toJson(QJsonDocument::Compact));
}

QJsonObject share(qint64 id, const QString& title, qint64 time, const QString& image = {})
{
    // A share record whose description is built from its title, with member Ann and a download
    // count of 3, which a successful update raises to 4.
    return QJsonObject{{"id", id},
                       {"title", title},
                       {"time", time},
                       {"image", image},
                       {"delta_json", delta(QStringLiteral("说明 ") + title)},
                       {"member", QJsonObject{{"name", QStringLiteral("Ann")}}},
                       {"download_num", 3}};
}

// A bare record for the filter test; the title defaults to the folder name, and primary false
// marks a folder that does not become a row.
AddonsRef make(const QString& dirname, const QString& title = {}, bool primary = true)
{
    auto r = std::make_shared<Addons>();
    r->dirname = dirname;
    r->title = title.isEmpty() ? dirname : title;
    r->primary = primary;
    return r;
}

QStringList dirnames(const AddonsList& list)
{
    QStringList out;
    for (const AddonsRef& r : list)
        out << r->dirname;
    return out;
}

// Only primary records, in list order; these are the folders that become rows.
QStringList primaryDirnames(const AddonsList& list)
{
    QStringList out;
    for (const AddonsRef& r : list) {
        if (r->primary)
            out << r->dirname;
    }
    return out;
}

// The game folder, the service and the page of one test.
struct Fixture {
    // Fake service hosts; tests set replies on the primary one and count its requests.
    TwoHosts hosts;
    // A game folder in a temporary folder, with helpers for add-ons, textures and share markers.
    GameFolder game;
    // Owns the window; the page is parented to it through the layout, so page is never deleted on
    // its own.
    std::unique_ptr<QWidget> window;
    LocalAddonsPage* page = nullptr;

    // Points the 1.12 client path at the game folder and marks the cache for a fresh list, so the
    // first load scans and asks the service.
    Fixture()
    {
        setCurrentClientVersionType(ClientType::V112);
        Store::getInstance().setString(StoreKeys::clientPath_112, game.exePath());
        AddonsCache::setAddonsCacheListRefreshTrue();
    }

    void shares(const QJsonArray& records) { hosts.primary.on(kCheckPath, FakeReply::json(envelope(records))); }

    // Each call builds a new window and page and waits up to 15 s for the first loaded signal; the
    // spy exists before show, and the count check covers a load that ends during show.
    bool open(const QSize& size = QSize(1200, 800))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new LocalAddonsPage;
        layout->addWidget(page);
        QSignalSpy loaded(page->table(), &KnowAddonsPage::loaded);
        window->show();
        // True if a load was seen; false after 15 s without one.
        return loaded.count() > 0 || loaded.wait(15000);
    }

    DataDataSource* source() const { return page->table()->source(); }
    QTableView* view() const { return page->table()->view(); }
    QStringList rows() const { return dirnames(source()->rows()); }
    // A share's row is named by its primary folder, whichever the listing gave first: a
    // name of a share's folder finds the share's row.
    int rowOf(const QString& dirname) const
    {
        const int at = int(rows().indexOf(dirname));
        if (at >= 0)
            return at;
        for (const AddonsRef& r : source()->rows()) {
            // A share record whose remote title equals the name stands for a share whose row shows
            // another folder name.
            if (r->id != 0 && r->remote.value("title").toString() == dirname)
                return int(source()->rows().indexOf(r));
        }
        return -1;
    }

    bool reloadWith(const std::function<void()>& action)
    {
        // Spying before the action catches a load the action finishes at once; false after 15 s
        // without one.
        QSignalSpy loaded(page->table(), &KnowAddonsPage::loaded);
        action();
        return loaded.wait(15000);
    }

    void clickButton(const QString& dirname, AddonRowDelegate::Button button)
    {
        QVERIFY2(rowOf(dirname) >= 0, qPrintable(dirname));
        // The buttons are drawn in the update column, and their rectangle depends on whether the
        // row is online.
        const QModelIndex index = source()->index(rowOf(dirname), DataDataSource::UpdateColumn);
        // Scrolled into view first, so a row below the fold has a visible rectangle to click.
        view()->scrollTo(index);
        const QRect cell = view()->visualRect(index);
        const bool online = source()->record(index.row())->online;
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          AddonRowDelegate::buttonRect(button, cell, online).center());
    }

    void clickHeader(int column)
    {
        QHeaderView* header = view()->horizontalHeader();
        // 10 pixels into the section and half the header height land inside it, clear of its
        // edges.
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

class TestLocalAddons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The page's texts as a Chinese system shows them.
        S::load(QLocale(QLocale::Chinese));
    }

    void init()
    {
        // Empty hooks drop what an earlier test installed.
        setShareInfoHook({});
        setAddonInstallHook({});
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        // Shared_Options is a non-primary record titled Shared; only primary records become rows.
        const QStringList all{"DBM-Core", "Questie", "bagnon", "Shared"};
        QTest::newRow("empty") << "" << all;
        // The filter is trimmed, so blanks alone act as no filter.
        QTest::newRow("blanks match all") << "   " << all;
        // Matching ignores case: QUEST finds Questie.
        QTest::newRow("capitals") << "QUEST" << QStringList{"Questie"};
        QTest::newRow("capitals in the name") << "BAGNON" << QStringList{"bagnon"};
        // Matches only the title, after trimming the spaces around the filter.
        QTest::newRow("title only") << "  背包 " << QStringList{"bagnon"};
        QTest::newRow("no match") << "zzz" << QStringList();
        // shared would also match Shared_Options by name, yet only the primary Shared row shows.
        QTest::newRow("hidden folder of a share") << "shared" << QStringList{"Shared"};
    }

    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        auto list = std::make_shared<AddonsList>(AddonsList{make("DBM-Core", "Deadly Boss Mods"), make("Questie"),
                                                            make("bagnon", QStringLiteral("整合背包")),
                                                            make("Shared"), make("Shared_Options", "Shared", false)});
        // A source without a parent: setData filters at once, without any page.
        DataDataSource source(nullptr);
        source.setData(list, filter);
        QCOMPARE(dirnames(source.rows()), rows);
        QCOMPARE(source.rowCount(), rows.size());
    }

    void statusText_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("update");
        QTest::addColumn<QVariantMap>("remote");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QStringList>("deps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("description");

        // The share's own time is 7200 s before now, the record's time 120 s before, so the texts
        // show both ages.
        const QVariantMap remote{{"id", 57},
                                 {"time", kNowSecs - 7200},
                                 {"member", QVariantMap{{"name", "Ann"}}},
                                 {"delta_json", delta(QStringLiteral("第一行\n第二行"))}};
        QVariantMap noMember = remote;
        noMember.remove("member");
        noMember.remove("delta_json");
        QVariantMap badDelta = remote;
        badDelta.insert("delta_json", "not a document");

        // Update 0 shows only the record's age; update 1 adds the share's newer age in brackets.
        QTest::newRow("online, no update") << true << 0 << remote << 2 << "" << "" << QStringList()
                                           << QStringLiteral("[线上] By: Ann  ·  2分钟前") << "第一行,第二行";
        QTest::newRow("online with update")
            << true << 1 << remote << 2 << "" << "" << QStringList()
            << QStringLiteral("[线上] By: Ann  ·  2分钟前    (最新版本 : 2小时前)") << "第一行,第二行";
        // Without member the name is blank, leaving two spaces after By:, and without delta_json
        // the description is empty.
        QTest::newRow("share without member or description")
            << true << 0 << noMember << 2 << "" << "" << QStringList() << QStringLiteral("[线上] By:   ·  2分钟前") << "";
        // A description that is not JSON gives an empty description, not an error.
        QTest::newRow("description that is not a document")
            << true << 0 << badDelta << 2 << "" << "" << QStringList() << QStringLiteral("[线上] By: Ann  ·  2分钟前")
            << "";
        // Local rows ignore remote and use the notes as description; state 0 starts the text with
        // the not-recognised note.
        QTest::newRow("local, state 0") << false << 0 << QVariantMap() << 0 << "" << "" << QStringList()
                                        << QStringLiteral("Zorvu没有识别出此版本 :(") << "notes";
        QTest::newRow("local, version") << false << 0 << QVariantMap() << 2 << "1.2" << "" << QStringList()
                                        << QStringLiteral("原始版本: 1.2   ") << "notes";
        QTest::newRow("local, author") << false << 0 << QVariantMap() << 2 << "" << "Bob" << QStringList()
                                       << QStringLiteral("作者: Bob") << "notes";
        // Empty and blank dependencies are dropped and the rest lose their inner spaces: Ace 3 and
        // Lib A become Ace3 and LibA.
        QTest::newRow("local, all with dependencies")
            << false << 0 << QVariantMap() << 0 << "3" << "Bob" << QStringList{"Ace 3", "", " ", "Lib A"}
            << QStringLiteral("Zorvu没有识别出此版本 :(原始版本: 3   作者: Bob   依赖于:  Ace3 LibA") << "notes";
        // Blank dependencies alone add nothing, so the text stays empty.
        QTest::newRow("local, only empty dependencies") << false << 0 << QVariantMap() << 2 << "" << "" << QStringList{"", "  "}
                                                        << "" << "notes";
        // State 2 with no version, author or dependencies shows no status text at all.
        QTest::newRow("local, state 2 and nothing else") << false << 0 << QVariantMap() << 2 << "" << "" << QStringList()
                                                         << "" << "notes";
    }

    void statusText()
    {
        QFETCH(bool, online);
        QFETCH(int, update);
        QFETCH(QVariantMap, remote);
        QFETCH(int, state);
        QFETCH(QString, version);
        QFETCH(QString, author);
        QFETCH(QStringList, deps);
        QFETCH(QString, text);
        QFETCH(QString, description);
        Addons r;
        r.online = online;
        r.update = update;
        r.remote = remote;
        // The record's time is 120 s before the fixed now.
        r.time = kNowSecs - 120;
        r.state = state;
        r.version = version;
        r.author = author;
        r.deps = deps;
        r.notes = QStringLiteral("notes");
        // Now is passed in milliseconds: kNowSecs * 1000.
        QCOMPARE(addonStatusText(r, kNowSecs * 1000), text);
        QCOMPARE(addonDescription(r), description);
    }

    void shareOfThreeFoldersIsOneRow()
    {
        Fixture f;
        // Three folders carry markers for share 57 with the same time, 100.
        f.game.addon("Pack").shareMarker("Pack", 57, 100)
            .addon("Pack_Options").shareMarker("Pack_Options", 57, 100)
            .addon("Pack_Data").shareMarker("Pack_Data", 57, 100);
        f.shares({share(57, QStringLiteral("整合包"), 100)});
        QVERIFY(f.open());
        // They collapse to one row named by the share title, and the count counts rows, not
        // folders.
        QCOMPARE(f.source()->rowCount(), 1);
        QCOMPARE(f.page->addonsNum(), 1);
        QCOMPARE(f.page->countLabel()->text(), QStringLiteral("本地插件 1"));
        QCOMPARE(f.page->countLabel()->toolTip(), QStringLiteral("本地插件"));
        QCOMPARE(f.source()->data(f.source()->index(0, 0)).toString(), QStringLiteral("整合包"));
        // Column 1 is the update state; the marker time 100 equals the service time, so the row
        // shows the normal state.
        QCOMPARE(f.source()->data(f.source()->index(0, 1)).toString(), QStringLiteral("正常"));
        // With one row, the no-data label stays hidden.
        QVERIFY(!f.page->table()->emptyLabel()->isVisible());
    }

    void emptyFolderShowsNoData()
    {
        Fixture f;
        // An empty share list over a game folder without add-ons.
        f.shares({});
        QVERIFY(f.open());
        QCOMPARE(f.source()->rowCount(), 0);
        QCOMPARE(f.page->countLabel()->text(), QStringLiteral("本地插件 0"));
        QVERIFY(f.page->table()->emptyLabel()->isVisible());
        QCOMPARE(f.page->table()->emptyLabel()->text(), QStringLiteral("无数据"));
    }

    void aClientPathSetLaterIsListedAtOnce()
    {
        Fixture f;
        f.game.addon("Alpha").addon("Beta");
        f.shares({});
        // No client path at open: the page shows the notice instead of the table.
        Store::getInstance().remove(StoreKeys::clientPath_112);
        QVERIFY(f.open());
        QWidget* notice = f.page->noClientPathNotice();
        QVERIFY(notice->isVisible());
        QVERIFY(!f.page->table()->isVisible());
        QCOMPARE(notice->findChild<QLabel*>("noClientPathTitle")->text(), QStringLiteral("未设置游戏路径"));
        // The hint names the client-path setting by its current localised text.
        QVERIFY(notice->findChild<QLabel*>("noClientPathHint")->text().contains(S::current().ClientPath()));
        QCOMPARE(f.page->addonsNum(), 0);

        // Chosen on another page: no refresh press needed.
        Store::getInstance().setString(StoreKeys::clientPath_112, f.game.exePath());
        // Polled: the Store change reloads the page by itself.
        QTRY_COMPARE(f.page->addonsNum(), 2);
        QStringList rows = f.rows();
        // Sorted, because only which folders are listed is checked here, not their order.
        rows.sort();
        QCOMPARE(rows, (QStringList{"Alpha", "Beta"}));
        QVERIFY(f.page->table()->isVisible());
        QVERIFY(!notice->isVisible());

        // Another client: its own add-ons, not the first one's from the cache.
        GameFolder other;
        other.addon("Gamma");
        // Switching the path must rescan; a cached list of the old folder would still show Alpha
        // and Beta.
        Store::getInstance().setString(StoreKeys::clientPath_112, other.exePath());
        QTRY_COMPARE(f.rows(), QStringList{"Gamma"});
        QCOMPARE(f.page->addonsNum(), 1);

        Store::getInstance().remove(StoreKeys::clientPath_112);
        QTRY_VERIFY(notice->isVisible());
        QTRY_COMPARE(f.page->addonsNum(), 0);
    }

    void filterBoxReloadsAndCounts()
    {
        Fixture f;
        f.game.addon("Alpha").addon("Beta").addon("AlphaPlus");
        f.shares({});
        QVERIFY(f.open());
        QCOMPARE(f.page->addonsNum(), 3);
        // Typed capitals still match: Alpha and AlphaPlus stay, Beta goes.
        QVERIFY(f.reloadWith([&] { QTest::keyClicks(f.page->filterBox(), "ALPHA"); }));
        QTRY_COMPARE(f.page->addonsNum(), 2);
        QCOMPARE(f.page->filterText(), QStringLiteral("ALPHA"));
        QVERIFY(f.reloadWith([&] { f.page->filterBox()->clear(); }));
        QTRY_COMPARE(f.page->addonsNum(), 3);
        // The shell shows the page again: it reads the cached list again.
        f.game.addon("Gamma");
        // Marking the cache is what makes the re-show scan again and find Gamma.
        AddonsCache::setAddonsCacheListRefreshTrue();
        QVERIFY(f.reloadWith([&] {
            f.page->hide();
            f.page->show();
        }));
        QCOMPARE(f.page->addonsNum(), 4);
        // A change of the client version type reloads as well.
        QVERIFY(f.reloadWith([&] { Store::clientVersionTypeCounter().notify(); }));
        // Only the first load and the marked one asked the service: the rest came from the cache.
        QCOMPARE(f.hosts.primary.requestCountTo(kCheckPath), 2);
    }

    void firstLoadSortsByUpdateThenListOrder()
    {
        Fixture f;
        // B, C and E are shares. B's marker 100 is older than its service time 200 and E's 100
        // older than 900, so those two have updates; C's 300 matches.
        f.game.addon("A").addon("B").shareMarker("B", 5, 100).addon("C").shareMarker("C", 6, 300).addon("D")
            .addon("E").shareMarker("E", 7, 100);
        f.shares({share(5, "B", 200), share(6, "C", 300), share(7, "E", 900)});
        QVERIFY(f.open());
        const auto cached = cacheNow();
        QVERIFY(cached);
        // The order the cache holds, which later loads keep.
        const QStringList listOrder = primaryDirnames(*cached->list);
        QStringList updatesFirst;
        // Expected order of the first load: rows with updates first, each group in list order.
        for (const QString& name : listOrder) {
            if (name == "B" || name == "E")
                updatesFirst << name;
        }
        for (const QString& name : listOrder) {
            if (name != "B" && name != "E")
                updatesFirst << name;
        }
        QCOMPARE(f.rows(), updatesFirst);
        // Column 1, descending, is the sort the first load applies.
        QCOMPARE(f.view()->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(f.view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // A later load keeps list order; the header still shows the remembered sort.
        QVERIFY(f.reloadWith([&] { f.page->_load(); }));
        QCOMPARE(f.rows(), listOrder);
        QCOMPARE(f.view()->horizontalHeader()->sortIndicatorSection(), 1);

        f.clickHeader(0);
        // The name column sorts ascending on the first click and descending on the second.
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C", "D", "E"}));
        f.clickHeader(0);
        QCOMPARE(f.rows(), (QStringList{"E", "D", "C", "B", "A"}));
        QCOMPARE(f.page->table()->sortColumn(), 0);
        QVERIFY(!f.page->table()->sortAscending());
        f.clickHeader(1);
        // On update ascending, the three rows without updates come first in the order D, C, A left
        // by the name-descending sort, and the last row has an update.
        QCOMPARE(f.rows().mid(0, 3), (QStringList{"D", "C", "A"}));
        QCOMPARE(f.source()->record(4)->update, 1);
        f.clickHeader(1);
        // Descending puts both rows with updates first.
        QCOMPARE(f.source()->record(0)->update, 1);
        QCOMPARE(f.source()->record(1)->update, 1);
        QCOMPARE(f.page->table()->sortColumn(), 1);
    }

    void deleteLocalRow()
    {
        Fixture f;
        f.game.addon("Keep").addon("Gone");
        f.shares({});
        QVERIFY(f.open());
        QCOMPARE(f.page->addonsNum(), 2);
        f.clickButton("Gone", AddonRowDelegate::Button::Delete);
        QTRY_COMPARE(f.rows(), QStringList{"Keep"});
        QCOMPARE(f.page->addonsNum(), 1);
        // The folder is removed from disk, while the other add-on's files stay.
        QVERIFY(!QFileInfo::exists(f.game.path("Interface/AddOns/Gone")));
        QVERIFY(QFileInfo::exists(f.game.path("Interface/AddOns/Keep/Keep.toc")));
        // The cache was marked: the next load scans and asks again.
        QVERIFY(f.reloadWith([&] { f.page->_load(); }));
        QCOMPARE(f.hosts.primary.requestCountTo(kCheckPath), 2);
    }

    void deleteLinkedFolderRemovesTheLinkOnly()
    {
        Fixture f;
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(elsewhere.filePath("Linked")));
        QFile keep(elsewhere.filePath("Linked/Linked.toc"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("## Title: Linked\n");
        keep.close();
        QVERIFY(QDir().mkpath(f.game.path("Interface/AddOns")));
        // A symbolic link in AddOns pointing at a folder outside the game folder.
        QVERIFY(QFile::link(elsewhere.filePath("Linked"), f.game.path("Interface/AddOns/Linked")));
        f.shares({});
        QVERIFY(f.open());
        QCOMPARE(f.rows(), QStringList{"Linked"});
        f.clickButton("Linked", AddonRowDelegate::Button::Delete);
        QTRY_COMPARE(f.source()->rowCount(), 0);
        // Nothing remains at the link's path, neither a target nor a dangling link.
        QVERIFY(!QFileInfo(f.game.path("Interface/AddOns/Linked")).exists());
        QVERIFY(!QFileInfo(f.game.path("Interface/AddOns/Linked")).isSymLink());
        // The linked target and its file outlive the delete.
        QVERIFY(QFileInfo::exists(elsewhere.filePath("Linked/Linked.toc")));
    }

    void folderThatCannotBeDeletedKeepsItsRow()
    {
        Fixture f;
        f.game.addon("Locked");
        f.shares({});
        QVERIFY(f.open());
        // A name the scanner never lists stands for a folder the removal refuses (as root,
        // a read-only folder would still go).
        auto list = std::make_shared<AddonsList>(AddonsList{make("..", "Locked")});
        // The only row now refers to .. while its title stays Locked.
        f.source()->setData(list, QString());
        QSignalSpy errors(&errAlert(), &Notice::notified);
        f.source()->deleteLocal(0);
        // The refusal arrives as an error notice.
        QTRY_VERIFY(!errors.isEmpty());
        // A short wait lets any late row removal show before the count is checked.
        QTest::qWait(100);
        QCOMPARE(f.source()->rowCount(), 1);
        QVERIFY(QFileInfo::exists(f.game.path("Interface/AddOns/Locked/Locked.toc")));
        // Neither Locked nor AddOns itself was touched by the refused removal.
        QVERIFY(QFileInfo::exists(f.game.path("Interface/AddOns")));
    }

    // A folder whose name is not UTF-8 (bytes an unpacking tool kept) shows with U+FFFD in
    // place of those bytes; deleting its row removes that folder, with a file of such a name
    // inside, and no other.
    void folderNamedInBytesThatAreNotUtf8IsShownAndDeleted()
    {
        Fixture f;
        f.game.addon("Keep");
        // Built from native bytes, since a decoded QString could not hold the 0xff byte.
        const QByteArray raw = QFile::encodeName(f.game.path("Interface/AddOns")) + "/Bad\xff";
        const QByteArray rawFile = raw + "/\xcb\xb5\xc3\xf7.txt";
        QVERIFY(::mkdir(raw.constData(), 0755) == 0);
        const int fd = ::open(rawFile.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Names the temporary folder's own clean-up cannot spell either.
        const auto cleanUp = qScopeGuard([&] {
            ::unlink(rawFile.constData());
            ::rmdir(raw.constData());
        });
        f.shares({});
        QVERIFY(f.open());
        QCOMPARE(f.rows().size(), 2);
        // nameFromNative gives the name the page keeps for those bytes, apart from the text it
        // shows.
        const QString dirname = nameFromNative("Bad\xff");
        QVERIFY(f.rows().contains(dirname));
        const QModelIndex shown = f.source()->index(f.rowOf(dirname), DataDataSource::NameColumn);
        // Only the shown text replaces the byte; the record keeps the name made from the native
        // bytes.
        QCOMPARE(shown.data(Qt::DisplayRole).toString(), QStringLiteral("Bad\uFFFD"));
        QSignalSpy errors(&errAlert(), &Notice::notified);
        f.clickButton(dirname, AddonRowDelegate::Button::Delete);
        QTRY_COMPARE(f.rows(), QStringList{"Keep"});
        QCOMPARE(f.page->addonsNum(), 1);
        // The delete raised no error notice.
        QCOMPARE(errors.count(), 0);
        struct stat st;
        // lstat fails, so nothing at all, not even a link, remains at that path.
        QVERIFY(::lstat(raw.constData(), &st) != 0);
        QVERIFY(QFileInfo::exists(f.game.path("Interface/AddOns/Keep/Keep.toc")));
    }

    void deleteShareRowRemovesItsFoldersAndTexture()
    {
        Fixture f;
        f.game.addon("Pack").shareMarker("Pack", 57, 100)
            .addon("Pack_Options").shareMarker("Pack_Options", 57, 100)
            .addon("Other").shareMarker("Other", 8, 100)
            .texture("PackTex").shareMarker("Interface/PackTex", 57, 100)
            .texture("OtherTex").shareMarker("Interface/OtherTex", 8, 100);
        f.shares({share(57, "Pack", 100), share(8, "Other", 100)});
        QVERIFY(f.open());
        // Two rows: Pack with its options folder, and Other.
        QCOMPARE(f.source()->rowCount(), 2);
        f.clickButton("Pack", AddonRowDelegate::Button::Menu);
        MenuFlyout* menu = f.page->table()->rowMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isOpen());
        // The row menu offers a single action, the delete.
        QCOMPARE(menu->items().size(), 1);
        QCOMPARE(menu->items().at(0)->text(), QStringLiteral("删除"));
        menu->activate(menu->items().at(0));
        QTRY_COMPARE(f.rows(), QStringList{"Other"});
        QCOMPARE(f.page->addonsNum(), 1);
        // Every folder and texture of share 57 goes, while those of share 8 stay.
        QVERIFY(!QFileInfo::exists(f.game.path("Interface/AddOns/Pack")));
        QVERIFY(!QFileInfo::exists(f.game.path("Interface/AddOns/Pack_Options")));
        QVERIFY(!QFileInfo::exists(f.game.path("Interface/PackTex")));
        QVERIFY(QFileInfo::exists(f.game.path("Interface/AddOns/Other")));
        QVERIFY(QFileInfo::exists(f.game.path("Interface/OtherTex")));
    }

    void refreshRescansAsksAgainAndSortsUpdatesFirst()
    {
        Fixture f;
        f.game.addon("A").addon("B").shareMarker("B", 5, 100).addon("C");
        f.shares({share(5, "B", 100)});
        QVERIFY(f.open());
        QCOMPARE(f.hosts.primary.requestCountTo(kCheckPath), 1);
        // A name sort first, to see the refresh bring back the update sort.
        f.clickHeader(0);
        QCOMPARE(f.rows(), (QStringList{"A", "B", "C"}));

        // Meanwhile a folder appears and the share gets a newer version.
        f.game.addon("New").shareMarker("New", 6, 100);
        // New's marker 100 is older than its service time 500, so it has an update and sorts first
        // after the refresh.
        f.shares({share(5, "B", 100), share(6, "New", 500)});
        QVERIFY(f.reloadWith([&] { f.page->refreshButton()->click(); }));
        // The refresh asks the service again, a second request.
        QCOMPARE(f.hosts.primary.requestCountTo(kCheckPath), 2);
        QCOMPARE(f.source()->rowCount(), 4);
        QCOMPARE(f.rows().first(), QStringLiteral("New"));
        QCOMPARE(f.page->addonsNum(), 4);
        QCOMPARE(f.view()->horizontalHeader()->sortIndicatorSection(), 1);
    }

    void tapOnOnlineRowOpensTheShare()
    {
        Fixture f;
        f.game.addon("Pack").shareMarker("Pack", 57, 100).addon("Local");
        f.shares({share(57, "Pack", 100)});
        QList<qint64> opened;
        // Records the share ids instead of opening a share page.
        setShareInfoHook([&](QWidget*, qint64 id, std::function<void(bool)>) { opened << id; });
        QVERIFY(f.open());
        ConsoleCapture console;
        const QRect local = f.view()->visualRect(f.source()->index(f.rowOf("Local"), 0));
        // A click on the local row opens nothing; only the online row's click reaches the hook.
        QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, local.center());
        const QRect online = f.view()->visualRect(f.source()->index(f.rowOf("Pack"), 0));
        QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, online.center());
        QCOMPARE(opened, QList<qint64>{57});
        // The click is also logged to the console with the share id.
        QVERIFY(console.text().contains("点击57"));
    }

    void updateInstallsAndMarksTheRow()
    {
        Fixture f;
        f.game.addon("Pack").shareMarker("Pack", 57, 100).addon("Local");
        // Service time 300 against marker 100 gives the row an update.
        f.shares({share(57, "Pack", 300)});
        // Share details with two items: type 1 for the Pack folder and type 4 for the texture,
        // each with its storage key.
        f.hosts.primary.on(kInfoPath,
                           FakeReply::json(envelope(QJsonObject{
                               {"id", 57},
                               {"time", 300},
                               {"infos", QJsonArray{QJsonObject{{"type", 1}, {"name", "Pack"}, {"aws_key", "k/pack.tbz"}},
                                                    QJsonObject{{"type", 4}, {"name", "PackTex"}, {"aws_key", "k/tex.tbz"}}}}})));
        QList<CompressClass> items;
        QVariantMap shareRecord;
        bool skip = false;
        // Captures what the page passes to the install hook and reports success at once.
        setAddonInstallHook([&](QWidget*, const QList<CompressClass>& i, const QVariantMap& s, bool skipCheck,
                                std::function<void(bool)> done) {
            items = i;
            shareRecord = s;
            skip = skipCheck;
            done(true);
        });
        QVERIFY(f.open());
        QCOMPARE(f.source()->data(f.source()->index(f.rowOf("Pack"), 1)).toString(), QStringLiteral("更新"));
        QSignalSpy success(&successAlert(), &Notice::notified);
        QSignalSpy finished(f.source(), &DataDataSource::updateFinished);
        f.clickButton("Pack", AddonRowDelegate::Button::Update);
        QVERIFY(finished.wait(10000));
        // The first argument of updateFinished is the success flag.
        QCOMPARE(finished.at(0).at(0).toBool(), true);

        QCOMPARE(f.hosts.primary.requestCountTo(kInfoPath), 1);
        // The details request carries the share id in the share2_id field.
        QCOMPARE(f.hosts.primary.requestsTo(kInfoPath).at(0).field("share2_id"), QStringLiteral("57"));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).type, 1);
        QCOMPARE(items.at(0).name, QStringLiteral("Pack"));
        QCOMPARE(items.at(0).awsKey, QStringLiteral("k/pack.tbz"));
        QCOMPARE(items.at(1).type, 4);
        // The share record handed to the install holds the items again as info_list.
        QCOMPARE(shareRecord.value("info_list").toList().size(), 2);
        // skipCheck is set for an update.
        QVERIFY(skip);
        QTRY_VERIFY(texts(success).contains(QStringLiteral("插件更新成功")));

        const int row = f.rowOf("Pack");
        const AddonsRef record = f.source()->record(row);
        QCOMPARE(f.source()->data(f.source()->index(row, 1)).toString(), QStringLiteral("正常"));
        // After success the record takes the service time 300, drops its update mark and counts
        // one more download, 3 to 4.
        QCOMPARE(record->time, 300);
        QCOMPARE(record->update, 0);
        QCOMPARE(record->remote.value("download_num").toLongLong(), 4);
        QCOMPARE(f.page->addonsNum(), 2);
        // The disabled "正常" button does nothing.
        f.clickButton("Pack", AddonRowDelegate::Button::Update);
        QTest::qWait(200);
        QCOMPARE(f.hosts.primary.requestCountTo(kInfoPath), 1);
    }

    void updateThatFailsChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("notice");
        // The API client itself reports a reply that is not JSON.
        QTest::newRow("not json") << QByteArray("<html>") << false << "API网络错误:";
        QTest::newRow("content not a record") << envelope(QJsonArray{1}) << false << "获取分享信息失败";
        QTest::newRow("code 500") << envelope(QJsonObject{}, 500) << false << "获取分享信息失败";
        // Valid details, but the install hook reports failure; no error notice is expected for
        // this row.
        QTest::newRow("install answers false") << envelope(QJsonObject{{"id", 57}, {"time", 300}, {"infos", QJsonArray()}})
                                               << true << "";
    }

    void updateThatFailsChangesNothing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, opened);
        QFETCH(QString, notice);
        Fixture f;
        f.game.addon("Pack").shareMarker("Pack", 57, 100);
        f.shares({share(57, "Pack", 300)});
        f.hosts.primary.on(kInfoPath, FakeReply::json(reply));
        bool hookCalled = false;
        setAddonInstallHook([&](QWidget*, const QList<CompressClass>&, const QVariantMap&, bool,
                                std::function<void(bool)> done) {
            hookCalled = true;
            done(false);
        });
        QVERIFY(f.open());
        QSignalSpy errors(&errAlert(), &Notice::notified);
        QSignalSpy success(&successAlert(), &Notice::notified);
        f.clickButton("Pack", AddonRowDelegate::Button::Update);
        // Waits for the details request, so the failure path has started before the checks.
        QVERIFY(f.hosts.primary.waitForRequestsTo(kInfoPath, 1));
        // A bad reply must bring an error notice holding the text; otherwise the install hook must
        // have run.
        if (!notice.isEmpty())
            QTRY_VERIFY(texts(errors).join('|').contains(notice));
        else
            QTRY_VERIFY(hookCalled);
        // Lets any late change land before the record is checked.
        QTest::qWait(100);
        // The install hook runs only when the details were valid.
        QCOMPARE(hookCalled, opened);
        QVERIFY(success.isEmpty());
        const AddonsRef record = f.source()->record(0);
        // The record is unchanged: update mark 1, time 100 and download count 3 remain.
        QCOMPARE(record->update, 1);
        QCOMPARE(record->time, 100);
        QCOMPARE(record->remote.value("download_num").toLongLong(), 3);
    }

    void thousandAddonsPaintWithoutWidgetsPerRow()
    {
        Fixture f;
        for (int i = 0; i < 1000; ++i) {
            const QString name = QStringLiteral("Addon%1").arg(i, 4, 10, QLatin1Char('0'));
            f.game.addon(name, GameFolder::toc({{"Title", name}, {"Notes", "Some notes"}, {"Author", "Someone"}}));
            // Every tenth folder is a share, 100 in all, with ids from 10000 up.
            if (i % 10 == 0)
                f.game.shareMarker(name, 10000 + i, 100);
        }
        QJsonArray records;
        for (int i = 0; i < 1000; i += 10)
            records.append(share(10000 + i, QStringLiteral("Share %1").arg(i), i % 20 == 0 ? 200 : 100));
        f.shares(records);

        // From the page's creation to the first paint of its rows.
        QElapsedTimer clock;
        // Timing starts before the page exists, so it covers the scan, the service reply and the
        // first paint.
        clock.start();
        f.window = std::make_unique<QWidget>();
        f.window->resize(1200, 800);
        auto* layout = new QVBoxLayout(f.window.get());
        f.page = new LocalAddonsPage;
        layout->addWidget(f.page);
        qint64 painted = -1;
        // Notes the elapsed time of the first viewport paint that has rows, and returns false so
        // every paint goes on.
        struct PaintWatch : QObject {
            DataDataSource* source;
            qint64* painted;
            QElapsedTimer* clock;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && *painted < 0 && source->rowCount() > 0)
                    *painted = clock->elapsed();
                return false;
            }
        } watch;
        watch.source = f.source();
        watch.painted = &painted;
        watch.clock = &clock;
        // Installed before show, so the first paint is not missed.
        f.view()->viewport()->installEventFilter(&watch);
        f.window->show();
        QTRY_VERIFY_WITH_TIMEOUT(painted >= 0, 30000);
        qInfo("1000 add-ons: first rows painted %lld ms after the page was opened", painted);
        QCOMPARE(f.source()->rowCount(), 1000);
        // Drawn rows: the viewport holds the "无数据" label and nothing per row.
        QVERIFY(f.view()->viewport()->findChildren<QWidget*>().size() <= 2);

        QElapsedTimer filterClock;
        filterClock.start();
        // addon09 matches Addon0900 to Addon0999 regardless of case, 100 folders.
        QVERIFY(f.reloadWith([&] { f.page->filterBox()->setText("addon09"); }));
        QCOMPARE(f.source()->rowCount(), 100);
        QVERIFY(f.reloadWith([&] { f.page->filterBox()->setText(""); }));
        qInfo("filter and back: %lld ms", filterClock.elapsed());

        QElapsedTimer scrollClock;
        scrollClock.start();
        QScrollBar* bar = f.view()->verticalScrollBar();
        for (int step = 0; step < 20; ++step) {
            // Steps from 0 to the maximum in 19 equal parts; step 19 lands exactly on the maximum.
            bar->setValue(bar->maximum() * step / 19);
            // A forced repaint at each step, so the time includes drawing.
            f.view()->viewport()->repaint();
        }
        qInfo("20 scroll steps with repaint: %lld ms", scrollClock.elapsed());
        QCOMPARE(bar->value(), bar->maximum());
    }

    void screenshots()
    {
        // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the page at both sizes.
        const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set ZORVU_SHOT_DIR to save screenshots");
        // The app theme is applied so the shots show the real look.
        AppTheme::instance().apply(*qApp);
        Fixture f;
        // Times the status texts show as days ago.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonArray records;
        const QStringList local{"Bagnon", "Questie", "DBM-Core", "Details", "WeakAuras", "pfQuest", "Atlas",
                                "AtlasLoot", "OmniCC", "Bartender4", "Recount", "Auctionator"};
        for (int i = 0; i < local.size(); ++i) {
            const QString name = local.at(i);
            QList<QPair<QString, QString>> keys{{"Title", name}, {"Notes", QStringLiteral("%1 的说明：一个常用的插件").arg(name)}};
            // Every second add-on gets an author, every third a version and every fourth
            // dependencies, so rows mix which parts their status shows.
            if (i % 2 == 0)
                keys << qMakePair(QStringLiteral("Author"), QStringLiteral("作者%1").arg(i));
            if (i % 3 == 0)
                keys << qMakePair(QStringLiteral("Version"), QStringLiteral("1.%1").arg(i));
            if (i % 4 == 0)
                keys << qMakePair(QStringLiteral("Dependencies"), QStringLiteral("Ace3, LibStub"));
            // Index 5 gets empty contents instead of a toc.
            f.game.addon(name, i == 5 ? QByteArray() : GameFolder::toc(keys));
        }
        const QStringList online{"ElvUI", "ShaguTweaks", "Pack", "LongName", "Minimap", "Chat", "Raid", "Bags"};
        const QString imageDir = getCacheImageDir();
        for (int i = 0; i < online.size(); ++i) {
            const QString name = online.at(i);
            // Markers from 1 to 8 days old, one day apart.
            f.game.addon(name).shareMarker(name, 100 + i, now - 86400 * (i + 1));
            // Even indices get an image key; the image is saved at the path AwsImage::cachePath
            // gives for it.
            const QString key = i % 2 == 0 ? QStringLiteral("share/img%1.png").arg(i) : QString();
            if (!key.isEmpty()) {
                QImage image(160, 120, QImage::Format_RGB32);
                image.fill(QColor::fromHsv(40 * i, 160, 200));
                QPainter p(&image);
                p.setPen(Qt::white);
                p.setFont(QFont(QString(), 40));
                p.drawText(image.rect(), Qt::AlignCenter, name.left(2));
                p.end();
                QVERIFY(QDir().mkpath(QFileInfo(AwsImage::cachePath(key)).path()));
                QVERIFY(image.save(AwsImage::cachePath(key)));
            }
            const QString title = name == "LongName"
                                      ? QStringLiteral("一个名字很长很长的整合插件包，用来看标题会不会被截断而不是挤开右边的按钮")
                                      : QStringLiteral("%1 整合版").arg(name);
            // Every third share is an hour newer on the service than its marker, so those rows
            // show updates.
            QJsonObject record = share(100 + i, title, now - 86400 * (i + 1) + (i % 3 == 0 ? 3600 : 0), key);
            record.insert("member", QJsonObject{{"name", QStringLiteral("分享者%1").arg(i)}});
            records.append(record);
        }
        Q_UNUSED(imageDir);
        f.shares(records);
        for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)}) {
            // Marked before each open, so both sizes scan afresh; open also replaces the window.
            AddonsCache::setAddonsCacheListRefreshTrue();
            QVERIFY(f.open(size));
            // A short wait lets the layout and images settle before the grab.
            QTest::qWait(300);
            QVERIFY(f.window->grab().save(
                QStringLiteral("%1/local_addons_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
        }
    }
};

QTEST_MAIN(TestLocalAddons)
#include "tst_local_addons.moc"
