#include "core/archive/bz2_memory.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorvu::archive {

namespace {

// Each block starts with a header holding its length; 16 bytes keep the caller's block
// aligned as malloc's would be.
constexpr size_t kHeader = 16;
constexpr size_t kCacheBlocks = 48;   // a few arrays for each of the pools' threads

// Fresh pages for every stream would cost a page fault per 4 kB on every chunk, so freed
// arrays wait for the next stream of the batch; the last stream to end returns them all.
struct Cache {
    std::mutex mutex;
    std::vector<char*> blocks;
    qint64 outstanding = 0;
};

Cache& cache()
{
    static Cache* instance = new Cache;   // streams may end during exit
    return *instance;
}

size_t lengthOf(const char* block)
{
    size_t length = 0;
    std::memcpy(&length, block, sizeof length);
    return length;
}

char* mapBlock(size_t length)
{
#if defined(Q_OS_UNIX)
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<char*>(block);
#else
    return static_cast<char*>(std::malloc(length));
#endif
}

void unmapBlock(char* block)
{
#if defined(Q_OS_UNIX)
    ::munmap(block, lengthOf(block));
#else
    std::free(block);
#endif
}

void* bzAlloc(void*, int items, int size)
{
    if (items < 0 || size < 0)
        return nullptr;
    const size_t length = size_t(items) * size_t(size) + kHeader;
    char* block = nullptr;
    {
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        for (auto it = c.blocks.begin(); it != c.blocks.end(); ++it) {
            if (lengthOf(*it) == length) {
                block = *it;
                c.blocks.erase(it);
                break;
            }
        }
        ++c.outstanding;
    }
    if (!block) {
        block = mapBlock(length);
        if (!block) {
            Cache& c = cache();
            std::lock_guard lock(c.mutex);
            --c.outstanding;
            return nullptr;
        }
        std::memcpy(block, &length, sizeof length);
    }
    return block + kHeader;
}

void bzFree(void*, void* address)
{
    if (!address)
        return;
    char* block = static_cast<char*>(address) - kHeader;
    std::vector<char*> release;
    {
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        --c.outstanding;
        if (c.blocks.size() < kCacheBlocks)
            c.blocks.push_back(block);
        else
            release.push_back(block);
        if (c.outstanding == 0) {
            release.insert(release.end(), c.blocks.begin(), c.blocks.end());
            c.blocks.clear();
        }
    }
    for (char* b : release)
        unmapBlock(b);
}

} // namespace

char* takePages(size_t length)
{
    if (length > size_t(std::numeric_limits<int>::max()))
        return nullptr;
    return static_cast<char*>(bzAlloc(nullptr, 1, int(length)));
}

void givePages(char* pages)
{
    bzFree(nullptr, pages);
}

void dropPagesAfter(char* pages, size_t keep)
{
#if defined(Q_OS_UNIX)
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    char* const block = pages - kHeader;
    const size_t from = (size_t(pages - block) + keep + page - 1) / page * page;
    const size_t length = lengthOf(block);
    if (from < length)
        ::madvise(block + from, length - from, MADV_DONTNEED);
#else
    Q_UNUSED(pages);
    Q_UNUSED(keep);
#endif
}

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void keepHeapsSmall()
{
#if defined(__GLIBC__)
    // Setting either also stops the adaptation. Buffers of up to 512 kB (the suffix sort's
    // buckets, read buffers) stay in the heaps, so each block does not map fresh pages.
    ::mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 512 * 1024);
#endif
}

void useOwnMemory(bz_stream& stream)
{
    stream.bzalloc = bzAlloc;
    stream.bzfree = bzFree;
    stream.opaque = nullptr;
}

} // namespace zorvu::archive
