// Until the toolkit layer lands in this tree: a layer that paints nothing.
// Built only while src/render/gui holds no source.

#include "render/gui/toolkit_layer.h"

namespace kr::render {

struct ToolkitRenderer {};

GuiLayer::GuiLayer() = default;
GuiLayer::~GuiLayer() = default;

std::unique_ptr<GuiLayer> create_gui_layer(const gpu::Device&, const gpu::Queue&,
                                           gpu::TextureFormat) {
    return std::make_unique<GuiLayer>();
}

void fit_gui_zoom(GuiLayer& layer, std::uint32_t width, std::uint32_t height) {
    layer.zoom = gui_zoom_for(width, height);
}

float gui_zoom_for(std::uint32_t, std::uint32_t) {
    return 1.0f;
}

void paint_gui(GuiLayer&, const DrawTarget&, const char*) {}

}  // namespace kr::render
