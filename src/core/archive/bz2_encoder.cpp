#include "core/archive/bz2_encoder.h"

#include "core/archive/bz2_blocks.h"
#include "core/archive/bz2_memory.h"

#include <QtEndian>

#include <divsufsort.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvu::archive::bz2enc {

namespace {

constexpr int kMaxTables = 6;
constexpr int kMaxAlphabet = 258;   // two run symbols, up to 255 move-to-front ranks, the end
constexpr int kGroup = 50;          // symbols coded with one table
constexpr int kMaxCodeBits = 17;    // as bzip2 writes them; readers accept up to 20
constexpr int kTablePasses = 4;
constexpr int kRunA = 0;
constexpr int kRunB = 1;
// The suffix array; once it has served, the last column and the move-to-front symbols.
constexpr size_t kWorkspaceBytes = size_t(kBlockCapacity) * sizeof(saidx_t);

// Slice-by-8: table k holds the CRC of a byte followed by k zero bytes, so eight bytes take
// eight independent lookups instead of a chain of eight.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

constexpr CrcTables makeEncoderCrcTables()
{
    CrcTables tables{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        tables[0][i] = c;
    }
    for (int k = 1; k < 8; ++k) {
        for (quint32 i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
    }
    return tables;
}

constexpr CrcTables kEncoderCrc = makeEncoderCrcTables();

quint32 crcOfBytes(quint32 crc, const uchar* p, qsizetype n)
{
    const auto& t = kEncoderCrc;
    for (; n >= 8; n -= 8, p += 8) {
        const quint32 c = crc ^ qFromBigEndian<quint32>(p);
        crc = t[7][c >> 24] ^ t[6][(c >> 16) & 0xFF] ^ t[5][(c >> 8) & 0xFF] ^ t[4][c & 0xFF] ^ t[3][p[4]]
            ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n)
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p++];
    return crc;
}

// Eight bytes from `p`, the first in the low bits: the lowest set byte of a difference is
// then the first position that differs.
inline quint64 loadLowFirst(const uchar* p)
{
    return qFromLittleEndian<quint64>(p);
}

// 0x80 in each byte of `v` that is zero, nothing elsewhere (no borrow from lower bytes).
inline quint64 zeroByteMask(quint64 v)
{
    constexpr quint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((v & low7) + low7) | v | low7);
}

// Where the first four equal bytes at or after `i` start, or `size`.
int runOfFourFrom(const uchar* b, int i, int size)
{
    for (; i + 9 <= size; i += 6) {
        const quint64 equal = zeroByteMask(loadLowFirst(b + i) ^ loadLowFirst(b + i + 1));
        // Byte k: b[i+k] .. b[i+k+3] are equal (only k <= 5 can be set).
        const quint64 four = equal & (equal >> 8) & (equal >> 16);
        if (four)
            return i + std::countr_zero(four) / 8;
    }
    for (; i + 3 < size; ++i) {
        if (b[i] == b[i + 1] && b[i] == b[i + 2] && b[i] == b[i + 3])
            return i;
    }
    return size;
}

inline uchar* putRun(uchar* out, uchar byte, int length)
{
    if (length < 4) {
        for (int i = 0; i < length; ++i)
            *out++ = byte;
        return out;
    }
    out[0] = out[1] = out[2] = out[3] = byte;
    out[4] = uchar(length - 4);
    return out + 5;
}

// The first position from `from` on whose byte is at most `c`, or `n`.
int nextAtMost(const uchar* s, int from, int n, uchar c)
{
    int p = from;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(char(c));
    for (; p + 16 <= n; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const int atMost = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
        if (atMost)
            return p + std::countr_zero(unsigned(atMost));
    }
#endif
    for (; p < n; ++p) {
        if (s[p] <= c)
            return p;
    }
    return n;
}

// Where the least cyclic rotation starts: two candidates advance past each other's losing
// stretch, so the whole search is linear. `*periodic` tells whether another rotation equals
// it, which happens exactly when the block is a power of a shorter word.
int leastRotation(const uchar* s, int n, bool* periodic)
{
    int i = 0;
    int j = 1;
    int k = 0;
    while (i < n && j < n && k < n) {
        if (k == 0 && s[i] != s[j]) {
            // The candidate whose first byte is larger loses at once, and so does every
            // later start whose first byte is larger than the other candidate's.
            int& loser = s[i] > s[j] ? i : j;
            loser = nextAtMost(s, loser + 1, n, s[&loser == &i ? j : i]);
            if (i == j)
                ++j;
            continue;
        }
        int a = i + k < n ? i + k : i + k - n;
        int b = j + k < n ? j + k : j + k - n;
        if (n - k >= 8 && n - a >= 8 && n - b >= 8) {
            const quint64 differ = loadLowFirst(s + a) ^ loadLowFirst(s + b);
            if (differ == 0) {
                k += 8;
                continue;
            }
            const int same = std::countr_zero(differ) / 8;
            k += same;
            a += same;
            b += same;
        }
        if (s[a] == s[b]) {
            ++k;
            continue;
        }
        if (s[a] > s[b])
            i += k + 1;
        else
            j += k + 1;
        if (i == j)
            ++j;
        k = 0;
    }
    *periodic = k >= n;
    return std::min(i, j);
}

// The length of the word whose repetitions make up `w`, a least rotation: w itself unless
// it is a power of a shorter word.
int rootLength(const uchar* w, int n)
{
    int k = 0;
    for (int j = 1; j < n; ++j)
        k = w[k] == w[j] ? k + 1 : 0;   // w[k] > w[j] cannot happen in a least rotation
    const int p = n - k;
    return n % p == 0 ? p : n;
}

// Sorts the cyclic rotations of `data` and leaves their last column in the first `n` bytes
// of `sa` (kBlockCapacity entries), whose entries it reads before it overwrites them.
// Returns the rank of the rotation that starts at 0, or -1.
//
// Rotated to its least rotation, a block that is not a power of a shorter word is a Lyndon
// word, whose suffixes sort in the same order as its rotations: one suffix sort gives the
// cyclic order the format asks for. A power of a shorter word has each of that word's
// rotations n/p times over, side by side.
int lastColumn(uchar* data, int n, saidx_t* sa)
{
    bool periodic = false;
    const int shift = leastRotation(data, n, &periodic);
    if (shift > 0) {
        // Through the suffix array's room, free until the sort: three block copies instead
        // of a swap per byte.
        auto* spare = reinterpret_cast<uchar*>(sa);
        std::memcpy(spare, data, size_t(shift));
        std::memmove(data, data + shift, size_t(n - shift));
        std::memcpy(data + n - shift, spare, size_t(shift));
    }
    const int p = periodic ? rootLength(data, n) : n;
    if (p == 1)
        sa[0] = 0;
    else if (divsufsort(data, sa, p) != 0)
        return -1;
    const int start = (n - shift) % n % p;
    int rank = -1;
    // Byte r lies in entry r / 4, which is read by then.
    auto* last = reinterpret_cast<uchar*>(sa);
    for (int r = 0; r < p; ++r) {
        const int at = sa[r];
        if (at == start)
            rank = r;
        last[r] = data[at == 0 ? p - 1 : at - 1];
    }
    const int copies = n / p;
    if (copies > 1) {
        for (int r = p - 1; r >= 0; --r)
            std::memset(last + qsizetype(r) * copies, last[r], size_t(copies));
    }
    return rank * copies;
}

// Move-to-front over the symbols in use, zero ranks as runs written in bijective base 2
// with RUNA and RUNB, then the end symbol. Returns how many symbols it wrote.
int moveToFront(const uchar* last, int n, const uchar* rankOf, int inUse, quint16* out, quint32* freq)
{
    // Past the symbols in use, entries that match none of them, and room for a 16-byte
    // load anywhere in the first 256.
    alignas(16) uchar order[256 + 16];
    for (int i = 0; i < 256 + 16; ++i)
        order[i] = uchar(i < inUse ? i : 255);
    int written = 0;
    int zeros = 0;
    const auto putZeros = [&] {
        for (int z = zeros - 1;; z = (z - 2) >> 1) {
            const int digit = z & 1 ? kRunB : kRunA;
            out[written++] = quint16(digit);
            ++freq[digit];
            if (z < 2)
                break;
        }
        zeros = 0;
    };
#if defined(__SSE2__)
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#endif
    for (int i = 0; i < n; ++i) {
        const uchar s = rankOf[last[i]];
        if (order[0] == s) {
            ++zeros;
            continue;
        }
        if (zeros > 0)
            putZeros();
        int j = 0;
#if defined(__SSE2__)
        // Most ranks are small: the search and the shift of the first 16 entries take no
        // branch per entry.
        const __m128i key = _mm_set1_epi8(char(s));
        const __m128i head = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
        const int hit = _mm_movemask_epi8(_mm_cmpeq_epi8(head, key));
        if (hit) {
            j = std::countr_zero(unsigned(hit));
            const __m128i moved = _mm_slli_si128(head, 1);
            const __m128i stays = _mm_cmpgt_epi8(lanes, _mm_set1_epi8(char(j)));
            const __m128i front = _mm_or_si128(_mm_and_si128(stays, head), _mm_andnot_si128(stays, moved));
            _mm_store_si128(reinterpret_cast<__m128i*>(order), _mm_or_si128(front, _mm_cvtsi32_si128(s)));
        } else {
            for (j = 16;; j += 16) {
                const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(order + j));
                const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(part, key));
                if (found) {
                    j += std::countr_zero(unsigned(found));
                    break;
                }
            }
            std::memmove(order + 1, order, size_t(j));
            order[0] = s;
        }
#else
        while (order[j] != s)
            ++j;
        std::memmove(order + 1, order, size_t(j));
        order[0] = s;
#endif
        out[written++] = quint16(j + 1);
        ++freq[j + 1];
    }
    if (zeros > 0)
        putZeros();
    out[written++] = quint16(inUse + 1);
    ++freq[inUse + 1];
    return written;
}

// Huffman code lengths of at most kMaxCodeBits for every symbol, unused ones too (the
// format gives each a code). Too long a code flattens the weights and builds again.
void codeLengths(const quint32* freq, int count, uchar* lengths)
{
    std::array<quint64, kMaxAlphabet> weight{};
    for (int i = 0; i < count; ++i)
        weight[i] = std::max<quint32>(freq[i], 1);
    std::array<int, kMaxAlphabet> order{};
    std::array<quint64, 2 * kMaxAlphabet> nodeWeight{};
    std::array<int, 2 * kMaxAlphabet> parent{};
    std::array<int, 2 * kMaxAlphabet> depth{};
    for (;;) {
        std::iota(order.begin(), order.begin() + count, 0);
        std::stable_sort(order.begin(), order.begin() + count, [&](int a, int b) { return weight[a] < weight[b]; });
        for (int i = 0; i < count; ++i)
            nodeWeight[i] = weight[order[i]];
        // Leaves in weight order and inner nodes as made (also in weight order): the two
        // lightest are always at the heads of the two queues.
        int leaf = 0;
        int inner = count;
        const int nodes = 2 * count - 1;
        const auto lightest = [&](int made) {
            if (leaf < count && (inner >= made || nodeWeight[leaf] <= nodeWeight[inner]))
                return leaf++;
            return inner++;
        };
        for (int made = count; made < nodes; ++made) {
            const int a = lightest(made);
            const int b = lightest(made);
            nodeWeight[made] = nodeWeight[a] + nodeWeight[b];
            parent[a] = parent[b] = made;
        }
        depth[nodes - 1] = 0;
        int longest = 0;
        for (int k = nodes - 2; k >= 0; --k) {
            depth[k] = depth[parent[k]] + 1;
            longest = std::max(longest, depth[k]);
        }
        if (longest <= kMaxCodeBits) {
            for (int i = 0; i < count; ++i)
                lengths[order[i]] = uchar(depth[i]);
            return;
        }
        for (int i = 0; i < count; ++i)
            weight[i] = 1 + weight[i] / 2;
    }
}

int tableCount(int symbols)
{
    return symbols < 200 ? 2 : symbols < 600 ? 3 : symbols < 1200 ? 4 : symbols < 2400 ? 5 : 6;
}

// Picks for each group of kGroup symbols the table that codes it shortest; `freq` (when
// given) gets each table's symbol counts over the groups it was picked for. The lengths of
// the six tables are added side by side as 16-bit lanes of two 64-bit words: a group costs
// at most 50 * 17 bits.
void pickTables(const quint16* symbols, int count, const uchar (*lengths)[kMaxAlphabet], int tables, int alphabet,
                uchar* selectors, quint32 (*freq)[kMaxAlphabet])
{
    std::array<quint64, kMaxAlphabet> low{};
    std::array<quint64, kMaxAlphabet> high{};
    for (int v = 0; v < alphabet; ++v) {
        for (int t = 0; t < tables; ++t) {
            const quint64 lane = quint64(lengths[t][v]) << (16 * (t % 4));
            (t < 4 ? low : high)[v] |= lane;
        }
    }
    for (int g = 0, from = 0; from < count; ++g, from += kGroup) {
        const int to = std::min(from + kGroup, count);
        quint64 a = 0;
        quint64 b = 0;
        for (int i = from; i < to; ++i) {
            a += low[symbols[i]];
            b += high[symbols[i]];
        }
        int best = 0;
        quint32 bestCost = quint32(a & 0xFFFF);
        for (int t = 1; t < tables; ++t) {
            const quint32 cost = quint32(((t < 4 ? a : b) >> (16 * (t % 4))) & 0xFFFF);
            if (cost < bestCost) {
                bestCost = cost;
                best = t;
            }
        }
        selectors[g] = uchar(best);
        if (freq) {
            for (int i = from; i < to; ++i)
                ++freq[best][symbols[i]];
        }
    }
}

// Bits most significant first, written out 32 at a time.
class BitOut {
public:
    explicit BitOut(uchar* out) : m_out(out) {}

    void put(quint32 value, int bits)   // bits <= 24
    {
        m_acc = (m_acc << bits) | value;
        m_pending += bits;
        m_total += bits;
        if (m_pending >= 32) {
            m_pending -= 32;
            const auto word = quint32(m_acc >> m_pending);
            m_out[0] = uchar(word >> 24);
            m_out[1] = uchar(word >> 16);
            m_out[2] = uchar(word >> 8);
            m_out[3] = uchar(word);
            m_out += 4;
        }
    }
    qint64 finish()
    {
        while (m_pending >= 8) {
            m_pending -= 8;
            *m_out++ = uchar(m_acc >> m_pending);
        }
        if (m_pending > 0)
            *m_out++ = uchar(m_acc << (8 - m_pending));
        m_pending = 0;
        return m_total;
    }

private:
    uchar* m_out;
    quint64 m_acc = 0;
    int m_pending = 0;
    qint64 m_total = 0;
};

struct Workspace {
    char* pages = takePages(kWorkspaceBytes);
    ~Workspace()
    {
        if (pages)
            givePages(pages);
    }
};

} // namespace

const uchar* RunLengthStage::feed(const uchar* p, const uchar* end, uchar* block, int* size)
{
    uchar* out = block + *size;
    uchar* const full = block + kBlockFill;
    int byte = m_byte;
    int length = m_length;
    while (p < end && out < full) {
        // Bytes unlike both neighbours are runs of one: they go out as they are, up to
        // eight at a time, until two equal ones meet.
        if (length == 1 && end - p >= 8 && full - out > 8) {
            const quint64 next = loadLowFirst(p);
            const quint64 here = (next << 8) | uchar(byte);   // each byte's predecessor
            const quint64 equal = zeroByteMask(here ^ next);
            const int unlike = equal ? std::countr_zero(equal) / 8 : 8;
            qToLittleEndian(here, out);
            out += unlike;
            p += unlike;
            if (unlike > 0)
                byte = p[-1];
            if (unlike == 8)
                continue;
        }
        const uchar c = *p++;
        if (c == byte && length < 255) {
            ++length;
            continue;
        }
        if (length > 0)
            out = putRun(out, uchar(byte), length);
        byte = c;
        length = 1;
    }
    m_byte = byte;
    m_length = length;
    *size = int(out - block);
    return p;
}

void RunLengthStage::close(uchar* block, int* size)
{
    if (m_length > 0)
        *size = int(putRun(block + *size, uchar(m_byte), m_length) - block);
    m_byte = -1;
    m_length = 0;
}

quint32 blockCrc(const uchar* block, int size)
{
    // Four equal bytes and a count of further copies stand for a run; everything between
    // runs is the original bytes.
    quint32 crc = 0xFFFFFFFFu;
    for (int from = 0; from < size;) {
        const int run = runOfFourFrom(block, from, size);
        const int upTo = std::min(run + 4, size);
        crc = crcOfBytes(crc, block + from, upTo - from);
        from = upTo;
        if (run < size && upTo < size) {
            uchar copies[255];
            const int extra = block[upTo];
            std::memset(copies, block[run], size_t(extra));
            crc = crcOfBytes(crc, copies, extra);
            from = upTo + 1;
        }
    }
    return ~crc;
}

bool transform(uchar* data, int size, uchar* last, int* origin)
{
    Workspace work;
    if (!work.pages || size < 1 || size > kBlockCapacity)
        return false;
    *origin = lastColumn(data, size, reinterpret_cast<saidx_t*>(work.pages));
    std::memcpy(last, work.pages, size_t(size));
    return *origin >= 0;
}

bool encodeBlock(uchar* buffer, int size, Coded* coded)
{
    if (size < 1 || size > kBlockCapacity)
        return false;
    coded->crc = blockCrc(buffer, size);
    bool used[256] = {};
    for (int i = 0; i < size; ++i)
        used[buffer[i]] = true;
    uchar rankOf[256] = {};
    int inUse = 0;
    for (int c = 0; c < 256; ++c) {
        if (used[c])
            rankOf[c] = uchar(inUse++);
    }

    const BlockWorkSlot slot;
    Workspace work;
    if (!work.pages)
        return false;
    const int origin = lastColumn(buffer, size, reinterpret_cast<saidx_t*>(work.pages));
    if (origin < 0)
        return false;
    // The symbols go after the last column, which they consume from the front.
    const auto* last = reinterpret_cast<const uchar*>(work.pages);
    auto* symbols = reinterpret_cast<quint16*>(work.pages + ((size + 1) & ~1));
    const int alphabet = inUse + 2;
    quint32 symbolFreq[kMaxAlphabet] = {};
    const int count = moveToFront(last, size, rankOf, inUse, symbols, symbolFreq);

    // Starting tables: each favours one stretch of the alphabet holding a like share of the
    // symbols; then rounds of picking tables per group and fitting each table to its groups.
    const int tables = tableCount(count);
    const int groups = (count + kGroup - 1) / kGroup;
    uchar lengths[kMaxTables][kMaxAlphabet] = {};
    int remaining = count;
    for (int t = 0, from = 0; t < tables; ++t) {
        const int share = remaining / (tables - t);
        int to = from;
        int taken = 0;
        while (to < alphabet && (taken < share || to == from || t == tables - 1))
            taken += int(symbolFreq[to++]);
        for (int v = 0; v < alphabet; ++v)
            lengths[t][v] = v >= from && v < to ? 0 : 15;
        remaining -= taken;
        from = to;
    }
    std::vector<uchar> selectors(size_t(groups), 0);
    for (int pass = 0; pass < kTablePasses; ++pass) {
        quint32 tableFreq[kMaxTables][kMaxAlphabet] = {};
        pickTables(symbols, count, lengths, tables, alphabet, selectors.data(), tableFreq);
        for (int t = 0; t < tables; ++t)
            codeLengths(tableFreq[t], alphabet, lengths[t]);
    }
    // The last fit moved the tables: each group takes the one now shortest for it.
    pickTables(symbols, count, lengths, tables, alphabet, selectors.data(), nullptr);

    quint32 codes[kMaxTables][kMaxAlphabet] = {};
    for (int t = 0; t < tables; ++t) {
        quint32 next = 0;
        for (int bits = 1; bits <= kMaxCodeBits; ++bits, next <<= 1) {
            for (int v = 0; v < alphabet; ++v) {
                if (lengths[t][v] == bits)
                    codes[t][v] = next++;
            }
        }
    }

    // The input has served: the coded block takes its place.
    BitOut out(buffer);
    out.put(quint32(kBlockMagic >> 24), 24);
    out.put(quint32(kBlockMagic & 0xFFFFFF), 24);
    out.put(coded->crc >> 16, 16);
    out.put(coded->crc & 0xFFFF, 16);
    out.put(0, 1);   // not randomised
    out.put(quint32(origin), 24);
    quint32 ranges = 0;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            if (used[r * 16 + c])
                ranges |= 0x8000u >> r;
        }
    }
    out.put(ranges, 16);
    for (int r = 0; r < 16; ++r) {
        if (!(ranges & (0x8000u >> r)))
            continue;
        quint32 bits = 0;
        for (int c = 0; c < 16; ++c) {
            if (used[r * 16 + c])
                bits |= 0x8000u >> c;
        }
        out.put(bits, 16);
    }
    out.put(quint32(tables), 3);
    out.put(quint32(groups), 15);
    uchar tableOrder[kMaxTables] = {0, 1, 2, 3, 4, 5};
    for (int g = 0; g < groups; ++g) {
        const uchar s = selectors[size_t(g)];
        int j = 0;
        while (tableOrder[j] != s)
            ++j;
        std::memmove(tableOrder + 1, tableOrder, size_t(j));
        tableOrder[0] = s;
        out.put((1u << (j + 1)) - 2, j + 1);   // j ones and a zero
    }
    for (int t = 0; t < tables; ++t) {
        int current = lengths[t][0];
        out.put(quint32(current), 5);
        for (int v = 0; v < alphabet; ++v) {
            for (; current < lengths[t][v]; ++current)
                out.put(2, 2);
            for (; current > lengths[t][v]; --current)
                out.put(3, 2);
            out.put(0, 1);
        }
    }
    for (int g = 0, from = 0; g < groups; ++g, from += kGroup) {
        const int t = selectors[size_t(g)];
        const int to = std::min(from + kGroup, count);
        for (int i = from; i < to; ++i)
            out.put(codes[t][symbols[i]], lengths[t][symbols[i]]);
    }
    coded->bits = out.finish();
    return true;
}

} // namespace zorvu::archive::bz2enc
