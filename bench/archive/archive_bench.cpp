// Packing and unpacking figures of our archive workers against GNU tar with lbzip2 (the
// multi-core peer) and with bzip2 (tar -cjf/-xjf), on generated data, in one run:
//  - a tree of a few hundred add-on-like items (mostly small text files), one archive per
//    item through our workers, one archive of the whole tree for the peers;
//  - one large item (text with some incompressible files), packed by our writer with its
//    blocks compressed in parallel.
// The machine may be busy with other work: the programs run interleaved, in a rotating
// order, several times; the ratios printed are the medians of the per-round ratios.
// Our unpacking runs both ways: blocks decoded in parallel, and one libbz2 stream per archive.
// Usage: archive_bench [--size-mb N] [--items N] [--reps N] [--no-tar-bzip2] [--only ROWS]
// (Linux: reads /proc). --no-tar-bzip2 leaves out the slow single-threaded peer; --only runs
// some of the rows, e.g. "pack-item,unpack-tree" (an unpacking row needs its packing row's
// archives, so that one runs too).
#include "core/archive/archive_jobs.h"
#include "core/archive/tar_bz2.h"
#include "core/notifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zorvu;

namespace {

FILE* report = stdout;   // the workers' console lines go elsewhere

qint64 statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return 0;
}

// What this process held before our runs (the generated corpus, Qt): part of our peaks.
qint64 restingMb = 0;
// Our last run's peak above what the process held when it started; -1 after a tool's run.
qint64 lastGrowthMb = -1;

// Peak resident size since the last resetPeak(), in MB.
void resetPeak()
{
    lastGrowthMb = -statusMb("VmRSS:");
    restingMb = std::max(restingMb, -lastGrowthMb);
    // QFile would try to truncate it.
    if (const int fd = ::open("/proc/self/clear_refs", O_WRONLY); fd >= 0) {
        if (::write(fd, "5", 1) != 1)
            std::fprintf(stderr, "cannot reset the peak memory figure\n");
        ::close(fd);
    }
}

qint64 peakMb()
{
    const qint64 peak = statusMb("VmHWM:");
    lastGrowthMb += peak;
    return peak;
}

// Lua-like text; files are slices of it from random offsets. Released once the data is
// written: the figures are the workers' (and Qt's), not the generator's.
QByteArray corpusText;

void makeCorpus()
{
    static constexpr std::string_view words[] = {
        "local ", "function ", "end\n", "if ", "then ", "return ", "self.", "frame:", "SetPoint(", "nil ",
        "true\n", "for ", "in ", "pairs(", "do\n", "= ", "GetName() ", "UnitHealth(", "\"player\") ", "-- ",
        "tooltip:", "AddLine(", "else\n", "and ", "0.5, ", "\"TOPLEFT\", ", "L[\"Options\"] ", "\n    "};
    corpusText = QByteArray(16 * 1024 * 1024, '\0');
    QRandomGenerator gen(25);
    char* p = corpusText.data();
    char* const end = p + corpusText.size();
    while (p < end) {
        const std::string_view word = words[gen.bounded(int(std::size(words)))];
        const size_t n = std::min<size_t>(word.size(), size_t(end - p));
        std::memcpy(p, word.data(), n);
        p += n;
    }
}

// Written in pieces of 256 kB through one buffer, so that generating the data leaves no
// large blocks behind in this process's heap to count against our runs.
bool writeFile(const QString& path, qint64 size, bool noise, QRandomGenerator& gen)
{
    static QByteArray piece(256 * 1024, Qt::Uninitialized);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 at = 0; at < size;) {
        const qint64 n = std::min<qint64>(size - at, piece.size());
        if (noise) {
            gen.fillRange(reinterpret_cast<quint32*>(piece.data()), piece.size() / 4);
        } else {
            const qint64 from = gen.bounded(qint64(corpusText.size() - n));
            std::memcpy(piece.data(), corpusText.constData() + from, size_t(n));
        }
        if (file.write(piece.constData(), n) != n)
            return false;
        at += n;
    }
    return true;
}

// `items` add-on folders of small text files (1-64 kB, a few nested), one in ten also with
// an incompressible media file; `totalBytes` in all.
bool makeTree(const QString& root, int items, qint64 totalBytes)
{
    QRandomGenerator gen(26);
    const qint64 perItem = totalBytes / items;
    for (int i = 0; i < items; ++i) {
        const QString item = root + QStringLiteral("/Addon%1").arg(i, 3, 10, QLatin1Char('0'));
        qint64 left = perItem;
        if (i % 10 == 0) {
            const qint64 media = perItem / 3;
            if (!writeFile(item + QStringLiteral("/media/art.blp"), media, true, gen))
                return false;
            left -= media;
        }
        for (int f = 0; left > 0; ++f) {
            const qint64 size = std::min<qint64>(left, 1024 + gen.bounded(63 * 1024));
            const QString path = item + (f % 3 ? QStringLiteral("/modules/m%1.lua") : QStringLiteral("/f%1.lua")).arg(f);
            if (!writeFile(path, size, false, gen))
                return false;
            left -= size;
        }
    }
    return true;
}

// About 90 % text in files of 6 MB, 10 % random bytes (textures, fonts).
bool makeItem(const QString& root, qint64 totalBytes)
{
    QRandomGenerator gen(27);
    const qint64 fileBytes = 6 * 1024 * 1024;
    qint64 written = 0;
    for (int i = 0; written < totalBytes; ++i) {
        const bool noise = i % 10 == 9;
        const qint64 size = std::min(fileBytes, totalBytes - written);
        const QString path = root + (noise ? QStringLiteral("/media/tex%1.blp") : QStringLiteral("/modules/mod%1.lua")).arg(i);
        if (!writeFile(path, size, noise, gen))
            return false;
        written += size;
    }
    return true;
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void clearFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// A tool's run, timed; `peakMb` gets the resident peak of its largest process (tar's own is a
// few MB, its compressor's is the figure). GNU time reports it: a child forked from here would
// count this process's pages until it runs the tool.
double timeTool(const QStringList& command, const QString& workDir, qint64* peakMb)
{
    QTemporaryFile peak;
    if (!peak.open())
        return -1;
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("/usr/bin/time"),
            QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), peak.fileName()} + command);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(command.join(QLatin1Char(' '))));
        return -1;
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    *peakMb = std::max<qint64>(*peakMb, peak.readAll().trimmed().toLongLong() / 1024);
    return seconds;
}

// Our packing workers over `jobs`, timed until the last job has reported.
double timePack(const QList<CompressClass>& jobs, qint64* peak)
{
    for (const CompressClass& job : jobs)
        QFile::remove(job.archivePath);
    resetPeak();
    IntNotifier progress;
    QEventLoop loop;
    bool ok = true;
    QElapsedTimer timer;
    timer.start();
    compressFolderToTarBz2(jobs, &progress, nullptr, [&](const QList<PackResult>& results) {
        for (const PackResult& r : results)
            ok = ok && r.ok;
        loop.quit();
    });
    loop.exec();
    const double seconds = double(timer.elapsed()) / 1000.0;
    *peak = std::max(*peak, peakMb());
    return ok ? seconds : -1;
}

double timeUnpack(const QList<UnCompressClass>& jobs, qint64* peak, bool parallelBlocks = true)
{
    archive::setParallelUnpacking(parallelBlocks);
    resetPeak();
    IntNotifier progress;
    QEventLoop loop;
    bool ok = true;
    QElapsedTimer timer;
    timer.start();
    unCompressFiles(jobs, &progress, nullptr, [&](const QList<ExtractResult>& results) {
        for (const ExtractResult& r : results)
            ok = ok && r.ok;
        loop.quit();
    });
    loop.exec();
    const double seconds = double(timer.elapsed()) / 1000.0;
    *peak = std::max(*peak, peakMb());
    archive::setParallelUnpacking(true);
    return ok ? seconds : -1;
}

int bzip2Test(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("bzip2"), {QStringLiteral("-t"), path});
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Processor seconds used so far by this process and by the tools it waited for.
double cpuSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One measured task: its contenders are run in a rotating order each round.
struct Race {
    QString title;
    QStringList names;                                   // first is ours
    std::vector<std::function<double(qint64* peakMb)>> runs;
    std::map<QString, std::vector<double>> seconds;
    std::map<QString, qint64> peaks;                     // resident MB, highest of the rounds
    std::map<QString, qint64> growths;                   // ours: above the process's start
    std::map<QString, std::vector<double>> cores;        // processor seconds per second
    std::map<QString, std::vector<double>> cpu;          // processor seconds (user and system)
    std::map<QString, std::vector<double>> ratios;       // ours / each peer

    void round(int r)
    {
        std::vector<double> times(size_t(names.size()), -1);
        for (qsizetype k = 0; k < names.size(); ++k) {
            const qsizetype i = (k + r) % names.size();
            const double before = cpuSeconds();
            lastGrowthMb = -1;
            times[size_t(i)] = runs[size_t(i)](&peaks[names.at(i)]);
            if (lastGrowthMb >= 0)
                growths[names.at(i)] = std::max(growths[names.at(i)], lastGrowthMb);
            if (times[size_t(i)] > 0) {
                cores[names.at(i)].push_back((cpuSeconds() - before) / times[size_t(i)]);
                cpu[names.at(i)].push_back(cpuSeconds() - before);
            }
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            seconds[names.at(i)].push_back(times[size_t(i)]);
            if (i > 0 && times[0] > 0 && times[size_t(i)] > 0)
                ratios[names.at(i)].push_back(times[0] / times[size_t(i)]);
        }
    }

    void print() const
    {
        std::fprintf(report, "\n%s\n", qPrintable(title));
        for (const QString& name : names) {
            QStringList each;
            for (double s : seconds.at(name))
                each << QString::number(s, 'f', 2);
            const auto used = cores.find(name);
            const QString growth = growths.count(name) ? QStringLiteral(" (+%1)").arg(growths.at(name)) : QString();
            const auto spent = cpu.find(name);
            std::fprintf(report, "  %-30s median %7.2f s, %4.1f cores busy, cpu %6.1f s, peak %4lld MB%-6s  (%s)\n",
                         qPrintable(name), median(seconds.at(name)), used == cores.end() ? 0.0 : median(used->second),
                         spent == cpu.end() ? 0.0 : median(spent->second),
                         peaks.count(name) ? peaks.at(name) : 0LL, qPrintable(growth),
                         qPrintable(each.join(QStringLiteral(", "))));
        }
        for (qsizetype i = 1; i < names.size(); ++i) {
            const auto it = ratios.find(names.at(i));
            if (it != ratios.end())
                std::fprintf(report, "  time, ours / %-22s %.2f   peak memory, ours / it: %.2f\n",
                             qPrintable(names.at(i) + ":"), median(it->second),
                             double(peaks.at(names.at(0))) / double(std::max<qint64>(1, peaks.at(names.at(i)))));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Our workers print a console line per job; the figures go to the real stdout.
    if (const int fd = ::dup(STDOUT_FILENO); fd >= 0) {
        if (FILE* out = ::fdopen(fd, "w")) {
            report = out;
            std::setvbuf(report, nullptr, _IOLBF, 0);
            if (!std::freopen("/dev/null", "w", stdout))
                report = stdout;
        }
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, qint64 fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1).toLongLong() : fallback;
    };
    const qint64 sizeMb = option("--size-mb", 300);
    const int items = int(option("--items", 300));
    const int reps = int(std::max<qint64>(1, option("--reps", 3)));

    QTemporaryDir temp;
    const QString work = temp.path();
    std::fprintf(report, "cores %d, %d rounds; generating a %lld MB tree of %d items and a %lld MB item...\n",
                 QThread::idealThreadCount(), reps, sizeMb, items, sizeMb);
    makeCorpus();
    if (!makeTree(work + QStringLiteral("/tree"), items, sizeMb * 1000 * 1000)
        || !makeItem(work + QStringLiteral("/BigAddon"), sizeMb * 1000 * 1000)) {
        std::fprintf(stderr, "cannot write the data\n");
        return 1;
    }
    corpusText = QByteArray();
    for (const QString& name : {QStringLiteral("ours"), QStringLiteral("ours-out"), QStringLiteral("peer-out")})
        QDir().mkpath(work + QLatin1Char('/') + name);

    QList<CompressClass> treeJobs;
    QList<UnCompressClass> treeUnpack;
    for (const QString& name : QDir(work + QStringLiteral("/tree")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        CompressClass job;
        job.sourcePath = work + QStringLiteral("/tree/") + name;
        job.archivePath = work + QStringLiteral("/ours/addons_") + name + QStringLiteral(".tbz");
        treeJobs << job;
        treeUnpack << UnCompressClass{job.archivePath, work + QStringLiteral("/ours-out/") + name, {}, {}};
    }
    CompressClass itemJob;
    itemJob.sourcePath = work + QStringLiteral("/BigAddon");
    itemJob.archivePath = work + QStringLiteral("/ours/item.tbz");
    const UnCompressClass itemUnpack{itemJob.archivePath, work + QStringLiteral("/ours-out/BigAddon"), {}, {}};

    const auto tool = [&](QStringList command) {
        return [command, work](qint64* peak) { return timeTool(command, work, peak); };
    };
    const auto unpackTool = [&](QStringList command) {
        return [command, work](qint64* peak) {
            clearFolder(work + QStringLiteral("/peer-out"));
            return timeTool(command, work, peak);
        };
    };
    const QString lbzip2 = QStringLiteral("tar -I lbzip2");
    const QString oneStream = QStringLiteral("ours, one libbz2 stream each");
    Race packTree{QStringLiteral("Pack the tree (%1 items, ours one archive per item)").arg(treeJobs.size()),
                  {QStringLiteral("ours, packing workers"), lbzip2 + QStringLiteral(" -cf"), QStringLiteral("tar -cjf")},
                  {[&](qint64* peak) { return timePack(treeJobs, peak); },
                   tool({"tar", "-I", "lbzip2", "-cf", "tree-lbzip2.tbz", "tree"}),
                   tool({"tar", "-cjf", "tree-bzip2.tbz", "tree"})}};
    Race unpackTree{QStringLiteral("Unpack the tree"),
                    {QStringLiteral("ours, unpacking workers"), oneStream, lbzip2 + QStringLiteral(" -xf"),
                     QStringLiteral("tar -xjf")},
                    {[&](qint64* peak) {
                         clearFolder(work + QStringLiteral("/ours-out"));
                         return timeUnpack(treeUnpack, peak);
                     },
                     [&](qint64* peak) {
                         clearFolder(work + QStringLiteral("/ours-out"));
                         return timeUnpack(treeUnpack, peak, false);
                     },
                     unpackTool({"tar", "-I", "lbzip2", "-xf", "tree-lbzip2.tbz", "-C", "peer-out"}),
                     unpackTool({"tar", "-xjf", "tree-bzip2.tbz", "-C", "peer-out"})}};
    Race packItem{QStringLiteral("Pack one %1 MB item (ours: blocks compressed in parallel)").arg(sizeMb),
                  {QStringLiteral("ours, packing worker"), lbzip2 + QStringLiteral(" -cf"), QStringLiteral("tar -cjf")},
                  {[&](qint64* peak) { return timePack({itemJob}, peak); },
                   tool({"tar", "-I", "lbzip2", "-cf", "item-lbzip2.tbz", "BigAddon"}),
                   tool({"tar", "-cjf", "item-bzip2.tbz", "BigAddon"})}};
    Race unpackItem{QStringLiteral("Unpack the item (ours: its blocks decoded in parallel)"),
                    {QStringLiteral("ours, unpacking worker"), oneStream, lbzip2 + QStringLiteral(" -xf"),
                     QStringLiteral("tar -xjf")},
                    {[&](qint64* peak) {
                         clearFolder(work + QStringLiteral("/ours-out"));
                         return timeUnpack({itemUnpack}, peak);
                     },
                     [&](qint64* peak) {
                         clearFolder(work + QStringLiteral("/ours-out"));
                         return timeUnpack({itemUnpack}, peak, false);
                     },
                     unpackTool({"tar", "-I", "lbzip2", "-xf", "item-lbzip2.tbz", "-C", "peer-out"}),
                     unpackTool({"tar", "-xjf", "item-bzip2.tbz", "-C", "peer-out"})}};

    if (args.contains(QLatin1String("--no-tar-bzip2"))) {
        for (Race* race : {&packTree, &unpackTree, &packItem, &unpackItem}) {
            race->names.removeLast();
            race->runs.pop_back();
        }
    }
    const qsizetype onlyAt = args.indexOf(QLatin1String("--only"));
    const QStringList only = onlyAt > 0 && onlyAt + 1 < args.size() ? args.at(onlyAt + 1).split(QLatin1Char(',')) : QStringList();
    const auto wanted = [&](const char* row) { return only.isEmpty() || only.contains(QLatin1String(row)); };
    const std::vector<std::pair<Race*, bool>> rows = {
        {&packTree, wanted("pack-tree") || wanted("unpack-tree")},
        {&unpackTree, wanted("unpack-tree")},
        {&packItem, wanted("pack-item") || wanted("unpack-item")},
        {&unpackItem, wanted("unpack-item")}};
    for (int r = 0; r < reps; ++r) {
        std::fprintf(report, "round %d of %d...\n", r + 1, reps);
        for (const auto& [race, on] : rows) {
            if (on)
                race->round(r);
        }
    }
    for (const auto& [race, on] : rows) {
        if (on)
            race->print();
    }

    qint64 oursTree = 0;
    for (const CompressClass& job : treeJobs)
        oursTree += QFileInfo(job.archivePath).size();
    const auto size = [&](const char* name) { return QFileInfo(work + QLatin1Char('/') + QLatin1String(name)).size(); };
    std::fprintf(report, "\nBytes: tree %lld in, ours %lld (%lld archives), lbzip2 %lld, bzip2 %lld\n",
                 folderBytes(work + QStringLiteral("/tree")), oursTree, qint64(treeJobs.size()), size("tree-lbzip2.tbz"),
                 size("tree-bzip2.tbz"));
    std::fprintf(report, "       item %lld in, ours %lld, lbzip2 %lld, bzip2 %lld\n",
                 folderBytes(work + QStringLiteral("/BigAddon")), QFileInfo(itemJob.archivePath).size(),
                 size("item-lbzip2.tbz"), size("item-bzip2.tbz"));
    if (size("item-bzip2.tbz") > 0)
        std::fprintf(report, "size, item ours / bzip2 -9: %.4f\n",
                     double(QFileInfo(itemJob.archivePath).size()) / double(size("item-bzip2.tbz")));
    std::fprintf(report, "peak memory: ours the whole bench process's resident peak during the run (it held up "
                         "to %lld MB before a run; (+N): the run's own, above that), a tool its largest "
                         "process's\n", restingMb);
    if (QFileInfo::exists(itemJob.archivePath))
        std::fprintf(report, "bzip2 -t on our item: %s\n", bzip2Test(itemJob.archivePath) == 0 ? "ok" : "FAILED");
    std::fprintf(report, "targets: ours / lbzip2 <= 1.25 in time on every row, peak memory no higher than "
                         "lbzip2's; item size within 1 %% of bzip2 -9\n");
    return 0;
}
