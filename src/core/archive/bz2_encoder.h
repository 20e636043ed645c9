#pragma once

#include <QtGlobal>

namespace zorvu::archive::bz2enc {

// Our own encoder of standard bzip2 blocks (block size 9): the first run-length stage, the
// Burrows-Wheeler transform through a suffix sort (libdivsufsort), move-to-front with the
// zero-run symbols, and Huffman coding with up to six tables chosen per 50 symbols.

// A block closes once the run-length stage has given it this many bytes, as bzip2 -9's do;
// the run still pending then goes in too, so a block holds at most kBlockCapacity bytes.
inline constexpr int kBlockFill = 899981;
inline constexpr int kBlockCapacity = 900000;
// Room for a block's input and, in its place, its coded bits at their worst: every one of
// its symbols 17 bits long, the tables and the selectors.
inline constexpr int kBufferSize = 2000000;

// The first run-length stage, over input that arrives in pieces: runs of 4 to 255 equal
// bytes become 4 bytes and a count of the rest.
class RunLengthStage {
public:
    // Adds input from `p` on to the block of `*size` bytes until the input ends or the block
    // reaches kBlockFill; returns where it stopped.
    const uchar* feed(const uchar* p, const uchar* end, uchar* block, int* size);
    // Ends the pending run into the block: at a full block, and at the end of the input.
    void close(uchar* block, int* size);

private:
    int m_byte = -1;   // of the pending run, -1 before the first byte
    int m_length = 0;
};

// The CRC bzip2 keeps of a block's original bytes, from the run-length stage's output.
quint32 blockCrc(const uchar* block, int size);

struct Coded {
    qint64 bits = 0;   // from the block marker to the last code
    quint32 crc = 0;
};

// Codes the `size` bytes (1 to kBlockCapacity) at the start of `buffer` (kBufferSize bytes)
// as one block, from its marker on; the bits replace the input in `buffer`, most significant
// first. False when no working memory could be had.
bool encodeBlock(uchar* buffer, int size, Coded* coded);

// Test seam: the transform alone. `last` gets the last column of the sorted cyclic rotations
// of `data` (which is rearranged), `*origin` the rank of the rotation that starts at 0.
bool transform(uchar* data, int size, uchar* last, int* origin);

} // namespace zorvu::archive::bz2enc
