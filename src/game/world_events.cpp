/*
 * Compares one event by the bits of its float and maps a variant index to an event's two names.
 * Both name lookups read one static table, so its rows must stay in the variant's order.
 */
#include "game/world_events.h"

#include <array>
#include <bit>
#include <variant>

namespace kr::game {

// Comparing bits makes a NaN equal to the same NaN and keeps 0.0 and -0.0 apart; comparing floats
// would do the opposite.
bool UserThreadPlayed::operator==(const UserThreadPlayed& other) const {
    return object == other.object && thread == other.thread &&
           std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(other.value);
}

const WorldEventNames& world_event_names(std::size_t kind) {
    // A row left out still compiles: the rows after it shift down by one and the last entry holds
    // null names.
    static constexpr std::array<WorldEventNames, kWorldEventKinds> kNames = {{
        {"Fired", "Fired"},
        {"DryFired", "DryFired"},
        {"ProjectileBounced", "ProjectileBounced"},
        {"ProjectileExploded", "ProjectileExploded"},
        {"ProjectileRemoved", "ProjectileRemoved"},
        {"Damaged", "Damaged"},
        {"KilledTank", "Killed"},
        {"Removed", "TankRemoved"},
        {"Collided", "Collided"},
        {"FlagDropped", "FlagDropped"},
        {"PowerUpEntered", "PowerUpEntered"},
        {"PowerUpLeft", "PowerUpLeft"},
        {"PowerUpSwitched", "PowerUpSwitched"},
        {"PadUsed", "PadUsed"},
        {"PadStateChanged", "PadStateChanged"},
        {"VolcanoErupted", "VolcanoErupted"},
        {"UserThreadPlayed", "UserThreadPlayed"},
        {"FlagPickedUp", "FlagPickedUp"},
        {"FlagOutOfBounds", "FlagOutOfBounds"},
        {"BrainEjected", "BrainEjected"},
    }};
    return kNames[kind];
}

const char* world_event_name(const WorldEvent& event) {
    return world_event_names(event.index()).name;
}

const char* world_event_count_key(const WorldEvent& event) {
    return world_event_names(event.index()).count_key;
}

}  // namespace kr::game
