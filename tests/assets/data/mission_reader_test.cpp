/*
 * Checks the reader for mission text at three levels: whole texts, single entry points on a
 * ron::Reader, and files on disk. Most tests are tables whose objects are wrapped by in_mission
 * and passed to read_object if they should read, or to refusal if they should not. refusal cuts
 * the position off, so the tables pin the wording of messages and a few separate tests pin
 * positions. Numbers are compared by their spelling, which is why expected records are built with
 * num, triple and quad. The disk tests replace the active mod index, and their fixture resets it
 * after each test.
 */
#include "assets/data/mission.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mod_overlay.h"
#include "ron/reader.h"
#include "support/error_text.h"
#include "support/number_texts.h"
#include "support/temp_dir.h"

namespace kr::assets {
namespace {

using kr::test::num;
using kr::test::quad;
using kr::test::triple;

// The text is put in as it is, so it may hold several entries or a broken one; the refusal tables
// rely on that.
std::string in_mission(std::string_view objects) {
    return "(objects: [" + std::string(objects) + "])";
}

// The one object of `(objects: [object])`, or none when the text does not read.
std::optional<MissionObject> read_object(std::string_view object) {
    Result<Mission> mission = parse_mission(in_mission(object));
    EXPECT_TRUE(mission.ok()) << object << "\n" << (mission.ok() ? "" : mission.error());
    // The list is looked at only after the read is known to have worked. A list with more or fewer
    // than one object gives none, which differs from any expected record.
    if (!mission.ok() || mission->objects.size() != 1) {
        return std::nullopt;
    }
    return mission->objects[0];
}

// The message of a refused text, after checking that the error text is a
// span ("l:c" or "l:c-l:c"), ": " and the message.
std::string refusal(std::string_view text) {
    Result<Mission> mission = parse_mission(text);
    // A text that reads is the failure here. The empty string returned matches none of the
    // expected messages, so the caller's comparison fails as well.
    if (mission.ok()) {
        ADD_FAILURE() << "read: " << text;
        return {};
    }
    const std::string& error = mission.error();
    const auto split = kr::test::split_error_text(error);
    // An error without a position is returned whole, so the caller's comparison shows what came
    // instead.
    if (!split) {
        ADD_FAILURE() << "no span: " << error;
        return error;
    }
    return split->message;
}

// The end of the message for an unknown tag. It lists the tags in declaration order, so a new kind
// of object has to be added here too. It starts after the comma because some messages name the
// enum before it and others do not.
constexpr std::string_view kObjectTags =
    "expected one of `Group`, `Info`, `MissionArea`, `Sky`, `Sun`, `Terrain`, `SpawnPoint`, "
    "`Prop`, `PowerUp`, `Boost`, `Volcano`, `Flag`, or `Other` instead";

// --- The top level -----------------------------------------------------------

TEST(MissionFile, ReadsTheTopLevelWithOrWithoutItsNameAndHeader) {
    // All of these hold nothing and must equal a default mission. They vary the name, a blank
    // after it, a trailing comma, the order of the keys and comments before and after the record;
    // `defs` and `conditional` may be left out.
    const char* const kTexts[] = {
        "(objects: [])",
        "Mission(objects: [])",
        "Mission (objects: [],)",
        "// Mission KR1_5, Korvel's own map: generated.\n"
        "#![enable(implicit_some)]\n#![enable(unwrap_variant_newtypes)]\n(objects: [])\n",
        "(defs: [], objects: [], conditional: [])",
        "(conditional: [], objects: [], defs: [])",
        "(objects: []) // a comment after the record\n/* and a block */",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        Result<Mission> mission = parse_mission(text);
        ASSERT_TRUE(mission.ok()) << mission.error();
        EXPECT_EQ(*mission, Mission{});
    }
}

TEST(MissionFile, RefusesABrokenTopLevelWithOneMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // `objects` is the one required key, and key names are matched by exact letter case. The whole
    // text has to be used up, so a second record or a stray word is refused. A list is not an
    // optional value, so None does not stand for an empty one. After `[` the reader wants a tag,
    // which is why `[)` asks for an identifier.
    const Case kCases[] = {
        {"", "Expected opening `(` for struct `Mission`"},
        {"// only a comment\n", "Expected opening `(` for struct `Mission`"},
        {"( )", "Unexpected missing field named `objects` in `Mission`"},
        {"(defs: [])", "Unexpected missing field named `objects` in `Mission`"},
        {"Foo(objects: [])", "Expected struct `Mission` but found `Foo`"},
        {"(objects: []) (objects: [])", "Non-whitespace trailing characters"},
        {"(objects: []) x", "Non-whitespace trailing characters"},
        {"(objects: [], objects: [])", "Unexpected duplicate field named `objects` in `Mission`"},
        {"(Objects: [])",
         "Unexpected field named `Objects` in `Mission`, expected one of `defs`, `objects`, or "
         "`conditional` instead"},
        {"(def: [], objects: [])",
         "Unexpected field named `def` in `Mission`, expected one of `defs`, `objects`, or "
         "`conditional` instead"},
        {"#![enable(no_such_extension)]\n(objects: [])",
         "No RON extension named `no_such_extension`"},
        {"(objects: [] defs: [])", "Expected comma"},
        {"(objects [])", "Expected colon"},
        {"(objects: None)", "Expected opening `[`"},
        {"(objects: [)", "Expected identifier"},
        {"(objects: [Prop(), ", "Unexpected end of RON"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal(c.text), c.message);
    }
}

TEST(MissionFile, ReadsItsOwnDefinitionsThroughTheDefinitionReader) {
    Result<Mission> mission = parse_mission(
        "(defs: [BoostDef(name: \"LeapBoost\", velocity1: 40), Other(class: \"X\", def: true)], "
        "objects: [])");
    ASSERT_TRUE(mission.ok()) << mission.error();
    ASSERT_EQ(mission->defs.size(), 2u);
    // The value is read into the typed record of the definition and keeps its spelling, as it
    // would in a definition file.
    EXPECT_EQ(std::get<BoostDef>(mission->defs[0]).velocity1, std::optional<NumberText>(num("40")));
    EXPECT_TRUE(std::get<Generic>(mission->defs[1]).def);

    // Checks just the start of the message, up to the first tag of the list, so this test does not
    // repeat the tags of the definitions.
    EXPECT_TRUE(refusal("(defs: [MissionDef()], objects: [])")
                    .starts_with("Unexpected variant named `MissionDef` in enum `Def`, expected "
                                 "one of `SoundDescDef`, "));
    EXPECT_TRUE(refusal("(defs: [BoostDef(Name: \"a\")], objects: [])")
                    .starts_with("Unexpected field named `Name` in `BoostDef`, "));
    EXPECT_EQ(refusal("(defs: [BoostDef() BoostDef()], objects: [])"), "Expected comma");
}

TEST(MissionFile, ErrorTextGivesWhereReadingStopped) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Columns count from 1, and the end of a span is the column after the last character. `Nam`
    // stands behind four blanks on the third line, so it covers columns 5 to 7 and gives 3:5-3:8.
    // An empty span is written as a single position, as for the empty text.
    const Case kCases[] = {
        {"", "1:1: Expected opening `(` for struct `Mission`"},
        {"Foo(objects: [])", "1:1-1:4: Expected struct `Mission` but found `Foo`"},
        {"(objects: [\n  Group(\n    Nam: \"x\")])",
         "3:5-3:8: Unexpected field named `Nam` in `Group`, expected one of `name`, "
         "`music_track`, `extra`, or `children` instead"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Result<Mission> mission = parse_mission(c.text);
        ASSERT_FALSE(mission.ok());
        EXPECT_EQ(mission.error(), c.error);
    }
}

TEST(MissionFile, OptionsAlwaysSwitchOnBothExtensions) {
    const ron::ReaderOptions options = mission_reader_options();
    EXPECT_TRUE(options.extensions.implicit_some);
    EXPECT_TRUE(options.extensions.unwrap_variant_newtypes);
    // The budget that limits how deep groups can nest.
    EXPECT_EQ(options.recursion_limit, std::optional<std::size_t>(320));

    // Options without them still read a mission with bare optional values.
    auto mission =
        mission_from_text(ron::ReaderOptions{}, in_mission("Group(music_track: \"Lush\")"));
    // A bare "Lush" fits an optional value only under implicit_some, so a good read shows that
    // mission_from_text switches the extension on itself.
    ASSERT_TRUE(mission.ok()) << mission.error().to_string();
    Group group;
    group.music_track = "Lush";
    EXPECT_EQ(mission->objects, std::vector<MissionObject>{MissionObject{group}});
}

// --- Objects -----------------------------------------------------------------

TEST(MissionObjectEntry, EmptyBodiesGiveEmptyRecords) {
    // Each typed record may be empty, since none of its fields is required. Two entries have a
    // blank or a line break between the parentheses, which must make no difference.
    const std::pair<const char*, MissionObject> kCases[] = {
        {"Group()", Group{}},
        {"Info()", Info{}},
        {"MissionArea()", MissionArea{}},
        {"Sky()", Sky{}},
        {"Sun()", Sun{}},
        {"Terrain()", Terrain{}},
        {"SpawnPoint()", SpawnPoint{}},
        {"Prop( )", Prop{}},
        {"PowerUp()", PowerUp{}},
        {"Boost()", Boost{}},
        {"Volcano()", Volcano{}},
        {"Flag(\n)", Flag{}},
    };
    for (const auto& [text, expected] : kCases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_object(text), std::optional<MissionObject>(expected));
    }
    // `Other` stands apart from the table because its `class` is required, so it cannot be read
    // from empty parentheses.
    Generic wisp;
    wisp.class_name = "Wisp";
    EXPECT_EQ(read_object("Other(class: \"Wisp\")"), std::optional<MissionObject>(wisp));
}

TEST(MissionObjectEntry, RefusesUnknownTagsAndSecondParentheses) {
    struct Case {
        const char* object;
        std::string message;
    };
    // A tag's parentheses are already those of its record. In `Prop((shape...` the reader is
    // looking for a key and meets `(`, so it asks for an identifier; in `Prop(Prop(...` the inner
    // word is taken as a key and refused as unknown. An error deep inside groups names the record
    // it happened in, here `Prop`, and not the groups around it.
    const Case kCases[] = {
        {"prop()",
         "Unexpected variant named `prop` in enum `MissionObject`, " + std::string(kObjectTags)},
        {"Wisp(class: \"Wisp\")",
         "Unexpected variant named `Wisp` in enum `MissionObject`, " + std::string(kObjectTags)},
        {"Other(name: \"w\")", "Unexpected missing field named `class` in `Other`"},
        {"Other(class: \"Wisp\", kind: \"ember\")",
         "Unexpected field named `kind` in `Other`, expected one of `class`, `name`, `parent`, "
         "`def`, or `fields` instead"},
        {"Other(class: \"Wisp\", def: 1)", "Expected boolean"},
        {"Prop((shape: \"a\"))", "Expected identifier"},
        {"(shape: \"a\")", "Expected identifier"},
        {"Prop(Prop(shape: \"a\"))",
         "Unexpected field named `Prop` in `Prop`, expected one of `name`, `parent`, `position`, "
         "`rotation`, `scale`, `shape`, `tree_lighting`, `light_boost`, or `extra` instead"},
        {"Prop", "Expected opening `(`"},
        {"Prop, Sun()", "Expected opening `(`"},
        {"Prop() Sun()", "Expected comma"},
        {"Sun(name: \"a\" color: (1, 1, 1, 1))", "Expected comma"},
        {"Group(children: [Group(children: [Prop(def: \"x\")])])",
         "Unexpected field named `def` in `Prop`, expected one of `name`, `parent`, `position`, "
         "`rotation`, `scale`, `shape`, `tree_lighting`, `light_boost`, or `extra` instead"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(refusal(in_mission(c.object)), c.message);
    }
}

// Key errors name the tag and list the record's keys in declaration order.
TEST(MissionObjectEntry, KeyErrorsNameTheTagAndListItsKeys) {
    struct Case {
        const char* object;
        const char* message;
    };
    // Names match by exact letter case, so `Shape` is not `shape`, and a quoted name is no key at
    // all. The kinds differ in small ways: a volcano takes light_boost and a flag does not. In the
    // Sky case the second `fog_color` also lacks its colon, yet the duplicate is reported, so that
    // check comes before the colon is read.
    const Case kCases[] = {
        {"Group(parent: \"Other\")",
         "Unexpected field named `parent` in `Group`, expected one of `name`, `music_track`, "
         "`extra`, or `children` instead"},
        {"Info(Gravity: 1)",
         "Unexpected field named `Gravity` in `Info`, expected one of `name`, `parent`, "
         "`display_name`, `desc0`, `desc1`, `desc2`, `gravity`, or `extra` instead"},
        {"MissionArea(Floor: 1)",
         "Unexpected field named `Floor` in `MissionArea`, expected one of `name`, `parent`, "
         "`area`, `flight_ceiling`, `flight_ceiling_range`, `floor`, `locked`, or `extra` "
         "instead"},
        {"Sky(direction: (0, 0, 1))",
         "Unexpected field named `direction` in `Sky`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `material_list`, `visible_distance`, "
         "`use_sky_textures`, `render_bottom_texture`, `sky_solid_color`, `fog_distance`, "
         "`fog_color`, `fog_volume1`, `fog_volume2`, `fog_volume3`, `fog_volume_color1`, "
         "`fog_volume_color2`, `fog_volume_color3`, `wind_velocity`, "
         "`wind_effect_precipitation`, `no_render_bans`, `cloud_height_per0`, "
         "`cloud_height_per1`, `cloud_height_per2`, `cloud_speed1`, `cloud_speed2`, "
         "`cloud_speed3`, `sky_sprites`, `locked`, or `extra` instead"},
        {"Sun(Direction: (0, 0, 1))",
         "Unexpected field named `Direction` in `Sun`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `direction`, `color`, `ambient`, `locked`, or `extra` "
         "instead"},
        {"Terrain(Square_Size: 8)",
         "Unexpected field named `Square_Size` in `Terrain`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `terrain_file`, `detail_texture`, `macro_texture`, "
         "`square_size`, `tile`, `block_shift`, `locked`, or `extra` instead"},
        {"SpawnPoint(Radius: 1)",
         "Unexpected field named `Radius` in `SpawnPoint`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `def`, `radius`, `sphere_weight`, `indoor_weight`, "
         "`outdoor_weight`, `lock_count`, `homing_count`, `locked`, or `extra` instead"},
        {"Prop(Shape: \"a.dts\")",
         "Unexpected field named `Shape` in `Prop`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `shape`, `tree_lighting`, `light_boost`, or `extra` "
         "instead"},
        {"PowerUp(Name: \"PupHeal\")",
         "Unexpected field named `Name` in `PowerUp`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `def`, `light_boost`, or `extra` instead"},
        {"Volcano(radius: 1)",
         "Unexpected field named `radius` in `Volcano`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `def`, `light_boost`, or `extra` instead"},
        {"Flag(light_boost: 0)",
         "Unexpected field named `light_boost` in `Flag`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `def`, or `extra` instead"},
        {"Flag(locked: \"false\")",
         "Unexpected field named `locked` in `Flag`, expected one of `name`, `parent`, "
         "`position`, `rotation`, `scale`, `def`, or `extra` instead"},
        {"Terrain(\"square_size\": 8)", "Expected identifier"},
        // A key counts once read, whatever its value: a first None too.
        {"Terrain(tile: None, tile: 0)", "Unexpected duplicate field named `tile` in `Terrain`"},
        {"Volcano(def: None, def: \"VolcanoDB\")",
         "Unexpected duplicate field named `def` in `Volcano`"},
        {"Prop(name: \"a\", name: \"a\")", "Unexpected duplicate field named `name` in `Prop`"},
        {"Group(music_track: None, music_track: \"Lush\")",
         "Unexpected duplicate field named `music_track` in `Group`"},
        {"Sky(fog_color: None, fog_color (1, 1, 1, 1))",
         "Unexpected duplicate field named `fog_color` in `Sky`"},
        {"Info(Info(name: \"a\"))",
         "Unexpected field named `Info` in `Info`, expected one of `name`, `parent`, "
         "`display_name`, `desc0`, `desc1`, `desc2`, `gravity`, or `extra` instead"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(refusal(in_mission(c.object)), c.message);
    }
}

TEST(MissionObjectEntry, RefusesValuesOfTheWrongForm) {
    struct Case {
        const char* object;
        const char* message;
    };
    // A tuple that is too short is reported with its count, while one that is too long fails at
    // the closing parenthesis, because reading stops after the last expected element. The
    // parentheses of `Some` serve as the tuple's own, so in `Some((1, 2, 3))` the inner pair is
    // taken as the first number and refused. A number's text runs up to the comma, so a comment
    // before the comma becomes part of it.
    const Case kCases[] = {
        {"Prop(name: None)", "Expected string"},
        {"Group(name: 1)", "Expected string"},
        {"MissionArea(locked: false)", "Expected string"},
        {"Sky(locked: true)", "Expected string"},
        {"SpawnPoint(locked: 1)", "Expected string"},
        {"PowerUp(def: PupHeal)", "Expected string"},
        {"Group(music_track: 5)", "Expected string"},
        {"Info(display_name: \"unclosed)", "Expected end of string"},
        {"Terrain(position: (1, 2))", "Expected an array of length 3 but found 2 elements instead"},
        {"Sun(position: ())", "Expected an array of length 3 but found zero elements instead"},
        {"Terrain(rotation: (1, 0, 0))",
         "Expected an array of length 4 but found 3 elements instead"},
        {"MissionArea(area: (-128, -128, 256))",
         "Expected an array of length 4 but found 3 elements instead"},
        {"Terrain(position: (1, 2, 3, 4))", "Expected closing `)`"},
        {"MissionArea(area: (1, 2, 3, 4, 5))", "Expected closing `)`"},
        {"Prop(position: [1, 2, 3])", "Expected opening `(`"},
        {"Sun(direction: 1)", "Expected opening `(`"},
        {"Terrain(position: Some((1, 2, 3)))", "not a number: (1, 2, 3)"},
        {"MissionArea(area: Some((-128, -128, 256, 256)))", "not a number: (-128, -128, 256, 256)"},
        {"MissionArea(flight_ceiling: \"200\")", "not a number: \"200\""},
        {"Terrain(square_size: \"8\")", "not a number: \"8\""},
        {"Prop(tree_lighting: true)", "not a number: true"},
        {"Prop(position: (+1, 0, 0))", "not a number: +1"},
        {"Prop(position: (1., 0, 0))", "not a number: 1."},
        {"Prop(position: (.5, 0, 0))", "not a number: .5"},
        {"Prop(position: (01, 0, 0))", "not a number: 01"},
        {"Info(gravity: 00.45)", "not a number: 00.45"},
        {"PowerUp(light_boost: 2 /* boost */, def: \"a\")", "not a number: 2 /* boost */"},
        {"Prop(extra: None)", "Expected opening `[`"},
        {"Group(children: None)", "Expected opening `[`"},
        {"Group(children: (Prop()))", "Expected opening `[`"},
        {"Prop(extra: [(\"practice\")])",
         "Expected a tuple of size 2 but found one element instead"},
        {"Prop(extra: [(\"a\", \"b\", \"c\")])", "Expected closing `)`"},
        {"Prop(extra: [(\"a\", 1)])", "Expected string"},
        {"Prop(shape: Some(\"a\", \"b\"))", "Expected closing `)`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(refusal(in_mission(c.object)), c.message);
    }
}

TEST(MissionObjectEntry, EquivalentSpellingsReadTheSame) {
    // An optional value may be bare, wrapped in Some, or None, which is the same as leaving the
    // key out. A comment after the comma is skipped, unlike one between a number and its comma.
    // Writing out a default, such as an empty list or `def: false`, gives the same record as
    // omitting it.
    const std::pair<const char*, const char*> kCases[] = {
        {"Terrain(position: Some(1, 2, 3))", "Terrain(position: (1, 2, 3))"},
        {"Terrain(position: ( -1024 , -1024, 0 ))", "Terrain(position: (-1024, -1024, 0))"},
        {"Terrain(position: (1, 2, 3,))", "Terrain(position: (1, 2, 3))"},
        {"Terrain(position: None)", "Terrain()"},
        {"Terrain(square_size: Some(8))", "Terrain(square_size: 8)"},
        {"MissionArea(area: Some(-128, -128, 256, 256))",
         "MissionArea(area: (-128, -128, 256, 256))"},
        {"MissionArea(area: None)", "MissionArea()"},
        {"Volcano(def: Some(\"VolcanoDB\"))", "Volcano(def: \"VolcanoDB\")"},
        {"Volcano(def: None)", "Volcano()"},
        {"Group(music_track: Some(\"Lush\"))", "Group(music_track: \"Lush\")"},
        {"Group(children: [])", "Group()"},
        {"Prop(extra: [])", "Prop()"},
        {"Sun(parent: None)", "Sun()"},
        {"Prop(shape: \"a.dts\",)", "Prop(shape: \"a.dts\")"},
        {"Prop(shape: \"a.dts\" , )", "Prop(shape: \"a.dts\")"},
        {"PowerUp(light_boost: 2, /* boost */ def: \"a\")", "PowerUp(light_boost: 2, def: \"a\")"},
        {"SpawnPoint(locked: Some(\"true\"))", "SpawnPoint(locked: \"true\")"},
        {"Info(gravity: Some(0.45))", "Info(gravity: 0.45)"},
        {"Info(extra: [(\"k\", \"v\")], gravity: 0.45, name: \"a\")",
         "Info(name: \"a\", gravity: 0.45, extra: [(\"k\", \"v\")])"},
        {"Other(class: \"Wisp\", fields: [], def: false, name: \"\")", "Other(class: \"Wisp\")"},
    };
    for (const auto& [a, b] : kCases) {
        SCOPED_TRACE(a);
        // Two refused texts would both give none and compare equal, but read_object has then
        // already recorded a failure for each.
        EXPECT_EQ(read_object(a), read_object(b));
    }
}

TEST(MissionObjectEntry, KeepsValuesExactlyAsWritten) {
    Terrain terrain;
    // Trailing zeros, a negative zero and an exponent: the three numbers would change if they were
    // read as floating-point values and written again.
    terrain.position = triple("1.50", "-0", "2e-3");
    terrain.detail_texture = "";
    terrain.square_size = num("8.0");
    terrain.locked = "false";
    EXPECT_EQ(read_object("Terrain(position: (1.50, -0, 2e-3), detail_texture: \"\", "
                          "square_size: 8.0, locked: \"false\")"),
              std::optional<MissionObject>(terrain));
    // A present empty text is not an absent one, and 8.0 is not 8.
    EXPECT_NE(read_object("Terrain(detail_texture: \"\")"), read_object("Terrain()"));
    EXPECT_NE(read_object("Terrain(square_size: 8.0)"), read_object("Terrain(square_size: 8)"));

    Prop prop;
    // Pairs are kept in order and a repeated key is not merged.
    prop.extra = {{"a", "1"}, {"a", "2"}, {"practice", "1"}};
    EXPECT_EQ(read_object("Prop(extra: [(\"a\", \"1\"), (\"a\", \"2\"), (\"practice\", \"1\")])"),
              std::optional<MissionObject>(prop));
}

TEST(MissionObjectEntry, GroupsKeepTheirChildrenInOrder) {
    Info info;
    info.name = "MissionInfo";
    Group drops;
    drops.name = "PlayerDropPoints";
    Group top;
    top.name = "MissionGroup";
    top.music_track = "Lush";
    // The two equal groups must both stay, with the empty Prop between them: children are neither
    // merged nor sorted.
    top.children = {info, drops, Prop{}, drops};
    EXPECT_EQ(read_object("Group(name: \"MissionGroup\", music_track: \"Lush\", children: "
                          "[Info(name: \"MissionInfo\"), Group(name: \"PlayerDropPoints\"), "
                          "Prop(), Group(name: \"PlayerDropPoints\"),])"),
              std::optional<MissionObject>(top));
}

// Each group in a group costs six levels of the budget of 320: its parent's
// `children` value, the list, the element, the union, the variant and the
// record. The mission record takes the first level.
std::string group_chain(std::size_t depth) {
    std::string text;
    // Starts at 1 because the innermost group is added after the loop. A depth of 3 opens two
    // groups, adds `Group()` and closes two; a depth of 1 gives `Group()` alone.
    for (std::size_t i = 1; i < depth; ++i) {
        text += "Group(children: [";
    }
    text += "Group()";
    // Must run as often as the loop that opens the groups, or the text would be refused for its
    // brackets and not for its depth.
    for (std::size_t i = 1; i < depth; ++i) {
        text += "])";
    }
    return text;
}

TEST(MissionFile, NestsGroupsAsDeepAsTheBudgetAllows) {
    constexpr std::string_view kLimit = "Exceeded recursion limit";
    // 53 groups are 52 nestings, and 52 times 6 is 312 levels, which fits. One more group makes
    // 318 and leaves two levels of the 320, too few for the mission record and the outermost
    // group.
    ASSERT_TRUE(parse_mission(in_mission(group_chain(53))).ok());
    EXPECT_TRUE(refusal(in_mission(group_chain(54))).starts_with(kLimit));

    // A block's objects stand four levels deeper than the mission's own.
    const auto in_block = [](std::size_t depth) {
        // The mission's own list stays empty, so the chain in the block is the one thing that uses
        // up the budget.
        return "(objects: [], conditional: [(unless: (\"$a\", \"1\"), add_to: \"G\", objects: [" +
               group_chain(depth) + "])])";
    };
    // The four extra levels are fewer than one nesting costs, but they still lower the limit by
    // one group: 53 groups here need 316 levels before the mission record and the outermost group
    // are counted.
    ASSERT_TRUE(parse_mission(in_block(52)).ok());
    EXPECT_TRUE(refusal(in_block(53)).starts_with(kLimit));
}

// --- Conditional blocks ------------------------------------------------------

TEST(ConditionalBlock, ReadsWithOrWithoutItsName) {
    Conditional block;
    // A pair of variable name and value, both kept as text; reading does not evaluate it.
    block.unless = {"$Game::practice", "1"};
    block.add_to = "MissionGroup";
    Group group;
    group.name = "PracticeBall";
    group.children = {Info{}};
    block.objects = {group};
    Conditional second;
    // An empty value is accepted, and so are an empty `add_to` and an empty list. The keys must
    // still be written, as the first text below does for this block.
    second.unless = {"$x", ""};
    Mission expected;
    expected.conditional = {block, second};

    // The second text gives the blocks their name, changes the order of the keys and adds trailing
    // commas, one of them inside the `unless` pair. Both texts must give the same mission.
    const char* const kTexts[] = {
        "(objects: [], conditional: [(unless: (\"$Game::practice\", \"1\"), add_to: "
        "\"MissionGroup\", objects: [Group(name: \"PracticeBall\", children: [Info()])]), "
        "(unless: (\"$x\", \"\"), add_to: \"\", objects: [])])",
        "(objects: [], conditional: [Conditional(objects: [Group(name: \"PracticeBall\", "
        "children: [Info()])], add_to: \"MissionGroup\", unless: (\"$Game::practice\", \"1\",),), "
        "Conditional (add_to: \"\", unless: (\"$x\", \"\"), objects: [],),])",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        Result<Mission> mission = parse_mission(text);
        ASSERT_TRUE(mission.ok()) << mission.error();
        EXPECT_EQ(*mission, expected);
    }
}

TEST(ConditionalBlock, RefusesBlocksWithoutTheirThreeFields) {
    struct Case {
        const char* block;
        const char* message;
    };
    // All three keys are required, and the first one absent in declaration order is named, so `()`
    // reports `unless`. An unknown key is reported as soon as it is read, before the absent ones,
    // as `Unless` shows. The pair needs round parentheses and two strings, and a block's name, if
    // written, must be `Conditional`.
    const Case kCases[] = {
        {"()", "Unexpected missing field named `unless` in `Conditional`"},
        {"(unless: (\"$a\", \"1\"), add_to: \"G\")",
         "Unexpected missing field named `objects` in `Conditional`"},
        {"(unless: (\"$a\", \"1\"), objects: [])",
         "Unexpected missing field named `add_to` in `Conditional`"},
        {"Cond(unless: (\"$a\", \"1\"), add_to: \"G\", objects: [])",
         "Expected struct `Conditional` but found `Cond`"},
        {"[]", "Expected opening `(` for struct `Conditional`"},
        {"(unless: (\"$a\"), add_to: \"G\", objects: [])",
         "Expected a tuple of size 2 but found one element instead"},
        {"(unless: (\"$a\", \"1\", \"2\"), add_to: \"G\", objects: [])", "Expected closing `)`"},
        {"(unless: \"$a\", add_to: \"G\", objects: [])", "Expected opening `(`"},
        {"(unless: [\"$a\", \"1\"], add_to: \"G\", objects: [])", "Expected opening `(`"},
        {"(unless: (\"$a\", 1), add_to: \"G\", objects: [])", "Expected string"},
        {"(unless: (\"$a\", \"1\"), add_to: 1, objects: [])", "Expected string"},
        {"(unless: (\"$a\", \"1\"), add_to: None, objects: [])", "Expected string"},
        {"(unless: (\"$a\", \"1\"), add_to: \"G\", objects: None)", "Expected opening `[`"},
        {"(unless: (\"$a\", \"1\"), unless: (\"$a\", \"1\"), add_to: \"G\", objects: [])",
         "Unexpected duplicate field named `unless` in `Conditional`"},
        {"(Unless: (\"$a\", \"1\"))",
         "Unexpected field named `Unless` in `Conditional`, expected one of `unless`, `add_to`, "
         "or `objects` instead"},
        {"(unless: (\"$a\", \"1\"), add_to: \"G\", objects: [Sun(def: \"x\")])",
         "Unexpected field named `def` in `Sun`, expected one of `name`, `parent`, `position`, "
         "`rotation`, `scale`, `direction`, `color`, `ambient`, `locked`, or `extra` instead"},
        {"(unless: (\"$a\", \"1\"), add_to: \"G\", objects: []) ()", "Expected comma"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.block);
        // The object list is empty, so the error can come from the block alone.
        EXPECT_EQ(refusal("(objects: [], conditional: [" + std::string(c.block) + "])"), c.message);
    }
}

// --- A mission as the built-in files write it ---------------------------------

constexpr std::string_view kBuiltinStyleMission = R"(// Mission KR9_9, Korvel's own map: generated.
// A small map with one of each object.
#![enable(implicit_some)]
#![enable(unwrap_variant_newtypes)]
(
  defs: [
    BoostDef(name: "LeapBoost", parent: "Boost1", kind: "overridedir", velocity1: 40),
  ],
  objects: [
    Group(
      name: "MissionGroup",
      music_track: "Lunar",
      children: [
        Info(
          name: "MissionInfo",
          display_name: "Lunar Lobe",
          desc0: "Two teams, one crater.",
          gravity: 0.450,
        ),
        MissionArea(
          name: "MissionArea",
          area: (-128, -128, 256, 256),
          flight_ceiling: 200,
          flight_ceiling_range: 0,
          floor: 95,
          locked: "false",
        ),
        Sky(
          name: "Sky",
          position: (0, 0, 0),
          material_list: "sky/sky_day.dml",
          visible_distance: 1000,
          sky_solid_color: (0.547000, 0.641000, 0.789000, 0.000000),
          fog_volume3: (40, 1, 95),
          fog_volume_color1: (128, 128, 128, 0),
          cloud_speed1: 0.0001,
          sky_sprites: "sky/moon_earth.png 20 14 5; sky/moon_sun.png 225 15 4",
          locked: "true",
        ),
        Sun(
          position: (0, 0, 0),
          rotation: (1, 0, 0, 0),
          scale: (1, 1, 1),
          direction: (0.57735, 0.57735, -0.57735),
          color: (0.988000, 0.985000, 0.980000, 1.000000),
          ambient: (0.500000, 0.500000, 0.500000, 1.000000),
        ),
        Terrain(
          name: "Terrain",
          position: (-1024, -1024, 0),
          rotation: (1, 0, 0, 0),
          scale: (1, 1, 1),
          terrain_file: "missions/kr1_5.ter",
          detail_texture: "terrain/detail/detail1.png",
          macro_texture: "missions/kr1_5_macro.png",
          square_size: 8,
          tile: 0,
          block_shift: 7,
        ),
        Group(
          name: "PlayerDropPoints",
          children: [
            Group(
              name: "GreenPlayerDropPoints",
              children: [
                SpawnPoint(
                  position: (-119.5267, -58.8583, 115.0185),
                  rotation: (0, 0, -1, -63.7831),
                  scale: (1, 1, 1),
                  def: "SpawnSphereMarker",
                  radius: 1,
                  sphere_weight: 100,
                  indoor_weight: 100,
                  outdoor_weight: 100,
                  lock_count: 0,
                  homing_count: 0,
                ),
              ],
            ),
          ],
        ),
        Boost(
          name: "LeapWest",
          position: (-97.9939, 60.2308, 117.802),
          rotation: (-0.0153, 0.0409, -0.999, -180),
          scale: (1, 1, 1),
          def: "LeapBoost",
          light_boost: 0,
        ),
        Prop(
          position: (-75, -75, 100),
          rotation: (0, 0, -1, -40),
          scale: (1, 1, 1),
          shape: "models/props/green/treegreen02.dts",
          tree_lighting: 1,
          light_boost: 0,
        ),
        Flag(
          name: "Ball",
          position: (0, 0, 101),
          def: "PracticeBallData",
        ),
        Other(class: "Wisp", fields: [("position", "96 7 105.5938"), ("size", "1"), ("kind", "ember")]),
        Group(
          name: "PracticeBall",
          children: [
            Info(
              name: "PracticeBallStart",
              extra: [("position", "0 0 101"), ("rotation", "1 0 0 0")],
            ),
          ],
        ),
      ],
    ),
  ],
)
)";

// The same mission as kBuiltinStyleMission, built by hand; a change to one needs the same change
// in the other. Groups are filled from the inside out, because putting a record into a `children`
// list copies it and later changes would not reach the copy.
Mission builtin_style_mission() {
    Mission m;
    BoostDef boost_def;
    boost_def.name = "LeapBoost";
    boost_def.parent = "Boost1";
    boost_def.kind = "overridedir";
    boost_def.velocity1 = num("40");
    m.defs = {boost_def};

    Info info;
    info.name = "MissionInfo";
    info.display_name = "Lunar Lobe";
    info.desc0 = "Two teams, one crater.";
    // The trailing zero belongs to the expected value: "0.45" would not compare equal.
    info.gravity = num("0.450");

    MissionArea area;
    area.name = "MissionArea";
    area.area = quad("-128", "-128", "256", "256");
    area.flight_ceiling = num("200");
    area.flight_ceiling_range = num("0");
    area.floor = num("95");
    area.locked = "false";

    Sky sky;
    sky.name = "Sky";
    sky.position = triple("0", "0", "0");
    sky.material_list = "sky/sky_day.dml";
    sky.visible_distance = num("1000");
    sky.sky_solid_color = quad("0.547000", "0.641000", "0.789000", "0.000000");
    sky.fog_volume3 = triple("40", "1", "95");
    sky.fog_volume_color1 = quad("128", "128", "128", "0");
    sky.cloud_speed1 = num("0.0001");
    // One text with blanks and a semicolon inside; the reader does not split it.
    sky.sky_sprites = "sky/moon_earth.png 20 14 5; sky/moon_sun.png 225 15 4";
    sky.locked = "true";

    // The text gives the sun no name, so the name stays empty here. The same goes for the spawn
    // point, the prop and the Wisp.
    Sun sun;
    sun.position = triple("0", "0", "0");
    sun.rotation = quad("1", "0", "0", "0");
    sun.scale = triple("1", "1", "1");
    sun.direction = triple("0.57735", "0.57735", "-0.57735");
    sun.color = quad("0.988000", "0.985000", "0.980000", "1.000000");
    sun.ambient = quad("0.500000", "0.500000", "0.500000", "1.000000");

    Terrain terrain;
    terrain.name = "Terrain";
    terrain.position = triple("-1024", "-1024", "0");
    terrain.rotation = quad("1", "0", "0", "0");
    terrain.scale = triple("1", "1", "1");
    terrain.terrain_file = "missions/kr1_5.ter";
    terrain.detail_texture = "terrain/detail/detail1.png";
    terrain.macro_texture = "missions/kr1_5_macro.png";
    terrain.square_size = num("8");
    terrain.tile = num("0");
    terrain.block_shift = num("7");

    SpawnPoint spawn;
    spawn.position = triple("-119.5267", "-58.8583", "115.0185");
    spawn.rotation = quad("0", "0", "-1", "-63.7831");
    spawn.scale = triple("1", "1", "1");
    spawn.def = "SpawnSphereMarker";
    spawn.radius = num("1");
    spawn.sphere_weight = num("100");
    spawn.indoor_weight = num("100");
    spawn.outdoor_weight = num("100");
    spawn.lock_count = num("0");
    spawn.homing_count = num("0");
    Group green;
    green.name = "GreenPlayerDropPoints";
    green.children = {spawn};
    Group drops;
    drops.name = "PlayerDropPoints";
    // The spawn point lies two groups below `drops`, and `green` already has to hold it when it is
    // copied in here.
    drops.children = {green};

    Boost boost;
    boost.name = "LeapWest";
    boost.position = triple("-97.9939", "60.2308", "117.802");
    boost.rotation = quad("-0.0153", "0.0409", "-0.999", "-180");
    boost.scale = triple("1", "1", "1");
    boost.def = "LeapBoost";
    boost.light_boost = num("0");

    Prop prop;
    prop.position = triple("-75", "-75", "100");
    prop.rotation = quad("0", "0", "-1", "-40");
    prop.scale = triple("1", "1", "1");
    prop.shape = "models/props/green/treegreen02.dts";
    prop.tree_lighting = num("1");
    prop.light_boost = num("0");

    Flag flag;
    flag.name = "Ball";
    flag.position = triple("0", "0", "101");
    flag.def = "PracticeBallData";

    Generic wisp;
    wisp.class_name = "Wisp";
    // A catch-all record keeps its position as one text with blanks, where a typed record would
    // hold three numbers.
    wisp.fields = {{"position", "96 7 105.5938"}, {"size", "1"}, {"kind", "ember"}};

    Info start;
    start.name = "PracticeBallStart";
    // Info has no fields for a position or a rotation, so the text gives them as pairs in `extra`.
    start.extra = {{"position", "0 0 101"}, {"rotation", "1 0 0 0"}};
    Group ball;
    ball.name = "PracticeBall";
    ball.children = {start};

    Group top;
    top.name = "MissionGroup";
    top.music_track = "Lunar";
    // In the order of the text, since the order of children counts when groups are compared.
    top.children = {info, area, sky, sun, terrain, drops, boost, prop, flag, wisp, ball};
    m.objects = {top};
    return m;
}

// Puts a carriage return before each line feed. The input must have bare line feeds, as one that
// already has CR LF would get a second carriage return.
std::string with_crlf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

TEST(MissionFile, ReadsABuiltinStyleMissionExactlyWithEitherLineEnd) {
    const Mission expected = builtin_style_mission();
    // Both variants must give equal records, so a carriage return may count as blank space between
    // tokens but must not end up in a value.
    for (const std::string& text :
         {std::string(kBuiltinStyleMission), with_crlf(kBuiltinStyleMission)}) {
        Result<Mission> mission = parse_mission(text);
        ASSERT_TRUE(mission.ok()) << mission.error();
        EXPECT_EQ(*mission, expected);
    }
}

TEST(MissionObjectEntry, PlacedObjectsShareOneBodyButKeepTheirKind) {
    // The text after the tag, the same for the three kinds; each tag is put in front of it below.
    constexpr std::string_view kBody =
        R"((name: "LeapWest", position: (-97.9939, 60.2308, 117.802),
            rotation: (-0.0153, 0.0409, -0.999, -180), scale: (1, 1, 1), def: "LeapBoost",
            light_boost: 0))";
    PlacedObject fields;
    fields.name = "LeapWest";
    fields.position = triple("-97.9939", "60.2308", "117.802");
    fields.rotation = quad("-0.0153", "0.0409", "-0.999", "-180");
    fields.scale = triple("1", "1", "1");
    fields.def = "LeapBoost";
    fields.light_boost = num("0");

    PowerUp power_up;
    // Assigns the shared base part alone, so the record keeps its own type while the fields are
    // filled once for all three kinds.
    static_cast<PlacedObject&>(power_up) = fields;
    Boost boost;
    static_cast<PlacedObject&>(boost) = fields;
    Volcano volcano;
    static_cast<PlacedObject&>(volcano) = fields;
    // Variants compare equal only if they hold the same alternative, so a reader that mixed up two
    // kinds would fail here even though their fields agree.
    EXPECT_EQ(read_object("PowerUp" + std::string(kBody)), std::optional<MissionObject>(power_up));
    EXPECT_EQ(read_object("Boost" + std::string(kBody)), std::optional<MissionObject>(boost));
    EXPECT_EQ(read_object("Volcano" + std::string(kBody)), std::optional<MissionObject>(volcano));
}

// --- Entry points --------------------------------------------------------------

TEST(MissionReaderEntries, MatchersGiveDeclarationIndices) {
    // Indices count from 0 in declaration order, the order in which the key errors list the names.
    // For a group that is name 0, music_track 1, extra 2, children 3. Adding a key in the middle
    // moves the indices behind it.
    EXPECT_EQ(*match_group_field("children"), 3u);
    EXPECT_EQ(*match_sky_field("cloud_speed3"), 26u);
    EXPECT_EQ(*match_spawn_point_field("radius"), 6u);
    EXPECT_EQ(*match_placed_object_field("extra"), 7u);
    EXPECT_EQ(*match_flag_field("def"), 5u);
    EXPECT_EQ(*match_mission_field("conditional"), 2u);
    EXPECT_EQ(*match_conditional_field("add_to"), 1u);
    // The tag's index is also the index of the alternative in the variant, and `Other` is the last
    // of 13.
    EXPECT_EQ(*match_mission_object_variant("Other"), 12u);
    EXPECT_EQ(*match_mission_object_variant("Flag"), 11u);

    // Without a record or union name yet: the reader that calls adds it.
    auto field = match_terrain_field("Tile");
    ASSERT_FALSE(field.ok());
    // Compared with the messages in the tables above, the part "in `Terrain`" is absent.
    EXPECT_EQ(field.error().message(),
              "Unexpected field named `Tile`, expected one of `name`, `parent`, `position`, "
              "`rotation`, `scale`, `terrain_file`, `detail_texture`, `macro_texture`, "
              "`square_size`, `tile`, `block_shift`, `locked`, or `extra` instead");
    auto tag = match_mission_object_variant("PROP");
    ASSERT_FALSE(tag.ok());
    EXPECT_EQ(tag.error().message(),
              "Unexpected variant named `PROP`, " + std::string(kObjectTags));
}

TEST(MissionReaderEntries, KeyReadersReadOneName) {
    ron::Reader keys(" conditional", mission_reader_options());
    // The blank before the name is skipped. The text ends after the name, so the key reader does
    // not ask for a colon.
    EXPECT_EQ(*read_mission_key(keys), 2u);
    ron::Reader block_keys("objects", mission_reader_options());
    EXPECT_EQ(*read_conditional_key(block_keys), 2u);
    ron::Reader unknown("object", mission_reader_options());
    auto key = read_mission_key(unknown);
    ASSERT_FALSE(key.ok());
    // A name that is merely the start of a known key does not match. It has six letters, so the
    // span runs from column 1 to column 7.
    EXPECT_EQ(key.error().to_string(),
              "1:1-1:7: Unexpected field named `object`, expected one of `defs`, `objects`, or "
              "`conditional` instead");
}

TEST(MissionReaderEntries, ElementReadersFollowTheCommaRule) {
    ron::Reader r("Prop(), Sun() ]", mission_reader_options());
    // One state belongs to one list and is passed to each call in turn; another list needs a fresh
    // state.
    ListElementState state;
    auto first = read_mission_object_list_element(r, state);
    ASSERT_TRUE(first.ok() && first->has_value());
    EXPECT_EQ(**first, MissionObject{Prop{}});
    auto second = read_mission_object_list_element(r, state);
    ASSERT_TRUE(second.ok() && second->has_value());
    EXPECT_EQ(**second, MissionObject{Sun{}});
    auto end = read_mission_object_list_element(r, state);
    ASSERT_TRUE(end.ok());
    // The end of the list is a successful result without a value, so callers have to check for an
    // error first and for the end second.
    EXPECT_FALSE(end->has_value());
    // The closing bracket is seen but not consumed; it is left for the caller that opened the
    // list.
    EXPECT_EQ(r.peek(), ']');

    ron::Reader missing_comma("Prop() Sun()]", mission_reader_options());
    ListElementState list;
    // The first element reads well even though no comma follows it. The error appears when the
    // next element is asked for, because a last element needs no comma.
    ASSERT_TRUE(read_mission_object_list_element(missing_comma, list).ok());
    auto refused = read_mission_object_list_element(missing_comma, list);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "Expected comma");

    {
        // A comma after the last element, followed by a line break, must lead to the end of the
        // list and not to a search for another tag.
        ron::Reader reader("Prop(), Info(name: \"i\"),\n ]", mission_reader_options());
        ListElementState state;
        auto first = read_mission_object_list_element(reader, state);
        ASSERT_TRUE(first.ok() && first->has_value());
        EXPECT_EQ((*first)->index(), 7u);
        auto second = read_mission_object_list_element(reader, state);
        ASSERT_TRUE(second.ok() && second->has_value());
        EXPECT_EQ((*second)->index(), 1u);
        auto end = read_mission_object_list_element(reader, state);
        ASSERT_TRUE(end.ok());
        EXPECT_FALSE(end->has_value());
        // The blank space before the bracket has been used up, so what remains starts with the
        // bracket itself.
        EXPECT_EQ(reader.rest(), "]");
    }
    {
        ron::Reader reader("Prop() Info()]", mission_reader_options());
        ListElementState state;
        ASSERT_TRUE(read_mission_object_list_element(reader, state).ok());
        auto second = read_mission_object_list_element(reader, state);
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error().message(), "Expected comma");
    }
    {
        ron::Reader reader(R"t((unless: ("a", "b"), add_to: "G", objects: []) ])t",
                           mission_reader_options());
        ListElementState state;
        auto block = read_conditional_list_element(reader, state);
        ASSERT_TRUE(block.ok() && block->has_value());
        // Conditional blocks follow the same protocol as objects, and the block is read here
        // without its name.
        EXPECT_EQ((*block)->add_to, "G");
        auto end = read_conditional_list_element(reader, state);
        ASSERT_TRUE(end.ok());
        EXPECT_FALSE(end->has_value());
    }
    {
        ron::Reader reader(R"t(BoostDef(name: "b"), Other(class: "c")])t",
                           mission_reader_options());
        ListElementState state;
        auto boost = read_mission_def(reader, state);
        ASSERT_TRUE(boost.ok() && boost->has_value());
        // Index 10 is BoostDef and 18 is `Other`, counted from 0 in the list of 19 definition
        // tags.
        EXPECT_EQ((*boost)->index(), 10u);
        auto other = read_mission_def(reader, state);
        ASSERT_TRUE(other.ok() && other->has_value());
        EXPECT_EQ((*other)->index(), 18u);
        auto end = read_mission_def(reader, state);
        ASSERT_TRUE(end.ok());
        EXPECT_FALSE(end->has_value());
    }
}

TEST(MissionReaderEntries, RecordReadersReadTheirOwnHeadUnlessATagTookIt) {
    // Without a hint the record reader expects the whole form: the name, the parenthesis and then
    // the fields.
    ron::Reader own("Prop(shape: \"a.dts\")", mission_reader_options());
    Prop prop;
    prop.shape = "a.dts";
    EXPECT_EQ(*read_prop_struct(own), prop);

    ron::Reader fields("shape: \"a.dts\")", mission_reader_options());
    // Tells the reader that the tag and its opening parenthesis have already been taken, so the
    // next thing in the text is the first key.
    fields.set_newtype_variant(true);
    EXPECT_EQ(*read_prop_struct(fields), prop);
    // The closing parenthesis is not consumed in this mode; it belongs to whoever took the opening
    // one.
    EXPECT_EQ(fields.peek(), ')');

    ron::Reader variant("Sun(name: \"Sun\")", mission_reader_options());
    // A third way in: here the tag alone has been read, and the variant reader takes both
    // parentheses itself, which is why the text is at its end afterwards.
    ASSERT_EQ(*variant.read_identifier(), "Sun");
    Sun sun;
    sun.name = "Sun";
    EXPECT_EQ(*read_sun_object_variant(variant), sun);
    EXPECT_TRUE(variant.at_end());
}

// --- Files -------------------------------------------------------------------

class MissionFileOnDisk : public kr::test::TempDirTest {
protected:
    // Activates an index without mods, so that files replaced by one test are not looked up by the
    // next. This runs before the base class's TearDown because it still uses `dir_`.
    void TearDown() override {
        activate_mods(ModIndex{dir_ / "assets", {}, {}});
        TempDirTest::TearDown();
    }

    std::filesystem::path write_mission(const std::filesystem::path& path,
                                        const std::string& text) {
        // The directories have to exist before the file can be written. The path is returned so
        // that a caller can write a file and keep its path in one step.
        std::filesystem::create_directories(path.parent_path());
        write(path, text);
        return path;
    }
};

TEST_F(MissionFileOnDisk, ReadsTheFileAndNamesItsPathOnFailure) {
    const auto good =
        write_mission(dir_ / "assets" / "missions" / "good.ron", with_crlf(kBuiltinStyleMission));
    Result<Mission> mission = load_mission_by_path(good);
    ASSERT_TRUE(mission.ok()) << mission.error();
    EXPECT_EQ(*mission, builtin_style_mission());

    // The record is 13 characters long, so reading stops at column 14 of the first line, and the
    // stray x stands at 2:1. The expected span covers the line break between them.
    const auto bad = write_mission(dir_ / "assets" / "missions" / "bad.ron", "(objects: [])\nx");
    Result<Mission> refused = load_mission_by_path(bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), bad.string() + ": 1:14-2:1: Non-whitespace trailing characters");

    const auto missing = dir_ / "assets" / "missions" / "missing.ron";
    Result<Mission> absent = load_mission_by_path(missing);
    ASSERT_FALSE(absent.ok());
    // The reason comes after the path and may differ between systems, so the test checks the path
    // and that more text follows the colon and the blank.
    EXPECT_TRUE(absent.error().starts_with(missing.string() + ": ")) << absent.error();
    EXPECT_GT(absent.error().size(), missing.string().size() + 2);

    // The byte E9 begins a sequence of three bytes in UTF-8, but a quote follows it, so the file
    // is not valid UTF-8.
    const auto latin1 = write_mission(dir_ / "assets" / "missions" / "latin1.ron",
                                      "(objects: [Info(name: \"\xe9\")])");
    Result<Mission> not_utf8 = load_mission_by_path(latin1);
    ASSERT_FALSE(not_utf8.ok());
    // This error has a path but no line and column, unlike the refusal of a text that could be
    // parsed.
    EXPECT_EQ(not_utf8.error(), latin1.string() + ": stream did not contain valid UTF-8");
}

TEST_F(MissionFileOnDisk, AModsCopyWinsAndIsTheOneNamed) {
    const auto root = dir_ / "assets";
    const auto mod = dir_ / "mods" / "a";
    // The original has no objects and the mod's copy has one, so the result shows which file was
    // read.
    const auto original = write_mission(root / "missions" / "m.ron", "(objects: [])");
    const auto replaced = write_mission(mod / "missions" / "M.ron", in_mission("Sun()"));
    ModIndex index{root, {mod}, {}};
    // The key is the path below the root in lower case; the entry holds the name as it is on disk
    // and the full path of the file. The two files differ in letter case, `m.ron` and `M.ron`, so
    // the match does not depend on it.
    index.files["missions/m.ron"] = {"missions/M.ron", replaced};
    activate_mods(std::move(index));

    // The caller asks for the original path; the switch to the mod's copy happens inside the load.
    Result<Mission> mission = load_mission_by_path(original);
    ASSERT_TRUE(mission.ok()) << mission.error();
    EXPECT_EQ(mission->objects, std::vector<MissionObject>{MissionObject{Sun{}}});

    // The index stays as it is and just the content changes, so this also shows that the file is
    // read again on each load.
    write(replaced, "(objects: [Sun(])");
    Result<Mission> refused = load_mission_by_path(original);
    ASSERT_FALSE(refused.ok());
    // The path named is that of the file that was read, not the one asked for, so that a broken
    // mod can be found. The column is left open, as the check is about the path.
    EXPECT_TRUE(refused.error().starts_with(replaced.string() + ": 1:")) << refused.error();
}

}  // namespace
}  // namespace kr::assets
