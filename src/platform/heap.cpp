#include "platform/heap.h"

#ifndef _WIN32
#include <malloc.h>
#endif

namespace kr::platform {

void configure_heap_for_long_runs() {
#ifndef _WIN32
    // glibc raises its mapping threshold each time a mapped block is freed,
    // so after the first mission change the next world's large blocks would
    // come from the heap and stay there. A fixed threshold keeps them mapped.
    (void)mallopt(M_MMAP_THRESHOLD, kHeapOwnMappingBytes);
#else
    // The Windows heap maps each block above a fixed threshold of its own
    // and gives its pages back when it is freed; the threshold does not
    // move, so there is nothing to set.
#endif
}

}  // namespace kr::platform
