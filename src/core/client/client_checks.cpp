/*
 * Checks a client install against the builds its version type accepts, and clears the client's
 * cache folder. The build check reads .build.info from the folder above the executable's folder as
 * Latin-1 and searches it for any accepted build string; each failure becomes an error notice.
 * Cache clearing first validates the stored client path. It then hands the deletion to the
 * background pool and reports the outcome as a notice once the worker's result arrives.
 */
#include "core/client/client_checks.h"

#include "core/background_work.h"
#include "core/client/client_io.h"
#include "core/files/files.h"
#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/settings/store.h"
#include "core/when_finished.h"

#include <QFileInfo>
#include <QStringList>

namespace zorvu {

namespace {

struct AcceptedBuilds {
    QStringList builds;
    QString notice;
};

// Maps a client version type to the build strings it accepts and to the notice shown when none of
// them matches; any other type gets an empty list and an empty notice, so the check fails without
// a notice.
AcceptedBuilds acceptedBuilds(int type)
{
    switch (type) {
    case ClientType::V114:
    case ClientType::V114b:
        return {{QStringLiteral("1.14.2.42597")},
                QStringLiteral("检查到客户端不是 1.14.2.42597 版本，请把鼠标放在WowClassic.exe文件上悬停查看当前客户端版本")};
    case ClientType::V253:
        return {{QStringLiteral("2.5.3.42328")},
                QStringLiteral("检查到客户端不是 2.5.3.42328 版本，请把鼠标放在WowClassic.exe文件上悬停查看当前客户端版本")};
    case ClientType::V343:
        return {{QStringLiteral("3.4.3.52237"), QStringLiteral("3.4.3.54261")},
                QStringLiteral("检查到客户端不是 3.4.3.52237 或者 3.4.3.54261 版本，请把鼠标放在WowClassic.exe文件上悬停查看当前客户端版本。（可以尝试重新解压客户端，可能是被战网升级了）")};
    default:
        return {};
    }
}

} // namespace

bool checkModernWowClientBuildInfo(const QString& clientPath)
{
    const QString path = clientFolder(clientPath) + QStringLiteral("/../.build.info");
    if (!QFileInfo::exists(path)) {
        errAlert().add(QStringLiteral("检测客户端版本失败，请检查客户端路径是否正确"));
        return false;
    }
    QString text;
    QString error;
    if (!readLatin1File(path, &text, &error)) {
        ddErr(QStringLiteral("读取.build.info失败"), error);
        errAlert().add(QStringLiteral("检测客户端版本失败，请检查客户端路径是否正确"));
        return false;
    }
    const AcceptedBuilds accepted = acceptedBuilds(currentClientVersionType());
    for (const QString& build : accepted.builds) {
        // A plain substring search over the whole file, so the build string may stand on any line
        // or in any field.
        if (text.contains(build))
            return true;
    }
    if (!accepted.notice.isEmpty())
        errAlert().add(accepted.notice);
    return false;
}

void deleteWDB()
{
    const QString clientPath = Store::getInstance().getClientPath();
    if (clientPath.isEmpty()) {
        errAlert().add(QStringLiteral("未设置服务器路径"));
        return;
    }
    // A client folder that is gone has no cache to clear: saying "cleared" would hide it.
    if (const QString problem = clientFolderProblem(clientPath); !problem.isEmpty()) {
        errAlert().add(problem);
        return;
    }
    const int type = currentClientVersionType();
    // Only these three types use "Cache"; every other type, V114b included, clears "WDB".
    const bool modern = type == ClientType::V114 || type == ClientType::V253 || type == ClientType::V343;
    const QString folder = clientFolder(clientPath) + (modern ? QStringLiteral("/Cache") : QStringLiteral("/WDB"));
    dd(folder);
    // A cache folder holds thousands of files: the interface must not wait for them.
    whenFinished(runInBackground([folder] { return deleteDirectoryPath(folder); }), nullptr, [](bool gone) {
        if (gone)
            successAlert().add(QStringLiteral("清除成功"));
        else
            errAlert().add(QStringLiteral("清除失败，请尝试手动清除"));
    });
}

} // namespace zorvu
