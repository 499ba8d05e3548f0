/*
 * Picks detail levels and turns them into draws. choose_detail_level projects a shape's radius to
 * a size in pixels, using the scale from lod_pixel_scale, and walks the shape's size thresholds to
 * a level. static_lod_pass does this for the static instances in view and copies their records so
 * that one level's instances lie together and share draws. Blended shapes take another path:
 * sort_blend_items must order them before blend_draw_order merges them with the sprite batches,
 * since the merge goes through both lists once, front to back.
 */
#include "render/detail_level.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/float_order.h"
#include "platform/step_math.h"

namespace kr::render {

float lod_pixel_scale(float width, float height, float fov_degrees) {
    const float half = fov_degrees * 0.5f * 3.14159265358979f / 180.0f;
    // The floor under the tangent keeps a field of view of zero from dividing by zero. At 1280 x
    // 720 and 90 degrees the result is 2 x (360 / 1) = 720.
    return (width / 640.0f) * ((height * 0.5f) / std::max(platform::tan(half), 0.0001f));
}

std::uint32_t choose_detail_level(const ShapeLodInfo& lod, const Mat4& transform,
                                  const std::array<float, 3>& camera, float pixel_scale,
                                  const DetailSettings& settings) {
    const auto& sizes = lod.detail_sizes;
    const std::size_t n = sizes.size();
    if (n == 0) {
        return 0;
    }
    const float dx = at(transform, 3, 0) - camera[0];
    const float dy = at(transform, 3, 1) - camera[1];
    const float dz = at(transform, 3, 2) - camera[2];
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float scale = largest_axis_scale(transform);
    // Dividing by the scale measures the distance in the shape's own units: a shape enlarged twice
    // at distance 100 counts as one at 50. The two floors prevent a division by zero for a
    // collapsed transform or a camera at the instance's origin.
    const float d = std::max(dist / std::max(scale, 0.001f), 0.001f);
    float size = pixel_scale * (lod.radius / d) * settings.detail_adjust;
    // A far shape keeps its lowest visible level instead of vanishing.
    if (!(size > lod.smallest_visible_size)) {
        size = lod.smallest_visible_size + 0.01f;
    }
    std::size_t level = 0;
    // With sizes {100, 50, 10, -1} and a projected size of 60, level 0 fails and level 1 is
    // chosen. The walk stops at the last entry or before a negative size, so `level` stays a valid
    // index.
    while (!(size > sizes[level])) {
        if (level + 1 == n || sizes[level + 1] < 0.0f) {
            break;
        }
        ++level;
    }
    // Signed 64 bits hold both the unsigned setting and a negative smallest visible level, which
    // ends up as 0. Skipping 3 levels when the smallest visible one is 2 gives a floor of 2.
    const std::int64_t floor = std::max<std::int64_t>(
        std::min<std::int64_t>(settings.skip_render_dls, lod.smallest_visible_level), 0);
    level = std::max(level, static_cast<std::size_t>(floor));
    std::size_t count = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (sizes[i] < 0.0f) {
            count = i;
            break;
        }
    }
    // A count of at least 1 keeps the subtraction below from wrapping when the first size is
    // already negative.
    count = std::max<std::size_t>(count, 1);
    const std::size_t top =
        std::min(count, static_cast<std::size_t>(std::max(lod.smallest_visible_level, 0)) + 1) - 1;
    return static_cast<std::uint32_t>(std::min(level, top));
}

namespace {

// The Frobenius norm of the transform's 3 x 3 part: no vector's length grows
// by more under it, whatever its shear, and a billboard's corners stay within
// it too.
float largest_stretch(const Mat4& m) {
    const float x = column_length(m, 0);
    const float y = column_length(m, 1);
    const float z = column_length(m, 2);
    return std::sqrt(x * x + y * y + z * z);
}

bool instance_out_of_view(const ShapeLodInfo& lod, const Mat4& model,
                          const std::optional<Mat4>& view_proj) {
    // A negative or NaN reach means no usable bound, so the instance is kept, as it is when no
    // view is given.
    if (!view_proj || !(lod.reach >= 0.0f)) {
        return false;
    }
    // The margin covers the rounding of the vertices' own transform.
    const float radius = lod.reach * largest_stretch(model) * 1.001f + 0.001f;
    return sphere_outside_view(*view_proj, {at(model, 3, 0), at(model, 3, 1), at(model, 3, 2)},
                               radius);
}

}  // namespace

StaticLodFrame static_lod_pass(std::span<const ShapeLodInfo> lod, const ShapeDrawLists& lists,
                               std::span<const ShapeInstance> instances,
                               const std::array<float, 3>& camera, float pixel_scale,
                               const DetailSettings& settings,
                               const std::optional<Mat4>& view_proj) {
    StaticLodFrame frame;
    frame.instances.reserve(instances.size());
    const std::size_t shapes = std::min(lod.size(), lists.size());
    for (std::size_t s = 0; s < shapes; ++s) {
        const auto& levels = lists[s];
        if (levels.empty()) {
            continue;
        }
        // Instances are gathered by level first because a draw covers one contiguous run. If
        // instances 4, 5 and 6 choose levels 1, 0 and 1, the records come out as 5, 4, 6, with run
        // [0, 1) for level 0 and [1, 3) for level 1.
        std::vector<std::vector<std::uint32_t>> buckets(levels.size());
        const auto last = static_cast<std::uint32_t>(levels.size() - 1);
        for (std::uint32_t i = lod[s].first_instance; i < lod[s].end_instance; ++i) {
            if (i >= instances.size() ||
                instance_out_of_view(lod[s], instances[i].model, view_proj)) {
                continue;
            }
            // The chosen level comes from the sizes, the buckets from the draw lists; the cut at
            // `last` keeps the index in range when the lists have fewer levels.
            const std::uint32_t level = std::min(
                choose_detail_level(lod[s], instances[i].model, camera, pixel_scale, settings),
                last);
            buckets[level].push_back(i);
        }
        for (std::size_t l = 0; l < buckets.size(); ++l) {
            if (buckets[l].empty()) {
                continue;
            }
            const auto start = static_cast<std::uint32_t>(frame.instances.size());
            for (std::uint32_t i : buckets[l]) {
                frame.instances.push_back(instances[i]);
            }
            const auto end = static_cast<std::uint32_t>(frame.instances.size());
            for (std::uint32_t k : levels[l]) {
                frame.draws.push_back({k, start, end});
            }
        }
    }
    return frame;
}

void sort_blend_items(std::vector<BlendItem>& items) {
    // The key comparison stays a strict weak ordering even when a distance is NaN, which a plain
    // float comparison would not, and std::stable_sort requires one.
    std::stable_sort(items.begin(), items.end(), [](const BlendItem& a, const BlendItem& b) {
        return platform::total_order_key(a.distance) > platform::total_order_key(b.distance);
    });
}

std::vector<BlendStep> blend_draw_order(std::span<const BlendItem> sorted_items,
                                        std::span<const float> sprite_distances) {
    std::vector<BlendStep> out;
    const auto count = static_cast<std::uint32_t>(sprite_distances.size());
    std::uint32_t m = 0;
    // Sprites before `m` are already emitted, so each batch lands in exactly one run. Sprite
    // distances 9, 5, 2 and one item at 5 give run [0, 1), the item, then run [1, 3).
    const auto sprites_to = [&](std::uint32_t end) {
        if (end > m) {
            out.emplace_back(SpriteRun{m, end});
            m = end;
        }
    };
    for (const BlendItem& item : sorted_items) {
        std::uint32_t next = m;
        while (next < count && item.distance < sprite_distances[next]) {
            ++next;
        }
        sprites_to(next);
        out.emplace_back(item);
    }
    sprites_to(count);
    return out;
}

}  // namespace kr::render
