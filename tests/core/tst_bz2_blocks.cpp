#include "core/archive/archive_jobs.h"
#include "core/archive/bz2_blocks.h"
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

#include <cstring>
#include <functional>
#include <string_view>

using namespace zorvu;

namespace {

constexpr qint64 kChunk = archive::BlockBz2Writer::kChunkSize;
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

// Add-on-like text: words from a small vocabulary, lines of varying length. Made once and
// read from offsets that differ per piece, since generating 200 MB word by word is slow.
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

QByteArray oneShot(const QByteArray& data)
{
    QByteArray out(data.size() + data.size() / 100 + 1024, '\0');
    unsigned length = unsigned(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.constData()), unsigned(data.size()), 9, 0, 0)
        != BZ_OK)
        return {};
    out.resize(length);
    return out;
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

    void inputs_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Source>("source");
        QTest::newRow("empty") << qint64(0) << Source(text);
        QTest::newRow("one byte") << qint64(1) << Source(text);
        QTest::newRow("one chunk") << kChunk << Source(runsOfFour);
        QTest::newRow("one chunk and a byte") << kChunk + 1 << Source(runsOfFour);
        QTest::newRow("runs of four, 5 MB") << qint64(5'000'000) << Source(runsOfFour);
        QTest::newRow("random, 50 MB") << qint64(50'000'000) << Source(randomBytes);
        QTest::newRow("text, 200 MB") << qint64(200'000'000) << Source(text);
    }

    void inputs()
    {
        QFETCH(qint64, size);
        QFETCH(Source, source);
        QTemporaryDir dir;
        const QString path = dir.path() + "/out.bz2";
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QByteArray whole;   // kept for inputs a one-shot compression can take
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            archive::BlockBz2Writer writer(&file);
            // Uneven pieces, so that chunk edges fall inside writes.
            QByteArray piece;
            for (qint64 at = 0; at < size;) {
                piece.resize(std::min<qint64>(kPiece - 4093, size - at));
                source(at, piece);
                hash.addData(piece);
                if (size <= 2 * kChunk)
                    whole += piece;
                QVERIFY2(writer.write(piece.constData(), piece.size()), qPrintable(writer.error()));
                at += piece.size();
            }
            QVERIFY2(writer.finish(), qPrintable(writer.error()));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (size <= kChunk)
            QCOMPARE(file.readAll(), oneShot(whole));
        if (size == 0)
            QCOMPARE(QFile(path).size(), 14);   // "BZh9", the end marker and a zero CRC

        // Three independent decodes of the same file, side by side to keep the test short.
        QProcess test;
        test.start(QStringLiteral("bzip2"), {QStringLiteral("-t"), path});
        QString why;
        const QByteArray digest = hash.result();
        QFuture<bool> ours = QtConcurrent::run([&] { return singleStreamDecode(path, digest, &why); });
        int code = -1;
        const QByteArray theirs = bzip2Digest(path, &code);
        const bool oursOk = ours.result();
        QVERIFY(test.waitForFinished(-1));
        QCOMPARE(theirs, digest);
        QCOMPARE(code, 0);
        QVERIFY2(oursOk, qPrintable(why));
        QCOMPARE(test.exitStatus(), QProcess::NormalExit);
        QCOMPARE(test.exitCode(), 0);
    }

    // A damaged splice must not pass a reader's check: the stream CRC covers every block.
    void streamCrcCoversBlocks()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/out.bz2";
        QByteArray input(3 * kChunk, '\0');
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
        QByteArray big(3 * kChunk + 12345, '\0');
        text(0, big);
        QByteArray noise(kChunk, '\0');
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
            QByteArray data(2 * kChunk + i * 1000, '\0');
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
