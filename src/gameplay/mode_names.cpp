/*
 * Matches fixed words without regard to ASCII case; an unknown level type gives no value, while an
 * unknown game mode falls back to 0.
 */
#include "gameplay/mode_names.h"

#include "platform/ascii.h"
#include "ron/reader.h"

namespace kr::gameplay {

std::optional<LevelType> parse_level_type(std::string_view text) {
    const std::string_view word = ron::trim_white_space(text);
    if (equals_ignore_ascii_case(word, "battle")) {
        return LevelType::Battle;
    }
    if (equals_ignore_ascii_case(word, "boss")) {
        return LevelType::Boss;
    }
    if (equals_ignore_ascii_case(word, "brain")) {
        return LevelType::Brain;
    }
    return std::nullopt;
}

std::uint8_t parse_legacy_game_mode(std::string_view text) {
    if (equals_ignore_ascii_case(text, "S")) {
        return 2;
    }
    if (equals_ignore_ascii_case(text, "TB")) {
        return 1;
    }
    if (equals_ignore_ascii_case(text, "TS")) {
        return 3;
    }
    // Callers cannot tell an unknown text from mode 0: the empty text and "TB " with its trailing
    // space both end here.
    return 0;
}

}  // namespace kr::gameplay
