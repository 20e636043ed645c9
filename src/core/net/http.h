#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QJsonArray;
class QJsonObject;
class QNetworkAccessManager;
class QNetworkRequest;

namespace zorvu {

// What went wrong with a request, in the terms the service callers and notices use.
enum class HttpFailureKind {
    None,
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,   // a status outside 200..299, or a reply that cannot be used
    Cancelled,
    ConnectionError,
    Other,
};

// The outcome of one request, after any retries.
struct HttpResult {
    HttpFailureKind failure = HttpFailureKind::Other;
    int status = 0;        // HTTP status of the last reply; 0 when none arrived
    QByteArray body;       // the reply body (empty for downloads into a file)
    QString message;       // what failed; never holds a query or a token
    QString underlying;    // the lower-level error, when there is one
    int networkError = 0;  // Qt's QNetworkReply::NetworkError of the last attempt; 0 for none
    bool refusedStatus = false; // a reply came with a status outside 200..299

    bool ok() const { return failure == HttpFailureKind::None; }
    QString text() const { return QString::fromUtf8(body); }
    // What a player is told, in the interface language: the cause from a small table, with
    // the status code where a reply refused the request.
    QString description() const;
    // For the log: the description, then "<kind>: <message>" and the underlying error.
    QString details() const;
};

QString httpFailureKindName(HttpFailureKind kind);

// The address without user info, query and fragment: signed addresses carry their
// signature in the query, so this is the only form that may reach a log or the console.
QString redactedAddress(const QUrl& url);

// Base followed by path, with every "//" after the scheme's "://" reduced to "/" (up to
// the query), so "/api/x" and "api/x" both lie directly below the base.
QString joinBaseAndPath(const QString& base, const QString& path);

// A request body: nothing, multipart form fields (names may repeat, order kept), JSON or
// raw bytes. Kept as bytes so a retry can send it again.
class RequestBody {
public:
    RequestBody() = default;
    static RequestBody form(const QList<QPair<QString, QString>>& fields);
    static RequestBody json(const QJsonObject& object);
    static RequestBody json(const QJsonArray& array);
    static RequestBody raw(const QByteArray& bytes, const QByteArray& contentType);

    bool isEmpty() const { return m_contentType.isEmpty() && m_bytes.isEmpty(); }
    const QByteArray& bytes() const { return m_bytes; }
    const QByteArray& contentType() const { return m_contentType; }

private:
    QByteArray m_bytes;
    QByteArray m_contentType;
};

struct HttpTimeouts {
    int connectMs = 0;   // until the request is on its way; 0: none
    int receiveMs = 0;   // longest silence while waiting for or reading the reply; 0: none
    int sendMs = 0;      // longest silence while sending the body; 0: none
};

class HttpClient;

// One request under way. Owned by its client; gone soon after it finished.
class HttpCall : public QObject {
    Q_OBJECT
public:
    ~HttpCall() override;
    // Ends the request; its callback sees a cancelled failure.
    void abort();

private:
    friend class HttpClient;
    explicit HttpCall(HttpClient* client);
    struct State;
    std::unique_ptr<State> d;
};

using HttpCallback = std::function<void(const HttpResult&)>;
using HttpProgress = std::function<void(qint64 received, qint64 total)>;

// A QNetworkAccessManager with a base address, time-outs, a size limit and an optional
// retry rule. Requests report to a callback only while their context object lives; a
// destroyed context ends its requests quietly.
class HttpClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString base;                 // "" for a client that only takes absolute addresses
        HttpTimeouts timeouts;
        qint64 maxBodyBytes = 0;      // replies of requests without maxBytes; 0: no limit
        int maxReceiveMs = 0;         // whole reply, from the request being sent; 0: none
        QList<int> retryDelaysMs;     // one entry per retry
        bool sameOriginRedirectsOnly = false;
        int maxRedirects = 0;         // 0: Qt's own limit
    };

    explicit HttpClient(Options options, QObject* parent = nullptr);
    ~HttpClient() override;

    QString base() const { return m_options.base; }

    struct Request {
        QByteArray method = "GET";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        RequestBody body;
        QString filePath;   // download target; empty: the body is kept in memory
        // Upload source: the body is read from this file at each attempt, with its length
        // stated (never chunked); body then gives only the content type.
        QString bodyFilePath;
        QString refusal;    // set: the request is not sent and fails with this reason
        // The largest reply body taken, in memory or into filePath; 0: the client's
        // maxBodyBytes. A longer one, announced or streamed, fails the request unretried.
        qint64 maxBytes = 0;
    };

    QPointer<HttpCall> send(Request request, QObject* context, HttpCallback done,
                            HttpProgress progress = {});

    // The client stays until its last request has finished, then deletes itself.
    void retire();
    int activeCalls() const { return m_active; }

protected:
    // Last word on each attempt's request, just before it is sent.
    virtual void prepare(QNetworkRequest& request);
    // A request that failed for good (after any retries), before its caller hears of it.
    virtual void failed(const Request& request, const HttpResult& result);
    // A finished reply that is fine on the wire; a client may still refuse it.
    virtual bool accept(const Request& request, HttpResult& result);

private:
    friend class HttpCall;
    void startAttempt(HttpCall* call);
    void finishAttempt(HttpCall* call);
    // Appends to the download's file within the limit; false (the attempt marked) otherwise.
    bool writePart(HttpCall::State& s, const QByteArray& chunk) const;
    void complete(HttpCall* call, const HttpResult& result);
    bool shouldRetry(const HttpResult& result) const;

    Options m_options;
    QNetworkAccessManager* m_nam = nullptr;
    int m_active = 0;
    bool m_retired = false;
};

} // namespace zorvu
