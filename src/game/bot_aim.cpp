/*
 * Turns a bot's target into this step's turret turn, gun turn and trigger. The offset and relative
 * velocity from bot_aim_geometry go to bot_aim_step, which gets a lead direction from
 * solve_bot_lead, converts it to yaw and pitch goals, and moves part of the way there with a
 * wandering error. Once lined up, it consults bot_line_of_sight at intervals. A zero vector means
 * "no solution" throughout. The wander, the sight countdown and clear_shot live in the tank's
 * brain, so they carry over between steps.
 */
#include "game/bot_aim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/aim.h"
#include "game/angles.h"
#include "game/muzzle.h"
#include "game/random.h"
#include "game/saturating.h"
#include "game/statics.h"
#include "game/trace.h"
#include "platform/step_math.h"

namespace kr::game {

namespace {

// Steps of flight per second of flight.
constexpr float kStepsPerSecond = 31.25f;
// 10 × 0.032²: what one step of gravity adds to the drop, per unit of the
// drop factor.
constexpr float kDropPerStep = 0.01024f;

// How often a lined-up bot checks its line of fire, in lined-up steps.
constexpr std::uint32_t kSightInterval = 15;

float radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// (n + 1)(n + 2) / 2 in wrapping 64-bit arithmetic, halved by an arithmetic
// shift: a flight too long to count comes out negative.
std::int64_t drop_steps(std::int64_t n) {
    // Unsigned factors keep the wrap defined, where signed overflow would not be. For n = 2 the
    // product is 12 and the result 6. For the largest n, 2^63 - 1, the product wraps to 2^63,
    // which reads as negative.
    const std::uint64_t a = static_cast<std::uint64_t>(n) + 1u;
    const std::uint64_t b = static_cast<std::uint64_t>(n) + 2u;
    return static_cast<std::int64_t>(a * b) >> 1;
}

// A slow random walk within -1..1 that leans back toward ±0.25.
void wander(float& w, std::uint32_t& rng) {
    const float q = random_unit(rng);
    w += 0.2f * q - 0.1f;
    // Overshoot is reflected at the bounds: 1.04 becomes 0.96, and the pull below then makes it
    // 0.91.
    if (w > 1.0f) {
        w = 2.0f - w;
    } else if (w < -1.0f) {
        w = -2.0f - w;
    }
    if (w > 0.25f) {
        w -= 0.05f;
    } else if (w < -0.25f) {
        w += 0.05f;
    }
}

// The hit's tank blocks the shot when it is the shooter or on its team.
bool blocks_shot(const World& world, const Tank& shooter, EntityId hit_id) {
    if (hit_id == shooter.id) {
        return true;
    }
    // Without team play, tanks on team 0 are not teammates, so equal team numbers must not block
    // here.
    if (shooter.team == 0 && !world.team_play) {
        return false;
    }
    const Tank* other = find_tank(world, hit_id);
    return other && other->team == shooter.team;
}

// Whether the hit obstructs the segment; notes a tank hit.
bool segment_obstructed(const World& world, const Tank& shooter, const TraceHit& hit,
                        bool& tank_hit) {
    switch (hit.kind) {
        case TraceKind::None:
            return false;
        case TraceKind::Terrain:
        case TraceKind::Static:
            return true;
        case TraceKind::Tank:
            // The flag is set and never cleared, so one variable can collect tank hits over
            // several segments.
            tank_hit = true;
            return blocks_shot(world, shooter, hit.tank_id);
    }
    return false;
}

}  // namespace

BotAimGeometry bot_aim_geometry(const Tank& tank, const BotTargetInfo& target,
                                const Vec3& waypoint) {
    const Vec3 u = normalised_or_zero(target.position - tank.position);
    // The waypoint must be within 300 units and the target within about 45 degrees of the hull's
    // forward axis (cosine 0.7). The negated comparisons also send NaN to the zero geometry.
    if (!(length_squared(waypoint - tank.position) < 90000.0f) ||
        !(dot(u, tank.rotation[1]) > 0.7f)) {
        return {};
    }
    const Vec3 centre = bounds_centre(tank_world_box(tank));
    Vec3 w;
    if (tank.weapon && tank.weapon->blast_radius > 0.1f) {
        // Short of the target by one and a half radii and a metre up, so
        // the blast reaches it rather than the shell burying itself in it.
        const Vec3 d = target.position - centre;
        const Vec3 n = normalised_or_zero(d);
        // With a target 20 units away and a radius of 2, the vector reaches 17 units toward it,
        // then 1 up.
        w = d - n * 1.5f * target.radius + Vec3{0.0f, 0.0f, 1.0f};
    } else {
        w = target.box_centre - centre;
    }
    BotAimGeometry geometry;
    geometry.offset = unrotate(tank.rotation, w);
    geometry.relative_velocity = unrotate(tank.rotation, target.velocity - tank.velocity);
    geometry.target_point = centre + w;
    // A volley already under way may continue even when the trigger is not armed.
    geometry.can_fire = tank.volley_left != 0 || tank.trigger_armed;
    return geometry;
}

Vec3 solve_bot_lead(const Vec3& offset, const Vec3& relative_velocity, float speed, float drop) {
    // A zero speed would divide by zero below, and a target closer than about 0.3 units gives no
    // useful direction.
    if (speed == 0.0f || length_squared(offset) < 0.1f) {
        return {};
    }
    // The first flight time ignores both target motion and drop; the passes below refine it.
    float t = length(offset) / speed;
    Vec3 p;
    for (int pass = 0; pass < 4; ++pass) {
        // A flight of 2 seconds is 62 whole steps, so k = 63 × 64 / 2 = 2016 and the rise is about
        // 20.6 per unit of drop.
        const std::int64_t k = drop_steps(saturating_trunc(std::floor(t * kStepsPerSecond)));
        if (k < 0) {
            return {};
        }
        const float rise = static_cast<float>(k) * kDropPerStep * drop;
        p = offset + relative_velocity * t + Vec3{0.0f, 0.0f, rise};
        // The last pass keeps its time, since only p is used afterwards.
        if (pass < 3) {
            t = length(p) / speed;
        }
    }
    if (length_squared(p) <= 0.01f) {
        return {};
    }
    // An aim point out at infinity has no direction either.
    const float reach = length(p);
    if (!std::isfinite(reach)) {
        return {};
    }
    return p / reach;
}

bool bot_line_of_sight(const World& world, const Tank& tank, const Vec3& lead, const Vec3& offset,
                       const Vec3& relative_velocity, float speed, const BotTargetInfo& target) {
    // Both terms are in the tank's frame: the target's motion relative to the shooter, less the
    // shell's own velocity. The distance over this speed estimates the flight time, which stays 0
    // when nothing closes.
    const Vec3 closing = relative_velocity - lead * speed;
    float t = 0.0f;
    const float closing_squared = length_squared(closing);
    if (closing_squared > 0.0f) {
        const float q = length_squared(offset) / closing_squared;
        if (q > 0.0f) {
            t = std::sqrt(q);
        }
    }
    const Vec3 lead_world = rotate(tank.rotation, lead);
    const float rise = dot(lead_world, Vec3{0.0f, 0.0f, 1.0f}) * speed + tank.velocity.z;
    // A climbing shell peaks after rise / 10 seconds, matching the 5g² fall below; a level or
    // falling one is split at half its flight.
    const float top = rise > 0.0f ? 0.1f * rise : 0.5f * t;
    // If the shell arrives before its peak, half the climb time is used. A rise of 20 gives top =
    // 2, so a flight of 1.5 seconds bends at 1 and a flight of 3 bends at 2.
    const float g = t < top ? 0.5f * top : top;

    const Vec3 centre = bounds_centre(stepping_tank_box(world, tank));
    // The curved path is approximated by two straight legs that meet at this point on the arc.
    const Vec3 mid{centre.x + g * (lead_world.x * speed + tank.velocity.x),
                   centre.y + g * (lead_world.y * speed + tank.velocity.y),
                   centre.z + rise * g - 5.0f * (g * g)};

    bool tank_hit = false;
    const TraceHit first = trace_segment(world, centre, mid, true, tank.id, 0.0f);
    const bool first_blocked = segment_obstructed(world, tank, first, tank_hit);
    const TraceHit second = trace_segment(world, mid, target.box_centre, true, tank.id, 0.0f);
    const bool second_blocked = segment_obstructed(world, tank, second, tank_hit);
    if (first_blocked || second_blocked) {
        return false;
    }
    // A target of state 2 also needs a non-blocking tank hit on either leg.
    return target.state <= 1 || tank_hit;
}

BotAim bot_aim_step(World& world, Tank& tank, const BotAimGeometry& geometry) {
    Brain& brain = *tank.brain;
    const BotParams& bot = *brain.params;
    const TankParams& params = *tank.params;
    const ProjectileParams* weapon = tank.weapon.get();

    Vec3 lead;
    if (weapon) {
        lead = solve_bot_lead(geometry.offset, geometry.relative_velocity, weapon->velocity,
                              world.gravity * weapon->gravity_scale);
    }

    float yaw_goal = 0.0f;
    float pitch_goal = 0.0f;
    // The lead is either a unit vector or zero, so this separates the two. With zero, both goals
    // stay at 0.
    if (!(length_squared(lead) < 0.9f)) {
        // A nearly vertical lead has no dependable heading, so the yaw goal stays straight ahead.
        if (!(std::fabs(lead.z) > 0.99f)) {
            yaw_goal = platform::atan2(lead.x, lead.y);
        }
        // Positive pitch points down, hence the minus. The clamp keeps rounding from pushing asin
        // outside its domain.
        pitch_goal = -platform::asin(std::clamp(lead.z, -1.0f, 1.0f));
    }

    const bool lobbing = weapon && is_lobbed(*weapon);
    const bool has_lead = lead.x != 0.0f || lead.y != 0.0f || lead.z != 0.0f;
    if (lobbing && has_lead) {
        // The muzzle moves with the gun, so the pitch is solved twice: from
        // where the muzzle is now, then from where the first answer puts it.
        const Vec3& aim_point = geometry.target_point;
        const auto solve_from = [&](float pitch_value) {
            return lob_aim_from(tank, *weapon, tank.turret_yaw, pitch_value, aim_point, aim_point.z,
                                world.gravity);
        };
        const float first = solve_from(tank.gun_pitch);
        const float second = solve_from(first);
        // The solver's answer is in gun_pitch units, so it is converted to radians the same way as
        // the current pitch below. A value of 0.5 with range 20 and centre 5 is 5 degrees.
        pitch_goal = second * params.turret_pitch_range * kPi / 180.0f -
                     params.turret_pitch_center * kPi / 180.0f;
    }

    // Both walks advance on every call, weapon or not. Reordering or skipping them would change
    // the later draws from the shared rng.
    wander(brain.wander_yaw, world.rng);
    wander(brain.wander_pitch, world.rng);

    float error_scale = 1.0f;
    if (brain.mode == BotMode::Hunt) {
        float k1 = 1.0f;
        if (brain.style == BotStyle::Snipe) {
            // The error halves over 30 ticks of sniping, and again over 60 still ticks below. At
            // 15 and 60 the scale is 0.75 × 0.5 = 0.375. The min calls stop the unsigned
            // subtraction from wrapping.
            k1 = static_cast<float>(30u - std::min(brain.style_ticks, 30u)) / 60.0f + 0.5f;
        }
        const float k2 = static_cast<float>(60u - std::min(brain.still_ticks, 60u)) / 120.0f + 0.5f;
        error_scale = k1 * k2;
    }

    const float error = radians(bot.aim);
    const float yaw = params.turret_yaw_range * kPi / 180.0f * tank.turret_yaw;
    const float pitch = params.turret_pitch_range * kPi / 180.0f * tank.gun_pitch -
                        params.turret_pitch_center * kPi / 180.0f;
    const float speed = bot.aim_speed;
    // aim_speed is the fraction of the gap closed per step: 0.25 covers a quarter of it.
    const float new_yaw =
        (1.0f - speed) * yaw + speed * (yaw_goal + error_scale * error * brain.wander_yaw);
    const float new_pitch =
        (1.0f - speed) * pitch + speed * (pitch_goal + error_scale * error * brain.wander_pitch);
    brain.clear_shot = true;

    // The new angles are compared with the goals without the error, so a large wander can hold
    // fire. Pitch gets half the yaw tolerance.
    const float tolerance = radians(bot.trigger_happy);
    bool fire = false;
    if (std::fabs(new_yaw - yaw_goal) > tolerance) {
        fire = false;
    } else if (std::fabs(new_pitch - pitch_goal) > tolerance / 2.0f) {
        // A pitch the gun cannot reach is no shot at all.
        if (std::fabs(pitch_goal + radians(params.turret_pitch_center)) >
            radians(params.turret_pitch_range)) {
            // With range 20 and centre 5, a goal of 18 degrees needs 23 and is out of reach.
            brain.clear_shot = false;
        }
    } else if (geometry.can_fire && brain.clear_shot) {
        fire = true;
        if (brain.target && weapon && !lobbing) {
            if (brain.los_countdown > 0) {
                // After a check, 15 lined-up steps pass before the next one; steps off target
                // leave the count alone.
                brain.los_countdown -= 1;
            } else {
                brain.los_countdown = kSightInterval;
                const auto info = bot_target_info(world, brain.target->kind, brain.target->id);
                if (info &&
                    !bot_line_of_sight(world, tank, lead, geometry.offset,
                                       geometry.relative_velocity, weapon->velocity, *info)) {
                    brain.clear_shot = false;
                }
            }
        }
    }

    // The turns are differences in radians from the current angles; the tank itself is not turned
    // here.
    return {new_yaw - yaw, new_pitch - pitch, fire};
}

}  // namespace kr::game
