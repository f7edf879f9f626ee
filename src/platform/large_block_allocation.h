#pragma once

#include <cstddef>

namespace vantrel {

// Has the C library's allocator map every block of LargeBlockBytes or more from the system on its
// own and give it back when it is freed. Its default moves that limit up to the size of the
// largest block freed so far, after which picture rasters (a screen is some 8 MiB) come from the
// heap and the preload worker's heap, where freed rasters between live blocks are kept: the
// resident memory of a long show then creeps up while the memory in use does not. Call once,
// first thing in main(); the tuning is process-wide. Without glibc it does nothing.
void MapLargeBlocksSeparately();

inline constexpr int LargeBlockBytes = 1 << 20;

// Asks the kernel to back the whole 2 MiB pages inside a block that is about to be written for the
// first time (a fresh raster) with huge pages: a screen-sized raster then costs a few page faults
// instead of thousands. Only a hint; without transparent huge pages it does nothing.
void PreferHugePages(void* block, std::size_t bytes);

}  // namespace vantrel
