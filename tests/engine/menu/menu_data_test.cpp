/*
 * Checks how credits text is cleaned up and how campaign data becomes the solo overview a menu
 * shows. The overview tests build a synthetic campaign, pass it with an optional run, the reached
 * level and a title lookup to build_solo_overview, and compare the resulting rows, texts and
 * numbers. Runs are fed in through solo_run_view, with or without a level tally. The last test
 * reads the credits from a temporary asset folder through a freshly built index.
 */
#include "engine/menu/menu_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_index.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

TEST(CreditsText, TabMarkersNeedTheBlankOnBothSides) {
    EXPECT_EQ(credits_text_of(std::string_view("Design TAB Jo\nTABLE TAB\n TABLE \n")),
              "Design\tJo\nTABLE TAB\n TABLE \n");
    // Scanned from the start without overlaps: the blank ending one marker
    // cannot start the next.
    EXPECT_EQ(expand_tab_markers("a TAB TAB b"), "a\tTAB b");
    // Two blanks in the middle give each marker its own pair, so both become tabs.
    EXPECT_EQ(expand_tab_markers(" TAB  TAB "), "\t\t");
    // 0xC3 opens a two-byte UTF-8 sequence, but a blank follows. The lone byte becomes U+FFFD and
    // the blank is kept, so the marker after it still matches.
    EXPECT_EQ(credits_text_of(std::string_view("bad \xc3 TAB ok")), "bad \xef\xbf\xbd\tok");
    EXPECT_EQ(credits_text_of(std::nullopt), "");
}

// Mission ids repeat every seven levels while briefings and entry numbers count from 1: index 7 is
// level 8, with mission "m0" and "brief 8".
std::vector<shell::CampaignLevel> campaign(std::size_t n) {
    std::vector<shell::CampaignLevel> levels(n);
    for (std::size_t i = 0; i < n; ++i) {
        levels[i].mission = "m" + std::to_string(i % 7);
        levels[i].mission_briefing = "brief " + std::to_string(i + 1);
        levels[i].level_type = "battle";
        levels[i].entry_number = static_cast<std::int32_t>(i + 1);
    }
    return levels;
}

std::string title_of(std::string_view id) {
    return "Title " + std::string(id);
}

TEST(SoloOverview, WithoutARunShowsTheFirstLevelAndBetween20And99Levels) {
    const std::vector<shell::CampaignLevel> levels = campaign(150);
    // The row count is the reached level held between 20 and 99: 5 gives 20, 42 stays 42 and 150
    // gives 99.
    for (const auto& [reached, listed] :
         {std::pair{0u, 20u}, {5u, 20u}, {20u, 20u}, {42u, 42u}, {99u, 99u}, {150u, 99u}}) {
        SCOPED_TRACE(reached);
        const menu::SoloOverview overview =
            build_solo_overview({std::nullopt, &levels, reached, title_of});
        ASSERT_EQ(overview.levels.size(), listed);
        EXPECT_EQ(overview.levels.back().number, listed);
        EXPECT_EQ(overview.levels[0].unlocked, true);
        // Level 1 is open even when nothing has been reached, hence the max with 1. With 5
        // reached, row 20 is locked; with 42 reached, row 42 is the last and is open.
        EXPECT_EQ(overview.levels.back().unlocked, listed <= std::max(reached, 1u));
        EXPECT_FALSE(overview.run_in_progress);
        EXPECT_EQ(overview.level, 1u);
        EXPECT_EQ(overview.lives, 3);
        EXPECT_EQ(overview.score, 0);
        EXPECT_FALSE(overview.tally);
        EXPECT_TRUE(overview.tally_lines.empty());
        EXPECT_EQ(overview.mission, "m0");
        EXPECT_EQ(overview.mission_title, "Title m0");
        EXPECT_EQ(overview.briefing, "brief 1");
    }
    const menu::SoloOverview overview = build_solo_overview({std::nullopt, &levels, 5, title_of});
    EXPECT_EQ(overview.levels[7],
              (menu::SoloLevelEntry{"m0", "Title m0", "battle", "brief 8", 8, 2, false}));
    // Five levels reached opens numbers 1 to 5, which are indices 0 to 4.
    EXPECT_TRUE(overview.levels[4].unlocked);
    EXPECT_FALSE(overview.levels[5].unlocked);

    // No campaign: no level and no rows.
    const menu::SoloOverview none = build_solo_overview({std::nullopt, nullptr, 5, title_of});
    EXPECT_TRUE(none.levels.empty());
    EXPECT_EQ(none.mission, "");
    EXPECT_EQ(none.mission_title, "");
    EXPECT_EQ(none.level, 1u);
}

TEST(SoloOverview, AGoToLevelIsFollowed) {
    std::vector<shell::CampaignLevel> levels = campaign(3);
    // goto_level counts from 1 while the position passed to played_level counts from 0, so 3 leads
    // to levels[2]. A position or a target past the end gives null.
    levels[0].goto_level = 3;
    EXPECT_EQ(played_level(levels, 0), &levels[2]);
    EXPECT_EQ(played_level(levels, 1), &levels[1]);
    EXPECT_EQ(played_level(levels, 3), nullptr);
    levels[1].goto_level = 4;
    EXPECT_EQ(played_level(levels, 1), nullptr);
    // Without a run the overview follows the first level's jump too, so it shows the third level's
    // briefing.
    EXPECT_EQ(build_solo_overview({std::nullopt, &levels, 1, title_of}).briefing, "brief 3");
}

// The engine's mission titles fall back to the id for a map the game data
// lacks; the level list gets no title then, whatever the id's letter case.
TEST(SoloOverview, ALevelWhoseMapHasOnlyItsIdHasNoTitle) {
    const std::vector<shell::CampaignLevel> levels = campaign(3);
    const auto titles = [](std::string_view id) {
        // "m1" comes back in another letter case and "m2" unchanged; both count as having no
        // title.
        return id == "m1" ? std::string("M1") : id == "m2" ? std::string(id) : title_of(id);
    };
    const menu::SoloOverview overview = build_solo_overview({std::nullopt, &levels, 1, titles});
    ASSERT_EQ(overview.levels.size(), 3u);
    EXPECT_EQ(overview.levels[0].mission_title, "Title m0");
    EXPECT_EQ(overview.levels[1].mission_title, "");
    EXPECT_EQ(overview.levels[2].mission_title, "");
    EXPECT_EQ(overview.mission_title, "Title m0");
}

shell::LevelTally tally_with_lives(std::int32_t added) {
    using K = shell::TallyRowKind;
    shell::LevelTally tally;
    // The second row reads as 3 of 4 brains at 500 each, 1500 in all. Both tank rows end in the
    // same slot number, 1, but have different unit points, 100 and 300.
    tally.rows = {{K::TankKills, 0, 100, 200, 2, 1},
                  {K::BrainKills, 4, 500, 1500, 3, 3},
                  {K::SurvivalBonus, 0, 1000, 0, 0, 0},
                  {K::TankKills, 0, 300, 300, 1, 1}};
    tally.steps = {{1000, 1500, 2, shell::TallyStepKind::Opening, 0},
                   {2000.5, 750, 3, shell::TallyStepKind::RowShown, 3},
                   {3000, -1, 3, shell::TallyStepKind::End, 0}};
    tally.start_score = 1000;
    tally.start_lives = 2;
    tally.final_score = 4000.75;
    tally.lives_added = added;
    return tally;
}

TEST(SoloOverview, ARunShowsItsTallyWithTheExtraLives) {
    const std::vector<shell::CampaignLevel> levels = campaign(30);
    shell::SoloRun run;
    run.levels = campaign(30);
    run.position = 4;
    run.level_number = 2;
    // The fraction is dropped rather than rounded, giving 12345, and the negative lives below are
    // shown as 0.
    run.score = 12345.9;
    run.lives = -2;
    for (const auto& [added, text] : {std::pair{1, ""}, {3, "x3"}}) {
        const shell::LevelTally tally = tally_with_lives(added);
        const menu::SoloOverview overview =
            build_solo_overview({solo_run_view(run, &tally), &levels, 1, title_of});
        EXPECT_TRUE(overview.run_in_progress);
        // Position 4 shows the level at index 3, whose briefing is "brief 4".
        EXPECT_EQ(overview.briefing, "brief 4");
        EXPECT_EQ(overview.score, 12345);
        EXPECT_EQ(overview.level, 3u);
        EXPECT_EQ(overview.lives, 0);
        // Four tally rows plus the extra-life line. That line's text stays empty for a single life
        // and carries a count from there, as in "x3".
        ASSERT_EQ(overview.tally_lines.size(), 5u);
        EXPECT_EQ(overview.tally_lines[1], (menu::TallyLine{"Brains", "3 of 4 x 500 = 1500"}));
        EXPECT_EQ(overview.tally_lines.back(), (menu::TallyLine{"Extra life!", text}));
        ASSERT_TRUE(overview.tally);
        // The panel replays the steps from the campaign tally's start values.
        EXPECT_EQ(overview.tally->start_score, 1000);
        EXPECT_EQ(overview.tally->start_lives, 2);
        // Step times lose their fraction, 2000.5 becoming 2000, and the step kinds arrive as plain
        // numbers.
        EXPECT_EQ(overview.tally->events,
                  (std::vector<menu::TallyEvent>{
                      {1000, 1500, 2, 0, 0}, {2000, 750, 3, 1, 3}, {3000, -1, 3, 9, 0}}));
        // A row's last number picks its slot. Slot 1 is written by both tank rows and keeps the
        // later 300; slot 3 holds the brains' 500.
        EXPECT_EQ(overview.tally->unit_points, (std::array<std::int64_t, 4>{0, 300, 0, 500}));
        EXPECT_EQ(overview.tally->survival_bonus, 1000);
        EXPECT_EQ(overview.tally->boss_bonus, 0);
        EXPECT_EQ(overview.tally->brains_total, 4u);
    }
    // Lives below 0 start the replay at none.
    shell::LevelTally lost = tally_with_lives(0);
    lost.start_lives = -1;
    EXPECT_EQ(
        build_solo_overview({solo_run_view(run, &lost), &levels, 1, title_of}).tally->start_lives,
        0);
    // No extra life, no line.
    const shell::LevelTally tally = tally_with_lives(0);
    EXPECT_EQ(
        build_solo_overview({solo_run_view(run, &tally), &levels, 1, title_of}).tally_lines.size(),
        4u);
    // While the first level is played nothing is won yet: no score.
    run.level_number = 1;
    // The run still holds 12345.9 points, yet 0 is shown, and the null tally leaves the overview
    // without one.
    const menu::SoloOverview playing =
        build_solo_overview({solo_run_view(run, nullptr), &levels, 1, title_of});
    EXPECT_EQ(playing.score, 0);
    EXPECT_EQ(playing.level, 1u);
    EXPECT_FALSE(playing.tally);
}

class CreditsFile : public test::TempDirTest {};

TEST_F(CreditsFile, IsReadFromTheAssetStoreInAnyLetterCase) {
    std::filesystem::create_directories(dir_ / "assets" / "UI");
    std::filesystem::create_directories(dir_ / "user");
    // A missing credits file yields empty text, not an error.
    EXPECT_EQ(read_credits_text(assets::build_asset_index(dir_ / "assets", dir_ / "user", {})), "");
    write(dir_ / "assets" / "UI" / "Credits.TXT", "Art TAB Mo\n");
    // The index is built anew after the write, and the text read through it already has its
    // markers turned into tabs.
    EXPECT_EQ(read_credits_text(assets::build_asset_index(dir_ / "assets", dir_ / "user", {})),
              "Art\tMo\n");
}

}  // namespace
}  // namespace kr::engine
