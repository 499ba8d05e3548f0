/*
 * Runs the map's power-ups, boost pads and volcanoes from parameter records and times on the world
 * clock. The three typed creators build a kind and hand it to add_map_object, which takes the id,
 * adds a collider when the shape has a mesh and may start the object switched off. From then on
 * step_map_object turns an object back on once its time has passed, then advances its pad or
 * volcano. Random choices draw from world.rng, so the number and order of draws are part of the
 * result: moving one changes what follows. Changes are reported through world.events.
 */
#include "game/map_objects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "game/random.h"
#include "game/saturating.h"
#include "game/statics.h"
#include "platform/ascii.h"

namespace kr::game {

namespace {

// Below this the double-precision draw rounds to a 32-bit float under 0.5:
// the arc choice compares before rounding so that it agrees with the draw
// the rest of the step sees.
constexpr double kLowArcBelow = 0.5 - 0x1p-26;

// clock + low + u × (high − low), u a fresh draw of the world generator.
std::int64_t random_time_after(World& world, std::int32_t low, std::int32_t high) {
    const double u = random_unit(world.rng);
    // Both ends are widened before the subtraction, so a span beyond the 32-bit range does not
    // overflow. With clock 1000, low 500, high 1500 and u = 0.25 the result is 1750.
    const double span = static_cast<double>(high) - static_cast<double>(low);
    return saturating_trunc(static_cast<double>(world.clock_ms) + static_cast<double>(low) +
                            u * span);
}

// The fallback for objects without a record. It is a function-local static because callers keep
// the reference beyond the call.
const PowerUpParams& no_power_up_params() {
    static const PowerUpParams params;
    return params;
}

const VolcanoParams& no_volcano_params() {
    static const VolcanoParams params;
    return params;
}

void step_boost(World& world, const MapObject& object, Boost& pad) {
    // The comparison is strict: a timer of 5000 fires on the first step whose clock is above 5000.
    // A pad that is switched off keeps its state and its timer.
    if (!object.on || !pad.timer || !(world.clock_ms > *pad.timer)) {
        return;
    }
    const BoostParams& params = boost_params_or_default(pad);
    // The clamp keeps the modulus nonzero and the state within the five duration slots. With three
    // states the pad runs 0, 1, 2, 0.
    const auto count = static_cast<std::uint64_t>(std::clamp(params.num_states, 1, 5));
    const std::uint64_t next = (pad.state + 1) % count;
    // A pad with one state comes back to itself; it returns here without a draw or an event, and
    // its timer stays as it was.
    if (next == pad.state) {
        return;
    }
    pad.state = next;
    const std::size_t slot = static_cast<std::size_t>(std::min<std::uint64_t>(next, 4));
    // A minimum duration of 0 makes the state a resting one: without a timer the check at the top
    // returns on later steps until a timer is set again.
    if (params.min_durations[slot] == 0) {
        pad.timer.reset();
    } else {
        pad.timer =
            random_time_after(world, params.min_durations[slot], params.max_durations[slot]);
    }
    world.events.push_back(PadStateChanged{params.state_names[slot], next, object.id});
}

Vec3 volcano_launch_origin(const MapObject& object) {
    const MapObjectShapeInfo& shape = object.shape;
    if (shape.has_muzzle_node) {
        return transform_point(object.transform, shape.muzzle_node_position);
    }
    // Without a muzzle node rocks leave from the centre of the bounding box's top face, in object
    // space; for the default shape that is (0, 0, 2).
    const Vec3 top{(shape.bounds_min.x + shape.bounds_max.x) / 2.0f,
                   (shape.bounds_min.y + shape.bounds_max.y) / 2.0f, shape.bounds_max.z};
    return transform_point(object.transform, top);
}

// One step of a running eruption: one or two rocks, each at a random point
// of a target zone grown by the focused zone's radius.
void erupt(World& world, const MapObject& object, Volcano& volcano) {
    const VolcanoParams& params = volcano.params ? *volcano.params : no_volcano_params();
    const std::uint32_t state = world_random_step(world.rng);
    // Bit 16 of the stepped state decides: set gives one rock, clear gives two. The cap by
    // rocks_left lets an eruption of three end as 2 + 1 and come to exactly 0.
    const std::int32_t k = std::min<std::int32_t>(2 - static_cast<std::int32_t>((state >> 16) & 1u),
                                                  volcano.rocks_left);
    const Vec3 origin = volcano_launch_origin(object);
    // The rocks are counted off before any is launched, so the eruption still ends when there is
    // no projectile or no zone can be found.
    volcano.rocks_left -= k;

    if (params.projectile) {
        // The focus can pass 4 when num_zones is above 5, hence the cap before it indexes the
        // zones.
        const std::size_t focus_slot =
            static_cast<std::size_t>(std::min<std::uint64_t>(volcano.focus, 4));
        const float radius = params.zones[focus_slot].radius;
        std::uint32_t spawned = 0;
        for (std::int32_t i = 0; i < k; ++i) {
            const std::optional<std::size_t> zone = pick_volcano_target(volcano, world.rng);
            if (!zone) {
                break;
            }
            // The name is lowered for the lookup, so the keys of named_boxes have to be lower case
            // to match.
            const auto found = world.named_boxes.find(to_ascii_lower(params.zones[*zone].name));
            if (found == world.named_boxes.end()) {
                break;
            }
            const Vec3 low = found->second.min - Vec3{radius, radius, radius};
            const Vec3 high = found->second.max + Vec3{radius, radius, radius};
            // Three separate statements fix the draw order as x, y, z; as arguments of a single
            // call their order would be unspecified.
            const float u1 = random_unit(world.rng);
            const float u2 = random_unit(world.rng);
            const float u3 = random_unit(world.rng);
            const Vec3 target{low.x + u1 * (high.x - low.x), low.y + u2 * (high.y - low.y),
                              low.z + u3 * (high.z - low.z)};
            const Vec3 velocity = rock_launch_velocity(world, *params.projectile, origin, target);
            spawn_projectile(world, params.projectile, origin, velocity, std::nullopt, 1.0f);
            ++spawned;
        }
        // The event carries the rocks really launched, which is less than k when the loop broke
        // off, and may be 0.
        world.events.push_back(VolcanoErupted{object.id, spawned});
    }

    // The last rock moves the focus on to the next zone, wrapping after num_zones, and only then
    // is the next attack timed. The max with 1 avoids a modulo by zero.
    if (volcano.rocks_left == 0) {
        volcano.focus =
            (volcano.focus + 1) % static_cast<std::uint64_t>(std::max(params.num_zones, 1));
        volcano.next_attack_ms = world.clock_ms + random_int(world.rng, params.min_attack_delay,
                                                             params.max_attack_delay);
    }
}

void step_volcano(World& world, const MapObject& object, Volcano& volcano) {
    // An eruption under way is finished even if the object has been switched off; object.on is
    // asked only before a new one starts.
    if (volcano.rocks_left != 0) {
        erupt(world, object, volcano);
        return;
    }
    if (object.on && world.clock_ms > volcano.next_attack_ms) {
        const VolcanoParams& params = volcano.params ? *volcano.params : no_volcano_params();
        // Only the count is set here; the first rocks fly on the next step.
        volcano.rocks_left =
            random_int(world.rng, params.min_attack_rocks, params.max_attack_rocks);
    }
}

}  // namespace

MapObjectShapeInfo default_map_object_shape() {
    MapObjectShapeInfo shape;
    shape.bounds_min = {-1.0f, -1.0f, 0.0f};
    shape.bounds_max = {1.0f, 1.0f, 2.0f};
    shape.half_bounds_min = shape.bounds_min;
    shape.half_bounds_max = shape.bounds_max;
    return shape;
}

const BoostParams& boost_params_or_default(const Boost& pad) {
    static const BoostParams defaults;
    return pad.params ? *pad.params : defaults;
}

const PowerUpParams& map_object_power_up(const MapObject& object) {
    if (const auto* power_up = std::get_if<PowerUp>(&object.kind)) {
        return power_up->params ? *power_up->params : no_power_up_params();
    }
    if (const auto* pad = std::get_if<Boost>(&object.kind)) {
        return pad->params ? pad->params->power_up : no_power_up_params();
    }
    // The last kind is taken without a test, so a new kind in the variant needs its own branch
    // above or std::get throws std::bad_variant_access.
    const auto& volcano = std::get<Volcano>(object.kind);
    return volcano.params ? volcano.params->power_up : no_power_up_params();
}

EntityId add_map_object(World& world, std::string_view name, const Transform& transform,
                        MapObjectShapeInfo shape, MapObjectKind kind) {
    const EntityId id = take_entity_id(world);
    // The collider is built while shape still holds the mesh, because the shape is moved into the
    // object below. It carries the object's id as its owner.
    if (shape.collision_mesh) {
        StaticCollider collider = build_static_collider(shape.collision_mesh, transform);
        collider.owner = id;
        world.statics.push_back(std::move(collider));
    }

    MapObject object;
    object.shape = std::move(shape);
    object.transform = transform;
    object.kind = std::move(kind);
    object.name = std::string(name);
    object.id = id;

    const PowerUpParams& power_up = map_object_power_up(object);
    // Only the authority draws an off time. Elsewhere the object keeps its default switch state
    // and the generator is left alone.
    if (world.authority && power_up.max_off_ms != 0 && !power_up.starts_on) {
        switch_power_up_off(world, object, power_up);
    }
    world.map_objects.push_back(std::move(object));
    return id;
}

void switch_power_up_off(World& world, MapObject& object, const PowerUpParams& power_up) {
    object.on_at_ms = random_time_after(world, power_up.min_off_ms, power_up.max_off_ms);
    object.on = false;
    world.events.push_back(PowerUpSwitched{object.id, false});
}

EntityId add_power_up(World& world, std::string_view name, SharedPowerUpParams params,
                      const Transform& transform, MapObjectShapeInfo shape) {
    return add_map_object(world, name, transform, std::move(shape), PowerUp{std::move(params)});
}

EntityId add_boost_pad(World& world, std::string_view name, SharedBoostParams params,
                       const Transform& transform, MapObjectShapeInfo shape) {
    Boost pad;
    // The first state's timer is drawn before add_map_object can draw an off time. A null record
    // or a zero minimum leaves the timer unset, and the pad then does not cycle.
    if (params && params->min_durations[0] != 0) {
        pad.timer = random_time_after(world, params->min_durations[0], params->max_durations[0]);
    }
    pad.params = std::move(params);
    return add_map_object(world, name, transform, std::move(shape), std::move(pad));
}

EntityId add_volcano(World& world, std::string_view name, SharedVolcanoParams params,
                     const Transform& transform, MapObjectShapeInfo shape) {
    Volcano volcano;
    const VolcanoParams& values = params ? *params : no_volcano_params();
    volcano.next_attack_ms =
        world.clock_ms + random_int(world.rng, values.min_attack_delay, values.max_attack_delay);
    volcano.params = std::move(params);
    return add_map_object(world, name, transform, std::move(shape), std::move(volcano));
}

bool play_object_thread(World& world, EntityId id, std::uint32_t thread, float value,
                        bool restart) {
    MapObject* object = find_map_object(world, id);
    if (!object || thread > 3) {
        return false;
    }
    const std::string& sequence = map_object_power_up(*object).sequence_names[thread];
    if (sequence.empty()) {
        return false;
    }
    // Playing the same thread again without restart changes only its value and keeps its start
    // time, so the animation runs on. Either way an event is sent.
    if (!restart && object->thread && object->thread->index == thread) {
        object->thread->value = value;
    } else {
        object->thread = ObjectThread{sequence, world.clock_ms, thread, value};
    }
    world.events.push_back(UserThreadPlayed{id, thread, value});
    return true;
}

void step_map_object(World& world, std::size_t index) {
    if (index >= world.map_objects.size()) {
        return;
    }
    MapObject& object = world.map_objects[index];
    // The switch comes before the kind's own step, so a pad that turns on now can also change
    // state in this step.
    if (!object.on && object.on_at_ms < world.clock_ms) {
        object.on = true;
        world.events.push_back(PowerUpSwitched{object.id, true});
    }
    if (auto* pad = std::get_if<Boost>(&object.kind)) {
        step_boost(world, object, *pad);
    } else if (auto* volcano = std::get_if<Volcano>(&object.kind)) {
        step_volcano(world, object, *volcano);
    }
}

std::optional<std::size_t> pick_volcano_target(const Volcano& volcano, std::uint32_t& rng) {
    // This return and the one for a total of 0 or less come before the draw, so the generator does
    // not move.
    if (!volcano.params || volcano.params->num_zones <= 0) {
        return std::nullopt;
    }
    const VolcanoParams& params = *volcano.params;
    const std::size_t zones = std::min<std::size_t>(static_cast<std::size_t>(params.num_zones), 5);
    // Wide enough that five weights near the 32-bit limit neither wrap nor
    // turn the total negative.
    std::array<std::int64_t, 5> weights{};
    std::int64_t total = 0;
    for (std::size_t i = 0; i < zones; ++i) {
        weights[i] = i == volcano.focus ? params.zones[i].focus_weight : params.zones[i].weight;
        total += weights[i];
    }
    if (total <= 0) {
        return std::nullopt;
    }
    std::uint32_t x = world_random_output(rng);
    if (total < 65536) {
        x >>= 16;
    }
    // The modulus is total + 1, so r may equal total and then no zone is picked. Weights 3 and 1
    // give r in 0..4: 0 to 2 pick the first zone, 3 the second, 4 none.
    auto r = static_cast<std::int64_t>(static_cast<std::uint64_t>(x) %
                                       (static_cast<std::uint64_t>(total) + 1u));
    for (std::size_t i = 0; i < zones; ++i) {
        if (r < weights[i]) {
            return i;
        }
        r -= weights[i];
    }
    return std::nullopt;
}

Vec3 rock_launch_velocity(World& world, const ProjectileParams& rock, const Vec3& origin,
                          const Vec3& target) {
    const float s = rock.velocity;
    const Vec3 d = target - origin;
    // A target nearer than about 3.16 units gets a straight shot up or down at full speed instead
    // of an arc.
    if (length_squared(d) < 10.0f) {
        return {0.0f, 0.0f, d.z > 0.0f ? s : -s};
    }
    const float h2 = d.x * d.x + d.y * d.y;
    const float g = 10.0f * world.gravity * rock.gravity_scale;
    const float q = g / (s * s);
    // The launch slopes that hit the target solve a quadratic, and this is its discriminant. With
    // s = 20, g = 20 and a level target 10 away, q = 0.05 and disc = 1 - 0.05 × 5 = 0.75; t is
    // then 1.866 or 0.134, a launch at 75 or 15 degrees.
    const float disc = 1.0f - q * (q * h2 + 2.0f * d.z);
    // A rock without speed or a target that is not a number gives a
    // discriminant that is not a number: no arc reaches it either.
    if (!(disc >= 0.000001f)) {
        return {0.0f, 0.0f, s};
    }
    const float w = std::sqrt(disc);
    float t = 1.0f + w;
    // With w at 1 or more the low arc would have no upward part, so the high one is taken. The
    // short circuit also skips the draw, which therefore happens only where there is a choice.
    if (w < 1.0f && random_unit_f64(world.rng) < kLowArcBelow) {
        t = 1.0f - w;
    }
    // Without gravity (q = 0) the arc is straight up, the limit of the high
    // arc as gravity vanishes.
    return s * normalised_or(Vec3{d.x, d.y, t / q}, Vec3{0.0f, 0.0f, 1.0f});
}

}  // namespace kr::game
