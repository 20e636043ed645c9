// The shell's connection hooks bring the download poll up after the first configuration load.

#include "app/connection_sequence.h"
#include "app/shell.h"
#include "core/settings/store.h"
#include "fake_hosts.h"
#include "support/download_fixture.h"
#include "support/memory_token_store.h"

#include <QTest>

using namespace zorvu;
using namespace zorvu::app;
using namespace zorvu::test;

class TestDownloadHooks : public QObject {
    Q_OBJECT

private slots:
    void aDownloadAfterTheSequenceReceivesItsEvents()
    {
        ProgramFolder folder{QStringLiteral(ZORVU_GO_UTIL_LIB)};
        QVERIFY(folder.isValid());
        setTokenStore(std::make_unique<MemoryTokenStore>(std::make_shared<MemoryTokenStore::Shared>()));
        Store::getInstance().setString(StoreKeys::cloudflareFastIp, QStringLiteral("192.0.2.1"));

        FakeHosts hosts;
        hosts.primary.on("/", probeOk());
        hosts.fallback.on("/", probeOk());
        // The search's test file lives on the first fake host; it is served over http only,
        // so every candidate fails and nothing is stored.
        hosts.primary.on("/api/index/get_config",
                         envelope({{"cloudflare_domain", QString("127.0.0.1:%1").arg(hosts.primary.port())}}));
        hosts.primary.on("/api/index/live", envelope({}));
        hosts.primary.on("/files/data.bin", FakeReply::bytes("payload"));

        installConnectionHooks();
        QVERIFY(!isPolling());
        ConnectionSequence sequence;
        sequence.start();
        QTRY_VERIFY_WITH_TIMEOUT(sequence.isConnected(), 15000);
        QVERIFY(isPolling());
        // The search started: the stored address was cleared for downloads meanwhile.
        QCOMPARE(Store::getInstance().string(StoreKeys::cloudflareFastIp), QString());

        Events events;
        const QString target = folder.filePath("downloads/data.bin");
        QVERIFY(startDownload(hosts.primary.baseUrl() + "/files/data.bin", "", target, DownloadLimit::Archive,
                              &sequence, events.callback()) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 20000);
        QVERIFY2(events.succeeded(), qPrintable(events.last()));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("payload"));
    }
};

QTEST_GUILESS_MAIN(TestDownloadHooks)
#include "tst_download_hooks.moc"
