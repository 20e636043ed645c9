#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace zorvu {

// Makes sure one instance runs per user. A later start hands its arguments to the running
// instance as one JSON array of texts (UTF-8) and is told to exit.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, HandedOver, Failed };

    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Either becomes the instance that listens, or hands `arguments` to the one that runs.
    Role start(const QStringList& arguments);

    // Where the socket lives: a per-user folder, so no other user can connect or squat it
    // (the runtime folder, else the program's temporary folder; where that path is too long
    // for a socket, a short per-user folder under /tmp). A folder found open to others is
    // passed over. "" when no such folder is available.
    QString serverPath() const;

    static constexpr qint64 kMaxMessageBytes = 1 << 20;

signals:
    void messageReceived(const QStringList& arguments);

private:
    enum class Delivery { Delivered, NobodyListens, Refused };

    // serverPath, with every folder passed over and why in `passedOver`.
    QString socketPath(QString* passedOver) const;
    QString lockPath(const QString& socket) const;
    // Hands over only to a listener of this user; `why` says what else listens there.
    Delivery handOver(const QString& path, const QStringList& arguments, QString* why);
    bool listen(const QString& path);
    static bool anotherIsListening(const QString& path);
    void acceptConnections();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace zorvu
