#pragma once

// The engine's own flat GUI drawing: filled rectangles and lines of text in
// the UI font, in target pixels, over whatever the frame drew before. One
// vertex buffer and one render pass per draw; quads that share a texture and
// a scissor rectangle share a draw call. Also the order of a frame's passes
// (clear, 3D scene, overlay).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render/gpu/gpu.h"
#include "render/gui/ui_font.h"
// srgb_to_linear, shared with the sprites.
#include "render/sprite_instance.h"

namespace kr::render {

struct GuiRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Red in the lowest byte, then green, blue, alpha.
    std::uint32_t colour = 0;
};

struct GuiDrawList {
    std::vector<GuiRect> rects;
    std::vector<GuiText> texts;
    // The size the list was laid out for (callers give the target's size).
    std::uint32_t canvas_width = 0;
    std::uint32_t canvas_height = 0;
};

struct DrawTarget {
    gpu::Device device;
    gpu::Queue queue;
    gpu::TextureView view;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Every text a draw painted, with where its pen started and its size
// (target pixels): what a test of the window reads next to the picture.
struct PaintedText {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
};

// A texture the GUI samples, with the bind group that hands it to the
// pipeline.
struct GuiTexture {
    // Each side at least 1.
    float width = 1.0f;
    float height = 1.0f;
    gpu::BindGroup bind_group;
    gpu::Texture texture;
    gpu::TextureView view;
    // Drawn elsewhere: its picture changes while the record stays.
    bool live = false;
};

// 32 bytes: clip-space position, atlas coordinates, colour.
struct GuiVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
static_assert(sizeof(GuiVertex) == 32);

struct GuiBatch {
    std::uint32_t scissor_x = 0;
    std::uint32_t scissor_y = 0;
    std::uint32_t scissor_width = 0;
    std::uint32_t scissor_height = 0;
    bool textured = false;
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    bool operator==(const GuiBatch&) const = default;
};

// What one draw recorded.
struct GuiDrawStats {
    std::uint32_t vertices = 0;
    std::uint32_t batches = 0;
    std::uint32_t passes = 0;
    // The still part of the frame was painted from the frame before's.
    bool layer_reused = false;
};

// The GUI pipeline state of a frame-drawing state.
struct GuiRenderer {
    GlyphAtlas atlas = make_glyph_atlas();
    GuiTexture white;
    GuiTexture atlas_texture;
    std::uint64_t uploaded_generation = 1;
    gpu::RenderPipeline pipeline;
    gpu::BindGroupLayout layout;
    gpu::Sampler sampler;
    // The surface format is an sRGB one: textures decode, colours go linear.
    bool srgb = false;
    // The texts every draw painted; the frame clears it when a new frame
    // starts.
    std::vector<PaintedText> painted;
    // Reused from draw to draw.
    std::vector<GlyphQuad> quads;
    std::vector<GuiVertex> vertices;
    std::vector<GuiBatch> batches;
};

std::unique_ptr<GuiRenderer> gui_pipeline(const gpu::Device& device, const gpu::Queue& queue,
                                          gpu::TextureFormat surface_format);

// The texture group of the GUI pipelines: a filterable 2D texture and a
// filtering sampler, for the fragment stage.
gpu::BindGroupLayout gui_texture_layout(const gpu::Device& device, const std::string& label);
// How a GUI texture is sampled: linear or nearest in and between texels,
// its edges clamped or repeating; nearest between mip levels.
struct GuiSampling {
    bool nearest = false;
    bool repeat = false;
    bool operator==(const GuiSampling&) const = default;
};
gpu::Sampler gui_sampler(const gpu::Device& device, const std::string& label,
                         GuiSampling sampling = {});

// `pixels` holds width x height RGBA texels (none when a side is 0).
GuiTexture new_gui_texture(const gpu::Device& device, const gpu::Queue& queue,
                           const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler,
                           bool srgb, std::uint32_t width, std::uint32_t height,
                           std::span<const std::uint8_t> pixels);
// A GUI texture over a texture drawn elsewhere (a render target the GUI
// shows, made for sampling), width x height texels, each side at least 1.
GuiTexture gui_texture_over(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                            const gpu::Sampler& sampler, const gpu::Texture& texture,
                            const gpu::TextureView& view, std::uint32_t width,
                            std::uint32_t height);

// The canvas fitted into the target: quads of the list are placed with it.
struct GuiBatchState {
    float scale = 1.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    // The target's size, each side at least 1.
    float width = 1.0f;
    float height = 1.0f;
    bool srgb = false;
    std::vector<GuiVertex>* vertices = nullptr;
    std::vector<GuiBatch>* batches = nullptr;
};

// One quad: corners in clip space, an atlas rectangle in texture
// coordinates, a packed colour and the clip rectangle in canvas units. A
// quad the clip rectangle leaves nothing of is dropped.
void push_quad(GuiBatchState& state, bool textured, float x0, float y0, float x1, float y1,
               float s0, float t0, float s1, float t1, std::uint32_t colour, const GuiClip& clip);

GuiDrawStats draw_gui(GuiRenderer& renderer, const DrawTarget& target, const GuiDrawList& list);

// What a frame's target is cleared to before anything is drawn.
inline constexpr gpu::Color kFrameClearColour{0.02, 0.02, 0.03, 1.0};

// The clear pass of a frame: kFrameClearColour.
void clear_pass(const gpu::Device& device, const gpu::Queue& queue, const gpu::TextureView& view);

// The 3D part of a frame, drawn between the clear and the overlay; the
// scene presentation supplies it, and until then a frame has none.
using ScenePass = std::function<void(const DrawTarget&)>;

// The passes of one frame: the clear, the 3D part when given, the overlay
// when given.
void frame_passes(const DrawTarget& target, const ScenePass& scene, const GuiDrawList* overlay,
                  GuiRenderer& gui);

bool is_srgb_format(gpu::TextureFormat format);

}  // namespace kr::render
