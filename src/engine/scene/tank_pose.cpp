/*
 * Turns a tank's simulated state into what its shape instance draws: node overrides, shown and
 * hidden objects and, for a wreck, a changed model matrix. pose_tank decides which parts apply: a
 * wreck first shakes, then its death sequence replaces the other posing. In the other cases turret
 * and gun, wheels and firing are added in that order, and the order counts, because the firing
 * pose gives way to overrides already present. Matrices are laid out column after column with the
 * translation in column 3.
 */
#include "engine/scene/tank_pose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/shape.h"
#include "engine/world/treads.h"
#include "engine/world/world_objects.h"
#include "game/angles.h"
#include "game/quaternion.h"
#include "game/tank_params.h"
#include "platform/ascii.h"
#include "render/pose.h"

namespace kr::engine {

namespace {

// A step is 32 ms; a frame α of the way into the next one lies (1 − α)
// steps before the last step's time.
constexpr float kStepSeconds = 0.032f;

// The order is shared with the rig's wheel_radius, which pose_wheels reads by the same index, so a
// name moved here needs its radius moved too. The letter after the first underscore must stay R or
// L, since it picks the tread.
constexpr std::string_view kWheelNodes[] = {
    "inner_RF_rot", "inner_RR_rot", "inner_LR_rot", "inner_LF_rot",
    "outer_RF_rot", "outer_RR_rot", "outer_LR_rot", "outer_LF_rot",
};

// Each argument is the image of one axis, written out as a whole column; the translation column is
// left at zero for callers to fill.
render::Mat4 columns(const game::Vec3& x, const game::Vec3& y, const game::Vec3& z) {
    return {x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

// A positive angle turns x towards y: at 90 degrees the x axis lands on (0, 1, 0).
render::Mat4 rotation_z(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return columns({c, s, 0}, {-s, c, 0}, {0, 0, 1});
}

render::Mat4 rotation_x(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return columns({1, 0, 0}, {0, c, s}, {0, -s, c});
}

void append_visibility(const assets::Shape& shape, std::string_view sequence, float time,
                       render::DynamicInstance& instance) {
    // The names are appended, so objects already listed by an earlier call stay listed.
    for (auto& [object, visible] : render::sequence_visible_objects(shape, sequence, time)) {
        (visible ? instance.shown : instance.hidden).push_back(std::move(object));
    }
}

// The corpse's shake: the rotation turned on the right by Rx(a1) · Ry(a2),
// the translation kept.
void shake(render::Mat4& model, float a1, float a2) {
    const float c1 = std::cos(a1), s1 = std::sin(a1);
    const float c2 = std::cos(a2), s2 = std::sin(a2);
    const render::Mat4 r = columns({c2, s1 * s2, -c1 * s2}, {0, c1, s1}, {s2, -s1 * c2, c1 * c2});
    model = render::multiply(model, r);
}

void pose_turret_and_gun(const Game& game, const game::Tank& tank, float alpha,
                         const game::TankParams& params, const assets::Shape& shape,
                         render::DynamicInstance& instance) {
    const TurretPose aim = interpolated_turret_aim(game, tank, alpha);
    if (const std::optional<render::Mat4> rest = render::node_rest_transform(shape, "codeTurret")) {
        // aim.yaw is a fraction of the yaw range and the sign is turned round: 0.5 of a range of
        // 180 gives -90 degrees. The turn is multiplied on the right of the rest transform, so it
        // happens about the node's own z axis.
        const float theta = -game::kDegToRad * (aim.yaw * params.turret_yaw_range);
        instance.overrides.push_back({"codeTurret", render::multiply(*rest, rotation_z(theta))});
    }
    if (const std::optional<render::Mat4> rest = render::node_rest_transform(shape, "codeWeapon")) {
        // The centre is subtracted after scaling, so the gun is at rest where pitch times range
        // equals the centre. With a range of 40 and a centre of 10, a pitch of 0.5 gives 20 - 10 =
        // 10, hence -10 degrees.
        const float phi =
            -game::kDegToRad * (aim.pitch * params.turret_pitch_range - params.turret_pitch_center);
        instance.overrides.push_back({"codeWeapon", render::multiply(*rest, rotation_x(phi))});
    }
}

void pose_wheels(const Game& game, const game::Tank& tank, float alpha, const assets::Shape& shape,
                 render::DynamicInstance& instance) {
    const auto found = game.tread_states.find(tank.id);
    if (found == game.tread_states.end()) {
        return;
    }
    const TreadState& tread = found->second;
    const double left = rolled_distance(tread.scroll_left, tread.delta_left, alpha);
    const double right = rolled_distance(tread.scroll_right, tread.delta_right, alpha);
    for (std::size_t i = 0; i < std::size(kWheelNodes); ++i) {
        const std::string_view node = kWheelNodes[i];
        const std::optional<render::Mat4> rest = render::node_rest_transform(shape, node);
        if (!rest) {
            continue;
        }
        // "inner_RF_rot": the letter after the underscore names the side.
        const bool right_side = node[node.find('_') + 1] == 'R';
        render::Mat4 local =
            rotation_x(wheel_angle(right_side ? right : left, tread.rig.wheel_radius[i]));
        // Only the translation is taken from the rest transform. The wheel's rotation is the
        // rolled angle alone, unlike the turret and gun, which turn on top of their rest rotation.
        render::at(local, 3, 0) = render::at(*rest, 3, 0);
        render::at(local, 3, 1) = render::at(*rest, 3, 1);
        render::at(local, 3, 2) = render::at(*rest, 3, 2);
        instance.overrides.push_back({std::string(node), local});
    }
}

void pose_fire(const Game& game, const game::Tank& tank, float alpha, const assets::Shape& shape,
               render::DynamicInstance& instance) {
    const assets::ShapeSequence* fire = assets::find_shape_sequence(shape, "fire");
    if (fire == nullptr) {
        return;
    }
    const float duration = fire->duration;
    const auto since = static_cast<double>(game.world.clock_ms - tank.last_shot_ms);
    const auto f = static_cast<float>(since / 1000.0);
    if (f >= 0.0f && f <= duration) {
        append_visibility(shape, "fire", f, instance);
    }
    // The node pose is taken at the drawn moment, while visibility above uses the time since the
    // shot as it is. With f = 0.064 and α = 0.25, back is 0.064 - 0.024 = 0.040. Just after a shot
    // it can fall below zero, and is then held at the sequence's start.
    const float back = f - (1.0f - alpha) * kStepSeconds;
    if (!(back <= duration)) {
        return;
    }
    std::vector<render::NodeOverride> pose =
        render::pose_shape_sequence(shape, "fire", std::max(back, 0.0f));
    // Counted before anything is added, so sequence entries are compared with the turret, gun and
    // wheel overrides and not with each other. The iterators are fetched anew in each round
    // because push_back may move the storage.
    const std::size_t own = instance.overrides.size();
    for (render::NodeOverride& entry : pose) {
        const auto first = instance.overrides.begin();
        const auto end = first + static_cast<std::ptrdiff_t>(own);
        if (std::none_of(first, end,
                         [&](const render::NodeOverride& o) { return o.node == entry.node; })) {
            instance.overrides.push_back(std::move(entry));
        }
    }
}

// The death animation at `time`: its pose replaces the overrides, and the
// whole tank follows the flipping node.
void pose_death(std::uint64_t number, float time, const assets::Shape& shape,
                render::DynamicInstance& instance) {
    // Indices count from 0 and sequence names from 1, so index 0 plays "death1".
    const std::string sequence = "death" + std::to_string(number + 1);
    instance.overrides = render::pose_shape_sequence(shape, sequence, time);
    append_visibility(shape, sequence, time, instance);
    // The chain is worked out from the overrides just assigned, so the death pose has to be in
    // place first.
    const std::optional<render::Mat4> flip =
        render::node_chain_transform(shape, instance.overrides, "codeFlip");
    const std::optional<render::Mat4> all =
        render::node_chain_transform(shape, instance.overrides, "tankall");
    // Undoing tankall's own transform and applying codeFlip's puts the tankall node exactly where
    // codeFlip is. If the shape lacks either node, the model stays where it was.
    if (flip && all) {
        instance.model =
            render::multiply(render::multiply(instance.model, *flip), render::inverse(*all));
    }
}

}  // namespace

render::Mat4 pose_matrix(const DrawnPose& pose) {
    render::Mat4 m = columns(pose.rotation[0], pose.rotation[1], pose.rotation[2]);
    render::at(m, 3, 0) = pose.position.x;
    render::at(m, 3, 1) = pose.position.y;
    render::at(m, 3, 2) = pose.position.z;
    return m;
}

void pose_tank(const Game& game, const game::Tank& tank, float alpha, const assets::Shape& shape,
               render::DynamicInstance& instance) {
    static const game::TankParams kDefaults;
    const game::TankParams& params = tank.params ? *tank.params : kDefaults;
    if (tank.destroyed) {
        // Time since death at the drawn moment, never negative: 0.064 s dead with α = 0.5 gives
        // 0.064 - 0.016 = 0.048.
        const float since = std::max(tank.time_dead - (1.0f - alpha) * kStepSeconds, 0.0f);
        const float shake_time = params.fx.corpse_shake_time;
        if (since < shake_time) {
            const float amplitude = params.fx.corpse_shake_amp * -0.15f;
            const float speed = params.fx.corpse_shake_speed * game::kPi;
            // The two angles swing at different rates, 10 and 9 times the speed. The first is zero
            // at the moment of death, the second reaches zero as the shake ends.
            shake(instance.model, amplitude * std::sin(10.0f * speed * since),
                  amplitude * std::sin(9.0f * speed * (since - shake_time)));
        } else if (tank.death) {
            // The sequence's clock starts when the shake ends. The early return keeps the live
            // posing from adding overrides to the death pose; a wreck that is still shaking, or
            // has no death entry, goes on to that posing.
            pose_death(tank.death->index, since - shake_time, shape, instance);
            return;
        }
    }
    pose_turret_and_gun(game, tank, alpha, params, shape, instance);
    pose_wheels(game, tank, alpha, shape, instance);
    pose_fire(game, tank, alpha, shape, instance);
}

}  // namespace kr::engine
