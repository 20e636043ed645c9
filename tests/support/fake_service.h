#pragma once

// In-process HTTP service for tests: scripted answers per path, every request recorded.
// It runs on its own threads; accessors return copies and waiting pumps the Qt event loop,
// so a client on the test thread keeps working while the test waits.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace zorvu::test {

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

struct FakeReply {
    enum class Kind {
        Answer,   // status, headers, body
        NoAnswer, // keep the connection open and say nothing until stop() or holdMs
        Drop,     // close the connection without a byte of reply (Qt resends such a
                  // request once on a new connection, so expect it twice)
    };

    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    FakeHeaders headers;
    int delayMs = 0;     // wait before answering (or dropping)
    int holdMs = 30000;  // NoAnswer: the connection is dropped after this at the latest

    static FakeReply json(const QByteArray& body, int status = 200);
    static FakeReply json(const QJsonObject& body, int status = 200);
    static FakeReply bytes(const QByteArray& body,
                           const QByteArray& contentType = "application/octet-stream",
                           int status = 200);
    static FakeReply withStatus(int status, const QByteArray& body = {});
    static FakeReply noAnswer(int holdMs = 30000);
    static FakeReply drop();

    FakeReply delayed(int ms) const;
    FakeReply withHeader(const QByteArray& name, const QByteArray& value) const;
};

struct FakePart {
    QString name;
    QString fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray content;
};

struct FakeRequest {
    QByteArray method;
    QString path;   // percent-decoded, without the query
    QByteArray target; // as sent: path and query, still encoded
    QList<QPair<QString, QString>> query;  // decoded, '+' read as a space
    FakeHeaders headers;                   // names as sent
    QList<QPair<QString, QString>> fields; // urlencoded body, or the plain parts of a multipart body
    QList<FakePart> parts;                 // every part of a multipart body
    QByteArray body;                       // raw body (empty for multipart: see parts)

    QByteArray header(const QByteArray& name) const; // case-insensitive, first match
    bool hasHeader(const QByteArray& name) const;
    QString queryValue(const QString& key) const;
    bool hasQuery(const QString& key) const;
    QString field(const QString& name) const;
    bool hasField(const QString& name) const;
    std::optional<FakePart> part(const QString& name) const;
};

class FakeService {
public:
    // Starts listening on 127.0.0.1 with a port the system picks.
    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    bool isListening() const;
    int port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>", no trailing slash
    QUrl url(const QString& pathAndQuery) const;

    // Answers for a path (exact, without the query). A method-specific script wins over an
    // any-method one. A sequence is used in order and its last answer repeats.
    void on(const QString& path, const FakeReply& reply);
    void on(const QByteArray& method, const QString& path, const FakeReply& reply);
    void onSequence(const QString& path, const QList<FakeReply>& replies);
    void onSequence(const QByteArray& method, const QString& path, const QList<FakeReply>& replies);
    // Answers computed from each request (on the service's own thread: the function must not
    // touch Qt objects of the test's thread). Wins over the fixed scripts of the same key.
    using Responder = std::function<FakeReply(const FakeRequest&)>;
    void onRequest(const QByteArray& method, const QString& path, Responder responder);
    // The same for every path below `prefix` that no exact script answers; the longest
    // prefix wins. These run outside the service's lock, several at once.
    void onPrefix(const QByteArray& method, const QString& prefix, Responder responder);
    void clearScripts();

    // Object storage for pre-signed addresses: PUT below prefix stores the body under the path,
    // GET (and HEAD) returns it, 404 when nothing is stored. Scripts still win over storage.
    void enableStorage(const QString& prefix);
    void putObject(const QString& path, const QByteArray& bytes,
                   const QByteArray& contentType = "application/octet-stream");
    std::optional<QByteArray> object(const QString& path) const;
    QStringList objectPaths() const;

    // A long-running service (the development service) keeps no record: uploads would pile
    // up in memory. On by default.
    void setRecording(bool on);

    QList<FakeRequest> requests() const;
    QList<FakeRequest> requestsTo(const QString& path) const;
    std::optional<FakeRequest> lastRequest() const;
    int requestCount() const;
    int requestCountTo(const QString& path) const;
    void clearRequests();

    // Pumps the event loop until n requests in all (or to path) arrived; false on time-out.
    bool waitForRequests(int n, int timeoutMs = 5000) const;
    bool waitForRequestsTo(const QString& path, int n, int timeoutMs = 5000) const;

    // Releases pending no-answer requests, drops their connections and ends the threads.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zorvu::test

// Tests tabulate replies as data columns; declared once here so test files compiled together
// do not declare it twice.
Q_DECLARE_METATYPE(zorvu::test::FakeReply)
