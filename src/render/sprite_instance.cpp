/*
 * Turns lists of sprites into a frame's vertex list and batch records, and groups those records
 * into draws. build_sprite_frame filters the sprites, sorts them far to near and calls
 * sprite_vertices on each, with camera axes that sprite_camera_axes works out once per frame.
 * Vertices and batches are appended together, which is what keeps batch i matched to the six
 * vertices from 6i. merge_sprite_draws later joins neighbours only, so the drawing order of the
 * sort survives.
 */
#include "render/sprite_instance.h"
#include "platform/step_math.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kr::render {

// The simulation's vector arithmetic (declared beside Vec3 in kr::game,
// which argument lookup does not search for assets::Point3).
namespace {

using game::cross;
using game::normalised_or;
using game::usable_inverse_length;

std::array<float, 3> to_array(const Vec3& v) {
    return {v.x, v.y, v.z};
}

// The facing axes (right, up) of a sprite before its own rotation.
std::pair<Vec3, Vec3> sprite_axes(const SpriteInstance& sprite, const Vec3& camera_right,
                                  const Vec3& camera_up) {
    if (sprite.orientation == static_cast<std::uint32_t>(SpriteOrientation::CameraFacing)) {
        return {camera_right, camera_up};
    }
    if (sprite.orientation == static_cast<std::uint32_t>(SpriteOrientation::Normal)) {
        // f points against the normal, the way someone facing the square looks. With the fallback
        // normal +y, f is (0, -1, 0), r is (-1, 0, 0) and u is (0, 0, 1).
        const Vec3 f = -normalised_or(sprite.normal, Vec3{0.0f, 1.0f, 0.0f});
        // Close to the vertical, the x and y parts of f are too short to give a steady level right
        // axis, so there the up axis is built first, from the y and z parts.
        if (std::fabs(f.z) < 0.99f) {
            const Vec3 r = normalised_or(Vec3{f.y, -f.x, 0.0f}, Vec3{});
            return {r, cross(r, f)};
        }
        const Vec3 u = normalised_or(Vec3{0.0f, -f.z, f.y}, Vec3{});
        return {cross(f, u), u};
    }
    const Vec3 n = normalised_or(sprite.normal, Vec3{0.0f, 0.0f, 1.0f});
    const Vec3 side = cross(sprite.up, n);
    float inverse = 0.0f;
    Vec3 r;
    // Fails when `up` is zero or parallel to the normal, as the cross product then has no length.
    if (usable_inverse_length(side, inverse)) {
        r = side * inverse;
    } else {
        // The second vector of the branchless orthonormal basis of Duff et
        // al. (2017), when `up` gives no direction across the normal.
        const float sigma = std::copysign(1.0f, n.z);
        // sigma has the sign of n.z, so the sum is at least 1 in size and the division never meets
        // zero: n.z = -1 gives a = 0.5.
        const float a = -1.0f / (sigma + n.z);
        const float b = n.x * n.y * a;
        r = Vec3{b, sigma + n.y * n.y * a, -n.y};
    }
    return {r, cross(n, r)};
}

}  // namespace

float srgb_to_linear(float value) {
    const float x = std::clamp(value, 0.0f, 1.0f);
    return x <= 0.04045f ? x / 12.92f : platform::pow((x + 0.055f) / 1.055f, 2.4f);
}

std::pair<Vec3, Vec3> sprite_camera_axes(const Vec3& forward) {
    // A forward vector straight up or down has no cross product with +z, so right falls back to
    // +x. Looking along +y gives right (1, 0, 0) and up (0, 0, 1).
    const Vec3 r = normalised_or(cross(forward, Vec3{0.0f, 0.0f, 1.0f}), Vec3{1.0f, 0.0f, 0.0f});
    return {r, normalised_or(cross(r, forward), Vec3{})};
}

std::array<SpriteVertex, 6> sprite_vertices(const SpriteInstance& sprite, const Vec3& camera,
                                            const Vec3& camera_right, const Vec3& camera_up) {
    const float h = sprite.size * 0.5f;
    const float s = platform::sin(sprite.rotation);
    const float c = platform::cos(sprite.rotation);
    const auto [r, u] = sprite_axes(sprite, camera_right, camera_up);
    // A positive rotation turns right towards up: after a quarter turn rt is u and ut is -r.
    const Vec3 rt = r * c + u * s;
    const Vec3 ut = u * c - r * s;
    // A sprite at the camera's own position has no direction to move in; the zero fallback leaves
    // it in place whatever its offset.
    const Vec3 toward = normalised_or(camera - sprite.position, Vec3{});
    const Vec3 centre = sprite.position + toward * sprite.offset;

    const std::array<float, 4> colour{
        srgb_to_linear(sprite.colour[0]), srgb_to_linear(sprite.colour[1]),
        srgb_to_linear(sprite.colour[2]), std::clamp(sprite.colour[3], 0.0f, 1.0f)};
    // A tenth of the size, held between 0.15 and 4: size 1 gives 0.15, size 10 gives 1 and size 50
    // gives 4.
    const float softness =
        sprite.orientation == static_cast<std::uint32_t>(SpriteOrientation::CameraFacing)
            ? std::clamp(sprite.size * 0.1f, 0.15f, 4.0f)
            : 0.0f;
    const auto vertex = [&](const Vec3& p, float uu, float vv) {
        return SpriteVertex{to_array(p), {uu, vv}, colour, softness};
    };
    const Vec3 p00 = centre - ut * h - rt * h;
    const Vec3 p01 = centre + ut * h - rt * h;
    const Vec3 p11 = centre + ut * h + rt * h;
    const Vec3 p10 = centre - ut * h + rt * h;
    // Two triangles that share the diagonal from p00 to p11 and wind the same way.
    return {vertex(p00, 0, 0), vertex(p01, 0, 1), vertex(p11, 1, 1),
            vertex(p00, 0, 0), vertex(p11, 1, 1), vertex(p10, 1, 0)};
}

void build_sprite_frame(SpriteFrame& frame, std::span<const std::vector<SpriteInstance>> lists,
                        const Vec3& camera, const Vec3& forward,
                        const SpriteTextureLookup& texture_of) {
    struct Gathered {
        const SpriteInstance* sprite;
        std::size_t texture;
        float distance_squared;
    };
    std::vector<Gathered> gathered;
    for (const std::vector<SpriteInstance>& list : lists) {
        for (const SpriteInstance& sprite : list) {
            // The negated comparisons also drop a size or alpha that is NaN.
            if (!(sprite.size > 0.0f) || !(sprite.colour[3] > 0.0f)) {
                continue;
            }
            const std::optional<std::size_t> texture = texture_of(sprite.texture_path);
            if (!texture) {
                continue;
            }
            gathered.push_back({&sprite, *texture, game::length_squared(sprite.position - camera)});
        }
    }
    // Farthest first; IEEE total order keeps NaN distances in a fixed place.
    std::stable_sort(gathered.begin(), gathered.end(), [](const Gathered& a, const Gathered& b) {
        return std::strong_order(a.distance_squared, b.distance_squared) > 0;
    });

    const auto [right, up] = sprite_camera_axes(forward);
    frame.vertices.clear();
    frame.batches.clear();
    frame.vertices.reserve(gathered.size() * 6);
    frame.batches.reserve(gathered.size());
    for (const Gathered& g : gathered) {
        const std::array<SpriteVertex, 6> six = sprite_vertices(*g.sprite, camera, right, up);
        frame.vertices.insert(frame.vertices.end(), six.begin(), six.end());
        frame.batches.push_back({g.texture, std::sqrt(g.distance_squared), g.sprite->additive});
    }
}

std::size_t sprite_buffer_capacity(std::size_t vertex_count) {
    // 1500 vertices give 2048, and 0 gives 1024.
    return std::max<std::size_t>(1024, std::bit_ceil(vertex_count));
}

std::vector<SpriteDraw> merge_sprite_draws(std::span<const SpriteBatchRecord> batches,
                                           std::size_t first, std::size_t end) {
    std::vector<SpriteDraw> draws;
    end = std::min(end, batches.size());
    // Textures A A B A give the runs 0 to 2, 2 to 3 and 3 to 4. The last A stays apart, since
    // joining it to the first would draw it before B.
    std::size_t i = first;
    while (i < end) {
        std::size_t j = i + 1;
        while (j < end && batches[j].texture == batches[i].texture &&
               batches[j].additive == batches[i].additive) {
            ++j;
        }
        draws.push_back({i, j, batches[i].texture, batches[i].additive});
        i = j;
    }
    return draws;
}

}  // namespace kr::render
