// The version check against a fake service, its notice panel and the online update over a
// scripted download library whose success writes a fake_tool copy as the installer.

#include "app/connection_sequence.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/version_update.h"
#include "core/download/online_update.h"
#include "core/download/fastest_address.h"
#include "core/files/paths.h"
#include "core/l10n/l10n.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "fake_hosts.h"
#include "ui/app_theme.h"
#include "support/download_fixture.h"
#include "support/fake_tool_helper.h"
#include "support/memory_token_store.h"
#include "ui/progress_bar.h"
#include "ui/web_link.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

namespace {

// Among the children of `window` that have this object name and type, returns the first one whose
// isOpen() is true, or nullptr. Panels that exist but are closed are passed over.
template <typename T>
T* openPanel(QWidget* window, const char* name)
{
    for (T* panel : window->findChildren<T*>(QLatin1String(name))) {
        if (panel->isOpen())
            return panel;
    }
    return nullptr;
}

// Looks at the Primary, Secondary and Close buttons in that order, skipping absent or hidden ones,
// and returns the first whose text matches exactly, or nullptr.
QPushButton* buttonWithText(ContentDialog* dialog, const QString& text)
{
    for (auto which : {ContentDialog::Result::Primary, ContentDialog::Result::Secondary, ContentDialog::Result::Close}) {
        QPushButton* b = dialog->button(which);
        if (b && !b->isHidden() && b->text() == text)
            return b;
    }
    return nullptr;
}

// Texts come back in Primary, Secondary, Close order, the order checkAgainstTheService expects in
// its button lists.
QStringList visibleButtons(ContentDialog* dialog)
{
    QStringList texts;
    for (auto which : {ContentDialog::Result::Primary, ContentDialog::Result::Secondary, ContentDialog::Result::Close}) {
        if (QPushButton* b = dialog->button(which); b && !b->isHidden())
            texts << b->text();
    }
    return texts;
}

QString panelTitle(ContentDialog* dialog)
{
    // The update page's status is the dialog title: the first label of the panel.
    const auto labels = dialog->panel()->findChildren<QLabel*>();
    // Gives an empty string when the panel has no labels.
    return labels.isEmpty() ? QString() : labels.first()->text();
}

// Button texts that the update page and the notice panel share.
const QString kCancelUpdate = QStringLiteral("取消更新");
const QString kWebDownload = QStringLiteral("网站下载");

} // namespace

// One fake service, one scripted download library and one main window serve every case. init and
// cleanup reset the per-case state around each one.
class TestVersionUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versionNumbers_data();
    void versionNumbers();
    void checkAgainstTheService_data();
    void checkAgainstTheService();
    void noticeActions();
    void theConnectionHookShowsThePanelOverTheMainWindow();

    void anEmptyAddressShowsTheFailureTitleAndNoBar();
    void anHttpAddressIsRefused();
    void aFailedDownloadShowsTheNoticeAndStays();
    void aSuccessStartsTheInstallerThenAsksToExit();
    void cancellingStopsTheDownloadAndStartsNothing();

private:
    void answerVersion(const QJsonObject& content);
    void answerDownload(const QString& objectUrl);
    VersionUpdatePage* openUpdatePage();

    // m_folder scripts and records the download library calls, m_hosts answers the service paths,
    // and m_opened collects every URL handed to the web opener.
    std::unique_ptr<ScriptedFolder> m_folder;
    std::unique_ptr<FakeHosts> m_hosts;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_opened;
};

void TestVersionUpdate::initTestCase()
{
    // The scripted library is loaded once. The environment variable names the fake tool binary,
    // which a successful download writes out as the installer.
    m_folder = std::make_unique<ScriptedFolder>(QStringLiteral(ZORVU_FAKE_GO_UTIL_LIB));
    QVERIFY(m_folder->isValid());
    qputenv("ZORVU_FAKE_DOWNLOAD_FILE", fakeToolBinary().toLocal8Bit());
    // 300 ms between the download finishing and the installer starting.
    // aSuccessStartsTheInstallerThenAsksToExit checks for at least 280 ms, leaving 20 ms for timer
    // granularity.
    OnlineUpdate::setInstallerDelay(std::chrono::milliseconds(300));
    // No browser opens: each URL is recorded and reported as opened.
    setWebOpener([this](const QUrl& url) {
        m_opened << url.toString();
        return true;
    });
    setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
    m_hosts = std::make_unique<FakeHosts>();
    // As the program starts: the theme, and with it the interface language, before any window.
    AppTheme::instance().apply(*qApp);
    // The window is shown once and stays up for every case, since the panels are looked up among
    // its children.
    m_window = std::make_unique<MainWindow>();
    m_window->resize(1200, 800);
    m_window->show();
}

void TestVersionUpdate::init()
{
    m_opened.clear();
    // Every case starts from this default script; cases that download replace it through script().
    m_folder->reset({QStringLiteral("*\t2,0,no script")});
    // checkAgainstTheService writes enableTestVersion per row, so it goes back to 0 before each
    // case.
    Store::getInstance().setInt(StoreKeys::enableTestVersion, 0);
}

void TestVersionUpdate::cleanup()
{
    // Deleting every ContentDialog keeps a panel left by one case from being found by openPanel in
    // the next.
    for (auto* dialog : m_window->findChildren<ContentDialog*>())
        delete dialog;
}

void TestVersionUpdate::answerVersion(const QJsonObject& content)
{
    m_hosts->primary.on(QStringLiteral("/api/index/get_new_version_info"), envelope(content));
}

void TestVersionUpdate::answerDownload(const QString& objectUrl)
{
    m_hosts->primary.on(QStringLiteral("/api/index/get_new_version_download_info"),
                        envelope({{"version", "9.0.0"}, {"object_url", objectUrl}}));
}

VersionUpdatePage* TestVersionUpdate::openUpdatePage()
{
    // openPanel returns nullptr if showFor did not leave an open update page.
    VersionUpdatePage::showFor(m_window.get());
    return openPanel<VersionUpdatePage>(m_window.get(), "versionUpdatePage");
}

void TestVersionUpdate::versionNumbers_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("expected");
    // For example, "2.1.0" against "2.0.9" counts as newer because 201000 > 200009 in the extended
    // number used at the end of this case.
    QTest::newRow("newer patch level") << "2.1.0" << "2.0.9" << "newer";
    QTest::newRow("same") << "2.1.0" << "2.1.0" << "current";
    QTest::newRow("older") << "2.0.9" << "2.1.0" << "current";
    // Text order would put "1.10.0" before "1.9.99", but as numbers 110000 > 109099.
    QTest::newRow("numbers, not text") << "1.10.0" << "1.9.99" << "newer";
    // The extended number is major*100000 + minor*1000 + patch, as 1.2.3 → 102003 shows, so
    // 1.100.0 gives 100000 + 100000 = 200000, equal to 2.0.0 and therefore not newer.
    QTest::newRow("minor overflows into major") << "1.100.0" << "2.0.0" << "current";
    QTest::newRow("fourth part ignored") << "1.2.3.4" << "1.2.3" << "current";
    // A fourth part is dropped from the comparison but must still parse as a number.
    QTest::newRow("fourth part must be a number") << "1.2.3.x" << "1.2.3" << "fail";
    QTest::newRow("two parts") << "1.2" << "1.0.0" << "fail";
    QTest::newRow("part not a number") << "1.x.3" << "1.0.0" << "fail";
    QTest::newRow("empty part") << "1..3" << "1.0.0" << "fail";
    QTest::newRow("signed part") << "1.-2.3" << "1.0.0" << "fail";
}

void TestVersionUpdate::versionNumbers()
{
    QFETCH(QString, offered);
    QFETCH(QString, running);
    QFETCH(QString, expected);
    // isNewerVersion gives an optional: empty means the text did not parse, true newer, false the
    // same or older.
    const auto newer = isNewerVersion(offered, running);
    QCOMPARE(newer ? (*newer ? "newer" : "current") : "fail", expected);
    QCOMPARE(getExtendedVersionNumber("1.2.3"), std::optional<qint64>(102003));
    QCOMPARE(getExtendedVersionNumber("1.100.0"), getExtendedVersionNumber("2.0.0"));
}

void TestVersionUpdate::checkAgainstTheService_data()
{
    QTest::addColumn<QByteArray>("reply");     // the whole body, or "" for content below
    QTest::addColumn<QJsonObject>("content");
    QTest::addColumn<int>("testVersion");
    QTest::addColumn<int>("expected");        // VersionCheckResult
    QTest::addColumn<QStringList>("buttons");  // empty: no panel

    // The localised cancel text is looked up when the row runs.
    const QString cancel = QStringLiteral("<cancel>");
    const QStringList withOnline{cancel, QStringLiteral("在线更新"), kWebDownload};
    const QStringList withoutOnline{cancel, kWebDownload};
    const int newer = int(VersionCheckResult::Newer);
    // Builds a newer-version reply with the given auto_download and type.
    auto offer = [](int autoDownload, int type) {
        return QJsonObject{{"version", "9.0.0"}, {"des", "line 1\nline 2"}, {"auto_download", autoDownload}, {"type", type}};
    };
    // Of these rows, online update is offered only with auto_download 1 and type 1, 2, 3 or
    // absent. Type 0, type 4 or auto_download 0 remove it. testVersion only varies the field sent.
    QTest::newRow("type 1") << QByteArray() << offer(1, 1) << 0 << newer << withOnline;
    QTest::newRow("type 2") << QByteArray() << offer(1, 2) << 1 << newer << withOnline;
    QTest::newRow("type 3") << QByteArray() << offer(1, 3) << 0 << newer << withOnline;
    QTest::newRow("type 4") << QByteArray() << offer(1, 4) << 0 << newer << withoutOnline;
    QTest::newRow("type 0") << QByteArray() << offer(1, 0) << 0 << newer << withoutOnline;
    QTest::newRow("no auto download") << QByteArray() << offer(0, 1) << 2 << newer << withoutOnline;
    QTest::newRow("type absent means 3") << QByteArray() << QJsonObject{{"version", "9.0.0"}, {"auto_download", 1}} << 0
                                         << newer << withOnline;
    // The running version compares as not newer, so the result is Current and no panel opens.
    QTest::newRow("running version") << QByteArray() << QJsonObject{{"version", getVersion()}, {"auto_download", 1}} << 0
                                     << int(VersionCheckResult::Current) << QStringList();
    QTest::newRow("two parts") << QByteArray() << QJsonObject{{"version", "1.2"}} << 0
                               << int(VersionCheckResult::Failed) << QStringList();
    QTest::newRow("not a number") << QByteArray() << QJsonObject{{"version", "1.x.3"}} << 0
                                  << int(VersionCheckResult::Failed) << QStringList();
    // A content that is an array rather than an object falls back to defaults and reads as
    // Current, while an HTTP 500 reads as Failed.
    QTest::newRow("unreadable reply: defaults") << QByteArray(R"({"code":200,"msg":"","content":[1]})") << QJsonObject()
                                                << 0 << int(VersionCheckResult::Current) << QStringList();
    QTest::newRow("transport failure") << QByteArray("500") << QJsonObject() << 0 << int(VersionCheckResult::Failed)
                                       << QStringList();
}

void TestVersionUpdate::checkAgainstTheService()
{
    QFETCH(QByteArray, reply);
    QFETCH(QJsonObject, content);
    QFETCH(int, testVersion);
    QFETCH(int, expected);
    QFETCH(QStringList, buttons);

    const QString path = QStringLiteral("/api/index/get_new_version_info");
    // "500" is a marker for a status reply, any other non-empty value is sent as the raw body, and
    // an empty value means `content` is sent in the envelope.
    if (reply == "500")
        m_hosts->primary.on(path, FakeReply::withStatus(500));
    else if (!reply.isEmpty())
        m_hosts->primary.on(path, FakeReply::json(reply));
    else
        answerVersion(content);
    Store::getInstance().setInt(StoreKeys::enableTestVersion, testVersion);
    // Counting before the check makes earlier rows' requests irrelevant: each check must add
    // exactly one POST carrying test_version.
    const int before = m_hosts->primary.requestCountTo(path);

    std::optional<VersionCheckResult> result;
    QObject context;
    checkVersionUpdate(&context, [&result](VersionCheckResult r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
    QCOMPARE(int(*result), expected);

    const auto requests = m_hosts->primary.requestsTo(path);
    QCOMPARE(requests.size(), before + 1);
    QCOMPARE(requests.last().method, QByteArray("POST"));
    QCOMPARE(requests.last().field("test_version"), QString::number(testVersion));

    // Only a Newer result opens the notice panel; every other row expects none.
    auto* panel = openPanel<VersionNoticePanel>(m_window.get(), "versionNoticePanel");
    if (buttons.isEmpty()) {
        QVERIFY(!panel);
        return;
    }
    QVERIFY(panel);
    // The cancel text is built from the localised Cancel plus a fixed suffix.
    buttons.replaceInStrings(QStringLiteral("<cancel>"), S::current().Cancel() + QStringLiteral("更新"));
    QCOMPARE(visibleButtons(panel), buttons);
    QCOMPARE(panel->findChild<QLabel*>("versionTitle")->text(), QStringLiteral("发现新版本 (v 9.0.0)"));
    auto* description = panel->findChild<QPlainTextEdit*>("versionDescription");
    // With no "des" in the reply, the description shows the fixed fallback text.
    QCOMPARE(description->toPlainText(),
             content.contains("des") ? content.value("des").toString() : QStringLiteral("新版本内容获取失败"));
    QVERIFY(description->isReadOnly());
}

void TestVersionUpdate::noticeActions()
{
    // autoDownload 1 with type 2 makes the panel offer online update, which the last part of this
    // case needs.
    VersionInfo info;
    info.version = QStringLiteral("9.0.0");
    info.autoDownload = 1;
    info.type = 2;
    // An empty download address keeps the update page opened below from starting any download.
    answerDownload(QString());

    // The title's close button and the cancel action close it and open nothing.
    auto* panel = VersionNoticePanel::showFor(m_window.get(), info);
    // The QPointer turns null once the panel is deleted, and QTRY waits through the deferred
    // deletion.
    QPointer<VersionNoticePanel> guard(panel);
    QTest::mouseClick(panel->findChild<QAbstractButton*>("versionClose"), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    panel = VersionNoticePanel::showFor(m_window.get(), info);
    guard = panel;
    buttonWithText(panel, S::current().Cancel() + QStringLiteral("更新"))->click();
    QTRY_VERIFY(!guard);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!openPanel<VersionUpdatePage>(m_window.get(), "versionUpdatePage"));

    // The web download opens the configured page (the home page without one) and closes.
    panel = VersionNoticePanel::showFor(m_window.get(), info);
    guard = panel;
    buttonWithText(panel, kWebDownload)->click();
    QTRY_VERIFY(!guard);
    // The web opener got exactly one URL, and it must be the non-empty configured download
    // address.
    QCOMPARE(m_opened, QStringList{versionDownloadAddress()});
    QVERIFY(!versionDownloadAddress().isEmpty());

    // The online update replaces this panel with the update page.
    panel = VersionNoticePanel::showFor(m_window.get(), info);
    guard = panel;
    buttonWithText(panel, QStringLiteral("在线更新"))->click();
    QTRY_VERIFY(!guard);
    QVERIFY(openPanel<VersionUpdatePage>(m_window.get(), "versionUpdatePage"));

    // Both panels close by themselves after their lifetime.
    setVersionPanelLifetime(std::chrono::milliseconds(100));
    panel = VersionNoticePanel::showFor(m_window.get(), info);
    guard = panel;
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
    setVersionPanelLifetime(std::chrono::hours(1));
}

void TestVersionUpdate::theConnectionHookShowsThePanelOverTheMainWindow()
{
    // The probes, config and live paths answer so the sequence can reach the connected state that
    // runs the version check.
    m_hosts->primary.on(QStringLiteral("/"), probeOk());
    m_hosts->fallback.on(QStringLiteral("/"), probeOk());
    m_hosts->primary.on(QStringLiteral("/api/index/get_config"), envelope({}));
    m_hosts->primary.on(QStringLiteral("/api/index/live"), envelope({}));
    answerVersion({{"version", "9.0.0"}, {"des", "new"}});

    // installConnectionHooks must fill the checkVersionUpdate hook that the connection sequence
    // calls.
    installConnectionHooks();
    QVERIFY(connectionHooks().checkVersionUpdate);
    ConnectionSequence sequence;
    sequence.start();
    QTRY_VERIFY_WITH_TIMEOUT(openPanel<VersionNoticePanel>(m_window.get(), "versionNoticePanel"), 20000);
    QVERIFY(sequence.isConnected());
    auto* panel = openPanel<VersionNoticePanel>(m_window.get(), "versionNoticePanel");
    // The panel must belong to the main window and be its topmost ModalOverlay.
    QCOMPARE(panel->window(), static_cast<QWidget*>(m_window.get()));
    QCOMPARE(ModalOverlay::topmostFor(m_window.get()), static_cast<ModalOverlay*>(panel));
}

void TestVersionUpdate::anEmptyAddressShowsTheFailureTitleAndNoBar()
{
    // With an empty object_url the title goes from the preparing text to the failure text. The bar
    // stays hidden and the download library is never called.
    answerDownload(QString());
    auto* page = openUpdatePage();
    QVERIFY(page);
    QCOMPARE(panelTitle(page), QStringLiteral("准备更新文件..."));
    QTRY_COMPARE_WITH_TIMEOUT(panelTitle(page),
                              QStringLiteral("下载链接获取失败，请点击【设置】->【检查更新】 使用【网页下载】更新"), 15000);
    QVERIFY(page->bar()->isHidden());
    QVERIFY(m_folder->recorded().isEmpty());

    // The web download leaves the page open.
    buttonWithText(page, kWebDownload)->click();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(page->isOpen());
}

void TestVersionUpdate::anHttpAddressIsRefused()
{
    // A plain-http address is refused before the library is called: the notice mentions https, and
    // the title stays at the preparing text with the version.
    answerDownload(QStringLiteral("http://downloads.example.invalid/update.exe"));
    QSignalSpy notices(&errAlert(), &Notice::notified);
    auto* page = openUpdatePage();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), 15000);
    QVERIFY(notices.last().first().toString().startsWith(QStringLiteral("下载失败:  ")));
    QVERIFY(notices.last().first().toString().contains(QStringLiteral("https")));
    QVERIFY(m_folder->recorded().isEmpty());
    QVERIFY(page->isOpen());
    QCOMPARE(panelTitle(page), QStringLiteral("准备更新文件... (v 9.0.0)"));
}

void TestVersionUpdate::aFailedDownloadShowsTheNoticeAndStays()
{
    // A leftover installer is deleted before the download starts.
    const QString target = OnlineUpdate::installerPath();
    QVERIFY(!target.isEmpty());
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    answerDownload(QStringLiteral("https://downloads.example.invalid/update.exe?sig=1"));
    // Steps in order: progress to 30, a lower 20, then a failure with the text "connection reset"
    // that becomes the notice.
    m_folder->script({QStringLiteral("*\t1,30,3/10;1,20,2/10;2,0,connection reset")});
    QSignalSpy notices(&errAlert(), &Notice::notified);
    auto* page = openUpdatePage();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), 15000);
    QCOMPARE(notices.last().first().toString(), QStringLiteral("下载失败:  connection reset"));
    QVERIFY(page->isOpen());
    QVERIFY(!QFile::exists(target));
    // The bar only moves forward.
    QCOMPARE(page->bar()->value(), 30.0);
    QVERIFY(!page->bar()->isHidden());
    QCOMPARE(panelTitle(page), QStringLiteral("下载中... (v 9.0.0)"));

    // Exactly one library call. Its tab-separated fields are checked from index 2: the address,
    // the address as rewritten by getWithCustomIP, the installer path, and "0".
    const QStringList calls = m_folder->recorded();
    QCOMPARE(calls.size(), 1);
    const QStringList start = calls.first().split('\t');
    QCOMPARE(start.value(0), QStringLiteral("start"));
    QCOMPARE(start.value(2), QStringLiteral("https://downloads.example.invalid/update.exe?sig=1"));
    QCOMPARE(start.value(3), getWithCustomIP(start.value(2)));
    QCOMPARE(start.value(4), target);
    QCOMPARE(start.value(5), QStringLiteral("0"));
}

void TestVersionUpdate::aSuccessStartsTheInstallerThenAsksToExit()
{
    const QString target = OnlineUpdate::installerPath();
    // The fake installer records each start in this file next to the installer, so removing it
    // first makes the count below exact.
    QFile::remove(target + ".calls.jsonl");
    answerDownload(QStringLiteral("https://downloads.example.invalid/update.exe"));
    // Progress to 50, then success, after which the installer runs.
    m_folder->script({QStringLiteral("*\t1,50,5/10;0,100,success")});
    auto* page = openUpdatePage();
    QVERIFY(page);
    QSignalSpy started(page->update(), &OnlineUpdate::installerStarted);
    // Times taken where the steps happen: a loaded machine may poll late, never early.
    QElapsedTimer clock;
    clock.start();
    qint64 finishedAt = -1, startedAt = -1, exitAt = -1;
    // Each time is taken inside the signal handlers, so late polling can only widen the gaps and
    // never shrink them below the limits.
    connect(page->update(), &OnlineUpdate::changed, page, [&] {
        if (page->update()->isFinished() && finishedAt < 0)
            finishedAt = clock.elapsed();
    });
    connect(page->update(), &OnlineUpdate::installerStarted, page, [&] { startedAt = clock.elapsed(); });
    connect(page->update(), &OnlineUpdate::exitRequested, page, [&] { exitAt = clock.elapsed(); });
    QTRY_VERIFY_WITH_TIMEOUT(exitAt >= 0, 20000);
    QCOMPARE(started.size(), 1);
    // Installer start must come at least 280 ms after the finish, against the 300 ms delay. The
    // exit request must follow the start by at least 180 ms, and the page stays open meanwhile.
    QVERIFY2(startedAt - finishedAt >= 280, qPrintable(QString::number(startedAt - finishedAt)));
    QVERIFY2(exitAt - startedAt >= 180, qPrintable(QString::number(exitAt - startedAt)));
    QVERIFY(page->isOpen());

    QVERIFY(waitForRecordedCalls(target, 1, 15000));
    const auto calls = readRecordedCalls(target);
    QCOMPARE(calls.size(), 1);
    // The installer gets one argument, /DIR= with the working directory, and its recorded pid must
    // match the one sent with installerStarted.
    QCOMPARE(calls.first().args, QStringList{"/DIR=" + workingDir()});
    QCOMPARE(calls.first().pid, started.first().first().toLongLong());
}

void TestVersionUpdate::cancellingStopsTheDownloadAndStartsNothing()
{
    const QString target = OnlineUpdate::installerPath();
    // Removed first so that its absence after cancelling proves the installer never ran.
    QFile::remove(target + ".calls.jsonl");
    answerDownload(QStringLiteral("https://downloads.example.invalid/update.exe"));
    // One progress step and no final step, so the download stays running until it is stopped.
    m_folder->script({QStringLiteral("*\t1,10,1/10")});
    auto* page = openUpdatePage();
    QVERIFY(page);
    // At 10 the download is under way and has a positive id for the stop call to name.
    QTRY_COMPARE_WITH_TIMEOUT(page->bar()->value(), 10.0, 15000);
    const int id = page->update()->downloadId();
    QVERIFY(id > 0);
    QPointer<VersionUpdatePage> guard(page);
    buttonWithText(page, kCancelUpdate)->click();
    QTRY_VERIFY(!guard);
    // Cancelling closes the page and must send the library a stop for this download's id.
    QTRY_VERIFY(m_folder->recorded().contains(QStringLiteral("stop\t%1").arg(id)));
    QVERIFY(!QFile::exists(target + ".calls.jsonl"));
}

QTEST_MAIN(TestVersionUpdate)
#include "tst_version_update.moc"
