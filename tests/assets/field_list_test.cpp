/*
 * Checks the key and number handling of asset fields. A FieldList behaves as an ordered run of key
 * and value pairs whose keys match in any ASCII letter case, and removal and setting both rely on
 * that match. parse_float_words is tested apart from the list, on text alone: it splits on blanks,
 * reads what it can as float and passes over the rest without reporting an error.
 */
#include "assets/field_list.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::assets {
namespace {

TEST(FieldList, KeysMatchWithAsciiCaseFoldedOnly) {
    EXPECT_TRUE(field_key_equals("Shape", "sHAPE"));
    EXPECT_TRUE(field_key_equals("state_name1", "STATE_NAME1"));
    EXPECT_FALSE(field_key_equals("shape", "shapes"));
    EXPECT_FALSE(field_key_equals("a_b", "a-b"));
    // Only A-Z fold: '@' (64) and '`' (96) sit beside the letters but differ.
    EXPECT_FALSE(field_key_equals("@", "`"));
    // Non-ASCII letters are compared byte for byte.
    EXPECT_FALSE(field_key_equals("\xC3\x84", "\xC3\xA4"));  // Ä, ä
}

TEST(FieldList, RemoveNamedFieldsKeepsTheOrderOfTheRest) {
    FieldList fields = {{"a", "1"}, {"KEY", "2"}, {"b", "3"}, {"key", "4"}, {"c", "5"}};
    remove_named_fields(fields, "Key");
    EXPECT_EQ(fields, (FieldList{{"a", "1"}, {"b", "3"}, {"c", "5"}}));
    // A key that is not there is no error and leaves the list as it was.
    remove_named_fields(fields, "absent");
    EXPECT_EQ(fields.size(), 3u);
}

TEST(FieldList, SetFieldLeavesOnePairAtTheEndWithTheNewSpelling) {
    FieldList fields = {{"Shape", "a"}, {"x", "1"}, {"SHAPE", "b"}};
    set_field(fields, "shape", "c");
    // Both old spellings go, "Shape" and "SHAPE", and the new pair is appended, so "x" moves to
    // the front.
    EXPECT_EQ(fields, (FieldList{{"x", "1"}, {"shape", "c"}}));

    set_field(fields, "y", "2");
    EXPECT_EQ(fields, (FieldList{{"x", "1"}, {"shape", "c"}, {"y", "2"}}));
}

TEST(FieldList, ParseFloatWordsSkipsWordsThatDoNotRead) {
    struct Case {
        const char* text;
        std::vector<float> numbers;
    };
    // A word counts only if the whole of it reads: "1,5" gives nothing, not 1, so 5 alone survives
    // from its row. The row with the no-break, em and ideographic spaces shows that these separate
    // words too.
    const Case kCases[] = {
        {"1 2.5  -3 x 4e1", {1.0f, 2.5f, -3.0f, 40.0f}},
        {"", {}},
        {" \t\r\n ", {}},
        {"  7  ", {7.0f}},
        {"+1 .5 5. -.25 1E+2 2e-1", {1.0f, 0.5f, 5.0f, -0.25f, 100.0f, 0.2f}},
        {"1,5 0x10 1e 1e+ --1 +-1 . - + 1.2.3 1e5x 5 ", {5.0f}},
        {"1\xC2\xA0"
         "2\xE2\x80\x83"
         "3\xE3\x80\x80"
         "4",
         {1.0f, 2.0f, 3.0f, 4.0f}},
        {"0.1", {0.1f}},
        {"16777217", {16777216.0f}},  // a tie, to even
        {"3.4028235e38", {std::numeric_limits<float>::max()}},
        {"1e-50 -1e-50", {0.0f, -0.0f}},
        {"0e99999999999 -0.0e-99999999999", {0.0f, -0.0f}},  // zero, whatever the exponent
        {"1.4e-45", {std::numeric_limits<float>::denorm_min()}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::vector<float> got = parse_float_words(c.text);
        // Stops here on a mismatch, since the loop indexes both vectors by the same i.
        ASSERT_EQ(got.size(), c.numbers.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.numbers[i]) << i;
            // 0.0f == -0.0f holds, so the sign of a zero needs its own check.
            EXPECT_EQ(std::signbit(got[i]), std::signbit(c.numbers[i])) << i;
        }
    }
}

TEST(FieldList, ParseFloatWordsRoundsOnceToFloat) {
    // Halfway between 1 and the next float, plus a little: a detour through
    // double would land on the tie and round down to 1.
    const std::vector<float> got = parse_float_words("1.0000000596046447753906250001");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::nextafter(1.0f, 2.0f));
}

TEST(FieldList, ParseFloatWordsReadsInfinityAndNanWords) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> got =
        parse_float_words("inf -Infinity +INF nan NaN -nan 1e39 -1e39 infin nanx");
    // Ten words give eight numbers: "infin" and "nanx" are dropped, while 1e39, too large for a
    // float, keeps its place as infinity.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0], inf);
    EXPECT_EQ(got[1], -inf);
    EXPECT_EQ(got[2], inf);
    // NaN is unequal even to itself, so EXPECT_EQ could not be used.
    EXPECT_TRUE(std::isnan(got[3]));
    EXPECT_TRUE(std::isnan(got[4]));
    EXPECT_TRUE(std::isnan(got[5]));
    EXPECT_EQ(got[6], inf);
    EXPECT_EQ(got[7], -inf);
}

}  // namespace
}  // namespace kr::assets
