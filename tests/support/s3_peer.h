#pragma once

// The S3-compatible storage server of tests/peers/s3, started on 127.0.0.1 with its own
// folder, and addresses signed for it in the V4 query form, as the service signs them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace zorvu::test {

class S3Peer {
public:
    static constexpr const char* kBucket = "zorvu-backup";

    S3Peer();
    ~S3Peer();   // ends the server by its process id
    S3Peer(const S3Peer&) = delete;
    S3Peer& operator=(const S3Peer&) = delete;

    // Why the peer cannot run here (no node, package not installed), or "".
    static QString unavailableReason();

    // Starts the server and waits until it listens; false with *error on failure.
    bool start(QString* error);
    int port() const { return m_port; }
    qint64 pid() const;

    // A signed address of key in the bucket. headers: the lower-case names and values the
    // request must carry besides host (they become signed headers).
    QString presign(const QByteArray& method, const QString& key,
                    const QList<QPair<QByteArray, QByteArray>>& headers = {}, int expiresSec = 600) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

} // namespace zorvu::test
