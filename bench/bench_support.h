#pragma once

// Shared by the benches that run each case in a child process of their own: their
// options, and the memory figures of the process (Linux: reads /proc).

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zorvu::bench {

// The argument after `name` ("--rounds"), or `fallback` without one.
inline QString optionValue(const QStringList& args, const char* name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// A "<field> N kB" line of /proc/self/status ("VmRSS:", "VmHWM:"), in kB; 0 without one.
inline qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts the peak resident figure afresh; returns the resident size now, in kB.
inline qint64 resetPeak()
{
    // QFile would try to truncate it.
    if (const int fd = ::open("/proc/self/clear_refs", O_WRONLY); fd >= 0) {
        if (::write(fd, "5", 1) != 1)
            std::fprintf(stderr, "cannot reset the peak memory figure\n");
        ::close(fd);
    }
    return statusKb("VmRSS:");
}

} // namespace zorvu::bench
