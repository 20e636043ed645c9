/*
 * Sends HTTP requests through one QNetworkAccessManager per client; each request is an HttpCall
 * whose State holds the request, timers, body and progress. send() wires the timers and the
 * context, then starts the first attempt from a zero-delay retry timer. startAttempt builds the
 * network request and follows the reply through connecting, sending and receiving phases while
 * bounding its size. finishAttempt turns the reply into an HttpResult, then either restarts
 * through the retry timer or calls complete(). complete() acts at most once per call, delivers the
 * result while the context lives, and lets a retired client delete itself once no calls remain.
 */
#include "core/net/http.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>


namespace zorvu {

namespace {

// Statuses worth a second try: the server or something in between was busy or confused.
bool isRetryStatus(int status)
{
    // Statuses not listed here, such as 400, 404 or 501, end the call at the first answer.
    switch (status) {
    case 408: case 429: case 440: case 460: case 499:
    case 500: case 502: case 503: case 504:
    case 520: case 521: case 522: case 523: case 524: case 525: case 527:
    case 598: case 599:
        return true;
    default:
        return false;
    }
}

// Qt's error texts may quote the whole address; a signed query must not travel with them.
QString sanitized(QString text, const QUrl& url)
{
    // redactedAddress drops user info, query and fragment, so the host and path stay readable in
    // the cleaned text.
    const QString clean = redactedAddress(url);
    // Qt may quote the address in any of these forms, so each form is replaced by the cleaned one.
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, clean);
    }
    // Any query still quoted on its own, whether encoded or decoded, is then removed outright.
    for (const QString& query : {url.query(QUrl::FullyEncoded), url.query(QUrl::PrettyDecoded)}) {
        if (!query.isEmpty())
            text.replace(query, QString());
    }
    return text;
}

// connected separates the two time-out kinds: finishAttempt passes true once the attempt has left
// the connecting phase, which makes a time-out a receive time-out.
HttpFailureKind failureKindOf(QNetworkReply::NetworkError error, bool connected)
{
    switch (error) {
    case QNetworkReply::NoError:
        return HttpFailureKind::None;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownProxyError:
        return HttpFailureKind::ConnectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return connected ? HttpFailureKind::ReceiveTimeout : HttpFailureKind::ConnectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureKind::BadCertificate;
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::Cancelled;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return HttpFailureKind::BadResponse;
    default:
        return HttpFailureKind::Other;
    }
}

// These short English texts go into HttpResult::message for logs. The words shown to users come
// from description().
QString kindMessage(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::ConnectionError: return QStringLiteral("the connection failed");
    case HttpFailureKind::ConnectionTimeout: return QStringLiteral("no connection in time");
    case HttpFailureKind::ReceiveTimeout: return QStringLiteral("no reply in time");
    case HttpFailureKind::BadCertificate: return QStringLiteral("the secure connection could not be set up");
    case HttpFailureKind::Cancelled: return QStringLiteral("the request was cancelled");
    case HttpFailureKind::BadResponse: return QStringLiteral("the reply could not be read");
    default: return QStringLiteral("the request failed");
    }
}

// Only 2xx counts as success; 0 means no status was read.
bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// A reply came, with a status outside 2xx.
bool isRefusedStatus(int status)
{
    // For example, 302, 404 and 503 are refused, while 0 is neither refused nor a success.
    return status != 0 && !isSuccessStatus(status);
}

// What Qt may hold of a reply before this thread reads it. Without a bound its network
// thread takes whatever the peer sends as fast as it comes and queues it all for this
// thread, so an endless reply fills memory long before the size limit is checked here.
constexpr qint64 kReadBufferBytes = 256 * 1024;

QString tooLargeMessage(qint64 limit)
{
    return QStringLiteral("the reply is larger than %1 bytes").arg(limit);
}

// A request's own positive maxBytes overrides the client's limit; 0 or less falls back to it. A
// final limit of 0 means no limit.
qint64 bodyLimit(const HttpClient::Options& options, const HttpClient::Request& request)
{
    return request.maxBytes > 0 ? request.maxBytes : options.maxBodyBytes;
}

QByteArray multipartName(const QString& name)
{
    // Quote, CR and LF are percent-encoded, so a field name cannot close its quotes or start a new
    // header line in its part.
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

} // namespace

// Fixed English names for logs. The return after the switch covers values outside the enum.
QString httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::None: return QStringLiteral("none");
    case HttpFailureKind::ConnectionTimeout: return QStringLiteral("connection timeout");
    case HttpFailureKind::SendTimeout: return QStringLiteral("send timeout");
    case HttpFailureKind::ReceiveTimeout: return QStringLiteral("receive timeout");
    case HttpFailureKind::BadCertificate: return QStringLiteral("bad certificate");
    case HttpFailureKind::BadResponse: return QStringLiteral("bad response");
    case HttpFailureKind::Cancelled: return QStringLiteral("request cancelled");
    case HttpFailureKind::ConnectionError: return QStringLiteral("connection error");
    case HttpFailureKind::Other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

QString HttpResult::description() const
{
    // S::current() supplies the texts in the current language.
    const S& s = S::current();
    switch (failure) {
    case HttpFailureKind::None:
        return {};
    case HttpFailureKind::ConnectionTimeout:
        return s.netConnectTimeout();
    case HttpFailureKind::SendTimeout:
    case HttpFailureKind::ReceiveTimeout:
        return s.netReplyTimeout();
    case HttpFailureKind::BadCertificate:
        return s.netTlsFailed();
    case HttpFailureKind::Cancelled:
        return s.netCancelled();
    case HttpFailureKind::BadResponse:
        // A refused status shows its number, such as 404. Any other reply that cannot be read gets
        // one general text.
        return refusedStatus ? s.netHttpStatus().arg(status) : s.netBadReply();
    case HttpFailureKind::ConnectionError:
        // networkError holds Qt's error code, which finishAttempt sets for failures reported by
        // the network layer. It selects the more precise text.
        switch (networkError) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::ProxyConnectionRefusedError:
            return s.netConnectionRefused();
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ProxyNotFoundError:
            return s.netHostNotFound();
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ProxyConnectionClosedError:
            return s.netConnectionClosed();
        default:
            return s.netConnectionFailed();
        }
    case HttpFailureKind::Other:
        break;
    }
    return s.netRequestFailed();
}

QString HttpResult::details() const
{
    // For example: the localized time-out text, then " (receive timeout: no data for 11000 ms)",
    // then Qt's own text on a new line when there is one.
    QString text = description() + QStringLiteral(" (") + httpFailureKindName(failure) + QStringLiteral(": ")
                   + message + QLatin1Char(')');
    if (!underlying.isEmpty())
        text += QLatin1Char('\n') + underlying;
    return text;
}

QString redactedAddress(const QUrl& url)
{
    // What remains is scheme, host, port and path, so a signed query never shows in logs.
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QString joinBaseAndPath(const QString& base, const QString& path)
{
    // Only the part between the scheme and the query is folded. For example, a base ending "/a/"
    // and a path "/b//c?q=//" give ".../a/b/c?q=//", with the "://" and the query left as they
    // are.
    const QString joined = base + path;
    const qsizetype schemeEnd = joined.indexOf(QStringLiteral("://"));
    // Without "://", everything before the query is folded.
    const qsizetype start = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype end = joined.indexOf(QLatin1Char('?'), start);
    if (end < 0)
        end = joined.size();
    QString middle = joined.mid(start, end - start);
    // Repeated because one pass over "///" leaves "//".
    while (middle.contains(QStringLiteral("//")))
        middle.replace(QStringLiteral("//"), QStringLiteral("/"));
    return joined.left(start) + middle + joined.mid(end);
}

RequestBody RequestBody::form(const QList<QPair<QString, QString>>& fields)
{
    // A new boundary is drawn for each body: two random 64-bit numbers written in hex.
    const QByteArray boundary = "zorvu-form-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray bytes;
    for (const auto& [name, value] : fields) {
        // Each field becomes its own part: a boundary line, the disposition header, a blank line,
        // the UTF-8 value and CRLF. The closing boundary ends with "--".
        bytes += "--" + boundary + "\r\n";
        bytes += "Content-Disposition: form-data; name=\"" + multipartName(name) + "\"\r\n\r\n";
        bytes += value.toUtf8();
        bytes += "\r\n";
    }
    bytes += "--" + boundary + "--\r\n";
    RequestBody body;
    body.m_bytes = bytes;
    body.m_contentType = "multipart/form-data; boundary=" + boundary;
    return body;
}

RequestBody RequestBody::json(const QJsonObject& object)
{
    // Compact JSON, sent with the JSON content type.
    return raw(QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json");
}

RequestBody RequestBody::json(const QJsonArray& array)
{
    return raw(QJsonDocument(array).toJson(QJsonDocument::Compact), "application/json");
}

RequestBody RequestBody::raw(const QByteArray& bytes, const QByteArray& contentType)
{
    RequestBody body;
    body.m_bytes = bytes;
    body.m_contentType = contentType;
    return body;
}

// ---------------------------------------------------------------------------------------

struct HttpCall::State {
    HttpClient::Request request;
    QPointer<QObject> context;
    // Separates "no context given" from "a context that has since been destroyed", because a null
    // QPointer alone cannot tell the two apart.
    bool hadContext = false;
    HttpCallback done;
    HttpProgress progress;

    // The reply of the running attempt. It is null between attempts and after the last one; the
    // timer handlers and finishAttempt test it.
    QNetworkReply* reply = nullptr;
    QTimer phaseTimer;     // connect, then receive silence
    QTimer totalTimer;     // whole reply
    QTimer retryTimer;
    // The phase chooses which limit the phase timer enforces. Each attempt starts in Connecting.
    enum class Phase { Connecting, Sending, Receiving } phase = Phase::Connecting;
    // The number of retries already scheduled; it indexes retryDelaysMs.
    int retriesDone = 0;
    QByteArray buffer;     // an in-memory body
    // The download goes to filePath plus ".part" and is renamed to filePath only when the call
    // succeeds.
    QFile part;
    qint64 written = 0;    // bytes of this attempt in part
    qint64 dropped = 0;    // bytes of this attempt's error page, not kept

    // Why this attempt is being ended; None while it runs its course.
    HttpFailureKind abortKind = HttpFailureKind::None;
    QString abortMessage;
    // abortRetryable belongs to the marked abort. retryableResult is the verdict for the finished
    // attempt, and the retry decision reads it.
    bool abortRetryable = true;
    bool retryableResult = true;
    bool quiet = false;       // the context went away: nobody hears of this call any more
    // Set only by complete(). After that, abort, finishAttempt and startAttempt all return at
    // once.
    bool completed = false;

    void markAbort(HttpFailureKind kind, const QString& message, bool retryable)
    {
        abortKind = kind;
        abortMessage = message;
        abortRetryable = retryable;
    }

    // Adds to the in-memory body within the limit (0: none); false (the attempt marked and
    // the body dropped) otherwise. Checked before adding: the body never passes the limit.
    bool keep(const QByteArray& chunk, qint64 limit)
    {
        // For example, with a limit of 100, a buffer of 90 and a chunk of 20, needed is 110: the
        // attempt is marked too large and the buffer emptied.
        const qint64 needed = buffer.size() + chunk.size();
        if (limit > 0 && needed > limit) {
            markAbort(HttpFailureKind::BadResponse, tooLargeMessage(limit), false);
            buffer.clear();
            return false;
        }
        // Growth stops at the limit: doubling past it could hold twice the limit.
        if (limit > 0 && needed > buffer.capacity())
            buffer.reserve(std::min(limit, std::max(needed, 2 * buffer.capacity())));
        buffer += chunk;
        return true;
    }
};

// The call is the client's child, so a client that is deleted takes its remaining calls with it.
// All three timers fire once per start.
HttpCall::HttpCall(HttpClient* client) : QObject(client), d(std::make_unique<State>())
{
    d->phaseTimer.setSingleShot(true);
    d->totalTimer.setSingleShot(true);
    d->retryTimer.setSingleShot(true);
}

HttpCall::~HttpCall() = default;

void HttpCall::abort()
{
    if (d->completed)
        return;
    // send() creates every call with its client as parent, so this cast finds that client.
    auto* client = static_cast<HttpClient*>(parent());
    d->markAbort(HttpFailureKind::Cancelled, kindMessage(HttpFailureKind::Cancelled), false);
    if (d->reply) {
        // The abort makes Qt finish the reply, and finishAttempt then reports the Cancelled kind
        // marked above. Because that kind is marked not retryable, no retry follows.
        d->reply->abort();
        return;
    }
    // Between attempts, or not started yet.
    d->retryTimer.stop();
    HttpResult result;
    result.failure = HttpFailureKind::Cancelled;
    result.message = d->abortMessage;
    client->complete(this, result);
}

// ---------------------------------------------------------------------------------------

HttpClient::HttpClient(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_nam(new QNetworkAccessManager(this))
{
}

HttpClient::~HttpClient() = default;

void HttpClient::retire()
{
    // The client goes at once if it is idle; otherwise complete() deletes it when its last call
    // ends.
    m_retired = true;
    if (m_active == 0)
        deleteLater();
}

// Subclass hooks. prepare adjusts each outgoing request. failed hears of each delivered failure
// before the callback runs. accept may reject a transport success, and a rejected result is never
// retried.
void HttpClient::prepare(QNetworkRequest&) {}

void HttpClient::failed(const Request&, const HttpResult&) {}

bool HttpClient::accept(const Request&, HttpResult&)
{
    return true;
}

QPointer<HttpCall> HttpClient::send(Request request, QObject* context, HttpCallback done, HttpProgress progress)
{
    auto* call = new HttpCall(this);
    // m_active counts calls that have not yet completed; complete() lowers it.
    ++m_active;
    call->d->request = std::move(request);
    call->d->context = context;
    call->d->hadContext = context != nullptr;
    call->d->done = std::move(done);
    call->d->progress = std::move(progress);
    if (context) {
        // A destroyed context silences the call and cancels it: no callback, no progress and no
        // retry follow.
        connect(context, &QObject::destroyed, call, [call] {
            call->d->quiet = true;
            call->abort();
        });
    }
    // One timer serves all three phases. The phase at the moment it fires names the time-out, and
    // the attempt stays retryable.
    connect(&call->d->phaseTimer, &QTimer::timeout, call, [this, call] {
        HttpCall::State& s = *call->d;
        if (!s.reply)
            return;
        const HttpTimeouts& t = m_options.timeouts;
        if (s.phase == HttpCall::State::Phase::Connecting)
            s.markAbort(HttpFailureKind::ConnectionTimeout, QStringLiteral("no connection within %1 ms").arg(t.connectMs), true);
        else if (s.phase == HttpCall::State::Phase::Sending)
            s.markAbort(HttpFailureKind::SendTimeout, QStringLiteral("nothing sent for %1 ms").arg(t.sendMs), true);
        else
            s.markAbort(HttpFailureKind::ReceiveTimeout, QStringLiteral("no data for %1 ms").arg(t.receiveMs), true);
        s.reply->abort();
    });
    // Bounds the whole reply from the start of receiving, however steadily data keeps coming.
    connect(&call->d->totalTimer, &QTimer::timeout, call, [this, call] {
        HttpCall::State& s = *call->d;
        if (!s.reply)
            return;
        s.markAbort(HttpFailureKind::ReceiveTimeout,
                    QStringLiteral("the reply did not end within %1 ms").arg(m_options.maxReceiveMs), true);
        s.reply->abort();
    });
    // The retry timer starts the first attempt as well as each later one.
    connect(&call->d->retryTimer, &QTimer::timeout, call, [this, call] { startAttempt(call); });
    // Callers always hear back after send() returned, also for requests refused at once.
    call->d->retryTimer.start(0);
    return call;
}

void HttpClient::startAttempt(HttpCall* call)
{
    using Phase = HttpCall::State::Phase;
    HttpCall::State& s = *call->d;
    // An abort may have completed the call while this start was queued.
    if (s.completed)
        return;
    // Every attempt starts without an abort mark, with an empty body and in the connecting phase.
    s.markAbort(HttpFailureKind::None, QString(), true);
    s.buffer.clear();
    s.phase = Phase::Connecting;

    // Failures before anything is sent are final: they are not retried and complete the call at
    // once.
    auto failNow = [&](HttpFailureKind kind, const QString& message) {
        HttpResult result;
        result.failure = kind;
        result.message = message;
        s.retryableResult = false;
        complete(call, result);
    };

    if (!s.request.refusal.isEmpty())
        return failNow(HttpFailureKind::Other, s.request.refusal);
    const QUrl& url = s.request.url;
    // For example, an ftp address, or an http address without a host, fails here without touching
    // the network.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty())
        return failNow(HttpFailureKind::Other, QStringLiteral("not a web address: ") + redactedAddress(url));

    if (!s.request.filePath.isEmpty()) {
        const QFileInfo target(s.request.filePath);
        // The target folder is created before each attempt, so a download into a new folder works.
        if (!QDir().mkpath(target.absolutePath()))
            return failNow(HttpFailureKind::Other, QStringLiteral("cannot create the folder ") + target.absolutePath());
        s.part.close();
        s.written = 0;
        s.dropped = 0;
        // A retry starts the file from scratch.
        s.part.setFileName(s.request.filePath + QStringLiteral(".part"));
        if (!s.part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failNow(HttpFailureKind::Other, QStringLiteral("cannot write ") + s.part.fileName());
    }

    QNetworkRequest request(url);
    // SameOriginRedirectPolicy follows redirects only within the same host. The other policy
    // follows any redirect except one from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         m_options.sameOriginRedirectsOnly ? QNetworkRequest::SameOriginRedirectPolicy
                                                           : QNetworkRequest::NoLessSafeRedirectPolicy);
    // A value of 0 or less leaves Qt's own redirect limit in place.
    if (m_options.maxRedirects > 0)
        request.setMaximumRedirectsAllowed(m_options.maxRedirects);
    for (const auto& [name, value] : s.request.headers)
        request.setRawHeader(name, value);
    if (!s.request.body.contentType().isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, s.request.body.contentType());
    // prepare runs after the request's own headers, so a subclass has the last word on them.
    prepare(request);

    QNetworkReply* reply = nullptr;
    if (!s.request.bodyFilePath.isEmpty()) {
        // Read per attempt, so many uploads at once do not each hold a whole file in memory.
        auto* source = new QFile(s.request.bodyFilePath, call);
        if (!source->open(QIODevice::ReadOnly)) {
            const QString why = source->errorString();
            delete source;
            return failNow(HttpFailureKind::Other, QStringLiteral("cannot read %1: %2").arg(s.request.bodyFilePath, why));
        }
        request.setHeader(QNetworkRequest::ContentLengthHeader, source->size());
        // An empty file is sent without a device, for the same reason as an empty in-memory body
        // below.
        if (source->size() == 0) {
            delete source;
            reply = m_nam->sendCustomRequest(request, s.request.method);
        } else {
            reply = m_nam->sendCustomRequest(request, s.request.method, source);
            // The file must outlive the reply, which reads from it while sending, so it goes only
            // after the reply does.
            connect(reply, &QObject::destroyed, source, &QObject::deleteLater);
        }
    } else {
        // An empty upload device keeps Qt from ever reporting the request as sent, which the
        // time-outs rely on: send no device and state the empty length instead.
        const bool bodyless = s.request.body.bytes().isEmpty();
        if (bodyless && (s.request.method == "POST" || s.request.method == "PUT"))
            request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        reply = bodyless ? m_nam->sendCustomRequest(request, s.request.method)
                         : m_nam->sendCustomRequest(request, s.request.method, s.request.body.bytes());
    }
    // The reply becomes the call's child, so deleting the call also removes a reply still open.
    reply->setParent(call);
    // Bounded, Qt reads from the connection only as fast as readyRead below takes it.
    reply->setReadBufferSize(kReadBufferBytes);
    s.reply = reply;

    // The request is out (or an answer is coming): from here on silence is what counts.
    auto receiving = [this, call] {
        HttpCall::State& st = *call->d;
        // The total timer starts only once, on entering the receiving phase. The phase timer
        // restarts on every sign of activity, so it measures silence since the last one.
        if (st.phase != Phase::Receiving) {
            st.phase = Phase::Receiving;
            if (m_options.maxReceiveMs > 0)
                st.totalTimer.start(m_options.maxReceiveMs);
        }
        if (m_options.timeouts.receiveMs > 0)
            st.phaseTimer.start(m_options.timeouts.receiveMs);
        else
            st.phaseTimer.stop();
    };

    connect(reply, &QNetworkReply::uploadProgress, call, [this, call](qint64 sent, qint64) {
        HttpCall::State& st = *call->d;
        // Bytes going out mean the connection stands; from then on only a stall counts.
        if ((st.phase == Phase::Connecting || st.phase == Phase::Sending) && sent > 0) {
            st.phase = Phase::Sending;
            if (m_options.timeouts.sendMs > 0)
                st.phaseTimer.start(m_options.timeouts.sendMs);
            else
                st.phaseTimer.stop();
        }
    });
    // Sent, headers, or data: whichever comes first moves the attempt into receiving.
    connect(reply, &QNetworkReply::requestSent, call, receiving);
    connect(reply, &QNetworkReply::metaDataChanged, call, [this, call, reply, receiving] {
        receiving();
        HttpCall::State& st = *call->d;
        const qint64 limit = bodyLimit(m_options, st.request);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // For example, with a 4 MiB limit, an announced length of 5,000,000 bytes ends the attempt
        // before any body is read. The attempt is not retryable.
        if (limit > 0 && length.isValid() && length.toLongLong() > limit) {
            st.markAbort(HttpFailureKind::BadResponse, tooLargeMessage(limit), false);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, call, [this, call, reply, receiving] {
        receiving();
        HttpCall::State& st = *call->d;
        // Everything Qt holds is taken at once: with the bounded read buffer it reads no more
        // from the connection until this has.
        const QByteArray chunk = reply->readAll();
        const qint64 limit = bodyLimit(m_options, st.request);
        // The status is read again for each chunk, because a download with a refused status must
        // not reach the file.
        if (!st.request.filePath.isEmpty()) {
            // An error page is no part of the file, but it is bounded like one.
            if (!isSuccessStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
                st.dropped += chunk.size();
                // For example, with a 1 MiB limit, an error page that grows past 1,048,576 bytes
                // ends the attempt.
                if (limit > 0 && st.dropped > limit) {
                    st.markAbort(HttpFailureKind::BadResponse, tooLargeMessage(limit), false);
                    reply->abort();
                }
                return;
            }
            // writePart marks the reason itself; the abort only stops Qt.
            if (!writePart(st, chunk))
                reply->abort();
            return;
        }
        if (!st.keep(chunk, limit))
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, call, [call, reply](qint64 received, qint64 total) {
        HttpCall::State& st = *call->d;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Progress is reported only for a successful status, a listener still present and a
        // running attempt. When the total is unknown it is reported as -1.
        if (st.progress && !st.quiet && (!st.hadContext || st.context) && st.abortKind == HttpFailureKind::None
            && received > 0 && isSuccessStatus(status))
            st.progress(received, total > 0 ? total : -1);
    });
    connect(reply, &QNetworkReply::finished, call, [this, call] { finishAttempt(call); });

    // A connect time-out of 0 starts no timer, so the connecting phase has no limit.
    if (m_options.timeouts.connectMs > 0)
        s.phaseTimer.start(m_options.timeouts.connectMs);
}

bool HttpClient::writePart(HttpCall::State& s, const QByteArray& chunk) const
{
    // Checked before writing: the file never holds more than the limit.
    const qint64 limit = bodyLimit(m_options, s.request);
    // For example, with a limit of 100 and 90 bytes already written, a chunk of 20 is refused and
    // nothing of it is written.
    if (limit > 0 && s.written + chunk.size() > limit) {
        s.markAbort(HttpFailureKind::BadResponse, tooLargeMessage(limit), false);
        return false;
    }
    // A short write counts as a failure and is not retried, as a full disk would fail again.
    if (s.part.write(chunk) != chunk.size()) {
        s.markAbort(HttpFailureKind::Other, QStringLiteral("cannot write ") + s.part.fileName(), false);
        return false;
    }
    s.written += chunk.size();
    return true;
}

void HttpClient::finishAttempt(HttpCall* call)
{
    HttpCall::State& s = *call->d;
    QNetworkReply* reply = s.reply;
    // A finished signal can arrive after the call was completed through abort(), or after the
    // reply was already handled. Either way there is nothing left to do.
    if (!reply || s.completed)
        return;
    s.reply = nullptr;
    s.phaseTimer.stop();
    s.totalTimer.stop();

    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Data that Qt still holds is taken in only when the attempt ran its course. After an abort,
    // what is left is discarded.
    if (s.abortKind == HttpFailureKind::None && reply->isOpen()) {
        const QByteArray rest = reply->readAll();
        const qint64 limit = bodyLimit(m_options, s.request);
        if (!s.request.filePath.isEmpty()) {
            // The remainder of an error page is not written to the file.
            if (isSuccessStatus(result.status))
                writePart(s, rest);
        } else {
            s.keep(rest, limit);
        }
    }

    s.retryableResult = true;
    // The checks run in a fixed order: a marked abort first, then too many redirects, then a
    // refused status, then a network error, then a missing status, and only then success.
    if (s.abortKind != HttpFailureKind::None) {
        result.failure = s.abortKind;
        result.message = s.abortMessage;
        s.retryableResult = s.abortRetryable;
    } else if (reply->error() == QNetworkReply::TooManyRedirectsError) {
        // The last redirect's status would only say "302".
        result.failure = HttpFailureKind::BadResponse;
        result.message = QStringLiteral("too many redirects");
    } else if (isRefusedStatus(result.status)) {
        result.failure = HttpFailureKind::BadResponse;
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.message = QStringLiteral("status %1").arg(result.status);
        if (!reason.isEmpty())
            result.message += QLatin1Char(' ') + reason;
        // A refused reply keeps its body, so the caller can still read the service's answer.
        result.refusedStatus = true;
        result.body = std::move(s.buffer);
    } else if (reply->error() != QNetworkReply::NoError) {
        // Any phase after connecting counts as connected for the time-out kind.
        result.failure = failureKindOf(reply->error(), s.phase != HttpCall::State::Phase::Connecting);
        result.networkError = int(reply->error());
        result.message = kindMessage(result.failure);
        result.underlying = sanitized(reply->errorString(), s.request.url);
    } else if (result.status == 0) {
        // No error was reported but no status came either; this counts as a reply that cannot be
        // read.
        result.failure = HttpFailureKind::BadResponse;
        result.message = QStringLiteral("the reply has no status");
    } else {
        result.failure = HttpFailureKind::None;
        result.body = std::move(s.buffer);
    }
    s.buffer.clear();
    reply->deleteLater();

    // accept judges only transport successes. A result it rejects is not retried.
    if (result.ok() && !accept(s.request, result))
        s.retryableResult = false;

    if (!s.request.filePath.isEmpty()) {
        s.part.close();
        if (result.ok()) {
            const QString& target = s.request.filePath;
            // The old target is removed first because QFile::rename does not overwrite an existing
            // file.
            if (QFileInfo::exists(target))
                QFile::remove(target);
            if (!QFile::rename(s.part.fileName(), target)) {
                result.failure = HttpFailureKind::Other;
                result.message = QStringLiteral("cannot move the download to ") + target;
                s.retryableResult = false;
            }
        }
        // After any failure, including one during the rename, the partial file is deleted.
        if (!result.ok())
            QFile::remove(s.part.fileName());
    }

    // With retryDelaysMs {100, 500}, the first failure waits 100 ms and the second waits 500 ms. A
    // third failure completes the call, so there are three attempts at most. A silenced call is
    // never retried.
    if (!result.ok() && !s.quiet && s.retriesDone < m_options.retryDelaysMs.size() && shouldRetry(result)
        && s.retryableResult) {
        const int wait = m_options.retryDelaysMs.at(s.retriesDone);
        ++s.retriesDone;
        printConsoleLine(QStringLiteral("retry %1 %2: attempt %3/%4 in %5 ms, after %6")
                             .arg(QString::fromLatin1(s.request.method), s.request.url.path())
                             .arg(s.retriesDone)
                             .arg(m_options.retryDelaysMs.size())
                             .arg(wait)
                             .arg(result.details().replace(QLatin1Char('\n'), QStringLiteral(" | "))));
        s.retryTimer.start(wait);
        return;
    }
    complete(call, result);
}

// For example, 503 is retried and 404 is not. A refused connection or a time-out is retried; a
// cancelled call never is.
bool HttpClient::shouldRetry(const HttpResult& result) const
{
    // Only a reply refused for its status is judged by the status. A transfer that broke
    // off after a 200 status line is a dropped connection or a time-out like any other.
    if (result.failure == HttpFailureKind::BadResponse && isRefusedStatus(result.status))
        return isRetryStatus(result.status);
    return result.failure != HttpFailureKind::Cancelled;
}

void HttpClient::complete(HttpCall* call, const HttpResult& result)
{
    HttpCall::State& s = *call->d;
    if (s.completed)
        return;
    s.completed = true;
    s.phaseTimer.stop();
    s.totalTimer.stop();
    s.retryTimer.stop();
    // The partial file is still open only when the call ended inside an attempt that never reached
    // finishAttempt. For example, an upload file that could not be read after the .part file had
    // already been opened.
    if (s.part.isOpen()) {
        s.part.close();
        QFile::remove(s.part.fileName());
    }
    // The result is delivered only while someone still listens: the call is not silenced, and
    // either no context was given or it still exists.
    const bool deliver = !s.quiet && (!s.hadContext || s.context);
    if (deliver) {
        if (!result.ok())
            failed(s.request, result);
        if (s.done)
            s.done(result);
    }
    call->deleteLater();
    // The call and, for a retired client, the client itself both go through deleteLater, so this
    // function can still be returned from after it runs.
    --m_active;
    if (m_retired && m_active == 0)
        deleteLater();
}

} // namespace zorvu
