/*
 * Follows the campaign's levels from text to finished records: parsing, merging each level with
 * its parents, numbering the levels, and loading them from disk with or without an active mod. The
 * first groups of tests build small files in memory through the helpers at the top, which wrap
 * level text in a valid file and turn failures into plain values to compare. The disk tests write
 * into a temporary folder and change the active mods, which live outside the fixture and must be
 * reset after each test. The last group holds the built-in campaign to its exact layout, its table
 * of twenty levels and the values these inherit.
 */
#include "assets/data/campaign.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_convert.h"
#include "assets/data/def_fields.h"
#include "assets/mod_overlay.h"
#include "support/builtin_files.h"
#include "support/temp_dir.h"

namespace kr::assets {
namespace {

using ron::ErrorCode;

// Puts the given text into the smallest complete file, unchecked. Tests may therefore pass several
// levels, a trailing comma, nothing at all or deliberately broken text.
std::string file_with(std::string_view levels) {
    return "(group: \"G\", levels: [" + std::string(levels) + "])";
}

// The one level of a file holding just it.
ron::ReadResult<SpLevel> read_level(std::string_view level) {
    // A parse error goes back to the caller as the result, which lets tests look at the code and
    // message of a refused level.
    KR_TRY(file, parse_sp_levels(file_with(level)));
    EXPECT_EQ(file->levels.size(), 1u);
    // front() on an empty vector is undefined, so an empty list yields a default level after the
    // failure above is recorded.
    return file->levels.empty() ? SpLevel() : file->levels.front();
}

// Success gives the text "(read)", so a level that is wrongly accepted shows up as a readable
// mismatch against the expected message.
std::string error_of(const ron::ReadResult<SpLevel>& level) {
    return level.ok() ? "(read)" : level.error().message();
}

// Merges the named level with its parents as found in the same file. An unknown name is recorded
// as a failure and gives an empty list, so the test carries on without touching a null pointer.
FieldList merged_of(const SpLevels& file, std::string_view name) {
    const SpLevel* level = find_sp_level(file.levels, name);
    EXPECT_NE(level, nullptr) << name;
    return level == nullptr ? FieldList() : merge_sp_level_fields(file.levels, *level);
}

// For texts that must parse. On an error the test is marked as failed and goes on with an empty
// file, so callers that index `levels` assert its size first.
SpLevels parsed(std::string_view text) {
    auto file = parse_sp_levels(text);
    EXPECT_TRUE(file.ok()) << (file.ok() ? "" : file.error().to_string());
    return file.ok() ? *file : SpLevels();
}

// --- The file's record -------------------------------------------------------

TEST(CampaignFile, ReadsTheTopRecordWithItsFieldsInAnyOrder) {
    // One text covers several freedoms at once: comments before and after the record, the record
    // name written or left out, `levels` ahead of `group`, and trailing commas inside a level and
    // after the last one.
    const SpLevels file = parsed(
        "// levels\n"
        "SpLevels(\n"
        "  levels: [(name: \"SPLevel1\", start_bots: 4), SpLevel(name: \"x\",),],\n"
        "  group: \"SPLevels\",\n"
        ") // done\n");
    EXPECT_EQ(file.group, "SPLevels");
    ASSERT_EQ(file.levels.size(), 2u);
    EXPECT_EQ(file.levels[0].name, "SPLevel1");
    ASSERT_TRUE(file.levels[0].start_bots);
    EXPECT_EQ(file.levels[0].start_bots->text(), "4");
    EXPECT_EQ(file.levels[1].name, "x");
}

TEST(CampaignFile, RefusesWhatIsNotOneSpLevelsRecord) {
    struct Case {
        const char* text;
        ErrorCode code;
        const char* name;  // the field or record the error names, if any
    };
    // The second `levels: 5` fails as a duplicate and not as a wrong type, because a field's name
    // is checked before its value is read. Without parentheses the word `group` is taken for the
    // record's name, hence the struct name error.
    const Case kCases[] = {
        {"SPLevels(group: \"G\", levels: [])", ErrorCode::expected_different_struct_name,
         "SpLevels"},
        {"group: \"G\", levels: []", ErrorCode::expected_different_struct_name, "SpLevels"},
        {"SpLevels [group: \"G\", levels: []]", ErrorCode::expected_struct_like, ""},
        {"[]", ErrorCode::expected_struct_like, ""},
        {"(group: \"G\", levels: [], version: 1)", ErrorCode::no_such_struct_field, "version"},
        {"(group: \"G\", group: \"H\", levels: [])", ErrorCode::duplicate_struct_field, "group"},
        {"(levels: [], group: \"G\", levels: 5)", ErrorCode::duplicate_struct_field, "levels"},
        {"(levels: [])", ErrorCode::missing_struct_field, "group"},
        {"(group: \"G\")", ErrorCode::missing_struct_field, "levels"},
        {"(group: G, levels: [])", ErrorCode::expected_string, ""},
        {"(group: \"G\", levels: [])\n(group: \"G\", levels: [])", ErrorCode::trailing_characters,
         ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto file = parse_sp_levels(c.text);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error().code, c.code) << file.error().to_string();
        // An empty name means that the row makes no claim about the error's name, not that the
        // name must be empty.
        if (*c.name != '\0') {
            EXPECT_EQ(file.error().name, c.name);
        }
    }
    auto unknown = parse_sp_levels("(version: 1, group: \"G\", levels: [])");
    ASSERT_FALSE(unknown.ok());
    // An unknown field's error lists the allowed names in their fixed order and the record they
    // belong to, which is what a mod's author sees when a name is misspelt.
    EXPECT_EQ(unknown.error().expected, (std::vector<std::string>{"group", "levels"}));
    EXPECT_EQ(unknown.error().outer, "SpLevels");
}

TEST(CampaignFile, TheErrorTellsWhereReadingStopped) {
    auto file = parse_sp_levels(
        "(\r\n"
        "  group: \"G\",\r\n"
        "  levels: [\r\n"
        "    (name: \"a\", bogus: 1),\r\n"
        "  ],\r\n"
        ")\r\n");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, ErrorCode::no_such_struct_field);
    EXPECT_EQ(file.error().span.end.line, 4u);
    EXPECT_EQ(file.error().to_string().rfind("4:", 0), 0u) << file.error().to_string();
    // The 37 names are those of a level; the file's own record would offer just two. This shows
    // that the error comes from the inner record.
    EXPECT_EQ(file.error().expected.size(), 37u);
}

TEST(CampaignFile, AttributeLinesOnlyAddExtensions) {
    const std::string body = file_with("(name: \"a\", damage_scale: 0.4, mission: \"m\")");
    // The same body must read alike with no attribute, with two and with another one. The bare
    // `0.4` for an optional field is accepted even without the `implicit_some` line.
    for (const std::string& text :
         {body, "#![enable(implicit_some)]\r\n#![enable(unwrap_variant_newtypes)]\r\n" + body,
          "#![enable(unwrap_newtypes)]\n" + body}) {
        SCOPED_TRACE(text);
        const SpLevels file = parsed(text);
        ASSERT_EQ(file.levels.size(), 1u);
        ASSERT_TRUE(file.levels[0].damage_scale);
        EXPECT_EQ(file.levels[0].damage_scale->text(), "0.4");
        EXPECT_EQ(file.levels[0].mission, "m");
    }
}

TEST(CampaignFile, RefusesNestingDeeperThan128) {
    // 200 open brackets go well past the limit of 128. They stand where a number belongs, yet the
    // error must be the one for depth, so the limit applies before the value's form is judged.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    auto file = parse_sp_levels(file_with("(name: \"a\", damage_scale: " + deep + ")"));
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().code, ErrorCode::exceeded_recursion_limit);
}

// --- One level ---------------------------------------------------------------

TEST(CampaignLevel, EveryFieldMayBeLeftOut) {
    // A record with nothing in it equals a default level, with or without its name. Flattening
    // gives no pairs, as a field left out is not the same as one written with a zero or an empty
    // text.
    for (const char* text : {"()", "SpLevel()", "( )"}) {
        SCOPED_TRACE(text);
        auto level = read_level(text);
        ASSERT_TRUE(level.ok()) << error_of(level);
        EXPECT_EQ(*level, SpLevel());
        EXPECT_TRUE(flatten_sp_level(*level).empty());
    }
}

TEST(CampaignLevel, ReadsEveryFieldInItsForm) {
    // Mixes the accepted forms: optional values bare or in Some(), None for an absent one, a raw
    // string, an exponent and a negative number.
    auto level = read_level(
        "(name: \"L\", parent: Some(\"P\"), damage_scale: Some(0.4), armor_scale: 0.2,"
        " fire_scale: None, start_bots: 2500, max_live_bots: 1e3, max_spawn_bots: -1,"
        " level_type: \"battle\", mission: r#\"kr1_1\"#, goto_level: 99,"
        " extra: [(\"Damage_Scale\", \"9\"), (\"k\", \"v\")],)");
    ASSERT_TRUE(level.ok()) << error_of(level);
    EXPECT_EQ(level->name, "L");
    EXPECT_EQ(level->parent, "P");
    EXPECT_FALSE(level->fire_scale);
    // Numbers keep the text they were written with; texts are never folded.
    const std::vector<FlatField> flat = flatten_sp_level(*level);
    // The pairs leave out `name`, `parent` and the `fire_scale` given as None. The `extra` pairs
    // come last in their own order, and "Damage_Scale" stays beside "damage_scale": folding keys
    // to lower case happens only when levels are merged.
    FieldList pairs = flat_fields_to_record_fields(flat);
    EXPECT_EQ(pairs, (FieldList{{"damage_scale", "0.4"},
                                {"armor_scale", "0.2"},
                                {"start_bots", "2500"},
                                {"max_live_bots", "1e3"},
                                {"max_spawn_bots", "-1"},
                                {"level_type", "battle"},
                                {"mission", "kr1_1"},
                                {"goto_level", "99"},
                                {"Damage_Scale", "9"},
                                {"k", "v"}}));
}

TEST(CampaignLevel, RefusesNumbersThatAreNotPlain) {
    struct Case {
        const char* value;
        const char* message;
    };
    // A number is judged by its raw text, so quotes, a plus sign, a leading zero, a bare point on
    // either side and hexadecimal are refused. 9223372036854775808 is one more than a signed
    // 64-bit integer can hold. A comment between the colon and the comma becomes part of that text
    // and spoils it.
    const Case kCases[] = {
        {"\"0.4\"", "not a number: \"0.4\""},
        {"Some(\"0.4\")", "not a number: \"0.4\""},
        {"05", "not a number: 05"},
        {"+1", "not a number: +1"},
        {"1.", "not a number: 1."},
        {".5", "not a number: .5"},
        {"0x10", "not a number: 0x10"},
        {"9223372036854775808", "not a number: 9223372036854775808"},
        {"/* c */ 0.4", "not a number: /* c */ 0.4"},
        {"0.4 /* c */", "not a number: 0.4 /* c */"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(error_of(read_level(std::string("(damage_scale: ") + c.value + ", name: \"a\")")),
                  c.message);
    }
    // Here the comment follows the comma, so it lies between two fields and outside the number's
    // text.
    auto commented = read_level("(damage_scale: 0.4, // fine here\n name: \"a\")");
    ASSERT_TRUE(commented.ok()) << error_of(commented);
    EXPECT_EQ(commented->damage_scale->text(), "0.4");
}

TEST(CampaignLevel, RefusesUnknownRepeatedAndMisshapenFields) {
    struct Case {
        const char* level;
        ErrorCode code;
    };
    // Field and record names match only in their exact letter case. `name` is a plain text and
    // refuses None, while `mission` may be None. An `extra` pair must have two texts: a third
    // element fails at the expected end, a missing one as a wrong length.
    const Case kCases[] = {
        {"(Damage_Scale: 0.4)", ErrorCode::no_such_struct_field},
        {"(name: \"a\", level: 1)", ErrorCode::no_such_struct_field},
        // A repeat fails on its name, before its value is looked at.
        {"(mission: None, mission: \"m\")", ErrorCode::duplicate_struct_field},
        {"(start_bots: 1, start_bots: \"not even a number\")", ErrorCode::duplicate_struct_field},
        {"(extra: [], extra: 5)", ErrorCode::duplicate_struct_field},
        {"SPLevel(name: \"a\")", ErrorCode::expected_different_struct_name},
        {"Level(name: \"a\")", ErrorCode::expected_different_struct_name},
        {"(name: None)", ErrorCode::expected_string},
        {"(mission: 5)", ErrorCode::expected_string},
        {"(extra: [(\"a\", \"b\", \"c\")])", ErrorCode::expected_struct_like_end},
        {"(extra: [(\"a\")])", ErrorCode::invalid_length},
        {"(extra: [(\"a\", 1)])", ErrorCode::expected_string},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        auto level = read_level(c.level);
        ASSERT_FALSE(level.ok());
        EXPECT_EQ(level.error().code, c.code) << level.error().to_string();
    }
    auto unknown = read_level("(Damage_Scale: 0.4)");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().name, "Damage_Scale");
    EXPECT_EQ(unknown.error().expected.size(), 37u);
    EXPECT_EQ(unknown.error().expected.front(), "name");
    EXPECT_EQ(unknown.error().expected.back(), "extra");
}

TEST(CampaignLevel, ElementsThatAreNoRecordsFailTheFile) {
    // Each element follows a good level, so the test shows that one bad element fails the whole
    // file and is not skipped. Even the bare word `SpLevel` needs its parentheses.
    for (const char* element : {"\"SPLevel1\"", "1", "1..2", "1..=2", "SpLevel", "[]"}) {
        SCOPED_TRACE(element);
        EXPECT_FALSE(
            parse_sp_levels(file_with(std::string("(name: \"SPLevel1\"), ") + element)).ok());
    }
}

TEST(CampaignLevel, FieldNamesMatchExactly) {
    // The result is the field's position in the fixed order, 0 to 36 for the 37 fields. A field
    // added in the middle shifts these positions along with the counts of 37 in the tests above.
    auto first = match_sp_level_field("name");
    auto last = match_sp_level_field("extra");
    auto briefing = match_sp_level_field("mission_briefing");
    ASSERT_TRUE(first.ok() && last.ok() && briefing.ok());
    EXPECT_EQ(*first, 0u);
    EXPECT_EQ(*briefing, 26u);
    EXPECT_EQ(*last, 36u);
    auto folded = match_sp_level_field("Name");
    ASSERT_FALSE(folded.ok());
    EXPECT_EQ(folded.error().code, ErrorCode::no_such_struct_field);
    EXPECT_EQ(folded.error().expected.size(), 37u);
}

// --- Merging with the parents ------------------------------------------------

TEST(CampaignMerge, OwnFieldsReplaceInheritedOnesUnderLowerCaseKeys) {
    // Traced for "Top": "Base" gives damage_scale, armor_scale, mission. "Mid" moves armor_scale
    // to the end with 0.25 and adds mood. "Top" adds fire_scale, then its extra pairs replace
    // damage_scale and mood, moving each to the end, which leaves mission, armor_scale,
    // fire_scale, damage_scale, mood. Parents are found in any letter case.
    const SpLevels file = parsed(file_with(
        "(name: \"Base\", damage_scale: 0.4, armor_scale: 0.2, mission: \"base\"),"
        "(name: \"Mid\", parent: \"base\", armor_scale: 0.25, extra: [(\"Mood\", \"grim\")]),"
        "(name: \"Top\", parent: \"MID\", fire_scale: 0.5,"
        " extra: [(\"DAMAGE_SCALE\", \"0.9\"), (\"mood\", \"calm\")])"));
    // A nearer level's value wins and moves its key to the end.
    EXPECT_EQ(merged_of(file, "Top"), (FieldList{{"mission", "base"},
                                                 {"armor_scale", "0.25"},
                                                 {"fire_scale", "0.5"},
                                                 {"damage_scale", "0.9"},
                                                 {"mood", "calm"}}));
    // A level without a parent keeps its own order, and merging it doesn't alter the file that
    // "Top" was merged from.
    EXPECT_EQ(merged_of(file, "Base"),
              (FieldList{{"damage_scale", "0.4"}, {"armor_scale", "0.2"}, {"mission", "base"}}));
}

TEST(CampaignMerge, MissingAndLoopingParentsOnlyLimitWhatIsInherited) {
    // "Self" names itself in another letter case, "A" and "B" name each other, and "Orphan" names
    // a level that isn't there. None of these is an error: the walk up the parents just stops.
    const SpLevels file = parsed(
        file_with("(name: \"Self\", parent: \"self\", start_bots: 1, extra: [(\"k\", \"v\")]),"
                  "(name: \"A\", parent: \"B\", start_bots: 2),"
                  "(name: \"B\", parent: \"A\", start_bots: 3, end_bots: 4),"
                  "(name: \"Orphan\", parent: \"Nobody\", gold: 5),"
                  "(name: \"Bare\", parent: \"\"),"
                  "(name: \"OnlyName\")"));
    EXPECT_EQ(merged_of(file, "Self"), (FieldList{{"start_bots", "1"}, {"k", "v"}}));
    // From "A" the walk reaches "B" and stops when it would return to "A". "B" gives start_bots 3
    // and end_bots 4, then A's start_bots 2 replaces the first and goes to the end. Starting from
    // "B" the roles swap, so each level wins in its own merge.
    EXPECT_EQ(merged_of(file, "A"), (FieldList{{"end_bots", "4"}, {"start_bots", "2"}}));
    EXPECT_EQ(merged_of(file, "B"), (FieldList{{"start_bots", "3"}, {"end_bots", "4"}}));
    EXPECT_EQ(merged_of(file, "Orphan"), (FieldList{{"gold", "5"}}));
    EXPECT_TRUE(merged_of(file, "Bare").empty());
    // `name` and `parent` are no part of the merged fields, so a level with nothing else gives an
    // empty list.
    EXPECT_TRUE(merged_of(file, "OnlyName").empty());
}

TEST(CampaignMerge, FollowsAtMost32Parents) {
    // L0 -> L1 -> ... -> L40, each writing a key of its own.
    std::string levels;
    // Each level writes a key that no other has, so the merged list shows exactly which levels
    // were reached and in which order.
    for (int i = 0; i <= 40; ++i) {
        levels += "(name: \"L" + std::to_string(i) + "\", parent: \"L" + std::to_string(i + 1) +
                  "\", extra: [(\"k" + std::to_string(i) + "\", \"v\")]),";
    }
    const SpLevels file = parsed(file_with(levels));
    const FieldList merged = merged_of(file, "L0");
    // The level itself and 32 parents make 33 keys. The farthest, "L32", is laid down first and
    // "L0" last; "L33" to "L40" are cut off without an error.
    ASSERT_EQ(merged.size(), 33u);
    EXPECT_EQ(merged.front().first, "k32");
    EXPECT_EQ(merged.back().first, "k0");
}

TEST(CampaignMerge, TheFirstLevelOfANameIsTheParent) {
    const SpLevels file =
        parsed(file_with("(name: \"Base\", gold: 1),"
                         "(name: \"BASE\", gold: 2, silver: 2),"
                         "(name: \"Kid\", parent: \"base\")"));
    // Both "Base" and "BASE" match "base", and the first in the file wins. The missing silver
    // shows that the two are not combined.
    EXPECT_EQ(merged_of(file, "Kid"), (FieldList{{"gold", "1"}}));
}

// --- The numbered levels -----------------------------------------------------

TEST(CampaignLevels, AreNumberedFromSpLevel1InAnyLetterCase) {
    // The levels stand out of order and in mixed case on purpose: the number in the name decides
    // the place, not the position in the file. "SPLevel05" is not level 5, as the number must be
    // written without leading zeros.
    const SpLevels file =
        parsed(file_with("(name: \"helper\", mission: \"shared\"),"
                         "(name: \"splevel3\", parent: \"Helper\", start_bots: 3),"
                         "(name: \"SPLevel2\", parent: \"SPLEVEL3\"),"
                         "(name: \"SPLevel1\", goto_level: 2),"
                         "(name: \"SPLevel3\", start_bots: 99),"
                         "(name: \"SPLevel05\"),"
                         "(name: \"SPLevel5\")"));
    const std::vector<FieldRecord> records = build_solo_level_records(file);
    // Level 4 is missing, so 5 is never reached; the second SPLevel3 is never
    // used, not even as level 2's parent.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].class_name, "Level");
    EXPECT_EQ(records[0].name, "SPLevel1");
    EXPECT_EQ(records[0].fields, (FieldList{{"goto_level", "2"}}));
    EXPECT_EQ(records[1].name, "SPLevel2");
    // Level 2 writes no fields itself. Its mission comes from "helper" by way of "splevel3", which
    // adds start_bots, so a parent may carry a higher number than its child.
    EXPECT_EQ(records[1].fields, (FieldList{{"mission", "shared"}, {"start_bots", "3"}}));
    // The record keeps the spelling found in the file, although the lookup ignores letter case.
    // Code that compares these names must do the same.
    EXPECT_EQ(records[2].name, "splevel3");
    EXPECT_EQ(records[2].fields, records[1].fields);
    EXPECT_EQ(records[2].class_name, "Level");
    // Inheritance is already worked into the fields, so the finished record names no parent that
    // could be applied a second time.
    EXPECT_FALSE(records[2].parent);
    EXPECT_TRUE(records[2].children.empty());
}

TEST(CampaignLevels, NoFirstLevelGivesNoLevels) {
    // Numbering has to begin at 1, so a lone level 2 gives nothing. "SPLevel01", a level with no
    // name and a name with a leading space don't count as level 1 either.
    for (const char* levels :
         {"", "(name: \"SPLevel2\")", "(name: \"SPLevel01\")", "()", "(name: \" SPLevel1\")"}) {
        SCOPED_TRACE(levels);
        EXPECT_TRUE(build_solo_level_records(parsed(file_with(levels))).empty());
    }
}

TEST(CampaignLevels, NamesAreSplevelAndTheDecimalNumber) {
    EXPECT_EQ(sp_level_name(1), "SPLevel1");
    EXPECT_EQ(sp_level_name(20), "SPLevel20");
}

// --- The file on disk --------------------------------------------------------

class CampaignFileOnDisk : public kr::test::TempDirTest {
protected:
    // The base class comes first because both paths are built on dir_. The data folders are made
    // here so that the tests can write a file into either one directly.
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = dir_ / "assets";
        mod_ = dir_ / "mods" / "m";
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(mod_ / "data");
    }
    void TearDown() override {
        // The active mods outlive the fixture. Activating an index without mods keeps a later test
        // from being sent to a file in this test's deleted folder. TearDown() also runs after a
        // failed assertion, so the reset doesn't depend on the test passing.
        activate_mods(ModIndex{root_, {}, {}});
        TempDirTest::TearDown();
    }

    std::filesystem::path root_;
    std::filesystem::path mod_;
};

TEST_F(CampaignFileOnDisk, ReadsTheFileAndItsLevels) {
    const std::filesystem::path path = campaign_file_path(root_);
    write(path, file_with("(name: \"SPLevel1\", mission: \"a\"), (name: \"SPLevel2\")"));
    auto file = read_campaign_file(path);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->levels.size(), 2u);
    // The loader takes the root folder and finds the file itself, while read_campaign_file() takes
    // the file's path. Both must arrive at the same file.
    const std::vector<FieldRecord> records = load_solo_level_records(root_);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields, (FieldList{{"mission", "a"}}));
}

TEST_F(CampaignFileOnDisk, AnActiveModsCopyIsReadInstead) {
    const std::filesystem::path path = campaign_file_path(root_);
    const std::filesystem::path mod_copy = mod_ / "data" / "campaign.ron";
    write(path, file_with("(name: \"SPLevel1\", mission: \"root\")"));
    // The root's copy is good and the mod's is broken, so falling back to the root would show up
    // at once as a level with mission "root".
    write(mod_copy, "broken");
    ModIndex index{root_, {mod_}, {}};
    // The index maps the path relative to the root, with forward slashes, to the file that
    // replaces it.
    index.files["data/campaign.ron"] = {"data/campaign.ron", mod_copy};
    activate_mods(std::move(index));

    auto file = read_campaign_file(path);
    ASSERT_FALSE(file.ok());
    // The error names the copy that was really read, the mod's, although the caller asked for the
    // root's path.
    EXPECT_EQ(file.error().rfind(mod_copy.string() + ": 1:", 0), 0u) << file.error();
    EXPECT_TRUE(load_solo_level_records(root_).empty());

    // Rewriting the mod's copy is enough: the next load sees the new text without the mods being
    // activated again, so no earlier result or failure is kept.
    write(mod_copy, file_with("(name: \"SPLevel1\", mission: \"mod\")"));
    const std::vector<FieldRecord> records = load_solo_level_records(root_);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, (FieldList{{"mission", "mod"}}));
}

TEST_F(CampaignFileOnDisk, FailuresNameThePathAndGiveNoLevels) {
    const std::filesystem::path path = campaign_file_path(root_);
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: no file at all
    };
    // In the fourth row the first level is good, yet it is not delivered, because one failed level
    // fails the file. The last row reads well and still gives no records, as it has no level 1.
    const Case kCases[] = {
        {"missing", std::nullopt},
        {"not UTF-8", file_with("(name: \"SPLevel1\", mission: \"\xff\")")},
        {"malformed", file_with("(name: \"SPLevel1\", damage_scale: \"0.4\")")},
        {"a level fails", file_with("(name: \"SPLevel1\"), (nme: \"SPLevel2\")")},
        {"empty", std::string()},
        {"no levels", file_with("")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Clears the file of the row before, so the row without bytes really runs without a file.
        // Removing a file that isn't there is no error.
        std::filesystem::remove(path);
        if (c.bytes) {
            write(path, *c.bytes);
        }
        auto file = read_campaign_file(path);
        // Not each row has to be a read error, so the message is checked only when there is one.
        // It must start with the path and have some text after the ": ". What holds for all rows
        // is that no records come out.
        if (!file.ok()) {
            EXPECT_EQ(file.error().rfind(path.string() + ": ", 0), 0u) << file.error();
            EXPECT_GT(file.error().size(), path.string().size() + 2);
        }
        EXPECT_TRUE(load_solo_level_records(root_).empty());
    }
    // Settles the last row: a file with an empty list is valid, and its lack of records is not a
    // failure to read.
    write(path, file_with(""));
    EXPECT_TRUE(read_campaign_file(path).ok());
}

// --- The built-in file -------------------------------------------------------

class BuiltinCampaign : public ::testing::Test {
protected:
    // Text, parsed file and merged records all come from the same bytes, so a layout test and a
    // value test can't disagree about which file they saw. A parse error ends SetUp() and skips
    // the test.
    void SetUp() override {
        text_ = read_builtin("data/campaign.ron");
        auto file = parse_sp_levels(text_);
        ASSERT_TRUE(file.ok()) << file.error().to_string();
        file_ = std::move(*file);
        records_ = build_solo_level_records(file_);
    }

    // Takes the level's number, counted from 1. at() throws when there are too few records, and
    // also for 0, where n - 1 wraps to the largest value.
    const FieldList& merged(std::size_t n) const { return records_.at(n - 1).fields; }

    std::string text_;
    SpLevels file_;
    std::vector<FieldRecord> records_;
};

TEST_F(BuiltinCampaign, HasItsHeaderAndLayout) {
    EXPECT_EQ(text_.rfind("// The solo campaign's levels: per level the damage, armour and fire "
                          "scales\r\n"
                          "// and the number and timing of the bots.\r\n"
                          "// See kr_assets::data::defs for the fields.\r\n"
                          "#![enable(implicit_some)]\r\n"
                          "#![enable(unwrap_variant_newtypes)]\r\n"
                          "(\r\n"
                          "  group: \"SPLevels\",\r\n"
                          "  levels: [\r\n"
                          "    (\r\n"
                          "      name: \"SPLevel1\",\r\n"
                          "      damage_scale: 0.4,\r\n",
                          0),
              0u);
    EXPECT_TRUE(text_.ends_with("    ),\r\n  ],\r\n)\r\n"));
    std::size_t lines = 0;
    // Holds the first byte of the current line. After the loop it must equal the text's size,
    // which proves that the last line has its line break too.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] != '\n') {
            continue;
        }
        ++lines;
        // This must be an ASSERT: the length below relies on the CR, and a bare LF at the start of
        // a line would make i - 1 - start wrap to a huge value.
        ASSERT_TRUE(i > 0 && text_[i - 1] == '\r') << "bare LF at byte " << i;
        const std::string_view line(text_.data() + start, i - 1 - start);
        start = i + 1;
        // A blank line fails here as well, because find_first_not_of() then gives npos, which is
        // odd.
        const std::size_t indent = line.find_first_not_of(' ');
        EXPECT_EQ(indent % 2, 0u) << line;
        // Every field line ends with its comma.
        if (line.find(": ") != std::string_view::npos && !line.starts_with("//")) {
            // `levels: [` is the field line that ends in a bracket. Comment lines are left out
            // above because the header has a ": " in its prose.
            EXPECT_TRUE(line.ends_with(",") || line.ends_with("[")) << line;
        }
    }
    EXPECT_EQ(start, text_.size());
    EXPECT_EQ(lines, 266u);
}

TEST_F(BuiltinCampaign, HoldsTheTwentyLevelsOfItsTable) {
    // A row states what a level itself writes, before any merging. The fields stand in the order
    // in which flatten_sp_level() gives them, and that order is compared too.
    struct Row {
        const char* name;
        const char* parent;  // "" when not written
        // Every written field but name, parent and mission_briefing.
        FieldList fields;
        bool briefing;
    };
    // These 24 fields and the briefing make up the 25 keys of level 1, the base from which the
    // other playable levels inherit directly or through one another.
    const FieldList kLevel1 = {
        {"damage_scale", "0.4"},
        {"armor_scale", "0.2"},
        {"fire_scale", "0.5"},
        {"start_bots", "4"},
        {"max_live_bots", "5"},
        {"max_spawn_bots", "6"},
        {"end_bots", "6"},
        {"min_bot_ticks", "1"},
        {"max_bot_ticks", "3"},
        {"max_mission_ticks", "0"},
        {"quick_shot_time", "2500"},
        {"bronze", "100"},
        {"silver", "0"},
        {"gold", "0"},
        {"light", "20"},
        {"medium", "60"},
        {"heavy", "20"},
        {"bronze_pts", "50"},
        {"silver_pts", "100"},
        {"gold_pts", "150"},
        {"boss_pts", "3000"},
        {"brain_pts", "100"},
        {"level_type", "Battle"},
        {"mission", "kr1_1"},
    };
    // Levels 6, 12 and 18 differ only in their target and in four of the point increments, so
    // these are the parameters. The boss points are 3000 in all three.
    const auto marker = [](const char* to, const char* bronze, const char* silver, const char* gold,
                           const char* brain) {
        return FieldList{
            {"goto_level", to},        {"add_damage_scale", "0.1"}, {"add_armor_scale", "0.1"},
            {"add_fire_scale", "0.1"}, {"add_bronze_pts", bronze},  {"add_silver_pts", silver},
            {"add_gold_pts", gold},    {"add_boss_pts", "3000"},    {"add_brain_pts", brain}};
    };
    const Row kRows[] = {
        {"SPLevel1", "", kLevel1, true},
        {"SPLevel2",
         "SPLevel1",
         {{"start_bots", "4"},
          {"max_spawn_bots", "7"},
          {"end_bots", "7"},
          {"light", "30"},
          {"medium", "40"},
          {"heavy", "30"},
          {"mission", "kr1_2"}},
         true},
        {"SPLevel3",
         "SPLevel2",
         {{"start_bots", "6"},
          {"max_spawn_bots", "10"},
          {"end_bots", "10"},
          {"min_bot_ticks", "1"},
          {"max_bot_ticks", "2"},
          {"light", "40"},
          {"medium", "20"},
          {"heavy", "40"},
          {"mission", "kr1_3"}},
         true},
        {"SPLevel4",
         "SPLevel3",
         {{"start_bots", "6"},
          {"max_spawn_bots", "9"},
          {"end_bots", "9"},
          {"bronze", "20"},
          {"silver", "30"},
          {"gold", "50"},
          {"light", "30"},
          {"medium", "40"},
          {"heavy", "30"},
          {"level_type", "Boss"},
          {"mission", "kr1_4"}},
         true},
        {"SPLevel5",
         "SPLevel4",
         {{"start_bots", "0"},
          {"max_spawn_bots", "0"},
          {"end_bots", "1"},
          {"max_mission_ticks", "12"},
          {"level_type", "Brain"},
          {"mission", "greenbrain"}},
         true},
        {"SPLevel6", "", marker("7", "0", "0", "0", "0"), false},
        {"SPLevel7",
         "SPLevel1",
         {{"start_bots", "7"},
          {"max_spawn_bots", "15"},
          {"end_bots", "15"},
          {"bronze", "50"},
          {"silver", "50"},
          {"gold", "0"},
          {"light", "20"},
          {"medium", "60"},
          {"heavy", "20"},
          {"mission", "kr2_1"}},
         true},
        {"SPLevel8",
         "SPLevel7",
         {{"start_bots", "7"},
          {"max_spawn_bots", "15"},
          {"end_bots", "15"},
          {"light", "30"},
          {"medium", "40"},
          {"heavy", "30"},
          {"mission", "kr2_2"}},
         true},
        {"SPLevel9",
         "SPLevel8",
         {{"start_bots", "8"},
          {"max_spawn_bots", "16"},
          {"end_bots", "16"},
          {"min_bot_ticks", "1"},
          {"max_bot_ticks", "2"},
          {"light", "40"},
          {"medium", "20"},
          {"heavy", "40"},
          {"mission", "kr2_3"}},
         true},
        {"SPLevel10",
         "SPLevel9",
         {{"bronze", "20"},
          {"silver", "30"},
          {"gold", "50"},
          {"light", "30"},
          {"medium", "40"},
          {"heavy", "30"},
          {"level_type", "Boss"},
          {"mission", "kr2_4"}},
         true},
        {"SPLevel11",
         "SPLevel10",
         {{"start_bots", "0"},
          {"max_spawn_bots", "0"},
          {"end_bots", "1"},
          {"max_mission_ticks", "12"},
          {"level_type", "Brain"},
          {"mission", "bluebrain"}},
         true},
        {"SPLevel12", "", marker("13", "0", "0", "0", "0"), false},
        {"SPLevel13",
         "SPLevel7",
         {{"bronze", "30"}, {"silver", "40"}, {"gold", "30"}, {"mission", "kr3_1"}},
         true},
        {"SPLevel14",
         "SPLevel13",
         {{"start_bots", "10"},
          {"max_spawn_bots", "20"},
          {"end_bots", "20"},
          {"bronze", "30"},
          {"silver", "30"},
          {"gold", "40"},
          {"light", "30"},
          {"medium", "40"},
          {"heavy", "30"},
          {"mission", "kr3_2"}},
         true},
        {"SPLevel15",
         "SPLevel14",
         {{"start_bots", "12"},
          {"max_spawn_bots", "25"},
          {"end_bots", "25"},
          {"min_bot_ticks", "1"},
          {"max_bot_ticks", "2"},
          {"bronze", "20"},
          {"silver", "30"},
          {"gold", "50"},
          {"light", "40"},
          {"medium", "20"},
          {"heavy", "40"},
          {"mission", "kr3_3"}},
         true},
        {"SPLevel16",
         "SPLevel15",
         {{"bronze", "20"},
          {"silver", "30"},
          {"gold", "50"},
          {"light", "30"},
          {"medium", "40"},
          {"heavy", "30"},
          {"level_type", "Boss"},
          {"mission", "kr3_4"}},
         true},
        {"SPLevel17",
         "SPLevel16",
         {{"start_bots", "0"},
          {"max_spawn_bots", "0"},
          {"end_bots", "1"},
          {"max_mission_ticks", "14"},
          {"level_type", "Brain"},
          {"mission", "redbrain"}},
         true},
        {"SPLevel18", "", marker("19", "50", "100", "150", "100"), false},
        {"SPLevel19", "SPLevel1", {}, true},
        {"SPLevel20", "", {{"goto_level", "2"}}, false},
    };
    EXPECT_EQ(file_.group, "SPLevels");
    ASSERT_EQ(file_.levels.size(), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        const SpLevel& level = file_.levels[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(level.name, row.name);
        EXPECT_EQ(level.parent.value_or(""), row.parent);
        EXPECT_TRUE(level.extra.empty());
        // Flattening already leaves out name and parent, which are compared above. The briefing is
        // removed because its wording is free; the row records just whether there is one.
        FieldList written = flat_fields_to_record_fields(flatten_sp_level(level));
        remove_named_fields(written, "mission_briefing");
        EXPECT_EQ(written, row.fields);
        EXPECT_EQ(level.mission_briefing.has_value(), row.briefing);
    }
}

TEST_F(BuiltinCampaign, BriefingsAreShortStoriesOfTheirOwn) {
    std::vector<std::string> seen;
    for (const SpLevel& level : file_.levels) {
        if (!level.mission_briefing) {
            continue;
        }
        SCOPED_TRACE(level.name);
        const std::string& text = *level.mission_briefing;
        std::size_t sentences = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A mark ends a sentence only before a space or at the end of the text. The point in
            // "0.4" therefore doesn't count, and "..." counts once, at its last point.
            const bool end = text[i] == '.' || text[i] == '!' || text[i] == '?';
            if (end && (i + 1 == text.size() || text[i + 1] == ' ')) {
                ++sentences;
            }
            // Just printable ASCII is allowed, which also rules out line breaks and tabs. Bytes
            // above 127 fail whether char is signed, where they are negative, or unsigned.
            EXPECT_TRUE(text[i] >= ' ' && text[i] <= '~') << "byte " << i;
        }
        EXPECT_GE(sentences, 2u);
        EXPECT_LE(sentences, 4u);
        EXPECT_TRUE(text.ends_with("."));
        for (const std::string& other : seen) {
            EXPECT_NE(text, other);
        }
        seen.push_back(text);
    }
    // Twenty levels less the four markers 6, 12, 18 and 20, which have no briefing.
    EXPECT_EQ(seen.size(), 16u);
}

TEST_F(BuiltinCampaign, KeepsItsMixesScalesAndIncrementsInRange) {
    // A field that is absent or can't be read as a number fails the test at once; the -1 only lets
    // the remaining checks run.
    const auto number = [](const std::optional<NumberText>& n) {
        const std::optional<float> value = n ? parse_float_word(n->text()) : std::nullopt;
        EXPECT_TRUE(value);
        return value.value_or(-1.0f);
    };
    for (const SpLevel& level : file_.levels) {
        SCOPED_TRACE(level.name);
        // Works on what the level itself writes, so a level that sets bronze must set silver and
        // gold too. Level 4 has 20 + 30 + 50 = 100. Whole numbers this small are exact in float,
        // so == is fine.
        if (level.bronze) {
            EXPECT_EQ(number(level.bronze) + number(level.silver) + number(level.gold), 100.0f);
        }
        if (level.light) {
            EXPECT_EQ(number(level.light) + number(level.medium) + number(level.heavy), 100.0f);
        }
        // Both limits are included, and level 1 sits on them: armor_scale is 0.2 and fire_scale
        // 0.5.
        for (const auto* scale : {&level.damage_scale, &level.armor_scale, &level.fire_scale}) {
            if (*scale) {
                EXPECT_GE(number(*scale), 0.2f);
                EXPECT_LE(number(*scale), 0.5f);
            }
        }
        for (const auto* add :
             {&level.add_damage_scale, &level.add_armor_scale, &level.add_fire_scale}) {
            if (*add) {
                EXPECT_EQ((*add)->text(), "0.1");
            }
        }
    }
}

TEST_F(BuiltinCampaign, GivesTwentyLevelsMergedWithTheirParents) {
    ASSERT_EQ(records_.size(), 20u);
    for (std::size_t n = 1; n <= 20; ++n) {
        EXPECT_EQ(records_[n - 1].name, sp_level_name(n));
        EXPECT_EQ(records_[n - 1].class_name, "Level");
    }
    const FieldList& level1 = merged(1);
    EXPECT_EQ(level1.size(), 25u);

    // Level 2 writes eight of level 1's 25 keys and inherits the rest.
    const FieldList& level2 = merged(2);
    // Still 25 keys, since each key that level 2 writes exists in level 1 already: merging
    // replaces values and adds nothing.
    EXPECT_EQ(level2.size(), 25u);
    EXPECT_EQ(value_of(level2, "level_type"), "Battle");
    EXPECT_EQ(value_of(level2, "mission"), "kr1_2");
    EXPECT_EQ(value_of(level2, "max_spawn_bots"), "7");
    EXPECT_EQ(value_of(level2, "max_live_bots"), "5");
    EXPECT_NE(value_of(level2, "mission_briefing"), value_of(level1, "mission_briefing"));

    // Levels 2 to 5 keep level 1's scales and points.
    for (std::size_t n = 2; n <= 5; ++n) {
        SCOPED_TRACE(n);
        for (const char* key :
             {"damage_scale", "armor_scale", "fire_scale", "bronze_pts", "silver_pts", "gold_pts",
              "boss_pts", "brain_pts", "quick_shot_time"}) {
            // For level 5 the value has to pass through levels 4, 3 and 2, so a level in between
            // that wrote one of these keys would break the match for those after it.
            EXPECT_EQ(value_of(merged(n), key), value_of(level1, key)) << key;
        }
    }
    EXPECT_EQ(value_of(merged(4), "level_type"), "Boss");
    EXPECT_EQ(value_of(merged(5), "level_type"), "Brain");
    EXPECT_EQ(value_of(merged(5), "gold"), "50");  // from level 4

    // Level 13 inherits through level 7 from level 1.
    const FieldList& level13 = merged(13);
    // Level 13 writes only its medal mix, mission and briefing. The 7 comes from level 7, which
    // replaced the 4 of level 1, while damage_scale comes all the way from level 1.
    EXPECT_EQ(value_of(level13, "start_bots"), "7");
    EXPECT_EQ(value_of(level13, "max_spawn_bots"), "15");
    EXPECT_EQ(value_of(level13, "bronze"), "30");
    EXPECT_EQ(value_of(level13, "silver"), "40");
    EXPECT_EQ(value_of(level13, "gold"), "30");
    EXPECT_EQ(value_of(level13, "damage_scale"), "0.4");
    EXPECT_EQ(value_of(level13, "level_type"), "Battle");

    // Level 19 is level 1 with a briefing of its own.
    const FieldList& level19 = merged(19);
    EXPECT_EQ(value_of(level19, "mission"), "kr1_1");
    EXPECT_EQ(level19.size(), level1.size());
    // Compared key by key and not as whole lists, because the replaced briefing moves to the end
    // of the merged list and the order may differ.
    for (const auto& [key, value] : level1) {
        if (key != "mission_briefing") {
            EXPECT_EQ(value_of(level19, key), value) << key;
        }
    }
    EXPECT_NE(value_of(level19, "mission_briefing"), value_of(level1, "mission_briefing"));

    // The markers hold nothing but their own fields.
    for (const std::size_t n : {6u, 12u, 18u, 20u}) {
        SCOPED_TRACE(n);
        const SpLevel& level = file_.levels[n - 1];
        EXPECT_FALSE(level.parent || level.mission || level.mission_briefing);
        // With no parent, merging must hand back the level's own pairs unchanged, so nothing leaks
        // in from the levels before it.
        EXPECT_EQ(merged(n), flat_fields_to_record_fields(flatten_sp_level(level)));
        EXPECT_TRUE(value_of(merged(n), "goto_level"));
    }
    EXPECT_EQ(value_of(merged(20), "goto_level"), "2");
    EXPECT_EQ(merged(20).size(), 1u);
}

}  // namespace
}  // namespace kr::assets
