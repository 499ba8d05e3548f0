#pragma once

#include <string>
#include <string_view>

namespace kr::game {

// A player name made safe for the roster and the score board: leading blanks
// and underscores skipped; controls, apostrophes, commas, full stops and grave
// accents dropped; runs of blanks and underscores kept as their first
// character; at most 16 characters; trailing blanks and underscores removed.
// Works on Unicode characters; each invalid UTF-8 subpart counts as one U+FFFD.
std::string clean_player_name(std::string_view text);

}  // namespace kr::game
