/*
 * Draws the waiting Garage request into an off-screen texture and hands that texture back through
 * the menu host's cache. The caller's slot carries the renderer, target and orbit from one call to
 * the next; the first request fills it, and later ones remake only the target, when the clamped
 * size differs. The tank turns one step per request drawn, so without requests it stands still.
 */
#include "engine/menu/tank_preview.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "render/effect_shape_cache.h"
#include "render/frame.h"

namespace kr::engine {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kStartYaw = 2.7f;
constexpr float kStartDistance = 6.0f;
// The Garage shows the preview on its own panel: the background is clear.
constexpr std::array<float, 4> kBackground{0.0f, 0.0f, 0.0f, 0.0f};
// White ambient light alone: the tank is lit evenly from every side.
const render::PreviewLight kLight{
    {0.0f, 0.70710677f, -0.70710677f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
// Shared by the target and the renderer, because a pass needs its attachment and its pipelines to
// agree on the format.
constexpr render::gpu::TextureFormat kFormat = render::gpu::TextureFormat::rgba8unorm_srgb;

std::uint32_t clamp_side(std::uint32_t side) {
    return std::clamp(side, kPreviewMinSide, kPreviewMaxSide);
}

// Drawn into, sampled by the menu, and copied out for a picture of it.
render::gpu::Texture make_target(const render::gpu::Device& device, menu::PixelSize size) {
    render::gpu::TextureDescriptor descriptor;
    descriptor.label = "tank preview";
    descriptor.size = {size.width, size.height, 1};
    descriptor.format = kFormat;
    descriptor.usage = render::gpu::TextureUsage::RENDER_ATTACHMENT |
                       render::gpu::TextureUsage::TEXTURE_BINDING |
                       render::gpu::TextureUsage::COPY_SRC;
    return device.create_texture(descriptor);
}

// Points the preview's texture at a new target of `size`.
void retarget(TankPreview& preview, const PreviewGpu& gpu, menu::PixelSize size) {
    // Expects preview.texture to exist already: its fields are rewritten in place and the object
    // is not made here.
    preview.target = make_target(gpu.device, size);
    preview.texture->texture = render::toolkit_texture_over(
        gpu.layer, preview.target, preview.target.create_view(), size.width, size.height);
    preview.texture->width = size.width;
    preview.texture->height = size.height;
    preview.width = size.width;
    preview.height = size.height;
}

}  // namespace

menu::PixelSize clamp_preview_size(menu::PixelSize size) {
    return {clamp_side(size.width), clamp_side(size.height)};
}

float advance_preview_yaw(float yaw) {
    // Near a full turn, 6.2825 + 0.002 = 6.2845 wraps to about 0.0013.
    const float next = std::fmod(yaw + kPreviewYawStep, kTwoPi);
    // fmod keeps the sign of its input, so a negative yaw is lifted by one turn.
    return next < 0.0f ? next + kTwoPi : next;
}

render::ViewCamera preview_camera(const PreviewOrbit& orbit, const std::array<float, 3>& centre) {
    const float d = std::max(orbit.distance, 0.0f);
    render::ViewCamera camera;
    // At yaw 2.7 and distance 6 the camera stands about 2.56 below the centre in x and 5.42 above
    // it in y. The offset moves the camera without changing where it faces.
    camera.position = {centre[0] + orbit.offset[0] - d * std::sin(orbit.yaw),
                       centre[1] + orbit.offset[1] - d * std::cos(orbit.yaw),
                       centre[2] + orbit.offset[2]};
    camera.yaw = orbit.yaw;
    camera.pitch = 0.0f;
    return camera;
}

Status render_tank_preview(std::optional<TankPreview>& slot, const PreviewGpu& gpu,
                           MenuStates* states, float seconds) {
    if (states == nullptr || !states->host_cache.preview_request) {
        return {};
    }
    MenuHostCache& cache = states->host_cache;
    const PreviewRequest request = std::move(*cache.preview_request);
    // Moving the value out leaves the optional engaged; without the reset the same request would
    // be drawn again on the next call.
    cache.preview_request.reset();

    // Clamped before the comparison with the slot: a request of 3000 x 10 becomes 2048 x 16 and,
    // when repeated, matches the stored size and keeps its target.
    const menu::PixelSize size = clamp_preview_size(request.size);
    if (!slot) {
        Result<render::PreviewRenderer> renderer =
            render::create_preview_renderer(gpu.device, gpu.queue, kFormat, gpu.shared);
        // Returning before the slot is filled lets the next request try again from the start.
        if (!renderer.ok()) {
            return err("tank preview: " + renderer.error());
        }
        TankPreview made;
        made.texture = std::make_shared<menu::ToolkitTexture>();
        made.renderer = std::move(renderer).value();
        made.renderer.background = kBackground;
        // The tank is lit by ambient light alone (the sun is black), so a
        // shadow would darken nothing: the shadow pass is left out.
        made.renderer.renderer.settings.shadow_detail = 0.0f;
        made.orbit = {kStartYaw, kStartDistance, {0.0f, 0.0f, 0.0f}};
        slot = std::move(made);
        retarget(*slot, gpu, size);
    } else if (slot->width != size.width || slot->height != size.height) {
        retarget(*slot, gpu, size);
    }
    TankPreview& preview = *slot;

    // Stepped before drawing, so the first picture shows yaw 2.702.
    preview.orbit.yaw = advance_preview_yaw(preview.orbit.yaw);
    preview.renderer.time = seconds;
    const std::vector<render::DynamicInstance> instances =
        render::build_preview_tank_instance(request.shape_path.string(), request.jar_path.string());
    // Stays at the origin when the shape gives no centre.
    std::array<float, 3> centre{};
    if (const auto c = render::shape_centre_by_path(request.shape_path)) {
        centre = {c->x, c->y, c->z};
    }
    const render::FrameOutput output{gpu.device, gpu.queue, preview.texture->texture.view,
                                     preview.width, preview.height};
    // A target of at least 16 x 16 is always drawn.
    (void)render::render_preview_frame(preview.renderer, output, std::nullopt, instances,
                                       preview_camera(preview.orbit, centre), kLight);

    // Index and texture change together, after the draw, so an early return leaves the previous
    // pair in place.
    cache.preview_index = request.index;
    cache.preview_texture = preview.texture;
    return {};
}

}  // namespace kr::engine
