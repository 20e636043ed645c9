// Whole-file downloads against the scripted library: the 25 permits in call order, the
// verdicts of the library's events, retries, folders and refused addresses.

#include "net_fixture.h"
#include "support/console_capture.h"
#include "support/download_fixture.h"

#include "core/download/download_file.h"

#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

const QString kQuery = QStringLiteral("?X-Amz-Credential=AK%2F1&X-Amz-Signature=c0ffee5ig");

} // namespace

// Each slot runs against one ScriptedFolder that is shared by the whole case and reset by init
// before every slot, so scripts and start records never carry over from one test to the next.
class TestDownloadRetry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void permitsGoToWaitersInCallOrderAsDownloadsEnd();
    void verdictsOfTheLibrarysEvents_data();
    void verdictsOfTheLibrarysEvents();
    void parentFoldersAreCreatedFirst();
    void onlyWebAddressesAreDownloaded_data();
    void onlyWebAddressesAreDownloaded();

private:
    // The starts of the downloads under test, without those deliver() made.
    QList<ScriptedStart> starts() const;
    // Hands out the given events through a start of its own (the script is read per start).
    void deliver(const QStringList& events);

    // Made once in initTestCase from the fake library's path and kept for every slot.
    std::unique_ptr<ScriptedFolder> m_folder;
};

void TestDownloadRetry::initTestCase()
{
    m_folder = std::make_unique<ScriptedFolder>(QStringLiteral(ZORVU_FAKE_GO_UTIL_LIB));
    QVERIFY(m_folder->isValid());
    // Polling runs once for the whole case; callbacks only see the library's events while it runs.
    startPolling();
}

void TestDownloadRetry::init()
{
    m_folder->reset();
    // Every slot starts with no permits held, so a permit leaked by the slot before fails here.
    QCOMPARE(downloadPermitsInUse(), 0);
}

QList<ScriptedStart> TestDownloadRetry::starts() const
{
    QList<ScriptedStart> result = m_folder->starts();
    // deliver() makes its own start on /trigger, and that start is dropped so counts and indexes
    // cover only the downloads under test.
    result.removeIf([](const ScriptedStart& start) { return start.url.contains(QLatin1String("/trigger")); });
    return result;
}

void TestDownloadRetry::deliver(const QStringList& events)
{
    // The trigger's rule ends the trigger with success and then sends the given "#id:" events to
    // other downloads. The /f rule is given again so that waiters let in after this call still
    // report progress and then hold their permits.
    m_folder->script({QStringLiteral("url=/trigger\t0,0,success;") + events.join(';'), QStringLiteral("url=/f\t1,10,1/10")});
    QVERIFY(startDownload("http://h/trigger", "", m_folder->filePath("trigger"), 1, nullptr, {}) != 0);
}

void TestDownloadRetry::permitsGoToWaitersInCallOrderAsDownloadsEnd()
{
    // Every download reports progress and then nothing: it holds its permit.
    m_folder->script({QStringLiteral("url=/f\t1,10,1/10")});
    ConsoleCapture console;
    // One slot per call: an empty optional means that callback has not run yet, so a missing
    // settlement shows up as a mismatch.
    QList<std::optional<bool>> results(30);
    QObject context;
    for (int i = 0; i < 30; ++i)
        downloadFile(QStringLiteral("http://h/f%1.tbz").arg(i) + kQuery, m_folder->filePath(QStringLiteral("d/%1").arg(i)),
                     &context, [&results, i](bool ok) { results[i] = ok; });
    // Thirty calls against 25 permits: the first 25 start and the other five wait for a permit.
    QTRY_COMPARE(starts().size(), 25);
    QCOMPARE(downloadPermitsInUse(), 25);
    QCOMPARE(downloadPermitWaiters(), 5);
    // The 200 ms wait shows that no 26th start slips through while all permits are held.
    QTest::qWait(200);
    QCOMPARE(starts().size(), 25);
    for (int i = 0; i < 25; ++i)
        QVERIFY(starts()[i].url.startsWith(QStringLiteral("http://h/f%1.tbz").arg(i)));

    // Each ended download lets exactly the next waiter in, in call order.
    QList<ScriptedStart> s = starts();
    // Downloads 0, 3, 6, 9 and 12 are ended, not the oldest ones, yet each time call number 25+k
    // starts. The waiters therefore follow call order, whichever download gave its permit back.
    for (int k = 0; k < 5; ++k) {
        deliver({QStringLiteral("#%1:0,0,success").arg(s[k * 3].id)});
        QTRY_COMPARE(starts().size(), 26 + k);
        QCOMPARE(results[k * 3], std::optional<bool>(true));
        QVERIFY(starts().last().url.startsWith(QStringLiteral("http://h/f%1.tbz").arg(25 + k)));
        // The second wait shows that one ended download lets in exactly one waiter, so the permits
        // stay at 25.
        QTest::qWait(150);
        QCOMPARE(starts().size(), 26 + k);
        QCOMPARE(downloadPermitsInUse(), 25);
    }
    QCOMPARE(downloadPermitWaiters(), 0);

    // End the rest: every call settles once and all permits come back.
    QStringList rest;
    // Every recorded start is listed, so each download still running gets a final success.
    for (const ScriptedStart& start : starts())
        rest << QStringLiteral("#%1:0,0,success").arg(start.id);
    deliver(rest);
    QTRY_COMPARE(downloadPermitsInUse(), 0);
    for (int i = 0; i < 30; ++i)
        QCOMPARE(results[i], std::optional<bool>(true));

    const QByteArray out = console.text();
    console.restore();
    // Progress reaches the console as value 10, then "1/10", then the address with its query cut
    // off.
    QVERIFY(out.contains("下载进度: 10 1/10 http://h/f0.tbz\n"));
    QVERIFY(!out.contains("c0ffee5ig"));
}

void TestDownloadRetry::verdictsOfTheLibrarysEvents_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("attempts");

    // An event is "type,progress,message", and events are joined by ";". Only type 0 with exactly
    // "success" passes. Any other end is tried three times in all, and an unknown type 7 is passed
    // over.
    QTest::newRow("success") << "1,50,5/10;0,0,success" << true << 1;
    QTest::newRow("finished with an error text, three times") << "0,0,HTTP 403" << false << 3;
    QTest::newRow("failed, even with the text success") << "2,0,success" << false << 3;
    QTest::newRow("success in other case") << "0,0,Success" << false << 3;
    QTest::newRow("an unknown event type does not end the attempt") << "7,0,success;0,0,success" << true << 1;
}

void TestDownloadRetry::verdictsOfTheLibrarysEvents()
{
    QFETCH(QString, events);
    QFETCH(bool, ok);
    QFETCH(int, attempts);
    m_folder->script({QStringLiteral("url=/f\t") + events});
    NoticeWatch notices;
    const QString logBefore = logText();
    const QString target = m_folder->filePath(QStringLiteral("v/a.tbz"));
    std::optional<bool> result;
    int calls = 0;
    QObject context;
    downloadFile(QStringLiteral("https://h/f.tbz") + kQuery, target, &context, [&](bool r) {
        result = r;
        ++calls;
    });
    QTRY_VERIFY(result.has_value());
    // The extra wait leaves time for a second callback after the retries to show up.
    QTest::qWait(200);
    QCOMPARE(calls, 1);
    QCOMPARE(*result, ok);
    const QList<ScriptedStart> s = starts();
    // Every attempt repeats the same call: the full address with its query, no connect address,
    // the same target and a limit of 600000.
    QCOMPARE(s.size(), attempts);
    for (const ScriptedStart& start : s) {
        QCOMPARE(start.url, QStringLiteral("https://h/f.tbz") + kQuery);
        QCOMPARE(start.connect, QString());
        QCOMPARE(start.target, target);
        QCOMPARE(start.limit, 600000);
    }
    // A failed download is the caller's to report.
    QCOMPARE(notices.texts(), QStringList());
    // Only the log written since this call is searched, so failures from earlier slots do not
    // count.
    QVERIFY(!logText().mid(logBefore.size()).contains(QStringLiteral("下载失败")));
    QCOMPARE(downloadPermitsInUse(), 0);
}

void TestDownloadRetry::parentFoldersAreCreatedFirst()
{
    const QString content = m_folder->filePath(QStringLiteral("content.bin"));
    QFile file(content);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("archive bytes");
    file.close();
    qputenv("ZORVU_FAKE_DOWNLOAD_FILE", content.toLocal8Bit());
    m_folder->script({QStringLiteral("url=/f\t0,0,success")});
    const QString target = m_folder->filePath(QStringLiteral("deep/er/than/before/a.tbz"));
    std::optional<bool> result;
    QObject context;
    downloadFile(QStringLiteral("http://h/f.tbz"), target, &context, [&](bool r) { result = r; });
    QTRY_VERIFY(result.has_value());
    // The variable is unset before the checks, because a failing QVERIFY returns at once and would
    // leave it set for later slots.
    qunsetenv("ZORVU_FAKE_DOWNLOAD_FILE");
    QVERIFY(*result);
    QFile got(target);
    QVERIFY(got.open(QIODevice::ReadOnly));
    QCOMPARE(got.readAll(), QByteArray("archive bytes"));

    // A folder that cannot be made fails the call and gives the permit back.
    QFile blocker(m_folder->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    result.reset();
    // A plain file sits where a folder of the target path has to go, so making the parent folders
    // fails.
    downloadFile(QStringLiteral("http://h/f.tbz"), blocker.fileName() + QStringLiteral("/sub/a.tbz"), &context,
                 [&](bool r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QVERIFY(!*result);
    // Still one start: the failed call never reached the library.
    QCOMPARE(starts().size(), 1);
    QCOMPARE(downloadPermitsInUse(), 0);
}

void TestDownloadRetry::onlyWebAddressesAreDownloaded_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("ftp") << "ftp://h/f.tbz";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("no scheme") << "h/f.tbz";
    QTest::newRow("empty") << "";
}

void TestDownloadRetry::onlyWebAddressesAreDownloaded()
{
    QFETCH(QString, url);
    // The "*" rule would answer any address with success, so a refused address shows only as a
    // false result and no start.
    m_folder->script({QStringLiteral("*\t0,0,success")});
    std::optional<bool> result;
    QObject context;
    downloadFile(url, m_folder->filePath(QStringLiteral("x/a")), &context, [&](bool r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QVERIFY(!*result);
    QVERIFY(starts().isEmpty());
    QCOMPARE(downloadPermitsInUse(), 0);
}

QTEST_GUILESS_MAIN(TestDownloadRetry)
#include "tst_download_retry.moc"
