/*
 * Runs GPU work on a headless device and checks what comes back to the CPU through mapped buffers:
 * timestamps, request statuses and copied bytes. Where data is read, it starts in one buffer,
 * filled by a query resolve or a queue write, and is copied into a second one that has MAP_READ.
 * Those tests submit the copy, request the mapping and then poll, in that order, because the
 * callbacks run inside the poll.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/device_setup.h"
#include "support/headless_gpu.h"

namespace kr::render {
namespace {

TEST(GpuQueries, TimestampPairResolvesInOrder) {
    KR_HEADLESS_GPU(g);
    ASSERT_TRUE(g.device.features().timestamp_query_inside_encoders)
        << "the headless device offers no timestamp queries";
    gpu::QuerySet queries = g.device.create_query_set({"pair", 3});
    // Three 64-bit ticks take 3 * 8 = 24 bytes, and the same 24 sizes the copy, the mapping and
    // the memcpy below.
    gpu::Buffer resolve = g.device.create_buffer(
        {"resolve", 24, gpu::BufferUsage::QUERY_RESOLVE | gpu::BufferUsage::COPY_SRC});
    gpu::Buffer read = g.device.create_buffer(
        {"read", 24, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST});
    gpu::Texture target =
        create_capture_texture(g.device, "target", 64, 64, gpu::TextureFormat::rgba8unorm);

    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    encoder.write_timestamp(queries, 0);
    {
        // Nothing is drawn: the clear alone is the work being timed. The inner scope destroys the
        // pass before the encoder records the second timestamp.
        gpu::RenderPass pass = encoder.begin_render_pass(
            {"work", {test::cleared(target.create_view())}, std::nullopt});
    }
    encoder.write_timestamp(queries, 1);
    // Query 2 is never written: it resolves to 0.
    encoder.resolve_query_set(queries, 0, 3, resolve, 0);
    encoder.copy_buffer_to_buffer(resolve, 0, read, 0, 24);
    g.queue.submit(encoder.finish());

    bool done = false;
    // The callback writes to `done` by reference, so the poll that runs it must come while `done`
    // is still in scope.
    read.map_read_async(0, 24, [&](gpu::MapStatus status) {
        EXPECT_EQ(status, gpu::MapStatus::success);
        done = true;
    });
    EXPECT_FALSE(done) << "a mapping completes only inside a poll";
    g.device.poll(gpu::Maintain::wait);
    ASSERT_TRUE(done);
    std::uint64_t ticks[3];
    ASSERT_EQ(read.mapped_range().size(), 24u);
    // The ticks are copied out while the buffer is still mapped, so the checks after unmap don't
    // touch the mapped range.
    std::memcpy(ticks, read.mapped_range().data(), 24);
    read.unmap();
    EXPECT_GT(ticks[0], 0u);
    // Equality is allowed, since a short clear can begin and end within one tick of the GPU clock.
    EXPECT_GE(ticks[1], ticks[0]);
    EXPECT_EQ(ticks[2], 0u);
    EXPECT_GT(g.queue.timestamp_period(), 0.0f);
}

TEST(GpuMapping, RefusedRequestsFailInsideThePollAndLeaveTheBufferAlone) {
    KR_HEADLESS_GPU(g);
    gpu::Buffer unmappable = g.device.create_buffer(
        {"uniform", 16, gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST});
    gpu::Buffer mappable = g.device.create_buffer(
        {"read", 16, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST});
    std::vector<gpu::MapStatus> seen;
    auto record = [&](gpu::MapStatus s) { seen.push_back(s); };
    unmappable.map_read_async(0, 16, record);
    // Bytes 8 to 24 are asked of a 16-byte buffer.
    mappable.map_read_async(8, 16, record);  // beyond the end
    // The one request that is accepted. It is made third but reported last, after the refusal of
    // the request that follows it.
    mappable.map_read_async(0, 8, record);
    mappable.map_read_async(0, 8, record);  // already waiting
    EXPECT_TRUE(seen.empty());
    g.device.poll(gpu::Maintain::wait);
    // The refusals first, then the accepted request.
    EXPECT_EQ(seen, (std::vector<gpu::MapStatus>{gpu::MapStatus::error, gpu::MapStatus::error,
                                                 gpu::MapStatus::error, gpu::MapStatus::success}));
    // The range has the 8 bytes of the accepted request, not the buffer's 16, so the refused ones
    // around it changed nothing.
    EXPECT_EQ(mappable.mapped_range().size(), 8u);
    EXPECT_TRUE(unmappable.mapped_range().empty());
}

TEST(GpuMapping, QueueWriteReadsBackThroughACopy) {
    KR_HEADLESS_GPU(g);
    gpu::Buffer source = g.device.create_buffer(
        {"source", 8, gpu::BufferUsage::COPY_SRC | gpu::BufferUsage::COPY_DST});
    gpu::Buffer read = g.device.create_buffer(
        {"read", 8, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST});
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    g.queue.write_buffer(source, 0, data);
    gpu::CommandEncoder encoder = g.device.create_command_encoder();
    // Starting at offset 2 skips the bytes 1 and 2, and 2 + 6 = 8 reaches exactly the end of the
    // source.
    encoder.copy_buffer_to_buffer(source, 2, read, 0, 6);
    g.queue.submit(encoder.finish());
    read.map_read_async(0, 6, [](gpu::MapStatus) {});
    g.device.poll(gpu::Maintain::wait);
    auto bytes = read.mapped_range();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
              (std::vector<std::uint8_t>{3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace kr::render
