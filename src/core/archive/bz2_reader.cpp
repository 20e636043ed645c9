#include "core/archive/bz2_reader.h"

#include "core/archive/bz2_blocks.h"
#include "core/archive/bz2_memory.h"
#include "core/archive/tar_bz2.h"

#include <QIODevice>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace zorvu::archive {

namespace {

constexpr qint64 kInput = 1 << 20;
// Decoded bytes a block may hold while it waits for its turn. A block expands up to about
// 46 MB (runs of one byte); one that decodes to more is checked whole, then decoded again
// as it is read.
constexpr qint64 kHeld = 4 << 20;
constexpr qint64 kEndBits = 80;   // end marker and combined CRC
constexpr int kDecodePriority = 1;   // ahead of jobs still queued
// A block that still fails after this many joins is damaged (or holds markers on purpose):
// one libbz2 stream takes over, which needs no markers.
constexpr int kMaxJoins = 8;

std::atomic<bool>& parallelUnpacking()
{
    static std::atomic<bool> on{true};
    return on;
}

int window()
{
    return 2 * workPoolWidth();
}

// Blocks handed to the pool and not yet read, across all readers; a reader gives its
// permits back as it reads or drops its blocks, and waits for one only while it holds none.
QSemaphore& blockBudget()
{
    static QSemaphore budget(window());
    return budget;
}

// The longest block a stream of this level holds, in bits: every symbol coded at the
// decoder's longest code length, plus tables and selectors.
qint64 maxBlockBits(int level)
{
    return qint64(level) * 100000 * 20 + 8 * 65536;
}

QString damaged(int rc)
{
    return QStringLiteral("not a bzip2 archive or damaged (bzip2 error %1)").arg(rc);
}

QString truncated()
{
    return QStringLiteral("archive is truncated");
}

// For each byte value: which (marker, shift) it can be the fourth-last byte of, a cheap first
// test before the 48 bits are compared. Bit 8 * marker + shift.
const std::array<quint16, 256>& markerBytes()
{
    static const std::array<quint16, 256> table = [] {
        std::array<quint16, 256> t{};
        const quint64 magic[] = {kBlockMagic, kEndMagic};
        for (int m = 0; m < 2; ++m) {
            for (int s = 0; s < 8; ++s)
                t[(magic[m] >> (24 - s)) & 0xFF] |= quint16(1u << (8 * m + s));
        }
        return t;
    }();
    return table;
}

quint32 rotl1(quint32 v)
{
    return (v << 1) | (v >> 31);
}

} // namespace

void setParallelUnpacking(bool on)
{
    parallelUnpacking() = on;
}

// ---- one libbz2 stream, as a pipe is read ----

class Bz2Reader::Stream {
public:
    explicit Stream(QIODevice* in) : m_in(in) { init(); }
    ~Stream()
    {
        if (m_started)
            BZ2_bzDecompressEnd(&m_stream);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // As Bz2Reader::read; `error` gets the reason of a failure.
    qint64 read(char* data, qint64 size, QString* error)
    {
        const qint64 n = readSome(data, size);
        if (!m_error.isEmpty()) {
            *error = m_error;
            return -1;
        }
        return n;
    }

private:
    void init()
    {
        m_stream = bz_stream{};
        useOwnMemory(m_stream);
        m_started = BZ2_bzDecompressInit(&m_stream, 0, 0) == BZ_OK;
        if (!m_started)
            m_error = QStringLiteral("bzip2 init failed");
    }
    qint64 readSome(char* data, qint64 size)
    {
        if (!m_started || !m_error.isEmpty())
            return -1;
        const auto room = unsigned(std::min<qint64>(size, 1 << 30));
        m_stream.next_out = data;
        m_stream.avail_out = room;
        while (m_stream.avail_out == room) {
            if (m_stream.avail_in == 0) {
                const qint64 got = m_in->read(m_input.data(), qint64(m_input.size()));
                if (got < 0) {
                    m_error = m_in->errorString();
                    return -1;
                }
                if (got == 0) {
                    if (!m_ended)
                        m_error = truncated();
                    return 0;
                }
                m_stream.next_in = m_input.data();
                m_stream.avail_in = unsigned(got);
            }
            if (m_ended) {
                // Concatenated streams read as one.
                char* next = m_stream.next_in;
                const unsigned left = m_stream.avail_in;
                BZ2_bzDecompressEnd(&m_stream);
                init();
                if (!m_started)
                    return -1;
                m_stream.next_in = next;
                m_stream.avail_in = left;
                m_stream.next_out = data;
                m_stream.avail_out = room;
                m_ended = false;
            }
            const int rc = BZ2_bzDecompress(&m_stream);
            if (rc == BZ_STREAM_END) {
                m_ended = true;
                break;
            }
            if (rc != BZ_OK) {
                m_error = damaged(rc);
                return -1;
            }
        }
        return room - m_stream.avail_out;
    }

    QIODevice* m_in;
    bz_stream m_stream{};
    std::array<char, 256 * 1024> m_input{};
    bool m_started = false;
    bool m_ended = false;
    QString m_error;
};

// ---- blocks ----

// The bits from one marker to the next: a block, or a stream's end and what follows it.
struct Bz2Reader::Segment {
    qint64 start = 0;          // bit offset of its marker in the data
    qint64 bits = 0;
    bool endMarker = false;
    bool first = false;        // a stream's first marker, right after its header
    bool last = false;         // the data ended before another marker
    bool overlong = false;     // longer than any block: its bits were not kept
    int level = 9;
    // "BZhN", its bits; a block's followed by an end marker that repeats its CRC, which
    // makes a whole one-block stream.
    QByteArray data;
    quint32 crc = 0;           // stored: a block's CRC, or a stream's combined CRC

    enum class State { Idle, Queued, Running, Done, Dropped };
    std::mutex mutex;
    std::condition_variable ready;
    State state = State::Idle;
    bool permit = false;
    int rc = BZ_OK;
    bool large = false;        // decoded and checked, but too large to hold
    char* out = nullptr;       // the decoded bytes, in pages of their own
    qint64 outSize = 0;

    Segment() = default;
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
    ~Segment()
    {
        if (out)
            givePages(out);
    }

    // Keeps the decoded bytes of a block that fits kHeld; a larger one is only checked.
    void decode()
    {
        int code = BZ_DATA_ERROR;
        char* pages = nullptr;
        qint64 size = 0;
        bool tooLarge = false;
        if (!overlong && !endMarker) {
            bz_stream z{};
            useOwnMemory(z);
            code = BZ2_bzDecompressInit(&z, 0, 0);
            if (code == BZ_OK) {
                pages = takePages(size_t(kHeld));
                if (!pages)
                    code = BZ_MEM_ERROR;
                z.next_in = const_cast<char*>(data.constData());
                z.avail_in = unsigned(data.size());
                while (code == BZ_OK) {
                    z.next_out = pages + (tooLarge ? 0 : size);
                    z.avail_out = unsigned(tooLarge ? kHeld : kHeld - size);
                    const unsigned room = z.avail_out;
                    code = BZ2_bzDecompress(&z);
                    if (!tooLarge)
                        size += room - z.avail_out;
                    if (code == BZ_STREAM_END) {
                        code = BZ_OK;
                        break;
                    }
                    if (code != BZ_OK)
                        break;
                    if (z.avail_out == 0)
                        tooLarge = true;   // decodes on over the same pages, to check it
                    else if (z.avail_in == 0)
                        code = BZ_UNEXPECTED_EOF;
                }
                BZ2_bzDecompressEnd(&z);
            }
        }
        if ((code != BZ_OK || tooLarge) && pages) {
            givePages(pages);
            pages = nullptr;
            size = 0;
        }
        std::lock_guard lock(mutex);
        rc = code;
        large = tooLarge;
        out = pages;
        outSize = size;
        state = State::Done;
        ready.notify_all();
    }

    bool idle()
    {
        std::lock_guard lock(mutex);
        return state == State::Idle;
    }

    // Claims a queued decode for the calling thread.
    bool claim()
    {
        std::lock_guard lock(mutex);
        if (state != State::Queued && state != State::Idle)
            return false;
        state = State::Running;
        return true;
    }

    void wait(bool lent)
    {
        std::unique_lock lock(mutex);
        if (state == State::Done || state == State::Dropped || state == State::Idle)
            return;
        lock.unlock();
        waitLendingSlot(lent, [this] {
            std::unique_lock inner(mutex);
            ready.wait(inner, [this] { return state == State::Done; });
        });
    }
};

// A block whose output did not fit kHeld, decoded again as the reader takes it.
struct Bz2Reader::Inline {
    bz_stream z{};
    bool started = false;
    bool ended = false;
    ~Inline()
    {
        if (started)
            BZ2_bzDecompressEnd(&z);
    }
};

Bz2Reader::Bz2Reader(QIODevice* in) : m_in(in)
{
    if (!parallelUnpacking() || in->isSequential())
        m_stream = std::make_unique<Stream>(in);
}

Bz2Reader::~Bz2Reader()
{
    m_inline.reset();
    m_current.reset();
    dropAll();
    if (m_lentSlot)
        workPool().reserveThread();
}

bool Bz2Reader::readExact(char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = read(data + done, size - done);
        if (n <= 0) {
            if (m_error.isEmpty())
                m_error = truncated();
            return false;
        }
        done += n;
    }
    return true;
}

bool Bz2Reader::skip(qint64 size)
{
    char buffer[16384];
    while (size > 0) {
        const qint64 n = std::min<qint64>(size, sizeof buffer);
        if (!readExact(buffer, n))
            return false;
        size -= n;
    }
    return true;
}

qint64 Bz2Reader::read(char* data, qint64 size)
{
    if (!m_error.isEmpty())
        return -1;
    if (size <= 0)
        return 0;
    if (!m_stream) {
        const qint64 n = readBlocks(data, size);
        if (n != 0 || !m_error.isEmpty() || !m_stream)
            return n;
    }
    return m_stream->read(data, size, &m_error);
}

// Output of the blocks in order; 0 at the end or when one libbz2 stream takes over.
qint64 Bz2Reader::readBlocks(char* data, qint64 size)
{
    for (;;) {
        if (m_inline && !m_inline->ended) {
            const auto room = unsigned(std::min<qint64>(size, 1 << 30));
            m_inline->z.next_out = data;
            m_inline->z.avail_out = room;
            int rc = BZ_OK;
            while (m_inline->z.avail_out == room && rc == BZ_OK) {
                rc = BZ2_bzDecompress(&m_inline->z);
                if (rc == BZ_OK && m_inline->z.avail_out == room && m_inline->z.avail_in == 0)
                    rc = BZ_UNEXPECTED_EOF;
            }
            if (rc != BZ_OK && rc != BZ_STREAM_END) {
                fail(damaged(rc));
                return -1;
            }
            m_inline->ended = rc == BZ_STREAM_END;
            if (room > m_inline->z.avail_out) {
                m_streamOut += room - m_inline->z.avail_out;
                return room - m_inline->z.avail_out;
            }
        }
        if (m_inline) {
            m_inline.reset();
            m_current.reset();
        } else if (m_current) {
            if (m_at < m_current->outSize) {
                const qint64 n = std::min(size, m_current->outSize - m_at);
                std::memcpy(data, m_current->out + m_at, size_t(n));
                m_at += n;
                m_streamOut += n;
                return n;
            }
            m_current.reset();
        }
        if (m_finished || !nextBlock())
            return m_error.isEmpty() ? 0 : -1;
    }
}

// Takes the next block in turn into m_current, checking stream starts and ends on the way.
// False at the data's end, at a failure, or when one libbz2 stream takes over.
bool Bz2Reader::nextBlock()
{
    for (;;) {
        pump(2);
        if (!m_error.isEmpty())
            return false;
        if (!m_inStream) {
            // A stream starts here: its header, then at once a marker.
            const SegmentPtr front = m_queue.empty() ? nullptr : m_queue.front();
            if (!front || !front->first || front->start != m_streamAt * 8 + 32)
                return fallBack(m_streamAt, 0);
            m_inStream = true;
            m_streamStart = m_streamAt;
            m_streamOut = 0;
            m_combined = 0;
        }
        if (m_queue.empty())
            return fail(truncated());
        const SegmentPtr front = m_queue.front();
        if (front->endMarker) {
            if (!endStream())
                return false;
            continue;
        }
        if (front->idle()) {
            // No permit was free: decoded here, or handed on once one is.
            if (!(onWorkPool() && !m_lentSlot)) {
                waitLendingSlot(m_lentSlot, [] { blockBudget().acquire(); });
                front->permit = true;
                ++m_held;
                {
                    std::lock_guard lock(front->mutex);
                    front->state = Segment::State::Queued;
                }
                workPool().start([front] { if (front->claim()) front->decode(); }, kDecodePriority);
            } else if (front->claim()) {
                front->decode();
            }
        } else if (onWorkPool() && !m_lentSlot && front->claim()) {
            front->decode();   // not started yet: this thread's own slot does it
        }
        front->wait(m_lentSlot);
        if (front->rc != BZ_OK && !joinFront())
            return m_error.isEmpty() ? fallBack(m_streamStart, m_streamOut) : false;
        decoded(m_queue.front());
        return m_error.isEmpty();
    }
}

// The front block decoded and checked: it becomes the one read.
void Bz2Reader::decoded(SegmentPtr segment)
{
    m_queue.pop_front();
    if (segment->permit) {
        blockBudget().release();
        segment->permit = false;
        --m_held;
    }
    m_combined = rotl1(m_combined) ^ segment->crc;
    m_current = segment;
    m_at = 0;
    if (segment->large) {
        m_inline = std::make_unique<Inline>();
        useOwnMemory(m_inline->z);
        if (BZ2_bzDecompressInit(&m_inline->z, 0, 0) != BZ_OK) {
            m_inline.reset();
            fail(QStringLiteral("bzip2 init failed"));
            return;
        }
        m_inline->started = true;
        m_inline->z.next_in = const_cast<char*>(segment->data.constData());
        m_inline->z.avail_in = unsigned(segment->data.size());
    }
}

// The front block failed: a marker inside a block's data may have cut it short. It is joined
// with the segments after it until it decodes; false when that does not help.
bool Bz2Reader::joinFront()
{
    for (int joins = 0; joins < kMaxJoins; ++joins) {
        const SegmentPtr front = m_queue.front();
        if (front->last)
            return false;
        pump(2);
        if (!m_error.isEmpty() || m_queue.size() < 2)
            return false;
        const SegmentPtr next = m_queue.at(1);
        auto joined = std::make_shared<Segment>();
        joined->start = front->start;
        joined->bits = front->bits + next->bits;
        joined->first = front->first;
        joined->last = next->last;
        joined->level = front->level;
        joined->crc = front->crc;
        if (front->overlong || next->overlong || joined->bits > maxBlockBits(front->level))
            return false;
        BitSink sink;
        sink.bytes.reserve(qsizetype((joined->bits + 7) / 8 + 32));
        sink.putBytes(front->data.constData(), 4);
        for (const SegmentPtr& part : {front, next})
            sink.putBitRange(reinterpret_cast<const uchar*>(part->data.constData()), 32, part->bits);
        sink.putBits(kEndMagic, 48);
        sink.putBits(joined->crc, 32);
        sink.padToByte();
        joined->data = std::move(sink.bytes);
        drop(front);
        drop(next);
        m_queue.pop_front();
        m_queue.pop_front();
        m_queue.push_front(joined);
        joined->claim();
        joined->decode();
        if (joined->rc == BZ_OK)
            return true;
    }
    return false;
}

// The front is a stream's end marker: the combined CRC must match, and the data must end or
// the next stream start right after it.
bool Bz2Reader::endStream()
{
    const SegmentPtr end = m_queue.front();
    if (end->bits < kEndBits || end->crc != m_combined)
        return fail(damaged(BZ_DATA_ERROR));
    m_queue.pop_front();
    m_inStream = false;
    m_streamAt = (end->start + kEndBits + 7) / 8;
    if (end->last && end->start + end->bits == m_streamAt * 8) {
        m_finished = true;
        return false;
    }
    return true;   // the next stream's start is checked as the front
}

// Reads on until `want` segments are formed (or the data ends) and as far ahead as the
// budget lets blocks be handed to the pool, with at most two more waiting for a permit.
void Bz2Reader::pump(size_t want)
{
    for (;;) {
        submitReady();
        const size_t waiting = m_queue.size() - size_t(m_held);
        const bool more = m_queue.size() < want
                          || (waiting < 2 && m_queue.size() < size_t(window()) && blockBudget().available() > 0);
        if (!more || m_eof || !m_error.isEmpty())
            return;
        if (!fetch())
            return;
    }
}

// Hands formed blocks to the pool in order while permits are free.
void Bz2Reader::submitReady()
{
    for (const SegmentPtr& segment : m_queue) {
        if (segment->endMarker || segment->overlong || !segment->idle())
            continue;
        if (!blockBudget().tryAcquire())
            return;
        segment->permit = true;
        {
            std::lock_guard lock(segment->mutex);
            segment->state = Segment::State::Queued;
        }
        ++m_held;
        // Once its blocks go out several at a time, a job's own thread only reads, copies and
        // writes: its slot goes to the decoders until the reader is done.
        if (m_held > 1 && !m_lentSlot && onWorkPool()) {
            workPool().releaseThread();
            m_lentSlot = true;
        }
        workPool().start([segment] { if (segment->claim()) segment->decode(); }, kDecodePriority);
    }
}

bool Bz2Reader::fetch()
{
    trim();
    const qsizetype at = m_raw.size();
    m_raw.resize(at + kInput);
    const qint64 got = m_in->read(m_raw.data() + at, kInput);
    m_raw.resize(at + std::max<qint64>(got, 0));
    if (got < 0)
        return fail(m_in->errorString());
    const qint64 end = m_rawBase + m_raw.size();
    scan(end);
    if (got == 0) {
        m_eof = true;
        if (m_open >= 0)
            closeOpen(end * 8, true);
        m_open = -1;
    }
    return true;
}

// Finds the markers whose last bit lies in bytes m_scan..end-1.
void Bz2Reader::scan(qint64 end)
{
    const auto& table = markerBytes();
    constexpr quint64 kMask = (quint64(1) << 48) - 1;
    const auto* raw = reinterpret_cast<const uchar*>(m_raw.constData());
    for (qint64 j = std::max<qint64>(m_scan, 5); j < end; ++j) {
        const quint16 hits = table[raw[j - 3 - m_rawBase]];
        if (!hits)
            continue;
        quint64 bits = 0;
        for (qint64 k = j - 7; k <= j; ++k)
            bits = (bits << 8) | (k >= m_rawBase ? raw[k - m_rawBase] : 0);
        for (int s = 7; s >= 0; --s) {
            for (int m = 0; m < 2; ++m) {
                if ((hits & (1u << (8 * m + s))) && ((bits >> s) & kMask) == (m ? kEndMagic : kBlockMagic)) {
                    const qint64 bit = 8 * (j - 5) - s;
                    if (bit >= 0)
                        candidate(bit, m == 1);
                }
            }
        }
    }
    m_scan = std::max(m_scan, end);
}

void Bz2Reader::candidate(qint64 bit, bool endMarker)
{
    if (m_open >= 0)
        closeOpen(bit, false);
    m_open = bit;
    m_openEnd = endMarker;
    m_openCrcKnown = false;
    // A stream's header "BZh1".."BZh9" right before it sets the level of what follows.
    m_openFirst = false;
    if (bit % 8 == 0 && bit / 8 - 4 >= m_rawBase) {
        const qint64 at = bit / 8 - 4;
        const uchar digit = rawByte(at + 3);
        if (rawByte(at) == 'B' && rawByte(at + 1) == 'Z' && rawByte(at + 2) == 'h' && digit >= '1' && digit <= '9') {
            m_scanLevel = digit - '0';
            m_openFirst = true;
        }
    }
    m_openLevel = m_scanLevel;
}

void Bz2Reader::closeOpen(qint64 endBit, bool last)
{
    auto segment = std::make_shared<Segment>();
    segment->start = m_open;
    segment->bits = endBit - m_open;
    segment->endMarker = m_openEnd;
    segment->first = m_openFirst;
    segment->last = last;
    segment->level = m_openLevel;
    segment->overlong = segment->bits > maxBlockBits(segment->level) || m_open / 8 < m_rawBase;
    if (segment->endMarker) {
        noteEndCrc(endBit);
        segment->crc = m_openCrc;
    }
    if (!segment->overlong) {
        BitSink sink;
        sink.bytes.reserve(qsizetype(segment->bits / 8 + 32));
        const char header[] = {'B', 'Z', 'h', char('0' + segment->level)};
        sink.putBytes(header, 4);
        const auto* raw = reinterpret_cast<const uchar*>(m_raw.constData());
        sink.putBitRange(raw, m_open - m_rawBase * 8, segment->bits);
        if (!segment->endMarker && segment->bits >= kEndBits) {
            segment->crc = quint32(readBits(raw, m_open - m_rawBase * 8 + 48, 32));
            sink.putBits(kEndMagic, 48);
            sink.putBits(segment->crc, 32);
        }
        sink.padToByte();
        segment->data = std::move(sink.bytes);
    }
    m_queue.push_back(std::move(segment));
}

// Drops bytes no segment still needs; an open segment longer than any block stops holding
// them (it will fail as overlong).
void Bz2Reader::trim()
{
    if (m_open >= 0 && m_openEnd)
        noteEndCrc(m_scan * 8);
    qint64 keep = m_scan - 16;
    if (m_open >= 0 && m_scan * 8 - m_open <= maxBlockBits(m_openLevel) + 8 * 16)
        keep = std::min(keep, m_open / 8);
    const qint64 drop = keep - m_rawBase;
    if (drop >= kInput) {
        m_raw.remove(0, qsizetype(drop));
        m_rawBase += drop;
    }
}

// An end marker's combined CRC, once its bits are at hand (and up to `endBit`).
void Bz2Reader::noteEndCrc(qint64 endBit)
{
    if (m_openCrcKnown || m_open / 8 < m_rawBase || m_open + kEndBits > std::min(endBit, (m_rawBase + m_raw.size()) * 8))
        return;
    m_openCrc = quint32(readBits(reinterpret_cast<const uchar*>(m_raw.constData()), m_open - m_rawBase * 8 + 48, 32));
    m_openCrcKnown = true;
}

void Bz2Reader::drop(const SegmentPtr& segment)
{
    {
        std::unique_lock lock(segment->mutex);
        if (segment->state == Segment::State::Queued || segment->state == Segment::State::Idle)
            segment->state = Segment::State::Dropped;
    }
    segment->wait(m_lentSlot);
    if (segment->permit) {
        blockBudget().release();
        segment->permit = false;
        --m_held;
    }
}

void Bz2Reader::dropAll()
{
    for (const SegmentPtr& segment : m_queue)
        drop(segment);
    m_queue.clear();
}

// One libbz2 stream decodes the rest, from the stream start at `byte`, passing over the
// `skip` bytes of that stream already read.
bool Bz2Reader::fallBack(qint64 byte, qint64 skip)
{
    m_inline.reset();
    m_current.reset();
    dropAll();
    if (m_lentSlot) {
        workPool().reserveThread();
        m_lentSlot = false;
    }
    m_raw = QByteArray();
    if (!m_in->seek(byte))
        return fail(m_in->errorString());
    m_stream = std::make_unique<Stream>(m_in);
    std::array<char, 65536> scratch;
    while (skip > 0) {
        const qint64 n = m_stream->read(scratch.data(), std::min<qint64>(skip, qint64(scratch.size())), &m_error);
        if (n <= 0)
            return fail(truncated());
        skip -= n;
    }
    return false;
}

bool Bz2Reader::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

} // namespace zorvu::archive
