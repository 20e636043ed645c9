#pragma once

// The newest version the service offers, and the installer download it hands out.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace zorvu {

// The running program's version ("a.b.c"); read once and kept for the process.
QString getVersion();

// a × 100000 + b × 1000 + c of "a.b.c[.d...]". Parts after the third must be integers too but
// do not count. nullopt for fewer than three parts or a part that is not a number.
std::optional<qint64> getExtendedVersionNumber(const QString& version);

// True when `offered` is newer than `running`; nullopt when either cannot be compared.
std::optional<bool> isNewerVersion(const QString& offered, const QString& running);

// The reply of "api/index/get_new_version_info", defaults standing for what it lacks.
struct VersionInfo {
    QString version = QStringLiteral("0.0.0");
    QString des = QStringLiteral("新版本内容获取失败");
    int autoDownload = 0;
    int type = 3;

    bool offersOnlineUpdate() const { return autoDownload == 1 && type >= 1 && type <= 3; }
};

enum class VersionCheckResult { Newer, Current, Failed };

// Asks the service for the newest version (`test_version` = the stored enableTestVersion).
// Failed after a transport failure (the API client has shown it) or for a version that cannot
// be compared (logged). done is skipped once context is gone.
void requestNewVersion(QObject* context, std::function<void(VersionCheckResult, const VersionInfo&)> done);

// The reply of "api/index/get_new_version_download_info".
struct VersionDownloadInfo {
    QString version = QStringLiteral("0.0.0");
    QString objectUrl;
};

// nullopt after a transport failure; an unreadable reply gives the defaults.
void requestVersionDownloadInfo(QObject* context, std::function<void(std::optional<VersionDownloadInfo>)> done);

} // namespace zorvu
