// The binding against a scripted library: ids, event routing, the address search.

#include "support/download_fixture.h"

#include "core/download/fastest_address.h"
#include "core/files/paths.h"
#include "core/settings/store.h"

#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

// Calls the binding directly, with no permits or retries in between: startDownload takes an
// address, a connect address, a target, a limit, a context and a callback, and
// DownloadCallbackManager routes each event to a registration by id.
class TestDownloadScripted : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void idsStartAtOneAndEventsRouteById();
    void eventsAfterTheLastOneAndForUnknownIdsCallNothing();
    void aDestroyedContextSkipsItsCallback();
    void searchTestsCandidatesInOrderAndStoresTheFirstThatAnswers_data();
    void searchTestsCandidatesInOrderAndStoresTheFirstThatAnswers();
    void searchTakesTheContentDeliveryNamesAddressesFirst();
    void connectAddressForAFile_data();
    void connectAddressForAFile();

private:
    // Made once in initTestCase and shared by every slot.
    std::unique_ptr<ScriptedFolder> m_folder;
};

void TestDownloadScripted::initTestCase()
{
    m_folder = std::make_unique<ScriptedFolder>(QStringLiteral(ZORVU_FAKE_GO_UTIL_LIB));
    QVERIFY(m_folder->isValid());
    // Events reach callbacks only once polling is running, which is started a single time for the
    // case.
    startPolling();
}

void TestDownloadScripted::init()
{
    m_folder->reset();
}

// Runs first (slots run in declaration order), so the process's first id is seen.
void TestDownloadScripted::idsStartAtOneAndEventsRouteById()
{
    // /a gets two progress events and a final success; /b gets a single failure (type 2) with the
    // text "broken".
    m_folder->script({"url=/a\t1,40,4/10;1,100,10/10;0,0,success", "url=/b\t2,0,broken"});
    Events a, b;
    const int idA = startDownload("http://h/a", "", "/t/a", 60000, nullptr, a.callback());
    const int idB = startDownload("http://h/b", "1.2.3.4:80", "/t/b", 0, nullptr, b.callback());
    QCOMPARE(idA, 1);
    QCOMPARE(idB, 2);
    QTRY_VERIFY(a.ended() && b.ended());

    QCOMPARE(a.list.size(), 3);
    QCOMPARE(a.list[0].progress, 40);
    QCOMPARE(a.list[0].message, QStringLiteral("4/10"));
    QVERIFY(a.succeeded());
    QCOMPARE(b.list.size(), 1);
    QCOMPARE(b.list[0].type, DownloadEvent::Failed);
    QCOMPARE(b.last(), QStringLiteral("broken"));
    // Once both ended there are no registrations left, so a final event, whether success or
    // failure, removes its callback.
    QCOMPARE(DownloadCallbackManager::instance().registrationCount(), 0);

    const QList<ScriptedStart> s = m_folder->starts();
    QCOMPARE(s.size(), 2);
    QCOMPARE(s[1].id, 2);
    QCOMPARE(s[1].url, QStringLiteral("http://h/b"));
    QCOMPARE(s[1].connect, QStringLiteral("1.2.3.4:80"));
    QCOMPARE(s[1].target, QStringLiteral("/t/b"));
    QCOMPARE(s[1].limit, 0);

    // Later ids go on from there; an ended id is never handed out again.
    const int next = DownloadCallbackManager::instance().registerCallback({});
    QCOMPARE(next, 3);
    goStopDownload(next);
    QTRY_COMPARE(m_folder->stops(), QStringList{"3"});
}

void TestDownloadScripted::eventsAfterTheLastOneAndForUnknownIdsCallNothing()
{
    Events other;
    // This registration has no start of its own; it only receives events that the script addresses
    // to it with "#id:".
    const int otherId = DownloadCallbackManager::instance().registerCallback(other.callback());
    // The script sends, for the started id: progress, the final event, then more events;
    // and events for an id nobody registered and for the other registration.
    m_folder->script({QStringLiteral("*\t1,10,1/10;0,0,success;1,50,5/10;2,0,late;#999:0,0,success;#%1:1,5,mine").arg(otherId)});
    Events a;
    const int id = startDownload("http://h/x", "", "/t/x", 1, nullptr, a.callback());
    // Ids rise, so the download started afterwards gets a larger id than the registration.
    QVERIFY(id > otherId);
    // The event for the other registration comes last in the script, so once it has arrived every
    // earlier event has been handled.
    QTRY_VERIFY(!other.list.isEmpty());
    QTest::qWait(200); // a few more polls: nothing may follow

    // Only progress and success reach a: the progress and failure after the final event are
    // dropped, and "#999" reaches no one.
    QCOMPARE(a.list.size(), 2);
    QVERIFY(a.succeeded());
    QVERIFY(!DownloadCallbackManager::instance().isRegistered(id));
    QCOMPARE(other.list.size(), 1);
    QCOMPARE(other.last(), QStringLiteral("mine"));
    // A progress event leaves the other registration in place; the failure invoked directly is
    // final and removes it, and it counts once.
    QVERIFY(DownloadCallbackManager::instance().isRegistered(otherId));
    DownloadCallbackManager::instance().invokeCallback(otherId, DownloadEvent::Failed, 0, "end");
    QVERIFY(!DownloadCallbackManager::instance().isRegistered(otherId));
    QCOMPARE(other.finalCount(), 1);
}

void TestDownloadScripted::aDestroyedContextSkipsItsCallback()
{
    m_folder->script({"*\t1,10,1/10"});
    Events a;
    auto context = std::make_unique<QObject>();
    const int id = startDownload("http://h/y", "", "/t/y", 1, context.get(), a.callback());
    QTRY_COMPARE(a.list.size(), 1);
    // Destroying the context before any further events makes the calls below skip the callback.
    context.reset();
    DownloadCallbackManager::instance().invokeCallback(id, DownloadEvent::Progress, 20, "2/10");
    DownloadCallbackManager::instance().invokeCallback(id, DownloadEvent::Finished, 0, "success");
    QCOMPARE(a.list.size(), 1);
    // The final event removes the registration even though its callback was skipped.
    QVERIFY(!DownloadCallbackManager::instance().isRegistered(id));
}

void TestDownloadScripted::searchTestsCandidatesInOrderAndStoresTheFirstThatAnswers_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QStringList>("tried");
    // In "tried", an empty entry means the direct probe with no connect address. In "found", an
    // empty entry means the direct probe answered first.
    QTest::addColumn<QString>("found"); // "-" for none

    QTest::newRow("direct answers") << QStringList{"connect=\t1,100,3/3;0,0,success"}
                                    << QStringList{""} << "";
    QTest::newRow("second listed answers")
        << QStringList{"connect=\t2,0,timeout", "connect=10.0.0.1:443\t0,0,HTTP 404", "connect=10.0.0.2:443\t0,0,success"}
        << QStringList{"", "10.0.0.1:443", "10.0.0.2:443"} << "10.0.0.2";
    QTest::newRow("none answers") << QStringList{"*\t2,0,refused"}
                                  << QStringList{"", "10.0.0.1:443", "10.0.0.2:443"} << "-";
}

void TestDownloadScripted::searchTestsCandidatesInOrderAndStoresTheFirstThatAnswers()
{
    QFETCH(QStringList, rules);
    QFETCH(QStringList, tried);
    QFETCH(QString, found);
    QVERIFY(loadConfig({{"cloudflare_domain", "cdn.test"}, {"cloudflare_fast_ip_list", "10.0.0.1@10.0.0.2"}}));
    m_folder->script(rules);
    // A stale stored address, used to show that the search clears it at once.
    Store::getInstance().setString(StoreKeys::cloudflareFastIp, QStringLiteral("192.0.2.9"));

    // The outer optional is set once the callback has run; the inner one holds the address found,
    // if any.
    std::optional<std::optional<QString>> result;
    findAwsFastestIP([&result](std::optional<QString> address) { result = address; });
    // The stored address is cleared before the first test ends.
    QCOMPARE(Store::getInstance().string(StoreKeys::cloudflareFastIp), QString());
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);

    QStringList connects;
    for (const ScriptedStart& s : m_folder->starts()) {
        connects << s.connect;
        // Every probe fetches test_fast_ip.txt from the configured domain into the temp folder,
        // with a limit of 3000.
        QCOMPARE(s.url, QStringLiteral("https://cdn.test/test_fast_ip.txt"));
        QCOMPARE(s.target, getTemDir() + "/test_fast_ip.txt");
        QCOMPARE(s.limit, 3000);
    }
    QCOMPARE(connects, tried);
    if (found == "-") {
        QVERIFY(!result->has_value());
        QCOMPARE(Store::getInstance().string(StoreKeys::cloudflareFastIp), QString());
    } else {
        QCOMPARE(result->value(), found);
        QCOMPARE(Store::getInstance().string(StoreKeys::cloudflareFastIp), found);
    }
    // When the direct probe won, the stored address is empty, so a file on the CDN host gets no
    // connect address.
    if (found.isEmpty())
        QCOMPARE(getWithCustomIP("https://cdn.test/big.zip"), QString());
}

void TestDownloadScripted::searchTakesTheContentDeliveryNamesAddressesFirst()
{
    // "localhost" resolves without a name server; its IPv6 address is skipped.
    QVERIFY(loadConfig({{"cloudflare_cdn_domain", "localhost"}, {"cloudflare_fast_ip_list", "10.0.0.1"}}));
    m_folder->script({"*\t2,0,refused"});
    std::optional<std::optional<QString>> result;
    findAwsFastestIP([&result](std::optional<QString> address) { result = address; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QStringList connects;
    for (const ScriptedStart& s : m_folder->starts())
        connects << s.connect;
    QCOMPARE(connects, (QStringList{"127.0.0.1:443", "", "10.0.0.1:443"}));

    // Given resolved addresses, the order is: those addresses, then "" for direct, then the
    // configured list.
    QCOMPARE(fastIpCandidates({"192.0.2.1", "192.0.2.2"}), (QStringList{"192.0.2.1", "192.0.2.2", "", "10.0.0.1"}));
    QVERIFY(loadConfig({{"cloudflare_cdn_domain", "no-such-name.invalid"}}));
    m_folder->clearRecord();
    result.reset();
    findAwsFastestIP([&result](std::optional<QString> address) { result = address; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    // The name cannot resolve and no list is set here, so the direct probe is the only one left.
    QCOMPARE(m_folder->starts().size(), 1); // the failed lookup adds none; direct is still tried
    QCOMPARE(m_folder->starts().at(0).connect, QString());
}

void TestDownloadScripted::connectAddressForAFile_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    const QJsonObject cdn{{"cloudflare_domain", "cdn.test"}, {"cloudflare_domain_pub", "pub.test"}};
    // A connect address is given only for files on a configured CDN host. The port follows the
    // scheme: 80 for http and 443 for https.
    QTest::newRow("other host") << cdn << "10.0.0.7" << "https://storage.test/a.zip?sig=1" << "";
    QTest::newRow("http on the host") << cdn << "10.0.0.7" << "http://cdn.test/a.zip" << "10.0.0.7:80";
    QTest::newRow("https on the host") << cdn << "10.0.0.7" << "https://cdn.test/a.zip" << "10.0.0.7:443";
    QTest::newRow("https on the second host") << cdn << "10.0.0.7" << "https://pub.test/a.zip" << "10.0.0.7:443";
    // With nothing stored, even a file on the host gets no connect address.
    QTest::newRow("nothing stored") << cdn << "" << "https://cdn.test/a.zip" << "";
    QTest::newRow("absent: built-in host") << QJsonObject{} << "10.0.0.7"
                                           << QStringLiteral("https://%1/a.zip").arg(ZORVU_CDN_DOMAIN) << "10.0.0.7:443";
    // Empty counts as absent: the built-in host, never "every address".
    const QJsonObject empty{{"cloudflare_domain", ""}, {"cloudflare_domain_pub", ""}};
    // An empty domain matches no host here, storage.test included.
    QTest::newRow("empty configured domain") << empty << "10.0.0.7" << "https://storage.test/a.zip" << "";
    QTest::newRow("empty: built-in pub host") << empty << "10.0.0.7"
                                              << QStringLiteral("http://%1/a.zip").arg(ZORVU_CDN_DOMAIN_PUB) << "10.0.0.7:80";
}

void TestDownloadScripted::connectAddressForAFile()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, stored);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QVERIFY(loadConfig(config));
    Store::getInstance().setString(StoreKeys::cloudflareFastIp, stored);
    QCOMPARE(getWithCustomIP(address), expected);
}

QTEST_GUILESS_MAIN(TestDownloadScripted)
#include "tst_download_scripted.moc"
