#pragma once

// The engine's own flat GUI drawing: filled rectangles and lines of text in
// the UI font, in target pixels, over whatever the frame drew before. One
// vertex buffer and one render pass per draw; quads that share a texture and
// a scissor rectangle share a draw call. Also the order of a frame's passes
// (clear, 3D scene, overlay).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/gpu/gpu.h"
#include "render/gui/ui_font.h"

namespace kr::render {

struct GuiRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Red in the lowest byte, then green, blue, alpha.
    std::uint32_t colour = 0;
};

struct GuiClip {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One line of text: the UI font's text item with the clip rectangle the draw
// applies (canvas units).
struct GuiText {
    GuiTextItem item;
    GuiClip clip;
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

// Every text a draw painted, with where its pen started (target pixels):
// what a test of the window reads next to the picture.
struct PaintedText {
    std::string text;
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
};

// The GUI pipeline state of a frame-drawing state. (The frame's stand-in
// until the GUI renderer lands: only the painted list the frame reads.)
struct GuiRenderer {
    // Appended to by every draw_gui; the frame clears it at the start of
    // each new frame.
    std::vector<PaintedText> painted;
};

std::unique_ptr<GuiRenderer> gui_pipeline(const gpu::Device& device, const gpu::Queue& queue,
                                          gpu::TextureFormat surface_format);

void draw_gui(GuiRenderer& renderer, const DrawTarget& target, const GuiDrawList& list);

float srgb_to_linear(float x);

// The clear pass of a frame: (0.02, 0.02, 0.03, 1).
void clear_pass(const gpu::Device& device, const gpu::Queue& queue, const gpu::TextureView& view);

}  // namespace kr::render
