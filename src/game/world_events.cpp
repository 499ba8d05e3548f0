#include "game/world_events.h"

#include <array>
#include <variant>

namespace kr::game {

const char* world_event_name(const WorldEvent& event) {
    static constexpr std::array<const char*, std::variant_size_v<WorldEvent>> kNames = {
        "Fired",
        "DryFired",
        "ProjectileBounced",
        "ProjectileExploded",
        "ProjectileRemoved",
        "Damaged",
        "KilledTank",
        "Removed",
        "Collided",
        "FlagDropped",
        "PowerUpEntered",
        "PowerUpLeft",
        "PowerUpSwitched",
        "PadUsed",
        "PadStateChanged",
        "VolcanoErupted",
        "UserThreadPlayed",
        "FlagPickedUp",
        "FlagOutOfBounds",
        "BrainEjected",
    };
    return kNames[event.index()];
}

}  // namespace kr::game
