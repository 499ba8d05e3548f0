#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ascii.h"
#include "platform/fnv1a.h"

namespace kr::standin {

// The seed of a stand-in file's generator, from its game path with ASCII
// case folded: FNV-1a from a basis of its own, so that the stand-in content
// stays as it has always been generated.
inline std::uint64_t path_seed(std::string_view game_path) {
    platform::Fnv1a64 hash{1469598103934665603ull};
    for (const char c : game_path) {
        hash.feed_byte(static_cast<std::uint8_t>(to_ascii_lower(c)));
    }
    return hash.value;
}

}  // namespace kr::standin
