/*
 * Reads texts of numbers into three-component values and adds two such texts, rounding to float on
 * reading and again after the sum, so that results match what the world can hold.
 */
#include "gameplay/vector_text.h"

#include <cstddef>
#include <vector>

#include "game/transform_text.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

namespace {

double to_f32_precision(double value) {
    return static_cast<double>(static_cast<float>(value));
}

}  // namespace

VectorValue parse_vector_text(std::string_view text) {
    const std::vector<double> words = game::parse_f64_words(text);
    VectorValue out{0.0, 0.0, 0.0};
    // Both bounds matter: "1 2" leaves the third component 0, and "1 2 3 4" stops after 3.
    for (std::size_t i = 0; i < out.size() && i < words.size(); ++i) {
        out[i] = to_f32_precision(words[i]);
    }
    return out;
}

std::string add_vector_texts(std::string_view first, std::string_view second) {
    const VectorValue a = parse_vector_text(first);
    const VectorValue b = parse_vector_text(second);
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += platform::format_f64(to_f32_precision(a[i] + b[i]));
    }
    return out;
}

}  // namespace kr::gameplay
