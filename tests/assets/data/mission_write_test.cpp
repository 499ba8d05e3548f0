// The writer of converted mission files: the header and the record text byte
// for byte, what the conversion's rule leaves out, the nesting limit, and that
// the mission reader reads every written text back as the record it was.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_reader.h"
#include "assets/data/def_writer.h"
#include "assets/data/mission.h"
#include "assets/number_text.h"
#include "ron/writer.h"
#include "support/number_texts.h"

namespace kr::assets {
namespace {

using kr::test::num;
using kr::test::quad;
using kr::test::triple;

// These two lines follow the header comments, or open the text when there is no header, and come
// before the record. They end in CR LF like the record's inner lines, while header lines and the
// closing parenthesis end in a bare LF.
constexpr std::string_view kEnables =
    "#![enable(implicit_some)]\r\n"
    "#![enable(unwrap_variant_newtypes)]\r\n";

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
// returning void. A failed write is recorded and yields an empty string, so the caller's
// comparison fails too instead of reading a result that isn't there.
std::string write_ok(const Mission& mission, std::string_view header = {}) {
    auto text = write_mission_text(header, mission);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error());
    return text.ok() ? *text : std::string();
}

// The written text, which must read back as the same mission.
std::string write_and_read_back(const Mission& mission, std::string_view header = {}) {
    // The exact text that was written, header and enable lines included, goes to the reader, so
    // header comments must not disturb parsing either.
    const std::string text = write_ok(mission, header);
    auto back = parse_mission(text);
    EXPECT_TRUE(back.ok()) << (back.ok() ? "" : back.error()) << "\n" << text;
    // Without this guard a text the reader rejects would be dereferenced as a mission. The text is
    // still returned, so the caller's byte comparison runs as well.
    if (back.ok()) {
        EXPECT_EQ(*back, mission) << text;
    }
    return text;
}

// The header input mixes line ends: the CR before the first LF is dropped, the blank line becomes
// a bare "//" with no trailing space, and the final LF does not start a fourth comment line.
TEST(MissionWrite, HeaderLinesEndInLfAndTheRecordInCrLf) {
    // With nothing set, defs and conditional are left out entirely but objects is still written as
    // an empty list.
    const Mission empty;
    EXPECT_EQ(write_and_read_back(empty, "Converted from a.mis\r\n\nby the import\n"),
              "// Converted from a.mis\n"
              "//\n"
              "// by the import\n" +
                  std::string(kEnables) +
                  "(\r\n"
                  "  objects: [],\r\n"
                  ")\n");
    // No header, no comment line; a last line without a break is a line.
    EXPECT_EQ(write_ok(empty), std::string(kEnables) + "(\r\n  objects: [],\r\n)\n");
    EXPECT_EQ(write_ok(empty, "one"),
              "// one\n" + std::string(kEnables) + "(\r\n  objects: [],\r\n)\n");
}

// Shows which fields appear even when empty: class on an Other, and unless, add_to and objects on
// a conditional block. A definition or Prop with nothing set shrinks to its name and empty
// parentheses, so the definition's empty name is left out here.
TEST(MissionWrite, EmptyRecordsAndTheAlwaysWrittenFields) {
    Mission mission;
    mission.defs = {SoundDescDef{}};
    mission.objects = {Prop{}, Generic{}};
    mission.conditional = {Conditional{}};
    EXPECT_EQ(write_and_read_back(mission), std::string(kEnables) +
                                                "(\r\n"
                                                "  defs: [\r\n"
                                                "    SoundDescDef(),\r\n"
                                                "  ],\r\n"
                                                "  objects: [\r\n"
                                                "    Prop(),\r\n"
                                                "    Other(\r\n"
                                                "      class: \"\",\r\n"
                                                "    ),\r\n"
                                                "  ],\r\n"
                                                "  conditional: [\r\n"
                                                "    (\r\n"
                                                "      unless: (\"\", \"\"),\r\n"
                                                "      add_to: \"\",\r\n"
                                                "      objects: [],\r\n"
                                                "    ),\r\n"
                                                "  ],\r\n"
                                                ")\n");
}

TEST(MissionWrite, DefinitionsTakeTheConversionRule) {
    TankMiscDef misc;
    misc.name = "Misc";
    ProjectileDef projectile;
    projectile.spread_inner = num("0.5");
    // Number fields keep their source text, so the trailing zeros must come out unchanged; going
    // through a floating-point value would lose them. The value is also set after spread_inner but
    // expected before it.
    projectile.spread_jitter = num("0.547000");
    // A parent that is set but empty differs from one that is absent: this one is written as an
    // empty string, while misc, whose parent is never set, gets no parent line.
    projectile.parent = "";
    projectile.extra = {{"it's", "-128"}};
    Generic datablock;
    datablock.class_name = "WaterBlock";
    datablock.def = true;
    Mission mission;
    mission.defs = {misc, projectile, datablock};
    EXPECT_EQ(write_and_read_back(mission), std::string(kEnables) +
                                                "(\r\n"
                                                "  defs: [\r\n"
                                                "    TankMiscDef(\r\n"
                                                "      name: \"Misc\",\r\n"
                                                "    ),\r\n"
                                                "    ProjectileDef(\r\n"
                                                "      parent: \"\",\r\n"
                                                "      spread_jitter: 0.547000,\r\n"
                                                "      spread_inner: 0.5,\r\n"
                                                "      extra: [\r\n"
                                                "        (\"it\\'s\", \"-128\"),\r\n"
                                                "      ],\r\n"
                                                "    ),\r\n"
                                                "    Other(\r\n"
                                                "      class: \"WaterBlock\",\r\n"
                                                "      def: true,\r\n"
                                                "    ),\r\n"
                                                "  ],\r\n"
                                                "  objects: [],\r\n"
                                                ")\n");

    // The data files keep their own rule: an empty name is written there.
    auto file = write_def_list(std::vector<Def>{SoundDescDef{}});
    // ASSERT, since the next line dereferences the result. The fields sit at four spaces here and
    // at six in a mission, because a mission wraps its list in a record.
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_NE(file->find("SoundDescDef(\r\n    name: \"\",\r\n  ),"), std::string::npos) << *file;
}

TEST(MissionWrite, FieldOrderIsTheRecordsNotTheSources) {
    // A record read with spread_inner before spread_jitter still writes
    // spread_jitter first.
    auto defs = read_def_list("[ProjectileDef(name: \"P\", spread_inner: 2, spread_jitter: 1)]");
    // Reading the definition from text makes the source order real, which assigning struct members
    // could not do. The different values 2 and 1 make swapped fields visible.
    ASSERT_TRUE(defs.ok()) << defs.error().to_string();
    Mission mission;
    mission.defs = *defs;
    const std::string text = write_and_read_back(mission);
    EXPECT_NE(
        text.find("      name: \"P\",\r\n      spread_jitter: 1,\r\n      spread_inner: 2,\r\n"),
        std::string::npos)
        << text;
}

// Scale is assigned before position but written after rotation, so assignment order has no
// influence. A group's extra pairs come before its children, and each group moves its children
// four spaces further in.
TEST(MissionWrite, ObjectsWriteTheirPresentFieldsInDeclarationOrder) {
    Prop prop;
    prop.name = "Rock";
    prop.scale = triple("1.5", "1.5", "1.5");
    prop.position = triple("-5.5", "-0.7693", "107.9889");
    prop.rotation = quad("0", "0", "-1", "-40");
    // Zero is a present value, not a missing one, so "light_boost: 0" must appear in the text.
    prop.light_boost = num("0");
    prop.extra = {{"locked", "true"}};
    Group inner;
    inner.name = "Inner";
    // The braces copy prop, so it has to be complete by now; later changes to it would not reach
    // the group. The same holds for inner when top takes it below.
    inner.children = {prop};
    Group top;
    top.name = "MissionGroup";
    top.music_track = "Track\t1";
    top.extra = {{"x", "\"q\""}};
    top.children = {inner, Sun{}};
    Mission mission;
    mission.objects = {top};
    EXPECT_EQ(write_and_read_back(mission),
              std::string(kEnables) +
                  "(\r\n"
                  "  objects: [\r\n"
                  "    Group(\r\n"
                  "      name: \"MissionGroup\",\r\n"
                  "      music_track: \"Track\\t1\",\r\n"
                  "      extra: [\r\n"
                  "        (\"x\", \"\\\"q\\\"\"),\r\n"
                  "      ],\r\n"
                  "      children: [\r\n"
                  "        Group(\r\n"
                  "          name: \"Inner\",\r\n"
                  "          children: [\r\n"
                  "            Prop(\r\n"
                  "              name: \"Rock\",\r\n"
                  "              position: (-5.5, -0.7693, 107.9889),\r\n"
                  "              rotation: (0, 0, -1, -40),\r\n"
                  "              scale: (1.5, 1.5, 1.5),\r\n"
                  "              light_boost: 0,\r\n"
                  "              extra: [\r\n"
                  "                (\"locked\", \"true\"),\r\n"
                  "              ],\r\n"
                  "            ),\r\n"
                  "          ],\r\n"
                  "        ),\r\n"
                  "        Sun(),\r\n"
                  "      ],\r\n"
                  "    ),\r\n"
                  "  ],\r\n"
                  ")\n");
}

TEST(MissionWrite, TextsShowTheNotationsEscapes) {
    Group group;
    // The length is needed because construction from a plain literal would stop at the embedded
    // NUL. In UTF-8 the twelve bytes are five ASCII characters including the NUL, two each for
    // U+00A0, U+0301 and U+00E9, and the backslash. The no-break space and the combining accent
    // must be escaped, while the precomposed letter stays as it is.
    group.music_track = std::string("a\0b\u00a0c\u0301 \u00e9\\", 12);
    Mission mission;
    mission.objects = {group};
    const std::string text = write_and_read_back(mission);
    EXPECT_NE(text.find("music_track: \"a\\0b\\u{a0}c\\u{301} \u00e9\\\\\",\r\n"),
              std::string::npos)
        << text;
}

// Checks only that the mission survives the round trip, not its bytes, so a new record type or
// field can be added here without spelling out its text.
TEST(MissionWrite, EveryVariantReadsBack) {
    Info info;
    info.name = "Info";
    info.display_name = "Hill \u00e9";
    // Set but empty on purpose: the comparison after reading fails if the writer drops it or the
    // reader turns it into an absent field.
    info.desc0 = "";
    info.gravity = num("-20");
    MissionArea area;
    area.area = quad("-1024", "-1024", "2048", "2048");
    area.flight_ceiling = num("1e3");
    area.locked = "true";
    Sky sky;
    sky.fog_volume2 = triple("0", "0", "0");
    sky.fog_volume_color3 = quad("1", "1", "1", "1");
    sky.cloud_speed3 = num("0.0005");
    sky.sky_sprites = "a.png 1 2 3; b.png 4 5 6";
    Terrain terrain;
    terrain.terrain_file = "t.ter";
    terrain.block_shift = num("8");
    SpawnPoint spawn;
    spawn.def = "Marker";
    spawn.homing_count = num("0");
    PowerUp power_up;
    power_up.def = "Health";
    Boost boost;
    boost.parent = "Pad";
    Volcano volcano;
    volcano.light_boost = num("1");
    Flag flag;
    flag.position = triple("1", "2", "3");
    Generic other;
    other.class_name = "WaterBlock";
    other.name = "Water";
    other.parent = "";
    // The second value holds a real line break, which has to come back as exactly that one
    // character although the record's own lines end in CR LF.
    other.fields = {{"a", "1"}, {"b", "line\nbreak"}};
    Conditional block;
    block.unless = {"$Game::Mode", "ctf"};
    block.add_to = "MissionGroup";
    block.objects = {flag};
    Group top;
    top.name = "MissionGroup";
    top.children = {info, area, sky, terrain, spawn, power_up, boost, volcano, other};
    Mission mission;
    mission.objects = {top, Group{}};
    mission.conditional = {block};
    write_and_read_back(mission, "h");
}

// `depth` groups, each inside the one before, with a placed object in the
// innermost.
Mission nested_groups(int depth) {
    // Built from the inside out: the object starts as the prop, and each pass moves it into a new
    // group that then takes its place. A depth of 0 leaves the prop directly in the mission's
    // objects.
    Prop prop;
    prop.position = triple("1", "2", "3");
    MissionObject object = prop;
    for (int i = 0; i < depth; ++i) {
        Group group;
        group.children.push_back(std::move(object));
        // The push above has left object moved-from, so it must be given its new value here before
        // the next pass or the final push uses it.
        object = std::move(group);
    }
    Mission mission;
    mission.objects.push_back(std::move(object));
    return mission;
}

TEST(MissionWrite, FortyNestedGroupsAreWrittenFortyOneAreNot) {
    // What the writer lets through, the game's reader reads back whole.
    write_and_read_back(nested_groups(12));
    write_and_read_back(nested_groups(40));

    const std::string forty = write_ok(nested_groups(40));
    // A prop field directly under the mission stands at 6 spaces, and each group adds 4: two for
    // its fields and two for its children. Forty groups give 4 * 40 + 6 = 166 spaces.
    const std::string innermost = std::string(4 * 40 + 6, ' ') + "position: (1, 2, 3),\r\n";
    EXPECT_NE(forty.find(innermost), std::string::npos) << forty;

    auto deeper = write_mission_text("header", nested_groups(41));
    // Fatal on purpose, because the error is read next and exists only when the write failed.
    ASSERT_FALSE(deeper.ok());
    EXPECT_EQ(deeper.error(), ron::kWriterDepthError);

    // Inside a conditional block the objects stand two levels deeper; forty
    // groups still fit there.
    Mission in_block;
    // By indentation, forty groups in a block reach 170 spaces, the same as forty-one at the top
    // (4 * 41 + 6). The first must pass and the second must fail, so the writer's limit cannot
    // follow indentation alone.
    in_block.conditional.push_back({{"a", "b"}, "MissionGroup", nested_groups(40).objects});
    write_and_read_back(in_block);
    // Only the objects are replaced, so the extra group is the sole difference from the block that
    // was just written successfully.
    in_block.conditional.front().objects = nested_groups(41).objects;
    EXPECT_FALSE(write_mission_text({}, in_block).ok());
}

TEST(MissionWrite, ANumberTextOfTwoNumbersNeverReachesTheText) {
    // No record can hold "1 2" as a number: the builders keep it as text, and
    // the writer refuses it as a raw value, failing every later call too.
    EXPECT_FALSE(check_number_text("1 2").has_value());
    ron::Writer w(ron::data_file_config());
    // The list must be open before the bad value is offered; otherwise end_list could fail merely
    // for lack of a list, and the check that the failure sticks would prove nothing.
    ASSERT_TRUE(w.begin_list());
    EXPECT_FALSE(w.raw("1 2"));
    EXPECT_FALSE(w.end_list());
    EXPECT_FALSE(w.finish().ok());
}

}  // namespace
}  // namespace kr::assets
