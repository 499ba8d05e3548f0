/*
 * Moves flags between being carried, loose in flight and at rest. step_flag advances one flag: a
 * carried flag is pinned to its carrier, while a loose one goes through fly_flag, which applies
 * the terrain and then the static meshes until the flag settles and may later be kicked. Carrying
 * is recorded on both sides, as carried and carrier on the flag and carried_flag on the tank, so a
 * pickup or drop has to update both. Pickups, drops and flags out of bounds are queued in
 * world.events.
 */
#include "game/flags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/random.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/tank_move.h"
#include "game/terrain.h"

namespace kr::game {

namespace {

// Steps a lost flag stays barred to the tank that lost it.
constexpr std::uint32_t kPickupBlockSteps = 30;
// A flag beyond this distance from the origin on x or y is kicked back
// towards it.
constexpr float kKickHomeRange = 150.0f;
// Slower than √0.1 m/s on the ground: the flag lies still.
constexpr float kRestSpeedSquared = 0.1f;

// Null when no tank has the id, so a flag can still be released or taken after its carrier has
// left the list.
Tank* first_tank_with_id(World& world, EntityId id) {
    for (Tank& tank : world.tanks) {
        if (tank.id == id) {
            return &tank;
        }
    }
    return nullptr;
}

Vec3 vec_min(const Vec3& a, const Vec3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vec3 vec_max(const Vec3& a, const Vec3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Bounds triangle_bounds(const Triangle& t) {
    return {vec_min(vec_min(t[0], t[1]), t[2]), vec_max(vec_max(t[0], t[1]), t[2])};
}

// Where a carried flag rides: the tank's flag mount turned with its turret,
// or 2 m up without one.
Vec3 flag_mount_offset(const Tank& tank) {
    if (tank.params && tank.params->layout.scrum_node) {
        const TankParams& params = *tank.params;
        // The offset is in the tank's own frame; the fourth column holds the node's translation,
        // and its rotation is not used.
        const Mat4 mount = node_world_transform(params.layout, *params.layout.scrum_node,
                                                tank.turret_yaw, tank.gun_pitch, params);
        return mat4_column(mount, 3);
    }
    return {0.0f, 0.0f, 2.0f};
}

// The pointer refers into the world's collider triangles, so a contact is good only while the
// statics stay unchanged.
struct MeshContact {
    const Triangle* triangle = nullptr;
    Vec3 normal;
};

// The triangles the flag's swept box may reach, with their normals.
std::vector<MeshContact> mesh_candidates(const World& world, const Bounds& swept) {
    std::vector<MeshContact> found;
    visit_statics_in_box(world, swept, [&](std::size_t index) {
        const StaticCollider& collider = world.statics[index];
        if (!collider_in_play(world, collider)) {
            return;
        }
        const std::size_t count = collider_triangle_count(collider);
        for (std::size_t i = 0; i < count; ++i) {
            // The visit selects whole colliders; this test thins them to single triangles, because
            // each probe of the step runs through the full list.
            if (bounds_overlap(triangle_bounds(collider.triangles[i]), swept)) {
                found.push_back({&collider.triangles[i], collider.normals[i]});
            }
        }
    });
    return found;
}

// The triangle the flag's box, centred there, runs into: among those it
// overlaps whose normal faces the motion, the one facing it most squarely.
std::optional<Vec3> probe_contact(const std::vector<MeshContact>& candidates, const Vec3& centre,
                                  const Vec3& half, const Vec3& direction) {
    std::optional<Vec3> best;
    float best_facing = 0.0f;
    for (const MeshContact& candidate : candidates) {
        // Negative when the motion runs into the triangle's front. Falling straight down gives −1
        // for a level floor and about −0.71 for a 45° slope, so the floor wins; a vertical wall
        // gives 0 and is passed over. A zero direction therefore meets nothing.
        const float facing = dot(candidate.normal, direction);
        if (!(facing < 0.0f) || (best && !(facing < best_facing))) {
            continue;
        }
        const Triangle& t = *candidate.triangle;
        // The box is tested as centred on the origin, so the triangle is shifted by the centre
        // instead.
        const Triangle local{t[0] - centre, t[1] - centre, t[2] - centre};
        if (box_triangle_overlap(half, local)) {
            best = candidate.normal;
            best_facing = facing;
        }
    }
    return best;
}

// The static-mesh response of one flight step from `old` to the flag's
// present position: the flag is put back to the last free eighth of the step
// and bounced off the triangle it met there.
void collide_with_meshes(World& world, FlagState& flag, const FlagParams& params, const Vec3& old) {
    const Vec3 end = flag.position;
    // The flag's bounds are relative to its position. Falling from z = 1.0 to 0.7 with a box from
    // 0 to 1 sweeps z from 0.7 to 2.0.
    const Bounds swept{vec_min(old, end) + params.bounds.min,
                       vec_max(old, end) + params.bounds.max};
    const std::vector<MeshContact> candidates = mesh_candidates(world, swept);
    if (candidates.empty()) {
        return;
    }
    const Vec3 direction = normalised_or_zero(flag.velocity);
    // The box need not be centred on the flag's position: one from z = 0 to 1 has its centre 0.5
    // above it.
    const Vec3 centre_offset = (params.bounds.min + params.bounds.max) / 2.0f;
    const Vec3 half = (params.bounds.max - params.bounds.min) / 2.0f;
    const Vec3 step = end - old;
    const auto at = [&](int eighths) { return old + step * (static_cast<float>(eighths) / 8.0f); };

    std::array<std::optional<Vec3>, 9> contacts{};
    int s = 8;
    // A binary search over the eighths, with the end of the step probed first. A hit clears the
    // stride's bit from s, a miss keeps it. If eighths 6 to 8 are blocked, the probes are 8 (hit),
    // 4 (free), 6 (hit) and 5 (free), leaving s = 5.
    for (int stride = 8; stride > 0; stride /= 2) {
        if (stride != 8) {
            s += stride;
        }
        contacts[static_cast<std::size_t>(s)] =
            probe_contact(candidates, at(s) + centre_offset, half, direction);
        if (contacts[static_cast<std::size_t>(s)]) {
            s &= ~stride;
        } else if (s == 8) {
            return;
        }
    }
    // The search ends with s + 1 as the lowest eighth found blocked, so its normal is the one to
    // bounce off. The start is not probed: s = 0 puts the flag back at old.
    if (const auto& m = contacts[static_cast<std::size_t>(s + 1)]) {
        flag.position = at(s);
        // Removes the speed into the surface and returns bounce_static of it. With 0.5, a flag
        // meeting a level floor at −4 m/s leaves it at +2; the speed along the surface is kept.
        flag.velocity =
            flag.velocity - *m * ((1.0f + params.bounce_static) * dot(flag.velocity, *m));
    }
}

bool flag_is_inside(const World& world, const Vec3& position) {
    if (world.mission_area) {
        const AreaRect& area = *world.mission_area;
        const float x = position.x - area.x;
        const float y = position.y - area.y;
        // A margin of 5 m surrounds the area: with area.x = −50 and width 100, x passes between
        // −55 and 55, ends excluded. The negated form makes a NaN coordinate count as outside.
        if (!(x > -5.0f && x < area.width + 5.0f && y > -5.0f && y < area.height + 5.0f)) {
            return false;
        }
    }
    return position.z > world.floor_z;
}

void kick_flag(World& world, FlagState& flag, const FlagParams& params) {
    Vec3 direction =
        random_cone_direction(world.kick_rng, {0.0f, 0.0f, 1.0f}, 0.0f, 45.0f, 0.0f, 360.0f);
    if (std::fabs(flag.position.x) > kKickHomeRange ||
        std::fabs(flag.position.y) > kKickHomeRange) {
        // Both axes are turned homewards once either is out of range, with their sizes kept: at
        // (160, −20) the kick goes towards −x and +y.
        direction.x = std::copysign(std::fabs(direction.x), -flag.position.x);
        direction.y = std::copysign(std::fabs(direction.y), -flag.position.y);
    }
    flag.velocity = flag.velocity + direction * params.unstuck_boost;
    flag.at_rest = false;
}

// One 32 ms flight: gravity, the terrain's bounce and friction, the static
// meshes. True when the flag touched the ground.
bool fly_flag(World& world, FlagState& flag, const FlagParams& params) {
    const Vec3 old = flag.position;
    // The velocity is updated before the position, so this step's gravity already counts in its
    // movement.
    flag.velocity.z = flag.velocity.z + -10.0f * world.gravity * kStepSeconds;
    flag.position = flag.position + flag.velocity * kStepSeconds;

    bool touched = false;
    if (world.terrain) {
        const TerrainSample ground =
            terrain_height_normal(*world.terrain, flag.position.x, flag.position.y);
        if (ground.height >= flag.position.z) {
            flag.position.z = ground.height;
            const Vec3 n = normalised_or_zero(ground.normal);
            const float vn = dot(flag.velocity, n);
            // Friction scales the speed along the ground and the bounce reverses the speed into
            // it. On level ground with friction 0.25 and bounce 0.5, (4, 0, −2) becomes (3, 0, 1).
            flag.velocity = (flag.velocity - n * vn) * (1.0f - params.friction_terrain) -
                            n * (vn * params.bounce_terrain);
            touched = true;
        }
    }

    // Runs after the terrain, so the sweep ends at the height the ground allows and uses the
    // velocity after the bounce.
    collide_with_meshes(world, flag, params, old);

    // Ground contact is required as well as low speed; otherwise a flag at the top of its arc
    // would freeze in the air.
    if (touched && length_squared(flag.velocity) < kRestSpeedSquared) {
        flag.velocity = {};
        flag.at_rest = true;
        flag.rest_ticks = 0;
    }
    return touched;
}

}  // namespace

// The reference lasts as long as the flag's own record, or for the whole program when it is the
// shared defaults.
const FlagParams& flag_params_or_default(const FlagState& flag) {
    static const FlagParams defaults;
    return flag.params ? *flag.params : defaults;
}

EntityId add_flag(World& world, SharedFlagParams params, const Vec3& position) {
    FlagState flag;
    flag.params = std::move(params);
    flag.id = take_entity_id(world);
    flag.position = position;
    world.flags.push_back(std::move(flag));
    // Read from the stored flag, since the local one has been moved from.
    return world.flags.back().id;
}

// An unknown id changes nothing. A loose flag starts falling from the new place; a carried one
// returns to its carrier's mount at its next step.
void place_flag(World& world, EntityId id, const Vec3& position) {
    if (FlagState* flag = find_flag(world, id)) {
        flag->position = position;
        flag->velocity = {};
        flag->at_rest = false;
    }
}

void set_flag_owner(World& world, EntityId id, std::optional<EntityId> owner) {
    if (FlagState* flag = find_flag(world, id)) {
        flag->owner = owner;
    }
}

void drop_carried_flag(World& world, EntityId flag) {
    FlagState* state = find_flag(world, flag);
    if (!state || !state->carried) {
        return;
    }
    const EntityId carrier = state->carrier;
    if (Tank* tank = first_tank_with_id(world, carrier)) {
        tank->carried_flag.reset();
    }
    release_flag_state(*state, carrier);
    world.events.push_back(FlagDropped{carrier, flag});
}

void release_flag(World& world, EntityId flag, EntityId tank) {
    if (FlagState* state = find_flag(world, flag)) {
        release_flag_state(*state, tank);
    }
    world.events.push_back(FlagDropped{tank, flag});
}

void drop_tank_flag(World& world, Tank& tank) {
    if (!tank.carried_flag) {
        return;
    }
    // Copied out first, because the reset destroys the id.
    const EntityId flag = *tank.carried_flag;
    tank.carried_flag.reset();
    release_flag(world, flag, tank.id);
}

// The velocity is left alone, so a dropped flag flies on with what its carrier last gave it. The
// carrier field also keeps its value and means something only while carried is set.
void release_flag_state(FlagState& flag, EntityId tank) {
    flag.carried = false;
    flag.at_rest = false;
    flag.last_carrier = tank;
    flag.pickup_block = kPickupBlockSteps;
}

void pick_up_flag(World& world, std::size_t flag_index, Tank& tank) {
    if (flag_index >= world.flags.size()) {
        return;
    }
    FlagState& flag = world.flags[flag_index];
    // A flag taken from another tank bars that tank, which must be noted before carrier is
    // overwritten. The same tank picking up again skips this but still queues the event.
    if (flag.carried && flag.carrier != tank.id) {
        if (Tank* old = first_tank_with_id(world, flag.carrier)) {
            old->carried_flag.reset();
        }
        flag.last_carrier = flag.carrier;
        flag.pickup_block = kPickupBlockSteps;
    }
    flag.carried = true;
    flag.carrier = tank.id;
    tank.carried_flag = flag.id;
    world.events.push_back(FlagPickedUp{flag.id, tank.id});
}

void step_flag(World& world, std::size_t index) {
    if (index >= world.flags.size()) {
        return;
    }
    FlagState& flag = world.flags[index];

    if (flag.carried) {
        const Tank* carrier = find_tank(world, flag.carrier);
        if (carrier) {
            const Vec3 offset = flag_mount_offset(*carrier);
            flag.position = carrier->position + carrier->rotation[0] * offset.x +
                            carrier->rotation[1] * offset.y + carrier->rotation[2] * offset.z;
            flag.velocity = carrier->velocity;
            flag.at_rest = false;
            return;
        }
        // The carrier is gone: the flag comes loose and goes on to fall within this same step.
        flag.carried = false;
    }

    // A replicated flag still follows its carrier above, but its countdown, flight and events are
    // not run here.
    if (flag.replicated) {
        return;
    }
    const FlagParams& params = flag_params_or_default(flag);

    if (flag.pickup_block > 0) {
        --flag.pickup_block;
    }
    // The bar ends with the countdown, after 30 loose steps, or sooner at the first touch of the
    // ground below. Steps spent carried do not count.
    if (flag.pickup_block == 0) {
        flag.last_carrier.reset();
    }

    bool touched = false;
    if (flag.at_rest) {
        ++flag.rest_ticks;
        // Widened to 64 bits before multiplying, so a long rest cannot overflow. Without authority
        // the flag just stays at rest.
        if (static_cast<std::int64_t>(flag.rest_ticks) * kStepMs > params.unstuck_time &&
            world.authority) {
            kick_flag(world, flag, params);
        }
    } else {
        touched = fly_flag(world, flag, params);
    }

    // Nothing here moves the flag back, so the event is queued again on each step it stays
    // outside.
    if (world.authority && !flag_is_inside(world, flag.position)) {
        world.events.push_back(FlagOutOfBounds{flag.id});
    }
    if (touched) {
        flag.last_carrier.reset();
    }
}

}  // namespace kr::game
