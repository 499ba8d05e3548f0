#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "gameplay/gameplay_data.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// What a tank driving through a power-up does: weapons, heals, the reload
// arch, goals and campaign brains, and the delayed effects they file (a sound
// for the player one second later, a spot that changes class five seconds
// later).
namespace kr::gameplay {

struct HostHooks;

inline constexpr std::uint32_t kPickupSoundDelayMs = 1000;
inline constexpr std::uint32_t kSpotChangeDelayMs = 5000;

// One draw of the rules' generator over the roll: each slot equally likely,
// none for an empty roll. The generator steps either way.
std::optional<WeaponRollSlot> roll_power_up_weapon(std::uint32_t& seed,
                                                   const std::vector<WeaponRollSlot>& roll);

// One entry of a tank into a power-up whose class is `power_up` (an index of
// the game data's power-up table).
void update_pickups(ServerState& state, HostHooks& host, std::uint16_t power_up,
                    ObjectId power_up_object, ObjectId tank);

// Stores the campaign score of a target that keeps scores and sends it the
// HUD score.
void set_campaign_score(std::map<PlayerId, MatchPlayer>& players, HostHooks& host,
                        std::optional<PlayerId> target, double value);

}  // namespace kr::gameplay
