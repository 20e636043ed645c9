#include "platform/single_instance.h"

#include "core/files/paths.h"
#include "core/log/log.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

namespace zorvu {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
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
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/zorvu-") + m_name;
#endif
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments)
{
    const QString path = serverPath();
    if (path.isEmpty()) {
        ddErr(QStringLiteral("单实例监听失败"), QStringLiteral("no private folder for the socket"));
        return Role::Failed;
    }
    // Asking first: listening blindly would replace a live instance's socket file.
    if (handOver(path, arguments))
        return Role::HandedOver;
    if (listen(path))
        return Role::Primary;
    // Another start may have won the race between our two attempts.
    if (handOver(path, arguments))
        return Role::HandedOver;
    return Role::Failed;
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
