#include "platform/heap.h"

#include <mutex>

#ifndef _WIN32
#include <malloc.h>
#endif

namespace kr::platform {

namespace {

// glibc's own trim threshold, which a fixed mapping threshold leaves as it is.
constexpr int kLongRunTrimBytes = 128 * 1024;

// The bursts alive, and the trim threshold the run goes back to when the
// last one ends: the heap is the process's, so its settings are too.
std::mutex heap_mutex;
int bursts = 0;
[[maybe_unused]] int run_trim_bytes = kLongRunTrimBytes;

}  // namespace

void configure_heap_for_long_runs() {
#ifndef _WIN32
    // glibc raises its mapping threshold each time a mapped block is freed,
    // so after the first mission change the next world's large blocks would
    // come from the heap and stay there. A fixed threshold keeps them mapped.
    const std::lock_guard<std::mutex> lock(heap_mutex);
    run_trim_bytes = kLongRunTrimBytes;
    (void)mallopt(M_MMAP_THRESHOLD, kHeapOwnMappingBytes);
    (void)mallopt(M_TRIM_THRESHOLD, run_trim_bytes);
    // Free space an earlier setting kept would serve the next large blocks.
    (void)malloc_trim(0);
#else
    // The Windows heap maps each block above a fixed threshold of its own
    // and gives its pages back when it is freed; the threshold does not
    // move, so there is nothing to set.
#endif
}

void configure_heap_for_frames() {
#ifndef _WIN32
    const std::lock_guard<std::mutex> lock(heap_mutex);
    run_trim_bytes = kHeapFrameTrimBytes;
    if (bursts == 0) {
        (void)mallopt(M_TRIM_THRESHOLD, run_trim_bytes);
    }
#else
    // The Windows heap keeps freed pages of its own segments for reuse.
#endif
}

HeapBurst::HeapBurst() {
    const std::lock_guard<std::mutex> lock(heap_mutex);
    if (bursts++ == 0) {
#ifndef _WIN32
        // The free space kept at the heap's top must hold a freed block too,
        // or each free would shrink the heap and the next block grow it.
        (void)mallopt(M_MMAP_THRESHOLD, kHeapBurstBlockBytes);
        (void)mallopt(M_TRIM_THRESHOLD, 2 * kHeapBurstBlockBytes);
#endif
    }
}

HeapBurst::~HeapBurst() {
    const std::lock_guard<std::mutex> lock(heap_mutex);
    if (--bursts == 0) {
#ifndef _WIN32
        (void)mallopt(M_MMAP_THRESHOLD, kHeapOwnMappingBytes);
        (void)mallopt(M_TRIM_THRESHOLD, run_trim_bytes);
        (void)malloc_trim(0);
#endif
    }
}

}  // namespace kr::platform
