// fake_tool: stands in for the tool programs the launcher starts (login proxy, patch
// launchers, the game client, the installer). Tests copy it under the tool's name into a
// temporary program folder; installFakeTool() in fake_tool_helper.h does that.
//
// Every start appends one JSON line to the record file before anything else:
//   {"pid":123,"exe":"/abs/path/VelmoProxy.exe","argv0":"...","cwd":"/abs/dir","args":["-a","b"]}
// "args" are the arguments without argv[0]; "exe" is the copy's own path (/proc/self/exe).
//
// Behaviour comes from the script file next to the copy, "<file name>.fake.json"
// (e.g. "Wow.exe.fake.json"). A file beside the copy works whatever environment the launcher
// under test gives the child. Without a script the tool records its call and exits with 0.
//
// {
//   "record": "/abs/calls.jsonl",      record file; default "<exe path>.calls.jsonl"
//   "listen": {                        TCP listeners, opened before any output
//     "port": 40000,                   a fixed port, or
//     "argIndex": 2,                   the integer in argv[2] (argv[1] is the first argument), or
//     "argPrefix": "-BNetPort=",       the integer after this prefix in the first argument
//                                      that starts with it
//     "count": 4,                      also the count-1 ports after it (default 1)
//     "host": "127.0.0.1"              default 127.0.0.1
//   },
//   "output": [                        chunks written in order, each after its delay
//     {"delayMs": 50, "text": "UTF-8 text\n"},
//     {"hex": "c4e3bac30a"},           raw bytes, e.g. GBK
//     {"base64": "xOO6ww==", "stream": "stderr"}   stream: "stdout" (default) or "stderr"
//   ],
//   "exitAfterMs": 100,                exit this long after the last chunk; absent: run until
//                                      a signal ends the process
//   "exitCode": 0,
//   "ignoreSigterm": false             true: only SIGKILL ends it
// }
//
// Accepted connections are read and discarded until the peer closes them.
// Exit codes of its own: 97 unreadable script, 98 a port could not be opened.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    QByteArray bytes;
    int fd = STDOUT_FILENO;
    Clock::time_point due;
};

void writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // reader gone: nothing more to tell
        p += n;
        left -= n;
    }
}

[[noreturn]] void fail(int code, const QByteArray& message)
{
    writeAll(STDERR_FILENO, "fake_tool: " + message + '\n');
    ::_exit(code);
}

QByteArray ownPath()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return n > 0 ? QByteArray(buf, n) : QByteArray();
}

QByteArray currentDir()
{
    char buf[4096];
    return ::getcwd(buf, sizeof(buf)) ? QByteArray(buf) : QByteArray();
}

void recordCall(const QString& recordFile, const QByteArray& exe, int argc, char** argv)
{
    QJsonArray args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    QJsonObject line{
        {"pid", qint64(::getpid())},
        {"exe", QString::fromLocal8Bit(exe)},
        {"argv0", QString::fromLocal8Bit(argv[0])},
        {"cwd", QString::fromLocal8Bit(currentDir())},
        {"args", args},
    };
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // One write on an O_APPEND file keeps lines whole when several copies start at once.
    const int fd = ::open(QFile::encodeName(recordFile).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(97, "cannot open record file " + QFile::encodeName(recordFile));
    writeAll(fd, bytes);
    ::close(fd);
}

int portFromArgs(const QJsonObject& listen, int argc, char** argv)
{
    if (listen.contains("port"))
        return listen.value("port").toInt();
    if (listen.contains("argIndex")) {
        const int i = listen.value("argIndex").toInt();
        return i > 0 && i < argc ? QByteArray(argv[i]).toInt() : 0;
    }
    const QByteArray prefix = listen.value("argPrefix").toString().toLocal8Bit();
    if (prefix.isEmpty())
        return 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith(prefix))
            return arg.mid(prefix.size()).toInt();
    }
    return 0;
}

int openListener(const QByteArray& host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    if (::inet_pton(AF_INET, host.constData(), &addr.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
        || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    // A launcher that stops reading our output must not kill us with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    const QByteArray exe = ownPath();
    const QString exePath = QString::fromLocal8Bit(exe);

    QJsonObject script;
    QFile scriptFile(exePath + QStringLiteral(".fake.json"));
    if (scriptFile.exists()) {
        if (!scriptFile.open(QIODevice::ReadOnly))
            fail(97, "cannot read " + QFile::encodeName(scriptFile.fileName()));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(scriptFile.readAll(), &error);
        if (!doc.isObject())
            fail(97, "bad script: " + error.errorString().toUtf8());
        script = doc.object();
    }

    const QString recordFile = script.value("record").toString(exePath + QStringLiteral(".calls.jsonl"));
    recordCall(recordFile, exe, argc, argv);

    if (script.value("ignoreSigterm").toBool())
        std::signal(SIGTERM, SIG_IGN);

    std::vector<pollfd> fds;
    std::vector<bool> isListener;
    if (script.contains("listen")) {
        const QJsonObject listen = script.value("listen").toObject();
        const int base = portFromArgs(listen, argc, argv);
        const int count = listen.value("count").toInt(1);
        const QByteArray host = listen.value("host").toString(QStringLiteral("127.0.0.1")).toLatin1();
        if (base <= 0 || base + count - 1 > 65535)
            fail(98, "no usable port");
        for (int port = base; port < base + count; ++port) {
            const int fd = openListener(host, port);
            if (fd < 0)
                fail(98, "cannot listen on " + QByteArray::number(port));
            fds.push_back({fd, POLLIN, 0});
            isListener.push_back(true);
        }
    }

    std::vector<Chunk> chunks;
    Clock::time_point due = Clock::now();
    for (const QJsonValue& value : script.value("output").toArray()) {
        const QJsonObject o = value.toObject();
        Chunk chunk;
        if (o.contains("hex"))
            chunk.bytes = QByteArray::fromHex(o.value("hex").toString().toLatin1());
        else if (o.contains("base64"))
            chunk.bytes = QByteArray::fromBase64(o.value("base64").toString().toLatin1());
        else
            chunk.bytes = o.value("text").toString().toUtf8();
        if (o.value("stream").toString() == QLatin1String("stderr"))
            chunk.fd = STDERR_FILENO;
        due += std::chrono::milliseconds(o.value("delayMs").toInt());
        chunk.due = due;
        chunks.push_back(chunk);
    }
    const bool exits = !scriptFile.exists() || script.contains("exitAfterMs");
    const Clock::time_point exitAt = due + std::chrono::milliseconds(script.value("exitAfterMs").toInt());
    const int exitCode = script.value("exitCode").toInt();

    size_t nextChunk = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        while (nextChunk < chunks.size() && chunks[nextChunk].due <= now) {
            writeAll(chunks[nextChunk].fd, chunks[nextChunk].bytes);
            ++nextChunk;
        }
        if (nextChunk == chunks.size() && exits && exitAt <= now)
            return exitCode;

        int timeoutMs = -1;
        const auto waitUntil = [&](Clock::time_point t) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
            const int clamped = int(std::max<long long>(0, ms));
            timeoutMs = timeoutMs < 0 ? clamped : std::min(timeoutMs, clamped);
        };
        if (nextChunk < chunks.size())
            waitUntil(chunks[nextChunk].due);
        else if (exits)
            waitUntil(exitAt);

        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready <= 0)
            continue; // time-out or EINTR
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            if (isListener[i]) {
                const int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    fds.push_back({client, POLLIN, 0});
                    isListener.push_back(false);
                }
                continue;
            }
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof(buf));
            if (n <= 0 && !(n < 0 && errno == EINTR)) {
                ::close(fds[i].fd);
                fds[i].fd = -1; // poll ignores negative descriptors
            }
        }
    }
}
