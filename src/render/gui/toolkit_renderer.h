#pragma once

// The toolkit layer's renderer state, shared by the layer (toolkit_layer.cpp)
// and its painting (toolkit_paint.cpp); nothing outside the two reads it.

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/gpu/gpu.h"
#include "render/gui/gui_draw.h"
#include "render/gui/toolkit_layer.h"

namespace kr::render {

// One draw of the frame: a toolkit command with its scissor in target
// pixels and its place in the joined buffers, or the caller's callback.
struct ToolkitCommand {
    gpu::BindGroup texture;
    // The texture's picture changes under the same record.
    bool live = false;
    std::array<std::uint32_t, 4> scissor{};
    std::uint32_t first_index = 0;
    std::uint32_t count = 0;
    std::int32_t base_vertex = 0;
    const ImDrawList* list = nullptr;
    const ImDrawCmd* callback = nullptr;
};

// A menu over a cleared target whose picture did not change is painted
// from the last frame's: llvmpipe would otherwise shade the full-window
// steel, the vignette and every panel and glyph again each frame. A live
// texture (the Garage's turning tank) changes under draw data that stays
// the same, so two layers are kept: `under`, the commands before the first
// live one over the clear, and `around`, every command but the live ones.
// A frame is `around` with the live commands' rectangle taken from `under`
// and the live commands and those after them drawn again within it; outside
// it the live commands draw nothing. What the layers were drawn from is
// compared whole with the next frame's; the commands keep their textures'
// bind groups alive, so a texture made anew never compares equal to an old
// one.
struct StillLayer {
    gpu::Texture under;
    gpu::Texture around;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::array<float, 4> transform{};
    std::vector<ToolkitCommand> commands;
    std::vector<ImDrawIdx> indices;
    std::vector<ImDrawVert> vertices;
    // The first live command (commands.size() for none) and the pixels the
    // live commands cover (x, y, width, height).
    std::size_t first_live = 0;
    std::array<std::uint32_t, 4> live_rect{};
};

struct ToolkitRenderer {
    gpu::Device device;
    gpu::Queue queue;
    bool srgb = false;
    gpu::RenderPipeline pipeline;
    gpu::BindGroupLayout projection_layout;
    gpu::BindGroupLayout texture_layout;
    // One sampler for each way of sampling, shared by every texture.
    std::array<gpu::Sampler, 4> samplers;
    static std::size_t slot(GuiSampling sampling) {
        return (sampling.nearest ? 2u : 0u) + (sampling.repeat ? 1u : 0u);
    }
    const gpu::Sampler& sampler(GuiSampling sampling) const { return samplers[slot(sampling)]; }
    // The toolkit's font atlas, premultiplied; its ImTextureID.
    GuiTexture font_texture;
    gpu::TextureFormat format = gpu::TextureFormat::rgba8unorm;
    // Reused from paint to paint.
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<ToolkitCommand> commands;
    StillLayer still;
};

}  // namespace kr::render
