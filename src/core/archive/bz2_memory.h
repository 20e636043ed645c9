#pragma once

#include <bzlib.h>

namespace zorvu::archive {

// Gives libbz2's working arrays (about 7.6 MB per compressor, 3.7 MB per decoder) pages of
// their own, reused by the next stream and returned to the system when no stream is left.
// Through malloc they would raise glibc's adaptive mmap threshold, after which every pool
// thread's arena keeps its freed arrays resident: a packing batch then peaked at over
// 200 MB.
// Call on a zeroed stream before BZ2_bzCompressInit or BZ2_bzDecompressInit.
void useOwnMemory(bz_stream& stream);

} // namespace zorvu::archive
