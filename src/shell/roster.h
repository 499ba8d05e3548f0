#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "shell/vars.h"

// The local player profiles, at most six, kept in a settings store of their
// own under the earlier game's key names ("players.count", "players.name0").
namespace kr::shell {

inline constexpr std::string_view kPlayersFileName = "players.ron";

// An empty roster: count 0, selection 0.
Vars new_roster();

// Sets the name, games-played, kills-and-deaths and best-score keys of every
// slot from the count up to slot 5 to the empty text.
void clear_unused_roster_slots(Vars& roster);

// The text of players.ron for a roster; render_players gives the writer's
// error instead of a header-only text.
std::string save_players(const Vars& roster);
kr::Result<std::string> render_players(const Vars& roster);

// A players.ron text as a roster (unused slots cleared), or the reader's
// error (position and message).
kr::Result<Vars> load_players_text(std::string_view text);

// The earlier game's players script (decoded) as a roster.
Vars import_legacy_roster(std::string_view text);

// Raises the selected player's best solo score; true when it was a new best.
bool record_solo_hiscore(Vars& roster, double score);

}  // namespace kr::shell
