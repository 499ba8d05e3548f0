#include "game/tank_drive.h"

#include <algorithm>
#include <cmath>

#include "game/angles.h"
#include "game/settle.h"
#include "game/vec.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

// Falls, 10 m/s² at gravity factor 1.
constexpr float kFallAcceleration = 10.0f;

// A turn axis whose square is at most this is a dead zone.
constexpr float kTurnDeadZone = 0.1f;
// A throttle axis of at most this magnitude lets the tank coast.
constexpr float kThrottleDeadZone = 0.001f;

// lo..hi with lo <= hi; a value that is not a number stays one.
float clamp_between(float value, float lo, float hi) {
    if (value < lo) {
        return lo;
    }
    if (value > hi) {
        return hi;
    }
    return value;
}

// A friction rate below zero would cross the clamp bounds and turn the
// friction into a push; such a rate brakes nothing instead.
float friction_rate(float rate) {
    return rate < 0.0f ? 0.0f : rate;
}

// The change of speed along the hull for one step of traction.
Vec3 hull_speed_change(const TankParams& params, const Vec3& forward, float f, float t) {
    const float m = params.max_speed;
    const float coast = friction_rate(params.coast_decel_rate);
    if (std::fabs(f) > m && t * f > 0.0f) {
        const float e = f > 0.0f ? f - m : f + m;
        return -(forward * kStepSeconds * clamp_between(e, -coast, coast));
    }
    if (std::fabs(t) <= kThrottleDeadZone) {
        return -(forward * kStepSeconds * clamp_between(f, -coast, coast));
    }
    if (t * f < 0.0f) {
        return forward * params.decel_rate * t * kStepSeconds;
    }
    const float speed = std::fabs(f);
    const float o = std::fabs(f + t * params.accel_rate * kStepSeconds);
    // The last step before the limit is shortened to land on it. o above
    // |f| whenever m < o here, except for data without a forward
    // acceleration, where the quotient would be 0 / 0.
    const float k = (m < o && o > speed) ? (m - speed) / (o - speed) * t : t;
    return forward * k * params.accel_rate * kStepSeconds;
}

}  // namespace

void drive_tank(Tank& tank, const TankInput& frame, const Heightfield* terrain, float gravity) {
    const TankParams& params = *tank.params;
    const Vec3 right = tank.rotation[0];
    const Vec3 forward = tank.rotation[1];
    const Vec3 up = tank.rotation[2];
    const Vec3 entry_position = tank.position;
    Vec3 v = tank.velocity;

    if (tank.all_wheels_down) {
        const float k = std::min(0.0f, dot(v, up));
        v -= up * k;
    }

    float turn = 0.0f;
    if (tank.wheels_down) {
        tank.drive_axes = {frame.turn, frame.throttle};
        const float slide_limit = kStepSeconds * friction_rate(params.anti_slide_rate);
        const float s = dot(v, right);
        v -= right * clamp_between(s, -slide_limit, slide_limit);
        v += hull_speed_change(params, forward, dot(v, forward), frame.throttle);
        turn = frame.turn;
    } else {
        v.z -= kFallAcceleration * gravity * kStepSeconds;
        turn = tank.drive_axes[0];
    }

    Vec3 new_right = right;
    Vec3 new_forward = forward;
    if (turn * turn > kTurnDeadZone) {
        const float a = -turn * params.turn_rate * kDegToRad * kStepSeconds;
        const float c = platform::cos(a);
        const float s = platform::sin(a);
        new_right = right * c + forward * s;
        new_forward = forward * c - right * s;
    }

    tank.velocity = v;
    tank.position = entry_position + v * kStepSeconds;
    tank.rotation = {new_right, new_forward, up};

    settle_tank_on_terrain(tank, entry_position, terrain, gravity);
}

void update_turret(Tank& tank, const TankInput& frame, const RotationMatrix& before) {
    const TankParams& params = *tank.params;
    const float pitch_range = params.turret_pitch_range * kDegToRad;
    // With no pitch range the gun value moves nothing, and dividing by the
    // range would leave the value not a number for good.
    if (!tank.brain && params.turret_auto_level > 0.01f && pitch_range != 0.0f) {
        const float yaw = params.turret_yaw_range * kDegToRad * tank.turret_yaw;
        const float phi =
            (params.turret_pitch_range * tank.gun_pitch + params.turret_pitch_center) * kDegToRad;
        const float cos_phi = platform::cos(phi);
        const Vec3 barrel{platform::sin(yaw) * cos_phi, platform::cos(yaw) * cos_phi,
                          -platform::sin(phi)};
        const Vec3 side{platform::cos(yaw), -platform::sin(yaw), 0.0f};

        const Vec3 w = rotate(before, barrel);
        const Vec3 a = rotate(tank.rotation, side);
        // The old barrel in the gun's present plane of elevation.
        const Vec3 w_plane = w - a * dot(w, a);
        float g = 0.0f;
        if (length_squared(w_plane) > 0.1f) {
            const Vec3 w_unit = w_plane / length(w_plane);
            const Vec3 n = rotate(tank.rotation, barrel);
            const float c = dot(w_unit, n);
            g = c >= 0.99999f ? 0.0f : platform::acos(std::max(c, -1.0f));
            if (n.z > w_unit.z) {
                g = -g;
            }
        }
        tank.gun_pitch -= g * params.turret_auto_level / pitch_range;
    }

    tank.turret_yaw = clamp_between(tank.turret_yaw + frame.yaw_turn / kPi, -1.0f, 1.0f);
    tank.gun_pitch = clamp_between(tank.gun_pitch + frame.pitch_turn / kPi, -1.0f, 1.0f);
}

}  // namespace kr::game
