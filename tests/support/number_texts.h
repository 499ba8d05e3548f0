#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "assets/number_text.h"

// Number texts for expected records. A text that is no number fails the test
// that asked for it and stands in as 0, so the comparison that follows fails
// too instead of crashing.
namespace kr::test {

inline assets::NumberText num(std::string_view text) {
    auto number = assets::check_number_text(text);
    EXPECT_TRUE(number.has_value()) << text;
    return number ? *number : *assets::check_number_text("0");
}

inline assets::TripleText triple(std::string_view x, std::string_view y, std::string_view z) {
    return {num(x), num(y), num(z)};
}

inline assets::QuadText quad(std::string_view a, std::string_view b, std::string_view c,
                             std::string_view d) {
    return {num(a), num(b), num(c), num(d)};
}

}  // namespace kr::test
