// Image helpers and the storage image against a fake service and the real download library.

#include "../core/socket_server.h"
#include "support/download_fixture.h"
#include "support/fake_service.h"
#include "support/streaming_server.h"
#include "support/two_hosts.h"

#include "core/files/paths.h"
#include "core/files/storage_path.h"
#include "core/log/notices.h"
#include "core/net/download_caps.h"
#include "ui/aws_image.h"
#include "ui/cached_image.h"
#include "ui/image_helpers.h"
#include "ui/progress_ring.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QSet>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <zlib.h>
#include <optional>

using namespace zorvu;
using namespace zorvu::test;

// Lets the Framing enum be stored in data rows and fetched with QFETCH.
Q_DECLARE_METATYPE(zorvu::test::SocketServer::Framing)

namespace {

// Encodes a solid w×h image as PNG in memory through a QBuffer. One colour compresses well, so
// even large sizes stay small.
QByteArray pngBytes(int w, int h, QColor colour = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Noise compresses badly, so quality decides the size.
QByteArray noisePng(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed makes the noise, and so the JPEG sizes measured from it, the same on every
    // run.
    QRandomGenerator gen(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, gen.generate() | 0xff000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Decodes the PNG and re-encodes it as JPEG at the given quality. This measures what an encoding
// at that quality weighs.
QByteArray jpegAt(const QByteArray& png, int quality)
{
    QImage image;
    image.loadFromData(png);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// A reply shaped like the service's: code 200, an empty message, and content giving aws_key and
// download_url. The AwsImage tests install it on kAddressPath.
QJsonObject addressReply(const QString& key, const QString& url)
{
    return {{"code", 200}, {"msg", ""}, {"content", QJsonObject{{"aws_key", key}, {"download_url", url}}}};
}

// The path the AwsImage tests expect a POST to when a key's download address is needed.
const QString kAddressPath = QStringLiteral("/api/backup/get_aws_download_url_single");

// A picture that decodes, padded with bytes its reader ignores up to `size`: a refusal can
// only come from its size.
QByteArray paddedPng(qint64 size)
{
    QByteArray bytes = pngBytes(4, 4, Qt::blue);
    // Zeros after the PNG bring the total to exactly size, so size must be at least the 4×4 PNG's
    // own length.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Every file below `dir` (partial and staged copies included).
QStringList filesBelow(const QString& dir)
{
    QStringList files;
    // Hidden and System are included so dot-files and partial downloads count too. Subdirectories
    // takes nested keys such as big/p.png.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

// `head`, then `zeros` zero bytes, as one gzip member. Made in steps, so a body of hundreds
// of megabytes never stands whole in memory.
QByteArray gzipped(const QByteArray& head, qint64 zeros = 0)
{
    // Zero-initialising the stream leaves the allocator fields null, which makes zlib use its own.
    z_stream stream{};
    // windowBits 15 + 16 asks zlib for a gzip wrapper rather than a zlib one. If setup fails, the
    // result is an empty array.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    QByteArray step = head;
    // The first pass feeds head, and each later pass feeds at most 1 MiB of zeros. last is set
    // when nothing remains after the current step, so Z_FINISH goes with the final step. Example,
    // 2.5 MiB of zeros: the passes are head, 1 MiB, 1 MiB, then 0.5 MiB finished.
    for (bool last = false; !last;) {
        last = zeros == 0;
        stream.next_in = reinterpret_cast<Bytef*>(step.data());
        stream.avail_in = uInt(step.size());
        // A full 64 KiB output buffer means deflate may hold more output, so it is called again.
        // It stops once a call leaves room.
        do {
            char buffer[64 * 1024];
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
        step = QByteArray(qMin<qint64>(zeros, 1024 * 1024), '\0');
        zeros -= step.size();
    }
    // Frees zlib's state; out already holds the complete gzip member.
    deflateEnd(&stream);
    return out;
}

// The gzip of a picture of `size` bytes padded with a megabyte of noise, then zeros: about
// a megabyte on the wire, however large it inflates.
QByteArray gzippedPicture(qint64 size)
{
    // The head is a decodable PNG followed by random bytes up to min(size, 1 MiB), which barely
    // compress. The zeros after them compress to almost nothing. Example: at 100 MiB, 1 MiB of
    // head and 99 MiB of zeros go as about a megabyte.
    QByteArray head = pngBytes(4, 4, Qt::blue);
    QRandomGenerator random(11);
    while (head.size() < qMin<qint64>(size, 1024 * 1024))
        head.append(char(random.bounded(256)));
    return gzipped(head, size - head.size());
}

// Has the server send the data row's picture; gives the row's size and whether it shows.
std::pair<qint64, bool> servePicture(SocketServer& server)
{
    // QFETCH reads the running test's current row. So this helper works only when called from a
    // test whose _data slot came from pictureSizes_data.
    QFETCH(SocketServer::Framing, framing);
    QFETCH(qint64, size);
    QFETCH(bool, shown);
    QFETCH(bool, encoded);
    // A negative size means an endless body. The server then gets a 256 KiB padded picture with
    // endless set.
    server.body = encoded ? gzippedPicture(size) : paddedPng(size < 0 ? 256 * 1024 : size);
    server.extraHeaders = encoded ? "Content-Encoding: gzip\r\n" : "";
    server.endless = size < 0;
    server.contentType = "image/png";
    server.framing = framing;
    return {size, shown};
}

// Gzip rows only where Qt's network access gets the picture: it inflates as it reads.
void pictureSizes_data(qint64 cap, bool encodedRows = false)
{
    // These columns are the ones servePicture fetches.
    QTest::addColumn<SocketServer::Framing>("framing");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("encoded");
    // Size -1: the body never ends.
    QTest::newRow("announced, one byte over") << SocketServer::Framing::Length << cap + 1 << false << false;
    QTest::newRow("no length, without end") << SocketServer::Framing::Close << qint64(-1) << false << false;
    QTest::newRow("no length, one byte over") << SocketServer::Framing::Close << cap + 1 << false << false;
    QTest::newRow("chunked, far over") << SocketServer::Framing::Chunked << 4 * cap << false << false;
    QTest::newRow("no length, exactly the cap") << SocketServer::Framing::Close << cap << true << false;
    if (!encodedRows)
        return;
    // About a megabyte on the wire each.
    QTest::newRow("gzip, inflates far past the cap") << SocketServer::Framing::Length << qint64(100) * 1024 * 1024 << false << true;
    QTest::newRow("gzip, chunked, one byte over") << SocketServer::Framing::Chunked << cap + 1 << false << true;
    QTest::newRow("gzip, inflates to the cap") << SocketServer::Framing::Length << cap << true << true;
}

// Well inside the 60 s transfer time-out a stalled picture ends with.
constexpr int kPrompt = 20000;

// init() runs this before every test function and every data row, so no picture saved earlier can
// satisfy a later check.
void clearImageCache()
{
    QDir(getCacheImageDir()).removeRecursively();
}

} // namespace

// Slots are defined out of line below. m_folder keeps the ProgramFolder alive for the whole run.
class TestStorageImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { clearImageCache(); }

    void storageKeyPathRefusesHostileKeys_data();
    void storageKeyPathRefusesHostileKeys();

    void compressesToWidthAndLimit_data();
    void compressesToWidthAndLimit();
    void compressNamesAreDistinct();

    void tmpImageNames_data();
    void tmpImageNames();
    void saveTmpImageByUrlWritesOnce();
    void saveTmpImageByUrlFailureGivesPlaceholder();
    void saveTmpImageByUrlBeyondTheCapWritesNothing_data() { pictureSizes_data(DownloadCap::WebPicture, true); }
    void saveTmpImageByUrlBeyondTheCapWritesNothing();

    void cacheImageLoadsOnceThroughTheDiskCache();
    void cacheImageShowsErrorMark();
    void redirectBodyIsNoPartOfThePicture_data();
    void redirectBodyIsNoPartOfThePicture();
    void oddRedirectsAndBodiesEndPromptly_data();
    void oddRedirectsAndBodiesEndPromptly();
    void cacheImageBeyondTheCapFails_data() { pictureSizes_data(DownloadCap::WebPicture, true); }
    void cacheImageBeyondTheCapFails();
    void endlessPictureIsLeftWithTheServer_data();
    void endlessPictureIsLeftWithTheServer();

    void awsImageCachedKeyNeedsNoRequest();
    void awsImageFetchesMissingKeyOnce();
    void awsImageFailedDownloadKeepsRing();
    void awsImageBeyondTheCapKeepsTheRing_data() { pictureSizes_data(DownloadCap::StoragePicture); }
    void awsImageBeyondTheCapKeepsTheRing();
    void awsImageNewKeyKeepsOldPictureUntilReady();
    void awsImageHostileKeysFetchNothing_data();
    void awsImageHostileKeysFetchNothing();

private:
    std::unique_ptr<ProgramFolder> m_folder;
};

// The folder must be valid before startPolling is called. The download tests rely on the poll to
// see downloads end.
void TestStorageImage::initTestCase()
{
    m_folder = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_folder->isValid());
    startPolling();
}

// An empty expected path means the key is refused. Parent, absolute, backslash, drive,
// empty-segment, dot and empty keys all give "". Nested keys map below the root, for example
// user/7/a.png gives /root/user/7/a.png.
void TestStorageImage::storageKeyPathRefusesHostileKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "a.png" << "/root/a.png";
    QTest::newRow("nested") << "user/7/a.png" << "/root/user/7/a.png";
    QTest::newRow("parent") << "../x" << "";
    QTest::newRow("inner parent") << "a/../../x" << "";
    QTest::newRow("absolute") << "/etc/x" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("drive") << "C:x" << "";
    QTest::newRow("empty segment") << "a//b" << "";
    QTest::newRow("dot") << "./a" << "";
    QTest::newRow("empty") << "" << "";
}

void TestStorageImage::storageKeyPathRefusesHostileKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(storageKeyPath("/root", key), expected);
}

// Width 0.0 asks for the default width. writes is how many JPEG encodings the call makes before
// the result fits.
void TestStorageImage::compressesToWidthAndLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<double>("width");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("writes");

    // The limits come from the noise's own JPEG sizes at 100 and 80, so the rows follow the
    // encoder in use rather than fixed byte counts.
    const QByteArray noise = noisePng(400, 300);
    const qint64 at100 = jpegAt(noise, 100).size();
    const qint64 at80 = jpegAt(noise, 80).size();
    // 3840×2160 scales to the default width of 1920, keeping the aspect, which gives 1080. A
    // 1000-wide image is narrower and keeps its size.
    QTest::newRow("4k to default width") << pngBytes(3840, 2160) << qint64(10'000'000) << 0.0 << QSize(1920, 1080) << 1;
    QTest::newRow("narrow kept") << pngBytes(1000, 700) << qint64(10'000'000) << 0.0 << QSize(1000, 700) << 1;
    // At width 100, 250 × 100 / 333 ≈ 75.08 becomes 75.
    QTest::newRow("avatar width rounds") << pngBytes(333, 250) << qint64(50'000) << 100.0 << QSize(100, 75) << 1;
    QTest::newRow("under limit at 100") << noise << at100 << 0.0 << QSize(400, 300) << 1;
    // One byte under the size at 80 forces a third encoding, as the row names suggest: quality
    // 100, then 80, then 60. A tiny limit still stops after three encodings and returns a path.
    QTest::newRow("needs 80") << noise << at80 << 0.0 << QSize(400, 300) << 2;
    QTest::newRow("needs 60") << noise << (at80 - 1) << 0.0 << QSize(400, 300) << 3;
    QTest::newRow("tiny limit") << noise << qint64(10) << 0.0 << QSize(400, 300) << 3;
}

void TestStorageImage::compressesToWidthAndLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(double, width);
    QFETCH(QSize, size);
    QFETCH(int, writes);

    int written = 0;
    const auto path = jpgImageCompress(bytes, limit, width, &written);
    QVERIFY(path.has_value());
    QVERIFY(path->startsWith(getTemImageDir() + "/"));
    QVERIFY(path->endsWith(".jpg"));
    QCOMPARE(written, writes);
    QImage result(*path);
    QCOMPARE(result.size(), size);
    // QImageReader checks the content's format, not just the .jpg suffix.
    QCOMPARE(QByteArray(QImageReader(*path).format()), QByteArray("jpeg"));
}

// Five encodings of the same picture must give five distinct paths. Bytes that are no image give
// no path.
void TestStorageImage::compressNamesAreDistinct()
{
    const QByteArray png = pngBytes(20, 20);
    QSet<QString> names;
    for (int i = 0; i < 5; ++i) {
        const auto path = jpgImageCompress(png, 1'000'000);
        QVERIFY(path.has_value());
        names.insert(*path);
    }
    QCOMPARE(names.size(), 5);
    QVERIFY(!jpgImageCompress("not an image at all", 1'000'000).has_value());
}

void TestStorageImage::tmpImageNames_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("http") << "http://a.example.com/p/x.png" << "__a_example_com_p_x_png.jpg";
    QTest::newRow("https") << "https://a.example.com/x.png" << "httpsa_example_com_x_png.jpg";
}

void TestStorageImage::tmpImageNames()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(tmpImageFileName(address), name);
    // An address of over 400 characters must still give a .jpg name of under 100 characters.
    const QString longName = tmpImageFileName("https://a.example.com/" + QString(400, 'x'));
    QVERIFY(longName.endsWith(".jpg"));
    QVERIFY(longName.size() < 100);
}

void TestStorageImage::saveTmpImageByUrlWritesOnce()
{
    FakeService service;
    service.on("/pic.png", FakeReply::bytes(pngBytes(10, 10), "image/png"));
    const QString address = service.baseUrl() + "/pic.png";

    QStringList paths;
    QObject context;   // ends before what its callbacks write to
    // The callback gets the saved file's path. The name starts from the address's host, 127.0.0.1.
    saveTmpImageByUrl(address, &context, [&](const QString& p) { paths << p; });
    QTRY_COMPARE_WITH_TIMEOUT(paths.size(), 1, 10000);
    QVERIFY(QFileInfo(paths[0]).fileName().startsWith("__127_0_0_1"));
    const QDateTime written = QFileInfo(paths[0]).lastModified();

    // The second answer differs; the first copy stays.
    service.on("/pic.png", FakeReply::bytes(pngBytes(20, 20), "image/png"));
    saveTmpImageByUrl(address, &context, [&](const QString& p) { paths << p; });
    QTRY_COMPARE_WITH_TIMEOUT(paths.size(), 2, 10000);
    QCOMPARE(paths[1], paths[0]);
    QCOMPARE(service.requestCountTo("/pic.png"), 2);
    QCOMPARE(QImage(paths[0]).size(), QSize(10, 10));
    QCOMPARE(QDir(getCacheImageDir()).entryList(QDir::Files).size(), 1);
    QCOMPARE(QFileInfo(paths[0]).lastModified(), written);
}

void TestStorageImage::saveTmpImageByUrlFailureGivesPlaceholder()
{
    FakeService service;
    service.on("/gone.png", FakeReply::withStatus(404));
    QSignalSpy notices(&errAlert(), &Notice::notified);
    QString path;
    QObject context;
    // A 404 must give the placeholder picture, which decodes, and one notice. Its address lacks
    // the ?sig= query.
    saveTmpImageByUrl(service.baseUrl() + "/gone.png?sig=secret", &context, [&](const QString& p) { path = p; });
    QTRY_VERIFY_WITH_TIMEOUT(!path.isEmpty(), 10000);
    QCOMPARE(path, getCacheImageDir() + "/tmp.jpg");
    QVERIFY(!QImage(path).isNull());
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices[0][0].toString(), "图片下载失败:" + service.baseUrl() + "/gone.png");

    // Not an http address: nothing is requested.
    path.clear();
    // A file: address makes no request and still answers with the placeholder.
    saveTmpImageByUrl("file:///etc/passwd", &context, [&](const QString& p) { path = p; });
    QTRY_COMPARE(path, getCacheImageDir() + "/tmp.jpg");
}

void TestStorageImage::saveTmpImageByUrlBeyondTheCapWritesNothing()
{
    SocketServer server;
    const auto [size, shown] = servePicture(server);
    const QString address = server.url("/avatar.png");
    QSignalSpy errors(&errAlert(), &Notice::notified);
    QString path;
    QObject context;
    saveTmpImageByUrl(address, &context, [&](const QString& p) { path = p; });
    QTRY_VERIFY_WITH_TIMEOUT(!path.isEmpty(), 20000);
    // A picture within the cap is saved under its address-derived name, byte for byte.
    if (shown) {
        QCOMPARE(QFileInfo(path).fileName(), tmpImageFileName(address));
        QCOMPARE(QFileInfo(path).size(), size);
        return;
    }
    // A refused picture gives the placeholder, and tmp.jpg is the only file left: no partial or
    // staged copy remains.
    QCOMPARE(path, saveTmpImage());
    QCOMPARE(filesBelow(getCacheImageDir()), QStringList{"tmp.jpg"});
    QVERIFY(!errors.isEmpty() && errors.last().at(0).toString().startsWith("图片下载失败:"));
}

void TestStorageImage::cacheImageLoadsOnceThroughTheDiskCache()
{
    FakeService service;
    // max-age lets Qt's disk cache answer the second view, so only one request reaches the
    // service.
    service.on("/banner.png", FakeReply::bytes(pngBytes(40, 20), "image/png")
                                  .withHeader("Cache-Control", "max-age=3600"));
    const QString address = service.baseUrl() + "/banner.png";
    // cacheImage hands over an object the caller deletes, so each view is held in a unique_ptr.
    std::unique_ptr<CachedImage> first(cacheImage(address));
    QSignalSpy done(first.get(), &CachedImage::loadFinished);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QVERIFY(first->isLoaded());
    QVERIFY(first->loadingIndicator()->isHidden());

    std::unique_ptr<CachedImage> second(cacheImage(address));
    QSignalSpy done2(second.get(), &CachedImage::loadFinished);
    QTRY_COMPARE_WITH_TIMEOUT(done2.size(), 1, 10000);
    QVERIFY(second->isLoaded());
    QCOMPARE(service.requestCountTo("/banner.png"), 1);
    QVERIFY(dcm().cacheDirectory().endsWith("/libCachedImageData2"));
}

void TestStorageImage::redirectBodyIsNoPartOfThePicture_data()
{
    QTest::addColumn<SocketServer::Framing>("framing");
    QTest::addColumn<qint64>("size");   // of the redirect's own body; -1: it never ends
    // Three framings by three body sizes, plus an endless body, make ten rows. The tags look like
    // "by length, 5000 bytes".
    const std::pair<const char*, SocketServer::Framing> framings[] = {{"by length", SocketServer::Framing::Length},
                                                                      {"by close", SocketServer::Framing::Close},
                                                                      {"chunked", SocketServer::Framing::Chunked}};
    for (const auto& [name, framing] : framings) {
        for (const qint64 size : {qint64(5000), qint64(400'000), qint64(6'000'000)})
            QTest::addRow("%s, %lld bytes", name, size) << framing << size;
    }
    QTest::newRow("without end") << SocketServer::Framing::Close << qint64(-1);
}

// A redirect is followed as soon as it is announced, whatever its own body (which Qt hands
// to no reader, so a bounded read buffer would fill and stall), and that body never joins
// the picture.
void TestStorageImage::redirectBodyIsNoPartOfThePicture()
{
    QFETCH(SocketServer::Framing, framing);
    QFETCH(qint64, size);
    SocketServer server;
    const QByteArray picture = pngBytes(40, 20);
    // Paths of the row's own: the banner's disk cache outlives a row.
    const QByteArray tag = QByteArray(QTest::currentDataTag()).replace(' ', '-').replace(',', "");
    const QByteArray moved = "/moved-" + tag + ".png", real = "/real-" + tag + ".png";
    // The fields are status, headers, body, framing and whether the body never ends. An endless
    // redirect repeats a 64 KiB body.
    server.routes.insert(moved, {"302 Found", "Location: " + real + "\r\n", QByteArray(size < 0 ? 64 * 1024 : size, 'x'),
                                 framing, size < 0});
    server.routes.insert(real, {"200 OK", "Content-Type: image/png\r\n", picture});
    const QString address = server.url(QString::fromLatin1(moved));

    std::unique_ptr<CachedImage> view(cacheImage(address));
    QSignalSpy done(view.get(), &CachedImage::loadFinished);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kPrompt);
    QCOMPARE(done[0][0].toBool(), true);

    QObject context;
    QString path;
    // The same address is saved to a file, so its bytes can show that nothing of the redirect body
    // was prepended.
    saveTmpImageByUrl(address, &context, [&path](const QString& p) { path = p; });
    QTRY_VERIFY_WITH_TIMEOUT(!path.isEmpty(), kPrompt);
    QCOMPARE(QFileInfo(path).fileName(), tmpImageFileName(address));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), picture);
    // Each of the two loads asks once for the moved path and once for the real one.
    QCOMPARE(server.paths(), (QList<QByteArray>{moved, real, moved, real}));
    if (size < 0)
        QVERIFY2(server.sent() < 64 * 1024 * 1024, qPrintable(QString::number(server.sent())));
}

void TestStorageImage::oddRedirectsAndBodiesEndPromptly_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("shown");
    // requests is how many requests the server must see before the picture finishes.
    QTest::addColumn<int>("requests");
    const QByteArray picture = pngBytes(30, 10);
    const QByteArray gzip = gzipped(picture);
    const QByteArray encoded = "Content-Encoding: gzip\r\n";
    // "SELF" stands for the row's own path.
    QTest::newRow("redirect to itself") << QByteArray("302 Found") << QByteArray("Location: SELF\r\n") << QByteArray()
                                        << false << 51;
    // A redirect to a file: address is not followed, and a redirect without a Location fails even
    // though its body is a picture.
    QTest::newRow("redirect to a file") << QByteArray("301 Moved Permanently") << QByteArray("Location: file:///etc/passwd\r\n")
                                        << QByteArray() << false << 1;
    QTest::newRow("redirect without a target") << QByteArray("302 Found") << QByteArray() << picture << false << 1;
    QTest::newRow("labelled gzip, plain") << QByteArray("200 OK") << encoded << picture << true << 1;
    QTest::newRow("gzip, two members") << QByteArray("200 OK") << encoded
                                       << gzipped(picture.left(100)) + gzipped(picture.mid(100)) << true << 1;
    // Dropping the last 8 bytes removes the gzip trailer, which holds the CRC and the length.
    QTest::newRow("gzip, cut short") << QByteArray("200 OK") << encoded << gzip.left(gzip.size() - 8) << false << 1;
    QByteArray spoilt = gzip;
    // Offset 10 is the first byte after the ten-byte header zlib writes with no optional fields.
    // 0x07 sets the final-block bit and block type 3.
    spoilt[10] = char(0x07);   // the first block's type: reserved
    QTest::newRow("gzip, spoilt") << QByteArray("200 OK") << encoded << spoilt << false << 1;
}

// A redirect that leads nowhere, a label that lies or a broken stream: the picture shows or
// fails at once, never at the time-out.
void TestStorageImage::oddRedirectsAndBodiesEndPromptly()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(bool, shown);
    QFETCH(int, requests);
    SocketServer server;
    // A path of the row's own: the disk cache outlives a row.
    const QByteArray path = "/odd-" + QByteArray(QTest::currentDataTag()).toHex() + ".png";
    server.routes.insert(path, {status, "Content-Type: image/png\r\n" + headers.replace("SELF", path), body});
    std::unique_ptr<CachedImage> view(cacheImage(server.url(QString::fromLatin1(path))));
    QSignalSpy done(view.get(), &CachedImage::loadFinished);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kPrompt);
    QCOMPARE(done[0][0].toBool(), shown);
    QCOMPARE(server.requests(), requests);
}

// A 404, a body that is no picture and an ftp: address must each end with loadFinished(false),
// hasFailed() and the error mark shown.
void TestStorageImage::cacheImageShowsErrorMark()
{
    FakeService service;
    service.on("/missing.png", FakeReply::withStatus(404));
    service.on("/text.png", FakeReply::bytes("not a picture", "image/png"));
    for (const QString& address : {service.baseUrl() + "/missing.png", service.baseUrl() + "/text.png",
                                   QString("ftp://example.com/a.png")}) {
        std::unique_ptr<CachedImage> view(cacheImage(address));
        QSignalSpy done(view.get(), &CachedImage::loadFinished);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(done[0][0].toBool(), false);
        QVERIFY(view->hasFailed());
        QVERIFY(!view->errorMark()->isHidden());
    }
}

// Banners, slides and avatars: a picture beyond the cap shows the error mark and is not
// kept in the disk cache, so the next view asks again.
void TestStorageImage::cacheImageBeyondTheCapFails()
{
    SocketServer server;
    const auto [size, shown] = servePicture(server);
    QFETCH(bool, encoded);
    // Spaces in the tag become '-' to make a per-row path, since the disk cache outlives a row.
    const QString address = server.url(QStringLiteral("/banner-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'));
    const QStringList before = filesBelow(dcm().cacheDirectory());
    // Streaming up to the cap took 46 s under the sanitizers on a busy machine; about a
    // megabyte of gzip is no reason to wait.
    const int wait = encoded ? kPrompt : 120000;
    // For a refused picture, the second view must make a second request and leave the disk cache
    // as it was. A shown picture ends the test after the first view.
    for (int view = 1; view <= 2; ++view) {
        std::unique_ptr<CachedImage> image(cacheImage(address));
        QSignalSpy done(image.get(), &CachedImage::loadFinished);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, wait);
        QCOMPARE(done[0][0].toBool(), shown);
        QCOMPARE(image->errorMark()->isHidden(), shown);
        if (shown)
            return;
        QCOMPARE(server.requests(), view);
        QCOMPARE(filesBelow(dcm().cacheDirectory()), before);
    }
}

void TestStorageImage::endlessPictureIsLeftWithTheServer_data()
{
    // true loads through cacheImage; false saves through saveTmpImageByUrl.
    QTest::addColumn<bool>("banner");
    QTest::newRow("banner") << true;
    QTest::newRow("saved picture") << false;
}

// A picture that never ends, while the interface thread is busy: the loader takes no more
// than its buffers hold instead of the whole stream, fails at the cap, hangs up, and the
// next view of it asks again.
void TestStorageImage::endlessPictureIsLeftWithTheServer()
{
    QFETCH(bool, banner);
    StreamingServer server(qint64(1) << 40, true, true);
    // Far above the buffers and the loopback sockets' (a few MiB), far below the stream.
    const qint64 taken = 8 * DownloadCap::WebPicture;
    QSignalSpy errors(&errAlert(), &Notice::notified);
    // A banner returns the view it owns. A saved picture returns null and reports its path through
    // savedTo, with the callback bound to context.
    const auto load = [&](QString* savedTo, QObject* context) -> std::unique_ptr<CachedImage> {
        if (banner)
            return std::unique_ptr<CachedImage>(cacheImage(server.url("/endless.png")));
        saveTmpImageByUrl(server.url("/endless.png"), context, [savedTo](const QString& p) { *savedTo = p; });
        return nullptr;
    };
    for (int view = 1; view <= 2; ++view) {
        QString savedTo;
        QObject context;
        const std::unique_ptr<CachedImage> image = load(&savedTo, &context);
        // The spy exists only when there is a view to watch.
        std::optional<QSignalSpy> done;
        if (image)
            done.emplace(image.get(), &CachedImage::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(server.sent() > 0, 30000);
        if (view == 1) {
            // Checked only on the first view: what the server sent while the loader was busy must
            // stay under taken.
            const qint64 sent = server.sentWhileBusy(taken);
            QVERIFY2(sent < taken, qPrintable(QString::number(sent)));
        }
        if (image) {
            QTRY_COMPARE_WITH_TIMEOUT(done->size(), 1, 120000);
            QCOMPARE(done->at(0).at(0).toBool(), false);
            QVERIFY(!image->errorMark()->isHidden());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!savedTo.isEmpty(), 120000);
            QCOMPARE(savedTo, saveTmpImage());
            QVERIFY(!errors.isEmpty() && errors.last().at(0).toString().startsWith("图片下载失败:"));
        }
        // The client must close each view's connection before the next, so ended() counts the
        // views.
        QTRY_COMPARE_WITH_TIMEOUT(server.ended(), view, 30000);
        QCOMPARE(server.requests(), view);
        // Bytes are counted over both views, so the bound grows with view.
        QVERIFY2(server.sent() < taken * view, qPrintable(QString::number(server.sent())));
    }
}

void TestStorageImage::awsImageCachedKeyNeedsNoRequest()
{
    TwoHosts hosts;
    // The file is put at the cache path for the key beforehand, so the view must find it without
    // asking.
    const QString path = getCacheImageDir() + "/share/1/a.png";
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(8, 8));
    file.close();

    AwsImage view("share/1/a.png");
    QCOMPARE(view.localPath(), path);
    QVERIFY(view.loadingIndicator()->isHidden());
    QTest::qWait(50);
    // After 50 ms, still no request has reached the service.
    QCOMPARE(hosts.primary.requestCount(), 0);
}

void TestStorageImage::awsImageFetchesMissingKeyOnce()
{
    TwoHosts hosts;
    hosts.primary.enableStorage("/store/");
    hosts.primary.putObject("/store/k.png", pngBytes(12, 12));
    hosts.primary.on("POST", kAddressPath,
                     FakeReply::json(addressReply("k.png", hosts.primary.baseUrl() + "/store/k.png?X-Sig=secret")));

    AwsImage first("k.png");
    // Two views of one missing key must share a single address request and a single download.
    auto second = std::make_unique<AwsImage>("k.png");
    QVERIFY(first.localPath().isEmpty());
    QVERIFY(!first.loadingIndicator()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(first.localPath(), getCacheImageDir() + "/k.png", 20000);
    QTRY_COMPARE(second->localPath(), first.localPath());
    QCOMPARE(hosts.primary.requestCountTo(kAddressPath), 1);
    QCOMPARE(hosts.primary.requestCountTo("/store/k.png"), 1);
    const auto request = hosts.primary.requestsTo(kAddressPath).first();
    QCOMPARE(request.field("aws_key"), "k.png");
    // The request carries the key in aws_key and open_zorvu_aws_proxy=0 in the query.
    QCOMPARE(request.queryValue("open_zorvu_aws_proxy"), "0");

    // A view gone mid-download does no harm; the next view finds the file.
    hosts.primary.putObject("/store/m.png", pngBytes(6, 6));
    hosts.primary.on("POST", kAddressPath,
                     FakeReply::json(addressReply("m.png", hosts.primary.baseUrl() + "/store/m.png")));
    auto gone = std::make_unique<AwsImage>("m.png");
    QVERIFY(hosts.primary.waitForRequestsTo(kAddressPath, 2));
    // The view goes after its address request was made; the download must still finish to its
    // file.
    gone.reset();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(getCacheImageDir() + "/m.png"), 20000);
    AwsImage later("m.png");
    // QCOMPARE rather than QTRY: the later view finds the file at once.
    QCOMPARE(later.localPath(), getCacheImageDir() + "/m.png");
}

void TestStorageImage::awsImageFailedDownloadKeepsRing()
{
    TwoHosts hosts;
    hosts.primary.on("/store/none.png", FakeReply::withStatus(403));
    hosts.primary.on("POST", kAddressPath,
                     FakeReply::json(addressReply("none.png", hosts.primary.baseUrl() + "/store/none.png")));
    AwsImage view("none.png");
    QVERIFY(hosts.primary.waitForRequestsTo("/store/none.png", 1, 20000));
    // The download's end reaches the poll; after it a second view asks again.
    QTRY_VERIFY_WITH_TIMEOUT(DownloadCallbackManager::instance().registrationCount() == 0, 20000);
    QVERIFY(view.localPath().isEmpty());
    QVERIFY(!view.loadingIndicator()->isHidden());
    QVERIFY(!QFileInfo::exists(getCacheImageDir() + "/none.png"));

    // No address (an error code) fetches nothing.
    hosts.primary.on("POST", kAddressPath, FakeReply::json(QJsonObject{{"code", 500}, {"msg", "no"}}));
    AwsImage other("other.png");
    // The reply with code 500 gives no address, so no download follows: the count for none.png
    // stays at 1.
    QVERIFY(hosts.primary.waitForRequestsTo(kAddressPath, 2));
    QTest::qWait(100);
    QVERIFY(other.localPath().isEmpty());
    QCOMPARE(hosts.primary.requestCountTo("/store/none.png"), 1);
}

// A storage picture through the download library: one beyond the cap is stopped or thrown
// away, never stands at its cache path, and the ring stays.
void TestStorageImage::awsImageBeyondTheCapKeepsTheRing()
{
    TwoHosts hosts;
    SocketServer server;
    const auto [size, shown] = servePicture(server);
    // The address reply points at the socket server, which sends the row's picture.
    hosts.primary.on("POST", kAddressPath, FakeReply::json(addressReply("big/p.png", server.url("/p.png?X-Sig=s"))));
    QSignalSpy errors(&errAlert(), &Notice::notified);

    AwsImage view("big/p.png");
    QTRY_VERIFY_WITH_TIMEOUT(server.requests() == 1, 20000);
    // Waiting until the key is no longer fetching covers both a stopped download and one that is
    // thrown away.
    QTRY_VERIFY_WITH_TIMEOUT(!AwsImage::isFetching("big/p.png"), 30000);
    if (shown) {
        QTRY_COMPARE(view.localPath(), getCacheImageDir() + "/big/p.png");
        QCOMPARE(filesBelow(getCacheImageDir()), QStringList{"big/p.png"});
        return;
    }
    QVERIFY(view.localPath().isEmpty());
    QVERIFY(!view.loadingIndicator()->isHidden());
    // The cache directory must be left empty: no partial or staged file.
    QCOMPARE(filesBelow(getCacheImageDir()), QStringList());
    // A body without end is stopped soon after the cap, not at the download's time limit.
    if (size < 0)
        QVERIFY2(server.sent() < 512 * 1024 * 1024, qPrintable(QString::number(server.sent())));
    QCOMPARE(DownloadCallbackManager::instance().registrationCount(), 0);
    // A picture that will not show is no notice of its own. (On a loaded machine the address
    // call may time out once before its retry: that is the service client's notice.)
    for (const QList<QVariant>& notice : errors)
        QVERIFY2(notice.at(0).toString().startsWith(QStringLiteral("API网络错误:")), qPrintable(notice.at(0).toString()));
}

void TestStorageImage::awsImageNewKeyKeepsOldPictureUntilReady()
{
    TwoHosts hosts;
    hosts.primary.enableStorage("/store/");
    hosts.primary.putObject("/store/new.png", pngBytes(5, 5));
    const QString oldPath = getCacheImageDir() + "/old.png";
    QFile file(oldPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(4, 4));
    file.close();
    hosts.primary.on("POST", kAddressPath,
                     FakeReply::json(addressReply("new.png", hosts.primary.baseUrl() + "/store/new.png"))
                         .delayed(300));

    AwsImage view("old.png");
    QCOMPARE(view.localPath(), oldPath);
    // Setting the key the view already has makes no request.
    view.setAwsKey("old.png");
    QTest::qWait(50);
    QCOMPARE(hosts.primary.requestCount(), 0);

    // A new key keeps the old path and hides the loadingIndicator until the new file is ready. The
    // address reply is delayed 300 ms so that gap can be seen.
    view.setAwsKey("new.png");
    QCOMPARE(view.localPath(), oldPath);
    QVERIFY(view.loadingIndicator()->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(view.localPath(), getCacheImageDir() + "/new.png", 20000);
}

void TestStorageImage::awsImageHostileKeysFetchNothing_data()
{
    QTest::addColumn<QString>("key");
    for (const char* key : {"../x", "/etc/x", "a\\b", "C:x", "a//b"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

// A refused key must make no request, leave the path empty, keep the loadingIndicator shown and
// write nothing into the temp directory.
void TestStorageImage::awsImageHostileKeysFetchNothing()
{
    QFETCH(QString, key);
    TwoHosts hosts;
    const QStringList before = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    AwsImage view(key);
    QTest::qWait(100);
    QCOMPARE(hosts.primary.requestCount(), 0);
    QVERIFY(view.localPath().isEmpty());
    QVERIFY(!view.loadingIndicator()->isHidden());
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

QTEST_MAIN(TestStorageImage)
#include "tst_storage_image.moc"
