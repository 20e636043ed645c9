#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QIODevice;
class QThreadPool;

namespace zorvu::archive {

// The pool that packing jobs and block coders share, as wide as the machine's cores. A
// packing job whose data goes out as several blocks lends its slot to the coders (up to one
// pool width of jobs at a time).
QThreadPool& workPool();
// The threads workPool() runs at most: the budget packing and unpacking share.
int workPoolWidth();

// Held while a block is coded, across all archives: one per pool thread. Each coder holds
// some 5 MB of working arrays, and a writer that lent its slot may code on its own thread
// too; more coders at once than cores would only take turns while their arrays stay
// resident. Holders only compute, so a wait always ends. (Block decoders need less and are
// bounded by the readers' window.)
class BlockWorkSlot {
public:
    BlockWorkSlot();
    ~BlockWorkSlot();
    BlockWorkSlot(const BlockWorkSlot&) = delete;
    BlockWorkSlot& operator=(const BlockWorkSlot&) = delete;
};

// The 48-bit markers that open a block and end a stream, at any bit offset.
inline constexpr quint64 kBlockMagic = 0x314159265359ULL;
inline constexpr quint64 kEndMagic = 0x177245385090ULL;

// `count` (at most 64) bits from bit `bit` on, most significant first.
quint64 readBits(const uchar* data, qint64 bit, int count);

// Bits appended most significant first; whole bytes go to `bytes`, the rest waits in `carry`.
struct BitSink {
    QByteArray bytes;
    quint32 carry = 0;   // the low carryBits bits are pending output
    int carryBits = 0;

    void putBits(quint64 value, int count);   // count <= 48
    void putBytes(const char* data, qint64 size);
    // `count` bits of `data` from bit `bit` on.
    void putBitRange(const uchar* data, qint64 bit, qint64 count);
    void padToByte() { if (carryBits > 0) putBits(0, 8 - carryBits); }
};

// A blocking wait on a work-pool thread lends its slot to the pool for the wait (unless
// `lent` says the caller lent it already), so the tasks waited for can run.
bool onWorkPool();
void waitLendingSlot(bool lent, const std::function<void()>& wait);

namespace bz2enc {
class RunLengthStage;
}

// Writes one standard bzip2 stream of block size 9 whose blocks are coded in parallel in
// workPool() by our own encoder (bz2_encoder.h): the input goes through the first run-length
// stage here and is cut where bzip2 -9 cuts its blocks, each block is coded on its own and
// its bits are spliced, in order, between one stream header and one end marker carrying the
// combined CRC. A stream of one block is coded on the calling thread. Across all writers,
// blocks being coded stay within the pool width and two more, and blocks not yet spliced
// within four times the width (plus one per writer), each holding its coded size once
// coded, so memory stays flat however many archives are packed at once.
class BlockBz2Writer {
public:
    explicit BlockBz2Writer(QIODevice* out);
    ~BlockBz2Writer();   // waits for blocks still being coded
    BlockBz2Writer(const BlockBz2Writer&) = delete;
    BlockBz2Writer& operator=(const BlockBz2Writer&) = delete;

    bool write(const char* data, qint64 size);
    bool finish();
    QString error() const { return m_error; }

    struct Chunk;

private:
    bool submit();
    bool drainFront(bool wait);
    bool takeBudget(bool* permit);
    void lendSlot();
    void takeSlotBack();
    bool spliceBlock(const Chunk& chunk);
    bool flushOut(bool all);
    bool fail(const QString& error);

    QIODevice* m_out;
    std::unique_ptr<bz2enc::RunLengthStage> m_runs;
    std::shared_ptr<Chunk> m_current;   // the block being filled
    std::deque<std::shared_ptr<Chunk>> m_inFlight;
    qint64 m_submitted = 0;
    BitSink m_sink;          // spliced output not yet written
    quint32 m_combinedCrc = 0;
    bool m_headerWritten = false;
    bool m_finished = false;
    bool m_lentSlot = false;
    QString m_error;
};

} // namespace zorvu::archive
