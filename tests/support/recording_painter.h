#pragma once

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "menu/painter.h"
#include "menu/toolkit_text.h"
#include "render/gui/toolkit_layer.h"

// Stands in for the toolkit painter: every draw call becomes one record of
// `calls`, in call order, with the clip it was drawn under; texts are laid
// out with the theme's real fonts in a toolkit context of its own (the font
// atlas is built on the CPU, no GPU involved), so the sizes a test reads are
// those the window draws.
namespace kr::test {

struct PolygonCall {
    std::vector<menu::Point> points;
    menu::Rgba fill{};
    menu::Rect clip;
};
struct PolylineCall {
    std::vector<menu::Point> points;
    bool closed = false;
    float width = 0.0f;
    menu::Rgba colour{};
    menu::Rect clip;
};
struct RectCall {
    menu::Rect rect;
    menu::Rgba fill{};
    float rounding = 0.0f;
    menu::Rect clip;
};
struct CircleFilledCall {
    menu::Point centre;
    float radius = 0.0f;
    menu::Rgba fill{};
    menu::Rect clip;
};
struct CircleCall {
    menu::Point centre;
    float radius = 0.0f;
    float width = 0.0f;
    menu::Rgba colour{};
    menu::Rect clip;
};
struct LineCall {
    menu::Point from;
    menu::Point to;
    float width = 0.0f;
    menu::Rgba colour{};
    menu::Rect clip;
};
struct ImageCall {
    // The name the texture was made under.
    std::string texture;
    menu::Rect rect;
    menu::Point uv0;
    menu::Point uv1;
    menu::Rgba tint{};
    menu::Rect clip;
};
struct MeshCall {
    std::vector<menu::MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // The name the texture was made under; empty without one.
    std::string texture;
    menu::Rect clip;
};
struct TextCall {
    menu::Point origin;
    menu::LaidOutText text;
    menu::Rect clip;
    // The runs' texts joined.
    std::string joined() const {
        std::string out;
        for (const menu::TextRun& run : text.runs) {
            out += run.text;
        }
        return out;
    }
    // The colour of the first run (every run of a one-section text).
    menu::Rgba colour() const { return text.runs.empty() ? menu::Rgba{} : text.runs[0].colour; }
};

using PaintCall = std::variant<PolygonCall, PolylineCall, RectCall, CircleFilledCall, CircleCall,
                               LineCall, ImageCall, MeshCall, TextCall>;

// A texture the recording painter made.
struct RecordedTexture : menu::PainterTexture {
    std::string name;
    menu::TextureOptions options;
    std::vector<std::uint8_t> pixels;
};

// The one toolkit context whose fonts lay the tests' texts out: the theme's
// families installed and the atlas built.
inline ImGuiContext* headless_font_context() {
    static ImGuiContext* const context = [] {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGuiContext* made = ImGui::CreateContext();
        ImGui::SetCurrentContext(made);
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().LogFilename = nullptr;
        ImGui::SetCurrentContext(previous);
        render::install_fonts(made);
        ImGui::SetCurrentContext(made);
        ImGui::GetIO().Fonts->Build();
        ImGui::SetCurrentContext(previous);
        return made;
    }();
    return context;
}

class RecordingPainter : public menu::Painter {
public:
    std::vector<PaintCall> calls;
    // Every texture made, in order.
    std::vector<std::shared_ptr<const RecordedTexture>> textures_made;
    float ppp = 1.0f;
    menu::Rect screen_rect{0.0f, 0.0f, 960.0f, 720.0f};

    RecordingPainter() = default;
    RecordingPainter(menu::Rect screen, float pixels_per_point)
        : ppp(pixels_per_point), screen_rect(screen) {}

    // The records of one kind, in call order.
    template <class T>
    std::vector<T> calls_of() const {
        std::vector<T> out;
        for (const PaintCall& call : calls) {
            if (const T* c = std::get_if<T>(&call)) {
                out.push_back(*c);
            }
        }
        return out;
    }
    // The texts drawn whose runs join to `text`, in call order (a text with
    // its shadow is two).
    std::vector<TextCall> texts(const std::string& text) const {
        std::vector<TextCall> out;
        for (const TextCall& call : calls_of<TextCall>()) {
            if (call.joined() == text) {
                out.push_back(call);
            }
        }
        return out;
    }

    float pixels_per_point() const override { return ppp; }
    menu::Rect screen() const override { return screen_rect; }
    menu::Rect clip() const override { return clips_.empty() ? screen_rect : clips_.back(); }
    void push_clip(const menu::Rect& rect) override {
        clips_.push_back(menu::intersect(clip(), rect));
    }
    void pop_clip() override {
        if (!clips_.empty()) {
            clips_.pop_back();
        }
    }
    // The clips still pushed.
    std::size_t clip_depth() const { return clips_.size(); }

    void convex_polygon(std::span<const menu::Point> points, menu::Rgba fill) override {
        calls.emplace_back(PolygonCall{{points.begin(), points.end()}, fill, clip()});
    }
    void polyline(std::span<const menu::Point> points, bool closed, float width,
                  menu::Rgba colour) override {
        calls.emplace_back(
            PolylineCall{{points.begin(), points.end()}, closed, width, colour, clip()});
    }
    void rect_filled(const menu::Rect& rect, menu::Rgba fill, float rounding) override {
        calls.emplace_back(RectCall{rect, fill, rounding, clip()});
    }
    void circle_filled(menu::Point centre, float radius, menu::Rgba fill) override {
        calls.emplace_back(CircleFilledCall{centre, radius, fill, clip()});
    }
    void circle(menu::Point centre, float radius, float width, menu::Rgba colour) override {
        calls.emplace_back(CircleCall{centre, radius, width, colour, clip()});
    }
    void line(menu::Point from, menu::Point to, float width, menu::Rgba colour) override {
        calls.emplace_back(LineCall{from, to, width, colour, clip()});
    }
    void image(const menu::PainterTexture& texture, const menu::Rect& rect, menu::Point uv0,
               menu::Point uv1, menu::Rgba tint) override {
        const auto* recorded = dynamic_cast<const RecordedTexture*>(&texture);
        calls.emplace_back(
            ImageCall{recorded ? recorded->name : std::string(), rect, uv0, uv1, tint, clip()});
    }
    void mesh(std::span<const menu::MeshVertex> vertices, std::span<const std::uint32_t> indices,
              const menu::PainterTexture* texture) override {
        const auto* recorded = dynamic_cast<const RecordedTexture*>(texture);
        calls.emplace_back(MeshCall{{vertices.begin(), vertices.end()},
                                    {indices.begin(), indices.end()},
                                    recorded ? recorded->name : std::string(),
                                    clip()});
    }
    void text(menu::Point origin, const menu::LaidOutText& text) override {
        calls.emplace_back(TextCall{origin, text, clip()});
    }
    menu::LaidOutText lay_out(menu::TextLayoutJob job) override {
        // The context is on no GPU: a size asked for is baked at once, so a
        // test measures the bake the window draws from its second frame on.
        ImGuiContext* context = headless_font_context();
        menu::LaidOutText laid = menu::lay_out_toolkit_text(context, job, ppp);
        if (render::bake_requested_fonts(context)) {
            laid = menu::lay_out_toolkit_text(context, std::move(job), ppp);
        }
        return laid;
    }
    menu::TextureHandle new_texture(const std::string& name, std::uint32_t width,
                                    std::uint32_t height, std::span<const std::uint8_t> pixels,
                                    menu::TextureOptions options) override {
        auto texture = std::make_shared<RecordedTexture>();
        texture->options = options;
        texture->width = width;
        texture->height = height;
        texture->name = name;
        texture->pixels.assign(pixels.begin(), pixels.end());
        textures_made.push_back(texture);
        return texture;
    }

private:
    std::vector<menu::Rect> clips_;
};

}  // namespace kr::test
