/*
 * Tests campaign_level_summary, which turns the kills and bonuses of a SoloRun into a timed list
 * of steps and a list of rows. Each step carries the score and lives to show at that moment, so
 * the expected lists below are running totals. Kills are counted class by class, then a bonus may
 * follow, and the list closes with an End step of duration -1. Each multiple of 10,000 points
 * passed puts in the steps of an extra life at once. The call also writes the new score and lives
 * to the run and uses up its kills and bonus flags, so a second call on the same run starts from
 * the changed state.
 */
#include "shell/level_tally.h"

#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {
namespace {

using K = TallyStepKind;

// A run standing on level 1 of a one-level campaign with these fields.
SoloRun run_on(const assets::FieldList& fields, std::array<std::int32_t, 4> kills,
               double score = 0) {
    assets::FieldRecord record;
    record.class_name = "Level";
    record.name = "SPLevel1";
    record.fields = fields;
    SoloRun run;
    run.levels = campaign_levels_from_records({record});
    // Not just a check: this call puts the run on level 1, and without it there would be no level
    // to tally. Kills and score are set afterwards so that the values asked for stand, whatever
    // the call does to the run.
    EXPECT_NE(next_campaign_level(run), nullptr);
    run.kills = kills;
    run.score = score;
    return run;
}

TallyStep step(K kind, double score, std::int32_t duration, std::int32_t lives = 3,
               std::uint8_t kill_class = 0) {
    // The parameters follow the order in which the tests read best, with the kind first; the
    // struct takes the score first and the kind fourth. The default of 3 lives is what a new run
    // starts with.
    return {score, duration, lives, kind, kill_class};
}

// The ten steps of one extra life granted at this score: 150 ms, then 250 ms
// each, the lives rising on the last.
void append_life(std::vector<TallyStep>& steps, double score, std::int32_t lives_before) {
    // The blinking steps all show the old count of lives, so a reader of the list sees the new one
    // only with LifeAdded.
    steps.push_back(step(K::LifeBlink, score, 150, lives_before));
    for (int i = 0; i < 8; ++i) {
        steps.push_back(step(K::LifeBlink, score, 250, lives_before));
    }
    steps.push_back(step(K::LifeAdded, score, 250, lives_before + 1));
}

TEST(LevelTally, ALevelWithoutKillsOrBonusIsOneEndStep) {
    // "battles" shows that the level type must match as a whole, since it begins with a type that
    // does earn a bonus.
    for (const char* type : {"", "Race", "battles"}) {
        SCOPED_TRACE(type);
        SoloRun run = run_on({{"level_type", type}, {"bronze_pts", "100"}}, {0, 0, 0, 0}, 1234);
        const SoloRun before = run;
        const std::optional<LevelTally> tally = campaign_level_summary(run);
        ASSERT_TRUE(tally);
        EXPECT_EQ(tally->steps, (std::vector<TallyStep>{step(K::End, 1234, -1)}));
        EXPECT_TRUE(tally->rows.empty());
        EXPECT_EQ(tally->start_score, 1234);
        EXPECT_EQ(tally->final_score, 1234);
        EXPECT_EQ(tally->start_lives, 3);
        EXPECT_EQ(tally->final_lives, 3);
        EXPECT_EQ(tally->lives_added, 0);
        // With nothing to count, the run must come out exactly as it went in.
        EXPECT_EQ(run, before);
    }
}

TEST(LevelTally, ABattleLevelCountsKillsAndDoublesThemAsTheSurvivalBonus) {
    SoloRun run = run_on({{"level_type", "Battle"}, {"bronze_pts", "100"}}, {2, 0, 0, 0});
    const std::optional<LevelTally> tally = campaign_level_summary(run);
    ASSERT_TRUE(tally);
    // Each bronze kill is worth 100 x 1.5.
    EXPECT_EQ(tally->steps, (std::vector<TallyStep>{
                                step(K::Opening, 0, 1500),
                                step(K::RowShown, 0, 750, 3, 0),
                                step(K::KillCounted, 150, 250, 3, 0),
                                step(K::KillCounted, 300, 250, 3, 0),
                                step(K::SurvivalBonus, 600, 500),
                                step(K::End, 600, -1),
                            }));
    // The kill row holds the points per kill, the total and the count: 150, 300 and 2. The bonus
    // row holds just its points, equal to the 300 from kills, which brings the score to 600.
    EXPECT_EQ(tally->rows, (std::vector<TallyRow>{
                               {TallyRowKind::TankKills, 0, 150, 300, 2, 0},
                               {TallyRowKind::SurvivalBonus, 0, 300, 0, 0, 0},
                           }));
    EXPECT_EQ(tally->final_score, 600);
    EXPECT_EQ(run.score, 600);
    EXPECT_EQ(run.kills, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(run.survival_bonus_done, 1);

    // The flag is the run's: a second tally of the level gives no bonus.
    run.kills = {1, 0, 0, 0};
    // Only opening, row, kill and end are left: the one new kill takes 600 to 750, and a repeated
    // bonus would have added a fifth step and 150 more.
    const std::optional<LevelTally> again = campaign_level_summary(run);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->steps.size(), 4u);
    EXPECT_EQ(again->steps.back(), step(K::End, 750, -1));
}

TEST(LevelTally, ClassesComeInOrderAndBrainsAreLeftOutOfTheSurvivalBonus) {
    SoloRun run = run_on({{"level_type", "battle"},
                          {"bronze_pts", "10"},
                          {"silver_pts", "20"},
                          {"gold_pts", "40"},
                          {"brain_pts", "100"}},
                         {1, 0, 1, 1});
    run.brain_goal = 5;
    const std::optional<LevelTally> tally = campaign_level_summary(run);
    ASSERT_TRUE(tally);
    // The silver class has no kills and gets no row. Bronze gives 10 x 1.5 = 15, gold 40 x 1.5 =
    // 60 and the brain 100 x 2 = 200, so the score runs 15, 75, 275. The survival bonus repeats
    // the 15 + 60 from tanks alone, ending at 350. A brain kill is shown for 100 ms instead of
    // 250.
    EXPECT_EQ(tally->steps, (std::vector<TallyStep>{
                                step(K::Opening, 0, 1500),
                                step(K::RowShown, 0, 750, 3, 0),
                                step(K::KillCounted, 15, 250, 3, 0),
                                step(K::RowShown, 15, 750, 3, 2),
                                step(K::KillCounted, 75, 250, 3, 2),
                                step(K::RowShown, 75, 750, 3, 3),
                                step(K::KillCounted, 275, 100, 3, 3),
                                step(K::SurvivalBonus, 350, 500),
                                step(K::End, 350, -1),
                            }));
    // The 5 in the kill rows is the run's brain goal, which tank rows carry too; the bonus row has
    // 0 there.
    EXPECT_EQ(tally->rows, (std::vector<TallyRow>{
                               {TallyRowKind::TankKills, 5, 15, 15, 1, 0},
                               {TallyRowKind::TankKills, 5, 60, 60, 1, 2},
                               {TallyRowKind::BrainKills, 5, 200, 200, 1, 3},
                               {TallyRowKind::SurvivalBonus, 0, 75, 0, 0, 0},
                           }));
}

TEST(LevelTally, PassingTenThousandGrantsALifeBeforeTheNextKill) {
    // A brain is worth 50 x 2.
    SoloRun run = run_on({{"brain_pts", "50"}}, {0, 0, 0, 2}, 9950);
    const std::optional<LevelTally> tally = campaign_level_summary(run);
    ASSERT_TRUE(tally);
    std::vector<TallyStep> expected = {
        step(K::Opening, 9950, 1500),
        step(K::RowShown, 9950, 750, 3, 3),
        step(K::KillCounted, 10050, 100, 3, 3),
    };
    append_life(expected, 10050, 3);
    expected.push_back(step(K::KillCounted, 10150, 100, 4, 3));
    expected.push_back(step(K::End, 10150, -1, 4));
    EXPECT_EQ(tally->steps, expected);
    // Elements 3 to 12 are the ten steps of the life, after the opening, the row and the first
    // kill: 150 + 9 x 250 = 2400 ms.
    const int life_ms =
        std::accumulate(expected.begin() + 3, expected.begin() + 13, 0,
                        [](int sum, const TallyStep& s) { return sum + s.duration; });
    EXPECT_EQ(life_ms, 2400);
    EXPECT_EQ(tally->start_lives, 3);
    EXPECT_EQ(tally->final_lives, 4);
    EXPECT_EQ(tally->lives_added, 1);
    EXPECT_EQ(run.lives, 4);
}

TEST(LevelTally, SeveralLivesComeOneAfterAnother) {
    // One bronze kill of 25,000 points passes two multiples of 10,000.
    SoloRun run = run_on({{"bronze_pts", "16000"}}, {1, 0, 0, 0}, 1000);
    const std::optional<LevelTally> tally = campaign_level_summary(run);
    ASSERT_TRUE(tally);
    // The kill adds 16,000 x 1.5 = 24,000 to the 1,000 at the start, passing 10,000 and 20,000.
    // Each life gets its own full ten steps, the second starting from 4 lives.
    std::vector<TallyStep> expected = {
        step(K::Opening, 1000, 1500),
        step(K::RowShown, 1000, 750, 3, 0),
        step(K::KillCounted, 25000, 250, 3, 0),
    };
    append_life(expected, 25000, 3);
    append_life(expected, 25000, 4);
    expected.push_back(step(K::End, 25000, -1, 5));
    EXPECT_EQ(tally->steps, expected);
    EXPECT_EQ(tally->lives_added, 2);
}

TEST(LevelTally, ABossBonusIsDueOnlyWhenTheRunSaysSo) {
    // BOSS is a boss level: the type is compared ignoring case.
    SoloRun due = run_on({{"level_type", "BOSS"}, {"boss_pts", "5000"}}, {0, 0, 0, 0}, 500);
    // The level type alone earns nothing; this flag must be set as well, and the tally clears it
    // so that the bonus of 5,000 x 2 is paid once.
    due.boss_bonus_due = 1;
    const std::optional<LevelTally> tally = campaign_level_summary(due);
    ASSERT_TRUE(tally);
    // The bonus of 10,000 passes a multiple of 10,000: the life comes before
    // the end.
    std::vector<TallyStep> expected = {step(K::BossBonus, 10500, 500)};
    append_life(expected, 10500, 3);
    expected.push_back(step(K::End, 10500, -1, 4));
    EXPECT_EQ(tally->steps, expected);
    EXPECT_EQ(tally->rows, (std::vector<TallyRow>{{TallyRowKind::BossBonus, 0, 10000, 0, 0, 0}}));
    EXPECT_EQ(due.boss_bonus_due, 0);

    SoloRun not_due = run_on({{"level_type", "Boss"}, {"boss_pts", "5000"}}, {0, 0, 0, 0}, 500);
    const std::optional<LevelTally> none = campaign_level_summary(not_due);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->steps, (std::vector<TallyStep>{step(K::End, 500, -1)}));
    EXPECT_TRUE(none->rows.empty());
}

TEST(LevelTally, TheCompletionBonusNeedsExactlyTheBrainGoal) {
    struct Case {
        std::int32_t brains;
        std::int32_t goal;
        bool bonus;
    };
    // The goal must be met exactly: 2 brains against a goal of 1 earn no bonus, while 0 against 0
    // do.
    const Case kCases[] = {{0, 0, true}, {1, 1, true}, {1, 2, false}, {2, 1, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.brains << " brains, goal " << c.goal);
        SoloRun run = run_on({{"level_type", "Brain"}, {"brain_pts", "10"}}, {0, 0, 0, c.brains});
        run.brain_goal = c.goal;
        const std::optional<LevelTally> tally = campaign_level_summary(run);
        ASSERT_TRUE(tally);
        const double kills = 20.0 * c.brains;
        // Guards the index below, since size() - 2 would wrap around on a shorter list. The case
        // with 0 brains has exactly two steps, the bonus and the end.
        ASSERT_GE(tally->steps.size(), 2u);
        const TallyStep& last_but_one = tally->steps[tally->steps.size() - 2];
        if (c.bonus) {
            // 10 x 50 + 5000.
            EXPECT_EQ(last_but_one, step(K::CompletionBonus, kills + 5500, 500));
            EXPECT_EQ(tally->rows.back(),
                      (TallyRow{TallyRowKind::CompletionBonus, 0, 5500, 0, 0, 0}));
            EXPECT_EQ(tally->final_score, kills + 5500);
        } else {
            EXPECT_NE(last_but_one.kind, K::CompletionBonus);
            EXPECT_EQ(tally->final_score, kills);
        }
    }
}

TEST(LevelTally, ARunWithoutACurrentLevelGivesNothing) {
    SoloRun fresh = run_on({{"bronze_pts", "100"}}, {1, 0, 0, 0});
    // Three ways to have no level: neither number nor position, a position without a number, and a
    // position of 2 in a campaign of one level. The run keeps its bronze kill in each case, as the
    // comparison with the copy shows.
    fresh.level_number = 0;
    fresh.position = 0;
    SoloRun no_number = fresh;
    no_number.position = 1;
    SoloRun past_the_end = fresh;
    past_the_end.level_number = 1;
    past_the_end.position = 2;
    for (SoloRun* run : {&fresh, &no_number, &past_the_end}) {
        const SoloRun before = *run;
        EXPECT_FALSE(campaign_level_summary(*run));
        EXPECT_EQ(*run, before);
    }
}

TEST(LevelTally, LivesPastNinetyNineInOneTallyComeInOneStep) {
    // One brain of 10,000,000 points earns 1,000 lives.
    SoloRun run = run_on({{"brain_pts", "5000000"}}, {0, 0, 0, 1});
    const std::optional<LevelTally> tally = campaign_level_summary(run);
    ASSERT_TRUE(tally);
    // Three steps for opening, row and kill, ten for each of the first 99 lives, one for the
    // remaining 901 together and one for the end: 995 in all.
    ASSERT_EQ(tally->steps.size(), 3u + 99 * 10 + 1 + 1);
    // The last step of the 99th life, index 992, shows 102 lives; the very next step jumps
    // straight to 1003 without blinking first.
    EXPECT_EQ(tally->steps[3 + 98 * 10 + 9], step(K::LifeAdded, 1e7, 250, 3 + 99));
    EXPECT_EQ(tally->steps[3 + 99 * 10], step(K::LifeAdded, 1e7, 250, 1003));
    EXPECT_EQ(tally->steps.back(), step(K::End, 1e7, -1, 1003));
    EXPECT_EQ(tally->lives_added, 1000);
    EXPECT_EQ(run.lives, 1003);

    // Points without end: the lives stop at the largest count.
    SoloRun endless = run_on({{"brain_pts", "1e999"}}, {0, 0, 0, 1});
    const std::optional<LevelTally> huge = campaign_level_summary(endless);
    ASSERT_TRUE(huge);
    // The list is no longer than for 1,000 lives, because the steps past the 99th life are a
    // single one however many lives it grants.
    EXPECT_EQ(huge->steps.size(), 3u + 99 * 10 + 1 + 1);
    EXPECT_EQ(huge->final_lives, std::numeric_limits<std::int32_t>::max());
    // The number added stops at the limit by itself; it is not the final lives less the 3 at the
    // start.
    EXPECT_EQ(huge->lives_added, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace kr::shell
