#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace kr::test {

// n bytes counting up from `first`, wrapping past 255: each byte tells where
// it stands, so a cut, shift or reordering shows in a comparison.
inline std::vector<std::uint8_t> counting_bytes(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

}  // namespace kr::test
