#include "core/archive/tar_bz2.h"

#include "core/archive/bz2_blocks.h"
#include "core/archive/bz2_memory.h"
#include "core/archive/bz2_reader.h"
#include "core/archive/tar_names.h"
#include "core/files/atomic_file.h"
#include "core/files/files.h"
#include "core/files/native_files.h"
#include "core/files/native_names.h"
#include "core/log/log.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <functional>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvu {

namespace {

constexpr qint64 kBlock = 512;
constexpr qint64 kChunk = 256 * 1024;
constexpr qint64 kMaxEntrySize = 8589934591LL;    // 11 octal digits
constexpr qint64 kMaxMetaSize = 64 * 1024;       // pax records
// An entry claiming more than this is a damaged archive: no backup holds a file of 256 TiB,
// and every sum of sizes and paddings below stays far from overflowing.
constexpr qint64 kMaxReadSize = qint64(1) << 48;
const QByteArray kLongLink("././@LongLink");
// The name of an "x" record's own header; readers that do not know the type see a file of
// that name, as they see a "././@LongLink".
const QByteArray kPaxHeader("././@PaxHeader");

QMutex& clockMutex()
{
    static QMutex mutex;
    return mutex;
}

archive::Clock& clockRef()
{
    static archive::Clock clock;
    return clock;
}

std::atomic<bool>& parallelPacking()
{
    static std::atomic<bool> on{true};
    return on;
}

qint64 packingTime()
{
    QMutexLocker lock(&clockMutex());
    const auto& clock = clockRef();
    return (clock ? clock() : QDateTime::currentDateTimeUtc()).toSecsSinceEpoch();
}

// ---- bzip2 streams ----

class Bz2Writer {
public:
    explicit Bz2Writer(QIODevice* out) : m_out(out)
    {
        archive::useOwnMemory(m_stream);
        m_ok = BZ2_bzCompressInit(&m_stream, 9, 0, 0) == BZ_OK;
        m_started = m_ok;
        if (!m_ok)
            m_error = QStringLiteral("bzip2 init failed");
    }
    ~Bz2Writer()
    {
        if (m_started)
            BZ2_bzCompressEnd(&m_stream);
    }
    bool write(const char* data, qint64 size)
    {
        if (!m_ok)
            return false;
        m_stream.next_in = const_cast<char*>(data);
        m_stream.avail_in = unsigned(size);
        while (m_stream.avail_in > 0) {
            if (!pump(BZ_RUN))
                return false;
        }
        return true;
    }
    bool finish()
    {
        if (!m_ok)
            return false;
        m_stream.avail_in = 0;
        for (;;) {
            m_stream.next_out = m_buffer.data();
            m_stream.avail_out = unsigned(m_buffer.size());
            const int rc = BZ2_bzCompress(&m_stream, BZ_FINISH);
            if (!flushOut())
                return false;
            if (rc == BZ_STREAM_END)
                return true;
            if (rc != BZ_FINISH_OK)
                return fail(QStringLiteral("bzip2 error %1").arg(rc));
        }
    }
    QString error() const { return m_error; }

private:
    bool pump(int action)
    {
        m_stream.next_out = m_buffer.data();
        m_stream.avail_out = unsigned(m_buffer.size());
        const int rc = BZ2_bzCompress(&m_stream, action);
        if (rc != BZ_RUN_OK)
            return fail(QStringLiteral("bzip2 error %1").arg(rc));
        return flushOut();
    }
    bool flushOut()
    {
        const qint64 produced = qint64(m_buffer.size()) - m_stream.avail_out;
        if (produced > 0 && m_out->write(m_buffer.data(), produced) != produced)
            return fail(m_out->errorString());
        return true;
    }
    bool fail(const QString& error)
    {
        m_ok = false;
        m_error = error;
        return false;
    }

    QIODevice* m_out;
    bz_stream m_stream{};
    std::array<char, 256 * 1024> m_buffer{};
    bool m_ok = false;
    bool m_started = false;
    QString m_error;
};

// The archive's compressed side: blocks compressed in parallel, or one libbz2 stream.
class Compressor {
public:
    explicit Compressor(QIODevice* out)
    {
        if (parallelPacking())
            m_blocks = std::make_unique<archive::BlockBz2Writer>(out);
        else
            m_stream = std::make_unique<Bz2Writer>(out);
    }
    bool write(const char* data, qint64 size) { return m_blocks ? m_blocks->write(data, size) : m_stream->write(data, size); }
    bool finish() { return m_blocks ? m_blocks->finish() : m_stream->finish(); }
    QString error() const { return m_blocks ? m_blocks->error() : m_stream->error(); }

private:
    // Heap-held: g++ 12 misreads an optional's emplace as a use before initialisation.
    std::unique_ptr<archive::BlockBz2Writer> m_blocks;
    std::unique_ptr<Bz2Writer> m_stream;
};

// ---- tar headers ----

void putOctal(char* field, int digits, qint64 value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(value));
    std::memcpy(field, text, size_t(digits));
    field[digits] = '\0';
}

// `meta`: a long-name or "x" record, whose mode and time are zero.
QByteArray makeHeader(const QByteArray& name, qint64 size, qint64 time, bool meta, char type = '0')
{
    QByteArray h(kBlock, '\0');
    char* p = h.data();
    std::memcpy(p, name.constData(), size_t(std::min<qsizetype>(name.size(), 100)));
    std::memcpy(p + 100, meta ? "0000000" : "0000644", 8);
    std::memcpy(p + 108, "0000000", 8);
    std::memcpy(p + 116, "0000000", 8);
    putOctal(p + 124, 11, size);
    putOctal(p + 136, 11, meta ? 0 : time);
    std::memset(p + 148, ' ', 8);
    p[156] = type;
    unsigned sum = 0;
    for (char c : h)
        sum += uchar(c);
    char text[16];
    std::snprintf(text, sizeof text, "%06o", sum);
    std::memcpy(p + 148, text, 6);
    p[154] = '\0';
    p[155] = ' ';
    return h;
}

// One pax record: "<length> <key>=<value>\n", the length counting its own digits.
QByteArray paxRecord(const QByteArray& key, const QByteArray& value)
{
    const qsizetype rest = key.size() + value.size() + 3;   // " ", "=", "\n"
    qsizetype length = rest + QByteArray::number(rest).size();
    if (QByteArray::number(length).size() != QByteArray::number(rest).size())
        ++length;
    return QByteArray::number(length) + ' ' + key + '=' + value + '\n';
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

QByteArray upToNul(const char* data, qsizetype size)
{
    const void* nul = std::memchr(data, 0, size_t(size));
    return QByteArray(data, nul ? static_cast<const char*>(nul) - data : size);
}

// Only ASCII white space: 0x85 and 0xA0 may be the trail byte of a GBK name.
QByteArray trimAscii(QByteArray bytes)
{
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && isAsciiSpace(bytes[start]))
        ++start;
    while (end > start && isAsciiSpace(bytes[end - 1]))
        --end;
    return bytes.mid(start, end - start);
}

std::optional<qint64> parseNumber(const char* field, int size)
{
    if (uchar(field[0]) & 0x80) {   // GNU base-256
        qint64 value = uchar(field[0]) & 0x7F;
        for (int i = 1; i < size; ++i) {
            if (value > (std::numeric_limits<qint64>::max() >> 8))
                return std::nullopt;
            value = (value << 8) | uchar(field[i]);
        }
        return value;
    }
    qint64 value = 0;
    int i = 0;
    while (i < size && isAsciiSpace(field[i]))
        ++i;
    bool any = false;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (std::numeric_limits<qint64>::max() >> 3))
            return std::nullopt;
        value = value * 8 + (field[i] - '0');
        any = true;
    }
    if (i < size && field[i] != '\0' && !isAsciiSpace(field[i]))
        return std::nullopt;
    return any ? value : 0;
}

bool checksumMatches(const char* h)
{
    const auto stored = parseNumber(h + 148, 8);
    if (!stored)
        return false;
    qint64 unsignedSum = 0;
    qint64 signedSum = 0;
    for (int i = 0; i < kBlock; ++i) {
        const bool inField = i >= 148 && i < 156;
        unsignedSum += inField ? ' ' : uchar(h[i]);
        signedSum += inField ? ' ' : static_cast<signed char>(h[i]);
    }
    return *stored == unsignedSum || *stored == signedSum;
}

struct Entry {
    QByteArray rawName;   // as stored, for the match filter
    QString name;         // decoded, "/" separators; cut short when too long
    bool nameTooLong = false;
    char type = '0';
    qint64 size = 0;
};

QString shortName(const QString& name)
{
    return name.size() > archive::kListedNameLength ? name.left(archive::kListedNameLength) + QStringLiteral("…")
                                                    : name;
}

class TarReader {
public:
    explicit TarReader(QIODevice* in) : m_bz(in) {}

    // The next file-like entry; false at the end of the archive (error() empty) or on a failure.
    bool next(Entry* entry)
    {
        if (!finishEntry())
            return false;
        QByteArray longName;
        std::optional<QByteArray> paxPath;
        std::optional<QByteArray> paxSize;
        for (;;) {
            char h[kBlock];
            if (!m_bz.readExact(h, kBlock))
                return fail(m_bz.error());
            if (std::all_of(h, h + kBlock, [](char c) { return c == 0; })) {
                m_end = true;
                return false;
            }
            if (!checksumMatches(h))
                return fail(QStringLiteral("header checksum mismatch"));
            const auto size = parseNumber(h + 124, 12);
            if (!size || *size < 0 || *size > kMaxReadSize)
                return fail(QStringLiteral("archive is damaged: bad entry size"));
            const char type = h[156];
            QByteArray name = trimAscii(upToNul(h, 100));
            const bool ustar = std::memcmp(h + 257, "ustar", 5) == 0;
            if (ustar) {
                const QByteArray prefix = trimAscii(upToNul(h + 345, 155));
                if (!prefix.isEmpty())
                    name = prefix + '/' + name;
            }
            if (name == kLongLink || type == 'L') {
                // No file system takes a longer name: a record beyond that is no name.
                if (*size > archive::kMaxNameBytes + 1)
                    return fail(QStringLiteral("archive is damaged: oversized name record"));
                QByteArray content;
                if (!readMeta(*size, &content))
                    return false;
                longName = trimAscii(upToNul(content.constData(), content.size()));
                continue;
            }
            if (type == 'x' || type == 'X') {
                QByteArray content;
                if (!readMeta(*size, &content))
                    return false;
                if (auto path = paxValue(content, "path"))
                    paxPath = *path;
                if (auto recordedSize = paxValue(content, "size"))
                    paxSize = *recordedSize;
                continue;
            }
            if (type == 'g' || type == 'G' || type == 'K') {
                if (!skipData(*size))
                    return false;
                continue;
            }
            // Other readers take the record's size: where it differs from the header's, the
            // same archive would unpack to other files there. Ours never write one.
            if (paxSize) {
                bool ok = false;
                const qint64 recorded = paxSize->toLongLong(&ok);
                if (!ok || recorded != *size)
                    return fail(QStringLiteral("archive is damaged: pax size differs from the header"));
            }
            entry->type = type == '\0' ? '0' : type;
            entry->size = *size;
            if (paxPath) {
                entry->rawName = *paxPath;
            } else {
                entry->rawName = longName.isEmpty() ? name : longName;
            }
            // A name no file system takes is never decoded whole: it is refused anyway.
            entry->nameTooLong = entry->rawName.size() > archive::kMaxNameBytes;
            if (entry->nameTooLong)
                entry->name = shortName(QString::fromLatin1(entry->rawName.left(archive::kListedNameLength)));
            else if (paxPath)
                entry->name = decodePaxPath(entry->rawName);
            else
                entry->name = decodeTarName(entry->rawName);
            m_left = entry->size;
            m_padding = (kBlock - entry->size % kBlock) % kBlock;
            return true;
        }
    }

    // Up to `max` bytes of the current entry; 0 at its end, -1 on a failure.
    qint64 read(char* data, qint64 max)
    {
        const qint64 n = std::min(max, m_left);
        if (n == 0)
            return 0;
        if (!m_bz.readExact(data, n)) {
            fail(m_bz.error());
            return -1;
        }
        m_left -= n;
        return n;
    }

    QString error() const { return m_error; }

private:
    bool finishEntry()
    {
        if (!m_error.isEmpty() || m_end)
            return false;
        if (m_left + m_padding > 0 && !m_bz.skip(m_left + m_padding))
            return fail(m_bz.error());
        m_left = m_padding = 0;
        return true;
    }
    bool skipData(qint64 size)
    {
        const qint64 padded = size + (kBlock - size % kBlock) % kBlock;
        if (!m_bz.skip(padded))
            return fail(m_bz.error());
        return true;
    }
    bool readMeta(qint64 size, QByteArray* content)
    {
        if (size > kMaxMetaSize)
            return fail(QStringLiteral("archive is damaged: oversized name record"));
        content->resize(size);
        if (!m_bz.readExact(content->data(), size))
            return fail(m_bz.error());
        return m_bz.skip((kBlock - size % kBlock) % kBlock) || fail(m_bz.error());
    }
    static std::optional<QByteArray> paxValue(const QByteArray& records, const QByteArray& key)
    {
        std::optional<QByteArray> value;
        qsizetype at = 0;
        while (at < records.size()) {
            const qsizetype space = records.indexOf(' ', at);
            if (space < 0)
                break;
            bool ok = false;
            const qsizetype length = records.mid(at, space - at).toLongLong(&ok);
            // Compared without adding: a hostile length must not overflow.
            if (!ok || length <= space - at + 1 || length > records.size() - at)
                break;
            const QByteArray record = records.mid(space + 1, at + length - space - 2);   // without "\n"
            const qsizetype eq = record.indexOf('=');
            if (eq > 0 && record.left(eq) == key)
                value = record.mid(eq + 1);
            at += length;
        }
        return value;
    }
    bool fail(const QString& error)
    {
        if (m_error.isEmpty())
            m_error = error.isEmpty() ? QStringLiteral("archive is damaged") : error;
        return false;
    }

    archive::Bz2Reader m_bz;
    qint64 m_left = 0;
    qint64 m_padding = 0;
    bool m_end = false;
    QString m_error;
};

// ---- extraction safety ----

// The entry's path as folder segments below the output folder; nullopt for a name that
// would leave it (a ".." segment, a drive letter) or names nothing.
std::optional<QStringList> safeSegments(const QString& name)
{
    // Far too deep is refused before it is split up.
    if (name.count(QLatin1Char('/')) > 4 * archive::kMaxDepth)
        return std::nullopt;
    QStringList segments;
    for (const QString& segment : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String(".."))
            return std::nullopt;
        // No file system takes these: the archive names what cannot exist.
        if (segment.contains(QChar(0)) || nativeName(segment).size() > archive::kMaxSegmentBytes)
            return std::nullopt;
        segments << segment;
    }
    if (segments.isEmpty())
        return std::nullopt;
    const QString& first = segments.first();
    if (first.size() >= 2 && first.at(1) == QLatin1Char(':') && first.at(0).isLetter())
        return std::nullopt;
    return segments;
}

enum class Kind { Missing, Folder, Link, Other };

Kind kindOf(const QString& path)
{
    struct stat st;
    if (::lstat(nativeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

// Where the folders of an entry could not be made.
enum class FolderFault {
    None,
    Refused,    // the file system refused (`systemError` says why)
    Blocked,    // a link or a file stands in the way
    OwnFile,    // a file that this archive wrote stands where its own folder goes
};

// Creates the folders one level at a time, refusing to pass through a link or a file.
// `written` holds the paths this extraction has written files to.
FolderFault makeFolders(const QString& root, const QStringList& segments, QString* folder,
                        const QSet<QString>& written, QString* systemError = nullptr)
{
    QString path = root;
    for (const QString& segment : segments) {
        path += QLatin1Char('/') + segment;
        switch (kindOf(path)) {
        case Kind::Folder: break;
        case Kind::Missing:
            if (::mkdir(nativeName(path).constData(), 0755) != 0) {
                const int error = errno;
                if (kindOf(path) == Kind::Folder)
                    break;
                if (systemError)
                    *systemError = systemErrorText(error);
                return FolderFault::Refused;
            }
            break;
        case Kind::Other:
            if (written.contains(path))
                return FolderFault::OwnFile;
            return FolderFault::Blocked;
        case Kind::Link: return FolderFault::Blocked;
        }
    }
    *folder = path;
    return FolderFault::None;
}

// An unpacked file, written under a temporary name in its folder and renamed over its
// target when whole; removed unless it was.
class PartFile {
public:
    explicit PartFile(const QString& folder)
    {
        QByteArray pattern = nativeName(folder) + "/.zorvu-XXXXXX.part";
        const int fd = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
        if (fd < 0) {
            m_error = systemErrorText(errno);
            return;
        }
        m_path = pattern;
        if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            m_error = m_file.errorString();
        }
    }
    ~PartFile()
    {
        m_file.close();
        if (!m_path.isEmpty() && !m_done)
            ::unlink(m_path.constData());
    }
    bool isOpen() const { return m_file.isOpen(); }
    QFile* file() { return &m_file; }
    QString errorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }

    bool commit(const QString& target)
    {
        ::fchmod(m_file.handle(), 0644);
        if (!m_file.flush()) {
            m_error = m_file.errorString();
            return false;
        }
        if (::rename(m_path.constData(), nativeName(target).constData()) != 0) {
            m_error = systemErrorText(errno);
            return false;
        }
        m_done = true;
        return true;
    }

private:
    QFile m_file;
    QByteArray m_path;
    QString m_error;
    bool m_done = false;
};

QString consumePackingCheck(const QString& path, qint64 maxFileSize, qint64 size)
{
    if (maxFileSize != 0 && size >= maxFileSize) {
        printConsoleLine(QStringLiteral("文件过大，已忽略") + shownName(path));
        return QStringLiteral("skip");
    }
    if (path.endsWith(QLatin1String(".bak"))) {
        printConsoleLine(QStringLiteral("文件以.bak结尾，忽略") + shownName(path));
        return QStringLiteral("skip");
    }
    if (path.endsWith(QLatin1String(".exe"))) {
        printConsoleLine(QStringLiteral("文件以.exe结尾，忽略") + shownName(path));
        return QStringLiteral("skip");
    }
    return {};
}

// `path` with " (n)" before its extension; `path` itself for n 1.
QString numberedFileName(const QString& path, int n)
{
    if (n <= 1)
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        dot = path.size();
    return path.left(dot) + QStringLiteral(" (%1)").arg(n) + path.mid(dot);
}

// Every regular file below a folder, in name order, each real folder once, listed and
// tested by the names' bytes. An upload's walk (links not followed) takes a link to a file as
// the file and leaves out links to folders, what leads nowhere and what cannot be listed,
// as PackOptions says. A safety copy's walk
// (PackOptions::followLinks) fails on what cannot be listed or tested; the folder's own tree
// comes first, so a link to a folder inside it adds nothing and names stay those of the real
// folders; the folders that links lead to follow, in the order met.
class PackingWalk {
public:
    // Takes one file (false with `error` to stop the walk).
    using Consider = std::function<bool(const QString& path, const QString& name, qint64 size, QString* error)>;

    PackingWalk(const QString& source, bool followLinks, Consider consider)
        : m_source(source), m_follow(followLinks), m_consider(std::move(consider))
    {
    }

    bool run(QString* error)
    {
        // A link to the source or to a folder holding it leads into itself.
        if (m_follow) {
            if (char* real = ::realpath(nativeName(m_source).constData(), nullptr)) {
                QByteArray above(real);
                std::free(real);
                for (;;) {
                    if (const auto id = nativefs::fileIdAt(nameFromNative(above)))
                        m_above.insert(*id);
                    const qsizetype slash = above.lastIndexOf('/');
                    if (slash <= 0)
                        break;
                    above.truncate(slash);
                }
                if (const auto root = nativefs::fileIdAt(QStringLiteral("/")))
                    m_above.insert(*root);
            }
        }
        const auto top = nativefs::fileIdAt(m_source);
        if (!top)
            return fail(m_source, errno, error);
        m_packed.insert(*top);
        if (!walk(m_source, QString(), error))
            return false;
        for (qsizetype i = 0; i < m_linked.size(); ++i) {
            const auto [path, name] = m_linked.at(i);
            const auto id = nativefs::fileIdAt(path);
            if (!id)
                return fail(path, errno, error);
            if (m_above.contains(*id) || m_packed.contains(*id)) {
                printConsoleLine(QStringLiteral("链接指向已备份的文件夹，已忽略") + shownName(path));
                continue;
            }
            m_packed.insert(*id);
            if (!walk(path, name, error))
                return false;
        }
        return true;
    }

private:
    static bool fail(const QString& path, int code, QString* error)
    {
        *error = shownName(path) + QStringLiteral(": ") + systemErrorText(code);
        return false;
    }

    bool walk(const QString& folder, const QString& name, QString* error)
    {
        int listError = 0;
        std::optional<QStringList> listed = folderEntries(folder, &listError);
        if (!listed)
            return !m_follow || fail(folder, listError, error);
        QStringList& entries = *listed;
        // In name order: which of two links to one folder carries it does not depend on
        // the file system.
        entries.sort();
        for (const QString& entry : std::as_const(entries)) {
            const QString path = folder + QLatin1Char('/') + entry;
            const QString childName = name + QLatin1Char('/') + entry;
            const QByteArray native = nativeName(path);
            struct stat st;
            if (::lstat(native.constData(), &st) != 0) {
                if (!m_follow)
                    continue;
                return fail(path, errno, error);
            }
            const bool link = S_ISLNK(st.st_mode);
            if (link && ::stat(native.constData(), &st) != 0) {
                // Leads nowhere, or round in circles: nothing to keep.
                if (m_follow && errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
                    return fail(path, errno, error);
                printConsoleLine(QStringLiteral("链接无效，已忽略") + shownName(path));
                continue;
            }
            if (S_ISREG(st.st_mode)) {
                if (!m_consider(path, childName, qint64(st.st_size), error))
                    return false;
            } else if (!S_ISDIR(st.st_mode)) {
                printConsoleLine(QStringLiteral("不是文件或文件夹，已忽略") + shownName(path));
            } else if (!link) {
                const nativefs::FileId id(quint64(st.st_dev), quint64(st.st_ino));
                // Packed already, under the name of a link met before (or a bind mount).
                if (m_packed.contains(id))
                    continue;
                m_packed.insert(id);
                if (!walk(path, childName, error))
                    return false;
            } else if (m_follow) {
                m_linked.append({path, childName});
            }
        }
        return true;
    }

    QString m_source;
    bool m_follow;
    Consider m_consider;
    QSet<nativefs::FileId> m_above;
    QSet<nativefs::FileId> m_packed;
    QList<QPair<QString, QString>> m_linked;   // links to folders: path, stored name
};

// Readers that take the stored bytes as the name (GNU tar, for one) unpack an entry without
// an "x" record under its GBK bytes and one with it under its own bytes. "说明" and a name
// made of the bytes CB B5 C3 F7 (its GBK form) would then land on one path, or a folder of
// the one in the folder of the other: such a name takes the record as well, so each stays
// apart. Ours reads every name back either way.
// Where each folder level of a name ends: at each separator after the first character, and
// at the end.
template <typename Text, typename Separator>
QList<qsizetype> levelEnds(const Text& text, Separator separator)
{
    QList<qsizetype> ends;
    for (qsizetype at = text.indexOf(separator, 1); at >= 0; at = text.indexOf(separator, at + 1))
        ends << at;
    ends << text.size();
    return ends;
}

template <typename Item>
void keepStoredFormsApart(QList<Item>& items)
{
    // A name without the record has a form no other such name has (GBK gives each character
    // its own bytes), and one with it its own bytes: only the two kinds can meet. Each level
    // of every name with the record, with the name it stands for.
    QHash<QByteArray, QString> exactLevels;
    const auto addLevels = [&](const Item& item) {
        const QList<qsizetype> bytes = levelEnds(item.tarName.exact, '/');
        const QList<qsizetype> name = levelEnds(item.name, QLatin1Char('/'));
        for (qsizetype k = 0; k < bytes.size() && k < name.size(); ++k)
            exactLevels.insert(item.tarName.exact.left(bytes[k]), item.name.left(name[k]));
    };
    for (const Item& item : std::as_const(items)) {
        if (!item.tarName.exact.isEmpty())
            addLevels(item);
    }
    // A name that takes the record brings new levels: again until none meets.
    for (bool changed = !exactLevels.isEmpty(); changed;) {
        changed = false;
        for (Item& item : items) {
            if (!item.tarName.exact.isEmpty())
                continue;
            const QList<qsizetype> bytes = levelEnds(item.tarName.stored, '/');
            const QList<qsizetype> name = levelEnds(item.name, QLatin1Char('/'));
            for (qsizetype k = 0; k < bytes.size() && k < name.size(); ++k) {
                const auto it = exactLevels.constFind(item.tarName.stored.left(bytes[k]));
                if (it != exactLevels.constEnd() && *it != item.name.left(name[k])) {
                    item.tarName.exact = nativeName(item.name);
                    addLevels(item);
                    changed = true;
                    break;
                }
            }
        }
    }
}

} // namespace

void archive::setParallelPacking(bool on)
{
    parallelPacking() = on;
}

namespace {
QMutex& sinkMutex()
{
    static QMutex m;
    return m;
}
archive::SinkWrapper& sinkRef()
{
    static archive::SinkWrapper w;
    return w;
}
std::unique_ptr<QIODevice> wrapSink(QIODevice* file)
{
    archive::SinkWrapper wrapper;
    {
        QMutexLocker lock(&sinkMutex());
        wrapper = sinkRef();
    }
    return wrapper ? wrapper(file) : nullptr;
}
} // namespace

void archive::setSinkWrapper(SinkWrapper wrapper)
{
    QMutexLocker lock(&sinkMutex());
    sinkRef() = std::move(wrapper);
}

void archive::setClock(Clock clock)
{
    QMutexLocker lock(&clockMutex());
    clockRef() = std::move(clock);
}

PackResult packTarBz2(const QString& sourcePath, const QString& archivePath, qint64 maxFileSize,
                      const PackOptions& options)
{
    PackResult result;
    struct Item {
        QString path;
        QString name;     // "/" separators; a "\" is part of a file name
        TarName tarName;
    };
    QList<Item> items;
    const auto consider = [&](const QString& path, const QString& name, qint64 size, QString* error) {
        if (!consumePackingCheck(path, maxFileSize, size).isEmpty())
            return true;
        Item item{path, name, {}};
        item.tarName = tarNameOf(item.name);
        // The reader refuses what is deeper or longer: the copy would not come back whole.
        if (options.followLinks
            && (item.name.count(QLatin1Char('/')) > archive::kMaxDepth
                || std::max(item.tarName.stored.size(), item.tarName.exact.size()) > archive::kMaxNameBytes)) {
            *error = shownName(path) + QStringLiteral(": name too long for the archive");
            return false;
        }
        items.append(item);
        return true;
    };
    struct stat source;
    const bool found = ::stat(nativeName(sourcePath).constData(), &source) == 0;
    if (found && S_ISDIR(source.st_mode)) {
        if (!PackingWalk(sourcePath, options.followLinks, consider).run(&result.error))
            return result;
    } else if (found && S_ISREG(source.st_mode)) {
        // A carried byte is never "/": the base name is what follows the last one.
        const QString baseName = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
        if (!consider(sourcePath, baseName, qint64(source.st_size), &result.error))
            return result;
    } else {
        printConsoleLine(QStringLiteral("源文件夹不存在 ->") + shownName(sourcePath));
        result.error = QStringLiteral("源文件夹不存在 ->") + shownName(sourcePath);
        return result;
    }
    keepStoredFormsApart(items);

    // Names to commit under: the one asked for, or with keepExisting the first free one
    // and, should another writer take it meanwhile, the ones after it.
    QStringList names{archivePath};
    if (options.keepExisting) {
        const auto taken = [](const QString& path) {
            struct stat st;
            return ::lstat(nativeName(path).constData(), &st) == 0;
        };
        int first = 1;
        while (first < archive::kMaxNameNumber && taken(numberedFileName(archivePath, first)))
            ++first;
        names.clear();
        for (int n = first; n <= std::min(first + 99, archive::kMaxNameNumber); ++n)
            names << numberedFileName(archivePath, n);
    }
    AtomicFile out(names.value(0));
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = out.errorString();
        return result;
    }
    const std::unique_ptr<QIODevice> sink = wrapSink(&out);
    Compressor bz(sink ? sink.get() : &out);
    const qint64 time = packingTime();
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    const QByteArray zeros(kBlock * 2, '\0');
    const auto fail = [&](const QString& error) {
        out.cancelWriting();
        result.error = error;
        return result;
    };
    // A record ahead of the entry: its header, its content, the padding.
    const auto writeMeta = [&](const QByteArray& name, char type, const QByteArray& content) {
        return bz.write(makeHeader(name, content.size(), 0, true, type).constData(), kBlock)
               && bz.write(content.constData(), content.size())
               && bz.write(zeros.constData(), (kBlock - content.size() % kBlock) % kBlock);
    };
    for (const Item& item : std::as_const(items)) {
        const QString shown = shownName(item.path);
        QFile file;
        QString why;
        if (!nativefs::openForReading(file, item.path, &why))
            return fail(why);
        const qint64 size = file.size();
        if (size > kMaxEntrySize)
            return fail(shown + QStringLiteral(": file too large for the archive"));
        const QByteArray& stored = item.tarName.stored;
        if (stored.size() > 100 && !writeMeta(kLongLink, '0', stored))
            return fail(bz.error());
        // Last before the entry, so a reader that lets the later of two names win takes it.
        if (!item.tarName.exact.isEmpty() && !writeMeta(kPaxHeader, 'x', paxRecord("path", item.tarName.exact)))
            return fail(bz.error());
        if (!bz.write(makeHeader(stored, size, time, false).constData(), kBlock))
            return fail(bz.error());
        qint64 left = size;
        while (left > 0) {
            const qint64 n = file.read(buffer.get(), std::min(left, kChunk));
            if (n <= 0)
                return fail(shown + QStringLiteral(": file changed while packed"));
            if (!bz.write(buffer.get(), n))
                return fail(bz.error());
            left -= n;
        }
        char extra;
        if (file.read(&extra, 1) != 0)
            return fail(shown + QStringLiteral(": file changed while packed"));
        if (!bz.write(zeros.constData(), (kBlock - size % kBlock) % kBlock))
            return fail(bz.error());
        ++result.files;
    }
    if (!bz.write(zeros.constData(), zeros.size()) || !bz.finish())
        return fail(bz.error());
    if (!(options.keepExisting ? out.commitWithoutReplacing(names) : out.commit())) {
        result.error = out.errorString();
        return result;
    }
    result.ok = true;
    result.archivePath = out.fileName();
    return result;
}

QString ExtractResult::summary() const
{
    QStringList parts;
    if (!error.isEmpty())
        parts << error;
    if (!writeError.isEmpty())
        parts << writeError;
    const auto list = [&](const QString& what, const QStringList& names, int count) {
        if (count == 0)
            return;
        QString text = what + QStringLiteral(" %1: ").arg(count) + names.join(QStringLiteral(", "));
        if (count > names.size())
            text += QStringLiteral(", …");
        parts << text;
    };
    list(QStringLiteral("not written"), failed, failedCount);
    list(QStringLiteral("refused"), skipped, skippedCount);
    return parts.join(QStringLiteral("; "));
}

ExtractResult extractTarBz2ToDIr(const QString& filePath, const QString& outputDirPath, const QString& filePathMatchStr,
                                 const QString& fileName)
{
    ExtractResult result;
    QFile file;
    if (!nativefs::isFile(filePath) || !nativefs::openForReading(file, filePath)) {
        printConsoleLine(QStringLiteral("压缩文件不存在"));
        result.error = QStringLiteral("压缩文件不存在");
        return result;
    }
    if (!createDirectoryPath(outputDirPath)) {
        result.writeError = QStringLiteral("cannot create ") + shownName(outputDirPath);
        ddErr(QStringLiteral("解压文件夹错误") + shownName(filePath) + QStringLiteral(" ----> ") + shownName(outputDirPath),
              result.writeError);
        return result;
    }
    // Only the first few names are kept, each cut short: a small archive can name millions.
    const auto note = [](QStringList& names, int& count, const QString& name) {
        ++count;
        if (names.size() < archive::kMaxListedNames)
            names << shortName(shownName(name));
    };
    const auto skip = [&](const QString& name) { note(result.skipped, result.skippedCount, name); };
    const auto failed = [&](const QString& name, const QString& reason) {
        note(result.failed, result.failedCount, name);
        if (result.writeError.isEmpty() && !reason.isEmpty())
            result.writeError = reason;
    };
    std::optional<QStringList> single;
    if (!fileName.isEmpty()) {
        single = safeSegments(fileName);
        if (single && single->size() != 1)
            single.reset();
    }
    TarReader tar(&file);
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    // What this archive has put in place so far, to tell its own clashes from the disk's.
    QSet<QString> written;
    QSet<QString> madeFolders;
    const auto noteFolders = [&](const QString& folder) {
        for (QString above = folder; above.size() > outputDirPath.size() && !madeFolders.contains(above);
             above = above.section(QLatin1Char('/'), 0, -2))
            madeFolders.insert(above);
    };
    Entry entry;
    while (tar.next(&entry)) {
        if (!filePathMatchStr.isEmpty() && !QString::fromLatin1(entry.rawName).contains(filePathMatchStr)) {
            printConsoleLine(QStringLiteral("忽略了-----------------") + shortName(shownName(entry.name)));
            continue;
        }
        const bool regular = entry.type == '0' || entry.type == '7';
        const bool folder = entry.type == '5';
        const auto segments = entry.nameTooLong ? std::nullopt : safeSegments(entry.name);
        if ((!regular && !folder) || !segments || segments->size() > archive::kMaxDepth) {
            skip(entry.name);
            continue;
        }
        // A file, then a folder of the same name (or the other way round) cannot both
        // exist: the archive is at fault, not the disk.
        if (folder) {
            QString made;
            QString reason;
            const FolderFault fault = makeFolders(outputDirPath, *segments, &made, written, &reason);
            if (fault == FolderFault::OwnFile)
                skip(entry.name);
            else if (fault != FolderFault::None)
                failed(entry.name, reason);
            else
                noteFolders(made);
            continue;
        }
        QStringList target = *segments;
        if (!fileName.isEmpty()) {
            if (!single) {
                skip(entry.name);
                continue;
            }
            target = *single;
        }
        const QString leaf = target.takeLast();
        QString parent;
        QString reason;
        const FolderFault fault = makeFolders(outputDirPath, target, &parent, written, &reason);
        if (fault == FolderFault::OwnFile) {
            skip(entry.name);
            continue;
        }
        if (fault != FolderFault::None) {
            failed(entry.name, reason);
            continue;
        }
        noteFolders(parent);
        const QString targetPath = parent + QLatin1Char('/') + leaf;
        if (madeFolders.contains(targetPath) && kindOf(targetPath) == Kind::Folder) {
            skip(entry.name);
            continue;
        }
        PartFile part(parent);
        if (!part.isOpen()) {
            failed(entry.name, part.errorString());
            continue;
        }
        const std::unique_ptr<QIODevice> sink = wrapSink(part.file());
        QIODevice* sinkDevice = sink ? sink.get() : part.file();
        bool whole = true;
        for (;;) {
            const qint64 n = tar.read(buffer.get(), kChunk);
            if (n < 0) {
                whole = false;
                break;
            }
            if (n == 0)
                break;
            if (sinkDevice->write(buffer.get(), n) != n) {
                whole = false;
                reason = sinkDevice->errorString();
                break;
            }
        }
        if (!tar.error().isEmpty())
            break;
        if (whole && !part.commit(targetPath)) {
            whole = false;
            reason = part.errorString();
        }
        if (!whole) {
            failed(entry.name, reason);
            continue;
        }
        written.insert(targetPath);
        ++result.written;
    }
    result.error = tar.error();
    result.ok = result.error.isEmpty() && result.failedCount == 0;
    if (result.ok) {
        printConsoleLine(QStringLiteral("解压文件夹成功") + shownName(filePath) + QStringLiteral(" ----> ")
                         + shownName(outputDirPath));
    } else {
        ddErr(QStringLiteral("解压文件夹错误") + shownName(filePath) + QStringLiteral(" ----> ") + shownName(outputDirPath),
              result.summary());
    }
    return result;
}

bool testTarBz2(const QString& filePath, QString* error)
{
    QFile file;
    if (!nativefs::openForReading(file, filePath, error))
        return false;
    TarReader tar(&file);
    Entry entry;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    while (tar.next(&entry)) {
        while (tar.read(buffer.get(), kChunk) > 0) {
        }
    }
    if (error)
        *error = tar.error();
    return tar.error().isEmpty();
}

} // namespace zorvu
