#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/globals.h"
#include "render/mat4.h"
#include "render/scene/light_map.h"

// Where the things a mission picture shows land in it, worked out on the
// CPU from the mission alone: world points projected as the frame projects
// them, the way a moving shape's shadow falls from the mission's sun, the
// ground a shadow ray meets, and whether a turned box stands between the
// camera and a point. Shared by the tests that check shadows in pictures.
namespace kr::test {

using V3 = std::array<float, 3>;

inline V3 add(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline V3 scaled(const V3& a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
inline float dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline V3 unit(const V3& a) {
    return scaled(a, 1.0f / std::sqrt(dot(a, a)));
}

struct Pixel {
    int x = 0;
    int y = 0;
};

// Where the frame puts a world point in a picture of w x h: row 0 at the
// top; none behind the camera.
inline std::optional<Pixel> project(const render::Mat4& view_proj, const V3& p, int w, int h) {
    std::array<float, 4> clip{};
    for (std::size_t row = 0; row < 4; ++row) {
        clip[row] = view_proj[row] * p[0] + view_proj[4 + row] * p[1] + view_proj[8 + row] * p[2] +
                    view_proj[12 + row];
    }
    if (clip[3] <= 0.01f) {
        return std::nullopt;
    }
    const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(w);
    const float y = (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(h);
    return Pixel{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

// Inside with room for a 3 x 3 mean around it.
inline bool inside_picture(const Pixel& p, int w, int h) {
    return p.x >= 2 && p.y >= 2 && p.x < w - 2 && p.y < h - 2;
}

// Mean of the three channels of an RGBA picture of width w over the
// `reach` pixels around (x, y) each way (0: the pixel alone).
inline double brightness(const std::vector<std::uint8_t>& rgba, int w, int x, int y,
                         int reach = 1) {
    double sum = 0.0;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const std::size_t i = (std::size_t(y + dy) * std::size_t(w) + std::size_t(x + dx)) * 4;
            sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        }
    }
    const int side = 2 * reach + 1;
    return sum / (3.0 * side * side);
}

// The direction a moving shape's shadow falls, from the mission's direction
// towards the sun: straight away from the sun, never flatter than an
// elevation of 0.42, and the fixed diagonal with hard shadows (quality 0).
inline V3 shadow_direction(const V3& toward_sun, int shadow_quality) {
    if (shadow_quality == 0) {
        return unit({1.0f, 1.0f, -1.0f});
    }
    const V3 sun = unit(toward_sun);
    V3 away = scaled(sun, -1.0f);
    if (sun[2] < 0.42f) {
        const V3 flat = scaled(unit({away[0], away[1], 0.0f}), 0.9f);
        away = unit({flat[0], flat[1], -0.42f});
    }
    return away;
}

// The ground point met going from `from` along the shadow direction `d`.
inline V3 shadow_on_ground(const render::scene::TerrainView& terrain, V3 from, const V3& d) {
    for (int step = 0;
         step < 2000 && from[2] > render::scene::terrain_height_at(terrain, from[0], from[1]);
         ++step) {
        from = add(from, scaled(d, 0.02f));
    }
    return from;
}

// A box turned about z: its centre, its local x axis (unit, in the ground
// plane) and its half extents along local x, y and z.
struct TurnedBox {
    V3 centre{};
    V3 x_axis{1.0f, 0.0f, 0.0f};
    V3 half{};

    V3 local(const V3& p) const {
        const V3 o = add(p, scaled(centre, -1.0f));
        return {o[0] * x_axis[0] + o[1] * x_axis[1], -o[0] * x_axis[1] + o[1] * x_axis[0], o[2]};
    }
    // Whether the segment from a over the fraction [0, until] of the way to
    // b passes through the box.
    bool crossed(const V3& a, const V3& b, float until = 1.0f) const {
        const V3 lo = local(a);
        const V3 lb = local(b);
        const V3 le{lb[0] - lo[0], lb[1] - lo[1], lb[2] - lo[2]};
        float enter = 0.0f;
        float leave = until;
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::fabs(le[i]) < 1e-6f) {
                if (std::fabs(lo[i]) > half[i]) {
                    return false;
                }
                continue;
            }
            const float t1 = (-half[i] - lo[i]) / le[i];
            const float t2 = (half[i] - lo[i]) / le[i];
            enter = std::max(enter, std::min(t1, t2));
            leave = std::min(leave, std::max(t1, t2));
        }
        return enter <= leave;
    }
    bool contains(const V3& p) const {
        const V3 l = local(p);
        return std::fabs(l[0]) <= half[0] && std::fabs(l[1]) <= half[1] &&
               std::fabs(l[2]) <= half[2];
    }
    // Whether the box stands between the camera at `eye` and point q.
    bool hides(const V3& eye, const V3& q) const { return crossed(eye, q, 0.97f); }
    TurnedBox grown(float by) const {
        return {centre, x_axis, {half[0] + by, half[1] + by, half[2] + by}};
    }
};

}  // namespace kr::test
