// Figures of the add-on scanner and the add-on text formatter on large and hostile input,
// each against a yardstick of plain text of the same size, in one run:
//  - scanning an AddOns folder whose one add-on has a sparse table of contents of 1 GB,
//    against reading that file through as plain text (64 kB reads, lines counted);
//  - scanning 5,000 add-ons with tables of contents like published ones (colour runs in
//    titles and notes, a release's own file beside some, folder names in other cases),
//    against reading those tables of contents through as plain text;
//  - formatting a 1 MB title of colour runs, and one of colour starts left open, against
//    formatting 1 MB of plain text.
// Every case runs in a child process (this program with --case), so each peak memory figure
// is that case's alone (Linux: reads /proc). Rounds rotate the order; medians are printed.
// --before runs the same cases with another build of this program too (one made from an
// earlier commit), interleaved, so that both sets of figures come from one run.
// Usage: addons_bench [--rounds N] [--toc-mb N] [--addons N] [--title-kb N] [--only CASES]
//                     [--before PATH]
#include "core/gamedata/addons.h"
#include "core/settings/store.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace zorvu;
using zorvu::bench::optionValue;
using zorvu::bench::resetPeak;
using zorvu::bench::statusKb;

namespace {

QString colour(int i)
{
    return QStringLiteral("|cff%1").arg(i % 0xffffff, 6, 16, QLatin1Char('0'));
}

// About `chars` characters of words; `markup` 1 wraps each in a colour run, 2 puts a colour
// start before each and never ends it. Every colour differs, as in a long list of names.
QString title(qsizetype chars, int markup)
{
    QString text;
    text.reserve(chars + 32);
    for (int i = 0; text.size() < chars; ++i) {
        const QString word = QStringLiteral("Word%1 ").arg(i);
        if (markup == 1)
            text += colour(i) + word.chopped(1) + QStringLiteral("|r ");
        else if (markup == 2)
            text += colour(i) + word;
        else
            text += QString(12, u'x') + word;   // as long as a run of the same word
    }
    text.truncate(chars);
    return text;
}

QByteArray tocOf(int i)
{
    QByteArray toc = QStringLiteral("## Interface: 20504\n"
                                    "## Title: |cff33ff99Addon %1|r |cffffd200Tools|r\n"
                                    "## Notes: Helps with raid %1.|nSecond line with |cffff0000red|r words.\n"
                                    "## Author: Someone\n## Version: 1.2.%1\n## Dependencies: Ace3, LibStub\n"
                                    "## SavedVariables: Addon%1DB\n## X-Category: Interface Enhancements\n\n")
                         .arg(i)
                         .toUtf8();
    for (int f = 0; f < 40; ++f)
        toc += QStringLiteral("Modules\\Module%1\\Part%2.lua\n").arg(i).arg(f).toUtf8();
    return toc;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The inputs on disk: <root>/sparse/AddOns and <root>/many/AddOns.
bool makeFolders(const QString& root, qint64 tocMb, int addons)
{
    const QString huge = root + QStringLiteral("/sparse/AddOns/Huge/Huge.toc");
    if (!writeFile(huge, "## Interface: 20504\n## Title: |cff00ff00Huge|r\n## Notes: one line, then zeros\n")
        || !QFile::resize(huge, tocMb << 20))
        return false;
    for (int i = 0; i < addons; ++i) {
        // One in twenty folders renamed in lower case, one in ten with a 2.5.3 file of its own.
        const QString name = QStringLiteral("Addon%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString folder = root + QStringLiteral("/many/AddOns/") + (i % 20 == 0 ? name.toLower() : name);
        if (!writeFile(folder + u'/' + name + QStringLiteral(".toc"), tocOf(i))
            || !writeFile(folder + u'/' + name + QStringLiteral(".lua"), "local _ = ...\n"))
            return false;
        if (i % 10 == 0 && !writeFile(folder + u'/' + name + QStringLiteral("-BCC.toc"), tocOf(i)))
            return false;
    }
    return true;
}

// Reads every file named through as plain text, as `wc -l` would; gives the lines.
qint64 readThrough(const QStringList& paths)
{
    static char buffer[64 * 1024];
    qint64 lines = 0;
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            lines += std::count(buffer, buffer + n, '\n');
        ::close(fd);
    }
    return lines;
}

QStringList tocPaths(const QString& addonsDir)
{
    QStringList paths;
    for (const QString& folder : QDir(addonsDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& toc : QDir(addonsDir + u'/' + folder).entryList({QStringLiteral("*.toc")}, QDir::Files))
            paths << addonsDir + u'/' + folder + u'/' + toc;
    }
    return paths;
}

// One case in this process: prints the seconds, the peak growth in kB and a check figure.
int runCase(const QString& name, const QString& root, qsizetype titleChars)
{
    QString text;
    QStringList paths;
    const QString sparse = root + QStringLiteral("/sparse/AddOns");
    const QString many = root + QStringLiteral("/many/AddOns");
    if (name == QLatin1String("format-runs"))
        text = title(titleChars, 1);
    else if (name == QLatin1String("format-open"))
        text = title(titleChars, 2);
    else if (name == QLatin1String("format-plain"))
        text = title(titleChars, 0);
    else if (name == QLatin1String("read-sparse"))
        paths = tocPaths(sparse);
    else if (name == QLatin1String("read-many"))
        paths = tocPaths(many);

    const qint64 before = resetPeak();
    QElapsedTimer clock;
    clock.start();
    qint64 check = 0;
    if (name.startsWith(QLatin1String("format-"))) {
        check = AddonsClass::formatAddonsText(text).size();
    } else if (name.startsWith(QLatin1String("read-"))) {
        check = readThrough(paths);
    } else if (name.startsWith(QLatin1String("scan-"))) {
        const auto scanned = AddonsClass::scanAddonsFolder(name == QLatin1String("scan-sparse") ? sparse : many,
                                                           ClientType::V253);
        for (const AddonsRef& record : scanned.value)
            check += record->state;
    } else {
        std::fprintf(stderr, "unknown case %s\n", qPrintable(name));
        return 2;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%.6f %lld %lld\n", seconds, statusKb("VmHWM:") - before, check);
    return 0;
}

struct Figure {
    double seconds = 0;
    double peakMb = 0;
    qint64 check = 0;
};

std::optional<Figure> runChild(const QString& program, const QString& name, const QStringList& options)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, QStringList{QStringLiteral("--case"), name} + options);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3)
        return std::nullopt;
    return Figure{parts.at(0).toDouble(), parts.at(1).toDouble() / 1024, parts.at(2).toLongLong()};
}

Figure median(std::vector<Figure> figures)
{
    auto middle = [&figures](auto key) {
        std::sort(figures.begin(), figures.end(), [key](const Figure& a, const Figure& b) { return key(a) < key(b); });
        return figures.at(figures.size() / 2);
    };
    Figure out;
    out.seconds = middle([](const Figure& f) { return f.seconds; }).seconds;
    out.peakMb = middle([](const Figure& f) { return f.peakMb; }).peakMb;
    out.check = figures.front().check;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype titleChars = optionValue(args, "--title-kb", QStringLiteral("1024")).toLongLong() * 1024;
    if (args.contains(QLatin1String("--case")))
        return runCase(optionValue(args, "--case", {}), optionValue(args, "--dir", {}), titleChars);

    const int rounds = optionValue(args, "--rounds", QStringLiteral("3")).toInt();
    const qint64 tocMb = optionValue(args, "--toc-mb", QStringLiteral("1024")).toLongLong();
    const int addons = optionValue(args, "--addons", QStringLiteral("5000")).toInt();
    const QString before = optionValue(args, "--before", {});
    // Each case with its yardstick.
    const std::vector<std::pair<QString, QString>> allCases{{QStringLiteral("scan-sparse"), QStringLiteral("read-sparse")},
                                                            {QStringLiteral("scan-many"), QStringLiteral("read-many")},
                                                            {QStringLiteral("format-runs"), QStringLiteral("format-plain")},
                                                            {QStringLiteral("format-open"), QStringLiteral("format-plain")}};
    const QStringList only = optionValue(args, "--only", {}).split(u',', Qt::SkipEmptyParts);

    QTemporaryDir dir;
    if (!dir.isValid() || !makeFolders(dir.path(), tocMb, addons)) {
        std::fprintf(stderr, "cannot write the inputs\n");
        return 1;
    }
    // The page cache holds the tables of contents before the first measured run.
    readThrough(tocPaths(dir.path() + QStringLiteral("/many/AddOns")));
    const QStringList options{QStringLiteral("--dir"), dir.path(), QStringLiteral("--title-kb"),
                              QString::number(titleChars / 1024)};

    std::vector<std::pair<QString, QString>> programs{{QStringLiteral("after"), app.applicationFilePath()}};
    if (!before.isEmpty())
        programs.insert(programs.begin(), {QStringLiteral("before"), before});
    std::printf("%lld MB sparse table of contents, %d add-ons, %lld kB titles, %d rounds\n", tocMb, addons,
                qint64(titleChars / 1024), rounds);
    std::printf("%-8s %-12s %10s %10s   %-12s %10s %10s   %8s\n", "build", "case", "seconds", "peak MB", "yardstick",
                "seconds", "peak MB", "x yard");
    for (const auto& [name, yardstick] : allCases) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        std::map<QString, std::vector<Figure>> runs;
        std::map<QString, std::vector<Figure>> yards;
        for (int round = 0; round < rounds; ++round) {
            // Rotate who goes first: the machine may be busy with other work.
            for (size_t k = 0; k < programs.size(); ++k) {
                const auto& [label, program] = programs.at((k + size_t(round)) % programs.size());
                const auto run = runChild(program, name, options);
                const auto yard = runChild(program, yardstick, options);
                if (!run || !yard) {
                    std::fprintf(stderr, "%s: %s failed\n", qPrintable(label), qPrintable(name));
                    return 1;
                }
                runs[label].push_back(*run);
                yards[label].push_back(*yard);
            }
        }
        for (const auto& [label, program] : programs) {
            const Figure run = median(runs[label]);
            const Figure yard = median(yards[label]);
            std::printf("%-8s %-12s %10.3f %10.1f   %-12s %10.3f %10.1f   %8.2f\n", qPrintable(label), qPrintable(name),
                        run.seconds, run.peakMb, qPrintable(yardstick), yard.seconds, yard.peakMb,
                        run.seconds / std::max(yard.seconds, 1e-6));
        }
        std::fflush(stdout);
    }
    return 0;
}
