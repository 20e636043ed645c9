/*
 * Forwards each connection accepted on a local port to the service's own port. Every client gets
 * its own upstream socket, and bytes are passed both ways as they arrive. When either side closes,
 * or the upstream side fails, the other side is closed.
 */
#include "port_relay.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <memory>

PortRelay::PortRelay(quint16 targetPort, QObject* parent) : QObject(parent), m_target(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &PortRelay::acceptPending);
}

bool PortRelay::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void PortRelay::acceptPending()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        // Parented to the client, so the upstream socket is deleted together with the client when
        // its deleteLater runs.
        auto* upstream = new QTcpSocket(client);
        // Bytes that arrive before the service connection is up wait here.
        auto early = std::make_shared<QByteArray>();
        // Until the upstream socket is connected, client bytes collect in the shared buffer. The
        // connected handler writes that buffer first, which keeps the bytes in order.
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream, early] {
            const QByteArray bytes = client->readAll();
            if (upstream->state() == QAbstractSocket::ConnectedState)
                upstream->write(bytes);
            else
                early->append(bytes);
        });
        connect(upstream, &QTcpSocket::connected, upstream, [upstream, early] {
            upstream->write(*early);
            early->clear();
        });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(upstream, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError) {
            client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
        // The connection starts only after every handler is attached, so none of its signals is
        // missed.
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }
}
