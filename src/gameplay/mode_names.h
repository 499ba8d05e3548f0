#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The earlier game's names for a solo level's kind and for the rule set its
// "-game" start argument chose, turned into the numbers the rules use.
namespace kr::gameplay {

enum class LevelType : std::uint8_t { Battle = 0, Boss = 1, Brain = 2 };

// "battle", "boss" or "brain" once trimmed, in any ASCII case; none otherwise.
std::optional<LevelType> parse_level_type(std::string_view text);

// 0 Battlemode, 1 Team Battlemode, 2 Scrum, 3 Team Scrum: "S" gives 2, "TB"
// 1 and "TS" 3 in any ASCII case with nothing trimmed; every other text 0.
std::uint8_t parse_legacy_game_mode(std::string_view text);

}  // namespace kr::gameplay
