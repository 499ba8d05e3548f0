/*
 * Renders a set of shape instances with their own camera, light and background by driving an
 * object view renderer. For each frame render_preview_frame writes the light and background into
 * the renderer, hands over the instances and then draws one view. The remaining functions prepare
 * input for it: a tank with its occupant in place, and a camera taken from a transform.
 */
#include "render/preview.h"

#include <algorithm>
#include <cmath>

#include "render/dynamic_draw.h"
#include "render/effect_shape_cache.h"
#include "render/sprite_instance.h"

namespace kr::render {
Result<PreviewRenderer> create_preview_renderer(const gpu::Device& device, const gpu::Queue& queue,
                                                gpu::TextureFormat output_format,
                                                RenderShared& shared) {
    KR_TRY(renderer, create_object_view_renderer(device, queue, output_format, shared));
    PreviewRenderer preview;
    preview.renderer = std::move(*renderer);
    return preview;
}

// No background gives transparent black. Otherwise the colour channels go from sRGB to linear and
// alpha is only clamped, since it is not a colour: 0.5 in all four gives about 0.214 with alpha
// 0.5.
Vec4 preview_background(const std::optional<std::array<float, 4>>& background) {
    if (!background) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    Vec4 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        const float c = std::clamp((*background)[i], 0.0f, 1.0f);
        out[i] = i < 3 ? srgb_to_linear(c) : c;
    }
    return out;
}

// Turns the direction the light travels into a unit vector towards the light: (0, 0, -2) becomes
// (0, 0, 1).
Vec4 preview_sun_dir(const std::array<float, 3>& direction) {
    const float x = -direction[0];
    const float y = -direction[1];
    const float z = -direction[2];
    const float inv = 1.0f / std::sqrt(x * x + y * y + z * z);
    // A zero vector makes inv infinite, and an overflowing one makes it 0. Both, and NaN, fall
    // back to light from straight above.
    if (!std::isfinite(inv) || !(inv > 0.0f)) {
        return {0.0f, 0.0f, 1.0f, 0.0f};
    }
    return {x * inv, y * inv, z * inv, 0.0f};
}

// Takes radians and returns degrees. A horizontal 1.5708 at 16:9 gives tan 1 / 1.778 = 0.5625, so
// about 58.7 degrees.
float preview_vertical_fov(float horizontal_fov, const std::optional<ViewportRect>& viewport,
                           std::uint32_t output_width, std::uint32_t output_height) {
    const std::uint32_t w = std::max<std::uint32_t>(viewport ? viewport->width : output_width, 1);
    const std::uint32_t h = std::max<std::uint32_t>(viewport ? viewport->height : output_height, 1);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    return 2.0f * std::atan(std::tan(horizontal_fov / 2.0f) / std::max(aspect, 0.001f)) * 57.29578f;
}

void apply_preview_frame_constants(PreviewRenderer& preview, const PreviewLight& light) {
    Renderer& r = preview.renderer;
    const Vec4 background = preview_background(preview.background);
    r.globals.sun_dir = preview_sun_dir(light.direction);
    r.globals.sun_color = {light.sun_color[0], light.sun_color[1], light.sun_color[2], 1.0f};
    r.globals.ambient = {light.ambient[0], light.ambient[1], light.ambient[2], 1.0f};
    // Fog takes the same linear colour as the clear, so fogged shapes fade into the background.
    r.globals.fog_color = background;
    r.clear_color = {background[0], background[1], background[2], background[3]};
    r.near = preview.near;
    r.far = preview.far;
}

// The tank always comes first. The occupant is added only if the tank's shape is found and has the
// seat node, so callers may get one instance or two.
std::vector<DynamicInstance> build_preview_tank_instance(const std::string& tank_shape,
                                                         const std::string& occupant_shape) {
    DynamicInstance tank;
    tank.shape = tank_shape;
    std::vector<DynamicInstance> out{tank};
    const auto shape = effect_shape(tank_shape);
    if (!shape) {
        return out;
    }
    const auto seat = node_chain_transform(*shape, tank.overrides, "codeSeat");
    if (!seat) {
        return out;
    }
    DynamicInstance occupant;
    occupant.shape = occupant_shape;
    // The seat transform is relative to the tank's shape, so the tank's model goes on the left.
    occupant.model = multiply(tank.model, *seat);
    occupant.light = tank.light;
    out.push_back(occupant);
    return out;
}

bool render_preview_frame(PreviewRenderer& preview, const FrameOutput& output,
                          const std::optional<ViewportRect>& viewport,
                          std::span<const DynamicInstance> instances, const ViewCamera& camera,
                          const PreviewLight& light) {
    apply_preview_frame_constants(preview, light);
    update_dynamic_instances(preview.renderer, output.queue, 0, instances);
    RenderView view;
    view.viewport = viewport;
    view.position = camera.position;
    view.yaw = camera.yaw;
    view.pitch = camera.pitch;
    view.fov = preview_vertical_fov(preview.horizontal_fov, viewport, output.width, output.height);
    view.clear = preview.background.has_value();
    return render_frame(preview.renderer, output, view, preview.time);
}

ViewCamera direction_to_yaw_pitch(const Mat4& transform) {
    ViewCamera camera;
    camera.position = {transform[12], transform[13], transform[14]};
    // Elements 4 to 6 are the transform's Y axis, taken as forward. Yaw is 0 along +Y and a
    // quarter turn along +X; a zero-length axis leaves the default angles.
    float fx = transform[4];
    float fy = transform[5];
    float fz = transform[6];
    const float inv = 1.0f / std::sqrt(fx * fx + fy * fy + fz * fz);
    if (std::isfinite(inv) && inv > 0.0f) {
        fx *= inv;
        fy *= inv;
        fz *= inv;
        camera.yaw = std::atan2(fx, fy);
        // Rounding can push a unit component just past 1, where asin would return NaN.
        camera.pitch = std::asin(std::clamp(fz, -1.0f, 1.0f));
    }
    return camera;
}

}  // namespace kr::render
