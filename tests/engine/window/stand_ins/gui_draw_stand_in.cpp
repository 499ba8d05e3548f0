// Until the GUI renderer lands in this tree: the pipeline keeps what it was
// asked to paint, the clear pass clears for real. Built only while
// src/render/gui/gui_draw.cpp is missing (tests/engine/CMakeLists.txt).

#include <cmath>

#include "render/gui/gui_draw.h"

namespace kr::render {

std::unique_ptr<GuiRenderer> gui_pipeline(const gpu::Device&, const gpu::Queue&,
                                          gpu::TextureFormat) {
    return std::make_unique<GuiRenderer>();
}

void draw_gui(GuiRenderer& renderer, const DrawTarget&, const GuiDrawList& list) {
    for (const GuiText& text : list.texts) {
        renderer.painted.push_back({text.item.text, text.item.x, text.item.y, text.item.size});
    }
}

float srgb_to_linear(float x) {
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

void clear_pass(const gpu::Device& device, const gpu::Queue& queue, const gpu::TextureView& view) {
    gpu::CommandEncoder encoder = device.create_command_encoder("clear");
    gpu::RenderPassDescriptor pass;
    pass.label = "clear";
    gpu::RenderPassColorAttachment colour;
    colour.view = view;
    colour.load = gpu::LoadOp::clear;
    colour.clear_value = {0.02, 0.02, 0.03, 1.0};
    pass.color_attachments.push_back(colour);
    encoder.begin_render_pass(pass).end();
    queue.submit(encoder.finish());
}

}  // namespace kr::render
