#pragma once

#include <QObject>
#include <QTcpServer>

// Passes every connection on a fixed local port through to the service's own port, so the
// service can keep the port the system gave it while the launcher finds it where its
// built-in addresses point.
class PortRelay : public QObject {
    Q_OBJECT
public:
    PortRelay(quint16 targetPort, QObject* parent = nullptr);

    // Listens on 127.0.0.1:port; false (with the reason in errorString()) when it cannot.
    bool listen(quint16 port);
    QString errorString() const { return m_server.errorString(); }

private:
    void acceptPending();

    QTcpServer m_server;
    quint16 m_target;
};
