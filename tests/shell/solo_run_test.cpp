/*
 * Exercises the campaign sequence: levels built from in-memory field records are stepped through
 * with next_campaign_level, entered part-way with campaign_level_at, or listed with
 * build_campaign_levels. A run owns its levels and raises them as it passes a jump entry, so the
 * tests copy whatever they want to compare later. Two counters run side by side: level_number
 * counts the levels taken so far, while position is the zero-based index of the entry looked at
 * next. They drift apart once a jump sends position back.
 */
#include "shell/solo_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {
namespace {

// A campaign whose entries have these fields, numbered SPLevel1, SPLevel2 ...
std::vector<CampaignLevel> campaign(const std::vector<assets::FieldList>& entries) {
    std::vector<assets::FieldRecord> records;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        assets::FieldRecord record;
        record.class_name = "Level";
        // The name is one-based, so the record at index 0 is SPLevel1; goto_level values count the
        // same way.
        record.name = "SPLevel" + std::to_string(i + 1);
        record.fields = entries[i];
        records.push_back(std::move(record));
    }
    return campaign_levels_from_records(records);
}

// Entries 1 to 20 on missions m1 to m20, entry 21 a jump back to entry 1.
// Entry 1 starts at damage scale 0.5 and entry 2 at 0.95, near the cap.
std::vector<CampaignLevel> repeating_campaign() {
    std::vector<assets::FieldList> entries;
    for (int i = 1; i <= 20; ++i) {
        entries.push_back({{"mission", "m" + std::to_string(i)},
                           {"damage_scale", i == 2 ? "0.95" : "0.5"},
                           {"bronze_pts", "100"}});
    }
    // The add_ fields are what passing this entry adds to the levels. Its own damage_scale and
    // bronze_pts are there to show that the raise skips the jump itself.
    entries.push_back({{"goto_level", "1"},
                       {"add_damage_scale", "0.1"},
                       {"add_bronze_pts", "10"},
                       {"damage_scale", "0.2"},
                       {"bronze_pts", "7"}});
    return campaign(entries);
}

// The entry numbers of the first `count` levels a new run takes (0 once the
// sequence has ended).
std::vector<std::int32_t> sequence(std::vector<CampaignLevel> levels, int count) {
    SoloRun run;
    // The run works on its own vector because passing a jump changes the numbers in it; a caller
    // can reuse its levels afterwards.
    run.levels = std::move(levels);
    std::vector<std::int32_t> entries;
    for (int i = 0; i < count; ++i) {
        const CampaignLevel* level = next_campaign_level(run);
        entries.push_back(level != nullptr ? level->entry_number : 0);
    }
    return entries;
}

TEST(SoloRun, ANewRunHasThreeLivesAndStandsBeforeLevelOne) {
    const SoloRun run;
    EXPECT_EQ(run.score, 0);
    EXPECT_EQ(run.position, 0u);
    EXPECT_EQ(run.level_number, 0u);
    EXPECT_EQ(run.lives, 3);
    EXPECT_EQ(run.kills, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(run.start_level, 1u);
}

TEST(SoloRun, ThreePlainEntriesArePlayedOnceInOrder) {
    const std::vector<CampaignLevel> levels = campaign({{}, {}, {}});
    // Five steps over three entries: the two zeros show that asking again after the end still
    // gives null.
    EXPECT_EQ(sequence(levels, 5), (std::vector<std::int32_t>{1, 2, 3, 0, 0}));

    SoloRun run;
    run.levels = levels;
    CampaignLevel* first = next_campaign_level(run);
    ASSERT_NE(first, nullptr);
    // The level is the run's own.
    EXPECT_EQ(first, &run.levels[0]);
    EXPECT_EQ(run.level_number, 1u);
    EXPECT_EQ(run.position, 1u);

    EXPECT_FALSE(campaign_level_at(levels, 4));
    const std::optional<SoloRun> third = campaign_level_at(levels, 3);
    ASSERT_TRUE(third);
    // The returned run stands just before the requested level: two levels counted and index 2
    // next, so one more step yields entry 3. start_level keeps the requested number.
    EXPECT_EQ(third->level_number, 2u);
    EXPECT_EQ(third->position, 2u);
    EXPECT_EQ(third->start_level, 3u);
    EXPECT_EQ(third->lives, 3);
    SoloRun at3 = *third;
    const CampaignLevel* level = next_campaign_level(at3);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->entry_number, 3);
    EXPECT_EQ(at3.level_number, 3u);
}

TEST(SoloRun, LevelZeroBeginsAtLevelOne) {
    const std::vector<CampaignLevel> levels = campaign({{}, {}});
    const std::optional<SoloRun> zero = campaign_level_at(levels, 0);
    const std::optional<SoloRun> one = campaign_level_at(levels, 1);
    ASSERT_TRUE(zero);
    ASSERT_TRUE(one);
    // Compares whole runs, so a request for level 0 must not leave a trace in start_level either.
    EXPECT_EQ(*zero, *one);
    EXPECT_EQ(zero->level_number, 0u);
    EXPECT_EQ(zero->start_level, 1u);
    EXPECT_FALSE(campaign_level_at({}, 1));
}

TEST(SoloRun, AJumpRepeatsTheCampaignHarderAndWorthMore) {
    SoloRun run;
    run.levels = repeating_campaign();
    std::vector<CampaignLevel> taken;
    // Levels 1 to 20 are the first pass, 21 to 40 the second, and 41 opens the third, so 41 steps
    // cross the jump twice.
    for (int n = 1; n <= 41; ++n) {
        const CampaignLevel* level = next_campaign_level(run);
        ASSERT_NE(level, nullptr) << n;
        EXPECT_EQ(run.level_number, static_cast<std::uint32_t>(n));
        // Stores a copy, since the pointer refers to the run's own level, which later jumps raise.
        // Through a kept pointer, taken[0] would show 120 points instead of 100.
        taken.push_back(*level);
    }
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(taken[n - 1].entry_number, n);
        EXPECT_EQ(taken[n + 19].entry_number, n);
    }
    // Level 21 is entry 1 once raised, level 41 twice.
    EXPECT_EQ(taken[0].damage_scale, 0.5);
    EXPECT_EQ(taken[0].bronze_pts, 100);
    EXPECT_EQ(taken[20].entry_number, 1);
    // The expected value repeats the additions rather than giving a decimal result, because the
    // comparison is exact and a rounded literal could differ in the last bit.
    EXPECT_EQ(taken[20].damage_scale, 0.5 + 0.1);
    EXPECT_EQ(taken[20].bronze_pts, 110);
    EXPECT_EQ(taken[40].entry_number, 1);
    EXPECT_EQ(taken[40].damage_scale, 0.5 + 0.1 + 0.1);
    EXPECT_EQ(taken[40].bronze_pts, 120);
    // Scales stop at 1; points do not.
    EXPECT_EQ(taken[21].damage_scale, 1.0);
    // Slot 21 is level 22, entry 2 on its second pass: 0.95 + 0.1 would be 1.05 and is held at
    // 1.0, while 100 + 10 gives 110.
    EXPECT_EQ(taken[21].bronze_pts, 110);
    // The jump never raises itself and is never a level.
    EXPECT_EQ(run.levels[20].damage_scale, 0.2);
    EXPECT_EQ(run.levels[20].bronze_pts, 7);
    for (const CampaignLevel& level : taken) {
        EXPECT_EQ(level.goto_level, 0u);
    }
    // The definition texts stay as written.
    EXPECT_EQ(run.levels[0].fields.at("damage_scale"), "0.5");
}

TEST(SoloRun, BeginningLaterAppliesTheJumpsOnTheWay) {
    const std::optional<SoloRun> at21 = campaign_level_at(repeating_campaign(), 21);
    ASSERT_TRUE(at21);
    EXPECT_EQ(at21->level_number, 20u);
    // The next entry is the jump; it has not been passed yet.
    EXPECT_EQ(at21->position, 20u);
    // Still 100: the raise happens when the jump is passed, not when the run comes to stand before
    // it.
    EXPECT_EQ(at21->levels[0].bronze_pts, 100);

    std::optional<SoloRun> at22 = campaign_level_at(repeating_campaign(), 22);
    ASSERT_TRUE(at22);
    EXPECT_EQ(at22->level_number, 21u);
    // Standing before level 22 means level 21 has been taken: the jump was passed, the levels were
    // raised, and entry 1 was used up, leaving index 1, which is entry 2.
    EXPECT_EQ(at22->position, 1u);
    EXPECT_EQ(at22->start_level, 22u);
    EXPECT_EQ(at22->levels[1].bronze_pts, 110);
    const CampaignLevel* level = next_campaign_level(*at22);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->entry_number, 2);
    EXPECT_EQ(level->bronze_pts, 110);
}

TEST(SoloRun, AJumpPastTheLastEntryEndsTheSequence) {
    const std::vector<CampaignLevel> levels = campaign({{}, {}, {{"goto_level", "9"}}, {}});
    // Entry 3 points at entry 9 of four. The sequence ends there instead of falling through to
    // entry 4.
    EXPECT_EQ(sequence(levels, 4), (std::vector<std::int32_t>{1, 2, 0, 0}));
    EXPECT_TRUE(campaign_level_at(levels, 2));
    // The next entry of level 3 is the jump that leads nowhere.
    EXPECT_FALSE(campaign_level_at(levels, 3));
    EXPECT_FALSE(campaign_level_at(levels, 4));
}

TEST(SoloRun, TheEntryAJumpLeadsToIsTakenEvenWhenItIsAJump) {
    // Entry 2 jumps to entry 3, itself a jump, which is then played; the
    // sequence goes on after it.
    const std::vector<CampaignLevel> levels =
        campaign({{}, {{"goto_level", "3"}}, {{"goto_level", "1"}}, {}});
    // Entry 3's own goto_level of 1 is not followed on arrival; otherwise the second level would
    // be entry 1 again.
    EXPECT_EQ(sequence(levels, 4), (std::vector<std::int32_t>{1, 3, 4, 0}));
}

TEST(SoloRun, TheMenuListsTheSequenceWithEachMissionsOccurrence) {
    const std::vector<CampaignLevel> levels = repeating_campaign();
    const std::vector<CampaignLevelRow> rows = build_campaign_levels(levels, 45);
    ASSERT_EQ(rows.size(), 45u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].level_number, i + 1);
        EXPECT_EQ(rows[i].entry_number, i % 20 + 1);
        // Index 20 is level 21: entry 20 % 20 + 1 = 1, occurrence 20 / 20 + 1 = 2. The last index,
        // 44, is entry 5 in its third occurrence.
        EXPECT_EQ(rows[i].occurrence, i / 20 + 1);
    }
    EXPECT_EQ(rows[20].mission, "m1");
    EXPECT_EQ(rows[20].occurrence, 2u);
    EXPECT_EQ(rows[40].occurrence, 3u);
    // The caller's levels are not raised.
    EXPECT_EQ(levels[0].bronze_pts, 100);

    EXPECT_TRUE(build_campaign_levels(levels, 0).empty());
    // The count is an upper limit; a campaign without a jump gives no more rows than it has
    // entries.
    EXPECT_EQ(build_campaign_levels(campaign({{}, {}}), 99).size(), 2u);
}

TEST(SoloRun, MissionsDifferingInCaseAreOneMission) {
    const std::vector<CampaignLevelRow> rows = build_campaign_levels(
        campaign({{{"mission", "Arena1"}, {"level_type", "Battle"}, {"mission_briefing", "First."}},
                  {{"mission", "Pit"}},
                  {{"mission", "ARENA1"}, {"level_type", "Boss"}}}),
        3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (CampaignLevelRow{"Arena1", "Battle", "First.", 1, 1, 1}));
    EXPECT_EQ(rows[1], (CampaignLevelRow{"Pit", "", "", 2, 2, 1}));
    // The last number is the occurrence: ARENA1 counts as the second visit to Arena1, yet the row
    // keeps its own entry's spelling, type and empty briefing.
    EXPECT_EQ(rows[2], (CampaignLevelRow{"ARENA1", "Boss", "", 3, 3, 2}));
}

}  // namespace
}  // namespace kr::shell
