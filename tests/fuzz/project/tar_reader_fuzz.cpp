// Feeds the tar.bz2 reader arbitrary archives. The first byte picks the form: even, the rest
// is a tar stream that is compressed here (so the fuzzer reaches the headers rather than
// bzip2's checksums); odd, the rest is the archive's bytes as they are. Each input is both
// tested and unpacked; anything written outside the output folder, or any link, aborts.

#include "core/archive/tar_bz2.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

#include <bzlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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

void escaped(const QByteArray& what)
{
    std::fprintf(stderr, "written where it must not be: %s\n", what.constData());
    std::abort();
}

// Each entry below `folder` by its bytes (names need not be UTF-8: Qt's classes would miss
// them), a folder after what it holds; `visit` gets the path and its lstat.
void eachBelow(const QByteArray& folder, const std::function<void(const QByteArray&, const struct stat&)>& visit)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : std::as_const(names)) {
        const QByteArray path = folder + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            eachBelow(path, visit);
        visit(path, st);
    }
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
        escaped("an unbounded list of names");

    // Only plain files and folders, and only below the output folder.
    const QByteArray out = QFile::encodeName(place.out);
    const QByteArray outside = QFile::encodeName(place.outside);
    eachBelow(QFile::encodeName(place.dir.path() + QStringLiteral("/root")), [&](const QByteArray& path, const struct stat& st) {
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            escaped(path);
        if (path != out && path != outside && !path.startsWith(out + '/'))
            escaped(path);
    });
    eachBelow(out, [](const QByteArray& path, const struct stat& st) {
        if (S_ISDIR(st.st_mode))
            ::rmdir(path.constData());
        else
            ::unlink(path.constData());
    });
    return 0;
}
