/*
 * Turns the glass in the frame's static draws and dynamic sets into one pixel rectangle of the
 * target. A static draw with glass settles the answer as the whole target at once. Otherwise each
 * dynamic instance with glass is bounded by a cube, whose projected corners widen one shared box
 * that never shrinks, and that box is converted to pixels at the end. Whatever cannot be bounded
 * yields the whole target, so doubt leads to copying too much, not too little.
 */
#include "render/glass_region.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "assets/layout.h"

namespace kr::render {
namespace {

// Casting a NaN, negative or too large double to an integer is undefined, so both ends are cut off
// first; the negated test sends NaN to 0 as well.
std::uint32_t to_u32(double v) {
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 4294967295.0) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(v);
}

bool has_glass(const ShapeGpuMeshes& meshes) {
    return std::any_of(meshes.draws.begin(), meshes.draws.end(),
                       [](const ShapeDraw& d) { return d.has_glass != 0; });
}

}  // namespace

void grow_glass_box(GlassBox& box, const Mat4& view_proj, const std::array<float, 3>& centre,
                    float radius) {
    // The three low bits of k choose the sign on x, y and z: k = 5 (binary 101) is the corner at
    // +x, -y, +z.
    for (int k = 0; k < 8 && !box.whole; ++k) {
        const float p[3] = {centre[0] + ((k & 1) ? radius : -radius),
                            centre[1] + ((k & 2) ? radius : -radius),
                            centre[2] + ((k & 4) ? radius : -radius)};
        float clip[4];
        for (int row = 0; row < 4; ++row) {
            clip[row] = at(view_proj, 0, row) * p[0] + at(view_proj, 1, row) * p[1] +
                        at(view_proj, 2, row) * p[2] + at(view_proj, 3, row);
        }
        // Behind the camera (or unknown) the projection folds over: copy all.
        if (!(clip[3] > 0.001f)) {
            box.whole = true;
            return;
        }
        const float x = clip[0] / clip[3];
        const float y = clip[1] / clip[3];
        box.xmin = std::min(box.xmin, x);
        box.xmax = std::max(box.xmax, x);
        box.ymin = std::min(box.ymin, y);
        box.ymax = std::max(box.ymax, y);
    }
}

std::optional<ViewportRect> glass_box_rect(const GlassBox& box, std::uint32_t cw,
                                           std::uint32_t ch) {
    if (box.whole) {
        return ViewportRect{0, 0, cw, ch};
    }
    // A box that no corner has touched still has its minimum above its maximum, so the first two
    // tests also answer for a frame without dynamic glass.
    if (box.xmax < box.xmin || box.ymax < box.ymin || box.xmin > 1.0f || box.ymin > 1.0f ||
        box.xmax < -1.0f || box.ymax < -1.0f) {
        return std::nullopt;
    }
    const double w = cw;
    const double h = ch;
    // With cw = 800, an x range of -0.5 to 0.5 gives 0.25 * 800 - 4 = 196 and 0.75 * 800 + 4 =
    // 604, a width of 408. At the left edge the padding gives -4, which to_u32 raises to 0.
    const std::uint32_t x0 = to_u32(std::floor((std::max(box.xmin, -1.0f) * 0.5 + 0.5) * w - 4.0));
    const std::uint32_t x1 =
        std::min(to_u32(std::ceil((std::min(box.xmax, 1.0f) * 0.5 + 0.5) * w + 4.0)), cw);
    // Device y points up while rows count down, so ymax gives the top row: with ch = 600 and ymax
    // = 0.5 it is 0.25 * 600 - 4 = 146.
    const std::uint32_t y0 = to_u32(std::floor((0.5 - std::min(box.ymax, 1.0f) * 0.5) * h - 4.0));
    const std::uint32_t y1 =
        std::min(to_u32(std::ceil((0.5 - std::max(box.ymin, -1.0f) * 0.5) * h + 4.0)), ch);
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    return ViewportRect{x0, y0, x1 - x0, y1 - y0};
}

std::optional<ViewportRect> frame_glass_region(const Renderer& r, const Mat4& view_proj,
                                               std::uint32_t cw, std::uint32_t ch) {
    GlassBox box;
    if (r.draw_world && r.static_set) {
        const auto& draws = r.static_set->meshes.draws;
        for (const StaticDraw& d : r.static_draws) {
            if (d.draw < draws.size() && draws[d.draw].has_glass != 0) {
                return ViewportRect{0, 0, cw, ch};
            }
        }
    }
    for (std::size_t s = 0; s < r.dynamic_sets.size(); ++s) {
        const DynamicSet& set = r.dynamic_sets[s];
        // dynamic_gpu is indexed in step with dynamic_sets and must have an entry for each of
        // them.
        if (set.instances.empty() || !r.dynamic_gpu[s].instances.valid()) {
            continue;
        }
        for (const DynamicBatch& batch : set.batches) {
            const std::filesystem::path shape = assets::text_to_path(batch.shape_path);
            const auto info = r.shape_map.find(shape);
            if (info == r.shape_map.end() || !info->second) {
                continue;
            }
            const auto mesh = r.dynamic_meshes.find(shape);
            if (mesh == r.dynamic_meshes.end() || !has_glass(mesh->second.meshes)) {
                continue;
            }
            const ShapeGpuMeshes& m = mesh->second.meshes;
            for (std::uint32_t i = batch.first_instance; i < batch.end_instance; ++i) {
                // An instance without a transform has no place to bound, so the whole target is
                // taken.
                if (i >= set.transforms.size()) {
                    return ViewportRect{0, 0, cw, ch};
                }
                const Mat4& t = set.transforms[i];
                std::array<float, 3> c{};
                for (int row = 0; row < 3; ++row) {
                    c[row] = at(t, 0, row) * m.centre[0] + at(t, 1, row) * m.centre[1] +
                             at(t, 2, row) * m.centre[2] + at(t, 3, row);
                }
                const float c0 = column_length(t, 0);
                const float c2 = column_length(t, 2);
                // The larger of the two column lengths scales the radius, which then gets a
                // quarter more and 0.1 on top: scale 2 and half diagonal 1 give 2.6. A NaN c0
                // passes through to the radius, and grow_glass_box then sets `whole`.
                const float scale = std::isnan(c2) ? c0 : std::max(c0, c2);
                grow_glass_box(box, view_proj, c, scale * m.half_diagonal * 1.25f + 0.1f);
                if (box.whole) {
                    return ViewportRect{0, 0, cw, ch};
                }
            }
        }
    }
    return glass_box_rect(box, cw, ch);
}

}  // namespace kr::render
