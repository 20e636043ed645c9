// Peak memory of one service call (getApiDio().get) whose reply is far larger than the API
// client's cap, streamed in chunks or with its length announced, beside a reply exactly at
// the cap and a small one. A loopback server in this program sends the bodies and counts
// what it handed to the connection before the client hung up; every call runs in a child
// process (this program with --call), so each peak memory figure is that call's alone
// (Linux: reads /proc). Rounds rotate the order; medians are printed.
// --before runs the same cases with another build of this program too (one made from an
// earlier commit), interleaved, so that both sets of figures come from one run.
// --cap sets the client's cap (the reply "at the cap" keeps the built-in cap's size).
// Usage: service_reply_bench [--rounds N] [--only CASES] [--cap BYTES] [--before PATH]
#include "core/net/api_client.h"
#include "core/net/endpoints.h"
#include "bench_support.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace zorvu;
using zorvu::bench::optionValue;
using zorvu::bench::resetPeak;
using zorvu::bench::statusKb;

namespace {

// A service envelope of exactly `total` bytes: {"code":200,"msg":"xxx…"}.
void fillEnvelope(char* out, size_t offset, size_t length, size_t total)
{
    static const char head[] = R"({"code":200,"msg":")";
    static const char tail[] = R"("})";
    const size_t headSize = sizeof head - 1;
    const size_t tailSize = sizeof tail - 1;
    for (size_t i = 0; i < length; ++i) {
        const size_t at = offset + i;
        if (at < headSize)
            out[i] = head[at];
        else if (at >= total - tailSize)
            out[i] = tail[at - (total - tailSize)];
        else
            out[i] = 'x';
    }
}

struct Case {
    const char* name;
    bool chunked;
    size_t bytes;
};

// A type the server library does not compress: the bytes on the wire are the body's.
constexpr const char* kType = "application/octet-stream";
constexpr size_t kMb = 1000 * 1000;
// `cap`: the API client's built-in cap.
std::vector<Case> replyCases(size_t cap)
{
    return {
        {"small", false, 1024},
        {"at-cap-chunked", true, cap},
        {"50MB-length", false, 50 * kMb},
        {"50MB-chunked", true, 50 * kMb},
        {"500MB-chunked", true, 500 * kMb},
    };
}

// The child: one call through the API client to `url`, then "seconds growth-kB peak-kB
// outcome": how far the resident size rose above what it was before the call, and the
// process's whole peak.
int runCall(const QString& url, qint64 cap)
{
    const qsizetype slash = url.indexOf(QLatin1Char('/'), url.indexOf(QStringLiteral("://")) + 3);
    NetSettings settings = builtInNetSettings();
    settings.primaryApiBase = url.left(slash + 1);
    settings.fallbackApiBase = settings.primaryApiBase;
    if (cap > 0)
        settings.apiMaxReplyBytes = cap;
    setNetSettings(settings);
    setEndpointIndex(1);
    // Qt's network thread and the client exist before the figure is reset.
    getApiDio();

    const qint64 before = resetPeak();
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    getApiDio().get(url.mid(slash + 1), nullptr, [&](const HttpResult& result) {
        outcome = result.ok() ? QStringLiteral("ok:%1").arg(result.body.size())
                              : QStringLiteral("failed:") + result.message
                                    + (result.underlying.isEmpty() ? QString() : QStringLiteral(" / ") + result.underlying);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QCoreApplication::exec();
    const qint64 peak = statusKb("VmHWM:");
    std::printf("%.6f %lld %lld %s\n", clock.nsecsElapsed() / 1e9, peak - before, peak,
                qPrintable(outcome.replace(QLatin1Char(' '), QLatin1Char('_'))));
    return 0;
}

struct Figure {
    double seconds = 0;
    double growthMb = 0;
    double peakMb = 0;
    double sentMb = 0;
    QString outcome;
};

std::optional<Figure> runChild(const QString& program, const QString& url, qint64 cap, const QString& tmp,
                               const std::atomic<size_t>& sent)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);   // the client's log goes there
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());   // the client's log entries
    child.start(program, {QStringLiteral("--call"), url, QStringLiteral("--cap"), QString::number(cap)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return std::nullopt;
    // The last line is ours; the client's console lines come before it.
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> parts = lines.last().split(' ');
    if (parts.size() != 4)
        return std::nullopt;
    return Figure{parts.at(0).toDouble(), parts.at(1).toDouble() / 1024, parts.at(2).toDouble() / 1024,
                  double(sent.load()) / kMb, QString::fromUtf8(parts.at(3))};
}

template <typename Key>
double middle(std::vector<Figure> figures, Key key)
{
    std::sort(figures.begin(), figures.end(), [key](const Figure& a, const Figure& b) { return key(a) < key(b); });
    return key(figures.at(figures.size() / 2));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QLatin1String("--call")))
        return runCall(optionValue(args, "--call", {}), optionValue(args, "--cap", {}).toLongLong());

    const int rounds = std::max(1, optionValue(args, "--rounds", QStringLiteral("3")).toInt());
    const QString before = optionValue(args, "--before", {});
    const QStringList only = optionValue(args, "--only", {}).split(u',', Qt::SkipEmptyParts);
    // The client's cap; the reply "at the cap" is always the built-in one's size.
    const qint64 cap = optionValue(args, "--cap", QString::number(builtInNetSettings().apiMaxReplyBytes)).toLongLong();

    // Bytes handed to the connection of the call under way (one at a time).
    std::atomic<size_t> sent{0};
    const std::vector<Case> cases = replyCases(size_t(builtInNetSettings().apiMaxReplyBytes));
    httplib::Server server;
    for (const Case& c : cases) {
        const size_t total = c.bytes;
        server.Get(std::string("/") + c.name, [total, chunked = c.chunked, &sent](const httplib::Request&,
                                                                                 httplib::Response& res) {
            auto piece = [total, &sent](size_t offset, size_t wanted, httplib::DataSink& sink) {
                static thread_local std::vector<char> buffer(256 * 1024);
                const size_t n = std::min({wanted, buffer.size(), total - offset});
                fillEnvelope(buffer.data(), offset, n, total);
                if (!sink.write(buffer.data(), n))
                    return false;
                sent += n;
                return true;
            };
            if (chunked) {
                res.set_chunked_content_provider(kType, [total, piece](size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    return piece(offset, total - offset, sink);
                });
            } else {
                res.set_content_provider(total, kType, piece);
            }
        });
    }
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    QTemporaryDir tmp;
    std::vector<std::pair<QString, QString>> programs{{QStringLiteral("after"), app.applicationFilePath()}};
    if (!before.isEmpty())
        programs.insert(programs.begin(), {QStringLiteral("before"), before});
    std::printf("one service call per child process, cap %lld bytes, %d rounds, medians\n", cap, rounds);
    std::printf("%-8s %-16s %9s %10s %9s %10s   %s\n", "build", "reply", "seconds", "growth MB", "peak MB",
                "sent MB", "outcome");
    bool ok = true;
    for (const Case& c : cases) {
        if (!only.isEmpty() && !only.contains(QLatin1String(c.name)))
            continue;
        const QString url = QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(QLatin1String(c.name));
        std::map<QString, std::vector<Figure>> runs;
        for (int round = 0; round < rounds; ++round) {
            // Rotate who goes first: the machine may be busy with other work.
            for (size_t k = 0; k < programs.size(); ++k) {
                const auto& [label, program] = programs.at((k + size_t(round)) % programs.size());
                sent = 0;
                const auto run = runChild(program, url, cap, tmp.path(), sent);
                if (!run) {
                    std::fprintf(stderr, "%s: %s did not report\n", qPrintable(label), c.name);
                    ok = false;
                    continue;
                }
                runs[label].push_back(*run);
            }
        }
        for (const auto& [label, program] : programs) {
            const auto& figures = runs[label];
            if (figures.empty())
                continue;
            std::printf("%-8s %-16s %9.3f %10.1f %9.1f %10.1f   %s\n", qPrintable(label), c.name,
                        middle(figures, [](const Figure& f) { return f.seconds; }),
                        middle(figures, [](const Figure& f) { return f.growthMb; }),
                        middle(figures, [](const Figure& f) { return f.peakMb; }),
                        middle(figures, [](const Figure& f) { return f.sentMb; }), qPrintable(figures.back().outcome));
        }
        std::fflush(stdout);
    }
    server.stop();
    serving.join();
    return ok ? 0 : 1;
}
