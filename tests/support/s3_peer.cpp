/*
 * Runs the Node-based S3 test server as a child process and builds V4 query-signed addresses for
 * it. start launches serve.js with port 0, the temporary data folder and the bucket name, then
 * reads standard output until the first line, which must be "ready <port>". port and presign use
 * that port, so start must succeed before presign is called. presign builds the canonical request,
 * derives the signing key from the fixed account and region, and appends the signature. The
 * destructor stops the process, first with terminate, then with kill.
 */
#include "support/s3_peer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace zorvu::test {

namespace {

const QString kPeerDir = QStringLiteral(ZORVU_SOURCE_DIR "/tests/peers/s3");
// The server's built-in account.
const QByteArray kAccessKey = "S3RVER";
const QByteArray kSecretKey = "S3RVER";
const QByteArray kRegion = "us-east-1";

QByteArray hmac(const QByteArray& key, const QByteArray& data)
{
    // Returns the raw 32-byte HMAC-SHA256, not hex: each step of the key derivation feeds these
    // bytes into the next.
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// RFC 3986: everything but letters, digits and "-._~" is percent-encoded.
QByteArray encode(const QByteArray& text)
{
    // toPercentEncoding also encodes '/', which is why presign encodes each key segment on its
    // own.
    return QUrl::toPercentEncoding(QString::fromUtf8(text));
}

} // namespace

S3Peer::S3Peer() = default;

S3Peer::~S3Peer()
{
    // Gives the server 5 s to end after terminate, then kills it and waits again.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

QString S3Peer::unavailableReason()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("Node.js (node) is not installed; scripts/deps installs the S3 test peer with it");
    if (!QFileInfo::exists(kPeerDir + QStringLiteral("/node_modules/@20minutes/s3rver/package.json")))
        return QStringLiteral("the S3 test peer is not installed: run `npm ci` in tests/peers/s3 (scripts/deps does)");
    return {};
}

qint64 S3Peer::pid() const
{
    // 0 before start, or when no process runs.
    return m_process ? m_process->processId() : 0;
}

bool S3Peer::start(QString* error)
{
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(kPeerDir);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Port "0" is passed, and the real port is read back from the ready line.
    m_process->start(QStandardPaths::findExecutable(QStringLiteral("node")),
                     {kPeerDir + QStringLiteral("/serve.js"), QStringLiteral("0"), m_dir.path(), QString::fromLatin1(kBucket)});
    QByteArray out;
    const bool ready = QTest::qWaitFor(
        [&] {
            out += m_process->readAllStandardOutput();
            // Waiting stops at the first newline or when the process ends, and after 30 s
            // otherwise.
            return out.contains('\n') || m_process->state() == QProcess::NotRunning;
        },
        30000);
    // "ready 40123\n" gives m_port 40123; any other line, a timeout or a port of 0 fails with both
    // output streams in the message.
    if (ready && out.startsWith("ready ")) {
        m_port = out.mid(6).trimmed().toInt();
        if (m_port > 0)
            return true;
    }
    if (error)
        *error = QStringLiteral("the S3 peer did not start: ") + QString::fromUtf8(out + m_process->readAllStandardError());
    return false;
}

QString S3Peer::presign(const QByteArray& method, const QString& key,
                        const QList<QPair<QByteArray, QByteArray>>& headers, int expiresSec) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray amzDate = now.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    const QByteArray day = amzDate.left(8);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(m_port);
    const QByteArray scope = day + '/' + kRegion + "/s3/aws4_request";

    // host is always signed; sorting the pairs by name, then value, gives the canonical order,
    // e.g. content-type before host.
    QList<QPair<QByteArray, QByteArray>> signedHeaders = headers;
    signedHeaders.append({"host", host});
    std::sort(signedHeaders.begin(), signedHeaders.end());
    QByteArrayList names;
    QByteArray canonicalHeaders;
    for (const auto& [name, value] : signedHeaders) {
        names << name;
        canonicalHeaders += name + ':' + value + '\n';
    }

    QList<QPair<QByteArray, QByteArray>> query{
        {"X-Amz-Algorithm", "AWS4-HMAC-SHA256"},
        {"X-Amz-Credential", kAccessKey + '/' + scope},
        {"X-Amz-Date", amzDate},
        {"X-Amz-Expires", QByteArray::number(expiresSec)},
        {"X-Amz-SignedHeaders", names.join(';')},
    };
    QByteArrayList pairs;
    for (const auto& [name, value] : query)
        pairs << encode(name) + '=' + encode(value);
    // Sorting the encoded pairs orders the query by parameter name; the signature is appended
    // afterwards, outside the signed query.
    std::sort(pairs.begin(), pairs.end());
    const QByteArray canonicalQuery = pairs.join('&');

    QByteArray uri = "/" + QByteArray(kBucket);
    // Each segment is encoded separately so slashes in the key stay path separators: "a b/c" gives
    // /zorvu-backup/a%20b/c.
    for (const QString& segment : key.split(QLatin1Char('/')))
        uri += '/' + encode(segment.toUtf8());

    // With UNSIGNED-PAYLOAD the body is not part of the signature, so the address fits any body.
    const QByteArray canonicalRequest = method + '\n' + uri + '\n' + canonicalQuery + '\n' + canonicalHeaders + '\n'
                                        + names.join(';') + '\n' + "UNSIGNED-PAYLOAD";
    const QByteArray stringToSign = "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope + '\n'
                                    + QCryptographicHash::hash(canonicalRequest, QCryptographicHash::Sha256).toHex();
    // The key derivation chains HMACs over day, region, service and "aws4_request", each keyed by
    // the previous result.
    QByteArray signingKey = hmac("AWS4" + kSecretKey, day);
    signingKey = hmac(signingKey, kRegion);
    signingKey = hmac(signingKey, "s3");
    signingKey = hmac(signingKey, "aws4_request");
    const QByteArray signature = hmac(signingKey, stringToSign).toHex();
    return QString::fromLatin1("http://" + host + uri + '?' + canonicalQuery + "&X-Amz-Signature=" + signature);
}

} // namespace zorvu::test
