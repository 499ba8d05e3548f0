#pragma once

// The painter over the GUI toolkit: draws into the background draw list of
// a layer's context during one of its frames, so that whatever the toolkit
// draws itself lies over it. Textures are the layer's.

#include <cstdint>
#include <utility>
#include <vector>

#include "menu/painter.h"
#include "render/gui/toolkit_layer.h"

struct ImDrawList;

namespace kr::menu {

struct ToolkitTexture final : PainterTexture {
    render::GuiTexture texture;
};

class ToolkitPainter final : public Painter {
public:
    // A frame of the layer must be running (begin_gui_frame) and stay so
    // while the painter lives.
    explicit ToolkitPainter(render::GuiLayer& layer);
    // Draws into `list`, a draw list of the layer's running frame (a
    // window's, so that the toolkit's own order of windows holds).
    ToolkitPainter(render::GuiLayer& layer, ImDrawList* list);
    // Leaves the draw list as it found its clip stack and turns the
    // toolkit's transparent edge vertices into premultiplied ones.
    ~ToolkitPainter() override;
    ToolkitPainter(const ToolkitPainter&) = delete;
    ToolkitPainter& operator=(const ToolkitPainter&) = delete;

    float pixels_per_point() const override;
    Rect screen() const override;
    Rect clip() const override;
    void push_clip(const Rect& rect) override;
    void pop_clip() override;
    void convex_polygon(std::span<const Point> points, Rgba fill) override;
    void polyline(std::span<const Point> points, bool closed, float width, Rgba colour) override;
    void rect_filled(const Rect& rect, Rgba fill, float rounding = 0.0f) override;
    void circle_filled(Point centre, float radius, Rgba fill) override;
    void circle(Point centre, float radius, float width, Rgba colour) override;
    void line(Point from, Point to, float width, Rgba colour) override;
    void image(const PainterTexture& texture, const Rect& rect, Point uv0, Point uv1,
               Rgba tint) override;
    void mesh(std::span<const MeshVertex> vertices, std::span<const std::uint32_t> indices,
              const PainterTexture* texture) override;
    void text(Point origin, const LaidOutText& text) override;
    LaidOutText lay_out(TextLayoutJob job) override;
    TextureHandle new_texture(const std::string& name, std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> pixels,
                              TextureOptions options) override;

    // Every text drawn, at its top-left corner in pixels, with its toolkit
    // size in pixels: what a test mark lists.
    std::vector<render::PaintedText> painted;

private:
    render::GuiLayer& layer_;
    ImDrawList* list_ = nullptr;
    float ppp_ = 1.0f;
    Rect screen_;
    int first_vertex_ = 0;
    int pushed_clips_ = 0;
    // Vertex ranges [first, end) of square fills with alpha 0, in order.
    std::vector<std::pair<int, int>> additive_;
};

}  // namespace kr::menu
