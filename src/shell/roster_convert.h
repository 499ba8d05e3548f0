#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/players_file.h"
#include "shell/vars.h"

// The conversions between players.ron's records and the run-time roster.
// The save, load and import of whole texts (save_players, load_players_text,
// import_legacy_roster) are declared with the roster.
namespace kr::shell {

// A new roster from the file's first six records, the selection pulled back
// to the last of them; counts stored scrambled as the roster keeps them. A
// record with only one of kills and deaths stores neither.
Vars players_file_to_roster(const PlayersFile& file);

// Slot `slot` as a record: a count only when it reads back as the roster
// writes it.
PlayerRecord roster_to_player_record(const Vars& roster, std::size_t slot);

// The file of a whole roster: the selection and slots 0 to count - 1.
PlayersFile roster_to_players_file(const Vars& roster);

// A stored count read strictly: a whole number in 0..4294967295 whose
// six-digit form is exactly the text ("12", "1e+006"); none for anything
// else, such as "012", " 12" or "---".
std::optional<std::uint32_t> parse_stored_count(std::string_view text);

}  // namespace kr::shell
