#include "core/archive/archive_jobs.h"
#include "core/archive/bz2_blocks.h"
#include "core/archive/bz2_encoder.h"
#include "core/archive/bz2_reader.h"
#include "core/archive/tar_bz2.h"
#include "core/notifier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>
#include <vector>

using namespace zorvu;

namespace {

// The run-length stage's output at which a block closes: random bytes fill one byte for byte.
constexpr qint64 kFill = archive::bz2enc::kBlockFill;
constexpr qint64 kPiece = 1 << 20;

// Fills `out` with the input's bytes from `offset` on.
using Source = std::function<void(qint64 offset, QByteArray& out)>;

void randomBytes(qint64 offset, QByteArray& out)
{
    QRandomGenerator gen(quint32(offset / kPiece) + 7);
    gen.fillRange(reinterpret_cast<quint32*>(out.data()), out.size() / 4);
    for (qsizetype i = out.size() / 4 * 4; i < out.size(); ++i)
        out[i] = char(gen.generate());
}

// Four equal bytes, then a different byte: the first run-length stage's worst growth.
void runsOfFour(qint64 offset, QByteArray& out)
{
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(((offset + i) / 4) % 251);
}

// Equal bytes only: the run-length stage packs 255 into 5, so a block takes some 45 MB.
void zeros(qint64, QByteArray& out)
{
    out.fill('\0');
}

// Runs of every length from 1 to 300, each of a byte other than its neighbours': runs at and
// around 4 and 255, where the run-length stage changes its form.
void runLengths(qint64 offset, QByteArray& out)
{
    // Run k (from 0) has length k % 300 + 1 and covers [start(k), start(k + 1)).
    constexpr qint64 kCycle = 300 * 301 / 2;
    const auto runAt = [](qint64 at, qint64* left) {
        const qint64 cycle = at / kCycle;
        qint64 rest = at % kCycle;
        qint64 k = 0;
        while (rest >= k + 1) {
            rest -= k + 1;
            ++k;
        }
        *left = k + 1 - rest;
        return cycle * 300 + k;
    };
    qint64 left = 0;
    qint64 run = runAt(offset, &left);
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (left == 0) {
            ++run;
            left = run % 300 + 1;
        }
        out[i] = char((run * 37) % 256);
        --left;
    }
}

// Add-on-like text: words from a small vocabulary, lines of varying length. Made once and
// read from offsets that differ per piece, since generating tens of MB word by word is slow.
void text(qint64 offset, QByteArray& out)
{
    static const QByteArray made = [] {
        static constexpr std::string_view words[] = {
            "local ", "function ", "end\n", "if ", "then ", "return ", "self.", "frame:", "SetPoint(", "nil ",
            "true\n", "for ", "in ", "pairs(", "do\n", "= ", "GetName() ", "UnitHealth(", "\"player\") ", "-- ",
            "tooltip:", "AddLine(", "else\n", "and "};
        QByteArray bytes(4 * kPiece, '\0');
        QRandomGenerator gen(11);
        char* p = bytes.data();
        char* const end = p + bytes.size();
        while (p < end) {
            const std::string_view word = words[gen.bounded(int(std::size(words)))];
            const size_t n = std::min<size_t>(word.size(), size_t(end - p));
            std::memcpy(p, word.data(), n);
            p += n;
        }
        return bytes;
    }();
    const qint64 start = (offset * 7919) % (made.size() - kPiece);
    for (qsizetype i = 0; i < out.size(); i += kPiece)
        std::memcpy(out.data() + i, made.constData() + start, size_t(std::min<qsizetype>(kPiece, out.size() - i)));
}

// The size of bzip2 -9's stream of the same input: libbz2 at level 9, fed as it arrives.
class Bzip2Size {
public:
    Bzip2Size() { m_ok = BZ2_bzCompressInit(&m_stream, 9, 0, 0) == BZ_OK; }
    ~Bzip2Size() { BZ2_bzCompressEnd(&m_stream); }
    Bzip2Size(const Bzip2Size&) = delete;
    Bzip2Size& operator=(const Bzip2Size&) = delete;

    void add(const QByteArray& piece)
    {
        m_stream.next_in = const_cast<char*>(piece.constData());
        m_stream.avail_in = unsigned(piece.size());
        while (m_ok && m_stream.avail_in > 0)
            m_ok = pump(BZ_RUN) == BZ_RUN_OK;
    }
    qint64 finish()
    {
        int rc = BZ_FINISH_OK;
        while (m_ok && rc == BZ_FINISH_OK)
            rc = pump(BZ_FINISH);
        return m_ok && rc == BZ_STREAM_END ? m_total : -1;
    }

private:
    int pump(int action)
    {
        m_stream.next_out = m_out.data();
        m_stream.avail_out = unsigned(m_out.size());
        const int rc = BZ2_bzCompress(&m_stream, action);
        m_total += m_out.size() - m_stream.avail_out;
        return rc;
    }

    bz_stream m_stream{};
    QByteArray m_out{1 << 16, '\0'};
    qint64 m_total = 0;
    bool m_ok = false;
};

// The blocks the first run-length stage should make of `input`, byte by byte: a block closes
// once it holds kFill bytes, with the run then pending. `ends` gets where each block's
// original bytes end in the input.
QList<QByteArray> rleReferenceBlocks(const QByteArray& input, QList<qsizetype>* ends)
{
    QList<QByteArray> blocks;
    QByteArray block;
    int byte = -1;
    int length = 0;
    const auto putRun = [&] {
        block.append(QByteArray(std::min(length, 4), char(byte)));
        if (length >= 4)
            block.append(char(length - 4));
    };
    const auto closeBlock = [&](qsizetype end) {
        if (length > 0)
            putRun();
        blocks << block;
        ends->append(end);
        block.clear();
        byte = -1;
        length = 0;
    };
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (block.size() >= kFill)
            closeBlock(i);
        const uchar c = uchar(input[i]);
        if (c == byte && length < 255) {
            ++length;
            continue;
        }
        if (length > 0)
            putRun();
        byte = c;
        length = 1;
    }
    if (length > 0 || !block.isEmpty())
        closeBlock(input.size());
    return blocks;
}

// bzip2's CRC the slow way, a bit at a time.
quint32 bitwiseBzCrc(const char* data, qsizetype size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint32(uchar(data[i])) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

// Decodes through our reader, its blocks in parallel; the digest, or empty with `why` set.
QByteArray readerDigest(const QString& path, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return {};
    }
    archive::Bz2Reader reader(&file);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray out(kPiece, '\0');
    qint64 got = 0;
    while ((got = reader.read(out.data(), out.size())) > 0)
        hash.addData(QByteArrayView(out.constData(), got));
    if (got < 0) {
        *why = reader.error();
        return {};
    }
    return hash.result();
}

// The cyclic rotations of `data`, sorted the slow and obvious way.
std::vector<QByteArray> sortedRotations(const QByteArray& data)
{
    std::vector<QByteArray> rotations;
    for (qsizetype i = 0; i < data.size(); ++i)
        rotations.push_back(data.mid(i) + data.left(i));
    std::sort(rotations.begin(), rotations.end());
    return rotations;
}

// Decodes one libbz2 stream; true only when it ends exactly at the file's end and gives
// back the expected digest.
bool singleStreamDecode(const QString& path, const QByteArray& sha1, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK)
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray in(kPiece, '\0');
    QByteArray out(kPiece, '\0');
    int rc = BZ_OK;
    bool ended = false;
    while (!ended) {
        if (s.avail_in == 0) {
            const qint64 got = file.read(in.data(), in.size());
            if (got <= 0) {
                *why = QStringLiteral("data ended before the stream did");
                break;
            }
            s.next_in = in.data();
            s.avail_in = unsigned(got);
        }
        s.next_out = out.data();
        s.avail_out = unsigned(out.size());
        rc = BZ2_bzDecompress(&s);
        hash.addData(QByteArrayView(out.constData(), out.size() - s.avail_out));
        if (rc == BZ_STREAM_END)
            ended = true;
        else if (rc != BZ_OK) {
            *why = QStringLiteral("bzip2 error %1").arg(rc);
            break;
        }
    }
    const bool atEnd = ended && s.avail_in == 0 && file.atEnd();
    BZ2_bzDecompressEnd(&s);
    if (ended && !atEnd)
        *why = QStringLiteral("bytes follow the stream");
    if (atEnd && hash.result() != sha1)
        *why = QStringLiteral("decoded bytes differ");
    return atEnd && hash.result() == sha1;
}

QByteArray bzip2Digest(const QString& path, int* code)
{
    QProcess p;
    p.start(QStringLiteral("bzip2"), {QStringLiteral("-dc"), path});
    QCryptographicHash hash(QCryptographicHash::Sha1);
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        p.waitForReadyRead(1000);
        hash.addData(p.readAllStandardOutput());
    }
    p.waitForFinished(-1);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return hash.result();
}

int bzip2Test(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("bzip2"), {QStringLiteral("-t"), path});
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool writeSourceFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QMap<QString, QByteArray> treeDigests(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        out.insert(path.mid(root.size()), hash.result());
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Source)

class TestBz2Blocks : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { archive::setParallelPacking(true); }

    // The transform against a plain sort of the rotations: short words over small alphabets
    // meet every case of the least rotation and of powers of a shorter word.
    void transformSortsRotations()
    {
        QList<QByteArray> inputs = {"a", "ab", "ba", "aaaa", "abab", "baba", "aab", "aba", "banana", "abcabcab",
                                    QByteArray("aaaa\xfb").repeated(40), QByteArray("ab").repeated(300) + "a",
                                    QByteArray("xyz").repeated(200), QByteArray(1, '\0') + QByteArray(500, '\xff')};
        QRandomGenerator gen(5);
        for (int i = 0; i < 4000; ++i) {
            QByteArray word(gen.bounded(1, 12), '\0');
            const int letters = gen.bounded(1, 4);
            for (char& c : word)
                c = char('a' + gen.bounded(letters));
            inputs << (i % 3 == 0 ? word.repeated(gen.bounded(1, 5)) : word);
        }
        // Longer words, where the search compares several bytes at once and skips starts by
        // their first byte: long equal stretches, and powers spoilt by one late byte.
        for (int i = 0; i < 300; ++i) {
            QByteArray word(gen.bounded(9, 90), '\0');
            const int letters = gen.bounded(1, 4);
            for (char& c : word)
                c = char(letters == 1 || gen.bounded(8) ? 'a' : 'a' + gen.bounded(letters));
            QByteArray input = word.repeated(gen.bounded(1, 4));
            if (i % 2 == 0)
                input[gen.bounded(input.size() / 2, input.size())] = char('a' + gen.bounded(letters + 1));
            inputs << input;
        }
        for (const QByteArray& input : inputs) {
            const std::vector<QByteArray> sorted = sortedRotations(input);
            QByteArray expected;
            for (const QByteArray& rotation : sorted)
                expected += rotation.back();
            QByteArray data = input;
            QByteArray last(input.size(), '\0');
            int origin = -1;
            QVERIFY(archive::bz2enc::transform(reinterpret_cast<uchar*>(data.data()), int(data.size()),
                                               reinterpret_cast<uchar*>(last.data()), &origin));
            QCOMPARE(last, expected);
            QVERIFY2(origin >= 0 && size_t(origin) < sorted.size() && sorted[size_t(origin)] == input, input.constData());
        }
    }

    // The run-length stage fed in uneven pieces (some shorter than a machine word) against
    // a byte-by-byte model: the same blocks, cut at the same bytes, and each block's CRC
    // that of the original bytes it stands for.
    void runLengthStageBlocksAndCrc_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Source>("source");
        QTest::newRow("text") << qint64(2'500'000) << Source(text);
        QTest::newRow("random") << qint64(2'000'000) << Source(randomBytes);
        QTest::newRow("runs of four") << qint64(2'500'000) << Source(runsOfFour);
        QTest::newRow("runs of 1 to 300") << qint64(3'000'000) << Source(runLengths);
        QTest::newRow("zeros") << qint64(3'000'000) << Source(zeros);
    }

    void runLengthStageBlocksAndCrc()
    {
        QFETCH(qint64, size);
        QFETCH(Source, source);
        QByteArray input(size, '\0');
        source(0, input);
        QList<qsizetype> expectedEnds;
        const QList<QByteArray> expected = rleReferenceBlocks(input, &expectedEnds);

        QRandomGenerator gen(3);
        archive::bz2enc::RunLengthStage stage;
        std::vector<uchar> buffer(archive::bz2enc::kBufferSize);
        QList<QByteArray> blocks;
        QList<qsizetype> ends;
        int filled = 0;
        const auto* const begin = reinterpret_cast<const uchar*>(input.constData());
        const uchar* p = begin;
        const uchar* const end = begin + input.size();
        const auto closeBlock = [&](const uchar* at) {
            stage.close(buffer.data(), &filled);
            blocks << QByteArray(reinterpret_cast<const char*>(buffer.data()), filled);
            ends << qsizetype(at - begin);
            filled = 0;
        };
        while (p < end) {
            const qint64 piece = gen.bounded(4) == 0 ? gen.bounded(1, 12) : gen.bounded(1, 70'000);
            const uchar* const pieceEnd = p + std::min<qint64>(piece, end - p);
            while (p < pieceEnd) {
                p = stage.feed(p, pieceEnd, buffer.data(), &filled);
                if (filled >= kFill)
                    closeBlock(p);
            }
        }
        if (filled > 0)
            closeBlock(p);

        QCOMPARE(ends, expectedEnds);
        QCOMPARE(blocks.size(), expected.size());
        qsizetype from = 0;
        for (qsizetype b = 0; b < blocks.size(); ++b) {
            QVERIFY(blocks[b].size() <= archive::bz2enc::kBlockCapacity);
            QVERIFY2(blocks[b] == expected[b], qPrintable(QStringLiteral("block %1").arg(b)));
            const auto* data = reinterpret_cast<const uchar*>(blocks[b].constData());
            QCOMPARE(archive::bz2enc::blockCrc(data, int(blocks[b].size())),
                     bitwiseBzCrc(input.constData() + from, ends[b] - from));
            from = ends[b];
        }
    }

    void inputs_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Source>("source");
        QTest::addColumn<bool>("sizeBound");   // checked against bzip2 -9 (slow for big inputs)
        QTest::newRow("empty") << qint64(0) << Source(text) << true;
        QTest::newRow("one byte") << qint64(1) << Source(text) << true;
        QTest::newRow("one zero") << qint64(1) << Source(zeros) << true;
        QTest::newRow("text, 3 MB") << qint64(3'000'000) << Source(text) << true;
        QTest::newRow("one full block") << kFill << Source(randomBytes) << true;
        QTest::newRow("a full block and its last run") << kFill + 1 << Source(randomBytes) << true;
        QTest::newRow("then a block of one byte") << kFill + 2 << Source(randomBytes) << true;
        QTest::newRow("runs of four, 5 MB") << qint64(5'000'000) << Source(runsOfFour) << true;
        QTest::newRow("runs of 1 to 300, 5 MB") << qint64(5'000'000) << Source(runLengths) << true;
        // A block of zeros takes some 45 MB: three blocks.
        QTest::newRow("zeros, 100 MB") << qint64(100'000'000) << Source(zeros) << true;
        QTest::newRow("random, 12 MB") << qint64(12'000'000) << Source(randomBytes) << false;
        // Some 45 blocks: more than the writer holds unspliced (four per core on 8 cores) and
        // than the reader's window, so both wait on their budgets.
        QTest::newRow("text, 40 MB") << qint64(40'000'000) << Source(text) << false;
    }

    // Every stream must decode to the input through libbz2 (one stream), bzip2 -d (which checks
    // every CRC, as bzip2 -t does) and our parallel reader, and stay within 1 % of bzip2 -9's size.
    void inputs()
    {
        QFETCH(qint64, size);
        QFETCH(Source, source);
        QFETCH(bool, sizeBound);
        QTemporaryDir dir;
        const QString path = dir.path() + "/out.bz2";
        QCryptographicHash hash(QCryptographicHash::Sha1);
        Bzip2Size bzip2;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            archive::BlockBz2Writer writer(&file);
            // Uneven pieces, so that block edges fall inside writes.
            QByteArray piece;
            for (qint64 at = 0; at < size;) {
                piece.resize(std::min<qint64>(kPiece - 4093, size - at));
                source(at, piece);
                hash.addData(piece);
                if (sizeBound)
                    bzip2.add(piece);
                QVERIFY2(writer.write(piece.constData(), piece.size()), qPrintable(writer.error()));
                at += piece.size();
            }
            QVERIFY2(writer.finish(), qPrintable(writer.error()));
        }
        const qint64 ourSize = QFileInfo(path).size();
        if (sizeBound) {
            const qint64 theirs = bzip2.finish();
            QVERIFY(theirs > 0);
            qInfo("%lld bytes, bzip2 -9 %lld", ourSize, theirs);
            QVERIFY2(ourSize * 100 <= theirs * 101, qPrintable(QStringLiteral("%1 against %2").arg(ourSize).arg(theirs)));
        }
        if (size == 0)
            QCOMPARE(ourSize, 14);   // "BZh9", the end marker and a zero CRC

        // Three independent decodes of the same file, side by side to keep the test short.
        QString why;
        QString readerWhy;
        const QByteArray digest = hash.result();
        QFuture<bool> oneStream = QtConcurrent::run([&] { return singleStreamDecode(path, digest, &why); });
        QFuture<QByteArray> reader = QtConcurrent::run([&] { return readerDigest(path, &readerWhy); });
        int code = -1;
        const QByteArray theirs = bzip2Digest(path, &code);
        const bool oneStreamOk = oneStream.result();
        QCOMPARE(theirs, digest);
        QCOMPARE(code, 0);
        QVERIFY2(oneStreamOk, qPrintable(why));
        QVERIFY2(reader.result() == digest, qPrintable(readerWhy));
    }

    // A damaged splice must not pass a reader's check: the stream CRC covers every block.
    void streamCrcCoversBlocks()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/out.bz2";
        QByteArray input(3 * kFill, '\0');
        text(0, input);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            archive::BlockBz2Writer writer(&file);
            QVERIFY(writer.write(input.constData(), input.size()));
            QVERIFY(writer.finish());
        }
        QCOMPARE(bzip2Test(path), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes[bytes.size() - 2] = char(bytes.at(bytes.size() - 2) ^ 0x10);   // inside the stream CRC
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QVERIFY(bzip2Test(path) != 0);
    }

    void treeWithAndWithoutBlocks()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + "/src";
        QByteArray big(3 * kFill + 12345, '\0');
        text(0, big);
        QByteArray noise(kFill, '\0');
        randomBytes(0, noise);
        QVERIFY(writeSourceFile(src + "/Addon/core.lua", big));
        QVERIFY(writeSourceFile(src + "/Addon/media/noise.blp", noise));
        QVERIFY(writeSourceFile(src + "/Addon/empty.txt", {}));
        QVERIFY(writeSourceFile(src + QStringLiteral("/Addon/中文/说明.txt"), QByteArray("你好").repeated(999)));
        QVERIFY(writeSourceFile(src + "/" + QString(120, 'n') + ".lua", "long name"));

        archive::setParallelPacking(false);
        QVERIFY(packTarBz2(src, dir.path() + "/one.tbz", 0).ok);
        archive::setParallelPacking(true);
        QVERIFY(packTarBz2(src, dir.path() + "/blocks.tbz", 0).ok);
        QVERIFY(QFile(dir.path() + "/one.tbz").size() > 0);

        const auto expected = treeDigests(src);
        QCOMPARE(expected.size(), 5);
        for (const QString name : {"one", "blocks"}) {
            const ExtractResult out = extractTarBz2ToDIr(dir.path() + "/" + name + ".tbz", dir.path() + "/out-" + name);
            QVERIFY2(out.ok, qPrintable(out.error));
            QCOMPARE(treeDigests(dir.path() + "/out-" + name), expected);
        }
        QCOMPARE(bzip2Test(dir.path() + "/blocks.tbz"), 0);
    }

    // More packing jobs than cores, each several chunks long, share one chunk budget: every
    // job must finish (no writer starves another) and unpack to its source.
    void manyJobsShareTheBudget()
    {
        QTemporaryDir dir;
        const int jobsCount = 2 * QThread::idealThreadCount() + 3;
        QList<CompressClass> jobs;
        for (int i = 0; i < jobsCount; ++i) {
            QByteArray data(2 * kFill + i * 1000, '\0');
            text(qint64(i) * kPiece, data);
            const QString src = dir.path() + QStringLiteral("/src%1").arg(i);
            QVERIFY(writeSourceFile(src + "/a.lua", data));
            CompressClass job;
            job.sourcePath = src;
            job.archivePath = dir.path() + QStringLiteral("/%1.tbz").arg(i);
            jobs << job;
        }
        IntNotifier progress;
        std::optional<QList<PackResult>> results;
        compressFolderToTarBz2(jobs, &progress, nullptr, [&](const QList<PackResult>& r) { results = r; });
        QTRY_VERIFY_WITH_TIMEOUT(results.has_value(), 120000);
        QCOMPARE(progress.value(), jobsCount);
        for (int i = 0; i < jobsCount; ++i) {
            QVERIFY2(results->at(i).ok, qPrintable(results->at(i).error));
            const QString out = dir.path() + QStringLiteral("/out%1").arg(i);
            QVERIFY(extractTarBz2ToDIr(jobs.at(i).archivePath, out).ok);
            QCOMPARE(treeDigests(out), treeDigests(jobs.at(i).sourcePath));
        }
    }
};


QTEST_GUILESS_MAIN(TestBz2Blocks)
#include "tst_bz2_blocks.moc"
