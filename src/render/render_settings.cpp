#include "render/render_settings.h"

#include <algorithm>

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
    settings.shadow_detail = std::max(settings.shadow_detail, RenderSettings{}.shadow_detail);
    return settings;
}

}  // namespace kr::render
