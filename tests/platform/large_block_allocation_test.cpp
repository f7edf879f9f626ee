#include "platform/large_block_allocation.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The sanitizers bring their own allocator; the tuning is the C library's.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define VANTREL_GLIBC_ALLOCATOR 1
#include <malloc.h>
#endif

namespace vantrel {
namespace {

#if defined(VANTREL_GLIBC_ALLOCATOR)
// Bytes in blocks the allocator mapped on their own.
size_t MappedBytes() { return mallinfo2().hblkhd; }

// Allocates and touches a block, so the pair cannot be optimised away.
void* Touched(size_t bytes) {
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    for (size_t at = 0; at < bytes; at += 4096) block[at] = 1;
    return const_cast<char*>(block);
}
#endif

TEST(LargeBlockAllocation, ARasterAfterALargerFreedBlockIsStillMappedAndGivenBack) {
#if !defined(VANTREL_GLIBC_ALLOCATOR)
    GTEST_SKIP() << "needs the C library's own allocator";
#else
    MapLargeBlocksSeparately();
    // A freed 24 MiB block raises the allocator's default limit to 24 MiB; after that a
    // screen-sized raster would come from the heap.
    std::free(Touched(24 << 20));
    const size_t before = MappedBytes();
    void* raster = Touched(8 << 20);
    EXPECT_GE(MappedBytes(), before + (8 << 20));
    std::free(raster);
    EXPECT_EQ(MappedBytes(), before);
#endif
}

}  // namespace
}  // namespace vantrel
