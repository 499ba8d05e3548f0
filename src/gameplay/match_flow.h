#pragma once

#include <string_view>

#include "gameplay/server_state.h"

// Carrying a started server from one mission to the next: the two-stage
// mission load, the start of the game, the round clock with its 35-second
// countdown, the end of a round and of a mission, and the next mission.
// The round clock is one chain of timed events kept in round_timer:
// RoundCountdown -> RoundTimeUp -> RoundEnd -> NextMission.
namespace kr::gameplay {

// Ends the old mission, tells the clients what loads, and runs stage 2 at
// once (immediate, or a local game) or after stage2_delay_ms.
void load_mission_stage1(ServerState& state, HostHooks& host, std::string_view mission,
                         bool immediate);
// Has the host load the mission, starts every client's load phases and the
// game.
void load_mission_stage2(ServerState& state, HostHooks& host);
void startGame(ServerState& state, HostHooks& host);
// Ends the running game: final statistics to every client, the match's
// objects removed.
void endGame(ServerState& state, HostHooks& host);
void end_mission(ServerState& state, HostHooks& host);
void load_next_mission(ServerState& state, HostHooks& host);

// The round clock's handlers.
void start_round_countdown(ServerState& state, HostHooks& host);
void round_time_up(ServerState& state, HostHooks& host);
void round_end(ServerState& state, HostHooks& host);
// The console's skip: ends the round at once, once per round.
void arm_round_now(ServerState& state, HostHooks& host);
// The last human left a dedicated server: the current mission again.
void reset_server_defaults(ServerState& state, HostHooks& host);

// The text of game_summary: platform word, world number, mission title and
// 0, TAB-separated.
std::string build_game_summary(std::string_view platform, std::string_view mission,
                               std::string_view title);

}  // namespace kr::gameplay
