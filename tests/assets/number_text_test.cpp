/*
 * Checks a number type that keeps its text exactly as it was written, first alone, then in tuples
 * of three and four, then passing through the data notation. check_number_text is the gate: it
 * returns an empty optional for text it refuses, and tests that need a valid number take it
 * through number(). Split and join are tested against each other, so a joined tuple must split
 * back into equal numbers. The last tests run number texts through ron::Reader and ron::Writer and
 * compare characters, not numeric values.
 */
#include "assets/number_text.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ron/value.h"

namespace kr::assets {
namespace {

// The function returns a value, so it cannot use ASSERT, which returns from a void function. A
// refused text is first reported with its spelling by EXPECT, and value() on the empty optional
// then throws, which ends the calling test.
NumberText number(const char* text) {
    std::optional<NumberText> n = check_number_text(text);
    EXPECT_TRUE(n.has_value()) << text;
    return n.value();
}

TEST(NumberText, AcceptsNumbersExactlyAsWritten) {
    // Magnitude does not matter once a text has an exponent or a fraction: 1e9999 is beyond a
    // double and still passes, because the text is what is kept.
    const char* const kAccepted[] = {
        "0",
        "-0",
        "7",
        "10",
        "100.001",
        "0.50",
        "0.25",
        "0e5",
        "1e5",
        "1E+05",
        "1e3",
        "2e-07",
        "1.05",
        "-3.5E2",
        "-0.0",
        "123456789.000",
        "1e9999",
        "-1e-9999",
        "9223372036854775807",
        "-9223372036854775808",
        "99999999999999999999.5",  // a fraction has no range of its own
    };
    for (const char* text : kAccepted) {
        SCOPED_TRACE(text);
        const std::optional<NumberText> n = check_number_text(text);
        ASSERT_TRUE(n.has_value());
        // Compares characters, so 0.50 turned into 0.5, or 1E+05 into 1e5, would fail here
        // although the value is the same.
        EXPECT_EQ(n->text(), text);
    }
}

TEST(NumberText, RefusesEverythingElse) {
    // The range group holds whole numbers just outside signed 64 bits. 9223372036854775807 is
    // accepted above, and one more is refused here.
    const char* const kRefused[] = {
        // shape
        "",
        "-",
        "+1",
        " 1",
        "1 ",
        "1\t",
        "1.",
        ".5",
        "-.5",
        "1e",
        "1e+",
        "1e-",
        "e5",
        "1.e5",
        "1.5.2",
        "1e5e5",
        "--1",
        "1-",
        "1_000",
        "1,5",
        "0x10",
        "inf",
        "-inf",
        "NaN",
        "1f",
        "\xEF\xBC\x91",  // a full-width digit one
        // leading zero
        "00",
        "01",
        "-01",
        "-07",
        "00.5",
        "01e3",
        "-00",
        // integer range
        "9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "100000000000000000000",
    };
    for (const char* text : kRefused) {
        SCOPED_TRACE(text);
        // EXPECT lets the loop go on, so one run reports each text that was wrongly accepted.
        EXPECT_FALSE(check_number_text(text).has_value());
    }
}

TEST(NumberText, RefusesTextWithEmbeddedNul) {
    // The explicit length 2 keeps the NUL in the string. Built from the bare literal it would end
    // at the NUL and become "1", which is a valid number.
    EXPECT_FALSE(check_number_text(std::string("1\0", 2)).has_value());
}

TEST(NumberText, SplitsTuplesAtSingleBlanks) {
    const std::optional<TripleText> triple = split_triple_text("1 0.50 -2e3");
    ASSERT_TRUE(triple.has_value());
    EXPECT_EQ((*triple)[0].text(), "1");
    EXPECT_EQ((*triple)[1].text(), "0.50");
    EXPECT_EQ((*triple)[2].text(), "-2e3");

    const std::optional<QuadText> quad = split_quad_text("0 0 1 90");
    ASSERT_TRUE(quad.has_value());
    // The parentheses around QuadText keep the preprocessor from taking the commas inside the
    // braces as separate macro arguments.
    EXPECT_EQ(*quad, (QuadText{number("0"), number("0"), number("1"), number("90")}));
    EXPECT_EQ(join_quad_text(*quad), "0 0 1 90");
}

TEST(NumberText, SplitRefusesWrongCountsAndSeparators) {
    struct Case {
        const char* text;
        bool triple;
        bool quad;
    };
    // Each text goes through both splitters, so a row also shows that neither takes the other's
    // count. A doubled, leading or trailing blank is refused, not skipped.
    const Case kCases[] = {
        {"1 2 3", true, false},      {"1 2 3 4", false, true},  {"1  2 3", false, false},
        {" 1 2 3", false, false},    {"1 2 3 ", false, false},  {"1\t2 3", false, false},
        {"1 2", false, false},       {"1 2 x", false, false},   {"", false, false},
        {"1 2 3 4 5", false, false}, {"x 2 3 4", false, false}, {"1 2 3  ", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_triple_text(c.text).has_value(), c.triple);
        EXPECT_EQ(split_quad_text(c.text).has_value(), c.quad);
    }
}

TEST(NumberText, JoinThenSplitGivesTheSameTuple) {
    const TripleText triple{number("1"), number("0.50"), number("-2E+07")};
    const std::string joined = join_triple_text(triple);
    EXPECT_EQ(joined, "1 0.50 -2E+07");
    // Compares an optional with a plain tuple: a refused split is empty and so unequal, which
    // makes a separate has_value check needless.
    EXPECT_EQ(split_triple_text(joined), triple);

    const QuadText quad{number("1"), number("0"), number("0"), number("0.5")};
    EXPECT_EQ(join_quad_text(quad), "1 0 0 0.5");
    EXPECT_EQ(split_quad_text(join_quad_text(quad)), quad);
}

// Every text the number rule accepts must be one complete value of the data
// notation on its own, or a record holding it could not be read back.
TEST(NumberText, EveryAcceptedTextIsOneNotationValue) {
    const char* const kTexts[] = {"0",
                                  "-0",
                                  "0.50",
                                  "1e5",
                                  "1E+05",
                                  "2e-07",
                                  "-1.5E-3",
                                  "9223372036854775807",
                                  "-9223372036854775808",
                                  "123456789012345678901234.5",
                                  "1e9999",
                                  "-1e-9999"};
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(check_number_text(text).has_value());
        ron::Reader reader(text);
        auto value = ron::read_value(reader);
        ASSERT_TRUE(value.ok()) << value.error().to_string();
        // read_value may succeed on a prefix. If it took just the 0 of 0.50, this check for
        // leftover input is what would fail.
        EXPECT_TRUE(reader.expect_end().ok());
    }
}

TEST(NumberText, ReadsFromTheNotationAsWritten) {
    struct Case {
        const char* text;
        const char* number;  // nullptr: refused
        const char* error;
    };
    // Blanks around a number are dropped, as in the third row, but a comment after it counts as
    // part of the refused text. The message quotes the whole value, so 085 is not cut to 0.
    const Case kCases[] = {
        {"0.50", "0.50", nullptr},
        {"1e3", "1e3", nullptr},
        {"  -2 ", "-2", nullptr},
        {"\"5\"", nullptr, "not a number: \"5\""},
        {"true", nullptr, "not a number: true"},
        {"(1, 2)", nullptr, "not a number: (1, 2)"},
        {"085", nullptr, "not a number: 085"},
        {"1 /* x */", nullptr, "not a number: 1 /* x */"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ron::Reader reader(c.text);
        auto read = read_number_text(reader);
        // A null number selects the refusal branch, so a row fills in either number or error and
        // leaves the other null.
        if (c.number != nullptr) {
            ASSERT_TRUE(read.ok()) << read.error().to_string();
            EXPECT_EQ(read->text(), c.number);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().message(), c.error);
        }
    }
}

TEST(NumberText, WritesUnquotedAndUnchanged) {
    ron::Writer writer(ron::WriterConfig{});
    ASSERT_TRUE(writer.begin_list().ok());
    ASSERT_TRUE(write_number_text(writer, number("0.50")).ok());
    ASSERT_TRUE(write_number_text(writer, number("1E+05")).ok());
    ASSERT_TRUE(writer.end_list().ok());
    auto text = writer.finish();
    ASSERT_TRUE(text.ok());
    // The list puts each item on its own line, indented by four blanks and followed by a comma,
    // the last one too. The numbers stand without quotes and 1E+05 keeps its capital E, sign and
    // zero.
    EXPECT_EQ(*text, "[\n    0.50,\n    1E+05,\n]");
}

}  // namespace
}  // namespace kr::assets
