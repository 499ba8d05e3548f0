#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/client/client_replication.h"
#include "engine/console/console_log.h"
#include "engine/world/game.h"

// The client's own tank answers its player's commands at once: every new
// command is applied to it in the client's world, and whenever the server
// acknowledges a command the client checks what it predicted against the
// server's exact state, puts that state in place, replays the commands the
// server has not applied yet and hides the jump behind a display offset that
// decays within a few steps.
namespace kr::engine {

// At most this many unacknowledged commands are replayed over one state.
inline constexpr std::size_t kReplayedCommands = 32;
// The predicted states kept for comparison.
inline constexpr std::size_t kPredictionHistory = 128;
// A predicted shot the server has not confirmed after this many steps is
// taken back.
inline constexpr std::uint32_t kShotLifetime = 41;
// A correction farther than this is shown as a jump.
inline constexpr float kSnapDistance = 2.0f;

// How the client names the server's ids in a tank state: map objects (a
// zone), flags and definition hashes (weapons). Read, never written, by the
// prediction.
struct ReplicatedLookups {
    const std::unordered_map<std::uint32_t, std::uint32_t>& map_objects;
    const std::unordered_map<std::uint32_t, ReplicatedObject>& flags;
    const std::unordered_map<std::uint32_t, std::string>& def_names;
};

// One step of the prediction of the controlled tank (server id, world id),
// or of none. With KR_NET_DEBUG set, each misprediction logs where the
// states first differ.
void predict_step(PredictionState& prediction, Game& game,
                  const std::optional<PredictedTank>& local, const ReplicatedLookups& lookups,
                  ConsoleLog& log);

// Predicts the tank the server says the client controls; a destroyed one
// takes its death state from its track.
void run_local_prediction(ClientReplication& replication, Game& game, ConsoleLog& log);

}  // namespace kr::engine
