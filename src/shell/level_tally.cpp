#include "shell/level_tally.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "game/saturating.h"
#include "platform/ascii.h"

namespace kr::shell {

namespace {

constexpr double kLifeEvery = 10000.0;
// The blink sequence of one extra life: a first step of 150 ms, then
// LifeBlink and LifeAdded steps of 250 ms while the counter runs down.
constexpr std::int32_t kBlinkCount = 5;
constexpr std::int32_t kFirstBlinkMs = 150;
constexpr std::int32_t kBlinkMs = 250;
// A level whose points reach into the millions would queue a blink sequence
// of 2.4 s for every one of thousands of lives, a playback without end that
// fills memory. The lives past this many in one tally are granted together
// in a single LifeAdded step; none is lost.
constexpr std::uint64_t kMaxBlinkedLives = 99;

constexpr std::int32_t kMaxLives = std::numeric_limits<std::int32_t>::max();

std::int32_t add_lives(std::int32_t lives, std::uint64_t more) {
    const std::uint64_t room = static_cast<std::uint64_t>(static_cast<std::int64_t>(kMaxLives) -
                                                          static_cast<std::int64_t>(lives));
    return more >= room ? kMaxLives : lives + static_cast<std::int32_t>(more);
}

// How many multiples of 10,000 lie between the two scores; 0 when the score
// did not rise past one.
std::uint64_t lives_earned(double before, double after) {
    const std::int64_t a = game::saturating_trunc(std::floor(after / kLifeEvery));
    const std::int64_t b = game::saturating_trunc(std::floor(before / kLifeEvery));
    return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b) : 0;
}

struct ClassState {
    bool shown = false;
    std::int32_t counted = 0;
    double total = 0;
};

// The points of one kill of each class and the level's bonuses.
struct LevelPoints {
    std::array<double, 4> kills{};
    double boss_bonus = 0;
    double completion_bonus = 0;
};

LevelPoints level_points(const CampaignLevel& level) {
    return {
        {level.bronze_pts * 1.5, level.silver_pts * 1.5, level.gold_pts * 1.5, level.brain_pts * 2},
        level.boss_pts * 2,
        level.brain_pts * 50 + 5000};
}

// The extra lives the score has earned and not yet granted, and the blink
// sequence of the one being granted.
struct LifeQueue {
    std::uint64_t pending = 0;
    std::uint64_t blinked = 0;
    std::int32_t blink = 0;
    bool phase_on = false;
    std::int64_t granted = 0;

    bool busy() const { return blink > 0 || pending > 0; }

    void earn(std::uint64_t earned) {
        pending = earned > std::numeric_limits<std::uint64_t>::max() - pending
                      ? std::numeric_limits<std::uint64_t>::max()
                      : pending + earned;
    }
};

// The next step of the extra lives (the queue is busy): a blink of the life
// being granted, ending in its grant; a first blink of the next life; or,
// past kMaxBlinkedLives, every life still pending at once.
TallyStep life_step(LifeQueue& queue, SoloRun& run) {
    TallyStep step;
    step.score = run.score;
    if (queue.blink > 0) {
        step.kind = TallyStepKind::LifeBlink;
        step.duration = kBlinkMs;
        if (queue.phase_on && --queue.blink == 0) {
            run.lives = add_lives(run.lives, 1);
            ++queue.granted;
            step.kind = TallyStepKind::LifeAdded;
        }
        queue.phase_on = !queue.phase_on;
    } else if (queue.blinked == kMaxBlinkedLives) {
        run.lives = add_lives(run.lives, queue.pending);
        queue.granted +=
            static_cast<std::int64_t>(std::min<std::uint64_t>(queue.pending, kMaxLives));
        queue.pending = 0;
        step.kind = TallyStepKind::LifeAdded;
        step.duration = kBlinkMs;
    } else {
        --queue.pending;
        ++queue.blinked;
        queue.blink = kBlinkCount;
        queue.phase_on = true;
        step.kind = TallyStepKind::LifeBlink;
        step.duration = kFirstBlinkMs;
    }
    return step;
}

// What the kill and bonus steps have shown and given so far.
struct TallyGiven {
    bool opened = false;
    std::array<ClassState, 4> classes{};
    std::optional<double> survival;
    bool boss = false;
    bool completion = false;
};

// The next step for kill class k, which has kills left: the opening before
// the first row, the class's row, then one kill counted at a time.
TallyStep kill_step(TallyGiven& given, SoloRun& run, const LevelPoints& points, std::size_t k) {
    TallyStep step;
    step.score = run.score;
    if (!given.opened) {
        given.opened = true;
        step.kind = TallyStepKind::Opening;
        step.duration = 1500;
    } else if (!given.classes[k].shown) {
        given.classes[k].shown = true;
        step.kind = TallyStepKind::RowShown;
        step.duration = 750;
        step.kill_class = static_cast<std::uint8_t>(k);
    } else {
        ++given.classes[k].counted;
        given.classes[k].total += points.kills[k];
        step.score = run.score + points.kills[k];
        --run.kills[k];
        step.kind = TallyStepKind::KillCounted;
        step.duration = k == 3 ? 100 : 250;
        step.kill_class = static_cast<std::uint8_t>(k);
    }
    return step;
}

// Once every kill is counted: the bonus the level's type gives, once, and
// then the end.
TallyStep bonus_step(TallyGiven& given, SoloRun& run, const LevelPoints& points,
                     const std::string& type) {
    TallyStep step;
    step.score = run.score;
    if (type == "battle" && !given.survival && run.survival_bonus_done == 0) {
        // The tank kills' points once more; brains do not count.
        const double bonus =
            given.classes[0].total + given.classes[1].total + given.classes[2].total;
        step.score = run.score + bonus;
        run.survival_bonus_done = 1;
        given.survival = bonus;
        step.kind = TallyStepKind::SurvivalBonus;
        step.duration = 500;
    } else if (type == "boss" && !given.boss && run.boss_bonus_due != 0) {
        run.boss_bonus_due = 0;
        step.score = run.score + points.boss_bonus;
        given.boss = true;
        step.kind = TallyStepKind::BossBonus;
        step.duration = 500;
    } else if (type == "brain" && !given.completion && given.classes[3].counted == run.brain_goal) {
        step.score = run.score + points.completion_bonus;
        given.completion = true;
        step.kind = TallyStepKind::CompletionBonus;
        step.duration = 500;
    } else {
        step.kind = TallyStepKind::End;
        step.duration = -1;
    }
    return step;
}

// The first class with kills left counts next; then the bonuses.
TallyStep score_step(TallyGiven& given, SoloRun& run, const LevelPoints& points,
                     const std::string& type) {
    std::size_t k = 0;
    while (k < 4 && run.kills[k] <= 0) {
        ++k;
    }
    return k < 4 ? kill_step(given, run, points, k) : bonus_step(given, run, points, type);
}

// A row for each class shown, then one for each bonus given.
std::vector<TallyRow> tally_rows(const TallyGiven& given, const LevelPoints& points,
                                 std::int32_t goal) {
    std::vector<TallyRow> rows;
    for (std::size_t k = 0; k < 4; ++k) {
        if (!given.classes[k].shown) {
            continue;
        }
        TallyRow row;
        row.kind = k == 3 ? TallyRowKind::BrainKills : TallyRowKind::TankKills;
        row.brain_goal = goal;
        row.value = points.kills[k];
        row.total = given.classes[k].total;
        row.count = given.classes[k].counted;
        row.kill_class = static_cast<std::uint8_t>(k);
        rows.push_back(row);
    }
    if (given.survival) {
        rows.push_back({TallyRowKind::SurvivalBonus, 0, *given.survival, 0, 0, 0});
    }
    if (given.boss) {
        rows.push_back({TallyRowKind::BossBonus, 0, points.boss_bonus, 0, 0, 0});
    }
    if (given.completion) {
        rows.push_back({TallyRowKind::CompletionBonus, 0, points.completion_bonus, 0, 0, 0});
    }
    return rows;
}

}  // namespace

// The run holds the score and lives as the steps go: each step starts from
// what the one before it left.
std::optional<LevelTally> campaign_level_summary(SoloRun& run) {
    if (run.level_number == 0 || run.position == 0 || run.position - 1 >= run.levels.size()) {
        return std::nullopt;
    }
    const CampaignLevel level = run.levels[run.position - 1];
    const std::string type = to_ascii_lower(level.level_type);
    const LevelPoints points = level_points(level);

    LevelTally tally;
    tally.start_score = run.score;
    tally.start_lives = run.lives;
    LifeQueue lives;
    TallyGiven given;
    for (;;) {
        TallyStep step =
            lives.busy() ? life_step(lives, run) : score_step(given, run, points, type);
        lives.earn(lives_earned(run.score, step.score));
        run.score = step.score;
        step.lives = run.lives;
        tally.steps.push_back(step);
        if (step.kind == TallyStepKind::End) {
            break;
        }
    }

    tally.final_score = run.score;
    tally.final_lives = run.lives;
    tally.lives_added = static_cast<std::int32_t>(std::min<std::int64_t>(lives.granted, kMaxLives));
    tally.rows = tally_rows(given, points, run.brain_goal);
    return tally;
}

}  // namespace kr::shell
