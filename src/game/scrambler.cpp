/*
 * Turns a plain text into keyed lower-case hex and back again. make_scrambler hashes two texts
 * into the key, and that key both starts the byte stream mixed into the text and enters the check
 * at its end. Scrambling and unscrambling each start a fresh stream from the key, so byte n of the
 * text meets the same stream byte both ways.
 */
#include "game/scrambler.h"

#include "assets/mods.h"
#include "platform/fnv1a.h"
#include "platform/splitmix.h"

namespace kr::game {

namespace {

constexpr char kHex[] = "0123456789abcdef";
// Four hex digits of check follow the mixed bytes.
constexpr std::size_t kCheckDigits = 4;

// Upper-case digits give -1 too, so a stored text with its case changed is refused.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::uint16_t check_of(const Scrambler& scrambler, std::string_view plain) {
    platform::Fnv1a64 hash;
    // The key goes in before the text, so equal plain texts under different keys start from
    // different hash states.
    hash.value ^= scrambler.key;
    hash.feed(plain);
    return static_cast<std::uint16_t>(platform::SplitMix64::mix(hash.value) >> 48);
}

void append_hex_byte(std::string& out, std::uint8_t byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
}

}  // namespace

Scrambler make_scrambler(std::string_view seed, std::string_view fixed) {
    platform::Fnv1a64 hash;
    hash.feed(seed);
    // Marks where the seed ends, so that "ab" with "c" and "a" with "bc" do not feed the same
    // sequence.
    hash.feed_zero();
    hash.feed(fixed);
    return Scrambler{hash.value};
}

std::string scramble_value(const Scrambler& scrambler, std::string_view plain) {
    std::string out;
    out.reserve(plain.size() * 2 + kCheckDigits);
    platform::SplitMix64 stream{scrambler.key};
    for (const char c : plain) {
        const auto mixed =
            static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (stream.next() & 0xff));
        append_hex_byte(out, mixed);
    }
    const std::uint16_t check = check_of(scrambler, plain);
    append_hex_byte(out, static_cast<std::uint8_t>(check >> 8));
    append_hex_byte(out, static_cast<std::uint8_t>(check & 0xff));
    return out;
}

std::optional<std::string> unscramble_stored_value(const Scrambler& scrambler,
                                                   std::string_view stored) {
    // An empty plain text is stored as the four check digits alone. Refusing shorter texts also
    // keeps the unsigned subtractions below from wrapping.
    if (stored.size() < kCheckDigits || stored.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string plain;
    plain.reserve((stored.size() - kCheckDigits) / 2);
    platform::SplitMix64 stream{scrambler.key};
    std::uint32_t check = 0;
    for (std::size_t i = 0; i < stored.size(); i += 2) {
        const int high = hex_digit(stored[i]);
        const int low = hex_digit(stored[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        const auto byte = static_cast<std::uint8_t>(high << 4 | low);
        // With 10 stored digits, i = 0, 2 and 4 are text bytes and i = 6 and 8 the check. The
        // stream advances for text bytes only, as it did when they were written.
        if (i < stored.size() - kCheckDigits) {
            plain += static_cast<char>(byte ^ (stream.next() & 0xff));
        } else {
            check = check << 8 | byte;
        }
    }
    if (check != check_of(scrambler, plain)) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace kr::game
