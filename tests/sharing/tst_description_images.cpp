// Description pictures of a share: preparation against a temporary image cache, the one
// address call, the downloads through the program-wide fetch table, and the refreshes.

#include "../core/socket_server.h"

#include "core/files/paths.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/download_caps.h"
#include "core/net/endpoints.h"
#include "core/text/delta.h"
#include "sharing/description_images.h"
#include "support/two_hosts.h"
#include "ui/aws_image.h"
#include "ui/image_helpers.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

// Registers the framing enum as a metatype so QTest can carry it in the data column of
// aPictureBeyondTheCapKeepsThePlaceholder_data.
Q_DECLARE_METATYPE(zorvu::test::SocketServer::Framing)

namespace {

// The batch address call. Its body is a JSON array of objects with "aws_key", and answerAddresses
// replies with "content" entries pairing each key with a "download_url".
const QString kAddressPath = QStringLiteral("/api/backup/get_aws_download_url");
// The single-key address call. anAwsImageOfAKeyUnderWayAddsNoDownload counts it to show that a
// view of a key already being fetched asks for no address of its own.
const QString kSinglePath = QStringLiteral("/api/backup/get_aws_download_url_single");
// Prefix under which the fake service stores pictures: a key K is served at kStore + K, so
// "s/a.jpg" is fetched from "/store/s/a.jpg".
const QString kStore = QStringLiteral("/store/");

// Encodes an 8 by 6 solid-colour PNG in memory, so every stored or cached picture is a decodable
// image.
QByteArray pictureBytes(QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A description whose text names some keys too: only the embeds may change.
QString documentWith(const QStringList& keys)
{
    QJsonArray ops;
    // The first insert is plain text naming the first key twice, once behind "/x/". The tests can
    // then check that only image embeds are rewritten and text that merely mentions a key is left
    // alone.
    ops.append(QJsonObject{{"insert", QStringLiteral("see %1 and /x/%1\n").arg(keys.value(0))}});
    for (const QString& key : keys) {
        // Each key becomes its own image embed followed by a newline insert, in the given order.
        // Repeated keys therefore give repeated embeds.
        ops.append(QJsonObject{{"insert", QJsonObject{{"image", key}}}});
        ops.append(QJsonObject{{"insert", "\n"}});
    }
    // Compact JSON, so the "no images" row can compare the prepared text with this document byte
    // for byte.
    return QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact));
}

QString cacheFile(const QString& key)
{
    // Uses AwsImage's own path rule, so expected paths match the files the component writes.
    return AwsImage::cachePath(key);
}

// Expected embed values written as "file:K" (K's cache path), "ph" (the placeholder) or
// "key:K" (the bare key).
QStringList expand(const QStringList& symbols)
{
    QStringList values;
    for (const QString& s : symbols) {
        // "ph" gives the base64 placeholder, "file:" drops its 5 characters and maps to the cache
        // path, and anything else is taken as "key:" and loses 4 characters. For example,
        // "key:s/2.jpg" gives "s/2.jpg".
        if (s == u"ph")
            values << placeholderImageBase64();
        else if (s.startsWith(u"file:"))
            values << cacheFile(s.mid(5));
        else
            values << s.mid(4);
    }
    return values;
}

QStringList embeds(const QString& text)
{
    const auto delta = parseDelta(text, nullptr, true);
    // Lists the embed values in document order. An unparsable text yields the single marker
    // "<unreadable>", so a comparison fails visibly instead of matching an empty list.
    return delta ? deltaImages(*delta) : QStringList{QStringLiteral("<unreadable>")};
}

QString firstText(const QString& text)
{
    const auto delta = parseDelta(text, nullptr, true);
    // Returns the text of the first op, which documentWith makes the sentence naming a key. An
    // unparsable or empty delta gives an empty string.
    return delta && !delta->isEmpty() ? delta->first().text() : QString();
}

void writeCached(const QString& key, const QByteArray& bytes)
{
    const QString path = cacheFile(key);
    // Keys contain slashes, so parent directories are created first. For example, "s/a.jpg" needs
    // the subdirectory "s".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList filesUnder(const QString& dir)
{
    QStringList files;
    // Hidden and system files are included so that any stray file a download leaves behind also
    // shows up in the comparison.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Paths are made relative to dir, so listings taken before and after a test compare
        // directly.
        const QString file = QDir(dir).relativeFilePath(it.next());
        if (!file.startsWith(u"zorvu.log"))   // the log may grow meanwhile
            files << file;
    }
    // Sorted so the listing does not depend on the iterator's order.
    files.sort();
    return files;
}

QStringList requestedKeys(const FakeRequest& request)
{
    QStringList keys;
    // Keeps the order and repeats of the address call body. This lets the "missing listed twice"
    // row expect the same key twice.
    for (const QJsonValue& v : QJsonDocument::fromJson(request.body).array())
        keys << v.toObject().value("aws_key").toString();
    return keys;
}

} // namespace

// Each test builds fresh fake hosts in init. Because downloads run on the program-wide client
// rather than on the test's objects, cleanup must let them finish before the hosts go.
class TestDescriptionImages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preparation_data();
    void preparation();
    void eitherCompletionOrderGivesTheSameText_data();
    void eitherCompletionOrderGivesTheSameText();
    void aDownloadWithoutLengthStillRefreshes();
    void aFailedDownloadLeavesNoFile();
    void aPictureBeyondTheCapKeepsThePlaceholder_data();
    void aPictureBeyondTheCapKeepsThePlaceholder();
    void onlyWebAddressesAreFetched();
    void aClosedDialogLeavesTheFileForTheNextOpening();
    void theNextOpeningJoinsADownloadUnderWay();
    void anAwsImageOfAKeyUnderWayAddsNoDownload();
    void recordPreparationDecodesAndKeepsTheBase();

private:
    // Tests script and count only the primary host. The fallback is scripted only where a failure
    // must happen on both hosts.
    FakeService& service() { return m_hosts->primary; }
    // The address call answers every key with its storage address unless `omit` holds it.
    void answerAddresses(const QSet<QString>& omit = {}, const QString& addressOverride = {});
    void storeKeys(const QStringList& keys);
    // A request the service must have seen last if the component had asked anything.
    void settle();
    // For tests that count the socket server's requests.
    void allowLongSilences();

    // Recreated in init and reset in cleanup, so request counts and stored objects start empty in
    // every test.
    std::unique_ptr<TwoHosts> m_hosts;
};

void TestDescriptionImages::init()
{
    m_hosts = std::make_unique<TwoHosts>();
    // Serves stored objects under kStore; both storeKeys and the downloads rely on this.
    service().enableStorage(kStore);
    // Empties the image cache, so cached pictures come only from writeCached or from downloads
    // made in the same test.
    QDir(getCacheImageDir()).removeRecursively();
    QDir(getTemDir()).mkpath(QStringLiteral("image_cache"));
}

void TestDescriptionImages::cleanup()
{
    // Downloads belong to the program: let them end before the service goes.
    QTRY_COMPARE(getDownloadDio().activeCalls(), 0);
    m_hosts.reset();
}

// The socket server answers on this thread: on a loaded machine a pause longer than the
// test's short silence is taken for a stall and retried, a second request these tests
// would count as the fault they look for.
void TestDescriptionImages::allowLongSilences()
{
    NetSettings settings = fakeNetSettings(m_hosts->primary, m_hosts->fallback);
    // Sets both static timeouts to 20000 ms. The rest of the settings still point at the test's
    // two hosts through fakeNetSettings.
    settings.staticTimeouts = {20000, 20000};
    setNetSettings(settings);
}

void TestDescriptionImages::answerAddresses(const QSet<QString>& omit, const QString& addressOverride)
{
    // The fake replies use the service's own base URL, so each key's download address points at
    // its stored object.
    const QString base = service().baseUrl() + kStore;
    service().onRequest("POST", kAddressPath, [base, omit, addressOverride](const FakeRequest& r) {
        QJsonArray content;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body).array()) {
            // The handler answers from the request body, so the reply lists exactly the keys asked
            // for, minus those in omit. When addressOverride is set, every key gets that one
            // address, such as a socket server's.
            const QString key = v.toObject().value("aws_key").toString();
            if (!omit.contains(key))
                content.append(QJsonObject{{"aws_key", key},
                                           {"download_url", addressOverride.isEmpty() ? base + key : addressOverride}});
        }
        return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}, {"content", content}});
    });
}

void TestDescriptionImages::storeKeys(const QStringList& keys)
{
    for (const QString& key : keys)
        service().putObject(kStore + key, pictureBytes(Qt::green), "image/png");
}

void TestDescriptionImages::settle()
{
    // Registers a trivial endpoint and posts to it through the same API client the component uses.
    // The callback sets done, and QTRY_VERIFY spins the event loop until it has.
    service().on("POST", "/api/settle", FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""}}));
    bool done = false;
    // The local context object bounds the callback's lifetime to this call, since done is captured
    // by reference.
    QObject context;
    getApiDio().post("api/settle", RequestBody(), &context, [&](const HttpResult&) { done = true; });
    QTRY_VERIFY(done);
}

void TestDescriptionImages::preparation_data()
{
    QTest::addColumn<QStringList>("keys");        // embeds and "delta_images", in order
    // Keys written into the cache before preparation.
    QTest::addColumn<QStringList>("cached");
    QTest::addColumn<QStringList>("omitted");     // left out of the address reply
    QTest::addColumn<bool>("addressFails");
    QTest::addColumn<QStringList>("requested");   // keys of the address call; empty: no call
    // shownBefore, shownAfter and baseAfter use expand's symbols: "file:K", "ph" or "key:K".
    QTest::addColumn<QStringList>("shownBefore");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<QStringList>("baseAfter");
    // Count of imageArrived signals. Repeats of one key share a single download, so "missing
    // listed twice" expects 1.
    QTest::addColumn<int>("arrivals");

    QTest::newRow("no images") << QStringList() << QStringList() << QStringList() << false << QStringList()
                               << QStringList() << QStringList() << QStringList() << 0;
    QTest::newRow("all cached") << QStringList{"s/a.jpg", "s/b.jpg"} << QStringList{"s/a.jpg", "s/b.jpg"}
                                << QStringList() << false << QStringList()
                                << QStringList{"file:s/a.jpg", "file:s/b.jpg"}
                                << QStringList{"file:s/a.jpg", "file:s/b.jpg"}
                                << QStringList{"file:s/a.jpg", "file:s/b.jpg"} << 0;
    // s/c.jpg is cached, so it shows from its file at once while s/m.jpg shows the placeholder.
    // One address call asks only for s/m.jpg, and one download replaces its placeholder: 1
    // arrival.
    QTest::newRow("missing before cached")
        << QStringList{"s/m.jpg", "s/c.jpg"} << QStringList{"s/c.jpg"} << QStringList() << false
        << QStringList{"s/m.jpg"} << QStringList{"ph", "file:s/c.jpg"}
        << QStringList{"file:s/m.jpg", "file:s/c.jpg"} << QStringList{"file:s/m.jpg", "file:s/c.jpg"} << 1;
    QTest::newRow("missing listed twice")
        << QStringList{"s/m.jpg", "s/m.jpg"} << QStringList() << QStringList() << false
        << QStringList{"s/m.jpg", "s/m.jpg"} << QStringList{"ph", "ph"}
        << QStringList{"file:s/m.jpg", "file:s/m.jpg"} << QStringList{"file:s/m.jpg", "file:s/m.jpg"} << 1;
    // The reply omits s/2.jpg. Its embed keeps the placeholder in the shown text and the bare key
    // in the base text. Only s/1.jpg and s/3.jpg download: 2 arrivals.
    QTest::newRow("reply lacks one of three")
        << QStringList{"s/1.jpg", "s/2.jpg", "s/3.jpg"} << QStringList() << QStringList{"s/2.jpg"} << false
        << QStringList{"s/1.jpg", "s/2.jpg", "s/3.jpg"} << QStringList{"ph", "ph", "ph"}
        << QStringList{"file:s/1.jpg", "ph", "file:s/3.jpg"}
        << QStringList{"file:s/1.jpg", "key:s/2.jpg", "file:s/3.jpg"} << 2;
    // A 500 on the address call: the call is still made once, nothing downloads, the placeholder
    // stays shown and the base text keeps the bare key.
    QTest::newRow("address call fails")
        << QStringList{"s/a.jpg"} << QStringList() << QStringList() << true << QStringList{"s/a.jpg"}
        << QStringList{"ph"} << QStringList{"ph"} << QStringList{"key:s/a.jpg"} << 0;
    // These keys lack the "s/" prefix. Requested is empty, so no address call is made for them.
    // All three keep the placeholder, and the base text holds the bare keys.
    QTest::newRow("hostile keys") << QStringList{"../x", "/etc/x", "a\\b"} << QStringList() << QStringList() << false
                                  << QStringList() << QStringList{"ph", "ph", "ph"} << QStringList{"ph", "ph", "ph"}
                                  << QStringList{"key:../x", "key:/etc/x", "key:a\\b"} << 0;
}

void TestDescriptionImages::preparation()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, cached);
    QFETCH(QStringList, omitted);
    QFETCH(bool, addressFails);
    QFETCH(QStringList, requested);
    QFETCH(QStringList, shownBefore);
    QFETCH(QStringList, shownAfter);
    QFETCH(QStringList, baseAfter);
    QFETCH(int, arrivals);

    for (const QString& key : cached)
        writeCached(key, pictureBytes(Qt::blue));
    // Only keys with the "s/" prefix are stored, so the other rows' keys have nothing to serve.
    storeKeys(keys.filter(QRegularExpression("^s/")));
    if (addressFails)
        service().on("POST", kAddressPath, FakeReply::withStatus(500));
    else
        answerAddresses(QSet<QString>(omitted.cbegin(), omitted.cend()));
    const QString document = documentWith(keys);
    // Taken after the cached files are written, so only files that appear during the test count as
    // new.
    const QStringList before = filesUnder(getTemDir());

    DescriptionImages images;
    QSignalSpy arrived(&images, &DescriptionImages::imageArrived);
    QSignalSpy errors(&errAlert(), &Notice::notified);
    images.prepare(document, keys);
    // prepare alone must produce the shown text, before any network work begins.
    QCOMPARE(embeds(images.shownText()), expand(shownBefore));
    if (keys.isEmpty())
        QCOMPARE(images.shownText(), document);
    images.loadAwsImageDes();
    // Checked immediately after loadAwsImageDes returns, so the address call must already be under
    // way without returning to the event loop.
    QCOMPARE(getApiDio().activeCalls(), requested.isEmpty() ? 0 : 1);

    if (requested.isEmpty()) {
        // When no call is expected, this round trip gives the component a chance to send one
        // anyway; the count after it would then catch it.
        settle();
    } else {
        QVERIFY(service().waitForRequestsTo(kAddressPath, 1));
        QCOMPARE(requestedKeys(service().requestsTo(kAddressPath).at(0)), requested);
    }
    if (addressFails)
        QTRY_VERIFY(!errors.isEmpty());   // the API client's notice: the reply has been handled
    // Arrivals are counted before downloads drain. The later check waits for the download client
    // to go idle before files are listed.
    QTRY_COMPARE(arrived.size(), arrivals);
    QTRY_COMPARE(getDownloadDio().activeCalls(), 0);
    QCOMPARE(service().requestCountTo(kAddressPath), requested.isEmpty() ? 0 : 1);

    QCOMPARE(embeds(images.shownText()), expand(shownAfter));
    QCOMPARE(embeds(images.baseText()), expand(baseAfter));
    // Text that names a key is no embed and stays as written.
    QCOMPARE(firstText(images.shownText()), firstText(document));
    // One download per key, whatever the repeats; omitted and refused keys none.
    QSet<QString> downloaded;
    for (const QString& key : keys) {
        // For example, "missing listed twice" inserts s/m.jpg once, and both occurrences then
        // expect exactly one request to its stored object.
        if (key.startsWith(u"s/") && !cached.contains(key) && !omitted.contains(key) && !addressFails)
            downloaded.insert(key);
        QCOMPARE(service().requestCountTo(kStore + key), downloaded.contains(key) ? 1 : 0);
    }
    // Nothing was written but the downloaded pictures, and nothing outside the cache.
    QStringList expectedFiles = before;
    // Expected files are the earlier listing plus each downloaded key's cache path. An extra or
    // misplaced file makes the sorted lists differ.
    for (const QString& key : downloaded)
        expectedFiles << QDir(getTemDir()).relativeFilePath(cacheFile(key));
    expectedFiles.sort();
    QCOMPARE(filesUnder(getTemDir()), expectedFiles);
    // Also checks that no file named "x" appeared at the top of the temporary directory.
    QVERIFY(!QFileInfo::exists(QDir(getTemDir()).filePath("x")));
}

void TestDescriptionImages::eitherCompletionOrderGivesTheSameText_data()
{
    // The two delays always add up to 800 ms, so exactly one of the downloads is held back.
    QTest::addColumn<int>("slowFirst");   // delay of the first key's download; the second takes the other
    QTest::newRow("first completes first") << 0;
    QTest::newRow("second completes first") << 800;
}

void TestDescriptionImages::eitherCompletionOrderGivesTheSameText()
{
    QFETCH(int, slowFirst);
    const QStringList keys{"s/one.jpg", "s/two.jpg"};
    service().on("GET", kStore + keys[0], FakeReply::bytes(pictureBytes(Qt::red), "image/png").delayed(slowFirst));
    service().on("GET", kStore + keys[1], FakeReply::bytes(pictureBytes(Qt::red), "image/png").delayed(800 - slowFirst));
    answerAddresses();
    DescriptionImages images;
    QStringList firstShown;
    QStringList order;
    // Records the shown text at the first arrival. This proves each picture is applied as it
    // lands, not after both have come.
    connect(&images, &DescriptionImages::imageArrived, this, [&](const QString& key) {
        order << key;
        if (order.size() == 1)
            firstShown = embeds(images.shownText());
    });
    images.prepare(documentWith(keys), keys);
    images.loadAwsImageDes();
    QTRY_COMPARE(order.size(), 2);
    const QString done = order.first();
    const QString waiting = order.last();
    // With slowFirst 0, keys[0] waits 0 ms and keys[1] waits 800 ms, so keys[0] arrives first.
    // With 800 the order reverses.
    QCOMPARE(done, slowFirst ? keys[1] : keys[0]);
    QStringList expected;
    for (const QString& key : keys)
        expected << (key == done ? cacheFile(key) : placeholderImageBase64());
    QCOMPARE(firstShown, expected);
    QCOMPARE(embeds(images.shownText()), QStringList({cacheFile(keys[0]), cacheFile(keys[1])}));
    // The same text whatever came first.
    DescriptionImages again;
    again.prepare(documentWith(keys), keys);
    QCOMPARE(images.shownText(), again.shownText());
    QCOMPARE(images.baseText(), again.baseText());
}

void TestDescriptionImages::aDownloadWithoutLengthStillRefreshes()
{
    const QByteArray bytes = pictureBytes(Qt::yellow);
    SocketServer server;
    server.body = bytes;
    server.contentType = "image/png";
    // Close framing sends no length; the body ends when the connection closes.
    server.framing = SocketServer::Framing::Close;
    allowLongSilences();
    // Every key's address points at the socket server.
    answerAddresses({}, server.url("/pic"));
    const QStringList keys{"s/nolength.jpg"};
    DescriptionImages images;
    QSignalSpy arrived(&images, &DescriptionImages::imageArrived);
    images.prepare(documentWith(keys), keys);
    images.loadAwsImageDes();
    QTRY_COMPARE(arrived.size(), 1);
    // A single request shows the download was neither stalled nor retried.
    QCOMPARE(server.requests(), 1);
    QCOMPARE(embeds(images.shownText()), QStringList{cacheFile(keys[0])});
    QFile file(cacheFile(keys[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The cache file must hold exactly the bytes sent.
    QCOMPARE(file.readAll(), bytes);
}

void TestDescriptionImages::aFailedDownloadLeavesNoFile()
{
    const QStringList keys{"s/gone.jpg"};   // nothing stored: 404
    answerAddresses();
    DescriptionImages images;
    QSignalSpy arrived(&images, &DescriptionImages::imageArrived);
    images.prepare(documentWith(keys), keys);
    images.loadAwsImageDes();
    QVERIFY(service().waitForRequestsTo(kStore + keys[0], 1));
    // Waits for the fetch table to release the key, so the checks below see the download's final
    // state.
    QTRY_VERIFY(!AwsImage::isFetching(keys[0]));
    QCOMPARE(arrived.size(), 0);
    QCOMPARE(embeds(images.shownText()), QStringList{placeholderImageBase64()});
    // An empty cache directory means the failed download left no partial file.
    QCOMPARE(filesUnder(getCacheImageDir()), QStringList());
}

void TestDescriptionImages::aPictureBeyondTheCapKeepsThePlaceholder_data()
{
    QTest::addColumn<SocketServer::Framing>("framing");
    QTest::addColumn<bool>("endless");
    // Length framing announces the size up front. The other two rows must hit the cap while the
    // body streams.
    QTest::newRow("announced") << SocketServer::Framing::Length << false;
    QTest::newRow("no length") << SocketServer::Framing::Close << false;
    QTest::newRow("chunked without end") << SocketServer::Framing::Chunked << true;
}

// Another user's storage key may hold anything: a picture beyond the cap fails, writes
// nothing into the cache and leaves the placeholder, while a small one beside it shows.
void TestDescriptionImages::aPictureBeyondTheCapKeepsThePlaceholder()
{
    QFETCH(SocketServer::Framing, framing);
    QFETCH(bool, endless);
    SocketServer server;
    server.body = pictureBytes(Qt::yellow);
    // Pads the PNG with zeros to one byte past DownloadCap::StoragePicture. The endless row pads
    // only 64 KiB and sets server.endless instead.
    server.body.append(QByteArray(endless ? 64 * 1024 : DownloadCap::StoragePicture + 1 - server.body.size(), '\0'));
    server.endless = endless;
    server.contentType = "image/png";
    server.framing = framing;
    allowLongSilences();
    const QStringList keys{"s/huge.png", "s/small.png"};
    storeKeys({keys[1]});
    const QString base = service().baseUrl() + kStore;
    const QString hugeAddress = server.url("/huge.png");
    // This reply ignores the request body: the huge key points at the socket server and the small
    // one at the store.
    service().onRequest("POST", kAddressPath, [base, keys, hugeAddress](const FakeRequest&) {
        return FakeReply::json(QJsonObject{{"code", 200}, {"msg", ""},
                                           {"content", QJsonArray{QJsonObject{{"aws_key", keys[0]}, {"download_url", hugeAddress}},
                                                                  QJsonObject{{"aws_key", keys[1]}, {"download_url", base + keys[1]}}}}});
    });
    DescriptionImages images;
    QSignalSpy arrived(&images, &DescriptionImages::imageArrived);
    QSignalSpy failed(&images, &DescriptionImages::imageFailed);
    images.prepare(documentWith(keys), keys);
    images.loadAwsImageDes();
    // The 20-second wait matches the timeouts raised by allowLongSilences.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), keys[0]);
    QCOMPARE(embeds(images.shownText()), QStringList({placeholderImageBase64(), cacheFile(keys[1])}));
    // The listing relative to the cache directory is just keys[1]. A key's cache file sits at the
    // key itself under that directory, and the refused picture left nothing.
    QCOMPARE(filesUnder(getCacheImageDir()), QStringList{keys[1]});
    // One request: the cap failure is not retried.
    QCOMPARE(server.requests(), 1);
}

// The service names the addresses; one naming a local file must not copy it into the cache.
void TestDescriptionImages::onlyWebAddressesAreFetched()
{
    QTemporaryDir elsewhere;
    const QString local = elsewhere.filePath("secret.txt");
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not for the cache");
    file.close();
    const QStringList keys{"s/local.jpg", "s/web.jpg"};
    storeKeys({keys[1]});
    // A file: URL naming a real local file outside the cache.
    const QString localAddress = QUrl::fromLocalFile(local).toString();
    const QString webAddress = service().baseUrl() + kStore + keys[1];
    service().on("POST", kAddressPath,
                 FakeReply::json(QJsonObject{{"code", 200},
                                             {"msg", ""},
                                             {"content", QJsonArray{QJsonObject{{"aws_key", keys[0]}, {"download_url", localAddress}},
                                                                    QJsonObject{{"aws_key", keys[1]}, {"download_url", webAddress}}}}}));
    DescriptionImages images;
    QSignalSpy arrived(&images, &DescriptionImages::imageArrived);
    images.prepare(documentWith(keys), keys);
    images.loadAwsImageDes();
    // The web picture comes over a socket, long after a local file would have been read.
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(arrived.at(0).at(0).toString(), keys[1]);
    // Waits until the local key leaves the fetch table before checking that no file was made for
    // it.
    QTRY_VERIFY(!AwsImage::isFetching(keys[0]));
    QVERIFY(!QFileInfo::exists(cacheFile(keys[0])));
    QCOMPARE(embeds(images.shownText()), QStringList({placeholderImageBase64(), cacheFile(keys[1])}));
}

void TestDescriptionImages::aClosedDialogLeavesTheFileForTheNextOpening()
{
    const QStringList keys{"s/late.jpg"};
    service().on("GET", kStore + keys[0], FakeReply::bytes(pictureBytes(Qt::red), "image/png").delayed(300));
    answerAddresses();
    // Created on the heap so the test can delete it while its download is under way.
    auto* images = new DescriptionImages;
    images->prepare(documentWith(keys), keys);
    images->loadAwsImageDes();
    QVERIFY(service().waitForRequestsTo(kStore + keys[0], 1));
    delete images;   // the dialog closes mid-download
    // The download outlives the deleted owner and still writes its file.
    QTRY_VERIFY(QFileInfo(cacheFile(keys[0])).isFile());
    QTRY_VERIFY(!AwsImage::isFetching(keys[0]));

    DescriptionImages next;
    next.prepare(documentWith(keys), keys);
    // The second opening finds the picture cached, so nothing is missing and no placeholder is
    // shown.
    QVERIFY(next.missing().isEmpty());
    QCOMPARE(embeds(next.shownText()), QStringList{cacheFile(keys[0])});
    next.loadAwsImageDes();
    QCOMPARE(getApiDio().activeCalls(), 0);
    // After the round trip, the counts stay at one address call and one download from the first
    // opening.
    settle();
    QCOMPARE(service().requestCountTo(kAddressPath), 1);
    QCOMPARE(service().requestCountTo(kStore + keys[0]), 1);
}

void TestDescriptionImages::theNextOpeningJoinsADownloadUnderWay()
{
    const QStringList keys{"s/shared.jpg"};
    service().on("GET", kStore + keys[0], FakeReply::bytes(pictureBytes(Qt::red), "image/png").delayed(400));
    answerAddresses();
    DescriptionImages first;
    first.prepare(documentWith(keys), keys);
    first.loadAwsImageDes();
    QVERIFY(service().waitForRequestsTo(kStore + keys[0], 1));
    // Still fetching because of the 400 ms delay on the stored object.
    QVERIFY(AwsImage::isFetching(keys[0]));

    DescriptionImages second;
    QSignalSpy arrived(&second, &DescriptionImages::imageArrived);
    second.prepare(documentWith(keys), keys);
    // The file is not written yet, so the key still counts as missing.
    QCOMPARE(second.missing(), keys);
    second.loadAwsImageDes();
    // No new address call: the second opening joins the fetch already under way.
    QCOMPARE(getApiDio().activeCalls(), 0);
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(embeds(second.shownText()), QStringList{cacheFile(keys[0])});
    QCOMPARE(service().requestCountTo(kAddressPath), 1);
    QCOMPARE(service().requestCountTo(kStore + keys[0]), 1);
}

void TestDescriptionImages::anAwsImageOfAKeyUnderWayAddsNoDownload()
{
    const QStringList keys{"s/view.jpg"};
    service().on("GET", kStore + keys[0], FakeReply::bytes(pictureBytes(Qt::red), "image/png").delayed(400));
    answerAddresses();
    DescriptionImages images;
    images.prepare(documentWith(keys), keys);
    images.loadAwsImageDes();
    QVERIFY(service().waitForRequestsTo(kStore + keys[0], 1));

    AwsImage view(keys[0]);
    // The view's local path turns into the cache file once the shared download ends.
    QTRY_COMPARE(view.localPath(), cacheFile(keys[0]));
    QCOMPARE(service().requestCountTo(kSinglePath), 0);
    QCOMPARE(service().requestCountTo(kStore + keys[0]), 1);
}

void TestDescriptionImages::recordPreparationDecodesAndKeepsTheBase()
{
    const QStringList keys{"s/c.jpg", "s/m.jpg"};
    writeCached(keys[0], pictureBytes(Qt::blue));
    // delta_images is given as a JSON text string, not an array.
    QJsonObject record{{"id", 3},
                       {"delta_json", documentWith(keys)},
                       {"delta_images", QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson())}};
    DescriptionImages images;
    // prepareRecord rewrites the record in place: delta_images becomes a real array, and
    // delta_json becomes the base text.
    images.prepareRecord(record);
    QCOMPARE(record.value("delta_images"), QJsonValue(QJsonArray::fromStringList(keys)));
    QCOMPARE(record.value("delta_json").toString(), images.baseText());
    // The base text has the cached key swapped for its file and keeps the missing key bare.
    QCOMPARE(embeds(images.baseText()), QStringList({cacheFile(keys[0]), keys[1]}));
    QCOMPARE(images.missing(), QStringList{keys[1]});

    // A list that is not a JSON text is no list: nothing is missing, the text stays.
    QJsonObject odd{{"delta_json", documentWith(keys)}, {"delta_images", QJsonArray::fromStringList(keys)}};
    images.prepareRecord(odd);
    // The non-text list is replaced by an empty array.
    QCOMPARE(odd.value("delta_images"), QJsonValue(QJsonArray()));
    QVERIFY(images.missing().isEmpty());
}

QTEST_MAIN(TestDescriptionImages)
#include "tst_description_images.moc"
