#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>

class QIODevice;
class QThreadPool;

namespace zorvu::archive {

// The pool that packing jobs and block compressors share, as wide as the machine's cores.
// A packing job whose data goes out as several blocks lends its slot to the compressors.
QThreadPool& workPool();

// Writes one standard bzip2 stream of block size 9 whose blocks are compressed in parallel
// in workPool(): the input is cut into chunks that each fit one block, each chunk is
// compressed on its own and its block bits are spliced, in order, between one stream header
// and one end marker carrying the combined CRC. An input of at most one chunk gives exactly
// libbz2's one-shot bytes. Across all writers, chunks being compressed stay within twice the
// pool width and finished blocks waiting to be spliced within four times (plus one per
// writer), so memory stays flat however many archives are packed at once.
class BlockBz2Writer {
public:
    // libbz2's first run-length stage grows data by at most 5/4: this always fits 900 kB.
    static constexpr qint64 kChunkSize = 719984;

    explicit BlockBz2Writer(QIODevice* out);
    ~BlockBz2Writer();   // waits for chunks still being compressed
    BlockBz2Writer(const BlockBz2Writer&) = delete;
    BlockBz2Writer& operator=(const BlockBz2Writer&) = delete;

    bool write(const char* data, qint64 size);
    bool finish();
    QString error() const { return m_error; }

    struct Chunk;

private:
    bool submit();
    bool drainFront(bool wait);
    bool takeBudget();
    void lendSlot();
    void takeSlotBack();
    bool spliceBlock(const QByteArray& stream);
    void putBits(quint64 value, int count);
    void putBytes(const char* data, qint64 size);
    bool flushOut(bool all);
    bool fail(const QString& error);

    QIODevice* m_out;
    QByteArray m_pending;
    std::deque<std::shared_ptr<Chunk>> m_inFlight;
    qint64 m_submitted = 0;
    QByteArray m_bytes;      // spliced output not yet written
    quint32 m_carry = 0;     // the low m_carryBits bits are pending output
    int m_carryBits = 0;
    quint32 m_combinedCrc = 0;
    bool m_headerWritten = false;
    bool m_finished = false;
    bool m_lentSlot = false;
    QString m_error;
};

} // namespace zorvu::archive
