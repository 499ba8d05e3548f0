#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/server_state.h"

// Starting a game server and choosing its missions. Every way a game begins
// (a local game from the menus, a hosted network game, a campaign level, the
// dedicated server's command line) ends in createServer, which stops what ran
// before, sets up the match and begins the staged mission load.
namespace kr::gameplay {

// Resets the server and starts it on the mission: a network game when
// `multiplayer` is set, else a local one. An empty mission only prints
// "createServer: mission name unspecified".
void createServer(ServerState& state, HostHooks& host, bool multiplayer, std::string_view mission);

// The menu's hosted network game. Returns the settings player.team,
// player.name and player.tank for the local client's join.
std::array<std::string, 3> host_custom_game(ServerState& state, HostHooks& host,
                                            std::string_view mission, bool scrum, bool teams);
// The current campaign level as a local game. Returns the settings
// player.name and player.tank.
std::array<std::string, 2> host_solo_level(ServerState& state, HostHooks& host);
// The dedicated server's start: the argument is a mission name or a world
// name; the rotation comes from the settings.
void start_from_command_line(ServerState& state, HostHooks& host, std::string_view argument);

// Stops the running match and empties the server.
void reset_server(ServerState& state, HostHooks& host);
// Drops one match's roster: bots, teams, round and campaign timers.
void reset_roster(ServerState& state, HostHooks& host);
// Cancels the re-enable events of objects the match did not make, then asks
// the host to unload its mission.
void unload_mission_objects(ServerState& state, HostHooks& host);
// Game type, teams, bots and tanks of the new match.
void setup_game_type(ServerState& state, HostHooks& host);

// A world filter: the world's number, or none for every world ("all").
using WorldFilter = std::optional<std::uint8_t>;
// "green" 1, "blue" 2, "red" 3, "moon" 4, "all" every world (ASCII case
// ignored); none for any other text.
std::optional<WorldFilter> parse_world_name(std::string_view text);
// server.map_rotation as a list of mission paths without repeats; the
// fallback alone when nothing in it is usable.
std::vector<std::string> parse_map_rotation(HostHooks& host, std::string_view fallback);
// server.map_rotation_random: leading digits after blanks and one sign, read
// as a wrapping u32; set when not 0.
bool rotation_flag_of(std::string_view text);

// The mission that follows the current one; the forced one is left in place.
std::string next_rotation_mission(const ServerState& state);
// The mission to load next; draws from the generator for a random rotation
// and uses up the forced mission.
std::string pick_next_mission(ServerState& state);

// The operator's rotation: stores the missions' ids TAB-joined as
// server.map_rotation and makes the missions the rotation the next pick
// reads.
void set_map_rotation(ServerState& state, HostHooks& host, std::span<const std::string> missions);
// Stores server.map_rotation_random as "1" or "0" and switches the random
// order to match.
void set_rotation_random(ServerState& state, HostHooks& host, bool on);

}  // namespace kr::gameplay
