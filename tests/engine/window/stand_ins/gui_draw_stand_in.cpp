// Until the GUI renderer lands in this tree: rectangles are drawn (blended,
// one scissored triangle each), texts are only kept as painted, and the
// clear pass clears for real. Built only while
// src/render/gui holds no source (tests/engine/CMakeLists.txt).

#include <cmath>
#include <span>

#include "render/gui/gui_draw.h"

namespace kr::render {

// The device, queue and format are ignored: this renderer holds no GPU objects, and `draw_rects`
// makes its own on each call.
std::unique_ptr<GuiRenderer> gui_pipeline(const gpu::Device&, const gpu::Queue&,
                                          gpu::TextureFormat) {
    return std::make_unique<GuiRenderer>();
}

namespace {

// Each rectangle fills its scissor rectangle with its colour, blended over.
const char* const kRectShader = R"(
layout(std140) uniform Rect {
    vec4 colour;
};
#ifdef KR_VERTEX
void vs_rect() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#ifdef KR_FRAGMENT
layout(location = 0) out vec4 out_colour;
void fs_rect() { out_colour = colour; }
#endif
)";

// Builds the layout, the pipeline and one uniform buffer a rectangle, then draws them in list
// order within a single pass, so a later rectangle blends over an earlier one.
void draw_rects(const DrawTarget& target, const std::vector<GuiRect>& rects) {
    const gpu::Device& device = target.device;
    gpu::BindGroupLayout layout = device.create_bind_group_layout(
        {"rect", {{0, gpu::ShaderStage::FRAGMENT, gpu::BufferBindingLayout{}}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "rect";
    d.layout = device.create_pipeline_layout({"rect", {layout}});
    // The name "Rect" ties the shader's uniform block to group 0, binding 0, the same places the
    // layout and `set_bind_group` use.
    gpu::ShaderModule module =
        device.create_shader_module({"rect shader", kRectShader, {{"Rect", 0, 0, {}}}});
    d.vertex.module = module;
    d.vertex.entry_point = "vs_rect";
    gpu::ColorTargetState colour;
    colour.format = gpu::TextureFormat::rgba8unorm;
    // Colour becomes source * alpha + target * (1 - alpha): 1.0 at alpha 0.5 over 0.2 gives 0.6.
    // The alpha row adds the source's alpha whole, so an opaque target stays opaque: 0.5 + 1 * 0.5
    // = 1.
    colour.blend =
        gpu::BlendState{{gpu::BlendFactor::src_alpha, gpu::BlendFactor::one_minus_src_alpha},
                        {gpu::BlendFactor::one, gpu::BlendFactor::one_minus_src_alpha}};
    d.fragment = gpu::FragmentState{module, "fs_rect", {colour}};
    auto pipeline = device.create_render_pipeline(d);
    // Without a pipeline the function returns before anything is recorded, and the target keeps
    // what it had.
    if (!pipeline.ok()) {
        return;
    }
    gpu::CommandEncoder encoder = device.create_command_encoder("gui");
    gpu::RenderPassDescriptor pass_descriptor;
    pass_descriptor.label = "gui";
    gpu::RenderPassColorAttachment attachment;
    attachment.view = target.view;
    pass_descriptor.color_attachments.push_back(attachment);
    std::vector<gpu::BindGroup> groups;
    for (const GuiRect& rect : rects) {
        // Red sits in the lowest byte and alpha in the highest: 0x80FF0000 is pure blue at alpha
        // 128 / 255, about 0.5.
        const float values[4] = {static_cast<float>(rect.colour & 0xff) / 255.0f,
                                 static_cast<float>((rect.colour >> 8) & 0xff) / 255.0f,
                                 static_cast<float>((rect.colour >> 16) & 0xff) / 255.0f,
                                 static_cast<float>(rect.colour >> 24) / 255.0f};
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(values), sizeof values);
        gpu::BindGroupEntry entry;
        entry.binding = 0;
        // Each rectangle has a buffer of its own, because the draws run after the whole list is
        // recorded and one shared buffer would show its last colour everywhere.
        entry.resource = gpu::BufferBinding{
            device.create_buffer_init("rect", gpu::BufferUsage::UNIFORM, bytes), 0, {}};
        groups.push_back(device.create_bind_group({"rect", layout, {entry}}));
    }
    {
        gpu::RenderPass pass = encoder.begin_render_pass(pass_descriptor);
        pass.set_pipeline(*pipeline);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            pass.set_scissor_rect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            pass.set_bind_group(0, groups[i]);
            // The three vertices land at (-1, -1), (3, -1) and (-1, 3), a triangle that covers the
            // whole target; the scissor rectangle cuts it to size.
            pass.draw(3);
        }
        pass.end();
    }
    target.queue.submit(encoder.finish());
}

}  // namespace

void draw_gui(GuiRenderer& renderer, const DrawTarget& target, const GuiDrawList& list) {
    if (!list.rects.empty()) {
        draw_rects(target, list.rects);
    }
    // Texts are appended to what earlier calls left in `painted`; nothing here empties the list.
    for (const GuiText& text : list.texts) {
        renderer.painted.push_back({text.item.text, text.item.x, text.item.y, text.item.size});
    }
}

// Decodes one sRGB channel to linear light: 0.5 gives about 0.214. Small and negative inputs take
// the straight line, so `pow` never gets a negative base.
float srgb_to_linear(float x) {
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

void clear_pass(const gpu::Device& device, const gpu::Queue& queue, const gpu::TextureView& view) {
    gpu::CommandEncoder encoder = device.create_command_encoder("clear");
    gpu::RenderPassDescriptor pass;
    pass.label = "clear";
    gpu::RenderPassColorAttachment colour;
    colour.view = view;
    // The pass has no draw calls, so this load operation is what writes the colour.
    colour.load = gpu::LoadOp::clear;
    colour.clear_value = {0.02, 0.02, 0.03, 1.0};
    pass.color_attachments.push_back(colour);
    encoder.begin_render_pass(pass).end();
    queue.submit(encoder.finish());
}

}  // namespace kr::render
