// Record readers written against the reader's operations, the way the game's
// definition, mission and settings readers use them: they show that the
// operations give those readers the behaviour and error texts they need.
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ron/reader.h"
#include "ron/value.h"

namespace kr::ron {
namespace {

// --- A definition record read in a variant's parentheses --------------------

// A plain decimal number: the form a definition's number field must have.
bool is_plain_number(std::string_view t) {
    // A single cursor walks an optional minus, the whole digits, an optional fraction and an
    // optional exponent. The text passes only if the cursor then stands at its very end, so a
    // leading plus, an inner blank or a trailing comment makes it fail.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < t.size() && t[i] == '-') {
        ++i;
    }
    const std::size_t int_start = i;
    const std::size_t int_digits = digits();
    // Rejects an empty text, a lone minus and ".5", which have no whole digits, and a leading zero
    // in front of more digits. "085" has three digits starting with 0 and fails; "0" and "0.50"
    // have a single whole digit and pass. int_start lies behind the minus, so "-05" fails as well.
    if (int_digits == 0 || (int_digits > 1 && t[int_start] == '0')) {
        return false;
    }
    bool integral = true;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0) {
            return false;
        }
        integral = false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
        integral = false;
    }
    if (i != t.size()) {
        return false;
    }
    std::int64_t v = 0;
    // Only whole numbers have to fit 64 signed bits: 9223372036854775808 is one above the maximum,
    // so from_chars reports an error and the text is refused. With a fraction or an exponent the
    // range is not checked, and the text passes on its form alone.
    return !integral || std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc();
}

// The position in this table identifies a field. kind_of switches on it, BoostDef keeps the
// field's slot at it, and read_def prints in this order. Inserting or moving a name therefore
// means changing the case numbers in kind_of and the list in kBoostDefFieldList too.
constexpr std::array<std::string_view, 22> kBoostDefFields = {
    "name",
    "parent",
    "category",
    "shape",
    "kind",
    "shadow",
    "advance_delay_on_enter",
    "num_states",
    "state_name1",
    "velocity1",
    "min_duration1",
    "state_name2",
    "velocity2",
    "min_duration2",
    "state_name3",
    "velocity3",
    "min_duration3",
    "state_name4",
    "velocity4",
    "min_duration4",
    "sound",
    "extra",
};

// Decides which read a value gets. A text goes straight to read_string, so `name: None` fails with
// "Expected string", while the two optional kinds go through read_option and accept `None`.
enum class Kind { text, optional_text, optional_number, pairs };

// The numbers are positions in kBoostDefFields: 9, 12, 15 and 18 are the velocities, and the state
// names at 8, 11, 14 and 17 fall to the default. A new number field that is not listed here would
// be read as an optional string.
Kind kind_of(std::size_t field) {
    switch (field) {
        case 0:
            return Kind::text;
        case 21:
            return Kind::pairs;
        case 5:
        case 6:
        case 7:
        case 9:
        case 10:
        case 12:
        case 13:
        case 15:
        case 16:
        case 18:
        case 19:
            return Kind::optional_number;
        default:
            return Kind::optional_text;
    }
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Slot {
    // Kept apart from the value, because `parent: None` leaves text empty and still counts as
    // given: a second `parent` after it is a duplicate.
    bool given = false;
    // A number stays in its written spelling, so 0.50 and 1e3 come out of read_def unchanged.
    std::optional<std::string> text;  // text, optional text, optional number
    Pairs pairs;
};

struct BoostDef {
    std::array<Slot, 22> slots;
};

// Names are compared exactly, so `Name` and `NAME` are unknown fields. The error made here has no
// position yet; the caller hands it to r.fail while the name is still the last thing read, which
// makes the span cover the name.
ReadResult<std::size_t> match_boost_def_field(std::string_view name) {
    for (std::size_t i = 0; i < kBoostDefFields.size(); ++i) {
        if (kBoostDefFields[i] == name) {
            return i;
        }
    }
    return kr::err(unknown_field_error(name, kBoostDefFields));
}

ReadResult<std::string> read_number_text(Reader& r) {
    KR_TRY(raw, r.capture_raw_value());
    const std::string_view trimmed = trim_white_space(*raw);
    if (!is_plain_number(trimmed)) {
        return r.fail(message_error("not a number: " + std::string(trimmed)));
    }
    return std::string(trimmed);
}

ReadResult<Pairs> read_pairs(Reader& r) {
    Pairs pairs;
    auto st = r.read_list([&]() -> ReadStatus {
        std::pair<std::string, std::string> pair;
        // The wording passed here ends up in the error for a short tuple: `("a")` gives "Expected
        // a tuple of size 2 but found one element instead".
        auto read = r.read_tuple(2, "a tuple of size 2", [&](std::size_t i) -> ReadStatus {
            KR_TRY(s, r.read_string());
            (i == 0 ? pair.first : pair.second) = std::move(*s);
            return {};
        });
        // A pair is stored only when both strings were read. Repeated keys are kept as separate
        // entries, in the order written.
        if (read.ok()) {
            pairs.push_back(std::move(pair));
        }
        return read;
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return pairs;
}

ReadStatus read_field_value(Reader& r, Slot& slot, Kind kind) {
    // Takes the result of whichever read the kind called for. On success the value is a string, an
    // optional string or Pairs; an optional without a value leaves slot.text empty, just as if the
    // field had been left out.
    const auto keep = [&](auto value) -> ReadStatus {
        if (!value.ok()) {
            return kr::err(std::move(value).error());
        }
        // This has to be decided at compile time: keep is instantiated once for each value type,
        // and assigning Pairs to slot.text, or a string to slot.pairs, would not compile.
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, Pairs>) {
            slot.pairs = std::move(*value);
        } else {
            slot.text = std::move(*value);
        }
        return {};
    };
    switch (kind) {
        case Kind::text:
            return keep(r.read_string());
        case Kind::optional_text:
            return keep(r.read_option([&] { return r.read_string(); }));
        case Kind::optional_number:
            return keep(r.read_option([&] { return read_number_text(r); }));
        case Kind::pairs:
            return keep(read_pairs(r));
    }
    return {};
}

// The record's fields between the parentheses its entry opened.
ReadResult<BoostDef> read_boost_def_struct(Reader& r) {
    KR_CHECK(r.skip_blanks());
    // The caller may have raised this flag for the record's own parentheses. It is lowered before
    // the first field so that it does not carry over to an option or a tuple inside the record.
    r.set_newtype_variant(false);
    // Given back once the loop has met the closing parenthesis. The error returns in between leave
    // the level taken, so the budget is back at its start value only after a successful read.
    KR_CHECK(r.take_level());
    BoostDef def;
    // Starts as true because the first field needs no comma before it. Afterwards it holds whether
    // a comma followed the last field: in `(name: "a" parent: "b")` it is false when `parent`
    // comes up, and has_another_element reports "Expected comma". In `(,)` the initial true lets
    // the loop go on, and reading the name fails instead.
    bool comma = true;
    for (;;) {
        KR_TRY(more, r.has_another_element(')', comma));
        if (!*more) {
            break;
        }
        KR_TRY(name, r.with_level([&] { return r.read_identifier(); }));
        auto field = match_boost_def_field(*name);
        if (!field.ok()) {
            return r.fail(std::move(field).error());
        }
        Slot& slot = def.slots[*field];
        // Checked before the value is read, so `name: "a", name: @@@` reports the duplicate field
        // and not the malformed value, and the span covers the repeated name.
        if (slot.given) {
            return r.fail(duplicate_field_error(kBoostDefFields[*field]));
        }
        slot.given = true;
        KR_CHECK(r.field_value([&] { return read_field_value(r, slot, kind_of(*field)); }));
        KR_TRY(c, r.take_optional_comma());
        comma = *c;
    }
    // The closing parenthesis is still unread at this point; read_boost_def_variant, which took
    // the opening one, takes it.
    r.give_level();
    KR_CHECK(r.skip_blanks());
    return def;
}

// The entry behind the kind name: "(", the record, ")".
ReadResult<BoostDef> read_boost_def_variant(Reader& r) {
    // Fetched before anything else is read, because read_identifier sets the last identifier and
    // the record reads one for each field name.
    const std::string_view kind_name = r.last_identifier();
    KR_CHECK(r.skip_blanks());
    if (!r.take_char('(')) {
        return r.fail(ErrorCode::expected_struct_like);
    }
    KR_CHECK(r.skip_blanks());
    // Raised only when the extension is on, and meant for the record that follows directly;
    // read_boost_def_struct lowers it again before it reads a field.
    r.set_newtype_variant(r.extensions().unwrap_variant_newtypes);
    KR_CHECK(r.take_level());
    auto def = read_boost_def_struct(r);
    if (!def.ok()) {
        // The field errors do not know which record they arose in. Here "Unexpected field named
        // `Name`" becomes "Unexpected field named `Name` in `BoostDef`"; texts such as "Expected
        // comma" come out without a record name.
        return kr::err(attach_record_name(std::move(def).error(), kind_name));
    }
    r.give_level();
    r.set_newtype_variant(false);
    KR_CHECK(r.take_optional_comma());
    if (!r.take_char(')')) {
        return r.fail(ErrorCode::expected_struct_like_end);
    }
    return def;
}

// The fields that hold something, in table order, or the error text.
std::string read_def(std::string_view text) {
    Extensions ext;
    // Both extensions are switched on through the options, so the test texts need no
    // `#![enable(...)]` lines. Texts that do carry them are accepted too, since the attributes are
    // read first.
    ext.implicit_some = true;
    ext.unwrap_variant_newtypes = true;
    Reader r(text, ReaderOptions{ext, 128});
    if (auto st = r.read_attributes(); !st.ok()) {
        return st.error().to_string();
    }
    auto kind = r.read_identifier();
    if (!kind.ok()) {
        return kind.error().to_string();
    }
    auto def = read_boost_def_variant(r);
    if (!def.ok()) {
        return def.error().to_string();
    }
    if (auto st = r.expect_end(); !st.ok()) {
        return st.error().to_string();
    }
    // Reached only after a successful read. It shows that each take_level was matched by a
    // give_level and that the newtype flag does not stay raised.
    EXPECT_EQ(r.depth_budget(), 128u);
    EXPECT_FALSE(r.newtype_variant());
    std::string out;
    for (std::size_t i = 0; i < def->slots.size(); ++i) {
        const Slot& s = def->slots[i];
        const std::string field(kBoostDefFields[i]);
        // An empty `name` prints nothing, as if it had been left out, whereas an optional text
        // that is given but empty would still print, as in `parent=`.
        if (s.text && (kind_of(i) != Kind::text || !s.text->empty())) {
            out += field + "=" + *s.text + " ";
        }
        if (!s.pairs.empty()) {
            out += field + "=[";
            for (const auto& [k, v] : s.pairs) {
                out += "(" + k + "," + v + ")";
            }
            out += "] ";
        }
    }
    return out;
}

// Written out by hand and not built from kBoostDefFields, so the tests would notice a changed
// table order or a different joining of the names.
const std::string kBoostDefFieldList =
    "expected one of `name`, `parent`, `category`, `shape`, `kind`, `shadow`, "
    "`advance_delay_on_enter`, `num_states`, `state_name1`, `velocity1`, `min_duration1`, "
    "`state_name2`, `velocity2`, `min_duration2`, `state_name3`, `velocity3`, `min_duration3`, "
    "`state_name4`, `velocity4`, `min_duration4`, `sound`, or `extra` instead";

TEST(DefinitionRecord, ReadsFieldsInAnyOrderWithCommasAndComments) {
    struct Case {
        const char* text;
        const char* result;
    };
    // The results follow table order, not written order, and each field ends in a blank:
    // `velocity1` written before `name` still prints `name=` first.
    const Case kCases[] = {
        {"BoostDef()", ""},
        {"BoostDef( /* nothing */ )", ""},
        {"BoostDef(name: \"TestBoost\", velocity1: 24.5)", "name=TestBoost velocity1=24.5 "},
        {"BoostDef(velocity1: 24.5, name: \"TestBoost\",)", "name=TestBoost velocity1=24.5 "},
        {"BoostDef(\n  name: \"TestBoost\", // the pad\n  velocity1 /* m/s */ : 24.5,\n)",
         "name=TestBoost velocity1=24.5 "},
        {"#![enable(implicit_some)]\r\n#![enable(unwrap_variant_newtypes)]\r\n"
         "BoostDef(name: \"a\")",
         "name=a "},
        {"BoostDef(r#name: \"raw\")", "name=raw "},
        {"BoostDef(name: \"\")", ""},
        {"BoostDef(name: r#\"say \"hi\"\"#)", "name=say \"hi\" "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_def(c.text), c.result);
    }
}

TEST(DefinitionRecord, ReadsOptionalValuesInEveryForm) {
    struct Case {
        const char* text;
        const char* result;
    };
    // A bare value, `Some(...)` and `Some` without parentheses all give the same result, and
    // `None` gives nothing. In the last case the comment stands behind the comma and is skipped as
    // a blank; in front of the comma it would belong to the raw number and fail.
    const Case kCases[] = {
        {"BoostDef(parent: None)", ""},
        {"BoostDef(parent: Some(\"Boost1\"))", "parent=Boost1 "},
        {"BoostDef(parent: Some ( \"Boost1\" , ))", "parent=Boost1 "},
        {"BoostDef(parent: \"Boost1\")", "parent=Boost1 "},
        {"BoostDef(parent: Some \"Boost1\")", "parent=Boost1 "},
        {"BoostDef(velocity1: 40)", "velocity1=40 "},
        {"BoostDef(velocity1: Some(40))", "velocity1=40 "},
        {"BoostDef(velocity1: Some( 40 , ))", "velocity1=40 "},
        {"BoostDef(velocity1: Some 40)", "velocity1=40 "},
        {"BoostDef(velocity1: 40 , shadow: 0)", "shadow=0 velocity1=40 "},
        {"BoostDef(velocity1: None)", ""},
        {"BoostDef(velocity1: 0.6, velocity2: -2, velocity3: 1e3, velocity4: 0.50)",
         "velocity1=0.6 velocity2=-2 velocity3=1e3 velocity4=0.50 "},
        {"BoostDef(velocity1: 5, // a comment behind the comma is a blank\n)", "velocity1=5 "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_def(c.text), c.result);
    }
}

TEST(DefinitionRecord, KeepsPairsInWrittenOrder) {
    EXPECT_EQ(read_def("BoostDef(extra: [])"), "");
    EXPECT_EQ(read_def("BoostDef(extra: [(\"k\", \"1\"), (\"k\", \"2\",),])"),
              "extra=[(k,1)(k,2)] ");
}

TEST(DefinitionRecord, FailsWithTheRecordErrorTexts) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Spans count lines and columns from 1, and their end is one past the last character. Most
    // "Expected ..." errors cover what was read last, not the character that did not fit: in
    // `BoostDef(,)` the span 1:9-1:10 is the `(`, while the comma stands in column 10.
    const Case kCases[] = {
        {"BoostDef(,)", "1:9-1:10: Expected identifier"},
        {"BoostDef(name: \"a\",, parent: \"b\")", "1:19-1:20: Expected identifier"},
        {"BoostDef(name: \"a\" parent: \"b\")", "1:19-1:20: Expected comma"},
        {"BoostDef(name \"a\")", "1:14-1:15: Expected colon"},
        {"BoostDef(\"name\": \"a\")", "1:9-1:10: Expected identifier"},
        {"BoostDef((name: \"a\"))", "1:9-1:10: Expected identifier"},
        {"BoostDef(BoostDef(name: \"a\"))",
         "1:10-1:18: Unexpected field named `BoostDef` in `BoostDef`, "},
        {"BoostDef(Name: \"a\")", "1:10-1:14: Unexpected field named `Name` in `BoostDef`, "},
        {"BoostDef(NAME: \"a\")", "1:10-1:14: Unexpected field named `NAME` in `BoostDef`, "},
        {"BoostDef(velocity: 1)", "1:10-1:18: Unexpected field named `velocity` in `BoostDef`, "},
        {"BoostDef(is-3d: 1)",
         "1:10-1:15: Found invalid std identifier \"is-3d\", try the raw identifier `r#is-3d` "
         "instead"},
        {"BoostDef(parent: None, parent: \"x\")",
         "1:24-1:30: Unexpected duplicate field named `parent` in `BoostDef`"},
        {"BoostDef(extra: [], extra: [(\"a\", \"b\")])",
         "1:21-1:26: Unexpected duplicate field named `extra` in `BoostDef`"},
        {"BoostDef(name: \"a\", name: @@@)",
         "1:21-1:25: Unexpected duplicate field named `name` in `BoostDef`"},
        {"BoostDef(name: None)", "1:15-1:16: Expected string"},
        {"BoostDef(name: Some(\"a\"))", "1:15-1:16: Expected string"},
        {"BoostDef(name: 5)", "1:15-1:16: Expected string"},
        {"BoostDef(parent: 5)", "1:17-1:18: Expected string"},
        {"BoostDef(name: \"open)", "1:16-1:22: Expected end of string"},
        {"BoostDef(parent: Some(\"a\" \"b\"))", "1:26-1:27: Expected closing `)`"},
        {"BoostDef(velocity1: \"40\")", "1:20-1:25: not a number: \"40\""},
        {"BoostDef(velocity1: true)", "1:20-1:25: not a number: true"},
        {"BoostDef(velocity1: (1, 2))", "1:20-1:27: not a number: (1, 2)"},
        {"BoostDef(velocity1: 085)", "1:20-1:24: not a number: 085"},
        {"BoostDef(velocity1: 9223372036854775808)",
         "1:20-1:40: not a number: 9223372036854775808"},
        {"BoostDef(velocity1: 5 /* m */, name: \"a\")", "1:20-1:30: not a number: 5 /* m */"},
        {"BoostDef(velocity1: /* m */ 5)", "1:20-1:30: not a number: /* m */ 5"},
        {"BoostDef(velocity1: Some())", "1:25-1:26: Expected a `RawValue`"},
        {"BoostDef(velocity1: 5 // open",
         "1:22-1:30: `RawValue` cannot end in unclosed line "
         "comment, try using a block comment or adding a "
         "newline"},
        {"BoostDef(extra: None)", "1:16-1:17: Expected opening `[`"},
        {"BoostDef(extra: \"a\")", "1:16-1:17: Expected opening `[`"},
        {"BoostDef(extra: [(\"a\")])",
         "1:19-1:22: Expected a tuple of size 2 but found one element instead"},
        {"BoostDef(extra: [(\"a\", \"b\", \"c\")])", "1:28-1:29: Expected closing `)`"},
        {"BoostDef(extra: [\"a\"])", "1:17-1:18: Expected opening `(`"},
        {"BoostDef(extra: [(\"a\", \"b\") (\"c\", \"d\")])", "1:28-1:29: Expected comma"},
        {"BoostDef(name: \"a\"", "1:16-1:19: Expected comma"},
        {"BoostDef(name: \"a\",", "1:19-1:20: Unexpected end of RON"},
        {"BoostDef(/* open", "1:10-1:17: Unclosed block comment"},
        {"BoostDef [", "1:9-1:10: Expected opening `(`"},
        {"BoostDef(name: \"a\"] ", "1:16-1:19: Expected comma"},
        {"BoostDef(name: \"a\") x", "1:20-1:21: Non-whitespace trailing characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::string expected = c.error;
        // A trailing ", " marks the unknown-field cases, whose full text goes on with the list of
        // all field names. Other cases must not end that way.
        if (expected.ends_with(", ")) {
            expected += kBoostDefFieldList;
        }
        EXPECT_EQ(read_def(c.text), expected);
    }
}

TEST(DefinitionRecord, CountsColumnsInCharacters) {
    // "Ä" and "森" take two and three bytes; the spans count them once.
    EXPECT_EQ(read_def("BoostDef(name: \"Ä森\", speed: 1)"),
              "1:22-1:27: Unexpected field named `speed` in `BoostDef`, " + kBoostDefFieldList);
    EXPECT_EQ(read_def("BoostDef(\n  name: \"Ä\",\n  shape: \"森\" sound: \"s\")"),
              "3:13-3:14: Expected comma");
}

TEST(DefinitionRecord, RunsOutOfLevelsWithTheDepthError) {
    // The entry, the record, the field's value and the optional value inside
    // it hold four levels at once.
    Extensions ext;
    ext.implicit_some = true;
    ext.unwrap_variant_newtypes = true;
    // The two limits lie on either side of the need: three levels run out at the optional value,
    // four are just enough. The budget must be back at four afterwards.
    for (const std::size_t limit : {3u, 4u}) {
        SCOPED_TRACE(limit);
        Reader r(std::string_view("(parent: \"p\")"), ReaderOptions{ext, limit});
        // The text starts at the parenthesis and no identifier is read before it, so the kind name
        // that read_boost_def_variant asks for is set by hand.
        r.set_last_identifier("BoostDef");
        auto def = read_boost_def_variant(r);
        if (limit == 3) {
            ASSERT_FALSE(def.ok());
            EXPECT_EQ(def.error().code, ErrorCode::exceeded_recursion_limit);
        } else {
            ASSERT_TRUE(def.ok()) << def.error().to_string();
            EXPECT_EQ(r.depth_budget(), limit);
        }
    }
}

TEST(DefinitionRecord, ATupleInsideSomeHasNoParenthesesOfItsOwn) {
    // A mission's optional position: under unwrap_variant_newtypes the
    // parentheses of `Some` are the tuple's.
    struct Case {
        const char* text;
        const char* result;
    };
    // In `Some((1, 2, 3))` the outer parentheses already are the tuple's, so the inner ones form
    // its first element, and that element is refused as a number. A bare `(1, 2.5, -3)` works
    // because implicit_some is on.
    const Case kCases[] = {
        {"None", "none"},
        {"(1, 2.5, -3)", "1 2.5 -3 "},
        {"Some(1, 2.5, -3)", "1 2.5 -3 "},
        {"Some( 1 , 2.5 , -3 , )", "1 2.5 -3 "},
        {"Some((1, 2, 3))", "1:6-1:15: not a number: (1, 2, 3)"},
        {"(1, 2)", "1:4-1:6: Expected an array of length 3 but found 2 elements instead"},
        {"(1, 2, 3, 4)", "1:10-1:11: Expected closing `)`"},
        {"Some(1, 2, 3, 4)", "1:14-1:15: Expected closing `)`"},
        {"[1, 2, 3]", "1:1: Expected opening `(`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Extensions ext;
        ext.implicit_some = true;
        ext.unwrap_variant_newtypes = true;
        Reader r(c.text, ReaderOptions{ext, 128});
        // The callback returns only a status, so the elements are gathered here on the side. After
        // an error the text may hold some of them, and it is not compared then.
        std::string got;
        auto position = r.read_option([&] {
            return r.read_tuple(3, "an array of length 3", [&](std::size_t) -> ReadStatus {
                KR_TRY(n, read_number_text(r));
                got += *n + " ";
                return {};
            });
        });
        if (!position.ok()) {
            EXPECT_EQ(position.error().to_string(), c.result);
            continue;
        }
        EXPECT_EQ(position->has_value() ? got : "none", c.result);
        EXPECT_FALSE(r.newtype_variant());
        EXPECT_TRUE(r.expect_end().ok());
    }
}

// --- A settings-like record with a head of its own ---------------------------

struct Resolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 0;
};

// Positions matter here as well: read_section_field switches on them, and its default stands for
// the last name, `recent_servers`. A name added behind it would need a case of its own.
constexpr std::array<std::string_view, 9> kSectionFields = {
    "name", "tank",         "port",       "minutes",        "max_fps",
    "hdr",  "render_scale", "resolution", "recent_servers",
};

// An empty member means either that the field was absent or that it was `None`; read_section tells
// the two apart with its own array while it looks for duplicates.
struct Section {
    std::optional<std::string> name;
    std::optional<std::uint8_t> tank;
    std::optional<std::uint16_t> port;
    std::optional<std::uint32_t> minutes;
    std::optional<std::int32_t> max_fps;
    std::optional<bool> hdr;
    std::optional<float> render_scale;
    std::optional<Resolution> resolution;
    std::optional<std::vector<std::string>> recent_servers;
};

ReadResult<Resolution> read_resolution(Reader& r) {
    Resolution res;
    auto st = r.read_tuple_struct("Resolution", 3, [&](std::size_t i) -> ReadStatus {
        // The nested conditional names one of three members of the same type, so it stands for the
        // member itself, and element 0, 1 or 2 goes to width, height or bits. This two-argument
        // keep is not the lambda in read_field_value.
        return keep(r.read_integer<std::uint32_t>(), i == 0   ? res.width
                                                     : i == 1 ? res.height
                                                              : res.bits);
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return res;
}

// The integer type in each case sets the accepted range: `tank: 256` and `port: 65536` are out of
// bounds, `minutes: -1` fails because the type is unsigned, and `max_fps: -1` is accepted.
ReadStatus read_section_field(Reader& r, std::size_t field, Section& s) {
    switch (field) {
        case 0:
            return keep(r.read_option([&] { return r.read_string(); }), s.name);
        case 1:
            return keep(r.read_option([&] { return r.read_integer<std::uint8_t>(); }), s.tank);
        case 2:
            return keep(r.read_option([&] { return r.read_integer<std::uint16_t>(); }), s.port);
        case 3:
            return keep(r.read_option([&] { return r.read_integer<std::uint32_t>(); }), s.minutes);
        case 4:
            return keep(r.read_option([&] { return r.read_integer<std::int32_t>(); }), s.max_fps);
        case 5:
            return keep(r.read_option([&] { return r.read_bool(); }), s.hdr);
        case 6:
            return keep(r.read_option([&] { return r.read_f32(); }), s.render_scale);
        case 7:
            return keep(r.read_option([&] { return read_resolution(r); }), s.resolution);
        default:
            return keep(r.read_option([&] { return r.read_string_list(); }), s.recent_servers);
    }
}

ReadResult<Section> read_section(Reader& r, std::string_view type_name) {
    // The result of open_struct has to be kept for close_struct at the end. The type name may be
    // left out in the text, but a different one is an error.
    KR_TRY(own, r.open_struct(type_name));
    Section s;
    std::array<bool, kSectionFields.size()> given{};
    auto st = r.read_fields([&](std::string_view name) -> ReadStatus {
        std::size_t field = 0;
        while (field < kSectionFields.size() && kSectionFields[field] != name) {
            ++field;
        }
        // Unlike the definition record, a section passes over names it does not know, value
        // included, whatever the value's shape. Such names are not tracked, so repeating one is no
        // error.
        if (field == kSectionFields.size()) {
            return r.skip_field_value();
        }
        if (given[field]) {
            return r.fail(attach_record_name(duplicate_field_error(name), type_name));
        }
        // Set before the value is read, so `name: None, name: Some("x")` is still a duplicate.
        given[field] = true;
        return r.field_value([&] { return read_section_field(r, field, s); });
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    KR_CHECK(r.close_struct(*own));
    return s;
}

// Prints in a fixed order, whatever order the text used. std::to_string gives a float six
// decimals, so 0.75 becomes 0.750000. A list that is given but empty still prints, as
// `recent_servers=[] `.
std::string describe(const Section& s, const std::string& prefix) {
    std::string out;
    if (s.name)
        out += prefix + "name=" + *s.name + " ";
    if (s.tank)
        out += prefix + "tank=" + std::to_string(*s.tank) + " ";
    if (s.port)
        out += prefix + "port=" + std::to_string(*s.port) + " ";
    if (s.minutes)
        out += prefix + "minutes=" + std::to_string(*s.minutes) + " ";
    if (s.max_fps)
        out += prefix + "max_fps=" + std::to_string(*s.max_fps) + " ";
    if (s.hdr)
        out += prefix + "hdr=" + (*s.hdr ? "true " : "false ");
    if (s.render_scale)
        out += prefix + "render_scale=" + std::to_string(*s.render_scale) + " ";
    if (s.resolution) {
        out += prefix + "resolution=" + std::to_string(s.resolution->width) + "x" +
               std::to_string(s.resolution->height) + "x" + std::to_string(s.resolution->bits) +
               " ";
    }
    if (s.recent_servers) {
        out += prefix + "recent_servers=[";
        for (const auto& t : *s.recent_servers) {
            out += t + ";";
        }
        out += "] ";
    }
    return out;
}

// The root: two sections, a list of slots and a map, unknown fields skipped.
std::string read_settings(std::string_view text) {
    // The reader runs with its default options, so a text that writes bare values must enable
    // implicit_some itself; without it `name: "Ann"` fails with "Expected option".
    Reader r(text);
    std::string out;
    // KR_CHECK and KR_TRY leave the enclosing function with an error, which a function returning a
    // string could not pass on. The inner lambda gives them a ReadStatus to return.
    const auto run = [&]() -> ReadStatus {
        KR_CHECK(r.read_attributes());
        KR_TRY(own, r.open_struct("Settings"));
        auto st = r.read_fields([&](std::string_view name) -> ReadStatus {
            // An owned copy, since it is used again for the output prefix after read_section has
            // read further names.
            const std::string field(name);
            if (field == "player" || field == "video") {
                return r.field_value([&]() -> ReadStatus {
                    auto s =
                        read_section(r, field == "player" ? "PlayerSettings" : "VideoSettings");
                    if (!s.ok()) {
                        return kr::err(std::move(s).error());
                    }
                    out += describe(*s, field + ".");
                    return {};
                });
            }
            if (field == "bots") {
                return r.field_value([&] {
                    // Counts each list element, including those that print nothing: in `[(),
                    // BotSlot(name: "b")]` the empty first section uses up 0, and the second
                    // prints as `bot1.name=b`.
                    std::size_t slot = 0;
                    return r.read_list([&]() -> ReadStatus {
                        KR_TRY(s, read_section(r, "BotSlot"));
                        out += describe(*s, "bot" + std::to_string(slot++) + ".");
                        return {};
                    });
                });
            }
            if (field == "other") {
                return r.field_value([&] {
                    // The map is read entry by entry, so a repeated key shows up twice and in
                    // written order: `b`, `a`, `b`. The value callback has to consume the value
                    // even though it drops it, or the reader would not reach the next key.
                    return r.read_map(
                        [&]() -> ReadStatus {
                            KR_TRY(k, r.read_string());
                            out += "other." + *k + " ";
                            return {};
                        },
                        [&]() -> ReadStatus {
                            KR_CHECK(read_value(r));
                            return {};
                        });
                });
            }
            return r.skip_field_value();
        });
        if (!st.ok()) {
            return st;
        }
        KR_CHECK(r.close_struct(*own));
        // Comes after the struct is closed, so blanks and comments may follow, but `() ()` fails
        // on the second pair.
        return r.expect_end();
    };
    const ReadStatus st = run();
    // On an error the fields gathered so far are dropped and only the error text is returned, so
    // one string comparison serves both kinds of test.
    return st.ok() ? out : st.error().to_string();
}

TEST(SettingsRecord, ReadsTypedOptionalFields) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case kCases[] = {
        {"Settings()", ""},
        {"()", ""},
        {"// head\n()\n// tail", ""},
        {"(player: (name: Some(\"Ann\")))", "player.name=Ann "},
        {"#![enable(implicit_some)]\r\n// Korvel settings.\n"
         "Settings(player: PlayerSettings(name: \"Ann\", tank: 3, port: 65535, max_fps: -1, "
         "hdr: true, render_scale: 0.75, minutes: None))",
         "player.name=Ann player.tank=3 player.port=65535 player.max_fps=-1 player.hdr=true "
         "player.render_scale=0.750000 "},
        {"#![enable(implicit_some)] (video: (resolution: Resolution(1280, 720, 32)))",
         "video.resolution=1280x720x32 "},
        {"#![enable(implicit_some)] (video: (resolution: (1280, 720, 32,)))",
         "video.resolution=1280x720x32 "},
        {"(video: (resolution: Some(Resolution(1, 2, 3))))", "video.resolution=1x2x3 "},
        {"#![enable(implicit_some)] (player: (recent_servers: []))", "player.recent_servers=[] "},
        {"#![enable(implicit_some)] (bots: [(), BotSlot(name: \"b\")])", "bot1.name=b "},
        {"(other: {\"b\": 1, \"a\": \"x\", \"b\": 2.5})", "other.b other.a other.b "},
        // Undeclared fields are skipped whatever their shape, at every level.
        {"#![enable(implicit_some)] (junk: [Foo(a: 1, b: {\"k\": (1, 'c', b\"x\")})], "
         "player: (Name: \"x\", unit: (), variant: Bar(1), tag: Baz, raw: r#\"q\"#, name: \"Ann\"),"
         " more: Outer(inner: Inner(deep: [[], {}])))",
         "player.name=Ann "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_settings(c.text), c.result);
    }
}

TEST(SettingsRecord, RefusesWhatTheRecordDoesNotAllow) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Sections and `bots` are not optional here, so `player: None` is read as a struct with the
    // wrong name and `bots: None` as a missing `[`. An empty text has nothing to span, which is
    // why its error gives a single position.
    const Case kCases[] = {
        {"", "1:1: Expected opening `(` for struct `Settings`"},
        {"// only a comment", "1:1-1:18: Expected opening `(` for struct `Settings`"},
        {"(player: (name: \"Ann\"))", "1:16-1:17: Expected option"},
        {"(player: None)", "1:10-1:14: Expected struct `PlayerSettings` but found `None`"},
        {"(video: PlayerSettings())",
         "1:9-1:23: Expected struct `VideoSettings` but found `PlayerSettings`"},
        {"(player: 5)", "1:9-1:10: Expected opening `(` for struct `PlayerSettings`"},
        {"(player: (name: None, name: Some(\"x\")))",
         "1:23-1:27: Unexpected duplicate field named `name` in `PlayerSettings`"},
        {"#![enable(implicit_some)] (player: (tank: 256))", "1:43-1:46: Integer is out of bounds"},
        {"#![enable(implicit_some)] (player: (port: 65536))",
         "1:43-1:48: Integer is out of bounds"},
        {"#![enable(implicit_some)] (player: (minutes: -1))",
         "1:46-1:48: Integer is out of bounds"},
        {"#![enable(implicit_some)] (player: (hdr: 1))", "1:41-1:42: Expected boolean"},
        {"#![enable(implicit_some)] (player: (name: 5))", "1:42-1:43: Expected string"},
        {"#![enable(implicit_some)] (video: (resolution: (1280, 720)))",
         "1:55-1:58: Expected tuple struct Resolution with 3 elements but found 2 elements "
         "instead"},
        {"#![enable(implicit_some)] (video: (resolution: ()))",
         "1:48-1:49: Expected tuple struct Resolution with 3 elements but found zero elements "
         "instead"},
        {"#![enable(implicit_some)] (video: (resolution: (1, 2, 3, 4)))",
         "1:57-1:58: Expected closing `)`"},
        {"#![enable(implicit_some)] (video: (resolution: [1, 2, 3]))",
         "1:47-1:48: Expected opening `(` for struct `Resolution`"},
        {"#![enable(implicit_some)] (player: (recent_servers: \"a\"))",
         "1:52-1:53: Expected opening `[`"},
        {"(bots: None)", "1:7-1:8: Expected opening `[`"},
        {"(other: {5: 1})", "1:9-1:10: Expected string"},
        {"() ()", "1:3-1:4: Non-whitespace trailing characters"},
        {"(player: (name: Some(\"x\"))", "1:26-1:27: Expected comma"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_settings(c.text), c.error);
    }
}

}  // namespace
}  // namespace kr::ron
