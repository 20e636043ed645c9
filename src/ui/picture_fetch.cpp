#include "ui/picture_fetch.h"

#include <QNetworkAccessManager>

#include <zlib.h>

namespace zorvu {

namespace {

// What Qt may hold of a picture before this thread takes it. Unbounded, its network thread
// reads an endless reply as fast as it comes and queues it all here, so the abort at the cap
// lands far behind, the connection keeps streaming, and the next picture from that host waits.
constexpr qint64 kPictureReadBufferBytes = 256 * 1024;

// Inflated per step, so a body never stands more than this beyond the cap.
constexpr qsizetype kInflateStep = 64 * 1024;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A gzip member or a zlib stream starts so.
bool startsCompressed(const QByteArray& head)
{
    const auto b0 = uchar(head.at(0)), b1 = uchar(head.at(1));
    return (b0 == 0x1F && b1 == 0x8B) || ((b0 & 0x0F) == Z_DEFLATED && (b0 * 256 + b1) % 31 == 0);
}

} // namespace

// Qt inflates only what it asked for itself, and on a failed inflation it reports an error
// without ever finishing the reply. So the request names the encodings, and they are
// inflated here, step by step against the cap.
struct PictureFetch::Inflation {
    z_stream stream{};
    bool ready = false;
    bool decided = false;   // whether the body really is compressed is known
    bool ended = false;     // the last gzip member or zlib stream is complete
    QByteArray head;        // the first bytes, until decided

    Inflation() { ready = inflateInit2(&stream, 15 + 32) == Z_OK; }   // gzip or zlib, by header
    ~Inflation()
    {
        if (ready)
            inflateEnd(&stream);
    }
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;
};

PictureFetch::PictureFetch(QNetworkAccessManager* network, const QNetworkRequest& request, qint64 cap, QObject* parent)
    : QObject(parent), m_network(network), m_request(request), m_cap(cap)
{
    send();
}

PictureFetch::~PictureFetch()
{
    dropReply();
}

void PictureFetch::send()
{
    QNetworkRequest request(m_request);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    m_inflation.reset();
    m_received = 0;
    m_body.clear();
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(kPictureReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PictureFetch::takeHeaders);
    // Everything Qt holds is taken at once: with the bounded buffer it reads no more from the
    // connection until this has.
    connect(m_reply, &QNetworkReply::readyRead, this, &PictureFetch::takeData);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (total > receivedCap())
            tooLargeNow();
        else if (received <= receivedCap() && !isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
            emit downloadProgress(received, total);
    });
    connect(m_reply, &QNetworkReply::finished, this, &PictureFetch::end);
}

qint64 PictureFetch::receivedCap() const
{
    // Deflate's stored blocks add a little to a body that does not compress.
    return m_inflation ? m_cap + m_cap / 1024 + 64 : m_cap;
}

void PictureFetch::takeHeaders()
{
    if (!isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
        || !m_reply->hasRawHeader("Location")) {
        const QByteArray coding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
            m_inflation = std::make_unique<Inflation>();
        return;
    }
    const QUrl from = m_reply->url();
    const QUrl to = from.resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
    const QString scheme = to.scheme().toLower();
    if (m_redirects >= m_request.maximumRedirectsAllowed())
        return finish(QNetworkReply::TooManyRedirectsError);
    if (!to.isValid() || to.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return finish(QNetworkReply::ProtocolUnknownError);
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme == QLatin1String("http"))
        return finish(QNetworkReply::InsecureRedirectError);
    // The redirect's own body is left with the server.
    dropReply();
    ++m_redirects;
    m_request.setUrl(to);
    send();
}

void PictureFetch::takeData()
{
    if (m_done)
        return;
    QByteArray bytes = m_reply->readAll();
    m_received += bytes.size();
    if (m_received > receivedCap())
        return tooLargeNow();
    if (m_inflation && !m_inflation->decided) {
        // A body labelled compressed that is not (an older disk cache, a server that
        // labels plain files) is taken as it is.
        m_inflation->head += bytes;
        if (m_inflation->head.size() < 2)
            return;
        bytes = std::exchange(m_inflation->head, {});
        if (!startsCompressed(bytes))
            m_inflation.reset();
        else
            m_inflation->decided = true;
    }
    if (!m_inflation) {
        m_body += bytes;
        if (m_body.size() > m_cap)
            tooLargeNow();
        return;
    }
    if (!inflate(bytes))
        return finish(QNetworkReply::UnknownContentError);
    if (m_body.size() > m_cap)
        tooLargeNow();
}

bool PictureFetch::inflate(const QByteArray& bytes)
{
    z_stream& z = m_inflation->stream;
    if (!m_inflation->ready)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    do {
        if (m_inflation->ended) {
            if (z.avail_in == 0)
                break;
            // Another gzip member follows; anything else fails its header check.
            if (inflateReset(&z) != Z_OK)
                return false;
            m_inflation->ended = false;
        }
        const qsizetype had = m_body.size();
        m_body.resize(had + kInflateStep);
        z.next_out = reinterpret_cast<Bytef*>(m_body.data() + had);
        z.avail_out = uInt(kInflateStep);
        const int result = ::inflate(&z, Z_NO_FLUSH);
        m_body.resize(had + kInflateStep - qsizetype(z.avail_out));
        if (result == Z_STREAM_END)
            m_inflation->ended = true;
        else if (result == Z_BUF_ERROR)
            break;   // wants more input
        else if (result != Z_OK)
            return false;
        if (m_body.size() > m_cap)
            return true;
    } while (z.avail_in > 0 || z.avail_out == 0);
    return true;
}

void PictureFetch::tooLargeNow()
{
    m_tooLarge = true;
    m_body.clear();
    finish(QNetworkReply::OperationCanceledError);
}

void PictureFetch::end()
{
    if (m_reply->error() == QNetworkReply::NoError) {
        takeData();
        if (m_done)
            return;
        if (m_inflation && !m_inflation->decided && !m_inflation->head.isEmpty()) {
            m_body += std::exchange(m_inflation->head, {});
            m_inflation.reset();
        }
        // A compressed body cut short is no picture.
        if (m_inflation && m_inflation->decided && !m_inflation->ended)
            return finish(QNetworkReply::UnknownContentError);
    }
    finish(m_reply->error());
}

void PictureFetch::finish(QNetworkReply::NetworkError error)
{
    if (m_done)
        return;
    m_done = true;
    m_error = error;
    if (m_reply) {
        m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_fromCache = m_reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    }
    dropReply();
    m_inflation.reset();
    emit finished();
}

void PictureFetch::dropReply()
{
    QNetworkReply* reply = m_reply.data();
    m_reply.clear();
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

std::optional<QByteArray> PictureFetch::takeBody()
{
    if (!m_done || m_tooLarge || m_error != QNetworkReply::NoError || m_status != 200)
        return std::nullopt;
    return std::exchange(m_body, {});
}

} // namespace zorvu
