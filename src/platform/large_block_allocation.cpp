#include "platform/large_block_allocation.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's headers

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantrel {

void MapLargeBlocksSeparately() {
#if defined(__GLIBC__)
    // A fixed limit also turns off the allocator's own moving of it (and of the trim limit).
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
#endif
}

}  // namespace vantrel
