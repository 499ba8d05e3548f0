#pragma once

// The command line of the picture tools (korvel_shot, korvel_menu_shot):
// the help request and the numbers.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/ip_text.h"

namespace kr::tools {

// The one argument is --help or -h: the usage goes to standard output and
// the tool ends with exit code 0.
inline bool help_asked(int argc, char** argv) {
    return argc == 2 &&
           (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h");
}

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
