/*
 * Keeps the one installed port check behind a mutex and answers port questions with it; the check
 * is copied out under the lock and called outside it, so a slow check never blocks setPortCheck.
 */
#include "core/process/port_check.h"

#include "core/log/log.h"

#include <QMutex>
#include <QString>

namespace zorvu {

namespace {

QMutex checkMutex;

PortCheck& installedCheck()
{
    static PortCheck check;
    return check;
}

} // namespace

void setPortCheck(PortCheck check)
{
    QMutexLocker lock(&checkMutex);
    installedCheck() = std::move(check);
}

bool checkToolListening(int port)
{
    PortCheck check;
    {
        QMutexLocker lock(&checkMutex);
        check = installedCheck();
    }
    if (!check) {
        ddErr(QStringLiteral("端口检测未初始化"), QStringLiteral("no port check installed (port %1)").arg(port));
        return false;
    }
    return check(port);
}

} // namespace zorvu
