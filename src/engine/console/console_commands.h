#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/console/console_input.h"
#include "engine/host/host.h"
#include "gameplay/server_state.h"

// The dedicated server's console commands, run on the engine thread between
// the loop's steps: each line the console thread delivered is parsed and
// carried out against the host, and its answers are printed. Answers go to
// the operator only; what a command does for the record goes into the
// console log.
namespace kr::engine {

// What "help" answers, line by line.
inline constexpr std::string_view kConsoleHelp[] = {
    "commands: status | say TEXT | kick PLAYER | ban PLAYER | map MISSION | quit | help",
    "map rotation: rotation | rotation set MISSION... | rotation add MISSION | rotation remove "
    "MISSION | rotation random on|off | next",
    "settings: set KEY VALUE | get KEY (e.g. set server.max_players 12; get server.*) | KEY = "
    "VALUE",
    "network tests: simLag LOSS% LAGMS | echo TEXT"};

// What get and set show in place of a password's value.
inline constexpr std::string_view kHiddenValue = "********";

// Runs every line waiting in the channel, without waiting for more, and
// returns how many ran. For each: the answers are written to `out`, each
// with a line feed; when the log's echo is off, the lines the command logged
// are written there first. Standard output is reached through the log's
// output queue (console_output_line), which never waits; a stream that fails
// only loses the answers.
std::size_t run_console_lines(ConsoleInput& input, HostContext& host, std::FILE* out = stdout);

// Parses and carries out one line; returns the answers.
std::vector<std::string> run_console_command(HostContext& host, std::string_view line);

// (connection id, player id) of every connection bound to a player: the
// local client first, then the remote ones by ascending id.
std::vector<std::pair<ClientId, gameplay::PlayerId>> listed_players(const LocalLink& link,
                                                                    const SessionPart& session,
                                                                    const RulesPart& rules);

// The player's name in the match without control characters (U+0000 to
// U+001F, U+007F to U+009F); empty when there is no such player or name.
std::string console_player_name(const RulesPart& rules, gameplay::PlayerId player);

// The mission asset ("missions/NAME.ron") a typed mission names, when the
// asset store has it.
std::optional<std::string> find_mission_file(const DataPart& data, std::string_view mission);

// Whether the connection is one of the host's links: a remote player of its
// server or its own connection to a server. Simulated loss and lag are not
// part of this build; a found link only gets a warning saying so.
bool set_simulated_net_params(const SessionPart& session, ConsoleLog& log, ClientId id, double loss,
                              double lag);

// simLag: the loss, and half the lag (the delay of one way), for each of the
// host's own local client links that exist.
void apply_console_sim_lag(const LocalLink& link, const SessionPart& session, ConsoleLog& log,
                           std::string_view loss, std::string_view lag);

// Whether a settings key holds a password, whose value the console never
// shows.
bool is_password_key(std::string_view key);

}  // namespace kr::engine
