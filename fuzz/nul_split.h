#pragma once

// Several texts in one input, cut at every NUL byte; an empty input holds
// none.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kr::fuzz {

inline std::vector<std::string> split_at_nul(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace kr::fuzz
