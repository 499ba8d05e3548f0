#pragma once

#include <cstdint>
#include <string_view>

namespace kr::platform {

// FNV-1a, fed in steps: the digests of mods, definitions and channels, and
// the hashes of names and keys. One step per byte, so any split of the same
// bytes gives the same value.
template <typename Word, Word OffsetBasis, Word Prime>
struct Fnv1a {
    static constexpr Word kOffsetBasis = OffsetBasis;
    static constexpr Word kPrime = Prime;

    Word value = kOffsetBasis;

    void feed_byte(std::uint8_t byte) { value = static_cast<Word>((value ^ byte) * kPrime); }
    void feed(std::string_view bytes) {
        for (const char c : bytes) {
            feed_byte(static_cast<std::uint8_t>(c));
        }
    }
    // A step with no byte: a zero byte's step, which marks where one piece
    // ends and the next begins.
    void feed_zero() { value = static_cast<Word>(value * kPrime); }
};

using Fnv1a32 = Fnv1a<std::uint32_t, 0x811c9dc5u, 0x01000193u>;
using Fnv1a64 = Fnv1a<std::uint64_t, 0xcbf29ce484222325ull, 0x100000001b3ull>;

}  // namespace kr::platform
