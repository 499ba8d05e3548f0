#pragma once

// The garage preview: a renderer over no scene with view constants of its
// own, drawing the selected tank with its occupant seated in it as moving
// instances.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"
#include "render/dynamic_instance.h"
#include "render/frame.h"
#include "render/globals.h"
#include "render/renderer.h"

namespace kr::render {

struct PreviewRenderer {
    Renderer renderer;
    // sRGB-encoded, straight alpha; none: a transparent background.
    std::optional<std::array<float, 4>> background;
    float horizontal_fov = 0.8976f;  // radians
    float near = 0.1f;
    float far = 2100.0f;
    float time = 0.0f;
};

// The light of one preview frame.
struct PreviewLight {
    std::array<float, 3> direction{};  // the way the light travels
    std::array<float, 3> sun_color{};
    std::array<float, 3> ambient{};
};

Result<PreviewRenderer> create_preview_renderer(const gpu::Device& device, const gpu::Queue& queue,
                                                gpu::TextureFormat output_format,
                                                RenderShared& shared);

// The background made linear (each channel clamped to 0..1 first; alpha
// kept), or transparent black without one.
Vec4 preview_background(const std::optional<std::array<float, 4>>& background);

// Towards the light, normalised; (0, 0, 1) when the direction has no length.
Vec4 preview_sun_dir(const std::array<float, 3>& direction);

// The vertical field of view in degrees for the horizontal one and the
// aspect of the viewport (or of the output without one), sides at least 1.
float preview_vertical_fov(float horizontal_fov, const std::optional<ViewportRect>& viewport,
                           std::uint32_t output_width, std::uint32_t output_height);

// Writes the preview's light, background and planes into its renderer.
void apply_preview_frame_constants(PreviewRenderer& preview, const PreviewLight& light);

// The tank at the origin, then the occupant at the tank's "codeSeat" node
// when the tank's shape loads and has one.
std::vector<DynamicInstance> build_preview_tank_instance(const std::string& tank_shape,
                                                         const std::string& occupant_shape);

// Draws one preview frame: light and background, the instances as dynamic
// set 0 (casting no shadow), and the view. False when nothing was drawn
// (an empty output or viewport).
bool render_preview_frame(PreviewRenderer& preview, const FrameOutput& output,
                          const std::optional<ViewportRect>& viewport,
                          std::span<const DynamicInstance> instances, const ViewCamera& camera,
                          const PreviewLight& light);

// Position, yaw and pitch of a camera transform whose column 1 is its
// forward axis; yaw and pitch 0 when that column has no length.
ViewCamera direction_to_yaw_pitch(const Mat4& transform);

}  // namespace kr::render
