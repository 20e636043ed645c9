// The resource download dialog with the real download library, against a local service.

#include "../launch/launch_fixture.h"

#include "core/log/notices.h"
#include "customize/yellow_alert_dialog.h"
#include "customize/yellow_download.h"
#include "support/download_fixture.h"
#include "support/fake_service.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

// Each run loads the download library from the program folder made in initTestCase and talks to a
// local HTTP service. The dialog's folder button takes its answer from m_pickers instead of a real
// picker, so the test never blocks on user input.
class TestResourceDownload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_folder = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
        // Every test depends on the library being loaded, so an invalid folder stops the run here.
        QVERIFY(m_folder->isValid());
        startPolling();
        // From here on, any folder pick returns the next entry of m_pickers.answers.
        setFilePickers(&m_pickers);
    }

    void downloadsIntoTheChosenFolder()
    {
        // The 300 KiB payload is large enough that the transfer cannot finish in a single small
        // read.
        QByteArray bytes(300 * 1024, Qt::Uninitialized);
        // The byte pattern has a period of 251, which does not line up with power-of-two chunk
        // sizes. A chunk written at the wrong offset therefore changes the content, e.g. byte 40
        // holds 280 % 251 = 29.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7) % 251);
        FakeService service;
        service.enableStorage(QStringLiteral("/files/"));
        service.putObject(QStringLiteral("/files/界面包.zip"), bytes);

        QWidget window;
        window.resize(1200, 800);
        window.show();
        const QString chosen = m_folder->filePath(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        m_pickers.answers = {chosen};
        QList<bool> calls;
        QSignalSpy successes(&successAlert(), &Notice::notified);
        QSignalSpy errors(&errAlert(), &Notice::notified);
        // The address holds the stored object's name in percent-encoded form, plus a query that
        // must not reach the saved file name.
        const QString address = service.url(QStringLiteral("/files/%E7%95%8C%E9%9D%A2%E5%8C%85.zip?v=2")).toString(QUrl::FullyEncoded);
        auto* dialog = YellowAlertDialog::showFor(&window, [&calls](bool v) { calls << v; }, address, QStringLiteral("界面包"));
        dialog->folderButton()->click();
        dialog->startButton()->click();

        // The wait ends on whichever notice comes first, success or error, and allows up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(!successes.isEmpty() || !errors.isEmpty(), 30000);
        // On failure, the first error notice's text becomes the message, so the cause shows in the
        // test log.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().at(0).toString()));
        QCOMPARE(successes.first().at(0).toString(), QStringLiteral("下载成功"));
        QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("下载完毕"));
        // The saved name keeps the address's encoded form and drops the query.
        const QString target = chosen + QStringLiteral("/%E7%95%8C%E9%9D%A2%E5%8C%85.zip");
        QFile file(target);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(QDir(chosen).entryList().join(", ")));
        QCOMPARE(file.readAll(), bytes);
        // Exactly one file may remain in the folder, so no leftover working files are allowed next
        // to the result.
        QCOMPARE(QDir(chosen).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
        // A successful download never reaches the caller's callback; only closing the dialog does,
        // once, with false.
        QVERIFY(calls.isEmpty());
        dialog->stopButton()->click();
        QCOMPARE(calls, QList<bool>{false});
    }

private:
    std::unique_ptr<ProgramFolder> m_folder;
    FakePickers m_pickers;
};

QTEST_MAIN(TestResourceDownload)
#include "tst_resource_download.moc"
