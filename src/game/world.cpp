/*
 * Creates, finds, changes and removes the entities of a World and runs the control step of a
 * single tank. New tanks and projectiles take ids from one shared counter and go to the back of
 * their list; later calls name them by id, which a linear search turns into a pointer good until
 * the list grows or shrinks. Damage, dropped flags and removals are queued in world.events.
 * Removal only sets a flag, and run_tank_step sets the same flag on the slot of the tank it is
 * stepping, so lookups by id pass over that tank too.
 */
#include "game/world.h"

#include <cmath>
#include <limits>
#include <utility>

#include "game/flags.h"
#include "game/lag.h"
#include "game/random.h"
#include "game/settle.h"
#include "game/tank_step.h"
#include "game/trace.h"
#include "platform/ascii.h"
#include "platform/panic.h"

namespace kr::game {

namespace {

template <typename List>
auto* first_with_id(List& list, EntityId id) {
    for (auto& entry : list) {
        if (entry.id == id) {
            return &entry;
        }
    }
    // The cast gives both returns one type, which `auto*` deduction needs; a const list yields a
    // pointer to const. front() sits inside decltype and is not evaluated, so an empty list is
    // fine.
    return static_cast<decltype(&list.front())>(nullptr);
}

// An entry marked removed does not end the search: a live one with the same id further on is still
// found. It needs a `removed` member, which flags and map objects lack, so those go through
// first_with_id.
template <typename List>
auto* first_live_with_id(List& list, EntityId id) {
    for (auto& entry : list) {
        if (entry.id == id && !entry.removed) {
            return &entry;
        }
    }
    return static_cast<decltype(&list.front())>(nullptr);
}

// A missing definition equals nothing, not even another missing one, so an empty weapon slot does
// not match an empty pick-up.
bool same_name(const SharedProjectileParams& a, const SharedProjectileParams& b) {
    return a && b && equals_ignore_ascii_case(a->name, b->name);
}

// sum capped at cap; a cap that is not a number leaves the sum.
float capped_damage(float sum, float cap) {
    return std::isnan(cap) ? sum : std::min(sum, cap);
}

}  // namespace

World new_world(std::optional<Heightfield> terrain) {
    World world;
    world.terrain = std::move(terrain);
    return world;
}

// Counting starts at 1, which leaves 0 as the default of an id field not yet filled in.
EntityId take_entity_id(World& world) {
    return world.next_id++;
}

EntityId add_tank(World& world, SharedTankParams params, const Vec3& position,
                  const RotationMatrix& rotation) {
    // Every step reads the tank's definition: a tank without one is a
    // broken caller, found here rather than in some later step.
    if (!params) {
        platform::panic("a tank was added without its definition");
    }
    Tank tank;
    tank.params = std::move(params);
    tank.id = take_entity_id(world);
    tank.position = position;
    tank.rotation = rotation;
    world.tanks.push_back(std::move(tank));
    return world.tanks.back().id;
}

EntityId spawn_projectile(World& world, SharedProjectileParams params, const Vec3& position,
                          const Vec3& velocity, std::optional<EntityId> shooter,
                          float damage_scale) {
    if (!params) {
        platform::panic("a projectile was spawned without its definition");
    }
    Projectile projectile;
    projectile.id = take_entity_id(world);
    projectile.shooter = shooter;
    projectile.spawn_ms = world.clock_ms;
    projectile.position = position;
    projectile.previous_position = position;
    projectile.velocity = velocity;
    projectile.damage_scale = damage_scale;
    // Read before the move on the next line, which leaves `params` null.
    const float blast_radius = params->blast_radius;
    projectile.params = std::move(params);
    const EntityId id = projectile.id;
    world.projectiles.push_back(std::move(projectile));
    if (!world.lag.shooter_latency.empty()) {
        note_projectile_rewind(world.lag, id, shooter, blast_radius, world.clock_ms);
    }
    return id;
}

std::size_t add_static_collider(World& world, std::shared_ptr<const CollisionMesh> mesh,
                                const Transform& transform) {
    world.statics.push_back(build_static_collider(std::move(mesh), transform));
    return world.statics.size() - 1;
}

void register_object_name(World& world, std::string_view name, const Bounds& box) {
    world.named_boxes[to_ascii_lower(name)] = box;
}

void push_world_event(World& world, WorldEvent event) {
    world.events.push_back(std::move(event));
}

Tank* find_tank(World& world, EntityId id) {
    return first_live_with_id(world.tanks, id);
}
const Tank* find_tank(const World& world, EntityId id) {
    return first_live_with_id(world.tanks, id);
}
Projectile* find_projectile(World& world, EntityId id) {
    return first_live_with_id(world.projectiles, id);
}
const Projectile* find_projectile(const World& world, EntityId id) {
    return first_live_with_id(world.projectiles, id);
}
FlagState* find_flag(World& world, EntityId id) {
    return first_with_id(world.flags, id);
}
const FlagState* find_flag(const World& world, EntityId id) {
    return first_with_id(world.flags, id);
}
MapObject* find_map_object(World& world, EntityId id) {
    return first_with_id(world.map_objects, id);
}
const MapObject* find_map_object(const World& world, EntityId id) {
    return first_with_id(world.map_objects, id);
}

// A collider whose owner id matches no map object is out of play, just like one whose owner is
// off.
bool collider_in_play(const World& world, const StaticCollider& collider) {
    if (!collider.owner) {
        return true;
    }
    const MapObject* object = find_map_object(world, *collider.owner);
    return object && object->on;
}

bool tank_is_destroyed(const World& world, EntityId id) {
    const Tank* tank = find_tank(world, id);
    return tank && tank->destroyed;
}

// An empty result means either no live tank or a tank without a flag; callers cannot tell the two
// apart.
std::optional<EntityId> tank_carried_flag(const World& world, EntityId id) {
    const Tank* tank = find_tank(world, id);
    return tank ? tank->carried_flag : std::nullopt;
}

void set_tank_input(World& world, EntityId id, const TankInput& input) {
    if (Tank* tank = find_tank(world, id)) {
        tank->input = input;
    }
}

void set_tank_team(World& world, EntityId id, std::int32_t team) {
    if (Tank* tank = find_tank(world, id)) {
        tank->team = team;
    }
}

void set_tank_name(World& world, EntityId id, std::string_view name) {
    if (Tank* tank = find_tank(world, id)) {
        tank->name = std::string(name);
    }
}

void set_tank_status_byte(World& world, EntityId id, bool player_controlled) {
    if (Tank* tank = find_tank(world, id)) {
        tank->player_controlled = player_controlled;
    }
}

bool set_tank_weapon(World& world, EntityId id, SharedProjectileParams params) {
    Tank* tank = find_tank(world, id);
    if (!tank) {
        return false;
    }
    tank_set_weapon(*tank, std::move(params), world.clock_ms);
    return true;
}

// Example: weapon A can be kept and has 3 rounds left, and B has 10 rounds and keeps the previous
// weapon. Taking B puts A aside with its 3 rounds and makes B current with 10. Taking A again then
// refills the kept A to its full count and leaves B, its rounds and its shot timing untouched.
void tank_set_weapon(Tank& tank, SharedProjectileParams weapon, std::int64_t now_ms) {
    if (same_name(tank.kept_weapon, weapon) && !same_name(tank.weapon, weapon)) {
        tank.kept_rounds = weapon ? weapon->rounds : 0;
        return;
    }
    // A null weapon, or one that keeps no predecessor, also discards what was kept earlier. If
    // neither branch applies, as when the current weapon is picked up again, the kept weapon stays
    // and the current one is refilled below.
    if (!weapon || !weapon->keep_previous_weapon) {
        tank.kept_weapon.reset();
        tank.kept_rounds = 0;
    } else if (tank.weapon && tank.weapon->can_be_kept && !same_name(tank.weapon, weapon)) {
        // Must happen before the current weapon and its rounds are overwritten below.
        tank.kept_weapon = tank.weapon;
        tank.kept_rounds = tank.rounds;
    }
    tank.rounds = weapon ? weapon->rounds : 0;
    tank.weapon = std::move(weapon);
    tank.last_shot_ms = now_ms;
    tank.trigger_armed = true;
    tank.volley_left = 0;
}

void set_tank_heading(World& world, EntityId id, const Vec3& position,
                      const std::optional<Vec3>& direction) {
    Tank* tank = find_tank(world, id);
    if (!tank) {
        return;
    }
    const Vec3 d = direction ? *direction : tank->rotation[1];
    // Straight up or down gives no heading; the default one faces +y.
    float hx = 0.0f;
    float hy = 1.0f;
    // For a unit direction this limit is a slope of about 72 degrees.
    if (!(d.z * d.z > 0.9f)) {
        const float inverse = 1.0f / std::sqrt(d.x * d.x + d.y * d.y);
        // A zero horizontal part gives an infinite inverse and an overflowing one gives 0; neither
        // is normal, so the +y heading stays.
        if (std::isnormal(inverse)) {
            hx = d.x * inverse;
            hy = d.y * inverse;
        }
    }
    // A level frame of right, forward and up. Direction (1, 0, 0) gives forward (1, 0, 0) and
    // right (0, -1, 0), and right × forward is +z.
    tank->rotation = {Vec3{hy, -hx, 0.0f}, Vec3{hx, hy, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}};
    tank->position = position;
    tank->suspension_speed = {};
    if (world.terrain) {
        // With terrain, the height passed in is replaced by the ground's; without it, position.z
        // stands.
        tank->position.z = terrain_height(*world.terrain, position.x, position.y);
        settle_tank_on_terrain(*tank, tank->position, &*world.terrain, world.gravity);
    }
    // Without authority the search is skipped, so it also draws nothing from the world's
    // generator.
    if (world.authority) {
        const Vec3 free = find_free_spawn(world, tank->position, tank->id);
        // find_free_spawn may not move tanks, but it reads the list: look
        // the tank up again rather than trust the pointer across it.
        if (Tank* placed = find_tank(world, id)) {
            placed->position = free;
        }
    }
    // Moved outside its own control step: an open index takes its box again.
    if (const Tank* placed = find_tank(world, id)) {
        // The lookup returns a pointer into contiguous storage, so the difference from data() is
        // the slot number.
        reindex_tank(world, static_cast<std::size_t>(placed - world.tanks.data()));
    }
}

// The 15 m lift applies even when nothing is near. If all 64 tries are blocked, the point returned
// is the one after the last move, 655 m above the start and not itself tested.
Vec3 find_free_spawn(World& world, const Vec3& position, EntityId own_id) {
    Vec3 point = position;
    point.z += 15.0f;
    const Vec3 reach{5.0f, 5.0f, 5.0f};
    for (int attempt = 0; attempt < 64; ++attempt) {
        const Bounds query{point - reach, point + reach};
        bool blocked = false;
        for (const Tank& other : world.tanks) {
            // `removed` has to be tested before the box is taken: the slot of a tank being stepped
            // has a null definition, which tank_world_box would dereference.
            if (!other.removed && other.id != own_id &&
                bounds_overlap(tank_world_box(other), query)) {
                blocked = true;
                break;
            }
        }
        if (!blocked) {
            break;
        }
        // Two separate statements fix the order of the draws, so equal generator states give equal
        // points. A draw of 0.5 leaves the coordinate where it is.
        const float u1 = random_unit(world.rng);
        const float u2 = random_unit(world.rng);
        point.x += 4.0f * u1 - 2.0f;
        point.y += 4.0f * u2 - 2.0f;
        point.z += 10.0f;
    }
    return point;
}

// A negative amount repairs. With damage 80, amount 50, armor_scale 0.5 and damage_amount 100, the
// added 25 makes 105, stored as 100; the event still reports 25, the value before clamping.
void damage_tank(World& world, Tank& tank, float amount, std::optional<EntityId> attacker) {
    const float added = amount * tank.params->armor_scale;
    const float sum = capped_damage(tank.damage + added, tank.params->damage_amount);
    // A sum that is not a number fails the comparison and becomes 0.
    tank.damage = sum > 0.0f ? sum : 0.0f;
    if (attacker && tank.brain) {
        Brain& brain = *tank.brain;
        // Compared before last_attacker is overwritten below. Hits from attackers 5, 5, 5, 8 leave
        // revenge_count at 0, 1, 2, 0 while hit_count rises by one each time. Damage without an
        // attacker clears last_attacker, so the next hit from 5 starts again at 0.
        if (tank.last_attacker == attacker) {
            if (amount > 0.0f) {
                brain.revenge_count += 1.0f;
                brain.hit_count += 1.0f;
            } else {
                brain.revenge_count = 0.0f;
            }
        } else {
            brain.revenge_count = 0.0f;
            if (amount > 0.0f) {
                brain.hit_count += 1.0f;
            }
        }
    }
    tank.last_attacker = attacker;
    world.events.push_back(Damaged{attacker, tank.id, added});
}

void apply_tank_damage(World& world, EntityId id, float amount, std::optional<EntityId> attacker) {
    if (Tank* tank = find_tank(world, id)) {
        damage_tank(world, *tank, amount, attacker);
    }
}

void apply_tank_damage_text(World& world, EntityId id, std::string_view text) {
    Tank* tank = find_tank(world, id);
    if (!tank) {
        return;
    }
    // Saturates rather than overflows: a text of many digits is a huge
    // amount, which the damage clamp then caps.
    const float amount = static_cast<float>(leading_integer(text).value_or(0));
    // Runs for an amount of 0 too: `Damaged` is still queued, the tank becomes its own last
    // attacker and a brain's revenge count is reset.
    damage_tank(world, *tank, amount, tank->id);
}

// The tank stays in its list, but a second call no longer finds it, so its events are not queued
// twice. FlagDropped comes before Removed, and is queued even if the flag itself is missing or not
// marked carried.
void remove_tank(World& world, EntityId id) {
    Tank* tank = find_tank(world, id);
    if (!tank) {
        return;
    }
    if (tank->carried_flag) {
        const EntityId flag = *tank->carried_flag;
        if (FlagState* state = find_flag(world, flag); state && state->carried) {
            release_flag_state(*state, tank->id);
        }
        world.events.push_back(FlagDropped{tank->id, flag});
    }
    tank->carried_flag.reset();
    tank->removed = true;
    world.events.push_back(Removed{tank->id});
}

void run_tank_step(World& world, std::size_t index) {
    if (index >= world.tanks.size()) {
        platform::panic("tank step of index " + std::to_string(index) + " beyond " +
                        std::to_string(world.tanks.size()) + " tanks");
    }
    // Moved out rather than copied: the slot keeps every plain field for
    // searches that look at it, and whatever they may write there is dropped
    // when the tank moves back, as before. No search reads a removed slot's
    // owned members (name, definitions, brain parameters).
    Tank tank = std::move(world.tanks[index]);
    // While this is set, calls by id such as apply_tank_damage or remove_tank do nothing to the
    // stepping tank; the step must work on the local `tank` it is given.
    world.tanks[index].removed = true;
    world.tank_index.stepping = index;
    tank_control_step(world, tank);
    // Also overwrites the temporary `removed` mark with the tank's own flag, so a tank taken out
    // during its step stays out. The index is refreshed afterwards because until now the slot held
    // no usable definition.
    world.tanks[index] = std::move(tank);
    reindex_tank(world, index);
}

std::vector<WorldEvent> predict_local_tank(World& world, EntityId id, const TankInput& input) {
    std::size_t index = 0;
    while (index < world.tanks.size() &&
           (world.tanks[index].id != id || world.tanks[index].removed)) {
        ++index;
    }
    if (index == world.tanks.size()) {
        return {};
    }
    // Set aside so that the queue holds just this step's events. With two pending and one raised,
    // the caller gets the one and the queue ends with the same two.
    std::vector<WorldEvent> pending = std::move(world.events);
    world.events.clear();
    world.tanks[index].input = input;
    run_tank_step(world, index);
    // Erasing shifts later tanks down, so indices and pointers into the list taken before this
    // call may no longer fit.
    std::erase_if(world.tanks, [](const Tank& tank) { return tank.removed; });
    std::vector<WorldEvent> raised = std::move(world.events);
    world.events = std::move(pending);
    return raised;
}

// The copy has its own brain and name but shares the const definitions through their shared
// pointers.
Tank clone_tank(const Tank& tank) {
    return tank;
}

Bounds tank_box(const TankParams& params) {
    return {params.layout.bounds_min, params.layout.bounds_max};
}

Bounds tank_world_box(const Tank& tank) {
    const Transform pose{tank.rotation[0], tank.rotation[1], tank.rotation[2], tank.position};
    return transform_box(tank_box(*tank.params), pose);
}

bool tank_is_obstacle(const World& world, std::uint32_t slot, const Bounds& query,
                      EntityId asking) {
    const Tank& tank = world.tanks[slot];
    // Comes first because a slot being stepped has a null definition, which the wreck test below
    // reads.
    if (tank.removed || tank.id == asking) {
        return false;
    }
    // With a fade time of 5 s, a wreck dead for exactly 5 s still blocks; beyond that it does not.
    if (tank.destroyed && tank.time_dead > tank.params->fx.corpse_fade_time) {
        return false;
    }
    // Uses the index's box rather than computing one from the pose, so a tank moved outside its
    // step needs reindex_tank before this is asked.
    return bounds_overlap(indexed_tank_box(world, slot), query);
}

}  // namespace kr::game
