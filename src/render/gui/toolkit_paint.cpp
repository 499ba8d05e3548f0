// Painting the toolkit's draw data: every frame whole (paint_gui), or a
// menu shown alone from its still layer (paint_menu_gui).
#include "render/gui/toolkit_layer.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "render/gui/toolkit_renderer.h"

namespace kr::render {

namespace {

// The projection of the frame's display rectangle onto the target: xy scale,
// zw offset from display units to clip space.
std::array<float, 4> display_transform(const ImDrawData& data) {
    const ImVec2 pos = data.DisplayPos;
    const ImVec2 size = data.DisplaySize;
    return {2.0f / size.x, -2.0f / size.y, -1.0f - pos.x * 2.0f / size.x,
            1.0f + pos.y * 2.0f / size.y};
}

bool paintable(const ImDrawData* data) {
    return data != nullptr && data->Valid && data->TotalVtxCount > 0 &&
           data->DisplaySize.x > 0.0f && data->DisplaySize.y > 0.0f;
}

// The frame's vertices and indices joined, and its commands in order with
// their scissors in target pixels; commands clipped away are left out.
void gather_draw_data(ToolkitRenderer& r, const ImDrawData& data, std::uint32_t target_width,
                      std::uint32_t target_height) {
    r.vertices.clear();
    r.indices.clear();
    r.commands.clear();
    const ImVec2 pos = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const auto width = static_cast<float>(target_width);
    const auto height = static_cast<float>(target_height);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        const auto vertex_base = static_cast<std::uint32_t>(r.vertices.size());
        const auto index_base = static_cast<std::uint32_t>(r.indices.size());
        r.vertices.insert(r.vertices.end(), list->VtxBuffer.begin(), list->VtxBuffer.end());
        r.indices.insert(r.indices.end(), list->IdxBuffer.begin(), list->IdxBuffer.end());
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            ToolkitCommand out;
            if (cmd.UserCallback != nullptr) {
                // Our renderer keeps no state a callback could reset; other
                // callbacks are the caller's own.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) {
                    out.list = list;
                    out.callback = &cmd;
                    r.commands.push_back(out);
                }
                continue;
            }
            const float left = std::clamp((cmd.ClipRect.x - pos.x) * scale.x, 0.0f, width);
            const float top = std::clamp((cmd.ClipRect.y - pos.y) * scale.y, 0.0f, height);
            const float right = std::clamp((cmd.ClipRect.z - pos.x) * scale.x, 0.0f, width);
            const float bottom = std::clamp((cmd.ClipRect.w - pos.y) * scale.y, 0.0f, height);
            if (!(left < right) || !(top < bottom) || cmd.ElemCount == 0) {
                continue;
            }
            const auto* texture = static_cast<const GuiTexture*>(cmd.GetTexID());
            out.texture = texture != nullptr ? texture->bind_group : r.font_texture.bind_group;
            out.live = texture != nullptr && texture->live;
            const auto sx = static_cast<std::uint32_t>(left);
            const auto sy = static_cast<std::uint32_t>(top);
            out.scissor = {sx, sy, static_cast<std::uint32_t>(std::ceil(right)) - sx,
                           static_cast<std::uint32_t>(std::ceil(bottom)) - sy};
            out.first_index = index_base + cmd.IdxOffset;
            out.count = cmd.ElemCount;
            out.base_vertex = static_cast<std::int32_t>(vertex_base + cmd.VtxOffset);
            r.commands.push_back(out);
        }
    }
}

// The joined buffers on the GPU (indices padded to whole 4-byte words) and
// the projection's bind group.
struct FrameBuffers {
    gpu::Buffer vertices;
    gpu::Buffer indices;
    gpu::BindGroup projection;
};

FrameBuffers upload_frame(ToolkitRenderer& r, const std::array<float, 4>& transform) {
    if (r.indices.size() % 2 != 0) {
        r.indices.push_back(0);
    }
    FrameBuffers b;
    b.vertices =
        r.device.create_buffer_init("toolkit vertices", gpu::BufferUsage::VERTEX,
                                    {reinterpret_cast<const std::uint8_t*>(r.vertices.data()),
                                     r.vertices.size() * sizeof(ImDrawVert)});
    b.indices =
        r.device.create_buffer_init("toolkit indices", gpu::BufferUsage::INDEX,
                                    {reinterpret_cast<const std::uint8_t*>(r.indices.data()),
                                     r.indices.size() * sizeof(ImDrawIdx)});
    const gpu::Buffer projection = r.device.create_buffer_init(
        "toolkit projection", gpu::BufferUsage::UNIFORM,
        {reinterpret_cast<const std::uint8_t*>(transform.data()), sizeof(float) * 4});
    b.projection = r.device.create_bind_group(
        {"toolkit projection", r.projection_layout, {{0, gpu::BufferBinding{projection, 0, {}}}}});
    return b;
}

gpu::RenderPass begin_toolkit_pass(gpu::CommandEncoder& encoder, const ToolkitRenderer& r,
                                   const gpu::TextureView& view, const char* label,
                                   std::optional<gpu::Color> clear, const FrameBuffers& buffers) {
    gpu::RenderPassColorAttachment colour;
    colour.view = view;
    colour.load = clear ? gpu::LoadOp::clear : gpu::LoadOp::load;
    colour.clear_value = clear.value_or(gpu::Color{});
    colour.store = gpu::StoreOp::store;
    gpu::RenderPass pass = encoder.begin_render_pass({label, {colour}, {}});
    pass.set_pipeline(r.pipeline);
    pass.set_bind_group(0, buffers.projection);
    pass.set_vertex_buffer(0, buffers.vertices);
    pass.set_index_buffer(buffers.indices, sizeof(ImDrawIdx) == 2 ? gpu::IndexFormat::uint16
                                                                  : gpu::IndexFormat::uint32);
    return pass;
}

// Draws commands [first, last); the number of draw calls.
std::uint32_t record_commands(gpu::RenderPass& pass, const ToolkitRenderer& r, std::size_t first,
                              std::size_t last) {
    std::uint32_t draws = 0;
    for (std::size_t i = first; i < last; ++i) {
        const ToolkitCommand& c = r.commands[i];
        if (c.callback != nullptr) {
            c.callback->UserCallback(c.list, c.callback);
            continue;
        }
        pass.set_bind_group(1, c.texture);
        pass.set_scissor_rect(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
        pass.draw_indexed(c.count, 1, c.first_index, c.base_vertex, 0);
        ++draws;
    }
    return draws;
}

// Where the frame's still part ends: the first command whose picture changes
// without its draw data changing (a texture drawn elsewhere, the Garage's
// turning tank) or that runs the caller's code; everything after it is
// painted every frame.
std::size_t still_commands(const ToolkitRenderer& r) {
    for (std::size_t i = 0; i < r.commands.size(); ++i) {
        if (r.commands[i].live || r.commands[i].callback != nullptr) {
            return i;
        }
    }
    return r.commands.size();
}

bool same_command(const ToolkitCommand& a, const ToolkitCommand& b) {
    return a.texture.impl_ == b.texture.impl_ && a.scissor == b.scissor &&
           a.first_index == b.first_index && a.count == b.count && a.base_vertex == b.base_vertex;
}

// The vertices the first `commands` commands read: up to the highest index
// they use.
std::size_t vertices_read(const ToolkitRenderer& r, std::size_t commands) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < commands; ++i) {
        const ToolkitCommand& c = r.commands[i];
        const auto* first = r.indices.data() + c.first_index;
        const ImDrawIdx top = *std::max_element(first, first + c.count);
        end = std::max(end, static_cast<std::size_t>(c.base_vertex) + top + 1);
    }
    return end;
}

}  // namespace

GuiDrawStats paint_gui(GuiLayer& layer, const DrawTarget& target, const char* label) {
    ToolkitContextScope scope(layer.context);
    ToolkitRenderer& r = *layer.renderer;
    GuiDrawStats stats;
    const ImDrawData* data = ImGui::GetDrawData();
    if (!paintable(data)) {
        return stats;
    }
    gather_draw_data(r, *data, target.width, target.height);
    const FrameBuffers buffers = upload_frame(r, display_transform(*data));
    gpu::CommandEncoder encoder = r.device.create_command_encoder(label);
    {
        gpu::RenderPass pass =
            begin_toolkit_pass(encoder, r, target.view, label, std::nullopt, buffers);
        stats.batches = record_commands(pass, r, 0, r.commands.size());
        pass.end();
    }
    r.queue.submit(encoder.finish());
    stats.vertices = static_cast<std::uint32_t>(data->TotalVtxCount);
    stats.passes = 1;
    return stats;
}

GuiDrawStats paint_menu_gui(GuiLayer& layer, const DrawTarget& target, const char* label) {
    ToolkitContextScope scope(layer.context);
    ToolkitRenderer& r = *layer.renderer;
    GuiDrawStats stats;
    const ImDrawData* data = ImGui::GetDrawData();
    if (!paintable(data)) {
        clear_pass(target.device, target.queue, target.view);
        return stats;
    }
    gather_draw_data(r, *data, target.width, target.height);
    const std::size_t still = still_commands(r);
    const std::size_t still_indices =
        still < r.commands.size() && r.commands[still].callback == nullptr
            ? r.commands[still].first_index
            : r.indices.size();
    const std::size_t still_vertices = vertices_read(r, still);
    const std::array<float, 4> transform = display_transform(*data);
    StillLayer& cache = r.still;
    const bool reuse = cache.texture.valid() && cache.width == target.width &&
                       cache.height == target.height && cache.transform == transform &&
                       cache.commands.size() == still &&
                       std::equal(cache.commands.begin(), cache.commands.end(), r.commands.begin(),
                                  same_command) &&
                       cache.indices.size() == still_indices &&
                       std::equal(cache.indices.begin(), cache.indices.end(), r.indices.begin()) &&
                       cache.vertices.size() == still_vertices &&
                       std::memcmp(cache.vertices.data(), r.vertices.data(),
                                   still_vertices * sizeof(ImDrawVert)) == 0;

    // The still layer as one quad over the whole display, after the frame's
    // own vertices and indices.
    const auto quad_vertex = static_cast<std::uint32_t>(r.vertices.size());
    const ImVec2 p0 = data->DisplayPos;
    const ImVec2 p1(p0.x + data->DisplaySize.x, p0.y + data->DisplaySize.y);
    const ImU32 white = 0xFFFFFFFFu;
    r.vertices.push_back({p0, ImVec2(0.0f, 0.0f), white});
    r.vertices.push_back({ImVec2(p1.x, p0.y), ImVec2(1.0f, 0.0f), white});
    r.vertices.push_back({p1, ImVec2(1.0f, 1.0f), white});
    r.vertices.push_back({ImVec2(p0.x, p1.y), ImVec2(0.0f, 1.0f), white});
    if (r.indices.size() % 2 != 0) {
        r.indices.push_back(0);
    }
    const auto quad_index = static_cast<std::uint32_t>(r.indices.size());
    for (const ImDrawIdx k : {0, 1, 2, 0, 2, 3}) {
        r.indices.push_back(static_cast<ImDrawIdx>(k));
    }
    const FrameBuffers buffers = upload_frame(r, transform);

    gpu::CommandEncoder encoder = r.device.create_command_encoder(label);
    if (!reuse) {
        if (!cache.texture.valid() || cache.width != target.width ||
            cache.height != target.height) {
            gpu::TextureDescriptor d;
            d.label = "menu still layer";
            d.size = {target.width, target.height, 1};
            d.format = r.format;
            d.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::TEXTURE_BINDING |
                      gpu::TextureUsage::COPY_SRC;
            cache.texture = r.device.create_texture(d);
            cache.sampled = gui_texture_over(r.device, r.texture_layout, r.sampler({true, false}),
                                             cache.texture, cache.texture.create_view(),
                                             target.width, target.height);
            cache.width = target.width;
            cache.height = target.height;
        }
        gpu::RenderPass pass = begin_toolkit_pass(encoder, r, cache.sampled.view, "menu still",
                                                  kFrameClearColour, buffers);
        stats.batches += record_commands(pass, r, 0, still);
        pass.end();
        cache.transform = transform;
        cache.commands.assign(r.commands.begin(),
                              r.commands.begin() + static_cast<std::ptrdiff_t>(still));
        cache.indices.assign(r.indices.begin(),
                             r.indices.begin() + static_cast<std::ptrdiff_t>(still_indices));
        cache.vertices.assign(r.vertices.begin(),
                              r.vertices.begin() + static_cast<std::ptrdiff_t>(still_vertices));
        stats.passes = 1;
    }
    // A copy moves the layer's bytes; a quad would shade every pixel again.
    const gpu::Texture shown = target.view.level0_texture();
    const bool copy = shown.valid() && shown.format() == r.format &&
                      (shown.usage() & gpu::TextureUsage::COPY_DST) != 0 &&
                      shown.size().width == target.width && shown.size().height == target.height;
    if (copy) {
        encoder.copy_texture_to_texture({cache.texture, 0, {}}, {shown, 0, {}},
                                        {target.width, target.height, 1});
    }
    if (!copy || still < r.commands.size()) {
        const std::optional<gpu::Color> clear =
            copy ? std::nullopt : std::optional<gpu::Color>(kFrameClearColour);
        gpu::RenderPass pass = begin_toolkit_pass(encoder, r, target.view, label, clear, buffers);
        if (!copy) {
            pass.set_bind_group(1, cache.sampled.bind_group);
            pass.set_scissor_rect(0, 0, target.width, target.height);
            pass.draw_indexed(6, 1, quad_index, static_cast<std::int32_t>(quad_vertex), 0);
            ++stats.batches;
        }
        stats.batches += record_commands(pass, r, still, r.commands.size());
        pass.end();
        ++stats.passes;
    }
    r.queue.submit(encoder.finish());
    stats.vertices = static_cast<std::uint32_t>(data->TotalVtxCount);
    stats.layer_reused = reuse;
    return stats;
}

}  // namespace kr::render
