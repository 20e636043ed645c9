// The resource page against a fake service, the download dialog against the scripted
// download library, and the super macro page.

#include "../launch/launch_fixture.h"

#include "core/download/native_download.h"
#include "core/files/files.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/net/built_in.h"
#include "core/settings/store.h"
#include "customize/super_macro_page.h"
#include "customize/yellow_alert_dialog.h"
#include "customize/yellow_download.h"
#include "customize/yellow_page.h"
#include "support/download_fixture.h"
#include "support/two_hosts.h"
#include "ui/app_theme.h"
#include "ui/page.h"
#include "ui/plain_text.h"
#include "ui/progress_bar.h"
#include "ui/promo_views.h"
#include "ui/web_link.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QUrl>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// Every page request posts to this path. Tests match and count requests against it.
const QString kPath = QStringLiteral("/api/yellow/page");
// The clock's starting value, in milliseconds. Tests move m_now relative to it, so elapsed times
// and speed samples come out exact.
constexpr qint64 kT0 = 1'700'000'000'000;

// The reply body the page reads: a code, a message and the content, with success (200, "ok") as
// the default.
QJsonObject resourceEnvelope(const QJsonValue& content, int code = 200, const QString& msg = QStringLiteral("ok"))
{
    return QJsonObject{{"code", code}, {"msg", msg}, {"content", content}};
}

// `count` resources numbered from `first`; the download type runs 1, 4, 2, 1, 4, 2, ...
QJsonArray resources(int first, int count, const QString& prefix = QStringLiteral("资料"))
{
    // The type is picked from the absolute number, not the position in the list. resources(30, 3)
    // therefore restarts at type 1, since 30 % 3 == 0. Each address ends in "<number>.zip".
    QJsonArray list;
    for (int i = first; i < first + count; ++i) {
        const int type = QList<int>{1, 4, 2}.at(i % 3);
        list.append(QJsonObject{{"name", QStringLiteral("%1 %2").arg(prefix).arg(i)},
                                {"download_type", type},
                                {"address", QStringLiteral("https://files.example.test/r/%1.zip").arg(i)}});
    }
    return list;
}

// A successful reply holding count resources. A count below the page size of 30, such as page(0,
// 0), is what ends the paging in these tests.
FakeReply page(int first, int count, const QString& prefix = QStringLiteral("资料"))
{
    return FakeReply::json(resourceEnvelope(QJsonObject{{"list", resources(first, count, prefix)}}));
}

QStringList names(const YellowPage& page)
{
    // The names come back in card order, so tests can compare first, last or the whole sequence.
    QStringList out;
    for (QWidget* card : page.cards())
        out << card->findChild<QLabel*>(QStringLiteral("yellowItemName"))->text();
    return out;
}

void scrollToEnd(YellowPage& page)
{
    // setValue emits nothing when the value does not change. Stepping to maximum - 1 first makes
    // the final move to the maximum a real change, even when the bar is already at the end.
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
}

} // namespace

// Covers three things: the resource page against a two-host local service, the download dialog
// against a scripted library, and the super macro page. In the library script, an entry's url=
// part selects the addresses it applies to. After a tab comes a ';'-separated list of
// kind,progress,text events. init rebuilds the hosts, window and records before each test, so
// tests never share state.
class TestResourcePages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The resource page.
    void categoryForEachRelease_data();
    void categoryForEachRelease();
    void firstEmptyPageShowsOnlyHeaderAndText();
    void fullPageThenEmptyPageEndsThePaging();
    void scrollDuringARequestSendsNothing();
    void failedReplyLetsTheNextScrollRetry_data();
    void failedReplyLetsTheNextScrollRetry();
    void codeAbove998RaisesItsNoticeAndEndsThePaging();
    void newConfigurationStartsOverWithoutStaleItems();
    void cardButtonsOpenTheBrowserOrTheDialog();

    // The download dialog.
    void fileNames_data();
    void fileNames();
    void statusLines_data();
    void statusLines();
    void speedIsSampledFromTheDialogsCreation();
    void stopBeforeTheStartPassesMinusOneAndCallsBackFalse();
    void downloadIntoTheChosenFolder();
    void failedDownloadAsksToRetry_data();
    void failedDownloadAsksToRetry();
    void downloadOutlivesItsDialog();

    // The super macro page.
    void superMacroPageShowsItsLines();

    void screenshots();

private:
    // Opens the dialog over m_window with a fixed title. Callback values are appended to calls
    // when a list is given and dropped when it is null.
    YellowAlertDialog* openDialog(const QString& address, QList<bool>* calls = nullptr);

    // Tests register and inspect replies on the primary host only.
    FakeService& service() { return m_hosts->primary; }

    // The scripted library. starts() and stops() record the calls the dialog made; script() sets
    // the events it plays back.
    std::unique_ptr<ScriptedFolder> m_folder;
    std::unique_ptr<TwoHosts> m_hosts;
    // The parent of every page and dialog. Resetting it destroys them, which
    // downloadOutlivesItsDialog relies on.
    std::unique_ptr<QWidget> m_window;
    // The file whose bytes the scripted download writes to the target, as
    // downloadIntoTheChosenFolder checks.
    QString m_payload;
    FakePickers m_pickers;
    // Addresses handed to the web opener, in click order.
    QList<QUrl> m_opened;
    // Addresses handed to the folder opener, which the dialog uses after a download has started.
    QList<QUrl> m_dirs;
    // Returned by the clock installed on YellowDownload. Assigning it moves time for the next
    // event.
    qint64 m_now = kT0;
};

// Runs once per run. The library, payload, environment variable, openers and clock all outlive
// individual tests; only their records are cleared in init.
void TestResourcePages::initTestCase()
{
    m_folder = std::make_unique<ScriptedFolder>(QStringLiteral(ZORVU_FAKE_GO_UTIL_LIB));
    QVERIFY(m_folder->isValid());
    m_payload = m_folder->filePath(QStringLiteral("payload.bin"));
    QFile payload(m_payload);
    QVERIFY(payload.open(QIODevice::WriteOnly));
    payload.write("resource bytes");
    payload.close();
    // The scripted library is pointed at the payload through this variable.
    qputenv("ZORVU_FAKE_DOWNLOAD_FILE", m_payload.toLocal8Bit());
    startPolling();
    setFilePickers(&m_pickers);
    // Both openers only record and report success, so clicks never launch anything outside the
    // test.
    setWebOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    setUrlOpener([this](const QUrl& url) {
        m_dirs << url;
        return true;
    });
    // The lambda reads m_now at every call instead of copying it, so later assignments take effect
    // at once.
    YellowDownload::setClock([this] { return m_now; });
}

void TestResourcePages::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Replies held back for a second or more must not count as silent connections.
    NetSettings settings = fakeNetSettings(m_hosts->primary, m_hosts->fallback);
    // The longest held reply used here is 1500 ms, well under both limits.
    settings.apiTimeouts = {5000, 8000};
    setNetSettings(settings);
    setEndpointIndex(1);
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
    m_opened.clear();
    m_dirs.clear();
    m_pickers.reset();
    // The clock returns to kT0 and the script is cleared, so timing and events from one test
    // cannot leak into the next.
    m_now = kT0;
    m_folder->reset();
}

void TestResourcePages::cleanup()
{
    // The pages are children of the window, so they go before the hosts they send requests to.
    m_window.reset();
    m_hosts.reset();
}

YellowAlertDialog* TestResourcePages::openDialog(const QString& address, QList<bool>* calls)
{
    return YellowAlertDialog::showFor(
        m_window.get(),
        [calls](bool value) {
            if (calls)
                calls->append(value);
        },
        address, QStringLiteral("整合包 - 界面与插件"));
}

// ---- the resource page ------------------------------------------------------------------

void TestResourcePages::categoryForEachRelease_data()
{
    // Several types share a category: 1 and 5 both give 21, and 2 and 6 both give 20. Type 0 gives
    // no page at all.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("category");
    QTest::newRow("1.12.1") << 1 << 21;
    QTest::newRow("1.14.2") << 2 << 20;
    QTest::newRow("2.4.3") << 3 << 22;
    QTest::newRow("2.5.3") << 4 << 23;
    QTest::newRow("community realm") << 5 << 21;
    QTest::newRow("1.14.2, second value") << 6 << 20;
    QTest::newRow("3.3.5") << 7 << 24;
    QTest::newRow("3.4.3") << 8 << 25;
    QTest::newRow("not read yet") << 0 << 0;
}

void TestResourcePages::categoryForEachRelease()
{
    QFETCH(int, type);
    QFETCH(int, category);
    // The page asks for its first page without being shown, as the wait below proves.
    service().on("POST", kPath, page(0, 0));
    std::unique_ptr<QWidget> created(createYellowPage(type));
    auto* yellow = qobject_cast<YellowPage*>(created.get());
    // For type 0 the factory returns null, so no request is expected and the test ends here.
    if (category == 0) {
        QVERIFY(!created);
        return;
    }
    QVERIFY(yellow);
    QCOMPARE(yellow->resourceCategory(), category);
    QVERIFY(service().waitForRequestsTo(kPath, 1));
    // The category appears in the request's c1_id field as a decimal string.
    QCOMPARE(service().requestsTo(kPath).constFirst().field(QStringLiteral("c1_id")), QString::number(category));
}

void TestResourcePages::firstEmptyPageShowsOnlyHeaderAndText()
{
    service().on("POST", kPath, page(0, 0));
    auto* yellow = new YellowPage(20, m_window.get());
    yellow->resize(m_window->size());
    yellow->show();
    // An empty first page marks the end at once; no cards are built.
    QTRY_VERIFY(yellow->loader()->isEnd());
    QCOMPARE(yellow->findChild<PageHeader*>()->title(), S::current().resourceDownload());
    auto* description = yellow->findChild<QLabel*>(QStringLiteral("yellowDescription"));
    QCOMPARE(description->text(),
             QStringLiteral("这里会收集适用于当前所选版本的资料，所有资料都是网上收集，和本软件无关，请勿用于商业用途。"));
    QVERIFY(description->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(yellow->cards().isEmpty());

    const FakeRequest request = service().requestsTo(kPath).constFirst();
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    // The whole field list is compared, so field order and any extra field also count.
    QCOMPARE(request.fields, (QList<QPair<QString, QString>>{{"c1_id", "20"}, {"page_num", "0"}, {"page_size", "30"}}));

    // The end is reached: neither a scroll nor a direct attempt asks again.
    scrollToEnd(*yellow);
    yellow->loader()->loadMore();
    // The 100 ms pause gives a stray request time to reach the service before the count is read.
    QTest::qWait(100);
    QCOMPARE(service().requestCountTo(kPath), 1);
}

void TestResourcePages::fullPageThenEmptyPageEndsThePaging()
{
    service().onRequest("POST", kPath, [](const FakeRequest& r) {
        // Page "0" gets a full page of 30; every later page number gets an empty list.
        return r.field(QStringLiteral("page_num")) == QLatin1String("0") ? page(0, 30) : page(0, 0);
    });
    auto* yellow = new YellowPage(22, m_window.get());
    yellow->resize(m_window->size());
    yellow->show();
    QTRY_COMPARE(yellow->cards().size(), 30);
    // The page number counts pages received: 1 after the first, and it does not grow on the empty
    // page.
    QCOMPARE(yellow->loader()->pageNumber(), 1);
    QCOMPARE(names(*yellow).constFirst(), QStringLiteral("资料 0"));
    QCOMPARE(names(*yellow).constLast(), QStringLiteral("资料 29"));

    // Type 1 shows its address and opens the browser; type 4 uses the built-in downloader.
    const QList<QWidget*> cards = yellow->cards();
    const auto button = [](QWidget* card) { return card->findChild<QPushButton*>("yellowItemButton")->text(); };
    const auto address = [](QWidget* card) { return card->findChild<QLineEdit*>("yellowItemAddress"); };
    // Cards 0, 1 and 2 have types 1, 4 and 2, per resources(). Only type 1 shows its address, in a
    // read-only field.
    QCOMPARE(button(cards[0]), QStringLiteral("点击下载"));
    QVERIFY(address(cards[0]));
    QCOMPARE(address(cards[0])->text(), QStringLiteral("https://files.example.test/r/0.zip"));
    QVERIFY(address(cards[0])->isReadOnly());
    QCOMPARE(button(cards[1]), QStringLiteral("内置下载"));
    QVERIFY(!address(cards[1]));
    QCOMPARE(button(cards[2]), QStringLiteral("点击下载"));
    QVERIFY(!address(cards[2]));

    // While the maximum is 0 a scroll cannot move, so the test waits for the 30 cards to give the
    // bar a range.
    QTRY_VERIFY(yellow->scrollArea()->verticalScrollBar()->maximum() > 0);
    scrollToEnd(*yellow);
    QTRY_VERIFY(yellow->loader()->isEnd());
    QCOMPARE(service().requestCountTo(kPath), 2);
    const FakeRequest second = service().requestsTo(kPath).constLast();
    QCOMPARE(second.field(QStringLiteral("page_num")), QStringLiteral("1"));
    QCOMPARE(second.field(QStringLiteral("c1_id")), QStringLiteral("22"));
    // The empty second page adds nothing and ends the paging.
    QCOMPARE(yellow->cards().size(), 30);

    // Once the end is reached, further scrolls send nothing.
    scrollToEnd(*yellow);
    scrollToEnd(*yellow);
    QTest::qWait(100);
    QCOMPARE(service().requestCountTo(kPath), 2);
}

void TestResourcePages::scrollDuringARequestSendsNothing()
{
    // Each request takes the next reply in the list. The second is held for 1500 ms, which leaves
    // room to scroll while it is out.
    service().onSequence("POST", kPath, {page(0, 30), page(30, 30).delayed(1500), page(0, 0)});
    auto* yellow = new YellowPage(20, m_window.get());
    yellow->resize(m_window->size());
    yellow->show();
    QTRY_COMPARE(yellow->cards().size(), 30);
    QTRY_VERIFY(yellow->scrollArea()->verticalScrollBar()->maximum() > 0);

    scrollToEnd(*yellow);
    QVERIFY(service().waitForRequestsTo(kPath, 2));
    // While a request is out, the loader reports not ready, and scrolls during that time are
    // dropped, not queued.
    QVERIFY(!yellow->loader()->isReady());
    scrollToEnd(*yellow);
    scrollToEnd(*yellow);
    QTRY_COMPARE_WITH_TIMEOUT(yellow->cards().size(), 60, 10000);
    // Still two requests after page two arrives, so the dropped scrolls did not fire late; the
    // empty third reply is never asked for.
    QCOMPARE(service().requestCountTo(kPath), 2);
    QCOMPARE(names(*yellow).constLast(), QStringLiteral("资料 59"));
}

void TestResourcePages::failedReplyLetsTheNextScrollRetry_data()
{
    // An empty notice means the row checks no error text; it does not assert that no notice
    // appears. A well-formed object with a non-numeric code is one such row.
    QTest::addColumn<FakeReply>("failure");
    QTest::addColumn<QString>("notice");
    QTest::newRow("server error") << FakeReply::withStatus(500, "oops") << "API网络错误:";
    QTest::newRow("not JSON") << FakeReply::json(QByteArray("{\"code\":")) << "API网络错误:";
    QTest::newRow("not an envelope") << FakeReply::json(QByteArray("{\"code\":\"x\"}")) << QString();
}

void TestResourcePages::failedReplyLetsTheNextScrollRetry()
{
    QFETCH(FakeReply, failure);
    QFETCH(QString, notice);
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // A good page, then the failure, then 5 items for the retry.
    service().onSequence("POST", kPath, {page(0, 30), failure, page(30, 5)});
    auto* yellow = new YellowPage(21, m_window.get());
    yellow->resize(m_window->size());
    yellow->show();
    QTRY_COMPARE(yellow->cards().size(), 30);
    QTRY_VERIFY(yellow->scrollArea()->verticalScrollBar()->maximum() > 0);

    scrollToEnd(*yellow);
    QVERIFY(service().waitForRequestsTo(kPath, 2));
    // A failed reply leaves the loader ready again without moving the page number.
    QTRY_VERIFY(yellow->loader()->isReady());
    QCOMPARE(yellow->cards().size(), 30);
    if (!notice.isEmpty())
        QTRY_VERIFY(!texts(errors).filter(notice).isEmpty());

    // The same page is asked for again.
    scrollToEnd(*yellow);
    QTRY_COMPARE(yellow->cards().size(), 35);
    const QList<FakeRequest> requests = service().requestsTo(kPath);
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[1].field(QStringLiteral("page_num")), QStringLiteral("1"));
    QCOMPARE(requests[2].field(QStringLiteral("page_num")), QStringLiteral("1"));
    // Only the successful retry advances the page number, to 2.
    QCOMPARE(yellow->loader()->pageNumber(), 2);
}

void TestResourcePages::codeAbove998RaisesItsNoticeAndEndsThePaging()
{
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // Code 1001 with null content: the message is raised as a notice and no list is read.
    service().on("POST", kPath, FakeReply::json(resourceEnvelope(QJsonValue::Null, 1001, QStringLiteral("资料维护中"))));
    auto* yellow = new YellowPage(23, m_window.get());
    yellow->show();
    // The notice text is a fixed prefix followed by the reply's msg.
    QTRY_VERIFY(texts(errors).contains(QStringLiteral("操作失败:资料维护中")));
    QTRY_VERIFY(yellow->loader()->isEnd());
    QVERIFY(yellow->cards().isEmpty());
}

void TestResourcePages::newConfigurationStartsOverWithoutStaleItems()
{
    // The reply for the old category arrives while the new one is out, and first.
    service().onRequest("POST", kPath, [](const FakeRequest& r) {
        // The old category's first reply comes after 300 ms, while the new category's first reply
        // is still held for 1500 ms. The stale answer arrives first and must be ignored.
        if (r.field(QStringLiteral("c1_id")) == QLatin1String("20"))
            return page(0, 30, QStringLiteral("旧")).delayed(300);
        return r.field(QStringLiteral("page_num")) == QLatin1String("0") ? page(0, 3, QStringLiteral("新")).delayed(1500)
                                                                          : page(0, 0);
    });
    auto* yellow = new YellowPage(20, m_window.get());
    yellow->resize(m_window->size());
    yellow->show();
    QVERIFY(service().waitForRequestsTo(kPath, 1));
    // Switching the category clears the cards at once and starts again from page 0.
    yellow->setResourceCategory(21);
    QCOMPARE(yellow->resourceCategory(), 21);
    QVERIFY(yellow->cards().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(yellow->cards().size(), 3, 10000);
    // Only the new category's items are shown; the "旧" items never appear.
    QCOMPARE(names(*yellow), (QStringList{"新 0", "新 1", "新 2"}));
    QCOMPARE(yellow->loader()->pageNumber(), 1);
    const QList<FakeRequest> requests = service().requestsTo(kPath);
    // Exactly two requests, so the switch sent one new first request and the stale reply triggered
    // nothing.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[1].field(QStringLiteral("c1_id")), QStringLiteral("21"));
    QCOMPARE(requests[1].field(QStringLiteral("page_num")), QStringLiteral("0"));
}

void TestResourcePages::cardButtonsOpenTheBrowserOrTheDialog()
{
    QJsonArray list = resources(0, 3);
    // A type 2 entry whose address is a file: address, not a web one.
    list.append(QJsonObject{{"name", "本地文件"}, {"download_type", 2}, {"address", "file:///etc/passwd"}});
    service().on("POST", kPath, FakeReply::json(resourceEnvelope(QJsonObject{{"list", list}})));
    auto* yellow = new YellowPage(20, m_window.get());
    yellow->resize(m_window->size());
    yellow->show();
    QTRY_COMPARE(yellow->cards().size(), 4);
    const auto click = [&](int i) { yellow->cards().at(i)->findChild<QPushButton*>("yellowItemButton")->click(); };

    click(0); // type 1
    click(2); // type 2
    // The third click opens nothing, so the list below holds just the two web addresses.
    click(3); // not a web address: never handed to the browser
    QCOMPARE(m_opened, (QList<QUrl>{QUrl("https://files.example.test/r/0.zip"), QUrl("https://files.example.test/r/2.zip")}));
    // Types 1 and 2 hand their address to the browser and never open the dialog.
    QVERIFY(!m_window->findChild<YellowAlertDialog*>());

    click(1); // type 4
    auto* dialog = m_window->findChild<YellowAlertDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isOpen());
    QCOMPARE(dialog->download()->address(), QStringLiteral("https://files.example.test/r/1.zip"));
    // The tooltip is compared through plainToolTip, the form the dialog applies to the resource
    // name.
    QCOMPARE(dialog->titleLabel()->toolTip(), plainToolTip(QStringLiteral("资料 1")));
    // Opening the dialog for type 4 adds nothing to the browser list.
    QCOMPARE(m_opened.size(), 2);
}

// ---- the download dialog --------------------------------------------------------------

void TestResourcePages::fileNames_data()
{
    // The name is the last '/' piece after the query is cut. The pieces "..", empty and a bare
    // path fall back to "download" or the piece itself, e.g. "get". Backslash, colon, control
    // characters, '*', '"', '<', '>' and '|' each become '_'. Trailing dots and spaces are
    // trimmed, and percent sequences are kept as they are. For example, "a/x\..\..\evil.exe"
    // splits only on '/', giving "x\..\..\evil.exe", which becomes "x_.._.._evil.exe".
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("query cut") << "a/b/f.zip?x=1" << "f.zip";
    QTest::newRow("web address") << "https://h.example/p/UI%20pack.rar?sig=1/2" << "UI%20pack.rar";
    QTest::newRow("parent folder") << "a/.." << "download";
    QTest::newRow("backslashes") << "a/x\\..\\..\\evil.exe" << "x_.._.._evil.exe";
    QTest::newRow("drive colon") << "a/C:x" << "C_x";
    QTest::newRow("empty last piece") << "a/" << "download";
    QTest::newRow("query only") << "https://h.example/get?id=3" << "get";
    QTest::newRow("control characters") << QStringLiteral("a/b\nc\td.zip") << "b_c_d.zip";
    QTest::newRow("wildcards and quotes") << "a/x*y\"z<w>|.zip" << "x_y_z_w__.zip";
    QTest::newRow("trailing dots") << "a/name. . " << "name";
}

void TestResourcePages::fileNames()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    const QString got = yellowFileName(address);
    QCOMPARE(got, name);
    // Whatever the address, the file lands directly inside the chosen folder.
    const QDir folder(QStringLiteral("/tmp/chosen"));
    // For every row, cleaning folder + name must leave the folder as the parent directory. Only
    // paths are computed; nothing is created on disk.
    QCOMPARE(QFileInfo(QDir::cleanPath(folder.filePath(got))).absolutePath(), folder.absolutePath());
}

void TestResourcePages::statusLines_data()
{
    // Size is whole MiB, truncated: 10 MiB + 5 bytes gives 10M, and 500 KiB gives 0M. Time below
    // one second is left blank. Otherwise it shows hours, minutes and seconds, truncated, with
    // zero parts after the first dropped: 61.9 gives 1分1秒 and 3600.5 gives 1时. Speed is in kB/s;
    // from 1024 up it splits into m and a k remainder, so 1536 gives 1m512k. Positive speeds under
    // 1 truncate to 0k, while negative speeds and the row without a sample show 计算中.
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("progress");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("line");
    QTest::newRow("below one second, no sample") << qint64(500 * 1024) << 3 << 0.4 << 0.0
                                                 << "总大小:0M 进度:3% 用时: 下载速度: 计算中";
    QTest::newRow("1536 kB/s") << qint64(10 * 1024 * 1024 + 5) << 42 << 5.0 << 1536.0
                               << "总大小:10M 进度:42% 用时:5秒 下载速度:1m512k";
    QTest::newRow("512 kB/s") << qint64(3 * 1024 * 1024) << 99 << 61.9 << 512.0
                              << "总大小:3M 进度:99% 用时:1分1秒 下载速度:512k";
    QTest::newRow("whole hour") << qint64(0) << 0 << 3600.5 << 0.75 << "总大小:0M 进度:0% 用时:1时 下载速度:0k";
    QTest::newRow("hours, minutes, seconds") << qint64(2048LL * 1024 * 1024) << 100 << 3723.0 << 2048.0
                                             << "总大小:2048M 进度:100% 用时:1时2分3秒 下载速度:2m0k";
    QTest::newRow("negative speed") << qint64(1024 * 1024) << 1 << 2.0 << -3.0
                                    << "总大小:1M 进度:1% 用时:2秒 下载速度: 计算中";
}

void TestResourcePages::statusLines()
{
    QFETCH(qint64, total);
    QFETCH(int, progress);
    QFETCH(double, elapsed);
    QFETCH(double, speed);
    QFETCH(QString, line);
    QCOMPARE(yellowStatusLine(total, progress, elapsed, speed), line);
}

// Elapsed time counts from the start click at kT0 + 200. Speed is sampled from the bytes received,
// starting at the dialog's creation at kT0, and at most once per second of clock.
void TestResourcePages::speedIsSampledFromTheDialogsCreation()
{
    // No events from the library: the test hands them in itself.
    m_folder->script({"url=/slow/\t"});
    YellowAlertDialog* dialog = openDialog(QStringLiteral("https://files.example.test/slow/pack.zip"));
    YellowDownload* download = dialog->download();
    QLabel* status = dialog->statusLabel();
    QCOMPARE(status->text(), QStringLiteral("等待下载"));
    QCOMPARE(dialog->folderLabel()->toolTip().isEmpty(), false);

    m_now = kT0 + 200;
    dialog->startButton()->click();
    QVERIFY(download->isStarted());
    QVERIFY(!dialog->startButton()->isEnabled());
    // The start call reaches the library asynchronously, so the recorded starts are polled.
    QTRY_COMPARE(m_folder->starts().size(), 1);

    m_now = kT0 + 900; // 0.7 s after the start, 900 ms after creation: no sample yet
    download->handleEvent(DownloadEvent::Progress, 5, QStringLiteral("1000/10485760"));
    // 900 ms since creation is too early for a sample, and 0.7 s elapsed shows as blank. The text
    // "1000/10485760" gives a 10M total.
    QCOMPARE(status->text(), QStringLiteral("总大小:10M 进度:5% 用时: 下载速度: 计算中"));
    // The bar takes the event's progress value directly.
    QCOMPARE(dialog->progressBar()->value(), 5.0);

    m_now = kT0 + 2000; // 2 s after creation: 3145728 bytes in 2 s is 1536 kB/s
    download->handleEvent(DownloadEvent::Progress, 30, QStringLiteral("3145728/10485760"));
    // 2000 ms since creation: 3145728 bytes / 1024 / 2 s = 1536 kB/s, shown as 1m512k. Elapsed is
    // 1.8 s, shown as 1秒.
    QCOMPARE(status->text(), QStringLiteral("总大小:10M 进度:30% 用时:1秒 下载速度:1m512k"));

    m_now = kT0 + 2800; // within a second of the last sample: the speed stays
    download->handleEvent(DownloadEvent::Progress, 31, QStringLiteral("3245728/10485760"));
    // Only 800 ms since the last sample, so the speed stays while elapsed moves to 2.6 s, shown as
    // 2秒.
    QCOMPARE(status->text(), QStringLiteral("总大小:10M 进度:31% 用时:2秒 下载速度:1m512k"));

    m_now = kT0 + 4000; // 1048576 more bytes in 2 s
    download->handleEvent(DownloadEvent::Progress, 40, QStringLiteral("4194304/10485760"));
    // (4194304 - 3145728) / 1024 / 2 s = 512 kB/s. Elapsed is 3.8 s, shown as 3秒.
    QCOMPARE(status->text(), QStringLiteral("总大小:10M 进度:40% 用时:3秒 下载速度:512k"));

    m_now = kT0 + 200 + 3723'000; // unreadable numbers count as 0
    download->handleEvent(DownloadEvent::Progress, 41, QStringLiteral("x/"));
    // Elapsed here is exactly 3723 s. Only the prefix is checked, since the speed after this jump
    // is not fixed by the test.
    QVERIFY2(status->text().startsWith(QStringLiteral("总大小:0M 进度:41% 用时:1时2分3秒 下载速度:")),
             qPrintable(status->text()));
    dialog->stopAndClose();
}

void TestResourcePages::stopBeforeTheStartPassesMinusOneAndCallsBackFalse()
{
    QList<bool> calls;
    QSignalSpy errors(&errAlert(), &Notice::notified);
    YellowAlertDialog* dialog = openDialog(QStringLiteral("https://files.example.test/a.zip"), &calls);
    QPointer<YellowAlertDialog> guard(dialog);
    QCOMPARE(dialog->stopButton()->text(), QStringLiteral("放弃下载"));
    dialog->stopButton()->click();
    // With no download started there is no id yet, so the library's stop receives -1.
    QCOMPARE(m_folder->stops(), QStringList{"-1"});
    QCOMPARE(calls, QList<bool>{false});
    QVERIFY(!dialog->isOpen());
    // The dialog is deleted after closing, not at once, so the guard is polled until it clears.
    QTRY_VERIFY(!guard);
    QVERIFY(m_folder->starts().isEmpty());
    // The 100 ms pause gives any late error notice time to appear before the list is checked.
    QTest::qWait(100);
    QVERIFY(texts(errors).isEmpty());
}

void TestResourcePages::downloadIntoTheChosenFolder()
{
    // The default folder is the working folder's "downloads", made on opening.
    const QString defaults = QDir::toNativeSeparators(m_folder->filePath(QStringLiteral("downloads")));
    // The folder is removed first, so the check below proves that opening the dialog creates it.
    QDir(defaults).removeRecursively();
    // Two progress events, then an end event whose text is "success".
    m_folder->script({"url=/r/pack.zip\t1,50,7/14;1,100,14/14;0,100,success"});
    QList<bool> calls;
    QSignalSpy successes(&successAlert(), &Notice::notified);
    YellowAlertDialog* dialog = openDialog(QStringLiteral("https://files.example.test/r/pack.zip?token=abc"), &calls);
    QVERIFY(QFileInfo(defaults).isDir());
    QCOMPARE(dialog->download()->folder(), defaults);
    QCOMPARE(dialog->folderButton()->text(), QStringLiteral("修改下载文件夹"));

    // A cancelled pick keeps the folder; a chosen one replaces it.
    m_pickers.answers = {QString()};
    dialog->folderButton()->click();
    QCOMPARE(dialog->download()->folder(), defaults);
    const QString chosen = m_folder->filePath(QStringLiteral("选的文件夹"));
    QVERIFY(QDir().mkpath(chosen));
    m_pickers.answers = {chosen};
    dialog->folderButton()->click();
    // Both picks count, including the cancelled one.
    QCOMPARE(m_pickers.folderCalls, 2);
    QCOMPARE(dialog->download()->folder(), QDir::toNativeSeparators(chosen));
    QVERIFY(dialog->folderLabel()->toolTip().contains(QStringLiteral("选的文件夹")));

    dialog->startButton()->click();
    QVERIFY(!dialog->startButton()->isEnabled());
    // Once started, the folder button no longer picks a folder; it opens the one in use.
    QCOMPARE(dialog->folderButton()->text(), QStringLiteral("打开文件夹"));
    QTRY_VERIFY(texts(successes).contains(QStringLiteral("下载成功")));
    QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("下载完毕"));
    QCOMPARE(dialog->stopButton()->text(), QStringLiteral("关闭页面"));
    QVERIFY(!dialog->startButton()->isEnabled());
    QCOMPARE(dialog->progressBar()->value(), 100.0);

    const QList<ScriptedStart> s = m_folder->starts();
    QCOMPARE(s.size(), 1);
    // The library gets the full address, query included, while the file name drops the query.
    QCOMPARE(s[0].url, QStringLiteral("https://files.example.test/r/pack.zip?token=abc"));
    QCOMPARE(s[0].connect, QString());
    QCOMPARE(s[0].target, QDir::toNativeSeparators(chosen + QStringLiteral("/pack.zip")));
    // The limit is passed through as this fixed value.
    QCOMPARE(s[0].limit, 259200000);
    QFile file(chosen + QStringLiteral("/pack.zip"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("resource bytes"));
    QVERIFY(calls.isEmpty()); // success is not reported to the caller

    // After the start the folder button opens the folder.
    dialog->folderButton()->click();
    QTRY_COMPARE(m_dirs.size(), 1);
    QCOMPARE(QDir::toNativeSeparators(m_dirs[0].toLocalFile()), QDir::toNativeSeparators(chosen));
    // Still two picks: after the start the button goes through the folder opener, not the picker.
    QCOMPARE(m_pickers.folderCalls, 2);

    dialog->browserButton()->click();
    // The browser button hands over the original address, query included.
    QCOMPARE(m_opened, QList<QUrl>{QUrl("https://files.example.test/r/pack.zip?token=abc")});

    dialog->stopButton()->click();
    // Closing after success is the only time the callback runs, and it passes false.
    QCOMPARE(calls, QList<bool>{false});
    QVERIFY(!dialog->isOpen());
}

void TestResourcePages::failedDownloadAsksToRetry_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("status");
    // A failed event replaces the status with a retry request. An end event whose text is not
    // "success" leaves the last progress line. The clock never moves here, so that line shows
    // blank time and 计算中 for speed.
    QTest::newRow("failed event") << "1,20,2/10;2,20,connection reset" << "下载失败，请重新下载";
    QTest::newRow("ended with an error") << "1,20,2097152/10485760;0,20,http status 404"
                                         << "总大小:10M 进度:20% 用时: 下载速度: 计算中";
}

void TestResourcePages::failedDownloadAsksToRetry()
{
    QFETCH(QString, events);
    QFETCH(QString, status);
    m_folder->script({"url=/r/x.zip\t" + events});
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QSignalSpy successes(&successAlert(), &Notice::notified);
    YellowAlertDialog* dialog = openDialog(QStringLiteral("https://files.example.test/r/x.zip"));
    dialog->startButton()->click();
    QTRY_VERIFY(texts(errors).contains(QStringLiteral("下载失败")));
    // Exactly one failure notice, even when progress was followed by an error end.
    QCOMPARE(texts(errors).count(QStringLiteral("下载失败")), 1);
    QCOMPARE(dialog->statusLabel()->text(), status);
    QCOMPARE(dialog->stopButton()->text(), QStringLiteral("关闭页面"));
    QVERIFY(!dialog->startButton()->isEnabled());
    QVERIFY(successes.isEmpty());
    // No file is left at the target after a failure.
    QVERIFY(!QFile::exists(dialog->download()->targetPath()));
}

void TestResourcePages::downloadOutlivesItsDialog()
{
    // The script plays one progress event and never an end, so the download stays running.
    m_folder->script({"url=/r/long.zip\t1,10,1/10"});
    QSignalSpy successes(&successAlert(), &Notice::notified);
    YellowAlertDialog* dialog = openDialog(QStringLiteral("https://files.example.test/r/long.zip"));
    QPointer<YellowAlertDialog> guard(dialog);
    dialog->startButton()->click();
    const int id = dialog->download()->downloadId();
    // A started download has a positive id, which is needed later to address its events.
    QVERIFY(id > 0);
    QTRY_VERIFY(dialog->statusLabel()->text().startsWith(QStringLiteral("总大小:")));

    // Escape does not throw a running download away.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Escape leaves a dialog with a running download open.
    QVERIFY(dialog->isOpen());

    // The page and its window go away; the download goes on and its end is still told.
    m_window.reset();
    // Destroying the window takes the dialog with it, while the download keeps its id.
    QTRY_VERIFY(!guard);
    // The "#<id>:" entry sends its events to the earlier download's id; the trailing events end
    // the trigger download itself.
    m_folder->script({QStringLiteral("url=/trigger\t#%1:0,100,success;0,100,success").arg(id)});
    Events trigger;
    // A second download, started directly through the library, exists only to deliver the ending
    // event above.
    QVERIFY(startDownload("https://files.example.test/trigger", "", m_folder->filePath("t.bin"), 1000, nullptr,
                          trigger.callback()) > 0);
    QTRY_VERIFY(trigger.ended());
    // The end of a download whose dialog is gone still raises the success notice.
    QTRY_VERIFY(texts(successes).contains(QStringLiteral("下载成功")));
    // After its end, the id's callback registration is dropped.
    QVERIFY(!DownloadCallbackManager::instance().isRegistered(id));
}

// ---- the super macro page -------------------------------------------------------------

void TestResourcePages::superMacroPageShowsItsLines()
{
    auto* macro = new SuperMacroPage(m_window.get());
    macro->resize(m_window->size());
    macro->show();
    QStringList shown;
    // Only non-empty labels are collected. The contains check ignores order and extra labels;
    // order is checked separately below.
    for (QLabel* label : macro->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            shown << label->text();
    const QStringList expected{
        "Zorvu超级宏",
        "Zorvu超级宏目前支持全版本 1.14.2(60级) / 1.12.1(60级) / 乌龟服 / 2.4.3(70级) / 2.5.3(80级) / 3.3.5(80级) / "
        "3.4.3(80级) 客户端，可以对原有的宏功能进行增强。目前属于开发测试阶段，命令在逐步增加中",
        "超级宏文档地址",
        "简单介绍 - 更多命令打开文档查看",
        "HeathTargetPct 可以通过目标的血量百分比来判断要使用什么技能",
        "HeathTargetLost 可以通过目标血量缺口，来判断使用什么法术",
        "TargetSpellId 返回当前目标正在读条的技能ID",
        "AttackTime1 获取主手武器剩余计时条时间 - 单位毫秒",
        "AttackTime2 获取副手武器剩余计时条时间 - 单位毫秒",
        "Power 获取自身的能量值",
        "PowerTarget 获取目标的能量值",
        "Sleep 异步延迟执行",
        "更多更详细的方法，请前往文档查看",
    };
    for (const QString& line : expected)
        QVERIFY2(shown.contains(line), qPrintable(line));
    // The command lines in the given order, the closing line last.
    QStringList commands;
    for (QWidget* w : macro->findChildren<QWidget*>(QStringLiteral("superMacroCommand")))
        commands << w->findChild<QLabel*>()->text();
    // mid(4) skips the title, description, documentation heading and introduction heading, leaving
    // the eight commands and the closing line.
    QCOMPARE(commands, expected.mid(4));

    auto* switchOn = macro->findChild<QLabel*>(QStringLiteral("superMacroSwitchOn"));
    QTextDocument doc;
    // The label holds rich text; QTextDocument drops the markup so only the visible words are
    // compared.
    doc.setHtml(switchOn->text());
    QCOMPARE(doc.toPlainText(), QStringLiteral("开启方式: 开启【修改模型】功能后，自动开启 即可"));
    QCOMPARE(macro->findChild<SetBannerPage*>()->bannerKey(), QStringLiteral("banner_super_macro"));

    auto* link = macro->findChild<QPushButton*>(QStringLiteral("superMacroDocumentation"));
    QCOMPARE(link->text(), S::current().Documentation());
    link->click();
    QCOMPARE(m_opened.size(), 1);
    QString home = builtIn::homePageAddress();
    // Trailing slashes are stripped, however many there are, so joining with the documentation
    // path gives a single '/'.
    while (home.endsWith('/'))
        home.chop(1);
    // The opened address is compared fully encoded, as the page hands it to the web opener.
    QCOMPARE(m_opened[0].toString(QUrl::FullyEncoded),
             home + QStringLiteral("/doc/Zorvu%E8%B6%85%E7%BA%A7%E5%AE%8F.html"));
}

void TestResourcePages::screenshots()
{
    // For a look by eye: ZORVU_SHOT_DIR=<folder> saves the pages and the dialog at both sizes.
    const QString dir = qEnvironmentVariable("ZORVU_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("set ZORVU_SHOT_DIR to save screenshots");
    AppTheme::instance().apply(*qApp);
    // Twelve ordinary resources plus one with a very long name and address, so wrapping and
    // eliding can be judged by eye.
    QJsonArray list = resources(0, 12);
    list.append(QJsonObject{{"name", QStringLiteral("一个很长很长的资料名字，用来看卡片里的文字会不会把按钮挤出去或者被截断 - 经典怀旧整合包 v2.3")},
                            {"download_type", 1},
                            {"address", QStringLiteral("https://files.example.test/very/long/path/to/a/resource/"
                                                       "with/many/segments/and-a-long-file-name-2024-final.zip")}});
    service().onRequest("POST", kPath, [list](const FakeRequest& r) {
        // Page "0" returns the thirteen items and every later page an empty list, so the scroll to
        // the end also ends the paging.
        return FakeReply::json(resourceEnvelope(QJsonObject{{"list", r.field("page_num") == "0" ? list : QJsonArray()}}));
    });
    // "/r/" appears in every resource address, so any dialog opened here plays one progress event
    // at 37%.
    m_folder->script({"url=/r/\t1,37,3879731/10485760"});
    for (const QSize size : {QSize(1920, 1080), QSize(1200, 800)}) {
        // Assigning a new window destroys the previous one, together with the super macro page
        // left in it.
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* yellow = new YellowPage(20);
        layout->addWidget(yellow);
        m_window->show();
        QTRY_COMPARE(yellow->cards().size(), 13);
        // The 300 ms wait lets the layout settle before the grab.
        QTest::qWait(300); // let the layout settle before the grab
        QVERIFY(m_window->grab().save(QStringLiteral("%1/yellow_page_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
        scrollToEnd(*yellow);
        QTest::qWait(300);
        QVERIFY(m_window->grab().save(QStringLiteral("%1/yellow_page_end_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));

        m_now = kT0;
        // Card 1 is type 4, so the click opens the dialog instead of the browser.
        yellow->cards().at(1)->findChild<QPushButton*>("yellowItemButton")->click();
        auto* dialog = m_window->findChild<YellowAlertDialog*>();
        QTest::qWait(300);
        QVERIFY(m_window->grab().save(QStringLiteral("%1/yellow_dialog_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
        // The start comes 5 s after creation, which is already past the one-second sampling gap
        // when the first progress event is shown.
        m_now = kT0 + 5000;
        dialog->startButton()->click();
        QTRY_VERIFY(dialog->statusLabel()->text().startsWith(QStringLiteral("总大小")));
        QTest::qWait(300);
        QVERIFY(m_window->grab().save(
            QStringLiteral("%1/yellow_dialog_running_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
        dialog->stopAndClose();
        // Deleting the page removes it from the layout, so the macro page added next fills the
        // window alone.
        delete yellow;

        auto* macro = new SuperMacroPage;
        layout->addWidget(macro);
        QTest::qWait(300);
        QVERIFY(m_window->grab().save(QStringLiteral("%1/super_macro_%2x%3.png").arg(dir).arg(size.width()).arg(size.height())));
    }
}

// Builds the application object and runs every slot above in declaration order, with init and
// cleanup around each test.
QTEST_MAIN(TestResourcePages)
#include "tst_resource_pages.moc"
