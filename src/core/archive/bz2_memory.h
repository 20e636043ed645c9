#pragma once

#include <bzlib.h>

#include <cstddef>

namespace zorvu::archive {

// Gives libbz2's working arrays (about 7.6 MB per compressor, 3.7 MB per decoder) pages of
// their own, reused by the next stream and returned to the system when no stream is left.
// Through malloc they would raise glibc's adaptive mmap threshold, after which every pool
// thread's arena keeps its freed arrays resident: a packing batch then peaked at over
// 200 MB.
// Call on a zeroed stream before BZ2_bzCompressInit or BZ2_bzDecompressInit.
void useOwnMemory(bz_stream& stream);

// Pages from the same cache for other per-block buffers (a decoded block); null when the
// system has none left.
char* takePages(size_t length);
void givePages(char* pages);
// Returns the free memory the C library's heaps hold to the system: a batch of archives
// leaves freed buffers in every worker thread's heap, which would stay resident until the
// next batch.
void releaseFreedHeap();

// Fixes the C library's thresholds for returning memory. Its adaptive
// threshold rises with each large buffer freed (a block's compressed copy, a read-ahead),
// after which every worker thread's heap keeps megabytes of freed space, which no trim
// returns: resident between batches, on top of the next one's peak.
void keepHeapsSmall();

// Hands the pages past the first `keep` bytes back to the system (they read as zeros when
// touched again): a buffer sized for the worst case whose content has shrunk.
void dropPagesAfter(char* pages, size_t keep);

} // namespace zorvu::archive
