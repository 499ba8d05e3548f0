#pragma once

// One frame of a renderer: the size-dependent targets kept in step with the
// output, the "globals" uniform, and every pass recorded into one encoder in
// a fixed order (shadow atlas, scene, blended, upscale) and submitted once.
// Presenting the output is the caller's business.

#include <array>
#include <cstdint>
#include <optional>

#include "render/globals.h"
#include "render/gpu/gpu.h"
#include "render/renderer.h"

namespace kr::render {

struct ViewportRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ViewportRect&) const = default;
};

// The camera of one frame.
struct RenderView {
    std::optional<ViewportRect> viewport;  // in output pixels; none: the whole output
    std::array<float, 3> position{};
    float yaw = 0.0f;    // radians; 0 looks along +y, positive turns towards +x
    float pitch = 0.0f;  // radians; positive looks up
    float fov = 60.0f;   // vertical, degrees
    // The view owns its rectangle: cleared first, and an intermediate target
    // replaces the output there instead of blending over it.
    bool clear = true;
    // The static shapes outside the view drawn too: the warm-up's frame, which
    // must draw every draw state the game's frames may meet.
    bool every_static = false;
};

// Where the frame goes; the view's format is the renderer's output format.
struct FrameOutput {
    gpu::Device device;
    gpu::Queue queue;
    gpu::TextureView view;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The viewport clipped to the output; none when nothing of it is left.
std::optional<ViewportRect> clamp_viewport(const std::optional<ViewportRect>& viewport,
                                           std::uint32_t width, std::uint32_t height);

// The render scale is in force below 0.999.
bool render_scale_in_force(float scale);

// max(1, side x scale), taken to the nearest integer, per side.
std::array<std::uint32_t, 2> scaled_size(std::uint32_t width, std::uint32_t height, float scale);

// Records and submits one frame; false when the output or the clipped
// viewport is empty, and then nothing is recorded or submitted.
bool render_frame(Renderer& renderer, const FrameOutput& output, const RenderView& view,
                  float seconds);

// A full-output view with a 60-degree field of view that clears.
bool render_view(Renderer& renderer, const FrameOutput& output, const ViewCamera& camera,
                 float seconds);

// The side of the warm-up's target for a window side: small, and a power of
// two exactly when the window's is, since a software rasteriser keys its
// machine code on whether a sampled target's sides are.
std::uint32_t warm_up_side(std::uint32_t window_side);

// Draws one frame of the renderer from `view` into a small target of the
// window's format, its draws counted as a warm-up: the passes a frame of
// this renderer records, with their real pipelines, bindings and targets,
// so that the driver makes their machine code before a shown frame needs it.
// Of the draws whose state was never drawn only the first `new_states` run;
// true when some were left out, for a later frame to draw.
bool render_warm_up_frame(Renderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                          gpu::TextureFormat format, std::uint32_t window_width,
                          std::uint32_t window_height, const RenderView& view,
                          std::size_t new_states);

}  // namespace kr::render
