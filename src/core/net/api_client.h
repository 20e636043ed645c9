#pragma once

#include "core/net/http.h"

namespace zorvu {

// The login token text sent with every service request: "" while signed out. The login
// state sets it; tool starts read it for their token argument.
QString currentToken();
void setCurrentToken(const QString& token);

// The one way to call the service. Paths are relative to the API base; an absolute
// address is refused, so the token never leaves its own host. Every failure raises the
// notice "API网络错误:" with its description and is logged before the caller hears of it.
// A non-empty reply that is not JSON counts as a failure.
class ApiClient final : public HttpClient {
    Q_OBJECT
public:
    // A service that redirects in a loop must not be asked again and again.
    static constexpr int kMaxRedirects = 5;

    ApiClient(const QString& base, const HttpTimeouts& timeouts, int idleTimeoutSec, qint64 maxReplyBytes,
              int maxReceiveMs, QObject* parent = nullptr);

    QPointer<HttpCall> get(const QString& path, QObject* context, HttpCallback done);
    QPointer<HttpCall> post(const QString& path, const RequestBody& body, QObject* context, HttpCallback done);

    // The address a path resolves to, or an empty URL when it is refused (with the reason).
    QUrl resolve(const QString& path, QString* refusal = nullptr) const;

protected:
    void prepare(QNetworkRequest& request) override;
    void failed(const Request& request, const HttpResult& result) override;
    bool accept(const Request& request, HttpResult& result) override;

private:
    QPointer<HttpCall> request(const QByteArray& method, const QString& path, const RequestBody& body,
                               QObject* context, HttpCallback done);

    int m_idleTimeoutSec;
};

// Static files: relative paths lie below the static base, absolute addresses (signed
// storage addresses) are taken as they are. Failures with a retry status, dropped
// connections and time-outs are tried twice more; failures are logged, never noticed.
class StaticClient final : public HttpClient {
    Q_OBJECT
public:
    StaticClient(const QString& base, const HttpTimeouts& timeouts, const QList<int>& retryDelaysMs,
                 qint64 maxReplyBytes, QObject* parent = nullptr);

    QPointer<HttpCall> get(const QString& pathOrAddress, QObject* context, HttpCallback done,
                           HttpProgress progress = {});

    // Downloads into filePath (folders created; written to "<filePath>.part" and renamed on
    // success, so a failed transfer leaves nothing behind). A reply longer than maxBytes
    // (see DownloadCap), announced or not, fails unretried and leaves nothing either.
    // progress gets the bytes so far and the total, -1 when the reply announces none; a
    // retry starts again from 0.
    QPointer<HttpCall> download(const QString& address, const QString& filePath, qint64 maxBytes, QObject* context,
                                HttpProgress progress, HttpCallback done);

    QUrl resolve(const QString& pathOrAddress) const;

protected:
    void failed(const Request& request, const HttpResult& result) override;
};

} // namespace zorvu
