#include "render/mission_shot.h"

#include <algorithm>
#include <cmath>

#include "platform/step_math.h"
#include "render/scene/light_map.h"

namespace kr::render {

namespace {

constexpr float kHeight = 12.0f;
constexpr float kYaw = 0.6f;
constexpr float kPitch = -0.12f;

// The tank grid: rows from the first distance on, columns across the view
// in the order centre, left, right, further left, further right.
constexpr float kFirstRow = 22.0f;
constexpr float kRowStep = 8.0f;
constexpr float kColumnStep = 6.0f;
constexpr int kColumns = 5;
constexpr int kRows = 20;
// Light above which a spot counts as sunlit rather than in the shade of a
// slope or a prop (the level follows the slope, so a low sun lights flat
// ground at little more than this).
constexpr float kSunlit = 0.2f;
// The point of a tank the camera must see: a little above the ground.
constexpr float kSightHeight = 0.7f;

// How far from a prop's centre, past its radius, a tank stands: clear of it
// and of the shadow it casts.
constexpr float kPropClearance = 5.0f;

// Whether a tank at (x, y) would stand in or beside one of the scene's props.
bool beside_prop(const scene::RenderScene& scene, float x, float y) {
    const ShapeMeshSet& props = scene.shape_meshes;
    for (const ShapeLodInfo& shape : props.lod) {
        for (std::uint32_t i = shape.first_instance;
             i < shape.end_instance && i < props.instances.size(); ++i) {
            const Mat4& m = props.instances[i].model;
            const float scale = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            const float dx = m[12] - x;
            const float dy = m[13] - y;
            const float reach = shape.radius * scale + kPropClearance;
            if (dx * dx + dy * dy < reach * reach) {
                return true;
            }
        }
    }
    return false;
}

// Whether the ground hides `target` from `eye`.
bool ground_hides(const scene::TerrainView& terrain, const scene::Vec3f& eye,
                  const scene::Vec3f& target) {
    constexpr int kSteps = 200;
    const scene::Vec3f step{(target[0] - eye[0]) / kSteps, (target[1] - eye[1]) / kSteps,
                            (target[2] - eye[2]) / kSteps};
    const auto hit = scene::march_to_terrain(terrain, eye, step);
    if (!hit) {
        return false;
    }
    const float dx = (*hit)[0] - eye[0];
    const float dy = (*hit)[1] - eye[1];
    const float dz = (*hit)[2] - eye[2];
    const float tx = target[0] - eye[0];
    const float ty = target[1] - eye[1];
    const float tz = target[2] - eye[2];
    // Ground met within the last few centimetres is the spot itself.
    return std::sqrt(dx * dx + dy * dy + dz * dz) + 0.05f < std::sqrt(tx * tx + ty * ty + tz * tz);
}

}  // namespace

RenderView mission_shot_view(const scene::RenderScene& scene) {
    const scene::Vec3f spawn = scene.spawn_point.value_or(scene::Vec3f{0.0f, 0.0f, 0.0f});
    RenderView view;
    view.position = {spawn[0], spawn[1], spawn[2] + kHeight};
    view.yaw = kYaw;
    view.pitch = kPitch;
    view.fov = 60.0f;
    return view;
}

std::vector<DynamicInstance> mission_shot_tanks(const scene::RenderScene& scene,
                                                const RenderView& view, const Vec3& shadow,
                                                const std::string& shape, std::size_t count) {
    const scene::TerrainView terrain{scene.terrain, scene.square_size, scene.terrain_origin};
    const float fx = platform::sin(view.yaw);
    const float fy = platform::cos(view.yaw);
    const float shadow_flat = std::sqrt(shadow.x * shadow.x + shadow.y * shadow.y);

    struct Spot {
        DynamicInstance tank;
        int rank = 0;   // 0 sunlit and seen, 1 shaded and seen, 2 unseen or on a prop
        int shows = 0;  // how much of the shadow shows, in tenths; more first
    };
    std::vector<Spot> spots;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const float ahead = kFirstRow + static_cast<float>(row) * kRowStep;
            const float side =
                static_cast<float>((col + 1) / 2) * kColumnStep * (col % 2 == 1 ? -1.0f : 1.0f);
            const float x = view.position[0] + fx * ahead + fy * side;
            const float y = view.position[1] + fy * ahead - fx * side;
            const float ground = scene::terrain_height_at(terrain, x, y);
            // The line of sight over the ground, and the tank turned to face
            // back along it: forward (+y) towards the camera.
            const float sx = x - view.position[0];
            const float sy = y - view.position[1];
            const float sight = std::sqrt(sx * sx + sy * sy);
            const float ux = sight > 0.0f ? sx / sight : fx;
            const float uy = sight > 0.0f ? sy / sight : fy;
            Spot spot;
            DynamicInstance& tank = spot.tank;
            tank.shape = shape;
            tank.model[0] = -uy;
            tank.model[1] = ux;
            tank.model[4] = -ux;
            tank.model[5] = -uy;
            tank.model[12] = x;
            tank.model[13] = y;
            tank.model[14] = ground;
            tank.light = scene::terrain_light_level_at(scene, x, y);
            // A shadow falling straight away from the camera lies behind the
            // tank; one falling towards it lies in front.
            const float along =
                shadow_flat > 0.0f ? (shadow.x * ux + shadow.y * uy) / shadow_flat : 0.0f;
            spot.shows = static_cast<int>(std::floor((1.0f - along) * 0.5f * 10.0f));
            if (ground_hides(terrain, view.position, {x, y, ground + kSightHeight}) ||
                beside_prop(scene, x, y)) {
                spot.rank = 2;
            } else if (tank.light >= kSunlit) {
                spot.rank = 0;
            } else {
                spot.rank = 1;
            }
            spots.push_back(std::move(spot));
        }
    }
    std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.shows > b.shows;
    });
    std::vector<DynamicInstance> tanks;
    for (Spot& spot : spots) {
        if (tanks.size() == std::min(count, kMaxShotTanks)) {
            break;
        }
        tanks.push_back(std::move(spot.tank));
    }
    return tanks;
}

}  // namespace kr::render
