#include "menu/toolkit_painter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "menu/toolkit_text.h"

namespace kr::menu {

namespace {

ImU32 packed(Rgba c) {
    return IM_COL32(c[0], c[1], c[2], c[3]);
}

ImVec2 vec(Point p) {
    return {p.x, p.y};
}

std::vector<ImVec2> vecs(std::span<const Point> points) {
    std::vector<ImVec2> out;
    out.reserve(points.size());
    for (const Point& p : points) {
        out.push_back(vec(p));
    }
    return out;
}

}  // namespace

ToolkitPainter::ToolkitPainter(render::GuiLayer& layer) : ToolkitPainter(layer, nullptr) {}

ToolkitPainter::ToolkitPainter(render::GuiLayer& layer, ImDrawList* list) : layer_(layer) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(layer.context);
    const ImGuiIO& io = ImGui::GetIO();
    list_ = list != nullptr ? list : ImGui::GetBackgroundDrawList();
    ppp_ = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;
    screen_ = {0.0f, 0.0f, io.DisplaySize.x, io.DisplaySize.y};
    ImGui::SetCurrentContext(previous);
    first_vertex_ = list_->VtxBuffer.Size;
}

ToolkitPainter::~ToolkitPainter() {
    for (; pushed_clips_ > 0; --pushed_clips_) {
        list_->PopClipRect();
    }
    // The toolkit's anti-aliased edges fade to its colour with alpha 0,
    // which the premultiplied blend would add as light: premultiplied, a
    // colour without alpha is black.
    for (int i = first_vertex_; i < list_->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list_->VtxBuffer[i];
        if ((v.col & IM_COL32_A_MASK) == 0) {
            v.col = 0;
        }
    }
}

float ToolkitPainter::pixels_per_point() const {
    return ppp_;
}

Rect ToolkitPainter::screen() const {
    return screen_;
}

Rect ToolkitPainter::clip() const {
    const ImVec2 lo = list_->GetClipRectMin();
    const ImVec2 hi = list_->GetClipRectMax();
    return {lo.x, lo.y, hi.x, hi.y};
}

void ToolkitPainter::push_clip(const Rect& rect) {
    list_->PushClipRect({rect.x0, rect.y0}, {rect.x1, rect.y1}, true);
    ++pushed_clips_;
}

void ToolkitPainter::pop_clip() {
    if (pushed_clips_ > 0) {
        list_->PopClipRect();
        --pushed_clips_;
    }
}

void ToolkitPainter::convex_polygon(std::span<const Point> points, Rgba fill) {
    const std::vector<ImVec2> v = vecs(points);
    list_->AddConvexPolyFilled(v.data(), static_cast<int>(v.size()), packed(fill));
}

void ToolkitPainter::polyline(std::span<const Point> points, bool closed, float width,
                              Rgba colour) {
    const std::vector<ImVec2> v = vecs(points);
    list_->AddPolyline(v.data(), static_cast<int>(v.size()), packed(colour),
                       closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

void ToolkitPainter::rect_filled(const Rect& rect, Rgba fill, float rounding) {
    list_->AddRectFilled({rect.x0, rect.y0}, {rect.x1, rect.y1}, packed(fill), rounding,
                         rounding > 0.0f ? ImDrawFlags_RoundCornersAll : ImDrawFlags_None);
}

void ToolkitPainter::circle_filled(Point centre, float radius, Rgba fill) {
    list_->AddCircleFilled(vec(centre), radius, packed(fill));
}

void ToolkitPainter::circle(Point centre, float radius, float width, Rgba colour) {
    list_->AddCircle(vec(centre), radius, packed(colour), 0, width);
}

void ToolkitPainter::line(Point from, Point to, float width, Rgba colour) {
    list_->AddLine(vec(from), vec(to), packed(colour), width);
}

void ToolkitPainter::image(const PainterTexture& texture, const Rect& rect, Point uv0, Point uv1,
                           Rgba tint) {
    const auto* own = dynamic_cast<const ToolkitTexture*>(&texture);
    if (own == nullptr) {
        return;
    }
    list_->AddImage(render::gui_texture_id(own->texture), {rect.x0, rect.y0}, {rect.x1, rect.y1},
                    vec(uv0), vec(uv1), packed(tint));
}

void ToolkitPainter::mesh(std::span<const MeshVertex> vertices,
                          std::span<const std::uint32_t> indices, const PainterTexture* texture) {
    const auto* own = dynamic_cast<const ToolkitTexture*>(texture);
    const std::size_t count = indices.size() - indices.size() % 3;
    if (vertices.empty() || count == 0 || vertices.size() > 0xffffu) {
        return;
    }
    if (own != nullptr) {
        list_->PushTextureID(render::gui_texture_id(own->texture));
    }
    const ImVec2 white = list_->_Data->TexUvWhitePixel;
    list_->PrimReserve(static_cast<int>(count), static_cast<int>(vertices.size()));
    const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    for (const MeshVertex& v : vertices) {
        list_->PrimWriteVtx(vec(v.pos), own != nullptr ? vec(v.uv) : white, packed(v.colour));
    }
    for (std::size_t i = 0; i < count; ++i) {
        // An index past the vertices draws the last one: a degenerate
        // triangle, never a read outside the buffer.
        const std::uint32_t index =
            std::min<std::uint32_t>(indices[i], static_cast<std::uint32_t>(vertices.size() - 1));
        list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + index));
    }
    if (own != nullptr) {
        list_->PopTextureID();
    }
}

void ToolkitPainter::text(Point origin, const LaidOutText& text) {
    const ImFont* font = toolkit_font(layer_.context, text.job.family);
    if (font == nullptr) {
        return;
    }
    std::string joined;
    for (const TextRun& run : text.runs) {
        joined += run.text;
        list_->AddText(font, text.job.size, {origin.x + run.offset.x, origin.y + run.offset.y},
                       packed(run.colour), run.text.data(), run.text.data() + run.text.size());
    }
    painted.push_back({std::move(joined), origin.x * ppp_, origin.y * ppp_, text.job.size * ppp_});
}

LaidOutText ToolkitPainter::lay_out(TextLayoutJob job) {
    return lay_out_toolkit_text(layer_.context, std::move(job));
}

TextureHandle ToolkitPainter::new_texture(const std::string& /*name*/, std::uint32_t width,
                                          std::uint32_t height,
                                          std::span<const std::uint8_t> pixels,
                                          TextureOptions options) {
    auto texture = std::make_shared<ToolkitTexture>();
    texture->width = width;
    texture->height = height;
    texture->texture = render::new_toolkit_texture(layer_, width, height, pixels,
                                                   {options.nearest, options.repeat});
    return texture;
}

}  // namespace kr::menu
