#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>

class QIODevice;

namespace zorvu::archive {

// Reads bzip2 data, one stream or several one after another, as one sequence of bytes.
// From a device that can seek, the blocks are decoded in parallel in workPool(): each is
// found by its marker (at any bit offset), rebuilt as a one-block stream and decoded by
// libbz2, which checks its CRC; the output goes on in order, and each stream's combined
// CRC is checked at its end. A marker that turns out to lie inside a block's data shows as
// a block that fails: it is joined with the next one and decoded again. What does not fit
// that picture (a damaged block among them) is left to one libbz2 stream from the current
// stream's start on, past what was read of it already, as the reader of a pipe always does.
// Blocks being decoded or waiting to be read, across all readers, stay within twice the pool
// width, each holding a few MB at most.
class Bz2Reader {
public:
    explicit Bz2Reader(QIODevice* in);
    ~Bz2Reader();   // waits for its blocks still being decoded
    Bz2Reader(const Bz2Reader&) = delete;
    Bz2Reader& operator=(const Bz2Reader&) = delete;

    // Up to `size` bytes; 0 at the end of the data, -1 on a failure (see error()).
    qint64 read(char* data, qint64 size);
    // Fills `size` bytes; false at a failure or when the data ends first.
    bool readExact(char* data, qint64 size);
    bool skip(qint64 size);
    QString error() const { return m_error; }

    struct Segment;
    class Stream;

private:
    using SegmentPtr = std::shared_ptr<Segment>;

    qint64 readBlocks(char* data, qint64 size);
    bool nextBlock();
    bool endStream();
    bool joinFront();
    void decoded(SegmentPtr segment);
    void pump(size_t want);
    void submitReady();
    bool fetch();
    void scan(qint64 end);
    void candidate(qint64 bit, bool endMarker);
    void closeOpen(qint64 endBit, bool last);
    void trim();
    void noteEndCrc(qint64 endBit);
    void drop(const SegmentPtr& segment);
    void dropAll();
    bool fallBack(qint64 byte, qint64 skip);
    bool fail(const QString& error);
    uchar rawByte(qint64 at) const { return uchar(m_raw.at(qsizetype(at - m_rawBase))); }

    QIODevice* m_in;
    QString m_error;
    std::unique_ptr<Stream> m_stream;   // set: one libbz2 stream decodes the rest

    // Compressed bytes from m_rawBase on; markers are searched up to m_scan.
    QByteArray m_raw;
    qint64 m_rawBase = 0;
    qint64 m_scan = 0;
    bool m_eof = false;
    // The last marker found, whose segment ends at the next one.
    qint64 m_open = -1;
    bool m_openEnd = false;
    bool m_openFirst = false;   // right after a stream header
    quint32 m_openCrc = 0;      // an end marker's
    bool m_openCrcKnown = false;
    int m_openLevel = 9;
    int m_scanLevel = 9;
    std::deque<SegmentPtr> m_queue;   // formed segments, in order
    int m_held = 0;                   // of them, holding a block permit

    SegmentPtr m_current;             // the block being read
    qint64 m_at = 0;
    struct Inline;
    std::unique_ptr<Inline> m_inline;   // a block too large to hold, decoded as it is read

    qint64 m_streamAt = 0;   // where the next stream header must stand (bytes)
    qint64 m_streamStart = 0;
    qint64 m_streamOut = 0;  // bytes of the current stream read so far
    bool m_inStream = false;
    quint32 m_combined = 0;
    bool m_finished = false;
    bool m_lentSlot = false;
};

} // namespace zorvu::archive
