#include "platform/heap.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <malloc.h>
#endif

namespace kr::platform {
namespace {

// Keeps the compiler from pairing a malloc with its free and dropping both.
void* volatile g_sink = nullptr;

// Unused where the test skips for the sanitizer's allocator.
[[maybe_unused]] void* take(std::size_t bytes) {
    void* block = std::malloc(bytes);
    std::memset(block, 1, bytes);
    g_sink = block;
    return g_sink;
}

// The case a mission change makes: a large world freed, the next one's large
// blocks allocated. Without the fixed threshold the freed 8 MiB block raises
// the allocator's own threshold above 1 MiB and the new block stays in the
// heap when it is freed.
TEST(Heap, ALargeBlockIsMappedOnItsOwnAfterALargerOneWasFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer brings its own allocator";
#elif defined(_WIN32)
    configure_heap_for_long_runs();
    GTEST_SKIP() << "the Windows heap has no count of mapped blocks to read (glibc's mallinfo2)";
#else
    configure_heap_for_long_runs();
    std::free(take(8u << 20));
    const std::size_t mapped_before = mallinfo2().hblks;
    void* block = take(1u << 20);
    EXPECT_EQ(mallinfo2().hblks, mapped_before + 1);
    std::free(block);
    EXPECT_EQ(mallinfo2().hblks, mapped_before);
#endif
}

// An import's burst: while it lasts a block of megabytes comes from the heap
// rather than a mapping of its own, and once it is over blocks are mapped
// again, as the long run wants them.
TEST(Heap, ABurstKeepsLargeBlocksInTheHeapUntilItEnds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer brings its own allocator";
#elif defined(_WIN32)
    { const HeapBurst burst; }
    GTEST_SKIP() << "the Windows heap has no count of mapped blocks to read (glibc's mallinfo2)";
#else
    configure_heap_for_long_runs();
    const std::size_t mapped_before = mallinfo2().hblks;
    {
        const HeapBurst burst;
        {
            // A second holder (another import's thread) changes nothing.
            const HeapBurst nested;
        }
        void* block = take(4u << 20);
        EXPECT_EQ(mallinfo2().hblks, mapped_before);
        std::free(block);
    }
    void* block = take(4u << 20);
    EXPECT_EQ(mallinfo2().hblks, mapped_before + 1);
    std::free(block);
    EXPECT_EQ(mallinfo2().hblks, mapped_before);
#endif
}

#ifndef _WIN32
// The free space at the main heap's top after a frame's blocks, 40 of
// 100 KiB (each below the mapping threshold), were made and dropped.
[[maybe_unused]] std::size_t top_kept_after_a_frame() {
    // No other block may come between them, or their space would stay in
    // holes below the top.
    std::array<void*, 40> blocks{};
    for (void*& block : blocks) {
        block = take(100u << 10);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        std::free(*it);
    }
    return mallinfo2().keepcost;
}
#endif

// A frame's blocks stay at the heap's top for the next frame in the window,
// also after an import's burst, while a server gives them back; a block
// larger than what the top keeps is mapped on its own either way. (Some of a
// frame's blocks may come from holes lower in the heap, so only half of them
// are sure to reach the top.)
TEST(Heap, AFrameDrawingRunKeepsAFramesFreedBlocksAndTheServersGiveThemBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer brings its own allocator";
#elif defined(_WIN32)
    configure_heap_for_long_runs();
    configure_heap_for_frames();
    GTEST_SKIP() << "the Windows heap has no count of its top's free space to read (glibc's "
                    "mallinfo2)";
#else
    constexpr std::size_t kFrameBytes = 40u * (100u << 10);
    configure_heap_for_long_runs();
    EXPECT_LT(top_kept_after_a_frame(), kFrameBytes / 4);

    configure_heap_for_frames();
    EXPECT_GE(top_kept_after_a_frame(), kFrameBytes / 2);
    { const HeapBurst burst; }
    EXPECT_GE(top_kept_after_a_frame(), kFrameBytes / 2);
    const std::size_t mapped_before = mallinfo2().hblks;
    void* large = take(2 * kHeapFrameTrimBytes);
    EXPECT_EQ(mallinfo2().hblks, mapped_before + 1);
    std::free(large);

    configure_heap_for_long_runs();
    EXPECT_LT(top_kept_after_a_frame(), kFrameBytes / 4);
#endif
}

}  // namespace
}  // namespace kr::platform
