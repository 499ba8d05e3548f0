/*
 * Two tables of cases pin how a three-number vector is read from text and how two such texts are
 * added. The second test builds on the reading rules of the first, since its missing numbers count
 * as zero too.
 */
#include "gameplay/vector_text.h"

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

TEST(VectorText, ReadsThreeLenientComponentsAtSinglePrecision) {
    struct Case {
        const char* text;
        VectorValue value;
    };
    const Case kCases[] = {
        {"1 2 3 4", {1, 2, 3}},
        {"\t 1\n2\r\n 3 \v", {1, 2, 3}},
        {"1\xC2\xA0"
         "2\xE2\x80\x83"
         "3",
         {1, 2, 3}},  // no-break and em space
        {"5abc 1 1", {5, 1, 1}},
        {"abc 1 1", {0, 1, 1}},
        {"1 2", {1, 2, 0}},
        {"", {0, 0, 0}},
        {"0.1 0 0", {static_cast<double>(0.1f), 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // A part that does not start with a number reads as 0, a missing one is 0 and a fourth is
        // dropped, so no text here is refused.
        EXPECT_EQ(parse_vector_text(c.text), c.value);
    }
}

TEST(VectorText, AddsComponentwiseAndWritesSixDigits) {
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
    };
    const Case kCases[] = {
        {"12.5 -3 100", "0 0 10", "12.5 -3 110"},
        {"1 2", "0 0 10", "1 2 10"},
        {"", "0 0 10", "0 0 10"},
        // The system's number form writes three exponent digits.
        {"999999 0 0", "1 0 0", "1e+006 0 0"},
        // 0.1f + 0.2f in double precision, then rounded to single.
        {"0.1 0 0", "0.2 0 0", "0.3 0 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(add_vector_texts(c.a, c.b), c.sum);
    }
}

}  // namespace
}  // namespace kr::gameplay
