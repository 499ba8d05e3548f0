/*
 * Checks that RON text turns into the right generic Value tree, and that bad text fails with the
 * exact message and position. Tables pair a source text with a Value built by small helpers; a
 * Reader runs over the text, read_value builds the tree, and the two are compared with ==. A read
 * counts as complete only when expect_end accepts what is left. The skipper runs over the same
 * texts on a Reader of its own and has to agree with read_value. The last part builds an untagged
 * type on top of read_value.
 */
#include "ron/value.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace kr::ron {
namespace {

// The C++ type of the argument picks the expected kind: v(true) is a bool, v(2.5) a double,
// v(Char{'c'}) a character.
Value v(auto data) {
    return Value{std::move(data)};
}
Value text(const char* s) {
    return Value{std::string(s)};
}
// Splits a signed number into a sign flag and a magnitude. Negating the smallest int64 directly
// would overflow, so one is added before the negation and again afterwards in unsigned arithmetic:
// -5 gives 4 + 1 = 5. Zero takes the non-negative branch, which is why "-0" has to read as
// Integer{false, 0}.
Value integer(std::int64_t i) {
    return Value{Integer{
        i < 0, i < 0 ? static_cast<std::uint64_t>(-(i + 1)) + 1 : static_cast<std::uint64_t>(i)}};
}
// The inner Value sits behind a Box because a type cannot hold itself by value. An Optional
// without a box stands for None.
Value some(Value inner) {
    return Value{Optional{Box<Value>(std::move(inner))}};
}

// A value that reads well but leaves text behind is turned into the error of expect_end; the
// trailing-characters row below relies on that. The budget check catches a read that enters a
// nesting level and does not give it back.
ReadResult<Value> read(std::string_view source) {
    Reader r(source);
    auto value = read_value(r);
    if (value.ok()) {
        KR_CHECK(r.expect_end());
        EXPECT_EQ(r.depth_budget(), 128u);
    }
    return value;
}

TEST(ReadValue, ReadsEveryValueKind) {
    struct Case {
        const char* text;
        Value expected;
    };
    // Some readings are easy to mistake. A repeated map key stays as two entries in source order,
    // unnamed tuples and structs carry the empty name, `()` is Unit while `Sun()` is a Struct
    // without fields, and a lone `Some` is a plain unit name as long as implicit_some is off.
    const Case kCases[] = {
        {"()", v(Unit{})},
        {"true", v(true)},
        {"false", v(false)},
        {"'c'", v(Char{'c'})},
        {"'\\n'", v(Char{'\n'})},
        {"'森'", v(Char{U'森'})},
        {"5", integer(5)},
        {"-5", integer(-5)},
        {"-0", integer(0)},
        {"0x1F", integer(31)},
        {"b'A'", integer(65)},
        {"18446744073709551615", v(Integer{false, std::numeric_limits<std::uint64_t>::max()})},
        {"2.5", v(2.5)},
        {"1e3", v(1000.0)},
        {"-inf", v(-std::numeric_limits<double>::infinity())},
        {"\"text\"", text("text")},
        {"r#\"raw \"q\"\"#", text("raw \"q\"")},
        {"b\"a\\xFF\"", v(Bytes{"a\xFF"})},
        {"br\"raw\"", v(Bytes{"raw"})},
        {"[]", v(List{})},
        {"[1, \"a\", [],]", v(List{{integer(1), text("a"), v(List{})}})},
        {"{}", v(Map{})},
        {"{\"a\": 1, 2: true, \"a\": 3}",
         v(Map{{{text("a"), integer(1)}, {integer(2), v(true)}, {text("a"), integer(3)}}})},
        {"(1, \"a\")", v(Tuple{"", {integer(1), text("a")}})},
        {"(1,)", v(Tuple{"", {integer(1)}})},
        {"(x: 1, y: (z: ()))",
         v(Struct{"", {{"x", integer(1)}, {"y", v(Struct{"", {{"z", v(Unit{})}}})}}})},
        {"Point(x: 1)", v(Struct{"Point", {{"x", integer(1)}}})},
        {"Point ( x : 1 , )", v(Struct{"Point", {{"x", integer(1)}}})},
        {"Sun()", v(Struct{"Sun", {}})},
        {"Resolution(1280, 720, 32)",
         v(Tuple{"Resolution", {integer(1280), integer(720), integer(32)}})},
        {"Unit", v(UnitStruct{"Unit"})},
        {"r#type", v(UnitStruct{"type"})},
        {"None", v(Optional{})},
        {"Some(5)", some(integer(5))},
        {"Some( \"x\" , )", some(text("x"))},
        {"Some(None)", some(v(Optional{}))},
        {"Some", v(UnitStruct{"Some"})},
        {"/* a */ [ // b\n 1 /* c /* nested */ */ ] // d", v(List{{integer(1)}})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto value = read(c.text);
        ASSERT_TRUE(value.ok()) << value.error().to_string();
        EXPECT_TRUE(*value == c.expected);
    }
}

// Kept out of the table above because NaN compares unequal to itself, so == could not confirm it.
TEST(ReadValue, ReadsNaN) {
    auto value = read("NaN");
    ASSERT_TRUE(value.ok());
    ASSERT_TRUE(std::holds_alternative<double>(value->data));
    EXPECT_TRUE(std::isnan(std::get<double>(value->data)));
}

TEST(ReadValue, FailsWithAPosition) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Columns count characters, not bytes, and the end column is one past the last character. In
    // `["ü", "\q"]` the second string opens at column 7 and `q` is column 9, hence 1:7-1:10;
    // counting the two bytes of `ü` would shift both by one.
    const Case kCases[] = {
        {"", "1:1: Unexpected end of RON"},
        {"[1, 2", "1:5-1:6: Expected comma"},
        {"[1,", "1:3-1:4: Unexpected end of RON"},
        {"{\"a\" 1}", "1:5-1:6: Expected colon"},
        {"(1 2)", "1:3-1:4: Expected comma"},
        {"(x: 1, 2)",
         "1:8-1:9: Found invalid std identifier \"2\", try the raw identifier `r#2` instead"},
        {"Some(1 2)", "1:7-1:8: Expected closing `)`"},
        {"]", "1:1: Unexpected char ']'"},
        {"@", "1:1: Unexpected char '@'"},
        {"\"ü\" €", "1:4-1:5: Non-whitespace trailing characters"},
        {"[\"ü\", \"\\q\"]", "1:7-1:10: Unknown escape character"},
        {"a.b",
         "1:1-1:4: Found invalid std identifier \"a.b\", try the raw identifier `r#a.b` "
         "instead"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto value = read(c.text);
        ASSERT_FALSE(value.ok());
        EXPECT_EQ(value.error().to_string(), c.error);
    }
}

// Under implicit_some the word `Some` is the option whether or not "(" follows
// it, in the generic reader and the skipper as in the typed option reader.
TEST(ReadValue, ImplicitSomeTakesTheBareValueBehindSomeAsTheOptionReaderDoes) {
    struct Case {
        const char* text;
        bool implicit_some;
        std::optional<Value> expected;  // none: the read fails
    };
    // With the extension on, a `Some` with nothing behind it is an unfinished option and fails,
    // even as a list item. With it off, the same word is a unit name, and `Some 5` fails as a
    // whole text.
    const Case kCases[] = {
        {"Some 5", true, some(integer(5))},
        {"Some /* c */ [1]", true, some(v(List{{integer(1)}}))},
        {"Some Some \"x\"", true, some(some(text("x")))},
        {"Some Point(x: 1)", true, some(v(Struct{"Point", {{"x", integer(1)}}}))},
        {"Some(5)", true, some(integer(5))},
        {"[Some 5, Some(6)]", true, v(List{{some(integer(5)), some(integer(6))}})},
        {"[Some]", true, std::nullopt},
        {"Some", true, std::nullopt},
        // A raw identifier is a name, never the option word.
        {"r#Some", true, v(UnitStruct{"Some"})},
        {"Some", false, v(UnitStruct{"Some"})},
        {"Some 5", false, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ReaderOptions options;
        options.extensions.implicit_some = c.implicit_some;
        Reader reading(c.text, options);
        auto value = read_value(reading);
        // read_value can succeed on the first part of a text, so success is judged together with
        // expect_end.
        const bool read_whole = value.ok() && reading.expect_end().ok();
        ASSERT_EQ(read_whole, c.expected.has_value())
            << (value.ok() ? "" : value.error().to_string());
        if (read_whole) {
            EXPECT_TRUE(*value == *c.expected);
            EXPECT_EQ(reading.depth_budget(), 128u);
        }

        Reader skipping(c.text, options);
        const bool skipped_whole = skipping.skip_value().ok() && skipping.expect_end().ok();
        EXPECT_EQ(skipped_whole, read_whole);
        if (skipped_whole) {
            EXPECT_EQ(skipping.depth_budget(), 128u);
        }
    }
}

// One grammar: the skipper refuses exactly what the generic reader refuses,
// with the same message, and stops where it stops.
TEST(SkipValue, AcceptsExactlyWhatReadValueReads) {
    struct Case {
        const char* text;
        bool implicit_some;
        std::optional<Value> expected;  // none: both refuse
    };
    // An integer too large for 64 bits becomes a double: 18446744073709551616 is 2^64, one past
    // the largest uint64. -18446744073709551617 also gives exactly -2^64, because a double's 53
    // significant bits cannot hold the last 1. `Foo-1` shows that only the word `Some` may run
    // straight into a number.
    const Case kCases[] = {
        // The word `Some` under implicit_some takes the number behind it.
        {"Some-1", true, some(integer(-1))},
        {"Some+1", true, some(integer(1))},
        {"Some.5", true, some(v(0.5))},
        {"Some-1", false, std::nullopt},
        {"Foo-1", true, std::nullopt},
        // Integers past 64 bits are numbers.
        {"18446744073709551616", false, v(0x1p64)},
        {"-18446744073709551617", false, v(-0x1p64)},
        {"0x1_0000_0000_0000_0000", false, v(0x1p64)},
        {"[99999999999999999999, 1]", false, v(List{{v(1e20), integer(1)}})},
        // The option and the words are no record heads.
        {"Some(1, 2)", false, std::nullopt},
        {"Some(x: 1)", false, std::nullopt},
        {"Some(1,)", false, some(integer(1))},
        {"None(1)", false, std::nullopt},
        {"true(x: 1)", false, std::nullopt},
        {"false()", false, std::nullopt},
        {"r#Some(1, 2)", false, v(Tuple{"Some", {integer(1), integer(2)}})},
        {"r#true(x: 1)", false, v(Struct{"true", {{"x", integer(1)}}})},
        {"(a: 1, 2)", false, std::nullopt},
        {"{1: 2, 3}", false, std::nullopt},
        {"[1 2]", false, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.text << (c.implicit_some ? " implicit" : ""));
        ReaderOptions options;
        options.extensions.implicit_some = c.implicit_some;
        Reader reading(c.text, options);
        auto value = read_value(reading);
        // When the value itself failed, the end check is left as a success, so only the first
        // error is compared.
        const ReadStatus read_end = value.ok() ? reading.expect_end() : ReadStatus{};
        Reader skipping(c.text, options);
        const ReadStatus skipped = skipping.skip_value();
        const ReadStatus skip_end = skipped.ok() ? skipping.expect_end() : ReadStatus{};

        const bool read_whole = value.ok() && read_end.ok();
        EXPECT_EQ(read_whole, c.expected.has_value())
            << (value.ok() ? "" : value.error().to_string());
        EXPECT_EQ(skipped.ok() && skip_end.ok(), read_whole);
        if (read_whole && c.expected) {
            EXPECT_TRUE(*value == *c.expected);
        }
        // Where both refuse, they refuse alike.
        const auto message = [](const ReadStatus& a, const ReadStatus& b) {
            // Gives the first failure in reading order, or an empty string when both steps passed,
            // so accepted texts compare equal as well.
            return !a.ok() ? a.error().to_string() : !b.ok() ? b.error().to_string() : "";
        };
        // Drops the Value type from the result so that both sides reach message() as a ReadStatus.
        const ReadStatus read_first = value.ok() ? ReadStatus{} : kr::err(value.error());
        EXPECT_EQ(message(skipped, skip_end), message(read_first, read_end));
        EXPECT_EQ(skipping.offset(), reading.offset());
    }
}

// Sign and magnitude are held apart, so the negative limit is one higher than the positive one:
// 2147483648 fits an i32 only with the sign set. A positive 2^63 gives nullopt from to_i64 instead
// of wrapping to a negative number. 3000000000 is 5859375 * 2^9, which a float holds exactly.
TEST(Integer, TellsWhatFits) {
    EXPECT_TRUE((Integer{false, 2147483647}.fits_i32()));
    EXPECT_FALSE((Integer{false, 2147483648}.fits_i32()));
    EXPECT_TRUE((Integer{true, 2147483648}.fits_i32()));
    EXPECT_FALSE((Integer{true, 2147483649}.fits_i32()));
    EXPECT_EQ((Integer{true, 9223372036854775808u}.to_i64()),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ((Integer{false, 9223372036854775808u}.to_i64()), std::nullopt);
    EXPECT_EQ((Integer{false, 3000000000}.to_f32()), 3000000000.0f);
}

TEST(Name, HoldsItsTextAndComparesAsText) {
    const Name empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.view(), "");
    EXPECT_TRUE(Name("") == empty);

    Name name = std::string("Résolution");
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.view(), "Résolution");
    EXPECT_TRUE(name == "Résolution");
    // The copy must keep its text after the source is assigned a new one.
    const Name copy = name;
    name = Name("Other");
    EXPECT_EQ(copy.str(), "Résolution");
    EXPECT_FALSE(copy == name);
}

// The settings file's `other` values: no tag in the text, so the value is
// read whole and tried against the forms in order.
struct PrefValue {
    std::variant<std::int32_t, float, std::string> data;
};

// The kind of the value read decides the form. An integer outside the i32 range falls through to
// float, so 3000000000 becomes 3e+09, while a quoted "5" stays text. Doubles are narrowed to
// float.
ReadResult<PrefValue> read_pref_value(Reader& r) {
    KR_TRY(value, read_value(r));
    if (const auto* i = std::get_if<Integer>(&value->data)) {
        if (i->fits_i32()) {
            // The optional from to_i64 is never empty here, since a number that fits 32 bits also
            // fits 64.
            return PrefValue{static_cast<std::int32_t>(*i->to_i64())};
        }
        return PrefValue{i->to_f32()};
    }
    if (const auto* d = std::get_if<double>(&value->data)) {
        return PrefValue{static_cast<float>(*d)};
    }
    if (auto* s = std::get_if<std::string>(&value->data)) {
        return PrefValue{std::move(*s)};
    }
    // Failing right after the read puts the range over the value just read: in `{"a": true}` that
    // is columns 7 to 11.
    return r.fail(message_error("data did not match any variant of untagged enum PrefValue"));
}

// The map read into ascending key order, the later of two equal keys winning.
std::string read_other(std::string_view text) {
    Reader r(text);
    std::map<std::string, PrefValue> other;
    std::string key;
    // The key callback leaves its result in `key` for the value callback, so an entry's key has to
    // be read before its value.
    const ReadStatus st = r.read_map(
        [&]() -> ReadStatus {
            KR_TRY(k, r.read_string());
            key = std::move(*k);
            return {};
        },
        [&]() -> ReadStatus {
            KR_TRY(value, read_pref_value(r));
            // A plain insert would keep the first of two equal keys; with `"b": 1` and later `"b":
            // 2` the result has to be 2.
            other.insert_or_assign(key, std::move(*value));
            return {};
        });
    if (!st.ok()) {
        return st.error().to_string();
    }
    std::string out;
    for (const auto& [k, value] : other) {
        out += k + "=";
        if (const auto* i = std::get_if<std::int32_t>(&value.data)) {
            out += "int " + std::to_string(*i);
        } else if (const auto* f = std::get_if<float>(&value.data)) {
            char buf[32];
            // Nine significant digits are enough to tell any two floats apart.
            std::snprintf(buf, sizeof buf, "float %.9g", static_cast<double>(*f));
            out += buf;
        } else {
            out += "text " + std::get<std::string>(value.data);
        }
        out += "; ";
    }
    return out;
}

TEST(UntaggedTrial, TriesIntegerThenNumberThenText) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case kCases[] = {
        {"{\"a\": 5}", "a=int 5; "},
        {"{\"a\": -2147483648}", "a=int -2147483648; "},
        {"{\"a\": 5.0}", "a=float 5; "},
        {"{\"a\": 5.5}", "a=float 5.5; "},
        {"{\"a\": 3000000000}", "a=float 3e+09; "},
        {"{\"a\": \"5\"}", "a=text 5; "},
        {"{\"a\": inf}", "a=float inf; "},
        {"{\"b\": 1, \"a\": 2, \"b\": 2}", "a=int 2; b=int 2; "},
        {"{\"a\": true}", "1:7-1:11: data did not match any variant of untagged enum PrefValue"},
        {"{\n  \"a\": [1],\n}",
         "2:8-2:11: data did not match any variant of untagged enum PrefValue"},
        {"{\"a\": None}", "1:7-1:11: data did not match any variant of untagged enum PrefValue"},
        {"{\"a\": Some(1)}", "1:7-1:14: data did not match any variant of untagged enum PrefValue"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_other(c.text), c.result);
    }
}

}  // namespace
}  // namespace kr::ron
