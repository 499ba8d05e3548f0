#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kr::gameplay {

// The lines of the message area for one chat or server text: colour control
// characters dropped, at most 50 characters a line, a line broken before its
// last blank when more text follows. No characters left give no lines.
std::vector<std::string> wrap_chat_text(std::string_view text);

}  // namespace kr::gameplay
