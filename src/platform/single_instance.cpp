#include "platform/single_instance.h"

#include "core/files/files.h"
#include "core/files/paths.h"
#include "core/log/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace zorvu {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kLockTimeoutMs = 15000;
#ifndef Q_OS_WIN
// Qt's local sockets refuse a path that fills the address to its last byte, one short of
// what the kernel takes.
constexpr qsizetype kMaxSocketPathBytes = qsizetype(sizeof(sockaddr_un::sun_path)) - 2;
#endif

// Whether the process listening at the other end of `socket` runs as this user: a socket
// another user put in a folder of ours while it was open to others must get nothing.
bool listenerIsOurs(const QLocalSocket& socket, QString* why)
{
#ifdef Q_OS_WIN
    // Not checked on Windows: UserAccessOption keeps other users off our pipe, but who
    // serves a pipe of that name is not asked here.
    Q_UNUSED(socket);
    Q_UNUSED(why);
    return true;
#else
    const int fd = int(socket.socketDescriptor());
    uid_t uid = 0;
#ifdef Q_OS_LINUX
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool read = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    uid = peer.uid;
#else
    gid_t gid = 0;
    const bool read = ::getpeereid(fd, &uid, &gid) == 0;
#endif
    if (!read) {
        *why = QStringLiteral("the listener's user cannot be read: ") + systemErrorText(errno);
        return false;
    }
    if (uid == ::geteuid())
        return true;
    *why = QStringLiteral("the listener runs as user %1").arg(uid);
    return false;
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverPath() const
{
    return socketPath(nullptr);
}

QString SingleInstance::socketPath(QString* passedOver) const
{
#ifdef Q_OS_WIN
    Q_UNUSED(passedOver);
    // A named pipe; QLocalServer::UserAccessOption limits it to this user.
    return m_name;
#else
    const auto passOver = [passedOver](const QString& why) {
        if (passedOver)
            *passedOver += (passedOver->isEmpty() ? QString() : QStringLiteral("; ")) + why;
    };
    QString why;
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty() && !ensurePrivateDir(dir, false, &why, OpenFolder::Refuse)) {
        passOver(why);
        dir.clear();
    }
    if (dir.isEmpty())
        dir = getTemDir();
    if (dir.isEmpty()) {
        passOver(QStringLiteral("no private temporary folder in %1").arg(QDir::tempPath()));
        return {};
    }
    const QString path = dir + QStringLiteral("/zorvu-") + m_name;
    if (QFile::encodeName(path).size() <= kMaxSocketPathBytes)
        return path;
    // Too long for a socket address: a short folder of this user's own, and a name that
    // stands for the full path, so every start with the same folders meets at one socket.
    const QString shortDir = QStringLiteral("/tmp/zorvu-%1").arg(::geteuid());
    if (!ensurePrivateDir(shortDir, false, &why, OpenFolder::Refuse)) {
        passOver(why);
        return {};
    }
    return shortDir + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
#endif
}

QString SingleInstance::lockPath(const QString& socket) const
{
#ifdef Q_OS_WIN
    Q_UNUSED(socket);
    const QString dir = getTemDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/zorvu-") + m_name + QStringLiteral(".lock");
#else
    return socket + QStringLiteral(".lock");
#endif
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments)
{
    QString passedOver;
    const QString path = socketPath(&passedOver);
    const QString lockFile = path.isEmpty() ? QString() : lockPath(path);
    if (path.isEmpty() || lockFile.isEmpty()) {
        ddErr(QStringLiteral("单实例监听失败"),
              passedOver.isEmpty() ? QStringLiteral("no private temporary folder for the lock") : passedOver);
        return Role::Failed;
    }
    if (!passedOver.isEmpty())
        ddErr(QStringLiteral("单实例套接字改放 ") + path, passedOver);
    // Starts at the same moment take turns: otherwise one could remove a leftover socket
    // file just after another had put its own there, and both would listen. The lock of a
    // start that died goes with its process.
    QLockFile lock(lockFile);
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(kLockTimeoutMs);
    if (!locked)
        ddErr(QStringLiteral("单实例锁定失败"), lockFile);
    // Asking first: listening blindly would replace a live instance's socket file.
    QString why;
    switch (handOver(path, arguments, &why)) {
    case Delivery::Delivered:
        return Role::HandedOver;
    case Delivery::Refused:
        ddErr(QStringLiteral("单实例交接已拒绝"), path + QStringLiteral(": ") + why);
        return Role::Failed;
    case Delivery::NobodyListens:
        break;
    }
    return locked && listen(path) ? Role::Primary : Role::Failed;
}

SingleInstance::Delivery SingleInstance::handOver(const QString& path, const QStringList& arguments, QString* why)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Delivery::NobodyListens;
    if (!listenerIsOurs(socket, why)) {
        socket.abort();
        return Delivery::Refused;
    }
    const QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs))
            break;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return Delivery::Delivered;
}

bool SingleInstance::listen(const QString& path)
{
    m_server = new QLocalServer(this);
#ifdef Q_OS_WIN
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
#endif
    if (!m_server->listen(path)) {
        if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
            ddErr(QStringLiteral("单实例监听失败"), m_server->errorString());
            return false;
        }
        // Nobody answered on it a moment ago, so the file is left over from a crash.
        if (anotherIsListening(path)) {
            ddErr(QStringLiteral("单实例监听失败"), path + QStringLiteral(": another process listens there"));
            return false;
        }
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            ddErr(QStringLiteral("单实例监听失败"), m_server->errorString());
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::anotherIsListening(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool live = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return live;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > kMaxMessageBytes) {
                dd(QStringLiteral("单实例消息过长，已丢弃"));
                return;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(*buffer);
            if (!doc.isArray()) {
                dd(QStringLiteral("单实例消息不是列表"));
                return;
            }
            QStringList arguments;
            for (const QJsonValue& value : doc.array())
                arguments.append(value.toVariant().toString());
            emit messageReceived(arguments);
        });
    }
}

} // namespace zorvu
