#include "platform/single_instance.h"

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
#include <sys/un.h>
#include <unistd.h>
#endif

namespace zorvu {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kLockTimeoutMs = 15000;
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverPath() const
{
#ifdef Q_OS_WIN
    // A named pipe; QLocalServer::UserAccessOption limits it to this user.
    return m_name;
#else
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !ensurePrivateDir(dir, false))
        dir = getTemDir();
    if (dir.isEmpty())
        return {};
    const QString path = dir + QStringLiteral("/zorvu-") + m_name;
    if (QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path)))
        return path;
    // Too long for a socket address: a short folder of this user's own, and a name that
    // stands for the full path, so every start with the same folders meets at one socket.
    const QString shortDir = QStringLiteral("/tmp/zorvu-%1").arg(::geteuid());
    if (!ensurePrivateDir(shortDir, false))
        return {};
    return shortDir + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
#endif
}

QString SingleInstance::lockPath() const
{
#ifdef Q_OS_WIN
    const QString dir = getTemDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/zorvu-") + m_name + QStringLiteral(".lock");
#else
    const QString path = serverPath();
    return path.isEmpty() ? QString() : path + QStringLiteral(".lock");
#endif
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments)
{
    const QString path = serverPath();
    const QString lockFile = lockPath();
    if (path.isEmpty() || lockFile.isEmpty()) {
        ddErr(QStringLiteral("单实例监听失败"), QStringLiteral("no private folder for the socket"));
        return Role::Failed;
    }
    // Starts at the same moment take turns: otherwise one could remove a leftover socket
    // file just after another had put its own there, and both would listen. The lock of a
    // start that died goes with its process.
    QLockFile lock(lockFile);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kLockTimeoutMs)) {
        ddErr(QStringLiteral("单实例锁定失败"), lockFile);
        return handOver(path, arguments) ? Role::HandedOver : Role::Failed;
    }
    // Asking first: listening blindly would replace a live instance's socket file.
    if (handOver(path, arguments))
        return Role::HandedOver;
    return listen(path) ? Role::Primary : Role::Failed;
}

bool SingleInstance::handOver(const QString& path, const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    const QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs))
            break;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return true;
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
        if (anotherIsListening(path))
            return false;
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
