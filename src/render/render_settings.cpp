#include "render/render_settings.h"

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
    settings.graphics = GraphicsExtras{};
    return settings;
}

}  // namespace kr::render
