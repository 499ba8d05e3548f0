#pragma once

namespace kr::platform {

// Sets the process heap up for a long run: large blocks (a mission's world,
// its terrain and tables) are mapped on their own, so freeing them at a
// mission change gives their pages back instead of leaving the heap at the
// high mark of two worlds alive at once. Call once, before other threads.
void configure_heap_for_long_runs();

// The block size from which the heap maps blocks on their own.
inline constexpr int kHeapOwnMappingBytes = 128 * 1024;

}  // namespace kr::platform
