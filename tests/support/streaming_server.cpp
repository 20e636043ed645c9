/*
 * Serves the streaming replies from an httplib server bound to a free loopback port and listening
 * on a thread of its own. The request handler and the content providers reach the Private state
 * through a raw pointer and bump atomic counters that the test thread reads meanwhile. Each reply
 * is produced in pieces of at most 64 KiB: the piece at offset 0 opens with '[' and the piece
 * ending at size closes with ']'. The destructor clears the hold before stopping the server and
 * joining its thread.
 */
#include "support/streaming_server.h"

#include <httplib.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace zorvu::test {

struct StreamingServer::Private {
    httplib::Server server;
    int port = -1;
    std::thread thread;
    std::atomic<int> requests{0};
    // Counts only bytes the sink accepted, so a piece the client refused adds nothing.
    std::atomic<qint64> sent{0};
    // Bumped once per reply by the releaser, both for a reply that finished and for one cut off.
    std::atomic<int> ended{0};
    // Written by the test thread and read by the server's threads inside the provider, hence
    // atomic.
    std::atomic<bool> held{false};
};

StreamingServer::StreamingServer(qint64 size, bool chunked, bool hold) : d(std::make_unique<Private>())
{
    d->held = hold;
    Private* p = d.get();
    p->server.Get(".*", [p, size, chunked](const httplib::Request&, httplib::Response& res) {
        ++p->requests;
        auto piece = [p, size](size_t offset, httplib::DataSink& sink) {
            // Only pieces after the first wait, so a holding server has sent exactly one piece (up
            // to 64 KiB) before release() lets the rest go.
            while (offset > 0 && p->held)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Example: size 100000 gives a first piece of 65536 bytes starting with '[' and a
            // second of 34464 bytes ending with ']'.
            std::string bytes(size_t(std::min<qint64>(64 * 1024, size - qint64(offset))), ' ');
            if (offset == 0)
                bytes.front() = '[';
            if (qint64(offset + bytes.size()) == size)
                bytes.back() = ']';
            // A refused write means the client is gone; returning false ends the reply without
            // counting the piece.
            if (!sink.write(bytes.data(), bytes.size()))
                return false;
            p->sent += qint64(bytes.size());
            return true;
        };
        const auto over = [p](bool) { ++p->ended; };
        if (!chunked) {
            res.set_content_provider(size_t(size), "application/octet-stream",
                                     [piece](size_t offset, size_t, httplib::DataSink& sink) { return piece(offset, sink); },
                                     over);
            return;
        }
        res.set_chunked_content_provider("application/octet-stream",
                                         [piece, size](size_t offset, httplib::DataSink& sink) {
                                             // The chunked provider is called once more after the
                                             // last piece; an offset that has reached size is when
                                             // the end of the stream is signalled.
                                             if (qint64(offset) < size)
                                                 return piece(offset, sink);
                                             sink.done();
                                             return true;
                                         },
                                         over);
    });
    // One request per connection: stop() would otherwise wait out the idle connection.
    p->server.set_keep_alive_max_count(1);
    p->port = p->server.bind_to_any_port("127.0.0.1");
    p->thread = std::thread([p] { p->server.listen_after_bind(); });
}

StreamingServer::~StreamingServer()
{
    // A provider still spinning in its hold loop would never return, so the hold is cleared before
    // stop() and join().
    release();
    d->server.stop();
    d->thread.join();
}

QString StreamingServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(path);
}

int StreamingServer::requests() const { return d->requests; }
qint64 StreamingServer::sent() const { return d->sent; }
int StreamingServer::ended() const { return d->ended; }
void StreamingServer::release() { d->held = false; }

qint64 StreamingServer::sentWhileBusy(qint64 taken)
{
    release();
    QElapsedTimer still;
    still.start();
    qint64 seen = sent();
    // still restarts whenever sent changes, so the one-second limit counts only time without
    // progress: a client that keeps reading can stretch the wait past a second.
    while (ended() == 0 && sent() < taken && still.elapsed() < 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (sent() != seen) {
            seen = sent();
            still.restart();
        }
    }
    return sent();
}

} // namespace zorvu::test
