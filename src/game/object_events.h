#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/vec.h"
#include "game/world_events.h"
#include "platform/bits.h"

// What a server tells a remote client about one discrete change that the
// snapshot stream does not carry: objects appearing, changing or going away,
// which tank the client controls, and the world events of a step. Each event
// travels in its own reliable session message after the step number.
namespace kr::game {

// What a projectile or a colliding tank hit: nothing (the terrain), a tank
// (its id) or a static collider (its index in the mission's list).
enum class HitKind : std::uint8_t { Nothing = 0, Tank = 1, Static = 2 };

struct HitTarget {
    HitKind kind = HitKind::Nothing;
    std::uint32_t id = 0;
    bool operator==(const HitTarget&) const = default;
};

namespace net_event {

struct TankInfo {
    EntityId tank = 0;
    std::string definition;
    std::string name;
    std::int32_t team = 0;
    bool operator==(const TankInfo&) const = default;
};
struct TankRemoved {
    EntityId tank = 0;
    bool operator==(const TankRemoved&) const = default;
};
struct FlagAdded {
    EntityId flag = 0;
    std::string definition;
    bool operator==(const FlagAdded&) const = default;
};
struct FlagRemoved {
    EntityId flag = 0;
    bool operator==(const FlagRemoved&) const = default;
};
// The placement is the x, y and z axis columns (rotation times scale), then
// the translation, each as x, y, z; it travels as raw float bits, and two
// states are equal when those bits are.
struct MapObjectState {
    EntityId object = 0;
    std::string kind;  // "PowerUp", "Boost" or "Volcano"
    std::string definition;
    std::array<float, 12> transform{};
    bool active = false;
    std::uint8_t pad_state = 0;
    bool operator==(const MapObjectState& other) const;
};
struct MapObjectRemoved {
    EntityId object = 0;
    bool operator==(const MapObjectRemoved&) const = default;
};
// The weapon is empty when the tank has none.
struct ControlInfo {
    EntityId tank = 0;
    std::string weapon;
    bool operator==(const ControlInfo&) const = default;
};
// Shooter and shot number are 0 for none; the display shape is empty except
// for an ejected brain. The damage scale does not travel: a decoded event
// has 1.0.
struct ProjectileSpawned {
    EntityId projectile = 0;
    std::string definition;
    Vec3 position;
    Vec3 velocity;
    EntityId shooter = 0;
    std::uint32_t shot_number = 0;
    std::string display_shape;
    float damage_scale = 1.0f;
    bool operator==(const ProjectileSpawned&) const = default;
};
struct ProjectileBounced {
    EntityId projectile = 0;
    Vec3 position;
    Vec3 velocity;
    bool operator==(const ProjectileBounced&) const = default;
};
struct ProjectileExploded {
    EntityId projectile = 0;
    std::string definition;
    Vec3 position;
    Vec3 normal;
    HitTarget target;
    EntityId shooter = 0;
    bool operator==(const ProjectileExploded&) const = default;
};
// An empty weapon name says the client plays no shot of its own.
struct Fired {
    EntityId tank = 0;
    std::string weapon;
    bool operator==(const Fired&) const = default;
};
struct DryFired {
    EntityId tank = 0;
    bool operator==(const DryFired&) const = default;
};
struct Collided {
    EntityId tank = 0;
    HitTarget target;
    float speed = 0.0f;
    bool operator==(const Collided&) const = default;
};
// Active is the power-up's new state: true when it is available again.
struct PowerUpSwitched {
    EntityId object = 0;
    bool active = false;
    bool operator==(const PowerUpSwitched&) const = default;
};
struct PadUsed {
    EntityId pad = 0;
    EntityId tank = 0;
    bool operator==(const PadUsed&) const = default;
};
// The world's own records: they go to the clients as they are.
using game::UserThreadPlayed;
using game::VolcanoErupted;

}  // namespace net_event

// The variant order is the wire kind, except that Fired goes as kind 10
// without a weapon name and as 16 with one, and UserThreadPlayed is 17.
using NetObjectEvent =
    std::variant<net_event::TankInfo, net_event::TankRemoved, net_event::FlagAdded,
                 net_event::FlagRemoved, net_event::MapObjectState, net_event::MapObjectRemoved,
                 net_event::ControlInfo, net_event::ProjectileSpawned, net_event::ProjectileBounced,
                 net_event::ProjectileExploded, net_event::Fired, net_event::DryFired,
                 net_event::Collided, net_event::PowerUpSwitched, net_event::PadUsed,
                 net_event::VolcanoErupted, net_event::UserThreadPlayed>;

// The wire kind the event is written with, 0 to 17.
std::uint8_t object_event_wire_kind(const NetObjectEvent& event);

// The value of a "#" text: an optional plus, then hexadecimal digits (either
// case) that fit in 32 bits; none for any other text ("#", "#-2a", "#xyz").
std::optional<std::uint32_t> hash_sign_value(std::string_view text);

// The 32 bits that stand for a definition name on the wire: the value of a
// "#" text ("#1a2b", "#+ff": an optional plus, then hexadecimal digits that
// fit in 32 bits), else the FNV-1a hash of the name with ASCII letters
// lowered.
std::uint32_t name_hash(std::string_view name);
// "#" and eight lower-case hexadecimal digits; name_hash gives the value back.
std::string name_hash_text(std::uint32_t hash);

// Appends the event's bits. Never fails: numbers out of range are clamped,
// NaN goes as 0.
void encode_object_event(const NetObjectEvent& event, platform::BitWriter& writer);

// One event, or the first error met ("id", "hit kind", the varint and text
// errors, an unknown kind above 17); nothing partial comes back. Names that
// travel as hashes come back as name_hash_text.
platform::WireResult<NetObjectEvent> decode_object_event(platform::BitReader& reader);

}  // namespace kr::game
