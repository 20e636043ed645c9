/*
 * Checks that archive::Bz2Reader turns bzip2 streams back into their input, with the same size and
 * SHA-1, in both parallel and single-stream modes. It also checks that damage is reported in both
 * modes after the same prefix, that tar archives made with bzip2 or lbzip2 unpack the same way,
 * and that memory stays bounded on input that expands a great deal. Input comes from text() and
 * runs(). Streams come from the system tools through tool(), from BlockBz2Writer through ours(),
 * or from the small encoder in encodeBlock() and crafted(), which hides a marker inside a valid
 * block. decode() sets the process-wide unpacking mode and reads a file in uneven pieces; decode()
 * and cleanup() both put parallel mode back afterwards.
 */
#include "core/archive/bz2_blocks.h"
#include "core/archive/bz2_reader.h"
#include "core/archive/tar_bz2.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <vector>

using namespace zorvu;

namespace {

// Text without runs of four equal bytes, so bzip2's first run-length stage leaves it alone,
// with some 40 distinct byte values.
QByteArray text(qint64 size, quint32 seed)
{
    // sizeof counts the terminating NUL, hence the - 1 below, so only the printable characters are
    // ever drawn.
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ\n=(),.";
    QRandomGenerator gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        char c = alphabet[gen.bounded(int(sizeof alphabet - 1))];
        // A fourth equal byte in a row is swapped for 'a', or for 'b' when it is 'a', so it always
        // differs from the three before it. For example, "xxx" followed by a drawn 'x' becomes
        // "xxxa".
        if (i >= 3 && c == out[i - 1] && c == out[i - 2] && c == out[i - 3])
            c = c == 'a' ? 'b' : 'a';
        out[i] = c;
    }
    return out;
}

// Runs of up to a few hundred equal bytes between text: blocks that expand as they decode.
QByteArray runs(qint64 size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out;
    out.reserve(size);
    // Each round adds 1 to 199 bytes of text, then a run of 1 to 599 copies of one random byte
    // (any of 256 values). The last round overshoots, and the truncate below trims the result to
    // exactly size.
    while (out.size() < size) {
        out += text(gen.bounded(1, 200), gen.generate());
        out += QByteArray(gen.bounded(1, 600), char(gen.bounded(256)));
    }
    out.truncate(size);
    return out;
}

bool saveFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first, so nested paths such as src/small/3.lua can be saved
    // directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Succeeds only if the file opened and every byte was written; a short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tool's output for `input` given on its standard input.
QByteArray tool(const QString& program, const QStringList& args, const QByteArray& input, int* code)
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    QByteArray out;
    // The whole input is written and the write channel closed before reading, so the tool sees end
    // of input. The loop runs until the process has exited and nothing is left unread, so output
    // that arrives just before exit is not lost.
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    // A crashed tool reports -1 through *code instead of an exit code.
    p.waitForFinished(-1);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return out;
}

QByteArray ours(const QByteArray& data)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive::BlockBz2Writer writer(&buffer);
    // A failure in write or finish yields an empty stream, which streams() rejects with its
    // non-empty check.
    if (!writer.write(data.constData(), data.size()) || !writer.finish())
        return {};
    return buffer.data();
}

// ---- a tiny bzip2 block encoder, to plant a marker inside a valid block ----

quint32 blockCrc(const QByteArray& data)
{
    // A table-driven, MSB-first CRC-32 with polynomial 0x04C11DB7, an all-ones start and a final
    // inversion. This is the per-block CRC that bzip2 block headers carry; the table is built
    // once, on first use.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    // Each byte is folded in at the top: the table is indexed by the CRC's high byte xor the input
    // byte.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data)
        crc = (crc << 8) ^ table[(crc >> 24) ^ uchar(c)];
    return ~crc;
}

// One block of `data` (no runs of four, a few kB): a plain code of equal lengths in table 0,
// which every selector picks, and in table 1, never used, code lengths whose delta coding
// spells `plant` (48 bits, when not 0) right after the table's first length.
void encodeBlock(archive::BitSink& out, const QByteArray& data, quint64 plant)
{
    const int n = int(data.size());
    std::vector<int> rotations(static_cast<size_t>(n));
    std::iota(rotations.begin(), rotations.end(), 0);
    // Burrows-Wheeler transform: all n rotations are sorted with a direct byte-by-byte compare.
    // This costs O(n² log n), which is workable only for pieces of a few kB.
    std::sort(rotations.begin(), rotations.end(), [&](int a, int b) {
        for (int k = 0; k < n; ++k) {
            const uchar x = uchar(data[(a + k) % n]);
            const uchar y = uchar(data[(b + k) % n]);
            if (x != y)
                return x < y;
        }
        return false;
    });
    // origPtr is the sorted row that holds the unrotated data; the decoder needs it to undo the
    // transform.
    const int origPtr = int(std::find(rotations.begin(), rotations.end(), 0) - rotations.begin());

    // inUse marks each byte value that occurs. seq gives each such value its rank among the values
    // present, and order starts as the identity 0..nInUse-1, which is the move-to-front list.
    bool inUse[256] = {};
    for (const char c : data)
        inUse[uchar(c)] = true;
    std::vector<int> seq(256, -1);
    std::vector<int> order;
    for (int c = 0; c < 256; ++c) {
        if (inUse[c]) {
            seq[size_t(c)] = int(order.size());
            order.push_back(int(order.size()));
        }
    }
    const int nInUse = int(order.size());
    // The symbols are RUNA, RUNB, move-to-front positions 1..nInUse-1 written as 2..nInUse, and
    // end of block, so nInUse + 2 in all.
    const int alphaSize = nInUse + 2;
    std::vector<int> symbols;   // RUNA 0, RUNB 1, MTF position + 1, end of block nInUse + 1
    int zeros = 0;
    // Writes a run of zeros (move-to-front position 0) in bijective base 2, least significant
    // digit first, where RUNA is worth 1 and RUNB 2 at each digit weight. Traced: a run of 3 gives
    // zeros=2, pushes RUNA, then zeros=0 and pushes RUNA, for 1+2=3. A run of 4 gives zeros=3,
    // pushes RUNB, then zeros=0 and pushes RUNA, for 2+2=4.
    const auto flushZeros = [&] {
        if (zeros == 0)
            return;
        --zeros;
        for (;;) {
            symbols.push_back(zeros & 1);
            if (zeros < 2)
                break;
            zeros = (zeros - 2) / 2;
        }
        zeros = 0;
    };
    for (int i = 0; i < n; ++i) {
        // This is the BWT's last column: the byte just before each sorted rotation's start, mapped
        // to its rank.
        const int s = seq[size_t(uchar(data[(rotations[size_t(i)] + n - 1) % n]))];
        const int at = int(std::find(order.begin(), order.end(), s) - order.begin());
        // A repeat of the front symbol only lengthens the zero run. Any other symbol flushes the
        // run, moves to the front and is emitted as position + 1, because symbols 0 and 1 are RUNA
        // and RUNB.
        if (at == 0) {
            ++zeros;
            continue;
        }
        flushZeros();
        order.erase(order.begin() + at);
        order.insert(order.begin(), s);
        symbols.push_back(at + 1);
    }
    flushZeros();
    symbols.push_back(nInUse + 1);

    // Header fields in bzip2 order: block marker, CRC of the uncompressed block, a randomised flag
    // of 0, then the 24-bit origPtr.
    const quint32 crc = blockCrc(data);
    out.putBits(archive::kBlockMagic, 48);
    out.putBits(crc, 32);
    out.putBits(0, 1);
    out.putBits(quint64(origPtr), 24);
    // Two-level used map: one bit per range of 16 byte values, with the most significant bit for
    // range 0. A 16-bit map follows only for each range that holds a present byte.
    quint32 ranges = 0;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c)
            ranges |= inUse[r * 16 + c] ? 1u << (15 - r) : 0;
    }
    out.putBits(ranges, 16);
    for (int r = 0; r < 16; ++r) {
        if (!(ranges & (1u << (15 - r))))
            continue;
        quint32 used = 0;
        for (int c = 0; c < 16; ++c)
            used |= inUse[r * 16 + c] ? 1u << (15 - c) : 0;
        out.putBits(used, 16);
    }
    // One selector per group of 50 symbols, rounded up; for example, 120 symbols need 3.
    const int selectors = (int(symbols.size()) + 49) / 50;
    // Two tables. Each selector is the single bit 0, which is move-to-front position 0 and so
    // table 0.
    out.putBits(2, 3);
    out.putBits(quint64(selectors), 15);
    for (int i = 0; i < selectors; ++i)
        out.putBits(0, 1);

    // The table-0 length is the smallest with 2^length >= alphaSize; for example, 43 used bytes
    // give 45 symbols and length 6. Every symbol keeps that length (one 0 bit each). With equal
    // lengths, symbol i's canonical code is i in length bits, which the symbol loop at the end
    // relies on.
    int length = 1;
    while ((1 << length) < alphaSize)
        ++length;
    out.putBits(quint64(length), 5);
    for (int i = 0; i < alphaSize; ++i)
        out.putBits(0, 1);
    // Table 1: each bit of the plant read as delta codes ("0" next symbol, "10" longer,
    // "11" shorter), then the remaining symbols at the last length; without a plant, as
    // table 0.
    int current = plant ? 10 : length;
    // Starting in the middle of the 1..20 range of allowed lengths leaves room for the up and down
    // steps that a plant spells. The assertion below checks the result stays in range.
    out.putBits(quint64(current), 5);
    int symbol = 0;
    // A 0 bit of the plant is emitted as "0" and closes the current symbol. A 1 bit takes the next
    // plant bit too and emits the pair as "10" or "11". The emitted bits therefore equal the
    // plant's 48 bits exactly, right after the 5-bit start length.
    for (int bit = plant ? 47 : -1; bit >= 0; --bit) {
        if (((plant >> bit) & 1) == 0) {
            out.putBits(0, 1);
            ++symbol;
            continue;
        }
        // A 1 in the last bit has no partner, so it is paired with 0 and becomes an increment.
        const int second = bit > 0 ? int((plant >> --bit) & 1) : 0;
        out.putBits(2 | quint64(second), 2);
        current += second ? -1 : 1;
    }
    Q_ASSERT(symbol < alphaSize && current >= 1 && current <= 20);
    // Every remaining symbol keeps the current length, with one 0 bit each.
    for (; symbol < alphaSize; ++symbol)
        out.putBits(0, 1);
    // Block body: each symbol written as its table-0 code, which is its value in length bits.
    for (const int s : symbols)
        out.putBits(quint64(s), length);
}

// A stream of one block per piece; `plantIn` picks the block that carries the marker.
QByteArray crafted(const QList<QByteArray>& pieces, int plantIn, quint64 plant)
{
    // Stream header for level 9.
    archive::BitSink out;
    out.putBytes("BZh9", 4);
    quint32 combined = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        encodeBlock(out, pieces.at(i), i == plantIn ? plant : 0);
        // Stream CRC: rotate the running value left by one bit, then xor in each block's CRC.
        combined = ((combined << 1) | (combined >> 31)) ^ blockCrc(pieces.at(i));
    }
    // End marker, then the combined CRC, then zero padding up to a byte boundary.
    out.putBits(archive::kEndMagic, 48);
    out.putBits(combined, 32);
    out.padToByte();
    return out.bytes;
}

// Declared ahead of its definition because countMarkers uses it.
qint64 findMarker(const QByteArray& bytes, quint64 marker, qint64 from);

// Where either marker stands, at any bit offset.
int countMarkers(const QByteArray& bytes)
{
    // Counts both markers at every bit offset, overlapping hits included. Each search rescans from
    // bit 0 but reports only offsets from `from` on, so at + 1 moves past the previous hit.
    int count = 0;
    for (const quint64 marker : {archive::kBlockMagic, archive::kEndMagic}) {
        for (qint64 at = findMarker(bytes, marker, 0); at >= 0; at = findMarker(bytes, marker, at + 1))
            ++count;
    }
    return count;
}

// The first bit offset at or after `from` where `marker` stands; -1 if none.
qint64 findMarker(const QByteArray& bytes, quint64 marker, qint64 from)
{
    // Keeps the last 48 bits read in a sliding window, so a match at bit b means the marker
    // started at b - 47. For example, a marker right after the 4-byte header ends at bit 79 and is
    // reported at 32.
    constexpr quint64 kMask = (quint64(1) << 48) - 1;
    quint64 window = 0;
    for (qint64 bit = 0; bit < qint64(bytes.size()) * 8; ++bit) {
        window = ((window << 1) | ((uchar(bytes.at(bit / 8)) >> (7 - bit % 8)) & 1)) & kMask;
        if (bit >= 47 && bit - 47 >= from && window == marker)
            return bit - 47;
    }
    return -1;
}

// One decoding run. bytes keeps only about the first 8 MB, for prefix comparison; digest and size
// cover everything read; ok is true only for a clean end of stream.
struct Decoded {
    QByteArray bytes;
    QByteArray digest;
    qint64 size = 0;
    bool ok = false;
    QString error;
};

// The whole data through Bz2Reader, in reads of uneven sizes.
Decoded decode(const QString& path, bool parallel)
{
    // The mode is set before the reader is built. It goes back to parallel at the end, as
    // cleanup() also does.
    archive::setParallelUnpacking(parallel);
    Decoded result;
    QFile file(path);
    // A file that cannot be opened leaves ok false with an empty error.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    archive::Bz2Reader reader(&file);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray buffer(300000, '\0');
    // Cycling through read sizes from 1 byte up to the whole buffer makes reads cross block and
    // buffer boundaries at many offsets.
    const qint64 sizes[] = {1, 4093, 300000, 65536, 7};
    for (int i = 0;; ++i) {
        const qint64 n = reader.read(buffer.data(), sizes[i % 5]);
        // A negative read must come with a message. Zero means end of data, which counts as clean
        // only if no error was recorded.
        if (n < 0) {
            result.error = reader.error();
            QTEST_ASSERT(!result.error.isEmpty());
            break;
        }
        if (n == 0) {
            result.ok = reader.error().isEmpty();
            break;
        }
        hash.addData(QByteArrayView(buffer.constData(), n));
        // Bytes are appended only while the kept total is under 8,000,000, so the last append may
        // overshoot by one read; after that only the hash and size grow.
        if (result.bytes.size() < 8'000'000)
            result.bytes.append(buffer.constData(), n);
        result.size += n;
    }
    result.digest = hash.result();
    archive::setParallelUnpacking(true);
    return result;
}

QByteArray sha1(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

// Keys are paths relative to root, so trees unpacked in different places compare equal; hidden
// files count too.
QMap<QString, QByteArray> digestsBelow(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path.mid(root.size()), sha1(readFile(path)));
    }
    return out;
}

qint64 residentPeakKb()
{
    // VmHWM in /proc/self/status is the peak resident size in kB. The result is -1 when the line
    // or the file is absent.
    for (const QByteArray& line : readFile(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestBz2Reader : public QObject {
    Q_OBJECT
private slots:
    // Every test leaves the process-wide unpacking mode at parallel, even one that failed midway.
    void cleanup() { archive::setParallelUnpacking(true); }

    // Streams of every maker, decoded block by block in parallel and as one libbz2 stream:
    // the same bytes, and no error.
    void streams_data()
    {
        // planted is 0 for ordinary streams. For crafted streams it is the block count, used to
        // check the marker count.
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("planted");   // a marker planted in a stream of this many blocks
        const QByteArray small = text(100000, 1);
        const QByteArray big = text(2'000'000, 2);   // three blocks at level 9
        const QByteArray expanding = runs(2'500'000, 3);
        // code is overwritten by each tool call, and only the calls followed by a QCOMPARE have
        // their exit code checked.
        int code = -1;
        QTest::newRow("ours, one block") << ours(small) << small << 0;
        QTest::newRow("ours, several blocks") << ours(big) << big << 0;
        QTest::newRow("bzip2 -9, one block") << tool("bzip2", {"-9", "-c"}, small, &code) << small << 0;
        QCOMPARE(code, 0);
        QTest::newRow("bzip2 -9, several blocks") << tool("bzip2", {"-9", "-c"}, big, &code) << big << 0;
        QTest::newRow("bzip2 -9, runs") << tool("bzip2", {"-9", "-c"}, expanding, &code) << expanding << 0;
        QTest::newRow("bzip2 -1, several blocks") << tool("bzip2", {"-1", "-c"}, big, &code) << big << 0;
        QCOMPARE(code, 0);
        QTest::newRow("lbzip2, one block") << tool("lbzip2", {"-9", "-c", "-n", "2"}, small, &code) << small << 0;
        QCOMPARE(code, 0);
        QTest::newRow("lbzip2, several blocks") << tool("lbzip2", {"-9", "-c", "-n", "2"}, big, &code) << big << 0;
        QCOMPARE(code, 0);
        // Two complete streams back to back must decode as their concatenation.
        QTest::newRow("two streams") << tool("bzip2", {"-9", "-c"}, big, &code) + ours(small) << big + small << 0;
        // bzip2 still emits a header and end marker for empty input, so the stream is not empty.
        QTest::newRow("empty") << tool("bzip2", {"-9", "-c"}, {}, &code) << QByteArray() << 0;

        // Three small pieces of text without runs of four, for the in-house encoder. The rows
        // plant the marker in block 1, block 0, the last block, or a lone block.
        const QList<QByteArray> pieces{text(3000, 4), text(2500, 5), text(2000, 6)};
        const QByteArray joined = pieces.join();
        QTest::newRow("block marker inside a block") << crafted(pieces, 1, archive::kBlockMagic) << joined << 3;
        QTest::newRow("end marker inside a block") << crafted(pieces, 0, archive::kEndMagic) << joined << 3;
        QTest::newRow("marker inside the last block") << crafted(pieces, 2, archive::kBlockMagic) << joined << 3;
        QTest::newRow("marker inside the only block") << crafted({pieces.at(0)}, 0, archive::kBlockMagic)
                                                      << pieces.at(0) << 1;
    }

    void streams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, data);
        QFETCH(int, planted);
        // An empty stream means an encoder failed.
        QVERIFY(!stream.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.path() + "/data.bz2";
        QVERIFY(saveFile(path, stream));
        // Only crafted streams go through bzip2 -dc, which shows the plant sits in a block that a
        // standard decoder accepts.
        if (planted > 0) {
            // The plant is there (one marker more than the blocks and the end have), and the
            // stream is valid.
            QCOMPARE(countMarkers(stream), planted + 2);
            int code = -1;
            QCOMPARE(tool("bzip2", {"-dc"}, stream, &code), data);
            QCOMPARE(code, 0);
        }
        // Both modes must produce the full size and the same SHA-1 as the input.
        for (const bool parallel : {true, false}) {
            const Decoded out = decode(path, parallel);
            QVERIFY2(out.ok, qPrintable(out.error));
            QCOMPARE(out.size, data.size());
            QCOMPARE(out.digest, sha1(data));
        }
    }

    // Damage is reported in both modes, after the same bytes.
    void damage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a bit inside a block") << "inside";
        QTest::newRow("a block marker") << "marker";
        QTest::newRow("the combined CRC") << "crc";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("cut inside the end marker") << "cut end";
        QTest::newRow("garbage after the stream") << "garbage";
        QTest::newRow("not bzip2") << "not";
        QTest::newRow("markers back to back") << "markers";
    }

    void damage()
    {
        QFETCH(QString, how);
        // The sound stream is built once and shared by all rows; each row damages its own copy.
        static const QByteArray data = text(2'000'000, 7);
        static int code = -1;
        static const QByteArray sound = tool("bzip2", {"-9", "-c"}, data, &code);
        QCOMPARE(code, 0);
        QByteArray stream = sound;
        // The second block's marker: the first one after the first block's.
        static const qint64 second = findMarker(sound, archive::kBlockMagic, 33);
        // The first block's marker starts at bit 32, right after the 4-byte header, so a search
        // from bit 33 finds the second block's marker. Its byte index is second / 8.
        QVERIFY(second > 0);
        bool whole = false;   // every block is sound: all of them are read
        if (how == "inside") {
            // Flips one bit 5000 bytes past the second marker, inside the second block's data.
            stream[qsizetype(second / 8 + 5000)] = char(stream.at(qsizetype(second / 8 + 5000)) ^ 0x08);
        } else if (how == "marker") {
            // Byte second / 8 + 2 always lies within the 48 marker bits, wherever the marker
            // starts inside its byte, so the second block's marker no longer matches.
            stream[qsizetype(second / 8 + 2)] = char(stream.at(qsizetype(second / 8 + 2)) ^ 0x40);
        } else if (how == "crc") {
            // The second-to-last byte lies inside the 32-bit combined CRC even with up to 7
            // padding bits. Every block therefore decodes before the mismatch is found, so all of
            // the data must come out.
            stream[stream.size() - 2] = char(stream.at(stream.size() - 2) ^ 0x01);
            whole = true;
        } else if (how == "cut") {
            // Cutting at half the stream stops decoding somewhere inside a block.
            stream.truncate(stream.size() / 2);
        } else if (how == "cut end") {
            // Eight bytes are 64 bits: the CRC, the padding and part of the end marker.
            stream.chop(8);
        } else if (how == "garbage") {
            // Bytes after a complete stream are an error, but only once all of the data has come
            // out.
            stream += QByteArray("garbage after the end of the stream");
            whole = true;
        } else if (how == "markers") {
            // A header followed by 300,000 bytes of one six-byte pattern, repeated.
            stream = "BZh9" + QByteArray("\x31\x41\x59\x26\x53\x59").repeated(50000);
        } else {
            // A valid header followed by text that is not a block.
            stream = QByteArray("BZh9 but not bzip2 at all");
        }
        QTemporaryDir dir;
        const QString path = dir.path() + "/damaged.bz2";
        QVERIFY(saveFile(path, stream));
        const Decoded parallel = decode(path, true);
        const Decoded one = decode(path, false);
        // Both modes must fail, and the parallel mode must also say why.
        QVERIFY(!parallel.ok);
        QVERIFY(!parallel.error.isEmpty());
        QVERIFY(!one.ok);
        // The same bytes up to where either stopped (a read that meets the damage hands on
        // nothing of what it had).
        QVERIFY(parallel.bytes.startsWith(one.bytes) || one.bytes.startsWith(parallel.bytes));
        // Where every block was sound, parallel mode must have handed on all of the data before
        // reporting the error.
        if (whole)
            QCOMPARE(parallel.digest, sha1(data));
    }

    // Archives of GNU tar with bzip2 and with lbzip2 unpack the same in both modes.
    void peerArchives()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + "/src";
        // One big file spanning several blocks, one expanding file, and 40 small files of 1000 to
        // 12,700 bytes.
        QVERIFY(saveFile(src + "/big.lua", text(2'500'000, 8)));
        QVERIFY(saveFile(src + "/runs.blp", runs(1'500'000, 9)));
        for (int i = 0; i < 40; ++i)
            QVERIFY(saveFile(src + QStringLiteral("/small/%1.lua").arg(i), text(1000 + i * 300, quint32(10 + i))));
        const auto expected = digestsBelow(src);
        for (const QString compressor : {"bzip2", "lbzip2"}) {
            QProcess tar;
            tar.setWorkingDirectory(src);
            // tar runs the named program as its compressor. The archive holds the three entries,
            // named relative to src.
            tar.start("tar", {"-I", compressor, "-cf", dir.path() + "/" + compressor + ".tbz", "big.lua", "runs.blp", "small"});
            QVERIFY(tar.waitForFinished(-1));
            QCOMPARE(tar.exitCode(), 0);
            for (const bool parallel : {true, false}) {
                archive::setParallelUnpacking(parallel);
                const QString out = dir.path() + "/out-" + compressor + (parallel ? "-parallel" : "-one");
                // Each mode unpacks into its own folder, which is compared with the source tree by
                // relative path and SHA-1.
                const ExtractResult result = extractTarBz2ToDIr(dir.path() + "/" + compressor + ".tbz", out);
                QVERIFY2(result.ok, qPrintable(result.summary()));
                QCOMPARE(digestsBelow(out), expected);
            }
        }
    }

    // A few hundred bytes that decode to 300 MB (blocks of one byte value, about 46 MB
    // each): the reader holds a few blocks' worth, not the output.
    void expandingBlocksStayBounded()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/zeros.bz2";
        // 300,000,000 zero bytes are fed in 1 MB pieces; std::min trims the last, partial piece.
        constexpr qint64 kTotal = 300'000'000;
        {
            QByteArray zeros(1 << 20, '\0');
            QByteArray out(1 << 20, '\0');
            bz_stream z{};
            // Level 9, no verbosity, and the default work factor.
            QCOMPARE(BZ2_bzCompressInit(&z, 9, 0, 0), BZ_OK);
            QByteArray stream;
            for (qint64 fed = 0; fed < kTotal; fed += zeros.size()) {
                z.next_in = zeros.data();
                z.avail_in = unsigned(std::min<qint64>(zeros.size(), kTotal - fed));
                // BZ_RUN may not take all of the input in one call, so this loops until the input
                // is consumed, keeping whatever output each call produced.
                while (z.avail_in > 0) {
                    z.next_out = out.data();
                    z.avail_out = unsigned(out.size());
                    QCOMPARE(BZ2_bzCompress(&z, BZ_RUN), BZ_RUN_OK);
                    stream.append(out.constData(), out.size() - z.avail_out);
                }
            }
            int rc = BZ_FINISH_OK;
            // BZ_FINISH returns BZ_FINISH_OK while output remains and BZ_STREAM_END once the
            // stream is complete.
            while (rc == BZ_FINISH_OK) {
                z.next_out = out.data();
                z.avail_out = unsigned(out.size());
                rc = BZ2_bzCompress(&z, BZ_FINISH);
                stream.append(out.constData(), out.size() - z.avail_out);
            }
            QCOMPARE(rc, BZ_STREAM_END);
            BZ2_bzCompressEnd(&z);
            // The compressed stream must stay under 4 kB, tiny next to its 300 MB output.
            QVERIFY(stream.size() < 4096);
            QVERIFY(saveFile(path, stream));
        }
        {
            // Writing 5 resets the peak resident size that VmHWM reports, so the measure below
            // covers only the decode. If the file cannot be opened, the peak also includes the
            // buffers built above.
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                clear.write("5");
        }
        const qint64 before = residentPeakKb();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        archive::Bz2Reader reader(&file);
        // The buffer is filled with 1s, so the zero check proves every returned byte was written
        // by the reader.
        QByteArray buffer(1 << 20, '\1');
        qint64 total = 0;
        for (;;) {
            const qint64 n = reader.read(buffer.data(), buffer.size());
            QVERIFY2(n >= 0, qPrintable(reader.error()));
            if (n == 0)
                break;
            QVERIFY(std::all_of(buffer.constData(), buffer.constData() + n, [](char c) { return c == 0; }));
            total += n;
        }
        QCOMPARE(total, kTotal);
        // grown is in kB. The bound allows 8 MB per slot for twice the ideal thread count plus
        // four slots; for example, 8 threads give 8*1024*20 = 163,840 kB, about 160 MB.
        const qint64 grown = residentPeakKb() - before;
        // Blocks in flight (twice the pool width), each with a decoder's arrays (under 4 MB)
        // and at most 4 MB of output: far below the output's 300 MB on any machine.
        QVERIFY2(grown < 8 * 1024 * (2 * QThread::idealThreadCount() + 4), qPrintable(QString::number(grown)));
    }
};

QTEST_GUILESS_MAIN(TestBz2Reader)
#include "tst_bz2_reader.moc"
