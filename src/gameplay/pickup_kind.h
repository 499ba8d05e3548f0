#pragma once

#include <cstdint>
#include <string_view>

namespace kr::gameplay {

// What a pick-up does when a tank takes it; the codes are the rules' own.
enum class PickupKind : std::uint8_t {
    weapon = 0,
    health = 1,
    ammo = 2,
    goal = 3,
    brain = 4,
    test_cartridge = 5,
    test_random = 6,
    test_heal = 7,
    other = 8,
};

// The three test behaviours win over the kind; both texts are compared with
// only ASCII letters folded, and anything unknown (the empty text included)
// is `other`.
PickupKind classify_pickup(std::string_view behavior, std::string_view kind);

}  // namespace kr::gameplay
