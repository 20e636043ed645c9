#include "core/archive/bz2_blocks.h"

#include "core/archive/bz2_encoder.h"
#include "core/archive/bz2_memory.h"

#include <QIODevice>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace zorvu::archive {

namespace {

constexpr qint64 kOutFlush = 1 << 20;
constexpr int kChunkPriority = 1;   // ahead of packing jobs still queued

// Blocks being coded or queued for a coder, across all writers: one per pool thread and two
// more ready to start, each holding its input (up to 900 kB). A coder returns its permit
// when done, whatever its writer does, so waiting for one never deadlocks.
QSemaphore& chunkBudget()
{
    static QSemaphore budget(workPoolWidth() + 2);
    return budget;
}

// Blocks submitted and not yet spliced, across all writers. Blocks finish out of order on
// a busy machine: finished ones may wait behind a slow oldest one while the coders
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

// Writers that have lent their pool slot. Each lent slot lets the pool start another packing
// job, which holds buffers of its own; on a busy machine, where blocks wait long for a coder,
// unbounded lending let every queued job start at once.
std::atomic<int>& lentWriters()
{
    static std::atomic<int> lent{0};
    return lent;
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

namespace {

QSemaphore& blockWorkSlots()
{
    static QSemaphore budget(workPoolWidth());
    return budget;
}

} // namespace

BlockWorkSlot::BlockWorkSlot()
{
    blockWorkSlots().acquire();
}

BlockWorkSlot::~BlockWorkSlot()
{
    blockWorkSlots().release();
}

QThreadPool& workPool()
{
    static QThreadPool* pool = [] {
        keepHeapsSmall();
        auto* p = new QThreadPool;
        p->setMaxThreadCount(workPoolWidth());
        return p;
    }();
    return *pool;
}

struct BlockBz2Writer::Chunk {
    // The run-length stage's output, then in its place the coded block.
    uchar* buffer = reinterpret_cast<uchar*>(takePages(bz2enc::kBufferSize));
    int size = 0;
    bz2enc::Coded coded;
    bool ok = false;
    bool permit = false;   // holds one of chunkBudget()'s
    std::mutex mutex;
    std::condition_variable ready;
    bool claimed = false;  // a thread has taken up its coding
    bool done = false;

    Chunk() = default;
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk()
    {
        if (buffer)
            givePages(reinterpret_cast<char*>(buffer));
    }
    void encode()
    {
        ok = bz2enc::encodeBlock(buffer, size, &coded);
        // A coded block waits for its turn holding its coded size, not its input's.
        if (ok)
            dropPagesAfter(reinterpret_cast<char*>(buffer), size_t((coded.bits + 7) / 8));
    }
    // Takes up the coding, unless another thread has.
    bool claim()
    {
        std::lock_guard lock(mutex);
        return !std::exchange(claimed, true);
    }
    // After a claim: codes the block (or, when `code` is false, gives it up).
    void run(bool code = true)
    {
        if (code)
            encode();
        {
            std::lock_guard lock(mutex);
            done = true;
            ready.notify_all();
        }
        if (permit)
            chunkBudget().release();
    }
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

BlockBz2Writer::BlockBz2Writer(QIODevice* out) : m_out(out), m_runs(std::make_unique<bz2enc::RunLengthStage>()) {}

BlockBz2Writer::~BlockBz2Writer()
{
    for (const auto& chunk : m_inFlight) {
        if (chunk->claim())
            chunk->run(false);
        else
            chunk->wait();
        --heldBlocks();
    }
    takeSlotBack();
}

// Once a packing job's data goes out as blocks, its own thread only reads, copies and
// splices: its pool slot goes to the compressors until the writer is done, or the job
// would leave one core of the shared budget mostly idle.
// At most one pool width of writers lend at a time.
void BlockBz2Writer::lendSlot()
{
    if (m_lentSlot || !onWorkPool())
        return;
    int lent = lentWriters().load();
    do {
        if (lent >= workPoolWidth())
            return;
    } while (!lentWriters().compare_exchange_weak(lent, lent + 1));
    workPool().releaseThread();
    m_lentSlot = true;
}

void BlockBz2Writer::takeSlotBack()
{
    if (m_lentSlot) {
        workPool().reserveThread();
        --lentWriters();
        m_lentSlot = false;
    }
}

bool BlockBz2Writer::write(const char* data, qint64 size)
{
    if (!m_error.isEmpty() || m_finished)
        return false;
    const auto* p = reinterpret_cast<const uchar*>(data);
    const uchar* const end = p + size;
    while (p < end) {
        if (!m_current) {
            m_current = std::make_shared<Chunk>();
            if (!m_current->buffer)
                return fail(QStringLiteral("no memory for a bzip2 block"));
        }
        p = m_runs->feed(p, end, m_current->buffer, &m_current->size);
        if (m_current->size >= bz2enc::kBlockFill) {
            m_runs->close(m_current->buffer, &m_current->size);
            if (!submit())
                return false;
        }
    }
    return true;
}

bool BlockBz2Writer::finish()
{
    if (!m_error.isEmpty() || m_finished)
        return false;
    m_finished = true;
    if (m_current)
        m_runs->close(m_current->buffer, &m_current->size);
    if (m_submitted == 0 && m_current) {
        // One block only: coded here, with no hand-over to the pool.
        m_current->encode();
        const std::shared_ptr<Chunk> only = std::move(m_current);
        if (!spliceBlock(*only))
            return false;
    }
    if (m_current && !submit())
        return false;
    while (!m_inFlight.empty()) {
        if (!drainFront(true))
            return false;
    }
    takeSlotBack();
    if (!m_headerWritten) {
        m_sink.putBytes("BZh9", 4);
        m_headerWritten = true;
    }
    m_sink.putBits(kEndMagic, 48);
    m_sink.putBits(m_combinedCrc, 32);
    m_sink.padToByte();
    return flushOut(true);
}

bool BlockBz2Writer::submit()
{
    bool permit = false;
    if (!takeBudget(&permit))
        return false;
    std::shared_ptr<Chunk> chunk = std::move(m_current);
    chunk->permit = permit;
    m_inFlight.push_back(chunk);
    ++heldBlocks();
    ++m_submitted;
    if (permit) {
        lendSlot();
        workPool().start(
            [chunk] {
                if (chunk->claim())
                    chunk->run();
            },
            kChunkPriority);
    } else {
        chunk->claim();
        chunk->run();
    }
    // Splice what is already done, keeping the output moving.
    while (!m_inFlight.empty() && m_inFlight.front()->isDone()) {
        if (!drainFront(false))
            return false;
    }
    return true;
}

// Too many blocks waiting to be spliced: this writer takes out its own oldest first (it
// waits only for its own blocks). Then one coding permit, which coders return by themselves.
// A writer that holds a pool slot and finds none codes the block itself instead of waiting,
// which would need its slot lent to another job.
bool BlockBz2Writer::takeBudget(bool* permit)
{
    while (!m_inFlight.empty() && heldBlocks() >= heldLimit()) {
        if (!drainFront(true))
            return false;
    }
    *permit = chunkBudget().tryAcquire();
    if (!*permit && (m_lentSlot || !onWorkPool())) {
        chunkBudget().acquire();
        *permit = true;
    }
    return true;
}

bool BlockBz2Writer::drainFront(bool wait)
{
    const std::shared_ptr<Chunk> chunk = m_inFlight.front();
    if (!chunk->isDone()) {
        if (!wait)
            return true;
        // Still queued: coded here. Already taken up: it runs, so waiting needs no slot lent.
        if (chunk->claim())
            chunk->run();
        else
            chunk->wait();
    }
    m_inFlight.pop_front();
    --heldBlocks();
    if (!spliceBlock(*chunk))
        return false;
    return flushOut(false);
}

// The blocks go one after another at any bit offset behind one stream header; the stream's
// CRC combines theirs.
bool BlockBz2Writer::spliceBlock(const Chunk& chunk)
{
    if (!chunk.ok)
        return fail(QStringLiteral("no memory for coding a bzip2 block"));
    if (!m_headerWritten) {
        m_sink.putBytes("BZh9", 4);
        m_headerWritten = true;
    }
    m_sink.putBitRange(chunk.buffer, 0, chunk.coded.bits);
    m_combinedCrc = ((m_combinedCrc << 1) | (m_combinedCrc >> 31)) ^ chunk.coded.crc;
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
