// The definition reader through its two entry points: a data file that is one
// list of definitions, and the `defs` list of a record that holds one, as a
// mission file does. Every case runs through both and must come out the same.
#include "assets/data/def_reader.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_fields.h"
#include "assets/data/defs.h"
#include "platform/ascii.h"
#include "ron/error.h"
#include "ron/reader.h"

namespace kr::assets {
namespace {

using DefsResult = ron::ReadResult<std::vector<Def>>;

// A record `( defs: <list> )` read with the reader's operations, the way the
// mission reader holds its definitions.
DefsResult read_wrapped_defs(std::string_view list) {
    static constexpr std::array<std::string_view, 1> kNames = {"defs"};
    // The list starts on the second line behind eight characters, so "[]" becomes "(\n  defs:
    // [],\n)\n". Positions are therefore shifted against the plain file, and a list ending in a
    // line comment without a line break would swallow the comma.
    const std::string text = "(\n  defs: " + std::string(list) + ",\n)\n";
    return ron::read_document(text, def_reader_options(), [](ron::Reader& r) -> DefsResult {
        KR_TRY(own, r.open_struct("Mission"));
        // The optional separates a record without `defs`, which stays nullopt and fails below,
        // from `defs: []`, which holds an empty vector and reads well.
        std::optional<std::vector<Def>> defs;
        auto st = r.read_fields([&](std::string_view name) -> ron::ReadStatus {
            if (name != "defs") {
                return r.fail(ron::unknown_field_error(name, kNames));
            }
            return r.field_value([&] { return ron::keep(read_def_elements(r), defs); });
        });
        // The status carries no definitions, so its error is moved into a DefsResult here. Closing
        // comes next and the check for a missing `defs` last, so a fault inside the record is
        // reported ahead of the missing field.
        if (!st.ok()) {
            return kr::err(std::move(st).error());
        }
        KR_CHECK(r.close_struct(*own));
        if (!defs) {
            return r.fail(ron::missing_field_error("defs"));
        }
        // The move has to be written out: `*defs` is an lvalue inside a local optional, so a plain
        // return would copy the vector.
        return std::move(*defs);
    });
}

// Reads `list` as a data file and as a wrapped `defs` list; both must give
// the same definitions or the same message (positions differ, the texts do).
DefsResult read_both(std::string_view list) {
    auto file = read_def_list(list);
    auto wrapped = read_wrapped_defs(list);
    // EXPECT is used because gtest's ASSERT macros need a function returning void. The streamed
    // text is evaluated only on failure, when exactly one side holds an error, so the conditional
    // picks the side that has one.
    EXPECT_EQ(file.ok(), wrapped.ok())
        << (file.ok() ? wrapped.error().to_string() : file.error().to_string());
    // When just one side read, neither branch applies; the mismatch has already been reported
    // above.
    if (file.ok() && wrapped.ok()) {
        EXPECT_TRUE(*file == *wrapped);
    } else if (!file.ok() && !wrapped.ok()) {
        EXPECT_EQ(file.error().message(), wrapped.error().message());
    }
    // The plain file's result goes back to the caller, so any position seen there counts from the
    // start of `list` itself.
    return file;
}

ron::ReadResult<Def> read_one(std::string_view element) {
    // A fault in the element leaves through here as the returned error, which is how tests of bad
    // input get its message through message_of.
    KR_TRY(list, read_both("[" + std::string(element) + "]"));
    EXPECT_EQ(list->size(), 1u);
    // The expectation above does not stop the function, so this check keeps front() from being
    // called on an empty vector. An element such as "TankDef(), TankDef()" ends here too, with a
    // size of 2.
    if (list->size() != 1) {
        return kr::err(ron::message_error("not one definition"));
    }
    return std::move(list->front());
}

template <typename T>
std::string message_of(const ron::ReadResult<T>& result) {
    // Success maps to a fixed marker, so a case that should have failed shows up as a text
    // mismatch and error() is not asked of a good result. Tables may also list "<read>" as the
    // outcome they expect.
    return result.ok() ? std::string("<read>") : result.error().message();
}

// "expected one of `a`, `b`, or `c` instead" over the kind's table.
template <typename R>
std::string expected_field_names() {
    const auto& names = kFieldNames<R>;
    std::string out = "expected one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first name gets no separator and the last gets ", or ", with the comma kept even for
        // two names: "`a`, or `b`". The order is that of the table, so a field added there needs
        // no change here.
        out += i == 0 ? "" : (i + 1 == names.size() ? ", or " : ", ");
        out += "`" + std::string(names[i]) + "`";
    }
    return out + " instead";
}

// Same wording as expected_field_names, built over the tags of Def for faults in the tag itself.
std::string expected_tags() {
    std::string out = "expected one of ";
    for (std::size_t i = 0; i < kDefTags.size(); ++i) {
        out += i == 0 ? "" : (i + 1 == kDefTags.size() ? ", or " : ", ");
        out += "`" + std::string(kDefTags[i]) + "`";
    }
    return out + " instead";
}

// Every field of the record holds its missing value.
template <typename R>
void expect_all_missing(const R& record) {
    // The slots hold pointers to members of Record, so they are applied through a reference of
    // that type. This works when R is Record itself or a class derived from it.
    const typename FieldTable<R>::Record& target = record;
    for (const auto& field : FieldTable<R>::fields) {
        SCOPED_TRACE(field.name);
        // Each slot is a variant of member pointer types. Visiting it gives the lambda the
        // concrete type, and the branches below pick the test for missing from the type of the
        // field.
        std::visit(
            [&](auto member) {
                const auto& value = target.*member;
                using V = std::decay_t<decltype(value)>;
                // An optional is missing when it has no value, while texts and lists count as
                // missing when empty. A bool has neither has_value() nor empty(), so it needs its
                // own branch. A new slot type with none of these stops the build here.
                if constexpr (std::is_same_v<V, bool>) {
                    EXPECT_FALSE(value);
                } else if constexpr (requires { value.has_value(); }) {
                    EXPECT_FALSE(value.has_value());
                } else {
                    EXPECT_TRUE(value.empty());
                }
            },
            field.slot);
    }
}

// The first number field of the kind, if it has one.
template <typename R>
std::optional<std::pair<std::string_view, std::optional<NumberText> R::*>> first_number_field() {
    for (const auto& field : FieldTable<R>::fields) {
        // get_if gives null for a slot of another type. A list of numbers, such as the `sizes` of
        // a ParticleDef, is another type and is passed over.
        if (const auto* member = std::get_if<std::optional<NumberText> R::*>(&field.slot)) {
            return std::pair{field.name, *member};
        }
    }
    return std::nullopt;
}

// The kind's list of pairs: `extra`, or the `fields` of a Generic.
template <typename R>
std::string_view pair_list_field() {
    return std::is_same_v<R, Generic> ? "fields" : "extra";
}

// The fold over the comma operator calls `check` once per index, from 0 upwards. Passing an
// integral_constant puts the index in the argument's type, where `decltype(index)::value` can read
// it as a template argument.
template <typename F, std::size_t... I>
void for_each_kind_impl(F&& check, std::index_sequence<I...>) {
    (check(std::integral_constant<std::size_t, I>{}), ...);
}

// Runs `check(index)` for every alternative of Def, the index a constant.
template <typename F>
void for_each_kind(F&& check) {
    // The count comes from the variant, so a kind added to Def enters every test built on this.
    // Those tests also look up `kDefTags[I]`, so the tags must stand in the same order as the
    // alternatives.
    for_each_kind_impl(check, std::make_index_sequence<std::variant_size_v<Def>>());
}

// --- Every kind --------------------------------------------------------------

TEST(DefReader, EmptyBodyOfEveryKindGivesMissingValues) {
    for_each_kind([](auto index) {
        constexpr std::size_t I = decltype(index)::value;
        using R = std::variant_alternative_t<I, Def>;
        const std::string tag(kDefTags[I]);
        SCOPED_TRACE(tag);
        const auto def = read_one(tag + "()");
        // Generic, written with the tag `Other`, is the exception: its `class` is required, so an
        // empty body is an error and not a record of missing values.
        if constexpr (std::is_same_v<R, Generic>) {
            EXPECT_EQ(message_of(def), "Unexpected missing field named `class` in `Other`");
        } else {
            // ASSERT returns from the lambda and not from the test, so a kind that fails here does
            // not stop the remaining kinds from being checked.
            ASSERT_TRUE(def.ok()) << def.error().to_string();
            // This has to hold before std::get<I>, which throws when another alternative is
            // stored.
            ASSERT_EQ(def->index(), I);
            expect_all_missing(std::get<I>(*def));
        }
        // Blanks and line breaks inside the parentheses change nothing.
        const auto spaced = read_one(tag + "( \n )");
        // For the kinds that read, both sides are "<read>"; for Generic, both are the missing
        // `class` error.
        EXPECT_EQ(message_of(spaced), message_of(def));
    });
}

TEST(DefReader, UnknownFieldOfEveryKindListsThatKindsNames) {
    for_each_kind([](auto index) {
        constexpr std::size_t I = decltype(index)::value;
        using R = std::variant_alternative_t<I, Def>;
        const std::string tag(kDefTags[I]);
        SCOPED_TRACE(tag);
        const std::string expected =
            "Unexpected field named `Name` in `" + tag + "`, " + expected_field_names<R>();
        // In the other kinds `extra` is the last name of the table. A field added after it would
        // break this check.
        if constexpr (!std::is_same_v<R, Generic>) {
            EXPECT_TRUE(expected.ends_with(", or `extra` instead"));
        }
        // Field names are matched with their case, so `Name` is unknown although `name` exists.
        EXPECT_EQ(message_of(read_one(tag + "(Name: \"a\")")), expected);
        // Not even a later, valid field is reached.
        EXPECT_EQ(message_of(read_one(tag + "(NAME: 1, name: \"a\")")),
                  "Unexpected field named `NAME` in `" + tag + "`, " + expected_field_names<R>());
    });
}

TEST(DefReader, DuplicateAfterNoneFailsBeforeTheValue) {
    for_each_kind([](auto index) {
        constexpr std::size_t I = decltype(index)::value;
        const std::string tag(kDefTags[I]);
        SCOPED_TRACE(tag);
        // The second value is not a text: reading it would fail differently.
        EXPECT_EQ(message_of(read_one(tag + "(parent: None, parent: 5)")),
                  "Unexpected duplicate field named `parent` in `" + tag + "`");
        // Repeating the same value is a fault too. For `Other` this also shows that the duplicate
        // is reported before the absent `class`.
        EXPECT_EQ(message_of(read_one(tag + "(name: \"a\", name: \"a\")")),
                  "Unexpected duplicate field named `name` in `" + tag + "`");
    });
}

// The two longest literals are the ends of the signed 64-bit range and must be kept.
// 9223372036854775808, one past the upper end, is in the refused list.
constexpr std::array<std::string_view, 7> kAcceptedNumbers = {
    "0", "-0", "0.5", "1e5", "9223372036854775807", "-9223372036854775808", "2.5E-2"};
// Refused forms include a leading zero, a plus sign, and a point without digits on both sides. A
// quoted number is refused as well, so "1" as a text is not converted.
constexpr std::array<std::string_view, 9> kRefusedNumbers = {
    "085", "+1", ".5", "5.", "9223372036854775808", "\"1\"", "true", "0x10", "inf"};

TEST(DefReader, NumberFieldsOfEveryKindKeepTheirTextOrRefuseIt) {
    std::size_t kinds_with_numbers = 0;
    for_each_kind([&](auto index) {
        constexpr std::size_t I = decltype(index)::value;
        using R = std::variant_alternative_t<I, Def>;
        const auto field = first_number_field<R>();
        if (!field) {
            return;  // CameraDef, MarkerDef and Generic hold no number.
        }
        // Counted before the literals are tried, so an ASSERT that leaves the lambda early does
        // not upset the total.
        ++kinds_with_numbers;
        const std::string head = std::string(kDefTags[I]) + "(" + std::string(field->first) + ": ";
        for (const auto literal : kAcceptedNumbers) {
            SCOPED_TRACE(head + std::string(literal));
            const auto def = read_one(head + std::string(literal) + ")");
            ASSERT_TRUE(def.ok()) << def.error().to_string();
            const auto& value = std::get<I>(*def).*(field->second);
            ASSERT_TRUE(value.has_value());
            // The text is compared, not the value: "2.5E-2" must come back with those characters
            // and not as 0.025, and "-0" must keep its sign.
            EXPECT_EQ(value->text(), literal);
        }
        for (const auto literal : kRefusedNumbers) {
            SCOPED_TRACE(head + std::string(literal));
            EXPECT_EQ(message_of(read_one(head + std::string(literal) + ")")),
                      "not a number: " + std::string(literal));
        }
    });
    // Without this count the test would pass with nothing checked if first_number_field stopped
    // finding fields. The number must be raised when a further kind gets its first number field.
    EXPECT_EQ(kinds_with_numbers, 16u);
}

TEST(DefReader, PairListOfEveryKindNeedsPairsOfTexts) {
    struct Case {
        const char* value;
        const char* error;
    };
    // Too many and too few elements fail differently. After two texts the reader wants the closing
    // parenthesis, so a third gives "Expected closing `)`", while a short pair is reported by its
    // count. `None` is refused because the list is not an optional value, unlike `parent`.
    const Case kCases[] = {
        {"[(\"a\", \"b\", \"c\")]", "Expected closing `)`"},
        {"[(\"a\", 1)]", "Expected string"},
        {"[(\"a\")]", "Expected a tuple of size 2 but found one element instead"},
        {"[()]", "Expected a tuple of size 2 but found zero elements instead"},
        {"None", "Expected opening `[`"},
    };
    for_each_kind([&](auto index) {
        constexpr std::size_t I = decltype(index)::value;
        using R = std::variant_alternative_t<I, Def>;
        // A Generic needs its class for the pairs that read to give a record.
        const std::string body = std::string(kDefTags[I]) + "(" +
                                 (std::is_same_v<R, Generic> ? "class: \"c\", " : "") +
                                 std::string(pair_list_field<R>()) + ": ";
        for (const auto& c : kCases) {
            SCOPED_TRACE(body + c.value);
            EXPECT_EQ(message_of(read_one(body + c.value + ")")), c.error);
        }
        // Pairs stay in the order written, repeated keys and empty texts too.
        const auto def = read_one(body + "[(\"b\", \"1\"), (\"a\", \"\"), (\"b\", \"2\"),])");
        ASSERT_TRUE(def.ok()) << def.error().to_string();
        // FieldList has to stay a sequence: a map would merge the two "b" entries or reorder them.
        // The input also ends in a comma after the last pair, which is allowed.
        const FieldList expected = {{"b", "1"}, {"a", ""}, {"b", "2"}};
        const auto& record = std::get<I>(*def);
        // The choice is made at compile time, so only the branch naming a member that the record
        // has needs to compile.
        if constexpr (std::is_same_v<R, Generic>) {
            EXPECT_EQ(record.fields, expected);
        } else {
            EXPECT_EQ(record.extra, expected);
        }
    });
}

TEST(DefReader, TagInAnotherCaseFailsListingTheTags) {
    for (const auto tag : kDefTags) {
        // This relies on each tag having a capital letter. A tag already in lower case would come
        // out unchanged and be accepted.
        const std::string lower = kr::to_ascii_lower(tag);
        SCOPED_TRACE(lower);
        EXPECT_EQ(message_of(read_one(lower + "()")),
                  "Unexpected variant named `" + lower + "` in enum `Def`, " + expected_tags());
    }
    // A tag must match as a whole: `Sound` is the beginning of `SoundDescDef` but is not taken for
    // it.
    EXPECT_EQ(message_of(read_one("Sound()")),
              "Unexpected variant named `Sound` in enum `Def`, " + expected_tags());
    EXPECT_EQ(message_of(read_one("TANKDEF()")),
              "Unexpected variant named `TANKDEF` in enum `Def`, " + expected_tags());
}

// --- Values of one record ------------------------------------------------------

TEST(DefReader, ParticleColoursAreGroupsOfFour) {
    const auto def = read_one(
        "ParticleDef(colors: [(1, 0.5, 0, 1.0)], sizes: [0.25], times: [0], "
        "extra: [(\"k\", \"v\")])");
    ASSERT_TRUE(def.ok()) << def.error().to_string();
    const auto& particle = std::get<ParticleDef>(*def);
    ASSERT_EQ(particle.colors.size(), 1u);
    EXPECT_EQ(particle.colors[0][1].text(), "0.5");
    // The trailing zero survives because the text is what is stored; "1.0" and "1" would differ
    // here.
    EXPECT_EQ(particle.colors[0][3].text(), "1.0");
    ASSERT_EQ(particle.sizes.size(), 1u);
    EXPECT_EQ(particle.sizes[0].text(), "0.25");
    ASSERT_EQ(particle.times.size(), 1u);

    struct Case {
        const char* body;
        const char* error;
    };
    // With three numbers the group ends early and the count is reported. With five, reading stops
    // after the fourth and finds a comma where the parenthesis should be. A bad number inside a
    // group or list is quoted alone, without its neighbours.
    const Case kCases[] = {
        {"colors: [(1, 0, 0)]", "Expected an array of length 4 but found 3 elements instead"},
        {"colors: [(1, 0, 0, 0, 0)]", "Expected closing `)`"},
        {"colors: [(1, 0, 0, 01)]", "not a number: 01"},
        {"sizes: [1, .5]", "not a number: .5"},
        {"sizes: \"1 2\"", "Expected opening `[`"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(message_of(read_one(std::string("ParticleDef(") + c.body + ")")), c.error);
    }
}

TEST(DefReader, TankDefValueForms) {
    // The body mixes the accepted spellings: a raw identifier `r#name`, values with and without
    // `Some`, and blanks plus a trailing comma inside `Some( 2.0 , )`. The blanks around a number
    // are not part of its text, so that one is kept as "2.0" and `decel_rate` as "1".
    const auto def = read_one(
        "TankDef(\n"
        "  r#name: \"Light\",\n"
        "  parent: Some(\"Base\"),\n"
        "  category: \"Tanks\",\n"
        "  turn_rate: Some(61),\n"
        "  accel_rate: Some( 2.0 , ),\n"
        "  decel_rate:  1 ,\n"
        "  max_speed: 11.1, // a line comment after the comma\n"
        "  fx: None,\n"
        "  ai: \"\",\n"
        "  extra: [(\"spring_range_z\", \"0.4\"),],\n"
        ")");
    ASSERT_TRUE(def.ok()) << def.error().to_string();
    const auto& tank = std::get<TankDef>(*def);
    EXPECT_EQ(tank.name, "Light");
    EXPECT_EQ(tank.parent, "Base");
    EXPECT_EQ(tank.category, "Tanks");
    // Checked together first, because dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(tank.turn_rate && tank.accel_rate && tank.decel_rate && tank.max_speed);
    EXPECT_EQ(tank.turn_rate->text(), "61");
    EXPECT_EQ(tank.accel_rate->text(), "2.0");
    EXPECT_EQ(tank.decel_rate->text(), "1");
    EXPECT_EQ(tank.max_speed->text(), "11.1");
    // A written `None` gives the same result as a field left out, such as `camera` below.
    EXPECT_FALSE(tank.fx.has_value());
    // Present and empty: no driver, unlike an absent `ai`.
    ASSERT_TRUE(tank.ai.has_value());
    EXPECT_EQ(*tank.ai, "");
    EXPECT_FALSE(tank.camera.has_value());
    EXPECT_EQ(tank.extra, (FieldList{{"spring_range_z", "0.4"}}));
}

TEST(DefReader, TankDefFaults) {
    struct Case {
        const char* body;
        const char* error;
    };
    // A comment beside a number, before the comma, becomes part of the refused text, whereas one
    // after the comma is skipped. `name` takes neither `None` nor `Some`, since it is a plain
    // text. `Nonesuch` shows that `None` must match as a whole word; otherwise the value is read
    // as a bare text and fails as one.
    const Case kCases[] = {
        {"turn_rate: /* c */ 61", "not a number: /* c */ 61"},
        {"turn_rate: 61 /* c */, name: \"a\"", "not a number: 61 /* c */"},
        {"turn_rate: \"68\"", "not a number: \"68\""},
        {"turn_rate: 061", "not a number: 061"},
        {"turn_rate: 1_000", "not a number: 1_000"},
        {"name: \"a\",,", "Expected identifier"},
        {"name: \"a\" parent: \"b\"", "Expected comma"},
        {"\"name\": \"a\"", "Expected identifier"},
        {"(name: \"a\")", "Expected identifier"},
        {"name: None", "Expected string"},
        {"name: Some(\"a\")", "Expected string"},
        {"parent: Nonesuch", "Expected string"},
        {"name \"a\"", "Expected colon"},
        {"parent: Some(\"a\" \"b\")", "Expected closing `)`"},
        {"extra: [(\"a\", \"b\") (\"c\", \"d\")]", "Expected comma"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(message_of(read_one(std::string("TankDef(") + c.body + ")")), c.error);
    }
    // A repeated tag with its own parentheses is a field name, not a record.
    EXPECT_EQ(message_of(read_one("TankDef(TankDef(name: \"a\"))")),
              "Unexpected field named `TankDef` in `TankDef`, " + expected_field_names<TankDef>());
}

TEST(DefReader, OtherHoldsAGenericRecord) {
    const auto def = read_one(
        "Other(class: \"StaticShapeData\", name: \"Rock\", parent: Some(\"Base\"), def: true, "
        "fields: [(\"shape\", \"rock.dts\"), (\"scale\", \"1 1 1\")])");
    ASSERT_TRUE(def.ok()) << def.error().to_string();
    Generic expected;
    expected.class_name = "StaticShapeData";
    expected.name = "Rock";
    expected.parent = "Base";
    expected.def = true;
    expected.fields = {{"shape", "rock.dts"}, {"scale", "1 1 1"}};
    // Comparing whole records also catches a value that lands in a field the input did not name.
    EXPECT_EQ(std::get<Generic>(*def), expected);

    const auto bare = read_one("Other(class: \"tankdef\")");
    ASSERT_TRUE(bare.ok()) << bare.error().to_string();
    Generic only_class;
    only_class.class_name = "tankdef";
    // `class` is free text kept as written: "tankdef" neither selects a TankDef nor changes its
    // case.
    EXPECT_EQ(std::get<Generic>(*bare), only_class);

    struct Case {
        const char* body;
        const char* error;
    };
    // The first case fails although its fields are all valid, so `class` is looked for after the
    // body has been read. The repeated `fields: []` shows again that duplicates are found by name
    // and not by whether something was stored.
    const Case kCases[] = {
        {"name: \"a\", parent: \"b\", def: true, fields: []",
         "Unexpected missing field named `class` in `Other`"},
        {"class: \"a\", def: 1", "Expected boolean"},
        {"class: \"a\", fields: [], fields: []",
         "Unexpected duplicate field named `fields` in `Other`"},
        {"class: 5", "Expected string"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(message_of(read_one(std::string("Other(") + c.body + ")")), c.error);
    }
}

// --- Lists and whole files -----------------------------------------------------

TEST(DefReader, ListsKeepOrderAndFailAsAWhole) {
    const auto list = read_both(
        "[\n"
        "  FlagDef(name: \"Ball\", extra: [(\"practice\", \"1\")]),\n"
        "  PowerUpDef(name: \"Health\", kind: \"health\"),\n"
        "  BoostDef(name: \"Pad\", velocity1: 30),\n"
        "]");
    ASSERT_TRUE(list.ok()) << list.error().to_string();
    ASSERT_EQ(list->size(), 3u);
    // std::get throws when the entry is of another kind, so these three lines check the order as
    // well as the values.
    EXPECT_EQ(std::get<FlagDef>((*list)[0]).extra, (FieldList{{"practice", "1"}}));
    EXPECT_EQ(std::get<PowerUpDef>((*list)[1]).kind, "health");
    EXPECT_EQ(std::get<BoostDef>((*list)[2]).velocity1->text(), "30");

    struct Case {
        const char* list;
        const char* error;
    };
    // A tag needs its parentheses even with nothing in them. In the fifth case the bracket arrives
    // while the record is still open, so the reader asks for the comma that could follow a field
    // and not for a parenthesis.
    const Case kCases[] = {
        // The last element's fault loses the whole list.
        {"[TankDef(name: \"a\"), TankDef(turn_rate: x)]", "not a number: x"},
        {"[TankDef(name: \"a\") TankDef()]", "Expected comma"},
        {"[TankDef(name: \"a\"),,]", "Expected identifier"},
        {"[TankDef]", "Expected opening `(`"},
        {"[TankDef(name: \"a\"]", "Expected comma"},
        {"TankDef()", "Expected opening `[`"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(message_of(read_both(c.list)), c.error);
    }
    // In the wrapped form this is `defs: [ ]`, which must count as a present list and not as a
    // missing field.
    const auto empty = read_both("[ ]");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST(DefReader, AttributeLinesAreOptional) {
    // Attributes belong at the top of a document and would be misplaced inside the wrapping
    // record, so this test calls read_def_list directly. The line ends are CRLF, which must read
    // like plain ones.
    const std::string header =
        "// Tanks of the game.\r\n"
        "// Second comment line.\r\n"
        "#![enable(implicit_some)]\r\n"
        "#![enable(unwrap_variant_newtypes)]\r\n";
    // The list depends on both extensions: `parent` and `turn_rate` are written without `Some`,
    // and the fields stand directly inside the tag's parentheses. Reading it without the header
    // shows that the reader supplies them itself.
    const std::string list =
        "[\r\n"
        "  TankDef(\r\n"
        "    name: \"Light\",\r\n"
        "    parent: \"Base\",\r\n"
        "    turn_rate: 61,\r\n"
        "  ),\r\n"
        "  Other(class: \"Thing\"),\r\n"
        "]\r\n";
    const auto with = read_def_list(header + list);
    const auto without = read_def_list(list);
    ASSERT_TRUE(with.ok()) << with.error().to_string();
    ASSERT_TRUE(without.ok()) << without.error().to_string();
    EXPECT_TRUE(*with == *without);
    EXPECT_EQ(std::get<TankDef>((*with)[0]).parent, "Base");

    const auto empty = read_def_list(header + "[\r\n]\r\n");
    ASSERT_TRUE(empty.ok()) << empty.error().to_string();
    EXPECT_TRUE(empty->empty());

    // Options that leave the extensions off do not switch them off.
    const auto plain = read_def_list(list, ron::ReaderOptions{});
    ASSERT_TRUE(plain.ok()) << plain.error().to_string();
    EXPECT_TRUE(*plain == *without);
}

TEST(DefReader, OnlyBlanksAndCommentsMayFollowTheList) {
    // Only the plain file form can show this, because in the wrapped form the same text would sit
    // inside a record, ahead of its comma.
    const auto comments = read_def_list("[TankDef()]\n// done\n/* really */\n\n");
    ASSERT_TRUE(comments.ok()) << comments.error().to_string();
    EXPECT_EQ(comments->size(), 1u);

    const auto second = read_def_list("[TankDef()]\n[]\n");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message(), "Non-whitespace trailing characters");
    EXPECT_EQ(second.error().span.end.line, 2u) << second.error().to_string();
}

TEST(DefReader, NestingBeyondTheLimitFails) {
    // Builds a value of nested empty lists: a depth of 2 gives "[TankDef(turn_rate: [[]])]".
    const auto nested = [](std::size_t depth) {
        return "[TankDef(turn_rate: " + std::string(depth, '[') + std::string(depth, ']') + ")]";
    };
    // Well inside the limit the value is read, and refused as a number.
    EXPECT_TRUE(message_of(read_both(nested(100))).starts_with("not a number: [[["));
    // The two depths stay well away from the limit on purpose. The wrapped form adds a level of
    // its own, so a depth right at the edge could read in one form and fail in the other, and
    // read_both would report a mismatch.
    EXPECT_TRUE(message_of(read_both(nested(200))).starts_with("Exceeded recursion limit"))
        << message_of(read_both(nested(200)));
}

TEST(DefReader, ErrorsCarryTheirPosition) {
    const auto result = read_def_list("[\n  TankDef(\n    turn_rate: \"6\",\n  ),\n]");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "not a number: \"6\"");
    EXPECT_EQ(result.error().span.start.line, 3u);
    // The end is the column just past the value, counted from 1. In `    turn_rate: "6",` the name
    // takes columns 5 to 13, the colon 14, the blank 15 and the quoted value 16 to 18, which gives
    // 19.
    EXPECT_EQ(result.error().span.end, (ron::Position{3, 19}));
}

// --- The sounds file's interface entries -----------------------------------

TEST(DefReader, ClientObjectsUseTheirOwnTables) {
    // These entries have a variant and a reader function of their own, so read_one and read_both,
    // which handle Def, do not apply.
    const auto read = [](std::string_view list) {
        return ron::read_document(list, def_reader_options(),
                                  [](ron::Reader& r) { return read_client_object_elements(r); });
    };
    const auto entries = read(
        "[ClientSoundDesc(name: \"Gui\", is_streaming: 1, channel: \"gui\"),"
        " ClientSound(name: \"Click\", file: \"click.wav\", description: \"Gui\", preload: 1),"
        " MusicDef(mood1: [\"a.ogg\"], sequences1: [\"1 1\"]),"
        " Other(class: \"AudioThing\")]");
    ASSERT_TRUE(entries.ok()) << entries.error().to_string();
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ(std::get<ClientSoundDesc>((*entries)[0]).is_streaming->text(), "1");
    // "1 1" stays one text; the reader does not split it at the blank.
    EXPECT_EQ(std::get<MusicDef>((*entries)[2]).sequences1, (std::vector<std::string>{"1 1"}));

    // The field accepted for ClientSoundDesc above is unknown to SoundDescDef, so the two must not
    // share one table.
    EXPECT_EQ(message_of(read_one("SoundDescDef(is_streaming: 1)")),
              "Unexpected field named `is_streaming` in `SoundDescDef`, " +
                  expected_field_names<SoundDescDef>());
    // The message names the tag as written, `ClientSound`, but lists the same field names as
    // SoundDef.
    EXPECT_EQ(
        message_of(read("[ClientSound(is_3d: 1)]")),
        "Unexpected field named `is_3d` in `ClientSound`, " + expected_field_names<SoundDef>());
    EXPECT_TRUE(message_of(read("[SoundDef()]"))
                    .starts_with("Unexpected variant named `SoundDef` in enum `ClientObject`"));
}

// --- Records outside a tag -----------------------------------------------------

TEST(DefReader, StandaloneRecordTakesAnOptionalMatchingName) {
    const auto read = [](std::string_view text) {
        return ron::read_document(text, def_reader_options(), [](ron::Reader& r) {
            return read_record_struct<TankDef>(r, "TankDef");
        });
    };
    struct Case {
        const char* text;
        // A std::string and not a pointer, because one expected message is put together at run
        // time.
        std::string error;
    };
    // The record name may be left out, but a written one must match. With no name written, a field
    // fault still uses the name passed to read_record_struct.
    const Case kCases[] = {
        {"(name: \"a\")", "<read>"},
        {"TankDef(name: \"a\",)", "<read>"},
        {"TankFxDef(name: \"a\")", "Expected struct `TankDef` but found `TankFxDef`"},
        {"(Name: \"a\")",
         "Unexpected field named `Name` in `TankDef`, " + expected_field_names<TankDef>()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto record = read(c.text);
        EXPECT_EQ(message_of(record), c.error);
        if (record.ok()) {
            EXPECT_EQ(record->name, "a");
        }
    }
}

TEST(DefReader, WithoutUnwrappedVariantsTheRecordHasItsOwnParentheses) {
    // The options stay at their defaults, so the tag's parentheses hold a complete record, either
    // unnamed as in `Other((...))` or named as in `TankDef(TankDef(...))`. With def_reader_options
    // the second spelling is an unknown field. The test calls read_def_elements because
    // read_def_list keeps the extensions on whatever options it is given.
    ron::ReaderOptions options;
    const auto read = [&](std::string_view text) {
        return ron::read_document(text, options,
                                  [](ron::Reader& r) { return read_def_elements(r); });
    };
    const auto defs = read("[Other((class: \"x\")), TankDef(TankDef(name: \"a\"))]");
    ASSERT_TRUE(defs.ok()) << defs.error().to_string();
    EXPECT_EQ(std::get<Generic>((*defs)[0]).class_name, "x");
    EXPECT_EQ(std::get<TankDef>((*defs)[1]).name, "a");
}

}  // namespace
}  // namespace kr::assets
