#pragma once

// The GPU plumbing the engine shell needs around the renderer: the instance,
// the limits a device is asked for, an off-screen colour target to capture a
// frame into, reading a texture back to memory, and the menu backdrop's
// camera.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/dts.h"
#include "platform/user_dir.h"
#include "render/gpu/gpu.h"

namespace kr::render {

// The GPU instance. OpenGL is the one back end; the driver's own environment
// variables (Mesa's, for instance) apply as they always do.
gpu::Instance create_gpu_instance();

// The game's default limits when the adapter meets every one of them,
// otherwise the adapter's own record whole: limits are never mixed.
gpu::Limits choose_device_limits(const gpu::Limits& adapter);

// The features to ask the device for: rg11b10ufloat rendering always, and
// both timestamp features when GPU timing is on; a wanted feature the
// adapter lacks is silently left out.
gpu::Features choose_device_features(const gpu::Features& adapter,
                                     const platform::EnvLookup& env = platform::process_env);

// A 2D texture to draw a frame into and copy from: one mip level, one
// sample, COPY_SRC | RENDER_ATTACHMENT.
gpu::Texture create_capture_texture(const gpu::Device& device, const std::string& label,
                                    std::uint32_t width, std::uint32_t height,
                                    gpu::TextureFormat format);

// The texture's pixels as tight rows of 4 bytes, top row first, always in
// R, G, B, A order (bgra formats are swapped back). Blocks until the GPU has
// finished all submitted work: for single captures, not every frame. The
// format must take 4 bytes a pixel.
std::vector<std::uint8_t> read_texture_pixels(const gpu::Device& device, const gpu::Queue& queue,
                                              const gpu::Texture& texture, std::uint32_t width,
                                              std::uint32_t height, gpu::TextureFormat format);

// Where a drawn frame looks from: world metres (z up), yaw and pitch in
// radians. Forward is (sin yaw cos pitch, cos yaw cos pitch, sin pitch).
struct CameraPose {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// The menu backdrop's camera: 40 m above the mission's first spawn point, or
// at (0, -150, 140) without one, facing the map origin and looking slightly
// down.
CameraPose shell_camera_pose(const std::optional<assets::Point3>& first_spawn_point);

}  // namespace kr::render
