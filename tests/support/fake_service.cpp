#include "support/fake_service.h"

#include <httplib.h>

#include <QDebug>
#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QStringList>
#include <QTest>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zorvu::test {

namespace {

// The explicit size keeps embedded NUL bytes instead of stopping at the first one.
QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A raw byte copy with no text decoding, used for method, target, headers and bodies.
QByteArray bytesFromStd(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Form and query decoding as a typical web back end does it: '+' is a space.
QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray& text)
{
    QList<QPair<QString, QString>> out;
    // '+' is replaced before percent-decoding, so an encoded plus stays a plus: "a+b%2Bc" becomes
    // "a b+c".
    const auto decode = [](QByteArray piece) {
        piece.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(piece));
    };
    for (const QByteArray& item : text.split('&')) {
        // Empty pieces, such as those from "a=1&&b=2" or a trailing '&', are skipped.
        if (item.isEmpty())
            continue;
        // Splits at the first '=' only, so "k=a=b" gives the value "a=b", and "flag" gives
        // ("flag", ""). The order of pairs and any duplicate names are kept.
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            out.append({decode(item), QString()});
        else
            out.append({decode(item.left(eq)), decode(item.mid(eq + 1))});
    }
    return out;
}

// The port of one end of a socket: getsockname for ours, getpeername for the other.
int socketPort(int fd, int (*query)(int, sockaddr*, socklen_t*))
{
    // sockaddr_storage is large enough for either an IPv4 or an IPv6 address.
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    // Fails for descriptors that are not sockets, such as plain files, which then report -1.
    if (query(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    // Other families, such as Unix sockets, have no port and report -1.
    return -1;
}

int localPort(int fd)
{
    return socketPort(fd, &::getsockname);
}

int peerPort(int fd)
{
    return socketPort(fd, &::getpeername);
}

// cpp-httplib hands handlers no socket, so a connection is found by its ports: accepted
// sockets of this server have our port as their local port. remotePort < 0 means all of them.
void shutdownConnections(int serverPort, int remotePort)
{
    // Walks every open descriptor of this process, because httplib exposes no socket to the
    // handler.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", any name that is not a whole number, and the descriptor opendir
        // itself holds.
        if (end == entry->d_name || *end != '\0' || fd == dirFd)
            continue;
        // Non-sockets report -1 and sockets bound to another port belong elsewhere; neither is
        // touched.
        if (localPort(int(fd)) != serverPort)
            continue;
        const int peer = peerPort(int(fd));
        if (peer < 0) // the listening socket
            continue;
        if (remotePort < 0 || peer == remotePort)
            ::shutdown(int(fd), SHUT_RDWR);
    }
    ::closedir(dir);
}

// The replies are played in order from index next. A responder, when set, answers instead of the
// replies.
struct Script {
    QList<FakeReply> replies;
    int next = 0;
    FakeService::Responder responder;
};

struct StoredObject {
    QByteArray bytes;
    QByteArray contentType;
};

// Forms keys such as "GET /api/x". The method is upper-cased, so on("get", ...) matches a GET
// request. Prefix scripts use the same form, so prefix matching runs on the joined string.
QString scriptKey(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method.toUpper()) + u' ' + path;
}

} // namespace

// ---------------------------------------------------------------------------------------------

FakeReply FakeReply::json(const QByteArray& body, int status)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    return r;
}

FakeReply FakeReply::json(const QJsonObject& body, int status)
{
    // Serialises the object as compact JSON and hands it to the byte overload.
    return json(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

FakeReply FakeReply::bytes(const QByteArray& body, const QByteArray& contentType, int status)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeReply FakeReply::withStatus(int status, const QByteArray& body)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain";
    return r;
}

// handle waits holdMs before dropping, so the client sees the connection close only after that
// wait.
FakeReply FakeReply::noAnswer(int holdMs)
{
    FakeReply r;
    r.kind = Kind::NoAnswer;
    r.holdMs = holdMs;
    return r;
}

// The connection is closed right away with no answer.
FakeReply FakeReply::drop()
{
    FakeReply r;
    r.kind = Kind::Drop;
    return r;
}

// Returns a changed copy and leaves this reply as it was, so calls can be chained onto a shared
// reply.
FakeReply FakeReply::delayed(int ms) const
{
    FakeReply r = *this;
    r.delayMs = ms;
    return r;
}

FakeReply FakeReply::withHeader(const QByteArray& name, const QByteArray& value) const
{
    FakeReply r = *this;
    // Headers are appended, so repeating a name sends every value.
    r.headers.append({name, value});
    return r;
}

// ---------------------------------------------------------------------------------------------

QByteArray FakeRequest::header(const QByteArray& name) const
{
    // Names match case-insensitively and the first match wins. A missing header gives an empty
    // array, the same as an empty value; hasHeader tells the two apart.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {
// The first value under `name` in decoded name/value pairs, if any.
const QString* findPair(const QList<QPair<QString, QString>>& pairs, const QString& name)
{
    // Returns a pointer into the list, valid only while that list is alive and unchanged.
    for (const auto& pair : pairs) {
        if (pair.first == name)
            return &pair.second;
    }
    return nullptr;
}
} // namespace

QString FakeRequest::queryValue(const QString& key) const
{
    // Gives an empty string both for an absent key and for an empty value; hasQuery tells the two
    // apart.
    const QString* value = findPair(query, key);
    return value ? *value : QString();
}

bool FakeRequest::hasQuery(const QString& key) const
{
    return findPair(query, key) != nullptr;
}

QString FakeRequest::field(const QString& name) const
{
    const QString* value = findPair(fields, name);
    return value ? *value : QString();
}

bool FakeRequest::hasField(const QString& name) const
{
    return findPair(fields, name) != nullptr;
}

std::optional<FakePart> FakeRequest::part(const QString& name) const
{
    // Returns a copy of the first part with that name.
    for (const FakePart& p : parts) {
        if (p.name == name)
            return p;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

struct FakeService::Impl {
    httplib::Server server;
    std::thread thread;
    // Stays -1 until binding succeeds, and again after a failed bind.
    int port = -1;

    // Guards every field below. It is mutable so the const readers can lock it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Set once by stop; pause waits on wake for this flag.
    bool stopping = false;
    QHash<QString, Script> scripts;
    QList<QPair<QString, FakeService::Responder>> prefixScripts;   // "METHOD prefix"
    // On by default, so every request is kept from the start.
    bool recording = true;
    QList<FakeRequest> requests;
    QStringList storagePrefixes;
    // Keyed by the full request path, query excluded.
    QHash<QString, StoredObject> objects;

    void handle(const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader* reader);
    FakeRequest record(const httplib::Request& req, const httplib::ContentReader* reader);
    std::optional<FakeReply> scriptedReply(const FakeRequest& request);
    bool serveStorage(const FakeRequest& request, httplib::Response& res);
    // Sleeps up to ms; true when stop() cut it short.
    bool pause(int ms);
    void dropConnection(const httplib::Request& req, httplib::Response& res);
};

FakeRequest FakeService::Impl::record(const httplib::Request& req,
                                      const httplib::ContentReader* reader)
{
    FakeRequest r;
    r.method = bytesFromStd(req.method);
    r.path = fromStd(req.path);
    r.target = bytesFromStd(req.target);
    // The query comes from the raw target after its first '?'; path holds no query.
    const qsizetype q = r.target.indexOf('?');
    if (q >= 0)
        r.query = parseUrlEncoded(r.target.mid(q + 1));
    for (const auto& [name, value] : req.headers)
        r.headers.append({bytesFromStd(name), bytesFromStd(value)});

    // Only the POST, PUT, PATCH and DELETE routes pass a reader; GET and OPTIONS come with the
    // body httplib already read.
    if (reader) {
        // The first callback opens a new part for each part header, and the second appends content
        // bytes to the latest part.
        if (req.is_multipart_form_data()) {
            (*reader)(
                [&r](const httplib::MultipartFormData& part) {
                    r.parts.append(FakePart{fromStd(part.name), fromStd(part.filename),
                                            bytesFromStd(part.content_type), {}});
                    return true;
                },
                [&r](const char* data, size_t size) {
                    if (!r.parts.isEmpty())
                        r.parts.last().content.append(data, qsizetype(size));
                    return true;
                });
            // Parts without a file name are also exposed as text fields; file parts are reachable
            // only through parts.
            for (const FakePart& p : std::as_const(r.parts)) {
                if (p.fileName.isEmpty())
                    r.fields.append({p.name, QString::fromUtf8(p.content)});
            }
        } else {
            (*reader)([&r](const char* data, size_t size) {
                r.body.append(data, qsizetype(size));
                return true;
            });
        }
    } else {
        r.body = bytesFromStd(req.body);
    }
    // A url-encoded body is also decoded into fields, in the same way as the query.
    if (r.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        r.fields = parseUrlEncoded(r.body);

    // When recording is off, the request is still returned to handle, just not kept.
    std::lock_guard lock(mutex);
    if (recording)
        requests.append(r);
    return r;
}

// The exact lookups go from most to least specific. For example, HEAD /a with only a "GET /a"
// script is answered by that GET script.
std::optional<FakeReply> FakeService::Impl::scriptedReply(const FakeRequest& request)
{
    FakeService::Responder byPrefix;
    {
        std::lock_guard lock(mutex);
        auto it = scripts.find(scriptKey(request.method, request.path));
        // HEAD falls back to the GET script, like a server that answers both from one handler.
        if (it == scripts.end() && request.method == "HEAD")
            it = scripts.find(scriptKey("GET", request.path));
        if (it == scripts.end())
            it = scripts.find(scriptKey("*", request.path));
        // Exact responders run while the mutex is held, so they must not call FakeService methods
        // that lock it.
        if (it != scripts.end() && it->responder)
            return it->responder(request);
        if (it != scripts.end()) {
            // A script with an empty reply list counts as unscripted: it skips the prefix search
            // and falls through to storage or a 404.
            if (it->replies.isEmpty())
                return std::nullopt;
            // The last reply repeats once the list is used up: [500, 200] answers 500, then 200
            // for every later request.
            const FakeReply reply = it->replies.at(it->next);
            if (it->next + 1 < it->replies.size())
                ++it->next;
            return reply;
        }
        // The longest prefix wins across all the tried keys. The comparison is strict, so with two
        // equal lengths the first one registered is kept. For GET /api/share/info, "GET
        // /api/share/" beats "GET /api/".
        qsizetype bestLength = -1;
        const QByteArray asGet = request.method == "HEAD" ? QByteArray("GET") : request.method;
        // Tries the request's own method, GET in place of HEAD, and "*".
        for (const QByteArray& method : {request.method, asGet, QByteArray("*")}) {
            const QString key = scriptKey(method, request.path);
            for (const auto& [prefix, responder] : std::as_const(prefixScripts)) {
                if (key.startsWith(prefix) && prefix.size() > bestLength) {
                    byPrefix = responder;
                    bestLength = prefix.size();
                }
            }
        }
    }
    // Outside the lock: prefix responders may take their time (file storage) and run side
    // by side.
    if (byPrefix)
        return byPrefix(request);
    return std::nullopt;
}

bool FakeService::Impl::serveStorage(const FakeRequest& request, httplib::Response& res)
{
    // The whole lookup and any store happens under the mutex.
    std::lock_guard lock(mutex);
    const bool underPrefix = std::any_of(storagePrefixes.cbegin(), storagePrefixes.cend(),
                                         [&](const QString& p) { return request.path.startsWith(p); });
    if (!underPrefix)
        return false;
    if (request.method == "PUT") {
        // PUT replaces any earlier object at that path. The ETag is the body's hash, so equal
        // bodies get equal tags.
        objects.insert(request.path, StoredObject{request.body, request.header("Content-Type")});
        res.status = 200;
        res.set_header("ETag", "\"" + std::to_string(qHash(request.body)) + "\"");
        return true;
    }
    if (request.method == "GET" || request.method == "HEAD") {
        const auto it = objects.constFind(request.path);
        if (it == objects.cend()) {
            res.status = 404;
            return true;
        }
        res.status = 200;
        // An object stored without a content type is served as application/octet-stream.
        const QByteArray type = it->contentType.isEmpty() ? QByteArray("application/octet-stream")
                                                          : it->contentType;
        res.set_content(it->bytes.constData(), size_t(it->bytes.size()), type.constData());
        return true;
    }
    // Other methods under a storage prefix, such as POST or DELETE, are not handled here and end
    // in a 404.
    return false;
}

bool FakeService::Impl::pause(int ms)
{
    std::unique_lock lock(mutex);
    // A zero or negative delay does not wait and only reports whether stop has run.
    if (ms <= 0)
        return stopping;
    // notify_all in stop ends the wait early, and the predicate then returns true.
    return wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

void FakeService::Impl::dropConnection(const httplib::Request& req, httplib::Response& res)
{
    // Only the connection whose peer port matches this request is shut; other clients keep theirs.
    shutdownConnections(port, req.remote_port);
    // The write that follows fails on the closed socket; nothing reaches the client.
    res.status = 500;
    res.set_header("Connection", "close");
}

void FakeService::Impl::handle(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader* reader)
{
    const FakeRequest request = record(req, reader);

    const std::optional<FakeReply> scripted = scriptedReply(request);
    // With no script, storage is tried; when that also declines, the reply is "not found" with
    // status 404.
    if (!scripted) {
        if (!serveStorage(request, res)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
        }
        return;
    }
    const FakeReply& reply = *scripted;
    // The delay comes first; if stop arrives during it, the connection is dropped instead of
    // answered.
    if (pause(reply.delayMs)) {
        dropConnection(req, res);
        return;
    }
    switch (reply.kind) {
    case FakeReply::Kind::NoAnswer:
        // The result is ignored because the connection is dropped either way, after the hold or at
        // stop.
        pause(reply.holdMs);
        dropConnection(req, res);
        return;
    case FakeReply::Kind::Drop:
        dropConnection(req, res);
        return;
    case FakeReply::Kind::Answer:
        break;
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name.toStdString(), value.toStdString());
    // The body is set directly rather than through set_content, so a Content-Type comes only from
    // the reply's headers or its contentType.
    res.body = reply.body.toStdString();
    if (!reply.contentType.isEmpty())
        res.set_header("Content-Type", reply.contentType.toStdString());
}

// ---------------------------------------------------------------------------------------------

FakeService::FakeService()
    : d(std::make_unique<Impl>())
{
    // A client that goes away mid-answer must not kill the test process; Qt ignores SIGPIPE
    // the same way as soon as it starts a process.
    std::signal(SIGPIPE, SIG_IGN);

    // Hanging requests each hold a worker; keep enough for parallel downloads plus a few hangs.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(24); };
    // Idle keep-alive connections end after 2 s, which frees their workers.
    d->server.set_keep_alive_timeout(2);
    // This cpp-httplib reads a body-carrying method (DELETE, an empty POST) without a length
    // until the peer closes, i.e. until its read time-out; such a request has no body.
    d->server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
            const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
        // Unhandled lets normal routing go on with the changed request.
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // The handlers hold a raw Impl pointer. It stays valid because the destructor runs stop, which
    // joins the server thread before d is freed.
    const httplib::Server::Handler plain = [impl = d.get()](const httplib::Request& req,
                                                            httplib::Response& res) {
        impl->handle(req, res, nullptr);
    };
    const httplib::Server::HandlerWithContentReader withBody =
        [impl = d.get()](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) { impl->handle(req, res, &reader); };
    // The regex "/.*" matches every path, so every request of these methods reaches handle.
    const std::string any = "/.*";
    d->server.Get(any, plain);
    d->server.Options(any, plain);
    d->server.Post(any, withBody);
    d->server.Put(any, withBody);
    d->server.Patch(any, withBody);
    d->server.Delete(any, withBody);

    // The operating system picks a free port on the loopback address.
    d->port = d->server.bind_to_any_port("127.0.0.1");
    if (d->port <= 0) {
        qWarning("FakeService: cannot bind to 127.0.0.1");
        // After a failed bind, no thread is started, isListening reports false and stop returns
        // early.
        d->port = -1;
        return;
    }
    d->thread = std::thread([impl = d.get()] { impl->server.listen_after_bind(); });
    // stop() only works once the server runs; without this wait an early stop() would be lost
    // and the join would hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits at most 5 s; if the server still is not running after that, the constructor returns
    // anyway.
    while (!d->server.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService()
{
    // Calling stop again after an explicit stop finds the thread already joined and returns.
    stop();
}

bool FakeService::isListening() const
{
    return d->port > 0 && d->server.is_running();
}

int FakeService::port() const
{
    return d->port;
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QUrl FakeService::url(const QString& pathAndQuery) const
{
    // A missing leading slash is added, so url("api/x") and url("/api/x") give the same address.
    return QUrl(baseUrl() + (pathAndQuery.startsWith(u'/') ? pathAndQuery : u'/' + pathAndQuery));
}

void FakeService::on(const QString& path, const FakeReply& reply)
{
    // Registering under "*" means this script is used only when no script for the exact method, or
    // for GET in place of HEAD, exists.
    onSequence("*", path, {reply});
}

void FakeService::on(const QByteArray& method, const QString& path, const FakeReply& reply)
{
    onSequence(method, path, {reply});
}

void FakeService::onSequence(const QString& path, const QList<FakeReply>& replies)
{
    onSequence("*", path, replies);
}

void FakeService::onSequence(const QByteArray& method, const QString& path,
                             const QList<FakeReply>& replies)
{
    std::lock_guard lock(d->mutex);
    // Replaces any earlier script under the same key and starts the sequence again from its first
    // reply.
    d->scripts.insert(scriptKey(method, path), Script{replies, 0});
}

void FakeService::onRequest(const QByteArray& method, const QString& path, Responder responder)
{
    std::lock_guard lock(d->mutex);
    d->scripts.insert(scriptKey(method, path), Script{{}, 0, std::move(responder)});
}

void FakeService::onPrefix(const QByteArray& method, const QString& prefix, Responder responder)
{
    std::lock_guard lock(d->mutex);
    // Prefix scripts are appended, never replaced; among equal prefixes the first one registered
    // keeps winning.
    d->prefixScripts.append({scriptKey(method, prefix), std::move(responder)});
}

void FakeService::clearScripts()
{
    std::lock_guard lock(d->mutex);
    // Stored objects and storage prefixes are left as they are.
    d->scripts.clear();
    d->prefixScripts.clear();
}

void FakeService::setRecording(bool on)
{
    std::lock_guard lock(d->mutex);
    d->recording = on;
    // Turning recording off also discards everything recorded so far.
    if (!on)
        d->requests.clear();
}

void FakeService::enableStorage(const QString& prefix)
{
    std::lock_guard lock(d->mutex);
    // The same prefix is registered only once.
    if (!d->storagePrefixes.contains(prefix))
        d->storagePrefixes.append(prefix);
}

void FakeService::putObject(const QString& path, const QByteArray& bytes,
                            const QByteArray& contentType)
{
    std::lock_guard lock(d->mutex);
    // Seeds the store directly. The object is served only when its path lies under an enabled
    // prefix.
    d->objects.insert(path, StoredObject{bytes, contentType});
}

std::optional<QByteArray> FakeService::object(const QString& path) const
{
    std::lock_guard lock(d->mutex);
    const auto it = d->objects.constFind(path);
    if (it == d->objects.cend())
        return std::nullopt;
    return it->bytes;
}

QStringList FakeService::objectPaths() const
{
    std::lock_guard lock(d->mutex);
    QStringList paths = d->objects.keys();
    // Sorted so that tests can compare the list without depending on hash order.
    paths.sort();
    return paths;
}

QList<FakeRequest> FakeService::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

QList<FakeRequest> FakeService::requestsTo(const QString& path) const
{
    std::lock_guard lock(d->mutex);
    QList<FakeRequest> out;
    for (const FakeRequest& r : std::as_const(d->requests)) {
        // Matches the path exactly; the query string plays no part.
        if (r.path == path)
            out.append(r);
    }
    return out;
}

std::optional<FakeRequest> FakeService::lastRequest() const
{
    std::lock_guard lock(d->mutex);
    if (d->requests.isEmpty())
        return std::nullopt;
    return d->requests.last();
}

int FakeService::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->requests.size());
}

int FakeService::requestCountTo(const QString& path) const
{
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->requests.cbegin(), d->requests.cend(),
                             [&](const FakeRequest& r) { return r.path == path; }));
}

void FakeService::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

bool FakeService::waitForRequests(int n, int timeoutMs) const
{
    // qWaitFor keeps processing the test thread's events while it polls. The count includes every
    // request kept since the last clear.
    return QTest::qWaitFor([&] { return requestCount() >= n; }, timeoutMs);
}

bool FakeService::waitForRequestsTo(const QString& path, int n, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return requestCountTo(path) >= n; }, timeoutMs);
}

void FakeService::stop()
{
    {
        std::lock_guard lock(d->mutex);
        // stopping is set under the lock before the notify, so a handler in pause cannot miss the
        // wake-up.
        d->stopping = true;
    }
    d->wake.notify_all();
    // Without a running thread (for example after a failed bind or an earlier stop), there is
    // nothing to stop or join.
    if (!d->thread.joinable())
        return;
    d->server.stop();
    // Idle keep-alive connections would hold their workers until the keep-alive time-out.
    shutdownConnections(d->port, -1);
    d->thread.join();
}

} // namespace zorvu::test
