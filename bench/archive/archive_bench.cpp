// Packs one large add-on-like item (text with some incompressible data) with our archive
// writer, its blocks compressed in parallel, against `tar -I lbzip2 -cf` in the same run;
// with --serial also our single-stream writer, whose bytes are `bzip2 -9` of the same tar.
// Usage: archive_bench [--size-mb N] [--serial]
#include "core/archive/tar_bz2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <string_view>

using namespace zorvu;

namespace {

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// About 90 % Lua-like text in files of a few MB, 10 % random bytes (textures, fonts).
bool makeItem(const QString& root, qint64 totalBytes)
{
    static constexpr std::string_view words[] = {
        "local ", "function ", "end\n", "if ", "then ", "return ", "self.", "frame:", "SetPoint(", "nil ",
        "true\n", "for ", "in ", "pairs(", "do\n", "= ", "GetName() ", "UnitHealth(", "\"player\") ", "-- ",
        "tooltip:", "AddLine(", "else\n", "and ", "0.5, ", "\"TOPLEFT\", ", "L[\"Options\"] "};
    QRandomGenerator gen(26);
    const qint64 fileBytes = 6 * 1024 * 1024;
    QByteArray buffer(fileBytes, '\0');
    qint64 written = 0;
    for (int i = 0; written < totalBytes; ++i) {
        const bool noise = i % 10 == 9;
        const qint64 size = std::min(fileBytes, totalBytes - written);
        buffer.resize(size);
        if (noise) {
            for (qint64 j = 0; j < size; ++j)
                buffer[j] = char(gen.generate());
        } else {
            char* p = buffer.data();
            char* const end = p + size;
            while (p < end) {
                const std::string_view word = words[gen.bounded(int(std::size(words)))];
                const size_t n = std::min<size_t>(word.size(), size_t(end - p));
                std::memcpy(p, word.data(), n);
                p += n;
            }
        }
        const QString path = root + (noise ? QStringLiteral("/media/tex%1.blp") : QStringLiteral("/modules/mod%1.lua")).arg(i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(buffer) != size)
            return false;
        written += size;
    }
    return true;
}

double runTool(const QString& program, const QStringList& args, const QString& workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return double(timer.elapsed()) / 1000.0;
}

int bzip2Test(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("bzip2"), {QStringLiteral("-t"), path});
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    qint64 sizeMb = 300;
    if (const qsizetype i = args.indexOf(QStringLiteral("--size-mb")); i > 0 && i + 1 < args.size())
        sizeMb = args.at(i + 1).toLongLong();
    const bool serial = args.contains(QStringLiteral("--serial"));

    QTemporaryDir temp;
    const QString work = temp.path();
    const QString item = work + QStringLiteral("/BigAddon");
    std::printf("cores %d; generating a %lld MB item...\n", QThread::idealThreadCount(), sizeMb);
    if (!makeItem(item, sizeMb * 1000 * 1000)) {
        std::fprintf(stderr, "cannot write the item\n");
        return 1;
    }
    const auto sizeOf = [](const QString& path) { return QFileInfo(path).size(); };

    QElapsedTimer timer;
    timer.start();
    const PackResult ours = packTarBz2(item, work + QStringLiteral("/ours.tbz"), 0);
    const double oursSeconds = double(timer.elapsed()) / 1000.0;
    if (!ours.ok) {
        std::fprintf(stderr, "our writer failed: %s\n", qPrintable(ours.error));
        return 1;
    }
    const qint64 oursPeakKb = peakResidentKb();
    const double lbzip2Seconds = runTool(QStringLiteral("tar"),
                                         {QStringLiteral("-I"), QStringLiteral("lbzip2"), QStringLiteral("-cf"),
                                          QStringLiteral("lbzip2.tbz"), QStringLiteral("BigAddon")},
                                         work);

    std::printf("%-34s %9s %14s\n", "packer", "seconds", "bytes");
    std::printf("%-34s %9.2f %14lld  (peak RSS %lld MB)\n", "ours, parallel blocks", oursSeconds,
                sizeOf(work + QStringLiteral("/ours.tbz")), oursPeakKb / 1024);
    if (lbzip2Seconds >= 0)
        std::printf("%-34s %9.2f %14lld\n", "tar -I lbzip2 -cf", lbzip2Seconds, sizeOf(work + QStringLiteral("/lbzip2.tbz")));
    if (serial) {
        archive::setParallelPacking(false);
        timer.restart();
        const PackResult one = packTarBz2(item, work + QStringLiteral("/serial.tbz"), 0);
        const double serialSeconds = double(timer.elapsed()) / 1000.0;
        archive::setParallelPacking(true);
        if (one.ok) {
            const double ratio = double(sizeOf(work + QStringLiteral("/ours.tbz")))
                                 / double(sizeOf(work + QStringLiteral("/serial.tbz")));
            std::printf("%-34s %9.2f %14lld\n", "ours, one stream (= bzip2 -9)", serialSeconds,
                        sizeOf(work + QStringLiteral("/serial.tbz")));
            std::printf("size, parallel / bzip2 -9: %.4f\n", ratio);
        }
    }
    if (lbzip2Seconds > 0)
        std::printf("time, ours / lbzip2: %.2f (target <= 1.5)\n", oursSeconds / lbzip2Seconds);
    std::printf("bzip2 -t on ours: %s\n", bzip2Test(work + QStringLiteral("/ours.tbz")) == 0 ? "ok" : "FAILED");
    return 0;
}
