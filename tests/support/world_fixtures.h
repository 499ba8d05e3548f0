#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/params.h"
#include "game/statics.h"
#include "game/tank_params.h"
#include "game/terrain.h"
#include "game/world.h"
#include "platform/step_math.h"

// Small worlds for the simulation's tests: typed parameter records with the
// definitions' defaults, flat or sloped terrain, and box-shaped collision
// meshes, made directly rather than through data files.
namespace kr::test {

// A tank definition with the built-in layout and every default.
inline std::shared_ptr<game::TankParams> tank_params_named(const std::string& name = "TestTank") {
    auto params = std::make_shared<game::TankParams>();
    params->name = name;
    return params;
}

inline std::shared_ptr<game::ProjectileParams> projectile_named(const std::string& name = "Shell") {
    auto params = std::make_shared<game::ProjectileParams>();
    params->name = name;
    return params;
}

// side × side heights produced by height(ix, iy), centred on the origin.
template <typename Height>
game::Heightfield heightfield_from(std::int64_t side, float square_size, Height&& height) {
    game::Heightfield field;
    field.side = side;
    field.square_size = square_size;
    field.origin_x = -static_cast<float>(side) * square_size / 2.0f;
    field.origin_y = field.origin_x;
    field.heights.resize(static_cast<std::size_t>(side * side));
    for (std::int64_t iy = 0; iy < side; ++iy) {
        for (std::int64_t ix = 0; ix < side; ++ix) {
            field.heights[static_cast<std::size_t>(ix + iy * side)] = height(ix, iy);
        }
    }
    return field;
}

inline game::Heightfield flat_heightfield(std::int64_t side = 64, float square_size = 8.0f,
                                          float height = 0.0f) {
    return heightfield_from(side, square_size,
                            [height](std::int64_t, std::int64_t) { return height; });
}

// The twelve triangles of an axis-aligned box, wound so their normals face
// outwards.
inline std::shared_ptr<const game::CollisionMesh> box_mesh(const assets::Point3& min,
                                                           const assets::Point3& max) {
    auto mesh = std::make_shared<game::CollisionMesh>();
    const auto corner = [&](int i) {
        return assets::Point3{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y,
                              (i & 4) ? max.z : min.z};
    };
    // Each face as four corner numbers in counter-clockwise order seen from
    // outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        mesh->triangles.push_back({corner(f[0]), corner(f[1]), corner(f[2])});
        mesh->triangles.push_back({corner(f[0]), corner(f[2]), corner(f[3])});
    }
    mesh->bounds = {min, max};
    return mesh;
}

// A turn about the z axis, counter-clockwise seen from above; the same bits
// on every system, as a world the step starts from must be.
inline game::RotationMatrix yaw_rotation(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = platform::cos(a);
    const float s = platform::sin(a);
    return {assets::Point3{c, s, 0.0f}, assets::Point3{-s, c, 0.0f},
            assets::Point3{0.0f, 0.0f, 1.0f}};
}

inline game::Transform translation(const assets::Point3& at) {
    return {assets::Point3{1.0f, 0.0f, 0.0f}, assets::Point3{0.0f, 1.0f, 0.0f},
            assets::Point3{0.0f, 0.0f, 1.0f}, at};
}

}  // namespace kr::test
