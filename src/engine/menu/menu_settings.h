#pragma once

// The settings the engine's menu host reads in more than one of its files.

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/vars.h"

namespace kr::engine::menu_settings {

inline constexpr std::uint64_t kBotLimit = 10;

bool is_blank(std::string_view text);
std::string setting(const shell::Vars& vars, std::string_view key);
// The integer a setting leads with: blanks, one optional sign, the digits.
std::int32_t lenient_int(const shell::Vars& vars, std::string_view key);
// server.replace_bots: on when blank; otherwise its digits (the sign
// ignored) not 0.
bool replace_bots_setting(const shell::Vars& vars);

}  // namespace kr::engine::menu_settings
