// The download library behind go_util_lib.h: one thread per download over libcurl's easy
// interface, events queued under one lock and handed out by the watch call.

#include "go_util_lib.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#define GO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kProgressEvery = 100; // ms between two progress events of one download
constexpr int kExitWaitMs = 3000;   // how long process exit waits for running downloads
// A server that stops sending, or sends a trickle, would otherwise hold a download without a
// limit for ever: fewer bytes than this rate gives over the last stall window, and a
// download fails. Connecting (name lookup and TLS included) is bounded by the window too.
constexpr long kDefaultStallSeconds = 120;
constexpr long kFloorBytesPerSecond = 1024;
// How far apart the byte counts kept for the window are, at most one per this time.
constexpr int kRateSampleMs = 250;

struct Event {
    int32_t id;
    int32_t type;
    int32_t progress;
    std::string message;
};

struct Job {
    std::atomic<bool> stop{false};
};

// Never destroyed: download threads may still touch it while the process exits.
struct State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Event> events;
    std::unordered_map<int32_t, std::shared_ptr<Job>> jobs;
    int running = 0;
    bool exiting = false;
};

State& state()
{
    static State* s = new State;
    return *s;
}

void push(int32_t id, int32_t type, int32_t progress, std::string message)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.events.push_back({id, type, progress, std::move(message)});
}

// Asks every download to end and gives them a moment, so none is inside TLS or a file
// when the libraries' own exit handlers run.
void onExit()
{
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.exiting = true;
    for (auto& [id, job] : s.jobs)
        job->stop = true;
    s.idle.wait_for(lock, std::chrono::milliseconds(kExitWaitMs), [&s] { return s.running == 0; });
}

bool initCurl()
{
    static const bool ok = [] {
        const bool good = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        // Registered after curl (and through it OpenSSL) set up theirs, so it runs first.
        std::atexit(onExit);
        return good;
    }();
    return ok;
}

// "<IPv4>:<port>" with a dotted-quad address and a port of 1..65535.
bool parseConnectAddress(const std::string& text, std::string& ip, std::string& port)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    ip = text.substr(0, colon);
    port = text.substr(colon + 1);
    in_addr addr{};
    if (ip.empty() || inet_pton(AF_INET, ip.c_str(), &addr) != 1)
        return false;
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::atoi(port.c_str());
    return value >= 1 && value <= 65535;
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string redacted; // scheme://host[:port]/path, never the query or user info
};

bool parseUrl(const std::string& url, UrlParts& parts)
{
    CURLU* u = curl_url();
    if (!u)
        return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    auto get = [u, &ok](CURLUPart part, std::string& out, bool required) {
        char* value = nullptr;
        if (curl_url_get(u, part, &value, 0) == CURLUE_OK && value) {
            out = value;
            curl_free(value);
        } else if (required) {
            ok = false;
        }
    };
    std::string port, path;
    if (ok) {
        get(CURLUPART_SCHEME, parts.scheme, true);
        get(CURLUPART_HOST, parts.host, true);
        get(CURLUPART_PORT, port, false);
        get(CURLUPART_PATH, path, false);
    }
    curl_url_cleanup(u);
    if (ok)
        parts.redacted = parts.scheme + "://" + parts.host + (port.empty() ? "" : ":" + port) + path;
    return ok;
}

// Adds the certificates of ZORVU_DOWNLOAD_EXTRA_CA to the ones curl already trusts.
CURLcode addExtraTrust(CURL*, void* sslctx, void* path)
{
    FILE* file = std::fopen(static_cast<const char*>(path), "r");
    if (!file)
        return CURLE_SSL_CACERT_BADFILE;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    int added = 0;
    while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        added += X509_STORE_add_cert(store, cert) == 1;
        X509_free(cert);
    }
    std::fclose(file);
    return added ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// What the final answer's headers say of its length. Redirects and interim answers come
// first: each status line starts the record afresh.
struct DeclaredLength {
    bool present = false;
    bool usable = true;      // one value, a decimal number a signed 64-bit size can hold
    bool chunked = false;    // a chunked body's length is its chunks', whatever is declared
    curl_off_t value = -1;
};

// The bytes that had arrived at a moment of the transfer.
struct RateSample {
    std::chrono::steady_clock::time_point at;
    curl_off_t received;
};

enum class Starved { No, Silent, Slow };

struct Transfer {
    int32_t id;
    std::shared_ptr<Job> job;
    long stallSec = kDefaultStallSeconds;
    FILE* file = nullptr;
    bool writeFailed = false;
    curl_off_t received = 0;
    // From the start (name lookup) or a new connection's socket until its request may go
    // out, after TLS.
    bool connecting = true;
    // Oldest first; the first lies at or before the start of the last window once a window
    // has passed since the first connection stood.
    std::deque<RateSample> samples;
    Starved starved = Starved::No;
    DeclaredLength declared;
    std::chrono::steady_clock::time_point lastProgress{};
    bool reported = false;
    curl_off_t reportedDone = -1;
    curl_off_t done = 0;
    curl_off_t total = 0;
};

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, t->file) != bytes) {
        t->writeFailed = true;
        return 0;
    }
    t->received += curl_off_t(bytes);
    return bytes;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// libcurl ignores a Content-Length it cannot hold (2^63 and up) and reads to the end of the
// connection, which would pass whatever arrived as the whole file: the headers are read here.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const std::string line(data, bytes);
    if (startsWithNoCase(line, "HTTP/")) {
        t->declared = {};
        return bytes;
    }
    if (startsWithNoCase(line, "Transfer-Encoding:")) {
        std::string value = trimmed(line.substr(std::strlen("Transfer-Encoding:")));
        for (char& c : value)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (value.find("chunked") != std::string::npos)
            t->declared.chunked = true;
        return bytes;
    }
    if (!startsWithNoCase(line, "Content-Length:"))
        return bytes;
    const std::string value = trimmed(line.substr(std::strlen("Content-Length:")));
    curl_off_t parsed = -1;
    bool ok = !value.empty() && value.size() <= 19 && value.find_first_not_of("0123456789") == std::string::npos;
    if (ok) {
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(value.c_str(), &end, 10);
        ok = errno == 0 && *end == '\0' && number >= 0;
        parsed = curl_off_t(number);
    }
    if (!ok || (t->declared.present && parsed != t->declared.value))
        t->declared.usable = false;
    t->declared.present = true;
    t->declared.value = parsed;
    return bytes;
}

void reportProgress(Transfer& t)
{
    const int percent = t.total > 0 ? int(t.done * 100 / t.total) : 0;
    push(t.id, 1, percent > 100 ? 100 : percent,
         std::to_string(t.done) + "/" + std::to_string(t.total));
    t.lastProgress = std::chrono::steady_clock::now();
    t.reported = true;
    t.reportedDone = t.done;
}

int onSocket(void* user, curl_socket_t, curlsocktype purpose)
{
    if (purpose == CURLSOCKTYPE_IPCXN)
        static_cast<Transfer*>(user)->connecting = true;
    return CURL_SOCKOPT_OK;
}

// Called once the connection stands, TLS done, before each request goes out on it.
int onConnected(void* user, char*, char*, int, int)
{
    auto* t = static_cast<Transfer*>(user);
    t->connecting = false;
    // The window starts when the first connection stands: connecting has its own bound.
    if (t->samples.empty())
        t->samples.push_back({std::chrono::steady_clock::now(), t->received});
    return CURL_PREREQFUNC_OK;
}

// A burst now and then must not carry a reply that is slower than the floor on average, so
// the rate is judged over the whole last window, not over libcurl's last few seconds.
bool isStarved(Transfer& t)
{
    if (t.connecting || t.samples.empty())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - t.samples.back().at >= std::chrono::milliseconds(kRateSampleMs))
        t.samples.push_back({now, t.received});
    const auto windowStart = now - std::chrono::seconds(t.stallSec);
    while (t.samples.size() >= 2 && t.samples[1].at <= windowStart)
        t.samples.pop_front();
    if (t.samples.front().at > windowStart)
        return false;
    const curl_off_t inWindow = t.received - t.samples.front().received;
    if (inWindow >= curl_off_t(t.stallSec) * kFloorBytesPerSecond)
        return false;
    t.starved = inWindow == 0 ? Starved::Silent : Starved::Slow;
    return true;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->job->stop || isStarved(*t))
        return 1;
    if (dlnow == t->done && dltotal == t->total && t->reported)
        return 0;
    t->done = dlnow;
    t->total = dltotal;
    const auto now = std::chrono::steady_clock::now();
    if (!t->reported || now - t->lastProgress >= std::chrono::milliseconds(kProgressEvery))
        reportProgress(*t);
    return 0;
}

struct Outcome {
    int32_t type;
    std::string message;
};

// ZORVU_DOWNLOAD_STALL_SECONDS shortens the window for tests; anything but a positive
// number keeps the default.
long stallSeconds()
{
    const char* text = std::getenv("ZORVU_DOWNLOAD_STALL_SECONDS");
    if (!text || !*text)
        return kDefaultStallSeconds;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value <= kDefaultStallSeconds ? value : kDefaultStallSeconds;
}

Outcome download(int32_t id, const std::shared_ptr<Job>& job, const std::string& url,
                 const std::string& connectTo, const std::string& target, int32_t limitMs,
                 long stallSec)
{
    UrlParts parts;
    if (!parseUrl(url, parts))
        return {2, "invalid download address"};
    const std::string where = parts.redacted + ": ";
    if (parts.scheme != "http" && parts.scheme != "https")
        return {2, where + "only http and https downloads are supported"};
    std::string ip, port;
    if (!connectTo.empty() && !parseConnectAddress(connectTo, ip, port))
        return {2, where + "invalid connect address \"" + connectTo + "\""};
    if (target.empty())
        return {2, where + "no target path"};
    if (!initCurl())
        return {2, where + "the download library could not start libcurl"};

    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path targetPath(target);
    if (targetPath.has_parent_path()) {
        fs::create_directories(targetPath.parent_path(), ec);
        if (ec)
            return {2, where + "cannot create the folder " + targetPath.parent_path().string() + ": " + ec.message()};
    }
    std::string partName = target + ".XXXXXX.part";
    const int fd = mkstemps(partName.data(), 5);
    if (fd < 0)
        return {2, where + "cannot create " + partName + ": " + std::strerror(errno)};
    fchmod(fd, 0644);

    Transfer t{id, job, stallSec};
    t.file = fdopen(fd, "wb");
    if (!t.file) {
        ::close(fd);
        ::unlink(partName.c_str());
        return {2, where + "cannot write " + partName};
    }
    std::setvbuf(t.file, nullptr, _IOFBF, 1024 * 1024);

    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(t.file);
        ::unlink(partName.c_str());
        return {2, where + "libcurl failed to start"};
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* connectList = nullptr;
    if (!connectTo.empty()) {
        // Only the address's own host goes elsewhere; redirects to other hosts connect directly.
        connectList = curl_slist_append(nullptr, (parts.host + "::" + ip + ":" + port).c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectList);
    }
    const char* extraCa = std::getenv("ZORVU_DOWNLOAD_EXTRA_CA");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, parts.scheme == "https" ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (extraCa && *extraCa) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addExtraTrust);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, extraCa);
    }
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zorvu-download/1");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, onSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &t);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &t);
    if (limitMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limitMs));
    // Whatever the limit: a host that does not take the connection, or a TLS handshake that
    // is never answered, fails within the window.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, stallSec);

    const auto started = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(curl);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(connectList);
    const bool closed = std::fclose(t.file) == 0;

    Outcome outcome{0, "success"};
    if (job->stop && code == CURLE_ABORTED_BY_CALLBACK)
        outcome = {2, where + "download stopped"};
    else if (code == CURLE_ABORTED_BY_CALLBACK && t.starved == Starved::Silent)
        outcome = {2, where + "no data received for " + std::to_string(stallSec) + " s"};
    else if (code == CURLE_ABORTED_BY_CALLBACK && t.starved == Starved::Slow)
        outcome = {2, where + "slower than " + std::to_string(kFloorBytesPerSecond) + " bytes/s for "
                          + std::to_string(stallSec) + " s (" + std::to_string(t.received) + " bytes received)"};
    else if (code == CURLE_HTTP_RETURNED_ERROR)
        outcome = {0, where + "the server answered HTTP " + std::to_string(status)};
    else if (code == CURLE_UNSUPPORTED_PROTOCOL && parts.scheme == "https")
        outcome = {2, where + "refused a redirect away from https"};
    else if (code == CURLE_OPERATION_TIMEDOUT && limitMs > 0 && elapsedMs >= limitMs)
        outcome = {2, where + "not finished within " + std::to_string(limitMs) + " ms"};
    else if (code == CURLE_OPERATION_TIMEDOUT && t.connecting)
        outcome = {2, where + "no connection within " + std::to_string(stallSec) + " s"};
    else if (t.writeFailed || (code == CURLE_OK && !closed))
        outcome = {2, where + "cannot write " + partName};
    else if (code != CURLE_OK)
        outcome = {2, where + (errorText[0] ? errorText : curl_easy_strerror(code))};
    else if (t.declared.present && !t.declared.chunked && !t.declared.usable)
        outcome = {2, where + "the server declared a length that cannot be used"};
    else if (t.declared.present && !t.declared.chunked && t.received != t.declared.value)
        outcome = {2, where + "received " + std::to_string(t.received) + " of the " + std::to_string(t.declared.value)
                          + " bytes declared"};
    else if (std::rename(partName.c_str(), target.c_str()) != 0)
        outcome = {2, where + "cannot move the download to " + target + ": " + std::strerror(errno)};

    if (t.received > t.done)
        t.done = t.received;
    if (outcome.type != 0 || outcome.message != "success") {
        ::unlink(partName.c_str());
        // The figures before the failure may have fallen to the throttle: end on what arrived.
        if (t.done > 0 && t.reportedDone != t.done)
            reportProgress(t);
    } else if (t.reportedDone != t.done || t.total <= 0) {
        // The last figures may have fallen to the throttle: end on the whole size.
        if (t.total <= 0)
            t.total = t.done;
        reportProgress(t);
    }
    return outcome;
}

void run(int32_t id, std::shared_ptr<Job> job, std::string url, std::string connectTo,
         std::string target, int32_t limitMs, long stallSec)
{
    Outcome outcome = download(id, job, url, connectTo, target, limitMs, stallSec);
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.jobs.erase(id);
    s.events.push_back({id, outcome.type, 0, std::move(outcome.message)});
    if (--s.running == 0)
        s.idle.notify_all();
}

} // namespace

GO_EXPORT void go_http_download_async(int32_t id, const char* url, const char* connect_to,
                                      const char* target_path, int32_t limit_ms)
{
    initCurl();
    State& s = state();
    auto job = std::make_shared<Job>();
    {
        std::lock_guard lock(s.mutex);
        if (s.exiting) {
            s.events.push_back({id, 2, 0, "the program is closing"});
            return;
        }
        if (!s.jobs.emplace(id, job).second) {
            s.events.push_back({id, 2, 0, "a download with this id is already running"});
            return;
        }
        ++s.running;
    }
    try {
        std::thread(run, id, job, std::string(url ? url : ""), std::string(connect_to ? connect_to : ""),
                    std::string(target_path ? target_path : ""), limit_ms, stallSeconds())
            .detach();
    } catch (const std::exception& e) {
        std::lock_guard lock(s.mutex);
        s.jobs.erase(id);
        --s.running;
        s.events.push_back({id, 2, 0, std::string("cannot start the download: ") + e.what()});
    }
}

GO_EXPORT void watch_go_http_download_async(go_download_event_callback callback)
{
    if (!callback)
        return;
    std::deque<Event> batch;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        batch.swap(s.events);
    }
    // Without the lock: a callback may start or stop downloads.
    for (const Event& e : batch)
        callback(e.id, e.type, e.progress, e.message.c_str());
}

GO_EXPORT void stop_download(int32_t id)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto it = s.jobs.find(id);
    if (it != s.jobs.end())
        it->second->stop = true;
}
