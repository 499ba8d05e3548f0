/*
 * Runs a RON reader over tables of short input texts and compares the value, the byte offset or
 * the exact error text, position included. A table row normally gets a fresh reader from
 * make_reader, one read call and one string comparison, with error_text turning a failed result
 * into the same kind of string as the expected column. Numbers go through read_number_as, which
 * picks the typed read from a name in the row. The later tests pass callbacks to the option,
 * tuple, list and map reads and collect what those deliver in a string. Where nesting matters, the
 * tests also require the depth budget to be back at its starting 128 after success. Error wording
 * and columns are therefore part of what is fixed here, so changing a message means changing its
 * rows.
 */
#include "ron/reader.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ron/value.h"

namespace kr::ron {
namespace {

// Without a second argument no extension is on. The depth budget of 128 given here is the number
// that later checks of depth_budget() compare against, so the two must change together.
Reader make_reader(std::string_view text, Extensions extensions = {}) {
    return Reader(text, ReaderOptions{extensions, 128});
}

// Drops the value of a successful read and yields just "ok", so a test that cares about the value
// has to take it out before falling back to this text.
template <typename T>
std::string error_text(const ReadResult<T>& result) {
    return result.ok() ? "ok" : result.error().to_string();
}

std::string error_text(const ReadStatus& status) {
    return status.ok() ? "ok" : status.error().to_string();
}

TEST(Position, FormatsLineColumnAndSpans) {
    EXPECT_EQ(Position{}.to_string(), "1:1");
    // The end of a span is exclusive, and a span whose start equals its end prints as a single
    // position, as the next check shows with 2:4.
    EXPECT_EQ((Span{{3, 5}, {3, 9}}.to_string()), "3:5-3:9");
    EXPECT_EQ((Span{{2, 4}, {2, 4}}.to_string()), "2:4");
}

TEST(Position, CountsCharactersNotBytes) {
    // "é" is two bytes and "😀" four; each is one column. CR is a character too.
    const std::string text = "ab\r\nxé😀y";
    Reader r = make_reader(text);
    EXPECT_EQ(r.position_at(0), (Position{1, 1}));
    EXPECT_EQ(r.position_at(3), (Position{1, 4}));
    EXPECT_EQ(r.position_at(4), (Position{2, 1}));
    EXPECT_EQ(r.position_at(text.find('y')), (Position{2, 4}));
}

TEST(SkipBlanks, SkipsWhiteSpaceAndCommentsOrFails) {
    struct Case {
        const char* text;
        std::size_t end;  // offset after the blanks
        const char* error;
    };
    // Offsets are in bytes: the two Unicode blanks take three and two bytes, giving 5. Error
    // columns count characters instead. A lone slash is left unread, so "  / x" reports the span
    // of the two blanks before it, 1:1-1:3.
    const Case kCases[] = {
        {"  \t\r\nx", 5, nullptr},
        {"// line\nx", 8, nullptr},
        {"// to the end", 13, nullptr},
        {"/* a /* nested */ b */x", 22, nullptr},
        {"/**/ /***/x", 10, nullptr},
        {"\u3000\u00a0x", 5, nullptr},  // Unicode white space
        {"x", 0, nullptr},
        {"/* a /* b */ c", 0, "1:1-1:15: Unclosed block comment"},
        {"/*/", 0, "1:1-1:4: Unclosed block comment"},
        {"/x", 0, "1:1: Unexpected char '/'"},
        {"  / x", 0, "1:1-1:3: Unexpected char '/'"},
        {"/", 0, "1:1-1:2: Unexpected end of RON"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        const ReadStatus st = r.skip_blanks();
        if (c.error == nullptr) {
            ASSERT_TRUE(st.ok()) << st.error().to_string();
            EXPECT_EQ(r.offset(), c.end);
        } else {
            // The offset is checked on success alone; the zero in the failing rows has no meaning.
            EXPECT_EQ(error_text(st), c.error);
        }
    }
}

// A word counts as whole when no identifier character follows it, and that includes letters
// outside ASCII, digits and the underscore. A refused word must leave the reader where it was, so
// that the caller can try another form.
TEST(TakeWord, TakesOnlyAWholeWord) {
    struct Case {
        const char* text;
        bool taken;
    };
    const Case kCases[] = {
        {"None", true},   {"None,", true},  {"None)", true},  {"None x", true}, {"Nonesuch", false},
        {"None_", false}, {"None1", false}, {"Noneé", false}, {"Non", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        EXPECT_EQ(r.take_word("None"), c.taken);
        // Four is the length of "None"; the blank, comma or bracket behind the word stays unread.
        EXPECT_EQ(r.offset(), c.taken ? 4u : 0u);
    }
}

// Characters such as '-', '.' and '+' are allowed in a name only after the r# prefix, which is not
// part of the returned name. Without the prefix the whole run is consumed and reported with a raw
// spelling to try: "is-3d" has five characters, so its span is 1:1-1:6. Openings of strings and
// byte literals that begin with r or b must not be taken for names.
TEST(ReadIdentifier, ReadsBareAndRawNames) {
    struct Case {
        const char* text;
        const char* result;  // the name, or the error text
    };
    const Case kCases[] = {
        {"abc rest", "abc"},
        {"_x1:", "_x1"},
        {"größe", "größe"},
        {"r#volume", "volume"},
        {"r#is-3d", "is-3d"},
        {"r#1.5+x", "1.5+x"},
        {"is-3d",
         "1:1-1:6: Found invalid std identifier \"is-3d\", try the raw identifier "
         "`r#is-3d` instead"},
        {"a.b",
         "1:1-1:4: Found invalid std identifier \"a.b\", try the raw identifier `r#a.b` "
         "instead"},
        {"3d",
         "1:1-1:3: Found invalid std identifier \"3d\", try the raw identifier `r#3d` "
         "instead"},
        {"\"name\"", "1:1: Expected identifier"},
        {"r\"x\"", "1:1: Expected identifier"},
        {"r#\"x\"#", "1:1: Expected identifier"},
        {"b\"x\"", "1:1: Expected identifier"},
        {"br\"x\"", "1:1: Expected identifier"},
        {"b'x'", "1:1: Expected identifier"},
        {"r#", "1:1: Expected identifier"},
        {"r# x", "1:1: Expected identifier"},
        {"(", "1:1: Expected identifier"},
        {",", "1:1: Expected identifier"},
        {"", "1:1: Unexpected end of RON"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        auto name = r.read_identifier();
        if (name.ok()) {
            EXPECT_EQ(*name, c.result);
            // The reader also remembers the name, and it must be the same text as the returned
            // one, without the raw prefix.
            EXPECT_EQ(r.last_identifier(), c.result);
        } else {
            EXPECT_EQ(error_text(name), c.result);
        }
    }
}

// Raw strings leave backslashes alone and end at a quote followed by as many hashes as opened
// them. In the last row a quote and a single hash are therefore content, because two hashes were
// used at the opening.
TEST(ReadString, ReadsEscapesAndRawTexts) {
    struct Case {
        const char* text;
        const char* value;
    };
    const Case kCases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("q\" b\\ n\n t\t r\r a\' x\x41")", "q\" b\\ n\n t\t r\r a' xA"},
        {R"("\u{e9}\u{1F600}")", "é😀"},
        {"\"multi\nline\"", "multi\nline"},
        {R"(r"raw \n")", "raw \\n"},
        {R"(r#"say "hi""#)", "say \"hi\""},
        {R"(r##"a"#b"##)", "a\"#b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        auto s = r.read_string();
        ASSERT_TRUE(s.ok()) << s.error().to_string();
        EXPECT_EQ(*s, c.value);
        // The closing quote and its hashes must be consumed too, leaving nothing behind the
        // string.
        EXPECT_TRUE(r.at_end());
    }
}

// This case stands apart from the table because a const char* column would end at the NUL. The
// expected string is built with an explicit length of 3 for the same reason.
TEST(ReadString, KeepsEmbeddedNul) {
    Reader r = make_reader(R"("a\0b")");
    auto s = r.read_string();
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(*s, std::string("a\0b", 3));
}

TEST(ReadString, FailsWithTheEscapeAndEndTexts) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A \x escape in a text string is refused for FF although 41 is accepted above. The same FF is
    // valid inside a byte string, which the skip_value table covers. Input that does not open a
    // string at all is reported as a point with nothing consumed.
    const Case kCases[] = {
        {R"("abc)", "1:1-1:5: Expected end of string"},
        {R"("abc\)", "1:1-1:6: Expected end of string"},
        {R"(r#"abc")", "1:1-1:8: Expected end of string"},
        {R"("\q")", "1:1-1:4: Unknown escape character"},
        {R"("\u1234")", "1:1-1:4: Missing { in Unicode escape"},
        {R"("\u{}")", "1:1-1:6: Expected 1-6 digits, got 0 digits in Unicode escape"},
        {R"("\u{12g}")", "1:1-1:7: Non-hex digit found"},
        {R"("\u{1234567}")", "1:1-1:11: No } at the end of Unicode escape"},
        {R"("\u{D800}")", "1:1-1:10: Not a valid Unicode-escaped character"},
        {R"("\u{110000}")", "1:1-1:12: Not a valid Unicode-escaped character"},
        {R"("\xFF")", "1:1-1:6: Not a valid byte-escaped Unicode character"},
        {R"("\xZZ")", "1:1-1:4: Non-hex digit found"},
        {"5", "1:1: Expected string"},
        {"None", "1:1: Expected string"},
        {"'c'", "1:1: Expected string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        EXPECT_EQ(error_text(r.read_string()), c.error);
    }
}

// A typed read of `text` as a number of the kind, as text: the value or the message.
std::string read_number_as(std::string_view kind, std::string_view text) {
    Reader r = make_reader(text);
    // Generic over the result type so that one function can print any integer width and both float
    // widths.
    const auto show = [](const auto& result) -> std::string {
        if (!result.ok()) {
            // Takes the message without its position, so the number tables hold no columns.
            // Positions of number errors are covered by the raw value tests.
            return result.error().message();
        }
        using T = std::decay_t<decltype(*result)>;
        if constexpr (std::is_floating_point_v<T>) {
            // The sign of a NaN is read with signbit because the way printf writes a NaN differs
            // between C libraries.
            if (std::isnan(*result)) {
                return std::signbit(*result) ? "-NaN" : "NaN";
            }
            char buf[64];
            // Seventeen significant digits tell any two doubles apart. Widening an f32 to double
            // is exact, so rounding done by the narrow read stays visible: 0.1 prints as
            // 0.10000000149011612.
            std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(*result));
            return buf;
        } else {
            // An 8-bit value is promoted to int here, so b'A' prints as 65 and not as a character.
            return std::to_string(*result);
        }
    };
    if (kind == "u8")
        return show(r.read_integer<std::uint8_t>());
    if (kind == "u16")
        return show(r.read_integer<std::uint16_t>());
    if (kind == "u32")
        return show(r.read_integer<std::uint32_t>());
    if (kind == "u64")
        return show(r.read_integer<std::uint64_t>());
    if (kind == "i32")
        return show(r.read_integer<std::int32_t>());
    if (kind == "i64")
        return show(r.read_integer<std::int64_t>());
    if (kind == "f32")
        return show(r.read_f32());
    // A kind that matches none of the names above ends up here as f64, so a misspelt kind in a
    // table does not fail by itself.
    return show(r.read_f64());
}

// The rows sit on both sides of the limits: 255 fits u8 and 256 does not. Minus zero is accepted
// for an unsigned type because its value is in range, while -1 is out of bounds. Underscores may
// separate digits but may not come first, whether after a base prefix or after a sign. A number
// with a fraction or an exponent is refused, not truncated.
TEST(ReadInteger, ChecksTheWidthAndTheIntegerForms) {
    struct Case {
        const char* kind;
        const char* text;
        const char* result;
    };
    const Case kCases[] = {
        {"u8", "255", "255"},
        {"u8", "256", "Integer is out of bounds"},
        {"u8", "-1", "Integer is out of bounds"},
        {"u8", "-0", "0"},
        {"u8", "b'A'", "65"},
        {"u16", "65535", "65535"},
        {"u16", "65536", "Integer is out of bounds"},
        {"u32", "4294967295", "4294967295"},
        {"u32", "-1", "Integer is out of bounds"},
        {"i32", "-2147483648", "-2147483648"},
        {"i32", "-2147483649", "Integer is out of bounds"},
        {"i32", "2147483647", "2147483647"},
        {"i32", "+7", "7"},
        {"i64", "-9223372036854775808", "-9223372036854775808"},
        {"i64", "9223372036854775808", "Integer is out of bounds"},
        {"u64", "18446744073709551615", "18446744073709551615"},
        {"u64", "18446744073709551616", "Integer is out of bounds"},
        {"u32", "0xFF", "255"},
        {"u32", "0o17", "15"},
        {"u32", "0b1010", "10"},
        {"u32", "1_000_000", "1000000"},
        {"u32", "0x_1", "Unexpected leading underscore in a number"},
        {"i32", "-_1", "Unexpected leading underscore in a number"},
        {"u32", "0b102", "Invalid digit '2' for base 2 integers"},
        {"u32", "0o8", "Invalid digit '8' for base 8 integers"},
        {"u32", "0x", "Expected integer"},
        {"u32", "1.5", "Expected integer"},
        {"u32", "1e3", "Expected integer"},
        {"u32", "\"5\"", "Expected integer"},
        {"u32", "true", "Expected integer"},
        {"i32", "-", "Expected integer"},
    };
    for (const Case& c : kCases) {
        // The kind is part of the trace because the same text can be read at several widths.
        SCOPED_TRACE(std::string(c.kind) + " " + c.text);
        EXPECT_EQ(read_number_as(c.kind, c.text), c.result);
    }
}

// Values beyond the range of the type do not fail: 1e999 becomes infinity and 1e-999 becomes zero.
// Underscores are refused even though integers allow them. A plain integer such as 7 is accepted
// as a float, and digits may be absent on one side of the point but not on both.
TEST(ReadFloat, ReadsDecimalsInfinitiesAndNaN) {
    struct Case {
        const char* kind;
        const char* text;
        const char* result;
    };
    // The f32 row with 16777217 is 2^24 + 1, the first positive integer that a 24-bit significand
    // cannot hold, so it rounds to 16777216.
    const Case kCases[] = {
        {"f64", "2.5", "2.5"},
        {"f64", "-0.5", "-0.5"},
        {"f64", "1e3", "1000"},
        {"f64", "1.5E-3", "0.0015"},
        {"f64", "7", "7"},
        {"f64", "1.", "1"},
        {"f64", ".5", "0.5"},
        {"f64", "inf", "inf"},
        {"f64", "-inf", "-inf"},
        {"f64", "NaN", "NaN"},
        {"f64", "1e999", "inf"},
        {"f64", "1e-999", "0"},
        {"f32", "0.1", "0.10000000149011612"},
        {"f32", "16777217", "16777216"},
        {"f32", "-inf", "-inf"},
        {"f64", "1_0.5", "Unexpected underscore in float"},
        {"f64", "1.0_1", "Unexpected underscore in float"},
        {"f64", "1e", "Expected float"},
        {"f64", ".", "Expected float"},
        {"f64", "true", "Expected float"},
        {"f64", "\"1\"", "Expected float"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.text);
        EXPECT_EQ(read_number_as(c.kind, c.text), c.result);
    }
}

TEST(ReadBool, ReadsTrueAndFalseOnly) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case kCases[] = {{"true", "true"},
                           {"false", "false"},
                           {"trueish", "1:1: Expected boolean"},
                           {"1", "1:1: Expected boolean"},
                           {"\"true\"", "1:1: Expected boolean"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        auto b = r.read_bool();
        // The error branch makes the whole expression a std::string, so this compares contents and
        // not pointers.
        EXPECT_EQ(b.ok() ? (*b ? "true" : "false") : error_text(b), c.result);
    }
}

// With implicit_some on, text that is not the whole word None or Some goes straight to the inner
// read, which is why "Nonesuch" ends as "Expected string". With the extension off the same kind of
// input is refused as "Expected option" before the inner read is tried.
TEST(ReadOption, AcceptsNoneSomeAndBareUnderImplicitSome) {
    struct Case {
        const char* text;
        bool implicit_some;
        const char* result;  // "none", the text, or the error
    };
    // An error span covers the last piece consumed, not the unexpected text after it. In the row
    // with "x" "y" that piece is the blank in column 9, in the row with two commas it is the first
    // comma, and for Some(None) it is the bracket in column 5.
    const Case kCases[] = {
        {"None", false, "none"},
        {"Some(\"x\")", false, "x"},
        {"Some ( \"x\" , )", false, "x"},
        {"Some(/* c */\"x\"/* d */)", false, "x"},
        {"\"x\"", true, "x"},
        {"Some \"x\"", true, "x"},
        {"\"x\"", false, "1:1: Expected option"},
        {"Some(\"x\" \"y\")", false, "1:9-1:10: Expected closing `)`"},
        {"Some(\"x\",,)", false, "1:9-1:10: Expected closing `)`"},
        {"Some(None)", false, "1:5-1:6: Expected string"},
        {"Nonesuch", true, "1:1: Expected string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Extensions ext;
        ext.implicit_some = c.implicit_some;
        Reader r = make_reader(c.text, ext);
        // The callback reads just the inner value; the word, the brackets and a trailing comma are
        // handled by read_option.
        auto v = r.read_option([&] { return r.read_string(); });
        if (!v.ok()) {
            EXPECT_EQ(error_text(v), c.result);
            continue;
        }
        EXPECT_EQ(v->has_value() ? **v : "none", c.result);
        // A successful read must return the levels it took and leave no newtype mark behind, since
        // either would affect the next read on the same reader.
        EXPECT_EQ(r.depth_budget(), 128u);
        EXPECT_FALSE(r.newtype_variant());
    }
}

// Text without an attribute is a success that switches nothing on. Several attributes add up, and
// blanks may stand between the tokens of an attribute. An unknown extension name is an error, not
// ignored.
TEST(ReadAttributes, EnablesExtensionsOrFails) {
    struct Case {
        const char* text;
        const char* result;  // the extensions switched on (i u v e), or the error
    };
    const Case kCases[] = {
        {"(a: 1)", ""},
        {"#![enable(implicit_some)]\n()", "i"},
        {"// head\r\n#![enable(implicit_some)]\r\n#![enable(unwrap_variant_newtypes)]\r\n()", "iv"},
        {"#![enable(unwrap_newtypes, explicit_struct_names,)]", "ue"},
        {" # ! [ enable ( implicit_some ) ] ", "i"},
        {"#![enable()]", ""},
        {"#![enable(implicit_sum)]", "1:11-1:23: No RON extension named `implicit_sum`"},
        {"#![disable(implicit_some)]", "1:3-1:4: Expected an `#![enable(...)]` attribute"},
        {"#[enable(implicit_some)]", "1:1-1:2: Expected an `#![enable(...)]` attribute"},
        {"#![enable implicit_some]", "1:10-1:11: Expected an `#![enable(...)]` attribute"},
        {"#![enable(implicit_some]", "1:11-1:24: Expected closing `)]` after the enable attribute"},
        {"#![enable(implicit_some)", "1:24-1:25: Expected closing `)]` after the enable attribute"},
        {"#![enable(implicit_some unwrap_newtypes)]",
         "1:24-1:25: Expected closing `)]` after the enable attribute"},
        {"#![enable(\"implicit_some\")]", "1:10-1:11: Expected identifier"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        const ReadStatus st = r.read_attributes();
        if (!st.ok()) {
            EXPECT_EQ(error_text(st), c.result);
            continue;
        }
        const Extensions& e = r.extensions();
        // The letters are appended in the fixed order i, u, v, e, whatever order the text lists
        // the extensions in.
        std::string on;
        on += e.implicit_some ? "i" : "";
        on += e.unwrap_newtypes ? "u" : "";
        on += e.unwrap_variant_newtypes ? "v" : "";
        on += e.explicit_struct_names ? "e" : "";
        EXPECT_EQ(on, c.result);
    }
}

// Extensions that the caller switched on must survive an attribute that names a different one.
TEST(ReadAttributes, AddsToTheExtensionsOfTheOptions) {
    Extensions ext;
    ext.unwrap_variant_newtypes = true;
    Reader r = make_reader("#![enable(implicit_some)] ()", ext);
    ASSERT_TRUE(r.read_attributes().ok());
    EXPECT_TRUE(r.extensions().implicit_some);
    EXPECT_TRUE(r.extensions().unwrap_variant_newtypes);
    EXPECT_TRUE(r.next_is('('));
}

TEST(ExpectEnd, AllowsOnlyBlanksAfterTheValue) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case kCases[] = {
        {"()", "ok"},
        {"()  // done\n/* and */\r\n", "ok"},
        {"() ()", "1:3-1:4: Non-whitespace trailing characters"},
        {"() x", "1:3-1:4: Non-whitespace trailing characters"},
        {"() /* open", "1:3-1:11: Unclosed block comment"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        // Skipping stops right after the value, so even an unclosed comment behind it does not
        // fail here. It is expect_end that reads the trailing blanks and reports them.
        ASSERT_TRUE(r.skip_value().ok());
        EXPECT_EQ(error_text(r.expect_end()), c.result);
    }
}

// The closing bracket ends the sequence with or without a comma before it. Anything else needs a
// comma first. At the end of the text a seen comma still answers "more", leaving the following
// element read to report the error, as the "[1," row of the list test shows.
TEST(Separators, FollowTheCommaRule) {
    struct Case {
        const char* text;
        bool comma_seen;
        const char* result;  // "more", "end", or the error
    };
    const Case kCases[] = {
        {" x", true, "more"},
        {" )", true, "end"},
        {" )", false, "end"},
        {"", true, "more"},
        {" x", false, "1:1-1:2: Expected comma"},
        {"", false, "1:1: Expected comma"},
        {" /* c */ ]", false, "1:1-1:10: Expected comma"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        auto more = r.has_another_element(')', c.comma_seen);
        EXPECT_EQ(more.ok() ? (*more ? "more" : "end") : error_text(more), c.result);
    }

    // Taking the comma also passes the blanks and comments around it, so the reader stands at the
    // x. A second call finds no comma and answers false without an error.
    Reader r = make_reader(" , /* c */ x");
    auto comma = r.take_optional_comma();
    ASSERT_TRUE(comma.ok());
    EXPECT_TRUE(*comma);
    EXPECT_TRUE(r.next_is('x'));
    comma = r.take_optional_comma();
    ASSERT_TRUE(comma.ok());
    EXPECT_FALSE(*comma);

    Reader colon = make_reader("x 5");
    ASSERT_TRUE(colon.read_identifier().ok());
    EXPECT_EQ(error_text(colon.take_colon()), "1:2-1:3: Expected colon");
}

// With a budget of 2 the third take fails and the count stays at 0, so a single give brings it to
// 1. A failed take must therefore not be matched by a give.
TEST(DepthBudget, TakesAndGivesBackLevels) {
    Reader r(std::string_view("x"), ReaderOptions{{}, 2});
    ASSERT_TRUE(r.take_level().ok());
    ASSERT_TRUE(r.take_level().ok());
    EXPECT_EQ(r.depth_budget(), 0u);
    EXPECT_EQ(error_text(r.take_level()), "1:1: " + std::string(kRecursionLimitText));
    r.give_level();
    EXPECT_EQ(r.depth_budget(), 1u);

    // A missing budget means no limit, and it stays missing instead of turning into a count.
    Reader unlimited(std::string_view("x"), ReaderOptions{{}, std::nullopt});
    EXPECT_EQ(unlimited.depth_budget(), std::nullopt);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(unlimited.take_level().ok());
    }

    // A count at its largest value stays there.
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    Reader full(std::string_view("x"), ReaderOptions{{}, kMax});
    // Adding one to the largest size_t would wrap to zero and leave a budget that refuses the next
    // level.
    full.give_level();
    EXPECT_EQ(full.depth_budget(), kMax);
}

// Nested lists: one level each, so the 128th nests fine and the 129th fails.
std::string nested_lists(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(DepthBudget, The129thLevelFails) {
    const std::string limit_text(kRecursionLimitText);
    // Skipping and building a value are both held to the same limit and the same error position.
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skip_value" : "read_value");
        const auto read = [&](const std::string& text) -> ReadStatus {
            Reader r = make_reader(text);
            if (skip) {
                return r.skip_value();
            }
            // A failed read leaves the lambda with its error here, so the budget below is compared
            // for successful reads only.
            KR_CHECK(read_value(r));
            EXPECT_EQ(r.depth_budget(), 128u);
            return {};
        };
        EXPECT_TRUE(read(nested_lists(128)).ok());
        const ReadStatus deep = read(nested_lists(129));
        ASSERT_FALSE(deep.ok());
        EXPECT_EQ(deep.error().message(), limit_text);
        // The span is the 129th bracket itself: it has been consumed when the level is asked for.
        EXPECT_EQ(deep.error().span.to_string(), "1:129-1:130");
    }
    // Far deeper input fails the same way instead of exhausting the stack.
    const std::string deep = std::string(100000, '(') + std::string(100000, ')');
    Reader r = make_reader(deep);
    // Twenty characters cover the position and the start of the message, enough to show that
    // reading stopped at level 129 of 100000.
    EXPECT_EQ(error_text(r.skip_value()).substr(0, 20), "1:129-1:130: Exceede");
}

// Capturing checks the value fully while passing over it, so malformed numbers, characters and
// separators fail even though no typed value is asked for. An integer with twenty nines is out of
// bounds here too. A value whose text ends in an open line comment is refused, because anything
// written after the captured text on that line would become part of the comment.
TEST(CaptureRawValue, KeepsTheValueAsWritten) {
    struct Case {
        const char* text;    // "x:" and the value
        const char* result;  // the captured text trimmed, or the error
    };
    const Case kCases[] = {
        {"x: 0.50, y", "0.50"},
        {"x: 1e3 , y", "1e3"},
        {"x:-2)", "-2"},
        {"x: 5 /* m */, y", "5 /* m */"},
        {"x: /* c */ 5, y", "/* c */ 5"},
        {"x: 5, // c\n y", "5"},
        {"x: 5 // c\n, y", "5 // c"},
        {"x: (1, 2), y", "(1, 2)"},
        {"x: \"5\", y", "\"5\""},
        {"x: true)", "true"},
        {"x: Foo(a: [1, {\"k\": 'c'}], b: r#\"q\"#, c: b\"z\", d: ()), y",
         "Foo(a: [1, {\"k\": 'c'}], b: r#\"q\"#, c: b\"z\", d: ())"},
        {"x: 5 // c",
         "1:5-1:10: `RawValue` cannot end in unclosed line comment, try using a block comment or "
         "adding a newline"},
        {"x: )", "1:3-1:4: Expected a `RawValue`"},
        {"x: ", "1:3-1:4: Unexpected end of RON"},
        {"x: @", "1:3-1:4: Unexpected char '@'"},
        {"x: 0x_1", "1:4-1:7: Unexpected leading underscore in a number"},
        {"x: 0b102", "1:4-1:9: Invalid digit '2' for base 2 integers"},
        {"x: 1_0.5", "1:4-1:9: Unexpected underscore in float"},
        {"x: 99999999999999999999", "1:4-1:24: Integer is out of bounds"},
        {"x: 'ab'", "1:4-1:6: Expected char"},
        {"x: b'ab'", "1:4-1:7: Expected byte literal"},
        {"x: b'é'", "1:4-1:8: Expected byte literal"},
        {"x: 1e", "1:4-1:6: Expected float"},
        {"x: [1 2]", "1:6-1:7: Expected comma"},
        {"x: (a: 1 b: 2)", "1:9-1:10: Expected comma"},
        {"x: {1 2}", "1:6-1:7: Expected colon"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        // The name and the colon are read first so that the capture starts directly behind the
        // colon, as it would for a field of a record.
        ASSERT_TRUE(r.read_identifier().ok());
        ASSERT_TRUE(r.take_colon().ok());
        auto raw = r.capture_raw_value();
        // The captured text still has the blanks around the value, so it is trimmed for the table.
        // Comments on either side are not white space and remain.
        EXPECT_EQ(raw.ok() ? std::string(trim_white_space(*raw)) : error_text(raw), c.result);
        if (raw.ok()) {
            EXPECT_EQ(r.depth_budget(), 128u);
        }
    }
}

TEST(CaptureRawValue, TakesTheBlanksOnBothSides) {
    Reader r = make_reader("x: \t5 , y");
    ASSERT_TRUE(r.read_identifier().ok());
    ASSERT_TRUE(r.take_colon().ok());
    auto raw = r.capture_raw_value();
    ASSERT_TRUE(raw.ok());
    // Blanks on both sides belong to the captured text, up to but not including the comma.
    EXPECT_EQ(*raw, " \t5 ");
    EXPECT_TRUE(r.next_is(','));
}

// The list mixes scalars, strings, containers, records and bare names. A blank between a name and
// its bracket is part of the value, as in "Name (1, 2)".
TEST(SkipValue, SkipsEveryForm) {
    const char* const kValues[] = {
        "()",
        "true",
        "'c'",
        "'\\u{1F600}'",
        "b'x'",
        "-5",
        "0x1F",
        "1.5e-3",
        "inf",
        "-NaN",
        "\"s\"",
        "r##\"s\"#\"##",
        "b\"\\xFF\"",
        "br#\"b\"#",
        "[]",
        "[1, [2], (3,),]",
        "{\"k\": 1, 2: [3]}",
        "(1, \"a\")",
        "(a: 1, b: (c: ()))",
        "Unit",
        "Name(a: 1)",
        "Name (1, 2)",
        "Some(5)",
        "None",
        "r#raw",
        "Outer(Inner(x: [Deep(1)]))",
    };
    for (const char* v : kValues) {
        SCOPED_TRACE(v);
        // The added blank and comma show where skipping stops. For "Unit" the offset must be 4:
        // the blank after a bare name is left unread when no opening bracket follows it.
        const std::string text = std::string(v) + " ,";
        Reader r = make_reader(text);
        const ReadStatus st = r.skip_value();
        ASSERT_TRUE(st.ok()) << st.error().to_string();
        EXPECT_EQ(r.offset(), std::string_view(v).size());
        EXPECT_EQ(r.depth_budget(), 128u);
    }
}

// The name before the bracket is optional unless explicit_struct_names is on, but a name that is
// present must match exactly, including its case. The word None gets no special treatment here and
// is reported as a wrong struct name.
TEST(Structs, ReadTheHeadOfANamedRecord) {
    struct Case {
        const char* text;
        bool explicit_names;
        const char* result;  // "own" when the record took its "(", or the error
    };
    const Case kCases[] = {
        {"Point(", false, "own"},
        {"(", false, "own"},
        {"Point /* c */ (", false, "own"},
        {"Other(", false, "1:1-1:6: Expected struct `Point` but found `Other`"},
        {"point(", false, "1:1-1:6: Expected struct `Point` but found `point`"},
        {"None", false, "1:1-1:5: Expected struct `Point` but found `None`"},
        {"Point [", false, "1:6-1:7: Expected opening `(` for struct `Point`"},
        {"5", false, "1:1: Expected opening `(` for struct `Point`"},
        {"(", true, "1:1: Expected the explicit struct name `Point`, but none was found"},
        {"Point(", true, "own"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Extensions ext;
        ext.explicit_struct_names = c.explicit_names;
        Reader r = make_reader(c.text, ext);
        auto own = r.open_struct("Point");
        EXPECT_EQ(own.ok() ? (*own ? "own" : "opened") : error_text(own), c.result);
    }

    // With the newtype mark the caller took the "(": nothing is read, the mark is cleared.
    Reader r = make_reader("x: 1)");
    // The mark says that the opening bracket is already consumed, so open_struct answers false.
    // Clearing it matters because a mark left set would make the next record inside this one skip
    // reading its own bracket.
    r.set_newtype_variant(true);
    auto own = r.open_struct("Point");
    ASSERT_TRUE(own.ok());
    EXPECT_FALSE(*own);
    EXPECT_FALSE(r.newtype_variant());
    EXPECT_EQ(r.offset(), 0u);
}

// Too few elements are reported with the expected description and the number found. Too many are
// noticed at the closing bracket: in the three-element row the second comma and the blank in
// column 11 are consumed, and then "c" stands where the bracket should be.
TEST(Tuples, CountTheirElements) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case kCases[] = {
        {"(\"a\", \"b\")", "a|b|"},
        {"( \"a\" , \"b\" , )", "a|b|"},
        {"()", "1:1-1:2: Expected a tuple of size 2 but found zero elements instead"},
        {"(\"a\")", "1:2-1:5: Expected a tuple of size 2 but found one element instead"},
        {"(\"a\", \"b\", \"c\")", "1:11-1:12: Expected closing `)`"},
        {"(\"a\" \"b\")", "1:5-1:6: Expected comma"},
        {"[\"a\", \"b\"]", "1:1: Expected opening `(`"},
        {"(\"a\", 5)", "1:6-1:7: Expected string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        std::string got;
        // The second argument is the wording placed in the length error, so it has to agree with
        // the count in the first. The callback receives an index, which is not needed for elements
        // of one type.
        const ReadStatus st = r.read_tuple(2, "a tuple of size 2", [&](std::size_t) -> ReadStatus {
            KR_TRY(s, r.read_string());
            got += *s + "|";
            return {};
        });
        EXPECT_EQ(st.ok() ? got : error_text(st), c.result);
    }
}

// One comma is allowed after the last element, but two in a row are not: the first is consumed and
// the second reaches the element callback, so "[1,,2]" fails with "Expected integer". Text that
// ends without a comma fails with "Expected comma".
TEST(Lists, ReadElementsWithTheCommaRule) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case kCases[] = {
        {"[]", ""},
        {"[ 1, 2, 3, ]", "1 2 3 "},
        {"[1,2]", "1 2 "},
        {"[1 2]", "1:3-1:4: Expected comma"},
        {"[1,,2]", "1:3-1:4: Expected integer"},
        {"[1", "1:2-1:3: Expected comma"},
        {"[1,", "1:3-1:4: Expected integer"},
        {"None", "1:1: Expected opening `[`"},
        {"{1}", "1:1: Expected opening `[`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        std::string got;
        // The callback reads a single element and returns its error, which read_list hands on
        // unchanged. Brackets and commas stay with read_list.
        const ReadStatus st = r.read_list([&]() -> ReadStatus {
            KR_TRY(v, r.read_integer<int>());
            got += std::to_string(*v) + " ";
            return {};
        });
        EXPECT_EQ(st.ok() ? got : error_text(st), c.result);
    }
}

TEST(Maps, ReadKeyValueEntries) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case kCases[] = {
        {"{}", ""},
        {"{ \"a\": 1, \"b\" : 2, }", "a=1 b=2 "},
        {"{\"a\" 1}", "1:5-1:6: Expected colon"},
        {"{\"a\": 1 \"b\": 2}", "1:8-1:9: Expected comma"},
        {"{5: 1}", "1:1-1:2: Expected string"},
        {"[\"a\": 1]", "1:1: Expected opening `{`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Reader r = make_reader(c.text);
        std::string got;
        // The first callback reads the key and the second the value; the colon between them is
        // taken by read_map. An error in the key callback comes through with its own text, as in
        // the row with key 5.
        const ReadStatus st = r.read_map(
            [&]() -> ReadStatus {
                KR_TRY(k, r.read_string());
                got += *k + "=";
                return {};
            },
            [&]() -> ReadStatus {
                KR_TRY(v, r.read_integer<int>());
                got += std::to_string(*v) + " ";
                return {};
            });
        EXPECT_EQ(st.ok() ? got : error_text(st), c.result);
    }
}

TEST(ErrorText, FormatsNamesAndExpectedLists) {
    // A valid bare name is only put in backquotes, and a name valid just in raw form gets the r#
    // prefix as well, so both can be copied into a file. Anything else, including an empty name,
    // is quoted with escapes and marked invalid.
    EXPECT_EQ(format_name("velocity"), "`velocity`");
    EXPECT_EQ(format_name("is-3d"), "`r#is-3d`");
    EXPECT_EQ(format_name("3d"), "`r#3d`");
    EXPECT_EQ(format_name(""), "\"\"_[invalid identifier]");
    EXPECT_EQ(format_name("a b\"\n"), "\"a b\\\"\\n\"_[invalid identifier]");
    // A file's own text stays as it is unless a control character would
    // break the message's line.
    EXPECT_EQ(one_line_text("textures/grass \"old\".png"), "textures/grass \"old\".png");
    // Once a control character is present the whole text is quoted and escaped, which keeps the
    // message on one line.
    EXPECT_EQ(one_line_text("two\nlines"), "\"two\\nlines\"");
    // The length of 4 is given explicitly because a plain literal would end before the NUL.
    EXPECT_EQ(one_line_text(std::string_view("nul\0", 4)), "\"nul\\0\"");

    // C++ has no arrays of length zero, so this one holds a placeholder and is passed as a span of
    // length 0.
    const std::string_view none[] = {"x"};
    const std::string_view one[] = {"a"};
    const std::string_view two[] = {"a", "b"};
    const std::string_view three[] = {"a", "b", "c"};
    struct Case {
        Error error;
        const char* message;
    };
    // The wording of the choices depends on their number: none, one, two with "either", or three
    // with "one of". A record name is attached once: "Mission" stays when "Def" is attached
    // afterwards, so the innermost record is the one named. Errors that concern no field, such as
    // a missing comma, are left unchanged by it.
    const Case kCases[] = {
        {unknown_field_error("x", std::span(none, 0)),
         "Unexpected field named `x`, there are no fields"},
        {unknown_field_error("x", one), "Unexpected field named `x`, expected `a` instead"},
        {unknown_field_error("x", two),
         "Unexpected field named `x`, expected either `a` or `b` instead"},
        {unknown_field_error("x", three),
         "Unexpected field named `x`, expected one of `a`, `b`, or `c` instead"},
        {attach_record_name(unknown_field_error("cam_fov", three), "CameraDef"),
         "Unexpected field named `cam_fov` in `CameraDef`, expected one of `a`, `b`, or `c` "
         "instead"},
        {attach_record_name(duplicate_field_error("name"), "TankMiscDef"),
         "Unexpected duplicate field named `name` in `TankMiscDef`"},
        {attach_record_name(attach_record_name(missing_field_error("objects"), "Mission"), "Def"),
         "Unexpected missing field named `objects` in `Mission`"},
        {attach_record_name(make_error(ErrorCode::expected_comma), "Def"), "Expected comma"},
        {unknown_variant_error("tankdef", two, "Def"),
         "Unexpected variant named `tankdef` in enum `Def`, expected either `a` or `b` instead"},
        {unknown_variant_error("x", std::span(none, 0), "E"),
         "Unexpected variant named `x` in enum `E`, there are no variants"},
        {invalid_length_error(3, "an array of length 4"),
         "Expected an array of length 4 but found 3 elements instead"},
        {invalid_length_error(2, Reader::tuple_struct_expected("Resolution", 3)),
         "Expected tuple struct Resolution with 3 elements but found 2 elements instead"},
        {message_error("not a number: \"40\""), "not a number: \"40\""},
        {struct_name_error("Mission", "Map"), "Expected struct `Mission` but found `Map`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.error.message(), c.message);
    }
}

}  // namespace
}  // namespace kr::ron
