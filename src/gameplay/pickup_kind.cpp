/*
 * Sorts a power-up class into a PickupKind by comparing two texts with fixed names, behaviour
 * first and kind second.
 */
#include "gameplay/pickup_kind.h"

#include "platform/ascii.h"

namespace kr::gameplay {

PickupKind classify_pickup(std::string_view behavior, std::string_view kind) {
    // Behaviour "PowerupTestHeal" with kind "weapon" gives test_heal, because this returns before
    // the kind is looked at.
    if (equals_ignore_ascii_case(behavior, "poweruptestheal")) {
        return PickupKind::test_heal;
    }
    if (equals_ignore_ascii_case(behavior, "poweruptestrandom")) {
        return PickupKind::test_random;
    }
    if (equals_ignore_ascii_case(behavior, "poweruptestcartridge")) {
        return PickupKind::test_cartridge;
    }
    struct Named {
        std::string_view name;
        PickupKind kind;
    };
    static constexpr Named kKinds[] = {
        {"weapon", PickupKind::weapon}, {"health", PickupKind::health}, {"ammo", PickupKind::ammo},
        {"goal", PickupKind::goal},     {"brain", PickupKind::brain},
    };
    // The names in the table differ from each other, so the order of its rows does not matter.
    for (const Named& k : kKinds) {
        if (equals_ignore_ascii_case(kind, k.name)) {
            return k.kind;
        }
    }
    return PickupKind::other;
}

}  // namespace kr::gameplay
