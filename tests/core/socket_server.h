#pragma once

// A bare HTTP/1.1 server on raw sockets for what the fake service cannot show: how many
// connections a client opened, and a reply that breaks off after its headers.

#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace zorvu::test {

class SocketServer : public QObject {
public:
    enum class Ending {
        Complete,
        CloseMidBody,   // headers and half the body, then the connection is closed
        StallMidBody,   // headers and half the body, then silence
    };

    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    // One per request in arrival order; the last one repeats.
    QList<Ending> endings{Ending::Complete};

    SocketServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Requests here carry no body: each ends with its blank line.
        for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
            buffer.remove(0, end + 4);
            const Ending ending = endings.value(m_requests, endings.last());
            ++m_requests;
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType
                                    + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
            if (ending == Ending::Complete) {
                socket->write(head + body);
                continue;
            }
            socket->write(head + body.left(body.size() / 2));
            socket->flush();
            if (ending == Ending::CloseMidBody)
                socket->disconnectFromHost();
            return;
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_connections = 0;
    int m_requests = 0;
};

} // namespace zorvu::test
