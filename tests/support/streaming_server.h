#pragma once

// Answers every GET with a JSON array of `size` bytes ("[", spaces, "]"), chunked or with
// its length, from its own threads and as fast as the client takes it; counts the requests,
// the bytes it handed to the connection, and the replies that are over, sent or cut off.
// Holding, it sends the first piece and waits for release() before the rest.

#include <QString>

#include <memory>

namespace zorvu::test {

class StreamingServer {
public:
    StreamingServer(qint64 size, bool chunked, bool hold = false);
    ~StreamingServer();
    StreamingServer(const StreamingServer&) = delete;
    StreamingServer& operator=(const StreamingServer&) = delete;

    QString url(const QString& path) const;
    int requests() const;
    qint64 sent() const;
    int ended() const;
    void release();

    // Releases the server, then keeps the calling thread from taking any event (as a busy
    // interface thread would) until the reply is over, `taken` bytes have gone out, or the
    // client has held the server up for a second. Gives the bytes sent by then: a reader
    // without a bound takes the reply meanwhile, a bounded one stops at what buffers hold.
    qint64 sentWhileBusy(qint64 taken);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace zorvu::test
