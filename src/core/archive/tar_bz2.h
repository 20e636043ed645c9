#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

namespace zorvu {

// The backup archive (".tbz"): old-style tar headers without "ustar", a "././@LongLink"
// entry of type '0' ahead of a name over 100 bytes, GBK names, one bzip2 stream of block
// size 9. Other clients and the service's stored archives fix this form byte for byte.
// A name that its stored form does not give back (a character GBK lacks, bytes that are
// not UTF-8, a backslash, stored as "/") keeps that form and also travels whole in an "x"
// record's path just ahead of its entry, which readers take before the stored name. Files
// are found, read and written by their names' bytes (nativeName()). Everything streams: no
// file or archive is held in memory whole.

namespace archive {
// The packing time written into every header; tests fix it.
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
// Blocks coded in parallel by our encoder (the default) or one libbz2 stream; the bytes
// differ, the content reads the same.
void setParallelPacking(bool on);
// Blocks of an archive decoded in parallel (the default) or by one libbz2 stream; both give
// the same bytes and the same verdict on damage.
void setParallelUnpacking(bool on);
// Test seam: when set, archives and unpacked files are written through the device it
// returns around the open file (a disk that fills up). Null keeps the file itself.
using SinkWrapper = std::function<std::unique_ptr<QIODevice>(QIODevice* file)>;
void setSinkWrapper(SinkWrapper wrapper);
} // namespace archive

struct PackResult {
    bool ok = false;
    QString error;
    int files = 0;          // entries written
    QString archivePath;    // the file written (another name with PackOptions::keepExisting)
};

struct PackOptions {
    // A safety copy holds everything below the folder: a link to a folder or a file is
    // packed as the ordinary folder or file it leads to, and a folder that cannot be
    // listed, a link that cannot be followed or a name the reader would refuse fails the
    // pack. A link to a folder already packed, or to one holding the source (a loop), adds
    // nothing; a link that leads nowhere and what is neither file nor folder are left out.
    // Without it a link to a folder is left out and an unlistable folder passes unnoticed,
    // as uploads have it: they leave the machine, and nothing outside the folder may go.
    bool followLinks = false;
    // Never replaces a file, also against another writer at the same moment: a name taken
    // gets " (2)", " (3)" ... before its extension.
    bool keepExisting = false;
};

// Packs a folder (names "/" + path below it) or one file (its base name) into `archivePath`,
// written to a temporary file renamed on success. Files of `maxFileSize` bytes or more
// (0: no cap) and paths ending in ".bak" or ".exe" are left out. A missing source, an
// unreadable file, a file that changes length while packed or one of 8 GiB or more fails.
PackResult packTarBz2(const QString& sourcePath, const QString& archivePath, qint64 maxFileSize,
                      const PackOptions& options = {});

struct ExtractResult {
    bool ok = false;        // the whole archive was read and every wanted entry written
    QString error;          // what stopped the extraction, if anything
    // Entries that could not be written and entries refused (outside the folder, links,
    // devices, names too long or too deep, a segment no file system takes, a file and a
    // folder of one name): the first few names, each cut short, and the
    // full counts. A hostile archive may hold millions of them.
    QStringList failed;
    QStringList skipped;
    int failedCount = 0;
    int skippedCount = 0;
    // The system's reason for the first write that failed (a full disk), empty when every
    // write went through: the archive itself may be whole.
    QString writeError;
    int written = 0;

    // The archive cannot be used as it is: unreadable, damaged or holding refused entries.
    bool archiveAtFault() const { return !error.isEmpty() || skippedCount > 0; }
    // A short text of what went wrong, for a log entry.
    QString summary() const;
};

namespace archive {
// Bounds on what one entry may claim, so a small archive cannot cost much: the listed names
// of a result, the length a name is cut to there, a name's bytes and its folder depth.
inline constexpr int kMaxListedNames = 16;
inline constexpr int kListedNameLength = 160;
inline constexpr int kMaxNameBytes = 4096;
inline constexpr int kMaxDepth = 48;
// The longest name segment a file system takes, in bytes.
inline constexpr int kMaxSegmentBytes = 255;
// The highest n of a name " (n)" that PackOptions::keepExisting gives.
inline constexpr int kMaxNameNumber = 999;
} // namespace archive

// Unpacks into `outputDirPath` (created when missing): only regular files and folders inside
// it, never through an existing link; each file written under a temporary name and renamed
// when whole. `filePathMatchStr` keeps entries whose raw name contains it; `fileName` writes
// every entry under that one name. Never on the interface thread.
ExtractResult extractTarBz2ToDIr(const QString& filePath, const QString& outputDirPath,
                                 const QString& filePathMatchStr = {}, const QString& fileName = {});

// Decodes the whole archive (bzip2, headers, checksums, sizes) writing nothing.
bool testTarBz2(const QString& filePath, QString* error = nullptr);

} // namespace zorvu
