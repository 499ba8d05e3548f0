#pragma once

#include <cstdint>

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// What a destroyed tank means in an ordinary match: the kill notice, the
// kill and death counts, the score changes and the destroyed player's way
// back. The campaign and target practice take the call over.
namespace kr::gameplay {

struct HostHooks;

inline constexpr const char* kBrainSeparatedText =
    "Your brain has been separated from your tank, press SPACE.";
// How long a destroyed tank of a self-driving game waits for its new one.
inline constexpr std::uint32_t kAutoRespawnDelayMs = 4000;

// `has_killer` counts only when it is 1.
void tank_destroyed(ServerState& state, HostHooks& host, ObjectId victim, std::uint32_t has_killer,
                    ObjectId killer);

}  // namespace kr::gameplay
