#pragma once

// A bare HTTP/1.1 server on raw sockets for what the fake service cannot show: how many
// connections a client opened, a reply that breaks off after its headers, a body without a
// stated length (ended by closing, or chunked), and a redirect or a body that never ends.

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

    // How a complete body is delimited.
    enum class Framing {
        Length,    // Content-Length
        Close,     // no length: the connection closes after the body
        Chunked,   // Transfer-Encoding: chunked, 64 KiB chunks
    };

    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    Framing framing = Framing::Length;
    // The body repeats without end (Close or Chunked framing) until the client hangs up.
    bool endless = false;
    // Header lines added to the reply, each ending in "\r\n".
    QByteArray extraHeaders;
    // One per request in arrival order; the last one repeats.
    QList<Ending> endings{Ending::Complete};

    // A reply of its own for one path, complete or endless, instead of the one above.
    struct Route {
        QByteArray status = "200 OK";
        QByteArray headers;   // lines, each ending in "\r\n"
        QByteArray body;
        Framing framing = Framing::Length;
        bool endless = false;
    };
    QHash<QByteArray, Route> routes;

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
    // The paths asked for, in arrival order.
    QList<QByteArray> paths() const { return m_paths; }
    // Bytes handed to the sockets of endless bodies.
    qint64 sent() const { return m_sent; }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Requests here carry no body: each ends with its blank line.
        for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
            const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
            buffer.remove(0, end + 4);
            const Ending ending = endings.value(m_requests, endings.last());
            ++m_requests;
            m_paths.append(path);
            const auto route = routes.constFind(path);
            const bool routed = route != routes.cend();
            const QByteArray body = routed ? route->body : this->body;
            const Framing framing = routed ? route->framing : this->framing;
            const bool endless = routed ? route->endless : this->endless;
            QByteArray head = "HTTP/1.1 " + (routed ? route->status : QByteArray("200 OK")) + "\r\n"
                + (routed ? route->headers : "Content-Type: " + contentType + "\r\n" + extraHeaders);
            if (framing == Framing::Length)
                head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            else if (framing == Framing::Chunked)
                head += "Transfer-Encoding: chunked\r\n";
            else
                head += "Connection: close\r\n";
            head += "\r\n";
            if (endless) {
                const auto feed = [this, socket, body, framing] {
                    if (socket->bytesToWrite() < 4 * kChunk)
                        m_sent += socket->write(framing == Framing::Chunked ? chunked(body) : body);
                };
                socket->write(head);
                connect(socket, &QTcpSocket::bytesWritten, socket, feed);
                feed();
                return;
            }
            if (ending == Ending::Complete) {
                if (framing == Framing::Chunked) {
                    socket->write(head);
                    socket->write(chunked(body) + "0\r\n\r\n");
                    continue;
                }
                socket->write(head + body);
                if (framing == Framing::Close) {
                    socket->disconnectFromHost();
                    return;
                }
                continue;
            }
            socket->write(head + body.left(body.size() / 2));
            socket->flush();
            if (ending == Ending::CloseMidBody)
                socket->disconnectFromHost();
            return;
        }
    }

    static constexpr qsizetype kChunk = 64 * 1024;

    static QByteArray chunked(const QByteArray& bytes)
    {
        QByteArray out;
        for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
            const QByteArray chunk = bytes.mid(at, kChunk);
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        return out;
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_connections = 0;
    int m_requests = 0;
    QList<QByteArray> m_paths;
    qint64 m_sent = 0;
};

} // namespace zorvu::test
