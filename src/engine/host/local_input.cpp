#include "engine/host/local_input.h"

#include <algorithm>
#include <cmath>

#include "engine/client/client_inputs.h"
#include "engine/host/game_step.h"
#include "engine/host/host.h"
#include "game/angles.h"
#include "game/muzzle.h"
#include "game/params.h"
#include "game/tank_params.h"
#include "game/tank_step.h"
#include "game/trace.h"
#include "shell/setting_keys.h"

namespace kr::engine {

namespace {

using game::kPi;
using game::Vec3;
constexpr float kAimPitchMin = -0.6f;
constexpr float kAimPitchMax = 1.45f;
// How far ahead of the camera the crosshair looks.
constexpr float kAimReach = 500.0f;
// Nearer than this the point's own bearing swings wildly: the camera's
// heading stands in for it.
constexpr float kNearAim = 3.0f;
// A turret command is at most this much of a half turn per step.
constexpr float kMaxTurretStep = 0.99f * kPi;
// The gun pitch of a direct-fire shot is bisected this many times.
constexpr int kPitchBisections = 20;
// Without a weapon the pitch is aimed as for a straight shot this fast.
constexpr float kUnarmedSpeed = 100.0f;
// At its yaw limit (as a fraction of the range) the turret turns the hull.
constexpr float kTurretAtLimit = 0.9999f;

float heading_of(const game::RotationMatrix& rotation) {
    return std::atan2(rotation[1].x, rotation[1].y);
}

float yaw_range_of(const game::Tank& tank) {
    return tank.params ? tank.params->turret_yaw_range : game::TankParams{}.turret_yaw_range;
}

// The rules drive a player's tank by its AI through a brain of its own; the
// player's controls then steer nothing.
bool ai_driven(const game::Tank& tank) {
    return tank.brain.has_value();
}

// The steering axis as an integer: a key or a stick left it alone.
bool steering_idle(float steering) {
    return std::trunc(steering) == 0.0f;
}

// How far above the point a shot at gun pitch `pitch` passes it: from the
// muzzle at `speed` along the barrel, falling with the term `fall` × t².
float shot_height_error(const game::Tank& tank, float yaw, float pitch, const Vec3& point,
                        float speed, float fall) {
    const game::Mat4 muzzle = game::tank_muzzle_matrix_at(tank, yaw, pitch);
    const float vx = muzzle[1][0] * speed;
    const float vy = muzzle[1][1] * speed;
    const float vz = muzzle[1][2] * speed;
    const float h = std::sqrt(vx * vx + vy * vy);
    if (!(h >= 0.001f)) {
        return vz;
    }
    const float dx = point.x - muzzle[3][0];
    const float dy = point.y - muzzle[3][1];
    const float t = std::sqrt(dx * dx + dy * dy) / h;
    return vz * t + muzzle[3][2] + fall * t * t - point.z;
}

// The gun pitch command (-1..1) whose straight shot meets the point. A point
// out of reach either way holds the gun at that end.
float direct_fire_pitch(const game::Tank& tank, float yaw, const Vec3& point, float speed,
                        float fall) {
    const auto error = [&](float pitch) {
        return shot_height_error(tank, yaw, pitch, point, speed, fall);
    };
    if (error(-1.0f) <= 0.0f) {
        return -1.0f;
    }
    if (error(1.0f) >= 0.0f) {
        return 1.0f;
    }
    float lo = -1.0f;
    float hi = 1.0f;
    for (int i = 0; i < kPitchBisections; ++i) {
        const float mid = (lo + hi) * 0.5f;
        if (error(mid) > 0.0f) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return (lo + hi) * 0.5f;
}

}  // namespace

void turn_aim_camera(AimCamera& camera, gameplay::MoveState& move) {
    const gameplay::MoveAxes axes = gameplay::move_axes(move);
    // A value that is not a number counts as movement.
    if (!(axes.yaw == 0.0f) || !(axes.pitch == 0.0f)) {
        gameplay::reset_move_axes(move);
        camera.yaw = game::wrap_angle(camera.yaw + axes.yaw);
        camera.pitch = std::clamp(camera.pitch - axes.pitch, kAimPitchMin, kAimPitchMax);
    }
}

void update_aim_camera(Game& game, bool aim_mode, std::optional<game::EntityId> local_tank) {
    AimCamera& camera = game.aim_camera;
    const game::Tank* tank = local_tank ? game::find_tank(game.world, *local_tank) : nullptr;
    if (aim_mode && tank != nullptr && !ai_driven(*tank) && !tank->destroyed) {
        if (camera.active == 1 && camera.tank == tank->id) {
            return;
        }
        // A new local tank: the camera starts out looking along its turret.
        camera.active = 1;
        camera.tank = tank->id;
        camera.yaw = game::wrap_angle(heading_of(tank->rotation) +
                                      tank->turret_yaw * yaw_range_of(*tank) * kPi / 180.0f);
        camera.pitch = 0.0f;
        return;
    }
    if (camera.active != 0) {
        camera.active = 0;
        camera.yaw = 0.0f;
        camera.pitch = 0.0f;
    }
}

CameraAim solve_camera_aim(const Game& game, game::EntityId handle, const CameraTransform& pose) {
    const game::Tank* tank = game::find_tank(game.world, handle);
    // The muzzle is measured on the tank's definition.
    if (tank == nullptr || !tank->params) {
        return {};
    }
    CameraAim aim;
    aim.valid = true;
    const Vec3 far = pose.position + pose.forward * kAimReach;
    const game::TraceHit hit = game::trace_segment(game.world, pose.position, far, true, handle, 0);
    aim.aim_point = hit.kind != game::TraceKind::None ? hit.point : far;

    const Vec3 d = aim.aim_point - tank->position;
    const float lx = game::dot(d, tank->rotation[0]);
    const float ly = game::dot(d, tank->rotation[1]);
    const float heading = heading_of(tank->rotation);
    // Measured from the tank's forward axis toward its right, as headings
    // and turret yaws are, so a point straight ahead is bearing 0.
    const float bearing =
        std::sqrt(lx * lx + ly * ly) > kNearAim
            ? std::atan2(lx, ly)
            : game::wrap_angle(std::atan2(pose.forward.x, pose.forward.y) - heading);

    // The turret turned with the hull over the last step; its command is
    // taken against where it pointed then.
    float turned = 0.0f;
    if (const auto start = game.step_start_transforms.find(handle);
        start != game.step_start_transforms.end()) {
        turned = game::wrap_angle(heading - heading_of(start->second.rotation));
    }
    const float error = game::wrap_angle(bearing - turned);
    const float range = std::max(yaw_range_of(*tank) * kPi / 180.0f, 0.001f);
    aim.turn = error > range ? 1.0f : (error < -range ? -1.0f : 0.0f);
    aim.yaw_command = std::clamp(error / range, -1.0f, 1.0f);

    const game::ProjectileParams* weapon = tank->weapon.get();
    if (weapon != nullptr && weapon->launch_pitch_max > weapon->launch_pitch_min) {
        const auto [yaw, pitch] = game::solve_aim_pitch(
            *tank, *weapon, std::clamp(turned / range + aim.yaw_command, -1.0f, 1.0f),
            aim.aim_point, game.world.gravity);
        aim.pitch_command = pitch;
        if (aim.turn == 0.0f) {
            aim.yaw_command = std::clamp(yaw - turned / range, -1.0f, 1.0f);
        }
    } else {
        const float speed = weapon != nullptr ? weapon->velocity : kUnarmedSpeed;
        const float fall =
            weapon != nullptr ? weapon->gravity_scale * 10.0f * game.world.gravity * -0.5f : 0.0f;
        aim.pitch_command = direct_fire_pitch(*tank, aim.yaw_command, aim.aim_point, speed, fall);
    }
    return aim;
}

void run_local_input(HostContext& host, Game& game) {
    const bool remote = game.role == GameRole::Remote;
    std::optional<game::EntityId> handle;
    if (remote) {
        if (host.client.client_replication && host.client.client_replication->control_object) {
            handle = gameplay::object_tank_handle(game.registry,
                                                  *host.client.client_replication->control_object);
        }
    } else {
        handle = local_tank_handle(host.link, game);
    }

    update_aim_camera(game, shell::get_aim_mode(host.user.vars), handle);
    gameplay::MoveState& move = host.client.client_play.move;
    if (game.aim_camera.active == 1) {
        turn_aim_camera(game.aim_camera, move);
    }

    gameplay::MoveAxes look = gameplay::move_axes(move);
    if (game.world.quantize_input) {
        look.yaw = game::quantize_angle(look.yaw);
        look.pitch = game::quantize_angle(look.pitch);
    }
    game::TankInput input = gameplay::build_move_input(
        move, shell::get_reverse_steering(host.user.vars), game.last_trigger);

    const game::Tank* tank = handle ? game::find_tank(game.world, *handle) : nullptr;
    game.local_view = LocalView{};
    game.local_view.active = handle && !(tank != nullptr && ai_driven(*tank));
    game.local_view.tank = handle.value_or(0);
    game.local_view.look = {look.yaw / kPi, look.pitch / kPi};

    if (handle) {
        AimCamera& camera = game.aim_camera;
        if (camera.active == 1 && camera.tank == *handle) {
            camera.yaw = game::wrap_angle(camera.yaw + input.yaw_turn);
            camera.pitch = std::clamp(camera.pitch - input.pitch_turn, kAimPitchMin, kAimPitchMax);
            if (const std::optional<CameraTransform> pose = chase_camera_pose(game, *handle)) {
                const CameraAim aim = solve_camera_aim(game, *handle, *pose);
                if (tank != nullptr && aim.valid) {
                    input.yaw_turn = std::clamp((aim.yaw_command - tank->turret_yaw) * kPi,
                                                -kMaxTurretStep, kMaxTurretStep);
                    input.pitch_turn = std::clamp((aim.pitch_command - tank->gun_pitch) * kPi,
                                                  -kMaxTurretStep, kMaxTurretStep);
                    if (aim.turn != 0.0f && steering_idle(input.turn)) {
                        input.turn = aim.turn;
                    }
                }
            }
            game.local_view.active = false;
        } else if (shell::get_auto_turn(host.user.vars) && tank != nullptr &&
                   std::fabs(tank->turret_yaw) >= kTurretAtLimit && steering_idle(input.turn)) {
            input.turn = std::copysign(1.0f, tank->turret_yaw);
        }
        if (!remote) {
            game::set_tank_input(game.world, *handle, input);
        }
    }
    // The server takes one command per step and acknowledges them: a client
    // sends every step, still ones and those before its tank is known too.
    if (remote) {
        pace_client_input(host, input);
    }
}

}  // namespace kr::engine
