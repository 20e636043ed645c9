#include "core/archive/bz2_blocks.h"

#include "core/archive/bz2_memory.h"

#include <QIODevice>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <bzlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace zorvu::archive {

namespace {

constexpr qint64 kOutFlush = 1 << 20;
constexpr int kChunkPriority = 1;   // ahead of packing jobs still queued

// Chunks being compressed, across all writers; a compressor returns its permit when done,
// whatever its writer does, so waiting for one never deadlocks.
QSemaphore& chunkBudget()
{
    static QSemaphore budget(2 * workPoolWidth());
    return budget;
}

// Chunks submitted and not yet spliced, across all writers. Blocks finish out of order on
// a busy machine: finished ones may wait behind a slow oldest one while the compressors
// go on, up to this many.
std::atomic<int>& heldBlocks()
{
    static std::atomic<int> held{0};
    return held;
}

int heldLimit()
{
    return 4 * workPoolWidth();
}

// libbz2's one-shot compression, with its arrays in their own pages.
QByteArray compressOneShot(const QByteArray& input, int* rc)
{
    // libbz2 promises at most 1 % + 600 bytes of growth.
    QByteArray out(input.size() + input.size() / 100 + 1024, Qt::Uninitialized);
    bz_stream stream{};
    useOwnMemory(stream);
    *rc = BZ2_bzCompressInit(&stream, 9, 0, 0);
    if (*rc != BZ_OK)
        return {};
    stream.next_in = const_cast<char*>(input.constData());
    stream.avail_in = unsigned(input.size());
    stream.next_out = out.data();
    stream.avail_out = unsigned(out.size());
    const int finished = BZ2_bzCompress(&stream, BZ_FINISH);
    *rc = finished == BZ_STREAM_END ? BZ_OK : finished == BZ_FINISH_OK ? BZ_OUTBUFF_FULL : finished;
    out.resize(*rc == BZ_OK ? qsizetype(out.size() - stream.avail_out) : 0);
    BZ2_bzCompressEnd(&stream);
    return out;
}

} // namespace

quint64 readBits(const uchar* data, qint64 bit, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i, ++bit)
        value = (value << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
    return value;
}

void BitSink::putBits(quint64 value, int count)
{
    // count <= 48 and carryBits < 8: fits 64 bits.
    quint64 acc = (quint64(carry) << count) | (value & ((quint64(1) << count) - 1));
    int have = carryBits + count;
    while (have >= 8) {
        have -= 8;
        bytes.append(char(acc >> have));
    }
    carry = quint32(acc & ((1u << have) - 1));
    carryBits = have;
}

void BitSink::putBytes(const char* data, qint64 size)
{
    if (carryBits == 0) {
        bytes.append(data, size);
        return;
    }
    const qsizetype at = bytes.size();
    bytes.resize(at + size);
    auto* out = reinterpret_cast<uchar*>(bytes.data() + at);
    const auto* in = reinterpret_cast<const uchar*>(data);
    const int k = carryBits;
    quint32 c = carry;
    for (qint64 i = 0; i < size; ++i) {
        out[i] = uchar((c << (8 - k)) | (in[i] >> k));
        c = in[i] & ((1u << k) - 1);
    }
    carry = c;
}

void BitSink::putBitRange(const uchar* data, qint64 bit, qint64 count)
{
    const int lead = int((8 - bit % 8) % 8);
    if (lead > 0) {
        const int n = int(std::min<qint64>(lead, count));
        putBits(readBits(data, bit, n), n);
        bit += n;
        count -= n;
    }
    putBytes(reinterpret_cast<const char*>(data + bit / 8), count / 8);
    if (count % 8)
        putBits(data[(bit + count) / 8] >> (8 - count % 8), int(count % 8));
}

bool onWorkPool()
{
    return workPool().contains(QThread::currentThread());
}

void waitLendingSlot(bool lent, const std::function<void()>& wait)
{
    const bool lend = !lent && onWorkPool();
    if (lend)
        workPool().releaseThread();
    wait();
    if (lend)
        workPool().reserveThread();
}

int workPoolWidth()
{
    return std::max(1, QThread::idealThreadCount());
}

QThreadPool& workPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(workPoolWidth());
        return p;
    }();
    return *pool;
}

struct BlockBz2Writer::Chunk {
    QByteArray input;
    QByteArray stream;
    int rc = BZ_OK;
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;

    void wait()
    {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return done; });
    }
    bool isDone()
    {
        std::lock_guard lock(mutex);
        return done;
    }
};

BlockBz2Writer::BlockBz2Writer(QIODevice* out) : m_out(out)
{
    m_pending.reserve(kChunkSize);
}

BlockBz2Writer::~BlockBz2Writer()
{
    for (const auto& chunk : m_inFlight) {
        if (!chunk->isDone())
            waitLendingSlot(m_lentSlot, [&] { chunk->wait(); });
        --heldBlocks();
    }
    takeSlotBack();
}

// Once a packing job's data goes out as blocks, its own thread only reads, copies and
// splices: its pool slot goes to the compressors until the writer is done, or the job
// would leave one core of the shared budget mostly idle.
void BlockBz2Writer::lendSlot()
{
    if (!m_lentSlot && onWorkPool()) {
        workPool().releaseThread();
        m_lentSlot = true;
    }
}

void BlockBz2Writer::takeSlotBack()
{
    if (m_lentSlot) {
        workPool().reserveThread();
        m_lentSlot = false;
    }
}

bool BlockBz2Writer::write(const char* data, qint64 size)
{
    if (!m_error.isEmpty() || m_finished)
        return false;
    while (size > 0) {
        // A full chunk goes out only once more data follows, so that an input of exactly one
        // chunk still ends up as libbz2's own one-shot stream.
        if (m_pending.size() == kChunkSize && !submit())
            return false;
        const qint64 n = std::min(size, kChunkSize - m_pending.size());
        m_pending.append(data, n);
        data += n;
        size -= n;
    }
    return true;
}

bool BlockBz2Writer::finish()
{
    if (!m_error.isEmpty() || m_finished)
        return false;
    m_finished = true;
    if (m_submitted == 0) {
        int rc = BZ_OK;
        const QByteArray stream = compressOneShot(m_pending, &rc);
        if (rc != BZ_OK)
            return fail(QStringLiteral("bzip2 error %1").arg(rc));
        m_sink.bytes = stream;
        return flushOut(true);
    }
    if (!m_pending.isEmpty() && !submit())
        return false;
    while (!m_inFlight.empty()) {
        if (!drainFront(true))
            return false;
    }
    takeSlotBack();
    m_sink.putBits(kEndMagic, 48);
    m_sink.putBits(m_combinedCrc, 32);
    m_sink.padToByte();
    return flushOut(true);
}

bool BlockBz2Writer::submit()
{
    if (!takeBudget())
        return false;
    auto chunk = std::make_shared<Chunk>();
    chunk->input = std::move(m_pending);
    m_pending = QByteArray();
    m_pending.reserve(kChunkSize);
    m_inFlight.push_back(chunk);
    ++heldBlocks();
    ++m_submitted;
    lendSlot();
    workPool().start(
        [chunk] {
            int rc = BZ_OK;
            QByteArray stream = compressOneShot(chunk->input, &rc);
            stream.squeeze();   // sized for the worst case until now
            {
                std::lock_guard lock(chunk->mutex);
                chunk->input = QByteArray();
                chunk->stream = std::move(stream);
                chunk->rc = rc;
                chunk->done = true;
                chunk->ready.notify_all();
            }
            chunkBudget().release();
        },
        kChunkPriority);
    // Splice what is already done, keeping the output moving.
    while (!m_inFlight.empty() && m_inFlight.front()->isDone()) {
        if (!drainFront(false))
            return false;
    }
    return true;
}

// Too many blocks waiting to be spliced: this writer takes out its own oldest first (it
// waits only for its own chunks). Then one compression permit, which compressors return
// by themselves.
bool BlockBz2Writer::takeBudget()
{
    while (!m_inFlight.empty() && heldBlocks() >= heldLimit()) {
        if (!drainFront(true))
            return false;
    }
    if (!chunkBudget().tryAcquire())
        waitLendingSlot(m_lentSlot, [] { chunkBudget().acquire(); });
    return true;
}

bool BlockBz2Writer::drainFront(bool wait)
{
    const std::shared_ptr<Chunk> chunk = m_inFlight.front();
    if (!chunk->isDone()) {
        if (!wait)
            return true;
        waitLendingSlot(m_lentSlot, [&] { chunk->wait(); });
    }
    m_inFlight.pop_front();
    --heldBlocks();
    if (chunk->rc != BZ_OK)
        return fail(QStringLiteral("bzip2 error %1").arg(chunk->rc));
    if (!spliceBlock(chunk->stream))
        return false;
    return flushOut(false);
}

// A one-block stream: "BZh9" (32 bits), the block from its magic on, the end marker and the
// stream CRC (equal to the block CRC), zero-padded. The marker is found from the end, since
// the block's bit length is not stored; the CRC after it must repeat the block's.
bool BlockBz2Writer::spliceBlock(const QByteArray& stream)
{
    const auto* data = reinterpret_cast<const uchar*>(stream.constData());
    const qint64 bits = qint64(stream.size()) * 8;
    if (bits < 14 * 8 || std::memcmp(data, "BZh9", 4) != 0 || readBits(data, 32, 48) != kBlockMagic)
        return fail(QStringLiteral("bzip2 gave an unexpected stream"));
    const auto blockCrc = quint32(readBits(data, 80, 32));
    qint64 end = -1;
    for (int padding = 0; padding < 8 && end < 0; ++padding) {
        const qint64 at = bits - padding - 80;
        if (at > 112 && readBits(data, at, 48) == kEndMagic && readBits(data, at + 48, 32) == blockCrc)
            end = at;
    }
    if (end < 0)
        return fail(QStringLiteral("bzip2 block end not found"));
    if (!m_headerWritten) {
        m_sink.putBytes("BZh9", 4);
        m_headerWritten = true;
    }
    m_sink.putBitRange(data, 32, end - 32);
    m_combinedCrc = ((m_combinedCrc << 1) | (m_combinedCrc >> 31)) ^ blockCrc;
    return true;
}

bool BlockBz2Writer::flushOut(bool all)
{
    if (m_sink.bytes.isEmpty() || (!all && m_sink.bytes.size() < kOutFlush))
        return true;
    if (m_out->write(m_sink.bytes) != m_sink.bytes.size())
        return fail(m_out->errorString());
    m_sink.bytes.clear();
    return true;
}

bool BlockBz2Writer::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

} // namespace zorvu::archive
