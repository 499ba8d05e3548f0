#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// Target practice and the ball. Target practice is a game alone against
// targets that do not shoot back: each destroyed target is replaced, every
// tenth hit brings a saucer, and the fifth hit tells the client the practice
// is done. A ball that left the mission area, or was scored, goes back into
// play: the ball games' ball above a neutral spawn point, linked to the goal;
// the practice ball to the start the mission marks for it.
namespace kr::gameplay {

struct HostHooks;

inline constexpr std::string_view kTargetPracticeMission = "missions/target.ron";
// From the fifth hit to the HUD command targetPracticeDone.
inline constexpr std::uint32_t kTargetPracticeDoneDelayMs = 1500;

// What the host joins the local player with.
struct JoinDetails {
    std::string name;
    std::string team;
    std::string tank;
    bool operator==(const JoinDetails&) const = default;
};

// Starts target practice from the menu: the server on the practice mission
// with its nine targets; gives the local player's join (player.name, no
// team, player.tank).
JoinDetails host_target_practice(ServerState& state, HostHooks& host);
// Places one target of the tank class when the class was found: a tank of
// no player at a spawn point of the green group, with its class's AI, in
// team Green.
void spawn_target(ServerState& state, HostHooks& host, bool class_found, std::uint16_t class_index);

// The practice ball's start transform when the mission has one.
std::optional<std::string> practice_ball_data(HostHooks& host);

// A tank destroyed while target practice runs: a hit scores 1 for the
// shooter and counts as a kill; a target is replaced unless it is a saucer;
// the player's own tank gets the brain message.
void target_destroyed(ServerState& state, HostHooks& host, ObjectId victim, bool killer_ok,
                      ObjectId killer);

// A ball the world reports out of bounds.
void reset_ball(ServerState& state, HostHooks& host, ObjectId ball);
// The HUD command targetPracticeDone to every client, in list order.
void send_target_practice_done(ServerState& state, HostHooks& host);
// Puts the ball back into play after a goal.
void place_ball(ServerState& state, HostHooks& host, ObjectId ball);
// Sends the practice ball back to its start.
void return_practice_ball(HostHooks& host, ObjectId ball);

}  // namespace kr::gameplay
