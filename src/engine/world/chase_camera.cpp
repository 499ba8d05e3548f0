#include "engine/world/chase_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/world/drawn_pose.h"
#include "game/fields.h"
#include "game/quaternion.h"
#include "game/terrain.h"
#include "platform/decimal_text.h"

namespace kr::engine {

namespace {

using game::Vec3;
// A state older than this is not smoothed from.
constexpr double kSmoothWindowMs = 100.0;
// A camera jump longer than this is taken at once.
constexpr float kMaxSmoothedJump = 50.0f;
// In aim mode the camera stays this far above the ground under it.
constexpr float kAimGroundClearance = 1.0f;
// The direction to the tank stays this far inside the lower view edge, and
// at least kMinTankDrop below the view centre.
constexpr float kViewEdgeMargin = 0.03f;
constexpr float kMinTankDrop = 0.1f;

// The camera record's keys and the value each one sets.
constexpr std::pair<std::string_view, float CameraValues::*> kCameraKeys[] = {
    {"cam_focus_dist", &CameraValues::cam_focus_dist},
    {"cam_focus_up_dist", &CameraValues::cam_focus_up_dist},
    {"cam_backup_dist", &CameraValues::cam_backup_dist},
    {"cam_float_height", &CameraValues::cam_float_height},
    {"cam_smooth", &CameraValues::cam_smooth},
    {"cam_smooth_turn", &CameraValues::cam_smooth_turn},
    {"cam_smooth_up", &CameraValues::cam_smooth_up},
    {"cam_fov", &CameraValues::cam_fov},
};

// The fraction of the old state that is left after t × 100 ms.
float smooth_factor(float smoothing, float t) {
    return std::pow(std::clamp(smoothing, 0.1f, 1.0f), t);
}

// The ground height at (x, y), or the lowest float without terrain.
float ground_height(const Game& game, float x, float y) {
    if (!game.world.terrain) {
        return std::numeric_limits<float>::lowest();
    }
    return game::terrain_height(*game.world.terrain, x, y);
}

// asin of the vector's z over its length: its angle above the horizontal,
// 0 for a vector with no usable length.
float elevation(const Vec3& v) {
    float inverse = 0.0f;
    const float z = game::usable_inverse_length(v, inverse) ? v.z * inverse : 0.0f;
    return std::asin(std::clamp(z, -1.0f, 1.0f));
}

// The camera height above the tank at p, before any smoothing: the float
// height over the higher of the tank and the ground behind it, at least the
// floor. std::fmax takes the other operand of a NaN.
float aim_height_above(const Game& game, const Vec3& p, const Vec3& behind,
                       const CameraValues& values) {
    const float over = std::fmax(p.z, ground_height(game, behind.x, behind.y));
    return std::fmax(over + values.cam_float_height, values.floor) - p.z;
}

// The point behind the tank at p along the aim yaw.
Vec3 aim_base_point(const Vec3& p, float sy, float cy, float backup) {
    return {p.x - sy * backup, p.y - cy * backup, p.z};
}

// Aim mode from the camera height dz above the tank at p on: the camera
// orbits the pivot above the tank with the pitch, stays above the ground and
// keeps the tank in view, cutting `pitch` back when it would leave it.
CameraTransform aim_camera_transform(const Game& game, const Vec3& p, const CameraValues& values,
                                     float dz, float& pitch) {
    const float sy = std::sin(game.aim_camera.yaw);
    const float cy = std::cos(game.aim_camera.yaw);
    const Vec3 axis{cy, -sy, 0.0f};
    Vec3 c0 = aim_base_point(p, sy, cy, values.cam_backup_dist);
    c0.z = p.z + dz;

    const Vec3 pivot{p.x, p.y, p.z + values.cam_focus_up_dist};
    const Vec3 focus{p.x + sy * values.cam_focus_dist, p.y + cy * values.cam_focus_dist,
                     p.z + values.cam_focus_up_dist};
    const Vec3 d = game::normalised_or(focus - c0, Vec3{sy, cy, 0.0f});

    // Aiming up swings the camera down to the pivot's height and no lower;
    // aiming down swings it up over the tank.
    const Vec3 v = c0 - pivot;
    const float swing = std::fmin(pitch, std::fmax(elevation(v), 0.0f));
    Vec3 camera = pivot + game::rotate_about_axis(v, axis, swing);
    if (game.world.terrain) {
        camera.z =
            std::fmax(camera.z, ground_height(game, camera.x, camera.y) + kAimGroundClearance);
    }

    Vec3 forward = game::rotate_about_axis(d, axis, pitch);
    const float half_fov = game.aim_camera.half_vertical_fov;
    const float excess = elevation(forward) - elevation(pivot - camera) -
                         std::fmax(half_fov - kViewEdgeMargin, kMinTankDrop);
    const float cut = std::fmin(pitch, excess);
    if (cut > 0.0f) {
        forward = game::rotate_about_axis(forward, axis, -cut);
        pitch -= cut;
    }
    return {axis, forward, game::cross(axis, forward), camera};
}

CameraTransform chase_mode(Game& game, ChaseCameraState& state, const DrawnPose& pose,
                           const CameraValues& values, double now_ms) {
    const Vec3& p = pose.position;
    const Vec3& r0 = pose.rotation[0];
    const Vec3& r1 = pose.rotation[1];
    const Vec3& r2 = pose.rotation[2];
    state.aim_valid = false;

    const bool smoothing = state.chase_valid && now_ms - state.chase_time <= kSmoothWindowMs;
    const float t =
        smoothing ? static_cast<float>(std::max(now_ms - state.chase_time, 0.0) / kSmoothWindowMs)
                  : 0.0f;
    Vec3 right = r0;
    Vec3 up = r2;
    Vec3 f = r1;
    if (smoothing) {
        const float pa = smooth_factor(values.cam_smooth_turn, t);
        const float pu = smooth_factor(values.cam_smooth_up, t);
        right = game::normalised_or(r0 * (1.0f - pa) + state.right * pa, r0);
        up = game::normalised_or(r2 * (1.0f - pu) + state.up * pu, r2);
        f = game::normalised_or(game::cross(up, right), r1);
    }

    const float b = values.cam_backup_dist;
    Vec3 position{p.x - b * f.x, p.y - b * f.y, 0.0f};
    // The floor is a lower bound of its own: no float height on top of it.
    position.z = std::fmax(std::fmax(p.z - b * f.z, ground_height(game, position.x, position.y)) +
                               values.cam_float_height,
                           values.floor);
    if (smoothing && game::length(position - state.position) <= kMaxSmoothedJump) {
        const float s = smooth_factor(values.cam_smooth, t);
        position = position * (1.0f - s) + state.position * s;
    }
    state.chase_valid = true;
    state.right = right;
    state.up = up;
    state.position = position;
    state.chase_time = now_ms;

    const Vec3 focus = p + f * values.cam_focus_dist + Vec3{0.0f, 0.0f, values.cam_focus_up_dist};
    const Vec3 forward = game::normalised_or(focus - position, f);
    const Vec3 level_right =
        game::normalised_or(Vec3{forward.y, -forward.x, 0.0f}, Vec3{1.0f, 0.0f, 0.0f});
    return {level_right, forward, game::cross(level_right, forward), position};
}

CameraTransform aim_mode(Game& game, ChaseCameraState& state, const Vec3& p,
                         const CameraValues& values, double now_ms) {
    const float sy = std::sin(game.aim_camera.yaw);
    const float cy = std::cos(game.aim_camera.yaw);
    const Vec3 behind = aim_base_point(p, sy, cy, values.cam_backup_dist);
    float dz = aim_height_above(game, p, behind, values);
    if (state.aim_valid && now_ms - state.aim_time <= kSmoothWindowMs &&
        std::fabs(state.aim_height - dz) <= kMaxSmoothedJump) {
        const float t =
            static_cast<float>(std::max(now_ms - state.aim_time, 0.0) / kSmoothWindowMs);
        dz = dz + (state.aim_height - dz) * smooth_factor(values.cam_smooth, t);
    }
    state.aim_valid = true;
    state.aim_height = dz;
    state.aim_time = now_ms;
    state.chase_valid = false;

    float pitch = game.aim_camera.pitch;
    const CameraTransform camera = aim_camera_transform(game, p, values, dz, pitch);
    game.aim_camera.pitch = pitch;
    return camera;
}

}  // namespace

CameraValues camera_settings(const Game& game, game::EntityId tank) {
    CameraValues values;
    values.floor = game.world.floor_z;
    const gameplay::ObjectEntry* entry =
        gameplay::object_by_link(game.registry, gameplay::kTankLink, tank);
    if (entry == nullptr) {
        return values;
    }
    const std::optional<std::string_view> camera =
        game::record_field_value(game.fields, entry->def_name, "camera");
    if (!camera || game::find_field_record(game.fields, *camera) == nullptr) {
        return values;
    }
    for (const auto& [key, field] : kCameraKeys) {
        const std::optional<std::string_view> text =
            game::record_field_value(game.fields, *camera, key);
        if (text && !text->empty()) {
            values.*field = platform::parse_f32_lenient(*text);
        }
    }
    return values;
}

std::optional<CameraTransform> update_chase_camera(Game& game, bool aim,
                                                   gameplay::ObjectId local_object, double now_ms,
                                                   float alpha) {
    const std::optional<std::uint32_t> handle =
        gameplay::object_tank_handle(game.registry, local_object);
    if (!handle) {
        return std::nullopt;
    }
    const game::Tank* tank = game::find_tank(game.world, *handle);
    if (tank == nullptr) {
        return std::nullopt;
    }
    const DrawnPose pose = interpolated_tank_pose(game, *tank, alpha);
    const CameraValues values = camera_settings(game, *handle);
    ChaseCameraState& state = game.chase_camera_states[*handle];
    if (game.aim_camera.active == 1 && aim && game.aim_camera.tank == *handle) {
        return aim_mode(game, state, pose.position, values, now_ms);
    }
    return chase_mode(game, state, pose, values, now_ms);
}

std::optional<CameraTransform> chase_camera_pose(const Game& game, game::EntityId tank) {
    const game::Tank* found = game::find_tank(game.world, tank);
    if (found == nullptr) {
        return std::nullopt;
    }
    const CameraValues values = camera_settings(game, tank);
    const Vec3& p = found->position;
    const Vec3 behind = aim_base_point(p, std::sin(game.aim_camera.yaw),
                                       std::cos(game.aim_camera.yaw), values.cam_backup_dist);
    float pitch = game.aim_camera.pitch;
    return aim_camera_transform(game, p, values, aim_height_above(game, p, behind, values), pitch);
}

}  // namespace kr::engine
