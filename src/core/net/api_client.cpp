/*
 * Implements the two HTTP clients built on HttpClient. ApiClient keeps every request on the
 * service's own scheme, host and port, and adds the login token, which one process-wide string
 * holds. It treats a non-empty reply that is not JSON as a bad response, and on failure it raises
 * the error notice and logs the redacted address. StaticClient takes absolute addresses as they
 * are, refuses a download that has no target file, and only logs its failures. Every public call
 * fills a Request and hands it to send().
 */
#include "core/net/api_client.h"

#include "core/log/log.h"
#include "core/log/notices.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkRequest>

namespace zorvu {

namespace {

// A trace of one empty line: the entry carries no stack frames at all.
const QStringList kNoTrace{QString()};

// One string for the whole process, created on first use; currentToken returns it by value and
// setCurrentToken overwrites it.
QString& tokenText()
{
    static QString token;
    return token;
}

bool isAbsolute(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QStringLiteral("//")) || trimmed.startsWith(QStringLiteral("\\\\")))
        return true;
    return !QUrl(trimmed).scheme().isEmpty();
}

} // namespace

QString currentToken()
{
    return tokenText();
}

void setCurrentToken(const QString& token)
{
    tokenText() = token;
}

// ---------------------------------------------------------------------------------------

ApiClient::ApiClient(const QString& base, const HttpTimeouts& timeouts, int idleTimeoutSec, qint64 maxReplyBytes,
                     int maxReceiveMs, QObject* parent)
    : HttpClient(Options{base, timeouts, maxReplyBytes, maxReceiveMs, {}, true, kMaxRedirects}, parent)
    , m_idleTimeoutSec(idleTimeoutSec)
{
}

// The lambda writes the reason only when the caller asked for one, and always yields an empty URL.
QUrl ApiClient::resolve(const QString& path, QString* refusal) const
{
    auto refuse = [&](const QString& why) {
        if (refusal)
            *refusal = why;
        return QUrl();
    };
    if (isAbsolute(path))
        return refuse(QStringLiteral("absolute addresses are not sent with the login token"));
    // Checked after joining, because a relative text can still change the target; the port and
    // user info are compared too, so "@other" or a changed port is refused.
    const QUrl baseUrl(base());
    const QUrl url(joinBaseAndPath(base(), path));
    // "@host" and the like must not move the request to another host either.
    if (!url.isValid() || url.scheme() != baseUrl.scheme() || url.host() != baseUrl.host()
        || url.port() != baseUrl.port() || !url.userInfo().isEmpty())
        return refuse(QStringLiteral("the path leaves the service host"));
    return url;
}

QPointer<HttpCall> ApiClient::get(const QString& path, QObject* context, HttpCallback done)
{
    return request("GET", path, {}, context, std::move(done));
}

QPointer<HttpCall> ApiClient::post(const QString& path, const RequestBody& body, QObject* context,
                                   HttpCallback done)
{
    return request("POST", path, body, context, std::move(done));
}

QPointer<HttpCall> ApiClient::request(const QByteArray& method, const QString& path, const RequestBody& body,
                                      QObject* context, HttpCallback done)
{
    Request r;
    r.method = method;
    r.body = body;
    // A non-empty refusal is the only sign that the path was refused; the Request still goes to
    // send() with it set.
    r.url = resolve(path, &r.refusal);
    if (!r.refusal.isEmpty())
        r.url = QUrl(base());   // logged as the base: the refused text may hold anything
    return send(std::move(r), context, std::move(done));
}

void ApiClient::prepare(QNetworkRequest& request)
{
    request.setRawHeader("Connection", "keep-alive");
    // Qt would keep an idle connection for two minutes.
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, m_idleTimeoutSec);
    // Raw, and present even when empty: Qt drops a header whose value is a null array.
    QByteArray token("");
    token += currentToken().toUtf8();
    request.setRawHeader("authorization", token);
}

void ApiClient::failed(const Request& request, const HttpResult& result)
{
    // The notice comes first and the log entry second. kNoTrace is non-empty, so ddErr does not
    // capture the stack, and its one empty line yields no frames.
    errAlert().add(QStringLiteral("API网络错误:") + result.description());
    ddErr(redactedAddress(request.url), result.details(), kNoTrace);
}

bool ApiClient::accept(const Request&, HttpResult& result)
{
    // An empty or whitespace-only body passes, since there is nothing to parse.
    if (result.body.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    QJsonDocument::fromJson(result.body, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    // The result is rewritten as a failure and the body is cleared, so the caller never receives
    // the non-JSON text.
    result.failure = HttpFailureKind::BadResponse;
    result.message = QStringLiteral("the reply is not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset);
    result.body.clear();
    return false;
}

// ---------------------------------------------------------------------------------------

StaticClient::StaticClient(const QString& base, const HttpTimeouts& timeouts, const QList<int>& retryDelaysMs,
                           qint64 maxReplyBytes, QObject* parent)
    : HttpClient(Options{base, timeouts, maxReplyBytes, 0, retryDelaysMs, false, 0}, parent)
{
}

QUrl StaticClient::resolve(const QString& pathOrAddress) const
{
    // No host check here: no token is sent, so signed storage addresses on any host are allowed.
    if (isAbsolute(pathOrAddress))
        return QUrl(pathOrAddress.trimmed());
    return QUrl(joinBaseAndPath(base(), pathOrAddress));
}

QPointer<HttpCall> StaticClient::get(const QString& pathOrAddress, QObject* context, HttpCallback done,
                                     HttpProgress progress)
{
    Request r;
    r.url = resolve(pathOrAddress);
    return send(std::move(r), context, std::move(done), std::move(progress));
}

QPointer<HttpCall> StaticClient::download(const QString& address, const QString& filePath, qint64 maxBytes,
                                          QObject* context, HttpProgress progress, HttpCallback done)
{
    Request r;
    r.url = resolve(address);
    r.filePath = filePath;
    r.maxBytes = maxBytes;
    // The refusal travels in the Request, and send() still receives it.
    if (filePath.isEmpty())
        r.refusal = QStringLiteral("no file to download into");
    return send(std::move(r), context, std::move(done), std::move(progress));
}

void StaticClient::failed(const Request& request, const HttpResult& result)
{
    // Logged only, with no notice, unlike ApiClient.
    ddErr(redactedAddress(request.url), result.details(), kNoTrace);
}

} // namespace zorvu
