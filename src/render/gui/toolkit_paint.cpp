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
    // Clip space runs from -1 to 1 with y up, while display units run with y down, hence the
    // negative y scale. For a display at 100 with width 800, the x scale is 0.0025 and the offset
    // -1.25, so x = 100 lands on -1 and x = 900 on 1. Both sizes must be above 0; paintable checks
    // that first.
    const ImVec2 pos = data.DisplayPos;
    const ImVec2 size = data.DisplaySize;
    return {2.0f / size.x, -2.0f / size.y, -1.0f - pos.x * 2.0f / size.x,
            1.0f + pos.y * 2.0f / size.y};
}

// ImGui has no draw data before its first Render, so null is an ordinary answer. The size test
// keeps display_transform from dividing by 0, and a frame without vertices would only give empty
// buffers.
bool paintable(const ImDrawData* data) {
    return data != nullptr && data->Valid && data->TotalVtxCount > 0 &&
           data->DisplaySize.x > 0.0f && data->DisplaySize.y > 0.0f;
}

// The frame's vertices and indices joined, and its commands in order with
// their scissors in target pixels; commands clipped away are left out.
void gather_draw_data(ToolkitRenderer& r, const ImDrawData& data, std::uint32_t target_width,
                      std::uint32_t target_height) {
    // The three vectors belong to the renderer and keep their capacity, so frames of a similar
    // size reuse the memory. Clearing also lets paint_menu_gui gather and then fall back to
    // paint_gui, which gathers again.
    r.vertices.clear();
    r.indices.clear();
    r.commands.clear();
    const ImVec2 pos = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const auto width = static_cast<float>(target_width);
    const auto height = static_cast<float>(target_height);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        // Both bases must be read before this list is appended. After a first list of 100 vertices
        // and 150 indices, a command of the second with IdxOffset 6 and VtxOffset 0 gets
        // first_index 156 and base_vertex 100, so its indices need no rewriting.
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
                    // These pointers lead into ImGui's draw data and hold only while that frame's
                    // data does. The still layer never stores them, as paint_menu_gui turns away
                    // frames with callbacks before it gets that far.
                    out.list = list;
                    out.callback = &cmd;
                    r.commands.push_back(out);
                }
                continue;
            }
            // Clip rectangles come in display units; taking off the display position and scaling
            // gives target pixels. The clamp must come before the casts below, since converting a
            // negative float to an unsigned integer is undefined.
            const float left = std::clamp((cmd.ClipRect.x - pos.x) * scale.x, 0.0f, width);
            const float top = std::clamp((cmd.ClipRect.y - pos.y) * scale.y, 0.0f, height);
            const float right = std::clamp((cmd.ClipRect.z - pos.x) * scale.x, 0.0f, width);
            const float bottom = std::clamp((cmd.ClipRect.w - pos.y) * scale.y, 0.0f, height);
            // Written as negated comparisons so that a NaN edge also drops the command.
            if (!(left < right) || !(top < bottom) || cmd.ElemCount == 0) {
                continue;
            }
            // The toolkit's texture ids are pointers to GuiTexture records, so a record must still
            // exist when the frame is gathered. A null id means the font atlas.
            const auto* texture = static_cast<const GuiTexture*>(cmd.GetTexID());
            out.texture = texture != nullptr ? texture->bind_group : r.font_texture.bind_group;
            out.live = texture != nullptr && texture->live;
            // The scissor is widened to whole pixels: left 10.4 and right 20.2 give x = 10 and
            // width 21 - 10 = 11. As left < right holds here, the width is at least 1, and the
            // clamped right edge keeps it within the target.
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
    // With 16-bit indices an odd count ends halfway through a 4-byte word: 2049 indices take 4098
    // bytes and are padded to 4100. The extra index is never drawn, because the draw counts come
    // from the commands.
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
    // Without a clear colour the pass keeps what the view already holds, so painting goes over it.
    colour.load = clear ? gpu::LoadOp::clear : gpu::LoadOp::load;
    colour.clear_value = clear.value_or(gpu::Color{});
    colour.store = gpu::StoreOp::store;
    gpu::RenderPass pass = encoder.begin_render_pass({label, {colour}, {}});
    // Everything the draws share is set once here; only the texture group and the scissor change
    // from command to command.
    pass.set_pipeline(r.pipeline);
    pass.set_bind_group(0, buffers.projection);
    pass.set_vertex_buffer(0, buffers.vertices);
    // The width of ImDrawIdx is fixed when ImGui is configured, so the format follows its size
    // instead of assuming 16 bits.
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
            // Callbacks run in their place among the draws, at recording time. They receive the
            // list and the command but not the pass, and they are not counted as draws.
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

// Bind groups are equal only when they are the same object; the pixels behind them are not looked
// at. That is why a live texture, whose picture changes under the same bind group, has to be drawn
// again outside the cached layers.
bool same_command(const ToolkitCommand& a, const ToolkitCommand& b) {
    return a.texture.impl_ == b.texture.impl_ && a.scissor == b.scissor &&
           a.first_index == b.first_index && a.count == b.count && a.base_vertex == b.base_vertex;
}

// Whether the frame draws what the layers were drawn from.
bool same_frame(const StillLayer& cache, const ToolkitRenderer& r, const DrawTarget& target,
                const std::array<float, 4>& transform) {
    // The order matters: an invalid layer means nothing has been cached yet, and the sizes are
    // compared before std::equal and memcmp so that neither reads past the shorter vector. The
    // vertices are compared as bytes, so one changed colour byte is enough to draw the layers
    // again.
    return cache.around.valid() && cache.width == target.width && cache.height == target.height &&
           cache.transform == transform && cache.commands.size() == r.commands.size() &&
           std::equal(cache.commands.begin(), cache.commands.end(), r.commands.begin(),
                      same_command) &&
           cache.indices == r.indices && cache.vertices.size() == r.vertices.size() &&
           std::memcmp(cache.vertices.data(), r.vertices.data(),
                       r.vertices.size() * sizeof(ImDrawVert)) == 0;
}

// The pixels the live commands' triangles cover, within their scissors.
std::array<std::uint32_t, 4> live_rect(const ToolkitRenderer& r, const ImDrawData& data,
                                       const DrawTarget& target) {
    // The bounds start inside out, at the far edges for the minimum and at 0 for the maximum. With
    // no live command they stay that way and the result is the empty rectangle.
    float x0 = static_cast<float>(target.width);
    float y0 = static_cast<float>(target.height);
    float x1 = 0.0f;
    float y1 = 0.0f;
    const ImVec2 pos = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    for (const ToolkitCommand& c : r.commands) {
        if (!c.live) {
            continue;
        }
        float cx0 = x0;
        float cy0 = y0;
        float cx1 = x1;
        float cy1 = y1;
        for (std::uint32_t i = 0; i < c.count; ++i) {
            // Finds the vertex as the indexed draw does: the index from the joined buffer plus the
            // command's base vertex. The position is then brought to target pixels in the same way
            // as the scissors.
            const ImVec2 p =
                r.vertices[static_cast<std::size_t>(c.base_vertex) + r.indices[c.first_index + i]]
                    .pos;
            const float x = (p.x - pos.x) * scale.x;
            const float y = (p.y - pos.y) * scale.y;
            cx0 = std::min(cx0, x);
            cy0 = std::min(cy0, y);
            cx1 = std::max(cx1, x);
            cy1 = std::max(cy1, y);
        }
        // Each command's bounds are cut to its own scissor before they join the total. A quad from
        // 10.3 to 50.7 under a scissor from 20 to 120 counts as 20 to 50.7, which rounds outwards
        // to 20 and 51, a width of 31.
        x0 = std::min(x0, std::max(cx0, static_cast<float>(c.scissor[0])));
        y0 = std::min(y0, std::max(cy0, static_cast<float>(c.scissor[1])));
        x1 = std::max(x1, std::min(cx1, static_cast<float>(c.scissor[0] + c.scissor[2])));
        y1 = std::max(y1, std::min(cy1, static_cast<float>(c.scissor[1] + c.scissor[3])));
    }
    // Clamped before the cast, because a vertex may lie left of or above the target and a negative
    // float has no defined unsigned value. Rounding outwards keeps partly covered edge pixels in
    // the rectangle.
    const auto left = static_cast<std::uint32_t>(std::clamp(std::floor(x0), 0.0f, 1.0e9f));
    const auto top = static_cast<std::uint32_t>(std::clamp(std::floor(y0), 0.0f, 1.0e9f));
    const auto right =
        std::min(target.width, static_cast<std::uint32_t>(std::clamp(std::ceil(x1), 0.0f, 1.0e9f)));
    const auto bottom = std::min(
        target.height, static_cast<std::uint32_t>(std::clamp(std::ceil(y1), 0.0f, 1.0e9f)));
    if (left >= right || top >= bottom) {
        return {0, 0, 0, 0};
    }
    return {left, top, right - left, bottom - top};
}

// The scissor within `rect`; its width is 0 when they do not meet.
std::array<std::uint32_t, 4> within(const std::array<std::uint32_t, 4>& scissor,
                                    const std::array<std::uint32_t, 4>& rect) {
    // Compares edges rather than sizes: scissor {10, 0, 50, 40} within {40, 20, 100, 100} has
    // edges 40, 20, 60, 40 and gives {40, 20, 20, 20}. Rectangles that only touch count as not
    // meeting.
    const std::uint32_t left = std::max(scissor[0], rect[0]);
    const std::uint32_t top = std::max(scissor[1], rect[1]);
    const std::uint32_t right = std::min(scissor[0] + scissor[2], rect[0] + rect[2]);
    const std::uint32_t bottom = std::min(scissor[1] + scissor[3], rect[1] + rect[3]);
    if (left >= right || top >= bottom) {
        return {0, 0, 0, 0};
    }
    return {left, top, right - left, bottom - top};
}

// The layers take the renderer's format because its pipeline draws into them and their pixels are
// copied unconverted to the target. They are copy sources, and `around` is also a copy
// destination, as it begins as a copy of `under`.
gpu::Texture layer_texture(const ToolkitRenderer& r, const char* label, std::uint32_t width,
                           std::uint32_t height) {
    gpu::TextureDescriptor d;
    d.label = label;
    d.size = {width, height, 1};
    d.format = r.format;
    d.usage = gpu::TextureUsage::RENDER_ATTACHMENT | gpu::TextureUsage::COPY_SRC |
              gpu::TextureUsage::COPY_DST;
    return r.device.create_texture(d);
}

// Draws both layers from the gathered frame and keeps what they show.
std::uint32_t draw_still_layers(ToolkitRenderer& r, gpu::CommandEncoder& encoder,
                                const FrameBuffers& buffers, const ImDrawData& data,
                                const DrawTarget& target, const std::array<float, 4>& transform) {
    StillLayer& cache = r.still;
    // The two textures are made together and share one recorded size, so testing `under` covers
    // both. New textures need no preparation: the clear and the copy below write every pixel.
    if (!cache.under.valid() || cache.width != target.width || cache.height != target.height) {
        cache.under = layer_texture(r, "menu still layer", target.width, target.height);
        cache.around = layer_texture(r, "menu still layer around", target.width, target.height);
        cache.width = target.width;
        cache.height = target.height;
    }
    // Stays at commands.size() when nothing is live. For still A, live B, still C, `under` gets A
    // and `around` gets A and C; the frame then puts A back in B's rectangle and draws B and C
    // there.
    std::size_t first_live = r.commands.size();
    for (std::size_t i = 0; i < r.commands.size(); ++i) {
        if (r.commands[i].live) {
            first_live = i;
            break;
        }
    }
    std::uint32_t draws = 0;
    {
        // Only this pass clears, so the background colour reaches the target through the copies
        // made from the layers.
        gpu::RenderPass pass = begin_toolkit_pass(encoder, r, cache.under.create_view(),
                                                  "menu still", kFrameClearColour, buffers);
        draws += record_commands(pass, r, 0, first_live);
        pass.end();
    }
    // The commands before the first live one are the same in both layers, so they are drawn once
    // and copied. The copy is recorded on the encoder, so the pass before it must have ended.
    encoder.copy_texture_to_texture({cache.under, 0, {}}, {cache.around, 0, {}},
                                    {target.width, target.height, 1});
    if (first_live < r.commands.size()) {
        gpu::RenderPass pass = begin_toolkit_pass(encoder, r, cache.around.create_view(),
                                                  "menu still around", std::nullopt, buffers);
        // Recorded one at a time to leave out the live commands while the others keep their order,
        // on which blending depends.
        for (std::size_t i = first_live; i < r.commands.size(); ++i) {
            if (!r.commands[i].live) {
                draws += record_commands(pass, r, i, i + 1);
            }
        }
        pass.end();
    }
    // Copies rather than moves: the caller still draws its live commands from r.commands after
    // this returns. All of this must be stored together, since same_frame vouches for first_live
    // and live_rect through the other fields.
    cache.transform = transform;
    cache.commands = r.commands;
    cache.indices = r.indices;
    cache.vertices = r.vertices;
    cache.first_live = first_live;
    cache.live_rect = live_rect(r, data, target);
    return draws;
}

}  // namespace

GuiDrawStats paint_gui(GuiLayer& layer, const DrawTarget& target, const char* label) {
    // GetDrawData answers for ImGui's current context, so the layer's own has to be in place
    // before the call.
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
        // Loads the target instead of clearing it, so a caller that wants a clean background must
        // clear it first, as paint_menu_gui does before it falls back here.
        gpu::RenderPass pass =
            begin_toolkit_pass(encoder, r, target.view, label, std::nullopt, buffers);
        stats.batches = record_commands(pass, r, 0, r.commands.size());
        pass.end();
    }
    r.queue.submit(encoder.finish());
    // ImGui's total, which includes the vertices of commands that were clipped away.
    stats.vertices = static_cast<std::uint32_t>(data->TotalVtxCount);
    stats.passes = 1;
    return stats;
}

GuiDrawStats paint_menu_gui(GuiLayer& layer, const DrawTarget& target, const char* label) {
    ToolkitContextScope scope(layer.context);
    ToolkitRenderer& r = *layer.renderer;
    const ImDrawData* data = ImGui::GetDrawData();
    // The layers are copied into the target: without a copy (or with the
    // caller's callbacks in the frame) it is painted whole.
    const gpu::Texture shown = target.view.level0_texture();
    // A texture copy converts and scales nothing, so the target must have the layers' format and
    // exact size and must allow being copied into.
    const bool copy = shown.valid() && shown.format() == r.format &&
                      (shown.usage() & gpu::TextureUsage::COPY_DST) != 0 &&
                      shown.size().width == target.width && shown.size().height == target.height;
    // paint_gui paints over what is there, so the clear comes first. It also means that a menu
    // frame with nothing to paint leaves a cleared target rather than the previous picture.
    if (!paintable(data) || !copy) {
        clear_pass(target.device, target.queue, target.view);
        return paint_gui(layer, target, label);
    }
    gather_draw_data(r, *data, target.width, target.height);
    // A callback has to run every frame, and a frame taken from the cached layers would pass it
    // over.
    for (const ToolkitCommand& c : r.commands) {
        if (c.callback != nullptr) {
            clear_pass(target.device, target.queue, target.view);
            return paint_gui(layer, target, label);
        }
    }
    GuiDrawStats stats;
    const std::array<float, 4> transform = display_transform(*data);
    StillLayer& cache = r.still;
    // Uploading pads the indices as the layers' copy of them was padded.
    const FrameBuffers buffers = upload_frame(r, transform);
    // Asked before draw_still_layers, which overwrites the cache with this very frame.
    stats.layer_reused = same_frame(cache, r, target, transform);
    gpu::CommandEncoder encoder = r.device.create_command_encoder(label);
    if (!stats.layer_reused) {
        stats.batches += draw_still_layers(r, encoder, buffers, *data, target, transform);
        stats.passes += 2;
    }
    // Covers the whole target, so this path needs no clear. Layers drawn just now are on the same
    // encoder ahead of this copy, so it sees their new pixels.
    encoder.copy_texture_to_texture({cache.around, 0, {}}, {shown, 0, {}},
                                    {target.width, target.height, 1});
    const std::array<std::uint32_t, 4>& rect = cache.live_rect;
    // With no live command, or with live ones that cover no pixel, the copied layer already is the
    // whole frame.
    if (cache.first_live < r.commands.size() && rect[2] > 0) {
        // `around` already holds the still commands that lie above the live ones. Within the
        // rectangle they must be taken off again, or blending would apply them twice.
        encoder.copy_texture_to_texture({cache.under, 0, {rect[0], rect[1], 0}},
                                        {shown, 0, {rect[0], rect[1], 0}}, {rect[2], rect[3], 1});
        gpu::RenderPass pass =
            begin_toolkit_pass(encoder, r, target.view, label, std::nullopt, buffers);
        // Goes over the still commands after the first live one as well, since they may lie on top
        // of it. The narrowed scissor keeps them from being blended again outside the rectangle,
        // where `around` already shows them.
        for (std::size_t i = cache.first_live; i < r.commands.size(); ++i) {
            const ToolkitCommand& c = r.commands[i];
            const std::array<std::uint32_t, 4> scissor = within(c.scissor, rect);
            if (scissor[2] == 0) {
                continue;
            }
            pass.set_bind_group(1, c.texture);
            pass.set_scissor_rect(scissor[0], scissor[1], scissor[2], scissor[3]);
            pass.draw_indexed(c.count, 1, c.first_index, c.base_vertex, 0);
            ++stats.batches;
        }
        pass.end();
        ++stats.passes;
    }
    // Layers, copies and live draws go to the queue in one submission, in the order they were
    // recorded.
    r.queue.submit(encoder.finish());
    stats.vertices = static_cast<std::uint32_t>(data->TotalVtxCount);
    return stats;
}

}  // namespace kr::render
