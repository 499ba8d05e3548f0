/*
 * Handles a tank's contact with map objects and flags. tank_zone_stage tests the tank's position
 * against each object's bounds in that object's own frame; a switched-on object touched while
 * tank.zone is empty is entered, which can start a pad's boost or report a power-up. tank.zone
 * then stays set until the tank is outside every zone, so one stay gives one entry.
 * tank_ball_stage compares the flags' boxes with the tank's widened world box and pushes or picks
 * up those it reaches. Both stages take their margin from the tank's contact radius.
 */
#include "game/tank_zones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/flags.h"
#include "game/map_objects.h"
#include "game/statics.h"
#include "platform/ascii.h"

namespace kr::game {

namespace {

constexpr std::uint8_t kModeOverride = 1;
constexpr std::uint8_t kModeOverrideDirection = 2;
// Caps a boost's state before it indexes state_names and velocities, so both need at least five
// entries.
constexpr std::uint64_t kLastStateIndex = 4;

// The 3 × 3 part of the transform applied to a direction.
Vec3 turn_into_world(const Transform& transform, const Vec3& v) {
    return transform[0] * v.x + transform[1] * v.y + transform[2] * v.z;
}

// The per-axis distance from a value to the span lo..hi, 0 inside it.
float distance_outside(float value, float lo, float hi) {
    if (value < lo) {
        return lo - value;
    }
    if (value > hi) {
        return value - hi;
    }
    return 0.0f;
}

// A boost started by a pad: spread over the last n of 2n counted steps; a
// running boost is not replaced.
void start_boost(Tank& tank, const Vec3& impulse) {
    if (tank.boost_ticks != 0) {
        return;
    }
    // At least 1, because the impulse is divided by it: a definition with 0 or fewer ticks would
    // otherwise divide by zero or turn the boost around.
    const std::int32_t n = std::max<std::int32_t>(1, tank.params->boost_ticks);
    tank.boost_velocity = impulse / static_cast<float>(n);
    // 2n stays within 32 bits for any definition.
    tank.boost_ticks = static_cast<std::int32_t>(std::min<std::int64_t>(
        2 * static_cast<std::int64_t>(n), std::numeric_limits<std::int32_t>::max()));
    tank.suspension_speed = {};
}

// Without authority only a pad's boost is started, and only with client_pads on; events, pad
// timers and switching power-ups off are left out. The zone is recorded in each case, so the entry
// is not repeated on the next step.
void enter_object(World& world, Tank& tank, MapObject& object) {
    Boost* boost = std::get_if<Boost>(&object.kind);
    if (world.authority) {
        if (boost) {
            const Vec3 impulse = pad_impulse(object, *boost, tank.velocity);
            start_boost(tank, impulse);
            const std::int32_t delay = boost_params_or_default(*boost).advance_delay_on_enter;
            // A delay of 0 leaves the timer as it is instead of making it due now.
            if (delay != 0) {
                boost->timer = world.clock_ms + delay;
            }
            world.events.push_back(PadUsed{object.id, tank.id, impulse});
        } else {
            const PowerUpParams& power_up = map_object_power_up(object);
            world.events.push_back(PowerUpEntered{power_up.name, object.id, tank.id});
            if (power_up.max_off_ms != 0) {
                switch_power_up_off(world, object, power_up);
            }
        }
    } else if (world.client_pads && boost) {
        start_boost(tank, pad_impulse(object, *boost, tank.velocity));
    }
    tank.zone = object.id;
}

}  // namespace

float tank_contact_radius(const TankParams& params) {
    return params.box_figures.contact_radius;
}

ZoneFrame object_zone_frame(const MapObject& object) {
    const Vec3& c0 = object.transform[0];
    const Vec3& c1 = object.transform[1];
    const Vec3& c2 = object.transform[2];
    // The inverse's rows are the cofactor columns over the determinant.
    ZoneFrame frame;
    // For a transform that scales by 2, r0 is (4, 0, 0) and det is 8, so a world offset of 2 along
    // x gives 2 * 4 / 8 = 1 in the object's units.
    frame.r0 = cross(c1, c2);
    frame.r1 = cross(c2, c0);
    frame.r2 = cross(c0, c1);
    frame.det = dot(c0, frame.r0);
    // A flattened transform has determinant 0 and no inverse; its zone then contains no point, and
    // the division by det is not reached.
    frame.usable = std::isfinite(frame.det) && frame.det != 0.0f;
    return frame;
}

namespace {

// The zone test itself, where the zone stage can take it in line.
bool inside_zone(const ZoneFrame& frame, const MapObject& object, const Vec3& point, float radius) {
    if (!frame.usable) {
        return false;
    }
    const float det = frame.det;
    const Vec3 offset = point - object.transform[3];
    const Vec3& lo = object.shape.bounds_min;
    const Vec3& hi = object.shape.bounds_max;
    // The sum dx² + dy² + dz² is taken axis by axis. Squares are never
    // negative and a rounded sum never falls below an addend, so once a
    // partial sum is not below the radius (or is not a number) neither is
    // the whole, and the other axes need not be taken.
    const float dx = distance_outside(dot(frame.r0, offset) / det, lo.x, hi.x);
    const float sum_x = dx * dx;
    if (!(sum_x < radius)) {
        return false;
    }
    const float dy = distance_outside(dot(frame.r1, offset) / det, lo.y, hi.y);
    const float sum_xy = sum_x + dy * dy;
    if (!(sum_xy < radius)) {
        return false;
    }
    const float dz = distance_outside(dot(frame.r2, offset) / det, lo.z, hi.z);
    return sum_xy + dz * dz < radius;
}

}  // namespace

bool inside_object_zone(const ZoneFrame& frame, const MapObject& object, const Vec3& point,
                        float radius) {
    return inside_zone(frame, object, point, radius);
}

bool inside_object_zone(const MapObject& object, const Vec3& point, float radius) {
    return inside_object_zone(object_zone_frame(object), object, point, radius);
}

// Tries three sources in order: the direction stored for the sequence named by the boost's current
// state, the shape's general direction, and the pad's own third axis. The first two are in the
// pad's frame and still have to be turned; the third is already in world space.
Vec3 pad_launch_direction(const MapObject& pad) {
    std::optional<Vec3> local;
    if (const Boost* boost = std::get_if<Boost>(&pad.kind)) {
        const std::string& state_name =
            boost_params_or_default(*boost).state_names[std::min(boost->state, kLastStateIndex)];
        if (!state_name.empty()) {
            for (const auto& [sequence, transform] : pad.shape.direction_by_sequence) {
                if (equals_ignore_ascii_case(sequence, state_name)) {
                    local = mat4_column(transform, 2);
                    break;
                }
            }
        }
    }
    if (!local && pad.shape.direction) {
        local = mat4_column(*pad.shape.direction, 2);
    }
    if (!local) {
        return pad.transform[2];
    }
    return turn_into_world(pad.transform, *local);
}

Vec3 pad_impulse(const MapObject& pad, const Boost& boost, const Vec3& tank_velocity) {
    const BoostParams& params = boost_params_or_default(boost);
    const float speed = params.velocities[std::min(boost.state, kLastStateIndex)];
    const Vec3 dir = pad_launch_direction(pad);
    const Vec3 p = dir * speed;
    // Take a unit direction, a pad speed of 20 and a tank moving at 5 along it. Both override
    // modes give an impulse of 15, for a final 20; the first also cancels sideways motion, while
    // the second keeps it. The default adds the full 20, for 25.
    switch (params.velocity_mode) {
        case kModeOverride:
            return p - tank_velocity;
        case kModeOverrideDirection:
            return p - dir * dot(dir, tank_velocity);
        default:
            return p;
    }
}

void tank_zone_stage(World& world, Tank& tank) {
    const std::optional<EntityId> zone_at_start = tank.zone;
    const float radius = tank_contact_radius(*tank.params);
    bool inside_any = false;
    const std::vector<ZoneFrame>& frames = world.tank_index.zones;
    // The prepared frames match map_objects by index, so they are used only while the index covers
    // the list; otherwise each frame is worked out afresh.
    const bool framed = index_covers_map_objects(world);
    for (std::size_t i = 0; i < world.map_objects.size(); ++i) {
        MapObject& object = world.map_objects[i];
        const bool inside = framed ? inside_zone(frames[i], object, tank.position, radius)
                                   : inside_object_zone(object, tank.position, radius);
        if (!inside) {
            continue;
        }
        inside_any = true;
        // Where zones overlap, the first switched-on object in list order wins. Driving from one
        // zone straight into an overlapping one does not enter the second, because tank.zone is
        // still set; a switched-off object also counts as being inside.
        if (object.on && !tank.zone) {
            enter_object(world, tank, object);
        }
    }
    if (inside_any) {
        // Staying inside some zone reports nothing, also when the zone
        // entered has since been switched off.
        return;
    }
    tank.zone.reset();
    if (!zone_at_start || !world.authority) {
        return;
    }
    // The object may no longer be found, and leaving a pad reports nothing.
    const MapObject* left = find_map_object(world, *zone_at_start);
    if (left && !std::holds_alternative<Boost>(left->kind)) {
        world.events.push_back(PowerUpLeft{map_object_power_up(*left).name, left->id, tank.id});
    }
}

void tank_ball_stage(World& world, Tank& tank) {
    // Without flags there is nothing the reach could touch.
    if (world.flags.empty()) {
        return;
    }
    const float radius = tank_contact_radius(*tank.params);
    Bounds reach = tank_world_box(tank);
    reach.min = reach.min - Vec3{radius, radius, radius};
    reach.max = reach.max + Vec3{radius, radius, radius};
    for (std::size_t i = 0; i < world.flags.size(); ++i) {
        FlagState& flag = world.flags[i];
        const FlagParams& params = flag_params_or_default(flag);
        const Bounds box{flag.position + params.bounds.min, flag.position + params.bounds.max};
        if (!bounds_overlap(box, reach)) {
            continue;
        }
        // The tank that last carried a flag passes through it without effect. Contact by another
        // live tank clears last_carrier below, and after that the former carrier can push or take
        // it again.
        if (flag.carried || flag.last_carrier == tank.id || tank.destroyed) {
            continue;
        }
        flag.last_carrier.reset();
        if (params.no_pickup || tank.carried_flag) {
            Vec3 d = flag.position - tank.position;
            // Within 1 cm the offset keeps its tiny length instead of being normalised, so the
            // push almost vanishes.
            if (length_squared(d) > 0.0001f) {
                d = normalised_or(d, d);
            }
            // A tank driving at 10 straight toward the flag along x gives k = 15: the flag gains
            // 15 in x and 1.5 upward. The gain is added in every step of contact.
            const float k = dot(d, tank.velocity * 1.5f);
            const float push_x = d.x * k;
            const float push_y = d.y * k;
            flag.velocity.x += push_x;
            flag.velocity.y += push_y;
            flag.velocity.z += 0.1f * (std::fabs(push_x) + std::fabs(push_y));
            flag.at_rest = false;
        } else if (world.authority) {
            pick_up_flag(world, i, tank);
        }
    }
}

}  // namespace kr::game
