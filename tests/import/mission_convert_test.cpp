// The conversion of the earlier game's mission scripts into mission files:
// a realistic script from the test writer against a golden text that the
// mission reader reads back, every failure message from a small script, the
// end-marker fallback, the header's natives line and damaged input.

#include "import/mission_convert.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_writer.h"
#include "assets/data/mission.h"
#include "import/script_text.h"
#include "platform/ascii.h"
#include "support/mis_writer.h"

namespace {

using namespace kr::import;
using kr::test::mis_bare;
using kr::test::mis_text;
using kr::test::MisObject;
using kr::test::MisScript;

// Serves two purposes in the conversion: the last part is the name in the header comment, and the
// folder is what "./" references are resolved against. The golden test passes that same folder to
// convert_objects by hand.
constexpr std::string_view kPath = "game/data/missions/driftwood.mis";

// References of the install: "~/data/..." from the game's data folder,
// "./..." from the script's folder; the asset path drops "game/data/".
std::optional<std::string> resolve(std::string_view value, std::string_view folder) {
    std::string path;
    if (value.starts_with("~/data/")) {
        // Seven characters are "~/data/", so "~/data/skies/Lake.dml" becomes "skies/Lake.dml" here
        // and is put in lower case at the end.
        path = std::string(value.substr(7));
    } else if (value.starts_with("./")) {
        std::string_view base = folder;
        // The prefix is ten characters long. With the folder game/data/missions, "./driftwood.ter"
        // becomes missions/driftwood.ter; a folder without the prefix is used whole.
        if (base.starts_with("game/data/")) {
            base.remove_prefix(10);
        }
        path = std::string(base) + "/" + std::string(value.substr(2));
    } else {
        // No value means that the text is no reference to a file. The conversion then goes on with
        // the text as written, which is how names such as FlagMarker can pass through the same
        // resolver.
        return std::nullopt;
    }
    return kr::to_ascii_lower(path);
}

const ReferenceResolver kResolver = resolve;

// Takes the script first, the reverse of convert_mission, so that the path can be left out. The
// default m.mis is what the expected errors start with.
kr::Result<ConvertedMission> convert(std::string_view script, std::string_view path = "m.mis") {
    return convert_mission(path, script, kResolver);
}

std::string error_of(std::string_view script, std::string_view path = "m.mis") {
    auto result = convert(script, path);
    // A conversion that succeeds gives a text no expected error equals, so a comparison fails and
    // shows what happened instead of reading the error of a good result.
    return result.ok() ? "(converted)" : result.error();
}

// The record part of a golden is kept with LF line ends here; the file has
// LF after each header comment line and at the very end, CR LF in between.
std::string with_record_crlf(std::string_view golden) {
    // Works in two steps. For "// a", "(" and ")" on three lines, the comment keeps its LF, the
    // line end after "(" becomes CR LF, and the last one stays LF.
    std::string out;
    std::size_t pos = 0;
    // Copies the leading comment lines unchanged, each with its LF. The loop needs every such line
    // to end in an LF, because eol is used without a check.
    while (pos < golden.size() && golden.substr(pos).starts_with("//")) {
        const std::size_t eol = golden.find('\n', pos);
        out += golden.substr(pos, eol + 1 - pos);
        pos = eol + 1;
    }
    std::string_view record = golden.substr(pos);
    // Taken off before the loop and put back in the return, since the loop would otherwise turn
    // the last line end into CR LF too. The record must not be empty here.
    record.remove_suffix(1);  // the final LF
    for (const char c : record) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out + "\n";
}

// The realistic mission, written out by hand from what the maps, the
// builders and the writer make of each field.
constexpr std::string_view kDriftwoodGolden =
    R"(// Mission driftwood.mis, converted by `kr-import`; values are the .mis text.
// See kr_assets::data::mission.
// Not converted (the game implements them natively): Volcano::onErupt, quake, onMissionLoaded, Flag::onPickup.
#![enable(implicit_some)]
#![enable(unwrap_variant_newtypes)]
(
  defs: [
    SoundDescDef(
      name: "AudioClose3d",
      channel: "sim",
      volume: 1,
      is_looping: 0,
      is_3d: 1,
      reference_distance: 5,
      max_distance: 60,
    ),
    SoundDef(
      name: "PupPickupSound",
      file: "sound/pup_pickup.wav",
      description: "AudioClose3d",
      preload: 1,
    ),
    PowerUpDef(
      name: "PupHeal",
      category: "PowerUps",
      shape: "shapes/pups/heal.dts",
      kind: "Heal",
      min_off_ms: 20000,
      max_off_ms: 30000,
      sound: "PupPickupSound",
      extra: [
        ("spin_rate", "0.547000"),
      ],
    ),
    PowerUpDef(
      name: "PupHealBig",
      parent: "PupHeal",
      max_off_ms: 45000,
    ),
    FlagDef(
      name: "FlagMarker",
      category: "Flags",
      shape: "shapes/flag/flag.dts",
      collision_interval_ms: 250,
    ),
    Other(
      class: "MusicDef",
      name: "LakeMusic",
      def: true,
      fields: [
        ("num_moods", "2"),
        ("mood10", "calm"),
        ("mood11", "tense"),
      ],
    ),
  ],
  objects: [
    Group(
      name: "MissionGroup",
      music_track: "lake",
      children: [
        Info(
          name: "MissionInfo",
          display_name: "Driftwood Bend",
          desc0: "Hold the \"bridges\".",
          desc1: "Mind the volcano.",
        ),
        MissionArea(
          name: "MissionArea",
          area: (-360, -648, 720, 1296),
          flight_ceiling: 300,
          flight_ceiling_range: 20,
          locked: "true",
        ),
        Sky(
          name: "Sky",
          position: (-128, -1024, 0),
          rotation: (1, 0, 0, 0),
          scale: (1, 1, 1),
          material_list: "skies/lake.dml",
          visible_distance: 500,
          fog_color: (0.6, 0.6, 0.7, 1),
          fog_volume1: (120, 0, 60),
          wind_velocity: (1, 0, 0),
        ),
        Sun(
          name: "Sun",
          direction: (0.57735, 0.57735, -0.57735),
          color: (0.7, 0.7, 0.7, 1),
          ambient: (0.4, 0.4, 0.4, 1),
        ),
        Terrain(
          name: "Terrain",
          position: (-1024, -1024, 0),
          rotation: (1, 0, 0, 0),
          scale: (1, 1, 1),
          terrain_file: "missions/driftwood.ter",
          square_size: 8,
          extra: [
            ("empty_squares", "250 506"),
          ],
        ),
        Group(
          name: "Spawns",
          children: [
            SpawnPoint(
              position: (12.5, -40, 101.25),
              rotation: (1, 0, 0, 0),
              scale: (1, 1, 1),
              def: "SpawnSphereMarker",
              radius: 10,
              sphere_weight: 100,
            ),
            SpawnPoint(
              position: (-30, 55.75, 99),
              rotation: (1, 0, 0, 0),
              scale: (1, 1, 1),
              def: "SpawnSphereMarker",
              radius: 10,
              sphere_weight: 100,
            ),
          ],
        ),
        Group(
          name: "Scenery",
          children: [
            Prop(
              position: (40, 12, 102.5),
              rotation: (0, 0, -1, 37.2422),
              scale: (1, 1, 1),
              shape: "shapes/trees/pine.dts",
              tree_lighting: 1,
            ),
            Other(
              class: "WaterBlock",
              name: "Lake",
              fields: [
                ("position", "-200 -200 90"),
                ("rotation", "1 0 0 0"),
                ("scale", "1 1 1"),
                ("surface_texture", "water/lake.png"),
              ],
            ),
          ],
        ),
        Group(
          name: "Pickups",
          children: [
            PowerUp(
              name: "PowerUp1",
              position: (5, 5, 100),
              rotation: (1, 0, 0, 0),
              scale: (1, 1, 1),
              def: "PupHeal",
            ),
            Boost(
              name: "Boost1",
              position: (0, 20, 100),
              rotation: (1, 0, 0, 0),
              scale: (1, 1, 1),
              def: "BoostPad",
            ),
            Volcano(
              name: "Volcano1",
              position: (150, -300, 120),
              rotation: (1, 0, 0, 0),
              scale: (1, 1, 1),
              def: "VolcanoBig",
            ),
          ],
        ),
        Flag(
          name: "Flag1",
          position: (0, 0, 100.5),
          rotation: (1, 0, 0, 0),
          scale: (1, 1, 1),
          def: "FlagMarker",
        ),
      ],
    ),
  ],
  conditional: [
    (
      unless: ("$Game::missionType", "CTF"),
      add_to: "MissionGroup",
      objects: [
        Flag(
          position: (-100, 0, 100),
          rotation: (1, 0, 0, 0),
          scale: (1, 1, 1),
          def: "FlagMarker",
        ),
        Flag(
          position: (100, 0, 100),
          rotation: (1, 0, 0, 0),
          scale: (1, 1, 1),
          def: "FlagMarker",
        ),
      ],
    ),
  ],
)
)";

// Runs the same script twice, once to text and once to the built mission. The text is compared
// with the golden byte for byte, and then read back and compared with the built mission, so a
// mistake shared by the golden and the writer still shows when the reader gets another value.
TEST(MissionConvert, RealisticScriptGivesTheGoldenTextThatReadsBackAsBuilt) {
    const std::string script = kr::test::write_mis_script(kr::test::realistic_mis_script());
    auto converted = convert_mission(kPath, script, kResolver);
    ASSERT_TRUE(converted.ok()) << converted.error();
    EXPECT_TRUE(converted->notes.empty());
    EXPECT_EQ(converted->text, with_record_crlf(kDriftwoodGolden));

    // Builds the mission without writing it. It takes the folder and not the path, and this must
    // be the folder of kPath, or relative references would differ from those in the text.
    auto built = convert_objects(script, "game/data/missions", kResolver);
    ASSERT_TRUE(built.ok()) << built.error();
    auto read = kr::assets::parse_mission(converted->text);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, built->mission);
    // The functions are listed in an order that is not sorted, and the golden's header line has
    // the same one. A method carries its namespace before the two colons.
    EXPECT_EQ(built->natives, (std::vector<std::string>{"Volcano::onErupt", "quake",
                                                        "onMissionLoaded", "Flag::onPickup"}));
}

TEST(MissionConvert, ScriptWithoutFunctionsHasTwoHeaderLinesAndTakesUtf16) {
    MisScript script;
    // One group without fields or children is enough for a mission. The parts that have nothing in
    // them, here defs, conditional and children, are left out of the text instead of being written
    // as empty lists.
    script.objects.push_back(MisObject{"SimGroup", "MissionGroup", std::nullopt, {}, {}});
    const std::string text = kr::test::write_mis_script(script);
    auto converted = convert(text, "plain.mis");
    ASSERT_TRUE(converted.ok()) << converted.error();
    EXPECT_EQ(converted->text,
              "// Mission plain.mis, converted by `kr-import`; values are the .mis text.\n"
              "// See kr_assets::data::mission.\n"
              "#![enable(implicit_some)]\r\n#![enable(unwrap_variant_newtypes)]\r\n"
              "(\r\n  objects: [\r\n    Group(\r\n      name: \"MissionGroup\",\r\n    ),\r\n"
              "  ],\r\n)\n");
    EXPECT_TRUE(converted->notes.empty());

    // The same script saved as UTF-16 with a mark: the same text, with the
    // decoding's note.
    std::string utf16 = "\xFF\xFE";
    // Each byte is followed by a zero byte, which is little-endian UTF-16 for ASCII characters
    // only. A script with other characters would need a real conversion here.
    for (const char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    auto wide = convert(utf16, "plain.mis");
    ASSERT_TRUE(wide.ok()) << wide.error();
    EXPECT_EQ(wide->text, converted->text);
    // The note is the only difference between the two results: how the file was encoded is
    // reported beside the text and leaves no trace in it.
    EXPECT_EQ(wide->notes, std::vector<std::string>{"decoded from UTF-16 (little-endian)"});
}

TEST(MissionConvert, NativesLineListsFunctionsWithTheirNamespaces) {
    // Functions may stand before and after the objects. Their bodies are not converted, so the
    // echo call inside one does no harm, although statements outside of functions are refused when
    // they are not supported.
    auto converted = convert(
        "function Foo::onEnter(%this) { echo(%this); }\n"
        "new SimGroup(MissionGroup) {};\n"
        "function bar() {}\n",
        "dir/n.mis");
    ASSERT_TRUE(converted.ok()) << converted.error();
    const std::string& text = converted->text;
    // The header holds n.mis without its folder, while error messages give the path in full. Only
    // the start is compared, because the record that follows is not the point of this test.
    EXPECT_TRUE(text.starts_with(
        "// Mission n.mis, converted by `kr-import`; values are the .mis text.\n"
        "// See kr_assets::data::mission.\n"
        "// Not converted (the game implements them natively): Foo::onEnter, bar.\n"
        "#![enable(implicit_some)]\r\n"))
        << text;
}

// One refused script with its message. The path is left out of `error` and put in front by the
// test, so the rows hold only what the conversion says about the script.
struct FailureCase {
    const char* script;
    const char* error;  // after "m.mis: "
};

// Every message of the conversion, each from the smallest script that shows
// it.
const FailureCase kFailures[] = {
    {"$x = 5;", "unsupported statement: Assign(Var(\"$x\"), Uint(5))"},
    {"while (1) {}", "unsupported statement: While { cond: Uint(1), body: [] }"},
    {"return;", "unsupported statement: Return(None)"},
    {"if ($x !$= \"1\") { G.add(new Flag(F) {}); } else { echo(1); }",
     "unsupported statement: If { cond: Unary(Not, StrEq(Var(\"$x\"), Str(\"1\"))), then: "
     "[Stmt { kind: Expr(Call { kind: Method, ns: None, name: \"add\", args: [Ident(\"G\"), "
     "New(ObjectDecl { datablock: false, class: Ident(\"Flag\"), name: Ident(\"F\"), parent: "
     "None, args: [], fields: [], children: [] })] }) }], els: [Stmt { kind: "
     "Expr(Call { kind: Function, ns: None, name: \"echo\", args: [Uint(1)] }) }] }"},
    {"new SimGroup(G) {}; datablock AudioProfile(P) {};",
     "a def after the mission objects / conditional blocks is not supported"},
    {"if ($x !$= \"1\") { G.add(new Flag(F) {}); } datablock AudioProfile(P) {};",
     "a def after the mission objects / conditional blocks is not supported"},
    {"if ($x !$= \"1\") { G.add(new Flag(F) {}); } new SimGroup(G) {};",
     "an object after the mission objects / conditional blocks is not supported"},
    {"datablock AudioProfile(P) { new Flag(F) {}; };", "def P: child objects"},
    {"if ($x $= \"1\") { G.add(new Flag(F) {}); }",
     "unsupported condition (only `$global !$= \"value\"`): StrEq(Var(\"$x\"), Str(\"1\"))"},
    {"if (%x !$= \"1\") { G.add(new Flag(F) {}); }",
     "unsupported condition (only `$global !$= \"value\"`): Unary(Not, StrEq(Var(\"%x\"), "
     "Str(\"1\")))"},
    {"if ($x !$= %y) { G.add(new Flag(F) {}); }",
     "unsupported condition (only `$global !$= \"value\"`): Unary(Not, StrEq(Var(\"$x\"), "
     "Var(\"%y\")))"},
    {"if ($x !$= \"1\") { echo(1); }",
     "unsupported statement in an `if` block (only `Group.add(new ...);`): Expr(Call { kind: "
     "Function, ns: None, name: \"echo\", args: [Uint(1)] })"},
    {"if ($x !$= \"1\") { G.add(new Flag(F) {}, 2); }",
     "unsupported statement in an `if` block (only `Group.add(new ...);`): Expr(Call { kind: "
     "Method, ns: None, name: \"add\", args: [Ident(\"G\"), New(ObjectDecl { datablock: false, "
     "class: Ident(\"Flag\"), name: Ident(\"F\"), parent: None, args: [], fields: [], "
     "children: [] }), Uint(2)] })"},
    {"if ($x !$= \"1\") { MissionGroup.add(%obj); }", "MissionGroup.add(): not a `new` object"},
    {"if ($x !$= \"1\") { %g.add(new Flag(F) {}); }", "not a constant string: Var(\"%g\")"},
    {"if ($x !$= \"1\") { A.add(new Flag(F) {}); B.add(new Flag(G) {}); }",
     "objects added to different groups in one block"},
    {"if ($x !$= \"1\") { }", "empty `if` block"},
    {"new Foo(Bar, 1) {};", "Foo(Bar): constructor arguments are not supported"},
    {"new Foo(Bar) { f = %file; };", "Foo(Bar).f: not a constant string: Var(\"%file\")"},
    {"new Foo(Bar) { f = -2; };", "Foo(Bar).f: not a constant string: Unary(Neg, Uint(2))"},
    {"new Foo(Bar) { f = \"a\" @ %b; };", "Foo(Bar).f: not a constant string: Var(\"%b\")"},
    {"new Foo(Bar) { f = 'tag'; };", "Foo(Bar).f: not a constant string: Tagged(\"tag\")"},
    {"new Foo(Bar) { f = 1 + 2; };",
     "Foo(Bar).f: not a constant string: Binary(Add, Uint(1), Uint(2))"},
    {"new Foo(%n) {};", "not a constant string: Var(\"%n\")"},
    {"new Foo(Bar) { f[%i] = 1; };", "not a constant string: Var(\"%i\")"},
    {"new SimGroup(G) { new TSStatic(T) { new Foo(C) {}; }; };",
     "TSStatic(T): child objects of an object that is no group"},
    {"new SimGroup(G) { new Flag(F) { dataBlock = $Audio; }; };",
     "Flag.dataBlock: the variable $Audio is not supported"},
    {"datablock AudioDescription(A) { type = $Foo; }; new SimGroup(G) {};",
     "AudioDescription.type: the variable $Foo is not supported"},
    {"new SimGroup(G) {", "line 1: expected identifier, found Eof"},
    {"new SimGroup(G) {}; \"open", "line 1: unterminated string"},
    {"function f() {}", "no mission objects in it (an empty or zero-filled file?)"},
    {"datablock AudioProfile(P) {}; if ($x !$= \"1\") { G.add(new Flag(F) {}); }",
     "no mission objects in it (an empty or zero-filled file?)"},
    {"", "no mission objects in it (an empty or zero-filled file?)"},
};

TEST(MissionConvert, EveryFailureMessageNamesThePathAndWhatWasFound) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.script);
        // The whole message is compared, with the printed syntax tree in it. A change to how
        // expressions or statements are printed therefore breaks these rows even when the same
        // scripts are still refused.
        EXPECT_EQ(error_of(c.script), std::string("m.mis: ") + c.error);
    }
    // A zero-filled file decodes to the empty text.
    EXPECT_EQ(error_of(std::string(64, '\0'), "dir/zero.mis"),
              "dir/zero.mis: no mission objects in it (an empty or zero-filled file?)");
}

// Builds from the inside out: a static shape with a position first, then one group around it for
// each step. With depth 2 the result is G1 holding G0 holding T, so the outermost group has the
// highest number. A depth of 0 would leave the shape with no group.
MisScript nested_groups(int depth) {
    MisObject inner{"TSStatic", "T", std::nullopt, kr::test::mis_placement("1 2 3"), {}};
    for (int i = 0; i < depth; ++i) {
        // The braces copy the present object into the new one's child list before the assignment
        // replaces it, so nothing is lost while the name `inner` is used again.
        inner = MisObject{"SimGroup", "G" + std::to_string(i), std::nullopt, {}, {inner}};
    }
    MisScript script;
    script.objects.push_back(inner);
    return script;
}

// 41 nested groups around an object with a position: the writer refuses the
// depth, and the user reads what is too deep, in the game's words.
TEST(MissionConvert, FortyOneNestedGroupsAreRefusedWithWhatIsTooDeep) {
    // One more than the limit. The message counts groups only: the shape inside the innermost
    // group is not included in the 41.
    const std::string text = kr::test::write_mis_script(nested_groups(41));
    EXPECT_EQ(error_of(text, "x/deep.mis"),
              "x/deep.mis: its groups stand 41 inside each other, and a mission holds at most 40");
}

// Groups nested `depth` deep with nothing inside the innermost: no
// position adds to the depth the writer counts.
MisScript nested_empty_groups(int depth) {
    // The innermost object is a group already, so the loop starts at 1 to reach the wanted number:
    // for 41 it wraps G0 forty times. A depth below 1 would still give one group.
    MisObject inner{"SimGroup", "G0", std::nullopt, {}, {}};
    for (int i = 1; i < depth; ++i) {
        inner = MisObject{"SimGroup", "G" + std::to_string(i), std::nullopt, {}, {inner}};
    }
    MisScript script;
    script.objects.push_back(inner);
    return script;
}

// The refusal names the limit it applies: more than 40 nested groups are
// refused whatever the innermost holds, even where the writer would take
// them.
TEST(MissionConvert, MoreThanFortyNestedGroupsAreRefusedWhateverTheyHold) {
    // Depths just past the limit are the ones of interest, since there the group count alone has
    // to refuse the mission. The depth is part of the message, so each round also checks that the
    // groups were counted exactly.
    for (const int depth : {41, 42, 43}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(error_of(kr::test::write_mis_script(nested_empty_groups(depth)), "x/deep.mis"),
                  "x/deep.mis: its groups stand " + std::to_string(depth) +
                      " inside each other, and a mission holds at most 40");
    }
    // The other side of the limit: exactly 40 groups convert, and the reader accepts the text.
    // Without this part a limit that is too low would pass unnoticed.
    const std::string forty = kr::test::write_mis_script(nested_empty_groups(40));
    const auto converted = convert_mission("x/deep.mis", forty, kResolver);
    ASSERT_TRUE(converted.ok()) << converted.error();
    EXPECT_TRUE(kr::assets::parse_mission(converted->text).ok());
}

TEST(MissionConvert, EveryMissionTheWriterTakesLoads) {
    // Forty nested groups, the deepest the writer takes, convert and load.
    for (const int depth : {12, 40}) {
        SCOPED_TRACE(depth);
        // Unlike the empty groups above, these end in an object with a position, whose values are
        // nested one step further than the group itself. At 40 that is the deepest text the reader
        // is given here.
        const std::string text = kr::test::write_mis_script(nested_groups(depth));
        auto converted = convert_mission("x/deep.mis", text, kResolver);
        ASSERT_TRUE(converted.ok()) << converted.error();
        EXPECT_TRUE(kr::assets::parse_mission(converted->text).ok());
    }
}

struct ConstantCase {
    // Script source and not a value: quotes that belong to the script are part of it, and it is
    // pasted in after "v = ".
    const char* value;
    const char* text;
};

TEST(MissionConvert, FieldValuesBecomeTheirConstantTexts) {
    // Numbers are written the way the script language prints them. 0.1234567 keeps six digits as
    // 0.123457, 1.50 loses its last zero, and 4294967295 wraps to -1 as a signed 32-bit number.
    // The joins put in nothing, a blank, a tab or a line feed. The negative -2.5 is a constant,
    // whereas the failure rows show -2 refused as Unary(Neg, Uint(2)).
    const ConstantCase kCases[] = {
        {"\"1 2 3\"", "1 2 3"},
        {"1.50", "1.5"},
        {"-2.5", "-2.5"},
        {"0.1234567", "0.123457"},
        {"0xFFFFFFFF", "-1"},
        {"4294967295", "-1"},
        {"true", "1"},
        {"false", "0"},
        {"MissionGroup", "MissionGroup"},
        {"\"A\" @ \"B\"", "AB"},
        {"\"A\" SPC \"B\"", "A B"},
        {"\"A\" TAB 2 NL 3", "A\t2\n3"},
        {"\"a\" @ (\"b\" @ \"c\") @ 1.0", "abc1"},
    };
    for (const ConstantCase& c : kCases) {
        SCOPED_TRACE(c.value);
        // walk_script stops before values are fitted to a class, so the made-up class Foo shows
        // the constant text itself.
        auto walked = walk_script(std::string("new Foo(F) { v = ") + c.value + "; };");
        ASSERT_TRUE(walked.ok()) << walked.error();
        ASSERT_EQ(walked->objects.size(), 1u);
        ASSERT_EQ(walked->objects[0].fields.size(), 1u);
        EXPECT_EQ(walked->objects[0].fields[0].value, c.text);
        // A constant must not be marked as a variable, because variables are treated apart from
        // texts later on and are not offered to the resolver.
        EXPECT_FALSE(walked->objects[0].fields[0].is_variable);
    }
}

// No script makes a comma join, so it is refused like any other expression
// that is not a constant, inside a chain too.
TEST(MissionConvert, CommaJoinIsNoConstant) {
    // Operands are owned through unique_ptr, so each call makes a new node. The trees are built by
    // hand because the parser gives no comma join.
    const auto str = [](const char* text) { return std::make_unique<Expr>(Expr{expr::Str{text}}); };
    Expr comma{expr::Concat{str("a"), concat::Comma{}, str("b")}};
    EXPECT_EQ(constant_text(comma).error(),
              "not a constant string: Concat(Str(\"a\"), Comma, Str(\"b\"))");
    // The comma join is cloned, since a tree owns its parts and `comma` is needed again below. The
    // message names the inner join and not the whole chain: walking the operands stops at the part
    // that is no constant.
    Expr chain{expr::Concat{std::make_unique<Expr>(clone_expr(comma)), concat::Cat{}, str("c")}};
    EXPECT_EQ(constant_text(chain).error(),
              "not a constant string: Concat(Str(\"a\"), Comma, Str(\"b\"))");
    // The same join as the right operand, behind a constant and a join with character 32, the
    // blank. This shows that both sides are examined and not just the left one.
    Expr right{expr::Concat{str("c"), concat::Char{32}, std::make_unique<Expr>(clone_expr(comma))}};
    EXPECT_EQ(constant_text(right).error(),
              "not a constant string: Concat(Str(\"a\"), Comma, Str(\"b\"))");
}

TEST(MissionConvert, DeclarationKeepsIndicesVariablesParentsAndOrder) {
    auto walked = walk_script(
        "datablock AudioProfile(Snd : Base) { fileName = \"a.wav\"; };\n"
        "new SimGroup(G) {\n"
        "  colors[0] = \"1 0 0\"; colors[1] = \"0 1 0\"; f[1, 2] = x; f[1, 2] = y;\n"
        "  channel = $GuiAudioType;\n"
        "  new Flag() { };\n"
        "};\n");
    ASSERT_TRUE(walked.ok()) << walked.error();
    ASSERT_EQ(walked->defs.size(), 1u);
    // datablock separates the two kinds of declaration, which go into two lists: this one into
    // defs with its parent, and the group into objects with the flag unset.
    EXPECT_TRUE(walked->defs[0].datablock);
    EXPECT_EQ(walked->defs[0].parent, std::optional<std::string>("Base"));
    ASSERT_EQ(walked->objects.size(), 1u);
    const ConvertedObject& g = walked->objects[0];
    EXPECT_FALSE(g.datablock);
    EXPECT_EQ(g.class_name, "SimGroup");
    // Five fields for five assignments: the second f[1, 2] does not replace the first. Duplicates
    // stay in script order, and it is left to later steps which one counts.
    ASSERT_EQ(g.fields.size(), 5u);
    // The index is kept apart from the name as text. Several indices are joined with an
    // underscore, so f[1, 2] gives 1_2, and a field without brackets has an empty index.
    const std::pair<const char*, const char*> kIndices[] = {
        {"colors", "0"}, {"colors", "1"}, {"f", "1_2"}, {"f", "1_2"}, {"channel", ""}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g.fields[i].name, kIndices[i].first);
        EXPECT_EQ(g.fields[i].index, kIndices[i].second);
    }
    EXPECT_EQ(g.fields[3].value, "y");
    // A variable is kept by its name with the dollar sign and marked, not refused at this step.
    // The refusals such as Flag.dataBlock come from the full conversion, which knows the class and
    // the field.
    EXPECT_TRUE(g.fields[4].is_variable);
    EXPECT_EQ(g.fields[4].value, "$GuiAudioType");
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_EQ(g.children[0].class_name, "Flag");
    // An object declared with empty parentheses has the empty name and still counts as a child.
    EXPECT_EQ(g.children[0].name, "");
}

// A plain assignment such as $x = 5 is refused, so what matters is the value at the end of the
// chain. Both variables are passed over and the declared object stands as if it were written
// alone.
TEST(MissionConvert, DeclarationAssignedThroughTwoVariablesIsTheObject) {
    auto walked = walk_script("%g = $h = new SimGroup(G) { new Flag(F) {}; };");
    ASSERT_TRUE(walked.ok()) << walked.error();
    ASSERT_EQ(walked->objects.size(), 1u);
    EXPECT_EQ(walked->objects[0].name, "G");
    ASSERT_EQ(walked->objects[0].children.size(), 1u);
    EXPECT_EQ(walked->objects[0].children[0].name, "F");

    // The same script through the whole way: converted to text and read again, to show that the
    // child is not lost after the walk. std::get throws if the reader made another kind of object.
    auto converted = convert("%g = $h = new SimGroup(G) { new Flag(F) {}; };");
    ASSERT_TRUE(converted.ok()) << converted.error();
    auto read = kr::assets::parse_mission(converted->text);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->objects.size(), 1u);
    const auto& group = std::get<kr::assets::Group>(read->objects[0]);
    EXPECT_EQ(group.name, "G");
    ASSERT_EQ(group.children.size(), 1u);
    EXPECT_EQ(std::get<kr::assets::Flag>(group.children[0]).name, "F");
}

TEST(MissionConvert, ConditionalBlocksKeepTheFirstGroupTextAndSkipEmptyElse) {
    auto walked = walk_script(
        "new SimGroup(MissionGroup) {};\n"
        "if ($x !$= \"1\") {\n"
        "  MissionGroup.add(new Flag(F) { dataBlock = D; });\n"
        "  missiongroup.ADD(new Flag(G) {});\n"
        "} else { }\n"
        "if ($y !$= 2) MissionGroup.add(new TSStatic() {});\n");
    ASSERT_TRUE(walked.ok()) << walked.error();
    // Two blocks and not one: blocks are not joined, even when they add to the same group. The
    // second has no braces and an unquoted 2, which gives the same kind of text value as "1" in
    // the first.
    ASSERT_EQ(walked->blocks.size(), 2u);
    const ConditionalBlock& first = walked->blocks[0];
    EXPECT_EQ(first.variable, "$x");
    EXPECT_EQ(first.value, "1");
    // The second add writes missiongroup.ADD, so groups and the method are compared without regard
    // to case, and the first spelling is kept. Names that really differ are refused, as the
    // failure rows show for A and B.
    EXPECT_EQ(first.group, "MissionGroup");
    ASSERT_EQ(first.objects.size(), 2u);
    EXPECT_EQ(first.objects[1].name, "G");
    EXPECT_EQ(walked->blocks[1].variable, "$y");
    EXPECT_EQ(walked->blocks[1].value, "2");
}

TEST(MissionConvert, EveryTextValueIsOfferedToTheResolverButNoVariable) {
    // Filled through the reference captured below, so it is declared before the resolver and
    // outlives it.
    std::vector<std::pair<std::string, std::string>> asked;
    const ReferenceResolver recording = [&](std::string_view value, std::string_view folder) {
        // Copies both views into strings, because a view may point to text that is gone by the
        // time the list is compared.
        asked.emplace_back(value, folder);
        // Only x is known. For y the resolver has no answer, and the conversion still succeeds, so
        // an unknown text is not an error.
        return value == "x" ? std::optional<std::string>("assets/x") : std::nullopt;
    };
    auto converted = convert_objects(
        "datablock AudioDescription(A) { type = $SimAudioType; volume = x; };\n"
        "new SimGroup(G) { musicTrack = x; new Flag(F) { dataBlock = y; }; };\n"
        "if ($c !$= \"v\") { G.add(new Foo(B) { z = x; }); }\n",
        "game/data/missions", recording);
    ASSERT_TRUE(converted.ok()) << converted.error();
    // The order is that of the work: the definition's volume, the group's musicTrack, the child's
    // dataBlock and last the block's z. $SimAudioType is not in the list. Fields that never hold a
    // path, such as volume, are offered as well, so a resolver must be able to say no to any text.
    const std::vector<std::pair<std::string, std::string>> kAsked = {{"x", "game/data/missions"},
                                                                     {"x", "game/data/missions"},
                                                                     {"y", "game/data/missions"},
                                                                     {"x", "game/data/missions"}};
    EXPECT_EQ(asked, kAsked);
    // The answer takes the place of the written text in the built mission, both in a field of a
    // known class and, below, in a class that is kept as a plain list of fields.
    EXPECT_EQ(std::get<kr::assets::Group>(converted->mission.objects[0]).music_track,
              std::optional<std::string>("assets/x"));
    const auto& other = std::get<kr::assets::Generic>(converted->mission.conditional[0].objects[0]);
    EXPECT_EQ(other.fields, (kr::assets::FieldList{{"z", "assets/x"}}));
}

// A script that fails whole but converts up to the editor's end marker is
// taken up to it; one that converts whole is never cut.
TEST(MissionConvert, EndMarkerFallbackBothWays) {
    // Ends right after the marker with no line break, so each case can choose whether its tail
    // starts on the marker's line or on the next.
    const std::string objects =
        "new SimGroup(MissionGroup) { new Flag(F) {}; };\r\n//--- OBJECT WRITE END ---";
    {
        // 19 characters after the marker once trimmed: the rest of the
        // marker's line, the break and the statement; the Latin-1 e acute
        // counts once.
        auto converted = convert(objects + " tail\r\nexec(\"\xE9.cs\");\r\n\r\n");
        ASSERT_TRUE(converted.ok()) << converted.error();
        // The 19 are 4 for "tail", 2 for the line break and 13 for the exec statement. The blank
        // before "tail" and the empty lines at the end are trimmed away and not counted.
        EXPECT_EQ(converted->notes,
                  std::vector<std::string>{"19 characters after the end of the mission ignored"});
        auto read = kr::assets::parse_mission(converted->text);
        ASSERT_TRUE(read.ok()) << read.error();
        // The mission up to the marker is complete: the flag inside the group is there, so cutting
        // took nothing from the objects.
        EXPECT_EQ(std::get<kr::assets::Group>(read->objects[0]).children.size(), 1u);
    }
    // Only blanks after the marker, or no marker: the whole text's error.
    EXPECT_EQ(error_of("$x = 1;\r\n" + objects + " \r\n\t\r\n"),
              "m.mis: unsupported statement: Assign(Var(\"$x\"), Uint(1))");
    // Without a marker there is no place to cut, so the failure after the group is final, although
    // the group itself would convert.
    EXPECT_EQ(error_of("new SimGroup(G) {}; $x = 1;"),
              "m.mis: unsupported statement: Assign(Var(\"$x\"), Uint(1))");
    // The shortened text fails too: the whole text's error, not its own.
    EXPECT_EQ(error_of("$x = 1;\r\n" + objects + "\r\n$y = 2;\r\n"),
              "m.mis: unsupported statement: Assign(Var(\"$x\"), Uint(1))");
    {
        // Converts whole: the block and the function after the marker count.
        auto converted = convert(objects +
                                 "\r\nif ($t !$= \"CTF\") { MissionGroup.add(new Flag(G) {}); }\r\n"
                                 "function onGo() {}\r\n");
        ASSERT_TRUE(converted.ok()) << converted.error();
        // No note means that nothing was cut. The next checks confirm it from the text: the
        // conditional block and onGo both stand after the marker, and both arrive.
        EXPECT_TRUE(converted->notes.empty());
        auto read = kr::assets::parse_mission(converted->text);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->conditional.size(), 1u);
        EXPECT_NE(converted->text.find("natively): onGo.\n"), std::string::npos);
    }
}

// The bytes come from outside: every cut of a realistic script, and every
// single damaged byte at a stride, gives one error or a text the reader
// reads; never a crash, never a partial text beside an error.
TEST(MissionConvert, DamagedScriptsGiveAnErrorOrAReadableText) {
    const std::string script = kr::test::write_mis_script(kr::test::realistic_mis_script());
    // Both outcomes are counted, because a conversion that refused everything would satisfy each
    // single check. The two comparisons at the end require at least one of each.
    std::size_t converted = 0;
    std::size_t failed = 0;
    const auto check = [&](const std::string& bytes) {
        auto result = convert(bytes);
        if (!result.ok()) {
            // Even for damaged input the error names the file first, so the user can tell which
            // mission it belongs to.
            EXPECT_TRUE(result.error().starts_with("m.mis: ")) << result.error();
            ++failed;
            return;
        }
        // A damaged script may still convert, for instance when the change falls inside a text.
        // Its meaning is not checked then, only that the reader accepts what was written.
        auto read = kr::assets::parse_mission(result->text);
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
        ++converted;
    };
    // Starts at a cut of 0, the empty script, and takes a prefix every 61 bytes, so the ends fall
    // inside names, strings and nested objects alike.
    for (std::size_t cut = 0; cut < script.size(); cut += 61) {
        check(script.substr(0, cut));
    }
    for (std::size_t at = 0; at < script.size(); at += 53) {
        std::string damaged = script;
        // The mask is not zero, so the byte always changes. Its top bit is set, which takes an
        // ASCII character out of the ASCII range: A, 0x41, becomes 0xE4.
        damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
        check(damaged);
    }
    EXPECT_GT(converted, 0u);
    EXPECT_GT(failed, 0u);
}

TEST(MissionConvert, DeeplyNestedParenthesesFailWithTheDepthError) {
    // Half a million open parentheses are far more than a parser that calls itself for each one
    // could follow without running out of stack. The test passes only if the depth is counted and
    // refused in time.
    const std::string script = "new SimGroup(G) { f = " + std::string(500000, '(') + "1" +
                               std::string(500000, ')') + "; };";
    const std::string error = error_of(script);
    EXPECT_TRUE(error.starts_with("m.mis: line 1: nesting too deep, found ")) << error;
}

}  // namespace
