// Writes one file under a file-size limit, as a disk that fills up cuts writes short:
//     atomic_write_runner <how> <path> <limit bytes> <new size>
// how: "helper" (writeFileAtomically), "client" (the client-file writer), "settings" (the
// settings store, whose file lies in the XDG data folder given by the environment; <path>
// is ignored), "pack" (packs a folder of <new size> bytes into the archive <path>).
// SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of killing us.
// Prints "ok" or "failed <reason>" on standard output.
//     atomic_write_runner sweep <folder> <stop file>
// sweeps the temporary files of interrupted writes from <folder> over and over, as other
// starts of the program do, until <stop file> exists; prints "sweeping" once it runs and the
// number of files it removed at the end.

#include "core/archive/tar_bz2.h"
#include "core/client/client_io.h"
#include "core/files/atomic_file.h"
#include "core/settings/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace zorvu;

namespace {

QByteArray content(qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (qint64 i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i * 2654435761u % 1000003) + ' ';
    bytes.truncate(size);
    return bytes;
}

int report(bool ok, const QString& reason)
{
    std::printf("%s\n", ok ? "ok" : ("failed " + reason.toUtf8()).constData());
    std::fflush(stdout);
    return 0;
}

int sweep(const QString& folder, const QString& stopFile)
{
    std::printf("sweeping\n");
    std::fflush(stdout);
    long removed = 0;
    while (!QFileInfo::exists(stopFile))
        removed += removeStaleAtomicTemps(folder, [](const QString&) { return true; });
    std::printf("%ld\n", removed);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("sweep"))
        return sweep(args.at(2), args.at(3));
    if (args.size() != 5)
        return 2;
    const QString how = args.at(1);
    const QString path = args.at(2);
    const qint64 limit = args.at(3).toLongLong();
    const QByteArray bytes = content(args.at(4).toLongLong());

    // The source of "pack" is made before the limit applies to us.
    QTemporaryDir source;
    if (how == QLatin1String("pack")) {
        QFile file(source.path() + QStringLiteral("/data.txt"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 2;
    }
    if (how == QLatin1String("settings"))
        SettingsFile::instance().load();

    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = rlim_t(limit);
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
        return 2;

    QString error;
    if (how == QLatin1String("helper"))
        return report(writeFileAtomically(path, bytes, &error), error);
    if (how == QLatin1String("client"))
        return report(replaceFileContent(path, bytes, &error), error);
    if (how == QLatin1String("pack")) {
        const PackResult result = packTarBz2(source.path(), path, 0);
        return report(result.ok, result.error);
    }
    if (how == QLatin1String("settings")) {
        SettingsFile::instance().setValue(QStringLiteral("big"), QString::fromLatin1(bytes));
        SettingsFile::instance().flush();
        // The store reports a failed write by keeping the change pending: a file that
        // does not hold the value now is a failure it kept from the disk.
        QFile file(SettingsFile::location());
        const bool holds = file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes);
        return report(holds, QStringLiteral("the settings file does not hold the value"));
    }
    return 2;
}
