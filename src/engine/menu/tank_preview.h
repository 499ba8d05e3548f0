#pragma once

// The garage's turning tank. The menu cannot draw 3D: its host records what
// the Garage asks for, and once per frame, after the menu's GUI pass, the
// engine draws the waiting request off-screen with the preview renderer
// into a texture the toolkit shows, and hands that texture back to the
// host's cache.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/menu/menu_states.h"
#include "menu/menu_host.h"
#include "menu/toolkit_painter.h"
#include "platform/result.h"
#include "render/globals.h"
#include "render/gpu/gpu.h"
#include "render/gui/toolkit_layer.h"
#include "render/preview.h"
#include "render/render_shared.h"

namespace kr::engine {

inline constexpr std::uint32_t kPreviewMinSide = 16;
inline constexpr std::uint32_t kPreviewMaxSide = 2048;
// Radians per drawn preview, not per second: 0.12 a second at 60 frames.
inline constexpr float kPreviewYawStep = 0.002f;

// The camera's circle round the tank.
struct PreviewOrbit {
    float yaw = 2.7f;  // radians, within 0..2 pi
    float distance = 6.0f;
    std::array<float, 3> offset{};
};

// What the garage preview keeps from the first request on.
struct TankPreview {
    // The texture the toolkit shows the preview under. A size change points
    // it at the new target, so the handle the menu host hands out (its
    // address is the toolkit's texture id) stays the same.
    std::shared_ptr<menu::ToolkitTexture> texture;
    render::PreviewRenderer renderer;
    // The off-screen target, its view in `texture`.
    render::gpu::Texture target;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PreviewOrbit orbit;
};

// Each side within 16..2048.
menu::PixelSize clamp_preview_size(menu::PixelSize size);

// One step on: yaw + 0.002, wrapped into 0..2 pi so that a preview left
// turning for days keeps its step (a growing f32 would lose it).
float advance_preview_yaw(float yaw);

// Level at the height of `centre`, looking at it from the orbit's distance
// (none below 0) along the orbit's yaw.
render::ViewCamera preview_camera(const PreviewOrbit& orbit, const std::array<float, 3>& centre);

// The GPU and toolkit a preview draws with: the menu's GUI layer, whose
// textures the Garage draws through its painter.
struct PreviewGpu {
    render::gpu::Device device;
    render::gpu::Queue queue;
    render::GuiLayer& layer;
    render::RenderShared& shared;
};

// Takes the menu host's waiting request, when the engine has menu states
// and one waits, and draws it at `seconds` of the menu clock into the
// preview's texture, making the preview on the first request and a new
// target when the size changes; then the cache's preview index and texture
// name it. An error only when the preview renderer cannot be made (the
// request is then dropped and the preview stays unmade).
Status render_tank_preview(std::optional<TankPreview>& slot, const PreviewGpu& gpu,
                           MenuStates* states, float seconds);

}  // namespace kr::engine
