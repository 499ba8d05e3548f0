#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"

// Target practice and the ball: the practice ball, the targets and the ball
// of the ball games. The rules of the mode come with their own work; these
// are the points the rest of the match calls, and until then no mission has
// a practice ball and a ball stays where it is.
namespace kr::gameplay {

struct HostHooks;

// What the host joins the local player with.
struct JoinDetails {
    std::string name;
    std::string team;
    std::string tank;
    bool operator==(const JoinDetails&) const = default;
};

// Starts target practice from the menu.
JoinDetails host_target_practice(ServerState& state, HostHooks& host);
// Places one target of the tank class when the class was found.
void spawn_target(ServerState& state, HostHooks& host, bool class_found, std::uint16_t class_index);

// The practice ball's start transform when the mission has one.
std::optional<std::string> practice_ball_data(HostHooks& host);

// A tank destroyed while target practice runs.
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
