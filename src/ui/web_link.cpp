/*
 * Opens web addresses through a replaceable opener and builds addresses on the product's site.
 * openWebAddress() parses strictly and accepts only http or https with a host. It then calls the
 * opener set by setWebOpener(), or QDesktopServices when none is set. Failures are logged with the
 * address passed through redactedAddress().
 */
#include "ui/web_link.h"

#include "core/log/log.h"
#include "core/net/built_in.h"
#include "core/net/http.h"

#include <QDesktopServices>

namespace zorvu {

namespace {

WebOpener& opener()
{
    // A function-local static that stays empty until setWebOpener() fills it.
    static WebOpener current;
    return current;
}

} // namespace

QString documentationAddress(const QString& path)
{
    QString base = builtIn::homePageAddress();
    // Trailing slashes are trimmed so that a path starting with "/" does not produce a double
    // slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    // "/" is left unencoded while everything else is percent-encoded: "/a b" becomes "/a%20b".
    return base + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

void setWebOpener(WebOpener fn)
{
    opener() = std::move(fn);
}

bool openWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    bool opened = false;
    // The address is refused when it is invalid, has no host, or uses any other scheme.
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    // The query may carry a signature or the browser sign-in state: it stays out of the log.
    if (!opened)
        ddErr(QStringLiteral("全局错误"), QStringLiteral("Could not launch ") + redactedAddress(url));
    return opened;
}

} // namespace zorvu
