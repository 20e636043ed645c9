/*
 * Reads the running version, turns dotted versions into comparable numbers, and asks the service
 * for the newest version and its installer download. Both requests post the stored test-version
 * setting as a form and read the reply's content leniently. Fields present in the reply override
 * the defaults one by one, so a missing or unreadable field keeps its default rather than failing
 * the call.
 */
#include "core/net/version_check.h"

#include "core/log/log.h"
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "core/net/envelopes.h"
#include "core/settings/store.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>

namespace zorvu {

QString getVersion()
{
    // Computed once per process; when the application reports no version, the build-time
    // ZORVU_VERSION is used.
    static const QString version = [] {
        const QString reported = QCoreApplication::applicationVersion();
        return reported.isEmpty() ? QStringLiteral(ZORVU_VERSION) : reported;
    }();
    return version;
}

std::optional<qint64> getExtendedVersionNumber(const QString& version)
{
    const QStringList parts = version.split(u'.');
    if (parts.size() < 3)
        return std::nullopt;
    qint64 numbers[3] = {};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const qint64 n = parts[i].toLongLong(&ok);
        // toLongLong accepts surrounding blanks and signs; a version part is plain digits.
        if (!ok || parts[i].isEmpty() || !std::all_of(parts[i].begin(), parts[i].end(), [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
        if (i < 3)
            numbers[i] = n;
    }
    return numbers[0] * 100000 + numbers[1] * 1000 + numbers[2];
}

std::optional<bool> isNewerVersion(const QString& offered, const QString& running)
{
    const auto a = getExtendedVersionNumber(offered);
    const auto b = getExtendedVersionNumber(running);
    if (!a || !b)
        return std::nullopt;
    return *a > *b;
}

namespace {

RequestBody testVersionForm()
{
    // Read at each request, so a change to the setting applies to the next check.
    const qint64 testVersion = Store::getInstance().integer(StoreKeys::enableTestVersion);
    return RequestBody::form({{QStringLiteral("test_version"), QString::number(testVersion)}});
}

// The reply's content, or an empty object when it cannot be read (readMapReply logged that).
QJsonObject contentOf(const HttpResult& result)
{
    const auto reply = readMapReply(result);
    return reply ? reply->content : QJsonObject();
}

QString textOr(const QJsonObject& o, const char* key, const QString& fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    // A numeric value is turned into text, so 2 becomes "2".
    if (v.isDouble())
        return QString::number(v.toDouble());
    return fallback;
}

int intOr(const QJsonObject& o, const char* key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return v.toInt(fallback);
    // A string is accepted only when it parses wholly as an int: "1" gives 1, and anything else
    // keeps the fallback.
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

} // namespace

void requestNewVersion(QObject* context, std::function<void(VersionCheckResult, const VersionInfo&)> done)
{
    getApiDio().post(QStringLiteral("api/index/get_new_version_info"), testVersionForm(), context,
                     [done = std::move(done)](const HttpResult& result) {
        VersionInfo info;
        // A transport failure answers Failed with every field at its default.
        if (!result.ok()) {
            done(VersionCheckResult::Failed, info);
            return;
        }
        // An unreadable reply gives an empty object, so every field keeps its default. The version
        // "0.0.0" is then never newer than a readable running version, and the result is Current
        // rather than Failed.
        const QJsonObject content = contentOf(result);
        info.version = textOr(content, "version", info.version);
        info.des = textOr(content, "des", info.des);
        info.autoDownload = intOr(content, "auto_download", info.autoDownload);
        info.type = intOr(content, "type", info.type);
        const auto newer = isNewerVersion(info.version, getVersion());
        if (!newer) {
            ddErr(QStringLiteral("版本号无法比较"), info.version + QStringLiteral(" / ") + getVersion());
            done(VersionCheckResult::Failed, info);
            return;
        }
        done(*newer ? VersionCheckResult::Newer : VersionCheckResult::Current, info);
    });
}

void requestVersionDownloadInfo(QObject* context, std::function<void(std::optional<VersionDownloadInfo>)> done)
{
    getApiDio().post(QStringLiteral("api/index/get_new_version_download_info?open_zorvu_aws_proxy=0"),
                     testVersionForm(), context, [done = std::move(done)](const HttpResult& result) {
        if (!result.ok()) {
            done(std::nullopt);
            return;
        }
        const QJsonObject content = contentOf(result);
        VersionDownloadInfo info;
        info.version = textOr(content, "version", info.version);
        // A missing object_url leaves the address empty, and the result is still delivered as a
        // real answer rather than nullopt.
        info.objectUrl = textOr(content, "object_url", info.objectUrl);
        done(info);
    });
}

} // namespace zorvu
