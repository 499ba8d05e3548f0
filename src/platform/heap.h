#pragma once

namespace kr::platform {

// Sets the process heap up for a long run: large blocks (a mission's world,
// its terrain and tables) are mapped on their own, so freeing them at a
// mission change gives their pages back instead of leaving the heap at the
// high mark of two worlds alive at once. Call once, before other threads.
void configure_heap_for_long_runs();

// Sets a long run up that draws frames (the windowed game), after
// `configure_heap_for_long_runs`: the free space at the heap's top is kept
// up to `kHeapFrameTrimBytes` instead of being given back at once. A
// software rasteriser makes and drops blocks of hundreds of kilobytes in
// each frame; given back, each one's pages would be faulted in and zeroed
// again in the next frame, which cost the drawing thread about an eighth
// of its time on llvmpipe. A block larger than the space kept is still
// mapped on its own.
void configure_heap_for_frames();

// The block size from which the heap maps blocks on their own.
inline constexpr int kHeapOwnMappingBytes = 128 * 1024;

// The free space a frame-drawing run keeps at the heap's top.
inline constexpr int kHeapFrameTrimBytes = 8 * 1024 * 1024;

// While one lives, blocks of up to `kHeapBurstBlockBytes` come from the heap
// and stay there when freed: a burst of work that makes and drops blocks of
// megabytes by the thousand (an import's normal maps)
// would otherwise have each one mapped, its pages faulted in and zeroed, and
// unmapped again, which costs more than the work itself. When the last one
// goes, the run's own settings are back and the free pages are given back
// to the system. Any thread may hold one.
class HeapBurst {
public:
    HeapBurst();
    HeapBurst(const HeapBurst&) = delete;
    HeapBurst& operator=(const HeapBurst&) = delete;
    ~HeapBurst();
};

// The largest block the heap serves itself in a burst (the most glibc takes).
inline constexpr int kHeapBurstBlockBytes = 32 * 1024 * 1024;

}  // namespace kr::platform
