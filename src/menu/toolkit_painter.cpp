/*
 * Turns the menu's painter calls into commands of a Dear ImGui draw list. The constructor binds
 * the list and notes where its vertices end; the drawing methods then append to it in call order,
 * so later calls lie over earlier ones. Text is drawn from the same font bake that lay_out
 * measures with, since both pass the same size and pixel scale. The destructor finishes the work:
 * it drops clips still pushed and rewrites the colours of the vertices added since construction,
 * so the painter must be destroyed before the frame's draw data is used.
 */
#include "menu/toolkit_painter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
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

// Copies the points in their order, which the fill and outline calls depend on. An empty span
// gives an empty vector and a count of 0.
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

// The layer's context is made current only for the reads below and the previous one is put back,
// so a caller working in another context is not disturbed.
ToolkitPainter::ToolkitPainter(render::GuiLayer& layer, ImDrawList* list) : layer_(layer) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(layer.context);
    const ImGuiIO& io = ImGui::GetIO();
    list_ = list != nullptr ? list : ImGui::GetBackgroundDrawList();
    // A scale of 0 or less becomes 1, because text() divides by it.
    ppp_ = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;
    screen_ = {0.0f, 0.0f, io.DisplaySize.x, io.DisplaySize.y};
    ImGui::SetCurrentContext(previous);
    // Vertices below this mark were in the list before the painter came, and the destructor leaves
    // them alone.
    first_vertex_ = list_->VtxBuffer.Size;
}

ToolkitPainter::~ToolkitPainter() {
    for (; pushed_clips_ > 0; --pushed_clips_) {
        list_->PopClipRect();
    }
    // The toolkit's anti-aliased edges fade to its colour with alpha 0,
    // which the premultiplied blend would add as light: premultiplied, a
    // colour without alpha is black. Square fills asked for with alpha 0
    // have no such edges and are meant to add their light; they are kept.
    std::size_t kept = 0;
    // The walk passes vertices and kept ranges together, which works because rect_filled appends
    // its ranges in rising order and without overlap. With a first vertex of 100 and one range
    // [104, 108), vertices 100 to 103 are tested, 104 to 107 are skipped, and testing goes on at
    // 108.
    for (int i = first_vertex_; i < list_->VtxBuffer.Size; ++i) {
        while (kept < additive_.size() && additive_[kept].second <= i) {
            ++kept;
        }
        if (kept < additive_.size() && additive_[kept].first <= i) {
            continue;
        }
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
    // The last argument intersects the new rectangle with the current clip, so a nested clip can
    // only narrow the area.
    list_->PushClipRect({rect.x0, rect.y0}, {rect.x1, rect.y1}, true);
    ++pushed_clips_;
}

void ToolkitPainter::pop_clip() {
    // A pop without a matching push is ignored; otherwise it would remove a clip that the list's
    // owner pushed before the painter existed.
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
    // Only square corners take this path. A rounded fill with alpha 0 goes on to AddRectFilled and
    // draws nothing.
    if (fill[3] == 0 && rounding <= 0.0f) {
        // The toolkit drops a colour without alpha: the rectangle is
        // written as its primitive.
        const int first = list_->VtxBuffer.Size;
        list_->PrimReserve(6, 4);
        list_->PrimRect({rect.x0, rect.y0}, {rect.x1, rect.y1}, packed(fill));
        additive_.emplace_back(first, list_->VtxBuffer.Size);
        return;
    }
    list_->AddRectFilled({rect.x0, rect.y0}, {rect.x1, rect.y1}, packed(fill), rounding,
                         rounding > 0.0f ? ImDrawFlags_RoundCornersAll : ImDrawFlags_None);
}

void ToolkitPainter::circle_filled(Point centre, float radius, Rgba fill) {
    list_->AddCircleFilled(vec(centre), radius, packed(fill));
}

void ToolkitPainter::circle(Point centre, float radius, float width, Rgba colour) {
    // A segment count of 0 lets the toolkit choose one from the radius.
    list_->AddCircle(vec(centre), radius, packed(colour), 0, width);
}

void ToolkitPainter::line(Point from, Point to, float width, Rgba colour) {
    list_->AddLine(vec(from), vec(to), packed(colour), width);
}

void ToolkitPainter::image(const PainterTexture& texture, const Rect& rect, Point uv0, Point uv1,
                           Rgba tint) {
    // Only a ToolkitTexture carries a texture the layer can bind, so a texture of another painter
    // draws nothing.
    const auto* own = dynamic_cast<const ToolkitTexture*>(&texture);
    if (own == nullptr) {
        return;
    }
    list_->AddImage(render::gui_texture_id(own->texture), {rect.x0, rect.y0}, {rect.x1, rect.y1},
                    vec(uv0), vec(uv1), packed(tint));
}

void ToolkitPainter::mesh(std::span<const MeshVertex> vertices,
                          std::span<const std::uint32_t> indices, const PainterTexture* texture) {
    // A null pointer stays null through the cast, so no texture and a texture of another painter
    // both lead to a mesh in plain vertex colours.
    const auto* own = dynamic_cast<const ToolkitTexture*>(texture);
    // Only whole triangles are drawn: of 8 indices the first 6 count.
    const std::size_t count = indices.size() - indices.size() % 3;
    // Returning on an empty vertex list also keeps size() - 1 below from wrapping round.
    if (vertices.empty() || count == 0 || vertices.size() > 0xffffu) {
        return;
    }
    // The texture must change before the reserve, because PrimReserve counts its indices towards
    // the draw command current at that moment.
    if (own != nullptr) {
        list_->PushTextureID(render::gui_texture_id(own->texture));
    }
    // Untextured vertices all point at the atlas's white texel, so sampling leaves their colour as
    // it is.
    const ImVec2 white = list_->_Data->TexUvWhitePixel;
    list_->PrimReserve(static_cast<int>(count), static_cast<int>(vertices.size()));
    // Read between the reserve and the first vertex: the reserve may start a new vertex offset and
    // set the index back to 0, and each PrimWriteVtx moves it on.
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

// Draws each run from its offset to the origin, glyph by glyph, in points. Without a usable font
// it returns early and records nothing in painted.
void ToolkitPainter::text(Point origin, const LaidOutText& text) {
    const float size = std::max(text.job.size, 0.0f);
    const ImFont* font = toolkit_font(layer_.context, text.job.family, size, ppp_);
    if (font == nullptr || font->FontSize <= 0.0f) {
        return;
    }
    // Pens advance as the text was laid out; a bake of the drawn pixel size
    // puts each glyph's image on the screen one texel per physical pixel,
    // its rows from a baseline on a whole pixel, where the toolkit's own
    // drawing would scale it and snap to whole points. A nearer bake still
    // missing scales as the layout does.
    const float scale = size / font->FontSize;
    // At 1.5 pixels per point, size 20 asks for 30 pixels. With a bake of 30 the image factor is 1
    // / 1.5; with only a bake of 24 at hand it is 20 / 24, the same as the pen's scale.
    const float image = std::abs(size * ppp_ - font->FontSize) <= 0.5f ? 1.0f / ppp_ : scale;
    // The bake's glyph rows count from the line's top, its baseline at the
    // rounded ascent.
    const float bake_baseline = std::round(font->Ascent);
    std::string joined;
    for (const TextRun& run : text.runs) {
        // Joined before the skip below, so painted also lists runs that draw nothing. Runs of
        // different lines follow each other without a separator.
        joined += run.text;
        const ImU32 colour = packed(run.colour);
        if ((colour & IM_COL32_A_MASK) == 0 || run.text.empty()) {
            continue;
        }
        // Rounded in pixels, then turned back into points. With origin 10, offset 0, ascent 23.4,
        // scale 2/3 and 1.5 pixels per point, 25.6 points are 38.4 pixels, which become 38, or
        // 25.33 points.
        const float baseline =
            std::round((origin.y + run.offset.y + font->Ascent * scale) * ppp_) / ppp_;
        const float top = baseline - bake_baseline * image;
        float pen = origin.x + run.offset.x;
        const char* at = run.text.data();
        const char* const end = at + run.text.size();
        // A character takes at least one byte, so the byte count is an upper bound for the glyphs;
        // what is left over is given back after the loop.
        const int reserved = static_cast<int>(run.text.size());
        list_->PrimReserve(reserved * 6, reserved * 4);
        int used = 0;
        while (at < end) {
            unsigned int c = 0;
            // At least one byte is consumed each time, so the loop ends whatever the decoder
            // returns.
            at += std::max(ImTextCharFromUtf8(&c, at, end), 1);
            if (c == '\r' || c == '\n') {
                continue;
            }
            const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(c));
            if (glyph == nullptr) {
                continue;
            }
            if (glyph->Visible) {
                list_->PrimRectUV({pen + glyph->X0 * image, top + glyph->Y0 * image},
                                  {pen + glyph->X1 * image, top + glyph->Y1 * image},
                                  {glyph->U0, glyph->V0}, {glyph->U1, glyph->V1}, colour);
                ++used;
            }
            // The advance uses scale even where the image uses 1 / ppp_, so that the run ends
            // where the layout measured it. Invisible glyphs such as spaces advance too.
            pen += glyph->AdvanceX * scale;
        }
        // The unused tail has to go before the next draw call, or the command would keep indices
        // that were never written.
        list_->PrimUnreserve((reserved - used) * 6, (reserved - used) * 4);
    }
    painted.push_back({std::move(joined), origin.x * ppp_, origin.y * ppp_, text.job.size * ppp_});
}

LaidOutText ToolkitPainter::lay_out(TextLayoutJob job) {
    return lay_out_toolkit_text(layer_.context, std::move(job), ppp_);
}

TextureHandle ToolkitPainter::new_texture(const std::string& /*name*/, std::uint32_t width,
                                          std::uint32_t height,
                                          std::span<const std::uint8_t> pixels,
                                          TextureOptions options) {
    // Width and height are set on the texture itself because callers read them back, as top_bar
    // does for the picture's aspect.
    auto texture = std::make_shared<ToolkitTexture>();
    texture->width = width;
    texture->height = height;
    texture->texture = render::new_toolkit_texture(layer_, width, height, pixels,
                                                   {options.nearest, options.repeat});
    return texture;
}

}  // namespace kr::menu
