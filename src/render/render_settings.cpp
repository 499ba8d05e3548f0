/*
 * Builds the settings presets on top of one another and renders a settings value as one line of
 * text. The adapter picks the starting point, and the all-effects preset then raises whichever one
 * it got.
 */
#include "render/render_settings.h"

#include <algorithm>
#include <cstdio>

namespace kr::render {

RenderSettings cheap_render_settings() {
    RenderSettings settings;
    settings.graphics = cheap_graphics_extras();
    settings.shadow_detail = 0.0f;
    // Anisotropic filtering of the eight terrain layers at a grazing view
    // costs a software rasteriser four times the rest of the frame.
    settings.anisotropy = 1;
    return settings;
}

RenderSettings default_render_settings(const gpu::AdapterInfo& adapter) {
    if (is_software_renderer(adapter)) {
        return cheap_render_settings();
    }
    RenderSettings settings;
    // The first-run extras, every one on: a bare RenderSettings has none.
    settings.graphics = GraphicsExtras{};
    return settings;
}

RenderSettings all_effects_render_settings(const gpu::AdapterInfo& adapter) {
    RenderSettings settings = default_render_settings(adapter);
    settings.graphics = all_graphics_extras();
    // After the cheap preset this lifts 0 to the struct's default of 1; a preset already at 1
    // keeps its value.
    settings.shadow_detail = std::max(settings.shadow_detail, RenderSettings{}.shadow_detail);
    return settings;
}

std::string describe_render_settings(const RenderSettings& settings) {
    const GraphicsExtras& g = settings.graphics;
    constexpr const char* kLevels[] = {"low", "normal", "high"};
    const auto on_off = [](bool on) { return on ? "on" : "off"; };
    // 1 reads "normal" and anything from 2 up "high"; the minimum keeps a larger value inside the
    // table.
    const std::string ssao = g.ssao == 0 ? "off" : kLevels[std::min<int>(g.ssao, 2)];
    // The detail is tested first, because a `shadows` of 0 still draws and reads "low".
    const std::string shadows =
        settings.shadow_detail < kMinShadowDetail ? "off" : kLevels[std::min<int>(g.shadows, 2)];
    char bloom[32];
    // %g drops trailing zeros, so 0.50 prints as 0.5. The text is used only with HDR on.
    std::snprintf(bloom, sizeof bloom, "%g", static_cast<double>(g.bloom));
    return std::string("post stage ") + on_off(wants_post_stage(g)) + ", ambient occlusion " +
           ssao + ", dynamic shadows " + shadows + ", glass " + on_off(g.glass_jar) + ", HDR " +
           on_off(g.hdr) + ", bloom " + (g.hdr ? bloom : "0") + ", normal maps " +
           on_off(g.normal_maps) + ", anisotropy " +
           std::to_string(std::max<int>(settings.anisotropy, 1));
}

}  // namespace kr::render
