#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "game/vec.h"

// What one world step reports to the rules, the replication and the effects.
// The variant order is the event number the wire and the rules use.
namespace kr::game {

using EntityId = std::uint32_t;

// What a segment trace hit; an event's hit kind is one of the last three.
enum class TraceKind : std::int32_t { None = -1, Terrain = 0, Tank = 1, Static = 2 };

// What a tank ran into. The world's own moves stop only at a tank or a static
// collider; Ground is what a client's replayed collision becomes when it
// cannot resolve the target the server named, and it has sounds of its own.
enum class CollisionKind : std::int32_t { Ground = 0, Tank = 1, Static = 2 };

// What stopped a tank's move: a tank (its id) or a static collider (its index
// in the world's list).
struct CollisionTarget {
    CollisionKind kind = CollisionKind::Ground;
    std::uint32_t tank_id = 0;
    std::uint64_t collider_index = 0;
    bool operator==(const CollisionTarget&) const = default;
};

struct Fired {
    std::string weapon;
    EntityId tank = 0;
    EntityId projectile = 0;
    bool operator==(const Fired&) const = default;
};
struct DryFired {
    EntityId tank = 0;
    bool operator==(const DryFired&) const = default;
};
// hit_id is meaningful for a tank hit, hit_index for a static collider.
struct ProjectileBounced {
    TraceKind hit_kind = TraceKind::Terrain;
    std::uint32_t hit_id = 0;
    std::uint64_t hit_index = 0;
    EntityId projectile = 0;
    Vec3 point;
    Vec3 normal;
    bool operator==(const ProjectileBounced&) const = default;
};
struct ProjectileExploded {
    std::string definition;
    std::optional<EntityId> shooter;
    TraceKind hit_kind = TraceKind::Terrain;
    std::uint32_t hit_id = 0;
    std::uint64_t hit_index = 0;
    EntityId projectile = 0;
    Vec3 point;
    Vec3 normal;
    bool operator==(const ProjectileExploded&) const = default;
};
struct ProjectileRemoved {
    EntityId projectile = 0;
    bool operator==(const ProjectileRemoved&) const = default;
};
// amount is after the tank's armor_scale.
struct Damaged {
    std::optional<EntityId> attacker;
    EntityId tank = 0;
    float amount = 0.0f;
    bool operator==(const Damaged&) const = default;
};
struct KilledTank {
    std::optional<EntityId> attacker;
    EntityId tank = 0;
    bool operator==(const KilledTank&) const = default;
};
struct Removed {
    EntityId tank = 0;
    bool operator==(const Removed&) const = default;
};
struct Collided {
    CollisionTarget contact;
    EntityId tank = 0;
    float speed = 0.0f;
    bool operator==(const Collided&) const = default;
};
// Tank first, then flag; FlagPickedUp has them the other way round.
struct FlagDropped {
    EntityId tank = 0;
    EntityId flag = 0;
    bool operator==(const FlagDropped&) const = default;
};
struct PowerUpEntered {
    std::string name;
    EntityId object = 0;
    EntityId tank = 0;
    bool operator==(const PowerUpEntered&) const = default;
};
struct PowerUpLeft {
    std::string name;
    EntityId object = 0;
    EntityId tank = 0;
    bool operator==(const PowerUpLeft&) const = default;
};
struct PowerUpSwitched {
    EntityId object = 0;
    bool on = false;
    bool operator==(const PowerUpSwitched&) const = default;
};
struct PadUsed {
    EntityId object = 0;
    EntityId tank = 0;
    Vec3 impulse;
    bool operator==(const PadUsed&) const = default;
};
struct PadStateChanged {
    std::string state;
    std::uint64_t index = 0;
    EntityId pad = 0;
    bool operator==(const PadStateChanged&) const = default;
};
struct VolcanoErupted {
    EntityId volcano = 0;
    std::uint32_t rocks = 0;
    bool operator==(const VolcanoErupted&) const = default;
};
// The parameter travels to the clients as its raw bits and is compared by
// them.
struct UserThreadPlayed {
    EntityId object = 0;
    std::uint32_t thread = 0;
    float value = 0.0f;
    bool operator==(const UserThreadPlayed& other) const;
};
struct FlagPickedUp {
    EntityId flag = 0;
    EntityId tank = 0;
    bool operator==(const FlagPickedUp&) const = default;
};
struct FlagOutOfBounds {
    EntityId flag = 0;
    bool operator==(const FlagOutOfBounds&) const = default;
};
// projectile is the brain projectile spawned, none when the tank had no
// brain projectile.
struct BrainEjected {
    std::string shape;
    std::optional<EntityId> projectile;
    EntityId tank = 0;
    bool operator==(const BrainEjected&) const = default;
};

using WorldEvent =
    std::variant<Fired, DryFired, ProjectileBounced, ProjectileExploded, ProjectileRemoved, Damaged,
                 KilledTank, Removed, Collided, FlagDropped, PowerUpEntered, PowerUpLeft,
                 PowerUpSwitched, PadUsed, PadStateChanged, VolcanoErupted, UserThreadPlayed,
                 FlagPickedUp, FlagOutOfBounds, BrainEjected>;

inline constexpr std::size_t kWorldEventKinds = std::variant_size_v<WorldEvent>;

// The two names of a kind of event. The world's own name is the variant's
// ("Fired", "ProjectileBounced"), as the step's traces and digests write it;
// a game's event counts key two kinds otherwise: "Killed" for KilledTank and
// "TankRemoved" for Removed.
struct WorldEventNames {
    const char* name = nullptr;
    const char* count_key = nullptr;
};

// By the variant's index, below kWorldEventKinds.
const WorldEventNames& world_event_names(std::size_t kind);
const char* world_event_name(const WorldEvent& event);
const char* world_event_count_key(const WorldEvent& event);

}  // namespace kr::game
