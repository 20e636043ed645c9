#include "core/archive/bz2_encoder.h"

#include "core/archive/bz2_blocks.h"
#include "core/archive/bz2_memory.h"

#include <divsufsort.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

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

constexpr std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

inline quint32 crcStep(quint32 crc, uchar byte)
{
    return (crc << 8) ^ kCrcTable[(crc >> 24) ^ byte];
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

// Where the least cyclic rotation starts: two candidates advance past each other's losing
// stretch, so the whole search is linear.
int leastRotation(const uchar* s, int n)
{
    int i = 0;
    int j = 1;
    int k = 0;
    while (i < n && j < n && k < n) {
        const int a = i + k < n ? i + k : i + k - n;
        const int b = j + k < n ? j + k : j + k - n;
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
    const int shift = leastRotation(data, n);
    std::rotate(data, data + shift, data + n);
    const int p = rootLength(data, n);
    if (p == 1)
        sa[0] = 0;
    else if (divsufsort(data, sa, p) != 0)
        return -1;
    const int start = (n - shift) % n % p;
    int rank = 0;
    while (sa[rank] != start)
        ++rank;
    // Byte r lies in entry r / 4, which is read by then.
    auto* last = reinterpret_cast<uchar*>(sa);
    for (int r = 0; r < p; ++r) {
        const int at = sa[r];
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
    uchar order[256];
    for (int i = 0; i < inUse; ++i)
        order[i] = uchar(i);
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
    for (int i = 0; i < n; ++i) {
        const uchar s = rankOf[last[i]];
        if (order[0] == s) {
            ++zeros;
            continue;
        }
        if (zeros > 0)
            putZeros();
        uchar moved = order[0];
        order[0] = s;
        int j = 1;
        for (;; ++j) {
            const uchar here = order[j];
            order[j] = moved;
            if (here == s)
                break;
            moved = here;
        }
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
    quint32 crc = 0xFFFFFFFFu;
    int previous = -1;
    int same = 0;
    for (int i = 0; i < size;) {
        const uchar b = block[i++];
        crc = crcStep(crc, b);
        if (b != previous) {
            previous = b;
            same = 1;
        } else if (++same == 4) {
            // A count of further copies follows four equal bytes.
            for (int extra = i < size ? block[i++] : 0; extra > 0; --extra)
                crc = crcStep(crc, b);
            previous = -1;
            same = 0;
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
