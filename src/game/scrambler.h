#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Player statistics are stored scrambled, so that a profile file does not
// invite editing the counts by hand. The stored text is lower-case hex of the
// plain bytes mixed with a key stream, followed by four hex digits of a check
// over the key and the plain text: a text that another scrambler wrote, or
// one edited by hand, fails the check and reads back as nothing.
namespace kr::game {

struct Scrambler {
    std::uint64_t key = 0;
};

// The scrambler for one seed (a slot, a field) and a short fixed text.
Scrambler make_scrambler(std::string_view seed, std::string_view fixed = {});

// The stored form of a plain text; never fails.
std::string scramble_value(const Scrambler& scrambler, std::string_view plain);

// The plain text back, or nothing when the stored text is not one that this
// scrambler wrote (empty, not hex, or failing the check).
std::optional<std::string> unscramble_stored_value(const Scrambler& scrambler,
                                                   std::string_view stored);

}  // namespace kr::game
