// The binding when the program folder holds no download library.

#include "support/download_fixture.h"

#include "core/download/download_file.h"
#include "core/log/log.h"

#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

class TestDownloadMissing : public QObject {
    Q_OBJECT

private slots:
    void startsFailAtOnceAndTheFailureIsLoggedOnce()
    {
        ProgramFolder folder{QString()};
        QVERIFY(folder.isValid());
        // The log file outlives a run: count only what this one adds.
        const int logged = failuresLogged();

        startPolling();
        int calls = 0;
        QStringList errors;
        // Three starts in a row must each return id 0 with the same error, so the failed load is
        // not retried on each start.
        for (int i = 0; i < 3; ++i) {
            QString error;
            const int id = startDownload("http://127.0.0.1:1/f", "", folder.filePath("f"), 1000, nullptr,
                                         [&calls](int, int, const QString&) { ++calls; }, &error);
            QCOMPARE(id, 0);
            errors << error;
        }
        QVERIFY(!errors[0].isEmpty());
        QCOMPARE(errors[2], errors[0]);
        // A refused start leaves no callback registered.
        QCOMPARE(DownloadCallbackManager::instance().registrationCount(), 0);
        // Stopping an id that never started must do nothing harmful either.
        goStopDownload(1);

        // The poll gives up instead of failing on every tick.
        QTRY_VERIFY(!isPolling());
        // The wait after the poll stops shows that no late callback arrives.
        QTest::qWait(200);
        QCOMPARE(calls, 0);

        QCOMPARE(failuresLogged() - logged, 1);
    }

    // Runs after the first test, which sees the one load attempt of the process.
    void downloadFileLogsEveryStartThatFailsAndGivesUpAfterThree()
    {
        ProgramFolder folder{QString()};
        QVERIFY(folder.isValid());
        logging::flushPending();
        QFile log(logging::logFilePath());
        // Reading on from this size later isolates the lines this test adds.
        const qint64 before = log.size();
        std::optional<bool> result;
        int calls = 0;
        QObject context;
        // The query value of this URL must never reach the log.
        downloadFile("https://h/f.tbz?X-Amz-Signature=5ecret", folder.filePath("a/b.tbz"), &context, [&](bool ok) {
            result = ok;
            ++calls;
        });
        QTRY_VERIFY(result.has_value());
        QTest::qWait(100);
        QCOMPARE(calls, 1);
        QVERIFY(!*result);
        // The three failed attempts must leave no download permit held.
        QCOMPARE(downloadPermitsInUse(), 0);
        logging::flushPending();
        QVERIFY(log.open(QIODevice::ReadOnly));
        log.seek(before);
        const QString added = QString::fromUtf8(log.readAll());
        QStringList lines;
        for (const QString& line : added.split('\n'))
            if (line.contains(QStringLiteral("url 下载失败 ,次数")))
                lines << line.mid(line.indexOf(QStringLiteral("url 下载失败 ,次数")), 13);
        QCOMPARE(lines, (QStringList{"url 下载失败 ,次数1", "url 下载失败 ,次数2", "url 下载失败 ,次数3"}));
        QVERIFY(!added.contains("5ecret"));
    }

private:
    static int failuresLogged()
    {
        logging::flushPending();
        QFile log(logging::logFilePath());
        // A missing or unreadable log counts as zero failures.
        return log.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(log.readAll()).count(QStringLiteral("下载库加载失败"))) : 0;
    }
};

QTEST_GUILESS_MAIN(TestDownloadMissing)
#include "tst_download_missing.moc"
