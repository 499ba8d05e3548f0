#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/solo_run.h"

// The tally the solo screen plays when a campaign level is won: the kills
// counted class by class, a bonus for the kind of level, and an extra life
// each time the score passes a multiple of 10,000. It is computed whole at
// once; the screen plays the steps back one after another.
namespace kr::shell {

// Kill classes index the run's kills: 0 bronze, 1 silver, 2 gold tanks, 3 brains.
enum class TallyStepKind : std::uint8_t {
    // The extra-life notice blinks: 150 ms for a life's first step, 250 after.
    LifeBlink = 0,
    // The extra life is granted (250 ms).
    LifeAdded = 1,
    // The tally opens, when there is any kill (1500 ms).
    Opening = 2,
    // A class's row is shown (750 ms).
    RowShown = 3,
    // One kill of the class adds its points (250 ms, 100 for brains).
    KillCounted = 4,
    // The bonuses of battle, boss and brain levels (500 ms each).
    SurvivalBonus = 5,
    BossBonus = 6,
    CompletionBonus = 7,
    // The tally is over (duration -1).
    End = 8,
};

struct TallyStep {
    // Score and lives once the step has happened.
    double score = 0;
    std::int32_t duration = 0;
    std::int32_t lives = 0;
    TallyStepKind kind = TallyStepKind::End;
    // For RowShown and KillCounted; 0 otherwise.
    std::uint8_t kill_class = 0;

    bool operator==(const TallyStep&) const = default;
};

enum class TallyRowKind : std::uint32_t {
    // Kill classes 0 to 2.
    TankKills = 0,
    // Kill class 3.
    BrainKills = 1,
    SurvivalBonus = 2,
    BossBonus = 3,
    CompletionBonus = 4,
};

// A class row uses every field; a bonus row only kind and value.
struct TallyRow {
    TallyRowKind kind = TallyRowKind::TankKills;
    std::int32_t brain_goal = 0;
    // The points of one kill, or the bonus.
    double value = 0;
    double total = 0;
    std::int32_t count = 0;
    std::uint8_t kill_class = 0;

    bool operator==(const TallyRow&) const = default;
};

struct LevelTally {
    std::vector<TallyRow> rows;
    // The last one is End.
    std::vector<TallyStep> steps;
    double start_score = 0;
    double final_score = 0;
    std::int32_t start_lives = 0;
    std::int32_t final_lives = 0;
    std::int32_t lives_added = 0;

    bool operator==(const LevelTally&) const = default;
};

// Tallies the run's current level, applying everything to the run: score,
// lives, the kill counters (counted down to 0) and the bonus flags. None, the
// run untouched, when the run has no current level.
std::optional<LevelTally> campaign_level_summary(SoloRun& run);

}  // namespace kr::shell
