#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/vars.h"

// Small routines that take list-valued and composite settings apart. Several
// are reached under two names because callers were written against both;
// each pair is one routine.
namespace kr::shell {

// "server.bot.{n}", "server.bot_name.{n}", "server.bot_team.{n}".
std::array<std::string, 3> bot_slot_keys(std::int32_t n);

// Drops every entry equal to `text` with ASCII letters folded; the rest keep
// their order.
void remove_text_ignoring_case(std::vector<std::string>& list, std::string_view text);

// The value rendered as text, cut at every TAB with empty pieces kept; the
// empty text gives the empty list.
std::vector<std::string> split_tab_list(const SettingValue& value);

// The texts with one TAB between each two: how a list lives in the store.
std::string join_tab_list(std::span<const std::string> items);

// Pieces between white space and commas, empty ones dropped.
std::vector<std::string> split_map_rotation(std::string_view text);

// The words between runs of Unicode white space that read as unsigned 32-bit
// decimals (optional "+"); other words are skipped.
std::vector<std::uint32_t> parse_resolution_text(std::string_view text);

// Strict: every piece between single spaces must read as an unsigned 32-bit
// decimal (optional "+"), an empty piece included, or the whole text fails.
std::optional<std::vector<std::uint32_t>> parse_blank_separated_numbers(std::string_view text);
inline std::optional<std::vector<std::uint32_t>> parse_space_separated_u32(std::string_view text) {
    return parse_blank_separated_numbers(text);
}

// The pieces between every "::", left to right, empty pieces kept.
std::vector<std::string> split_at_double_colon(std::string_view text);
inline std::vector<std::string> split_double_colon(std::string_view text) {
    return split_at_double_colon(text);
}

// Lower snake case of one piece of an earlier-game variable name: "_" before
// a capital that follows a lower-case letter or a digit, or that follows a
// capital and precedes a lower-case letter; capitals lowered. BotName gives
// bot_name, ABCName abc_name, allowD3D allow_d3_d. This is the settings-key
// rule; the import's field names follow a rule of their own.
std::string snake_case(std::string_view word);
inline std::string to_snake_case(std::string_view word) {
    return snake_case(word);
}

std::vector<std::string> snake_case_pieces(const std::vector<std::string>& pieces);
inline std::vector<std::string> snake_case_each(const std::vector<std::string>& pieces) {
    return snake_case_pieces(pieces);
}

// A setting's value as a 32-bit float: a float as it is, an integer taken as
// unsigned 32-bit, a text as platform::parse_f32_text reads it.
float script_value_as_f32(const SettingValue& value);

// An unsigned 32-bit decimal: an optional single "+", then one or more ASCII
// digits, no overflow.
std::optional<std::uint32_t> parse_unsigned_number_text(std::string_view text);

}  // namespace kr::shell
