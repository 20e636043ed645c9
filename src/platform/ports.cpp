/*
 * Wraps the platform backends (isPortListening, portOwner, endPortListener) in QFutures run by
 * runInBackground, builds the notices for a port that stays taken, and holds the pure parsers both
 * backends share. The owner and kill checks read toolsDir() on the calling thread and pass it to
 * the worker. The release wait polls the port against a deadline whose length lives in one atomic,
 * so a new timeout affects only waits started after it is set. installPortCheck hands core a
 * predicate that counts only our own tools as listening.
 */
#include "platform/ports.h"

#include "core/background_work.h"
#include "core/log/log.h"
#include "core/process/port_check.h"
#include "core/process/tool_paths.h"
#include "core/settings/store.h"

#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <atomic>

namespace zorvu {

namespace {

// Atomic so setPortReleaseTimeout and waitForPortRelease need no lock between threads.
std::atomic<qint64> g_portReleaseTimeoutMs{3000};
// With the default timeout, a port that never frees is checked about 60 times (3000 / 50) before
// the wait gives up.
constexpr int kPortReleasePollMs = 50;

} // namespace

QFuture<bool> CheckProcessByPort(int port)
{
    return runInBackground([port] { return isPortListening(port); });
}

QFuture<PortKillResult> killProcessByPort(int port)
{
    // The tools folder as the caller sees it now, not when the worker gets to it.
    const QString tools = toolsDir();
    return runInBackground([port, tools] { return endPortListener(port, tools); });
}

QFuture<PortOwner> checkPortOwner(int port)
{
    const QString tools = toolsDir();
    return runInBackground([port, tools] { return portOwner(port, tools); });
}

QFuture<void> waitForPortRelease(int port)
{
    // The deadline starts now on the calling thread, so time spent queued for a worker counts
    // against it.
    const QDeadlineTimer deadline(portReleaseTimeout());
    return runInBackground([port, deadline] {
        // Checks before sleeping, so a port already free returns at once; an expired deadline ends
        // the wait even while the port is held, and the future does not say which happened.
        while (isPortListening(port) && !deadline.hasExpired())
            QThread::msleep(kPortReleasePollMs);
    });
}

void setPortReleaseTimeout(std::chrono::milliseconds timeout)
{
    g_portReleaseTimeoutMs.store(timeout.count());
}

std::chrono::milliseconds portReleaseTimeout()
{
    return std::chrono::milliseconds(g_portReleaseTimeoutMs.load());
}

QString portHeldNotice(int port)
{
    return QStringLiteral("端口%1已被其他程序占用，请更换端口").arg(port);
}

QString portNotFreedNotice(int port)
{
    return QStringLiteral("端口%1上的程序无法关闭").arg(port);
}

QString portKillNotice(int port, PortKillResult result)
{
    // NothingListened and Ended fall through to the empty string.
    switch (result) {
    case PortKillResult::Foreign: return portHeldNotice(port);
    case PortKillResult::Failed: return portNotFreedNotice(port);
    case PortKillResult::NothingListened:
    case PortKillResult::Ended: break;
    }
    return {};
}

namespace {

QFuture<bool> checkModelModifierPort(StoreKeys key)
{
    // The stored port is read on the calling thread and narrowed to int before the check is
    // queued.
    return CheckProcessByPort(int(Store::getInstance().integer(key)));
}

} // namespace

QFuture<bool> checkCm112Proxy()
{
    return checkModelModifierPort(StoreKeys::cm112ProxyPort);
}

QFuture<bool> checkCm243Proxy()
{
    return checkModelModifierPort(StoreKeys::cm243ProxyPort);
}

QFuture<bool> checkCm335Proxy()
{
    return checkModelModifierPort(StoreKeys::cm335ProxyPort);
}

void installPortCheck()
{
    setPortCheck([](int port) {
        // Reads toolsDir() anew at each call and runs synchronously on the calling thread, so on
        // Windows each question costs a netstat run.
        const PortOwner owner = portOwner(port, toolsDir());
        if (owner == PortOwner::Foreign)
            dd(QStringLiteral("端口%1被其他程序占用，不是我们的修改模型程序，按未启动处理").arg(port));
        // A foreign listener is logged, then reported as false, the same as nothing listening.
        return owner == PortOwner::OurTool;
    });
}

namespace ports {

namespace {

// The port after the last colon ("127.0.0.1:80", "[::]:80"); -1 when there is none.
int portAfterLastColon(QStringView address)
{
    // Splitting at the last colon also handles IPv6 forms: in "[::]:80" the earlier colons belong
    // to the address.
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon < 0)
        return -1;
    const QStringView digits = address.mid(colon + 1);
    // More than five digits cannot be a port; "99999" passes here and is then refused by the range
    // check.
    if (digits.isEmpty() || digits.size() > 5)
        return -1;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    const int port = digits.toInt();
    return port <= 65535 ? port : -1;
}

} // namespace

QList<SocketListener> parseProcNetTcp(const QByteArray& table)
{
    // Columns: sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
    // Addresses are hex "ADDR:PORT"; state 0A is LISTEN.
    QList<SocketListener> out;
    // The first line is the column header, so the loop starts at 1; the empty piece after a
    // trailing newline fails the field count.
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified() folds the padding into single spaces. The port part of local_address is
        // hex, so "0100007F:1F90" gives port 8080.
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[3] != "0A")
            continue;
        const QByteArray& local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        if (colon < 0)
            continue;
        bool portOk = false;
        bool inodeOk = false;
        const int port = local.mid(colon + 1).toInt(&portOk, 16);
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        if (portOk && inodeOk)
            out.append({port, inode});
    }
    return out;
}

QList<NetstatListener> parseNetstatListeners(const QString& text)
{
    // Rows read "TCP <local> <foreign> <state> <pid>". Reading word by word rather than line
    // by line keeps a row whose process id was wrapped onto the next line.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = text.split(space, Qt::SkipEmptyParts);
    QList<NetstatListener> out;
    // A row needs five words, so the scan stops once fewer than five remain.
    for (qsizetype i = 0; i + 4 < words.size(); ++i) {
        if (words[i].compare(QLatin1String("TCP"), Qt::CaseInsensitive) != 0)
            continue;
        if (words[i + 3].compare(QLatin1String("LISTENING"), Qt::CaseInsensitive) != 0)
            continue;
        const int port = portAfterLastColon(words[i + 1]);
        bool pidOk = false;
        const qint64 pid = words[i + 4].toLongLong(&pidOk);
        // A malformed address or a non-numeric pid drops only this row; the scan goes on.
        if (port < 0 || !pidOk || pid < 0)
            continue;
        out.append({port, pid});
        // Skips the rest of the row so its foreign address or pid is not read as the start of a
        // row.
        i += 4;
    }
    return out;
}

std::optional<qint64> findNetstatListener(const QString& text, int port)
{
    // Returns the first match in output order, so a port held by several processes yields one pid.
    for (const NetstatListener& listener : parseNetstatListeners(text)) {
        if (listener.port == port)
            return listener.pid;
    }
    return std::nullopt;
}

PortKillResult endListenerProcesses(int port, const QList<qint64>& pids, const ProcessEnder& end)
{
    // Starts false for an empty list, so no processes gives Failed, not Ended.
    bool allEnded = !pids.isEmpty();
    // Every pid is tried even after one fails, and each failure is logged with its reason.
    for (qint64 pid : pids) {
        QString error;
        if (!end(pid, &error)) {
            allEnded = false;
            ddErr(QStringLiteral("结束端口进程失败"), QStringLiteral("port %1, pid %2: %3").arg(port).arg(pid).arg(error));
        }
    }
    if (!allEnded)
        return PortKillResult::Failed;
    dd(QStringLiteral("关闭成功"));
    return PortKillResult::Ended;
}

bool isExecutableUnder(const QString& executable, const QString& folder)
{
    // A missing folder canonicalizes to "", which puts every path outside.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || executable.isEmpty())
        return false;
    QString path = executable;
    // Linux names a running program whose file was replaced or removed this way.
    static const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    const QFileInfo info(path);
    // A directory that no longer exists cannot be made canonical, so its cleaned absolute form is
    // compared instead.
    QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        dir = QDir::cleanPath(info.absolutePath());
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The trailing slash on both sides makes /opt/tools match /opt/tools/x but not /opt/tools2/x.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return (dir + u'/').startsWith(prefix, cs);
}

} // namespace ports

} // namespace zorvu
