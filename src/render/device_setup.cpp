/*
 * Sets up what a device is asked for and serves two needs beside the renderer: frame capture and
 * the backdrop camera. Limits and features are chosen from the adapter's records before a device
 * is requested. For a capture, a frame is drawn into the texture from create_capture_texture,
 * whose COPY_SRC usage lets read_texture_pixels copy it through a mappable buffer into memory;
 * both must be given the same size and format.
 */
#include "render/device_setup.h"

#include <cmath>
#include <utility>

#include "platform/panic.h"
#include "render/gpu_timing.h"

namespace kr::render {

gpu::Instance create_gpu_instance() {
    return gpu::Instance{};
}

gpu::Limits choose_device_limits(const gpu::Limits& adapter) {
    gpu::Limits defaults;
    if (!gpu::first_unmet_limit(adapter, defaults).has_value()) {
        return defaults;
    }
    return adapter;
}

gpu::Features choose_device_features(const gpu::Features& adapter, const platform::EnvLookup& env) {
    // The timing choice supplies the whole starting record, so the renderable flag has to be set
    // after it.
    gpu::Features wanted = gpu_timing_enabled(env);
    wanted.rg11b10ufloat_renderable = true;
    return adapter.intersect(wanted);
}

gpu::Texture create_capture_texture(const gpu::Device& device, const std::string& label,
                                    std::uint32_t width, std::uint32_t height,
                                    gpu::TextureFormat format) {
    gpu::TextureDescriptor descriptor;
    descriptor.label = label;
    descriptor.size = {width, height, 1};
    descriptor.format = format;
    descriptor.usage = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::RENDER_ATTACHMENT;
    return device.create_texture(descriptor);
}

std::vector<std::uint8_t> read_texture_pixels(const gpu::Device& device, const gpu::Queue& queue,
                                              const gpu::Texture& texture, std::uint32_t width,
                                              std::uint32_t height, gpu::TextureFormat format) {
    if (gpu::texel_size(format) != 4) {
        platform::panic(std::string("read_texture_pixels of a format that is not 4 bytes: ") +
                        gpu::texture_format_name(format));
    }
    // In 64 bits the product cannot overflow. A width of 100 gives rows of 400 bytes, padded to
    // 512.
    std::uint64_t row = std::uint64_t{width} * 4;
    // Copies into buffers go in rows of a multiple of 256 bytes.
    std::uint64_t padded = (row + 255) / 256 * 256;
    gpu::Buffer buffer = device.create_buffer(
        {"readback", padded * height, gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST});

    gpu::CommandEncoder encoder = device.create_command_encoder();
    encoder.copy_texture_to_buffer({texture, 0, {0, 0, 0}},
                                   {buffer, {0, static_cast<std::uint32_t>(padded), height}},
                                   {width, height, 1});
    queue.submit(encoder.finish());

    // The callback is empty because the waiting poll below drives the mapping to its end; the
    // mapped range may be read only after that.
    buffer.map_read_async(0, buffer.size(), [](gpu::MapStatus) {});
    device.poll(gpu::Maintain::wait);

    std::span<const std::uint8_t> mapped = buffer.mapped_range();
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(row * height));
    // Each row is copied without its padding. An empty mapped range ends the loop at once, and the
    // result is then empty instead of width x height x 4 bytes.
    for (std::uint32_t r = 0; r < height && !mapped.empty(); ++r) {
        auto first = mapped.begin() + static_cast<std::ptrdiff_t>(r * padded);
        pixels.insert(pixels.end(), first, first + static_cast<std::ptrdiff_t>(row));
    }
    if (format == gpu::TextureFormat::bgra8unorm || format == gpu::TextureFormat::bgra8unorm_srgb) {
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            std::swap(pixels[i], pixels[i + 2]);
        }
    }
    buffer.unmap();
    return pixels;
}

CameraPose shell_camera_pose(const std::optional<assets::Point3>& first_spawn_point) {
    CameraPose pose;
    if (first_spawn_point.has_value()) {
        pose.x = first_spawn_point->x;
        pose.y = first_spawn_point->y;
        pose.z = first_spawn_point->z + 40.0f;
    } else {
        pose.x = 0.0f;
        pose.y = -150.0f;
        pose.z = 140.0f;
    }
    // Forward on the ground is (sin yaw, cos yaw), so x comes first in atan2 to point at (-x, -y).
    // From (0, -150) this gives a yaw of zero, looking along +y.
    pose.yaw = std::atan2(-pose.x, -pose.y);
    pose.pitch = -0.3f;
    return pose;
}

}  // namespace kr::render
