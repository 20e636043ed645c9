/*
 * Picks the connect address that downloads from the content-delivery hosts go through.
 * findAwsFastestIP clears the stored address, builds a candidate list (through a DNS lookup when
 * one is configured), and testNext tries the candidates one at a time with testIP, storing the
 * first that succeeds. getWithCustomIP later reads that stored value and turns it into "ip:port"
 * only for addresses on either content-delivery host. The shared Search object keeps the list and
 * its position alive across the asynchronous tests.
 */
#include "core/download/fastest_address.h"

#include "core/download/native_download.h"
#include "core/files/paths.h"
#include "core/log/log.h"
#include "core/log/log.h"
#include "core/net/built_in.h"
#include "core/net/service_config.h"
#include "core/settings/store.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonObject>

#include <memory>

namespace zorvu {

namespace {

QString configText(const char* key)
{
    // A missing key, or a value that is not a string, gives "".
    return serverConfig().value(QLatin1String(key)).toString();
}

// Present but empty counts as absent: "" is contained in every address and would send
// every download, signed storage addresses too, to the content-delivery address.
QString configuredOr(const char* key, const QString& fallback)
{
    const QString value = configText(key);
    return value.isEmpty() ? fallback : value;
}

QString withPort(const QString& ip, const QString& fileAddress)
{
    return ip + (fileAddress.contains(QLatin1String("https://")) ? QStringLiteral(":443") : QStringLiteral(":80"));
}

// next is the index of the next candidate to test, and done may be empty.
struct Search {
    QStringList candidates;
    int next = 0;
    QString testAddress;
    std::function<void(std::optional<QString>)> done;
};

void testNext(const std::shared_ptr<Search>& search)
{
    // After the last candidate, done gets nullopt, and the store keeps the "" written when the
    // search started.
    if (search->next >= search->candidates.size()) {
        if (search->done)
            search->done(std::nullopt);
        return;
    }
    // next advances before the test starts, so the failure callback moves on to the following
    // candidate.
    const QString candidate = search->candidates.at(search->next++);
    testIP(candidate, search->testAddress, [search, candidate](bool ok) {
        if (!ok) {
            // When a start fails, testIP calls back without waiting, so a run of failed starts
            // recurses once per candidate. The depth is bounded by the length of the list.
            testNext(search);
            return;
        }
        // The success is stored before done runs, so downloads started from done already use it.
        Store::getInstance().setString(StoreKeys::cloudflareFastIp, candidate);
        if (search->done)
            search->done(candidate);
    });
}

} // namespace

QString cloudflareDomain()
{
    return configuredOr("cloudflare_domain", builtIn::cdnDomain());
}

QString cloudflareDomainPub()
{
    return configuredOr("cloudflare_domain_pub", builtIn::cdnDomainPub());
}

QStringList fastIpCandidates(const QStringList& cdnAddresses)
{
    QStringList candidates = cdnAddresses;
    // The empty entry stands for a direct connection. It is tested after the lookup addresses and
    // before the configured list.
    candidates << QString();
    const QString list = configText("cloudflare_fast_ip_list");
    // Example: "a@b" appends "a" and "b".
    if (!list.isEmpty())
        candidates << list.split(QLatin1Char('@'));
    return candidates;
}

void findAwsFastestIP(std::function<void(std::optional<QString>)> done)
{
    // Downloads started during the search connect directly.
    Store::getInstance().setString(StoreKeys::cloudflareFastIp, QString());
    auto search = std::make_shared<Search>();
    search->testAddress = QStringLiteral("https://%1/test_fast_ip.txt").arg(cloudflareDomain());
    search->done = std::move(done);

    const QString cdnName = configText("cloudflare_cdn_domain");
    // Without a configured name the lookup is skipped, and the candidates are "" followed by the
    // configured list.
    if (cdnName.isEmpty()) {
        search->candidates = fastIpCandidates({});
        testNext(search);
        return;
    }
    QHostInfo::lookupHost(cdnName, QCoreApplication::instance(), [search](const QHostInfo& info) {
        QStringList found;
        // A failed lookup is only printed, and the search still goes on with an empty set of
        // lookup addresses.
        if (info.error() != QHostInfo::NoError) {
            printConsoleLine(QStringLiteral("Failed to lookup domain: ") + info.errorString());
        } else {
            for (const QHostAddress& address : info.addresses()) {
                const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
                printConsoleLine(QStringLiteral("%1 %2").arg(address.toString(), v4 ? QStringLiteral("IPv4") : QStringLiteral("IPv6")));
                // Only IPv4 addresses become candidates; IPv6 addresses are printed and nothing
                // more.
                if (v4)
                    found << address.toString();
            }
        }
        search->candidates = fastIpCandidates(found);
        testNext(search);
    });
}

void testIP(const QString& candidate, const QString& testFileAddress, std::function<void(bool)> done)
{
    // An empty candidate gives an empty connect address, so the library connects to the file
    // address's own host.
    const QString connectAddress = candidate.isEmpty() ? QString() : withPort(candidate, testFileAddress);
    // Every test download writes to this same file.
    const QString target = getTemDir() + QStringLiteral("/test_fast_ip.txt");
    QString error;
    const int id = startDownload(testFileAddress, connectAddress, target, DownloadLimit::AddressTest, nullptr,
                                 [done](int type, int, const QString& message) {
                                     // Progress events are ignored; only the final event decides
                                     // the result.
                                     if (type == DownloadEvent::Progress)
                                         return;
                                     done(isDownloadSuccess(type, message));
                                 },
                                 &error);
    // A failed start reports false right away, before testIP returns.
    if (id == 0)
        done(false);
}

QString getWithCustomIP(const QString& fileAddress)
{
    const QString domain = cloudflareDomain();
    const QString domainPub = cloudflareDomainPub();
    // Each domain is matched as a substring of the address, and an empty domain is skipped because
    // "" would match every address.
    const bool onCdn = (!domain.isEmpty() && fileAddress.contains(domain))
        || (!domainPub.isEmpty() && fileAddress.contains(domainPub));
    if (!onCdn)
        return {};
    const QString fastest = Store::getInstance().string(StoreKeys::cloudflareFastIp);
    // The stored value is empty during a search and after a search in which nothing passed, and
    // then downloads connect directly.
    if (fastest.isEmpty())
        return {};
    return withPort(fastest, fileAddress);
}

} // namespace zorvu
