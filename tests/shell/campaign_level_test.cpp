/*
 * Checks how a level definition becomes a CampaignLevel and how its values are looked up
 * afterwards. A level carries its data twice: as typed members that may change during play, and as
 * a map of the definition's own texts. solo_level_parameters chooses between the two by name. Most
 * tests build a level in memory through read_level, while the last one goes through the loader and
 * a real directory.
 */
#include "shell/campaign_level.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/builtin_files.h"
#include "support/temp_dir.h"

namespace kr::shell {
namespace {

assets::FieldRecord level_record(std::string name, assets::FieldList fields) {
    assets::FieldRecord record;
    record.class_name = "Level";
    record.name = std::move(name);
    record.fields = std::move(fields);
    return record;
}

// Builds the record view by hand and so bypasses the loader. The entry number goes into the name
// and is also passed on separately, since read_campaign_level takes it as an argument.
CampaignLevel read_level(const assets::FieldList& fields, std::int32_t entry = 1) {
    game::RecordView view;
    view.name = "SPLevel" + std::to_string(entry);
    view.class_name = "Level";
    game::build_field_map(view.fields, fields);
    return read_campaign_level(view, entry);
}

TEST(CampaignLevel, ADefinitionWithoutFieldsGivesEmptyTextsAndZeros) {
    const CampaignLevel level = read_level({}, 4);
    // Starting from a default-constructed level and setting just three members shows that absent
    // fields leave everything else at its default, the field map included.
    CampaignLevel expected;
    expected.level_name = "SPLevel4";
    expected.level_class = "Level";
    expected.entry_number = 4;
    EXPECT_EQ(level, expected);
}

TEST(CampaignLevel, ReadsEveryFieldItModels) {
    // The keys mix upper and lower case on purpose, since field names match without regard to
    // case.
    const assets::FieldList fields = {
        {"Mission", " kr1_1 "},     {"mission_briefing", "Go."}, {"LEVEL_TYPE", "Battle"},
        {"damage_scale", "0.4"},    {"armor_scale", "0.2"},      {"fire_scale", "0.5"},
        {"bronze_pts", "100"},      {"silver_pts", "200"},       {"gold_pts", "300"},
        {"boss_pts", "4000"},       {"brain_pts", "50"},         {"add_damage_scale", "0.1"},
        {"add_armor_scale", "0.2"}, {"add_fire_scale", "0.3"},   {"add_bronze_pts", "1"},
        {"add_silver_pts", "2"},    {"add_gold_pts", "3"},       {"add_boss_pts", "3000"},
        {"add_brain_pts", "5"},     {"goto_level", "7"},         {"start_bots", "4"},
    };
    const CampaignLevel level = read_level(fields, 6);
    // Texts are taken as written, blanks and all.
    EXPECT_EQ(level.mission, " kr1_1 ");
    EXPECT_EQ(level.mission_briefing, "Go.");
    EXPECT_EQ(level.level_type, "Battle");
    EXPECT_EQ(level.level_name, "SPLevel6");
    EXPECT_EQ(level.level_class, "Level");
    // The map keeps every field, including those that also have a typed member, under lower-case
    // keys. `start_bots` is checked only through the map.
    EXPECT_EQ(level.fields.size(), fields.size());
    EXPECT_EQ(level.fields.at("start_bots"), "4");
    EXPECT_EQ(level.fields.at("mission"), " kr1_1 ");
    // Exact comparison of doubles is fine here: the text and the literal are the same decimal, and
    // correct rounding turns both into the same double.
    EXPECT_EQ(level.damage_scale, 0.4);
    EXPECT_EQ(level.armor_scale, 0.2);
    EXPECT_EQ(level.fire_scale, 0.5);
    EXPECT_EQ(level.bronze_pts, 100);
    EXPECT_EQ(level.silver_pts, 200);
    EXPECT_EQ(level.gold_pts, 300);
    EXPECT_EQ(level.boss_pts, 4000);
    EXPECT_EQ(level.brain_pts, 50);
    EXPECT_EQ(level.add_damage_scale, 0.1);
    EXPECT_EQ(level.add_armor_scale, 0.2);
    EXPECT_EQ(level.add_fire_scale, 0.3);
    EXPECT_EQ(level.add_bronze_pts, 1);
    EXPECT_EQ(level.add_silver_pts, 2);
    EXPECT_EQ(level.add_gold_pts, 3);
    EXPECT_EQ(level.add_boss_pts, 3000);
    EXPECT_EQ(level.add_brain_pts, 5);
    EXPECT_EQ(level.entry_number, 6);
    EXPECT_EQ(level.goto_level, 7u);
}

TEST(CampaignLevel, NumbersReadLeniently) {
    struct Case {
        const char* text;
        std::uint32_t goto_level;
        double scale;
    };
    // goto_level drops the fraction without rounding, so 2.9 gives 2; negative input gives 0 and
    // anything too large stops at 4294967295. The scale keeps the full value and takes a leading
    // number even when words follow it.
    const Case kCases[] = {
        {"3", 3, 3},
        {"3.7", 3, 3.7},
        {"2.9", 2, 2.9},
        {"-1", 0, -1},
        {"word", 0, 0},
        {"", 0, 0},
        {"0.8 and then a word", 0, 0.8},
        {"99999999999", 4294967295u, 99999999999.0},
        {"1e12", 4294967295u, 1e12},
        {"4294967295.9", 4294967295u, 4294967295.9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The same text goes into both fields, so each row shows the integer and the
        // floating-point reading side by side.
        const CampaignLevel level = read_level({{"goto_level", c.text}, {"fire_scale", c.text}});
        EXPECT_EQ(level.goto_level, c.goto_level);
        EXPECT_EQ(level.fire_scale, c.scale);
    }
}

TEST(CampaignLevel, ParametersGiveCurrentValuesAndDefinitionTexts) {
    // `0.10` has a spare zero so that the source of the answer is visible: a formatted number
    // would come out as `0.1`.
    CampaignLevel level = read_level({{"damage_scale", "0.4"},
                                      {"fire_scale", "0.5"},
                                      {"add_damage_scale", "0.10"},
                                      {"start_bots", "4"},
                                      {"Mission", "kr1_1"}});
    EXPECT_EQ(solo_level_parameters(level, "damage_scale"), "0.4");
    EXPECT_EQ(solo_level_parameters(level, "Damage_Scale"), "0.4");
    // Not a current value: the definition's own text.
    EXPECT_EQ(solo_level_parameters(level, "add_damage_scale"), "0.10");
    EXPECT_EQ(solo_level_parameters(level, "START_BOTS"), "4");
    EXPECT_EQ(solo_level_parameters(level, "mission"), "kr1_1");
    // A name that is neither a typed member nor in the definition gives an empty text, not `0`.
    EXPECT_EQ(solo_level_parameters(level, "max_live_bots"), "");
    // Modelled but absent: the current value 0.
    EXPECT_EQ(solo_level_parameters(level, "boss_pts"), "0");

    // A jump raised the value; the definition still holds its text.
    level.fire_scale = 0.75;
    EXPECT_EQ(solo_level_parameters(level, "fire_scale"), "0.75");
    EXPECT_EQ(level.fields.at("fire_scale"), "0.5");
    // 0.1 + 0.2 is 0.30000000000000004, which reads back at six digits.
    level.damage_scale = 0.1 + 0.2;
    EXPECT_EQ(solo_level_parameters(level, "damage_scale"), "0.3");
    // Six significant digits turn 1234567 into 1.23457e+006. The exponent has three digits, where
    // `%g` in many C libraries would print `e+06`, so formatting with plain printf could fail
    // here.
    level.bronze_pts = 1234567.0;
    EXPECT_EQ(solo_level_parameters(level, "bronze_pts"), "1.23457e+006");
}

TEST(CampaignLevel, TheLoaderNumbersTheRecordsItIsGiven) {
    // Numbers come from the position in the list, starting at 1. The record's name is kept as
    // written, which is why `splevel2` stays in lower case.
    const std::vector<CampaignLevel> levels = campaign_levels_from_records({
        level_record("SPLevel1", {{"Mission", "a"}, {"Damage_Scale", "0.5"}}),
        level_record("splevel2", {{"mission", "b"}, {"goto_level", "1"}}),
    });
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].entry_number, 1);
    EXPECT_EQ(levels[0].level_name, "SPLevel1");
    EXPECT_EQ(levels[0].level_class, "Level");
    EXPECT_EQ(levels[0].mission, "a");
    EXPECT_EQ(levels[0].damage_scale, 0.5);
    EXPECT_EQ(levels[0].fields.at("damage_scale"), "0.5");
    EXPECT_EQ(levels[1].entry_number, 2);
    EXPECT_EQ(levels[1].level_name, "splevel2");
    EXPECT_EQ(levels[1].goto_level, 1u);
    EXPECT_TRUE(campaign_levels_from_records({}).empty());
}

class ShippedCampaign : public test::TempDirTest {};

TEST_F(ShippedCampaign, LoadsFromTheAssetRootWithItsJumps) {
    std::filesystem::create_directories(dir_ / "data");
    {
        // Binary mode keeps line ends unchanged on every platform. The inner block matters as
        // well: leaving it closes the stream, so the data is on disk before the loader opens the
        // file.
        std::ofstream out(dir_ / "data" / "campaign.ron", std::ios::binary);
        out << assets::read_builtin("data/campaign.ron");
    }
    const std::vector<CampaignLevel> levels = load_campaign_levels(dir_);
    // Has to be an ASSERT, because the checks below index up to 19 and would run past the end of a
    // shorter list.
    ASSERT_EQ(levels.size(), 20u);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].entry_number, static_cast<std::int32_t>(i + 1));
    }
    EXPECT_EQ(levels[0].mission, "kr1_1");
    EXPECT_EQ(levels[0].level_type, "Battle");
    EXPECT_EQ(solo_level_parameters(levels[0], "damage_scale"), "0.4");
    EXPECT_EQ(solo_level_parameters(levels[0], "quick_shot_time"), "2500");
    // Level 2 inherits from level 1 what it does not set itself.
    EXPECT_EQ(levels[1].mission, "kr1_2");
    EXPECT_EQ(levels[1].damage_scale, levels[0].damage_scale);
    // Indexes start at 0 and entry numbers at 1, so `levels[5]` is entry 6 and `levels[19]` is
    // entry 20.
    EXPECT_EQ(levels[5].goto_level, 7u);
    EXPECT_EQ(levels[5].add_boss_pts, 3000);
    EXPECT_EQ(levels[19].goto_level, 2u);

    // A root without the campaign file gives an empty list, and the loader lets no exception out.
    EXPECT_TRUE(load_campaign_levels(dir_ / "elsewhere").empty());
}

}  // namespace
}  // namespace kr::shell
