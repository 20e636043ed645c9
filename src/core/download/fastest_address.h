#pragma once

// The content-delivery address: once per start the program looks for an address through
// which the static files answer fastest, stores it in `cloudflareFastIp`, and download
// callers ask getWithCustomIP which connect address to hand to the download library.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zorvu {

// The content-delivery hosts: the service configuration's "cloudflare_domain" and
// "cloudflare_domain_pub", the built-in hosts when absent or empty.
QString cloudflareDomain();
QString cloudflareDomainPub();

// Stores "" at once, then tests the candidates one after another: the IPv4 addresses of
// "cloudflare_cdn_domain", the direct connection (""), then "cloudflare_fast_ip_list"
// split at "@". The first that downloads "https://<cloudflareDomain()>/test_fast_ip.txt"
// is stored and passed to done; nullopt when none did ("" stays stored). Needs the poll.
void findAwsFastestIP(std::function<void(std::optional<QString>)> done = {});

// The candidate list of the search, for a given lookup result of "cloudflare_cdn_domain".
QStringList fastIpCandidates(const QStringList& cdnAddresses);

// One test download of testFileAddress through candidate ("" for direct) into
// getTemDir() + "/test_fast_ip.txt", limited to 3 s. done(true) when it completed.
void testIP(const QString& candidate, const QString& testFileAddress, std::function<void(bool)> done);

// The connect address for a download of fileAddress: "<fastest>:443" (https) or
// "<fastest>:80" when the address is on a content-delivery host and a fastest address is
// stored; "" otherwise.
QString getWithCustomIP(const QString& fileAddress);

} // namespace zorvu
