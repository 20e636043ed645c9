// Uploads and downloads through an S3-compatible server that checks V4 signatures of
// pre-signed addresses, with the real download library.

#include "net_fixture.h"
#include "support/console_capture.h"
#include "support/download_fixture.h"
#include "support/s3_peer.h"

#include "core/download/download_file.h"
#include "core/net/presigned_upload.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace zorvu;
using namespace zorvu::test;

namespace {

// The headers the upload URL is signed for. The second data row below signs a different content
// type and expects the upload to be refused, so a successful upload has to send the same content
// type as this list.
const QList<QPair<QByteArray, QByteArray>> kUploadHeaders{{"content-type", "application/x-bzip2"},
                                                          {"x-amz-acl", "private"}};

// Returns an empty array when the file cannot be opened, so a missing target compares unequal to
// the non-empty `m_bytes`.
QByteArray readTransferred(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits on the event loop for up to 30 seconds. If the callback never runs, this returns
// `std::nullopt`, which fails a comparison against `true` differently from a reported `false`.
std::optional<bool> runUpload(const QString& path, const QString& url)
{
    std::optional<bool> stored;
    QObject context;
    uploadFileToPreSignedUrl(path, url, &context, [&](bool ok) { stored = ok; });
    (void)QTest::qWaitFor([&] { return stored.has_value(); }, 30000);
    return stored;
}

// The same pattern as `runUpload`, with a 60-second wait for the download callback.
std::optional<bool> runDownload(const QString& url, const QString& path)
{
    std::optional<bool> ok;
    QObject context;
    downloadFile(url, path, &context, [&](bool r) { ok = r; });
    (void)QTest::qWaitFor([&] { return ok.has_value(); }, 60000);
    return ok;
}

// The signature is the query's last value.
QString tampered(const QString& url)
{
    // Flips the last character between '0' and '1'; any other character becomes '0'. For example,
    // "...ab3" becomes "...ab0" and "...ab0" becomes "...ab1", so the result always differs from
    // the input in its final character.
    QString t = url;
    const QChar last = t.back();
    t.back() = last == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

} // namespace

// Every test uses one S3 peer and one folder, which `initTestCase` sets up once.
class TestS3Transfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadedBytesComeBackThroughTheLibrary();
    void storageRefusesWhatWasNotSigned_data();
    void storageRefusesWhatWasNotSigned();

private:
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<S3Peer> m_peer;
    // The path of the upload source, written in `initTestCase` with `m_bytes`.
    QString m_file;
    // The exact bytes every successful download is compared against.
    QByteArray m_bytes;
};

// A missing peer skips the whole test case rather than failing it. The peer has to start before
// any URL is presigned.
void TestS3Transfer::initTestCase()
{
    const QString reason = S3Peer::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    m_peer = std::make_unique<S3Peer>();
    QString error;
    QVERIFY2(m_peer->start(&error), qPrintable(error));
    m_folder = std::make_unique<ProgramFolder>(QStringLiteral(ZORVU_GO_UTIL_LIB));
    QVERIFY(m_folder->isValid());
    startPolling();

    // 3 MiB plus 17 bytes, so the size is not a round number. The fixed seed 27 makes the content
    // the same on every run.
    m_bytes.resize(3 * 1024 * 1024 + 17);
    QRandomGenerator gen(27);
    for (char& c : m_bytes)
        c = char(gen.bounded(256));
    m_file = m_folder->filePath(QStringLiteral("upload.tbz"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m_bytes);
}

// The key contains a space, non-ASCII text, '+' and '=', so both the signing and the server must
// agree on how these are escaped.
void TestS3Transfer::uploadedBytesComeBackThroughTheLibrary()
{
    ConsoleCapture console;
    const QString key = QStringLiteral("u 1/插件+a=b.tbz");
    const QString put = m_peer->presign("PUT", key, kUploadHeaders);
    QCOMPARE(runUpload(m_file, put), std::optional<bool>(true));

    const QString get = m_peer->presign("GET", key);
    // The target sits in folders that do not exist yet, so the download has to create them.
    const QString target = m_folder->filePath(QStringLiteral("restore/u/a.tbz"));
    QCOMPARE(runDownload(get, target), std::optional<bool>(true));
    QCOMPARE(readTransferred(target), m_bytes);
    // No ".part" file is left next to the finished target.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));

    // A download whose signature does not match is refused: nothing lands at the target.
    const QString refusedTarget = m_folder->filePath(QStringLiteral("restore/u/b.tbz"));
    QCOMPARE(runDownload(tampered(get), refusedTarget), std::optional<bool>(false));
    QVERIFY(!QFile::exists(refusedTarget));

    // The console output is taken before the capture ends, and the checks below run on that copy.
    const QByteArray out = console.text();
    console.restore();
    // Takes everything after the last '=' in the URL. For a URL ending in "...=abc", that is
    // "abc", the signature according to the comment on `tampered`.
    const QString signature = put.mid(put.lastIndexOf(QLatin1Char('=')) + 1);
    const QString getSignature = get.mid(get.lastIndexOf(QLatin1Char('=')) + 1);
    QVERIFY(!out.contains(signature.toLatin1()));
    QVERIFY(!out.contains(getSignature.toLatin1()));
    // Neither signature may appear in the console output or in the log.
    QVERIFY(!logText().contains(signature) && !logText().contains(getSignature));
}

// Two refusals: the first has a broken signature, the second is correctly signed but for a content
// type other than the one the upload sends.
void TestS3Transfer::storageRefusesWhatWasNotSigned_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<QByteArray>("signedType");
    QTest::newRow("a tampered signature") << QStringLiteral("t/a.tbz") << true << QByteArray("application/x-bzip2");
    QTest::newRow("signed for another content type") << QStringLiteral("t/b.tbz") << false
                                                     << QByteArray("application/octet-stream");
}

void TestS3Transfer::storageRefusesWhatWasNotSigned()
{
    QFETCH(QString, key);
    QFETCH(bool, tamper);
    QFETCH(QByteArray, signedType);
    ConsoleCapture console;
    const QString put = m_peer->presign("PUT", key, {{"content-type", signedType}, {"x-amz-acl", "private"}});
    QCOMPARE(runUpload(m_file, tamper ? tampered(put) : put), std::optional<bool>(false));
    const QByteArray out = console.text();
    console.restore();
    // A refused upload reports the 403 exactly four times on the console.
    QCOMPARE(out.count("上传错误: 403 SignatureDoesNotMatch"), 4);

    // Nothing was stored under the key.
    const QString target = m_folder->filePath(QStringLiteral("refused/") + key);
    // A valid GET for the same key fails, which shows the refused PUT stored nothing.
    QCOMPARE(runDownload(m_peer->presign("GET", key), target), std::optional<bool>(false));
}

QTEST_GUILESS_MAIN(TestS3Transfer)
#include "tst_s3_transfer.moc"
