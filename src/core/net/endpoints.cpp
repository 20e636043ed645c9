/*
 * Keeps the process-wide network state in one static Endpoints record: the settings, which of the
 * two hosts is chosen, and the shared clients. The clients are built lazily and parented to the
 * application object. setNetSettings swaps the settings and retires every client.
 * markClientsForRebuild only flags the API and static clients, so the next getter replaces them.
 * getOptimalApi probes both API bases and writes the index that apiBase and staticBase read on
 * each call. A retired client finishes its requests before deleting itself, so replacing a client
 * does not cut off a call in flight.
 */
#include "core/net/endpoints.h"

#include "core/guarded_by.h"
#include "core/log/notices.h"
#include "core/net/api_client.h"
#include "core/net/built_in.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace zorvu {

namespace {

// Index 1 is the primary host. A QPointer turns null when its client deletes itself, and the
// getters take a null pointer as a reason to build a new client.
struct Endpoints {
    NetSettings settings = builtInNetSettings();
    int index = 1;
    QPointer<HttpClient> probe;
    QPointer<ApiClient> api;
    QPointer<StaticClient> files;
    QPointer<HttpClient> uploads;
    bool apiStale = false;
    bool filesStale = false;
};

Endpoints& endpoints()
{
    // A function-local static is built on first use, so builtInNetSettings runs then and not at
    // program start.
    static Endpoints e;
    return e;
}

void retire(HttpClient* client)
{
    // Requests under way finish on the old client; it goes once they have.
    if (client)
        client->retire();
}

HttpClient& probeClient()
{
    Endpoints& e = endpoints();
    if (!e.probe) {
        HttpClient::Options options;
        options.timeouts = e.settings.probeTimeouts;
        // The probe is judged only by its status, so 1 MiB (1,048,576 bytes) is enough room for
        // any answer.
        options.maxBodyBytes = 1024 * 1024;
        options.maxReceiveMs = e.settings.probeMaxReceiveMs;
        // As for service calls: a host that redirects in a loop fails the probe after a few
        // hops, and the probe counts only what the service host itself answers.
        options.sameOriginRedirectsOnly = true;
        options.maxRedirects = ApiClient::kMaxRedirects;
        e.probe = new HttpClient(options, QCoreApplication::instance());
    }
    return *e.probe;
}

} // namespace

NetSettings builtInNetSettings()
{
    NetSettings s;
    s.primaryApiBase = builtIn::primaryApiBase();
    s.fallbackApiBase = builtIn::fallbackApiBase();
    s.primaryStaticBase = builtIn::primaryStaticBase();
    s.fallbackStaticBase = builtIn::fallbackStaticBase();
    return s;
}

const NetSettings& netSettings()
{
    return endpoints().settings;
}

void setNetSettings(const NetSettings& settings)
{
    Endpoints& e = endpoints();
    e.settings = settings;
    // Clients are retired, not deleted, so their running requests still finish. The pointers are
    // then cleared so every getter builds a new client with the new settings. The stale flags are
    // left as they are.
    retire(e.probe);
    retire(e.api);
    retire(e.files);
    retire(e.uploads);
    e.uploads = nullptr;
    e.probe = nullptr;
    e.api = nullptr;
    e.files = nullptr;
}

int endpointIndex()
{
    return endpoints().index;
}

void setEndpointIndex(int index)
{
    endpoints().index = index;
}

QString apiBase()
{
    const Endpoints& e = endpoints();
    // Any index other than 2 selects the primary base; for example 0 and 3 both read as 1.
    return e.index == 2 ? e.settings.fallbackApiBase : e.settings.primaryApiBase;
}

QString staticBase()
{
    const Endpoints& e = endpoints();
    return e.index == 2 ? e.settings.fallbackStaticBase : e.settings.primaryStaticBase;
}

QString staticAddress(const QString& path)
{
    // joinBaseAndPath folds doubled slashes: a base ending in "/" and a path starting with "/"
    // meet as one slash.
    return joinBaseAndPath(staticBase(), path);
}

void markClientsForRebuild()
{
    Endpoints& e = endpoints();
    // This only sets flags. getApiDio and getDownloadDio replace their clients on their next call.
    // The upload client is not flagged.
    e.apiStale = true;
    e.filesStale = true;
}

ApiClient& getApiDio()
{
    Endpoints& e = endpoints();
    // A client that deleted itself or was flagged is replaced. The old one is retired so its
    // requests still finish. The base is read from apiBase() now, so a later index change reaches
    // the API client only after a rebuild.
    if (!e.api || e.apiStale) {
        retire(e.api);
        const NetSettings& s = e.settings;
        e.api = new ApiClient(apiBase(), s.apiTimeouts, s.apiIdleTimeoutSec, s.apiMaxReplyBytes, s.apiMaxReceiveMs,
                              QCoreApplication::instance());
        e.apiStale = false;
    }
    return *e.api;
}

StaticClient& getDownloadDio()
{
    Endpoints& e = endpoints();
    if (!e.files || e.filesStale) {
        retire(e.files);
        const NetSettings& s = e.settings;
        e.files = new StaticClient(staticBase(), s.staticTimeouts, s.staticRetryDelaysMs, s.staticMaxReplyBytes,
                                   QCoreApplication::instance());
        e.filesStale = false;
    }
    return *e.files;
}

HttpClient& getUploadDio()
{
    Endpoints& e = endpoints();
    // Built once. Only setNetSettings clears it; markClientsForRebuild does not touch it.
    if (!e.uploads) {
        HttpClient::Options options;
        options.timeouts = e.settings.uploadTimeouts;
        options.maxBodyBytes = 1024 * 1024;   // storage answers are short XML documents
        e.uploads = new HttpClient(options, QCoreApplication::instance());
    }
    return *e.uploads;
}

void getOptimalApi(QObject* context, std::function<void()> done)
{
    struct Probe {
        // One pending count for each of the two probes. The flags record which hosts answered 200.
        int pending = 2;
        bool primary = false;
        bool fallback = false;
        std::function<void()> done;
    };
    auto probe = std::make_shared<Probe>();
    // The Probe is shared by both callbacks and lives until the last of them has run.
    probe->done = guardedBy(context, std::move(done));

    auto answered = [probe](bool primary, const HttpResult& result) {
        (primary ? probe->primary : probe->fallback) = result.ok() && result.status == 200;
        // Nothing is decided until both answers are in, so a fast fallback answer cannot take the
        // place of the primary.
        if (--probe->pending > 0)
            return;
        // The primary host wins whenever it answered, whichever answer came first.
        if (probe->primary)
            setEndpointIndex(1);
        else if (probe->fallback)
            setEndpointIndex(2);
        else
            errAlert().add(QStringLiteral("所有API均不可用"));
        probe->done();
    };

    const NetSettings& s = endpoints().settings;
    HttpClient& client = probeClient();
    // The probe client is the context: the index must be set even when the caller left.
    HttpClient::Request first;
    first.url = QUrl(s.primaryApiBase);
    // Both requests are sent before either answers. The callbacks arrive only after send returns,
    // so the second request is always out before any answer is handled.
    client.send(first, &client, [answered](const HttpResult& r) { answered(true, r); });
    HttpClient::Request second;
    second.url = QUrl(s.fallbackApiBase);
    client.send(second, &client, [answered](const HttpResult& r) { answered(false, r); });
}

} // namespace zorvu
