// Feeds the tar.bz2 reader arbitrary archives. The first byte picks the form: even, the rest
// is a tar stream that is compressed here (so the fuzzer reaches the headers rather than
// bzip2's checksums); odd, the rest is the archive's bytes as they are. Each input is both
// tested and unpacked; anything written outside the output folder, or any link, aborts.

#include "core/archive/tar_bz2.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

#include <bzlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A small disk: an entry may claim gigabytes; past 256 KiB a file write fails as on a full
// disk, which the reader must survive as well.
class SmallDisk : public QIODevice {
public:
    explicit SmallDisk(QIODevice* file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_written + size > 256 * 1024) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written += size;
        return m_file->write(data, size);
    }

private:
    QIODevice* m_file;
    qint64 m_written = 0;
};

// In memory where the system offers it: every input is unpacked.
QString workFolder()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/tar-reader-fuzz-XXXXXX")
                                                              : QDir::tempPath() + QStringLiteral("/tar-reader-fuzz-XXXXXX");
}

struct Place {
    QTemporaryDir dir{workFolder()};
    QString archive;
    QString out;
    QString outside;
    Place()
    {
        if (!dir.isValid())
            std::abort();
        archive = dir.path() + QStringLiteral("/a.tbz");
        out = dir.path() + QStringLiteral("/root/out");
        outside = dir.path() + QStringLiteral("/root/outside");
        QDir().mkpath(outside);
        zorvu::archive::setSinkWrapper([](QIODevice* file) { return std::make_unique<SmallDisk>(file); });
    }
};

void escaped(const QString& what)
{
    std::fprintf(stderr, "written where it must not be: %s\n", what.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Place place;
    if (size < 1)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 1) == 0) {
        QByteArray packed(bytes.size() + bytes.size() / 100 + 1024, '\0');
        unsigned length = unsigned(packed.size());
        if (BZ2_bzBuffToBuffCompress(packed.data(), &length, bytes.data(), unsigned(bytes.size()), 1, 0, 0) != BZ_OK)
            return 0;
        packed.resize(length);
        bytes = packed;
    }
    {
        QFile file(place.archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
    }
    zorvu::testTarBz2(place.archive);
    const zorvu::ExtractResult result = zorvu::extractTarBz2ToDIr(place.archive, place.out);
    if (result.skipped.size() > zorvu::archive::kMaxListedNames || result.failed.size() > zorvu::archive::kMaxListedNames)
        escaped(QStringLiteral("an unbounded list of names"));

    // Only plain files and folders, and only below the output folder.
    QDirIterator it(place.dir.path() + QStringLiteral("/root"), QDir::AllEntries | QDir::Hidden | QDir::System
                        | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || (!info.isDir() && !info.isFile()))
            escaped(path);
        if (path != place.out && path != place.outside && !path.startsWith(place.out + QLatin1Char('/')))
            escaped(path);
    }
    QDir(place.out).removeRecursively();
    return 0;
}
