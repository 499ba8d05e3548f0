#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/session/session_client_id.h"
#include "gameplay/host_hooks.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// What the host keeps of the match for the rules between their calls
// (host_hooks_impl.h, game_step.h).
namespace kr::engine {

// The rules' generator starts here on every new host.
inline constexpr std::uint32_t kRulesRandomStart = 0x5208dd0d;

// A tank the rules made before the world of the loaded mission exists; the
// host's mission step moves it into the world under its id.
struct PendingObject {
    std::string definition;
    std::string position;
    std::string rotation;
    std::string ai_definition;
    std::string team;
    std::string name;
    std::uint32_t owner_kind = 0;
    std::uint32_t owner_id = 0;
    gameplay::ObjectId id = 0;
};

// What the rules last handed over of the match: the players with a
// connection, the bots and the team names.
struct MatchLists {
    std::vector<gameplay::PlayerId> clients;
    std::vector<gameplay::PlayerId> bots;
    std::vector<gameplay::TeamNamePair> teams;
};

struct MatchState {
    // Connection to the rules' player id.
    std::unordered_map<ClientId, gameplay::PlayerId> connection_players;
    bool mission_changed = false;
    // Carried into and out of every rules call.
    std::uint32_t rules_random_state = kRulesRandomStart;
    // Tanks made before the world is current, in order, and the next id to
    // reserve for one.
    std::vector<PendingObject> pending_objects;
    std::uint32_t pending_counter = 1;
    // What the rules keep in the host between their calls.
    std::vector<gameplay::ScaleRow> scale_table;
    MatchLists match_lists;
    std::map<gameplay::PlayerId, std::string> player_texts;
};

}  // namespace kr::engine
