#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/lag.h"
#include "game/params.h"
#include "game/random.h"
#include "game/settle.h"
#include "game/shape_layout.h"
#include "game/static_grid.h"
#include "game/statics.h"
#include "game/tank_index.h"
#include "game/tank_params.h"
#include "game/terrain.h"
#include "game/transform_text.h"
#include "game/vec.h"
#include "game/world_events.h"

// The complete simulation state of one running mission and the operations
// that add, find, change and remove its entities. The server steps one world
// every 32 ms and each client steps its own for prediction, so everything
// here is deterministic: lists keep creation order, searches take the first
// match, and the only randomness is the world's own generator states.
//
// The world raises no errors: an operation on an id that names no live
// entity does nothing and a lookup gives nothing. An entity leaves play by its
// `removed` flag and is dropped from its list at the end of the step, so ids
// stay valid until then.
namespace kr::game {

using SharedTankParams = std::shared_ptr<const TankParams>;
using SharedPowerUpParams = std::shared_ptr<const PowerUpParams>;
using SharedBoostParams = std::shared_ptr<const BoostParams>;
using SharedVolcanoParams = std::shared_ptr<const VolcanoParams>;
using SharedFlagParams = std::shared_ptr<const FlagParams>;
using SharedBotParams = std::shared_ptr<const BotParams>;

// One world step: 32 ms of world time, 0.032 s in the equations of motion.
inline constexpr std::int64_t kStepMs = 32;
inline constexpr float kStepSeconds = 0.032f;

// The buttons value that means "no control this step".
inline constexpr std::uint8_t kNoControlButtons = 2;
inline constexpr std::uint8_t kFireButton = 1;

// One tank's control frame for one step. The yaw and pitch turns are radians
// for this step. third_axis, word and extra are not carried by the wire.
struct TankInput {
    float turn = 0.0f;
    float throttle = 0.0f;
    float third_axis = 0.0f;
    float yaw_turn = 0.0f;
    float pitch_turn = 0.0f;
    std::uint32_t word = 0;
    std::uint8_t buttons = 0;
    std::array<std::uint8_t, 7> extra{};
    bool operator==(const TankInput&) const = default;
};

enum class BotTargetKind : std::int32_t { Tank = 0, MapObject = 1, Flag = 2 };

// What a bot aims at.
struct BotTarget {
    BotTargetKind kind = BotTargetKind::Tank;
    EntityId id = 0;
    bool operator==(const BotTarget&) const = default;
};

enum class BotMode : std::uint8_t { Hunt = 0, Flee = 1, Roam = 2, Repath = 3 };
enum class BotStyle : std::uint8_t {
    Snipe = 0,
    Ram = 1,
    FlankLeft = 2,
    FlankRight = 3,
    Back = 4,
    Unset = 5
};

// A bot's state, owned by its tank.
struct Brain {
    std::optional<BotTarget> target;
    SharedBotParams params;
    std::int64_t style_pick_at_ms = 0;
    std::int64_t mode_until_ms = 0;
    std::int64_t rescan_at_ms = 0;
    // Slowly wandering aim errors, -1..1.
    float wander_yaw = 0.0f;
    float wander_pitch = 0.0f;
    Vec3 home;
    std::uint32_t style_ticks = 0;
    std::uint32_t still_ticks = 0;
    std::uint32_t los_countdown = 15;
    std::uint32_t reverse_ticks = 0;
    float hit_count = 0.0f;
    float revenge_count = 0.0f;
    float bump_count = 0.0f;
    Vec3 waypoint;
    bool clear_shot = true;
    // Set by the tank's move when it could not move at all.
    bool bumped = false;
    BotMode mode = BotMode::Repath;
    BotStyle style = BotStyle::Unset;
};

struct TankDeath {
    std::uint64_t index = 0;
    float length = 0.0f;
    bool operator==(const TankDeath&) const = default;
};

struct Tank {
    std::optional<TankDeath> death;
    std::string name;
    std::optional<EntityId> last_attacker;
    // The power-up or pad whose zone the tank is inside.
    std::optional<EntityId> zone;
    std::optional<EntityId> carried_flag;
    TankInput input;
    SharedTankParams params;
    // Per-corner suspension state of the terrain settling: right front,
    // right rear, left rear, left front.
    std::array<float, 4> suspension_speed{};
    std::array<float, 4> suspension_offset{};
    SettleMemo settle_memo;
    SharedProjectileParams weapon;
    SharedProjectileParams kept_weapon;
    std::int64_t last_shot_ms = 0;
    std::optional<Brain> brain;
    EntityId id = 0;
    Vec3 position;
    // Right, forward, up: the tank's x, y and z axes in the world.
    RotationMatrix rotation = kIdentityRotation;
    Vec3 velocity;
    Vec3 previous_velocity;
    // Turn and throttle last applied while a wheel touched.
    std::array<float, 2> drive_axes{};
    // -1..1 of the turret's ranges.
    float turret_yaw = 0.0f;
    float gun_pitch = 0.0f;
    float damage = 0.0f;
    // Seconds since destruction.
    float time_dead = 0.0f;
    std::int32_t rounds = 0;
    std::int32_t kept_rounds = 0;
    std::int32_t volley_left = 1;
    std::int32_t shots_fired = 0;
    std::int32_t dry_fires = 0;
    Vec3 boost_velocity;
    std::int32_t boost_ticks = 0;
    std::int32_t stuck_ticks = 0;
    std::int32_t team = 0;
    bool wheels_down = false;
    bool all_wheels_down = false;
    bool destroyed = false;
    bool trigger_armed = false;
    bool brain_ejected = false;
    bool player_controlled = false;
    bool removed = false;
    bool replicated = false;
};

struct ProjectileFlying {
    bool operator==(const ProjectileFlying&) const = default;
};
struct ProjectileExplodedAt {
    std::int64_t clock_ms = 0;
    bool operator==(const ProjectileExplodedAt&) const = default;
};
using ProjectileState = std::variant<ProjectileFlying, ProjectileExplodedAt>;

struct Projectile {
    ProjectileState state;
    // Present for an ejected brain: it never explodes and leaves 5000 ms
    // after this time.
    std::optional<std::int64_t> brain_since;
    std::optional<EntityId> shooter;
    SharedProjectileParams params;
    std::int64_t spawn_ms = 0;
    EntityId id = 0;
    Vec3 position;
    Vec3 previous_position;
    Vec3 velocity;
    float damage_scale = 1.0f;
    std::int32_t bounces = 0;
    bool removed = false;
};

// A flag or the ball.
struct FlagState {
    bool carried = false;
    EntityId carrier = 0;
    // The map object the flag belongs to; a bot carrying it heads there.
    std::optional<EntityId> owner;
    // The tank that last lost the flag; it cannot take it back while set.
    std::optional<EntityId> last_carrier;
    SharedFlagParams params;
    EntityId id = 0;
    Vec3 position;
    Vec3 velocity;
    std::int32_t rest_ticks = 0;
    // Steps left before last_carrier is cleared.
    std::uint32_t pickup_block = 0;
    bool at_rest = false;
    bool replicated = false;
};

// The animation thread a map object last started.
struct ObjectThread {
    std::string sequence;
    std::int64_t start_ms = 0;
    std::uint32_t index = 0;
    float value = 0.0f;
    bool operator==(const ObjectThread&) const = default;
};

struct PowerUp {
    SharedPowerUpParams params;
};
// A boost pad.
struct Boost {
    // Clock of the next state change.
    std::optional<std::int64_t> timer;
    SharedBoostParams params;
    std::uint64_t state = 0;
};
struct Volcano {
    SharedVolcanoParams params;
    std::int64_t next_attack_ms = 0;
    // The zone in focus.
    std::uint64_t focus = 0;
    // Rocks still to fire in the running eruption.
    std::int32_t rocks_left = 0;
};
using MapObjectKind = std::variant<PowerUp, Boost, Volcano>;

// A power-up, boost pad or volcano.
struct MapObject {
    // What the loader found in the object's shape.
    MapObjectShapeInfo shape;
    // Object to world.
    Transform transform{};
    MapObjectKind kind;
    std::string name;
    std::optional<ObjectThread> thread;
    // When an object that is off switches on.
    std::int64_t on_at_ms = 0;
    EntityId id = 0;
    // Present: touchable, solid and working.
    bool on = true;
};

struct AreaRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const AreaRect&) const = default;
};

struct World {
    // The mission's spawn points; bots roam between them.
    std::vector<Vec3> spawn_points;
    std::vector<FlagState> flags;
    // A collider's index is its handle. Colliders are only added or the
    // list replaced whole, never changed in place: static_grid follows the
    // list by its storage and length.
    std::vector<StaticCollider> statics;
    std::vector<Tank> tanks;
    std::vector<Projectile> projectiles;
    std::vector<MapObject> map_objects;
    LagHistory lag;
    // Queued since the last step; the step hands them out.
    std::vector<WorldEvent> events;
    std::optional<Heightfield> terrain;
    // Lower-cased object name to that object's world box.
    std::map<std::string, Bounds> named_boxes;
    std::int64_t clock_ms = 0;
    std::optional<AreaRect> mission_area;
    // Every fall uses 10 × gravity m/s².
    float gravity = 1.0f;
    // Kill height.
    float floor_z = -100.0f;
    std::uint32_t rng = kWorldRngSeed;
    std::uint32_t kick_rng = kKickRngSeed;
    EntityId next_id = 1;
    // This world decides outcomes (the server's); false in a client's.
    bool authority = true;
    bool controls_frozen = false;
    bool team_play = false;
    bool quantize_input = true;
    bool tank_separation = true;
    bool brain_eject = false;
    bool client_pads = false;
    bool client_fire = false;
    bool prediction_pass = false;
    // The step's broad phase over the tanks; closed outside the step.
    TankIndex tank_index;
    // The broad phase over the statics, built again by the first search
    // after they change (visit_statics_in_box); searches take a const world.
    mutable StaticGrid static_grid;
};

// ---- Creation and registration

World new_world(std::optional<Heightfield> terrain);

// A new id from the world's one counter.
EntityId take_entity_id(World& world);

EntityId add_tank(World& world, SharedTankParams params, const Vec3& position,
                  const RotationMatrix& rotation);

EntityId spawn_projectile(World& world, SharedProjectileParams params, const Vec3& position,
                          const Vec3& velocity, std::optional<EntityId> shooter,
                          float damage_scale);

std::size_t add_static_collider(World& world, std::shared_ptr<const CollisionMesh> mesh,
                                const Transform& transform);

// Stores the box under the name lower-cased (ASCII letters only), replacing
// an earlier entry.
void register_object_name(World& world, std::string_view name, const Bounds& box);

void push_world_event(World& world, WorldEvent event);

// ---- Lookups

// Live tanks only.
Tank* find_tank(World& world, EntityId id);
const Tank* find_tank(const World& world, EntityId id);
// Projectiles not removed.
Projectile* find_projectile(World& world, EntityId id);
const Projectile* find_projectile(const World& world, EntityId id);
FlagState* find_flag(World& world, EntityId id);
const FlagState* find_flag(const World& world, EntityId id);
MapObject* find_map_object(World& world, EntityId id);
const MapObject* find_map_object(const World& world, EntityId id);

// Whether a static collider takes part in traces and contacts: a prop's
// always, a map object's while the first object of its owner's id exists and
// is on.
bool collider_in_play(const World& world, const StaticCollider& collider);

// The grid over the statics as they are now, built again if they changed.
inline const StaticGrid& current_static_grid(const World& world) {
    if (!static_grid_current(world.static_grid, world.statics)) {
        world.static_grid = build_static_grid(world.statics);
    }
    return world.static_grid;
}

// Calls visit(index) for every static collider whose box overlaps `query`,
// in ascending index order: what testing each collider's box in turn finds.
template <typename Visit>
void visit_statics_in_box(const World& world, const Bounds& query, Visit&& visit) {
    const StaticGrid& grid = current_static_grid(world);
    const Bounds* boxes = grid.boxes.data();
    visit_static_candidates(grid, query, [&](std::size_t index) {
        if (bounds_overlap(boxes[index], query)) {
            visit(index);
        }
    });
}

bool tank_is_destroyed(const World& world, EntityId id);
std::optional<EntityId> tank_carried_flag(const World& world, EntityId id);

// ---- Changes of a live tank

void set_tank_input(World& world, EntityId id, const TankInput& input);
void set_tank_team(World& world, EntityId id, std::int32_t team);
void set_tank_name(World& world, EntityId id, std::string_view name);
// Sets player_controlled.
void set_tank_status_byte(World& world, EntityId id, bool player_controlled);

// Takes the weapon as tank_set_weapon does, at the world's clock; false (and
// the reference dropped) without such a tank.
bool set_tank_weapon(World& world, EntityId id, SharedProjectileParams params);

// Places the tank, faces it along the direction's horizontal part (its own
// forward without one), settles it on the terrain and, on the server, lifts
// it to a free place.
void set_tank_heading(World& world, EntityId id, const Vec3& position,
                      const std::optional<Vec3>& direction);

void apply_tank_damage(World& world, EntityId id, float amount, std::optional<EntityId> attacker);
// A signed decimal integer applied as damage by the tank itself.
void apply_tank_damage_text(World& world, EntityId id, std::string_view text);

// Releases its flag where it is, then takes the tank out of play.
void remove_tank(World& world, EntityId id);

// ---- Stepping

// The control step of the tank at that index; during it the slot holds a copy
// marked removed, so the tank's own searches never find itself.
void run_tank_step(World& world, std::size_t index);

// Client prediction of one tank for one input: the events it raised, the
// world's pending events left as they were.
std::vector<WorldEvent> predict_local_tank(World& world, EntityId id, const TankInput& input);

Tank clone_tank(const Tank& tank);

// ---- Shared rules of the entity operations

// Damage to one tank: armor applied, clamped to 0..damage_amount, the
// brain's hit and revenge counts, the last attacker, and `Damaged` queued.
void damage_tank(World& world, Tank& tank, float amount, std::optional<EntityId> attacker);

// The weapon pick-up rule: a refill of the kept weapon, or a new current
// weapon with the previous one kept when both allow it.
void tank_set_weapon(Tank& tank, SharedProjectileParams weapon, std::int64_t now_ms);

// From 15 m above the point, up to 64 random steps up and aside until no
// other tank's box is within 5 m.
Vec3 find_free_spawn(World& world, const Vec3& position, EntityId own_id);

// The definition's collision box in the tank's frame.
Bounds tank_box(const TankParams& params);
// That box under the tank's present pose.
Bounds tank_world_box(const Tank& tank);

// Whether the tank in `slot` is an obstacle to a query box of tank `asking`:
// not removed, not the asker, not a faded wreck, and its world box touches.
bool tank_is_obstacle(const World& world, std::uint32_t slot, const Bounds& query, EntityId asking);

}  // namespace kr::game
