#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "render/mat4.h"
#include "render/shape_mesh_set.h"

// The CPU decisions of instance drawing: which detail level each instance
// is drawn at, how the static instances are regrouped per level each frame,
// and the back-to-front order of the blended instances among the sprites.
namespace kr::render {

// The renderer settings the choice reads.
struct DetailSettings {
    float detail_adjust = 1.0f;         // size multiplier, 0.01..10
    std::uint32_t skip_render_dls = 0;  // lowest level index allowed, 0..8
};

// Pixels per unit of radius at distance 1, for a viewport of that size:
// (width / 640) x ((height / 2) / max(tan(fov / 2), 0.0001)).
float lod_pixel_scale(float width, float height, float fov_degrees);

// The detail level of one instance: the first level whose size the
// projected size exceeds, raised to the skipped levels and cut at the last
// level that is built.
std::uint32_t choose_detail_level(const ShapeLodInfo& lod, const Mat4& transform,
                                  const std::array<float, 3>& camera, float pixel_scale,
                                  const DetailSettings& settings);

// One instanced draw of the frame: a ShapeDraw over a run of the frame's
// static instance records.
struct StaticDraw {
    std::uint64_t draw = 0;  // index into the ShapeDraw table
    std::uint32_t first_instance = 0;
    std::uint32_t end_instance = 0;
    bool operator==(const StaticDraw&) const = default;
};

// What the static pass writes to the "static instances" buffer (the records
// regrouped so that each level's instances are contiguous) and the draws
// over them.
struct StaticLodFrame {
    std::vector<StaticDraw> draws;
    std::vector<ShapeInstance> instances;
};

// Per shape, per detail level, the indices of its draws at that level.
using ShapeDrawLists = std::vector<std::vector<std::vector<std::uint32_t>>>;

// With the frame's view (world to clip space), an instance whose shape's
// reach around its place lies wholly beyond a side of the view is left out:
// it covers no pixel, and a software rasteriser would shade its vertices.
StaticLodFrame static_lod_pass(std::span<const ShapeLodInfo> lod, const ShapeDrawLists& lists,
                               std::span<const ShapeInstance> instances,
                               const std::array<float, 3>& camera, float pixel_scale,
                               const DetailSettings& settings,
                               const std::optional<Mat4>& view_proj = std::nullopt);

// One blended dynamic instance of the frame.
struct BlendItem {
    std::uint32_t batch = 0;  // index of its DynamicBatch in its set
    std::uint32_t set = 0;    // 0 the world's shapes, 1 the effects'
    float distance = 0.0f;
    std::uint32_t instance = 0;
    bool operator==(const BlendItem&) const = default;
};

// Farthest first, distances in IEEE total order; equal distances keep their
// collection order.
void sort_blend_items(std::vector<BlendItem>& items);

// A run of sprite batches [first, end) drawn between blended instances.
struct SpriteRun {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    bool operator==(const SpriteRun&) const = default;
};

using BlendStep = std::variant<SpriteRun, BlendItem>;

// The sorted items interleaved with the sprite batches (given by their
// distance keys, already in drawing order): batches farther than an item
// are drawn before it, one at exactly its distance after it. Empty runs are
// left out.
std::vector<BlendStep> blend_draw_order(std::span<const BlendItem> sorted_items,
                                        std::span<const float> sprite_distances);

}  // namespace kr::render
