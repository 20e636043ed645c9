// Measures, over repeated interleaved runs, the time from process start to the main window's first paint,
// the CPU time used by then and the peak resident memory at that moment, for the launcher and for a bare Qt window.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    double ms = 0;
    double cpuMs = 0;
    qint64 peakKb = 0;
};

qint64 peakResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// User and system CPU time the process has used: on a busy machine it says more than the
// wall-clock time, which waiting for a core stretches.
double cpuMilliseconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces: fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const double ticks = double(fields.at(11).toLongLong() + fields.at(12).toLongLong());
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

bool runOnce(const QString& program, Sample* sample)
{
    QTemporaryDir root;
    for (const char* sub : {"home", "run", "tmp"})
        QDir(root.path()).mkdir(QLatin1String(sub));
    QFile::setPermissions(root.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("TMPDIR"), root.path() + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("ZORVU_STARTUP_PROBE"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains("zorvu-first-paint")) {
        if (!process.waitForReadyRead(20000))
            break;
        out += process.readAllStandardOutput();
    }
    const bool shown = out.contains("zorvu-first-paint");
    sample->ms = double(timer.nsecsElapsed()) / 1e6;
    // A program that has ended has no process id any more: kill(0) would end this bench's
    // whole process group.
    const qint64 pid = process.processId();
    if (pid <= 0) {
        std::fprintf(stderr, "%s ended on its own (exit code %d, %s)\n%s\n", qPrintable(program), process.exitCode(),
                     process.exitStatus() == QProcess::CrashExit ? "crashed" : "exited", process.readAllStandardError().right(1500).constData());
        return false;
    }
    sample->peakKb = peakResidentKb(pid);
    sample->cpuMs = cpuMilliseconds(pid);
    ::kill(pid_t(pid), SIGTERM);
    if (!process.waitForFinished(5000)) {
        ::kill(pid_t(pid), SIGKILL);
        process.waitForFinished(5000);
    }
    return shown;
}

struct Summary {
    double medianMs = 0, minMs = 0, meanMs = 0;
    double medianMb = 0, maxMb = 0;
    double medianCpuMs = 0;
};

Summary summarise(std::vector<Sample> samples)
{
    Summary s;
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    s.minMs = samples.front().ms;
    s.medianMs = samples[samples.size() / 2].ms;
    for (const Sample& sample : samples)
        s.meanMs += sample.ms / double(samples.size());
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.peakKb < b.peakKb; });
    s.medianMb = double(samples[samples.size() / 2].peakKb) / 1024.0;
    s.maxMb = double(samples.back().peakKb) / 1024.0;
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.cpuMs < b.cpuMs; });
    s.medianCpuMs = samples[samples.size() / 2].cpuMs;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // Another launcher or yardstick may be named, to compare two builds in one interleaved run.
    const QString launcherExe = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ZORVU_EXE);
    const QString bareExe = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(BARE_EXE);
    std::vector<Sample> launcher, bare;
    for (int i = 0; i < runs; ++i) {
        for (auto [program, samples] : {std::pair{launcherExe, &launcher}, std::pair{bareExe, &bare}}) {
            Sample sample;
            if (!runOnce(program, &sample)) {
                std::fprintf(stderr, "%s did not show its window\n", qPrintable(program));
                return 1;
            }
            samples->push_back(sample);
        }
    }
    const Summary z = summarise(launcher);
    const Summary b = summarise(bare);
    std::printf("runs: %d\n", runs);
    const auto line = [](const char* name, const Summary& s) {
        std::printf("%-12s median %7.1f ms  min %7.1f ms  mean %7.1f ms  CPU median %7.1f ms  peak RSS median %6.1f MiB  max %6.1f MiB\n",
                    name, s.medianMs, s.minMs, s.meanMs, s.medianCpuMs, s.medianMb, s.maxMb);
    };
    line("zorvu", z);
    line("bare window", b);
    std::printf("ratio        time %.2fx  CPU time %.2fx  memory %.2fx (medians)\n", z.medianMs / b.medianMs,
                z.medianCpuMs / b.medianCpuMs, z.medianMb / b.medianMb);
    return 0;
}
