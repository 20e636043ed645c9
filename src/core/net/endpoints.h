#pragma once

#include "core/net/http.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace zorvu {

class ApiClient;
class StaticClient;

// Where and how the service is reached. The build gives the defaults; tests put their
// own fake hosts and short time-outs in place at run time.
struct NetSettings {
    QString primaryApiBase;
    QString fallbackApiBase;
    QString primaryStaticBase;
    QString fallbackStaticBase;
    HttpTimeouts probeTimeouts{2000, 3000};
    HttpTimeouts apiTimeouts{12000, 11000};
    int apiIdleTimeoutSec = 60;   // an idle service connection is closed after this
    HttpTimeouts staticTimeouts{6000 * 1000, 5990 * 1000};
    QList<int> staticRetryDelaysMs{100, 500};
    // Service replies are small JSON documents: anything far larger or slower is broken.
    qint64 apiMaxReplyBytes = 16 * 1024 * 1024;
    int apiMaxReceiveMs = 120 * 1000;
    int probeMaxReceiveMs = 10 * 1000;
    qint64 staticMaxReplyBytes = 256 * 1024 * 1024;   // in-memory replies only
    // Uploads to signed storage addresses: an attempt ends after this long without a byte
    // going out or coming back.
    HttpTimeouts uploadTimeouts{60000, 60000, 60000};
};

NetSettings builtInNetSettings();
const NetSettings& netSettings();
// Replaces the settings and drops every client, so the next request uses them.
void setNetSettings(const NetSettings& settings);

// 1 for the primary host, 2 for the fallback host; any other value selects the primary.
int endpointIndex();
void setEndpointIndex(int index);
QString apiBase();      // by the endpoint index, at the moment of the call
QString staticBase();
// A file on the static host: the static base followed by the path.
QString staticAddress(const QString& path);

// Probes both API bases at once and sets the endpoint index: the primary host when it
// answered 200, else the fallback host when it did, else the index stays and the notice
// "所有API均不可用" is raised. done runs afterwards while context lives.
void getOptimalApi(QObject* context, std::function<void()> done = {});

// The shared clients, built on first use and again after markClientsForRebuild().
ApiClient& getApiDio();
StaticClient& getDownloadDio();
// The plain client for signed storage addresses: no base, no token, no retry rule.
HttpClient& getUploadDio();
void markClientsForRebuild();

} // namespace zorvu
