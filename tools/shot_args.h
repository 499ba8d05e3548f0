#pragma once

// The command-line numbers of the picture tools (korvel_shot,
// korvel_menu_shot).

#include <cstdint>
#include <optional>

#include "platform/ascii.h"
#include "platform/ip_text.h"

namespace kr::tools {

// A whole number from 1 to `most`, digits only.
inline bool parse_whole(const char* text, std::uint64_t most, std::uint32_t& out) {
    if (!is_ascii_digit(*text)) {
        return false;
    }
    const std::optional<std::uint64_t> v = platform::parse_unsigned_decimal(text, most);
    if (!v || *v == 0) {
        return false;
    }
    out = static_cast<std::uint32_t>(*v);
    return true;
}

}  // namespace kr::tools
