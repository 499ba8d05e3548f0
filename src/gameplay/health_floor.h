#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/object_registry.h"

// Keeps a minimum of health packs on the map among the spots that switch
// between a random power-up and a health pack. Pure: the caller builds the
// spots after each world step and applies the answer in order.
namespace kr::gameplay {

// One switching power-up spot after a world step, in map-object order.
struct HealthSpot {
    ObjectId object = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool on = false;
    bool health = false;
    // Switched on during this step.
    bool fresh = false;
};

// A spot to give another definition: "TestPowerup" or "Heal".
struct HealthSpotChange {
    ObjectId object = 0;
    std::string definition;
    bool operator==(const HealthSpotChange&) const = default;
};

// server.min_health_packs as a count from 0 to 3: 2 for an empty or blank
// setting, else its leading decimal integer (0 without digits), clamped.
std::uint32_t parse_min_health_packs(std::string_view text);
// The changes, in order, that keep at least `minimum` spots offering health
// and never all of them. New health goes to spots switched on this step
// first, then to those farthest from any health spot; spots that are off
// never get it. Fewer than three spots are left alone.
std::vector<HealthSpotChange> enforce_health_floor(std::uint32_t minimum,
                                                   std::span<const HealthSpot> spots);

}  // namespace kr::gameplay
