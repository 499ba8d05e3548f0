// Whole mission texts through parse_mission, as the engine reads them, and
// the record readers it is built from. Every failure is checked as the one
// error text the engine logs, "span: message", with the span's form checked
// and the message compared whole.
#include "assets/data/mission.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/number_text.h"
#include "ron/error.h"
#include "ron/reader.h"
#include "support/error_text.h"
#include "support/number_texts.h"

namespace kr::assets {
namespace {

using kr::test::num;
using kr::test::quad;
using kr::test::triple;

// --- Error texts -------------------------------------------------------------

using kr::test::ErrorText;
using kr::test::TextPosition;

// Forwards to the shared helper under a short local name. Both failure and the span test go
// through it, so they accept the same "span: message" form; an empty result means the text did not
// have that form.
std::optional<ErrorText> split_error(const std::string& text) {
    return kr::test::split_error_text(text);
}

// The error text of a reading that must fail, split; a failed test when the
// text read or the error is not in the "span: message" form.
std::optional<ErrorText> failure(std::string_view text) {
    // Here the error is already one finished text. The record readers used at the end of the file
    // return an error object instead, with its own message() and to_string().
    auto result = parse_mission(text);
    if (result.ok()) {
        // ADD_FAILURE records the failure without leaving the function, so the caller still gets a
        // value back. That is why an empty optional has to be returned by hand: error() must not
        // be asked of a result that holds a mission.
        ADD_FAILURE() << "read without error: " << text;
        return std::nullopt;
    }
    auto split = split_error(result.error());
    if (!split) {
        ADD_FAILURE() << "not a \"span: message\" text: " << result.error();
    }
    // When the split failed this returns the empty optional, after the failure above has been
    // recorded. Callers therefore need to test the optional before they dereference it.
    return split;
}

// Reduces a failing text to its message and drops the span, which most cases do not care about.
// When there is no message to return, the placeholder keeps the caller's comparison running; it
// equals none of the expected messages, so the comparison fails as well and shows what was wanted.
std::string failure_message(std::string_view text) {
    auto split = failure(text);
    return split ? split->message : std::string("<no error>");
}

// One refused text with its full expected message. Whether text is a whole mission or just one
// object depends on the function the list is given to: expect_failures passes it on as it is,
// expect_object_failures wraps it first.
struct FailCase {
    std::string text;
    std::string message;
};

// Runs a table of whole mission texts. EXPECT_EQ lets the loop go on after a mismatch, so one run
// reports every failing row, and the trace names the text a row came from.
void expect_failures(const std::vector<FailCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_message(c.text), c.message);
    }
}

// The same cases, each written as the only object of a mission.
std::string in_objects(std::string_view object) {
    // Turns `Prop()` into `(objects: [Prop()])`. Because the closing `])` is added whatever the
    // object looks like, an unfinished object runs into it: `Prop(shape: "a"` becomes `(objects:
    // [Prop(shape: "a"])`, and the `]` then stands where a comma was due.
    return "(objects: [" + std::string(object) + "])";
}

// Traces the bare object rather than the wrapped text, so a failing row can be found in its table
// by searching for what is written there.
void expect_object_failures(const std::vector<FailCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_message(in_objects(c.text)), c.message);
    }
}

// --- Expected messages -----------------------------------------------------

using Names = std::vector<std::string_view>;

// The field lists below are written out by hand, so a renamed, added or moved field has to be
// changed here too. Their order counts twice: the messages list the alternatives in this order,
// and the field matcher test expects a name's position in the list as its index. The views point
// at string literals, which live as long as the program.
const Names kMissionFields = {"defs", "objects", "conditional"};
const Names kConditionalFields = {"unless", "add_to", "objects"};
// Group has neither `parent` nor any placement field, unlike the other object records. The Group
// tests use `parent` and `position` as refused names for that reason.
const Names kGroupFields = {"name", "music_track", "extra", "children"};
const Names kInfoFields = {"name",  "parent", "display_name", "desc0",
                           "desc1", "desc2",  "gravity",      "extra"};
const Names kMissionAreaFields = {
    "name", "parent", "area", "flight_ceiling", "flight_ceiling_range", "floor", "locked", "extra"};
// The two numbered cloud families start differently: heights run from 0 to 2, speeds from 1 to 3.
// The refused names `cloud_height_per3` and `cloud_speed0` in the Sky tests sit just outside those
// ranges, so keep them in step if a range changes.
const Names kSkyFields = {"name",
                          "parent",
                          "position",
                          "rotation",
                          "scale",
                          "material_list",
                          "visible_distance",
                          "use_sky_textures",
                          "render_bottom_texture",
                          "sky_solid_color",
                          "fog_distance",
                          "fog_color",
                          "fog_volume1",
                          "fog_volume2",
                          "fog_volume3",
                          "fog_volume_color1",
                          "fog_volume_color2",
                          "fog_volume_color3",
                          "wind_velocity",
                          "wind_effect_precipitation",
                          "no_render_bans",
                          "cloud_height_per0",
                          "cloud_height_per1",
                          "cloud_height_per2",
                          "cloud_speed1",
                          "cloud_speed2",
                          "cloud_speed3",
                          "sky_sprites",
                          "locked",
                          "extra"};
const Names kSunFields = {"name",      "parent", "position", "rotation", "scale",
                          "direction", "color",  "ambient",  "locked",   "extra"};
const Names kTerrainFields = {"name",        "parent",       "position",       "rotation",
                              "scale",       "terrain_file", "detail_texture", "macro_texture",
                              "square_size", "tile",         "block_shift",    "locked",
                              "extra"};
const Names kSpawnPointFields = {
    "name",       "parent",       "position",      "rotation",      "scale",
    "def",        "radius",       "sphere_weight", "indoor_weight", "outdoor_weight",
    "lock_count", "homing_count", "locked",        "extra"};
// Prop carries `shape` where Flag and the placed records carry `def`, and it has no `locked`. The
// refusal tests try such neighbouring names against one another, so a field added to one list may
// turn a refused case into an accepted one.
const Names kPropFields = {"name",  "parent",        "position",    "rotation", "scale",
                           "shape", "tree_lighting", "light_boost", "extra"};
const Names kFlagFields = {"name", "parent", "position", "rotation", "scale", "def", "extra"};
// One list serves PowerUp, Boost and Volcano. The record's name is passed separately to
// unexpected_field, so the three messages differ in that name alone.
const Names kPlacedFields = {"name",  "parent", "position",    "rotation",
                             "scale", "def",    "light_boost", "extra"};
// The written field `class` is stored in the member class_name, since `class` is a keyword in C++.
// It is also the one field among the object records that must be written; the missing-field cases
// for `Other` rest on that.
const Names kGenericFields = {"class", "name", "parent", "def", "fields"};
// The position of a name here is also the index of its alternative in the object variant: Group is
// 0, Info 1, Prop 7, PowerUp 8, Boost 9, Volcano 10 and Other 12. Several tests compare index()
// with such literal numbers, so inserting a kind in the middle moves the numbers in those tests
// too.
const Names kObjectVariants = {"Group",   "Info",       "MissionArea", "Sky",     "Sun",
                               "Terrain", "SpawnPoint", "Prop",        "PowerUp", "Boost",
                               "Volcano", "Flag",       "Other"};
// Used for the wording of refused definition kinds. The order matters because the message lists
// the names in sequence.
const Names kDefVariants = {"SoundDescDef",  "SoundDef",    "CameraDef",  "MarkerDef",
                            "ExplosionDef",  "ParticleDef", "EmitterDef", "ReticleDef",
                            "ProjectileDef", "PowerUpDef",  "BoostDef",   "VolcanoDef",
                            "FlagDef",       "TankAiDef",   "TankDef",    "TankCameraDef",
                            "TankFxDef",     "TankMiscDef", "Other"};

// "expected one of `a`, `b`, or `c` instead"; every list here has three or more.
std::string alternatives(const Names& names) {
    // For kMissionFields the loop runs once, for i = 1, and the result is "expected one of `defs`,
    // `objects`, or `conditional` instead". The first and last names are placed outside the loop,
    // so the list must not be empty. Writing the bound as i + 1 < size() avoids subtracting from
    // an unsigned size.
    std::string out = "expected one of `" + std::string(names.front()) + "`";
    for (std::size_t i = 1; i + 1 < names.size(); ++i) {
        out += ", `" + std::string(names[i]) + "`";
    }
    return out + ", or `" + std::string(names.back()) + "` instead";
}

// Builds the message as it reads once the record's name is known. The bare matchers leave out the
// "in `...`" part, so their test puts its text together without this helper.
std::string unexpected_field(std::string_view field, std::string_view record, const Names& names) {
    return "Unexpected field named `" + std::string(field) + "` in `" + std::string(record) +
           "`, " + alternatives(names);
}

// The counterpart for a kind name. The enum name is `MissionObject` for entries of an object list
// and `Def` for entries of `defs`.
std::string unexpected_variant(std::string_view variant, std::string_view enum_name,
                               const Names& names) {
    return "Unexpected variant named `" + std::string(variant) + "` in enum `" +
           std::string(enum_name) + "`, " + alternatives(names);
}

// Has no list of alternatives, unlike the message for an unknown name: the name itself was valid
// and merely came twice.
std::string duplicate_field(std::string_view field, std::string_view record) {
    return "Unexpected duplicate field named `" + std::string(field) + "` in `" +
           std::string(record) + "`";
}

std::string missing_field(std::string_view field, std::string_view record) {
    return "Unexpected missing field named `" + std::string(field) + "` in `" +
           std::string(record) + "`";
}

// The caller supplies both phrases, because the wording of the count changes with the number:
// "zero elements", "one element", then "2 elements". For example, length_error("a tuple of size
// 2", "one element") gives "Expected a tuple of size 2 but found one element instead". It covers
// values that are too short; an extra element shows up as kCloseParen.
std::string length_error(std::string_view expected, std::string_view found) {
    return "Expected " + std::string(expected) + " but found " + std::string(found) + " instead";
}

// These messages carry no names or numbers, so they are shared as constants. Each tells what was
// due at the point where reading stopped, which lets a case show how far the reader came before it
// gave up.
const std::string kComma = "Expected comma";
const std::string kColon = "Expected colon";
const std::string kString = "Expected string";
const std::string kIdentifier = "Expected identifier";
const std::string kOpenParen = "Expected opening `(`";
// Besides a genuinely absent parenthesis, this is the message for a tuple or `Some( )` with too
// many values: after the last expected element, and a comma if there is one, only the closing
// parenthesis may follow.
const std::string kCloseParen = "Expected closing `)`";
const std::string kOpenBracket = "Expected opening `[`";
const std::string kTrailing = "Non-whitespace trailing characters";

// --- Records read ------------------------------------------------------------

Mission read_ok(std::string_view text) {
    // Parses a text that should be accepted and hands the mission to the caller. On an error it
    // records a failure and returns an empty Mission, so the test goes on. A caller that indexes
    // into the lists should therefore assert their size first, as the tests here do.
    auto result = parse_mission(text);
    // error() is evaluated only in the branch where the result is not ok, since a successful
    // result has no error to give.
    EXPECT_TRUE(result.ok()) << text << "\n" << (result.ok() ? "" : result.error());
    // The cast to an rvalue lets the mission be moved out of the local result instead of copied,
    // which matters for long object lists and deep group trees.
    return result.ok() ? std::move(result).value() : Mission{};
}

// Reads one object through the whole parser, not through its record reader, so the list, the
// variant name and the end of the text are checked along the way.
MissionObject read_object(std::string_view object) {
    Mission mission = read_ok(in_objects(object));
    EXPECT_EQ(mission.objects.size(), 1u) << object;
    // front() on an empty vector is undefined, so a failed reading yields an empty Generic
    // instead. The failure has been recorded by then, and the value merely lets the calling
    // expression finish.
    return mission.objects.empty() ? MissionObject(Generic{}) : mission.objects.front();
}

template <typename R>
R read_record(std::string_view object) {
    // Held in a local because the pointer taken next points into it. The function returns a copy
    // of the record, so nothing refers to the local after it is gone.
    MissionObject read = read_object(object);
    // The cast presents the object as the std::variant it is built on, and get_if then gives a
    // null pointer when another alternative is held. The next line prints that alternative's
    // index, which can be looked up in kObjectVariants.
    const R* record = std::get_if<R>(&static_cast<const MissionObject::Variant&>(read));
    EXPECT_NE(record, nullptr) << object << " read as alternative " << read.index();
    // With the wrong kind the caller gets a default record. A comparison with R{} could then pass
    // by itself, but the EXPECT_NE above has already failed the test.
    return record ? *record : R{};
}

// Numbers are compared by their written text, not by value, so 1 and 1.0 count as different. An
// absent number stays absent, which lets a test compare the result either with a literal or with
// std::nullopt.
std::optional<std::string> text_of(const std::optional<NumberText>& number) {
    if (!number) {
        return std::nullopt;
    }
    return number->text();
}

template <std::size_t N>
std::vector<std::string> texts_of(const std::optional<std::array<NumberText, N>>& numbers) {
    // An absent tuple gives an empty list. A present one has N entries, 3 or 4 in the records
    // here, so the two cannot be confused in a comparison.
    std::vector<std::string> out;
    if (numbers) {
        for (const auto& n : *numbers) {
            out.push_back(n.text());
        }
    }
    return out;
}

using Texts = std::vector<std::string>;

std::string joined(std::string_view tag, const std::vector<std::string>& entries, bool reversed,
                   bool trailing_comma) {
    // Writes one record from ready-made `name: value` entries. With tag `Prop`, entries `a` and
    // `b`, reversed and with a trailing comma, the result is `Prop(b, a,)`. The entries should not
    // be empty when the trailing comma is asked for, because `Prop(,)` is refused by the notation.
    std::string out = std::string(tag) + "(";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The separator depends on the output position i and not on the entry chosen, so the first
        // entry written has no comma before it in either direction. Reversed, with four entries, i
        // = 0 picks entry 3 and i = 3 picks entry 0.
        out += (i == 0 ? "" : ", ") + entries[reversed ? entries.size() - 1 - i : i];
    }
    return out + (trailing_comma ? ",)" : ")");
}

// The entries in their table order, reversed, and with a comma after the last
// all read as `expected`.
void expect_reads_in_any_order(std::string_view tag, const std::vector<std::string>& entries,
                               const MissionObject& expected) {
    // Four texts are tried: two orders, each with and without the last comma. The test has its
    // force when fields of the same type hold different values; two numbers that were both 0 could
    // be stored in each other's place without a difference. The expected value is a whole
    // MissionObject, so the kind is compared along with the fields.
    for (const bool reversed : {false, true}) {
        for (const bool comma : {false, true}) {
            const std::string object = joined(tag, entries, reversed, comma);
            SCOPED_TRACE(object);
            EXPECT_EQ(read_object(object), expected);
        }
    }
}

// A chain of `depth` groups, each the only child of the one before, the
// innermost written as `innermost`.
std::string group_chain(int depth, std::string_view innermost) {
    // Both loops start at 1, so depth counts the innermost entry too: depth 3 with `Group()` gives
    // `Group(children: [Group(children: [Group()])])`, and depth 1 gives the innermost text alone.
    // If the innermost entry is some other record, there are depth - 1 groups around it.
    std::string out;
    for (int i = 1; i < depth; ++i) {
        out += "Group(children: [";
    }
    out += innermost;
    for (int i = 1; i < depth; ++i) {
        out += "])";
    }
    return out;
}

// Walks down with a pointer instead of recursion, and copies no part of the tree. The pointer
// refers into the caller's object, which stays unchanged during the walk.
int chain_depth(const MissionObject& object) {
    int depth = 0;
    const MissionObject* at = &object;
    while (const Group* group =
               std::get_if<Group>(&static_cast<const MissionObject::Variant&>(*at))) {
        // Counted before the children are looked at, so the innermost group, which has none, is
        // included. The walk ends at a group without exactly one child or at a record that is not
        // a group, hence group_chain(53, "Group()") measures 53.
        ++depth;
        if (group->children.size() != 1) {
            break;
        }
        at = &group->children.front();
    }
    return depth;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr cuts the count to what is there, so a text shorter than the prefix compares as
    // unequal and nothing is read past its end.
    return text.substr(0, prefix.size()) == prefix;
}

// =============================================================================
// The text as a whole and the top-level record
// =============================================================================

TEST(MissionTextText, ReadsTheSmallestMissionInEveryWrittenForm) {
    // These texts differ in the record name, trailing commas, line ends, comments and extension
    // attributes, none of which may leave a trace in the mission. Attributes can stand on one
    // line, on several, or have comments between them, but they come before the record.
    const std::vector<std::string> texts = {
        "(objects: [])",
        "Mission(objects: [])",
        "(objects: [ ],)",
        "#![enable(implicit_some)]\n#![enable(unwrap_variant_newtypes)]\n(objects: [])",
        "#![enable(implicit_some, unwrap_variant_newtypes)]\nMission(objects: [])",
        "// written by the conversion\r\n(\r\n  objects: [],\r\n)\r\n",
        "/* head */ ( /* a */ objects /* b */ : /* c */ [ /* d */ ] ) // tail\n/* end */  \n",
        "(defs: [], objects: [], conditional: [])",
        "// header\n#![enable(implicit_some)] /* c */ #![enable(unwrap_newtypes)]\n(objects: [])",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // Comparing with a default Mission covers all three lists at once, so left-out `defs` and
        // `conditional` are shown to equal written empty ones.
        EXPECT_EQ(read_ok(text), Mission{});
    }
}

TEST(MissionTextText, RefusesMalformedTopLevels) {
    // The rows go from the outside inwards: no record at all, a wrong record name, wrong fields,
    // then what follows the record and the attributes before it. Names are compared with their
    // letter case, so `mission` and `Objects` are refused. An empty text or one with nothing but
    // comments asks for the opening parenthesis of the record, while a text that ends after `(`
    // gives the end-of-file message tested further down.
    expect_failures({
        {"", "Expected opening `(` for struct `Mission`"},
        {"  // only a comment\n/* and a block */\n", "Expected opening `(` for struct `Mission`"},
        {"[objects]", "Expected opening `(` for struct `Mission`"},
        {"( )", missing_field("objects", "Mission")},
        {"(defs: [], conditional: [])", missing_field("objects", "Mission")},
        {"Map(objects: [])", "Expected struct `Mission` but found `Map`"},
        {"mission(objects: [])", "Expected struct `Mission` but found `mission`"},
        {"(def: [], objects: [])", unexpected_field("def", "Mission", kMissionFields)},
        {"(Objects: [])", unexpected_field("Objects", "Mission", kMissionFields)},
        // The repeat is found before the second list, which would fail itself.
        {"(objects: [], objects: [Bogus])", duplicate_field("objects", "Mission")},
        {"(objects: []) x", kTrailing},
        {"(objects: [])\n(objects: [])", kTrailing},
        {"(objects: []),", kTrailing},
        {"(objects: [] conditional: [])", kComma},
        {"(objects [])", kColon},
        {"(\"objects\": [])", kIdentifier},
        {"(objects: ())", kOpenBracket},
        {"(objects: None)", kOpenBracket},
        {"(objects: []) /* never closed", "Unclosed block comment"},
        {"#![enable(implicit_some)\n(objects: [])",
         "Expected closing `)]` after the enable attribute"},
        {"#!enable(implicit_some)]\n(objects: [])", "Expected an `#![enable(...)]` attribute"},
    });
}

TEST(MissionTextText, RefusesAnUnsupportedExtensionBeforeTheRecord) {
    // The record after the attribute holds an unknown kind, which would produce an error of its
    // own. If the attributes were not checked first, the message would speak of `Bogus` instead of
    // the extension.
    const std::string message =
        failure_message("#![enable(no_such_extension)]\n(objects: [Bogus()])");
    // Just the extension's name is looked for, not the whole message, so the wording around it is
    // left open here.
    EXPECT_NE(message.find("`no_such_extension`"), std::string::npos) << message;
    EXPECT_EQ(message.find("Bogus"), std::string::npos) << message;
}

TEST(MissionTextText, ExplicitStructNamesRequireTheTwoRecordNames) {
    const std::string head = "#![enable(explicit_struct_names)]\n";
    // The same extension is tried at the two places where a struct name is otherwise optional: on
    // the mission itself, then on a conditional block inside a mission that is properly named. The
    // second text has to name `Mission`, or it would stop at the first check.
    EXPECT_EQ(failure_message(head + "(objects: [])"),
              "Expected the explicit struct name `Mission`, but none was found");
    EXPECT_EQ(failure_message(head + "Mission(objects: [], conditional: [(unless: (\"$a\", "
                                     "\"1\"), add_to: \"G\", objects: [])])"),
              "Expected the explicit struct name `Conditional`, but none was found");
    // Objects stand inside their variants and a tuple is no record: neither
    // is touched by the extension.
    Mission mission =
        read_ok(head +
                "Mission(objects: [Prop(position: (1, 2, 3))], conditional: "
                "[Conditional(unless: (\"$a\", \"1\"), add_to: \"G\", objects: [])])");
    EXPECT_EQ(mission.objects.size(), 1u);
    EXPECT_EQ(mission.conditional.size(), 1u);
}

TEST(MissionTextText, ErrorSpanCountsLinesAndCharacterColumnsFromOne) {
    // The second `objects` stands on line 3, also with CR LF line ends.
    for (const std::string text :
         {"(\n  objects: [],\n  objects: [],\n)", "(\r\n  objects: [],\r\n  objects: [],\r\n)"}) {
        SCOPED_TRACE(text);
        // The full split error is needed here for its span, so the test calls failure itself
        // instead of failure_message. The ASSERT that follows ends the test before an empty
        // optional could be dereferenced.
        auto error = failure(text);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message, duplicate_field("objects", "Mission"));
        EXPECT_LE(error->start.line, 3u);
        EXPECT_GE(error->end.line, 3u);
    }

    // `bogus` takes columns 29 to 33 whether the name before it is written
    // with two ASCII letters or with two letters of two bytes each.
    auto ascii = parse_mission("(objects: [Info(name: \"aa\", bogus: 1)])");
    // In bytes, the second text is two longer before `bogus`, so a count of bytes would put the
    // name at column 31 instead of 29. The hex escapes are followed directly by another escape on
    // purpose: in C++ such an escape swallows every hex digit after it, so a letter from a to f
    // placed there would change the string.
    auto wide = parse_mission("(objects: [Info(name: \"\xC3\xA4\xC3\xA4\", bogus: 1)])");
    ASSERT_FALSE(ascii.ok());
    ASSERT_FALSE(wide.ok());
    // Compares the complete texts, span included. Equal columns in both show that a two-byte
    // letter counts as one.
    EXPECT_EQ(wide.error(), ascii.error());
    auto split = split_error(ascii.error());
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->start.line, 1u);
    EXPECT_EQ(split->end.line, 1u);
    // The start may be as late as column 34, one past the name, and the end as early as 29, its
    // first letter. That accepts a span that covers the name as well as one that marks the place
    // where reading stopped right after it.
    EXPECT_LE(split->start.col, 34u);
    EXPECT_GE(split->end.col, 29u);
    EXPECT_EQ(split->message, unexpected_field("bogus", "Info", kInfoFields));
}

TEST(MissionTextText, FieldOrderDoesNotChangeTheMission) {
    // The definitions hold one known kind and one `Other`, so both ways of storing a definition
    // pass through the reordering.
    const std::string defs =
        "defs: [BoostDef(name: \"LeapBoost\", parent: \"Boost1\", kind: \"overridedir\", "
        "velocity1: 40), Other(class: \"Note\", name: \"n\")]";
    const std::string objects = "objects: [Prop(shape: \"a\"), Info(name: \"MissionInfo\")]";
    const std::string conditional =
        "conditional: [(unless: (\"$Game::practice\", \"1\"), add_to: \"MissionGroup\", "
        "objects: [])]";
    const Mission in_order = read_ok("(" + defs + ", " + objects + ", " + conditional + ")");
    // The three lists are written in the opposite order and the whole missions compared. The
    // detailed checks that follow need just one of the two, because equality carries them over to
    // the other.
    EXPECT_EQ(read_ok("(" + conditional + ", " + objects + ", " + defs + ")"), in_order);

    // The size is asserted, not merely expected, because the next lines index into the vector.
    ASSERT_EQ(in_order.defs.size(), 2u);
    const BoostDef* boost = std::get_if<BoostDef>(&in_order.defs[0]);
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->name, "LeapBoost");
    EXPECT_EQ(boost->parent, "Boost1");
    EXPECT_EQ(boost->kind, "overridedir");
    EXPECT_EQ(text_of(boost->velocity1), "40");
    const Generic* note = std::get_if<Generic>(&in_order.defs[1]);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->class_name, "Note");
    EXPECT_EQ(note->name, "n");

    ASSERT_EQ(in_order.objects.size(), 2u);
    // 7 is Prop and 1 is Info in kObjectVariants, so this checks that the objects keep their
    // written order as well as their kinds.
    EXPECT_EQ(in_order.objects[0].index(), 7u);
    EXPECT_EQ(in_order.objects[1].index(), 1u);
    ASSERT_EQ(in_order.conditional.size(), 1u);
    EXPECT_EQ(in_order.conditional[0].add_to, "MissionGroup");
}

TEST(MissionTextText, DefinitionErrorsNameTheKindAsWritten) {
    // Wraps entries into the `defs` list and adds an empty `objects`, since a mission without that
    // field would fail for a different reason.
    const auto defs = [](std::string_view list) {
        return "(defs: [" + std::string(list) + "], objects: [])";
    };
    // The errors name the enum `Def` for an unknown kind and the kind itself for trouble within
    // its fields. As with objects, letter case counts and a kind without parentheses is refused.
    expect_failures({
        {defs("Bogus(name: \"x\")"), unexpected_variant("Bogus", "Def", kDefVariants)},
        {defs("boostDef()"), unexpected_variant("boostDef", "Def", kDefVariants)},
        {defs("BoostDef(name: \"a\", name: \"a\")"), duplicate_field("name", "BoostDef")},
        {defs("Other(name: \"x\")"), missing_field("class", "Other")},
        {defs("BoostDef"), kOpenParen},
        {defs("BoostDef(velocity1: \"40\")"), "not a number: \"40\""},
        {defs("BoostDef() BoostDef()"), kComma},
    });
    // Compares the beginning of the message alone, since no list of BoostDef's fields is kept in
    // this file. The first three names still show that the right record's list is quoted.
    EXPECT_TRUE(starts_with(failure_message(defs("BoostDef(bogus: 1)")),
                            "Unexpected field named `bogus` in `BoostDef`, expected one of "
                            "`name`, `parent`, `category`, "));
}

// =============================================================================
// Reading rules shared by every record
// =============================================================================

TEST(MissionTextRules, SeparatorsFollowTheCommaRule) {
    // One comma after the last entry is allowed in records, tuples and lists, and it changes
    // nothing in the result.
    EXPECT_EQ(read_object("Prop(shape: \"a\",)"), read_object("Prop(shape: \"a\")"));
    EXPECT_EQ(read_object("Sun(position: (1, 2, 3,),)"), read_object("Sun(position: (1, 2, 3))"));
    EXPECT_EQ(read_ok("(objects: [Prop(), Prop(),],)").objects.size(), 2u);
    // A missing separator and an extra one give different errors. Without a comma the reader asks
    // for it, as in `(1 2 3)`; with a comma too many it has already moved on to the next field, so
    // `,,` and `(,)` fail for want of a field name.
    expect_object_failures({
        {"Prop(shape: \"a\" tree_lighting: 0)", kComma},
        {"Prop() Prop()", kComma},
        {"Sun(position: (1 2 3))", kComma},
        {"Group(extra: [(\"a\", \"b\") (\"c\", \"d\")])", kComma},
        {"Prop(shape \"a\")", kColon},
        {"Prop(shape: \"a\",, tree_lighting: 0)", kIdentifier},
        {"Prop(,)", kIdentifier},
        {"Prop(shape: \"a\"", kComma},  // then the list's "]"
    });
}

TEST(MissionTextRules, NumbersKeepExactlyTheTextWritten) {
    for (const std::string written :
         {"0", "-0", "12.50", "1e5", "1E+05", "2e-3", "0.5", "100", "-1024", "0.547000",
          "9223372036854775807", "-9223372036854775808", "1.7976931348623157e308", "-0.0",
          "1.5E-07"}) {
        // Each text must come back letter for letter. Turning it into a number and back would lose
        // the sign of `-0`, the zeros of `12.50` and `0.547000`, and the capital E of `1E+05`. The
        // list also holds both ends of the signed 64-bit range and the largest finite double.
        SCOPED_TRACE(written);
        EXPECT_EQ(text_of(read_record<SpawnPoint>("SpawnPoint(radius: " + written + ")").radius),
                  written);
    }
    // Blanks around a number, alone or in a tuple, are not part of it.
    EXPECT_EQ(text_of(read_record<SpawnPoint>("SpawnPoint(radius:   7  ,)").radius), "7");
    // Blanks and a line break around the elements are dropped from the kept text, while the
    // trailing zero inside `1.50` stays.
    EXPECT_EQ(texts_of(read_record<Sun>("Sun(position: ( -1024 , 1.50,\n 2e-3 ))").position),
              (Texts{"-1024", "1.50", "2e-3"}));
    // A comment after the comma belongs to no number.
    const SpawnPoint point =
        read_record<SpawnPoint>("SpawnPoint(radius: 5, /* metres */ sphere_weight: 1)");
    EXPECT_EQ(text_of(point.radius), "5");
    EXPECT_EQ(text_of(point.sphere_weight), "1");
}

TEST(MissionTextRules, RefusesNumbersThatAreNotPlainDecimals) {
    // The text written after `radius:` and the part of it the message quotes. They differ when a
    // `Some( )` is peeled off first, as in the last row.
    struct Case {
        const char* written;
        const char* shown;
    };
    const Case kCases[] = {
        {"007", "007"},
        {"01", "01"},
        {"00", "00"},
        {"-01", "-01"},
        {"01.5", "01.5"},
        {".5", ".5"},
        {"1.", "1."},
        {"+5", "+5"},
        {"1_000", "1_000"},
        {"0x10", "0x10"},
        {"9223372036854775808", "9223372036854775808"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"\"5\"", "\"5\""},
        {"five", "five"},
        {"true", "true"},
        {"(5)", "(5)"},
        {"(1, 2)", "(1, 2)"},
        {"5 /* metres */", "5 /* metres */"},
        {"/* metres */ 5", "/* metres */ 5"},
        {"Some((5))", "(5)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.written);
        // The second field gives the value a comma to end at. It is valid by itself, so the
        // message must come from `radius`.
        EXPECT_EQ(failure_message(in_objects(std::string("SpawnPoint(radius: ") + c.written +
                                             ", sphere_weight: 1)")),
                  std::string("not a number: ") + c.shown);
    }
}

TEST(MissionTextRules, OptionalValuesAreBareWrappedOrNone) {
    // Reads one written value of an optional number and returns its text. The optional result
    // tells `None` apart from a number without a further check.
    const auto radius = [](std::string_view value) {
        return text_of(
            read_record<SpawnPoint>("SpawnPoint(radius: " + std::string(value) + ")").radius);
    };
    // The bare and the wrapped form lead to the same stored text, and a comma inside `Some( )` is
    // allowed after its one value. `None` gives the same absent value as leaving the field out.
    EXPECT_EQ(radius("5"), "5");
    EXPECT_EQ(radius("Some(5)"), "5");
    EXPECT_EQ(radius("Some( 5 , )"), "5");
    EXPECT_EQ(radius("None"), std::nullopt);

    const auto parent = [](std::string_view value) {
        // The same three forms for an optional text field. `name` is not optional and takes no
        // such wrapping, as the refusals in the text test show.
        return read_record<Prop>("Prop(parent: " + std::string(value) + ")").parent;
    };
    EXPECT_EQ(parent("\"p\""), "p");
    EXPECT_EQ(parent("Some(\"p\")"), "p");
    EXPECT_EQ(parent("None"), std::nullopt);

    // The parentheses of Some( ) are the tuple's own.
    EXPECT_EQ(read_object("Prop(position: Some(1, 2, 3))"),
              read_object("Prop(position: (1, 2, 3))"));
    EXPECT_EQ(read_record<Prop>("Prop(position: None)").position, std::nullopt);

    // For a tuple, the parentheses after `Some` already open the tuple. In `Some((1, 2, 3))` the
    // inner `(1, 2, 3)` is therefore taken for the first of the three numbers and refused as such.
    // For a single number, `Some(5, 6)` has one value too many, so the closing parenthesis is what
    // was due.
    expect_object_failures({
        {"SpawnPoint(radius: Some(5, 6))", kCloseParen},
        {"Prop(position: Some((1, 2, 3)))", "not a number: (1, 2, 3)"},
        {"Prop(position: Some(1, 2))", length_error("an array of length 3", "2 elements")},
        {"Prop(position: Some(1, 2, 3, 4))", kCloseParen},
        {"Prop(parent: Some(5))", kString},
    });
}

TEST(MissionTextRules, SomeBeforeABareValueYieldsThatValue) {
    // The project reads `Some` followed by a bare text or number as that value,
    // on every road, rather than as a value that begins with the word Some.
    EXPECT_EQ(read_object("Prop(parent: Some \"p\")"), read_object("Prop(parent: \"p\")"));
    EXPECT_EQ(read_object("SpawnPoint(radius: Some 5)"), read_object("SpawnPoint(radius: 5)"));
}

TEST(MissionTextRules, NotationErrorsReachTheCallerUnchanged) {
    // The text ends where a field, an element or a value is due.
    const std::string end = ron::make_error(ron::ErrorCode::eof).message();
    // The texts are cut off at successively deeper places: in the mission, in a list, in a record,
    // in a tuple, at a number. Whole texts are used instead of object cases, because the closing
    // `])` added by in_objects would turn the end of input into a different error. The last row
    // differs too: its line comment has no line end, and that is reported before the missing
    // parenthesis.
    expect_failures({
        {"(", end},
        {"(objects: [", end},
        {"(objects: [Prop(", end},
        {"(objects: [Prop(),", end},
        {"(objects: [Sun(position: (1, 2,", end},
        {"(objects: [SpawnPoint(radius: ", end},
        {"(objects: [SpawnPoint(radius: @)])", "Unexpected char '@'"},
        {"(objects: [SpawnPoint(radius: 5 // metres",
         ron::make_error(ron::ErrorCode::unclosed_line_comment).message()},
    });
}

TEST(MissionTextRules, TuplesAndPairsHoldExactlyTheirLength) {
    // Too few elements are counted and reported with the expected length; too many are noticed at
    // the first surplus one, where `)` was due, and are not counted. A wrong kind of bracket fails
    // at once. The lists of pairs are written with `[ ]` and each pair with `( )`, and neither may
    // be swapped or left as `None`.
    expect_object_failures({
        {"Sun(position: (1, 2))", length_error("an array of length 3", "2 elements")},
        {"Sun(position: (1))", length_error("an array of length 3", "one element")},
        {"Sun(position: ())", length_error("an array of length 3", "zero elements")},
        {"Sun(position: (1, 2, 3, 4))", kCloseParen},
        {"Sun(position: [1, 2, 3])", kOpenParen},
        {"Sun(position: 1)", kOpenParen},
        {"Sun(rotation: (1, 0, 0))", length_error("an array of length 4", "3 elements")},
        {"Sun(rotation: (1, 0, 0, 0, 0))", kCloseParen},
        {"Prop(extra: [(\"k\")])", length_error("a tuple of size 2", "one element")},
        {"Prop(extra: [()])", length_error("a tuple of size 2", "zero elements")},
        {"Prop(extra: [(\"k\", \"v\", \"w\")])", kCloseParen},
        {"Prop(extra: [\"k\", \"v\"])", kOpenParen},
        {"Prop(extra: ((\"k\", \"v\")))", kOpenBracket},
        {"Prop(extra: None)", kOpenBracket},
    });
}

TEST(MissionTextRules, TextsAreQuotedStringsOfTheNotation) {
    EXPECT_EQ(read_record<Prop>(R"t(Prop(shape: r#"C:\dir "x""#))t").shape, "C:\\dir \"x\"");
    EXPECT_EQ(read_record<Prop>(R"t(Prop(shape: "a\"b\u{e4}"))t").shape, "a\"b\xC3\xA4");
    EXPECT_EQ(read_record<Prop>("Prop(shape: \"\")").shape, "");
    // `name` is a plain text, so both `None` and `Some("x")` fail there, unlike for `parent`. The
    // string in the last row has no closing quote and takes in the `)])` after it as well, so the
    // error is about the string and not about the brackets.
    expect_object_failures({
        {"Prop(shape: models)", kString},
        {"Prop(shape: 5)", kString},
        {"Prop(shape: (\"a\"))", kString},
        {"Prop(name: None)", kString},
        {"Prop(name: Some(\"x\"))", kString},
        {"Prop(extra: [(\"k\", 5)])", kString},
        {"Prop(shape: \"never closed)])", "Expected end of string"},
    });
}

TEST(MissionTextRules, RepeatedFieldsFailBeforeTheirValues) {
    // A field counts as given once its name was read, even with the value `None`. The check
    // therefore cannot rest on whether the stored optional holds something: in the Sky row the
    // first `fog_color` leaves it empty, and the second is still a repeat.
    expect_object_failures({
        // Neither the missing colon nor the value of the second is looked at.
        {"Sky(fog_color: None, fog_color (1, 2, 3, 4))", duplicate_field("fog_color", "Sky")},
        {"Prop(shape: \"a\", shape: 5)", duplicate_field("shape", "Prop")},
        {"Group(children: [], children: [Bogus()])", duplicate_field("children", "Group")},
    });
}

TEST(MissionTextRules, GroupChainsAreBoundedByTheNestingBudget) {
    // Compared as a prefix with starts_with, so anything the message says after these words is not
    // tested.
    const std::string kLimit = "Exceeded recursion limit";

    // 53 nested groups are the deepest chain accepted and 54 are refused, so both sides of the
    // bound are pinned. The numbers depend on how many levels the readers enter for each list,
    // variant and record; a change to that nesting moves them even if the limit itself stays.
    MissionObject deepest = read_object(group_chain(53, "Group()"));
    EXPECT_EQ(chain_depth(deepest), 53);
    EXPECT_TRUE(starts_with(failure_message(in_objects(group_chain(54, "Group()"))), kLimit));

    // The innermost record stands at level 319: a text field still fits, an
    // optional one (one level more for the option) does not.
    EXPECT_EQ(chain_depth(read_object(group_chain(53, "Group(name: \"deep\")"))), 53);
    EXPECT_TRUE(starts_with(
        failure_message(in_objects(group_chain(53, "Group(music_track: \"x\")"))), kLimit));

    // Levels come back when a group is done: chains side by side each get the
    // whole budget.
    const std::string chain = group_chain(53, "Group()");
    // If the budget were counted over the whole text instead of the current depth, the second
    // chain would be refused. Two chains of the full depth 53 pass next to each other because the
    // levels of the first are given back.
    EXPECT_EQ(read_ok("(objects: [" + chain + ", " + chain + "])").objects.size(), 2u);

    // A block's objects stand four levels deeper than the mission's own.
    const auto in_block = [](std::string_view object) {
        // Places an object in the `objects` list of a conditional block and leaves the mission's
        // own list empty, so the depth measured belongs to the block alone.
        return "(objects: [], conditional: [(unless: (\"a\", \"b\"), add_to: \"G\", objects: [" +
               std::string(object) + "])])";
    };
    // The extra levels of the block cost one group: 52 fit here where 53 fit at the top, and 53
    // are refused.
    Mission in_condition = read_ok(in_block(group_chain(52, "Group()")));
    ASSERT_EQ(in_condition.conditional.size(), 1u);
    ASSERT_EQ(in_condition.conditional[0].objects.size(), 1u);
    EXPECT_EQ(chain_depth(in_condition.conditional[0].objects[0]), 52);
    EXPECT_TRUE(starts_with(failure_message(in_block(group_chain(53, "Group()"))), kLimit));
}

TEST(MissionTextRules, ErrorsDeepInTheTreeNameTheInnermostRecord) {
    // group_chain(4, ...) sets three groups around the Prop, yet the message speaks of Prop alone.
    // The outer groups must pass the error on as it is and not put their own name in, which the
    // whole-message comparison would reveal.
    expect_object_failures({
        {group_chain(4, "Prop(Shape: \"a\")"), unexpected_field("Shape", "Prop", kPropFields)},
        {"Group(children: [Info(), Group(children: [Sun(def: \"x\")])])",
         unexpected_field("def", "Sun", kSunFields)},
        {"Group(children: [Group(children: [Other(name: \"x\")])])",
         missing_field("class", "Other")},
    });
}

// =============================================================================
// The object union
// =============================================================================

TEST(MissionTextUnion, ReadsEveryVariantUnderItsOwnName) {
    // `Other` is the one kind that cannot be written with empty parentheses, because it needs its
    // class. So it is filled in here while the other twelve stay at their defaults.
    Generic wisp;
    wisp.class_name = "Wisp";
    // Listed in the order of the variant's alternatives, the same order in which the text below
    // writes the objects. That lets the loop at the end compare the position in the list with
    // index().
    const std::vector<MissionObject> expected = {
        Group{}, Info{},    MissionArea{}, Sky{},     Sun{},  Terrain{}, SpawnPoint{},
        Prop{},  PowerUp{}, Boost{},       Volcano{}, Flag{}, wisp,
    };
    const Mission mission = read_ok(
        "(objects: [Group(), Info(), MissionArea(), Sky(), Sun(), Terrain(), "
        "SpawnPoint(), Prop(), PowerUp(), Boost(), Volcano(), Flag(), "
        "Other(class: \"Wisp\")])");
    EXPECT_EQ(mission.objects, expected);
    for (std::size_t i = 0; i < mission.objects.size(); ++i) {
        // Equality alone would hold even if the alternatives had been reordered, since both sides
        // would move together. The index pins the order on which the literal numbers in other
        // tests rely.
        EXPECT_EQ(mission.objects[i].index(), i);
    }
}

TEST(MissionTextUnion, RefusesVariantNamesOutsideTheUnion) {
    // `Wisp` is refused even though it is a fine class name: a kind outside the union has to be
    // written as `Other(class: "Wisp")`. In the last row the unbalanced parentheses would be an
    // error of their own, so the message shows that the name is judged first.
    expect_object_failures({
        {"prop()", unexpected_variant("prop", "MissionObject", kObjectVariants)},
        {"PROP()", unexpected_variant("PROP", "MissionObject", kObjectVariants)},
        {"Wisp(class: \"Wisp\")", unexpected_variant("Wisp", "MissionObject", kObjectVariants)},
        // Refused as soon as the name is read, whatever follows it.
        {"Bogus(((", unexpected_variant("Bogus", "MissionObject", kObjectVariants)},
    });
}

TEST(MissionTextUnion, RefusesEntriesNotWrittenAsNameAndFields) {
    // After the kind an opening parenthesis must follow directly, whatever else stands there.
    // Inside, the reader expects a field name: a second `(` is no identifier, while the inner
    // `Prop` in `Prop(Prop(...))` is one and is judged as an unknown field, before the missing
    // colon is noticed.
    expect_object_failures({
        {"Prop((tree_lighting: 0))", kIdentifier},
        {"Prop", kOpenParen},
        {"Prop, Info()", kOpenParen},
        {"Prop [shape]", kOpenParen},
        {"Prop(Prop(tree_lighting: 0))", unexpected_field("Prop", "Prop", kPropFields)},
        {"(tree_lighting: 0)", kIdentifier},
        {"\"Prop\"(shape: \"a\")", kIdentifier},
        {"Prop() Info()", kComma},
    });
}

TEST(MissionTextUnion, ReadsCatchAllObjectsWhole) {
    // The key `size` comes twice, which is allowed in a list of pairs but not among the record's
    // own fields. Both pairs must be kept, in their written order and with their values as plain
    // text.
    const Generic wisp = read_record<Generic>(
        R"t(Other(class: "Wisp", fields: [("position", "96 7 105.5938"), ("size", "1"), ("size", "2")]))t");
    EXPECT_EQ(wisp.class_name, "Wisp");
    EXPECT_EQ(wisp.name, "");
    EXPECT_EQ(wisp.parent, std::nullopt);
    // `def` is a plain boolean in this record and reads as false when left out. In the other
    // records with a field of that name it is an optional text.
    EXPECT_FALSE(wisp.def);
    EXPECT_EQ(wisp.fields,
              (FieldList{{"position", "96 7 105.5938"}, {"size", "1"}, {"size", "2"}}));

    // Every member is given a value different from its default, so a field that was read and then
    // dropped would show in the comparison.
    Generic marker;
    marker.class_name = "Marker";
    marker.name = "m";
    marker.parent = "p";
    marker.def = true;
    marker.fields = {{"k", "v"}};
    expect_reads_in_any_order("Other",
                              {"class: \"Marker\"", "name: \"m\"", "parent: \"p\"", "def: true",
                               "fields: [(\"k\", \"v\")]"},
                              marker);

    // The class is required but the other four fields are not. `def` takes true or false and no 0
    // or 1, and `fields` must be a list even when there is nothing to put in it.
    expect_object_failures({
        {"Other(name: \"x\")", missing_field("class", "Other")},
        {"Other()", missing_field("class", "Other")},
        {"Other(class: \"a\", bogus: 1)", unexpected_field("bogus", "Other", kGenericFields)},
        {"Other(class: \"a\", class: \"b\")", duplicate_field("class", "Other")},
        {"Other(class: \"a\", def: 1)", "Expected boolean"},
        {"Other(class: None)", kString},
        {"Other(class: \"a\", fields: None)", kOpenBracket},
    });
}

TEST(MissionTextUnion, KeepsTheWrittenOrderOfAThousandObjects) {
    std::string text = "(objects: [";
    for (int i = 0; i < 1000; ++i) {
        // The separator is written after every object, the last one included, so the list ends in
        // a trailing comma and relies on that being allowed. The number in the name records where
        // the object was written.
        text += "Prop(name: \"p" + std::to_string(i) + "\"), ";
    }
    text += "])";
    const Mission mission = read_ok(text);
    // Asserted before the loop, because the loop indexes up to 999 without any further bounds
    // check.
    ASSERT_EQ(mission.objects.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        const Prop* prop = std::get_if<Prop>(&static_cast<const MissionObject::Variant&>(
            mission.objects[static_cast<std::size_t>(i)]));
        // Stops the test at the first object of a wrong kind, since the next line dereferences the
        // pointer.
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->name, "p" + std::to_string(i));
    }
}

// =============================================================================
// Conditional blocks
// =============================================================================

TEST(MissionTextConditional, ReadsBlocksWithOrWithoutTheirName) {
    // Starts at the parenthesis, so the same body can be used bare or with `Conditional` put
    // directly in front of it.
    const std::string body =
        "(unless: (\"$Game::practice\", \"1\"), add_to: \"MissionGroup\", objects: "
        "[Prop(shape: \"a\"), Group(name: \"g\")])";
    // The third block has its fields in reverse order, a trailing comma and empty texts. The
    // required fields have to be written, but what they contain is not judged.
    const Mission mission = read_ok("(objects: [], conditional: [" + body + ", Conditional" + body +
                                    ", (objects: [], add_to: \"\", unless: (\"$x\", \"\"),)])");
    ASSERT_EQ(mission.conditional.size(), 3u);
    // The first block is unnamed and the second named, and both have the same body. Their equality
    // shows that the optional name leaves nothing behind in the record.
    EXPECT_EQ(mission.conditional[0], mission.conditional[1]);

    const Conditional& first = mission.conditional[0];
    EXPECT_EQ(first.unless, (std::pair<std::string, std::string>("$Game::practice", "1")));
    EXPECT_EQ(first.add_to, "MissionGroup");
    ASSERT_EQ(first.objects.size(), 2u);
    EXPECT_EQ(first.objects[0].index(), 7u);
    EXPECT_EQ(first.objects[1].index(), 0u);

    const Conditional& empty = mission.conditional[2];
    EXPECT_EQ(empty.unless, (std::pair<std::string, std::string>("$x", "")));
    EXPECT_EQ(empty.add_to, "");
    EXPECT_TRUE(empty.objects.empty());
}

TEST(MissionTextConditional, RefusesMalformedBlocks) {
    // Puts the written block into a mission that is otherwise complete, so any error comes from
    // the block.
    const auto block = [](std::string_view written) {
        return "(objects: [], conditional: [" + std::string(written) + "])";
    };
    // The end of a correct block, for the rows whose trouble lies in `unless`. It starts with the
    // comma and closes the block's parenthesis, so a row supplies just the beginning.
    const std::string rest = ", add_to: \"G\", objects: [])";
    // When several fields are absent, the first in the record's order is named: `()` lacks all
    // three and reports `unless`. All three are required, `objects` too, even if the list is
    // empty. Unlike an object, a block is a struct, so a wrong or unfinished name gives the struct
    // wording with `Conditional` in it.
    expect_failures({
        {block("(unless: (\"a\", \"b\"), add_to: \"G\")"), missing_field("objects", "Conditional")},
        {block("()"), missing_field("unless", "Conditional")},
        {block("(add_to: \"G\", objects: [])"), missing_field("unless", "Conditional")},
        {block("(unless: (\"a\", \"b\"), objects: [])"), missing_field("add_to", "Conditional")},
        // An unknown field is found before the absent ones are counted.
        {block("(objects: [], add_to: \"G\", oops: 1)"),
         unexpected_field("oops", "Conditional", kConditionalFields)},
        {block("(Unless: (\"a\", \"b\")" + rest),
         unexpected_field("Unless", "Conditional", kConditionalFields)},
        {block("(unless: (\"a\")" + rest), length_error("a tuple of size 2", "one element")},
        {block("(unless: (\"a\", \"b\", \"c\")" + rest), kCloseParen},
        {block("(unless: \"a\"" + rest), kOpenParen},
        {block("(unless: [\"a\", \"b\"]" + rest), kOpenParen},
        {block("(unless: (\"a\", 1)" + rest), kString},
        {block("(unless: (\"a\", \"b\"), add_to: 5, objects: [])"), kString},
        {block("(unless: (\"a\", \"b\"), add_to: None, objects: [])"), kString},
        {block("(unless: (\"a\", \"b\"), add_to: \"G\", objects: None)"), kOpenBracket},
        {block("Block(unless: (\"a\", \"b\")" + rest),
         "Expected struct `Conditional` but found `Block`"},
        {block("Conditional"), "Expected opening `(` for struct `Conditional`"},
        {block("Conditional [unless]"), "Expected opening `(` for struct `Conditional`"},
        // The second pair is not read: it would fail on its own.
        {block("(unless: (\"a\", \"b\"), unless: (\"c\")" + rest),
         duplicate_field("unless", "Conditional")},
        {block("(unless: (\"a\", \"b\"), add_to: \"G\", objects: [Prop(bogus: 1)])"),
         unexpected_field("bogus", "Prop", kPropFields)},
        {block("(unless: (\"a\", \"b\")" + rest + " (unless: (\"a\", \"b\")" + rest), kComma},
    });
}

// =============================================================================
// Group
// =============================================================================

TEST(MissionTextGroup, ReadsTheWrittenGroups) {
    EXPECT_EQ(read_record<Group>("Group()"), Group{});

    // Children are listed as objects of any kind, here an Info and another Group, and their order
    // is compared below.
    const Group top = read_record<Group>(
        R"t(Group(name: "MissionGroup", music_track: "Lush", children: [Info(name: "MissionInfo"), Group(name: "PlayerDropPoints")]))t");
    EXPECT_EQ(top.name, "MissionGroup");
    EXPECT_EQ(top.music_track, "Lush");
    EXPECT_TRUE(top.extra.empty());
    Info info;
    info.name = "MissionInfo";
    Group drop_points;
    drop_points.name = "PlayerDropPoints";
    // Both records convert to MissionObject in the initializer list, so the comparison covers the
    // kind of each child as well as its fields.
    EXPECT_EQ(top.children, (std::vector<MissionObject>{info, drop_points}));

    EXPECT_EQ(read_record<Group>("Group(music_track: None)").music_track, std::nullopt);
    EXPECT_EQ(read_object("Group(music_track: Some(\"Lush\"))"),
              read_object("Group(music_track: \"Lush\")"));
    // A written empty list and a left-out one are the same for `children`, since the member is a
    // plain vector. An optional text differs there: an empty text is present.
    EXPECT_EQ(read_object("Group(children: [])"), read_object("Group()"));
    EXPECT_EQ(read_record<Group>(R"t(Group(extra: [("k", "v"), ("k", "w")]))t").extra,
              (FieldList{{"k", "v"}, {"k", "w"}}));

    Group all;
    all.name = "G";
    all.music_track = "Spooky";
    all.extra = {{"k", "v"}};
    all.children = {Prop{}};
    expect_reads_in_any_order(
        "Group",
        {"name: \"G\"", "music_track: \"Spooky\"", "extra: [(\"k\", \"v\")]", "children: [Prop()]"},
        all);
}

TEST(MissionTextGroup, RefusesMalformedGroups) {
    // One message is written out in full here instead of being built by unexpected_field, which
    // checks the helper and the name list against a fixed text. The later refusal tests do the
    // same with their first row.
    expect_object_failures({
        {"Group(music_track: None, music_track: \"Lush\")",
         duplicate_field("music_track", "Group")},
        {"Group(parent: \"Other\")",
         "Unexpected field named `parent` in `Group`, expected one of `name`, `music_track`, "
         "`extra`, or `children` instead"},
        {"Group(Name: \"x\")", unexpected_field("Name", "Group", kGroupFields)},
        {"Group(position: (1, 2, 3))", unexpected_field("position", "Group", kGroupFields)},
        {"Group(Group(name: \"A\"))", unexpected_field("Group", "Group", kGroupFields)},
        {"Group(children: None)", kOpenBracket},
        {"Group(children: (Prop()))", kOpenBracket},
        {"Group(extra: None)", kOpenBracket},
        {"Group(name: None)", kString},
        {"Group(music_track: 5)", kString},
        {"Group(music_track: Some(Lush))", kString},
        {"Group(extra: [(\"k\")])", length_error("a tuple of size 2", "one element")},
    });
}

// =============================================================================
// Info and MissionArea
// =============================================================================

TEST(MissionTextInfo, ReadsTheWrittenRecords) {
    // Three fields are given and the other five are checked to be absent or empty, so a value that
    // landed in a neighbouring field would be noticed.
    const Info info = read_record<Info>(
        R"t(Info(name: "MissionInfo", display_name: "Lunar Lobe", gravity: 0.45))t");
    EXPECT_EQ(info.name, "MissionInfo");
    EXPECT_EQ(info.display_name, "Lunar Lobe");
    EXPECT_EQ(text_of(info.gravity), "0.45");
    EXPECT_EQ(info.parent, std::nullopt);
    EXPECT_EQ(info.desc0, std::nullopt);
    EXPECT_EQ(info.desc1, std::nullopt);
    EXPECT_EQ(info.desc2, std::nullopt);
    EXPECT_TRUE(info.extra.empty());

    EXPECT_EQ(read_record<Info>("Info()"), Info{});
    EXPECT_EQ(read_object("Info(gravity: Some(0.45))"), read_object("Info(gravity: 0.45)"));
    EXPECT_EQ(read_record<Info>("Info(gravity: None)").gravity, std::nullopt);
    // Nothing is judged: zero and negative gravity, empty texts.
    EXPECT_EQ(text_of(read_record<Info>("Info(gravity: -1.50)").gravity), "-1.50");

    Info all;
    all.name = "MissionInfo";
    all.parent = "Base";
    all.display_name = "Lunar Lobe";
    // The three descriptions share a type, so they get different contents. The middle one is empty
    // on purpose: an empty text must stay present and not turn into an absent one.
    all.desc0 = "first";
    all.desc1 = "";
    all.desc2 = "third";
    all.gravity = num("0.45");
    // The keys are names of real fields in other records, but Info has no such fields. In `extra`
    // they are plain texts and are neither checked nor turned into numbers.
    all.extra = {{"position", "0 0 101"}, {"rotation", "1 0 0 0"}};
    expect_reads_in_any_order(
        "Info",
        {"name: \"MissionInfo\"", "parent: \"Base\"", "display_name: \"Lunar Lobe\"",
         "desc0: \"first\"", "desc1: \"\"", "desc2: \"third\"", "gravity: 0.45",
         "extra: [(\"position\", \"0 0 101\"), (\"rotation\", \"1 0 0 0\")]"},
        all);
}

TEST(MissionTextMissionArea, ReadsTheWrittenRecords) {
    // `locked` is written as a text even though it reads like a boolean. An unquoted `false` or a
    // 0 is refused in the next test but one.
    const MissionArea area = read_record<MissionArea>(
        R"t(MissionArea(area: (-128, -128, 256, 256), flight_ceiling: 200, flight_ceiling_range: 0, floor: 95, locked: "false"))t");
    EXPECT_EQ(texts_of(area.area), (Texts{"-128", "-128", "256", "256"}));
    EXPECT_EQ(text_of(area.flight_ceiling), "200");
    EXPECT_EQ(text_of(area.flight_ceiling_range), "0");
    EXPECT_EQ(text_of(area.floor), "95");
    EXPECT_EQ(area.locked, "false");
    EXPECT_EQ(area.name, "");
    EXPECT_EQ(area.parent, std::nullopt);
    EXPECT_TRUE(area.extra.empty());

    EXPECT_EQ(read_record<MissionArea>("MissionArea()"), MissionArea{});
    // Covers the wrapped form and a trailing comma inside the tuple in one comparison; both must
    // give the same four numbers.
    EXPECT_EQ(read_object("MissionArea(area: Some(-128, -128, 256, 256))"),
              read_object("MissionArea(area: (-128, -128, 256, 256,))"));
    EXPECT_EQ(read_object("MissionArea(area: None)"), read_object("MissionArea()"));

    MissionArea all;
    all.name = "MissionArea";
    all.parent = "Base";
    // The fourth number differs in sign from the third, so the last two places of the tuple cannot
    // be exchanged unnoticed.
    all.area = quad("-216", "-216", "432", "-432");
    all.flight_ceiling = num("200");
    all.flight_ceiling_range = num("10");
    all.floor = num("90.5");
    all.locked = "true";
    all.extra = {{"k", "v"}};
    expect_reads_in_any_order(
        "MissionArea",
        {"name: \"MissionArea\"", "parent: \"Base\"", "area: (-216, -216, 432, -432)",
         "flight_ceiling: 200", "flight_ceiling_range: 10", "floor: 90.5", "locked: \"true\"",
         "extra: [(\"k\", \"v\")]"},
        all);
}

TEST(MissionTextInfo, RefusesMalformedInfoAndMissionArea) {
    // The four-number area follows the rules of the shorter tuples: three numbers are counted and
    // reported, a fifth runs into the closing parenthesis, and a doubled parenthesis after `Some`
    // is taken for a number.
    expect_object_failures({
        {"Info(gravity: \"0.45\")", "not a number: \"0.45\""},
        {"Info(gravity: 01)", "not a number: 01"},
        {"Info(Gravity: 1)", unexpected_field("Gravity", "Info", kInfoFields)},
        {"Info(Info(name: \"x\"))", unexpected_field("Info", "Info", kInfoFields)},
        {"Info(display_name: None, display_name: \"x\")", duplicate_field("display_name", "Info")},
        {"Info(desc0: 5)", kString},
        {"Info(extra: None)", kOpenBracket},
        {"MissionArea(area: (-128, -128, 256))",
         length_error("an array of length 4", "3 elements")},
        {"MissionArea(area: (-128, -128, 256, 256, 0))", kCloseParen},
        {"MissionArea(area: Some((-128, -128, 256, 256)))", "not a number: (-128, -128, 256, 256)"},
        {"MissionArea(area: [-128, -128, 256, 256])", kOpenParen},
        {"MissionArea(locked: false)", kString},
        {"MissionArea(locked: 0)", kString},
        {"MissionArea(floor: 95, floor: 90)", duplicate_field("floor", "MissionArea")},
        {"MissionArea(Floor: 95)", unexpected_field("Floor", "MissionArea", kMissionAreaFields)},
        {"MissionArea(floor: \"95\")", "not a number: \"95\""},
    });
}

// =============================================================================
// Sky
// =============================================================================

TEST(MissionTextSky, ReadsEveryFieldIntoItsSlot) {
    EXPECT_EQ(read_record<Sky>("Sky()"), Sky{});

    // Many of the thirty fields share a type, so their values are kept apart: the fog volumes
    // begin with 10, 20 and 40, their colours with 128, 129 and 130, and the cloud speeds end in
    // 1, 2 and 3. A value stored in the wrong slot then breaks the comparison. Give any new field
    // a value of its own as well.
    Sky sky;
    sky.name = "Sky";
    sky.parent = "Base";
    sky.position = triple("1", "2", "3");
    sky.rotation = quad("1", "0", "0", "0");
    sky.scale = triple("4", "5", "6");
    sky.material_list = "sky/sky_day.dml";
    sky.visible_distance = num("1000");
    sky.use_sky_textures = num("1");
    sky.render_bottom_texture = num("0.5");
    // The trailing zeros are part of the expected value, because the numbers are kept as written.
    // The entry in the list below has to be spelled the same way.
    sky.sky_solid_color = quad("0.547000", "0.641000", "0.789000", "0.000000");
    sky.fog_distance = num("800");
    sky.fog_color = quad("0.1", "0.2", "0.3", "1");
    sky.fog_volume1 = triple("10", "1", "95");
    sky.fog_volume2 = triple("20", "1", "95");
    sky.fog_volume3 = triple("40", "1", "95");
    sky.fog_volume_color1 = quad("128", "128", "128", "0");
    sky.fog_volume_color2 = quad("129", "128", "128", "0");
    sky.fog_volume_color3 = quad("130", "128", "128", "0");
    sky.wind_velocity = triple("7", "8", "9");
    sky.wind_effect_precipitation = num("2");
    sky.no_render_bans = num("3");
    sky.cloud_height_per0 = num("0.1");
    sky.cloud_height_per1 = num("0.2");
    sky.cloud_height_per2 = num("0.3");
    sky.cloud_speed1 = num("0.0001");
    sky.cloud_speed2 = num("0.0002");
    sky.cloud_speed3 = num("0.0003");
    // A single text, whatever structure it seems to have inside; the reader passes it through
    // without splitting it.
    sky.sky_sprites = "sky/moon_earth.png 20 14 5; sky/moon_sun.png 225 15 4";
    sky.locked = "true";
    sky.extra = {{"a", "1"}, {"a", "2"}};
    expect_reads_in_any_order(
        "Sky",
        {"name: \"Sky\"",
         "parent: \"Base\"",
         "position: (1, 2, 3)",
         "rotation: (1, 0, 0, 0)",
         "scale: (4, 5, 6)",
         "material_list: \"sky/sky_day.dml\"",
         "visible_distance: 1000",
         "use_sky_textures: 1",
         "render_bottom_texture: 0.5",
         "sky_solid_color: (0.547000, 0.641000, 0.789000, 0.000000)",
         "fog_distance: 800",
         "fog_color: (0.1, 0.2, 0.3, 1)",
         "fog_volume1: (10, 1, 95)",
         "fog_volume2: (20, 1, 95)",
         "fog_volume3: (40, 1, 95)",
         "fog_volume_color1: (128, 128, 128, 0)",
         "fog_volume_color2: (129, 128, 128, 0)",
         "fog_volume_color3: (130, 128, 128, 0)",
         "wind_velocity: (7, 8, 9)",
         "wind_effect_precipitation: 2",
         "no_render_bans: 3",
         "cloud_height_per0: 0.1",
         "cloud_height_per1: 0.2",
         "cloud_height_per2: 0.3",
         "cloud_speed1: 0.0001",
         "cloud_speed2: 0.0002",
         "cloud_speed3: 0.0003",
         "sky_sprites: \"sky/moon_earth.png 20 14 5; sky/moon_sun.png 225 15 4\"",
         "locked: \"true\"",
         "extra: [(\"a\", \"1\"), (\"a\", \"2\")]"},
        sky);
}

TEST(MissionTextSky, ReadsTheWrittenForms) {
    // Goes through the written forms field by field: text and None, a wrapped tuple, a bare and a
    // wrapped number, and a zero, which must stay a present value and not become an absent one.
    EXPECT_EQ(read_record<Sky>("Sky(locked: \"true\")").locked, "true");
    EXPECT_EQ(read_record<Sky>("Sky(locked: None)").locked, std::nullopt);
    EXPECT_EQ(texts_of(read_record<Sky>("Sky(position: Some(0, 0, 0))").position),
              (Texts{"0", "0", "0"}));
    EXPECT_EQ(text_of(read_record<Sky>("Sky(visible_distance: 1000)").visible_distance), "1000");
    EXPECT_EQ(text_of(read_record<Sky>("Sky(visible_distance: Some(1000))").visible_distance),
              "1000");
    EXPECT_EQ(text_of(read_record<Sky>("Sky(cloud_height_per0: 0)").cloud_height_per0), "0");
    EXPECT_EQ(text_of(read_record<Sky>("Sky(cloud_speed3: 0.0001)").cloud_speed3), "0.0001");
    EXPECT_EQ(read_object("Sky(extra: [])"), read_object("Sky()"));
}

TEST(MissionTextSky, RefusesMalformedSkies) {
    expect_object_failures({
        {"Sky(direction: (1, 2, 3))",
         "Unexpected field named `direction` in `Sky`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `material_list`, `visible_distance`, "
         "`use_sky_textures`, `render_bottom_texture`, `sky_solid_color`, `fog_distance`, "
         "`fog_color`, `fog_volume1`, `fog_volume2`, `fog_volume3`, `fog_volume_color1`, "
         "`fog_volume_color2`, `fog_volume_color3`, `wind_velocity`, "
         "`wind_effect_precipitation`, `no_render_bans`, `cloud_height_per0`, "
         "`cloud_height_per1`, `cloud_height_per2`, `cloud_speed1`, `cloud_speed2`, "
         "`cloud_speed3`, `sky_sprites`, `locked`, or `extra` instead"},
        {"Sky(fog_color: (1, 2, 3, 4), fog_color: (1, 2, 3, 4))",
         "Unexpected duplicate field named `fog_color` in `Sky`"},
        {"Sky(parent: None, parent: \"x\")", duplicate_field("parent", "Sky")},
        {"Sky(Fog_color: (1, 2, 3, 4))", unexpected_field("Fog_color", "Sky", kSkyFields)},
        {"Sky(cloud_height_per3: 1)", unexpected_field("cloud_height_per3", "Sky", kSkyFields)},
        {"Sky(cloud_speed0: 1)", unexpected_field("cloud_speed0", "Sky", kSkyFields)},
        {"Sky(fog_volume4: (1, 2, 3))", unexpected_field("fog_volume4", "Sky", kSkyFields)},
        {"Sky(Sky(name: \"x\"))", unexpected_field("Sky", "Sky", kSkyFields)},
        {"Sky((name: \"x\"))", kIdentifier},
        {"Sky(\"name\": \"x\")", kIdentifier},
        {"Sky(locked: 1)", kString},
        {"Sky(locked: true)", kString},
        {"Sky(name: None)", kString},
        {"Sky(sky_sprites: sky)", kString},
        {"Sky(rotation: (1, 0, 0))", "Expected an array of length 4 but found 3 elements instead"},
        {"Sky(position: ())", "Expected an array of length 3 but found zero elements instead"},
        {"Sky(position: (1, 2, 3, 4))", kCloseParen},
        {"Sky(wind_velocity: (1, 2))", length_error("an array of length 3", "2 elements")},
        {"Sky(position: Some((0, 0, 0)))", "not a number: (0, 0, 0)"},
        {"Sky(visible_distance: \"1000\")", "not a number: \"1000\""},
        {"Sky(fog_volume1: (10 /* near */, 1, 95))", "not a number: 10 /* near */"},
        {"Sky(visible_distance: /* far */ 1000)", "not a number: /* far */ 1000"},
        {"Sky(extra: (\"a\", \"b\"))", kOpenBracket},
        {"Sky(extra: None)", kOpenBracket},
        {"Sky(extra: [(\"a\")])", length_error("a tuple of size 2", "one element")},
        {"Sky(extra: [(\"a\", \"b\", \"c\")])", kCloseParen},
        {"Sky(name: \"a\" material_list: \"b\")", kComma},
        {"Sky(name \"a\")", kColon},
    });
}

// =============================================================================
// Sun
// =============================================================================

TEST(MissionTextSun, ReadsTheWrittenSuns) {
    EXPECT_EQ(read_record<Sun>("Sun()"), Sun{});

    // Written over several lines with CR LF ends and a trailing comma. The line ends must not
    // become part of the numbers or texts, which the exact comparisons below would show.
    const Sun sun = read_record<Sun>(
        "Sun(\r\n  position: (0, 0, 0),\r\n  rotation: (1, 0, 0, 0),\r\n  scale: (1, 1, 1),\r\n"
        "  direction: (0.57735, 0.57735, -0.57735),\r\n"
        "  color: (0.988000, 0.985000, 0.980000, 1.000000),\r\n"
        "  ambient: (0.500000, 0.500000, 0.500000, 1.000000),\r\n  locked: \"true\",\r\n)");
    EXPECT_EQ(sun.name, "");
    EXPECT_EQ(sun.parent, std::nullopt);
    EXPECT_TRUE(sun.extra.empty());
    EXPECT_EQ(texts_of(sun.position), (Texts{"0", "0", "0"}));
    EXPECT_EQ(texts_of(sun.rotation), (Texts{"1", "0", "0", "0"}));
    EXPECT_EQ(texts_of(sun.scale), (Texts{"1", "1", "1"}));
    EXPECT_EQ(texts_of(sun.direction), (Texts{"0.57735", "0.57735", "-0.57735"}));
    EXPECT_EQ(texts_of(sun.color), (Texts{"0.988000", "0.985000", "0.980000", "1.000000"}));
    EXPECT_EQ(texts_of(sun.ambient), (Texts{"0.500000", "0.500000", "0.500000", "1.000000"}));
    EXPECT_EQ(sun.locked, "true");

    EXPECT_EQ(read_record<Sun>("Sun(direction: None)").direction, std::nullopt);
    EXPECT_EQ(read_object("Sun(direction: Some(0.5, 0.5, -0.7))"),
              read_object("Sun(direction: (0.5, 0.5, -0.7))"));
    EXPECT_EQ(read_record<Sun>("Sun(locked: None)").locked, std::nullopt);
    // A direction of length zero is kept as written. The reader stores numbers and does not ask
    // whether they make a usable vector.
    EXPECT_EQ(texts_of(read_record<Sun>("Sun(direction: (0, 0, 0))").direction),
              (Texts{"0", "0", "0"}));

    // The position, scale and direction run from 1 to 9 and the two colours from 0.1 to 0.8, so no
    // number appears twice among them and any mix-up of fields or places shows.
    Sun all;
    all.name = "Sun";
    all.parent = "Base";
    all.position = triple("1", "2", "3");
    all.rotation = quad("0", "0", "1", "90");
    all.scale = triple("4", "5", "6");
    all.direction = triple("7", "8", "9");
    all.color = quad("0.1", "0.2", "0.3", "0.4");
    all.ambient = quad("0.5", "0.6", "0.7", "0.8");
    all.locked = "false";
    all.extra = {{"k", "v"}, {"k", "w"}};
    expect_reads_in_any_order(
        "Sun",
        {"name: \"Sun\"", "parent: \"Base\"", "position: (1, 2, 3)", "rotation: (0, 0, 1, 90)",
         "scale: (4, 5, 6)", "direction: (7, 8, 9)", "color: (0.1, 0.2, 0.3, 0.4)",
         "ambient: (0.5, 0.6, 0.7, 0.8)", "locked: \"false\"",
         "extra: [(\"k\", \"v\"), (\"k\", \"w\")]"},
        all);
}

TEST(MissionTextSun, RefusesMalformedSuns) {
    // Includes names close to a real field, such as `Color` and `colour`, because a name must
    // match exactly. Repeating a field fails even when both values are equal, or when the first
    // was `None`.
    expect_object_failures({
        {"Sun(radius: 1)",
         "Unexpected field named `radius` in `Sun`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `direction`, `color`, `ambient`, `locked`, or "
         "`extra` instead"},
        {"Sun(color: (1, 1, 1, 1), color: (1, 1, 1, 1))",
         "Unexpected duplicate field named `color` in `Sun`"},
        {"Sun(Color: (1, 1, 1, 1))", unexpected_field("Color", "Sun", kSunFields)},
        {"Sun(colour: (1, 1, 1, 1))", unexpected_field("colour", "Sun", kSunFields)},
        {"Sun(def: \"x\")", unexpected_field("def", "Sun", kSunFields)},
        {"Sun(ambient: (1, 1, 1, 1), ambient: (1, 1, 1, 1))", duplicate_field("ambient", "Sun")},
        {"Sun(color: None, color: (1, 1, 1, 1))", duplicate_field("color", "Sun")},
        {"Sun(color: (0.988000, 0.985000, 0.980000))",
         "Expected an array of length 4 but found 3 elements instead"},
        {"Sun(position: ())", "Expected an array of length 3 but found zero elements instead"},
        {"Sun(direction: (0.5, 0.5, -0.7, 0))", kCloseParen},
        {"Sun(position: [0, 0, 0])", kOpenParen},
        {"Sun(ambient: 1)", kOpenParen},
        {"Sun(direction: Some((0.5, 0.5, -0.7)))", "not a number: (0.5, 0.5, -0.7)"},
        {"Sun(scale: (+1, 1, 1))", "not a number: +1"},
        {"Sun(scale: (\"1\", 1, 1))", "not a number: \"1\""},
        {"Sun(scale: (1 /* x */, 1, 1))", "not a number: 1 /* x */"},
        {"Sun(locked: true)", kString},
        {"Sun(locked: 1)", kString},
        {"Sun(name: None)", kString},
        {"Sun(extra: None)", kOpenBracket},
    });
}

// =============================================================================
// Terrain
// =============================================================================

TEST(MissionTextTerrain, ReadsTheWrittenTerrains) {
    EXPECT_EQ(read_record<Terrain>("Terrain()"), Terrain{});

    // As the built-in missions write it: one pair a line, CR LF line ends.
    const Terrain terrain = read_record<Terrain>(
        "Terrain(\r\n  name: \"Terrain\",\r\n  position: (-1024, -1024, 0),\r\n"
        "  rotation: (1, 0, 0, 0),\r\n  scale: (1, 1, 1),\r\n"
        "  terrain_file: \"missions/kr1_5.ter\",\r\n"
        "  detail_texture: \"terrain/detail/detail1.png\",\r\n"
        "  macro_texture: \"missions/kr1_5_macro.png\",\r\n"
        "  square_size: 8,\r\n  tile: 0,\r\n  block_shift: 7,\r\n)");
    // From here on, each written field is compared by its own text, and the three left-out ones,
    // parent, locked and extra, must be absent or empty.
    EXPECT_EQ(terrain.name, "Terrain");
    EXPECT_EQ(texts_of(terrain.position), (Texts{"-1024", "-1024", "0"}));
    EXPECT_EQ(texts_of(terrain.rotation), (Texts{"1", "0", "0", "0"}));
    EXPECT_EQ(texts_of(terrain.scale), (Texts{"1", "1", "1"}));
    EXPECT_EQ(terrain.terrain_file, "missions/kr1_5.ter");
    EXPECT_EQ(terrain.detail_texture, "terrain/detail/detail1.png");
    EXPECT_EQ(terrain.macro_texture, "missions/kr1_5_macro.png");
    EXPECT_EQ(text_of(terrain.square_size), "8");
    EXPECT_EQ(text_of(terrain.tile), "0");
    EXPECT_EQ(text_of(terrain.block_shift), "7");
    EXPECT_EQ(terrain.parent, std::nullopt);
    EXPECT_EQ(terrain.locked, std::nullopt);
    EXPECT_TRUE(terrain.extra.empty());

    for (const std::string written : {"8.0", "1e3", "-0", "0.5", "40"}) {
        SCOPED_TRACE(written);
        // The field accepts any plain decimal, a fraction or a negative zero included. Its name
        // suggests a size, but the reader checks no range and does not round.
        EXPECT_EQ(
            text_of(read_record<Terrain>("Terrain(square_size: " + written + ")").square_size),
            written);
    }
    EXPECT_EQ(read_object("Terrain(tile: None)"), read_object("Terrain()"));
    EXPECT_EQ(text_of(read_record<Terrain>("Terrain(tile: Some(0))").tile), "0");
    EXPECT_EQ(read_object("Terrain(position: Some(-512, -512, 0))"),
              read_object("Terrain(position: (-512, -512, 0))"));
    EXPECT_EQ(read_record<Terrain>("Terrain(locked: \"0\")").locked, "0");
    // A written empty text is present; a left-out one is absent.
    EXPECT_EQ(read_record<Terrain>("Terrain(terrain_file: \"\")").terrain_file, "");
    EXPECT_EQ(read_record<Terrain>("Terrain(detail_texture: \"\")").detail_texture, "");
    // States the difference directly at object level: a texture given as an empty text must not
    // compare equal to one that was left out.
    EXPECT_NE(read_object("Terrain(detail_texture: \"\")"), read_object("Terrain()"));
    EXPECT_EQ(read_record<Terrain>(R"t(Terrain(extra: [("a", "1"), ("a", "2")]))t").extra,
              (FieldList{{"a", "1"}, {"a", "2"}}));

    Terrain all;
    all.name = "Terrain";
    all.parent = "Base";
    all.position = triple("-512", "-512", "0");
    all.rotation = quad("1", "0", "0", "0");
    all.scale = triple("2", "3", "4");
    all.terrain_file = "missions/poweruptest.ter";
    // Present but empty, to carry that difference through the reordered texts as well.
    all.detail_texture = "";
    all.macro_texture = "m.png";
    all.square_size = num("8");
    all.tile = num("1");
    all.block_shift = num("7");
    all.locked = "false";
    all.extra = {{"k", "v"}};
    expect_reads_in_any_order(
        "Terrain",
        {"name: \"Terrain\"", "parent: \"Base\"", "position: (-512, -512, 0)",
         "rotation: (1, 0, 0, 0)", "scale: (2, 3, 4)", "terrain_file: \"missions/poweruptest.ter\"",
         "detail_texture: \"\"", "macro_texture: \"m.png\"", "square_size: 8", "tile: 1",
         "block_shift: 7", "locked: \"false\"", "extra: [(\"k\", \"v\")]"},
        all);
}

TEST(MissionTextTerrain, RefusesMalformedTerrains) {
    expect_object_failures({
        {"Terrain(def: \"x\")",
         "Unexpected field named `def` in `Terrain`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `terrain_file`, `detail_texture`, `macro_texture`, "
         "`square_size`, `tile`, `block_shift`, `locked`, or `extra` instead"},
        {"Terrain(tile: 0, tile: 0)", "Unexpected duplicate field named `tile` in `Terrain`"},
        {"Terrain(tile: None, tile: 0)", duplicate_field("tile", "Terrain")},
        {"Terrain(name: \"a\", name: \"a\")", duplicate_field("name", "Terrain")},
        {"Terrain(Tile: 0)", unexpected_field("Tile", "Terrain", kTerrainFields)},
        {"Terrain(Square_Size: 8)", unexpected_field("Square_Size", "Terrain", kTerrainFields)},
        {"Terrain(light_boost: 0)", unexpected_field("light_boost", "Terrain", kTerrainFields)},
        {"Terrain(Terrain(name: \"a\"))", unexpected_field("Terrain", "Terrain", kTerrainFields)},
        {"Terrain((name: \"a\"))", kIdentifier},
        {"Terrain(\"square_size\": 8)", kIdentifier},
        {"Terrain(square_size: 08)", "not a number: 08"},
        {"Terrain(square_size: +8)", "not a number: +8"},
        {"Terrain(square_size: \"8\")", "not a number: \"8\""},
        {"Terrain(square_size: 9223372036854775808)", "not a number: 9223372036854775808"},
        {"Terrain(tile: 0 /* off */, block_shift: 7)", "not a number: 0 /* off */"},
        {"Terrain(tile: /* off */ 0)", "not a number: /* off */ 0"},
        {"Terrain(position: Some((-512, -512, 0)))", "not a number: (-512, -512, 0)"},
        {"Terrain(rotation: (1, 0, 0))",
         "Expected an array of length 4 but found 3 elements instead"},
        {"Terrain(scale: ())", "Expected an array of length 3 but found zero elements instead"},
        {"Terrain(position: (0, 0, 0, 0))", kCloseParen},
        {"Terrain(position: [0, 0, 0])", kOpenParen},
        {"Terrain(tile: Some(0, 1))", kCloseParen},
        {"Terrain(locked: 0)", kString},
        {"Terrain(terrain_file: missions)", kString},
        {"Terrain(extra: [(\"a\")])", "Expected a tuple of size 2 but found one element instead"},
        {"Terrain(extra: [(\"a\", \"1\", \"2\")])", kCloseParen},
        {"Terrain(extra: None)", kOpenBracket},
    });
    // The same comment after the comma is harmless.
    EXPECT_EQ(text_of(read_record<Terrain>("Terrain(tile: 0, /* off */ block_shift: 7)").tile),
              "0");
}

// =============================================================================
// SpawnPoint
// =============================================================================

TEST(MissionTextSpawnPoint, ReadsTheWrittenSpawnPoints) {
    EXPECT_EQ(read_record<SpawnPoint>("SpawnPoint()"), SpawnPoint{});

    // Leaves out name, parent and extra, then checks that they keep their defaults while the other
    // twelve fields are filled.
    const SpawnPoint point = read_record<SpawnPoint>(
        "SpawnPoint(\r\n  position: (-119.5267, -58.8583, 115.0185),\r\n"
        "  rotation: (0, 0, -1, -63.7831),\r\n  scale: (1, 1, 1),\r\n"
        "  def: \"SpawnSphereMarker\",\r\n  radius: 1,\r\n  sphere_weight: 100,\r\n"
        "  indoor_weight: 100,\r\n  outdoor_weight: 100,\r\n  lock_count: 0,\r\n"
        "  homing_count: 0,\r\n  locked: \"false\",\r\n)");
    EXPECT_EQ(point.name, "");
    EXPECT_EQ(point.parent, std::nullopt);
    EXPECT_TRUE(point.extra.empty());
    EXPECT_EQ(texts_of(point.position), (Texts{"-119.5267", "-58.8583", "115.0185"}));
    EXPECT_EQ(texts_of(point.rotation), (Texts{"0", "0", "-1", "-63.7831"}));
    EXPECT_EQ(texts_of(point.scale), (Texts{"1", "1", "1"}));
    EXPECT_EQ(point.def, "SpawnSphereMarker");
    EXPECT_EQ(text_of(point.radius), "1");
    EXPECT_EQ(text_of(point.sphere_weight), "100");
    EXPECT_EQ(text_of(point.indoor_weight), "100");
    EXPECT_EQ(text_of(point.outdoor_weight), "100");
    EXPECT_EQ(text_of(point.lock_count), "0");
    EXPECT_EQ(text_of(point.homing_count), "0");
    EXPECT_EQ(point.locked, "false");

    EXPECT_EQ(read_record<SpawnPoint>("SpawnPoint(locked: \"true\")").locked, "true");
    EXPECT_EQ(read_record<SpawnPoint>("SpawnPoint(locked: Some(\"true\"))").locked, "true");
    EXPECT_EQ(read_record<SpawnPoint>("SpawnPoint(locked: None)").locked, std::nullopt);
    // The count fields are numbers like any other here: a fraction and a negative value are both
    // kept as written, with no check that they could be a count.
    EXPECT_EQ(text_of(read_record<SpawnPoint>("SpawnPoint(lock_count: 2.5)").lock_count), "2.5");
    EXPECT_EQ(text_of(read_record<SpawnPoint>("SpawnPoint(homing_count: -1)").homing_count), "-1");
    EXPECT_EQ(read_record<SpawnPoint>("SpawnPoint(radius: None)").radius, std::nullopt);
    EXPECT_EQ(text_of(read_record<SpawnPoint>("SpawnPoint(radius: Some(2))").radius), "2");
    EXPECT_EQ(text_of(read_record<SpawnPoint>("SpawnPoint(radius: 2)").radius), "2");
    EXPECT_EQ(read_object("SpawnPoint(extra: [])"), read_object("SpawnPoint()"));

    SpawnPoint all;
    all.name = "Spawn";
    all.parent = "Base";
    all.position = triple("1", "2", "3");
    all.rotation = quad("0", "0", "1", "45");
    all.scale = triple("4", "5", "6");
    all.def = "SpawnSphereMarker";
    // The six number fields get 11 to 16 in the record's order. They share one type and stand next
    // to each other, so distinct values are what reveals a wrong assignment.
    all.radius = num("11");
    all.sphere_weight = num("12");
    all.indoor_weight = num("13");
    all.outdoor_weight = num("14");
    all.lock_count = num("15");
    all.homing_count = num("16");
    all.locked = "true";
    all.extra = {{"k", "v"}, {"k", "w"}};
    expect_reads_in_any_order(
        "SpawnPoint",
        {"name: \"Spawn\"", "parent: \"Base\"", "position: (1, 2, 3)", "rotation: (0, 0, 1, 45)",
         "scale: (4, 5, 6)", "def: \"SpawnSphereMarker\"", "radius: 11", "sphere_weight: 12",
         "indoor_weight: 13", "outdoor_weight: 14", "lock_count: 15", "homing_count: 16",
         "locked: \"true\"", "extra: [(\"k\", \"v\"), (\"k\", \"w\")]"},
        all);
}

TEST(MissionTextSpawnPoint, RefusesMalformedSpawnPoints) {
    // `shape` and `light_boost` belong to other object kinds and are refused here, which shows
    // that every kind has its own field list and not one common list.
    expect_object_failures({
        {"SpawnPoint(Radius: 1)", unexpected_field("Radius", "SpawnPoint", kSpawnPointFields)},
        {"SpawnPoint(sphereWeight: 1)",
         unexpected_field("sphereWeight", "SpawnPoint", kSpawnPointFields)},
        {"SpawnPoint(light_boost: 0)",
         unexpected_field("light_boost", "SpawnPoint", kSpawnPointFields)},
        {"SpawnPoint(shape: \"a\")", unexpected_field("shape", "SpawnPoint", kSpawnPointFields)},
        {"SpawnPoint(SpawnPoint(radius: 1))",
         unexpected_field("SpawnPoint", "SpawnPoint", kSpawnPointFields)},
        {"SpawnPoint((radius: 1))", kIdentifier},
        {"SpawnPoint(\"radius\": 1)", kIdentifier},
        {"SpawnPoint(sphere_weight: 100, sphere_weight: 100)",
         duplicate_field("sphere_weight", "SpawnPoint")},
        {"SpawnPoint(indoor_weight: None, indoor_weight: 100)",
         duplicate_field("indoor_weight", "SpawnPoint")},
        {"SpawnPoint(parent: None, parent: \"p\")", duplicate_field("parent", "SpawnPoint")},
        {"SpawnPoint(lock_count: 02)", "not a number: 02"},
        {"SpawnPoint(radius: \"1\")", "not a number: \"1\""},
        {"SpawnPoint(locked: true)", kString},
        {"SpawnPoint(locked: 1)", kString},
        {"SpawnPoint(def: 5)", kString},
        {"SpawnPoint(name: None)", kString},
        {"SpawnPoint(position: (1, 2))", length_error("an array of length 3", "2 elements")},
        {"SpawnPoint(position: (1, 2, 3, 4))", kCloseParen},
        {"SpawnPoint(rotation: (0, 0, -1))", length_error("an array of length 4", "3 elements")},
        {"SpawnPoint(extra: [(\"k\")])", length_error("a tuple of size 2", "one element")},
        {"SpawnPoint(extra: None)", kOpenBracket},
    });
}

// =============================================================================
// Prop and Flag
// =============================================================================

TEST(MissionTextPropFlag, ReadsTheWrittenPropsAndFlags) {
    EXPECT_EQ(read_record<Prop>("Prop()"), Prop{});
    EXPECT_EQ(read_record<Flag>("Flag()"), Flag{});

    // Prop uses numbers where one might expect a flag, as in `tree_lighting: 1`, so the check is
    // again on the written text.
    const Prop tree = read_record<Prop>(
        "Prop(\r\n  position: (107.9889, -75, 100),\r\n  rotation: (0, 0, -1, -40),\r\n"
        "  scale: (1, 1, 1),\r\n  shape: \"models/props/green/treegreen02.dts\",\r\n"
        "  tree_lighting: 1,\r\n  light_boost: 0,\r\n)");
    EXPECT_EQ(tree.name, "");
    EXPECT_EQ(tree.parent, std::nullopt);
    EXPECT_TRUE(tree.extra.empty());
    EXPECT_EQ(texts_of(tree.position), (Texts{"107.9889", "-75", "100"}));
    EXPECT_EQ(texts_of(tree.rotation), (Texts{"0", "0", "-1", "-40"}));
    EXPECT_EQ(texts_of(tree.scale), (Texts{"1", "1", "1"}));
    EXPECT_EQ(tree.shape, "models/props/green/treegreen02.dts");
    EXPECT_EQ(text_of(tree.tree_lighting), "1");
    EXPECT_EQ(text_of(tree.light_boost), "0");

    // A prop with nothing but its shape. The fields left out must be absent and not zero, or a
    // later reader of the record could not tell a given 0 from no value.
    const Prop devbox = read_record<Prop>("Prop(shape: \"models/props/dev/devbox.dts\")");
    EXPECT_EQ(devbox.shape, "models/props/dev/devbox.dts");
    EXPECT_EQ(devbox.position, std::nullopt);
    EXPECT_EQ(devbox.tree_lighting, std::nullopt);

    EXPECT_EQ(text_of(read_record<Prop>("Prop(tree_lighting: 0.5)").tree_lighting), "0.5");
    EXPECT_EQ(read_record<Prop>("Prop(light_boost: None)").light_boost, std::nullopt);
    EXPECT_EQ(text_of(read_record<Prop>("Prop(light_boost: Some(2))").light_boost), "2");
    // The comment follows the comma, so it is not part of the number, and the closing parenthesis
    // may come right after it.
    EXPECT_EQ(text_of(read_record<Prop>("Prop(light_boost: 2, /* c */ )").light_boost), "2");
    EXPECT_EQ(read_object("Prop(shape: Some(\"a.dts\"))"), read_object("Prop(shape: \"a.dts\")"));
    EXPECT_EQ(read_object("Prop(extra: [])"), read_object("Prop()"));

    // The three numbers are forms that would change if they were converted and printed again: a
    // trailing zero, a negative zero and an exponent.
    const Flag flag =
        read_record<Flag>("Flag(name: \"ball\", position: (1.50, -0, 2e-3), def: \"DefaultFlag\")");
    EXPECT_EQ(flag.name, "ball");
    EXPECT_EQ(texts_of(flag.position), (Texts{"1.50", "-0", "2e-3"}));
    EXPECT_EQ(flag.def, "DefaultFlag");
    EXPECT_EQ(read_record<Flag>("Flag(def: None)").def, std::nullopt);

    // Prop and Flag get separate full records because their field lists differ: `shape`,
    // `tree_lighting` and `light_boost` on one side, `def` on the other.
    Prop prop;
    prop.name = "box";
    prop.parent = "Base";
    prop.position = triple("1", "2", "3");
    prop.rotation = quad("0", "0", "1", "180");
    prop.scale = triple("4", "5", "6");
    prop.shape = "models/props/dev/devbox.dts";
    prop.tree_lighting = num("1");
    prop.light_boost = num("0.25");
    prop.extra = {{"k", "v"}, {"k", "w"}};
    expect_reads_in_any_order(
        "Prop",
        {"name: \"box\"", "parent: \"Base\"", "position: (1, 2, 3)", "rotation: (0, 0, 1, 180)",
         "scale: (4, 5, 6)", "shape: \"models/props/dev/devbox.dts\"", "tree_lighting: 1",
         "light_boost: 0.25", "extra: [(\"k\", \"v\"), (\"k\", \"w\")]"},
        prop);

    Flag all;
    all.name = "ball";
    all.parent = "Base";
    all.position = triple("1", "2", "3");
    all.rotation = quad("0", "0", "1", "180");
    all.scale = triple("4", "5", "6");
    all.def = "PracticeBallData";
    all.extra = {{"k", "v"}};
    expect_reads_in_any_order(
        "Flag",
        {"name: \"ball\"", "parent: \"Base\"", "position: (1, 2, 3)", "rotation: (0, 0, 1, 180)",
         "scale: (4, 5, 6)", "def: \"PracticeBallData\"", "extra: [(\"k\", \"v\")]"},
        all);
}

TEST(MissionTextPropFlag, RefusesMalformedPropsAndFlags) {
    // The Flag rows try Prop's own fields and `locked`, and the Prop rows try `def`. Together they
    // guard against one record being read with the other's list.
    expect_object_failures({
        {"Prop(tree_lighting: 01)", "not a number: 01"},
        {"Prop(tree_lighting: \"1\")", "not a number: \"1\""},
        {"Prop(light_boost: 2 /* c */, shape: \"a\")", "not a number: 2 /* c */"},
        {"Prop(position: Some((1, 2, 3)))", "not a number: (1, 2, 3)"},
        {"Prop(position: (1, 2))", length_error("an array of length 3", "2 elements")},
        {"Prop(position: (1, 2, 3, 4))", kCloseParen},
        {"Prop(scale: (1, 1))", length_error("an array of length 3", "2 elements")},
        {"Prop(rotation: (0, 0, -1))", length_error("an array of length 4", "3 elements")},
        {"Prop(shape: \"a\", shape: \"a\")", duplicate_field("shape", "Prop")},
        {"Prop(shape: None, shape: \"a\")", duplicate_field("shape", "Prop")},
        {"Prop(Shape: \"a\")", unexpected_field("Shape", "Prop", kPropFields)},
        {"Prop(def: \"a\")", unexpected_field("def", "Prop", kPropFields)},
        {"Prop(name: None)", kString},
        {"Prop(shape: 5)", kString},
        {"Prop(extra: None)", kOpenBracket},
        {"Flag(light_boost: 0)", unexpected_field("light_boost", "Flag", kFlagFields)},
        {"Flag(shape: \"a\")", unexpected_field("shape", "Flag", kFlagFields)},
        {"Flag(tree_lighting: 1)", unexpected_field("tree_lighting", "Flag", kFlagFields)},
        {"Flag(locked: \"true\")", unexpected_field("locked", "Flag", kFlagFields)},
        {"Flag(Flag(def: \"a\"))", unexpected_field("Flag", "Flag", kFlagFields)},
        {"Flag(def: None, def: \"a\")", duplicate_field("def", "Flag")},
        {"Flag(def: DefaultFlag)", kString},
        {"Flag(rotation: (0, 0, 1, 0, 0))", kCloseParen},
    });
}

// =============================================================================
// PowerUp, Boost and Volcano
// =============================================================================

const PlacedObject& placed(const MissionObject& object) {
    // The function returns a reference, so the fallback has to outlive the call. A local without
    // `static` would be gone by the time the caller looks at it.
    static const PlacedObject kNone;
    // The lambda's return type is written out so that every alternative gives the same type and
    // the record is returned by reference, not copied. The reference points into the object passed
    // in: with a temporary argument it can be used until the end of the full expression and no
    // longer.
    return std::visit(
        [](const auto& record) -> const PlacedObject& {
            // std::decay_t removes the const and the reference from the deduced type, without
            // which the base check would be false for every record. `if constexpr` then drops the
            // first return for records that do not derive from PlacedObject, where it would not
            // compile.
            if constexpr (std::is_base_of_v<PlacedObject, std::decay_t<decltype(record)>>) {
                return record;
            } else {
                ADD_FAILURE() << "not a placed object";
                return kNone;
            }
        },
        static_cast<const MissionObject::Variant&>(object));
}

TEST(MissionTextPlaced, ReadsTheThreeKindsFromOneFieldList) {
    EXPECT_EQ(read_object("PowerUp()"), MissionObject(PowerUp{}));
    EXPECT_EQ(read_object("Boost()"), MissionObject(Boost{}));
    EXPECT_EQ(read_object("Volcano()"), MissionObject(Volcano{}));

    // One body is put behind three kind names, which works because the three share their fields.
    // It is the source of the equality checks between them below.
    const std::string body =
        "(name: \"LeapWest\", position: (-97.9939, 60.2308, 117.802), rotation: (-0.0153, "
        "0.0409, -0.999, -180), scale: (1, 1, 1), def: \"LeapBoost\", light_boost: 0)";
    const MissionObject boost = read_object("Boost" + body);
    const MissionObject power_up = read_object("PowerUp" + body);
    const MissionObject volcano = read_object("Volcano" + body);
    // Since the field values are identical, the index is what tells the three objects apart.
    EXPECT_EQ(boost.index(), 9u);
    EXPECT_EQ(power_up.index(), 8u);
    EXPECT_EQ(volcano.index(), 10u);
    // Binds to a named object on purpose, because the reference is used over many lines.
    const PlacedObject& pad = placed(boost);
    EXPECT_EQ(pad.name, "LeapWest");
    EXPECT_EQ(texts_of(pad.position), (Texts{"-97.9939", "60.2308", "117.802"}));
    EXPECT_EQ(texts_of(pad.rotation), (Texts{"-0.0153", "0.0409", "-0.999", "-180"}));
    EXPECT_EQ(texts_of(pad.scale), (Texts{"1", "1", "1"}));
    EXPECT_EQ(pad.def, "LeapBoost");
    EXPECT_EQ(text_of(pad.light_boost), "0");
    EXPECT_EQ(pad.parent, std::nullopt);
    EXPECT_TRUE(pad.extra.empty());
    // Compares the common PlacedObject part, so the differing kinds do not matter. The detailed
    // checks made on `pad` then hold for the other two as well.
    EXPECT_EQ(placed(power_up), pad);
    EXPECT_EQ(placed(volcano), pad);

    // text_of returns its own string, so the result stays usable after the temporary object inside
    // the expression is gone.
    const auto light_boost = [](std::string_view value) {
        return text_of(
            placed(read_object("PowerUp(light_boost: " + std::string(value) + ")")).light_boost);
    };
    EXPECT_EQ(light_boost("1.50"), "1.50");
    EXPECT_EQ(light_boost("0.5"), "0.5");
    EXPECT_EQ(light_boost("Some(0)"), "0");
    EXPECT_EQ(read_object("Volcano(position: (1, 2, 3,))"),
              read_object("Volcano(position: (1, 2, 3))"));
    EXPECT_EQ(read_object("Volcano(position: Some(1, 2, 3))"),
              read_object("Volcano(position: (1, 2, 3))"));
    EXPECT_EQ(read_object("Volcano(def: Some(\"VolcanoDB\"))"),
              read_object("Volcano(def: \"VolcanoDB\")"));
    EXPECT_EQ(placed(read_object("Volcano(def: None)")).def, std::nullopt);
    EXPECT_EQ(placed(read_object(R"t(PowerUp(extra: [("practice", "1")]))t")).extra,
              (FieldList{{"practice", "1"}}));

    PowerUp all;
    all.name = "PupHeal";
    all.parent = "Base";
    all.position = triple("1", "2", "3");
    all.rotation = quad("0", "0", "1", "90");
    all.scale = triple("4", "5", "6");
    all.def = "HealPowerUp";
    all.light_boost = num("0.75");
    all.extra = {{"k", "v"}, {"k", "w"}};
    // Shared by the three calls below, so the kinds are tested with exactly the same fields in the
    // same order.
    const std::vector<std::string> entries = {
        "name: \"PupHeal\"",   "parent: \"Base\"",
        "position: (1, 2, 3)", "rotation: (0, 0, 1, 90)",
        "scale: (4, 5, 6)",    "def: \"HealPowerUp\"",
        "light_boost: 0.75",   "extra: [(\"k\", \"v\"), (\"k\", \"w\")]"};
    expect_reads_in_any_order("PowerUp", entries, all);
    Boost as_boost;
    // Assigns just the base part, which copies all the shared fields from the PowerUp into a
    // Boost. A direct assignment between the two would not do, as they are different types.
    static_cast<PlacedObject&>(as_boost) = all;
    expect_reads_in_any_order("Boost", entries, as_boost);
    Volcano as_volcano;
    static_cast<PlacedObject&>(as_volcano) = all;
    expect_reads_in_any_order("Volcano", entries, as_volcano);
}

TEST(MissionTextPlaced, RefusesMalformedPlacedObjects) {
    // The list of alternatives is shared, but each message has to carry the name of the kind that
    // was written. The rows are spread over the three kinds so that a fixed name in the common
    // reader would be caught.
    expect_object_failures({
        {"Volcano(radius: 1)",
         "Unexpected field named `radius` in `Volcano`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `def`, `light_boost`, or `extra` instead"},
        {"PowerUp(Name: \"PupHeal\")", unexpected_field("Name", "PowerUp", kPlacedFields)},
        {"Boost(kind: \"x\")", unexpected_field("kind", "Boost", kPlacedFields)},
        {"Boost(shape: \"x\")", unexpected_field("shape", "Boost", kPlacedFields)},
        {"PowerUp(PowerUp(name: \"a\"))", unexpected_field("PowerUp", "PowerUp", kPlacedFields)},
        {"PowerUp((name: \"a\"))", kIdentifier},
        {"PowerUp(\"name\": \"a\")", kIdentifier},
        {"PowerUp(name: \"a\", name: \"a\")", duplicate_field("name", "PowerUp")},
        {"Volcano(def: None, def: \"VolcanoDB\")", duplicate_field("def", "Volcano")},
        {"Boost(light_boost: 01)", "not a number: 01"},
        {"Boost(light_boost: \"0\")", "not a number: \"0\""},
        {"Boost(light_boost: 2 /* c */, def: \"a\")", "not a number: 2 /* c */"},
        {"PowerUp(position: (1, 2))", length_error("an array of length 3", "2 elements")},
        {"PowerUp(position: (1, 2, 3, 4))", kCloseParen},
        {"PowerUp(rotation: (0, 0, 1))", length_error("an array of length 4", "3 elements")},
        {"PowerUp(position: Some((1, 2, 3)))", "not a number: (1, 2, 3)"},
        {"PowerUp(name: None)", kString},
        {"PowerUp(def: LeapBoost)", kString},
        {"PowerUp(extra: None)", kOpenBracket},
        {"PowerUp(extra: [(\"k\")])", length_error("a tuple of size 2", "one element")},
        {"PowerUp(extra: [(\"k\", \"v\", \"w\")])", kCloseParen},
    });
    // The same comment after the comma is harmless.
    EXPECT_EQ(text_of(placed(read_object("Boost(light_boost: 2, /* c */ def: \"a\")")).light_boost),
              "2");
}

// =============================================================================
// The record readers one by one
// =============================================================================

TEST(MissionTextRecords, ReadOneRecordAndStopAfterIt) {
    {
        // Here the reader is built directly and given text after the record. parse_mission would
        // refuse `tail` as trailing characters; the record reader alone must leave it for its
        // caller.
        ron::Reader reader("Mission(objects: [Prop()]) tail", mission_reader_options());
        auto mission = read_mission_struct(reader);
        // The error is an object at this level, so it is turned into text for the failure output.
        // The assertion also guards the `->` on the next line.
        ASSERT_TRUE(mission.ok()) << mission.error().to_string();
        EXPECT_EQ(mission->objects.size(), 1u);
        // Trimmed before the comparison, so the test does not fix whether the blank after the
        // record has been consumed.
        EXPECT_EQ(ron::trim_white_space(reader.rest()), "tail");
    }
    {
        ron::Reader reader(R"t(Conditional(unless: ("$a", "1"), add_to: "G", objects: []) tail)t",
                           mission_reader_options());
        auto block = read_conditional_struct(reader);
        ASSERT_TRUE(block.ok()) << block.error().to_string();
        EXPECT_EQ(block->add_to, "G");
        EXPECT_EQ(ron::trim_white_space(reader.rest()), "tail");
    }
    {
        ron::Reader reader(R"t(Prop(shape: "a") tail)t", mission_reader_options());
        // Starts at the kind name and reads the name together with its fields, so the reader must
        // stand at the beginning of an entry and not inside its parentheses.
        auto object = visit_mission_object_variant(reader);
        ASSERT_TRUE(object.ok()) << object.error().to_string();
        // The expected value comes from reading the same object through the whole parser, so the
        // two ways into the record reader are compared with each other.
        EXPECT_EQ(*object, MissionObject(read_record<Prop>("Prop(shape: \"a\")")));
        EXPECT_EQ(ron::trim_white_space(reader.rest()), "tail");
    }
}

TEST(MissionTextRecords, FieldMatchersGiveDeclarationPositionsAndNameNoRecord) {
    using Matcher = ron::ReadResult<std::size_t> (*)(std::string_view);
    // Pairs a matcher with the list it has to agree with. The lists are held by pointer, which
    // avoids copying the vectors; they are namespace constants and outlive the test.
    struct Case {
        Matcher match;
        const Names* names;
    };
    const Case kCases[] = {
        {&match_mission_field, &kMissionFields},
        {&match_conditional_field, &kConditionalFields},
        {&match_group_field, &kGroupFields},
        {&match_info_field, &kInfoFields},
        {&match_mission_area_field, &kMissionAreaFields},
        {&match_sky_field, &kSkyFields},
        {&match_sun_field, &kSunFields},
        {&match_terrain_field, &kTerrainFields},
        {&match_spawn_point_field, &kSpawnPointFields},
        {&match_prop_field, &kPropFields},
        {&match_flag_field, &kFlagFields},
        {&match_placed_object_field, &kPlacedFields},
    };
    for (const auto& c : kCases) {
        const Names& names = *c.names;
        SCOPED_TRACE(std::string(names[1]));
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto index = c.match(names[i]);
            ASSERT_TRUE(index.ok()) << names[i];
            // The index has to equal the position in the list, which makes the order of the lists
            // above part of the test. Two fields exchanged in a matcher would still be accepted as
            // names but would fail here.
            EXPECT_EQ(*index, i) << names[i];
        }
        // Another letter case is another name; the record is named by the caller.
        std::string other_case(names.back());
        // Turns the first letter of the last name into a capital: for `extra`, 101 - 97 + 65 = 69,
        // which is `E`. This holds for a lower-case ASCII letter, as the last name of each list
        // has. The sum is an int, hence the cast back.
        other_case[0] = static_cast<char>(other_case[0] - 'a' + 'A');
        auto refused = c.match(other_case);
        ASSERT_FALSE(refused.ok());
        // The text is built by hand because the matcher does not know its record. Compare
        // unexpected_field, whose message has "in `...`" between the name and the alternatives.
        EXPECT_EQ(refused.error().message(),
                  "Unexpected field named `" + other_case + "`, " + alternatives(names));
        // Adds one letter to a valid name, such as `names` from `name`. A matcher that compared
        // only the beginning of the text would accept it.
        EXPECT_FALSE(c.match(std::string(names.front()) + "s").ok());
    }

    for (std::size_t i = 0; i < kObjectVariants.size(); ++i) {
        auto index = match_mission_object_variant(kObjectVariants[i]);
        ASSERT_TRUE(index.ok()) << kObjectVariants[i];
        // Ties the position in kObjectVariants to the index the matcher gives, just as for the
        // fields. The union test does the same with the variant's own index(), so the three orders
        // are held together.
        EXPECT_EQ(*index, i);
    }
    auto refused = match_mission_object_variant("prop");
    ASSERT_FALSE(refused.ok());
    // As with the fields, the bare matcher leaves out the enum's name; "in enum `MissionObject`"
    // is present in the messages that come through the whole parser.
    EXPECT_EQ(refused.error().message(),
              "Unexpected variant named `prop`, " + alternatives(kObjectVariants));
}

}  // namespace
}  // namespace kr::assets
