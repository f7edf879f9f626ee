#include "platform/large_block_allocation.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's headers

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>

#include <cstdint>

namespace vantrel {

void MapLargeBlocksSeparately() {
#if defined(__GLIBC__)
    // A fixed limit also turns off the allocator's own moving of it (and of the trim limit).
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
#endif
}

void PreferHugePages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // The size of a huge page of the first level on x86-64 and arm64 (4 KiB base pages).
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (begin + bytes) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace vantrel
