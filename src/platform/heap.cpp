#include "platform/heap.h"

#include <malloc.h>

namespace kr::platform {

void configure_heap_for_long_runs() {
    // glibc raises its mapping threshold each time a mapped block is freed,
    // so after the first mission change the next world's large blocks would
    // come from the heap and stay there. A fixed threshold keeps them mapped.
    (void)mallopt(M_MMAP_THRESHOLD, kHeapOwnMappingBytes);
}

}  // namespace kr::platform
