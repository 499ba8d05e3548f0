// Feeds arbitrary bytes to every number reader and to the name cleaner, and
// checks the invariants that tie them to the formatter: the exact form reads
// back bit for bit, and the six-digit form is stable once written.

#include <bit>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/field_list.h"
#include "assets/number_text.h"
#include "fuzz_require.h"
#include "game/player_name.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"

namespace {

using kr::fuzz::require;

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::size_t count_chars(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Keep a copy of exactly the input bytes so a read past the end shows up.
    const std::vector<char> bytes(data, data + size);
    const std::string_view text(bytes.data(), bytes.size());

    if (const std::optional<kr::assets::NumberText> n = kr::assets::check_number_text(text)) {
        require(n->text() == text);
        require(kr::assets::check_number_text(n->text()).has_value());
        const std::string triple = n->text() + " " + n->text() + " " + n->text();
        require(kr::assets::split_triple_text(triple).has_value());
    }
    (void)kr::assets::split_quad_text(text);

    const double lenient = kr::platform::parse_number_lenient(text);
    const std::string formatted = kr::platform::format_f64(lenient);
    if (std::isfinite(lenient)) {
        // Every finite value is written in a form our data files accept.
        require(kr::assets::check_number_text(formatted).has_value());
        // Seventeen digits carry any double exactly, sign of zero included.
        require(same_bits(
            kr::platform::parse_number_lenient(kr::platform::format_number_g(lenient, 17)),
            lenient));
        // The six-digit form loses digits once, then no more: what it reads
        // back as writes the same text and reads back to itself exactly.
        const double rounded = kr::platform::parse_number_lenient(formatted);
        const std::string again = kr::platform::format_f64(rounded);
        require(again == formatted);
        require(same_bits(kr::platform::parse_number_lenient(again), rounded));
    } else {
        require(formatted == "1.#INF" || formatted == "-1.#INF" || formatted == "1.#QNAN" ||
                formatted == "-1.#IND");
    }
    (void)kr::platform::format_f32(static_cast<float>(lenient));

    for (const float f : kr::assets::parse_float_words(text)) {
        (void)kr::platform::format_f32(f);
    }

    const std::string name = kr::game::clean_player_name(text);
    require(count_chars(name) <= 16);
    require(name.empty() || (name.back() != ' ' && name.back() != '_'));

    const std::string_view a = text.substr(0, size / 2);
    const std::string_view b = text.substr(size / 2);
    require(kr::compare_ignore_ascii_case(a, b) == (0 <=> kr::compare_ignore_ascii_case(b, a)));
    require(kr::compare_ignore_ascii_case(a, a) == 0);
    return 0;
}
